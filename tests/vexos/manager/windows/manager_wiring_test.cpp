// The report manager window joined to the designer and to its maintenance
// commands, on the demo office, driven as a user would: Modify opens the
// designer (from the family menu's own joining), the import strip copies
// reports between two workstations' sets and shows the other's report
// read-only, and the Options menu deletes temporary files, processes an
// appended report, changes the e-mail settings and edits the main-menu list.
// Every check reads the files afresh; a PNG of every window and dialog.
#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QAction>
#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/paths/files.h"
#include "platform/paths/staged_file.h"
#include "tests/platform/in_use_holder.h"
#include "tests/platform/left_work_file.h"
#include "tests/platform/own_notes.h"
#include "platform/ui/ui.h"
#include "tests/support/qt_eventually.h"
#include "vexos/designer/windows/design_dialog_windows.h"
#include "vexos/designer/windows/designer_window.h"
#include "vexos/manager/windows/choice_dialogs.h"
#include "vexos/manager/windows/designer_link.h"
#include "vexos/manager/windows/email_settings_dialog.h"
#include "vexos/manager/windows/family_menu_window.h"
#include "vexos/manager/windows/main_menu_list_dialog.h"
#include "vexos/manager/windows/report_dialogs.h"
#include "vexos/manager/windows/report_manager_window.h"
#include "vexos/printing/print_folders.h"
#include "vexos/store/record_text.h"
#include "vexos/store/report_set.h"
#include "vexos/store/table_definition.h"
#include "vexos/store/titan_table.h"
#include "manager_window_fixture.h"
#include "run_dialogs.h"

namespace vexo::manager::windows {
namespace {

using designer::windows::TAnnoF;
using designer::windows::TEditVEXOF;
using platform::ui::Answer;
using platform::ui::ScopedUi;
using platform::ui::ScriptedUi;
using store::ReportFamily;
using windows::testing::AnswerNextDialog;
using windows::testing::SaveScreenshot;
namespace fs = std::filesystem;
namespace c = vexo::common;

using ManagerWiringTest = windows::testing::ManagerWindowTest;

// ---- Modify opens the designer ----------------------------------------------------------------------

TEST_F(ManagerWiringTest, ModifyFromTheFamilyMenuOpensTheDesignerAndStoresOnlyChanges) {
  // The family menu gets a session of its own, started on the office, so the designer is reached
  // through the joining the menu itself makes rather than through the fixture's `open()`.
  session::Session session = m_office.started(m_config, {"441231", "1"});
  FamilyMenuWindow menu(session, m_config, m_files);
  menu.designerHooks = designerHooks();
  // Read before anything runs; the check near the end compares against it to prove the saved
  // annotation is a real change.
  const std::string before = storedAnnotation(ReportFamily::Cases, "Client List", "01");
  // Taken before the unchanged pass; an equal time after Exit shows the designer wrote nothing to
  // the cases data file.
  const auto fileTime = fs::last_write_time(m_office.file("vcsdat01.qf"));
  // The hook fires once the menu has shown the manager; the steps are queued on the window with a
  // zero timer so they run from the event loop after showing has finished.
  menu.managerShown = [&](ReportManagerWindow& window) {
    QTimer::singleShot(0, &window, [&] {
      // Modify acts on the selected report, so Client List is selected by a real click first.
      clickRow(rowOf(window.reportList(), "Client List"), window.reportList());
      // Unchanged: the designer closes by Exit and nothing is written.
      m_drive = [&](TEditVEXOF& designer) {
        // The title is the family caption, twelve spaces, then the report name.
        EXPECT_EQ(designer.windowTitle().toStdString(), "VEXO for Cases" + std::string(12, ' ') + "Client List");
        EXPECT_EQ(designer.Panel4Caption->text(), "Client List");
        EXPECT_TRUE(designer.GetFieldBitBtn->isEnabled());
        SaveScreenshot(designer, "designer-modify");
        // Exit with no edits closes the designer; the checks after the click rely on no write
        // happening on this path.
        designer.ExitBitBtnClick();
      };
      // The designer runs within the click: `m_designerShown` is already 1 on the next line.
      QTest::mouseClick(window.button(Command::Modify), Qt::LeftButton);
      EXPECT_EQ(m_designerShown, 1);
      EXPECT_EQ(fs::last_write_time(m_office.file("vcsdat01.qf")), fileTime);

      // Changed: a new annotation, saved; the list's memo shows it.
      m_drive = [&](TEditVEXOF& designer) {
        // Armed before `ModifyAnnotation1Click`, which opens the annotation dialog that this
        // handler fills and confirms.
        AnswerNextDialog<TAnnoF>([](TAnnoF& dialog) {
          dialog.Memo1->setPlainText("Every active client with address and telephone.");
          SaveScreenshot(dialog, "designer-annotation");
          dialog.OKBitBtn->click();
        });
        designer.ModifyAnnotation1Click();
        // Save stores the changed definition; the file checks after `menu.start()` read it back.
        designer.SaveBitBtnClick();
      };
      // A double-click on the current row is a second route into the designer, so the counter
      // reaches 2.
      QTest::mouseDClick(window.reportList()->viewport(), Qt::LeftButton, {},
                         window.reportList()->visualItemRect(window.reportList()->currentItem()).center());
      EXPECT_EQ(m_designerShown, 2);
      // The manager's memo is refreshed from the saved annotation when the designer returns.
      EXPECT_EQ(window.memo()->toPlainText(), "Every active client with address and telephone.");
      SaveScreenshot(window, "manager-after-modify");
      // Triggering the first go-to action leaves the manager, after which `menu.ended()` is
      // expected to hold.
      window.goToAction(0)->trigger();
    });
  };
  menu.start();
  EXPECT_TRUE(menu.ended());
  // Guards against a vacuous pass where the annotation already had the new text.
  EXPECT_NE(before, "Every active client with address and telephone.");
  EXPECT_EQ(storedAnnotation(ReportFamily::Cases, "Client List", "01"),
            "Every active client with address and telephone.");
  // Modify only rewrites a report; the cases set still holds its six.
  EXPECT_EQ(storedNames(ReportFamily::Cases, "01").size(), 6u);
  // The scripted UI recorded no message on any of these paths.
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
}

TEST_F(ManagerWiringTest, AddAndCopyOpenTheDesignerOnTheNewReport) {
  ReportManagerWindow& window = open(ReportFamily::Cases);
  // Queues an answer for the next name dialog; the Save button is found by its text, mnemonic
  // ampersand included.
  auto typeName = [](const QString& name) {
    AnswerNextDialog<ReportNameDialog>([name](ReportNameDialog& dialog) {
      dialog.nameEdit()->setText(name);
      for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "&Save") button->click();
    });
  };
  // Add: an empty report in the designer; left without saving, nothing is stored.
  typeName("Aged Cases");
  // A fresh report has no boxes in use; Exit leaves it unsaved.
  m_drive = [](TEditVEXOF& designer) {
    EXPECT_EQ(designer.windowTitle().toStdString(), "VEXO for Cases" + std::string(12, ' ') + "Aged Cases");
    EXPECT_EQ(designer.model().boxesInUse(), 0);
    SaveScreenshot(designer, "designer-add");
    designer.ExitBitBtnClick();
  };
  QTest::mouseClick(window.button(Command::Add), Qt::LeftButton);
  EXPECT_EQ(m_designerShown, 1);
  // Leaving Add without saving keeps the stored count at six.
  EXPECT_EQ(storedNames(ReportFamily::Cases).size(), 6u);

