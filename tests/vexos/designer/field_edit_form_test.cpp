// The field property editor without its window: its set-up per family, the
// control rules (sort order and type, range keys, number of days, date
// lists, advanced date options, rows, columns and widths) and Save's checks
// and storage forms; and the time conversions it shares with the designer.
#include "vexos/designer/field_edit_form.h"

#include <gtest/gtest.h>

#include "common/file_date.h"
#include "tests/vexos/designer/design_fixture.h"
#include "vexos/designer/time_text.h"
#include "vexos/store/range_text.h"

namespace vexo::designer {
namespace {

using namespace testing;
using store::TFld;

// Fixture for the field editor tests, adding date helpers on top of the designer fixture that
// builds the report definition, the document and the scripted UI, dialogs and prompter.
class Editor : public DesignFixture {
 protected:
  // Builds the store's date value from a calendar date, so expectations can be written as year,
  // month and day.
  store::DateValue date(int year, int month, int day) { return store::ToDateValue(common::Date{year, month, day}); }
  // The working date that day counts are measured back from; the number-of-days test offsets it by
  // whole days.
  store::DateValue workingDate() { return store::ToDateValue(kWorkingDate); }
};

// ---- Set-up ---------------------------------------------------------------------------------------

TEST_F(Editor, SetUpFollowsTheFamilyAndTheField) {
  // One row per field: the code placed in the report, the family and type passed to show, and the
  // editor state expected once it opens on that field.
  struct Case {
    const char* name;
    F family;
    int type;
    const char* code;
    bool sortPanel, sortTypeVisible, transactionShown, searchShown, perCentVisible, columnWidthMode;
    // Caption of the middle spin: "row" where the column-width mode is off for the case, "width"
    // where it is on.
    const char* middleCaption;
    bool rangePanel;
    RangeInput input;
  };
  // The rows show that the same family can differ by field: the amount F12 hides the sort type and
  // shows the per-cent box, Z99 disables both sort and range panels, and F06 under Transactions
  // shows the search panel instead of a range.
  const Case cases[] = {
      {"cases client code", F::Cases, -1, "A01", true, true, false, false, false, true, "row", true, RangeInput::Text},
      {"cases amount", F::Cases, -1, "F12", true, false, true, false, true, false, "row", true, RangeInput::Text},
      {"cases count", F::Cases, -1, "Z99", false, true, false, false, false, true, "row", false, RangeInput::Text},
      {"cases date", F::Cases, -1, "B25", true, true, false, false, false, true, "row", true, RangeInput::Date},
      {"transaction date", F::Transactions, 1, "F01", true, true, false, false, false, false, "width", true,
       RangeInput::Date},
      {"transaction description", F::Transactions, 1, "F06", false, false, false, true, false, false, "width", false,
       RangeInput::Text},
      {"docket time", F::DocketCalendar, -1, "F02", true, true, false, false, false, false, "width", true,
       RangeInput::Time},
  };
  // Each case rebuilds the definition from empty, so only the one field of that case exists.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_definition = {};
    // The third argument is the field's column, which the editor must show as its column value.
    field(1, c.code, 1);
    show(c.family, c.type);
    FieldEditForm& form = openEditor(1);
    EXPECT_EQ(form.sortPanelEnabled, c.sortPanel);
    EXPECT_EQ(form.sortTypeVisible, c.sortTypeVisible);
    EXPECT_EQ(form.transaction.shown, c.transactionShown);
    EXPECT_EQ(form.searchShown, c.searchShown);
    EXPECT_EQ(form.perCentVisible, c.perCentVisible);
    EXPECT_EQ(form.columnWidthMode, c.columnWidthMode);
    EXPECT_EQ(form.middle.caption, c.middleCaption);
    EXPECT_EQ(form.rangePanelEnabled, c.rangePanel);
    EXPECT_EQ(form.rangeInput, c.input);
    EXPECT_EQ(form.column.value, 1);
    // No message may be shown while the editor sets itself up; on failure the last shown text is
    // printed.
    EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  }
}

// A revenue allocation field shows billing and work panels as well as the transaction panel, which
// is relabelled for payments.
TEST_F(Editor, ARevenueAllocationFieldShowsItsOwnPanelsAndDates) {
  TFld& f = field(1, "X01", 1);
  // Only the billing from-date is set; the billing and work to-dates stay blank.
  f.BillFrom = date(2024, 1, 1);
  show(F::RevenueAllocation, 1);
  FieldEditForm& form = openEditor(1);
  EXPECT_TRUE(form.transaction.shown);
  EXPECT_EQ(form.transaction.caption, "    Payment Dates");
  EXPECT_TRUE(form.billing.shown);
  EXPECT_TRUE(form.work.shown);
  EXPECT_EQ(form.billing.from, date(2024, 1, 1));
  // A blank to-date shows 12/31/2079 in the panel's own picker.
  EXPECT_EQ(form.billing.to, date(2079, 12, 31));
  // The work panel shows a blank to-date the same way as the billing panel.
  EXPECT_EQ(form.work.to, date(2079, 12, 31));
}

// ---- Sort order and type ------------------------------------------------------------------------------

TEST_F(Editor, SortOrderRules) {
  // Field 1 gets A01 and field 2 gets A02, in columns 1 and 2.
  columns({"A01", "A02"});
  show(F::Cases);
  FieldEditForm& form = openEditor(1);
  // Paginate needs place 1.
  form.sortOrder = 3;
  form.sortOrderChanged();
  form.sortType = SortTypeChoice::Paginate;
  form.sortTypeChosen();
  EXPECT_EQ(m_ui.lastText(), "Pagination is only allowed with the primary (#1) sort field.");
  EXPECT_EQ(form.sortType, SortTypeChoice::DontSubtotal);
  // "n" is none: the sort type cleared and disabled.
  EXPECT_EQ(form.sortOrderKey('n'), KeyResult::Accepted);
  EXPECT_EQ(form.sortOrder, 0);
  EXPECT_EQ(form.sortType, SortTypeChoice::None);
  EXPECT_FALSE(form.sortTypeEnabled);
  // Only 1 to 5 and "n" are sort places, so 7 beeps; backspace also beeps rather than clearing the
  // place.
  EXPECT_EQ(form.sortOrderKey('7'), KeyResult::Beep);
  EXPECT_EQ(form.sortOrderKey('\b'), KeyResult::Beep);
  // A sort type without a sort order.
  form.sortType = SortTypeChoice::Subtotal;
  form.sortTypeChosen();
  EXPECT_EQ(m_ui.lastText(), "Please indicate a sort order of 1 to 5 before\rselecting a sort type.");
  EXPECT_EQ(form.sortType, SortTypeChoice::DontSubtotal);
  // takeFocusRequest hands over the focus the form asked for; the test reads it to check where the
  // form sends the user.
  EXPECT_EQ(form.takeFocusRequest(), EditorFocus::SortOrder);
  // Leaving place 1 gives up pagination.
  form.sortOrder = 1;
  form.sortOrderChanged();
  form.sortType = SortTypeChoice::Paginate;
  form.sortTypeChosen();
  form.sortOrder = 2;
  form.sortOrderChanged();
  EXPECT_EQ(m_ui.lastText(),
            "You have made a change that no longer allows you to paginate\rby this sort field.  'Paginate' will be "
            "de-selected.");
  EXPECT_EQ(form.sortType, SortTypeChoice::None);
}

// Fields 1 to 5 hold sort places 1 to 5 and field 6 has none, so the report already has the five
// sorts the message allows.
TEST_F(Editor, AFullSortTableRefusesASixthSort) {
  columns({"A01", "A02", "A03", "A11", "A13", "A14"});
  for (int n = 1; n <= 5; ++n) m_definition.ReportFields[n].SortOrder = n;
  show(F::Cases);
  FieldEditForm& form = openEditor(6);
  const std::string message =
      "There is a limit of 5 sorts on a report.  You must delete an existing sort before you can add a new one.";
  // The key is dropped, not beeped, and the message is shown; the field keeps sort order 0.
  EXPECT_EQ(form.sortOrderKey('2'), KeyResult::Dropped);
  EXPECT_EQ(m_ui.lastText(), message);
  EXPECT_EQ(form.sortOrder, 0);
  // Opening the drop-down on a full table offers only "none" and sends focus to Exit.
  form.sortOrderDropDown();
  EXPECT_TRUE(form.sortOrderOnlyNone);
  EXPECT_EQ(form.takeFocusRequest(), EditorFocus::Exit);
  // A sorted field may still move between places.
  FieldEditForm& sorted = openEditor(2);
  EXPECT_EQ(sorted.sortOrderKey('4'), KeyResult::Accepted);
}

// ---- Range keys -----------------------------------------------------------------------------------------

TEST_F(Editor, RangeKeys) {
  // Each case types one key into a range edit of a single field and checks the key's result, the
  // message shown and what the other edit holds afterwards.
  struct Case {
    const char* name;
    F family;
    int type;
    const char* code;
    char key;
    KeyResult result;
    const char* message;  // "" none
    const char* other;    // the other edit afterwards
  };
  const std::string addresses =
      "Allowable options are:\r\r    C (Client Address)\r    S (Substitute Address)\r    A (Additional Addresses)\r "
      "   H (Hidden Addresses)";
  // Fields with fixed choices upper-case an allowed letter and copy it into the other end
  // (Filled); any other letter is dropped with a message listing the choices.
  const Case cases[] = {
      {"an address type fills both ends", F::Cases, -1, "T01", 'c', KeyResult::Filled, "", "C"},
      {"an address type refuses another letter", F::Cases, -1, "T01", 'X', KeyResult::Dropped, addresses.c_str(), ""},
      {"yes or no", F::Cases, -1, "A16", 'y', KeyResult::Filled, "", "Y"},
      {"yes or no refuses others", F::Cases, -1, "A16", 'q', KeyResult::Dropped, "Only Y (Yes) or N (No) allowed", ""},
      {"direct or indirect", F::Transactions, 0, "F09", 'i', KeyResult::Filled, "", "I"},
      {"debit or credit", F::Transactions, 3, "F09", 'x', KeyResult::Dropped, "Only D (Debits) or C (Credits) allowed",
       ""},
      {"numbers", F::Cases, -1, "F12", '7', KeyResult::Accepted, "", ""},
      {"numbers refuse letters", F::Cases, -1, "F12", 'a', KeyResult::Dropped, "Range must be numeric for this field.",
       ""},
      {"a blank always passes", F::Cases, -1, "F12", ' ', KeyResult::Accepted, "", ""},
      {"a text takes anything", F::Cases, -1, "A02", '%', KeyResult::Accepted, "", ""},
  };
  // Cases with no message expect an empty last text, so the UI is cleared for each case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_definition = {};
    m_ui.clear();
    field(1, c.code, 1);
    show(c.family, c.type);
    FieldEditForm& form = openEditor(1);
    // The first argument picks the from edit; toText is then the other end, which a Filled key
    // copies into.
    EXPECT_EQ(form.rangeKey(true, c.key), c.result);
    EXPECT_EQ(m_ui.lastText(), c.message);
    EXPECT_EQ(form.toText, c.other);
  }
}

