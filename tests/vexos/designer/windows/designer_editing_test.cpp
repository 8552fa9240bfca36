// Designing in the window: a report built from the catalogue by press-and-
// hold drag and drop and by the keyboard, its fields edited in the field
// property editor, saved through the store, and run through Kestrun to a
// text file whose columns are the ones designed; deleting, moving, View All
// and the column scroll buttons; pictures of the designer and the editor.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <QApplication>

#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include "platform/ui/ui.h"
#include "tests/kestrun/end_to_end.h"
#include "tests/support/qt_eventually.h"
#include "tests/vexos/designer/windows/window_test_support.h"
#include "tests/vexos/store/report_builder.h"
#include "vexos/designer/windows/column_box_view.h"
#include "vexos/designer/windows/design_dialog_windows.h"
#include "vexos/designer/windows/designer_window.h"
#include "vexos/designer/windows/field_edit_window.h"
#include "vexos/designer/windows/open_designer.h"
#include "vexos/store/catalogue.h"
#include "vexos/store/record_text.h"

namespace vexo::designer::windows {
namespace {

using namespace designer::testing;
using F = store::ReportFamily;

constexpr char kTest[] = "vexo_designer_editing_window_test";
constexpr int kActualFee = 104;  // cF12 "Actual fee $"

class DesignerEditing : public ::testing::Test {
 protected:
  // A copy of the demo office (its registry naming the copy) with one new
  // report holding `definition`; its number.
  int newReport(F family, const std::string& name, store::ReportDefinition definition, int type = -1) {
    kestrun::testing::CopyOffice(DemoOffice::Get().Folder(), m_folder.path());
    return store::testing::SaveNewReport(family, {m_folder.path(), VEXO_BIN_DIR, demo_office::kDemoWorkstationId},
                                         name, std::move(definition), type);
  }

  DesignOutcome open(F family, const std::string& report, std::function<void(TEditVEXOF&)> drive) {
    auto set = OpenDemoSet(family, report, m_folder.path());
    DesignerHooks hooks;
    hooks.screenWidth = 1280;
    hooks.desktopHeight = 800;
    hooks.shown = std::move(drive);
    return OpenSelectedReport(nullptr, DemoSession(m_folder.path()), *set, m_definition, DesignUse::Design, hooks);
  }

  // Picks up catalogue entry `index` by holding the button on it, and lets
  // go over the box of `slot`.
  static void dragAndDrop(TEditVEXOF& window, int index, int slot) {
    CatalogueLabel* label = window.catalogueLabel(index);
    ASSERT_NE(label, nullptr);
    QTest::mousePress(label, Qt::LeftButton);
    ASSERT_EVENTUALLY_WITH_EVENTS(window.draggedEntry() == index) << "the drag of catalogue entry " << index;
    ColumnBoxView* box = window.columnBox(slot);
    QTest::mouseMove(box, box->rect().center());
    QTest::mouseRelease(box, Qt::LeftButton, {}, box->rect().center());
  }

  // Shows the catalogue page of entry `index`, clicks the entry and presses Enter;
  // `edit` answers the field property editor that opens.
  static void placeByKeyboard(TEditVEXOF& window, int index, std::function<void(TFieldEditF&)> edit) {
    CatalogueLabel* label = window.catalogueLabel(index);
    ASSERT_NE(label, nullptr);
    for (int i = 0; i < window.PageControl1->count(); ++i)
      if (window.PageControl1->widget(i)->isAncestorOf(label)) window.PageControl1->setCurrentIndex(i);
    focus(window, label);
    QApplication::processEvents();
    answerEditor(window, std::move(edit));
    QTest::keyClick(label, Qt::Key_Return);
  }

  // The window active again (a closed dialog leaves it inactive here) and
  // the focus on `widget`.
  static void focus(TEditVEXOF& window, QWidget* widget) {
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, vexo::testsupport::kEventualLimitMs));
    widget->setFocus();
    QApplication::processEvents();
  }

