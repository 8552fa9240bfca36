// Late binding of PDFDocument: members by name and dispatch id, arguments as
// variants (converted as automation converts them), failures reported as
// DISP_E_EXCEPTION with the member's error text.
#include <cwctype>
#include <functional>
#include <vector>

#include "platform/com/error_info.h"
#include "vellumpress/pdf_document.h"

namespace vellum {

using namespace platform::com;

namespace {

// The caller's arguments in their order (Invoke receives them last first).
class Args {
 public:
  // A null parameter block counts as no arguments, so every call to at() on it throws the
  // bad-count error.
  Args(DISPPARAMS* params) : m_params(params) {}
  std::uint32_t count() const { return m_params ? m_params->cArgs : 0; }
  // Maps the caller's position to the reversed array. With three arguments, at(0) reads rgvarg[2]
  // and at(2) reads rgvarg[0]; any index at or beyond count() throws DISP_E_BADPARAMCOUNT.
  const VARIANT& at(std::uint32_t i) const {
    if (i >= count()) throw ComError(DISP_E_BADPARAMCOUNT, "Too few arguments.");
    return m_params->rgvarg[count() - 1 - i];
  }
  // Both numeric readers go through convert(), so a string such as "12" or a VT_I2 becomes the
  // requested type by the automation rules, and a failure throws rather than returning a value.
  std::int32_t i4(std::uint32_t i) const { return convert(i, VT_I4).lVal; }
  double r8(std::uint32_t i) const { return convert(i, VT_R8).dblVal; }
  // The converted Variant's string pointer is moved into the Bstr that is returned, so the string
  // outlives the temporary Variant.
  Bstr text(std::uint32_t i) const {
    Variant v = convert(i, VT_BSTR);
    Bstr out;
    *out.out() = v.bstrVal;
    v.vt = VT_EMPTY;  // the text now belongs to `out`
    return out;
  }