// ---- Dates ---------------------------------------------------------------------------------------------

TEST_F(Editor, NumberOfDaysCountsBackFromTheWorkingDate) {
  // The from-date is 30 days before the working date and the to-date 5 days after it.
  TFld& f = field(1, "F12", 1);
  f.TransFrom = workingDate() - 30;
  f.TransTo = workingDate() + 5;
  show(F::Cases);
  FieldEditForm& form = openEditor(1);
  // Switching to number of days turns each date into days back from the working date; the to-date
  // lies after it, so it counts as 0, and the all-dates choice is hidden.
  form.transaction.numberOfDays = true;
  form.numberOfDaysClicked();
  EXPECT_EQ(form.transaction.fromDays, 30);
  EXPECT_EQ(form.transaction.toDays, 0);  // a date after the working date
  EXPECT_FALSE(form.transaction.allDatesVisible);
  // Switching back turns counts into dates: 30 gives the working date less 30, but the to-date
  // becomes the working date itself, since its 5 days ahead were lost as 0.
  form.transaction.numberOfDays = false;
  form.numberOfDaysClicked();
  EXPECT_EQ(form.transaction.from, workingDate() - 30);
  EXPECT_EQ(form.transaction.to, workingDate());
  // Saved as day counts: both dates 1.0.
  form.transaction.numberOfDays = true;
  form.numberOfDaysClicked();
  // Saved in day-count form, both dates hold the store's day-count marker while the from count
  // keeps 30, and the save reports a change.
  ASSERT_TRUE(form.save());
  EXPECT_EQ(form.record().TransFrom, store::kDayCountMarker);
  EXPECT_EQ(form.record().TransTo, store::kDayCountMarker);
  EXPECT_EQ(form.record().TransFromDays, 30);
  EXPECT_TRUE(form.outcome().changed);
}