  // Copy: the copied fields in the designer, stored under the new name by Save.
  clickRow(rowOf(window.reportList(), "Client List"));
  // Copy acts on the selected Client List and asks for the new name through the same dialog.
  typeName("Client Copy");
  int fields = 0;
  // The field count is captured inside the designer so it can be checked after the modal run ends.
  m_drive = [&fields](TEditVEXOF& designer) {
    fields = designer.model().boxesInUse();
    EXPECT_TRUE(designer.SaveBitBtn->isEnabled());
    designer.SaveBitBtnClick();
  };
  QTest::mouseClick(window.button(Command::Copy), Qt::LeftButton);
  EXPECT_EQ(m_designerShown, 2);
  EXPECT_GT(fields, 0);
  // After Save, the manager selects the newly stored report.
  EXPECT_EQ(m_manager->selectedName(), "Client Copy");
  // A fresh read of 01's set; both definitions are loaded by the index `FindReport` gives for each
  // name.
  const auto set = storedSet(ReportFamily::Cases);
  store::ReportDefinition original, copy;
  ASSERT_EQ(set->FileToFields(original, static_cast<int>(*set->FindReport("Client List")), {}),
            store::LoadOutcome::Loaded);
  ASSERT_EQ(set->FileToFields(copy, static_cast<int>(*set->FindReport("Client Copy")), {}), store::LoadOutcome::Loaded);
  // Slots 1 through 26 of the copy must carry the same field codes as the original.
  for (int slot = 1; slot <= 26; ++slot)
    EXPECT_EQ(copy.ReportFields[slot].Code, original.ReportFields[slot].Code) << "slot " << slot;
}

TEST_F(ManagerWiringTest, PrintOnlyUserCannotModify) {
  // The right is withdrawn before `open`, so the window and manager are built without it.
  m_session.rights.set(static_cast<int>(store::UserRight::DesignCases), false);
  ReportManagerWindow& window = open(ReportFamily::Cases);
  // The popup's enabled states are recomputed only by `updatePopup`.
  window.updatePopup();
  EXPECT_FALSE(window.popupAction(Command::Modify)->isEnabled());
  // The dispatch itself refuses, however it is reached.
  m_manager->Modify();
  EXPECT_EQ(m_designerShown, 0);
  // The refusal goes through the scripted UI with this exact text.
  EXPECT_EQ(m_ui.lastText(), "Sorry, you do not have the right to modify reports in VEXO for Cases.");
}

// ---- Import and export between workstations --------------------------------------------------------------

class ImportExportTest : public windows::testing::SecondWorkstationTest {
 protected:
  // Types `name` into the duplicate-name dialog and confirms it.
  static void rename(DuplicateNameDialog& dialog, const QString& name, const std::string& shot) {
    // The chosen name is typed before confirming; OK is found by its text "&OK".
    dialog.nameEdit()->setText(name);
    SaveScreenshot(dialog, shot);
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
      if (button->text() == "&OK") button->click();
  }
};

TEST_F(ImportExportTest, ExportImportViewAndClearWithDuplicateNames) {
  // 03 has no cases set (only 02's was made in SetUp), so one workstation is offered.
  ReportManagerWindow& window = open(ReportFamily::Cases);
  // Only the workstation with a cases set is offered.
  ASSERT_EQ(m_manager->importMenu().size(), 1u);
  QMenu* menu = window.transferMenu();
  // Items of the transfer menu are buttons found by object name, indexed from 0.
  auto* item = menu->findChild<QPushButton*>("ImportMenuItem0");
  ASSERT_NE(item, nullptr);
  // Each item shows the workstation id, two spaces, and its name from wsname.qc.
  EXPECT_EQ(item->text(), "02  Partner desk");
  // The menu is popped up only so it can be captured; the item is clicked directly.
  menu->popup(window.mapToGlobal(QPoint(200, 20)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, vexo::testsupport::kEventualLimitMs));
  SaveScreenshot(*menu, "import-and-export-menu");
  // Choosing the workstation closes the menu and opens the transfer strip.
  item->click();
  EXPECT_FALSE(menu->isVisible());

  TransferStrip* strip = window.strip();
  ASSERT_TRUE(strip->isVisible());
  // The strip takes the memo's place while open.
  EXPECT_FALSE(window.memo()->isVisible());
  EXPECT_EQ(strip->title()->text(), "VEXO for Cases reports for");
  EXPECT_EQ(strip->workstation()->text(), "02  Partner desk");
  // 02's set was made empty from the template, so the strip starts with no rows.
  EXPECT_EQ(strip->list()->count(), 0);

  // Export "Client List" from the own list: the focus on it offers Export only.
  clickRow(rowOf(window.reportList(), "Client List"));
  // With focus on the own list the strip enables Export and not Import.
  EXPECT_TRUE(strip->button(Command::StripExport)->isEnabled());
  EXPECT_FALSE(strip->button(Command::StripImport)->isEnabled());
  QTest::mouseClick(strip->button(Command::StripExport), Qt::LeftButton);
  // A fresh read of 02's file shows the exported report.
  EXPECT_EQ(storedNames(ReportFamily::Cases, "02"), std::vector<std::string>{"Client List"});
  EXPECT_EQ(strip->list()->count(), 1);
  SaveScreenshot(window, "strip-after-export");

  // Again: the name is taken in 02, the dialog asks for another one.
  int dialogs = 0;
  // `dialogs` counts every duplicate-name dialog answered across this test.
  AnswerNextDialog<DuplicateNameDialog>([](DuplicateNameDialog& d) { rename(d, "Client List 2", "duplicate-export"); },
                                        &dialogs);
  // The window's action runs the same export as the strip button; Client List is still selected.
  window.action(Command::StripExport)->trigger();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(storedNames(ReportFamily::Cases, "02"), (std::vector<std::string>{"Client List", "Client List 2"}));
  // The copy under the new name carries the original's annotation.
  EXPECT_EQ(storedAnnotation(ReportFamily::Cases, "Client List 2", "02"),
            storedAnnotation(ReportFamily::Cases, "Client List", "01"));

  // Import 02's "Client List" back: taken in 01, renamed; the own list selects it.
  clickRow(rowOf(strip->list(), "Client List"), strip->list());
  EXPECT_TRUE(strip->button(Command::StripImport)->isEnabled());
  EXPECT_FALSE(strip->button(Command::StripExport)->isEnabled());
  AnswerNextDialog<DuplicateNameDialog>([](DuplicateNameDialog& d) { rename(d, "Clients of 02", "duplicate-import"); },
                                        &dialogs);
  QTest::mouseClick(strip->button(Command::StripImport), Qt::LeftButton);
  EXPECT_EQ(dialogs, 2);
  // After import the manager and the own list both select the renamed report.
  EXPECT_EQ(m_manager->selectedName(), "Clients of 02");
  EXPECT_EQ(window.reportList()->currentItem()->text().trimmed(), "Clients of 02");
  EXPECT_EQ(storedAnnotation(ReportFamily::Cases, "Clients of 02", "01"),
            storedAnnotation(ReportFamily::Cases, "Client List", "01"));

  // A cancelled name writes nothing.
  AnswerNextDialog<DuplicateNameDialog>([](DuplicateNameDialog& d) { d.reject(); }, &dialogs);
  QTest::mouseClick(strip->button(Command::StripImport), Qt::LeftButton);
  EXPECT_EQ(dialogs, 3);
  // Six reports plus Clients of 02 give 7; the rejected import added none.
  EXPECT_EQ(storedNames(ReportFamily::Cases, "01").size(), 7u);

  // View shows 02's report read-only under the workstation's name; nothing is written.
  clickRow(rowOf(strip->list(), "Client List 2"), strip->list());
  // 02's data file time, compared after View to show it was opened read-only.
  const auto otherFileTime = fs::last_write_time(m_office.file("vcsdat02.qf"));
  m_drive = [&](TEditVEXOF& designer) {
    EXPECT_TRUE(designer.model().flags().DesignViewOnly);
    // The caption names the report with its workstation in brackets.
    EXPECT_EQ(designer.Panel4Caption->text(), "Client List 2  (02  Partner desk)");
    EXPECT_FALSE(designer.GetFieldBitBtn->isEnabled());
    EXPECT_EQ(designer.windowTitle().toStdString(), "VEXO for Cases" + std::string(12, ' ') + "Client List 2");
    SaveScreenshot(designer, "designer-view-other");
    designer.ExitBitBtnClick();
  };
  QTest::mouseClick(strip->button(Command::StripView), Qt::LeftButton);
  EXPECT_EQ(m_designerShown, 1);
  // An unchanged write time confirms View stored nothing in 02's file.
  EXPECT_EQ(fs::last_write_time(m_office.file("vcsdat02.qf")), otherFileTime);

  SaveScreenshot(window, "strip");
  // Printing it: Kestrun runs 02's report from 02's set.
  fs::create_directories(m_office.folder() + "/reports");
  m_office.setHostValue(c::kDefPrintToFilePathValue, m_office.folder() + "/reports");
  // One fixed printer stands as the list of available printers.
  store::FixedPrinterSource printers({"Front Desk Laser"});
  WindowRunDispatch runs(&window, m_session, m_config, &printers);
  windows::testing::LaunchedRun launched;
  // The run dialogs are answered ahead with the output name other.txt; the outcome is recorded in
  // `launched`.
  windows::testing::AnswerRunDialogs(runs, "other.txt", m_office.registryPath(), launched);
  // Joining the dispatch makes the manager's print commands go through `runs`.
  runs.Join(*m_manager);
  QTest::mouseClick(strip->button(Command::StripPrint), Qt::LeftButton);
  ASSERT_EQ(launched.outcome, LaunchOutcome::Started) << m_ui.lastText();
  EXPECT_EQ(launched.finished(), 0);
  // The output is read back under the upper-case name OTHER.TXT.
  const std::string printed = platform::paths::readWholeFile(m_office.folder() + "/reports/OTHER.TXT").bytes;
  EXPECT_NE(printed.find("Client List 2"), std::string::npos) << printed;
  EXPECT_NE(printed.find("records printed."), std::string::npos) << printed;

  // The menu names the reports it acts on; Clear closes the strip.
  emit menu->aboutToShow();
  // Import names the strip's selection; Export names the own list's selection.
  EXPECT_EQ(window.action(Command::StripImport)->text(), "&Import 'Client List 2' from 02  Partner desk");
  EXPECT_EQ(window.action(Command::StripExport)->text(), "&Export 'Clients of 02' to 02  Partner desk");
  // Clear closes the strip and brings the memo back.
  window.action(Command::StripClear)->trigger();
  EXPECT_FALSE(strip->isVisible());
  EXPECT_TRUE(window.memo()->isVisible());
  emit menu->aboutToShow();
  // With no strip the labels drop the report names and Import is disabled.
  EXPECT_EQ(window.action(Command::StripImport)->text(), "&Import");
  EXPECT_FALSE(window.action(Command::StripImport)->isEnabled());
}

// With the strip open, Tab and Shift+Tab go round the whole window: the
// strip's list, its buttons, the window's buttons, the own list. Tab from
// the strip's list goes to Import; the strip offers the buttons of the list
// the person was on last (Export after the own list, Import, View and Print
// after the strip's), and the disabled ones are passed over.
TEST_F(ImportExportTest, TabAndShiftTabGoRoundTheStripAndTheWindowsButtons) {
  ReportManagerWindow& window = open(ReportFamily::Cases);
  // Opens the strip on 02 by clicking the first import item.
  window.transferMenu()->findChild<QPushButton*>("ImportMenuItem0")->click();
  TransferStrip* strip = window.strip();
  clickRow(rowOf(window.reportList(), "Client List"));
  // The export gives the strip's list one row to click in each case.
  QTest::mouseClick(strip->button(Command::StripExport), Qt::LeftButton);
  ASSERT_EQ(strip->list()->count(), 1);
  // Key clicks go to the focus widget, which needs the window active.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, vexo::testsupport::kEventualLimitMs));
  // Widgets mapped to names so the walk can be compared as readable text.
  const std::map<QWidget*, std::string> names = {
      {window.reportList(), "own list"},
      {strip->list(), "strip's list"},
      {strip->button(Command::StripImport), "Import"},
      {strip->button(Command::StripExport), "Export"},
      {strip->button(Command::StripView), "View"},
      {strip->button(Command::StripPrint), "strip's Print"},
      {window.button(Command::Modify), "Modify"},
      {window.button(Command::Add), "Add"},
      {window.button(Command::Copy), "Copy"},
      {window.button(Command::Print), "Print"},
      {window.button(Command::MailLabels), "Mail Labels"},
      {window.button(Command::Delete), "Delete"},
      {window.button(Command::Exit), "Exit"}};
  // Any focus outside the map shows as "something else" in the failure output.
  const auto focused = [&names] {
    const auto found = names.find(QApplication::focusWidget());
    return found == names.end() ? std::string("something else") : found->second;
  };
  struct Case {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    std::vector<std::string> round;  // from the strip's list back to it
  };
  // Tab leaves the strip's list, so Import, View and Print are offered and Export is passed over;
  // Shift+Tab reaches the strip's buttons from the own list, so only Export is offered.
  const Case cases[] = {
      {"Tab",
       Qt::NoModifier,
       {"strip's list", "Import", "View", "strip's Print", "Modify", "Add", "Copy", "Print", "Mail Labels", "Delete",
        "Exit", "own list", "strip's list"}},
      {"Shift+Tab",
       Qt::ShiftModifier,
       {"strip's list", "own list", "Exit", "Delete", "Mail Labels", "Print", "Copy", "Add", "Modify", "Export",
        "strip's list"}},
  };
  for (const Case& c : cases) {
    // Each case restarts from the strip's list by a click, which also makes it the last list used.
    clickRow(0, strip->list());
    ASSERT_EQ(QApplication::focusWidget(), strip->list()) << c.name;
    std::vector<std::string> went = {focused()};
    // Stops once back on the strip's list, or after the expected length plus two; for Tab's 13
    // entries that is 15, so a broken cycle fails with a short list instead of looping.
    while (went.size() < c.round.size() + 2 && (went.size() == 1 || went.back() != "strip's list")) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, c.modifiers);
      went.push_back(focused());
    }
    // The whole walk, start and end included, must match.
    EXPECT_EQ(went, c.round) << c.name;
  }
  SaveScreenshot(window, "strip-tab-round");
}