  static void answerEditor(TEditVEXOF& window, std::function<void(TFieldEditF&)> edit) {
    WhenDialogShows(&window, [edit](QWidget& dialog) {
      auto* editor = dynamic_cast<TFieldEditF*>(&dialog);
      ASSERT_NE(editor, nullptr);
      edit(*editor);
    });
  }

  testing_support::TempFolder m_folder;
  store::ReportDefinition m_definition;
  platform::ui::ScriptedUi m_ui;
  platform::ui::ScopedUi m_scoped{m_ui};
};

TEST_F(DesignerEditing, AReportBuiltByDragAndDropAndKeyboardRunsWithItsColumns) {
  store::ReportDefinition start;
  store::testing::GridField(start, 1, "A01", "C", 1);
  const int number = newReport(F::Cases, "Designed Here", start);
  const DesignOutcome outcome = open(F::Cases, "Designed Here", [&](TEditVEXOF& window) {
    // Client last name dropped on the empty column 2 (no editor: "Edit when selected" is off).
    dragAndDrop(window, 2, 2);
    EXPECT_EQ(window.model().slot(2).Code, "A03");
    EXPECT_TRUE(window.columnBox(3)->isVisible());
    // City placed from the keyboard: sorted first in the editor.
    placeByKeyboard(window, 6, [](TFieldEditF& editor) {
      EXPECT_EQ(editor.Label11->text().toStdString(), "Client city");
      QTest::keyClick(editor.ComboBox1, Qt::Key_1);
      EXPECT_EQ(editor.ComboBox1->currentText().toStdString(), "1");
      SaveShot(editor, kTest, "field_editor_city");
      editor.SaveBitBtn->click();
    });
    EXPECT_EQ(window.model().slot(3).Code, "A07");
    EXPECT_EQ(window.model().slot(3).SortOrder, 1);
    EXPECT_EQ(window.model().sortTable()[1].slot, 3);
    // Total A/R $ from its own page, with its transaction dates.
    placeByKeyboard(window, 162, [](TFieldEditF& editor) {
      EXPECT_TRUE(editor.PanelTDates.panel->isVisible());
      editor.PanelTDates.from->setDate(QDate(2024, 1, 1));
      editor.PanelTDates.to->setDate(QDate(2024, 12, 31));
      SaveShot(editor, kTest, "field_editor_total_ar");
      editor.SaveBitBtn->click();
    });
    EXPECT_EQ(window.model().slot(4).Code, "X58");
    EXPECT_EQ(store::Trim(window.model().box(4).rows[2]), "01/01/24-12/31/24");
    // The city moves to column 1: the others shift right.
    focus(window, window.columnBox(3));
    answerEditor(window, [](TFieldEditF& editor) {
      editor.SpinEdit1->setValue(1);
      editor.SaveBitBtn->setFocus();
      editor.SaveBitBtn->click();
    });
    m_ui.queueAnswer(platform::ui::Answer::Yes);  // place it left of column 1
    window.Edithighlightedfield1Click();
    EXPECT_EQ(window.model().slot(3).Column, 1);
    EXPECT_EQ(window.model().slot(1).Column, 2);
    EXPECT_EQ(window.model().slot(2).Column, 3);
    EXPECT_EQ(window.Label1->text().toStdString(), window.model().reportWidthText());
    window.PageControl1->setCurrentIndex(0);
    SaveShot(window, kTest, "designed_report");
    window.SaveBitBtnClick();
  });
  ASSERT_EQ(outcome, DesignOutcome::Saved) << m_ui.lastText();

  // The stored report runs with the columns designed, in their order.
  // Print files go outside the data folder.
  std::filesystem::create_directories(m_folder.path() + "/reports");
  const std::string out = m_folder.path() + "/reports/designed.txt";
  const kestrun::testing::ToolRun run = kestrun::testing::RunWithTool(m_folder.path(), "c", number, "text", out);
  ASSERT_EQ(run.Status, 0);
  // The heading line and the first data line, column by column.
  std::size_t heading = 0;
  while (heading < run.Lines.size() && run.Lines[heading].find("Cl code") == std::string::npos) ++heading;
  ASSERT_LT(heading + 2, run.Lines.size()) << ::testing::PrintToString(run.Lines);
  const std::string& line = run.Lines[heading];
  const std::size_t city = line.find("Client city"), code = line.find("Cl code"), ar = line.find("Total A/R");
  ASSERT_NE(city, std::string::npos) << line;
  ASSERT_NE(ar, std::string::npos) << line;
  EXPECT_LT(city, code) << line;
  EXPECT_LT(code, ar) << line;
  // The rows: the city first, sorted by it, then the client code.
  std::vector<std::string> cities;
  for (std::size_t i = heading + 1; i < run.Lines.size(); ++i) {
    const std::string& row = run.Lines[i];
    if (row.size() <= code + 4 || row[code] < '0' || row[code] > '9') continue;
    cities.push_back(store::Trim(row.substr(city, code - city)));
  }
  ASSERT_GT(cities.size(), 5u);
  EXPECT_TRUE(std::is_sorted(cities.begin(), cities.end()));
  EXPECT_FALSE(cities.front().empty());
  EXPECT_GT(run.Lines.size(), 12u);
}

