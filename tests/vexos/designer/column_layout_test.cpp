// The column layout editor's model: placing catalogue entries, the
// duplicate rule, stacking and opening columns, moving across the layout,
// removing fields with their per-cent columns, calculated-field references
// that follow their columns, and the report width.
#include "vexos/designer/column_layout.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/vexos/designer/design_fixture.h"
#include "vexos/store/definition_reader.h"
#include "vexos/store/definition_writer.h"

namespace vexo::designer {
namespace {

using namespace testing;
using store::TFld;

class Layout : public DesignFixture {};

// ---- Placing ------------------------------------------------------------------------------------

TEST_F(Layout, GetFieldPlacesTheEntryInTheFirstVisibleEmptyBox) {
  columns({"A01", "A02"});
  show(F::Cases);
  // The second argument says the entry is on the catalogue page in front; with false the call is
  // refused, as GetFieldRefusals shows.
  const auto placed = layout().getField(entry("A03"), true);
  ASSERT_EQ(placed, 3);
  const TFld& f = slot(3);
  EXPECT_EQ(f.Code, "A03");
  EXPECT_EQ(f.Column, 3);
  EXPECT_EQ(f.Line, 1);
  // Kind, widths, invoice status and caption all come from the catalogue entry for A03;
  // EffectiveWidth starts equal to Width.
  EXPECT_EQ(f.Kind, "a");
  EXPECT_EQ(f.Width, 40);
  EXPECT_EQ(f.DisplayWidth, 20);
  EXPECT_EQ(f.EffectiveWidth, 40);
  EXPECT_EQ(f.InvoiceStatus, 3);
  EXPECT_TRUE(f.ColumnVisible);
  EXPECT_EQ(f.Caption, "Client last name");
  // The next empty column waits beside it.
  EXPECT_TRUE(m_doc.boxes[4].visible);
  // Tag 104 is 101 plus the highest column in use, 3, the same rule expectTheNextEmptyColumnWaits
  // checks.
  EXPECT_EQ(m_doc.boxes[4].tag, 104);
  // No message of any kind may be shown on success; the streamed text names the last one if there
  // was one.
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
}

TEST_F(Layout, GetFieldRefusals) {
  struct Case {
    const char* name;
    int fields;          // printed fields already on the report
    bool hideNextBox;    // the free slot's box is not revealed
    bool entryInFront;
    const char* message;
  };
  const Case cases[] = {
      {"every slot in use", 21, false, true,
       "This report has reached its maximum of 21 fields.\rYou may not add another field at this time."},
      {"the free box is not revealed", 20, true, true,
       "This report has reached its maximum of 21 fields.\rYou may not add another field at this time."},
      {"the entry is not on the page in front", 2, false, false, "There is no field selected."},
  };
  // Each refusal must return nullopt, show its message, and leave the whole document equal to the
  // snapshot.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_definition = {};
    m_ui.clear();
    // Slots 1 through fields each hold F12 in a column of their own; cases reports allow repeated
    // F codes, so the duplicate rule never refuses these.
    for (int n = 1; n <= c.fields; ++n) field(n, "F12", n);  // cases may repeat F codes
    show(F::Cases);
    // With 20 fields slot 21 is the only free one; hiding its box still gives the full-report
    // message, since only a shown box can take the field.
    if (c.hideNextBox) m_doc.boxes[21].visible = false;
    // The snapshot is taken after show(), so the comparison covers everything a refusal might
    // touch.
    const DesignDocument before = m_doc;
    EXPECT_EQ(layout().getField(entry("A01"), c.entryInFront), std::nullopt);
    EXPECT_EQ(m_ui.lastText(), c.message);
    EXPECT_EQ(m_doc, before);
  }
}

TEST_F(Layout, TheDuplicateRule) {
  struct Case {
    const char* name;
    F family;
    int type;
    const char* onReport;
    int sortOrder;  // of the field on the report
    const char* placed;
    bool refused;
  };
  const Case cases[] = {
      {"a client code twice", F::Cases, -1, "A01", 0, "A01", true},
      {"cases repeat F codes", F::Cases, -1, "F12", 0, "F12", false},
      {"cases repeat X codes", F::Cases, -1, "X58", 0, "X58", false},
      {"revenue allocation repeats F1 codes", F::RevenueAllocation, 1, "F12", 0, "F12", false},
      {"revenue allocation repeats X0 codes", F::RevenueAllocation, 1, "X01", 0, "X01", false},
      {"revenue allocation keeps F2 codes single", F::RevenueAllocation, 1, "F21", 0, "F21", true},
      {"transactions keep amounts single", F::Transactions, 1, "F12", 0, "F12", true},
      {"the responsible attorneys pseudo range does not count", F::Cases, -1, "B05", 9, "B05", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_definition = {};
    m_ui.clear();
    field(1, "A02", 1);
    TFld& other = c.sortOrder == 9 ? field(22, c.onReport, 0, 0) : field(2, c.onReport, 2);
    other.SortOrder = c.sortOrder;
    if (c.sortOrder == 9) other.RangeType = "I", other.RangeFrom = other.RangeTo = "JD";
    show(c.family, c.type);
    const int box = c.sortOrder == 9 ? 2 : 3;
    // dropField returns true when the field is placed and false when the duplicate rule refuses
    // it.
    EXPECT_EQ(layout().dropField(box, entry(c.placed)), !c.refused);
    if (c.refused) {
      // In every refused case slot 2 holds the field already on the report, so its caption names
      // the duplicate.
      EXPECT_EQ(m_ui.lastText(), "The field " + slot(2).Caption + " has already been included\ron this report and "
                                                                   "may not be duplicated.");
      EXPECT_EQ(m_ui.shown().back().kind, platform::ui::Kind::Error);
    } else {
      EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
    }
  }
}

TEST_F(Layout, PlacingTakesKindWidthsAndDefaultRangeFromTheCatalogue) {
  struct Case {
    const char* name;
    F family;
    const char* code;
    int width, displayWidth;
    const char* kind;
    const char* rangeFrom;
    const char* rangeTo;
  };
  const Case cases[] = {
      {"a date ranges from 1981 to the working date", F::Cases, "B25", 8, 8, "D", "010101", "441231"},
      {"a one-character code is 3 wide", F::Cases, "A16", 3, 1, "C", "", ""},
      {"a long text shows 20 of its range", F::Cases, "A03", 40, 20, "a", "", ""},
      {"a long docket description is 60 wide", F::DocketCalendar, "F31", 60, 20, "a", "", ""},
      {"a numeric amount", F::Transactions, "F12", 15, 15, "N", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_definition = {};
    // Transactions reports are shown with type 1, the other families here with -1.
    show(c.family, c.family == F::Transactions ? 1 : -1);
    // Dropped into box 1 of an empty report, so slot 1 holds the result.
    ASSERT_TRUE(layout().dropField(1, entry(c.code)));
    const TFld& f = slot(1);
    EXPECT_EQ(f.Width, c.width);
    EXPECT_EQ(f.DisplayWidth, c.displayWidth);
    EXPECT_EQ(f.EffectiveWidth, c.width);
    EXPECT_EQ(f.Kind, c.kind);
    EXPECT_EQ(f.RangeFrom, c.rangeFrom);
    EXPECT_EQ(f.RangeTo, c.rangeTo);
  }
}

TEST_F(Layout, ACaseManagerFieldKeepsItsDescriptionFileAndFieldCode) {
  show(F::CaseManager);
  // Falls back to -1 when the code is not found, which fails the ASSERT_GE before anything is
  // dropped.
  const int matter = m_model->catalogue().findCaseManagerField("00103").value_or(-1);
  ASSERT_GE(matter, 303);
  ASSERT_TRUE(layout().dropField(1, matter));
  // The five-character code 00103 is expected to split into file code 001 and field code 03.
  EXPECT_EQ(slot(1).CmFileCode, "001");
  EXPECT_EQ(slot(1).CmFieldCode, "03");
  EXPECT_FALSE(slot(1).RightAligned);
  EXPECT_EQ(slot(1).Width, 30);
}

// ---- Stacking, opening and moving columns --------------------------------------------------------

TEST_F(Layout, PlacingOnLineOneOfAColumnAsksWhetherToOpenANewColumn) {
  // The question names the requested column, 3; No stacks the field at its top, Yes opens a new
  // column there.
  const std::string question =
      "Place this field to the left of column 3? (Create a new column)\r\r(Selecting NO will insert this field at "
      "the top of column 3).";
  struct Case {
    const char* name;
    bool yes;
    const char* layout;
  };
  const Case cases[] = {
      {"No stacks it on top", false, "A01@1.1 A02@2.1 B01@3.1 A03@3.2 A11@4.1 A13@5.1 A14@6.1"},
      {"Yes shifts columns 3-6 right", true, "A01@1.1 A02@2.1 B01@3.1 A03@4.1 A11@5.1 A13@6.1 A14@7.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_definition = {};
    columns({"A01", "A02", "A03", "A11", "A13", "A14"});
    show(F::Cases);
    // B01 first lands in box 7, beside the six columns, before it is moved.
    ASSERT_TRUE(layout().dropField(7, entry("B01")));
    TFld edited = slot(7);
    edited.Column = 3;
    edited.Line = 1;
    m_prompter.answer(c.yes);
    ASSERT_TRUE(layout().insertFieldIntoColumn(7, false, &edited));
    ASSERT_FALSE(m_prompter.asked().empty());
    EXPECT_EQ(m_prompter.asked().back(), question);
    EXPECT_EQ(layoutText(), c.layout);
    EXPECT_EQ(edited.Column, 3);
    EXPECT_EQ(edited.Line, 1);
    // After the stack or the shift, every box's tag must still agree with its slot's place.
    expectTagsFollowSlots();
  }
}

TEST_F(Layout, NoQuestionWhereTheColumnCannotBeStacked) {
  struct Case {
    const char* name;
    const char* inColumn3;  // line 1 of the requested column
    const char* placed;
    const char* layout;
  };
  const Case cases[] = {
      {"an amount under it", "F12", "B01", "A01@1.1 A02@2.1 B01@3.1 F12@4.1 A14@5.1"},
      {"delinquent notes under it", "G01", "B01", "A01@1.1 A02@2.1 B01@3.1 G01@4.1 A14@5.1"},
      {"an amount placed", "A03", "X58", "A01@1.1 A02@2.1 X58@3.1 A03@4.1 A14@5.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_definition = {};
    // A fresh prompter, so asked() holds only questions raised by this case.
    m_prompter = ScriptedPrompter{};
    columns({"A01", "A02", c.inColumn3, "A14"});
    show(F::Cases);
    ASSERT_TRUE(layout().dropField(5, entry(c.placed)));
    TFld edited = slot(5);
    edited.Column = 3;
    ASSERT_TRUE(layout().insertFieldIntoColumn(5, false, &edited));
    // These cases must open a new column 3 and push the rest right without asking, unlike
    // PlacingOnLineOneOfAColumnAsksWhetherToOpenANewColumn.
    EXPECT_TRUE(m_prompter.asked().empty());
    EXPECT_EQ(layoutText(), c.layout);
  }
}

TEST_F(Layout, MovesAcrossTheLayout) {
  struct Case {
    const char* name;
    F family;
    int slot;
    int column, line;
    const char* layout;
    int endColumn, endLine;
  };
  const Case cases[] = {
      {"a column beyond the last opens the next", F::Cases, 2, 12, 1, "A01@1.1 A03@2.1 A11@3.1 A13@4.1 A02@5.1", 5,
       1},
      {"under another field", F::Cases, 4, 2, 2, "A01@1.1 A02@2.1 A11@2.2 A03@3.1 A13@4.1", 2, 2},
      {"a line below the last of a column closes up", F::Cases, 1, 3, 3, "A02@1.1 A03@2.1 A01@2.2 A11@3.1 A13@4.1",
       2, 2},
      {"transactions always open a column", F::Transactions, 5, 1, 1, "F12@1.1 A01@2.1 A02@3.1 A03@4.1 A11@5.1", 1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_definition = {};
    // Cases use five A columns; transactions put F12 in column 5 instead, the field the last case
    // moves to column 1.
    columns({"A01", "A02", "A03", "A11", c.family == F::Cases ? "A13" : "F12"});
    show(c.family, c.family == F::Transactions ? 1 : -1);
    TFld edited = slot(c.slot);
    edited.Column = c.column;
    edited.Line = c.line;
    ASSERT_TRUE(layout().insertFieldIntoColumn(c.slot, false, &edited));
    EXPECT_TRUE(m_prompter.asked().empty());
    EXPECT_EQ(layoutText(), c.layout);
    // edited ends holding where the field was placed, not where it was asked to go.
    EXPECT_EQ(edited.Column, c.endColumn);
    EXPECT_EQ(edited.Line, c.endLine);
    expectTagsFollowSlots();
  }
}

TEST_F(Layout, ANewFieldAskingForAColumnFarBeyondTakesTheNext) {
  columns({"A01", "A02", "A03", "A11", "A13"});
  show(F::Cases);
  // B01 takes slot 6 beside the five columns before it is moved.
  ASSERT_TRUE(layout().dropField(6, entry("B01")));
  TFld edited = slot(6);
  edited.Column = 12;
  // Column 12 is past the end, so the field takes column 6, the one after the highest.
  ASSERT_TRUE(layout().insertFieldIntoColumn(6, false, &edited));
  EXPECT_EQ(edited.Column, 6);
  EXPECT_EQ(layoutText(), "A01@1.1 A02@2.1 A03@3.1 A11@4.1 A13@5.1 B01@6.1");
}

// ---- Removing --------------------------------------------------------------------------------------

TEST_F(Layout, RemovingAColumnClosesTheGapAndCalculatedReferencesFollow) {
  columns({"A01", "A02", "F12", "F14", "F16"});
  // A calculated field at column 6 whose components 03Y05Y refer to columns 3 and 5, F12 and F16.
  store::AddCalculatedColumn(m_definition, 6, 6, "Sum", "03Y05Y", 1, 10);
  show(F::Cases);
  const int widthBefore = m_doc.reportWidth;
  // Column 2's width is read before the deletion; the report width must lose it plus one
  // separator.
  const int removed = m_doc.columnWidths[2];
  m_prompter.answer(true);
  ASSERT_EQ(layout().deleteField(2), DeleteOutcome::Deleted);
  EXPECT_EQ(layoutText(), "A01@1.1 F12@2.1 F14@3.1 F16@4.1 z00@5.1");
  EXPECT_EQ(m_doc.reportWidth, widthBefore - removed - 1);
  // Deleting column 2 renumbers the references past it: 03 becomes 02 and 05 becomes 04.
  EXPECT_EQ(m_doc.definition.CalcFields[1].Components, "02Y04Y");
  EXPECT_EQ(m_doc.definition.CalcFields[1].Column, 5);
  // Row 2 of the calculated field's box, box 6, shows the renumbered references 2 and 4.
  EXPECT_EQ(store::TrimRight(m_doc.boxes[6].rows[2]), " Add 2+4");
  EXPECT_FALSE(m_doc.boxes[2].visible);
  // The deleted field's box 2 is hidden and given kParkedTag.
  EXPECT_EQ(m_doc.boxes[2].tag, kParkedTag);
  expectTagsFollowSlots();
}

TEST_F(Layout, DeleteRefusals) {
  columns({"A01", "A02", "F12"});
  store::AddCalculatedColumn(m_definition, 4, 4, "Twice", "03Y", 1, 10);
  show(F::Cases);
  const DesignDocument before = m_doc;
  // Slot 5 is empty, so nothing is highlighted to delete.
  EXPECT_EQ(layout().deleteField(5), DeleteOutcome::NoField);
  EXPECT_EQ(m_ui.lastText(), "Please highlight the field you wish to delete.");
  // Slot 3 holds F12 in column 3, which the calculated field's 03Y refers to.
  EXPECT_EQ(layout().deleteField(3), DeleteOutcome::Referenced);
  EXPECT_EQ(m_ui.lastText(), "The field you wish to delete is referenced by the calculated field Twice.  It may not "
                             "be deleted until that reference is removed.");
  // Slot 4 is the calculated field itself; it is refused with its own outcome and no message is
  // checked here.
  EXPECT_EQ(layout().deleteField(4), DeleteOutcome::Calculated);
  m_prompter.answer(false);
  // The only refusal here that asks a question; answering No declines.
  EXPECT_EQ(layout().deleteField(2), DeleteOutcome::Declined);
  EXPECT_EQ(m_prompter.asked().back(), "Are you sure you want to remove the highlighted field from the report?");
  // None of the four refusals may change the document.
  EXPECT_EQ(m_doc, before);
}

TEST_F(Layout, AFieldGoesWithItsPerCentColumn) {
  field(1, "A01", 1);
  TFld& base = field(2, "F12", 2);
  base.MatchColumn = 3;
  base.MatchLine = 1;
  field(3, "F12", 3).PerCent = true;
  field(4, "A02", 4);
  show(F::Cases);
  // No to the second question keeps both.
  m_prompter.answer(true);
  // Two answers are queued: Yes to the usual confirmation, then No to the per-cent question that
  // follows it.
  m_prompter.answer(false);
  const DesignDocument before = m_doc;
  EXPECT_EQ(layout().deleteField(2), DeleteOutcome::Declined);
  EXPECT_EQ(m_prompter.asked().back(),
            "This field has a matching per cent field which will also be deleted.\rProceed with this operation?");
  EXPECT_EQ(m_doc, before);
  m_prompter.answer(true);
  m_prompter.answer(true);
  // With both answered Yes, slots 2 and 3 go together and A02 closes up to column 2.
  EXPECT_EQ(layout().deleteField(2), DeleteOutcome::Deleted);
  EXPECT_EQ(layoutText(), "A01@1.1 A02@2.1");
}

TEST_F(Layout, PerCentLinksFollowTheirColumnsWhenFieldsMove) {
  field(1, "A01", 1);
  TFld& base = field(2, "F12", 2);
  base.MatchColumn = 3;
  base.MatchLine = 1;
  field(3, "F12", 3).PerCent = true;
  show(F::Cases);
  TFld edited = slot(1);
  edited.Column = 4;
  // A01 leaves column 1 and, asked for column 4 past the end, takes column 3 once the two F12
  // columns close up.
  ASSERT_TRUE(layout().insertFieldIntoColumn(1, false, &edited));
  EXPECT_EQ(layoutText(), "F12@1.1 F12@2.1 A01@3.1");
  // The per-cent field moved from column 3 to 2, and the base field's match link moved with it.
  EXPECT_EQ(slot(2).MatchColumn, 2);
  EXPECT_EQ(slot(2).MatchLine, 1);
}

TEST_F(Layout, RemovingTheFieldAtTheLastSortPlaceLeavesThatPlaceEmpty) {
  columns({"A01", "A02", "A03", "A11", "A13"});
  // Slot n gets sort place n, so slot 5 holds the last sort place.
  for (int n = 1; n <= 5; ++n) m_definition.ReportFields[n].SortOrder = n;
  show(F::Cases);
  m_prompter.answer(true);
  ASSERT_EQ(layout().deleteField(5), DeleteOutcome::Deleted);
  // Sort place 5 is emptied rather than shifted, and place 4 still points at slot 4.
  EXPECT_EQ(m_doc.sortTable[5].slot, 0);
  EXPECT_EQ(m_doc.sortTable[4].slot, 4);
  expectSortsHold();
  // The slot is empty again: a field placed there carries no sort.
  ASSERT_TRUE(layout().dropField(5, entry("B01")));
  // A field placed in the reused slot carries no sort from the deleted one.
  EXPECT_EQ(slot(5).SortOrder, 0);
}

// ---- A report made with Add ---------------------------------------------------------------------------
// Every slot is empty when a new report's boxes are placed; the fields come
// one by one, as a new user places them, and what Save would write must load
// again with the layout designed.

class NewReport : public Layout {
 protected:
  // Returns the slot placed, or 0 after recording a failure that names the code and the message
  // shown.
  int place(const std::string& code) {
    const auto placed = layout().getField(entry(code), true);
    EXPECT_TRUE(placed.has_value()) << code << ": " << m_ui.lastText();
    return placed.value_or(0);
  }
  // The layout the records of a save load with.
  std::string reloadedLayout() {
    store::ReportDefinition written = m_doc.definition;
    const common::FormatSettings& format = m_context.environment->format;
    // Writes the definition to records as a save would and reads them back against the same
    // definition, so the layout compared is the one a reload would produce.
    const auto records = store::FormDefinitionRecords(written, m_model->family(), 1, {}, format);
    return layoutText(store::ReadBackDefinitionRecords(records, written, m_model->family(), 1, format));
  }
  // The next empty column waits, shown, right of the last one.
  void expectTheNextEmptyColumnWaits() {
    int waiting = 0;
    // Each visible empty box counts; exactly one must wait, tagged 101 plus the highest column,
    // e.g. 104 after three columns.
    for (int n = 1; n <= kColumnBoxes; ++n) {
      if (slot(n).inUse() || !m_doc.boxes[n].visible) continue;
      ++waiting;
      EXPECT_EQ(m_doc.boxes[n].tag, 101 + HighestColumn(m_doc.definition)) << n;
    }
    EXPECT_EQ(waiting, 1);
  }
};

TEST_F(NewReport, FieldsPlacedMovedAndDeletedKeepOneFieldPerPlace) {
  enum class Then { Move, Delete };
  struct Case {
    const char* name;
    F family;
    std::vector<std::string> placed;
    Then then;
    // which counts in placing order, not by slot number; slots maps one to the other.
    int which;  // the placed field (from 1) moved or deleted
    int column, line;
    int answers;  // -1 no question, 0 No, 1 Yes
    const char* layout;
  };
  const Case cases[] = {
      {"an amount moved to column 1 opens it", F::Cases, {"A01", "A03", "F12"}, Then::Move, 3, 1, 1, -1,
       "F12@1.1 A01@2.1 A03@3.1"},
      {"a transactions date moved to column 1", F::Transactions, {"A01", "F12", "F01"}, Then::Move, 3, 1, 1, -1,
       "F01@1.1 A01@2.1 F12@3.1"},
      {"deleting the field of column 1 closes the gap", F::Cases, {"A01", "A03", "A11"}, Then::Delete, 1, 0, 0, -1,
       "A03@1.1 A11@2.1"},
      {"deleting column 1 of a transactions report", F::Transactions, {"A01", "F12", "F01"}, Then::Delete, 1, 0, 0,
       -1, "F12@1.1 F01@2.1"},
      {"the client code stacked on column 3", F::Cases, {"A01", "A03", "A11", "A13"}, Then::Move, 1, 3, 1, 0,
       "A03@1.1 A01@2.1 A11@2.2 A13@3.1"},
      {"Yes shifts columns 3-6 to 4-7", F::Cases, {"A01", "A02", "A03", "A11", "A13", "A14", "B01"}, Then::Move, 7,
       3, 1, 1, "A01@1.1 A02@2.1 B01@3.1 A03@4.1 A11@5.1 A13@6.1 A14@7.1"},
      {"column 12 of five is column 6", F::Cases, {"A01", "A02", "A03", "A11", "A13", "B01"}, Then::Move, 6, 12, 1,
       -1, "A01@1.1 A02@2.1 A03@3.1 A11@4.1 A13@5.1 B01@6.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_definition = {};
    m_ui.clear();
    m_prompter = ScriptedPrompter{};
    show(c.family, c.family == F::Transactions ? 1 : -1);
    std::vector<int> slots;
    for (const std::string& code : c.placed) slots.push_back(place(code));
    // at() stops a bad which from reading past the placed slots.
    const int n = slots.at(static_cast<std::size_t>(c.which - 1));
    if (c.then == Then::Move) {
      // Only cases expecting a question queue an answer, and the number of questions asked must
      // match.
      if (c.answers >= 0) m_prompter.answer(c.answers == 1);
      TFld edited = slot(n);
      edited.Column = c.column;
      edited.Line = c.line;
      ASSERT_TRUE(layout().insertFieldIntoColumn(n, false, &edited));
      EXPECT_EQ(m_prompter.asked().size(), c.answers >= 0 ? 1U : 0U);
    } else {
      // A delete asks for confirmation, so Yes is queued.
      m_prompter.answer(true);
      ASSERT_EQ(layout().deleteField(n), DeleteOutcome::Deleted);
    }
    EXPECT_EQ(layoutText(), c.layout);
    // The saved definition must load with the same layout as the one just designed.
    EXPECT_EQ(reloadedLayout(), c.layout);
    expectTagsFollowSlots();
    expectTheNextEmptyColumnWaits();
    EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  }
}

TEST_F(NewReport, TakesTwentyOneFieldsAndAFreedSlotTakesOneAgain) {
  show(F::Cases);
  std::vector<int> slots;
  // Twenty-one F12 placements: cases reports allow repeated F codes, so only the slot limit stops
  // them.
  for (int k = 1; k <= 21; ++k) slots.push_back(place("F12"));  // cases may repeat F codes
  std::sort(slots.begin(), slots.end());
  EXPECT_EQ(slots.front(), 1);
  EXPECT_EQ(slots.back(), 21);
  // Sorted slots running from 1 to 21 with no equal neighbours means each slot was used exactly
  // once.
  EXPECT_TRUE(std::adjacent_find(slots.begin(), slots.end()) == slots.end());
  EXPECT_EQ(layout().getField(entry("F14"), true), std::nullopt);
  EXPECT_EQ(m_ui.lastText(),
            "This report has reached its maximum of 21 fields.\rYou may not add another field at this time.");
  // A field deleted from the full report leaves a column to place one again.
  m_prompter.answer(true);
  // Deleting slot 1 leaves 20 columns, so A01 placed again in the freed slot 1 opens column 21.
  ASSERT_EQ(layout().deleteField(1), DeleteOutcome::Deleted);
  m_ui.clear();
  EXPECT_EQ(layout().getField(entry("A01"), true), 1) << m_ui.lastText();
  EXPECT_EQ(slot(1).Column, 21);
  expectTagsFollowSlots();
}

// The designer's Get Field as the window runs it: the entry placed, then
// the field property editor opened on it and saved without a change.
class GetFieldAndSave : public NewReport {
 protected:
  // Catalogue entries of distinct codes the report may take (shown on a
  // page the designer shows), in catalogue order.
  std::vector<int> distinctEntries() const {
    std::vector<int> entries;
    std::vector<std::string> codes;
    const FieldCatalogue& catalogue = m_model->catalogue();
    for (int index = 0; index <= catalogue.last(); ++index) {
      const CatalogueEntry& entry = catalogue.entry(index);
      const PageInfo& page = catalogue.page(entry.page, entry.section);
      // Codes are compared without their first character, so two entries that differ only there
      // count once.
      const std::string code = entry.code.substr(1);
      // Skipped: entries not enabled, entries on a hidden or disabled page, and entries with
      // nothing after the first character.
      if (entry.state != EntryState::Enabled || !page.visible || !page.enabled || code.empty()) continue;
      if (std::find(codes.begin(), codes.end(), code) != codes.end()) continue;
      codes.push_back(code);
      entries.push_back(index);
    }
    return entries;
  }
  // Get Field and the editor's Save; the slot placed, or 0.
  int getFieldAndSave(int index) {
    // Places the entry, opens the editor on it as a new field, and applies the form only when
    // save() succeeds; the slot is returned either way.
    const auto placed = layout().getField(index, true);
    if (!placed) return 0;
    FieldEditForm& form = openEditor(*placed, true);
    if (form.save()) FieldEditApplier(m_doc, m_context, m_prompter).apply(*placed, form);
    return *placed;
  }
  int fieldsInUse() const {
    int used = 0;
    // Counts in-use slots over all kColumnBoxes slots.
    for (int n = 1; n <= kColumnBoxes; ++n) used += m_doc.definition.ReportFields[n].inUse() ? 1 : 0;
    return used;
  }
};

// A field deleted from column 1 leaves its slot free for good: Get Field
// and Save go on until all 21 slots are in use, and only then say so.
TEST_F(GetFieldAndSave, AfterADeletionGoesOnToTwentyOneFields) {
  for (const F family : {F::Cases, F::Transactions}) {
    SCOPED_TRACE(FamilyLetter(family));
    m_definition = {};
    m_ui.clear();
    m_prompter = ScriptedPrompter{};
    show(family, family == F::Transactions ? 1 : -1);
    const std::vector<int> entries = distinctEntries();
    // The run uses 5 entries, then 17 more to refill after the deletion, then one for the final
    // refusal, 23 in all; at() would throw if the list ran short.
    ASSERT_GE(entries.size(), 27U);
    std::size_t next = 0;
    for (int k = 1; k <= 5; ++k) ASSERT_NE(getFieldAndSave(entries.at(next++)), 0) << m_ui.lastText();
    int first = 0;
    for (int n = 1; n <= kColumnBoxes; ++n)
      if (slot(n).inUse() && slot(n).Column == 1) first = n;
    m_prompter.answer(true);
    ASSERT_EQ(layout().deleteField(first), DeleteOutcome::Deleted);
    m_ui.clear();
    // Each pass must place a field and keep tags and the reloaded layout in step, until every slot
    // is in use.
    while (fieldsInUse() < kColumnBoxes) {
      SCOPED_TRACE(fieldsInUse());
      ASSERT_NE(getFieldAndSave(entries.at(next++)), 0) << m_ui.lastText();
      expectTagsFollowSlots();
      EXPECT_EQ(reloadedLayout(), layoutText());
    }
    // entries.at(next) is a code not yet placed, so only the full report can refuse it.
    EXPECT_EQ(layout().getField(entries.at(next), true), std::nullopt);
    EXPECT_EQ(m_ui.lastText(),
              "This report has reached its maximum of 21 fields.\rYou may not add another field at this time.");
  }
}

// Design sessions as a user might click through them, drawn at random
// (seeded, so a failure comes back): Get Field with the editor saved as it
// opened, saved with the field moved, or left; fields moved and deleted,
// questions answered either way. After every step each box has a Tag of its
// own, each field's box stands at its place, a free slot has its shown
// column to take the next field, and the report as saved loads with the
// same layout.
TEST_F(GetFieldAndSave, RandomSessionsKeepEveryFreeSlotReachable) {
  std::mt19937 random(58);
  // below(n) gives 0 to n-1 by modulo; the fixed seed 58 replays the same sessions every run.
  const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const F families[] = {F::Cases, F::Transactions, F::RevenueAllocation, F::DocketCalendar};
  for (int session = 0; session < 24; ++session) {
    const F family = families[session % 4];
    m_definition = {};
    // Transactions and revenue allocation reports are shown with type 1.
    show(family, family == F::Transactions || family == F::RevenueAllocation ? 1 : -1);
    const std::vector<int> entries = distinctEntries();
    const int lines = m_model->linesPerColumn();
    for (int step = 0; step < 60; ++step) {
      SCOPED_TRACE("session " + std::to_string(session) + " step " + std::to_string(step));
      m_ui.clear();
      m_prompter = ScriptedPrompter{};
      // Four answers, each Yes or No at random, are queued for whatever questions one step asks; a
      // fresh prompter each step drops any left over.
      for (int k = 0; k < 4; ++k) m_prompter.answer(below(2) == 1);
      std::vector<int> used;
      for (int n = 1; n <= kColumnBoxes; ++n)
        if (slot(n).inUse() && !slot(n).Calculated) used.push_back(n);
      // With no non-calculated field in use a step always places; otherwise 0 to 4 places, 5 to 7
      // edits a field already in use, and 8 or 9 deletes one.
      const int action = used.empty() ? 0 : below(10);
      int edited = 0;
      if (action < 5) {
        const auto placed = layout().getField(entries.at(static_cast<std::size_t>(below(int(entries.size())))), true);
        if (placed) edited = *placed;
      } else if (action < 8) {
        edited = used.at(static_cast<std::size_t>(below(int(used.size()))));
      } else {
        // The outcome is not checked: a refusal or a declined delete is a valid step.
        layout().deleteField(used.at(static_cast<std::size_t>(below(int(used.size())))));
      }
      // The editor: left (the window drops its copy), saved as it is, or
      // saved with the field asked for at another column and line.
      if (edited != 0) {
        // Snapshot of the document before the editor opens, restored when the editor is left or
        // its changes are not applied.
        const DesignDocument placed = m_doc;
        FieldEditForm& form = openEditor(edited, action < 5);
        const int choice = below(3);
        if (choice == 2) {
          // The column asked for runs from 1 to two past the highest, so moves past the end are
          // drawn too; columnExit follows, as leaving the column entry would.
          form.column.value = 1 + below(HighestColumn(m_doc.definition) + 2);
          form.columnExit();
          // A line is drawn only for families with more than one line per column.
          if (lines > 1) form.middle.value = 1 + below(lines);
        }
        // choice 0 leaves the editor; otherwise both save() and the applier must succeed for the
        // change to stay.
        const bool applied = choice > 0 && form.save() &&
                             FieldEditApplier(m_doc, m_context, m_prompter).apply(edited, form) ==
                                 FieldEditResult::Applied;
        if (!applied) m_doc = placed;
      }
      // Every box a Tag of its own; the fields' boxes at their places.
      std::vector<int> tags;
      for (const ColumnBox& box : m_doc.boxes) tags.push_back(box.tag);
      std::sort(tags.begin(), tags.end());
      // Sorted tags with no equal neighbours: no two boxes in m_doc.boxes, shown or not, share a
      // tag.
      EXPECT_TRUE(std::adjacent_find(tags.begin(), tags.end()) == tags.end());
      expectTagsFollowSlots();
      // A free slot's column waits, shown, for the next field.
      if (fieldsInUse() < kColumnBoxes) {
        // While a slot is free, at least one free slot must have a shown box; the first found is
        // enough.
        int free = 0;
        for (int n = 1; n <= kColumnBoxes && !free; ++n)
          if (!slot(n).inUse() && m_doc.boxes[n].visible) free = n;
        EXPECT_NE(free, 0) << fieldsInUse() << " fields";
      }
      EXPECT_EQ(reloadedLayout(), layoutText());
      // Stops at the first failing step, so later steps do not pile failures onto a broken state.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// ---- Widths ----------------------------------------------------------------------------------------

TEST_F(Layout, ReportWidthAndRestoreDefaults) {
  show(F::Cases);
  // With the fixture's initial definition the width text reads 0.
  EXPECT_EQ(m_model->reportWidthText(), "Report Width: 0");
  m_definition = {};
  // Column 1 stacks A01 and A02, each at effective width 20; column 2 holds A11 at 9.
  field(1, "A01", 1, 1, 7).EffectiveWidth = 20;
  field(2, "A02", 1, 2, 30).EffectiveWidth = 20;
  field(3, "A11", 2, 1, 2).EffectiveWidth = 9;
  show(F::Cases);
  // 20 for column 1, 1 between the columns, 9 for column 2.
  EXPECT_EQ(m_doc.reportWidth, 20 + 1 + 9);
  // Defaults replace the effective widths: the test expects 30 for column 1, where A02's width is
  // 30, and 3 for column 2, and slot 1's EffectiveWidth becomes 30 too.
  layout().restoreDefaultWidths();
  EXPECT_EQ(m_doc.columnWidths[1], 30);
  EXPECT_EQ(m_doc.columnWidths[2], 3);
  EXPECT_EQ(slot(1).EffectiveWidth, 30);
  EXPECT_EQ(m_doc.reportWidth, 30 + 1 + 3);
}

// A placed field counts at once, also when the editor that follows it is
// left without a change: in the report width and, for one-line families, in
// its box's width row.
TEST_F(Layout, APlacedFieldShowsItsWidthAtOnce) {
  struct Case {
    const char* name;
    F family;
    int type;
    const char* first;
    const char* placed;
    int reportWidth;
    const char* widthRow;  // row 3 of the new box, trimmed (families with one line per column)
  };
  const Case cases[] = {
      {"cases", F::Cases, -1, "A01", "A03", 7 + 1 + 40, nullptr},
      {"transactions", F::Transactions, 1, "F12", "F01", 15 + 1 + 8, "width: 8"},
      {"docket calendar", F::DocketCalendar, -1, "F01", "F20", 8 + 1 + 4, "width: 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_definition = {};
    field(1, c.first, 1);
    show(c.family, c.type);
    // With one field in slot 1, the placed entry must take slot 2, whose box is then read.
    ASSERT_EQ(layout().getField(entry(c.placed), true), 2) << m_ui.lastText();
    EXPECT_EQ(m_doc.reportWidth, c.reportWidth);
    // Cases have nullptr here, so no width row is checked for them.
    if (c.widthRow) {
      EXPECT_EQ(store::Trim(m_doc.boxes[2].rows[3]), c.widthRow);
    }
  }
}

}  // namespace
}  // namespace vexo::designer