TEST_F(ImportExportTest, ReportsDraggedBetweenTheListsAreCopied) {
  ReportManagerWindow& window = open(ReportFamily::Cases);
  window.transferMenu()->findChild<QPushButton*>("ImportMenuItem0")->click();
  // `DropReport` drops a report of the named source list on a viewport and returns whether it was
  // taken.
  const auto drop = windows::testing::DropReport;
  clickRow(rowOf(window.reportList(), "Receivables"));
  // The strip takes only reports of the own list (an export), the own list only the strip's (an import).
  EXPECT_FALSE(drop(window.strip()->list()->viewport(), kStripListSource));
  EXPECT_TRUE(drop(window.strip()->list()->viewport(), kReportListSource));
  EXPECT_EQ(storedNames(ReportFamily::Cases, "02"), std::vector<std::string>{"Receivables"});
  // The delete confirmation is answered Ok ahead.
  m_ui.queueAnswer(Answer::Ok);
  window.button(Command::Delete)->click();
  // Deleting Receivables in 01 leaves five, so the import below is not a duplicate.
  EXPECT_EQ(storedNames(ReportFamily::Cases, "01").size(), 5u);
  clickRow(0, window.strip()->list());
  // The own list refuses its own reports and takes the strip's, bringing 01 back to six.
  EXPECT_FALSE(drop(window.reportList()->viewport(), kReportListSource));
  EXPECT_TRUE(drop(window.reportList()->viewport(), kStripListSource));
  EXPECT_EQ(storedNames(ReportFamily::Cases, "01").size(), 6u);
  // The imported report becomes the selection.
  EXPECT_EQ(m_manager->selectedName(), "Receivables");
}