// A report made with Add: every slot is empty when the designer opens. The
// fields placed one by one keep a column each, the amount moved to column 1
// opens it, and the stored report prints the client codes beside it.
TEST_F(DesignerEditing, AReportMadeWithAddKeepsAColumnForEachFieldAndRuns) {
  kestrun::testing::CopyOffice(DemoOffice::Get().Folder(), m_folder.path());
  store::ReportSet set(F::Cases, m_folder.path(), VEXO_BIN_DIR, demo_office::kDemoWorkstationId);
  ASSERT_EQ(set.Open(), store::OpenResult::Opened);
  const auto saveEditor = [](TFieldEditF& editor) { editor.SaveBitBtn->click(); };
  store::CatalogueDialogs dialogs;
  dialogs.askReportName = [](const std::string&, bool) { return store::NameAnswer{"Made With Add", false}; };
  dialogs.showDesigner = [&](store::ReportDefinition& definition, store::ReportSet& shownSet) {
    DesignerHooks hooks;
    hooks.screenWidth = 1280;
    hooks.desktopHeight = 800;
    hooks.shown = [&](TEditVEXOF& window) {
      placeByKeyboard(window, 0, saveEditor);  // Client code
      placeByKeyboard(window, 2, saveEditor);  // Client last name
      placeByKeyboard(window, kActualFee, [](TFieldEditF& editor) {
        editor.PanelTDates.from->setDate(QDate(2024, 1, 1));
        editor.PanelTDates.to->setDate(QDate(2024, 12, 31));
        editor.SpinEdit1->setValue(1);
        editor.SaveBitBtn->setFocus();
        editor.SaveBitBtn->click();
      });
      const DesignModel& model = window.model();
      std::map<int, std::string> columns;
      for (int n = 1; n <= kColumnBoxes; ++n)
        if (model.slot(n).inUse()) columns[model.slot(n).Column] += model.slot(n).Code;
      EXPECT_EQ(columns, (std::map<int, std::string>{{1, "F12"}, {2, "A01"}, {3, "A03"}}));
      window.PageControl1->setCurrentIndex(0);
      SaveShot(window, kTest, "made_with_add");
      window.SaveBitBtnClick();
    };
    return ShowDesigner(nullptr, DemoSession(m_folder.path()), shownSet, definition, hooks);
  };
  ASSERT_EQ(store::AddReport(set, m_definition, dialogs), store::CatalogueOutcome::Done) << m_ui.lastText();
  const int number = set.NewReportNumber;

  std::filesystem::create_directories(m_folder.path() + "/reports");
  const std::string out = m_folder.path() + "/reports/made_with_add.txt";
  const kestrun::testing::ToolRun run = kestrun::testing::RunWithTool(m_folder.path(), "c", number, "text", out);
  ASSERT_EQ(run.Status, 0) << ::testing::PrintToString(run.Lines);
  std::size_t heading = 0;
  while (heading < run.Lines.size() && run.Lines[heading].find("Cl code") == std::string::npos) ++heading;
  ASSERT_LT(heading + 2, run.Lines.size()) << ::testing::PrintToString(run.Lines);
  const std::string& line = run.Lines[heading];
  const std::size_t code = line.find("Cl code"), name = line.find("Client last name");
  ASSERT_NE(name, std::string::npos) << line;
  EXPECT_LT(code, name) << line;
  EXPECT_GT(code, 8u) << "the amount column comes first: " << line;
  int clients = 0;
  for (std::size_t i = heading + 1; i < run.Lines.size(); ++i) {
    const std::string& row = run.Lines[i];
    if (row.size() > code + 4 && row[code] >= '0' && row[code] <= '9') ++clients;
  }
  EXPECT_GT(clients, 5) << ::testing::PrintToString(run.Lines);
}

