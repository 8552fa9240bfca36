// The report manager window on the demo office, driven as a user would:
// select, add, copy, rename, annotate and delete reports through its buttons,
// menus, dialogs and drops, then read the report set file afresh.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <string_view>

#include "common/constants.h"
#include "platform/process/file_opener.h"
#include "platform/recordengine/record_engine.h"
#include "platform/ui/ui.h"
#include "tests/platform/failing_opener.h"
#include "tests/support/qt_eventually.h"
#include "vexos/designer/windows/field_edit_window.h"
#include "vexos/manager/help.h"
#include "vexos/manager/windows/report_dialogs.h"
#include "vexos/manager/windows/report_manager_window.h"
#include "vexos/store/record_text.h"
#include "vexos/store/report_set.h"
#include "manager_window_fixture.h"

namespace vexo::manager::windows {
namespace {

using platform::ui::Answer;
using platform::ui::ScopedUi;
using platform::ui::ScriptedUi;
using store::ReportFamily;
using windows::testing::AnswerNextDialog;
using windows::testing::SaveScreenshot;

class ReportManagerWindowTest : public windows::testing::ManagerWindowTest {
 protected:
  // Types `name` into the name dialog and saves it.
  static void typeName(ReportNameDialog& dialog, const QString& name, bool copyAnnotation = false) {
    dialog.nameEdit()->setText(name);
    if (copyAnnotation) dialog.copyAnnotationBox()->setChecked(true);
    SaveScreenshot(dialog, "name-dialog");
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
      if (button->text() == "&Save") button->click();
  }

  // Places catalogue entry `index` in the designer with Get Field, its
  // editor saved as it opens.
  static void PlaceField(designer::windows::TEditVEXOF& designer, int index) {
    QWidget* label = designer.catalogueLabel(index);
    for (int i = 0; i < designer.PageControl1->count(); ++i)
      if (designer.PageControl1->widget(i)->isAncestorOf(label)) designer.PageControl1->setCurrentIndex(i);
    designer.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&designer, vexo::testsupport::kEventualLimitMs));
    label->setFocus();
    QApplication::processEvents();
    AnswerNextDialog<designer::windows::TFieldEditF>(
        [](designer::windows::TFieldEditF& editor) { editor.SaveBitBtn->click(); });
    designer.GetFieldBitBtnClick();
  }

  std::vector<RunKind> m_runs;
};