// ---- The Options menu -----------------------------------------------------------------------------------

TEST_F(ManagerWiringTest, DeleteAllTemporaryFilesKeepsWhatRunsHoldAndTodaysScreens) {
  // 48 hours back, so these files are not of today.
  const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(48);
  struct File {
    const char* name;
    bool workFile;  // a work file of the record engine's
    bool deleted;
  };
  // Four entries are marked deleted; the others must survive the sweep.
  const File files[] = {
      {"VTAB1201.SRT", true, true}, {"vcsdat01.tmp", false, true}, {"VDSCRN01", false, true},
      {"VDAB1201.IDX", true, true},
      {"VDSCRN02", false, false},  // another workstation's screen output
      {"notes.txt", false, false},  {"deposition.srt", false, false}};
  for (const File& f : files) {
    if (f.workFile) {
      // Work files are left as a run that has gone would leave them.
      ASSERT_TRUE(testing_support::LeaveWorkFileOfAGoneRun(m_office.file(f.name))) << f.name;
    } else {
      std::ofstream(m_office.file(f.name)) << "x";
    }
    // Every listed file is aged, including those that must stay.
    fs::last_write_time(m_office.file(f.name), yesterday);
  }
  // Not aged, so it counts as today's screen output and must stay.
  std::ofstream(m_office.file("VDTODY01")) << "x";  // a screen output of today: its report may be on view
  ASSERT_TRUE(testing_support::LeaveWorkFileOfAGoneRun(m_office.file("VTLIVE01.SRT")));
  // The holder keeps the live work file in use for the rest of the test.
  testing_support::InUseHolder running(m_office.file("VTLIVE01.SRT"));  // a run under way
  ASSERT_TRUE(running.holding());
  ReportManagerWindow& window = open(ReportFamily::Cases);
  window.action(Command::DeleteTemporaryFiles)->trigger();
  // The count matches the four entries marked deleted.
  EXPECT_EQ(m_ui.lastText(), "4 temporary VEXO report files have been successfully deleted.");
  for (const File& f : files) EXPECT_EQ(fs::exists(m_office.file(f.name)), !f.deleted) << f.name;
  EXPECT_TRUE(fs::exists(m_office.file("VDTODY01")));
  EXPECT_TRUE(fs::exists(m_office.file("VTLIVE01.SRT")));
  // The cases data file is never a temporary file.
  EXPECT_TRUE(fs::exists(m_office.file("vcsdat01.qf")));
}

