// The calculated-field editor's model: creating and placing a field,
// the checks of OK (action, components, circular references of length 1,
// 2 and 3, ranges), Cancel restoring exactly what was there, deleting with
// the entries renumbered, and hidden components.
#include "vexos/designer/calc_field_editor.h"

#include <gtest/gtest.h>

#include "tests/vexos/designer/design_fixture.h"
#include "vexos/store/definition_writer.h"

namespace vexo::designer {
namespace {

using namespace testing;
using store::TFld;

// Fixture for the editor tests. The helpers fill m_definition, and each test calls show before it
// makes an editor. The circular-reference test resets m_definition and rebuilds it for every case,
// so nothing carries over from one case to the next.
class CalcFields : public DesignFixture {
 public:
  // Client code, then two amounts with transaction dates (components).
  void amounts() {
    field(1, "A01", 1);
    for (int n : {2, 3}) {
      // Slots 2 and 3 get different codes but the same transaction dates. Later tests pick them as
      // components through rowOf(2) and rowOf(3).
      TFld& f = field(n, n == 2 ? "X58" : "X51", n);
      f.TransFrom = 45000;
      f.TransTo = 45300;
    }
  }
  // A calculated field stored with the definition.
  void stored(int slot, int column, const std::string& name, const std::string& components, int action = 1) {
    // The components text lists each used column as two digits and a flag. For example, "02Y03Y"
    // uses columns 2 and 3, and a hidden component is stored with N, as "02N" in the
    // hidden-component test. Every field stored here has width 12.
    store::AddCalculatedColumn(m_definition, slot, column, name, components, action, 12);
  }
  // Each call builds a fresh editor over the fixture's document, context and prompter. Any change
  // a test makes to m_doc or m_context beforehand is therefore what the editor sees.
  CalcFieldEditor editor() { return CalcFieldEditor(m_doc, m_context, m_prompter); }
  // The component row of report column `column`.
  int rowOf(int column) const {
    // Linear search over the rows. A column with no row records a test failure and gives -1
    // instead of a row index.
    for (std::size_t r = 0; r < m_doc.componentRows.size(); ++r)
      if (m_doc.componentRows[r].column == column) return static_cast<int>(r);
    ADD_FAILURE() << "no component row for column " << column;
    return -1;
  }
};

TEST_F(CalcFields, ANewFieldIsPlacedAtTheRightWithItsDescription) {
  amounts();
  show(F::Cases);
  CalcFieldEditor e = editor();
  ASSERT_TRUE(e.canCreate());
  // A new field can be confirmed at once. Opening a stored field, by contrast, starts with OK
  // disabled (see the Cancel test).
  e.create("Total");
  EXPECT_TRUE(e.state().okEnabled);
  EXPECT_TRUE(e.toggleComponent(rowOf(2)));
  EXPECT_TRUE(e.toggleComponent(rowOf(3)));
  EXPECT_EQ(e.actionTexts()[2], "Subtract column 3 from column 2");
  EXPECT_TRUE(e.setAction(1));
  ASSERT_TRUE(e.ok()) << m_ui.lastText();
  EXPECT_FALSE(e.isOpen());
  // The first calculated field gets code z00. With one field already stored, the next gets z02
  // (see ThreeComponentsOnlyAddOrMultiply), which fits CalculatedFieldCode(2 * (k - 1)) in the
  // delete test.
  const int s = slotOf("z00");
  ASSERT_NE(s, 0);
  EXPECT_TRUE(slot(s).Calculated);
  // amounts() fills columns 1 to 3, so the new field lands in column 4 and the next free column
  // becomes 5.
  EXPECT_EQ(slot(s).Column, 4);
  EXPECT_EQ(slot(s).CatalogueIndex, 1);
  EXPECT_EQ(m_doc.definition.CalcFieldCount, 1);
  EXPECT_EQ(m_doc.definition.CalcFields[1].Components, "02Y03Y");
  EXPECT_EQ(m_doc.definition.CalcFields[1].Slot, s);
  // Row 2 of the field's box shows the action with its component columns.
  EXPECT_EQ(store::Trim(m_doc.boxes[s].rows[2]), "Add 2+3");
  ASSERT_EQ(m_doc.calcFieldNames.size(), 1u);
  EXPECT_EQ(store::Trim(m_doc.calcFieldNames[0]), "Total");
  EXPECT_TRUE(m_doc.componentRows.back().calculated);
  EXPECT_EQ(m_doc.calcColumn, 5);
}

// The developer's trace follows a field named "Q#W$E" through OK only when
// the setting is on; by default the name is a name like any other.
TEST_F(CalcFields, TheDeveloperTraceIsASettingOffByDefault) {
  amounts();
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "trace on" : "trace off");
    show(F::Cases);
    // The test changes a copy of the environment, so the fixture's own settings are untouched. The
    // check just before the change proves the default is off.
    DesignEnvironment environment = *m_context.environment;
    EXPECT_FALSE(environment.developerTrace);
    environment.developerTrace = on;
    m_context.environment = &environment;
    m_ui.clear();
    CalcFieldEditor e = editor();
    e.create("Q#W$E");
    EXPECT_TRUE(e.toggleComponent(rowOf(2)));
    EXPECT_TRUE(e.toggleComponent(rowOf(3)));
    EXPECT_TRUE(e.setAction(1));
    ASSERT_TRUE(e.ok()) << m_ui.lastText();
    std::vector<std::string> traced;
    // Only plain messages count as trace lines, and they must match the list in exactly this
    // order.
    for (const auto& shown : m_ui.shown())
      if (shown.kind == platform::ui::Kind::Plain) traced.push_back(shown.text);
    const std::vector<std::string> steps = {"Finished warning messages. CalcFldIdx =1",
                                            "Finised parsing component fields",
                                            "Finished adding listbox",
                                            "Finished refreshing listboxes",
                                            "Finished call to KeepOnCalcTab",
                                            "About to enable Save button"};
    EXPECT_EQ(traced, on ? steps : std::vector<std::string>{});
    // The field is created whether or not it was traced.
    EXPECT_NE(slotOf("z00"), 0);
  }
}

