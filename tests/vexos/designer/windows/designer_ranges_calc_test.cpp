// The designer's Ranges and Calculated Fields tabs, Save and the keyboard
// in the window: a report designed with a range, a sort with subtotals and
// a calculated column, saved and run through Kestrun, its totals checked
// against sums read from the record files; staged edits that refuse a page
// change and are asked about before Save and Exit; a save refused by a
// design rule; Tab, Shift+Tab and the Page keys between the focus areas.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "platform/ui/ui.h"
#include "tests/kestrun/end_to_end.h"
#include "tests/kestrun/report_text.h"
#include "tests/platform/file_size_limit.h"
#include "tests/support/qt_eventually.h"
#include "tests/vexos/designer/windows/window_test_support.h"
#include "tests/vexos/store/report_builder.h"
#include "vexos/designer/range_staging.h"
#include "vexos/designer/windows/column_box_view.h"
#include "vexos/designer/windows/design_dialog_windows.h"
#include "vexos/designer/windows/designer_window.h"
#include "vexos/designer/windows/field_edit_window.h"
#include "vexos/designer/windows/open_designer.h"
#include "vexos/store/record_text.h"

namespace vexo::designer::windows {
namespace {

using namespace designer::testing;
using F = store::ReportFamily;
using A = platform::ui::Answer;

constexpr char kTest[] = "vexo_designer_ranges_calc_window_test";
constexpr int kActualFee = 104;    // cF12 "Actual fee $"
constexpr int kBillableFee = 105;  // cF14 "Billable fee $"

class RangesAndCalc : public ::testing::Test {
 protected:
  void SetUp() override { kestrun::testing::CopyOffice(DemoOffice::Get().Folder(), m_folder.path()); }

  int newReport(const std::string& name, store::ReportDefinition definition) {
    return store::testing::SaveNewReport(F::Cases, {m_folder.path(), VEXO_BIN_DIR, demo_office::kDemoWorkstationId},
                                         name, std::move(definition));
  }

  DesignOutcome open(const std::string& report, std::function<void(TEditVEXOF&)> drive) {
    auto set = OpenDemoSet(F::Cases, report, m_folder.path());
    DesignerHooks hooks;
    hooks.screenWidth = 1280;
    hooks.desktopHeight = 800;
    hooks.shown = std::move(drive);
    return OpenSelectedReport(nullptr, DemoSession(m_folder.path()), *set, m_definition, DesignUse::Design, hooks);
  }

  // A client code column with a range over every client.
  static store::ReportDefinition clientCodes() {
    store::ReportDefinition d;
    store::testing::Ranged(store::testing::GridField(d, 1, "A01", "C", 1), "I", "1000", "9999");
    return d;
  }

  static void focus(TEditVEXOF& window, QWidget* widget) {
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, vexo::testsupport::kEventualLimitMs));
    widget->setFocus();
    QApplication::processEvents();
  }

  static void showPage(TEditVEXOF& window, const QString& name) {
    for (int i = 0; i < window.PageControl1->count(); ++i)
      if (window.PageControl1->widget(i)->objectName() == name) window.PageControl1->setCurrentIndex(i);
  }

  static QString page(TEditVEXOF& window) { return window.PageControl1->currentWidget()->objectName(); }

  // Places catalogue entry `index` with Get Field; its editor gives it the year 2024.
  static void placeAmount(TEditVEXOF& window, int index) {
    CatalogueLabel* label = window.catalogueLabel(index);
    for (int i = 0; i < window.PageControl1->count(); ++i)
      if (window.PageControl1->widget(i)->isAncestorOf(label)) window.PageControl1->setCurrentIndex(i);
    focus(window, label);
    WhenDialogShows(&window, [](QWidget& dialog) {
      auto* editor = dynamic_cast<TFieldEditF*>(&dialog);
      ASSERT_NE(editor, nullptr);
      editor->PanelTDates.from->setDate(QDate(2024, 1, 1));
      editor->PanelTDates.to->setDate(QDate(2024, 12, 31));
      editor->SaveBitBtn->click();
    });
    window.GetFieldBitBtnClick();
  }

  // Shows the Calculated Fields tab and creates a field named `name` there.
  static void createCalcField(TEditVEXOF& window, const QString& name) {
    showPage(window, "TabSheetCalculated");
    WhenDialogShows(&window, [name](QWidget& dialog) {
      auto* naming = dynamic_cast<TGetCalcF*>(&dialog);
      ASSERT_NE(naming, nullptr);
      naming->Edit1->setText(name);
      naming->BitBtn1->click();
    });
    window.BitBtnAddCalc->click();
  }

