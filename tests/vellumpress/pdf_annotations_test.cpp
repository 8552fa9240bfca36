// Links and notes: the object text of each kind, their rectangles on pages
// of any height, and what the PDF tools read from them.
#include "vellumpress/pdf_annotations.h"

#include <gtest/gtest.h>

#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/pdf_test_support.h"
#include "vellumpress/pdf_doc.h"
#include "vellumpress/pdf_output.h"

namespace vellum {
namespace {

using testing::parsePdf;
using testing::qpdfProblems;

// Each test starts from a new document with two pages.
class Annotations : public ::testing::Test {
 protected:
  void SetUp() override {
    m_doc.NewDocument();
    m_doc.AddPage();  // page 2 is object 22
  }
  // Keeps the written bytes in m_bytes for the file-based tools and fails the test if the parser
  // reports a problem.
  testing::ParsedPdf written() {
    MemoryOutput out;
    m_doc.writePdf(out);
    m_bytes = std::string(out.bytes());
    auto pdf = parsePdf(m_bytes);
    EXPECT_EQ(pdf.problem, "");
    return pdf;
  }
  TPage& page(int n) { return m_doc.page(n); }

  TPDFDoc m_doc;
  std::string m_bytes;
  testing_support::TempFolder m_folder;
};

// Corners (10, 20) and (50, 30) mm on an 842-point page.
constexpr const char* kLinkHead =
    " 0 obj\r\n<<\r\n/Type /Annot /Subtype /Link\r\n/Rect [28.3 785.3 141.7 757.0]\r\n";

TEST_F(Annotations, LinkToAPageOfTheDocument) {
  // Border width 1, colour 255, 0, 0 and target page 2; the link becomes object 23 because page 2
  // is object 22, which the Dest entry points to.
  page(1).CreateLink_Internal(10, 20, 50, 30, 1, 255, 0, 0, 2);
  ASSERT_EQ(page(1).Annots.size(), 1u);
  const TAnnot& a = page(1).Annots.front();
  EXPECT_EQ(a.ObjectNumber, 23);
  EXPECT_EQ(a.AnnotPageNo, 1);
  EXPECT_EQ(a.PDF_Binary(), std::string("23") + kLinkHead +
                                "/C [1.00 0.00 0.00]\r\n/Border [0 0 1]\r\n/Dest [22 0 R /XYZ null null null]\r\n"
                                ">>\r\nendobj\r\n");
}

TEST_F(Annotations, LinksToPagesNotYetThereOrNeverThere) {
  const int32_t objects = m_doc.ObjectCount;
  // A page past the end adds nothing and does not throw, while page 0 and negative pages throw;
  // neither case uses up an object number.
  page(1).CreateLink_Internal(10, 20, 50, 30, 1, 0, 0, 0, 3);  // the document has two pages
  EXPECT_TRUE(page(1).Annots.empty());
  EXPECT_THROW(page(1).CreateLink_Internal(10, 20, 50, 30, 1, 0, 0, 0, 0), PdfError);
  EXPECT_THROW(page(1).CreateLink_Internal(10, 20, 50, 30, 1, 0, 0, 0, -4), PdfError);
  EXPECT_TRUE(page(1).Annots.empty());
  EXPECT_EQ(m_doc.ObjectCount, objects);
}

TEST_F(Annotations, LinkToAnotherFile) {
  // 128 / 255 is 0.502, written as 0.50; in the file name the backslash is doubled and the
  // parentheses escaped.
  page(1).CreateLink_External(10, 20, 50, 30, 2, 0, 128, 255, "Reports\\Fees (2024).pdf");
  EXPECT_EQ(page(1).Annots.front().PDF_Binary(),
            std::string("23") + kLinkHead +
                "/C [0.00 0.50 1.00]\r\n/Border [0 0 2]\r\n"
                "/A << /Type /Action /S /GoToR /D [0 /FitB] /F (Reports\\\\Fees \\(2024\\).pdf) >>\r\n"
                ">>\r\nendobj\r\n");
}

TEST_F(Annotations, LinkToAnAddress) {
  page(2).CreateLink_Internet(10, 20, 50, 30, 0, 0, 0, 255, "https://example.com/case(7)?a=1&b=2");
  EXPECT_EQ(page(2).Annots.front().PDF_Binary(),
            std::string("23") + kLinkHead +
                "/C [0.00 0.00 1.00]\r\n/Border [0 0 0]\r\n"
                "/A << /Type /Action /S /URI\r\n/URI (https://example.com/case\\(7\\)?a=1&b=2)\r\n>>\r\n"
                ">>\r\nendobj\r\n");
  // The comma operator calls written() only to fill m_bytes and then passes m_bytes.
  const std::string path = m_folder.write("uri.pdf", (written(), m_bytes));
  EXPECT_EQ(qpdfProblems(path), "");
  const std::string urls = testing::runTool({"pdfinfo", "-url", path}).out;
  // pdfinfo prints the page number and the address with its parentheses unescaped.
  EXPECT_NE(urls.find("   2  Annotation    https://example.com/case(7)?a=1&b=2"), std::string::npos) << urls;
}

TEST_F(Annotations, NoteBetweenItsCornerAndTheFixedOne) {
  // 120 mm × 2.8333 = 340.0 and 842 − 90 × 2.8333 = 587.0; the fixed corner gives 283.3 and 842 −
  // 80 × 2.8333 = 615.3.
  page(1).AddTextAnnotation(120, 90, "Call the client (urgent)");
  // (120, 90) mm and the fixed corner (100, 80) mm, up and to the left.
  EXPECT_EQ(page(1).Annots.front().PDF_Binary(),
            "23 0 obj\r\n<<\r\n/Type /Annot /Subtype /Text\r\n/Rect [340.0 587.0 283.3 615.3]\r\n"
            "/Contents (Call the client \\(urgent\\))\r\n>>\r\nendobj\r\n");
}

TEST_F(Annotations, RectanglesUseTheirPagesHeight) {
  // Page 1 keeps its 842-point height, which is why both pages are checked against their own
  // heights.
  m_doc.SetPageSize(100, 100);  // page 2 becomes 283 points high
  m_doc.setCurrentPage(1);
  page(1).CreateLink_Internal(10, 20, 50, 30, 1, 0, 0, 0, 2);
  page(2).CreateLink_Internal(10, 20, 50, 30, 1, 0, 0, 0, 1);
  EXPECT_NEAR(page(1).Annots.front().Rect[1], 842 - 20 * 2.833333, 1e-9);
  EXPECT_NEAR(page(2).Annots.front().Rect[1], 283 - 20 * 2.833333, 1e-9);
  EXPECT_NEAR(page(2).Annots.front().Rect[3], 283 - 30 * 2.833333, 1e-9);
}

TEST_F(Annotations, PagesListTheirAnnotationsAfterTheImages) {
  // Page 2's annotations are made first and take objects 23 and 24, so page 1's link becomes 25;
  // each page lists its own in the order they were made.
  page(2).AddTextAnnotation(10, 10, "first");
  page(2).CreateLink_Internal(10, 20, 50, 30, 1, 0, 0, 0, 1);
  page(1).CreateLink_Internet(10, 20, 50, 30, 1, 0, 0, 0, "https://example.com");
  const auto pdf = written();
  EXPECT_NE(pdf.objects.at(22).find("/Annots [23 0 R 24 0 R ]\r\n>>"), std::string::npos) << pdf.objects.at(22);
  EXPECT_NE(pdf.objects.at(20).find("/Annots [25 0 R ]\r\n>>"), std::string::npos) << pdf.objects.at(20);
  // Pages, contents, then the annotations page by page, then the fonts.
  const std::vector<int> head = {20, 22, 19, 21, 25, 23, 24};
  EXPECT_EQ(std::vector<int>(pdf.fileOrder.begin(), pdf.fileOrder.begin() + 7), head);
  const std::string path = m_folder.write("annotations.pdf", m_bytes);
  EXPECT_EQ(qpdfProblems(path), "");
}

TEST_F(Annotations, NotesKeepCharactersBeyondAscii) {
  page(1).AddTextAnnotation(10, 10, "Gr\xFC\xDF" "e \x80 5");
  // The byte 0x80 comes out as the pair 0x20 0xAC, so the first byte shows as a space.
  const std::string text = page(1).Annots.front().PDF_Binary();
  // A text string in UTF-16 with its byte order mark.
  EXPECT_NE(text.find("/Contents (\\376\\377\\000G\\000r\\000\\374\\000\\337\\000e\\000  \\254"), std::string::npos)
      << text;
  const std::string path = m_folder.write("note.pdf", (written(), m_bytes));
  EXPECT_EQ(qpdfProblems(path), "");
}

}  // namespace
}  // namespace vellum