TEST_F(CalcFields, OkChecksActionCountAndRange) {
  amounts();
  show(F::Cases);
  CalcFieldEditor e = editor();
  e.create("Check");
  CalcControl at;
  // With no action chosen, OK fails and reports through the out parameter which control needs
  // attention.
  EXPECT_FALSE(e.ok(&at));
  EXPECT_EQ(at, CalcControl::Action);
  EXPECT_EQ(m_ui.lastText(),
            "Please select an Action to describe what this calculated field should do with the columns it references.");
  // No action can be chosen before at least one component is selected.
  EXPECT_FALSE(e.setAction(1));
  EXPECT_EQ(m_ui.lastText(), "Please select 1 or more component fields first.");
  e.toggleComponent(rowOf(2));
  // One component: duplicate it, never multiply it or subtract.
  EXPECT_FALSE(e.setAction(4));
  EXPECT_EQ(m_ui.lastText(), "Not a valid choice.");
  EXPECT_FALSE(e.setAction(2));
  EXPECT_EQ(e.actionTexts()[1], "Duplicate selected column");
  EXPECT_TRUE(e.setAction(1));
  // 10.00 to 9.99999 is within the tolerance; 9.999 is not.
  e.setRange("I", "10.00", "9.999");
  EXPECT_FALSE(e.ok(&at));
  EXPECT_EQ(at, CalcControl::Range);
  EXPECT_EQ(m_ui.lastText(), "Range values out of order!");
  // A refused OK adds no slot for the field.
  EXPECT_EQ(slotOf("z00"), 0);
  e.setRange("I", "10.00", "9.99999");
  ASSERT_TRUE(e.ok()) << m_ui.lastText();
  const int s = slotOf("z00");
  EXPECT_EQ(store::Trim(slot(s).RangeType), "I");
  // Its range is listed on the Ranges tab.
  ASSERT_EQ(m_doc.rangeCount, 1);
  EXPECT_EQ(m_doc.rangeRows[1].slot, s);
  EXPECT_EQ(m_doc.rangeRows[1].from, "10.00");
}