  // Types `text` into the Ranges grid's cell.
  static void typeInCell(TEditVEXOF& window, int row, int column, const char* text) {
    window.StringGridROClick(row, column);
    ASSERT_TRUE(window.Edit1->isVisible());
    window.Edit1->selectAll();
    QTest::keyClicks(window.Edit1, text);
  }

  testing_support::TempFolder m_folder;
  store::ReportDefinition m_definition;
  platform::ui::ScriptedUi m_ui;
  platform::ui::ScopedUi m_scoped{m_ui};
};

// ---- Designed, saved and run ----------------------------------------------------------------------------------

TEST_F(RangesAndCalc, AReportWithARangeSubtotalsAndACalculatedColumnPrintsTheSumsOfItsRecords) {
  const int number = newReport("Fees Designed", clientCodes());
  const DesignOutcome outcome = open("Fees Designed", [&](TEditVEXOF& window) {
    // The client code sorted first, with subtotals.
    WhenDialogShows(&window, [](QWidget& dialog) {
      auto* editor = dynamic_cast<TFieldEditF*>(&dialog);
      ASSERT_NE(editor, nullptr);
      QTest::keyClick(editor->ComboBox1, Qt::Key_1);
      editor->SortTypes->button(1)->click();
      editor->SaveBitBtn->click();
    });
    QTest::mouseDClick(window.columnBox(1), Qt::LeftButton);
    ASSERT_EQ(window.model().slot(1).SortOrder, 1);
    EXPECT_EQ(store::Trim(window.model().slot(1).SortType), "S");
    placeAmount(window, kActualFee);
    placeAmount(window, kBillableFee);
    ASSERT_EQ(window.model().slot(3).Code, "F14");

    // The range narrowed on the Ranges tab: staged until Done.
    window.Ranges1Click();
    typeInCell(window, 1, 2, "1002");
    typeInCell(window, 1, 3, "1008Z");
    EXPECT_TRUE(window.UndoBitBtn->isEnabled());
    EXPECT_FALSE(window.GetFieldBitBtn->isEnabled());
    EXPECT_EQ(window.model().slot(1).RangeFrom, "1000");
    SaveShot(window, kTest, "ranges_staged");
    window.KeepBitBtn->click();
    EXPECT_EQ(window.model().slot(1).RangeFrom, "1002");
    EXPECT_EQ(window.model().slot(1).RangeTo, "1008Z");
    EXPECT_FALSE(window.UndoBitBtn->isEnabled());
    EXPECT_TRUE(window.GetFieldBitBtn->isEnabled());

    // The calculated column adds both amounts.
    createCalcField(window, "Fees together");
    ASSERT_EQ(window.StringGridSelected->rowCount(), 2);
    window.StringGridSelectedClick(0, 1);
    window.StringGridSelectedClick(1, 1);
    EXPECT_EQ(window.CBAction->itemText(2).toStdString(), "Subtract column 3 from column 2");
    window.CBActionCloseUp(1);
    EXPECT_TRUE(window.BitBtnCalcSave->isEnabled());
    SaveShot(window, kTest, "calculated_field_open");
    window.BitBtnCalcSave->click();
    EXPECT_FALSE(window.BitBtnCalcSave->isEnabled()) << m_ui.lastText();
    int calculated = 0;
    for (int n = 1; n <= kColumnBoxes; ++n)
      if (window.model().slot(n).Calculated) calculated = n;
    ASSERT_NE(calculated, 0);
    EXPECT_EQ(window.model().slot(calculated).Column, 4);
    EXPECT_EQ(store::Trim(window.model().box(calculated).rows[2]), "Add 2+3");
    window.PageControl1->setCurrentIndex(0);
    SaveShot(window, kTest, "designed_with_calculated_column");
    window.SaveBitBtnClick();
  });
  ASSERT_EQ(outcome, DesignOutcome::Saved) << m_ui.lastText();

  // Run through Kestrun; print files go outside the data folder.
  std::filesystem::create_directories(m_folder.path() + "/reports");
  const std::string out = m_folder.path() + "/reports/fees-designed.txt";
  const kestrun::testing::ToolRun run = kestrun::testing::RunWithTool(m_folder.path(), "c", number, "text", out);
  ASSERT_EQ(run.Status, 0);
  kestrun::testing::ExpectClientFeeSubtotals(m_folder.path(), run.Lines, "1002", "1008Z");
}

// ---- Column boxes ------------------------------------------------------------------------------------------

