// Text placement: the exact text blocks, wrapping, alignment and measuring.
#include <gtest/gtest.h>

#include <regex>

#include "vellumpress/pdf_doc.h"
#include "vellumpress/pdf_format.h"

namespace vellum {
namespace {

class Text : public ::testing::Test {
 protected:
  void SetUp() override { m_doc.NewDocument(); }
  TPage& page() { return m_doc.currentPage(); }
  // What the calls so far appended after the two colour lines.
  std::string appended() { return page().PageValue().substr(20); }
  // The positions of the text blocks appended so far, as written.
  std::vector<std::pair<std::string, std::string>> positions() {
    std::vector<std::pair<std::string, std::string>> out;
    const std::string content = appended();
    const std::regex tm("([-0-9.]+) ([-0-9.]+) Tm\r\n");
    for (auto it = std::sregex_iterator(content.begin(), content.end(), tm); it != std::sregex_iterator(); ++it)
      out.push_back({(*it)[1], (*it)[2]});
    return out;
  }
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    const std::string content = appended();
    const std::regex tj("\r\n\\((.*)\\) Tj\r\n");
    for (auto it = std::sregex_iterator(content.begin(), content.end(), tj); it != std::sregex_iterator(); ++it)
      out.push_back((*it)[1]);
    return out;
  }