// Each list entry packs a from-date and a to-date as MM/DD/YY pairs; the field's own dates are Jan
// 1 to Dec 31 2024.
TEST_F(Editor, DateListsWrapAndGrowOnce) {
  field(1, "F12", 1).TransFrom = date(2024, 1, 1);
  // field returns the field inside the fixture's definition, so the to-date can also be set
  // through ReportFields.
  m_definition.ReportFields[1].TransTo = date(2024, 12, 31);
  m_definition.TDatesList = {"01/01/2401/31/24", "02/01/2402/29/24"};
  show(F::Cases);
  FieldEditForm& form = openEditor(1);
  ASSERT_EQ(form.transaction.listPosition, 0);
  // Step +1 loads the February entry from the list into both pickers.
  form.dateListStep(DatePanel::Transaction, +1);
  EXPECT_EQ(form.transaction.from, date(2024, 2, 1));
  // Stepping past the last entry wraps to the first, which restores both its dates.
  form.dateListStep(DatePanel::Transaction, +1);  // past the last: the first again
  EXPECT_EQ(form.transaction.from, date(2024, 1, 1));
  EXPECT_EQ(form.transaction.to, date(2024, 1, 31));
  // Stepping back from the first entry wraps to the last.
  form.dateListStep(DatePanel::Transaction, -1);  // before the first: the last
  EXPECT_EQ(form.transaction.to, date(2024, 2, 29));
  // New dates not in the list are added when the panel is left; leaving twice must add them once,
  // at the end of the document's list.
  form.transaction.from = date(2024, 3, 1);
  form.transaction.to = date(2024, 3, 31);
  form.datePanelExit(DatePanel::Transaction);
  form.datePanelExit(DatePanel::Transaction);
  EXPECT_EQ(m_doc.definition.TDatesList,
            (std::vector<std::string>{"01/01/2401/31/24", "02/01/2402/29/24", "03/01/2403/31/24"}));
}