// What a run killed in any folder left and noted (its named staging file)
// goes; the user's own hidden files beside the reports, of whatever name,
// stay, and a run still writing keeps its own.
TEST_F(ManagerWiringTest, DeleteAllTemporaryFilesTakesOnlyWhatKilledRunsNoted) {
  testing_support::OwnNotes notes;
  const std::string reports = m_office.folder() + "/reports-first";
  fs::create_directories(reports);
  // Hidden files that look like staging or lock names but were never noted by a run.
  const std::string users[] = {reports + "/.FEES.TXT.a1B2c3.staged", reports + "/.FEES.TXT.a1B2c3d4E5f6.staged",
                               reports + "/.myapp.lock",
                               reports + "/.CASES.TXT.lock"};
  for (const std::string& file : users) std::ofstream(file) << "the user's";
  // A run still writing, named as where files cannot be made without a name.
  ::setenv("VEXO_SHIM_NO_UNNAMED_FILES", "1", 1);
  std::string error;
  platform::paths::StagedFile running;
  // Left open during the sweep; its commit after the sweep must still succeed.
  ASSERT_TRUE(running.open(reports + "/LIVE.TXT", platform::paths::StagedFile::Start::Empty, error)) << error;
  ::unsetenv("VEXO_SHIM_NO_UNNAMED_FILES");
  // A run killed while it wrote: its staging file, noted, nobody at work on it.
  const std::string leftName = platform::paths::newHiddenName("CASES.TXT");
  const std::string left = reports + "/" + leftName;
  {
    // The note records the staging file in the folder; `leave()` keeps the note as a killed run
    // would.
    platform::paths::MadeFileNote note;
    const int folder = ::open(reports.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(note.note(folder, reports, leftName));
    // The staging file is written after it is noted.
    std::ofstream(left) << std::string(1000, 'x');
    ::close(folder);
    note.leave();
  }
  ReportManagerWindow& window = open(ReportFamily::Cases);
  window.action(Command::DeleteTemporaryFiles)->trigger();
  // Only the noted file of the killed run counts.
  EXPECT_EQ(m_ui.lastText(), "1 temporary VEXO report files have been successfully deleted.");
  EXPECT_FALSE(fs::exists(left));
  for (const std::string& file : users) EXPECT_TRUE(fs::exists(file)) << file;
  // Commit succeeding and LIVE.TXT existing show the running file was left alone.
  EXPECT_TRUE(running.commit(error)) << error;
  EXPECT_TRUE(fs::exists(reports + "/LIVE.TXT"));
}

TEST_F(ManagerWiringTest, AppendedReportIsProcessedFromTheFileDialog) {
  const std::string path = m_office.file("BPAR-export.txt");
  // Two sections, each with its own header line, with CRLF line ends and a trailing bar on each
  // line.
  std::ofstream(path, std::ios::binary) << "Client|Date|Fee Billings|Total Billings|\r\n"
                                           "100|01/02/24|125.00|125.00|\r\n"
                                           "Client|Date|Fee Payments|\r\n"
                                           "100|01/05/24|125.00|\r\n";
  // Cases reports have no appended sections: the item is not offered.
  EXPECT_FALSE(open(ReportFamily::Cases).action(Command::ProcessAppendedReport)->isEnabled());
  ReportManagerWindow& window = open(ReportFamily::Transactions);
  ASSERT_TRUE(window.action(Command::ProcessAppendedReport)->isEnabled());
  // Cancelling the dialog changes nothing and says nothing.
  AnswerNextDialog<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  window.action(Command::ProcessAppendedReport)->trigger();
  EXPECT_TRUE(m_ui.shown().empty());
  AnswerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Process appended report");
    dialog.selectFile(QString::fromStdString(path));
    SaveScreenshot(dialog, "appended-report-dialog");
    // Accepted through the QDialog base, with the file selected above.
    static_cast<QDialog&>(dialog).accept();
  });
  window.action(Command::ProcessAppendedReport)->trigger();
  EXPECT_EQ(m_ui.lastText(), "The file " + path + " was processed successfully.");
  // The sections merge under one header with a Transaction Type column; the payment amount comes
  // out negated, 125.00 to -125.00.
  EXPECT_EQ(platform::paths::readWholeFile(path).bytes,
            "Transaction Type|Client|Date|Fees|Total|\r\n"
            "Billing|100|01/02/24|125.00|125.00|\r\n"
            "Payment|100|01/05/24|-125.00|\r\n");
  // The original is kept beside it with a .bak extension.
  EXPECT_TRUE(fs::exists(m_office.file("BPAR-export.bak")));
}