TEST_F(ReportManagerWindowTest, SelectAddCopyRenameAnnotateDelete) {
  ReportManagerWindow& window = open(ReportFamily::Cases);
  EXPECT_EQ(window.windowTitle(), "VEXO for Cases");
  EXPECT_EQ(window.reportList()->count(), 6);
  EXPECT_FALSE(window.categoryList()->isVisible());
  EXPECT_EQ(window.statusPanel(1)->text(), "WSID: 01");
  EXPECT_EQ(window.statusPanel(2)->text(), "12/31/24");
  SaveScreenshot(window, "manager-cases");

  // Select: the memo shows the annotation, the menus and the status bar the name.
  clickRow(1);
  EXPECT_EQ(m_manager->selectedName(), "Client List");
  EXPECT_EQ(window.memo()->toPlainText(),
            "All active clients with their addresses and telephone numbers, sorted by last name.");
  EXPECT_EQ(window.action(Command::Copy)->text(), "&Copy 'Client List'");
  EXPECT_EQ(window.statusPanel(0)->text(), "Client List");
  SaveScreenshot(window, "selected");

  // Add through the button: the name dialog, then the designer on the new
  // report, which stores it with Save.
  int dialogs = 0;
  AnswerNextDialog<ReportNameDialog>([](ReportNameDialog& d) { typeName(d, "Open Matters"); }, &dialogs);
  m_drive = [](designer::windows::TEditVEXOF& designer) {
    EXPECT_EQ(designer.windowTitle().toStdString(), "VEXO for Cases" + std::string(12, ' ') + "Open Matters");
    PlaceField(designer, 0);
    designer.SaveBitBtnClick();
  };
  QTest::mouseClick(window.button(Command::Add), Qt::LeftButton);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(m_designerShown, 1);
  EXPECT_EQ(m_manager->selectedName(), "Open Matters") << m_ui.lastText();
  EXPECT_EQ(window.reportList()->currentItem()->text().trimmed(), "Open Matters");

  // Copy the selected report with its annotation.
  clickRow(1);
  ASSERT_EQ(m_manager->selectedName(), "Client List");
  AnswerNextDialog<ReportNameDialog>(
      [](ReportNameDialog& d) {
        EXPECT_TRUE(d.copyAnnotationBox()->isVisible());
        typeName(d, "Client List 2", true);
      },
      &dialogs);
  m_drive = [](designer::windows::TEditVEXOF& designer) { designer.SaveBitBtnClick(); };
  QTest::mouseClick(window.button(Command::Copy), Qt::LeftButton);
  EXPECT_EQ(m_manager->selectedName(), "Client List 2");

  // Rename it through the Options menu.
  AnswerNextDialog<ReportNameDialog>(
      [](ReportNameDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Enter new name for 'Client List 2'");
        typeName(d, "Clients Phone");
      },
      &dialogs);
  window.action(Command::Rename)->trigger();
  EXPECT_EQ(m_manager->selectedName(), "Clients Phone");

  // Annotate by a double click on the memo.
  AnswerNextDialog<AnnotationDialog>(
      [](AnnotationDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Full description of Clients Phone ");
        d.memo()->setPlainText("Clients with their telephone numbers only.");
        SaveScreenshot(d, "annotation-dialog");
        d.accept();
      },
      &dialogs);
  QTest::mouseDClick(window.memo()->viewport(), Qt::LeftButton);
  EXPECT_EQ(window.memo()->toPlainText(), "Clients with their telephone numbers only.");
  EXPECT_EQ(dialogs, 4);
  SaveScreenshot(window, "after-changes");

  // The file holds what the window shows.
  EXPECT_EQ(storedNames(ReportFamily::Cases),
            (std::vector<std::string>{"Cases by Atty", "Client List", "Clients Phone", "Fees by Atty", "Mail Labels",
                                      "Open Matters", "Receivables", "Share of Owed"}));
  EXPECT_EQ(storedAnnotation(ReportFamily::Cases, "Clients Phone"), "Clients with their telephone numbers only.");

  // Delete the renamed copy after the confirmation.
  m_ui.queueAnswer(Answer::Ok);
  QTest::mouseClick(window.button(Command::Delete), Qt::LeftButton);
  EXPECT_EQ(m_ui.shown().back().text, "Delete Clients Phone?");
  EXPECT_EQ(window.reportList()->count(), 7);
  // The list starts again from its first report.
  EXPECT_EQ(m_manager->selectedIndex(), 0);
  EXPECT_EQ(window.reportList()->currentRow(), 0);
  EXPECT_EQ(storedNames(ReportFamily::Cases),
            (std::vector<std::string>{"Cases by Atty", "Client List", "Fees by Atty", "Mail Labels", "Open Matters",
                                      "Receivables", "Share of Owed"}));
  EXPECT_EQ(storedAnnotation(ReportFamily::Cases, "Clients Phone"), "<missing>");
}

// After a delayed run the status bar stops saying that the report is
// scheduled: the window sees the delayed-run program end (and reaps it) and
// shows what the settings then hold.
TEST_F(ReportManagerWindowTest, AFinishedDelayedRunLeavesTheStatusBar) {
  m_office.setHostValue(common::kDelayedReportValue, "kestrun DELAYD-run-line");
  m_office.setHostValue(common::kDelayedReportTimeValue, "11:30:00 PM");
  m_office.setHostValue(common::kDelayedReportNameValue, "cClient List");
  m_office.setHostValue(kDelayedRunProgramValue, "true");  // ends at once
  auto& window = open(store::ReportFamily::Cases);
  clickRow(1);
  ASSERT_EQ(window.statusPanel(0)->text(), "Client List is scheduled to execute at 11:30:00 PM");
  SaveScreenshot(window, "delayed-run-scheduled");
  ASSERT_EQ(window.manager().delayedProgram().start(), "");
  for (const char* name : {common::kDelayedReportValue, common::kDelayedReportTimeValue,
                           common::kDelayedReportNameValue})
    m_office.setHostValue(name, "");
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.statusPanel(0)->text() == "Client List"; }, vexo::testsupport::kEventualLimitMs))
      << window.statusPanel(0)->text().toStdString();
  EXPECT_EQ(window.manager().delayedProgram().running(), 0u);
  EXPECT_FALSE(window.reportList()->item(1)->data(ReportListView::kDelayedRole).toBool());
  SaveScreenshot(window, "delayed-run-done");
}