// Moving the from-date after the to-date makes Save fail.
TEST_F(Editor, DatesOutOfOrderAreRefused) {
  TFld& f = field(1, "F12", 1);
  f.TransFrom = date(2024, 1, 1);
  f.TransTo = date(2024, 12, 31);
  show(F::Cases);
  FieldEditForm& form = openEditor(1);
  form.transaction.from = date(2025, 1, 1);
  EXPECT_FALSE(form.save());
  EXPECT_EQ(m_ui.lastText(), "Dates out of order!");
  // The refused Save asks for focus on the transaction from-date and keeps the editor open.
  EXPECT_EQ(form.takeFocusRequest(), EditorFocus::TransactionFrom);
  EXPECT_FALSE(form.closed());
}

// ---- Advanced date options -----------------------------------------------------------------------------

TEST_F(Editor, DateGroupingLettersRoundTrip) {
  // Grouping codes come in four groups of three (1-3, 11-13, 21-23, 31-33), each with its own
  // letter, and each letter maps back to its code.
  struct Case {
    int code;
    const char* letter;
  };
  const Case cases[] = {{1, "M"}, {2, "Q"}, {3, "Y"}, {11, "m"}, {12, "q"}, {13, "y"},
                        {21, "o"}, {22, "u"}, {23, "e"}, {31, "n"}, {32, "a"}, {33, "r"}};
  for (const Case& c : cases) {
    EXPECT_EQ(DateGroupingLetter(c.code), c.letter);
    EXPECT_EQ(DateGroupingCode(c.letter), c.code);
  }
  // A letter outside the table gives code 0, and code 0 gives a blank.
  EXPECT_EQ(DateGroupingCode("S"), 0);
  EXPECT_EQ(DateGroupingLetter(0), " ");
}