TEST_F(ManagerWiringTest, EmailSettingsAreChangedThroughTheirDialog) {
  ReportManagerWindow& window = open(ReportFamily::Cases);
  int shown = 0;
  AnswerNextDialog<EmailSettingsDialog>(
      [](EmailSettingsDialog& dialog) {
        QTableWidget* grid = dialog.methodGrid();
        // Row 1 is made current so Up moves it to row 0.
        grid->setCurrentCell(1, 0);  // Thunderbird to the top, checked
        QTest::mouseClick(dialog.upButton(), Qt::LeftButton);
        grid->item(0, 0)->setCheckState(Qt::Checked);
        // Body mode button id 2 selects the custom text that the memo supplies.
        dialog.bodyModes()->button(2)->click();  // "Insert custom text as indicated below"
        dialog.bodyMemo()->setPlainText("Your report is attached.");
        SaveScreenshot(dialog, "email-settings");
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
      },
      &shown);
  window.action(Command::EmailOptions)->trigger();
  EXPECT_EQ(shown, 1);
  // Read back from the host key of the registry.
  const std::string stored = m_office.registry().readString(c::kHostKey, c::kVexoEmailValue).value_or("");
  EXPECT_EQ(stored, "|OEi20Your report is attached.");
  // The manager's in-memory settings hold the same value as the registry.
  EXPECT_EQ(m_manager->settings().email.vexoEmail, stored);
}

