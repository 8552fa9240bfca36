// Loading a definition into the design model: matching, widths, ranges,
// sorts, calculated fields, print mode, the Ranges tab's reload, and a
// definition that names a field the catalogue does not know.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/ui.h"
#include "tests/vexos/designer/designer_test_support.h"
#include "vexos/store/definition_writer.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using namespace testing;
using store::ReportFamily;
using store::TFld;
using F = ReportFamily;

// Each show() builds a new DesignModel over m_definition, so every test works from the definition
// as the helpers left it. m_ui and m_scoped capture what the designer shows.
class Loading : public ::testing::Test {
 protected:
  TFld& field(int slot, const std::string& code, int column, int line = 1, int width = 0) {
    TFld& f = m_definition.ReportFields[slot];
    f.Code = code;
    f.Column = column;
    f.Line = line;
    f.Width = width;
    return f;
  }

  // Replaces m_model on each call, so a second show in one test starts from m_definition again and
  // carries no flags or rows over. The hook counts each run preparation and records slot 1's
  // caption at that moment, so tests can check what the run saw.
  LoadResult show(F family, DesignUse use = DesignUse::Design, int type = -1) {
    DesignRequest request;
    request.family = family;
    request.transactionType = type;
    request.use = use;
    m_model = std::make_unique<DesignModel>(request, DesignEnvironment::FromSession(DemoSession()), m_definition,
                                            m_measure);
    return m_model->show({}, [this](DesignModel& model) {
      ++m_runsPrepared;
      m_captionsAtRun = model.slot(1).Caption;
    });
  }
  DesignModel& model() { return *m_model; }
  // Trims trailing blanks from row r of a column box so the expectations can leave out padding.
  std::string row(int box, int r) { return store::TrimRight(m_model->box(box).rows[static_cast<std::size_t>(r)]); }

  store::ReportDefinition m_definition;
  std::unique_ptr<DesignModel> m_model;
  // Six pixels per character, the figure the range-box rows below assume.
  FixedWidthMeasure m_measure{6};
  platform::ui::ScriptedUi m_ui;
  // Constructed after m_ui because members initialise in declaration order, so the scope always
  // holds a live ScriptedUi.
  platform::ui::ScopedUi m_scoped{m_ui};
  int m_runsPrepared = 0;
  std::string m_captionsAtRun;
};

// In the DocketCalendar family the client code A07 resolves to catalogue entry 6 with its caption,
// and F01 resolves to entry 281.
TEST_F(Loading, ClientAndCaseCodesAreCasesEntriesInEveryFamily) {
  field(1, "A07", 1, 1, 30);
  field(2, "F01", 2, 1, 8);
  ASSERT_EQ(show(F::DocketCalendar), LoadResult::Shown);
  EXPECT_EQ(model().slot(1).CatalogueIndex, 6);
  EXPECT_EQ(model().slot(1).Caption, "Client city");
  EXPECT_EQ(model().slot(2).CatalogueIndex, 281);
}