// Every row of every box fits the room it is drawn in, the row beside a
// range's icon too: a date range reads whole, over two rows when it must.
TEST_F(RangesAndCalc, ColumnBoxesShowTheirTextsWhole) {
  store::ReportDefinition d = clientCodes();
  // Case opened in 2024 (file dates count years from 1980), and closed outside it.
  store::testing::Ranged(store::testing::GridField(d, 2, "B25", "D", 2), "I", "440101", "441231");
  store::testing::Ranged(store::testing::GridField(d, 3, "B26", "D", 3), "E", "440101", "441231");
  store::testing::Ranged(store::testing::GridField(d, 4, "A03", "C", 4), "I", "ABERCROMBIE", "ZIMMERMANN");
  store::testing::GridField(d, 5, "B37", "C", 5);
  newReport("Ranged Dates", d);
  const DesignOutcome outcome = open("Ranged Dates", [&](TEditVEXOF& window) {
    EXPECT_EQ(store::Trim(window.model().box(2).rows[4]), "I 01/01/24 to");
    EXPECT_EQ(store::Trim(window.model().box(2).rows[5]), "12/31/24");
    std::vector<std::string> cut;
    for (int slot = 1; slot <= 5; ++slot) {
      const ColumnBoxView& box = *window.columnBox(slot);
      for (int row = 0; row < kBoxRows; ++row) {
        const QString text = QString::fromStdString(store::TrimRight(window.model().box(slot).rows[row]));
        const int room = box.rowTextArea(row).width();
        if (QFontMetrics(ColumnBoxView::rowFont(row)).horizontalAdvance(text) > room)
          cut.push_back("box " + std::to_string(slot) + " row " + std::to_string(row) + ": " + text.toStdString());
      }
    }
    EXPECT_EQ(cut, std::vector<std::string>{});
    SaveShot(window, kTest, "column_boxes_with_ranges");
    window.ExitBitBtnClick();
  });
  EXPECT_EQ(outcome, DesignOutcome::Unchanged);
}

// ---- Staged edits: the page change, Exit and Save ----------------------------------------------------------------

TEST_F(RangesAndCalc, StagedRangeEditsHoldThePageAndAreAskedAboutBeforeExitAndSave) {
  newReport("Staged", clientCodes());
  const DesignOutcome outcome = open("Staged", [&](TEditVEXOF& window) {
    window.Ranges1Click();
    typeInCell(window, 1, 3, "5000");
    // Another page is refused while the edit is staged.
    window.PageControl1->setCurrentIndex(0);
    EXPECT_EQ(page(window), "TabSheetRangeOnly");
    // Exit asks; No keeps the window and the staged edit.
    m_ui.queueAnswer(A::No);
    window.ExitBitBtnClick();
    EXPECT_EQ(m_ui.lastText(), "Exit without saving changes?");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.model().rangeRows()[1].to, "5000");
    // The close box asks too; No keeps it.
    m_ui.queueAnswer(A::No);
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(m_ui.lastText(), "Exit without saving changes?");
    // Save asks about the staged edit first: Cancel goes back to it.
    m_ui.queueAnswer(A::Cancel);
    window.SaveBitBtnClick();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.UndoBitBtn->isEnabled());
    // Undo brings back what was there.
    window.UndoBitBtn->click();
    EXPECT_EQ(window.model().rangeRows()[1].to, "9999");
    EXPECT_FALSE(window.UndoBitBtn->isEnabled());
    window.PageControl1->setCurrentIndex(0);
    EXPECT_NE(page(window), "TabSheetRangeOnly");
    // Staged again; Save applies it (Yes) and stores the report.
    window.Ranges1Click();
    typeInCell(window, 1, 3, "5000");
    m_ui.queueAnswer(A::Yes);
    window.SaveBitBtnClick();
  });
  ASSERT_EQ(outcome, DesignOutcome::Saved) << m_ui.lastText();
  auto set = OpenDemoSet(F::Cases, "Staged", m_folder.path());
  store::ReportDefinition stored;
  ASSERT_EQ(set->FileToFields(stored, set->SelectedIndex(), {}), store::LoadOutcome::Loaded);
  EXPECT_EQ(store::Trim(stored.ReportFields[1].RangeTo), "5000");
}