// Field 1 holds sort place 1, which advanced date options require; field 2 is an ordinary amount.
TEST_F(Editor, AdvancedDateOptions) {
  field(1, "F01", 1).SortOrder = 1;
  field(2, "F12", 2);
  show(F::Transactions, 1);
  FieldEditForm& form = openEditor(1);
  ASSERT_TRUE(form.advDateEnabled);
  // Paginate, month and hide detail store "n".
  form.sortType = SortTypeChoice::Paginate;
  form.sortTypeChosen();
  // The scripted dialog picks month grouping with detail hidden and saves, which turns grouping
  // on.
  m_dialogs.onDateOptions = [](DateOptionsForm& d) {
    d.period = DatePeriod::Month;
    d.hideDetail = true;
    d.save();
  };
  form.advancedDateOptions();
  EXPECT_EQ(form.advancedDateCaption(), "Advanced &Date Options (on)");
  ASSERT_TRUE(form.save());
  // Paginate with month grouping and hidden detail is stored as the single letter "n".
  EXPECT_EQ(form.record().SortType, "n");
  // The letter "u" read back: quarter, detail shown, paginated.
  m_definition.ReportFields[1].SortType = "u";
  m_definition.ReportFields[1].DateGrouped = true;
  show(F::Transactions, 1);
  FieldEditForm& grouped = openEditor(1);
  EXPECT_EQ(grouped.advancedDateCaption(), "Advanced &Date Options (on)");
  EXPECT_EQ(grouped.sortType, SortTypeChoice::Paginate);
  DateOptionsForm seen;
  // The hook copies the dialog's state without calling save, so the dialog counts as cancelled.
  m_dialogs.onDateOptions = [&seen](DateOptionsForm& d) { seen = d; };  // closed without Save
  grouped.advancedDateOptions();
  EXPECT_EQ(seen.period, DatePeriod::Quarter);
  EXPECT_FALSE(seen.hideDetail);
  // Cancelled: grouping off even though it was on.
  EXPECT_EQ(grouped.advancedDateCaption(), "Advanced &Date Options (off)");
  ASSERT_TRUE(grouped.save());
  // With grouping off the sort type is stored as the plain paginate letter "P".
  EXPECT_EQ(grouped.record().SortType, "P");
}

// Field 2 is grouped and sorted, while field 1, which the editor opens on, has no sort order.
TEST_F(Editor, AdvancedDateOptionsNeedASortAndOneField) {
  field(1, "F01", 1);
  TFld& billing = field(2, "F02", 2);
  billing.SortOrder = 1;
  billing.DateGrouped = true;
  billing.SortType = "M";
  show(F::Transactions, 1);
  FieldEditForm& form = openEditor(1);
  // Another field already grouped blocks the options for this one.
  form.advancedDateOptions();
  EXPECT_EQ(m_ui.lastText(), "Advanced date options may only be applied to one field on your report.");
  // The grouping is cleared in the document after the editor opened; the next press sees it and
  // stops at the missing sort order instead.
  m_doc.definition.ReportFields[2].DateGrouped = false;
  form.advancedDateOptions();
  EXPECT_EQ(m_ui.lastText(), "You must first select a sort order for this field before you set advanced date options.");
  // Neither refusal opens the options dialog.
  EXPECT_EQ(m_dialogs.shown, 0);
}

// ---- Rows, columns and column widths ----------------------------------------------------------------------

