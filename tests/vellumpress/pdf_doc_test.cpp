// The document model and the file it writes: numbering, object order,
// offsets, units, page sizes, saving and the memory a long document needs.
#include "vellumpress/pdf_doc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <locale>

#include "tests/platform/temp_folder.h"
#include "tests/platform/unprivileged.h"
#include "tests/vellumpress/pdf_test_support.h"
#include "vellumpress/pdf_output.h"

namespace vellum {
namespace {

using testing::parsePdf;
using testing::qpdfProblems;

// Writes the document into memory and copies the bytes out. Like SaveToFile, this ends the
// document, so a test saves only once.
std::string saveToMemory(TPDFDoc& doc) {
  MemoryOutput out;
  doc.writePdf(out);
  return std::string(out.bytes());
}

class Document : public ::testing::Test {
 protected:
  // Each test starts from a fresh document, which already has page 1.
  void SetUp() override { m_doc.NewDocument(); }
  TPDFDoc m_doc;
  testing_support::TempFolder m_folder;
};

TEST_F(Document, NewDocumentSavedAtOnce) {
  const std::string bytes = saveToMemory(m_doc);
  // The 17 bytes are the ten of the version line and the seven of the comment line of high bytes
  // after it, both ending in CRLF.
  EXPECT_EQ(bytes.substr(0, 17), "%PDF-1.3\r\n%\xE4\xE3\xCF\xD2\r\n");
  // The file ends with "%%EOF" and no line break after it.
  EXPECT_EQ(bytes.substr(bytes.size() - 7), "\r\n%%EOF");
  const auto pdf = parsePdf(bytes);
  ASSERT_EQ(pdf.problem, "");
  // Twenty objects of the document and the shared character map (21).
  EXPECT_EQ(pdf.size, 22);
  // The table starts at object 0, whose entry is free with generation 65535, and it counts 22
  // entries.
  EXPECT_NE(bytes.find("xref\r\n0 22\r\n0000000000 65535 f\r\n"), std::string::npos);
  // The page (20) and its content (19) are written first, then the character map (21) and objects
  // 7 to 18. Last come 5, the page tree (6), the outlines (3), the resources (2), the catalog (1)
  // and the information (4).
  const std::vector<int> order = {20, 19, 21, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 5, 6, 3, 2, 1, 4};
  EXPECT_EQ(pdf.fileOrder, order);
  // The default page is 595 by 842 points.
  EXPECT_NE(pdf.objects.at(20).find("/MediaBox[0 0 595 842]\r\n/Contents[19 0 R ]\r\n>>"), std::string::npos);
  EXPECT_EQ(pdf.objects.at(3), "3 0 obj\r\n<<\r\n/Type /Outlines\r\n>>\r\nendobj\r\n");
  EXPECT_NE(pdf.objects.at(6).find("/Count 1\r\n/Kids [ 20 0 R ]\r\n"), std::string::npos);
  EXPECT_NE(pdf.objects.at(1).find("/PageLayout /SinglePage\r\n/PageMode /UseNone\r\n"), std::string::npos);
  EXPECT_NE(pdf.objects.at(2).find("/F0 7 0 R /F1 8 0 R "), std::string::npos);
  // With no image loaded, the resources have no XObject entry.
  EXPECT_EQ(pdf.objects.at(2).find("/XObject"), std::string::npos);
  // A page with nothing drawn on it only sets the fill and line colours to black.
  EXPECT_EQ(testing::streamData(pdf.objects.at(19)), "0 0 0 rg\r\n0 0 0 RG\r\n");
  EXPECT_NE(pdf.objects.at(4).find("/Creator (VellumPress v1.116)\r\n"), std::string::npos);
  EXPECT_NE(pdf.objects.at(4).find("/Author ()\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("trailer\r\n<<\r\n/Size 22\r\n/Root 1 0 R\r\n/Info 4 0 R\r\n>>\r\n"), std::string::npos);
  EXPECT_EQ(m_doc.pageCount(), 0);  // writing ends the document
}

TEST_F(Document, PagesAndContentsAreNumberedInPairs) {
  m_doc.AddPage();
  m_doc.AddPage();
  // NewDocument's page and the two added pages make three, and the newest one is current.
  EXPECT_EQ(m_doc.CurrentPage, 3);
  // Page n is object 20 + 2(n − 1), and its content is the number before it. So page 2 is 22 with
  // content 21, and page 3 is 24.
  EXPECT_EQ(m_doc.page(2).ContentsNumber, 21);
  EXPECT_EQ(m_doc.page(2).ObjectNumber, 22);
  EXPECT_EQ(m_doc.page(3).ObjectNumber, 24);
  // Only 1 up to the page count is a page number, so 0 and 4 throw.
  EXPECT_THROW(m_doc.page(4), PdfError);
  EXPECT_THROW(m_doc.page(0), PdfError);
  const auto pdf = parsePdf(saveToMemory(m_doc));
  ASSERT_EQ(pdf.problem, "");
  EXPECT_NE(pdf.objects.at(6).find("/Count 3\r\n/Kids [ 20 0 R 22 0 R 24 0 R ]"), std::string::npos);
}

// One unit name, whether SetUnitOfMeasure takes it, and the factor expected after the call.
struct UnitCase {
  const char* name;
  bool accepted;
  double factor;
};

TEST_F(Document, UnitsOfMeasure) {
  EXPECT_EQ(m_doc.UnitFactor, 2.833333);  // six decimals until set
  // The cases run in order on one document, so the refused "feet" and "" keep the factor mm set.
  // "CM" and "Inch" show that case does not matter.
  const UnitCase cases[] = {{"CM", true, 28.3333333}, {"pdfu", true, 1.0},  {"Inch", true, 71.96582},
                            {"mm", true, 2.8333333},  {"feet", false, 2.8333333}, {"", false, 2.8333333}};
  for (const auto& c : cases) {
    EXPECT_EQ(m_doc.SetUnitOfMeasure(c.name), c.accepted) << c.name;
    EXPECT_EQ(m_doc.UnitFactor, c.factor) << c.name;
  }
  // Refused names do not change the stored name either.
  EXPECT_EQ(m_doc.UnitName, "mm");
  // The width is given in the current unit and kept in points, so it reads back as 100.
  m_doc.setParagraphWidth(100);
  EXPECT_NEAR(m_doc.paragraphWidth(), 100, 1e-9);
  // A negative width is stored as 0.
  m_doc.setParagraphWidth(-5);
  EXPECT_EQ(m_doc.ParagraphWidthPt, 0);
}

TEST_F(Document, PageSizeIsTruncatedAndGoesToTheCurrentPageOnwards) {
  // 210 × 2.833333 = 594.99993 and 297 × 2.833333 = 841.4999. Both are truncated, not rounded, to
  // 594 and 841.
  m_doc.SetPageSize(210, 297);
  EXPECT_EQ(m_doc.page(1).Width, 594);
  EXPECT_EQ(m_doc.page(1).Height, 841);
  m_doc.AddPage();
  m_doc.SetUnitOfMeasure("cm");
  // In centimetres, 10 × 28.3333333 = 283.3, truncated to 283. It goes to the current page 2 and
  // to every page added later.
  m_doc.SetPageSize(10, 10);
  EXPECT_EQ(m_doc.page(1).Width, 594);  // earlier pages keep theirs
  EXPECT_EQ(m_doc.page(2).Width, 283);
  m_doc.AddPage();
  EXPECT_EQ(m_doc.page(3).Height, 283);
  // A size that is not a number throws.
  EXPECT_THROW(m_doc.SetPageSize(std::numeric_limits<double>::quiet_NaN(), 10), PdfError);
  const auto pdf = parsePdf(saveToMemory(m_doc));
  EXPECT_NE(pdf.objects.at(20).find("/MediaBox[0 0 594 841]"), std::string::npos);
}

TEST_F(Document, InformationTextsAreEscapedOrWrittenAsUnicode) {
  // The unmatched parenthesis is written with a backslash before it.
  m_doc.Info.Title = "Fees (draft";
  m_doc.Info.Subject = "Caf\xE9 \x80 report";  // Windows-1252
  const std::string path = m_folder / "info.pdf";
  m_doc.SaveToFile(path);
  EXPECT_NE(testing::readFile(path).find("/Title (Fees \\(draft)"), std::string::npos);
  // pdfinfo gives the subject back in UTF-8 as é and the euro sign, so the file carries it in a
  // form that maps to Unicode.
  const auto info = testing::runTool({"pdfinfo", "-enc", "UTF-8", path}).out;
  EXPECT_NE(info.find("Fees (draft"), std::string::npos) << info;
  EXPECT_NE(info.find("Caf\xC3\xA9 \xE2\x82\xAC report"), std::string::npos) << info;
  EXPECT_EQ(qpdfProblems(path), "");
}

// A locale that writes "1.234,5": the file must not follow it.
struct CommaPunct : std::numpunct<char> {
  // Only these three facet members change, and everything else comes from the classic locale they
  // are combined with.
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST_F(Document, NumbersIgnoreTheLocale) {
  // The previous global locale is kept and put back right after writing, before any check, so
  // later tests run under it again.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  m_doc.FontHeight = 10.5;
  m_doc.currentPage().TextOutEx("x", 12.34, 56.78);
  const std::string content = m_doc.currentPage().PageValue();
  const std::string bytes = saveToMemory(m_doc);
  std::locale::global(previous);
  // The font size is written with three decimals and a point.
  EXPECT_NE(content.find("/F0 10.500 Tf"), std::string::npos);
  // 12.34 × 2.833333 = 34.963. 56.78 × 2.833333 = 160.877 is taken from the page height: 842 −
  // 160.877 = 681.123. Both are written with two decimals.
  EXPECT_NE(content.find(" 34.96 681.12 Tm"), std::string::npos) << content;
  EXPECT_EQ(parsePdf(bytes).problem, "");
}

// Whatever a caller stores, the file stays a valid PDF.
TEST_F(Document, OddSettingsStillMakeAValidFile) {
  // A NaN font height, 720 degrees, an unknown rendering mode and a negative page size are all
  // stored without complaint.
  m_doc.FontHeight = std::numeric_limits<double>::quiet_NaN();
  m_doc.TextInclination = 720;
  m_doc.TextRendering = 99;
  m_doc.SetPageSize(-10, 0);
  // The length is given so that the string keeps its NUL. It also holds a tab, an unmatched
  // parenthesis and a control byte, placed at coordinates far off the page.
  m_doc.currentPage().TextOutEx(std::string("nul\0tab\tend (\x01)", 15), 1e12, -1e12);
  m_doc.FontHeight = -12;
  m_doc.setParagraphWidth(20);
  m_doc.currentPage().TextOutEx("negative size wraps oddly but safely", 10, 10);
  // Five bytes: NUL, DEL, unbalanced parentheses and a backslash.
  m_doc.Info.Title = std::string("\x00\x7F)(\\", 5);
  const std::string path = m_folder / "odd.pdf";
  m_doc.SaveToFile(path);
  // Both qpdf and the test's own parser have to accept the file.
  EXPECT_EQ(qpdfProblems(path), "");
  EXPECT_EQ(parsePdf(testing::readFile(path)).problem, "");
}

TEST_F(Document, CoordinatesFarOffThePageStillMakeAValidFile) {
  // Readers refuse numbers that large; the writer bounds every number of
  // the page content and the page size.
  m_doc.SetPageSize(1e8, 1e8);
  // Coordinates of 1e16 and 1e20 millimetres go onto two pages, along with a line between far
  // points.
  m_doc.currentPage().TextOutEx("far away", 1e16, -3e16);
  m_doc.AddPage();
  m_doc.currentPage().TextOutEx("far away", 1e20, 1e20);
  m_doc.currentPage().DrawLine(1, 1e16, 2e16, -1e16, 3e16);
  const std::string path = m_folder / "far.pdf";
  m_doc.SaveToFile(path);
  EXPECT_EQ(qpdfProblems(path), "");
  const std::string bytes = testing::readFile(path);
  // The 1e8 page size is cut to 32767 points on each side.
  EXPECT_NE(bytes.find("/MediaBox[0 0 32767 32767]"), std::string::npos);
  // Every number of the page content lies within PDF 1.3's limit.
  const auto parsed = parsePdf(bytes);
  // Matches integers and decimals with an optional minus sign, wherever they stand in the
  // decompressed stream.
  const std::regex number("-?[0-9]+(\\.[0-9]+)?");
  int contents = 0;
  for (const auto& [id, text] : parsed.objects) {
    // Compressed streams that carry /Length1 are embedded font files, so the streams left are the
    // page contents.
    if (text.find("/FlateDecode") == std::string::npos || text.find("/Length1") != std::string::npos) continue;
    ++contents;
    const std::string content = testing::streamData(text);
    for (auto it = std::sregex_iterator(content.begin(), content.end(), number); it != std::sregex_iterator(); ++it) {
      EXPECT_LE(std::fabs(std::stod(it->str())), 32767.0) << it->str() << " in object " << id;
    }
  }
  // There are two pages, so exactly two content streams were checked.
  EXPECT_EQ(contents, 2);
}

TEST_F(Document, SaveRefusesATargetThatIsNoRegularFile) {
  // A named pipe would stand in the way of the rename that saves the file.
  const std::string pipe = m_folder / "report.pdf";
  // A named pipe stands at the target path.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  // The save throws, and the pipe is still there rather than replaced.
  EXPECT_THROW(m_doc.SaveToFile(pipe), PdfError);
  struct stat st;
  ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Document, SaveRefusesAReadOnlyFile) {
  const std::string path = m_folder.write("kept.pdf", "kept");
  // A privileged process can write past mode 0444, so the check runs inside RunUnprivileged with
  // access to the folder.
  testing_support::RunUnprivileged({m_folder.path()}, [&] {
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    try {
      m_doc.SaveToFile(path);
      ADD_FAILURE() << "a read-only file was replaced";
    } catch (const PdfError& e) {
      // The message carries the system's error text.
      EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos) << e.what();
    }
    // The old contents survive the failed save.
    EXPECT_EQ(testing::readFile(path), "kept");
  });
}

TEST_F(Document, SaveToAMissingFolderFailsAndEndsTheDocument) {
  const std::string path = m_folder / "no-such-folder/report.pdf";
  try {
    m_doc.SaveToFile(path);
    FAIL();
  } catch (const PdfError& e) {
    // The message names the path.
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  // Even a failed save ends the document, and no pages or fonts remain.
  EXPECT_EQ(m_doc.pageCount(), 0);
  EXPECT_EQ(m_doc.Fonts.size(), 0u);
}

TEST_F(Document, SaveReplacesAFileAndLeavesNoTemporaryFile) {
  const std::string path = m_folder.write("report.pdf", "old contents");
  m_doc.SaveToFile(path);
  EXPECT_EQ(testing::readFile(path).substr(0, 8), "%PDF-1.3");
  int files = 0;
  // Only report.pdf remains, so the save left no temporary file behind.
  for (const auto& entry : std::filesystem::directory_iterator(m_folder.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
  EXPECT_EQ(qpdfProblems(path), "");
}

TEST_F(Document, OnlyThePageDrawnOnIsOpen) {
  m_doc.currentPage().TextOutEx("page one", 10, 20);
  m_doc.AddPage();
  m_doc.currentPage().TextOutEx("page two", 10, 20);
  m_doc.AddPage();
  // Adding a page closes the pages before it, and only the current one stays open.
  EXPECT_FALSE(m_doc.page(1).isOpen());
  EXPECT_FALSE(m_doc.page(2).isOpen());
  EXPECT_TRUE(m_doc.page(3).isOpen());
  // Going back reopens page 1 and keeps what it had.
  m_doc.setCurrentPage(1);
  m_doc.currentPage().TextOutEx("more on one", 10, 30);
  // Going back to page 1 closes page 3 in turn.
  EXPECT_FALSE(m_doc.page(3).isOpen());
  const auto pdf = parsePdf(saveToMemory(m_doc));
  ASSERT_EQ(pdf.problem, "");
  // Page 1's content is object 19, and page 2's is 21.
  const std::string one = testing::streamData(pdf.objects.at(19));
  EXPECT_NE(one.find("(page one) Tj"), std::string::npos);
  EXPECT_NE(one.find("(more on one) Tj"), std::string::npos);
  EXPECT_NE(testing::streamData(pdf.objects.at(21)).find("(page two) Tj"), std::string::npos);
}

TEST_F(Document, ThousandsOfPagesHoldOnlyTheirCompressedContent) {
  const std::string line(132, 'x');
  std::size_t held = 0;
  // 3000 pages, each with 60 lines of 132 characters.
  for (int p = 1; p <= 3000; ++p) {
    if (p > 1) m_doc.AddPage();
    for (int r = 0; r < 60; ++r) m_doc.currentPage().TextOutEx(line, 5, 10 + r * 3);
  }
  // Page 3000 is still current and open, so only pages 1 to 2999 are checked.
  for (int p = 1; p < 3000; ++p) {
    ASSERT_FALSE(m_doc.page(p).isOpen());
    held += m_doc.page(p).deflatedContent().size();
  }
  // The bound allows each closed page 2000 bytes on average.
  EXPECT_LT(held, 3000u * 2000u);  // about 12 kB of text a page, held compressed
  const std::string path = m_folder / "long.pdf";
  m_doc.SaveToFile(path);
  EXPECT_EQ(parsePdf(testing::readFile(path)).problem, "");
  EXPECT_EQ(qpdfProblems(path), "");
}

}  // namespace
}  // namespace vellum