TEST_F(RangesAndCalc, AnOpenCalculatedFieldHoldsThePageAndSaveAsksAboutIt) {
  store::ReportDefinition d = clientCodes();
  store::TFld& fees = store::testing::GridField(d, 2, "F12", "N", 2);
  fees.TransFrom = store::ToDateValue({2024, 1, 1});
  fees.TransTo = store::ToDateValue({2024, 12, 31});
  newReport("Open Calc", d);
  const DesignOutcome outcome = open("Open Calc", [&](TEditVEXOF& window) {
    createCalcField(window, "Copy of fees");
    window.StringGridSelectedClick(0, 1);
    EXPECT_EQ(window.CBAction->itemText(1).toStdString(), "Duplicate selected column");
    // Leaving the tab asks about the open field; Yes is OK, which refuses
    // (no action yet): the page stays.
    m_ui.queueAnswer(A::Yes);
    window.PageControl1->setCurrentIndex(0);
    EXPECT_EQ(page(window), "TabSheetCalculated");
    EXPECT_EQ(m_ui.lastText(),
              "Please select an Action to describe what this calculated field should do with the columns it "
              "references.");
    EXPECT_FALSE(window.GetFieldBitBtn->isEnabled());
    // Save: "Save changes to calculated field?" Yes, but OK refuses (no action): the window stays.
    m_ui.queueAnswer(A::Yes);
    window.SaveBitBtnClick();
    EXPECT_EQ(m_ui.lastText(),
              "Please select an Action to describe what this calculated field should do with the columns it "
              "references.");
    EXPECT_TRUE(window.isVisible());
    // Cancel drops the new field: nothing is left of it.
    window.BitBtnCalcCancel->click();
    EXPECT_EQ(window.model().definition().CalcFieldCount, 0);
    EXPECT_TRUE(window.GetFieldBitBtn->isEnabled());
    window.PageControl1->setCurrentIndex(0);
    EXPECT_NE(page(window), "TabSheetCalculated");
    window.ExitBitBtnClick();
  });
  EXPECT_EQ(outcome, DesignOutcome::Unchanged);
}

// Leaving the Calculated Fields tab while "&OK" is enabled for an open field
// asks "Save changes to calculated field?": Yes confirms it as OK does, No
// drops the changes as Cancel does; either way the page then changes.
TEST_F(RangesAndCalc, LeavingTheCalculatedFieldsTabAsksAboutTheOpenField) {
  struct Case {
    const char* name;
    A answer;
    int calcFields;  // after the page change
  };
  const Case cases[] = {{"Yes saves it", A::Yes, 1}, {"No drops it", A::No, 0}};
  store::ReportDefinition d = clientCodes();
  store::TFld& fees = store::testing::GridField(d, 2, "F12", "N", 2);
  fees.TransFrom = store::ToDateValue({2024, 1, 1});
  fees.TransTo = store::ToDateValue({2024, 12, 31});
  newReport("Leave Calc", d);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.clear();
    const DesignOutcome outcome = open("Leave Calc", [&](TEditVEXOF& window) {
      createCalcField(window, "Copy of fees");
      window.StringGridSelectedClick(0, 1);
      window.CBActionCloseUp(1);
      ASSERT_TRUE(window.BitBtnCalcSave->isEnabled());
      m_ui.queueAnswer(c.answer);
      window.PageControl1->setCurrentIndex(0);
      EXPECT_EQ(m_ui.shown().back().text, "Save changes to calculated field?");
      EXPECT_EQ(m_ui.shown().back().kind, platform::ui::Kind::Confirmation);
      EXPECT_NE(page(window), "TabSheetCalculated");
      EXPECT_FALSE(window.model().pendingEdits());
      EXPECT_TRUE(window.GetFieldBitBtn->isEnabled());
      EXPECT_EQ(window.model().definition().CalcFieldCount, c.calcFields);
      if (c.answer == A::Yes) SaveShot(window, kTest, "calculated_field_saved_on_leaving");
      m_ui.queueAnswer(A::Yes);  // "Exit without saving changes?"
      window.ExitBitBtnClick();
    });
    EXPECT_EQ(outcome, DesignOutcome::Unchanged);
  }
}

// A save that cannot be written (a full disk) keeps the stored report as
// it was and the window open with the edits; the next Save stores them.
TEST_F(RangesAndCalc, AFailedStoreKeepsTheStoredReportAndTheEdits) {
  newReport("Disk Full", clientCodes());
  const DesignOutcome outcome = open("Disk Full", [&](TEditVEXOF& window) {
    window.Ranges1Click();
    typeInCell(window, 1, 3, "4000");
    window.KeepBitBtn->click();
    ASSERT_EQ(window.model().slot(1).RangeTo, "4000");
    {
      testing_support::FileSizeLimit full(0);
      window.SaveBitBtnClick();
    }
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.model().flags().DesignSaved);
    EXPECT_EQ(window.model().slot(1).RangeTo, "4000");
    ASSERT_FALSE(m_ui.shown().empty());
    EXPECT_NE(m_ui.lastText().find("unable to save the changes"), std::string::npos) << m_ui.lastText();
    {
      auto set = OpenDemoSet(F::Cases, "Disk Full", m_folder.path());
      store::ReportDefinition stored;
      ASSERT_EQ(set->FileToFields(stored, set->SelectedIndex(), {}), store::LoadOutcome::Loaded);
      EXPECT_EQ(store::Trim(stored.ReportFields[1].RangeTo), "9999");
    }
    window.SaveBitBtnClick();
  });
  ASSERT_EQ(outcome, DesignOutcome::Saved) << m_ui.lastText();
  auto set = OpenDemoSet(F::Cases, "Disk Full", m_folder.path());
  store::ReportDefinition stored;
  ASSERT_EQ(set->FileToFields(stored, set->SelectedIndex(), {}), store::LoadOutcome::Loaded);
  EXPECT_EQ(store::Trim(stored.ReportFields[1].RangeTo), "4000");
}