TEST_F(ManagerWiringTest, MainMenuListIsFilledFromThePopupAndEdited) {
  ReportManagerWindow& window = open(ReportFamily::Cases);
  window.action(Command::MainMenuListEdit)->trigger();
  // With no VexoX.01 entries the editor does not open and says so.
  EXPECT_EQ(m_ui.lastText(), "No reports currently selected for main menu execution. Nothing to do!");
  for (const char* name : {"Client List", "Receivables", "Mail Labels"}) {
    clickRow(rowOf(window.reportList(), name));
    window.updatePopup();
    QAction* toggle = window.popupAction(Command::MainMenuExecutionToggle);
    // The toggle names the selected report and offers Enable while it is not listed.
    EXPECT_EQ(toggle->text(), QString("&Enable execution of %1 from main menu").arg(name));
    toggle->trigger();
  }
  window.updatePopup();
  // Mail Labels, selected last, is now listed, so the toggle offers Disable.
  EXPECT_EQ(window.popupAction(Command::MainMenuExecutionToggle)->text(),
            "&Disable execution of Mail Labels from main menu");
  const std::string list = m_office.file("VexoX.01");
  // Each toggle appends one line in the order the reports were enabled.
  EXPECT_EQ(platform::paths::readWholeFile(list).bytes, "1Client List\r\n1Receivables\r\n1Mail Labels\r\n");

  // The editor: Mail Labels up to the top, Receivables removed, saved.
  AnswerNextDialog<MainMenuListDialog>([](MainMenuListDialog& dialog) {
    ASSERT_EQ(dialog.list()->count(), 3);
    // Each entry shows the report name with its family in brackets.
    EXPECT_EQ(dialog.list()->item(0)->text(), "Client List  (VEXO Cases)");
    // Row 2, Mail Labels, goes up twice to row 0, where Up is disabled.
    dialog.list()->setCurrentRow(2);
    QTest::mouseClick(dialog.upButton(), Qt::LeftButton);
    QTest::mouseClick(dialog.upButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.upButton()->isEnabled());
    // Row 2 is now Receivables: the order is Mail Labels, Client List, Receivables.
    dialog.list()->setCurrentRow(2);
    QTest::mouseClick(dialog.removeButton(), Qt::LeftButton);
    SaveScreenshot(dialog, "main-menu-list");
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
  });
  window.action(Command::MainMenuListEdit)->trigger();
  // Save rewrites the file in the edited order without the removed report.
  EXPECT_EQ(platform::paths::readWholeFile(list).bytes, "1Mail Labels\r\n1Client List\r\n");
  clickRow(rowOf(window.reportList(), "Receivables"));
  window.updatePopup();
  // Removed in the editor, Receivables is offered Enable again.
  EXPECT_EQ(window.popupAction(Command::MainMenuExecutionToggle)->text(),
            "&Enable execution of Receivables from main menu");

  // Cancel after a change asks first; No keeps the editor open, Yes leaves the file alone.
  AnswerNextDialog<MainMenuListDialog>([this](MainMenuListDialog& dialog) {
    // A change is made first so Cancel has something to confirm.
    QTest::mouseClick(dialog.removeButton(), Qt::LeftButton);
    m_ui.queueAnswer(Answer::No);
    // Answered No: the editor stays open.
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    m_ui.queueAnswer(Answer::Yes);
    // Answered Yes: the editor closes without saving.
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
  });
  window.action(Command::MainMenuListEdit)->trigger();
  // The last message was the confirmation question.
  EXPECT_EQ(m_ui.lastText(), "Cancel the changes you have made?");
  // The file keeps the content saved before.
  EXPECT_EQ(platform::paths::readWholeFile(list).bytes, "1Mail Labels\r\n1Client List\r\n");
}