// A date typed into a range box is taken as typed, in either century of
// 1980-2079, and saved; a date the box cannot hold is said, stays in the box
// to be corrected and keeps Save from storing another.
TEST_F(DesignerEditing, ATypedRangeDateIsTakenAsTypedAndSaved) {
  kestrun::testing::CopyOffice(DemoOffice::Get().Folder(), m_folder.path());
  const DesignOutcome outcome = open(F::Transactions, "Fee Journal", [&](TEditVEXOF& window) {
    bool edited = false;
    answerEditor(window, [&](TFieldEditF& editor) {
      EXPECT_TRUE(QTest::qWaitForWindowActive(&editor, vexo::testsupport::kEventualLimitMs));
      const auto type = [](QDateEdit* box, const char* keys) {
        box->setFocus();
        box->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(box, keys);
      };
      const auto text = [](QDateEdit* box) { return box->findChild<QLineEdit*>()->text().toStdString(); };
      type(editor.FromDate, "01/01/81");
      EXPECT_EQ(editor.FromDate->date(), QDate(1981, 1, 1));
      type(editor.FromDate, "01/01/22");
      EXPECT_EQ(editor.FromDate->date(), QDate(2022, 1, 1));
      EXPECT_EQ(text(editor.FromDate), "01/01/22");
      // A day February does not have: said on leaving, and the box keeps it.
      const QDate to = editor.ToDate->date();
      type(editor.ToDate, "02/30/22");
      QTest::keyClick(editor.ToDate, Qt::Key_Tab);
      EXPECT_EQ(m_ui.lastText(), "'02/30/22' is not a valid date.");
      EXPECT_EVENTUALLY_WITH_EVENTS(editor.ToDate->hasFocus());
      EXPECT_EQ(text(editor.ToDate), "02/30/22");
      EXPECT_EQ(editor.ToDate->date(), to);
      SaveShot(editor, kTest, "editor_refused_typed_date");
      // Enter does not save the previous date in its place.
      m_ui.clear();
      QTest::keyClick(editor.ToDate, Qt::Key_Return);
      EXPECT_EQ(m_ui.lastText(), "'02/30/22' is not a valid date.");
      EXPECT_TRUE(editor.isVisible());
      type(editor.ToDate, "12/31/79");
      EXPECT_EQ(editor.ToDate->date(), QDate(2079, 12, 31));
      SaveShot(editor, kTest, "editor_typed_dates");
      QTest::keyClick(editor.ToDate, Qt::Key_Return);
      edited = true;
    });
    QTest::mouseDClick(window.columnBox(1), Qt::LeftButton);
    EXPECT_TRUE(edited);
    EXPECT_EQ(window.model().slot(1).RangeFrom, "420101");
    EXPECT_EQ(window.model().slot(1).RangeTo, "991231");
    window.SaveBitBtnClick();
  });
  ASSERT_EQ(outcome, DesignOutcome::Saved) << m_ui.lastText();
  EXPECT_EQ(m_definition.ReportFields[1].RangeFrom, "420101");
}

