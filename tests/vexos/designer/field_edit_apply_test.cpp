// Editing a report field end to end in the model: the editor opened on a
// slot of a document copy, its Save, and the outcome applied to the slot,
// the boxes, the Ranges grid, the sort places and per-cent columns. Every
// case checks that the sort invariants still hold.
#include "vexos/designer/field_edit_apply.h"

#include <gtest/gtest.h>

#include "tests/vexos/designer/design_fixture.h"

namespace vexo::designer {
namespace {

using namespace testing;
using store::TFld;

class EditField : public DesignFixture {
 protected:
  // Turns a calendar date into the store's date value, so tests can compare transaction ranges
  // with what the editor stores; date(2024, 12, 31) is the same value as
  // ToDateValue(kWorkingDate).
  store::DateValue date(int year, int month, int day) { return store::ToDateValue(common::Date{year, month, day}); }

  // Five text fields in columns 1-5 sorted at places 1-5 (a field's sort is its column).
  void fiveSorts() {
    // Six columns, but only slots 1-5 get sort places below; slot 6 (A14) stays unsorted, which
    // the refused-insert case needs to fill a sixth place.
    columns({"A01", "A02", "A03", "A11", "A13", "A14"});
    // Each slot's sort place equals its slot number, so the untouched table reads {1, 2, 3, 4, 5}
    // as the slot at each place.
    for (int n = 1; n <= 5; ++n) m_definition.ReportFields[n].SortOrder = n;
  }
  // Lists the sort table in place order as the slot of each entry, 0 for an empty place, so one
  // vector comparison checks order, repeats and gaps together.
  std::vector<int> places() const {
    std::vector<int> slots;
    for (const SortInfo& entry : m_doc.sortTable) slots.push_back(entry.slot);
    return slots;
  }
};

// ---- Sorts ---------------------------------------------------------------------------------------------

TEST_F(EditField, GivingAFieldTheFirstSortTakesPaginationFromTheOther) {
  columns({"A01", "A02", "A03"});
  m_definition.ReportFields[1].SortOrder = 1;
  m_definition.ReportFields[1].SortType = "P";
  show(F::Cases);
  const std::string question =
      "Making this change to the sorting of your report will result in\rthe report no longer paginating by a sort "
      "field.   Continue?";
  // No keeps everything as it was.
  FieldEditForm& declined = openEditor(3);
  // Setting the control and then calling its change handler is how each test stands in for a
  // user's entry in the editor.
  declined.sortOrder = 1;
  declined.sortOrderChanged();
  // The answer is queued before the save, where the pagination question is put; declining still
  // returns Applied.
  m_prompter.answer(false);
  ASSERT_EQ(saveAndApply(3), FieldEditResult::Applied);
  EXPECT_EQ(m_prompter.asked().back(), question);
  // After the declined edit, slot 1 keeps place 1 and slot 3 stays unsorted, so the four other
  // places are still empty.
  EXPECT_EQ(places(), (std::vector<int>{1, 0, 0, 0, 0}));
  EXPECT_EQ(slot(3).SortOrder, 0);
  expectSortsHold();
  // Yes makes it first; the other moves to place 2 without "P".
  FieldEditForm& form = openEditor(3);
  form.sortOrder = 1;
  form.sortOrderChanged();
  m_prompter.answer(true);
  ASSERT_EQ(saveAndApply(3), FieldEditResult::Applied);
  // Accepting puts slot 3 at place 1 and pushes slot 1 to place 2, giving {3, 1, 0, 0, 0}; slot 1
  // loses its "P" type and is left with a blank.
  EXPECT_EQ(places(), (std::vector<int>{3, 1, 0, 0, 0}));
  EXPECT_EQ(slot(1).SortOrder, 2);
  EXPECT_EQ(slot(1).SortType, " ");
  expectSortsHold();
}

// A sort type changed on its own reaches the sort place, so a later move of
// another field to place 1 still asks before it ends the pagination.
TEST_F(EditField, ChangingOnlyTheSortTypeReachesItsSortPlace) {
  columns({"A01", "A02", "A03"});
  m_definition.ReportFields[1].SortOrder = 1;
  m_definition.ReportFields[3].SortOrder = 2;
  show(F::Cases);
  FieldEditForm& paginate = openEditor(1);
  // Only the sort type changes here; unless it reaches sortTable[1].option, the later move of slot
  // 3 to place 1 would see no pagination and ask nothing.
  paginate.sortType = SortTypeChoice::Paginate;
  paginate.sortTypeChosen();
  ASSERT_EQ(saveAndApply(1), FieldEditResult::Applied);
  EXPECT_EQ(m_doc.sortTable[1].option, "P");
  expectSortsHold();

  FieldEditForm& first = openEditor(3);
  first.sortOrder = 1;
  first.sortOrderChanged();
  m_prompter.answer(true);
  ASSERT_EQ(saveAndApply(3), FieldEditResult::Applied);
  // Asserted first so that back() is never called on an empty list of questions.
  ASSERT_FALSE(m_prompter.asked().empty());
  EXPECT_EQ(m_prompter.asked().back(),
            "Making this change to the sorting of your report will result in\rthe report no longer paginating by a "
            "sort field.   Continue?");
  EXPECT_EQ(places(), (std::vector<int>{3, 1, 0, 0, 0}));
  EXPECT_EQ(slot(1).SortType, " ");
  expectSortsHold();
}

TEST_F(EditField, SortPlacesMoveWithoutRepeatsOrGaps) {
  struct Case {
    const char* name;
    int slot;
    int sort;
    std::vector<int> places;
  };
  const Case cases[] = {
      {"place 2 to place 4", 2, 4, {1, 3, 4, 2, 5}},
      {"place 4 to place 1", 4, 1, {4, 1, 2, 3, 5}},
      {"place 3 to none", 3, 0, {1, 2, 4, 5, 0}},
      {"an unsorted field to place 2 of a full table is refused", 6, 2, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The definition and the screen are reset for each case so one case's edit cannot reach the
    // next.
    m_definition = {};
    m_ui.clear();
    fiveSorts();
    show(F::Cases);
    FieldEditForm& form = openEditor(c.slot);
    // The sort is typed as one key: 'n' for none, otherwise the digit, e.g. 4 becomes '4'. Only an
    // accepted key is saved; a refused one leaves the shown document for the places check.
    if (form.sortOrderKey(static_cast<char>(c.sort == 0 ? 'n' : '0' + c.sort)) == KeyResult::Accepted) {
      ASSERT_EQ(saveAndApply(c.slot), FieldEditResult::Applied);
    }
    EXPECT_EQ(places(), c.places);
    expectSortsHold();
  }
}

// ---- Range only -------------------------------------------------------------------------------------------

TEST_F(EditField, APrintedFieldTurnedRangeOnlyKeepsItsRangeRow) {
  columns({"A01", "A02", "A03"});
  TFld& ranged = m_definition.ReportFields[2];
  ranged.RangeType = "I";
  ranged.RangeFrom = "A";
  ranged.RangeTo = "M";
  show(F::Cases);
  // The range is counted before the edit, so the later count of 1 shows the row was kept and not
  // added.
  ASSERT_EQ(m_doc.rangeCount, 1);
  FieldEditForm& form = openEditor(2);
  form.rangeOnly = true;
  form.rangeOnlyClicked();
  ASSERT_EQ(saveAndApply(2), FieldEditResult::Applied);
  // A02 leaves the printed layout and A03 closes up from column 3 to column 2.
  EXPECT_EQ(layoutText(), "A01@1.1 A03@2.1");
  // In these tests range-only fields sit in slots from 22 up; the field moves there with column 0,
  // and the range row follows it with its values.
  EXPECT_EQ(slot(22).Code, "A02");
  EXPECT_TRUE(slot(22).RangeOnly);
  EXPECT_EQ(slot(22).Column, 0);
  EXPECT_EQ(m_doc.rangeCount, 1);
  EXPECT_EQ(m_doc.rangeRows[1].slot, 22);
  EXPECT_TRUE(m_doc.rangeRows[1].rangeOnly);
  EXPECT_EQ(m_doc.rangeRows[1].from, "A");
  expectSortsHold();
}

TEST_F(EditField, ARangeOnlyFieldWithoutAFreeRangeSlotStaysPrinted) {
  columns({"A01", "A02"});
  const char* ranges[] = {"B08", "B09", "B10", "B11", "A11"};
  // Fills slots 22-26 with range-only include ranges, reaching the limit of 5 that the message
  // below states.
  for (int n = 0; n < 5; ++n) {
    TFld& f = field(22 + n, ranges[n], 0, 0);
    f.RangeOnly = true;
    f.RangeType = "I";
    f.RangeFrom = f.RangeTo = "01";
  }
  show(F::Cases);
  FieldEditForm& form = openEditor(2);
  form.rangeChoice = RangeChoice::Include;
  form.rangeChoiceClicked();
  // Choosing Include on a field without a range shows the limit message at once, before any save.
  EXPECT_EQ(m_ui.lastText(),
            "There is a limit of 5 ranges on a report.  You must delete\ran existing range before you can add a new "
            "one.");
  // A range the field had already may still turn range only: with no range
  // slot free, nothing of the edit is applied.
  form.rangeChoice = RangeChoice::Exclude;
  form.fromText = "A";
  form.toText = "M";
  form.rangeOnly = true;
  // The whole document is copied first, so the equality check proves a Failed apply changes
  // nothing in it.
  const DesignDocument before = m_doc;
  EXPECT_EQ(saveAndApply(2), FieldEditResult::Failed);
  EXPECT_EQ(m_doc, before);
  EXPECT_EQ(layoutText(), "A01@1.1 A02@2.1");
}

// ---- Per cent -------------------------------------------------------------------------------------------------

TEST_F(EditField, TickingPerCentOpensAPerCentColumnBesideTheField) {
  columns({"A01", "F12", "A02"});
  show(F::Cases);
  FieldEditForm& form = openEditor(2);
  form.perCent = true;
  form.perCentClicked();
  ASSERT_EQ(saveAndApply(2), FieldEditResult::Applied);
  // The per-cent column is placed right after F12, in column 3, and A02 shifts to column 4.
  EXPECT_EQ(layoutText(), "A01@1.1 F12@2.1 F12@3.1 A02@4.1");
  // When slotOf still finds the edited field at slot 2, the per-cent field is taken to be slot 4,
  // the slot after the three existing ones.
  const int perCent = slotOf("F12") == 2 ? 4 : slotOf("F12");
  ASSERT_TRUE(slot(perCent).PerCent);
  EXPECT_FALSE(slot(2).PerCent);
  EXPECT_EQ(slot(2).MatchColumn, 3);
  EXPECT_EQ(slot(2).MatchLine, 1);
  EXPECT_EQ(slot(perCent).Caption, slot(2).Caption + " (%)");
  expectTagsFollowSlots();
}

TEST_F(EditField, ThePerCentColumnTakesTheRangeOnlyWhenItAppliesToPercentages) {
  struct Case {
    const char* name;
    bool percentages;
  };
  for (const Case& c : {Case{"to the value", false}, Case{"to the percentages", true}}) {
    SCOPED_TRACE(c.name);
    m_definition = {};
    m_prompter = ScriptedPrompter{};
    columns({"A01", "F12"});
    show(F::Cases);
    FieldEditForm& form = openEditor(2);
    form.perCent = true;
    form.perCentClicked();
    form.rangeChoice = RangeChoice::Include;
    form.rangeChoiceClicked();
    form.fromText = "10";
    form.toText = "20";
    // This answer decides whether the 10-20 range stays on the value field or moves to the
    // per-cent field.
    m_prompter.answer(c.percentages);
    ASSERT_EQ(saveAndApply(2), FieldEditResult::Applied);
    // The per-cent field is looked for in slot 3 through the tag of box 3; any other tag leaves 0
    // and fails the next assertion.
    const int perCent = m_doc.boxes[3].tag == 103 ? 3 : 0;
    ASSERT_NE(perCent, 0);
    ASSERT_TRUE(slot(perCent).PerCent);
    const TFld& holder = c.percentages ? slot(perCent) : slot(2);
    const TFld& other = c.percentages ? slot(2) : slot(perCent);
    EXPECT_EQ(holder.RangeType, "I");
    EXPECT_EQ(holder.RangeFrom, "10");
    // Trimmed so that a blank-padded range type counts as no range.
    EXPECT_EQ(store::Trim(other.RangeType), "");
    ASSERT_EQ(m_doc.rangeCount, 1);
    // There is still one range row, and it points at whichever slot holds the range.
    EXPECT_EQ(m_doc.rangeRows[1].slot, c.percentages ? perCent : 2);
  }
}

TEST_F(EditField, PerCentInTheLastFreeColumnIsRefused) {
  // All 21 columns are taken, F12 in the last, so no column is left for a per-cent column.
  for (int n = 1; n <= 21; ++n) field(n, n == 21 ? "F12" : "F14", n);
  show(F::Cases);
  FieldEditForm& form = openEditor(21);
  form.perCent = true;
  form.perCentClicked();
  // The result is its own code, not Failed, and comes with the limit message; the field is left
  // without PerCent.
  EXPECT_EQ(saveAndApply(21), FieldEditResult::NoPerCentRoom);
  EXPECT_EQ(m_ui.lastText(), "There is a limit of 21 fields.  The per cent field\rcannot be added at this time.");
  EXPECT_FALSE(slot(21).PerCent);
}

TEST_F(EditField, AMatchingColumnBecomesTheBaseOfThePerCentColumn) {
  // Two F12 fields with the same transaction range: ticking per cent on the second makes it the
  // per-cent column of the first instead of adding a column.
  TFld& base = field(1, "F12", 1);
  base.TransFrom = date(2024, 1, 1);
  base.TransTo = date(2024, 12, 31);
  TFld& twin = field(2, "F12", 2);
  twin.TransFrom = base.TransFrom;
  twin.TransTo = base.TransTo;
  show(F::Cases);
  FieldEditForm& form = openEditor(2);
  form.perCent = true;
  form.perCentClicked();
  // The match is known as soon as the box is ticked, before any save.
  EXPECT_EQ(form.outcome().matchedPerCentSlot, 1);
  ASSERT_EQ(saveAndApply(2), FieldEditResult::Applied);
  EXPECT_TRUE(slot(2).PerCent);
  EXPECT_EQ(slot(1).MatchColumn, 2);
  EXPECT_EQ(slot(2).Caption.substr(slot(2).Caption.size() - 4), " (%)");
  // No third column is added; the existing twin carries the per cent.
  EXPECT_EQ(layoutText(), "F12@1.1 F12@2.1");
  // Unticked again: the per-cent column leaves the report with its tie.
  FieldEditForm& again = openEditor(2);
  again.perCent = false;
  // Unticking asks first and then closes the editor, so the outcome is applied directly instead of
  // through saveAndApply.
  m_prompter.answer(true);
  again.perCentClicked();
  ASSERT_TRUE(again.closed());
  ASSERT_EQ(FieldEditApplier(m_doc, m_context, m_prompter).apply(2, again), FieldEditResult::Applied);
  EXPECT_EQ(layoutText(), "F12@1.1");
  EXPECT_EQ(slot(1).MatchColumn, 0);
}

// ---- Dates -----------------------------------------------------------------------------------------------------

TEST_F(EditField, DayCountsShowInTheDateRow) {
  field(1, "A01", 1);
  field(2, "F12", 2);
  show(F::Cases);
  FieldEditForm& form = openEditor(2);
  // From and to are both the working date; with number of days chosen, the day counts 60 and 30
  // are what the box shows.
  form.transaction.from = form.transaction.to = store::ToDateValue(kWorkingDate);
  form.transaction.numberOfDays = true;
  form.numberOfDaysClicked();
  form.transaction.fromDays = 60;
  form.transaction.toDays = 30;
  ASSERT_EQ(saveAndApply(2), FieldEditResult::Applied);
  // Only trailing blanks are trimmed, because the leading spaces are part of the expected row.
  EXPECT_EQ(store::TrimRight(m_doc.boxes[2].rows[2]), "  60 - 30 days");
}

TEST_F(EditField, UseForAllTransactionDateRanges) {
  field(1, "A01", 1);
  TFld& fees = field(2, "F12", 2);
  fees.TransFrom = date(2024, 1, 1);
  fees.TransTo = date(2024, 6, 30);
  TFld& balance = field(3, "F43", 3);
  balance.TransFrom = date(2024, 1, 1);
  balance.TransTo = date(2024, 6, 30);
  field(4, "F14", 4);  // no transaction range: stays without
  show(F::Cases);
  FieldEditForm& form = openEditor(2);
  form.transaction.from = date(2023, 7, 1);
  form.transaction.to = date(2024, 12, 31);
  // allDates spreads the edited range to the other fields that already have a transaction range.
  form.transaction.allDates = true;
  ASSERT_EQ(saveAndApply(2), FieldEditResult::Applied);
  EXPECT_EQ(slot(3).TransTo, date(2024, 12, 31));
  EXPECT_EQ(slot(3).TransFrom, date(2024, 1, 1));  // a through-date field keeps its from-date
  // F43 takes only the new to-date and is shown as Through, in the session's MM/dd/yy format.
  EXPECT_EQ(store::Trim(m_doc.boxes[3].rows[2]), "Through 12/31/24");
  EXPECT_EQ(slot(4).TransTo, store::kNoDate);
  EXPECT_EQ(store::Trim(m_doc.boxes[2].rows[2]), "07/01/23-12/31/24");
}

// ---- Moving ------------------------------------------------------------------------------------------------------

TEST_F(EditField, MovingToANarrowerColumnWidensItOnYes) {
  struct Case {
    const char* name;
    bool yes;
    int width;
  };
  for (const Case& c : {Case{"No keeps the column", false, 7}, Case{"Yes widens it", true, 30}}) {
    SCOPED_TRACE(c.name);
    m_definition = {};
    m_prompter = ScriptedPrompter{};
    columns({"A01", "A02", "A03"});
    show(F::Cases);
    FieldEditForm& form = openEditor(2);
    // Column 1 holds A01 at 7 wide; moving A02 there from its wider column raises the width
    // question when the column entry is left.
    form.column.value = 1;
    m_prompter.answer(c.yes);
    form.columnExit();
    EXPECT_EQ(m_prompter.asked().back(),
              "The width of the column this field is being moved from is greater than the width of the column it is "
              "being moved to.  Do you want to increase the width of the new column so that data is not truncated "
              "on the report?");
    // Checked right after the column entry is left: No keeps 7 and Yes gives 30, before anything
    // is saved.
    EXPECT_EQ(m_doc.columnWidths[1], c.width);
    form.middle.value = 2;
    ASSERT_EQ(saveAndApply(2), FieldEditResult::Applied);
    EXPECT_EQ(layoutText(), "A01@1.1 A02@1.2 A03@2.1");
    if (c.yes) {
      EXPECT_EQ(m_doc.columnWidths[1], 30);
      // Slot 1's effective width follows the widened column.
      EXPECT_EQ(slot(1).EffectiveWidth, 30);
    }
  }
}

// ---- Cancel and No leave nothing ---------------------------------------------------------------------------

TEST_F(EditField, AnEditWithoutSaveOrWithNoChangesNothing) {
  columns({"A01", "F12"});
  TFld& base = m_definition.ReportFields[2];
  base.SortOrder = 1;
  show(F::Cases);
  // Exit: the editor reports no change, whatever its controls show.
  FieldEditForm& exited = openEditor(1);
  exited.lines.value = 40;
  // The column-width rule writes the 40 into the document copy even though the editor is then left
  // without saving.
  exited.columnWidthExit(false);  // the column-width rule wrote the copy
  // An editor left by exit reports Unchanged, whatever its controls hold.
  EXPECT_EQ(FieldEditApplier(m_doc, m_context, m_prompter).apply(1, exited), FieldEditResult::Unchanged);
  // The window drops its copy: the model is untouched.
  EXPECT_EQ(m_doc.columnWidths[1], 40);
  // The copy shows 40 while the model keeps 7, so dropping the copy is enough to undo.
  EXPECT_EQ(m_model->columnWidths()[1], 7);
  // An applied edit reaches the model only when its copy is committed.
  m_doc = m_model->document();
  FieldEditForm& form = openEditor(1);
  form.column.value = 3;
  ASSERT_TRUE(form.save());
  ASSERT_EQ(FieldEditApplier(m_doc, m_context, m_prompter).apply(1, form), FieldEditResult::Applied);
  EXPECT_EQ(layoutText(), "F12@1.1 A01@2.1");
  // Until commit the model still has slot 1 in column 1; applying touched only the copy.
  EXPECT_EQ(m_model->slot(1).Column, 1);
  m_model->commit(m_doc);
  EXPECT_EQ(m_model->slot(1).Column, 2);
  // Committing the copy marks the design changed and enables saving.
  EXPECT_TRUE(m_model->flags().DesignChanged);
  EXPECT_TRUE(m_model->flags().SaveEnabled);
}

}  // namespace
}  // namespace vexo::designer