TEST_F(Editor, RowRules) {
  // Each case moves field 1 into column 2, row 2, under field 2, and checks the message and the
  // row the editor keeps.
  struct Case {
    const char* name;
    const char* code;
    const char* inColumn2;
    bool addlCcas;
    const char* message;
    int row;
  };
  // A text may go under a text, but not under an amount or delinquent notes; an amount may not
  // leave row 1; and additional coordinating attorneys on any field hold the whole report to one
  // row.
  const Case cases[] = {
      {"a text under a text", "A01", "A02", false, "", 2},
      {"under an amount", "A01", "F12", false, "You may not move a field beneath a financial field.", 1},
      {"under delinquent notes", "A01", "G01", false, "You may not move a field beneath Delinquent account notes.", 1},
      {"an amount stays on row 1", "F12", "A02", false, "Financial fields must appear in the first row of the report.",
       1},
      {"additional attorneys keep one row", "A01", "A02", true,
       "This report takes advantage of the additional coordinating attorneys feature. As such, the report may only "
       "have one row.",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_definition = {};
    m_ui.clear();
    field(1, c.code, 1);
    // Only the additional-attorneys case sets UseAddlCcas, and it sets it on the field in column
    // 2, not on the one being moved.
    field(2, c.inColumn2, 2).UseAddlCcas = c.addlCcas;
    show(F::Cases);
    FieldEditForm& form = openEditor(1);
    form.column.value = 2;
    form.middle.value = 2;
    // A refused row change puts the row back to 1.
    form.rowChanged();
    EXPECT_EQ(m_ui.lastText(), c.message);
    EXPECT_EQ(form.middle.value, c.row);
  }
}

TEST_F(Editor, ColumnWidthRules) {
  field(1, "A01", 1);  // code, 7 wide
  field(2, "A02", 1, 2);
  field(3, "F12", 2);  // amount, 12 wide
  show(F::Cases);
  FieldEditForm& form = openEditor(1);
  ASSERT_TRUE(form.columnWidthMode);
  EXPECT_EQ(form.columnLabel, "col 1");
  // At most 8, never below the widest amount of the column.
  form.lines.value = 5;
  EXPECT_FALSE(form.columnWidthExit(false));
  EXPECT_EQ(m_ui.lastText(), "The minimum allowable width for this column is 8.");
  EXPECT_EQ(form.lines.value, 8);
  // An accepted width is written to the document's width for column 1, to the other field of the
  // column and to the edited record.
  form.lines.value = 25;
  EXPECT_TRUE(form.columnWidthExit(false));
  EXPECT_EQ(m_doc.columnWidths[1], 25);
  EXPECT_EQ(m_doc.definition.ReportFields[2].EffectiveWidth, 25);
  EXPECT_EQ(form.record().EffectiveWidth, 25);
  // Restore default width: the widest field of the column.
  form.restoreDefaultWidth();
  EXPECT_EQ(form.lines.value, 30);
  // A middle spin outside its limits is refused on leaving it.
  form.middle.value = 12;
  EXPECT_FALSE(form.middleSpinExit(false));
  EXPECT_EQ(m_ui.lastText(), "12 not allowed.");
  EXPECT_TRUE(form.middleSpinExit(true));
}

// ---- Save -------------------------------------------------------------------------------------------------

TEST_F(Editor, SaveChecksTheRange) {
  // Each case sets a range on one field and checks whether Save passes and which message it shows.
  struct Case {
    const char* name;
    const char* code;
    RangeChoice choice;
    const char* from;
    const char* to;
    const char* message;
  };
  // F07 is compared right-aligned: as plain text "5" sorts after "120", but padded to eight
  // characters "       5" sorts before "     120", so the range is in order.
  const Case cases[] = {
      {"a code needs an upper limit", "A01", RangeChoice::Include, "A", "", "Please specify an upper limit to your range."},
      {"texts in order", "A02", RangeChoice::Exclude, "M", "B", "Range parameters out of order!"},
      {"numbers are numbers", "F12", RangeChoice::Include, "1x", "9", "Range must be numeric."},
      {"numbers in order", "F12", RangeChoice::Include, "90", "10", "Range parameters out of order!"},
      {"invoice numbers compare right-aligned", "F07", RangeChoice::Include, "5", "120", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_definition = {};
    m_ui.clear();
    field(1, c.code, 1);
    // F07 belongs to Transactions with type 1; the other codes are Cases fields.
    show(std::string(c.code) == "F07" ? F::Transactions : F::Cases, std::string(c.code) == "F07" ? 1 : -1);
    FieldEditForm& form = openEditor(1);
    form.rangeChoice = c.choice;
    form.rangeChoiceClicked();
    form.fromText = c.from;
    form.toText = c.to;
    // Save succeeds exactly when no message is expected.
    EXPECT_EQ(form.save(), std::string(c.message).empty());
    EXPECT_EQ(m_ui.lastText(), c.message);
    // F07's bounds are stored padded on the left to eight characters.
    if (std::string(c.code) == "F07") {
      EXPECT_EQ(form.record().RangeFrom, "       5");
      EXPECT_EQ(form.record().RangeTo, "     120");
    }
  }
}

TEST_F(Editor, PerCentRangesAndTheQuestion) {
  TFld& pc = field(1, "F12", 2);
  pc.PerCent = true;
  TFld& base = field(2, "F12", 1);
  base.MatchColumn = 2;
  base.MatchLine = 1;
  field(3, "F14", 3);
  show(F::Cases);
  FieldEditForm& column = openEditor(1);
  ASSERT_TRUE(column.perCentVisible);
  column.rangeChoice = RangeChoice::Include;
  column.rangeChoiceClicked();
  column.fromText = "5";
  column.toText = "250";
  // 250 lies outside 0 to 100, so the per-cent range is refused.
  EXPECT_FALSE(column.save());
  EXPECT_EQ(m_ui.lastText(), "Per cent range values must fall between 0.00 and 100.00");
  // With the range on the per-cent column, its base may not range.
  m_doc.definition.ReportFields[1].RangeType = "I";
  m_doc.definition.ReportFields[1].RangeFrom = "5";
  m_doc.definition.ReportFields[1].RangeTo = "50";
  FieldEditForm& dollars = openEditor(2);
  dollars.rangeChoice = RangeChoice::Include;
  dollars.rangeChoiceClicked();
  EXPECT_EQ(m_ui.lastText(), "You may not range on a field when a range already exists\ron its matching per cent field.");
  EXPECT_EQ(dollars.rangeChoice, RangeChoice::None);
  // A new per-cent range of 10 to 20 asks whether it applies to percentages.
  FieldEditForm& amount = openEditor(3);
  amount.perCent = true;
  amount.perCentClicked();
  amount.rangeChoice = RangeChoice::Include;
  amount.rangeChoiceClicked();
  amount.fromText = "10";
  amount.toText = "20";
  // The prompter answers yes, so the outcome records that the range applies to percentages.
  m_prompter.answer(true);
  ASSERT_TRUE(amount.save());
  EXPECT_EQ(m_prompter.asked().back(),
            "Apply this range control to percentages of total?\r\r(If you select NO this range will apply to the "
            "Billable fee $ value.)");
  EXPECT_TRUE(amount.outcome().rangeAppliesToPercentages);
}

// Two search terms are stored as a range of type "X": the first in RangeFrom, the second in
// RangeTo.
TEST_F(Editor, SearchTermsAreStoredInTheProcessorsForm) {
  struct Case {
    const char* name;
    bool orChosen;
    const char* rangeFrom;
  };
  // "and" stores the first term padded to 18 characters followed by "+ ", 20 in all; "or" pads it
  // to 20 with no plus.
  const Case cases[] = {{"and", false, "smith             + "}, {"or", true, "smith               "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_definition = {};
    field(1, "F06", 1);
    field(2, "F12", 2);
    show(F::Transactions, 1);
    FieldEditForm& form = openEditor(1);
    ASSERT_TRUE(form.searchShown);
    form.term1 = "smith";
    form.term2 = "jones";
    form.andOrClicked(c.orChosen);
    ASSERT_TRUE(form.save());
    EXPECT_EQ(form.record().RangeFrom, c.rangeFrom);
    EXPECT_EQ(form.record().RangeTo, "jones");
    EXPECT_EQ(form.record().RangeType, "X");
    EXPECT_TRUE(form.outcome().searchChanged);
    EXPECT_TRUE(form.outcome().changed);
  }
  // A single stored term shows "or"; a second term joined by "and" later
  // is stored with the plus.
  m_definition = {};
  TFld& stored = field(1, "F06", 1);
  stored.RangeType = "X";
  stored.RangeFrom = store::SearchRangeFrom("smith", false);
  field(2, "F12", 2);
  show(F::Transactions, 1);
  FieldEditForm& later = openEditor(1);
  EXPECT_FALSE(later.joinedByAnd);
  EXPECT_EQ(later.term1, "smith");
  // Choosing "and" and adding a second term stores both, as the store's own reader confirms.
  later.andOrClicked(false);
  later.term2 = "jones";
  ASSERT_TRUE(later.save());
  EXPECT_TRUE(store::SearchTermsOf(later.record().RangeFrom, later.record().RangeTo).both);
}

// Field 1 is F21 and field 2, the edited one, is X01, on a revenue allocation report.
TEST_F(Editor, APaymentFieldWithAWorkRangeCarriesItsLetter) {
  field(1, "F21", 1);
  field(2, "X01", 2);
  show(F::RevenueAllocation, 1);
  FieldEditForm& form = openEditor(2);
  // Giving the work panel dates makes Save store a date-range letter.
  form.work.from = date(2024, 1, 1);
  form.work.to = date(2024, 6, 30);
  ASSERT_TRUE(form.save());
  // RangeTo holds the letter after 18 blanks, followed by a blank; with no letter yet used in the
  // document the field gets "a", which is then marked used in the document's letter set.
  EXPECT_EQ(form.record().RangeTo, std::string(18, ' ') + "a ");
  EXPECT_EQ(form.record().DateRangeLetter, "a");
  EXPECT_TRUE(m_doc.definition.DateRangeLetters.isUsed('a'));
}

// After a "Y" to "Y" range, each yes-or-no code keeps its own display width.
TEST_F(Editor, SavedDisplayWidths) {
  struct Case {
    const char* code;
    int displayWidth;
  };
  const Case cases[] = {{"A17", 1}, {"A18", 3}, {"A11", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    m_definition = {};
    field(1, c.code, 1);
    show(F::Cases);
    FieldEditForm& form = openEditor(1);
    form.rangeChoice = RangeChoice::Include;
    form.rangeChoiceClicked();
    form.fromText = form.toText = "Y";
    ASSERT_TRUE(form.save());
    EXPECT_EQ(form.record().DisplayWidth, c.displayWidth);
  }
}

// A Cases date range is stored as six-character text for each end.
TEST_F(Editor, DateAndTimeRangesAreStoredAtEverySave) {
  field(1, "B25", 1);
  show(F::Cases);
  FieldEditForm& form = openEditor(1);
  form.rangeChoice = RangeChoice::Include;
  form.rangeChoiceClicked();
  form.fromDate = date(2024, 2, 1);
  form.toDate = date(2024, 2, 29);
  ASSERT_TRUE(form.save());
  EXPECT_EQ(form.record().RangeFrom, "440201");
  EXPECT_EQ(form.record().RangeTo, "440229");
  // Shown again on the stored range, a Save without a change is a change.
  m_doc.definition.ReportFields[1] = form.record();
  FieldEditForm& again = openEditor(1);
  EXPECT_EQ(again.rangeChoice, RangeChoice::Include);
  EXPECT_EQ(again.fromDate, date(2024, 2, 1));
  // Saving with no edits still reports a change, since date and time ranges are stored again at
  // every Save.
  ASSERT_TRUE(again.save());
  EXPECT_TRUE(again.outcome().changed);

  // A docket calendar time range: shown as 12-hour text, stored as 24-hour HHMM, so 2:15 PM
  // becomes "1415".
  m_definition = {};
  field(1, "F02", 1);
  show(F::DocketCalendar);
  FieldEditForm& time = openEditor(1);
  time.rangeChoice = RangeChoice::Include;
  time.rangeChoiceClicked();
  time.fromText = "8:30 AM";
  time.toText = "2:15 PM";
  ASSERT_TRUE(time.save());
  EXPECT_EQ(time.record().RangeFrom, "0830");
  EXPECT_EQ(time.record().RangeTo, "1415");
}

// Field 2 is the address field T01, sorted first with stored type "2"; its sort type cannot be
// edited.
TEST_F(Editor, CancellingTheAddressSortLeavesTheFieldUnsorted) {
  columns({"A01", "T01"});
  m_definition.ReportFields[2].SortOrder = 1;
  m_definition.ReportFields[2].SortType = "2";
  show(F::Cases);
  FieldEditForm& form = openEditor(2);
  EXPECT_FALSE(form.sortTypeEnabled);
  // The scripted address dialog answers with the last entry of AddressSortChoices, which cancels
  // the address sort.
  m_dialogs.addressChoice = static_cast<int>(AddressSortChoices().size()) - 1;
  ASSERT_TRUE(form.save());
  // Cancelling clears the sort order to 0 and the sort type to a blank, and reports a sort change.
  EXPECT_EQ(form.record().SortOrder, 0);
  EXPECT_EQ(form.record().SortType, " ");
  EXPECT_TRUE(form.outcome().sortChanged);
}

// ---- Time conversions ---------------------------------------------------------------------------------------

TEST(TimeText, FileTimesAndDisplayTimes) {
  struct Case {
    const char* file;
    const char* display;
  };
  // Midnight shows as 0:00 AM, not 12:00 AM, and 12:00 is PM.
  const Case cases[] = {{"0000", "0:00 AM"}, {"0830", "8:30 AM"}, {"1200", "12:00 PM"},
                        {"1415", "2:15 PM"}, {"2359", "11:59 PM"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string shown = FileTimeToDisplay(c.file);
    EXPECT_EQ(shown.size(), 8u);
    EXPECT_EQ(store::Trim(shown), c.display);
    EXPECT_EQ(DisplayTimeToFile(shown), c.file);
  }
  // A blank file time shows as empty text, and empty text is stored as four blanks.
  EXPECT_EQ(FileTimeToDisplay("    "), "");
  EXPECT_EQ(DisplayTimeToFile(""), "    ");
  // A 24-hour display time without AM or PM is accepted; an hour of 24, minutes of 75 or an hour
  // above 12 with PM give no value.
  EXPECT_EQ(DisplayTimeToFile("14:30"), "1430");
  EXPECT_EQ(DisplayTimeToFile("24:00"), std::nullopt);
  EXPECT_EQ(DisplayTimeToFile("9:75"), std::nullopt);
  EXPECT_EQ(DisplayTimeToFile("13:00 PM"), std::nullopt);
  // The scoped UI catches the message shown for a file time that is not digits, which also gives
  // empty text.
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  EXPECT_EQ(FileTimeToDisplay("xx30"), "");
  EXPECT_EQ(ui.lastText(), "Unable to translate time value.");
}

}  // namespace
}  // namespace vexo::designer