TEST_F(DesignerEditing, TheFieldEditorOfEachFamilyLeavesNothingOnExit) {
  struct Case {
    F family;
    const char* report;
    int slot;
    const char* shot;
    std::function<void(TFieldEditF&)> check;
  };
  const Case cases[] = {
      {F::Transactions, "Fee Journal", 1, "editor_transaction_date",
       [](TFieldEditF& e) {
         EXPECT_TRUE(e.AdvDateBitBtn->isEnabled());
         EXPECT_TRUE(e.FromDate->isVisible());
       }},
      {F::Transactions, "Fee Journal", 7, "editor_description_search",
       [](TFieldEditF& e) {
         EXPECT_TRUE(e.PanelSearch->isVisible());
         EXPECT_FALSE(e.PanelRange->isVisible());
         EXPECT_TRUE(e.SpinEditLines->isEnabled());
       }},
      {F::DocketCalendar, "Week Calendar", 2, "editor_docket_time",
       [](TFieldEditF& e) { EXPECT_TRUE(e.FromTime->isVisible()); }},
      {F::RevenueAllocation, "Fee Revenue", 3, "editor_allocation_amount",
       [](TFieldEditF& e) {
         EXPECT_TRUE(e.PanelTDates.panel->isVisible());
         EXPECT_TRUE(e.PanelBDates.panel->isVisible());
         EXPECT_TRUE(e.CheckBoxPerCent->isVisible());
       }},
      {F::Cases, "Receivables", 4, "editor_cases_total_ar",
       [](TFieldEditF& e) {
         EXPECT_TRUE(e.CheckBoxPerCent->isVisible());
         EXPECT_TRUE(e.RadioGroupIE->isEnabled());
       }},
      {F::CaseManager, "Intake Summary", 1, "editor_case_manager",
       [](TFieldEditF& e) { EXPECT_EQ(e.LabelSpinLines->text().toStdString(), " width"); }},
  };
  kestrun::testing::CopyOffice(DemoOffice::Get().Folder(), m_folder.path());
  // The window keeps its size and its Save button its place from field to
  // field; a range's from and to boxes stand one above the other.
  std::map<std::string, std::pair<QSize, QPoint>> places;
  const auto expectAligned = [](TFieldEditF& e, QWidget* from, QWidget* to) {
    if (!from->isVisible()) return;
    EXPECT_EQ(from->mapTo(&e, QPoint()).x(), to->mapTo(&e, QPoint()).x()) << from->objectName().toStdString();
    EXPECT_EQ(from->width(), to->width()) << from->objectName().toStdString();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    auto set = OpenDemoSet(c.family, c.report, m_folder.path());
    DesignerHooks hooks;
    hooks.caseManager = DemoCaseManagerFields(m_folder.path());
    hooks.screenWidth = 1280;
    hooks.desktopHeight = 800;
    bool shown = false;
    hooks.shown = [&](TEditVEXOF& window) {
      answerEditor(window, [&](TFieldEditF& editor) {
        shown = true;
        EXPECT_LE(editor.width(), 1280);
        c.check(editor);
        places[c.shot] = {editor.size(), editor.SaveBitBtn->mapTo(&editor, QPoint())};
        expectAligned(editor, editor.FromEdit, editor.ToEdit);
        expectAligned(editor, editor.FromDate, editor.ToDate);
        expectAligned(editor, editor.FromTime, editor.ToTime);
        SaveShot(editor, kTest, c.shot);
        editor.ExitFindBitBtn->click();
      });
      QTest::mouseDClick(window.columnBox(c.slot), Qt::LeftButton);
      EXPECT_FALSE(window.SaveBitBtn->isEnabled());
      window.ExitBitBtnClick();
    };
    EXPECT_EQ(OpenSelectedReport(nullptr, DemoSession(m_folder.path()), *set, m_definition, DesignUse::Design, hooks),
              DesignOutcome::Unchanged);
    EXPECT_TRUE(shown);
  }
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  ASSERT_EQ(places.size(), std::size(cases));
  for (const auto& [shot, place] : places) {
    EXPECT_EQ(place.first, places.begin()->second.first) << shot << " against " << places.begin()->first;
    EXPECT_EQ(place.second, places.begin()->second.second) << shot << " against " << places.begin()->first;
  }
}

