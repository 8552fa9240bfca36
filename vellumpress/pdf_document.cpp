// The automation object's members: each converts its arguments, works on the
// document and reports failures through the guard.
#include "vellumpress/pdf_document.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/com/error_info.h"
#include "platform/text/cp1252.h"
#include "vellumpress/pdf_output.h"

namespace vellum {

using namespace platform::com;
using platform::text::cp1252ToUtf16;
using platform::text::utf16ToCp1252;

namespace {

// Source name put in each error report by guarded. The version text is what OCXVersion hands back.
constexpr char16_t kSource[] = u"VELLUMPRESS.PDFDocument";
constexpr char16_t kVersion[] = u"VellumPress Vers. 1.118";

// Document texts are Windows-1252; file names are the system's (UTF-8).
// Report lines are mostly ASCII, which goes straight through.
std::string text1252(BSTR s) {
  // Copies code units one by one while they are below 0x80. The first one at or above it, such as
  // the é in "Café", sends the whole text through utf16ToCp1252 instead, and the partial copy is
  // dropped. An empty text gives an empty string.
  const std::u16string_view text = bstrView(s);
  std::string out(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0x80) return utf16ToCp1252(text);
    out[i] = static_cast<char>(text[i]);
  }
  return out;
}
// File names go to UTF-8, not Windows-1252, so a path is not limited to the characters of that
// code page.
std::string pathOf(BSTR s) { return utf16ToUtf8(bstrView(s)); }

void putText(BSTR* out, std::u16string_view text) {
  BSTR s = sysAllocString(text);
  // A failed allocation becomes std::bad_alloc, which guarded reports as "Out of memory.". *out is
  // written only on success.
  if (!s) throw std::bad_alloc();
  *out = s;
}

// Stored document texts are Windows-1252 and are widened to UTF-16 before they go out as a BSTR.
void put1252(BSTR* out, std::string_view text) { putText(out, cp1252ToUtf16(text)); }

template <typename T>
T* checkOut(T* out) {
  // Returns the pointer unchanged, so a call can check it and use it at once, as in
  // *checkOut(Value) = x. A null pointer becomes E_POINTER.
  if (!out) throw ComError(E_POINTER, "An output argument is missing (null pointer).");
  return out;
}

}  // namespace

std::atomic<long>& serverLockCount() {
  // Function-local static, so the counter exists from the first call on. Each TPDFDocument adds
  // one for as long as it lives.
  static std::atomic<long> count{0};
  return count;
}

TPDFDocument::TPDFDocument() { ++serverLockCount(); }

TPDFDocument::~TPDFDocument() { --serverLockCount(); }

HRESULT TPDFDocument::QueryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  // IUnknown, IDispatch and IPDFDocument all answer with the same IPDFDocument pointer, so every
  // query for IUnknown gives one identity.
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IPDFDocument) {
    *object = static_cast<IPDFDocument*>(this);
  } else if (iid == IID_ISupportErrorInfo) {
    *object = static_cast<ISupportErrorInfo*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Each successful query hands out a new reference that the caller must Release.
  AddRef();
  return S_OK;
}

std::uint32_t TPDFDocument::AddRef() { return ++m_refs; }

