// The Ranges tab's staged editing: edits that stay in the rows until Done
// with Ranges, Undo Changes bringing back exactly what was there, the
// checks of Done, removed ranges, range-only moves both ways, the key and
// box rules, and Select as range only.
#include "vexos/designer/range_staging.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/ui.h"
#include "tests/vexos/designer/design_fixture.h"

namespace vexo::designer {
namespace {

using namespace testing;
using store::TFld;

class Ranges : public DesignFixture {
 protected:
  // Client code with a range, client last name range only, an amount.
  void ranged() {
    TFld& code = field(1, "A01", 1);
    code.RangeType = "I";
    code.RangeFrom = "1000";
    code.RangeTo = "2000";
    field(2, "X58", 2);
    TFld& name = field(22, "A03", 0, 0);
    name.RangeType = "I";
    name.RangeFrom = "A";
    name.RangeTo = "M";
    show(F::Cases);
  }
  RangeStaging staging() { return RangeStaging(m_doc, m_context, m_prompter); }
};

TEST_F(Ranges, StagedEditsStayInTheRowsAndUndoBringsThemBack) {
  ranged();
  ASSERT_EQ(m_doc.rangeCount, 2);
  const DesignDocument before = m_doc;
  RangeStaging r = staging();
  r.setCell(1, kRangeTo, "3000");
  r.setCell(1, kRangeDesignation, "e");
  EXPECT_TRUE(r.pending());
  EXPECT_EQ(m_doc.rangeRows[1].designation, "E");
  m_prompter.answer(true);
  ASSERT_TRUE(r.removeRow(2));
  EXPECT_EQ(m_doc.rangeCount, 1);
  // Nothing reached the fields.
  EXPECT_EQ(m_doc.definition, before.definition);
  r.undo();
  EXPECT_FALSE(r.pending());
  EXPECT_EQ(m_doc, before);
}

TEST_F(Ranges, DoneAppliesTheRowsToTheFields) {
  ranged();
  RangeStaging r = staging();
  r.setCell(1, kRangeFrom, "1500");
  r.setCell(1, kRangeDesignation, "E");
  ASSERT_FALSE(r.done().has_value()) << m_ui.lastText();
  EXPECT_FALSE(r.pending());
  EXPECT_EQ(store::Trim(slot(1).RangeType), "E");
  EXPECT_EQ(store::Trim(slot(1).RangeFrom), "1500");
  EXPECT_EQ(store::Trim(m_doc.boxes[1].rows[4]), "E 1500 to");
  EXPECT_EQ(store::Trim(m_doc.boxes[1].rows[5]), "2000");
}

TEST_F(Ranges, RemovingTheOnlyRangeClearsItOnDoneAndUndoKeepsIt) {
  TFld& code = field(1, "A01", 1);
  code.RangeType = "I";
  code.RangeFrom = "1";
  code.RangeTo = "9";
  show(F::Cases);
  ASSERT_EQ(m_doc.rangeCount, 1);
  const DesignDocument before = m_doc;
  m_prompter.answer(true);
  ASSERT_TRUE(staging().removeRow(1));
  EXPECT_EQ(m_prompter.asked().back(), "Are you sure you want to delete this range?");
  EXPECT_EQ(m_doc.rangeCount, 0);
  staging().undo();
  EXPECT_EQ(m_doc, before);
  m_prompter.answer(true);
  ASSERT_TRUE(staging().removeRow(1));
  ASSERT_FALSE(staging().done().has_value());
  EXPECT_EQ(store::Trim(slot(1).RangeType), "");
  EXPECT_TRUE(slot(1).RangeFrom.empty());
  EXPECT_TRUE(store::IsBlank(m_doc.boxes[1].rows[4]));
  EXPECT_EQ(slot(1).Code, "A01");
}

TEST_F(Ranges, DoneChecksEachRowAndAFailureChangesNothing) {
  struct Case {
    const char* name;
    const char* code;
    const char* from;
    const char* to;
    const char* message;  // "" passes
    int column;
  };
  const Case cases[] = {
      {"text without an upper limit", "A03", "A", "", "Please specify an upper limit to your range.", kRangeTo},
      {"text out of order", "A03", "M", "B", "Range parameters out of order!", kRangeFrom},
      {"numbers that are not", "X58", "1x", "5", "Range must be numeric.", kRangeFrom},
      {"numbers out of order", "X58", "10", "9.5", "Range parameters out of order!", kRangeFrom},
      {"dates out of order", "B25", "12/31/24", "01/01/24", "Range parameters out of order!", kRangeFrom},
      {"equal dates", "B25", "06/30/24", "06/30/24", "", 0},
      {"case suffixes compare as numbers", "B01", "5", "120", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_definition = store::ReportDefinition{};
    field(1, "A01", 1);
    TFld& f = field(2, c.code, 2);
    f.RangeType = "I";
    f.RangeFrom = "1";
    f.RangeTo = "1";
    if (std::string(c.code) == "B25") f.RangeFrom = f.RangeTo = "440101";
    show(F::Cases);
    m_ui.clear();
    RangeStaging r = staging();
    r.setCell(1, kRangeFrom, c.from);
    r.setCell(1, kRangeTo, c.to);
    const store::ReportDefinition before = m_doc.definition;
    const auto failed = r.done();
    if (std::string(c.message).empty()) {
      EXPECT_FALSE(failed.has_value()) << m_ui.lastText();
      continue;
    }
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->row, 1);
    EXPECT_EQ(failed->column, c.column);
    EXPECT_EQ(m_ui.lastText(), c.message);
    EXPECT_TRUE(r.pending());
    EXPECT_EQ(m_doc.definition, before);
  }
  // The suffixes are stored right-aligned in 7.
  EXPECT_EQ(slot(2).RangeFrom, "      5");
  EXPECT_EQ(slot(2).RangeTo, "    120");
}

TEST_F(Ranges, TheOnlyBoxMovesAFieldOffAndBackOnTheReport) {
  ranged();
  RangeStaging r = staging();
  // The client code becomes range only: it leaves its column.
  ASSERT_TRUE(r.setRangeOnly(1, true, F::Cases, -1));
  ASSERT_FALSE(r.done().has_value()) << m_ui.lastText();
  const int moved = slotOf("A01");
  ASSERT_GE(moved, 22);
  EXPECT_TRUE(slot(moved).RangeOnly);
  EXPECT_EQ(m_doc.rangeRows[1].slot, moved);
  EXPECT_EQ(layoutText(), "X58@1.1");
  // The client last name goes back on the report at the right.
  ASSERT_TRUE(r.setRangeOnly(2, false, F::Cases, -1));
  ASSERT_FALSE(r.done().has_value()) << m_ui.lastText();
  const int back = slotOf("A03");
  ASSERT_LE(back, kColumnBoxes);
  EXPECT_EQ(layoutText(), "X58@1.1 A03@2.1");
  EXPECT_FALSE(slot(back).RangeOnly);
  EXPECT_EQ(slot(back).Caption, "Client last name");
  EXPECT_EQ(m_doc.rangeRows[2].slot, back);
  EXPECT_FALSE(slot(22).inUse());
  expectTagsFollowSlots();
}

TEST_F(Ranges, ARangeOnlyFieldStaysWhenTheReportIsFull) {
  for (int n = 1; n <= kColumnBoxes; ++n) field(n, n == 1 ? "A01" : "X58", n);
  TFld& name = field(22, "A03", 0, 0);
  name.RangeType = "I";
  name.RangeFrom = "A";
  name.RangeTo = "M";
  show(F::Cases);
  RangeStaging r = staging();
  ASSERT_TRUE(r.setRangeOnly(1, false, F::Cases, -1));
  EXPECT_FALSE(r.done().has_value());
  EXPECT_EQ(m_ui.lastText(),
            "This report has already reached the maximum of 21 fields.\rClient last name may not be added to the "
            "report, it must\rremain range only.");
  EXPECT_EQ(slot(22).Code, "A03");
  EXPECT_TRUE(m_doc.rangeRows[1].rangeOnly);
}

TEST_F(Ranges, MultipleRangesAreStagedAndUndoneWithTheRows) {
  TFld& code = field(1, "A01", 1);
  code.RangeType = "I";
  code.RangeFrom = "1001";
  code.RangeTo = "1002";
  code.MultiRange = true;
  m_definition.MultipleRanges[1] = {"1001", "1002"};
  m_definition.MultipleRanges[2] = {"1005", "1006"};
  show(F::Cases);
  ASSERT_TRUE(m_doc.rangeRows[1].multiple);
  const DesignDocument before = m_doc;
  RangeStaging r = staging();
  MultipleRangeForm form = r.multipleRangeForm(1);
  EXPECT_EQ(form.heading, "Inclusive ranges for Client code");
  EXPECT_EQ(form.pairs[1].From, "1005");
  form.pairs[0] = {"1003", "1004"};
  form.confirmed = true;
  r.setMultipleRanges(1, form);
  EXPECT_TRUE(r.pending());
  EXPECT_EQ(m_doc.rangeRows[1].from, "1003");
  EXPECT_EQ(m_doc.definition.MultipleRanges[1].From, "1003");
  r.undo();
  EXPECT_EQ(m_doc, before);
}

TEST_F(Ranges, KeyAndBoxRules) {
  ranged();
  RangeStaging r = staging();
  EXPECT_TRUE(r.acceptKey(1, kRangeDesignation, 'e'));
  EXPECT_FALSE(r.acceptKey(1, kRangeDesignation, 'x'));
  EXPECT_EQ(m_ui.lastText(), "Must be I for Inclusive or E for Exclusive.");
  EXPECT_TRUE(r.acceptKey(1, kRangeFrom, 'x'));
  // The amount's range takes digits, sign and point only; it may not be range only.
  m_definition.ReportFields[2].RangeType = "I";
  m_definition.ReportFields[2].RangeFrom = "1";
  m_definition.ReportFields[2].RangeTo = "2";
  show(F::Cases);
  RangeStaging amounts = staging();
  const int row = m_doc.rangeRows[2].slot == 2 ? 2 : 1;
  EXPECT_FALSE(amounts.acceptKey(row, kRangeFrom, 'a'));
  EXPECT_TRUE(amounts.acceptKey(row, kRangeFrom, '-'));
  EXPECT_FALSE(amounts.setRangeOnly(row, true, F::Cases, -1));
  EXPECT_EQ(m_ui.lastText(), "The range only option is not allowed for financial fields!");
  EXPECT_FALSE(amounts.pending());
}

TEST_F(Ranges, SelectAsRangeOnlyPreparesAFreeSlotAndRefusesAmounts) {
  ranged();
  RangeStaging r = staging();
  EXPECT_FALSE(r.prepareRangeOnly(entry("X58"), false).has_value());
  EXPECT_EQ(m_ui.lastText(), "In order to use this field as a range, it must appear on the report.");
  const auto s = r.prepareRangeOnly(entry("B25"), false);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(*s, 23);
  EXPECT_EQ(slot(23).Code, "B25");
  EXPECT_TRUE(slot(23).RangeOnly);
  EXPECT_EQ(slot(23).RangeFrom, "010101");
  EXPECT_EQ(slot(23).RangeTo, "441231");
  r.dropRangeOnly(23);
  EXPECT_FALSE(slot(23).inUse());
}

// A field selected as range only and saved with no designation still takes
// one of the report's ranges: its row is there, ticked "only", after the
// edit and after the report is loaded again, and removing it frees the slot.
TEST_F(Ranges, ARangeOnlyFieldWithoutADesignationHasItsRowAndIsRemovedThere) {
  ranged();
  const auto s = staging().prepareRangeOnly(entry("B25"), false);
  ASSERT_TRUE(s.has_value());
  FieldEditForm& form = openEditor(*s, true);
  ASSERT_EQ(form.rangeChoice, RangeChoice::None);
  ASSERT_EQ(saveAndApply(*s), FieldEditResult::Applied);
  staging().finishRangeOnly(*s, false);
  const auto expectRow = [&](int slotNumber) {
    ASSERT_GE(m_doc.rangeCount, 3);
    const RangeRow& row = m_doc.rangeRows[3];
    EXPECT_EQ(row.slot, slotNumber);
    EXPECT_TRUE(row.rangeOnly);
    EXPECT_EQ(row.designation, "");
    EXPECT_NE(row.caption.find("Date case opened"), std::string::npos) << row.caption;
  };
  EXPECT_EQ(m_doc.rangeCount, 3);
  expectRow(*s);

  // Saved and loaded again: the row is shown as before. So is that of a
  // text field kept range only with no range, whose blank limits never
  // stop Done with Ranges (there is no range to check).
  m_definition = m_doc.definition;
  field(24, "A02", 0, 0).RangeOnly = true;
  show(F::Cases);
  expectRow(slotOf("B25"));
  ASSERT_EQ(m_doc.rangeCount, 4);
  EXPECT_EQ(m_doc.rangeRows[4].slot, slotOf("A02"));
  EXPECT_TRUE(m_doc.rangeRows[4].rangeOnly);
  staging().setCell(1, kRangeTo, "3000");
  ASSERT_EQ(staging().done(), std::nullopt) << m_ui.lastText();
  EXPECT_EQ(store::Trim(slot(1).RangeTo), "3000");
  EXPECT_EQ(m_doc.rangeCount, 4);

  m_prompter.answer(true);
  ASSERT_TRUE(staging().removeRow(3));
  ASSERT_EQ(staging().done(), std::nullopt) << m_ui.lastText();
  EXPECT_EQ(slotOf("B25"), 0);
  EXPECT_EQ(m_doc.rangeCount, 3);
}

// What a click on each cell of the grid opens: the designation one letter,
// from and to the field's display width (at least 20), a multiple-range row
// its dialog, a time's from and to nothing; view only and empty rows nothing.
TEST_F(Ranges, ACellClickOpensWhatTheCellAllows) {
  ranged();
  using Kind = RangeCellEdit::Kind;
  struct Case {
    const char* name;
    bool viewOnly;
    int row, column;
    Kind kind;
    int maxLength;
    std::string text;
  };
  const int codeRow = m_doc.rangeRows[1].slot == 1 ? 1 : 2;
  const int width = std::max(m_doc.definition.ReportFields[1].DisplayWidth, 20);
  const Case cases[] = {
      {"designation", false, codeRow, kRangeDesignation, Kind::Text, 1, "I"},
      {"from", false, codeRow, kRangeFrom, Kind::Text, width, "1000"},
      {"to", false, codeRow, kRangeTo, Kind::Text, width, "2000"},
      {"caption", false, codeRow, 0, Kind::SelectOnly, 0, ""},
      {"only box", false, codeRow, kRangeOnlyBox, Kind::OnlyBox, 0, ""},
      {"row without range", false, m_doc.rangeCount + 1, kRangeFrom, Kind::Ignored, 0, ""},
      {"no row", false, 0, kRangeFrom, Kind::Ignored, 0, ""},
      {"view only", true, codeRow, kRangeFrom, Kind::Ignored, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RangeCellEdit edit = RangeCellEditFor(m_doc, c.viewOnly, c.row, c.column);
    EXPECT_EQ(edit.kind, c.kind);
    EXPECT_EQ(edit.maxLength, c.maxLength);
    EXPECT_EQ(store::Trim(edit.text), c.text);
  }
  // A time's from and to are edited in the field property editor; its designation here.
  DesignDocument timed = m_doc;
  timed.definition.ReportFields[timed.rangeRows[codeRow].slot].Kind = "T";
  EXPECT_EQ(RangeCellEditFor(timed, false, codeRow, kRangeFrom).kind, Kind::SelectOnly);
  EXPECT_EQ(RangeCellEditFor(timed, false, codeRow, kRangeDesignation).kind, Kind::Text);
  DesignDocument multiple = m_doc;
  multiple.rangeRows[codeRow].multiple = true;
  EXPECT_EQ(RangeCellEditFor(multiple, false, codeRow, kRangeTo).kind, Kind::MultipleRanges);
  EXPECT_EQ(RangeCellEditFor(multiple, false, codeRow, kRangeDesignation).kind, Kind::Text);
}

// Removing or undoing on the model keeps the pseudo range flag with the rows
// and marks the report changed; view only removes nothing.
TEST_F(Ranges, TheModelsRemoveAndUndoCarryThePseudoRangeFlag) {
  field(1, "A01", 1);
  TFld& range = field(22, "B05", 0, 0);
  range.SortOrder = 9;
  range.RangeType = "I";
  range.RangeFrom = range.RangeTo = "JD";
  DesignModel& model = show(F::Cases);
  ASSERT_TRUE(model.flags().RespAttyRangeFlag);
  m_prompter.answer(false);
  EXPECT_FALSE(model.removeRange(1, m_prompter));
  EXPECT_FALSE(model.flags().DesignChanged);
  m_prompter.answer(true);
  // A row past the last is the last.
  ASSERT_TRUE(model.removeRange(7, m_prompter));
  EXPECT_EQ(model.rangeCount(), 0);
  EXPECT_FALSE(model.flags().RespAttyRangeFlag);
  EXPECT_TRUE(model.flags().DesignChanged);
  EXPECT_TRUE(model.flags().SaveEnabled);
  model.undoRanges(m_prompter);
  EXPECT_EQ(model.rangeCount(), 1);
  EXPECT_TRUE(model.flags().RespAttyRangeFlag);
  EXPECT_FALSE(model.document().rangeStage.pending);
  model.flags().DesignViewOnly = true;
  EXPECT_FALSE(model.removeRange(1, m_prompter));
  EXPECT_EQ(model.rangeCount(), 1);
}

// Ranges changes left pending when the designer closes: No undoes them, and
// the pseudo range flag follows the rows back as Undo Changes makes it.
TEST_F(Ranges, UndoingPendingChangesOnCloseRestoresThePseudoRangeFlag) {
  field(1, "A01", 1);
  TFld& range = field(22, "B05", 0, 0);
  range.SortOrder = 9;
  range.RangeType = "I";
  range.RangeFrom = range.RangeTo = "JD";
  DesignModel& model = show(F::Cases);
  m_prompter.answer(true);
  ASSERT_TRUE(model.removeRange(1, m_prompter));
  ASSERT_TRUE(model.document().rangeStage.pending);
  ASSERT_FALSE(model.flags().RespAttyRangeFlag);
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  ui.queueAnswer(platform::ui::Answer::No);
  ASSERT_TRUE(model.settlePendingEdits(m_prompter));
  EXPECT_EQ(model.rangeCount(), 1);
  EXPECT_TRUE(model.flags().RespAttyRangeFlag);
}

// Select as range only through the model: refused while edits are pending or
// in view only; once the editor saved the slot, the edit is committed.
TEST_F(Ranges, TheModelsSelectAsRangeOnlyRefusesPendingEditsAndCommits) {
  ranged();
  DesignModel& model = *m_model;
  model.highlight(entry("B25"));
  DesignDocument edited = model.document();
  model.flags().DesignViewOnly = true;
  EXPECT_FALSE(model.prepareRangeOnly(edited, false, m_prompter).has_value());
  model.flags().DesignViewOnly = false;
  DesignDocument staged = model.document();
  RangeStaging(staged, model.context(), m_prompter).setCell(1, kRangeTo, "3000");
  model.commit(staged);
  EXPECT_FALSE(model.prepareRangeOnly(edited, false, m_prompter).has_value());
  model.undoRanges(m_prompter);
  edited = model.document();
  const auto s = model.prepareRangeOnly(edited, false, m_prompter);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(model.rangeCount(), 2) << "the model is untouched until the edit is committed";
  model.finishRangeOnly(std::move(edited), *s, false, m_prompter);
  EXPECT_EQ(model.slot(*s).Code, "B25");
  EXPECT_TRUE(model.slot(*s).RangeOnly);
  EXPECT_TRUE(model.flags().DesignChanged);
  EXPECT_TRUE(model.flags().SaveEnabled);
}

}  // namespace
}  // namespace vexo::designer