  TPDFDoc m_doc;
};

TEST_F(Text, OneWordMakesTheExactTextBlock) {
  page().TextOutEx("Hello", 10, 20);
  EXPECT_EQ(appended(),
            "BT\r\n/F0 12.000 Tf\r\n26 TL\r\n1 0 0 1  28.33 785.33 Tm\r\n0 Tw\r\n0 Tr\r\n"
            "(Hello) Tj\r\nET\r\n");
  EXPECT_EQ(page().PageValue().substr(0, 20), "0 0 0 rg\r\n0 0 0 RG\r\n");
}

TEST_F(Text, InclinationWritesTheRotation) {
  m_doc.TextInclination = 30;
  page().TextOutEx("Hello", 10, 20);
  EXPECT_NE(appended().find("\r\n0.866 0.5 -0.5 0.866 28.33 785.33 Tm\r\n"), std::string::npos);
  m_doc.TextInclination = 360;  // out of 1..359: no rotation
  page().TextOutEx("x", 10, 20);
  EXPECT_NE(appended().find("\r\n1 0 0 1  28.33 785.33 Tm\r\n0 Tw\r\n0 Tr\r\n(x) Tj"), std::string::npos) << appended();
}

TEST_F(Text, SpecialCharactersAreEscaped) {
  page().TextOutEx("a(b)\\c", 10, 20);
  EXPECT_EQ(shown(), (std::vector<std::string>{"a\\(b\\)\\\\c"}));
}

TEST_F(Text, LinesWithoutParagraphWidthGoOneLeadingApart) {
  m_doc.setParagraphLeading(5);
  page().TextOutEx("one\r\ntwo\rthree\n", 10, 20);
  EXPECT_EQ(shown(), (std::vector<std::string>{"one", "two", "three"}));
  const auto pos = positions();
  ASSERT_EQ(pos.size(), 3u);
  EXPECT_EQ(pos[1].second, FormatPDFFloat("0.00", 2.833333 * (842 / 2.833333 - 25)));
  EXPECT_EQ(pos[2].second, FormatPDFFloat("0.00", 2.833333 * (842 / 2.833333 - 30)));
}

TEST_F(Text, EmptyTextSetsNothing) {
  page().TextOutEx("", 10, 20);
  EXPECT_EQ(appended(), "");
}

const char* kNineWords = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii";

TEST_F(Text, ParagraphWidthWrapsIntoBoxesOneLeadingApart) {
  m_doc.setParagraphWidth(50);  // Courier 12: 2.54 mm a character, 19 fit
  m_doc.setParagraphLeading(10);
  page().TextOutEx(kNineWords, 10, 20);
  EXPECT_EQ(shown(), (std::vector<std::string>{"aaaa bbbb cccc", "dddd eeee ffff", "gggg hhhh iiii"}));
  const auto pos = positions();
  ASSERT_EQ(pos.size(), 3u);
  EXPECT_EQ(pos[0].second, "785.33");
  EXPECT_EQ(pos[1].second, "757.00");
  EXPECT_EQ(pos[2].second, "728.67");
  // The next call starts again at its own y.
  page().TextOutEx("next", 10, 20);
  EXPECT_EQ(positions().back().second, "785.33");
}

TEST_F(Text, AWordWiderThanTheWidthStandsAlone) {
  m_doc.setParagraphWidth(50);
  page().TextOutEx(std::string(30, 'x') + " end", 10, 20);
  // The first box stays empty (and still takes a line), as the line count says.
  EXPECT_EQ(shown(), (std::vector<std::string>{"", std::string(30, 'x'), "end"}));
  EXPECT_EQ(page().GetTextBoxLines(std::string(30, 'x') + " end"), 3);
}

TEST_F(Text, FullAlignmentSpreadsAllButTheLastLine) {
  m_doc.setParagraphWidth(50);
  m_doc.SetAlignment("full");
  page().TextOutEx(kNineWords, 10, 20);
  EXPECT_EQ(m_doc.Alignment, "FULL");  // given back after the last line
  const auto words = shown();
  // Two spread lines of three words each, then the last line in one block.
  ASSERT_EQ(words.size(), 7u);
  EXPECT_EQ(words[0], "aaaa ");
  EXPECT_EQ(words[2], "cccc");
  EXPECT_EQ(words[6], "gggg hhhh iiii");
  const auto pos = positions();
  EXPECT_EQ(pos[0].first, "28.33");  // the first word starts at x
  // The last word of a spread line ends at x + paragraph width.
  EXPECT_EQ(pos[2].first, FormatPDFFloat("0.00", 2.833333 * (10 + 50 - 4 * 2.54)));
  EXPECT_EQ(pos[6].first, "28.33");
}

struct AlignCase {
  const char* setting;
  const char* stored;
  double userX;  // where "Hello" (12.7 mm wide) starts when set at x = 100
};

TEST_F(Text, AlignmentMovesTheStart) {
  const AlignCase cases[] = {
      {"Left", "LEFT", 100}, {"center", "CENTER", 93.65}, {"R", "RIGHT", 87.3}};
  for (const auto& c : cases) {
    m_doc.SetAlignment(c.setting);
    EXPECT_EQ(m_doc.Alignment, c.stored);
    page().TextOutEx("Hello", 100, 20);
    EXPECT_EQ(positions().back().first, FormatPDFFloat("0.00", 2.833333 * c.userX)) << c.setting;
  }
  m_doc.SetAlignment("xyz");
  EXPECT_EQ(m_doc.Alignment, "RIGHT");
  m_doc.SetAlignment("");
  EXPECT_EQ(m_doc.Alignment, "RIGHT");
}

struct LinesCase {
  const char* name;
  std::string text;
  double width;
  int lines;
};

TEST_F(Text, LineCountsMatchWhatIsSet) {
  const LinesCase cases[] = {
      {"empty text", "", 0, 0},
      {"three lines, middle empty", "a\r\n\r\nb", 0, 3},
      {"three lines wrapped", "a\r\n\r\nb", 50, 3},
      {"nine words", kNineWords, 50, 3},
      {"final line break", "a\n", 0, 1},
  };
  for (const auto& c : cases) {
    m_doc.setParagraphWidth(c.width);
    EXPECT_EQ(page().GetTextBoxLines(c.text), c.lines) << c.name;
  }
}

struct WidthCase {
  const char* unit;
  double width;  // of "A" in Courier 12
};

TEST_F(Text, WidthInTheCurrentUnit) {
  const WidthCase cases[] = {{"mm", 2.54}, {"CM", 0.254}, {"inch", 0.1}, {"pdfu", 2.54 * 2.83333}};
  for (const auto& c : cases) {
    ASSERT_TRUE(m_doc.SetUnitOfMeasure(c.unit));
    EXPECT_NEAR(page().GetTextBoxWidth("A"), c.width, 1e-9) << c.unit;
  }
  EXPECT_EQ(page().TextWidth("A", "NoSuchFont"), 0);
  EXPECT_EQ(page().TextWidth("A", "courier"), 0);  // exact case only
  EXPECT_GT(page().TextWidth("A", "Courier"), 0);
}

}  // namespace
}  // namespace vellum