TEST_F(ReportManagerWindowTest, TransactionReportIsAddedWithItsType) {
  ReportManagerWindow& window = open(ReportFamily::Transactions);
  SaveScreenshot(window, "manager-transactions");
  AnswerNextDialog<AddReportDialog>([](AddReportDialog& d) {
    ASSERT_EQ(d.typeButtons().size(), 8u);
    d.nameEdit()->setText("Retainers");
    d.typeButtons()[7].first->setChecked(true);  // Retainer Transfers
    SaveScreenshot(d, "add-report-dialog");
    for (QPushButton* button : d.findChildren<QPushButton*>())
      if (button->text() == "&Save") button->click();
  });
  m_drive = [](designer::windows::TEditVEXOF& designer) {
    PlaceField(designer, 0);
    designer.SaveBitBtnClick();
  };
  window.action(Command::Add)->trigger();
  EXPECT_EQ(m_designerShown, 1);
  EXPECT_EQ(m_manager->selectedName(), "Retainers") << m_ui.lastText();
  EXPECT_EQ(m_manager->lists().listTexts.back().substr(0, 10), "7Retainers");
  store::ReportSet set(ReportFamily::Transactions, m_office.folder(), VEXO_BIN_DIR, "01");
  ASSERT_EQ(set.Open(), store::OpenResult::Opened);
  const auto index = set.FindReport("Retainers");
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(set.Reports()[*index].extra, "7");
}

TEST_F(ReportManagerWindowTest, BlankNameIsRefusedInTheDialog) {
  open(ReportFamily::Cases);
  AnswerNextDialog<ReportNameDialog>([this](ReportNameDialog& d) {
    d.nameEdit()->setText("   ");
    for (QPushButton* button : d.findChildren<QPushButton*>())
      if (button->text() == "&Save") button->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(m_ui.lastText(), "Report Name must be 1 to 14 characters in length.");
    d.reject();
  });
  m_window->button(Command::Add)->click();
  EXPECT_EQ(storedNames(ReportFamily::Cases).size(), 6u);
}

// A name of letters outside plain ASCII is refused in the dialog, with the
// rule, and stays there to be corrected.
TEST_F(ReportManagerWindowTest, ANameOutsideAsciiIsRefusedInTheDialog) {
  open(ReportFamily::Cases);
  AnswerNextDialog<ReportNameDialog>([this](ReportNameDialog& d) {
    d.nameEdit()->setText(QString::fromUtf8("B\u00FCro Budgets"));
    for (QPushButton* button : d.findChildren<QPushButton*>())
      if (button->text() == "&Save") button->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(m_ui.lastText(), "The report name B\xFCro Budgets is not valid.\r\r" + std::string(store::kReportNameRule));
    EXPECT_EQ(d.nameEdit()->text(), QString::fromUtf8("B\u00FCro Budgets"));
    SaveScreenshot(d, "name-outside-ascii");
    d.reject();
  });
  m_window->button(Command::Add)->click();
  EXPECT_EQ(storedNames(ReportFamily::Cases).size(), 6u);
}

TEST_F(ReportManagerWindowTest, DropsOnTheButtons) {
  ReportManagerWindow& window = open(ReportFamily::Cases, {}, [this](ReportManager& m) {
    m.setRunDispatch([this](ReportManager&, const RunRequest& request) { m_runs.push_back(request.kind); });
  });
  clickRow(4);  // Receivables
  const auto drop = windows::testing::DropReport;
  // Delete takes a report only from the report list.
  EXPECT_FALSE(drop(window.button(Command::Delete), "ListBox2"));
  m_ui.queueAnswer(Answer::Ok);
  EXPECT_TRUE(drop(window.button(Command::Delete), kReportListSource));
  EXPECT_EQ(storedNames(ReportFamily::Cases).size(), 5u);
  // Print takes one from anywhere.
  EXPECT_TRUE(drop(window.button(Command::Print), "ListBox2"));
  EXPECT_EQ(m_runs, std::vector<RunKind>{RunKind::Print});
}