TEST_F(CalcFields, ThreeComponentsOnlyAddOrMultiply) {
  amounts();
  // "Half" is a stored calculated field in column 4. The new field therefore mixes two plain
  // components with a calculated one.
  stored(4, 4, "Half", "02Y", 1);
  show(F::Cases);
  CalcFieldEditor e = editor();
  e.create("Three");
  for (int column : {2, 3, 4}) e.toggleComponent(rowOf(column));
  e.setAction(1);
  // Writing the action straight into the entry skips the check that setAction makes. OK must
  // therefore test the component count itself.
  e.entry().Action = 2;  // as a stale choice would leave it
  EXPECT_FALSE(e.ok());
  EXPECT_EQ(m_ui.lastText(),
            "The number of component fields you have specified is not compatible with the action you have chosen.");
  e.setAction(1);
  ASSERT_TRUE(e.ok()) << m_ui.lastText();
  // z00 belongs to "Half", so the new field gets z02.
  const int s = slotOf("z02");
  ASSERT_NE(s, 0);
  // The description is split over the box rows: "Add 2+3+" on row 2 and the rest on row 3.
  EXPECT_EQ(store::Trim(m_doc.boxes[s].rows[2]), "Add 2+3+");
  EXPECT_EQ(store::Trim(m_doc.boxes[s].rows[3]), "4");
}