// Each case sets a stored width and checks the loaded Width and DisplayWidth. For example, F31
// stored at 492 becomes 60 in DocketCalendar, while G01 at 492 in Cases stays 492.
TEST_F(Loading, WidthsFollowTheCatalogue) {
  struct Case {
    const char* name;
    F family;
    const char* code;
    int stored;
    int width;
    int displayWidth;
  };
  const Case cases[] = {
      {"a date is 8 wide", F::Transactions, "F01", 10, 8, 10},
      {"a one-character text is 3 wide", F::Transactions, "A16", 1, 3, 1},
      {"no width takes the catalogue's", F::Cases, "A03", 0, 40, 20},
      {"a long docket description becomes 60", F::DocketCalendar, "F31", 492, 60, 20},
      {"a long note elsewhere stays", F::Cases, "G01", 492, 492, 20},
      {"a time is 8 wide", F::DocketCalendar, "F02", 5, 8, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so the previous case's slot 1 cannot leak into this one.
    m_definition = {};
    field(1, c.code, 1, 1, c.stored);
    ASSERT_EQ(show(c.family), LoadResult::Shown);
    EXPECT_EQ(model().slot(1).Width, c.width);
    EXPECT_EQ(model().slot(1).DisplayWidth, c.displayWidth);
  }
}

// A blank Kind is filled from the catalogue, and a Kind already stored, as "D" on slot 3, is kept.
TEST_F(Loading, KindsComeFromTheCatalogueWhenBlank) {
  field(1, "A01", 1);
  field(2, "A02", 2);
  field(3, "B25", 3).Kind = "D";
  ASSERT_EQ(show(F::Cases), LoadResult::Shown);
  EXPECT_EQ(model().slot(1).Kind, "C");
  EXPECT_EQ(model().slot(2).Kind, "a");
  EXPECT_EQ(model().slot(3).Kind, "D");
}

// Both shows load the same stored range. Design mode empties it and print mode keeps it, which the
// second show proves because it rebuilds from m_definition.
TEST_F(Loading, DesignModeDropsStaleRangeValuesThatPrintModeKeeps) {
  TFld& f = field(1, "A01", 1);
  f.RangeFrom = "OLD";
  f.RangeTo = "VALUES";
  ASSERT_EQ(show(F::Cases), LoadResult::Shown);
  EXPECT_EQ(model().slot(1).RangeFrom, "");
  EXPECT_EQ(model().slot(1).RangeTo, "");
  ASSERT_EQ(show(F::Cases, DesignUse::Print), LoadResult::Shown);
  EXPECT_EQ(model().slot(1).RangeFrom, "OLD");
  EXPECT_EQ(model().slot(1).RangeTo, "VALUES");
}

// B05 in slot 22 has no column, so it is range only. Its range row caption has a leading blank
// that the slot caption lacks, and its SortOrder of 9 puts nothing in the sort table.
TEST_F(Loading, TheResponsibleAttorneysPseudoRange) {
  field(1, "A01", 1);
  TFld& range = field(22, "B05", 0, 0);
  range.SortOrder = 9;
  range.RangeType = "I";
  range.RangeFrom = range.RangeTo = "JD";
  ASSERT_EQ(show(F::Cases), LoadResult::Shown);
  EXPECT_TRUE(model().flags().RespAttyRangeFlag);
  ASSERT_EQ(model().rangeCount(), 1);
  EXPECT_EQ(model().rangeRows()[1].caption, " Resp attorneys 1, 2 or 3");
  EXPECT_TRUE(model().rangeRows()[1].rangeOnly);
  EXPECT_EQ(model().slot(22).Caption, "Resp attorneys 1, 2 or 3");
  // A pseudo range sorts nothing.
  for (const SortInfo& place : model().sortTable()) EXPECT_EQ(place.slot, 0);
}

// Four ranged slots but only three range rows, because the X search on F31 gets no row. Row 3 is
// the multiple range from slot 22.
TEST_F(Loading, RangesShowInTheGridAndTheBox) {
  TFld& date = field(1, "F01", 1, 1, 8);
  date.RangeType = "I";
  date.RangeFrom = "440101";
  date.RangeTo = "441231";
  TFld& time = field(2, "F02", 2, 1, 8);
  time.RangeType = "E";
  time.RangeFrom = "0900";
  time.RangeTo = "1730";
  TFld& search = field(3, "F31", 3, 1, 40);
  search.RangeType = "X";
  search.RangeFrom = "HEARING";
  search.RangeTo = "COURT";
  TFld& multiple = field(22, "F10", 0, 0);
  multiple.RangeType = "I";
  multiple.MultiRange = true;
  multiple.RangeFrom = multiple.RangeTo = "HR";
  ASSERT_EQ(show(F::DocketCalendar), LoadResult::Shown);
  // Search terms are no range row.
  ASSERT_EQ(model().rangeCount(), 3);
  EXPECT_EQ(model().rangeRows()[1], (RangeRow{" Date", "I", "01/01/24", "12/31/24", false, 1, false}));
  EXPECT_EQ(model().rangeRows()[2], (RangeRow{" Time", "E", " 9:00 AM", " 5:30 PM", false, 2, false}));
  EXPECT_EQ(model().rangeRows()[3], (RangeRow{" Item code 1", "I", "HR", "HR", true, 22, true}));
  // Beside its icon the range takes two rows (six pixels a character here).
  EXPECT_EQ(row(1, 4), " I  01/01/24");
  EXPECT_EQ(row(1, 5), " to 12/31/24");
  EXPECT_EQ(row(3, 4), "   HEARING <or>");
  EXPECT_EQ(row(3, 5), "    COURT");
}

// A "Y" range on the case notes field shows as a line of text in row 4 of its box, not as limits.
TEST_F(Loading, CaseNotesShowAsCasesWith) {
  field(1, "B01", 1);
  TFld& notes = field(2, "H01", 2);
  notes.RangeType = "Y";
  ASSERT_EQ(show(F::Cases), LoadResult::Shown);
  EXPECT_EQ(row(2, 4), "   (Incl. cases with)");
}

// sortTable is indexed by sort place. Fees, with SortOrder 1, takes place 1 and carries its type
// "P". Client, with SortOrder 2, takes place 2. The per-cent column, also SortOrder 1, takes no
// place and leaves place 3 empty.
TEST_F(Loading, SortsFillTheirPlacesExceptPerCentColumns) {
  TFld& client = field(1, "A01", 1);
  client.SortOrder = 2;
  client.SortType = "S";
  TFld& fees = field(2, "F12", 2);
  fees.SortOrder = 1;
  fees.SortType = "P";
  TFld& perCent = field(3, "F12", 3);
  perCent.PerCent = true;
  perCent.SortOrder = 1;
  ASSERT_EQ(show(F::Cases), LoadResult::Shown);
  EXPECT_EQ(model().sortTable()[1], (SortInfo{2, "P"}));
  EXPECT_EQ(model().sortTable()[2], (SortInfo{1, "S"}));
  EXPECT_EQ(model().sortTable()[3], SortInfo{});
  // A per-cent column's caption is the catalogue caption followed by " (%)".
  EXPECT_EQ(model().slot(3).Caption, "Actual fee $ (%)");
}

TEST_F(Loading, HiddenComponentsHideTheirColumns) {
  field(1, "A01", 1);
  field(2, "F12", 2);
  field(3, "F14", 3);
  // The calculated column lands in slot 4. The expectations below show it as dividing slot 2 by
  // slot 3, with slot 2's column hidden and shown as a per cent.
  store::AddCalculatedColumn(m_definition, 4, 4, "Ratio", "02N03Y", 5, 10).ResultFormat = 1;
  ASSERT_EQ(show(F::Cases), LoadResult::Shown);
  EXPECT_FALSE(model().slot(2).ColumnVisible);
  EXPECT_TRUE(model().slot(3).ColumnVisible);
  EXPECT_EQ(row(4, 2), " Divide 2 by 3");
  EXPECT_EQ(row(4, 3), " Show as %");
  // Label index 0 is column 1. The hidden column's label says so and keeps its slot number, and
  // label 11 is past the last column, so it is not visible.
  const auto labels = model().columnNumberLabels(11);
  EXPECT_EQ(labels[0].text, "1");
  EXPECT_EQ(labels[1].text, "2 (hidden)");
  EXPECT_EQ(labels[1].slot, 2);
  EXPECT_FALSE(labels[11].visible);
  EXPECT_EQ(model().calcFieldNames(), std::vector<std::string>{"Ratio"});
  // Calculated field 1 is entry 1 in the calculated-field list, and the model expects the next
  // calculated column at 5.
  EXPECT_EQ(model().definition().CalcFields[1].ComboIndex, 1);
  EXPECT_EQ(model().calcColumn(), 5);
}

TEST_F(Loading, OldCasesDefinitionsTakeTheirColumnsWidestField) {
  field(1, "A01", 1, 1);
  field(2, "A03", 1, 2);
  field(3, "A07", 2, 1);
  ASSERT_EQ(show(F::Cases), LoadResult::Shown);
  EXPECT_EQ(model().slot(1).EffectiveWidth, 40);
  EXPECT_EQ(model().slot(2).EffectiveWidth, 40);
  EXPECT_EQ(model().slot(3).EffectiveWidth, 30);
  EXPECT_EQ(model().reportWidth(), 40 + 1 + 30);
  EXPECT_EQ(model().reportWidthText(), "Report Width: 71");
}

// With no fields, Transactions still shows box 1 with tag 101 and hides box 2, and the report
// width reads 0.
TEST_F(Loading, AnEmptyReportShowsOneEmptyColumn) {
  ASSERT_EQ(show(F::Transactions, DesignUse::Design, 1), LoadResult::Shown);
  EXPECT_TRUE(model().box(1).visible);
  EXPECT_EQ(model().box(1).tag, 101);
  EXPECT_FALSE(model().box(2).visible);
  EXPECT_EQ(model().reportWidthText(), "Report Width: 0");
}

// Z42 is unknown, so loading stops with FieldNotFound in both uses. The single plain message
// appends the code after "c", and no box, range, sort, run preparation or change to the definition
// follows.
TEST_F(Loading, AFieldTheCatalogueDoesNotKnowShowsNothing) {
  TFld& client = field(1, "A01", 1);
  client.SortOrder = 1;
  client.RangeType = "I";
  client.RangeFrom = client.RangeTo = "A";
  field(2, "Z42", 2);
  for (DesignUse use : {DesignUse::Design, DesignUse::Print}) {
    // Cleared for each use so the single-message check counts only this dispatch.
    m_ui.clear();
    EXPECT_EQ(show(F::Cases, use), LoadResult::FieldNotFound);
    ASSERT_EQ(m_ui.shown().size(), 1u);
    EXPECT_EQ(m_ui.shown()[0].kind, platform::ui::Kind::Plain);
    EXPECT_EQ(m_ui.lastText(), "Field name not found.  Field code is cZ42");
    for (int s = 1; s <= kColumnBoxes; ++s) EXPECT_FALSE(model().box(s).visible) << "slot " << s;
    EXPECT_EQ(model().rangeCount(), 0);
    EXPECT_EQ(model().sortTable()[1], SortInfo{});
    EXPECT_EQ(m_runsPrepared, 0);
    EXPECT_EQ(model().definition(), m_definition);
  }
}

// In print mode the hook runs once, after captions are fitted, so it sees "Client last name".
// Print mode builds no range rows and leaves range text out of the boxes.
TEST_F(Loading, PrintModeFitsCaptionsThenPreparesTheRun) {
  field(1, "A03", 1);
  TFld& ranged = field(22, "A11", 0, 0);
  ranged.RangeType = "I";
  ranged.RangeFrom = ranged.RangeTo = "01";
  ASSERT_EQ(show(F::Cases, DesignUse::Print), LoadResult::Shown);
  EXPECT_EQ(m_runsPrepared, 1);
  EXPECT_EQ(m_captionsAtRun, "Client last name");
  EXPECT_EQ(model().slot(22).Caption, "Office code");
  EXPECT_EQ(model().rangeCount(), 0);
  EXPECT_EQ(row(1, 4), "");
}

// reloadRanges rebuilds the range rows from the definition, undoing the edited "from", but leaves
// box rows and slot captions as edited and clears the reload flag.
TEST_F(Loading, UndoChangesRebuildsOnlyTheRanges) {
  TFld& client = field(1, "A01", 1);
  client.RangeType = "I";
  client.RangeFrom = "A";
  client.RangeTo = "M";
  ASSERT_EQ(show(F::Cases), LoadResult::Shown);
  model().rangeRows()[1].from = "EDITED";
  model().box(1).rows[0] = "touched";
  model().slot(1).Caption = "kept";
  model().reloadRanges();
  EXPECT_EQ(model().rangeCount(), 1);
  EXPECT_EQ(model().rangeRows()[1].from, "A");
  EXPECT_EQ(model().box(1).rows[0], "touched");
  EXPECT_EQ(model().slot(1).Caption, "kept");
  EXPECT_FALSE(model().flags().RangeGridReload);
}

// ---- The flags of a dispatch -------------------------------------------------------------------

TEST(DesignFlags, EveryDispatchStartsFromItsRequest) {
  // ForRequest maps each use to its own mode flag. DesignChanged starts true only when save is
  // enabled, and the cancel, saved, exit-confirmed and close-guard flags always start false.
  struct Case {
    DesignUse use;
    bool saveEnabled;
    bool print, stacker, viewOnly, changed;
  };
  const Case cases[] = {
      {DesignUse::Design, false, false, false, false, false},
      {DesignUse::Design, true, false, false, false, true},
      {DesignUse::ViewOnly, false, false, false, true, false},
      {DesignUse::Print, false, true, false, false, false},
      {DesignUse::Stacker, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    DesignRequest request;
    request.use = c.use;
    request.saveEnabled = c.saveEnabled;
    const DesignFlags flags = DesignFlags::ForRequest(request);
    EXPECT_EQ(flags.DesignPrintMode, c.print);
    EXPECT_EQ(flags.StackerRun, c.stacker);
    EXPECT_EQ(flags.DesignViewOnly, c.viewOnly);
    EXPECT_EQ(flags.DesignChanged, c.changed);
    EXPECT_EQ(flags.SaveEnabled, c.saveEnabled);
    EXPECT_FALSE(flags.PrintCancelled);
    EXPECT_FALSE(flags.DesignSaved);
    EXPECT_FALSE(flags.DesignExitConfirmed);
    EXPECT_FALSE(flags.CloseGuard);
  }
}

// The second dispatch is a new model whose flags come from its request, so the cancelled state set
// by hand on the first does not survive.
TEST_F(Loading, APrintThatFailedLeavesNothingForTheNextDispatch) {
  field(1, "A01", 1);
  ASSERT_EQ(show(F::Cases, DesignUse::Print), LoadResult::Shown);
  model().flags().DesignPrintMode = false;
  model().flags().PrintCancelled = true;
  ASSERT_EQ(show(F::Cases, DesignUse::Print), LoadResult::Shown);
  EXPECT_TRUE(model().flags().DesignPrintMode);
  EXPECT_FALSE(model().flags().PrintCancelled);
}

// ---- Leaving -----------------------------------------------------------------------------------------

TEST_F(Loading, ExitAsksOnlyWhenSomethingWouldBeLost) {
  // exitRequested asks only when save is enabled, a calculated field was saved or edits are
  // pending. Yes closes and clears DesignChanged. No on an enabled save keeps the window open and
  // changed. No with pending ranges keeps it open without marking it changed.
  field(1, "A01", 1);
  struct Case {
    const char* name;
    bool saveEnabled, calcFieldSaved, pendingEdits;
    platform::ui::Answer answer;
    bool asked, closes, changedAfter;
  };
  using A = platform::ui::Answer;
  const Case cases[] = {
      {"nothing changed", false, false, false, A::Yes, false, true, false},
      {"a copy, left", true, false, false, A::Yes, true, true, false},
      {"a copy, kept open", true, false, false, A::No, true, false, true},
      {"a calculated field was saved", false, true, false, A::Yes, true, true, false},
      {"ranges pending", false, false, true, A::No, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.clear();
    DesignRequest request;
    request.family = F::Cases;
    request.saveEnabled = c.saveEnabled;
    DesignModel m(request, DesignEnvironment::FromSession(DemoSession()), m_definition, m_measure);
    ASSERT_EQ(m.show(), LoadResult::Shown);
    m_ui.queueAnswer(c.answer);
    EXPECT_EQ(m.exitRequested(c.calcFieldSaved, c.pendingEdits), c.closes);
    EXPECT_EQ(!m_ui.shown().empty(), c.asked);
    if (c.asked) {
      EXPECT_EQ(m_ui.lastText(), "Exit without saving changes?");
    }
    EXPECT_EQ(m.flags().DesignChanged, c.changedAfter);
  }
}

// With save enabled but nothing marked changed, close needs no prompt. After markChanged, No keeps
// the window and the change, and Yes closes and clears it. CloseGuard refuses exactly one close
// without a message and resets itself.
TEST_F(Loading, TheCloseBoxAsksWhileSaveIsEnabled) {
  field(1, "A01", 1);
  ASSERT_EQ(show(F::Cases), LoadResult::Shown);
  EXPECT_TRUE(model().closeRequested());
  EXPECT_TRUE(m_ui.shown().empty());
  model().markChanged();
  m_ui.queueAnswer(platform::ui::Answer::No);
  EXPECT_FALSE(model().closeRequested());
  EXPECT_TRUE(model().flags().DesignChanged);
  m_ui.queueAnswer(platform::ui::Answer::Yes);
  EXPECT_TRUE(model().closeRequested());
  EXPECT_FALSE(model().flags().DesignChanged);
  // Save refusing its own close: one close refused, silently.
  model().flags().CloseGuard = true;
  m_ui.clear();
  EXPECT_FALSE(model().closeRequested());
  EXPECT_FALSE(model().flags().CloseGuard);
  EXPECT_TRUE(m_ui.shown().empty());
}

}  // namespace
}  // namespace vexo::designer