TEST_F(ReportManagerWindowTest, OptionsFontAndGoTo) {
  ReportManagerWindow& window = open(ReportFamily::RevenueAllocation);
  EXPECT_TRUE(window.fontAction(ReportFont::Courier)->isChecked());
  window.fontAction(ReportFont::Consolata)->trigger();
  EXPECT_TRUE(window.fontAction(ReportFont::Consolata)->isChecked());
  EXPECT_FALSE(window.fontAction(ReportFont::Ubuntu)->isChecked());
  EXPECT_EQ(m_office.registry().readString(common::kHostKey, common::kVexoFontValue), "Consolata");
  window.action(Command::UseBillingEmployee)->trigger();
  EXPECT_TRUE(window.action(Command::UseBillingEmployee)->isChecked());
  EXPECT_EQ(m_office.registry().readString(common::kHostKey, common::kUseBEmpForRevDistrValue), "Y");
  EXPECT_FALSE(window.goToAction(3)->isEnabled());
  SaveScreenshot(window, "manager-revenue-allocation");
  window.goToAction(1)->trigger();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(m_manager->exitChoice().goToFamily, 1);
}

// "&Go to ..." and "Le&gacy Print" share G, "Case &Manager" and "&Main Menu"
// share M: the key moves between the items and starts nothing; Enter on
// the item reached chooses it, Escape leaves it.
TEST_F(ReportManagerWindowTest, ARepeatedMnemonicMovesBetweenItsItemsAndStartsNothing) {
  std::vector<RunKind> runs;
  ReportManagerWindow& window = open(ReportFamily::Cases, {}, [&](ReportManager& manager) {
    manager.setRunDispatch([&](ReportManager&, const RunRequest& request) { runs.push_back(request.kind); });
  });
  clickRow(1);
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, vexo::testsupport::kEventualLimitMs));
  auto* bar = window.findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QAction* goToMenu = bar->actions().at(3);
  ASSERT_EQ(goToMenu->text(), "&Go to ...");
  QAction* legacy = window.action(Command::LegacyPrint);
  int wentTo = 0;
  for (int tag : {0, 2, 4, 5})
    QObject::connect(window.goToAction(tag), &QAction::triggered, [&wentTo] { ++wentTo; });
  const auto altG = [] {
    QWidget* to = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
    QTest::keyClick(to, Qt::Key_G, Qt::AltModifier);
  };

  altG();  // the Go to menu opens
  EXPECT_EQ(bar->activeAction(), goToMenu);
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  SaveScreenshot(window, "mnemonic-go-to");
  altG();  // on to Legacy Print, not started
  EXPECT_EQ(bar->activeAction(), legacy);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(runs.empty());
  SaveScreenshot(window, "mnemonic-legacy-print");
  altG();  // round to the Go to menu
  EXPECT_EQ(bar->activeAction(), goToMenu);
  // Inside it, M moves between Case Manager and Main Menu.
  QMenu* goTo = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(goTo, nullptr);
  QTest::keyClick(goTo, Qt::Key_M);
  EXPECT_EQ(goTo->activeAction(), window.goToAction(5));
  QTest::keyClick(goTo, Qt::Key_M);
  EXPECT_EQ(goTo->activeAction(), window.goToAction(0));
  QTest::keyClick(goTo, Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(goTo->activeAction(), window.goToAction(5));
  EXPECT_EQ(wentTo, 0);
  EXPECT_TRUE(window.isVisible());
  SaveScreenshot(*goTo, "mnemonic-case-manager");
  QTest::keyClick(goTo, Qt::Key_Escape);
  QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : bar, Qt::Key_Escape);
  EXPECT_TRUE(runs.empty());

  // Legacy Print reached by the key and Escape: nothing, and the focus is back.
  altG();
  altG();
  ASSERT_EQ(bar->activeAction(), legacy);
  QTest::keyClick(bar, Qt::Key_Escape);
  EXPECT_EQ(bar->activeAction(), nullptr);
  EXPECT_NE(QApplication::focusWidget(), bar);
  EXPECT_TRUE(runs.empty());
  // Reached and chosen with Enter: the user's choice starts it.
  altG();
  altG();
  QTest::keyClick(bar, Qt::Key_Return);
  EXPECT_EQ(runs, std::vector<RunKind>{RunKind::LegacyPrint});
  // A letter of one item works as ever: Alt+F opens the File menu.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(bar->activeAction(), bar->actions().at(0));
  if (QApplication::activePopupWidget()) QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
}

