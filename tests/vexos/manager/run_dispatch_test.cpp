// The run dispatch on the demo office, headless, with the real Kestrun: the
// report stacker's execute call runs its ready-made "##" run line and ends;
// the main menu's report with a per-cent addendum runs twice, the second run
// numbering its pages on; Add to Stack stores the entry in the stack file; a
// case manager report runs inside VEXOS;
// and the dispatch's own refusals (no selection, a check that stops the run)
// start nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "platform/paths/files.h"
#include "tests/kestrun/end_to_end.h"
#include "tests/vexos/store/stack_entry_reader.h"
#include "tools/run-report/answered_choices.h"
#include "vexos/manager/run_dispatch.h"
#include "manager_test_support.h"

namespace vexo::manager {
namespace {

using platform::ui::Answer;
using store::ReportFamily;
namespace fs = std::filesystem;

// The header comment dialog answered as the test says, counting its showings.
class CountedHeaderComment : public designer::HeaderCommentSource {
 public:
  explicit CountedHeaderComment(std::string comment) : m_comment(std::move(comment)) {}
  designer::HeaderCommentAnswer ask(const std::string&) override {
    ++asked;
    if (whileAsked) whileAsked();
    return {m_comment, dontAsk, false};
  }
  int asked = 0;
  bool dontAsk = false;  // "Don't bother me about this - I don't use header comments"
  std::function<void()> whileAsked;  // what happens elsewhere while the user answers

 private:
  std::string m_comment;
};

class RunDispatchTest : public ::testing::Test {
 protected:
  RunDispatchTest() {
    fs::create_directories(reports());
    m_office.setHostValue(common::kDefPrintToFilePathValue, reports());
  }
  std::string reports() const { return m_office.folder() + "/reports"; }

  // The request that answers the dialogs: a text file in the reports folder.
  runfront::RunRequest answers(const std::string& file) const {
    runfront::RunRequest request;
    request.DataFolder = m_office.folder();
    request.SetNumber = "01";
    request.Output = runfront::OutputKind::Text;
    request.OutputPath = reports() + "/" + file;
    request.HeaderComment = "Year end";
    request.WorkDate = "441231";
    request.ProgramFolder = VEXO_BIN_DIR;
    request.RegistryFile = m_office.registryPath();
    return request;
  }

  // The manager of `family` opened as `session` asks, with the run dispatch
  // joined; its dialogs answered by `request`.
  ReportManager::ShowOutcome open(const session::Session& session, ReportFamily family, OpeningMode mode,
                                  const runfront::RunRequest& request) {
    m_session = session;
    m_request = request;
    m_choices = std::make_unique<runfront::AnsweredPrintChoices>(
        m_request,
        printing::PrintChoicesEnvironment{m_office.folder(), VEXO_BIN_DIR, "01", m_session.workingDate.value,
                                          m_session.format, false},
        m_config, m_printers, m_clock);
    m_header = std::make_unique<CountedHeaderComment>(m_request.HeaderComment);
    RunDispatchServices services;
    services.header = m_header.get();
    services.choices = m_choices.get();
    services.clock = &m_clock;
    services.state = &m_state;
    services.launch.start = [this](platform::process::Command command) {
      if (m_beforeStart) m_beforeStart();
      for (auto& variable : kestrun::testing::RunEnvironment(m_office.registryPath()))
        command.environment.push_back(variable);
      if (!m_processor.empty()) command.arguments.front() = m_processor;
      return platform::process::start(command);
    };
    services.launched = [this](LaunchResult& result) { m_result = std::move(result); };
    m_dispatcher = std::make_unique<RunDispatcher>(std::move(services));
    m_manager = std::make_unique<ReportManager>(m_session, m_config, m_files, family, mode);
    m_dispatcher->Join(*m_manager);
    return m_manager->Show();
  }
  // The session of a stacker call, as the start-up's dispatch leaves it.
  session::Session stackerCall(const std::string& argument2, const std::string& argument3 = {}) {
    session::Session session = m_office.started(m_config, {"441231"});
    session.commandLine = session::ParseCommandLine({"441231", argument2, argument3});
    session.stacker = store::ParseStackerArgument(argument2, session.startup.dataFolder);
    return session;
  }
  // The last run's exit code once it has ended.
  std::int32_t finished() {
    EXPECT_TRUE(m_result && m_result->lastRun.started());
    if (!m_result || !m_result->lastRun.started()) return -100;
    const auto status = m_result->lastRun.wait();
    return status ? status->code : -101;
  }
  std::string output(const std::string& file) const {
    std::string text = platform::paths::readWholeFile(reports() + "/" + file).bytes;
    std::erase(text, '\r');
    return text;
  }

