// Late binding: members by name and dispatch id with variant arguments.
#include <gtest/gtest.h>

#include "platform/com/error_info.h"
#include "vellumpress/pdf_document.h"

namespace vellum {
namespace {

using namespace platform::com;

class Dispatch : public ::testing::Test {
 protected:
  // Each test gets its own document from the field initializer, and this drops the test's
  // reference to it afterwards.
  void TearDown() override { m_doc->Release(); }
  // Looks up one member's dispatch id. A failed lookup is a non-fatal failure that names the
  // member in UTF-8, and 0 is returned then.
  DISPID id(const char16_t* name) {
    DISPID d = 0;
    const char16_t* names[] = {name};
    EXPECT_EQ(m_doc->GetIDsOfNames(GUID_NULL, names, 1, 0, &d), S_OK) << utf16ToUtf8(name);
    return d;
  }
  // Arguments in the caller's order.
  HRESULT call(const char16_t* name, std::uint16_t flags, std::vector<Variant> args,
               Variant* result = nullptr, EXCEPINFO* exception = nullptr) {
    // Invoke expects the arguments last first, so TextOut("Hello", 10, 20.0) goes out as rgvarg
    // {20.0, 10, "Hello"}. args is a by-value copy, so the reversal stays local and its data
    // outlive the call.
    std::reverse(args.begin(), args.end());
    DISPPARAMS params;
    params.rgvarg = args.data();
    params.cArgs = static_cast<std::uint32_t>(args.size());
    // The name is resolved again on every call, so a misspelt name fails in id() before Invoke
    // reports anything.
    return m_doc->Invoke(id(name), GUID_NULL, 0, flags, &params, result, exception, nullptr);
  }
  TPDFDocument* m_doc = new TPDFDocument();
};

TEST_F(Dispatch, NamesAndIdsOfTheInterface) {
  // The lower-case "textout" still resolves, so names match without regard to case.
  EXPECT_EQ(id(u"NewPDF"), 1);
  EXPECT_EQ(id(u"textout"), 4);
  EXPECT_EQ(id(u"AddFont"), 3);
  EXPECT_EQ(id(u"SendCmd"), 0xC9);
  EXPECT_EQ(id(u"AddFontMonospaced"), 0xD6);
  DISPID d = 0;
  const char16_t* unknown[] = {u"NoSuchMember"};
  EXPECT_EQ(m_doc->GetIDsOfNames(GUID_NULL, unknown, 1, 0, &d), DISP_E_UNKNOWNNAME);
  std::uint32_t count = 1;
  // count starts at 1 so that the check proves the call writes 0: no type information is offered.
  EXPECT_EQ(m_doc->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
}

TEST_F(Dispatch, MethodsAndPropertiesWithConvertedArguments) {
  ASSERT_EQ(call(u"NewPDF", DISPATCH_METHOD, {Variant(u"Late bound")}), S_OK);
  // A number given as text and an integer given for a double both convert.
  EXPECT_EQ(call(u"FontHeight", DISPATCH_PROPERTYPUT, {Variant(u"10.5")}), S_OK);
  Variant height;
  EXPECT_EQ(call(u"FontHeight", DISPATCH_PROPERTYGET, {}, &height), S_OK);
  // The value put as the text "10.5" comes back as a double, converted when it was put.
  EXPECT_EQ(height.vt, VT_R8);
  EXPECT_EQ(height.dblVal, 10.5);
  // The y coordinate is the integer 10 and is taken for a double.
  EXPECT_EQ(call(u"TextOut", DISPATCH_METHOD, {Variant(u"Hello"), Variant(std::int32_t{10}), Variant(20.0)}), S_OK);
  Variant width;
  EXPECT_EQ(call(u"GetTextBoxWidth", DISPATCH_METHOD, {Variant(u"A")}, &width), S_OK);
  // 10.5 points times 0.6 gives 6.3 points for one character, and 6.3 / 72 × 25.4 = 2.2225
  // millimetres.
  EXPECT_NEAR(width.dblVal, 10.5 * 0.6 / 72 * 25.4, 1e-9);
  Variant content;
  EXPECT_EQ(call(u"GetPDFContent", DISPATCH_METHOD, {}, &content), S_OK);
  // The whole file comes back as a byte array.
  EXPECT_TRUE(content.isByteArray());
}

TEST_F(Dispatch, DrawingAndOutlineMembers) {
  ASSERT_EQ(call(u"NewPDF", DISPATCH_METHOD, {Variant(u"Shapes")}), S_OK);
  // The three colour parts come as an integer, a text and a double, and each one converts.
  EXPECT_EQ(call(u"SetFillColor", DISPATCH_METHOD, {Variant(std::int32_t{255}), Variant(u"128"), Variant(0.0)}), S_OK);
  EXPECT_EQ(call(u"DrawRect", DISPATCH_METHOD,
                 {Variant(std::int32_t{1}), Variant(std::int32_t{1}), Variant(std::int32_t{0}), Variant(10.0),
                  Variant(20.0), Variant(10.0), Variant(5.0)}),
            S_OK);
  EXPECT_EQ(call(u"DrawArc", DISPATCH_METHOD,
                 {Variant(50.0), Variant(50.0), Variant(std::int32_t{10}), Variant(0.0), Variant(90.0),
                  Variant(1.0), Variant(std::int32_t{1}), Variant(std::int32_t{0}), Variant(std::int32_t{1})}),
            S_OK);
  Variant number;
  // The result comes back as a 4-byte integer, 1 for the document's first outline.
  EXPECT_EQ(call(u"AddChildOutline", DISPATCH_METHOD,
                 {Variant(std::int32_t{1}), Variant(std::int32_t{0}), Variant(std::int32_t{0}),
                  Variant(std::int32_t{0}), Variant(u"Top"), Variant(std::int32_t{-1})},
                 &number),
            S_OK);
  EXPECT_EQ(number.vt, VT_I4);
  EXPECT_EQ(number.lVal, 1);
  Variant id;
  EXPECT_EQ(call(u"ImportImageAsResource", DISPATCH_METHOD, {Variant(u"scan.jpeg"), Variant(std::int32_t{80})}, &id),
            S_OK);
  // A ".jpeg" name loads nothing and yields 0.
  EXPECT_EQ(id.lVal, 0);
  Variant content;
  ASSERT_EQ(call(u"GetPDFContent", DISPATCH_METHOD, {}, &content), S_OK);
  const auto bytes = content.bytes();
  const std::string pdf(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  EXPECT_NE(pdf.find("/Title (Top)"), std::string::npos);
}

TEST_F(Dispatch, FailuresAndBadCalls) {
  EXCEPINFO info;
  // AddPage before NewPDF fails, and Invoke turns the failure into DISP_E_EXCEPTION with the
  // EXCEPINFO filled in.
  EXPECT_EQ(call(u"AddPage", DISPATCH_METHOD, {}, nullptr, &info), DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, E_UNEXPECTED);
  EXPECT_EQ(bstrView(info.bstrSource), u"VELLUMPRESS.PDFDocument");
  EXPECT_FALSE(bstrView(info.bstrDescription).empty());
  // The caller owns the strings in EXCEPINFO. The thread's error object is cleared so that the
  // later calls start without it.
  sysFreeString(info.bstrSource);
  sysFreeString(info.bstrDescription);
  clearErrorInfo();
  // There is still no document, yet the wrong argument count is reported first.
  EXPECT_EQ(call(u"TextOut", DISPATCH_METHOD, {Variant(u"only one")}), DISP_E_BADPARAMCOUNT);
  // Text that is not a number cannot become a page number.
  EXPECT_EQ(call(u"SetCurrentPage", DISPATCH_METHOD, {Variant(u"two")}), DISP_E_TYPEMISMATCH);
  // AddPage is a method, so a property put finds no member.
  EXPECT_EQ(call(u"AddPage", DISPATCH_PROPERTYPUT, {Variant(std::int32_t{1})}), DISP_E_MEMBERNOTFOUND);
  DISPPARAMS none;
  // An id that no member has is refused the same way.
  EXPECT_EQ(m_doc->Invoke(0x999, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

}  // namespace
}  // namespace vellum