// Calculated fields that depend on each other in a circle of any length are refused.
TEST_F(CalcFields, CircularReferencesOfAnyLengthAreRefused) {
  struct Case {
    const char* name;
    std::function<void(CalcFields&)> build;
    const char* message;
  };
  const std::string circle =
      "Circular reference error!\r\rThis calculated field (A) uses another calculated field (B) to obtain its "
      "result.  However, B depends on A for its calculated result.\r\rThis makes no sense and will cause the "
      "report to crash.  Please redesign your report.";
  // Each case opens field A in column 4. In length 1, A lists 04 in its own components. In length
  // 2, A leads to 5, which leads back to 4. In length 3, the path runs 4, 5, 6, 4. The chain ends
  // at plain column 3 and is accepted with no message.
  const Case cases[] = {
      {"length 1", [](CalcFields& t) { t.stored(4, 4, "A", "02Y04Y"); }, "A calculated field cannot refer to itself!."},
      {"length 2",
       [](CalcFields& t) {
         t.stored(4, 4, "A", "02Y05Y");
         t.stored(5, 5, "B", "04Y");
       },
       circle.c_str()},
      {"length 3",
       [](CalcFields& t) {
         t.stored(4, 4, "A", "05Y");
         t.stored(5, 5, "B", "06Y");
         t.stored(6, 6, "C", "03Y04Y");
       },
       circle.c_str()},
      {"a chain without a circle",
       [](CalcFields& t) {
         t.stored(4, 4, "A", "05Y");
         t.stored(5, 5, "B", "06Y");
         t.stored(6, 6, "C", "03Y");
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_definition = store::ReportDefinition{};
    amounts();
    c.build(*this);
    show(F::Cases);
    m_ui.clear();
    CalcFieldEditor e = editor();
    // open(1) opens the first stored calculated field, A. setWidth then makes a change, so OK can
    // run.
    ASSERT_TRUE(e.open(1));
    e.setWidth(14);
    const DesignDocument before = m_doc;
    const bool confirmed = e.ok();
    EXPECT_EQ(confirmed, std::string(c.message).empty());
    EXPECT_EQ(m_ui.lastText(), c.message);
    if (!confirmed) {
      // A refused OK leaves the stored definition exactly as it was.
      EXPECT_EQ(m_doc.definition, before.definition);
    }
  }
}

TEST_F(CalcFields, CancelRestoresExactlyWhatWasThere) {
  amounts();
  stored(4, 4, "Sum", "02Y03Y");
  show(F::Cases);
  // The test keeps the whole document, so the equality check after cancel covers every part the
  // editor touched.
  const DesignDocument before = m_doc;
  CalcFieldEditor e = editor();
  // An existing field changed every way, then cancelled.
  ASSERT_TRUE(e.open(1));
  // Opening a stored field leaves OK disabled until something in it changes.
  EXPECT_FALSE(e.state().okEnabled);
  e.toggleComponent(rowOf(3));
  e.toggleHidden(rowOf(2));
  e.setAction(1);
  e.setWidth(20);
  e.setSort(2);
  e.setRange("E", "1", "5");
  e.rename("Other");
  EXPECT_TRUE(e.state().okEnabled);
  e.cancel();
  EXPECT_EQ(m_doc, before);
  // A new field cancelled before its first OK leaves nothing.
  ASSERT_TRUE(e.canCreate());
  e.create("Gone");
  e.toggleComponent(rowOf(2));
  e.cancel();
  EXPECT_EQ(m_doc, before);
}

TEST_F(CalcFields, DeletingTheSecondOfThreeKeepsListEntriesAndSlotsInStep) {
  amounts();
  stored(4, 4, "One", "02Y");
  stored(5, 5, "Two", "03Y");
  stored(6, 6, "Three", "02Y03Y");
  show(F::Cases);
  CalcFieldEditor e = editor();
  // "One" is used by nobody, but "Two"... neither: delete the second.
  ASSERT_TRUE(e.open(2));
  // The answer is set before the delete, because deleteField asks for confirmation through the
  // prompter.
  m_prompter.answer(true);
  ASSERT_TRUE(e.deleteField()) << m_ui.lastText();
  EXPECT_EQ(m_prompter.asked().back(), "Are you sure you want to remove the field Two from the report?");
  const store::ReportDefinition& d = m_doc.definition;
  ASSERT_EQ(d.CalcFieldCount, 2);
  ASSERT_EQ(m_doc.calcFieldNames.size(), 2u);
  // After the delete, entries 1 and 2 are renumbered. Each entry's ComboIndex, list name, slot
  // catalogue index and code follow its new position, so at k = 2 "Three" is given
  // CalculatedFieldCode(2).
  for (int k = 1; k <= 2; ++k) {
    const store::TCalcFld& calc = d.CalcFields[k];
    EXPECT_EQ(calc.ComboIndex, k);
    EXPECT_EQ(m_doc.calcFieldNames[static_cast<std::size_t>(k - 1)], calc.Name);
    EXPECT_EQ(slot(calc.Slot).CatalogueIndex, k);
    EXPECT_TRUE(slot(calc.Slot).Calculated);
    EXPECT_EQ(slot(calc.Slot).Code, store::CalculatedFieldCode(2 * (k - 1)));
  }
  EXPECT_EQ(store::Trim(d.CalcFields[2].Name), "Three");
  // "Three" moved from column 6 to 5.
  EXPECT_EQ(slot(d.CalcFields[2].Slot).Column, 5);
  // The freed third entry is left with an empty name.
  EXPECT_TRUE(d.CalcFields[3].Name.empty());
}

TEST_F(CalcFields, AFieldInUseByAnotherIsNotDeleted) {
  amounts();
  stored(4, 4, "Base", "02Y");
  // "User" lists 04, the column of "Base", so "Base" is referenced. Its delete is refused and
  // nothing changes.
  stored(5, 5, "User", "04Y03Y");
  show(F::Cases);
  CalcFieldEditor e = editor();
  ASSERT_TRUE(e.open(1));
  EXPECT_FALSE(e.deleteField());
  EXPECT_EQ(m_ui.lastText(),
            "The field you wish to delete is referenced by the calculated field User.  It may not be deleted until "
            "that reference is removed.");
  EXPECT_EQ(m_doc.definition.CalcFieldCount, 2);
}

TEST_F(CalcFields, AHiddenComponentHidesItsColumnAfterOk) {
  amounts();
  show(F::Cases);
  CalcFieldEditor e = editor();
  e.create("Hidden");
  e.toggleComponent(rowOf(2));
  e.toggleHidden(rowOf(2));
  e.setAction(1);
  ASSERT_TRUE(e.ok());
  // The hidden component is stored with N, and only its own column is hidden.
  EXPECT_EQ(m_doc.definition.CalcFields[1].Components, "02N");
  EXPECT_FALSE(slot(2).ColumnVisible);
  EXPECT_TRUE(slot(3).ColumnVisible);
}

TEST_F(CalcFields, TheLimitsOfTwelveFieldsAndTwentyOneColumns) {
  amounts();
  show(F::Cases);
  // A count of 12 is enough to block a new field. With the count cleared, filling slots 4 up to
  // kColumnBoxes leaves no free column and blocks it again.
  m_doc.definition.CalcFieldCount = 12;
  EXPECT_FALSE(editor().canCreate());
  EXPECT_EQ(m_ui.lastText().substr(0, 60), "Adding another calculated field would exceed the limit of 12");
  m_doc.definition.CalcFieldCount = 0;
  for (int n = 4; n <= kColumnBoxes; ++n) m_doc.definition.ReportFields[n].Code = "A03";
  EXPECT_FALSE(editor().canCreate());
  EXPECT_EQ(m_ui.lastText(),
            "This report has reached its maximum of 21 fields.\rYou will have to remove an existing field in order to "
            "add another field at this time.");
}

// What the open entry lets the user change: the result format only for the
// divisions, from and to only with a range, the Hide column only flags.
TEST_F(CalcFields, TheEditorDecidesWhichControlsTakeAValue) {
  amounts();
  show(F::Cases);
  CalcFieldEditor e = editor();
  // Before any field is open, neither the result format nor the range texts can be edited.
  EXPECT_FALSE(e.resultFormatEditable());
  EXPECT_FALSE(e.rangeTextsEditable());
  e.create("Ratio");
  // Row 2 is picked through its text cell. Row 3 is picked through its box and then its Hide cell,
  // which hides row 3 only.
  e.componentCellClicked(rowOf(2), kComponentText);
  e.componentCellClicked(rowOf(3), kComponentBox);
  e.componentCellClicked(rowOf(3), kComponentHide);
  EXPECT_TRUE(e.componentSelected(rowOf(2)));
  EXPECT_FALSE(e.componentHidden(rowOf(2)));
  EXPECT_TRUE(e.componentHidden(rowOf(3)));
  for (int action = 1; action <= 6; ++action) {
    SCOPED_TRACE(action);
    // The editor refuses some actions for two components, and those actions are skipped.
    if (!e.setAction(action)) continue;
    EXPECT_EQ(e.resultFormatEditable(), action == 5 || action == 6);
    EXPECT_EQ(CalcFieldEditor::HasResultFormat(action), action == 5 || action == 6);
  }
  for (int choice = 0; choice <= 2; ++choice) {
    // Choice 0 maps to a range kind without limits. For all three choices, the kind maps back to
    // the same choice.
    e.setRange(CalcFieldEditor::RangeKindOfChoice(choice), "1", "2");
    EXPECT_EQ(CalcFieldEditor::RangeChoiceOf(e.entry().RangeKind), choice);
    EXPECT_EQ(e.rangeTextsEditable(), choice != 0);
  }
}

}  // namespace
}  // namespace vexo::designer
