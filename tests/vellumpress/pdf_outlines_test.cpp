// The outline tree: links between items, their object texts and numbers,
// and the tree a reader (qpdf) finds in the file.
#include "vellumpress/pdf_outlines.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/pdf_test_support.h"
#include "vellumpress/pdf_doc.h"
#include "vellumpress/pdf_output.h"

namespace vellum {
namespace {

using testing::parsePdf;
using testing::qpdfProblems;

// Each test starts from a new document. written() must run before qpdfTitles(), because it stores
// the bytes that qpdfTitles() saves to a file for qpdf.
class Outlines : public ::testing::Test {
 protected:
  void SetUp() override { m_doc.NewDocument(); }
  // Adds on page 1 with a parent of -1 unless told otherwise. It returns what Outlines.Add
  // returns, which the tests read as the item's number counted from 1.
  int32_t add(const std::string& title, int32_t parent = -1, int32_t page = 1) {
    return m_doc.Outlines.Add(page, 0, 0, 0, title, parent);
  }
  testing::ParsedPdf written() {
    MemoryOutput out;
    m_doc.writePdf(out);
    m_bytes = std::string(out.bytes());
    auto pdf = parsePdf(m_bytes);
    // A non-empty problem means the table does not lead to the objects, so the object texts
    // checked afterwards would not be the ones the table names.
    EXPECT_EQ(pdf.problem, "");
    return pdf;
  }
  // The titles qpdf reads from the file, children before their parent.
  std::vector<std::string> qpdfTitles() {
    const std::string path = m_folder.write("outlines.pdf", m_bytes);
    EXPECT_EQ(qpdfProblems(path), "");
    const std::string json = testing::runTool({"qpdf", "--json", "--json-key=outlines", path}).out;
    std::vector<std::string> titles;
    // The pattern reads the raw JSON text, so any JSON escape stays in a title, such as a
    // backslash written twice.
    const std::regex title("\"title\": \"([^\"]*)\"");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), title); it != std::sregex_iterator(); ++it) {
      titles.push_back((*it)[1]);
    }
    return titles;
  }

  TPDFDoc m_doc;
  std::string m_bytes;
  testing_support::TempFolder m_folder;
};

// Top-level siblings link only by /Next and /Prev: the first has no /Prev, the last has no /Next,
// and each points at its /Parent, the root object 3.
TEST_F(Outlines, ThreeTopLevelItemsInARow) {
  EXPECT_EQ(add("First"), 1);
  EXPECT_EQ(add("Second"), 2);
  EXPECT_EQ(add("Third"), 3);
  const auto pdf = written();
  // Numbers after every object of the document (20), the character map last.
  EXPECT_EQ(pdf.size, 25);
  EXPECT_EQ(pdf.objects.at(3),
            "3 0 obj\r\n<<\r\n/Type /Outlines\r\n/Count 3\r\n/First 21 0 R\r\n/Last 23 0 R\r\n>>\r\nendobj\r\n");
  EXPECT_EQ(pdf.objects.at(21),
            "21 0 obj\r\n<<\r\n/Parent 3 0 R\r\n/Next 22 0 R\r\n/Dest [20 0 R /XYZ null null null]\r\n"
            "/Title (First)\r\n>>\r\nendobj\r\n");
  EXPECT_EQ(pdf.objects.at(22),
            "22 0 obj\r\n<<\r\n/Parent 3 0 R\r\n/Next 23 0 R\r\n/Prev 21 0 R\r\n"
            "/Dest [20 0 R /XYZ null null null]\r\n/Title (Second)\r\n>>\r\nendobj\r\n");
  EXPECT_EQ(pdf.objects.at(23),
            "23 0 obj\r\n<<\r\n/Parent 3 0 R\r\n/Prev 22 0 R\r\n/Dest [20 0 R /XYZ null null null]\r\n"
            "/Title (Third)\r\n>>\r\nendobj\r\n");
  EXPECT_EQ(qpdfTitles(), (std::vector<std::string>{"First", "Second", "Third"}));
}

// Items 1 to 5 become objects 21 to 25. The root counts only its two top-level items. The negative
// /Count on Parent (-2) and Child two (-1) marks each as closed, with that many direct children.
TEST_F(Outlines, ChildrenStartClosedAndPointAtEachOther) {
  add("Parent");
  EXPECT_EQ(add("Child one", 1), 2);
  EXPECT_EQ(add("Child two", 1), 3);
  add("Sibling");
  EXPECT_EQ(add("Grandchild", 3), 5);
  const auto pdf = written();
  EXPECT_NE(pdf.objects.at(3).find("/Count 2\r\n/First 21 0 R\r\n/Last 24 0 R\r\n"), std::string::npos);
  EXPECT_NE(pdf.objects.at(21).find("/Parent 3 0 R\r\n/First 22 0 R\r\n/Last 23 0 R\r\n/Count -2\r\n/Next 24 0 R\r\n"),
            std::string::npos)
      << pdf.objects.at(21);
  EXPECT_NE(pdf.objects.at(22).find("/Parent 21 0 R\r\n/Next 23 0 R\r\n/Dest"), std::string::npos);
  EXPECT_NE(pdf.objects.at(23).find("/Parent 21 0 R\r\n/First 25 0 R\r\n/Last 25 0 R\r\n/Count -1\r\n/Prev 22 0 R\r\n"),
            std::string::npos)
      << pdf.objects.at(23);
  EXPECT_NE(pdf.objects.at(25).find("/Parent 23 0 R\r\n/Dest"), std::string::npos);
  EXPECT_EQ(qpdfTitles(), (std::vector<std::string>{"Child one", "Grandchild", "Child two", "Parent", "Sibling"}));
}