TEST_F(RangesAndCalc, ASaveARuleRefusesKeepsTheWindowAndStoresNothing) {
  store::ReportDefinition d;
  store::testing::GridField(d, 1, "X58", "N", 1);
  store::testing::GridField(d, 2, "Z99", "N", 2);
  newReport("Only Money", d);
  const DesignOutcome outcome = open("Only Money", [&](TEditVEXOF& window) {
    window.BitBtnRestoreAll->click();  // a change: Save enabled
    window.SaveBitBtnClick();
    EXPECT_EQ(m_ui.lastText().substr(0, 52), "You report must include at least one non-financial f");
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.model().flags().DesignSaved);
    m_ui.queueAnswer(A::Yes);
    window.ExitBitBtnClick();
  });
  EXPECT_EQ(outcome, DesignOutcome::Unchanged);
}

// Exit with nothing changed closes at once, unless a calculated field was
// confirmed earlier in this run of the program: then every Exit asks.
TEST_F(RangesAndCalc, ExitWithoutChangesClosesAtOnceUnlessACalculatedFieldWasConfirmed) {
  newReport("Untouched", clientCodes());
  const bool asks = DesignModel::calcFieldSaved();
  const DesignOutcome outcome = open("Untouched", [&](TEditVEXOF& window) {
    if (asks) m_ui.queueAnswer(A::Yes);
    window.ExitBitBtnClick();
    EXPECT_FALSE(window.isVisible());
  });
  EXPECT_EQ(outcome, DesignOutcome::Unchanged);
  EXPECT_EQ(m_ui.shown().size(), asks ? 1u : 0u) << m_ui.lastText();
}

// ---- Select as range only ---------------------------------------------------------------------------------------

TEST_F(RangesAndCalc, SelectAsRangeOnlyAddsARowOnlyWhenTheEditorSaves) {
  newReport("Range Only", clientCodes());
  constexpr int kDateOpened = 95;  // cB25 "Date case opened"
  const DesignOutcome outcome = open("Range Only", [&](TEditVEXOF& window) {
    showPage(window, "TabSheetCase");
    focus(window, window.catalogueLabel(kDateOpened));
    // The editor left without a change: nothing is added.
    WhenDialogShows(&window, [](QWidget& dialog) {
      auto* editor = dynamic_cast<TFieldEditF*>(&dialog);
      ASSERT_NE(editor, nullptr);
      editor->ExitFindBitBtn->click();
    });
    window.Selectasrangeonly1Click(false);
    EXPECT_EQ(window.model().rangeCount(), 1);
    EXPECT_FALSE(window.model().slot(22).inUse());
    // Saved with an inclusive range: a range-only row, ticked.
    focus(window, window.catalogueLabel(kDateOpened));
    WhenDialogShows(&window, [](QWidget& dialog) {
      auto* editor = dynamic_cast<TFieldEditF*>(&dialog);
      ASSERT_NE(editor, nullptr);
      EXPECT_TRUE(editor->CheckBoxRangeOnly->isChecked());
      editor->RangeTypes->button(1)->click();
      SaveShot(*editor, kTest, "range_only_editor");
      editor->SaveBitBtn->click();
    });
    window.Selectasrangeonly1Click(false);
    ASSERT_EQ(window.model().rangeCount(), 2) << m_ui.lastText();
    EXPECT_EQ(window.model().slot(22).Code, "B25");
    EXPECT_TRUE(window.model().rangeRows()[2].rangeOnly);
    EXPECT_EQ(page(window), "TabSheetRangeOnly");
    EXPECT_TRUE(window.RangeCheckBoxes[1]->isChecked());
    SaveShot(window, kTest, "range_only_added");
    // An amount cannot be a range only field.
    showPage(window, "TabSheetAR");
    focus(window, window.catalogueLabel(162));
    window.Selectasrangeonly1Click(false);
    EXPECT_EQ(m_ui.lastText(), "In order to use this field as a range, it must appear on the report.");
    EXPECT_EQ(window.model().rangeCount(), 2);
    m_ui.queueAnswer(A::Yes);
    window.ExitBitBtnClick();
  });
  EXPECT_EQ(outcome, DesignOutcome::Unchanged);
}