// Help in the menu bar, clicked: the user guide beside the program goes to
// the desktop's browser (the opener's test double takes it).
// The user guide names the manager's menu items as the window shows them:
// each caption it marks as a menu item is an item of the menu bar's menus or
// of the report list's popup, a <var> standing for the selected report.
TEST_F(ReportManagerWindowTest, TheUserGuideNamesMenuItemsTheWindowHas) {
  ReportManagerWindow& window = open(ReportFamily::Cases);
  clickRow(1);
  window.updatePopup();
  const auto plain = [](QString text) { return text.remove('&').simplified().toStdString(); };
  std::vector<std::string> items;
  std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& actions) {
    for (QAction* action : actions) {
      items.push_back(plain(action->text()));
      if (action->menu()) collect(action->menu()->actions());
    }
  };
  QMenuBar* bar = window.findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  collect(bar->actions());
  collect(window.popupMenu()->actions());

  std::ifstream in(std::string(VEXO_SOURCE_DIR) + "/" + kHelpGuidePath, std::ios::binary);
  const std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(guide.empty());
  const std::regex quoted(R"(<b class="menu">([\s\S]*?)</b>)");
  int named = 0;
  for (auto it = std::sregex_iterator(guide.begin(), guide.end(), quoted); it != std::sregex_iterator(); ++it) {
    const std::string caption = plain(QString::fromStdString((*it)[1]));
    // The caption as a pattern: its text as it stands, a <var> any name.
    const auto literal = [](const std::string& text) {
      std::string escaped;
      for (const char c : text) {
        if (std::string_view(".^$|()[]{}*+?\\/").find(c) != std::string_view::npos) escaped += '\\';
        escaped += c;
      }
      return escaped;
    };
    std::string pattern;
    const std::regex var(R"(<var>[^<]*</var>)");
    std::size_t at = 0;
    for (auto v = std::sregex_iterator(caption.begin(), caption.end(), var); v != std::sregex_iterator(); ++v) {
      pattern += literal(caption.substr(at, v->position() - at));
      pattern += ".+";
      at = v->position() + v->length();
    }
    pattern += literal(caption.substr(at));
    const std::regex item(pattern);
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const std::string& i) { return std::regex_match(i, item); }))
        << "the guide names \"" << caption << "\", which no menu holds";
    ++named;
  }
  EXPECT_GE(named, 6);
}

TEST_F(ReportManagerWindowTest, HelpOpensTheUserGuide) {
  ReportManagerWindow& window = open(ReportFamily::Cases);
  platform::process::RecordingOpener opener;
  platform::process::ScopedOpener scoped(opener);
  QAction* help = window.action(Command::Help);
  QMenuBar* bar = window.findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help).center());
  ASSERT_EQ(opener.opened.size(), 1u) << m_ui.lastText();
  EXPECT_EQ(opener.opened[0].file, std::string(VEXO_BIN_DIR) + "/resources/guide/index.html");
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
}

// On a machine where nothing opens the guide (xdg-open finds no browser),
// the window says so once the opener has ended, and where the guide is.
TEST_F(ReportManagerWindowTest, HelpSaysWhenNothingOpensTheGuide) {
  testing_support::FailingOpener opener;
  opener.putFirstOnPath();
  ReportManagerWindow& window = open(ReportFamily::Cases);
  QAction* help = window.action(Command::Help);
  QMenuBar* bar = window.findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help).center());
  EXPECT_EVENTUALLY_WITH_EVENTS(!m_ui.shown().empty());
  const std::string guide = std::string(VEXO_BIN_DIR) + "/resources/guide/index.html";
  EXPECT_EQ(m_ui.lastText(), "The user guide " + guide + " could not be opened.\r\rNothing on this computer could open "
                             "the file " + guide + " (" + opener.said(guide) + ").");
  EXPECT_EQ(m_ui.shown().back().kind, platform::ui::Kind::Information);
}