// A parent number above the item count (5 with two items) or below zero gives a top-level item.
// Items is indexed from 0, so the fourth item is index 3, and the third item, at index 2, links
// back to index 1.
TEST_F(Outlines, ParentsThatNameNoItemMakeTopLevelItems) {
  add("One");
  add("Two");
  EXPECT_EQ(add("Five does not exist", 5), 3);
  EXPECT_EQ(add("Minus seven", -7), 4);
  EXPECT_EQ(m_doc.Outlines.topLevelCount(), 4);
  EXPECT_EQ(m_doc.Outlines.LastTopLevel, 3);
  EXPECT_TRUE(m_doc.Outlines.Items.at(2).IsTopLevel);
  EXPECT_EQ(m_doc.Outlines.Items.at(2).PrevIndex, 1);
}

// The refused add leaves the list as it was, so the single item still ends it.
TEST_F(Outlines, ParentZeroFailsAndAddsNothing) {
  add("One");
  EXPECT_THROW(add("Zero", 0), PdfError);
  EXPECT_EQ(m_doc.Outlines.count(), 1);
  EXPECT_TRUE(m_doc.Outlines.Items.at(0).IsLast);
}

// Fills item 1 to the limit. The refused add must neither append nor change which item is last,
// and the limit holds per parent, as the add under item 2 shows.
TEST_F(Outlines, AnItemHoldsAtMost32771Children) {
  add("Parent");
  for (int32_t i = 0; i < kMaxOutlineChildren; ++i) m_doc.Outlines.Add(1, 0, 0, 0, "c", 1);
  EXPECT_EQ(m_doc.Outlines.Items.at(0).ChildCount, kMaxOutlineChildren);
  try {
    add("One too many", 1);
    ADD_FAILURE() << "added";
  } catch (const PdfError& e) {
    EXPECT_NE(std::string(e.what()).find("32771"), std::string::npos) << e.what();
  }
  EXPECT_EQ(m_doc.Outlines.count(), kMaxOutlineChildren + 1);
  EXPECT_TRUE(m_doc.Outlines.Items.back().IsLast);
  // Another item still takes more.
  EXPECT_EQ(add("Under the second", 2), kMaxOutlineChildren + 2);
}

// Page 9 lies past the end and lands on page 2, and page 0 lands on page 1. For the first Add, x
// 10 gives 28.33, y 20 gives 283 - 56.67 = 226.33 from the bottom, and 150 gives a zoom of 1.50,
// while a zero is written as null.
TEST_F(Outlines, DestinationsUseTheirPagesHeight) {
  m_doc.AddPage();
  m_doc.SetPageSize(100, 100);  // page 2: 283 points high
  m_doc.Outlines.Add(2, 150, 10, 20, "Point", -1);
  m_doc.Outlines.Add(1, 0, 10, 0, "Only x", -1);
  m_doc.Outlines.Add(9, 50, 0, 0, "Past the end", -1);
  m_doc.Outlines.Add(0, 0, 0, 0, "Before the start", -1);
  const auto pdf = written();
  // Page 1 is object 20, page 2 object 22.
  EXPECT_NE(pdf.objects.at(23).find("/Dest [22 0 R /XYZ 28.33 226.33 1.50]"), std::string::npos) << pdf.objects.at(23);
  EXPECT_NE(pdf.objects.at(24).find("/Dest [20 0 R /XYZ 28.33 null null]"), std::string::npos) << pdf.objects.at(24);
  EXPECT_NE(pdf.objects.at(25).find("/Dest [22 0 R /XYZ null null 0.50]"), std::string::npos) << pdf.objects.at(25);
  EXPECT_NE(pdf.objects.at(26).find("/Dest [20 0 R /XYZ null null null]"), std::string::npos) << pdf.objects.at(26);
  EXPECT_EQ(qpdfTitles().size(), 4u);
}

// Parentheses and backslashes get a backslash in the object. In qpdf's JSON the backslash appears
// doubled, and the umlauts given as single bytes come back as the expected characters.
TEST_F(Outlines, TitlesAreEscapedAndKeepTheirCharacters) {
  add("a(b)\\c");
  add("Open (paren");
  add("M\xFCller & S\xF6hne");
  const auto pdf = written();
  EXPECT_NE(pdf.objects.at(21).find("/Title (a\\(b\\)\\\\c)"), std::string::npos);
  EXPECT_NE(pdf.objects.at(22).find("/Title (Open \\(paren)"), std::string::npos);
  EXPECT_EQ(qpdfTitles(), (std::vector<std::string>{"a(b)\\\\c", "Open (paren", "M\u00fcller & S\u00f6hne"}));
}

TEST_F(Outlines, ItemsComeAfterEveryOtherNumberedObject) {
  m_doc.AddPage();
  m_doc.currentPage().AddTextAnnotation(10, 10, "note");
  add("One");
  add("Two");
  // Read before writing: the items take the numbers right after the last object numbered so far.
  // /Size counts object 0 plus one object after the two items, which gives n + 4.
  const int32_t n = m_doc.ObjectCount;
  const auto pdf = written();
  EXPECT_NE(pdf.objects.at(3).find("/First " + std::to_string(n + 1) + " 0 R"), std::string::npos);
  EXPECT_NE(pdf.objects.at(n + 1).find("/Next " + std::to_string(n + 2) + " 0 R"), std::string::npos);
  EXPECT_EQ(pdf.size, n + 4);
}

}  // namespace
}  // namespace vellum
