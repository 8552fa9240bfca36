// Running reports from the windows on the demo office: a report selected in
// the manager window, Print pressed, the header comment and the printing
// choices answered in their dialogs, and the real Kestrun started by the
// launcher (twice for a report with its addendum, the windows alive while
// the first run counts its pages); and VEXOS started by the main menu for one named report, which
// runs it at once and ends. Each check reads the output file; a PNG of every
// window driven.
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/paths/files.h"
#include "tests/vexos/printing/printing_test_support.h"
#include "vexos/manager/windows/family_menu_window.h"
#include "manager_window_fixture.h"
#include "run_dialogs.h"

namespace vexo::manager::windows {
namespace {

using windows::testing::SaveScreenshot;
namespace fs = std::filesystem;

class RunWindowTest : public windows::testing::ManagerWindowTest {
 protected:
  void SetUp() override {
    ManagerWindowTest::SetUp();
    fs::create_directories(reports());
    m_office.setHostValue(common::kDefPrintToFilePathValue, reports());
  }
  std::string reports() const { return m_office.folder() + "/reports"; }

  void answerDialogs(WindowRunDispatch& runs, const std::string& file) {
    windows::testing::AnswerRunDialogs(runs, file, m_office.registryPath(), m_launched);
  }
  std::optional<std::int32_t> finished() { return m_launched.finished(); }
  std::string output(const std::string& file) const {
    std::string text = platform::paths::readWholeFile(reports() + "/" + file).bytes;
    std::erase(text, '\r');
    return text;
  }