// An annotation whose save fails stays in its dialog, typed as it was: the
// failure is said over it, and OK saves it once the file takes it again.
// The dialog closes as Annotate ends.
TEST_F(ReportManagerWindowTest, AnAnnotationThatCannotBeSavedStaysInItsDialog) {
  ReportManagerWindow& window = open(ReportFamily::Cases);
  const std::string report = m_manager->selectedName();
  const QString typed = "Words typed as the file failed";
  store::TitanTable& table = m_manager->reportSet().Table();
  AnnotationDialog* first = nullptr;
  int offers = 0;
  AnswerNextDialog<AnnotationDialog>(
      [&](AnnotationDialog& d) {
        first = &d;
        d.memo()->setPlainText(typed);
        table.setFaultHook([](int op) { return op == platform::recordengine::kOpInsert ? platform::recordengine::status::kDiskFull : 0; });
        // Offered again: the same dialog, the same words, the failure said.
        AnswerNextDialog<AnnotationDialog>(
            [&](AnnotationDialog& again) {
              EXPECT_EQ(&again, first);
              EXPECT_TRUE(again.isVisible());
              EXPECT_EQ(again.memo()->toPlainText(), typed);
              EXPECT_FALSE(again.memo()->isReadOnly());
              const auto* note = again.findChild<QLabel*>("savingNote");
              EXPECT_TRUE(note && !note->isVisible());
              EXPECT_EQ(m_ui.lastText().rfind("Unable to save the annotation at this time.", 0), 0u) << m_ui.lastText();
              SaveScreenshot(again, "annotation-not-saved");
              table.setFaultHook(nullptr);
              again.accept();
            },
            &offers);
        d.accept();
      },
      &offers);
  window.action(Command::Annotate)->trigger();
  EXPECT_EQ(offers, 2);
  EXPECT_EQ(storedAnnotation(ReportFamily::Cases, report), typed.toStdString());
  EXPECT_EQ(window.memo()->toPlainText(), typed);
  EXPECT_TRUE(window.findChildren<AnnotationDialog*>().isEmpty());
}

TEST_F(ReportManagerWindowTest, CaseManagerShowsItsCategories) {
  OpeningMode mode;
  mode.caseManagerCategory = "Intake";
  ReportManagerWindow& window = open(ReportFamily::CaseManager, mode);
  EXPECT_TRUE(window.categoryList()->isVisible());
  EXPECT_EQ(window.categoryList()->count(), 5);
  EXPECT_EQ(window.categoryList()->currentItem()->text(), "Intake");
  EXPECT_EQ(window.reportList()->count(), 2);
  EXPECT_FALSE(window.action(Command::LegacyPrint)->isVisible());
  SaveScreenshot(window, "manager-case-manager");
  window.categoryList()->setCurrentRow(1);  // Litigation
  EXPECT_EQ(window.reportList()->count(), 1);
  window.categoryList()->setCurrentRow(2);  // Estate Planning
  EXPECT_EQ(window.reportList()->count(), 0);
  EXPECT_EQ(window.memo()->toPlainText(), "");
}

TEST_F(ReportManagerWindowTest, PrintOnlyUserAndStackerMode) {
  m_session.rights.set(static_cast<int>(store::UserRight::DesignCases), false);
  ReportManagerWindow& window = open(ReportFamily::Cases);
  for (Command command : {Command::Modify, Command::Add, Command::Copy, Command::Delete})
    EXPECT_FALSE(window.button(command)->isEnabled());
  EXPECT_TRUE(window.button(Command::Print)->isEnabled());
  SaveScreenshot(window, "print-only");
  // A double click on the list does not modify without the design right.
  const QRect rect = window.reportList()->visualItemRect(window.reportList()->item(0));
  m_ui.clear();
  QTest::mouseDClick(window.reportList()->viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_TRUE(m_ui.shown().empty());

  m_session.rights.set(static_cast<int>(store::UserRight::DesignCases), true);
  manager::testing::DemoOfficeCopy::UseStackerCall(m_session, "1A" + m_office.file("NIGHT.X99") + "01Mail\xA0Labels");
  ReportManagerWindow& stacker = open(ReportFamily::Cases, {true, 'A', false, {}});
  EXPECT_TRUE(stacker.button(Command::AddToStack)->isVisible());
  EXPECT_FALSE(stacker.button(Command::Copy)->isVisible());
  EXPECT_FALSE(stacker.button(Command::Print)->isVisible());
  EXPECT_EQ(stacker.reportList()->currentItem()->text().trimmed(), "Mail Labels");
  SaveScreenshot(stacker, "stacker-mode");
}

}  // namespace
}  // namespace vexo::manager::windows