TEST_F(DesignerEditing, DeleteViewAllRestoreAndScrollInTheWindow) {
  kestrun::testing::CopyOffice(DemoOffice::Get().Folder(), m_folder.path());
  const DesignOutcome outcome = open(F::Cases, "Fees by Atty", [&](TEditVEXOF& window) {
    // The box clicked becomes the current one, its column number marked.
    // Actual fee hours, column 3 (the calculated column uses columns 4 and 5).
    focus(window, window.columnBox(4));
    EXPECT_TRUE(window.columnBox(4)->isCurrent());
    EXPECT_TRUE(window.columnNumberLabel(3)->styleSheet().contains("purple"));
    const int width = window.model().reportWidth();
    const int removed = window.model().columnWidths()[3];
    m_ui.queueAnswer(platform::ui::Answer::Yes);
    window.DeleteFieldBitBtn->click();
    EXPECT_EQ(m_ui.lastText(), "Are you sure you want to remove the highlighted field from the report?");
    EXPECT_EQ(window.model().reportWidth(), width - removed - 1);
    EXPECT_EQ(window.Label1->text().toStdString(), window.model().reportWidthText());
    EXPECT_TRUE(window.SaveBitBtn->isEnabled());
    // The box now in the removed column has the focus; the calculated
    // column refers to the same fields in their new columns.
    EXPECT_EQ(window.model().box(window.currentBox()->slot()).column(), 3);
    int calculated = 0;
    for (int n = 1; n <= kColumnBoxes; ++n)
      if (window.model().slot(n).Calculated) calculated = n;
    ASSERT_NE(calculated, 0);
    EXPECT_EQ(store::Trim(window.model().box(calculated).rows[2]), "Subtract 3 from 4");
    // View All shows the layout.
    WhenDialogShows(&window, [](QWidget& dialog) {
      auto* view = dynamic_cast<TFullViewF*>(&dialog);
      ASSERT_NE(view, nullptr);
      EXPECT_TRUE(view->StringGrid1->item(1, 0)->text().contains("resp"));
      EXPECT_EQ(ViewAllTextsCut(*view), std::vector<std::string>{});
      SaveShot(*view, kTest, "view_all_fees_by_atty");
      QTest::keyClick(view, Qt::Key_Escape);
    });
    window.FullViewBitBtn->click();
    // Restore defaults: every column as wide as its widest field.
    window.BitBtnRestoreAll->click();
    for (int n = 1; n <= kColumnBoxes; ++n) {
      const store::TFld& f = window.model().slot(n);
      if (f.inUse() && !f.RangeOnly) {
        EXPECT_GE(window.model().columnWidths()[f.Column], f.Width) << f.Code;
      }
    }
    // The scroll buttons move the view by a column; the numbers follow.
    EXPECT_FALSE(window.SpeedButtonLeft->isVisible());
    window.SpeedButtonRight->click();
    EXPECT_EQ(window.firstVisibleColumn(), 2);
    EXPECT_EQ(window.columnNumberLabel(1)->text().toStdString(), "2");
    EXPECT_TRUE(window.SpeedButtonLeft->isVisible());
    window.SpeedButtonLeft->click();
    EXPECT_EQ(window.firstVisibleColumn(), 1);
    m_ui.queueAnswer(platform::ui::Answer::Yes);  // leave without saving
    window.ExitBitBtnClick();
  });
  EXPECT_EQ(outcome, DesignOutcome::Unchanged);
  auto set = OpenDemoSet(F::Cases, "Fees by Atty", m_folder.path());
  store::ReportDefinition stored;
  ASSERT_EQ(set->FileToFields(stored, set->SelectedIndex(), {}), store::LoadOutcome::Loaded);
  EXPECT_EQ(stored.ReportFields[4].Code, "F11");
}