TEST_F(RangesAndCalc, TheResponsibleAttorneysRangeStaysInclusiveAndRangeOnly) {
  newReport("Attorneys", clientCodes());
  constexpr int kRespAtty1 = 67;  // cB05 "Resp Atty 1 code"
  const DesignOutcome outcome = open("Attorneys", [&](TEditVEXOF& window) {
    showPage(window, "TabSheetCase");
    focus(window, window.catalogueLabel(kRespAtty1));
    WhenDialogShows(&window, [this](QWidget& dialog) {
      auto* editor = dynamic_cast<TFieldEditF*>(&dialog);
      ASSERT_NE(editor, nullptr);
      editor->RangeTypes->button(1)->click();
      QTest::keyClicks(editor->FromEdit, "A");
      QTest::keyClicks(editor->ToEdit, "ZZZZ");
      editor->SaveBitBtn->click();
      if (editor->isVisible()) {
        ADD_FAILURE() << "the editor refused its Save: " << m_ui.lastText();
        editor->ExitFindBitBtn->click();
      }
    });
    window.Selectasrangeonly1Click(true);
    ASSERT_EQ(window.model().rangeCount(), 2) << m_ui.lastText();
    EXPECT_EQ(window.model().rangeRows()[2].caption, "Resp Atty 1, 2 or 3");
    EXPECT_TRUE(window.model().flags().RespAttyRangeFlag);
    const int slot = window.model().rangeRows()[2].slot;
    EXPECT_EQ(window.model().slot(slot).SortOrder, 9);
    // Its "only" box may not be unticked; its designation stays "I".
    window.RangeCheckBoxes[1]->click();
    EXPECT_EQ(m_ui.lastText(), "This field must remain 'range only'.");
    EXPECT_TRUE(window.RangeCheckBoxes[1]->isChecked());
    window.StringGridROClick(2, 1);
    QTest::keyClick(window.Edit1, Qt::Key_E);
    EXPECT_EQ(m_ui.lastText(), "Inclusive is the only acceptable value for this range.");
    EXPECT_EQ(window.model().rangeRows()[2].designation, "I");
    m_ui.queueAnswer(A::Yes);
    window.ExitBitBtnClick();
  });
  EXPECT_EQ(outcome, DesignOutcome::Unchanged);
}

TEST(RangeOnlyMenu, TheResponsibleAttorneysItemFollowsTheEntry) {
  EXPECT_TRUE(RangeOnlyMenuFor(F::Cases, "Resp Atty 1 code", false).allResponsibleAttorneys);
  EXPECT_FALSE(RangeOnlyMenuFor(F::Cases, "Resp Atty 1 name", false).allResponsibleAttorneys);
  EXPECT_FALSE(RangeOnlyMenuFor(F::Cases, "Resp Atty 1 code", true).allResponsibleAttorneys);
  EXPECT_FALSE(RangeOnlyMenuFor(F::RevenueAllocation, "Resp Atty 1 code", false).allResponsibleAttorneys);
  EXPECT_FALSE(RangeOnlyMenuFor(F::Cases, "Notes", false).selectAsRangeOnly);
  EXPECT_TRUE(RangeOnlyMenuFor(F::Cases, "Client code", false).selectAsRangeOnly);
}

// ---- The keyboard ---------------------------------------------------------------------------------------------------

TEST_F(RangesAndCalc, TabAndThePageKeysWalkTheFocusAreas) {
  newReport("Keys", clientCodes());
  const DesignOutcome outcome = open("Keys", [&](TEditVEXOF& window) {
    ColumnBoxView* box = window.columnBox(1);
    focus(window, box);
    EXPECT_EQ(window.focusArea(), TEditVEXOF::FocusArea::Columns);
    EXPECT_EQ(window.currentBox(), box);
    SaveShot(window, kTest, "focus_columns");
    // Tab: the catalogue; Tab again walks the pages; Shift+Tab on the Client tab goes back to the box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.focusArea(), TEditVEXOF::FocusArea::Catalogue);
    SaveShot(window, kTest, "focus_catalogue");
    EXPECT_EQ(window.PageControl1->currentIndex(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.PageControl1->currentIndex(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(window.PageControl1->currentIndex(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), box);
    // Shift+Tab on a box: Exit; Tab on Exit: the current box.
    QTest::keyClick(box, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), window.ExitBitBtn);
    EXPECT_EQ(window.focusArea(), TEditVEXOF::FocusArea::Buttons);
    SaveShot(window, kTest, "focus_buttons");
    QTest::keyClick(window.ExitBitBtn, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), box);
    // Page Down: catalogue, buttons, columns; Page Up the other way round.
    const TEditVEXOF::FocusArea down[] = {TEditVEXOF::FocusArea::Catalogue, TEditVEXOF::FocusArea::Buttons,
                                          TEditVEXOF::FocusArea::Columns};
    for (TEditVEXOF::FocusArea area : down) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
      EXPECT_EQ(window.focusArea(), area);
    }
    const TEditVEXOF::FocusArea up[] = {TEditVEXOF::FocusArea::Buttons, TEditVEXOF::FocusArea::Catalogue,
                                        TEditVEXOF::FocusArea::Columns};
    for (TEditVEXOF::FocusArea area : up) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
      EXPECT_EQ(window.focusArea(), area);
    }
    // The arrow keys: Right to the next column's box; on the catalogue, to the entry beside.
    QTest::keyClick(box, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), window.columnBox(2));
    QTest::keyClick(window.columnBox(2), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), box);
    window.PageControl1->setCurrentIndex(0);
    focus(window, window.catalogueLabel(0));
    QTest::keyClick(window.catalogueLabel(0), Qt::Key_Right);
    EXPECT_EQ(window.model().highlightedEntry(), 6) << "City, beside Client code";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(window.model().highlightedEntry(), 0);
    QTest::keyClick(window.catalogueLabel(0), Qt::Key_Left);
    EXPECT_EQ(window.model().highlightedEntry(), 0);
    window.ExitBitBtnClick();
  });
  EXPECT_EQ(outcome, DesignOutcome::Unchanged);
}