 private:
  // Converts into a fresh Variant and leaves the caller's argument as it is. The message numbers
  // arguments from 1, so a failure at index 0 reads "Argument 1 has the wrong type."; the ComError
  // is caught in Invoke and its HRESULT returned.
  Variant convert(std::uint32_t i, VARTYPE type) const {
    Variant v;
    const HRESULT hr = variantChangeType(&v, &at(i), type);
    if (failed(hr)) throw ComError(hr, "Argument " + std::to_string(i + 1) + " has the wrong type.");
    return v;
  }
  DISPPARAMS* m_params;
};

// Method rejects a property put, PutOnly rejects anything but a put, and Property takes both;
// Invoke makes these checks before any argument is read.
enum class Kind { Method, Property, PutOnly };

using Call = std::function<HRESULT(TPDFDocument&, const Args&, bool put, Variant& result)>;

// One row of the dispatch table: `id` is what GetIDsOfNames returns for `name`, and Invoke finds
// the row again by that id.
struct Member {
  const char16_t* name;
  DISPID id;
  Kind kind;
  std::uint32_t argCount;  // arguments of a method, or of a property get
  // Receives the document, the arguments, whether this is a put, and the Variant that becomes the
  // result; it returns the member's own HRESULT.
  Call call;
};

// The string is detached from `b` into the Variant, so afterwards only the Variant holds it.
Variant fromText(Bstr& b) {
  Variant v;
  v.vt = VT_BSTR;
  v.bstrVal = b.detach();
  return v;
}

// The result is set only on success; after a failure `r` stays empty and the string, if any, stays
// with `b`.
HRESULT textResult(HRESULT hr, Bstr& b, Variant& r) {
  if (succeeded(hr)) r = fromText(b);
  return hr;
}

// Built once on first use as a function-local static. Both lookups scan it from the start, so rows
// need not be in id order; AddFont (0x3) comes after ImportImage.
const std::vector<Member>& members() {
  using D = TPDFDocument;
  static const std::vector<Member> table = {
      {u"NewPDF", 0x1, Kind::Method, 1, [](D& d, const Args& a, bool, Variant&) { return d.NewPDF(a.text(0).in()); }},
      {u"SavePDF", 0x2, Kind::Method, 1, [](D& d, const Args& a, bool, Variant&) { return d.SavePDF(a.text(0).in()); }},
      {u"TextOut", 0x4, Kind::Method, 3, [](D& d, const Args& a, bool, Variant&) { return d.TextOut(a.text(0).in(), a.r8(1), a.r8(2)); }},
      {u"OCXVersion", 0x5, Kind::Method, 0, [](D& d, const Args&, bool, Variant& r) {
         // No arguments; the version text comes back through textResult.
         Bstr b; return textResult(d.OCXVersion(b.out()), b, r); }},
      {u"SetPageDimensions", 0x6, Kind::Method, 2, [](D& d, const Args& a, bool, Variant&) { return d.SetPageDimensions(a.r8(0), a.r8(1)); }},
      {u"CreateLink_Internal", 0x7, Kind::Method, 9, [](D& d, const Args& a, bool, Variant&) {
         return d.CreateLink_Internal(a.r8(0), a.r8(1), a.r8(2), a.r8(3), a.i4(4), a.i4(5), a.i4(6), a.i4(7), a.i4(8)); }},
      {u"CreateLink_External", 0x8, Kind::Method, 9, [](D& d, const Args& a, bool, Variant&) {
         return d.CreateLink_External(a.r8(0), a.r8(1), a.r8(2), a.r8(3), a.i4(4), a.i4(5), a.i4(6), a.i4(7), a.text(8).in()); }},
      {u"CreateLink_Internet", 0x9, Kind::Method, 9, [](D& d, const Args& a, bool, Variant&) {
         return d.CreateLink_Internet(a.r8(0), a.r8(1), a.r8(2), a.r8(3), a.i4(4), a.i4(5), a.i4(6), a.i4(7), a.text(8).in()); }},
      {u"SetCurrentPage", 0xA, Kind::Method, 1, [](D& d, const Args& a, bool, Variant&) { return d.SetCurrentPage(a.i4(0)); }},
      {u"FontName", 0xB, Kind::Property, 0, [](D& d, const Args& a, bool put, Variant& r) {
         // A put always brings exactly one argument, the new value, so it is read at index 0; a
         // get reads none, matching the row's count of 0.
         if (put) return d.put_FontName(a.text(0).in());
         Bstr b; return textResult(d.get_FontName(b.out()), b, r); }},
      {u"FontHeight", 0xC, Kind::Property, 0, [](D& d, const Args& a, bool put, Variant& r) {
         if (put) return d.put_FontHeight(a.r8(0));
         // The getter writes into a local, which is wrapped as a VT_R8 result whether or not the
         // call succeeded; Invoke keeps it only on success.
         double v = 0; HRESULT hr = d.get_FontHeight(&v); r = Variant(v); return hr; }},
      {u"ParagraphLeading", 0xD, Kind::Property, 0, [](D& d, const Args& a, bool put, Variant& r) {
         if (put) return d.put_ParagraphLeading(a.r8(0));
         double v = 0; HRESULT hr = d.get_ParagraphLeading(&v); r = Variant(v); return hr; }},
      {u"ParagraphWidth", 0xE, Kind::Property, 0, [](D& d, const Args& a, bool put, Variant& r) {
         if (put) return d.put_ParagraphWidth(a.r8(0));
         double v = 0; HRESULT hr = d.get_ParagraphWidth(&v); r = Variant(v); return hr; }},
      {u"UnitOfMeasure", 0xF, Kind::Property, 0, [](D& d, const Args& a, bool put, Variant& r) {
         if (put) return d.put_UnitOfMeasure(a.text(0).in());
         Bstr b; return textResult(d.get_UnitOfMeasure(b.out()), b, r); }},
      {u"ParagraphAlignment", 0x10, Kind::Property, 0, [](D& d, const Args& a, bool put, Variant& r) {
         if (put) return d.put_ParagraphAlignment(a.text(0).in());
         Bstr b; return textResult(d.get_ParagraphAlignment(b.out()), b, r); }},
      {u"AddPage", 0x11, Kind::Method, 0, [](D& d, const Args&, bool, Variant&) { return d.AddPage(); }},
      {u"TextRendering", 0x12, Kind::Property, 0, [](D& d, const Args& a, bool put, Variant& r) {
         if (put) return d.put_TextRendering(a.i4(0));
         std::int32_t v = 0; HRESULT hr = d.get_TextRendering(&v); r = Variant(v); return hr; }},
      {u"SetFillColor", 0x13, Kind::Method, 3, [](D& d, const Args& a, bool, Variant&) { return d.SetFillColor(a.i4(0), a.i4(1), a.i4(2)); }},
      {u"SetLineColor", 0x14, Kind::Method, 3, [](D& d, const Args& a, bool, Variant&) { return d.SetLineColor(a.i4(0), a.i4(1), a.i4(2)); }},
      {u"ImportImage", 0x15, Kind::Method, 6, [](D& d, const Args& a, bool, Variant&) {
         return d.ImportImage(a.text(0).in(), a.i4(1), a.r8(2), a.r8(3), a.r8(4), a.r8(5)); }},
      {u"AddFont", 0x3, Kind::Method, 2, [](D& d, const Args& a, bool, Variant& r) {
         Bstr b; return textResult(d.AddFont(a.text(0).in(), a.text(1).in(), b.out()), b, r); }},
      {u"AddOutline", 0x16, Kind::Method, 5, [](D& d, const Args& a, bool, Variant&) {
         return d.AddOutline(a.i4(0), a.i4(1), a.i4(2), a.i4(3), a.text(4).in()); }},
      {u"AddTextAnnotation", 0x18, Kind::Method, 3, [](D& d, const Args& a, bool, Variant&) {
         return d.AddTextAnnotation(a.r8(0), a.r8(1), a.text(2).in()); }},
      {u"DrawLine", 0x19, Kind::Method, 5, [](D& d, const Args& a, bool, Variant&) {
         return d.DrawLine(a.r8(0), a.r8(1), a.r8(2), a.r8(3), a.r8(4)); }},
      {u"DrawRect", 0x1A, Kind::Method, 7, [](D& d, const Args& a, bool, Variant&) {
         return d.DrawRect(a.i4(0), a.i4(1), a.i4(2), a.r8(3), a.r8(4), a.r8(5), a.r8(6)); }},
      {u"SetLineWidth", 0x1D, Kind::Method, 1, [](D& d, const Args& a, bool, Variant&) { return d.SetLineWidth(a.i4(0)); }},
      {u"ImportImageAsResource", 0x1F, Kind::Method, 2, [](D& d, const Args& a, bool, Variant& r) {
         // Takes two arguments and returns the new resource number as the call's result.
         std::int32_t v = 0; HRESULT hr = d.ImportImageAsResource(a.text(0).in(), a.i4(1), &v); r = Variant(v); return hr; }},
      {u"DrawImageResource", 0x20, Kind::Method, 5, [](D& d, const Args& a, bool, Variant&) {
         return d.DrawImageResource(a.r8(0), a.r8(1), a.r8(2), a.r8(3), a.i4(4)); }},
      {u"GetPDFContent", 0x17, Kind::Method, 0, [](D& d, const Args&, bool, Variant& r) { return d.GetPDFContent(r.out()); }},
      {u"Reserved", 0x1B, Kind::Method, 2, [](D& d, const Args& a, bool, Variant&) { return d.Reserved(a.text(0).in(), a.text(1).in()); }},
      {u"GetTextBoxWidth", 0x1C, Kind::Method, 1, [](D& d, const Args& a, bool, Variant& r) {
         double v = 0; HRESULT hr = d.GetTextBoxWidth(a.text(0).in(), &v); r = Variant(v); return hr; }},
      {u"GetTextBoxLines", 0x1E, Kind::Method, 1, [](D& d, const Args& a, bool, Variant& r) {
         std::int32_t v = 0; HRESULT hr = d.GetTextBoxLines(a.text(0).in(), &v); r = Variant(v); return hr; }},
      {u"SetBookmarksVisible", 0x21, Kind::Method, 0, [](D& d, const Args&, bool, Variant&) { return d.SetBookmarksVisible(); }},
      {u"Keywords", 0x22, Kind::Property, 0, [](D& d, const Args& a, bool put, Variant& r) {
         if (put) return d.put_Keywords(a.text(0).in());
         Bstr b; return textResult(d.get_Keywords(b.out()), b, r); }},
      {u"Author", 0x23, Kind::Property, 0, [](D& d, const Args& a, bool put, Variant& r) {
         if (put) return d.put_Author(a.text(0).in());
         Bstr b; return textResult(d.get_Author(b.out()), b, r); }},
      {u"Subject", 0x24, Kind::Property, 0, [](D& d, const Args& a, bool put, Variant& r) {
         if (put) return d.put_Subject(a.text(0).in());
         Bstr b; return textResult(d.get_Subject(b.out()), b, r); }},
      {u"TextInclinationDegrees", 0x25, Kind::Property, 0, [](D& d, const Args& a, bool put, Variant& r) {
         if (put) return d.put_TextInclinationDegrees(a.i4(0));
         std::int32_t v = 0; HRESULT hr = d.get_TextInclinationDegrees(&v); r = Variant(v); return hr; }},
      {u"NewPageAfterThisVerticalPosition", 0x26, Kind::Property, 0, [](D& d, const Args& a, bool put, Variant& r) {
         if (put) return d.put_NewPageAfterThisVerticalPosition(a.r8(0));
         double v = 0; HRESULT hr = d.get_NewPageAfterThisVerticalPosition(&v); r = Variant(v); return hr; }},
      {u"SendCmd", 0xC9, Kind::Method, 6, [](D& d, const Args& a, bool, Variant& r) {
         // Passes the six arguments unconverted, as the caller's variants, unlike every other row;
         // the member writes its result straight into `r`.
         return d.SendCmd(a.at(0), a.at(1), a.at(2), a.at(3), a.at(4), a.at(5), r.out()); }},
      {u"ReservedFunction", 0xCA, Kind::Method, 1, [](D& d, const Args& a, bool, Variant& r) {
         Bstr b; return textResult(d.ReservedFunction(a.text(0).in(), b.out()), b, r); }},
      {u"DrawCircle", 0xCD, Kind::Method, 6, [](D& d, const Args& a, bool, Variant&) {
         return d.DrawCircle(a.i4(0), a.i4(1), a.i4(2), a.r8(3), a.r8(4), a.r8(5)); }},
      {u"DrawEllipse", 0xCE, Kind::Method, 7, [](D& d, const Args& a, bool, Variant&) {
         return d.DrawEllipse(a.i4(0), a.i4(1), a.i4(2), a.r8(3), a.r8(4), a.r8(5), a.r8(6)); }},
      {u"AddChildOutline", 0xCB, Kind::Method, 6, [](D& d, const Args& a, bool, Variant& r) {
         std::int32_t v = 0;
         // Six caller arguments plus an output slot; the number written to `v` is returned as the
         // result.
         HRESULT hr = d.AddChildOutline(a.i4(0), a.i4(1), a.i4(2), a.i4(3), a.text(4).in(), a.i4(5), &v);
         r = Variant(v); return hr; }},
      {u"GetLastOutlineID", 0xCC, Kind::Method, 0, [](D& d, const Args&, bool, Variant& r) {
         std::int32_t v = 0; HRESULT hr = d.GetLastOutlineID(&v); r = Variant(v); return hr; }},
      {u"DrawArc", 0xCF, Kind::Method, 9, [](D& d, const Args& a, bool, Variant&) {
         return d.DrawArc(a.r8(0), a.r8(1), a.i4(2), a.r8(3), a.r8(4), a.r8(5), a.i4(6), a.i4(7), a.i4(8)); }},
      {u"SetLineCapStyle", 0xD0, Kind::Method, 1, [](D& d, const Args& a, bool, Variant&) { return d.SetLineCapStyle(a.i4(0)); }},
      {u"SetLineJoinStyle", 0xD1, Kind::Method, 1, [](D& d, const Args& a, bool, Variant&) { return d.SetLineJoinStyle(a.i4(0)); }},
      {u"ViewMode", 0xD2, Kind::PutOnly, 0, [](D& d, const Args& a, bool, Variant&) { return d.put_ViewMode(a.i4(0)); }},
      {u"SetDashLineProperties", 0xD3, Kind::Method, 2, [](D& d, const Args& a, bool, Variant&) {
         return d.SetDashLineProperties(a.r8(0), a.r8(1)); }},
      {u"GetImageWidth", 0xD4, Kind::Method, 1, [](D& d, const Args& a, bool, Variant& r) {
         std::int32_t v = 0; HRESULT hr = d.GetImageWidth(a.i4(0), &v); r = Variant(v); return hr; }},
      {u"GetImageHeight", 0xD5, Kind::Method, 1, [](D& d, const Args& a, bool, Variant& r) {
         std::int32_t v = 0; HRESULT hr = d.GetImageHeight(a.i4(0), &v); r = Variant(v); return hr; }},
      {u"AddFontMonospaced", 0xD6, Kind::Method, 3, [](D& d, const Args& a, bool, Variant& r) {
         Bstr b; return textResult(d.AddFontMonospaced(a.text(0).in(), a.text(1).in(), a.i4(2), b.out()), b, r); }},
  };
  // Each call returns the same table, so row pointers kept by Invoke stay valid.
  return table;
}

// Compares lengths first, then folds only A to Z to lower case, so "newpdf" matches "NewPDF" while
// accented letters must match exactly.
bool sameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

// Reports no type information, so callers must bind by name through GetIDsOfNames.
HRESULT TPDFDocument::GetTypeInfoCount(std::uint32_t* count) {
  if (!count) return E_POINTER;
  *count = 0;  // no type library travels with this library
  return S_OK;
}

// The out pointer is cleared when one is given, so a caller never reads stale data from it.
HRESULT TPDFDocument::GetTypeInfo(std::uint32_t, LCID, void** typeInfo) {
  if (typeInfo) *typeInfo = nullptr;
  return E_NOTIMPL;
}

// Only names[0] is a member name; any further names would be named arguments. Every id is first
// set to -1, so unmatched slots always hold DISPID_UNKNOWN.
HRESULT TPDFDocument::GetIDsOfNames(const GUID&, const char16_t* const* names, std::uint32_t count,
                                    LCID, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  // With no names, nothing is written and the call succeeds.
  if (count == 0) return S_OK;
  HRESULT hr = S_OK;
  for (std::uint32_t i = 0; i < count; ++i) ids[i] = -1;  // DISPID_UNKNOWN
  // A null first name is read as empty text, which matches no row.
  const std::u16string_view name = names[0] ? names[0] : u"";
  for (const auto& m : members()) {
    if (sameName(m.name, name)) {
      ids[0] = m.id;
      break;
    }
  }
  if (ids[0] == -1) hr = DISP_E_UNKNOWNNAME;
  // For example, count 2 with a known member still sets ids[0] to that member's id but returns
  // DISP_E_UNKNOWNNAME.
  if (count > 1) hr = DISP_E_UNKNOWNNAME;  // members take no named arguments
  return hr;
}

// Finds the row by id, checks the call kind and the exact argument count, runs the member, and
// then either hands over its result or turns its failure into DISP_E_EXCEPTION.
HRESULT TPDFDocument::Invoke(DISPID id, const GUID&, LCID, std::uint16_t flags, DISPPARAMS* params,
                             VARIANT* result, EXCEPINFO* exception, std::uint32_t* argError) {
  const Member* member = nullptr;
  for (const auto& m : members()) {
    if (m.id == id) {
      member = &m;
      break;
    }
  }
  if (!member) return DISP_E_MEMBERNOTFOUND;
  // Any flag set other than DISPATCH_PROPERTYPUT is handled as a method call or property get.
  const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
  if (put && member->kind == Kind::Method) return DISP_E_MEMBERNOTFOUND;
  if (!put && member->kind == Kind::PutOnly) return DISP_E_MEMBERNOTFOUND;
  Args args(params);
  // A get reads the row's argCount, which is 0 for properties, and a put needs its one value. The
  // count must match exactly, so both missing and extra arguments give DISP_E_BADPARAMCOUNT.
  const std::uint32_t needed = put ? 1 : member->argCount;
  if (args.count() != needed) return DISP_E_BADPARAMCOUNT;
  Variant value;
  HRESULT hr = S_OK;
  try {
    hr = member->call(*this, args, put, value);
  } catch (const ComError& e) {
    if (argError) *argError = 0;
    return e.result();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // A member failure is reported through EXCEPINFO with the document's last error text and the
  // member's HRESULT in scode; the Variant it may have filled is discarded.
  if (failed(hr)) {
    if (exception) {
      *exception = EXCEPINFO();
      exception->bstrSource = sysAllocString(u"VELLUMPRESS.PDFDocument");
      exception->bstrDescription = sysAllocString(m_lastError);
      exception->scode = hr;
    }
    return DISP_E_EXCEPTION;
  }
  // Without a result pointer, the value is destroyed together with whatever it holds.
  if (result) {
    variantInit(result);
    *result = value;
    variantInit(&value);  // handed over
  }
  return S_OK;
}

}  // namespace vellum