// A failure while a box is drawn or entered is shown after its lead, and the
// window goes on.
TEST_F(DesignerEditing, UnexpectedFailuresOfTheColumnBoxesAreShown) {
  kestrun::testing::CopyOffice(DemoOffice::Get().Folder(), m_folder.path());
  const DesignOutcome outcome = open(F::Cases, "Client List", [&](TEditVEXOF& window) {
    // A box of a slot no report has: drawing and entering it fail.
    const int stray = kColumnBoxes + 5;
    ColumnBoxView box(window.model(), stray, 14, nullptr);
    box.resize(120, 84);
    box.grab();
    box.grab();  // said once, not at every paint
    QApplication::processEvents();
    ASSERT_EQ(m_ui.shown().size(), 1u) << m_ui.lastText();
    EXPECT_EQ(m_ui.lastText().rfind("Unknown error drawing.\r", 0), 0u) << m_ui.lastText();
    EXPECT_NE(m_ui.lastText().find("26"), std::string::npos) << m_ui.lastText();
    window.ListBox0Enter(stray);
    EXPECT_EQ(m_ui.lastText().rfind("Unknown error highlighting field:\r", 0), 0u) << m_ui.lastText();
    // The window stays usable.
    focus(window, window.columnBox(2));
    EXPECT_TRUE(window.columnBox(2)->isCurrent());
    SaveShot(window, kTest, "client_list_after_failures");
    window.ExitBitBtnClick();
  });
  EXPECT_EQ(outcome, DesignOutcome::Unchanged);
  EXPECT_EQ(m_ui.shown().size(), 2u);
}

TEST_F(DesignerEditing, ADoubleClickPlacesAnEntryAndADuplicateNeverDrags) {
  kestrun::testing::CopyOffice(DemoOffice::Get().Folder(), m_folder.path());
  const DesignOutcome outcome = open(F::Cases, "Client List", [&](TEditVEXOF& window) {
    // Client code is on the report already: holding it picks nothing up.
    QTest::mousePress(window.catalogueLabel(0), Qt::LeftButton);
    const std::string refusal =
        "The field Client code has already been included\ron this report and may not be duplicated.";
    EXPECT_EVENTUALLY_WITH_EVENTS(m_ui.lastText() == refusal) << "the duplicate refusal";
    EXPECT_EQ(window.draggedEntry(), -1);
    QTest::mouseRelease(window.catalogueLabel(0), Qt::LeftButton);
    // A double-click on Phone 2 places it and opens the editor; Save
    // without a change leaves its width counted.
    const int widthBefore = window.model().reportWidth();
    answerEditor(window, [](TFieldEditF& editor) {
      EXPECT_EQ(editor.Label11->text().toStdString(), "Client phone 2");
      editor.SaveBitBtn->click();
    });
    QTest::mouseDClick(window.catalogueLabel(9), Qt::LeftButton);
    int placed = 0;
    for (int n = 1; n <= kColumnBoxes; ++n)
      if (window.model().slot(n).Code == "A10") placed = n;
    ASSERT_NE(placed, 0);
    EXPECT_EQ(window.model().slot(placed).Column, 5);
    EXPECT_EQ(window.Label1->text().toStdString(), "Report Width: " + std::to_string(widthBefore + 20 + 1));
    SaveShot(window, kTest, "client_list_phone_added");
    m_ui.queueAnswer(platform::ui::Answer::Yes);
    window.ExitBitBtnClick();
  });
  EXPECT_EQ(outcome, DesignOutcome::Unchanged);
}

}  // namespace
}  // namespace vexo::designer::windows
