// The automation interface, used as the report programs use it: created by
// class activation from a registry file, and directly. Every document saved
// here goes through qpdf, pdffonts and pdftotext.
#include "vellumpress/pdf_document.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>

#include "platform/com/activation.h"
#include "platform/com/error_info.h"
#include "platform/text/cp1252.h"
#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/image_fixtures.h"
#include "tests/vellumpress/pdf_test_support.h"

namespace vellum {
namespace {

using namespace platform::com;
using testing::qpdfProblems;

// Each test runs once with an object made by class activation and once with one constructed
// directly.
enum class Creation { Activated, Direct };

class Interface : public ::testing::TestWithParam<Creation> {
 protected:
  void SetUp() override {
    // Without this, error information left by an earlier test could be taken by this test's
    // checks.
    clearErrorInfo();
    if (GetParam() == Creation::Activated) {
      // The variable points registration at a registry file inside the test's own folder, and it
      // overwrites any value already set.
      const std::string registry = m_folder / "registry.ini";
      ::setenv("VEXO_REGISTRY", registry.c_str(), 1);
      // The library is registered first so that creating the class by its id can find it.
      ASSERT_EQ(registerServer(VELLUMPRESS_LIBRARY), S_OK) << lastError();
      ASSERT_EQ(createInstance(CLSID_PDFDocument, IID_IPDFDocument, m_doc.put()), S_OK) << lastError();
    } else {
      m_doc = ComPtr<IPDFDocument>::adopt(new TPDFDocument());
    }
  }
  // Takes the current error information and gives its description in UTF-8, or a placeholder when
  // there is none.
  std::string lastError() {
    auto info = takeErrorInfo();
    return info ? utf16ToUtf8(info->description) : std::string("(no error information)");
  }
  // A member that must succeed.
  void ok(HRESULT hr) { ASSERT_EQ(hr, S_OK) << lastError(); }
  // A member that must fail with the writer's error information.
  std::string fails(HRESULT hr, HRESULT expected = E_UNEXPECTED) {
    // The default, E_UNEXPECTED, is what members report when there is no document.
    EXPECT_EQ(hr, expected);
    auto info = takeErrorInfo();
    EXPECT_TRUE(info);
    // With no error information there is nothing more to check, and the empty text makes a
    // caller's search fail.
    if (!info) return {};
    // Every failure must name the writer's class as its source and carry a description.
    EXPECT_EQ(info->source, u"VELLUMPRESS.PDFDocument");
    EXPECT_FALSE(info->description.empty());
    return utf16ToUtf8(info->description);
  }
  // Saves into the test's folder and returns the full path.
  std::string save(const std::string& name) {
    const std::string path = m_folder / name;
    ok(m_doc->SavePDF(Bstr(utf8ToUtf16(path)).in()));
    return path;
  }
  // Takes the finished file as a byte array, which also ends the document.
  std::string content() {
    Variant v;
    ok(m_doc->GetPDFContent(v.out()));
    EXPECT_TRUE(v.isByteArray());
    const auto bytes = v.bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  int pageCount(const std::string& bytes) {
    const auto pdf = testing::parsePdf(bytes);
    EXPECT_EQ(pdf.problem, "");
    // "/Type /Page" followed directly by CRLF matches page objects but not the page tree, whose
    // type is /Pages.
    return static_cast<int>(std::count_if(pdf.objects.begin(), pdf.objects.end(), [](const auto& o) {
      return o.second.find("/Type /Page\r\n") != std::string::npos;
    }));
  }
  void textOut(const std::u16string& text, double x, double y) {
    ok(m_doc->TextOut(Bstr(text).in(), x, y));
  }

  testing_support::TempFolder m_folder;
  ComPtr<IPDFDocument> m_doc;
};

// The names make each test's two instances read as Activated and Direct.
INSTANTIATE_TEST_SUITE_P(Creations, Interface, ::testing::Values(Creation::Activated, Creation::Direct),
                         [](const auto& info) {
                           return info.param == Creation::Activated ? "Activated" : "Direct";
                         });

// The calls of the report processor and the case manager reports, in their order.
TEST_P(Interface, ReportProgramsSequence) {
  ok(m_doc->NewPDF(Bstr(u"VEXO Case Manager Report:  Open cases").in()));
  // 279.4 by 215.9 millimetres is a letter page turned on its side.
  ok(m_doc->SetPageDimensions(279.4, 215.9));
  ok(m_doc->put_ParagraphWidth(279.4));
  Bstr font;
  // AddFont answers with the new font's resource name.
  ok(m_doc->AddFont(Bstr(u"Courier New").in(), Bstr(u"Cour.ttf").in(), font.out()));
  EXPECT_EQ(font.view(), u"/F12");
  ok(m_doc->put_FontName(font.in()));
  ok(m_doc->put_FontHeight(10));
  double pageWidth = 0;
  ok(m_doc->get_ParagraphWidth(&pageWidth));
  EXPECT_NEAR(pageWidth, 279.4, 1e-6);
  // Shrink until 132 characters fit, as the processor does.
  double a = 0, height = 0;
  ok(m_doc->GetTextBoxWidth(Bstr(u"A").in(), &a));
  // 10 × 0.6 / 72 × 25.4 = 2.1167 millimetres for one character.
  EXPECT_NEAR(a, 10 * 0.6 / 72 * 25.4, 1e-9);
  ok(m_doc->get_FontHeight(&height));
  // 160 characters at height h take h × 33.867 mm. Height 9.5 gives 321.7, 9 gives 304.8 and 8.5
  // gives 287.9. At 8 they take 270.9, the first within 279.4, so the loop stops there.
  while (a * 160 > pageWidth) {
    ok(m_doc->put_FontHeight(height -= 0.5));
    ok(m_doc->GetTextBoxWidth(Bstr(u"A").in(), &a));
  }
  // Steps of 0.5 are exact in binary, so the height can be compared exactly.
  EXPECT_EQ(height, 8);
  std::vector<std::u16string> lines;
  for (int page = 1; page <= 3; ++page) {
    if (page > 1) ok(m_doc->AddPage());
    for (int row = 1; row <= 40; ++row) {
      // The ampersand, the parentheses and the comma exercise the escaping of text in the content.
      std::u16string line = u"Page " + utf8ToUtf16(std::to_string(page)) + u" line " +
                            utf8ToUtf16(std::to_string(row)) + u" Smith & Jones (fees) 1,234.56";
      lines.push_back(line);
      // Rows run from 14.5 to 190 mm down the page, within its 215.9 mm height.
      textOut(line, 10, 10 + row * 4.5);
    }
  }
  const std::string path = save("report.pdf");
  EXPECT_EQ(qpdfProblems(path), "");
  // pdffonts gives one row per font. A row that names the face and has a "yes" column counts as
  // the font being embedded.
  const auto fonts = testing::pdfFontRows(path);
  ASSERT_FALSE(fonts.empty());
  bool embedded = false;
  for (const auto& row : fonts) {
    if (row.find("LiberationMono") != std::string::npos && row.find(" yes ") != std::string::npos)
      embedded = true;
  }
  EXPECT_TRUE(embedded);
  const std::string text = testing::pdfText(path);
  std::size_t at = 0;
  // Each search starts where the previous line was found, so the lines must come out in the order
  // they were written.
  for (const auto& line : lines) {
    const auto found = text.find(utf16ToUtf8(line), at);
    ASSERT_NE(found, std::string::npos) << utf16ToUtf8(line);
    at = found;  // in the order they were set
  }
  const std::string info = testing::runTool({"pdfinfo", path}).out;
  // The title given to NewPDF reaches the document information.
  EXPECT_NE(info.find("VEXO Case Manager Report:  Open cases"), std::string::npos) << info;
}

TEST_P(Interface, MissingFontFileIsAnswerNotFailure) {
  ok(m_doc->NewPDF(Bstr(u"t").in()));
  Bstr result;
  // A missing font file comes back as an answer in the result, not as a failed call.
  ok(m_doc->AddFont(Bstr(u"Consolas").in(), Bstr(utf8ToUtf16(m_folder / "none.ttf")).in(), result.out()));
  EXPECT_EQ(result.view(), u"Error - file not found");
  // Putting that answer as the font name leaves the first font, /F0, in use.
  ok(m_doc->put_FontName(result.in()));
  Bstr name;
  ok(m_doc->get_FontName(name.out()));
  EXPECT_EQ(name.view(), u"/F0");
  ok(m_doc->AddFont(Bstr(u"").in(), Bstr(u"Arial.ttf").in(), result.out()));
  EXPECT_EQ(result.view(), u"Error - Font Name Void, please use a valid Font Name!");
}

TEST_P(Interface, MembersWithoutADocument) {
  // Before NewPDF, members that need a document fail with E_UNEXPECTED and error information.
  fails(m_doc->TextOut(Bstr(u"x").in(), 1, 1));
  fails(m_doc->AddPage());
  fails(m_doc->put_FontName(Bstr(u"/F1").in()));
  double width = -1;
  fails(m_doc->GetTextBoxWidth(Bstr(u"x").in(), &width));
  EXPECT_EQ(width, -1);  // out-parameters are written only on success
  Bstr version;
  // The version and the image sizes need no document.
  ok(m_doc->OCXVersion(version.out()));
  EXPECT_EQ(version.view(), u"VellumPress Vers. 1.118");
  std::int32_t pixels = -1;
  ok(m_doc->GetImageWidth(0, &pixels));
  EXPECT_EQ(pixels, 0);
  pixels = -1;
  ok(m_doc->GetImageHeight(0, &pixels));
  EXPECT_EQ(pixels, 0);
  fails(m_doc->DrawLine(1, 1, 2, 3, 4));
  fails(m_doc->SetFillColor(1, 2, 3));
  fails(m_doc->AddOutline(1, 0, 0, 0, Bstr(u"x").in()));
  fails(m_doc->ImportImage(Bstr(u"a.bmp").in(), 80, 1, 1, 1, 1));
  fails(m_doc->AddTextAnnotation(1, 1, Bstr(u"x").in()));
  Bstr reserved;
  // The reserved members and an unknown command succeed.
  ok(m_doc->ReservedFunction(Bstr(u"UseFontSize").in(), reserved.out()));
  EXPECT_EQ(reserved.view(), u"");
  ok(m_doc->Reserved(Bstr(u"a").in(), Bstr(u"b").in()));
  Variant value;
  ok(m_doc->SendCmd(Variant(u"Unknown"), Variant(), Variant(), Variant(), Variant(), Variant(), value.out()));
}

TEST_P(Interface, NewPDFTwiceDiscardsTheFirstDocument) {
  ok(m_doc->NewPDF(Bstr(u"first").in()));
  ok(m_doc->AddPage());
  ok(m_doc->AddPage());
  ok(m_doc->NewPDF(Bstr(u"second").in()));
  // After a second NewPDF, only that document's single page is written.
  EXPECT_EQ(pageCount(content()), 1);
}

TEST_P(Interface, SavingEndsTheDocument) {
  ok(m_doc->NewPDF(Bstr(u"t").in()));
  ok(m_doc->AddPage());
  // The first save writes page 1 and the added page.
  EXPECT_EQ(pageCount(testing::readFile(save("one.pdf"))), 2);
  // The second save writes a new, empty one-page document.
  EXPECT_EQ(pageCount(testing::readFile(save("two.pdf"))), 1);
  // After the second save there is no document to draw on.
  fails(m_doc->TextOut(Bstr(u"x").in(), 1, 1));
}

TEST_P(Interface, ByteArrayEndsTheDocumentToo) {
  ok(m_doc->NewPDF(Bstr(u"t").in()));
  textOut(u"in memory", 10, 10);
  // Taking the content ends the document, so text output and a second byte array then fail.
  const std::string bytes = content();
  EXPECT_EQ(bytes.substr(0, 8), "%PDF-1.3");
  EXPECT_EQ(bytes.substr(bytes.size() - 5), "%%EOF");
  const std::string path = m_folder.write("memory.pdf", bytes);
  EXPECT_EQ(qpdfProblems(path), "");
  EXPECT_NE(testing::pdfText(path).find("in memory"), std::string::npos);
  fails(m_doc->TextOut(Bstr(u"x").in(), 1, 1));
  Variant again;
  fails(m_doc->GetPDFContent(again.out()));
  // Saving without a document writes a new empty one-page file.
  EXPECT_EQ(pageCount(testing::readFile(save("after.pdf"))), 1);
}

TEST_P(Interface, FailedSaveSaysWhyAndStillEndsTheDocument) {
  ok(m_doc->NewPDF(Bstr(u"t").in()));
  const std::string path = m_folder / "missing-folder/out.pdf";
  // The message gives the path and the system's reason.
  const std::string text = fails(m_doc->SavePDF(Bstr(utf8ToUtf16(path)).in()));
  EXPECT_NE(text.find(path), std::string::npos) << text;
  EXPECT_NE(text.find("No such file or directory"), std::string::npos) << text;
  // The failed save has ended the document too.
  fails(m_doc->AddPage());
}

TEST_P(Interface, CurrentPageStaysInRange) {
  ok(m_doc->NewPDF(Bstr(u"t").in()));
  ok(m_doc->AddPage());
  ok(m_doc->AddPage());
  // Page numbers are clamped. 0 gives page 1, whose content is object 19, and 99 gives the last
  // page, 3, whose content is 19 + 2 × 2 = 23.
  ok(m_doc->SetCurrentPage(0));
  textOut(u"on page one", 10, 10);
  ok(m_doc->SetCurrentPage(99));
  textOut(u"on page three", 10, 10);
  const auto pdf = testing::parsePdf(content());
  EXPECT_NE(testing::streamData(pdf.objects.at(19)).find("(on page one)"), std::string::npos);
  EXPECT_NE(testing::streamData(pdf.objects.at(23)).find("(on page three)"), std::string::npos);
}

TEST_P(Interface, ViewModeAndBookmarks) {
  ok(m_doc->NewPDF(Bstr(u"t").in()));
  // View mode 2 gives the single-page layout.
  ok(m_doc->put_ViewMode(2));
  std::string catalog = testing::parsePdf(content()).objects.at(1);
  EXPECT_NE(catalog.find("/PageLayout /SinglePage"), std::string::npos);
  // Taking the content ended the first document, so a new one is started for the second setting.
  ok(m_doc->NewPDF(Bstr(u"t").in()));
  ok(m_doc->put_ViewMode(1));
  // View mode 1 gives one column, and visible bookmarks open the outlines pane.
  ok(m_doc->SetBookmarksVisible());
  catalog = testing::parsePdf(content()).objects.at(1);
  EXPECT_NE(catalog.find("/PageLayout /OneColumn\r\n/PageMode /UseOutlines"), std::string::npos);
}

TEST_P(Interface, Commands) {
  ok(m_doc->NewPDF(Bstr(u"t").in()));
  Variant value;
  // The lower-case command returns S_OK, yet the Creator entry keeps its default. The value given
  // to ChangeProducer is written.
  ok(m_doc->SendCmd(Variant(u"changecreator"), Variant(u"lower case"), Variant(), Variant(), Variant(),
                    Variant(), value.out()));
  ok(m_doc->SendCmd(Variant(u"ChangeProducer"), Variant(u"Billing office"), Variant(), Variant(),
                    Variant(), Variant(), value.out()));
  ok(m_doc->SendCmd(Variant(u"AddFontWithModKern"), Variant(u"Arial"), Variant(u"Arial.ttf"),
                    Variant(0.9), Variant(), Variant(), value.out()));
  // The command's result is the new font's resource name as text.
  EXPECT_EQ(value.asText(), u"/F12");
  // A third argument that is not a number fails with DISP_E_TYPEMISMATCH and error information.
  fails(m_doc->SendCmd(Variant(u"AddFontWithModKern"), Variant(u"Arial"), Variant(u"Arial.ttf"),
                       Variant(u"ninety"), Variant(), Variant(), value.out()),
        DISP_E_TYPEMISMATCH);
  const std::string info = testing::parsePdf(content()).objects.at(4);
  EXPECT_NE(info.find("/Creator (VellumPress v1.116)"), std::string::npos);
  EXPECT_NE(info.find("/Producer (Billing office)"), std::string::npos);
}

// A document that continues a file of the writer (SendCmd "ContinueFile")
// puts its pages after the file's: one sound document, its pages in order,
// written under another name or over the file itself, and continued again.
TEST_P(Interface, ADocumentGoesOnFromAFileItWrote) {
  // Each document starts the same way: its title, then a font added from a file and made current.
  auto newDocument = [&](const std::u16string& title) {
    ok(m_doc->NewPDF(Bstr(title).in()));
    Bstr font;
    ok(m_doc->AddFont(Bstr(u"Courier New").in(), Bstr(u"Cour.ttf").in(), font.out()));
    ok(m_doc->put_FontName(font.in()));
  };
  // ContinueFile answers with the file's page count, and anything that is not a number becomes -1.
  auto continueFile = [&](const std::string& path) {
    Variant pages;
    ok(m_doc->SendCmd(Variant(u"ContinueFile"), Variant(utf8ToUtf16(path)), Variant(), Variant(), Variant(),
                      Variant(), pages.out()));
    return pages.asDouble().value_or(-1);
  };
  // Reads the count from pdfinfo's "Pages:" line, or gives -1 when the line is missing. stoi skips
  // the blanks after the colon.
  auto pagesOf = [](const std::string& path) {
    const std::string info = testing::runTool({"pdfinfo", path}).out;
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
  };
  newDocument(u"Share of Owed");
  textOut(u"Main report page 1", 20, 30);
  ok(m_doc->AddPage());
  textOut(u"Main report page 2", 20, 30);
  const std::string main = save("main.pdf");
  const std::string mainBytes = testing::readFile(main);

  // The next document follows the two pages of main.pdf.
  EXPECT_EQ(continueFile(main), 2);
  newDocument(u"Share of Owed");
  textOut(u"Addendum page 3", 20, 30);
  const std::string both = save("both.pdf");
  EXPECT_EQ(qpdfProblems(both), "");
  EXPECT_EQ(pagesOf(both), 3);
  // pdftotext ends every page with a form feed, so the three pages are checked in their order.
  EXPECT_EQ(testing::pdfText(both), "Main report page 1\n\n\fMain report page 2\n\n\fAddendum page 3\n\n\f");
  // Saving under another name leaves the continued file as it was.
  EXPECT_EQ(testing::readFile(main), mainBytes);

  // A file continued before goes on again, here over itself.
  EXPECT_EQ(continueFile(both), 3);
  newDocument(u"Share of Owed");
  textOut(u"Second addendum page 4", 20, 30);
  ok(m_doc->AddPage());
  textOut(u"Second addendum page 5", 20, 30);
  // This save writes over both.pdf, the very file being continued.
  save("both.pdf");
  EXPECT_EQ(qpdfProblems(both), "");
  EXPECT_EQ(pagesOf(both), 5);
  EXPECT_EQ(testing::pdfText(both),
            "Main report page 1\n\n\fMain report page 2\n\n\fAddendum page 3\n\n\f"
            "Second addendum page 4\n\n\fSecond addendum page 5\n\n\f");
  // Saving ended the continuation: the next document is one of its own.
  newDocument(u"Alone");
  textOut(u"Alone", 20, 30);
  // Without a continuation, the saved file holds only this document's one page.
  EXPECT_EQ(pagesOf(save("alone.pdf")), 1);
}

TEST_P(Interface, OnlyAnUnchangedFileOfTheWriterIsContinued) {
  const std::string text = m_folder / "notes.pdf";
  { std::ofstream(text) << "These are notes, not a PDF file.\n"; }
  Variant pages;
  auto continueFile = [&](const std::string& path) {
    return m_doc->SendCmd(Variant(u"ContinueFile"), Variant(utf8ToUtf16(path)), Variant(), Variant(), Variant(),
                          Variant(), pages.out());
  };
  // A text file is not a file of the writer, so it is refused with its path in the message.
  EXPECT_NE(fails(continueFile(text)).find(text), std::string::npos);
  EXPECT_NE(fails(continueFile(m_folder / "missing.pdf")).find("missing.pdf"), std::string::npos);
  // A folder is refused, and the handle opened on it let go.
  const auto openHandles = [] {
    // /proc/self/fd lists this process's open descriptors, so equal counts before and after show
    // that the refused folder's handle was closed.
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
  };
  const auto handles = openHandles();
  EXPECT_NE(fails(continueFile(m_folder.path())).find("not a regular file"), std::string::npos);
  EXPECT_EQ(openHandles(), handles);

  ok(m_doc->NewPDF(Bstr(u"Main").in()));
  textOut(u"Main report", 20, 30);
  const std::string main = save("main.pdf");
  // An unchanged file of the writer can be continued.
  ok(continueFile(main));
  ok(m_doc->NewPDF(Bstr(u"Main").in()));
  textOut(u"Addendum", 20, 30);
  // Another writer changed the file meanwhile: nothing is written.
  { std::ofstream(main, std::ios::app) << "\r\n% more\r\n"; }
  const std::string changed = testing::readFile(main);
  // The save finds the continued file changed since ContinueFile and writes nothing, so the
  // appended bytes stay.
  const std::string message = fails(m_doc->SavePDF(Bstr(utf8ToUtf16(main)).in()));
  EXPECT_NE(message.find("changed"), std::string::npos) << message;
  EXPECT_EQ(testing::readFile(main), changed);
}

TEST_P(Interface, PropertiesGiveBackWhatWasPut) {
  ok(m_doc->NewPDF(Bstr(u"t").in()));
  ok(m_doc->put_UnitOfMeasure(Bstr(u"CM").in()));
  Bstr unit;
  ok(m_doc->get_UnitOfMeasure(unit.out()));
  // The unit comes back exactly as it was given.
  EXPECT_EQ(unit.view(), u"CM");
  ok(m_doc->put_ParagraphLeading(0.5));
  double leading = 0;
  ok(m_doc->get_ParagraphLeading(&leading));
  EXPECT_NEAR(leading, 0.5, 1e-9);
  ok(m_doc->put_ParagraphAlignment(Bstr(u"center").in()));
  Bstr alignment;
  ok(m_doc->get_ParagraphAlignment(alignment.out()));
  // Alignment put as "center" comes back in upper case.
  EXPECT_EQ(alignment.view(), u"CENTER");
  ok(m_doc->put_Author(Bstr(u"J. M\u00fcller").in()));
  Bstr author;
  ok(m_doc->get_Author(author.out()));
  // Characters outside ASCII survive the round trip through the property.
  EXPECT_EQ(author.view(), u"J. M\u00fcller");
  ok(m_doc->put_NewPageAfterThisVerticalPosition(250));
  double after = 0;
  ok(m_doc->get_NewPageAfterThisVerticalPosition(&after));
  EXPECT_EQ(after, 250);
  ok(m_doc->put_TextInclinationDegrees(45));
  std::int32_t degrees = 0;
  ok(m_doc->get_TextInclinationDegrees(&degrees));
  EXPECT_EQ(degrees, 45);
  // A null out-pointer gives E_POINTER, with error information.
  fails(m_doc->get_FontHeight(nullptr), E_POINTER);
}

// Graphics, images, outlines and links, as another automation client uses
// them: every member, in one document a reader takes without a warning.
TEST_P(Interface, DrawingImagesOutlinesAndLinks) {
  // The images are a 40 × 20 bitmap, a 30 × 20 blue JPEG, a green icon, and a metafile with a red
  // rectangle from (0,0) to (50,25) in its 100 × 50 window.
  const std::string bmp = m_folder.write("logo.bmp", testing::makeBmp(testing::quadrantBmp(40, 20, 24)));
  const std::string jpg = m_folder.write("photo.jpg", testing::makeJpeg(30, 20, testing::JpegKind::Colour,
                                                                         [](int, int) { return testing::kBlue; }));
  testing::IconImage icon;
  icon.colour = [](int, int) { return testing::kGreen; };
  const std::string ico = m_folder.write("mark.ico", testing::makeIco({icon}));
  testing::WmfBuilder wmf;
  wmf.windowOrg(0, 0).windowExt(100, 50).brush(testing::kRed).rectangle(0, 0, 50, 25);
  const std::string meta = m_folder.write("chart.wmf", wmf.placeable(0, 0, 100, 50, 96));
  auto name = [](const std::string& path) { return Bstr(utf8ToUtf16(path)); };

  ok(m_doc->NewPDF(Bstr(u"Everything").in()));
  ok(m_doc->SetPageDimensions(210, 297));
  ok(m_doc->SetFillColor(255, 128, 0));
  ok(m_doc->SetLineColor(0, 0, 255));
  ok(m_doc->SetLineWidth(2));
  ok(m_doc->SetLineCapStyle(1));
  ok(m_doc->SetLineJoinStyle(1));
  // Dashing is set for the one line drawn next and is reset with 0, 0 before the shapes.
  ok(m_doc->SetDashLineProperties(2, 1));
  ok(m_doc->DrawLine(0.5, 10, 200, 10, 10));
  ok(m_doc->SetDashLineProperties(0, 0));
  ok(m_doc->DrawRect(1, 1, 1, 10, 50, 20, 30));
  ok(m_doc->DrawEllipse(1, 0, 1, 70, 40, 20, 30));
  ok(m_doc->DrawCircle(1, 1, 0, 150, 35, 15));
  ok(m_doc->DrawArc(50, 100, 20, 0, 270, 1, 1, 1, 1));
  // Loading without drawing, then drawing by number.
  std::int32_t logo = -1, photo = -1, none = -1;
  ok(m_doc->ImportImageAsResource(name(bmp).in(), 80, &logo));
  ok(m_doc->ImportImageAsResource(name(jpg).in(), 80, &photo));
  ok(m_doc->ImportImageAsResource(name(m_folder / "photo.jpeg").in(), 80, &none));
  // Resource numbers count from 0 in the order the images are loaded.
  EXPECT_EQ(logo, 0);
  EXPECT_EQ(photo, 1);
  EXPECT_EQ(none, 0);  // not a known extension: nothing loaded, nothing read
  // Image 1, the photo, is drawn on page 1.
  ok(m_doc->DrawImageResource(10, 130, 40, 20, photo));
  ok(m_doc->DrawImageResource(10, 130, 40, 20, 7));  // no such image: nothing
  std::int32_t width = 0, height = 0;
  ok(m_doc->GetImageWidth(photo, &width));
  ok(m_doc->GetImageHeight(photo, &height));
  // Width and height are the JPEG's own size in pixels.
  EXPECT_EQ(width, 30);
  EXPECT_EQ(height, 20);
  // An unknown image number answers 0.
  ok(m_doc->GetImageWidth(9, &width));
  EXPECT_EQ(width, 0);
  ok(m_doc->AddPage());
  // A metafile drawn by ImportImage is itself, not image 0.
  ok(m_doc->ImportImage(name(meta).in(), 90, 10, 10, 50, 25));
  ok(m_doc->ImportImage(name(ico).in(), 90, 70, 10, 16, 16));
  ok(m_doc->ImportImage(name(m_folder / "scan.tif").in(), 90, 70, 10, 16, 16));
  ok(m_doc->TextOut(Bstr(u"Second page").in(), 10, 60));
  ok(m_doc->AddOutline(1, 0, 0, 0, Bstr(u"Shapes").in()));
  std::int32_t number = 0;
  ok(m_doc->AddChildOutline(2, 100, 10, 10, Bstr(u"Pictures").in(), 1, &number));
  // The second outline gets number 2, which is also the last id.
  EXPECT_EQ(number, 2);
  ok(m_doc->GetLastOutlineID(&number));
  EXPECT_EQ(number, 2);
  ok(m_doc->SetBookmarksVisible());
  ok(m_doc->CreateLink_Internal(10, 80, 60, 90, 1, 255, 0, 0, 1));
  ok(m_doc->CreateLink_Internal(10, 80, 60, 90, 1, 255, 0, 0, 5));  // no page 5: nothing
  ok(m_doc->CreateLink_External(10, 95, 60, 105, 1, 0, 255, 0, Bstr(u"other.pdf").in()));
  ok(m_doc->CreateLink_Internet(10, 110, 60, 120, 1, 0, 0, 255, Bstr(u"https://example.com/fees").in()));
  ok(m_doc->AddTextAnnotation(120, 90, Bstr(u"Checked").in()));

  const std::string path = save("everything.pdf");
  EXPECT_EQ(qpdfProblems(path), "");
  EXPECT_NE(testing::pdfText(path).find("Second page"), std::string::npos);
  EXPECT_NE(testing::runTool({"pdfinfo", "-url", path}).out.find("https://example.com/fees"), std::string::npos);
  const auto pdf = testing::parsePdf(testing::readFile(path));
  ASSERT_EQ(pdf.problem, "");
  // The photo, loaded as image 1, is drawn in page 1's content, object 19.
  EXPECT_NE(testing::streamData(pdf.objects.at(19)).find("/Im1 Do Q"), std::string::npos);
  // The two images loaded before it took 21 and 22: page 2's content is 23.
  const std::string second = testing::streamData(pdf.objects.at(23));
  // The metafile and the icon became images 2 and 3. The bitmap, image 0, was loaded but never
  // drawn.
  EXPECT_NE(second.find("/Im2 Do Q"), std::string::npos) << second;
  EXPECT_NE(second.find("/Im3 Do Q"), std::string::npos) << second;
  EXPECT_EQ(second.find("/Im0 Do"), std::string::npos) << second;
  // The metafile's red corner shows where it was drawn (28 x 28 points in).
  const testing::Raster page2 = testing::renderPage(path, 2);
  EXPECT_TRUE(testing::near(page2.at(40, 40), testing::kRed)) << std::hex << page2.at(40, 40);
}

TEST_P(Interface, DrawingFailuresSayWhy) {
  ok(m_doc->NewPDF(Bstr(u"t").in()));
  const std::string missing = m_folder / "missing.bmp";
  std::int32_t id = -1;
  // The message quotes the path and the system's reason, and the id is left as it was.
  const std::string text = fails(m_doc->ImportImageAsResource(Bstr(utf8ToUtf16(missing)).in(), 80, &id));
  EXPECT_EQ(text, "Cannot open file \"" + missing + "\". No such file or directory");
  EXPECT_EQ(id, -1);
  // A file named .ico whose contents are no icon fails.
  fails(m_doc->ImportImage(Bstr(utf8ToUtf16(m_folder.write("bad.ico", "not an icon"))).in(), 80, 1, 1, 5, 5));
  std::int32_t number = -1;
  // A child of outline 1 fails while the document has no outline, and the number is left as it
  // was.
  fails(m_doc->AddChildOutline(1, 0, 0, 0, Bstr(u"x").in(), 0, &number));
  EXPECT_EQ(number, -1);
  // A link to page 0 fails.
  fails(m_doc->CreateLink_Internal(1, 1, 2, 2, 1, 0, 0, 0, 0));
  // A NaN angle fails.
  fails(m_doc->DrawArc(1, 1, 1, std::nan(""), 90, 1, 1, 1, 1));
  // Nothing of it reached the document.
  ok(m_doc->GetLastOutlineID(&number));
  EXPECT_EQ(number, 0);
  const auto pdf = testing::parsePdf(content());
  // No image reached the resources, and page 1 got no annotation.
  EXPECT_EQ(pdf.objects.at(2).find("/XObject"), std::string::npos);
  EXPECT_EQ(pdf.objects.at(20).find("/Annots"), std::string::npos);
}

// Every character of Windows-1252 comes back out of the file as it went in,
// in a standard font and in an embedded one.
TEST_P(Interface, WindowsCharactersRoundTrip) {
  std::u16string all;
  // Takes the codes 0x21 to 0xFF less DEL and the five codes without a character, converted to
  // UTF-16.
  for (int code = 0x21; code < 0x100; ++code) {
    if (code == 0x7F || code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D)
      continue;  // no characters
    all += static_cast<char16_t>(platform::text::cp1252ToUnicode(static_cast<unsigned char>(code)));
  }
  // The same lines are written once in the standard Helvetica and once in Arial embedded from a
  // file.
  for (const bool embedded : {false, true}) {
    ok(m_doc->NewPDF(Bstr(u"characters").in()));
    if (embedded) {
      Bstr font;
      ok(m_doc->AddFont(Bstr(u"Arial").in(), Bstr(u"Arial.ttf").in(), font.out()));
      ok(m_doc->put_FontName(font.in()));
    } else {
      ok(m_doc->put_FontName(Bstr(u"Helvetica").in()));
    }
    std::vector<std::u16string> lines;
    // The 217 characters give five lines of 40 and one of 17.
    for (std::size_t i = 0; i < all.size(); i += 40) lines.push_back(all.substr(i, 40));
    // Angle brackets mark each line's ends, so a blank lost or added at either end in pdftotext's
    // output would show.
    for (std::size_t i = 0; i < lines.size(); ++i) textOut(u"<" + lines[i] + u">", 10, 20 + 10.0 * i);
    const std::string path = save(embedded ? "embedded.pdf" : "standard.pdf");
    EXPECT_EQ(qpdfProblems(path), "");
    const std::string text = testing::pdfText(path);
    // The file maps the no-break space to U+00A0 (see the character map
    // below); pdftotext prints every kind of space as a blank.
    EXPECT_NE(testing::readFile(path).find("<A0> <FF> <00A0>"), std::string::npos);
    for (auto line : lines) {
      // The search uses a plain space wherever the file has a no-break space.
      std::replace(line.begin(), line.end(), u'\u00A0', u' ');
      EXPECT_NE(text.find(utf16ToUtf8(u"<" + line + u">")), std::string::npos)
          << (embedded ? "embedded: " : "standard: ") << utf16ToUtf8(line) << "\n" << text;
    }
  }
}

TEST_P(Interface, CharactersOutsideWindows1252BecomeQuestionMarks) {
  ok(m_doc->NewPDF(Bstr(u"t").in()));
  // Ω has no Windows-1252 code, and U+1F600 is one character held in two UTF-16 units. Each
  // becomes a single '?'.
  textOut(u"Omega \u03A9 and \U0001F600.", 10, 10);
  const auto pdf = testing::parsePdf(content());
  EXPECT_NE(testing::streamData(pdf.objects.at(19)).find("(Omega ? and ?.) Tj"), std::string::npos);
}

}  // namespace
}  // namespace vellum