TEST_F(RangesAndCalc, TabInsideTheRangesTabAndTheCalculatedEditorStaysThere) {
  newReport("Tabs", clientCodes());
  const DesignOutcome outcome = open("Tabs", [&](TEditVEXOF& window) {
    window.Ranges1Click();
    focus(window, window.StringGridRO);
    window.StringGridROClick(1, 1);
    ASSERT_EQ(QApplication::focusWidget(), window.Edit1);
    // Tab: from, to, the "only" box, then row 1's I/E again (one range in use).
    QTest::keyClick(window.Edit1, Qt::Key_Tab);
    EXPECT_EQ(window.editedCell(), std::make_pair(1, 2));
    QTest::keyClick(window.Edit1, Qt::Key_Tab);
    EXPECT_EQ(window.editedCell(), std::make_pair(1, 3));
    QTest::keyClick(window.Edit1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.RangeCheckBoxes[0]);
    QTest::keyClick(window.RangeCheckBoxes[0], Qt::Key_Tab);
    EXPECT_EQ(window.editedCell(), std::make_pair(1, 1));
    // Shift+Tab at row 1, column 1: the "only" column of the last row in use.
    QTest::keyClick(window.Edit1, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), window.RangeCheckBoxes[0]);
    EXPECT_EQ(page(window), "TabSheetRangeOnly");
    // Typing on the grid does nothing.
    focus(window, window.StringGridRO);
    QTest::keyClick(window.StringGridRO, Qt::Key_A);
    EXPECT_FALSE(window.model().pendingEdits());

    // The calculated-field editor: Tab from OK to Cancel to the list, never off the tab.
    showPage(window, "TabSheetCalculated");
    focus(window, window.CBCalcFields);
    QWidget* start = QApplication::focusWidget();
    for (int i = 0; i < 16; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_TRUE(window.PageControl1->currentWidget()->isAncestorOf(QApplication::focusWidget()))
          << QApplication::focusWidget()->objectName().toStdString();
    }
    EXPECT_EQ(page(window), "TabSheetCalculated");
    (void)start;
    window.ExitBitBtnClick();
  });
  EXPECT_EQ(outcome, DesignOutcome::Unchanged);
}

