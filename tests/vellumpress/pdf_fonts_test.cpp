// Fonts: the standard fonts' widths, selecting fonts, embedding TrueType files.
#include "vellumpress/pdf_fonts.h"

#include <gtest/gtest.h>

#include "platform/fonts/fonts.h"
#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/pdf_test_support.h"
#include "vellumpress/pdf_doc.h"
#include "vellumpress/pdf_output.h"

namespace vellum {
namespace {

using testing::parsePdf;
using testing::qpdfProblems;

// Each test gets a freshly started document from NewDocument and its own temporary folder. font()
// dereferences the result of findFontByResource directly, so tests pass it only resource names
// they know exist. save() writes the whole document to memory and returns its bytes.
class Fonts : public ::testing::Test {
 protected:
  void SetUp() override { m_doc.NewDocument(); }
  const TPDFFont& font(const std::string& resource) { return *m_doc.findFontByResource(resource); }
  std::string save() {
    MemoryOutput out;
    m_doc.writePdf(out);
    return std::string(out.bytes());
  }
  TPDFDoc m_doc;
  testing_support::TempFolder m_folder;
};

// NewDocument sets up twelve standard fonts, with the families Courier, Helvetica and Times
// repeating through each of four styles. Font i gets resource /Fi and object number 7 + i, so
// Times-BoldItalic is /F11 in object 18. Each dictionary names its base font and declares widths
// from code 30 through 255.
TEST_F(Fonts, TwelveStandardFontsInOrder) {
  const char* names[] = {"Courier", "Helvetica", "Times-Roman", "Courier-Bold", "Helvetica-Bold",
                         "Times-Bold", "Courier-Oblique", "Helvetica-Oblique", "Times-Italic",
                         "Courier-BoldOblique", "Helvetica-BoldOblique", "Times-BoldItalic"};
  ASSERT_EQ(m_doc.Fonts.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    const TPDFFont& f = m_doc.Fonts[static_cast<std::size_t>(i)];
    EXPECT_EQ(f.BaseName, names[i]);
    EXPECT_EQ(f.ResourceName, "/F" + std::to_string(i));
    EXPECT_EQ(f.ObjectNumber, 7 + i);
    EXPECT_NE(f.FontValue.find("/BaseFont/" + std::string(names[i]) + "\r\n"), std::string::npos);
    EXPECT_NE(f.FontValue.find("/FirstChar 30/LastChar 255\r\n/Widths [ "), std::string::npos);
  }
}

struct WidthCase {
  const char* resource;
  char character;
  int width;  // thousandths of the size, from the Liberation face of the style
};

TEST_F(Fonts, StandardWidthsComeFromTheirOwnStyle) {
  const WidthCase cases[] = {
      {"/F0", 'A', 600},  {"/F9", 'W', 600},   // Courier, all styles
      {"/F1", 'A', 667},  {"/F4", 'A', 722},   // Helvetica and its bold
      {"/F1", 'i', 222},  {"/F4", 'i', 278},
      {"/F2", 'A', 722},  {"/F5", 'R', 722},   // Times and its bold
      {"/F8", 'i', 278},  {"/F2", 'i', 278},
  };
  for (const auto& c : cases) {
    // The cast keeps a character with its high bit set from becoming a negative index for at().
    EXPECT_EQ(font(c.resource).Widths.at(static_cast<unsigned char>(c.character)), c.width)
        << c.resource << " " << c.character;
  }
  // Codes 0 to 29 lie before the declared /FirstChar 30 and hold zero.
  for (int code = 0; code < 30; ++code) EXPECT_EQ(font("/F1").Widths.at(code), 0);
  EXPECT_GT(font("/F1").Widths.at(0x80), 0);  // the euro sign is measured
}

struct SelectCase {
  const char* name;
  const char* resource;
};

// SelectFont matches base names without regard to case, and it also matches resource names. The
// cases run in order, so "Arial" (not embedded here), the empty name and the error text each move
// the choice from /F11 back to /F0 instead of keeping the previous font.
TEST_F(Fonts, SelectingByBaseOrResourceName) {
  const SelectCase cases[] = {
      {"helvetica", "/F1"}, {"/f3", "/F3"}, {"Times-BoldItalic", "/F11"},
      {"Arial", "/F0"},     {"", "/F0"},    {"Error - file not found", "/F0"},
  };
  for (const auto& c : cases) {
    m_doc.SelectFont(c.name);
    EXPECT_EQ(m_doc.CurrentFont, c.resource) << c.name;
  }
}

// A new document's object count is 20, so the first embedded font takes 21 for its dictionary and
// adds three objects. These are 22 for the widths array, 23 for the descriptor, and 24 for the
// font file, which the descriptor references as /FontFile2. Its resource /F12 follows the standard
// ones.
TEST_F(Fonts, FirstEmbeddedFontTakesObjects21To24) {
  const std::string r = m_doc.AddTrueTypeFont("Arial", "Arial.ttf");
  EXPECT_EQ(r, "/F12");
  m_doc.SelectFont("Arial");
  EXPECT_EQ(m_doc.CurrentFont, "/F12");  // now the face name selects it
  const TPDFFont& f = font("/F12");
  EXPECT_EQ(f.ObjectNumber, 21);
  EXPECT_EQ(f.BaseName, "Arial");
  ASSERT_EQ(m_doc.Objects.size(), 3u);
  EXPECT_EQ(m_doc.Objects[0].ObjectNumber, 22);
  EXPECT_EQ(m_doc.Objects[1].ObjectNumber, 23);
  EXPECT_EQ(m_doc.Objects[2].ObjectNumber, 24);
  EXPECT_NE(f.FontValue.find("/Name /F12\r\n"), std::string::npos);
  EXPECT_NE(f.FontValue.find("/Widths 22 0 R\r\n"), std::string::npos);
  EXPECT_NE(f.FontValue.find("/FontDescriptor 23 0 R\r\n"), std::string::npos);
  EXPECT_NE(m_doc.Objects[1].ObjectText.find("/FontFile2 24 0 R\r\n"), std::string::npos);
  EXPECT_EQ(f.Widths.at('A'), 667);
}

TEST_F(Fonts, EmbeddedFontIsDescribedByItsOwnFile) {
  m_doc.AddTrueTypeFont("Courier New", "Cour.ttf");
  const TPDFFont& f = font("/F12");
  // The face name keeps its blank for selecting; the PDF names the font program.
  EXPECT_EQ(f.BaseName, "Courier New");
  const auto base = f.FontValue.find("/BaseFont /");
  ASSERT_NE(base, std::string::npos);
  // 11 is the length of "/BaseFont /", so psName runs from just after it to the end of the line.
  const std::string psName = f.FontValue.substr(base + 11, f.FontValue.find("\r\n", base) - base - 11);
  // Six tag characters, the plus and the 14 letters of LiberationMono make 21 in all.
  EXPECT_EQ(psName.size(), 7 + std::string("LiberationMono").size());
  EXPECT_EQ(psName.substr(6), "+LiberationMono");
  const std::string& descriptor = m_doc.Objects[1].ObjectText;
  EXPECT_NE(descriptor.find("/FontName /" + psName + "\r\n"), std::string::npos);
  EXPECT_NE(descriptor.find("/Flags 33\r\n"), std::string::npos);  // fixed pitch, nonsymbolic
  EXPECT_NE(descriptor.find("/ItalicAngle 0\r\n"), std::string::npos);
  EXPECT_EQ(descriptor.find("AvantGarde"), std::string::npos);
}

// Each failure comes back as a string in place of a resource name, not as an exception. Objects,
// fonts and the selection are left as they were.
TEST_F(Fonts, MissingFileOrFaceChangesNothing) {
  const int objects = m_doc.ObjectCount;
  EXPECT_EQ(m_doc.AddTrueTypeFont("Arial", m_folder / "missing.ttf"), "Error - file not found");
  EXPECT_EQ(m_doc.AddTrueTypeFont("Arial", "NoSuchWindowsFont.ttf"), "Error - file not found");
  EXPECT_EQ(m_doc.AddTrueTypeFont("", "Arial.ttf"),
            "Error - Font Name Void, please use a valid Font Name!");
  EXPECT_EQ(m_doc.ObjectCount, objects);
  EXPECT_EQ(m_doc.Fonts.size(), 12u);
  EXPECT_EQ(m_doc.CurrentFont, "/F0");
}

// A file that exists but is not a TrueType font throws PdfError instead. The object count stays at
// a new document's 20 and NextFontNumber stays at 12, so the next font added would still become
// /F12.
TEST_F(Fonts, AFileThatIsNoTrueTypeFontFailsAndChangesNothing) {
  const std::string notFont = m_folder.write("fake.ttf", std::string(2000, 'x'));
  EXPECT_THROW(m_doc.AddTrueTypeFont("Fake", notFont), PdfError);
  EXPECT_EQ(m_doc.ObjectCount, 20);
  EXPECT_EQ(m_doc.Fonts.size(), 12u);
  EXPECT_EQ(m_doc.NextFontNumber(), 12);
}

// AddMonospacedFont gives every code from 30 to 255 the same width, so a narrow i and a wide W
// measure alike, 2.54 each in the current unit.
TEST_F(Fonts, MonospacedFontHasOneWidth) {
  EXPECT_EQ(m_doc.AddMonospacedFont("Arial", "Arial.ttf", 600), "/F12");
  for (int code = 30; code < 256; ++code) EXPECT_EQ(font("/F12").Widths.at(code), 600);
  m_doc.SelectFont("/F12");
  EXPECT_NEAR(m_doc.currentPage().GetTextBoxWidth("iW"), 2 * 2.54, 1e-9);
  const std::string& widths = m_doc.Objects[0].ObjectText;
  // 11 rows of 19 and one of 17.
  std::string row;
  for (int i = 0; i < 19; ++i) row += "600 ";
  // The 226 codes from 30 to 255 make 11 rows of 19 plus one of 17. Each row ends with CR LF, and
  // the object text starts with its header.
  EXPECT_EQ(widths.find("22 0 obj\r\n[" + row + "\r\n" + row + "\r\n"), 0u);
  std::string last;
  for (int i = 0; i < 17; ++i) last += "600 ";
  EXPECT_NE(widths.find("\r\n" + last + "]\r\nendobj\r\n"), std::string::npos);
}

// AddTrueTypeFontScaled keeps unscaled widths for measuring text. It multiplies only the widths
// written into the PDF by the factor, rounded to whole numbers.
TEST_F(Fonts, ScaledFontWritesScaledWidthsButMeasuresUnscaled) {
  EXPECT_EQ(m_doc.AddTrueTypeFontScaled("Arial", "Arial.ttf", 0.9), "/F12");
  EXPECT_EQ(font("/F12").Widths.at('A'), 667);
  const std::string& widths = m_doc.Objects[0].ObjectText;
  std::array<int, 256> written{};
  ParseGlyphWidths(written, widths.substr(widths.find('[') + 1));
  EXPECT_EQ(written.at('A'), 600);  // 667 x 0.9 = 600.3
  EXPECT_EQ(written.at('i'), 200);  // 222 x 0.9 = 199.8
}

// The resource name returned by AddTrueTypeFont selects the font directly. The saved file must
// pass qpdf, the font listing must show the LiberationMono subset as TrueType, and the text must
// extract unchanged.
TEST_F(Fonts, EmbeddedSubsetPassesTheToolsAndIsListedAsEmbedded) {
  m_doc.SelectFont(m_doc.AddTrueTypeFont("Courier New", "Cour.ttf"));
  m_doc.currentPage().TextOutEx("Embedded text", 10, 20);
  const std::string path = m_folder.write("embedded.pdf", save());
  EXPECT_EQ(qpdfProblems(path), "");
  const auto rows = testing::pdfFontRows(path);
  bool found = false;
  for (const auto& row : rows) {
    if (row.find("LiberationMono") == std::string::npos) continue;
    found = true;
    EXPECT_NE(row.find("TrueType"), std::string::npos) << row;
    EXPECT_NE(row.find(" yes yes "), std::string::npos) << row;  // embedded, subset
  }
  EXPECT_TRUE(found);
  EXPECT_NE(testing::pdfText(path).find("Embedded text"), std::string::npos);
}

}  // namespace
}  // namespace vellum
