// What the design dialogs decide, without their windows, and the designer
// window's measures on screens of different widths.
#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "vexos/designer/design_dialogs.h"
#include "vexos/designer/designer_geometry.h"

namespace vexo::designer {
namespace {

namespace ui = platform::ui;

// Exercises the dialog forms' choices, the full-view layout functions and the designer geometry as
// plain calls, with no window opened. The Dialogs fixture sends message boxes to a scripted UI.
// That UI records each box's kind, buttons and text and hands back queued answers, so a test reads
// m_ui after a call to see what a form showed. Table-driven tests clear that record before each
// case, so only that case's own boxes are seen. The FullView and DesignerGeometry tests need no UI
// and compare computed widths, colours and measures with fixed expectations.
class Dialogs : public ::testing::Test {
 protected:
  ui::ScriptedUi m_ui;
  // Declared after m_ui, so m_ui is built before the object made from it and destroyed after it.
  ui::ScopedUi m_scoped{m_ui};
};

// ---- Multiple ranges ---------------------------------------------------------------------------------

MultipleRangeForm Form(const std::string& code, std::initializer_list<store::RangePair> pairs) {
  // Builds a form as if opened on field `code`: the listed pairs fill pairs[0] upward, and shown()
  // runs last, once the pairs are in place.
  MultipleRangeForm form;
  form.fieldCode = code;
  std::size_t i = 0;
  for (const store::RangePair& p : pairs) form.pairs[i++] = p;
  form.shown();
  return form;
}

TEST_F(Dialogs, MultipleRangesHeadingNamesInclusionAndField) {
  // The first argument picks the word, "I" giving Inclusive and "E" Exclusive, and the field's
  // name follows.
  EXPECT_EQ(MultipleRangeForm::Heading("I", "Client office code"), "Inclusive ranges for Client office code");
  EXPECT_EQ(MultipleRangeForm::Heading("E", "Client office code"), "Exclusive ranges for Client office code");
}

TEST_F(Dialogs, AnEmptyToEditTakesItsFromText) {
  // enterTo takes the pair number counted from 1, so enterTo(3) works on pairs[2]. An empty To
  // with a From gets the From ("100"), a filled To keeps its text ("02"), and a pair with nothing
  // in From stays blank.
  MultipleRangeForm form = Form("A11", {{"01", "02"}, {"", ""}, {"100", ""}});
  form.enterTo(3);
  EXPECT_EQ(form.pairs[2].To, "100");
  form.enterTo(1);
  EXPECT_EQ(form.pairs[0].To, "02");
  form.enterTo(2);
  EXPECT_EQ(form.pairs[1].To, "");
}

TEST_F(Dialogs, EditsTakeTheFieldsLengthAndCase) {
  MultipleRangeForm form;
  // edited() cuts the text to maxLength and then applies the case: "abcdef" with 4 and upper case
  // gives "ABCD", and with upperCase off "ab" comes back as typed.
  form.maxLength = 4;
  form.upperCase = true;
  EXPECT_EQ(form.edited("abcdef"), "ABCD");
  form.upperCase = false;
  EXPECT_EQ(form.edited("ab"), "ab");
}

TEST_F(Dialogs, MultipleRangesAreCheckedPairByPair) {
  struct Case {
    const char* name;
    std::string code;
    std::vector<store::RangePair> pairs;
    bool passes;
    // Number of the refused pair counted from 1, or 0 for a passing design.
    int pair;
    // True when the refusal points at the From edit; in "invoice to not numeric" only the To text
    // "2O" fails, so it is false.
    bool fromEdit;
    const char* message;
  };
  // The field code changes the checks. F07 and X07 must hold numbers and fail with the Invoice
  // Number message. F07 and B01 compare right-aligned, so 9 precedes 12 and 5 precedes 120, while
  // A11 compares as text, so '5' sorts after '120'. Blank pairs, spaces included, are passed over.
  const Case cases[] = {
      {"in order", "A11", {{"01", "02"}, {"05", "09"}}, true, 0, true, ""},
      {"out of order", "A11", {{"01", "02"}, {"B", "A"}}, false, 2, true, "'B' and 'A' are out of order!"},
      {"blank pairs are skipped", "A11", {{"", ""}, {"  ", ""}, {"A", "B"}}, true, 0, true, ""},
      {"invoice number not numeric", "F07", {{"12A", "20"}}, false, 1, true, "Invoice Number must be numeric!"},
      {"invoice to not numeric", "X07", {{"12", "2O"}}, false, 1, false, "Invoice Number must be numeric!"},
      {"invoice numbers compare right-aligned", "F07", {{"9", "12"}}, true, 0, true, ""},
      {"invoice numbers out of order", "F07", {{"12", "9"}}, false, 1, true, "'12' and '9' are out of order!"},
      {"case suffixes compare right-aligned", "B01", {{"5", "120"}}, true, 0, true, ""},
      {"text compares as text", "A11", {{"5", "120"}}, false, 1, true, "'5' and '120' are out of order!"},
      // Pairs 7 and 8 are checked before 5 and 6.
      {"pair 7 before pair 5", "A11",
       {{"", ""}, {"", ""}, {"", ""}, {"", ""}, {"Z", "A"}, {"", ""}, {"Y", "B"}, {"", ""}},
       false, 7, true, "'Y' and 'B' are out of order!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.clear();
    MultipleRangeForm form;
    form.fieldCode = c.code;
    for (std::size_t i = 0; i < c.pairs.size(); ++i) form.pairs[i] = c.pairs[i];
    // A passing confirm returns an empty refusal and sets confirmed; a refused one names the pair
    // and the edit to return to.
    const auto refusal = form.confirm();
    EXPECT_EQ(form.confirmed, c.passes);
    EXPECT_EQ(!refusal, c.passes);
    if (!refusal) {
      EXPECT_TRUE(m_ui.shown().empty());
      continue;
    }
    EXPECT_EQ(refusal->pair, c.pair);
    EXPECT_EQ(refusal->fromEdit, c.fromEdit);
    // Exactly one warning per refusal: checking stops at the first pair that fails, in the order
    // the last case pins down.
    ASSERT_EQ(m_ui.shown().size(), 1u);
    EXPECT_EQ(m_ui.shown()[0].kind, ui::Kind::Warning);
    EXPECT_EQ(m_ui.lastText(), c.message);
  }
}

TEST_F(Dialogs, InvoiceNumbersComeBackRightAligned) {
  // A passing confirm writes invoice numbers back padded on the left to eight characters, so "9"
  // becomes seven spaces then "9".
  MultipleRangeForm form = Form("F07", {{"9", "12"}});
  ASSERT_FALSE(form.confirm());
  EXPECT_EQ(form.pairs[0].From, "       9");
  EXPECT_EQ(form.pairs[0].To, "      12");
}

TEST_F(Dialogs, ACorrectedPairPassesOnTheNextOk) {
  // A refusal leaves nothing behind: once the pair is put in order, the next confirm passes and
  // sets confirmed.
  MultipleRangeForm form = Form("A11", {{"B", "A"}});
  ASSERT_TRUE(form.confirm());
  form.pairs[0] = {"A", "B"};
  EXPECT_FALSE(form.confirm());
  EXPECT_TRUE(form.confirmed);
}

// ---- The other dialogs -------------------------------------------------------------------------------------

TEST_F(Dialogs, HeaderCommentClosedWithoutOkAsksWhetherToCancelTheRun) {
  struct Case {
    bool ok;
    ui::Answer answer;
    bool asked;
    bool cancelled;
  };
  // With OK pressed, closing asks nothing and the run stays on. Closed without OK, the question is
  // asked: Yes cancels the run and No keeps it.
  const Case cases[] = {{true, ui::Answer::Yes, false, false},
                        {false, ui::Answer::Yes, true, true},
                        {false, ui::Answer::No, true, false}};
  for (const Case& c : cases) {
    m_ui.clear();
    HeaderCommentForm form;
    form.printCancelled = true;  // left over: showing clears it
    form.shown();
    if (c.ok) form.ok();
    // Queued in every case; the OK case expects no question, so the answer plays no part there.
    m_ui.queueAnswer(c.answer);
    form.closing();
    EXPECT_EQ(!m_ui.shown().empty(), c.asked);
    if (c.asked) {
      EXPECT_EQ(m_ui.lastText(), "Cancel the printing of this report?");
      EXPECT_EQ(m_ui.shown()[0].kind, ui::Kind::Information);
      EXPECT_EQ(m_ui.shown()[0].buttons, ui::Buttons::YesNo);
    }
    EXPECT_EQ(form.printCancelled, c.cancelled);
  }
}

TEST_F(Dialogs, SmallFormsConfirmOnlyOnOk) {
  // ok() drops the name's trailing spaces and confirms. shown() clears a confirmation left on the
  // annotation form, and the date options are confirmed only by save(). The address sort list has
  // seven entries, the last being the indented cancel entry.
  CalcNameForm name{"Write Up/Down   ", false};
  name.ok();
  EXPECT_EQ(name.name, "Write Up/Down");
  EXPECT_TRUE(name.confirmed);
  AnnotationForm annotation;
  annotation.confirmed = true;
  annotation.shown();
  EXPECT_FALSE(annotation.confirmed);
  EXPECT_EQ(AnnotationForm::Caption("Client List"), "Full description of Client List");
  DateOptionsForm dates;
  dates.shown();
  EXPECT_FALSE(dates.confirmed);
  dates.save();
  EXPECT_TRUE(dates.confirmed);
  EXPECT_EQ(AddressSortChoices().size(), 7u);
  EXPECT_EQ(AddressSortChoices().back(), "       Cancel Address Sort");
}

// ---- View All ---------------------------------------------------------------------------------------------

TEST(FullView, HintAndFirstColumn) {
  // Only the (11, 14) call adds the scrolling line, joined to the exit line by a carriage return;
  // (21, 21) and (11, 5) give the exit line alone. The start column is 5 for (11, 5) and 8 for
  // (11, 14).
  EXPECT_EQ(FullViewHint(21, 21), "Enter or Escape exits");
  EXPECT_EQ(FullViewHint(11, 14), "Use the left and right arrow keys to scroll the data.\rEnter or Escape exits");
  EXPECT_EQ(FullViewHint(11, 5), "Enter or Escape exits");
  EXPECT_EQ(FullViewStartColumn(11, 5), 5);
  EXPECT_EQ(FullViewStartColumn(11, 14), 8);
}

// Each column takes the room of its widest text, header lines included, so
// a used column is never narrower than what it shows and an empty one is as
// narrow as its number.
TEST(FullView, ColumnsAreAsWideAsTheirWidestText) {
  FullViewContent content;
  for (int n = 1; n <= 21; ++n)
    content.headers.push_back("      " + std::to_string(n) + (n <= 3 ? "  (" + std::to_string(n * 5) + ")" : ""));
  content.cells = {
      {" resp atty", " client", " opened", "", std::string(23, ' ')},
      {" 1 code", " code", "", "", ""},
      {"", "", "01/01/24-", "", ""},
      {"", "", "12/31/24", "", ""},
      {"", "", "", "", ""},
      {" hidden text", "", "", "", ""},
  };
  for (auto& row : content.cells) row.resize(21);
  // The sixth row, 1 high, holds " hidden text", 11 characters, yet widths[0] allows only the 9 of
  // "resp atty", so that row adds no width.
  content.rowHeights = {14, 14, 14, 14, 0, 1};
  // Six pixels per character, so each expected width is the trimmed text's length times 6 plus a
  // margin on each side. Leading spaces don't count: header "      4" measures one character.
  const auto width = [](const std::string& text) { return static_cast<int>(text.size()) * 6; };
  const std::vector<int> widths = FullViewColumnWidths(content, width);
  ASSERT_EQ(widths.size(), 21u);
  const int margins = 2 * kFullViewTextMargin;
  EXPECT_EQ(widths[0], 9 * 6 + margins);   // "resp atty"; the hidden row does not count
  EXPECT_EQ(widths[1], 6 * 6 + margins);   // "client"
  EXPECT_EQ(widths[2], 9 * 6 + margins);   // "01/01/24-"
  EXPECT_EQ(widths[3], 1 * 6 + margins);   // header "4"
  EXPECT_EQ(widths[4], 1 * 6 + margins);   // header "5"; the block's blank last row takes no room
  EXPECT_EQ(widths[20], 2 * 6 + margins);  // header "21"
  EXPECT_EQ(FullViewHeaderHeight(15), 32);
}

TEST(FullView, CellsAreColouredByTheirPlaceInABlock) {
  struct Case {
    const char* name;
    int row, column;
    const char* text;
    bool blockBlank, selected;
    int height;
    ViewColour text_, background;
    bool underline;
  };
  using C = ViewColour;
  const Case cases[] = {
      {"caption row", 1, 0, "client", false, false, 14, C::Black, C::Yellow, false},
      {"caption row, odd column", 2, 1, "code", false, false, 14, C::Black, C::Lime, false},
      {"first half of a date range", 3, 0, "01/01/24-", false, false, 14, C::Blue, C::Yellow, false},
      {"a caption word on row 3", 3, 0, "name", false, false, 14, C::Black, C::Yellow, false},
      {"through", 9, 0, "Through", false, false, 14, C::Blue, C::Yellow, false},
      {"date rows", 4, 2, "12/31/24", false, false, 14, C::Blue, C::Yellow, false},
      {"last row of a block", 6, 2, "", false, false, 14, C::Blue, C::Yellow, true},
      {"a separating row", 12, 2, "", false, false, 1, C::Blue, C::Blue, true},
      {"an empty column", 4, 3, "", true, false, 14, C::Blue, C::White, false},
      {"selected", 4, 3, "x", false, true, 14, C::Black, C::Lime, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ViewCellStyle style = FullViewCellStyle(c.row, c.column, c.text, c.blockBlank, c.selected, c.height);
    EXPECT_EQ(style.text, c.text_);
    EXPECT_EQ(style.background, c.background);
    EXPECT_EQ(style.underline, c.underline);
  }
  // The split falls before the parenthesised count, which moves to line two behind a space. A
  // header without one keeps its whole text on line one and leaves line two empty.
  EXPECT_EQ(FullViewHeaderLines("      3  (15)"), (std::array<std::string, 2>{"      3  ", " (15)"}));
  EXPECT_EQ(FullViewHeaderLines("      17"), (std::array<std::string, 2>{"      17", ""}));
}

// ---- Geometry ------------------------------------------------------------------------------------------------

TEST(DesignerGeometry, ColumnsThatFitTheScreen) {
  // At 1280 wide and 96 dots per inch, 11 columns fit, giving a width of 54 + 11 × 102 = 1176,
  // within the screen; at 800, 7 fit.
  const DesignerGeometry wide = ComputeDesignerGeometry(96, 1280, 100, 20);
  EXPECT_EQ(wide.visibleColumnCount, 11);
  EXPECT_EQ(wide.windowWidth, 54 + 11 * 102);
  EXPECT_LE(wide.windowWidth, 1280);
  EXPECT_EQ(wide.calcPanelLeft, 66);
  EXPECT_EQ(wide.itemHeight, 11);
  EXPECT_EQ(wide.scrollBoxHeight, 80);
  EXPECT_EQ(wide.panelBottomHeight, 159 + 30);
  // A narrow screen shows seven columns; the calculated-field panels move in.
  const DesignerGeometry narrow = ComputeDesignerGeometry(96, 800, 100, 20);
  EXPECT_EQ(narrow.visibleColumnCount, 7);
  EXPECT_EQ(narrow.calcPanelLeft, 33);
  const DesignerGeometry large = ComputeDesignerGeometry(120, 1280, 100, 20);
  EXPECT_EQ(large.itemHeight, 14);
  // scaled() gives 132 unchanged at 120 dots per inch and 106 at 96, matching 132 × 96 / 120 =
  // 105.6 rounded.
  EXPECT_EQ(large.scaled(132), 132);
  EXPECT_EQ(wide.scaled(132), 106);
  EXPECT_EQ(DesignerClientHeight(40, 80, 154, 800), 40 + 80 + 154 + 45);
}

// The catalogue's labels are 9 points high on every screen, 12 pixels at
// 96 dots per inch (the form's Arial 7 at 120 was 11.7), and their places
// grow with them.
TEST(DesignerGeometry, CatalogueLabelsReadableOnEveryScreen) {
  struct Case {
    double dotsPerInch;
    int fontPixels, labelHeight, clientColumn2, panelHeight;
  };
  // Font pixels follow 9 points at 72 points per inch: 9 × 120 / 72 = 15 and 9 × 144 / 72 = 18.
  const Case cases[] = {
      {96, 12, 14, 136, 159 + 30},
      {120, 15, 18, 170, 199 + 30},
      {144, 18, 22, 204, 239 + 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dotsPerInch);
    // Both screen widths must give the same values, so these measures depend on dots per inch
    // alone.
    for (int screenWidth : {1280, 1920}) {
      const DesignerGeometry g = ComputeDesignerGeometry(c.dotsPerInch, screenWidth, 100, 20);
      EXPECT_EQ(g.catalogueFontPixels, c.fontPixels);
      EXPECT_EQ(g.labelHeight, c.labelHeight);
      EXPECT_EQ(g.catalogueScaled(132), c.clientColumn2);
      EXPECT_EQ(g.panelBottomHeight, c.panelHeight);
    }
  }
  // Here the parts plus 45 would be 919, yet the result is 790 for the 800 height, so the client
  // height is held below the screen's.
  EXPECT_EQ(DesignerClientHeight(40, 80, 754, 800), 790);
}

}  // namespace
}  // namespace vexo::designer