  printing::testing::FixedPrinters m_printers{{"Front Desk Laser"}};
  windows::testing::LaunchedRun m_launched;
};

TEST_F(RunWindowTest, PrintInTheManagerWindowRunsKestrunToTheChosenFile) {
  WindowRunDispatch runs(nullptr, m_session, m_config, &m_printers);
  answerDialogs(runs, "clients.txt");
  ReportManagerWindow& window = open(store::ReportFamily::Cases, {}, [&](ReportManager& m) { runs.Join(m); });
  clickRow(rowOf(window.reportList(), "Client List"));
  SaveScreenshot(window, "manager-before-print");
  QTest::mouseClick(window.button(Command::Print), Qt::LeftButton);

  ASSERT_EQ(m_launched.outcome, LaunchOutcome::Started) << m_ui.lastText();
  EXPECT_EQ(finished(), 0);
  const std::string text = output("CLIENTS.TXT");
  EXPECT_NE(text.find("Year end"), std::string::npos) << text;
  EXPECT_NE(text.find("records printed."), std::string::npos) << text;
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  // The Communication file and the definition beside it were the processor's to remove.
  for (const auto& entry : fs::directory_iterator(m_office.folder())) {
    EXPECT_NE(entry.path().extension(), ".txt") << entry.path();
    EXPECT_NE(entry.path().extension(), ".def") << entry.path();
  }
}

TEST_F(RunWindowTest, AnAddendumReportWaitsForItsFirstRunWithTheWindowsAlive) {
  WindowRunDispatch runs(nullptr, m_session, m_config, &m_printers);
  answerDialogs(runs, "share.txt");
  // While the first run counts its pages, the progress window is up and the
  // event loop runs: a timer started with the first run fires during the wait.
  bool pictured = false;
  int starts = 0;
  ReportManagerWindow& window = open(store::ReportFamily::Cases, {}, [&](ReportManager& m) { runs.Join(m); });
  auto start = runs.dispatcher().services().launch.start;
  runs.dispatcher().services().launch.start = [&](const platform::process::Command& command) {
    if (++starts == 1) {
      QTimer::singleShot(0, &window, [&] {
        if (QProgressDialog* progress = runs.waiter().progress()) {
          SaveScreenshot(*progress, "addendum-wait");
          pictured = true;
        }
      });
    }
    return start(command);
  };
  clickRow(rowOf(window.reportList(), "Share of Owed"));
  m_ui.queueAnswer(platform::ui::Answer::Yes);  // the addendum
  QTest::mouseClick(window.button(Command::Print), Qt::LeftButton);

  ASSERT_EQ(m_launched.outcome, LaunchOutcome::AddendumRun) << m_ui.lastText();
  EXPECT_EQ(finished(), 0);
  EXPECT_TRUE(pictured);
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(runs.waiter().progress(), nullptr);  // gone once the second run started
  const std::string text = output("SHARE.TXT");
  EXPECT_NE(text.find("records printed."), std::string::npos) << text;
  EXPECT_NE(text.find("records excluded."), std::string::npos) << text;
  EXPECT_NE(text.find("Pg 2"), std::string::npos) << text;
}

// Another workstation saves the report after the launcher read it, before
// the processor starts: the run prints the report as the launcher read it,
// whole, once, with the dialogs' answers.
TEST_F(RunWindowTest, AReportSavedAsTheRunSetsOutIsPrintedAsRead) {
  WindowRunDispatch runs(nullptr, m_session, m_config, &m_printers);
  answerDialogs(runs, "atty.txt");
  ReportManagerWindow& window = open(store::ReportFamily::Cases, {}, [&](ReportManager& m) { runs.Join(m); });
  auto start = runs.dispatcher().services().launch.start;
  int starts = 0;
  runs.dispatcher().services().launch.start = [&](const platform::process::Command& command) {
    if (++starts == 1) {
      // The other workstation's save: Cases by Atty without its columns of
      // case description and opening date.
      platform::ui::ScriptedUi quiet;
      platform::ui::ScopedUi scope(quiet);
      store::ReportSet set(store::ReportFamily::Cases, m_office.folder(), VEXO_BIN_DIR, "01");
      EXPECT_EQ(set.Open(), store::OpenResult::Opened);
      const auto index = set.FindReport("Cases by Atty");
      EXPECT_TRUE(index.has_value());
      set.Select(static_cast<int>(index.value_or(0)));
      store::ReportDefinition design;
      EXPECT_EQ(set.FileToFields(design, set.SelectedIndex(), {}), store::LoadOutcome::Loaded);
      design.ReportFields[5] = store::TFld{};
      design.ReportFields[6] = store::TFld{};
      set.CurrentReportName = "Cases by Atty";
      set.DesignAnnotation = set.ReportAnnotation;
      EXPECT_EQ(set.FieldsToFile(design), store::SaveOutcome::Saved) << quiet.lastText();
    }
    return start(command);
  };
  clickRow(rowOf(window.reportList(), "Cases by Atty"));
  QTest::mouseClick(window.button(Command::Print), Qt::LeftButton);

  ASSERT_EQ(m_launched.outcome, LaunchOutcome::Started) << m_ui.lastText();
  EXPECT_EQ(finished(), 0);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(m_launched.headerCommentsShown, 1);
  EXPECT_EQ(m_launched.printingChoicesShown, 1);
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  const std::string text = output("ATTY.TXT");
  EXPECT_NE(text.find("records printed."), std::string::npos) << text;
  EXPECT_NE(text.find("Opened"), std::string::npos) << "the columns as read are there:\n" << text;
  EXPECT_NE(text.find("Case description"), std::string::npos) << text;
  EXPECT_NE(text.find("Resp attorney 1 name"), std::string::npos) << text;
}

TEST_F(RunWindowTest, ThePrintRightIsCheckedInTheDispatch) {
  WindowRunDispatch runs(nullptr, m_session, m_config, &m_printers);
  answerDialogs(runs, "refused.txt");
  open(store::ReportFamily::Cases, {}, [&](ReportManager& m) { runs.Join(m); });
  // Without the print right, a Print reached some other way than the button starts nothing.
  m_session.rights = store::UserRightFlags();
  m_manager->Print();
  EXPECT_FALSE(m_launched.outcome);
  EXPECT_EQ(m_ui.lastText(), "Sorry, you do not have the right to print reports in VEXO for Cases.");
}

TEST_F(RunWindowTest, TheMainMenuRunsItsNamedReportAtOnceAndEnds) {
  session::Session session = m_office.started(m_config, {"441231Client List", "1", "X"});
  FamilyMenuWindow menu(session, m_config, m_files);
  menu.printers = &m_printers;
  menu.prepareRuns = [this](WindowRunDispatch& runs) { answerDialogs(runs, "mainmenu.txt"); };
  menu.managerShown = [](ReportManagerWindow&) { FAIL() << "the manager window is not shown for a main-menu run"; };
  menu.start();
  EXPECT_TRUE(menu.ended());
  ASSERT_EQ(m_launched.outcome, LaunchOutcome::Started) << m_ui.lastText();
  EXPECT_EQ(finished(), 0);
  EXPECT_NE(output("MAINMENU.TXT").find("records printed."), std::string::npos);
}

}  // namespace
}  // namespace vexo::manager::windows