  platform::ui::ScriptedUi m_ui;
  platform::ui::ScopedUi m_scope{m_ui};
  testing::DemoOfficeCopy m_office;
  store::WorkstationConfig m_config{m_office.registry()};
  store::ManagerFileTable m_files;
  store::FixedPrinterSource m_printers{{"Office LaserJet"}};
  printing::SystemNameClock m_clock;
  designer::RunProgramState m_state;
  session::Session m_session;
  runfront::RunRequest m_request;
  std::unique_ptr<runfront::AnsweredPrintChoices> m_choices;
  std::unique_ptr<CountedHeaderComment> m_header;
  std::unique_ptr<RunDispatcher> m_dispatcher;
  std::unique_ptr<ReportManager> m_manager;
  std::optional<LaunchResult> m_result;
  std::string m_processor;  // the processor started, when not the real one
  std::function<void()> m_beforeStart;  // what happens elsewhere just before a processor starts
};

TEST_F(RunDispatchTest, TheStackersExecuteCallRunsItsRunLineUnattendedAndEnds) {
  // The run line the stacker hands over: columns 1-137 of a prepared run,
  // "##" in columns 19-20 as the stacker writes it.
  runfront::RunRequest prepare = answers("STACKED.TXT");
  prepare.Family = 'C';
  prepare.ReportNumber = 1;
  prepare.Unattended = true;
  const runfront::PreparedRun prepared = runfront::PrepareRun(prepare);
  fs::remove(prepared.CommFilePath);
  const std::string runLine = prepared.RunLine.substr(0, 137);
  ASSERT_EQ(runLine.substr(18, 2), "##");

  const std::string stack = m_office.file("NIGHT.X99");
  const session::Session session = stackerCall("1X" + stack + "01Client\xA0List", runLine);
  ASSERT_TRUE(session.stacker) << m_ui.lastText();
  EXPECT_EQ(open(session, ReportFamily::Cases, {true, 'X', false, {}}, answers("unused.txt")),
            ReportManager::ShowOutcome::EndProgram);
  ASSERT_TRUE(m_result) << m_ui.lastText();
  EXPECT_EQ(m_result->outcome, LaunchOutcome::Started);
  EXPECT_EQ(finished(), 0);
  EXPECT_NE(output("STACKED.TXT").find("records printed."), std::string::npos) << output("STACKED.TXT");
  EXPECT_FALSE(fs::exists(reports() + "/UNUSED.TXT"));  // no printing choices were asked
}

TEST_F(RunDispatchTest, TheMainMenusAddendumReportRunsTwiceWithItsPagesNumberedOn) {
  const session::Session session = m_office.started(m_config, {"441231Share of Owed", "1", "X"});
  m_ui.queueAnswer(Answer::Yes);  // the addendum
  EXPECT_EQ(open(session, ReportFamily::Cases, {false, 0, true, {}}, answers("share.txt")),
            ReportManager::ShowOutcome::EndProgram);
  ASSERT_TRUE(m_result) << m_ui.lastText();
  EXPECT_EQ(m_result->outcome, LaunchOutcome::AddendumRun);
  ASSERT_TRUE(m_result->pageCount);
  EXPECT_EQ(finished(), 0);
  ASSERT_EQ(m_result->commands.size(), 2u);
  EXPECT_EQ(m_result->commands[0].back(), ',');
  EXPECT_NE(m_result->commands[1].find(";" + std::to_string(*m_result->pageCount) + ";"), std::string::npos);

  const std::string text = output("share.txt");
  EXPECT_NE(text.find("records printed."), std::string::npos) << text;
  EXPECT_NE(text.find("records excluded."), std::string::npos) << text;
  // The addendum's first page follows the main report's last.
  const std::size_t addendum = text.find("EXCLUDED VALUES");
  ASSERT_NE(addendum, std::string::npos);
  const std::string before = text.substr(0, addendum);
  const std::regex pageNumber("Pg ([0-9]+)");
  std::string last;
  for (std::sregex_iterator it(before.begin(), before.end(), pageNumber), end; it != end; ++it) last = (*it)[1];
  EXPECT_EQ(last, std::to_string(*m_result->pageCount + 1));
}

TEST_F(RunDispatchTest, AddToStackStoresTheEntryInTheStackFile) {
  const std::string stack = m_office.file("NIGHT.X99");
  std::string error;
  ASSERT_TRUE(m_files.BtrCreateFile(stack, store::kStackRecordLength,
                                    {{0, 1, 4, false, false, true}, {1, 11, 2, false, false, false},
                                     {1, 511, 2, false, false, false}},
                                    false, error))
      << error;
  const session::Session session = stackerCall("1A" + stack + "04Client\xA0List");
  ASSERT_EQ(open(session, ReportFamily::Cases, {true, 'A', false, {}}, answers("stacked.txt")),
            ReportManager::ShowOutcome::Shown)
      << m_ui.lastText();
  m_ui.queueAnswer(Answer::Ok);  // "Add the report ... to the stack named NIGHT?"
  m_manager->Run(Command::AddToStack);
  ASSERT_TRUE(m_result) << m_ui.lastText();
  EXPECT_EQ(m_result->outcome, LaunchOutcome::Stacked);
  EXPECT_FALSE(m_result->lastRun.started());
  EXPECT_TRUE(m_manager->endProgramRequested());
  const auto entry = testing_support::ReadStackEntry(m_files, stack, "04");
  ASSERT_TRUE(entry);
  EXPECT_NE(entry->first.find("Client List"), std::string::npos) << entry->first;
}

// A stack file that cannot be opened is said before Add to Stack asks
// anything (no question, no designer, no printing choices), and the
// stacker's call ends as after a stored entry.
TEST_F(RunDispatchTest, AddToStackChecksTheStackFileFirst) {
  const std::string stack = m_office.file("GONE.X99");
  const session::Session session = stackerCall("1A" + stack + "04Client\xA0List");
  ASSERT_EQ(open(session, ReportFamily::Cases, {true, 'A', false, {}}, answers("stacked.txt")),
            ReportManager::ShowOutcome::Shown)
      << m_ui.lastText();
  m_ui.clear();
  m_manager->Run(Command::AddToStack);
  ASSERT_EQ(m_ui.shown().size(), 1u) << m_ui.lastText();
  EXPECT_EQ(m_ui.shown()[0].kind, platform::ui::Kind::Error);
  EXPECT_EQ(m_ui.lastText(), "Unable to open the file " + stack + ".    \r\rPlease contact WFD, Inc. for assistance.");
  EXPECT_FALSE(m_result);
  EXPECT_FALSE(fs::exists(reports() + "/stacked.txt"));
  EXPECT_TRUE(m_manager->endProgramRequested());
}

TEST_F(RunDispatchTest, ACaseManagerReportRunsInsideVexosWithItsPrintingChoices) {
  const session::Session session = m_office.started(m_config, {"441231", "5", "Intake"});
  ASSERT_EQ(open(session, ReportFamily::CaseManager, {false, 0, false, "Intake"}, answers("intake.txt")),
            ReportManager::ShowOutcome::Shown)
      << m_ui.lastText();
  ASSERT_TRUE(m_manager->FindAndHighlightReport("Intake Summary"));
  m_manager->Print();
  ASSERT_TRUE(m_result) << m_ui.lastText();
  EXPECT_EQ(m_result->outcome, LaunchOutcome::CaseManagerRun) << m_ui.lastText();
  EXPECT_FALSE(m_result->lastRun.started());
  EXPECT_NE(output("intake.txt").find("Intake Summary"), std::string::npos) << output("intake.txt");
  for (const auto& file : fs::directory_iterator(m_office.folder()))
    EXPECT_NE(file.path().extension(), ".txt") << file.path();  // its Communication file is gone
}

TEST_F(RunDispatchTest, RefusalsAndStoppedChecksStartNothing) {
  const session::Session session = m_office.started(m_config, {"441231", "1"});
  ASSERT_EQ(open(session, ReportFamily::Cases, {}, answers("labels.txt")), ReportManager::ShowOutcome::Shown);
  // Mailing labels of a report with client fields and an address type: No stops the run.
  ASSERT_TRUE(m_manager->FindAndHighlightReport("Mail Labels"));
  m_ui.queueAnswer(Answer::No);
  m_manager->Run(Command::MailLabels);
  EXPECT_FALSE(m_result);
  EXPECT_EQ(m_ui.lastText().rfind("Since you have requested Mailing Labels", 0), 0u);
  // No report selected.
  m_manager->Select(-1);
  m_manager->Print();
  EXPECT_FALSE(m_result);
  EXPECT_EQ(m_ui.lastText(), "No report name selected");
  // A legacy print without a legacy engine, or with one that is not there,
  // says so first: no printing choices, no print file, no Communication file.
  ASSERT_TRUE(m_manager->FindAndHighlightReport("Client List"));
  for (const std::string program : {"", "/nonexistent/tamrix"}) {
    m_office.setHostValue(kLegacyEngineValue, program);
    m_manager->Run(Command::LegacyPrint);
    EXPECT_FALSE(m_result);
    EXPECT_NE(m_ui.lastText().find(program.empty() ? "No legacy report engine is set up" : "is not there"),
              std::string::npos)
        << m_ui.lastText();
    EXPECT_TRUE(fs::is_empty(reports()));
    for (const auto& file : fs::directory_iterator(m_office.folder()))
      EXPECT_NE(file.path().extension(), ".txt") << file.path();
  }
}

// A print whose processor cannot be started leaves no empty file under
// the report's name: the one the printing choices made goes, and a file the
// user had, even an empty one the print would have appended to, stays.
TEST_F(RunDispatchTest, APrintThatNeverStartsLeavesNoEmptyFileOfItsOwn) {
  const session::Session session = m_office.started(m_config, {"441231", "1"});
  for (const bool usersOwn : {false, true}) {
    runfront::RunRequest request = answers("never.txt");
    if (usersOwn) {
      std::ofstream(reports() + "/never.txt");
      request.Existing = runfront::ExistingFile::Append;
    }
    ASSERT_EQ(open(session, ReportFamily::Cases, {}, request), ReportManager::ShowOutcome::Shown);
    m_processor = "/nonexistent/kestrun";
    ASSERT_TRUE(m_manager->FindAndHighlightReport("Client List"));
    m_manager->Print();
    ASSERT_TRUE(m_result) << m_ui.lastText();
    EXPECT_EQ(m_result->outcome, LaunchOutcome::Failed) << m_ui.lastText();
    EXPECT_EQ(fs::exists(reports() + "/never.txt"), usersOwn) << "the user's own: " << usersOwn;
    fs::remove(reports() + "/never.txt");
    m_result.reset();
  }
}

// A transactions report with the fee text is stored again when printed, so
// that its run follows the option "Omit text between double slashes" as it
// stands now, also for a report saved before the option changed.
TEST_F(RunDispatchTest, PrintingAFeeTextReportCarriesTheDoubleSlashOption) {
  const session::Session session = m_office.started(m_config, {"441231", "3"});
  for (const bool omit : {true, false}) {
    SCOPED_TRACE(omit ? "option turned on" : "option turned off");
    const std::string file = omit ? "omitted.txt" : "kept.txt";
    ASSERT_EQ(open(session, ReportFamily::Transactions, {}, answers(file)), ReportManager::ShowOutcome::Shown);
    m_manager->Run(Command::OmitDoubleSlashText);
    ASSERT_EQ(m_manager->settings().omitDoubleSlashText, omit);
    ASSERT_TRUE(m_manager->FindAndHighlightReport("Fee Journal"));
    m_result.reset();
    m_manager->Print();
    ASSERT_TRUE(m_result) << m_ui.lastText();
    EXPECT_EQ(finished(), 0);
    EXPECT_NE(output(file).find("records printed."), std::string::npos) << output(file);
    EXPECT_EQ(output(file).find("//Internal") == std::string::npos, omit);
  }
}

// Another workstation saves the report, with its own choice of the option,
// while the header comment is asked or as the processor starts: the run is
// prepared once (the header asked once) and prints the report as this
// manager read it, following this workstation's choice; the other's save
// stays stored.
TEST_F(RunDispatchTest, AFeeTextReportSavedElsewhereMeanwhileCarriesThisWorkstationsOption) {
  const session::Session session = m_office.started(m_config, {"441231", "3"});
  for (const bool atStart : {false, true}) {
    for (const bool omit : {true, false}) {
      SCOPED_TRACE(std::string(omit ? "option turned on" : "option turned off") +
                   (atStart ? ", saved as the processor starts" : ", saved while the header is asked"));
      m_ui.clear();
      const std::string file = std::string(omit ? "omitted" : "kept") + (atStart ? "-at-start.txt" : "-here.txt");
      ASSERT_EQ(open(session, ReportFamily::Transactions, {}, answers(file)), ReportManager::ShowOutcome::Shown);
      if (m_manager->settings().omitDoubleSlashText != omit) m_manager->Run(Command::OmitDoubleSlashText);
      ASSERT_EQ(m_manager->settings().omitDoubleSlashText, omit);
      ASSERT_TRUE(m_manager->FindAndHighlightReport("Fee Journal"));
      int savedThere = 0;
      const std::function<void()> saveThere = [&] {
        store::ReportSet there(ReportFamily::Transactions, m_office.folder(), VEXO_BIN_DIR, "01");
        there.Options.OmitDblSlashText = !omit;
        ASSERT_EQ(there.Open(), store::OpenResult::Opened);
        const auto index = there.FindReport("Fee Journal");
        ASSERT_TRUE(index.has_value());
        there.Select(static_cast<int>(*index));
        store::ReportDefinition loaded;
        ASSERT_EQ(there.FileToFields(loaded, *index, {}), store::LoadOutcome::Loaded);
        there.CurrentReportName = there.Reports()[*index].name;
        there.DesignAnnotation = there.ReportAnnotation;
        if (there.FieldsToFile(loaded) == store::SaveOutcome::Saved) ++savedThere;
      };
      (atStart ? m_beforeStart : m_header->whileAsked) = saveThere;
      m_result.reset();
      m_manager->Print();
      m_beforeStart = {};
      EXPECT_GE(savedThere, 1) << m_ui.lastText();
      EXPECT_EQ(m_header->asked, 1);
      ASSERT_TRUE(m_result) << m_ui.lastText();
      EXPECT_EQ(finished(), 0);
      EXPECT_NE(output(file).find("records printed."), std::string::npos) << output(file);
      EXPECT_EQ(output(file).find("//Internal") == std::string::npos, omit);
      EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
    }
  }
}

// The header prompt follows one flag, whichever way it was set: the
// dialog's "Don't bother me", the menu item, the Host value, the next print.
TEST_F(RunDispatchTest, TheHeaderPromptFollowsOneFlag) {
  const session::Session session = m_office.started(m_config, {"441231", "1"});
  ASSERT_EQ(open(session, ReportFamily::Cases, {}, answers("header.txt")), ReportManager::ShowOutcome::Shown);
  ASSERT_TRUE(m_manager->FindAndHighlightReport("Client List"));
  auto print = [this] {
    m_result.reset();
    m_manager->Print();
    ASSERT_TRUE(m_result) << m_ui.lastText();
    EXPECT_EQ(finished(), 0);
    fs::remove(reports() + "/header.txt");
  };
  auto host = [this] { return m_office.registry().readString(common::kHostKey, common::kSupressHeaderPromptValue); };
  m_header->dontAsk = true;
  print();
  EXPECT_EQ(m_header->asked, 1);
  EXPECT_TRUE(m_manager->settings().suppressHeaderPrompt);
  EXPECT_EQ(host(), "Y");
  print();
  EXPECT_EQ(m_header->asked, 1);
  // The item unchecked brings the prompt back at the next print.
  m_header->dontAsk = false;
  m_manager->Run(Command::SuppressHeaderPrompt);
  EXPECT_FALSE(m_manager->settings().suppressHeaderPrompt);
  EXPECT_EQ(host(), "N");
  print();
  EXPECT_EQ(m_header->asked, 2);
  // Checked again: the next print asks nothing.
  m_manager->Run(Command::SuppressHeaderPrompt);
  print();
  EXPECT_EQ(m_header->asked, 2);
}

TEST_F(RunDispatchTest, LegacyPrintStartsTheLegacyEngineWithItsInterruptOnce) {
  const std::string log = m_office.file("legacy.log");
  ::setenv("FAKE_PROCESSOR_LOG", log.c_str(), 1);
  m_office.setHostValue(kLegacyEngineValue, std::string(VEXO_BINARY_DIR) + "/tests/vexo-fake-processor");
  const session::Session session = m_office.started(m_config, {"441231", "1"});
  ASSERT_EQ(open(session, ReportFamily::Cases, {}, answers("legacy.txt")), ReportManager::ShowOutcome::Shown);
  ASSERT_TRUE(m_manager->FindAndHighlightReport("Client List"));
  m_manager->Run(Command::TamrixInterrupt);
  for (int run = 0; run < 2; ++run) {
    m_result.reset();
    m_manager->Run(Command::LegacyPrint);
    ASSERT_TRUE(m_result) << m_ui.lastText();
    EXPECT_EQ(m_result->outcome, LaunchOutcome::Started) << m_ui.lastText();
    EXPECT_EQ(finished(), 0);
    fs::remove(reports() + "/legacy.txt");
  }
  ::unsetenv("FAKE_PROCESSOR_LOG");
  // The engine's arguments: its ini file, the interrupt in the first run
  // only, the bridge to the program folder and the run line.
  std::vector<std::string> runs;
  std::istringstream in(platform::paths::readWholeFile(log).bytes);
  for (std::string line; std::getline(in, line);) runs.push_back(line.substr(0, line.rfind('|')));
  const std::string bridge = "Bridge" + m_session.startup.programFolder;
  EXPECT_EQ(runs, (std::vector<std::string>{"Qcwfd.ini|-d|" + bridge, "Qcwfd.ini|" + bridge}));
  EXPECT_FALSE(m_manager->settings().tamrixInterrupt);
}

}  // namespace
}  // namespace vexo::manager