// ---- The delayed run in the list ----------------------------------------------------------------------------

TEST_F(ManagerWiringTest, ScheduledReportIsGrayUntilTurnedOff) {
  // The delayed-run values are set before `open` so the list reads them when built.
  m_office.setHostValue(c::kDelayedReportNameValue, "cClient List");
  m_office.setHostValue(c::kDelayedReportTimeValue, "11:30:00 PM");
  m_office.setHostValue(c::kDelayedReportValue, "kestrun DELAYD");
  ReportManagerWindow& window = open(ReportFamily::Cases);
  const int scheduled = rowOf(window.reportList(), "Client List");
  // The delayed role marks the scheduled row; row 0 must not carry it.
  EXPECT_TRUE(window.reportList()->item(scheduled)->data(ReportListView::kDelayedRole).toBool());
  EXPECT_FALSE(window.reportList()->item(0)->data(ReportListView::kDelayedRole).toBool());
  clickRow(0);
  window.updatePopup();
  // Turn-off is disabled on a report that is not scheduled.
  EXPECT_FALSE(window.popupAction(Command::TurnOffDelayedPrinting)->isEnabled());
  SaveScreenshot(window, "scheduled-report-gray");

  clickRow(scheduled);
  // Selecting the scheduled report shows its time in status panel 0.
  EXPECT_EQ(window.statusPanel(0)->text(), "Client List is scheduled to execute at 11:30:00 PM");
  window.updatePopup();
  EXPECT_EQ(window.popupAction(Command::DelayedExecution)->text(), "&Print Client List at a later time...");
  QAction* turnOff = window.popupAction(Command::TurnOffDelayedPrinting);
  EXPECT_EQ(turnOff->text(), "&Turn off delayed printing of Client List");
  ASSERT_TRUE(turnOff->isEnabled());
  // Turning off clears the row's mark, shortens the status to the name and empties all three
  // registry values.
  turnOff->trigger();
  EXPECT_FALSE(window.reportList()->item(scheduled)->data(ReportListView::kDelayedRole).toBool());
  EXPECT_EQ(window.statusPanel(0)->text(), "Client List");
  for (const char* value : {c::kDelayedReportNameValue, c::kDelayedReportTimeValue, c::kDelayedReportValue})
    EXPECT_EQ(m_office.registry().readString(c::kHostKey, value).value_or(""), "") << value;
}

}  // namespace
}  // namespace vexo::manager::windows