// Outside its editor the Calculated Fields tab is a page like the others:
// Tab and Shift+Tab go to the next and previous visible page, wrapping.
// Inside it, Tab goes on past controls that cannot take the focus (OK while
// the field is unchanged, the range limits without a range).
TEST_F(RangesAndCalc, TabLeavesTheCalculatedFieldsPageAndGoesOnPastADisabledOk) {
  store::ReportDefinition d = clientCodes();
  store::TFld& fees = store::testing::GridField(d, 2, "F12", "N", 2);
  fees.TransFrom = store::ToDateValue({2024, 1, 1});
  fees.TransTo = store::ToDateValue({2024, 12, 31});
  newReport("Calc Tabs", d);
  const DesignOutcome outcome = open("Calc Tabs", [&](TEditVEXOF& window) {
    showPage(window, "TabSheetCalculated");
    const int calculated = window.PageControl1->currentIndex();
    const auto visibleBeside = [&](int step) {
      const int count = window.PageControl1->count();
      int index = calculated;
      do index = (index + step + count) % count;
      while (!window.PageControl1->isTabVisible(index));
      return index;
    };
    focus(window, window.PageControl1->tabBar());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.PageControl1->currentIndex(), visibleBeside(+1));
    showPage(window, "TabSheetCalculated");
    focus(window, window.PageControl1->tabBar());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(window.PageControl1->currentIndex(), visibleBeside(-1));

    // A confirmed field, open again: OK stays disabled until it changes.
    createCalcField(window, "Copy of fees");
    window.StringGridSelectedClick(0, 1);
    window.CBActionCloseUp(1);
    window.BitBtnCalcSave->click();
    window.CBCalcFieldsCloseUp(1);
    ASSERT_TRUE(window.wwDBComboBox1->isEnabled());
    ASSERT_FALSE(window.BitBtnCalcSave->isEnabled()) << m_ui.lastText();
    focus(window, window.wwDBComboBox1);
    SaveShot(window, kTest, "calculated_tab_order");
    // Sort order, the range kind (no format for a duplicate, no limits without a
    // range), then Cancel: OK is passed over; on round to the list and Delete.
    std::vector<std::string> walked;
    for (int i = 0; i < 4; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* now = QApplication::focusWidget();
      walked.push_back(now->parentWidget()->objectName().startsWith("RadioGroup") ? now->parentWidget()->objectName().toStdString()
                                                                                  : now->objectName().toStdString());
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"RadioGroupCalcIE", "BitBtnCalcCancel", "CBCalcFields",
                                                "BitBtnDelCalc"}));
    QTest::keyClick(window.BitBtnDelCalc, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), window.CBCalcFields);
    QTest::keyClick(window.CBCalcFields, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), window.BitBtnCalcCancel);
    QTest::keyClick(window.BitBtnCalcCancel, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget()->parentWidget(), static_cast<QWidget*>(window.RadioGroupCalcIE));
    EXPECT_EQ(page(window), "TabSheetCalculated");
    m_ui.queueAnswer(A::Yes);  // "Exit without saving changes?"
    window.ExitBitBtnClick();
  });
  EXPECT_EQ(outcome, DesignOutcome::Unchanged);
}

// No close while "D&one with Ranges" holds the focus: not Escape, not Exit
// from the menu, not the close box; the focus goes to Get Field, or to Exit while
// Get Field is disabled.
TEST_F(RangesAndCalc, EscapeOnDoneWithRangesKeepsTheDesigner) {
  newReport("Done Keys", clientCodes());
  const DesignOutcome outcome = open("Done Keys", [&](TEditVEXOF& window) {
    window.Ranges1Click();
    const auto onDone = [&] {
      focus(window, window.KeepBitBtn);
      ASSERT_EQ(QApplication::focusWidget(), window.KeepBitBtn);
    };
    onDone();
    QWidget* buttons = window.GetFieldBitBtn->isEnabled() ? window.GetFieldBitBtn : window.ExitBitBtn;
    SaveShot(window, kTest, "done_with_ranges_focused");
    QTest::keyClick(window.KeepBitBtn, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), buttons);
    onDone();
    window.ExitBitBtnClick();  // as the menu's Exit, which leaves the focus where it is
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), buttons);
    onDone();
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
    // Elsewhere, Escape closes as ever.
    QTest::keyClick(buttons, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
  });
  EXPECT_EQ(outcome, DesignOutcome::Unchanged);
}

// Save while "D&one with Ranges" holds the focus stores the report and
// keeps the designer open; a second Save stores the same report again, all
// its fields with it, never one without them.
TEST_F(RangesAndCalc, ASecondSaveOfAnOpenDesignerStoresTheSameReport) {
  store::ReportDefinition design = clientCodes();
  store::testing::GridField(design, 2, "A02", "C", 2, 1, 30);
  store::testing::GridField(design, 3, "A07", "C", 3, 1, 18);
  newReport("Saved Twice", design);
  const auto stored = [&] {
    auto set = OpenDemoSet(F::Cases, "Saved Twice", m_folder.path());
    store::ReportDefinition loaded;
    EXPECT_EQ(set->FileToFields(loaded, set->SelectedIndex(), {}), store::LoadOutcome::Loaded);
    return loaded;
  };
  const store::ReportDefinition before = stored();
  ASSERT_EQ(before.usedSlotCount(), 3);
  int saves = 0;
  const DesignOutcome outcome = open("Saved Twice", [&](TEditVEXOF& window) {
    window.Ranges1Click();
    focus(window, window.KeepBitBtn);
    window.SaveBitBtnClick();
    ASSERT_TRUE(window.isVisible()) << m_ui.lastText();
    EXPECT_EQ(stored(), before);
    ++saves;
    window.SaveBitBtnClick();
    EXPECT_FALSE(window.isVisible()) << m_ui.lastText();
    ++saves;
  });
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(outcome, DesignOutcome::Saved);
  EXPECT_EQ(stored(), before);
}

}  // namespace
}  // namespace vexo::designer::windows