std::uint32_t TPDFDocument::Release() {
  // The decremented value is kept in a local because no member may be read after delete this.
  const std::uint32_t left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT TPDFDocument::InterfaceSupportsErrorInfo(const GUID& iid) {
  // Only IPDFDocument members set error information, so only that interface is reported as
  // supporting it.
  return iid == IID_IPDFDocument ? S_OK : S_FALSE;
}

template <typename Body>
HRESULT TPDFDocument::guarded(Body&& body) {
  // Result for any failure that carries no negative HRESULT. A ComError with a code of zero or
  // above, std::bad_alloc and every other exception all end as E_UNEXPECTED; only a negative
  // ComError code is passed through.
  HRESULT hr = E_UNEXPECTED;
  std::string text;
  try {
    body();
    return S_OK;
  } catch (const ComError& e) {
    if (e.result() < 0) hr = e.result();
    text = e.what();
  } catch (const std::bad_alloc&) {
    text = "Out of memory.";
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = "An unknown failure occurred.";
  }
  // Building the UTF-16 text and the error object may allocate. This second try keeps such a
  // failure inside the call, and the caller then sees hr with no new error text.
  try {
    // Also kept in the object, so the text stays available after the call returns.
    m_lastError = utf8ToUtf16(text);
    setErrorInfo({m_lastError, kSource, IID_IPDFDocument});
  } catch (...) {
    // Without memory for the text the result alone must do.
  }
  return hr;
}

void TPDFDocument::EnsureDocument() {
  if (DocumentExists) return;
  // Builds into a local first: if NewDocument throws, PdfDoc, CurrentPage and DocumentExists keep
  // their earlier values.
  auto fresh = std::make_unique<TPDFDoc>();
  // The new document continues the file named by SendCmd "ContinueFile", if one is set.
  fresh->NewDocument(m_continues);
  PdfDoc = std::move(fresh);
  // Pages are numbered from 1, and a fresh document starts on its first page.
  CurrentPage = 1;
  DocumentExists = true;
}

TPDFDoc& TPDFDocument::doc() {
  // Both are checked because after SavePDF or GetPDFContent, PdfDoc still holds the ended document
  // while DocumentExists is false.
  if (!DocumentExists || !PdfDoc) {
    throw PdfError("No PDF document is open: start one with NewPDF first.");
  }
  return *PdfDoc;
}

// Every page-level member goes through here, so all of them fail the same way when no document is
// open.
TPage& TPDFDocument::current() { return doc().page(CurrentPage); }

// ---- Document lifecycle ----------------------------------------------------------

HRESULT TPDFDocument::NewPDF(BSTR Title) {
  return guarded([&] {
    // Clearing the flag first forces EnsureDocument to build a new document, so any open one is
    // dropped rather than reused. If that build throws, no document is open afterwards.
    DocumentExists = false;
    PdfDoc.reset();
    EnsureDocument();
    // Set after the document exists, so if the conversion throws, the new document stays open with
    // no title.
    PdfDoc->Info.Title = text1252(Title);
  });
}

HRESULT TPDFDocument::SavePDF(BSTR AFilename) {
  return guarded([&] {
    // Saving with no document open first makes a new one and saves that.
    EnsureDocument();
    // The document is gone afterwards, whether or not the file was written.
    struct Gone {
      TPDFDocument& self;
      // Also drops m_continues, so a ContinueFile applies to one document only. The TPDFDoc object
      // itself is freed only when EnsureDocument later replaces PdfDoc.
      ~Gone() {
        self.DocumentExists = false;
        self.CurrentPage = 0;
        self.m_continues.reset();
      }
    } gone{*this};
    PdfDoc->SaveToFile(pathOf(AFilename));
  });
}

HRESULT TPDFDocument::GetPDFContent(VARIANT* Value) {
  return guarded([&] {
    // Checked before doc() and before the guard below exists, so a null Value fails without ending
    // the document.
    checkOut(Value);
    // Unlike SavePDF, this makes no document: with none open it fails.
    TPDFDoc& d = doc();
    MemoryOutput out;
    {
      // Scoped so the document ends as soon as writePdf returns or throws, before the bytes are
      // wrapped. A later failure to build the array still leaves no document open.
      struct Gone {
        TPDFDocument& self;
        ~Gone() {
          self.DocumentExists = false;
          self.CurrentPage = 0;
          self.m_continues.reset();
        }
      } gone{*this};
      d.writePdf(out);
    }
    // Takes the written bytes out of the memory output as a pointer and size pair.
    const auto [data, size] = out.release();
    SAFEARRAY* array = safeArrayAdoptBytes(data, size);
    // Value is touched only once the array exists, so on this failure the caller's variant is left
    // as it was.
    if (!array) throw ComError(E_OUTOFMEMORY, "The byte array of the document cannot be made.");
    variantInit(Value);
    Value->vt = VT_ARRAY | VT_UI1;
    Value->parray = array;
  });
}

HRESULT TPDFDocument::SetPageDimensions(double Width, double Height) {
  return guarded([&] {
    // Unlike the other document settings, this one opens a document when none is open.
    EnsureDocument();
    PdfDoc->SetPageSize(Width, Height);
  });
}

HRESULT TPDFDocument::AddPage() {
  return guarded([&] {
    TPDFDoc& d = doc();
    d.AddPage();
    // The page just added is the last one, so its number is the page count after adding: a
    // two-page document that gains a page moves CurrentPage to 3.
    CurrentPage = d.pageCount();
  });
}

HRESULT TPDFDocument::SetCurrentPage(int32_t PageNumber) {
  return guarded([&] {
    TPDFDoc& d = doc();
    // Out-of-range numbers are pulled into the document: with 3 pages, 0 becomes 1 and 9 becomes
    // 3.
    const int32_t n = std::clamp(PageNumber, 1, d.pageCount());
    // The document's own current page and this object's CurrentPage are kept equal.
    d.setCurrentPage(n);
    CurrentPage = n;
  });
}

HRESULT TPDFDocument::OCXVersion(BSTR* Value) {
  return guarded([&] { putText(checkOut(Value), kVersion); });
}

// ---- Text ------------------------------------------------------------------------

HRESULT TPDFDocument::TextOut(BSTR Txt, double xpos, double ypos) {
  // Writes on the page numbered CurrentPage, which need not be the last one added.
  return guarded([&] { current().TextOutEx(text1252(Txt), xpos, ypos); });
}

HRESULT TPDFDocument::GetTextBoxWidth(BSTR Txt, double* Value) {
  return guarded([&] {
    // Checked before measuring, so a null pointer fails before the text is converted.
    checkOut(Value);
    *Value = current().GetTextBoxWidth(text1252(Txt));
  });
}

HRESULT TPDFDocument::GetTextBoxLines(BSTR Txt, int32_t* Value) {
  return guarded([&] {
    checkOut(Value);
    *Value = current().GetTextBoxLines(text1252(Txt));
  });
}

HRESULT TPDFDocument::get_FontName(BSTR* Value) {
  // Stored Windows-1252 text is widened back to UTF-16 for the caller.
  return guarded([&] { put1252(checkOut(Value), doc().CurrentFont); });
}

HRESULT TPDFDocument::put_FontName(BSTR Value) {
  return guarded([&] { doc().SelectFont(text1252(Value)); });
}

HRESULT TPDFDocument::get_FontHeight(double* Value) {
  return guarded([&] { *checkOut(Value) = doc().FontHeight; });
}

HRESULT TPDFDocument::put_FontHeight(double Value) {
  // Stored as given, with no range checked here.
  return guarded([&] { doc().FontHeight = Value; });
}

HRESULT TPDFDocument::get_ParagraphLeading(double* Value) {
  return guarded([&] { *checkOut(Value) = doc().paragraphLeading(); });
}

HRESULT TPDFDocument::put_ParagraphLeading(double Value) {
  return guarded([&] { doc().setParagraphLeading(Value); });
}

HRESULT TPDFDocument::get_ParagraphWidth(double* Value) {
  return guarded([&] { *checkOut(Value) = doc().paragraphWidth(); });
}

HRESULT TPDFDocument::put_ParagraphWidth(double Value) {
  return guarded([&] { doc().setParagraphWidth(Value); });
}

HRESULT TPDFDocument::get_UnitOfMeasure(BSTR* Value) {
  return guarded([&] { put1252(checkOut(Value), doc().UnitName); });
}

HRESULT TPDFDocument::put_UnitOfMeasure(BSTR Value) {
  return guarded([&] { doc().SetUnitOfMeasure(text1252(Value)); });
}

HRESULT TPDFDocument::get_ParagraphAlignment(BSTR* Value) {
  return guarded([&] { put1252(checkOut(Value), doc().Alignment); });
}

HRESULT TPDFDocument::put_ParagraphAlignment(BSTR Value) {
  return guarded([&] { doc().SetAlignment(text1252(Value)); });
}

HRESULT TPDFDocument::get_TextRendering(int32_t* Value) {
  return guarded([&] { *checkOut(Value) = doc().TextRendering; });
}

HRESULT TPDFDocument::put_TextRendering(int32_t Value) {
  return guarded([&] { doc().TextRendering = Value; });
}

HRESULT TPDFDocument::get_TextInclinationDegrees(int32_t* Value) {
  return guarded([&] { *checkOut(Value) = doc().TextInclination; });
}

HRESULT TPDFDocument::put_TextInclinationDegrees(int32_t Value) {
  return guarded([&] { doc().TextInclination = Value; });
}

HRESULT TPDFDocument::get_NewPageAfterThisVerticalPosition(double* Value) {
  return guarded([&] { *checkOut(Value) = doc().NewPageAfterY; });
}

HRESULT TPDFDocument::put_NewPageAfterThisVerticalPosition(double Value) {
  return guarded([&] { doc().NewPageAfterY = Value; });
}

// ---- Fonts -----------------------------------------------------------------------

HRESULT TPDFDocument::AddFont(BSTR AFontName, BSTR AFilename, BSTR* Value) {
  return guarded([&] {
    // Checked before the font is added, so a null out pointer fails without changing the document.
    checkOut(Value);
    // The result is the name the document gives the font, converted from Windows-1252.
    put1252(Value, doc().AddTrueTypeFont(text1252(AFontName), pathOf(AFilename)));
  });
}

HRESULT TPDFDocument::AddFontMonospaced(BSTR AFontName, BSTR AFilename, int32_t Spacing,
                                        BSTR* Value) {
  return guarded([&] {
    checkOut(Value);
    put1252(Value, doc().AddMonospacedFont(text1252(AFontName), pathOf(AFilename), Spacing));
  });
}

// ---- Information dictionary and viewer settings -------------------------------------

HRESULT TPDFDocument::get_Keywords(BSTR* Value) {
  return guarded([&] { put1252(checkOut(Value), doc().Info.Keywords); });
}

HRESULT TPDFDocument::put_Keywords(BSTR Value) {
  return guarded([&] { doc().Info.Keywords = text1252(Value); });
}

HRESULT TPDFDocument::get_Author(BSTR* Value) {
  return guarded([&] { put1252(checkOut(Value), doc().Info.Author); });
}

HRESULT TPDFDocument::put_Author(BSTR Value) {
  return guarded([&] { doc().Info.Author = text1252(Value); });
}

HRESULT TPDFDocument::get_Subject(BSTR* Value) {
  return guarded([&] { put1252(checkOut(Value), doc().Info.Subject); });
}

HRESULT TPDFDocument::put_Subject(BSTR Value) {
  return guarded([&] { doc().Info.Subject = text1252(Value); });
}

HRESULT TPDFDocument::SetBookmarksVisible() {
  return guarded([&] { doc().Root.UseOutlines = true; });
}

HRESULT TPDFDocument::put_ViewMode(int32_t Value) {
  return guarded([&] {
    TPDFDoc& d = doc();
    // Only 0 and 1 are acted on. Any other value leaves the current mode as it was.
    if (Value == 0) d.Root.SinglePage = true;
    if (Value == 1) d.Root.SinglePage = false;
  });
}

HRESULT TPDFDocument::SendCmd(VARIANT Param1, VARIANT Param2, VARIANT Param3, VARIANT Param4,
                              VARIANT /*Param5*/, VARIANT /*Param6*/, VARIANT* Value) {
  return guarded([&] {
    checkOut(Value);
    // Value starts empty, so an unknown command succeeds with an empty result, as do ChangeCreator
    // and ChangeProducer.
    variantInit(Value);
    // Copies the argument before asking for its text, so the caller's VARIANT is only read. A
    // failed copy is reported as out of memory.
    auto textOf = [](const VARIANT& v) -> std::u16string {
      Variant copy;
      if (failed(variantCopy(&copy, &v))) throw std::bad_alloc();
      auto t = copy.asText();
      if (!t) throw ComError(DISP_E_TYPEMISMATCH, "A command argument is not a text.");
      return *t;
    };
    const std::u16string command = textOf(Param1);
    // Command names are compared exactly, case included. Param5 and Param6 are never read.
    if (command == u"ChangeCreator") {
      // Needs an open document and fails without one, unlike ContinueFile.
      doc().Info.Creator = utf16ToCp1252(textOf(Param2));
    } else if (command == u"ChangeProducer") {
      doc().Info.Producer = utf16ToCp1252(textOf(Param2));
    } else if (command == u"ContinueFile") {
      // The next document goes on from the file: its pages follow the
      // file's, and saving it writes the file with them. Value: the number
      // of the file's pages.
      auto continues = std::make_shared<const PdfContinuation>(ReadContinuation(utf16ToUtf8(textOf(Param2))));
      // A failed read throws before m_continues is replaced, so any earlier continuation stays in
      // effect. A document already open is not affected.
      Value->vt = VT_I4;
      Value->lVal = continues->pageCount();
      m_continues = std::move(continues);
    } else if (command == u"AddFontWithModKern") {
      // Param4 is the width factor, Param2 the font name and Param3 its file. The factor is read
      // first, so a non-number fails before the font file is touched.
      Variant factorArg;
      if (failed(variantCopy(&factorArg, &Param4))) throw std::bad_alloc();
      const auto factor = factorArg.asDouble();
      if (!factor) throw ComError(DISP_E_TYPEMISMATCH, "The width factor is not a number.");
      const std::string result = doc().AddTrueTypeFontScaled(
          utf16ToCp1252(textOf(Param2)), utf16ToUtf8(textOf(Param3)), *factor);
      Value->vt = VT_BSTR;
      Value->bstrVal = sysAllocString(cp1252ToUtf16(result));
      // On a failed allocation Value is reset to empty before throwing, so the caller never sees
      // VT_BSTR holding a null string.
      if (!Value->bstrVal) {
        variantInit(Value);
        throw std::bad_alloc();
      }
    }
  });
}

HRESULT TPDFDocument::ReservedFunction(BSTR /*x*/, BSTR* Value) {
  // Always gives an empty string, and the argument is ignored.
  return guarded([&] { putText(checkOut(Value), u""); });
}

// Not guarded: it does nothing and always succeeds, even with no document.
HRESULT TPDFDocument::Reserved(BSTR /*Param1*/, BSTR /*Param2*/) { return S_OK; }

// ---- Graphics and colours ---------------------------------------------------------

HRESULT TPDFDocument::SetFillColor(int32_t R, int32_t G, int32_t B) {
  // Colours are set on the document, while line width, cap style and join style are set on the
  // current page.
  return guarded([&] { doc().SetFillColor(R, G, B); });
}

HRESULT TPDFDocument::SetLineColor(int32_t R, int32_t G, int32_t B) {
  return guarded([&] { doc().SetLineColor(R, G, B); });
}

HRESULT TPDFDocument::SetLineWidth(int32_t Width) {
  return guarded([&] { current().SetLineWidth(Width); });
}

HRESULT TPDFDocument::SetLineCapStyle(int32_t LineCapStyle) {
  return guarded([&] { current().SetLineCapStyle(LineCapStyle); });
}

HRESULT TPDFDocument::SetLineJoinStyle(int32_t LineJoinStyle) {
  return guarded([&] { current().SetLineJoinStyle(LineJoinStyle); });
}

HRESULT TPDFDocument::SetDashLineProperties(double LineOn, double LineOff) {
  return guarded([&] {
    TPDFDoc& d = doc();
    // Stored on the document, not on the current page.
    d.DashOn = LineOn;
    d.DashOff = LineOff;
  });
}

HRESULT TPDFDocument::DrawLine(double Width, double left, double right, double top, double bottom) {
  return guarded([&] { current().DrawLine(Width, left, right, top, bottom); });
}

HRESULT TPDFDocument::DrawRect(int32_t Width, int32_t BlnFill, int32_t BlnOutline, double left,
                               double RectWidth, double top, double RectHeight) {
  return guarded(
      [&] { current().DrawRect(Width, BlnFill, BlnOutline, left, RectWidth, top, RectHeight); });
}

HRESULT TPDFDocument::DrawEllipse(int32_t Width, int32_t BlnFill, int32_t BlnOutline, double left,
                                  double RectWidth, double top, double RectHeight) {
  return guarded(
      [&] { current().DrawEllipse(Width, BlnFill, BlnOutline, left, RectWidth, top, RectHeight); });
}

HRESULT TPDFDocument::DrawCircle(int32_t Width, int32_t BlnFill, int32_t BlnOutline, double CenterX,
                                 double CenterY, double Radius) {
  return guarded([&] { current().DrawCircle(Width, BlnFill, BlnOutline, CenterX, CenterY, Radius); });
}

// The line width and the pie flag have no effect: every arc is a pie.
HRESULT TPDFDocument::DrawArc(double CenterXPos, double CenterYPos, int32_t Radius,
                              double InitialDegree, double FinalDegree, double /*LineWidth*/,
                              int32_t Outline, int32_t Fill, int32_t /*DrawPie*/) {
  return guarded([&] {
    current().DrawArc(CenterXPos, CenterYPos, Radius, InitialDegree, FinalDegree, Outline, Fill);
  });
}

// ---- Images ----------------------------------------------------------------------

HRESULT TPDFDocument::ImportImage(BSTR AFilename, int32_t JpgQuality, double xpos, double ypos,
                                  double Width, double Height) {
  return guarded([&] {
    // The current page is looked up first, so with no document or no such page nothing is
    // imported.
    TPage& page = current();
    // A file of no known kind loads nothing, and so draws nothing.
    if (const auto id = doc().ImportImage(pathOf(AFilename), JpgQuality)) {
      page.DrawImage(*id, xpos, ypos, Width, Height);
    }
  });
}

HRESULT TPDFDocument::ImportImageAsResource(BSTR AFilename, int32_t JpgQuality, int32_t* Value) {
  // A null Value fails before the import. A file of no known kind gives 0 instead of an image
  // number.
  return guarded([&] {
    checkOut(Value);
    *Value = doc().ImportImage(pathOf(AFilename), JpgQuality).value_or(0);
  });
}

HRESULT TPDFDocument::DrawImageResource(double xpos, double ypos, double ImgWidth,
                                        double ImgHeight, int32_t ImageNumber) {
  // ImageNumber, such as the one ImportImageAsResource returns, is passed on unchanged.
  return guarded([&] { current().DrawImage(ImageNumber, xpos, ypos, ImgWidth, ImgHeight); });
}

HRESULT TPDFDocument::GetImageWidth(int32_t ImageID, int32_t* Value) {
  return guarded([&] {
    checkOut(Value);
    // Reads the flag and pointer directly instead of calling doc(), so neither a missing document
    // nor an unknown ID is a failure: both give 0.
    const TPDFImage* image = DocumentExists && PdfDoc ? PdfDoc->findImage(ImageID) : nullptr;
    *Value = image ? image->Width : 0;
  });
}

HRESULT TPDFDocument::GetImageHeight(int32_t ImageID, int32_t* Value) {
  return guarded([&] {
    checkOut(Value);
    // Same lookup as in GetImageWidth, giving the height or 0.
    const TPDFImage* image = DocumentExists && PdfDoc ? PdfDoc->findImage(ImageID) : nullptr;
    *Value = image ? image->Height : 0;
  });
}

// ---- Outlines --------------------------------------------------------------------

HRESULT TPDFDocument::AddOutline(int32_t ADestinationPage, int32_t ADestinationZoom,
                                 int32_t ADestinationXPos, int32_t ADestinationYPos, BSTR ATitle) {
  return guarded([&] {
    // A parent of -1 adds a top-level entry. The number Add returns is not passed back here.
    doc().Outlines.Add(ADestinationPage, ADestinationZoom, ADestinationXPos, ADestinationYPos,
                       text1252(ATitle), -1);
  });
}

HRESULT TPDFDocument::AddChildOutline(int32_t ADestinationPage, int32_t ADestinationZoom,
                                      int32_t ADestinationXPos, int32_t ADestinationYPos,
                                      BSTR ATitle, int32_t ParentNode, int32_t* Value) {
  // ParentNode goes to Add unchanged, and the number Add returns becomes the result.
  return guarded([&] {
    checkOut(Value);
    *Value = doc().Outlines.Add(ADestinationPage, ADestinationZoom, ADestinationXPos,
                                ADestinationYPos, text1252(ATitle), ParentNode);
  });
}

HRESULT TPDFDocument::GetLastOutlineID(int32_t* Value) {
  // Reports how many outlines the document holds.
  return guarded([&] { *checkOut(Value) = doc().Outlines.count(); });
}

// ---- Annotations -----------------------------------------------------------------

HRESULT TPDFDocument::CreateLink_Internal(double x1, double y1, double x2, double y2,
                                          int32_t OutlineWidth, int32_t OutlineColorR,
                                          int32_t OutlineColorG, int32_t OutlineColorB,
                                          int32_t DestinationPage) {
  return guarded([&] {
    // Links and annotations land on the page numbered CurrentPage.
    current().CreateLink_Internal(x1, y1, x2, y2, OutlineWidth, OutlineColorR, OutlineColorG,
                                  OutlineColorB, DestinationPage);
  });
}

HRESULT TPDFDocument::CreateLink_External(double x1, double y1, double x2, double y2,
                                          int32_t OutlineWidth, int32_t OutlineColorR,
                                          int32_t OutlineColorG, int32_t OutlineColorB,
                                          BSTR DestinationFileName) {
  return guarded([&] {
    // The destination file is kept as Windows-1252 document text, not as a UTF-8 system path like
    // the file names in AddFont and ImportImage.
    current().CreateLink_External(x1, y1, x2, y2, OutlineWidth, OutlineColorR, OutlineColorG,
                                  OutlineColorB, text1252(DestinationFileName));
  });
}

HRESULT TPDFDocument::CreateLink_Internet(double x1, double y1, double x2, double y2,
                                          int32_t OutlineWidth, int32_t OutlineColorR,
                                          int32_t OutlineColorG, int32_t OutlineColorB,
                                          BSTR DestinationURI) {
  return guarded([&] {
    current().CreateLink_Internet(x1, y1, x2, y2, OutlineWidth, OutlineColorR, OutlineColorG,
                                  OutlineColorB, text1252(DestinationURI));
  });
}

HRESULT TPDFDocument::AddTextAnnotation(double xpos, double ypos, BSTR text) {
  return guarded([&] { current().AddTextAnnotation(xpos, ypos, text1252(text)); });
}

}  // namespace vellum
