// Print while another workstation changes the report, on a folder office and
// on a database server, with the real processor. The other workstation acts
// where the race lies: when the processor is about to start, after the
// launcher has read the report and prepared the run from it. A report saved
// there is printed as saved, whole, from a run prepared again with the
// answers already given, while a save of the run prepared again waits until
// the processor has read the report; a report deleted there is said to be
// so; a run given back every time is given up after a few preparations,
// saying why.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "common/run_folder.h"
#include "platform/paths/files.h"
#include "platform/recordengine/writer_turns.h"
#include "tests/kestrun/end_to_end.h"
#include "tests/platform/private_server.h"
#include "tests/support/eventually.h"
#include "tests/vexos/store/report_builder.h"
#include "tools/run-report/answered_choices.h"
#include "vexos/manager/run_dispatch.h"
#include "vexos/store/catalogue.h"
#include "manager_test_support.h"

namespace vexo::manager {
namespace {

using store::ReportFamily;
namespace fs = std::filesystem;

constexpr char kReport[] = "Cases by Atty";

// The dialogs answered as given, counting how often each was shown.
class CountedHeaderComment : public designer::HeaderCommentSource {
 public:
  designer::HeaderCommentAnswer ask(const std::string&) override {
    ++asked;
    return {"Month end", false, false};
  }
  int asked = 0;
};
class CountedChoices : public printing::PrintChoicesSource {
 public:
  explicit CountedChoices(printing::PrintChoicesSource& dialog) : m_dialog(dialog) {}
  void GetPrinterInfo(int mode, int reportClass, printing::PrintChoices& choices) override {
    ++asked;
    m_dialog.GetPrinterInfo(mode, reportClass, choices);
  }
  int asked = 0;

 private:
  printing::PrintChoicesSource& m_dialog;
};

enum class Engine { Folder, Server };

class PrintDuringChange : public ::testing::TestWithParam<Engine> {
 protected:
  PrintDuringChange() : m_office(makeOffice()) {}
  std::unique_ptr<testing::DemoOfficeCopy> makeOffice() {
    if (GetParam() == Engine::Folder) return std::make_unique<testing::DemoOfficeCopy>();
    testing_support::PrivateServer& server = testing_support::PrivateServer::shared();
    const std::string location = server.available() ? server.freshLocation() : std::string();
    if (server.programsMissing()) m_skip = "no PostgreSQL server: " + server.problem();
    else if (location.empty()) m_failure = "the test's PostgreSQL server did not start: " + server.problem();
    if (location.empty()) return std::make_unique<testing::DemoOfficeCopy>();
    return std::make_unique<testing::DemoOfficeCopy>(location);
  }

  void SetUp() override {
    if (!m_skip.empty()) GTEST_SKIP() << m_skip;
    ASSERT_TRUE(m_failure.empty()) << m_failure;
    fs::create_directories(reports());
    m_office->setHostValue(common::kDefPrintToFilePathValue, reports());
    m_session = m_office->started(m_config, {"441231", "1"});
    runfront::RunRequest request;
    request.DataFolder = m_office->dataLocation();
    request.SetNumber = "01";
    request.Output = runfront::OutputKind::Text;
    request.OutputPath = reports() + "/atty.txt";
    request.Existing = runfront::ExistingFile::Replace;
    request.WorkDate = "441231";
    request.ProgramFolder = VEXO_BIN_DIR;
    request.RegistryFile = m_office->registryPath();
    m_request = request;
    m_answered = std::make_unique<runfront::AnsweredPrintChoices>(
        m_request,
        printing::PrintChoicesEnvironment{m_office->dataLocation(), VEXO_BIN_DIR, "01", m_session.workingDate.value,
                                          m_session.format, false},
        m_config, m_printers, m_clock);
    m_choices = std::make_unique<CountedChoices>(*m_answered);
    RunDispatchServices services;
    services.header = &m_header;
    services.choices = m_choices.get();
    services.clock = &m_clock;
    services.state = &m_state;
    // The processor starts here: after the launcher's read, before its own.
    services.launch.start = [this](platform::process::Command command) {
      ++m_starts;
      if (m_beforeStart) m_beforeStart(m_starts);
      if (!m_processor.empty()) command.arguments.front() = m_processor;
      for (auto& variable : kestrun::testing::RunEnvironment(m_office->registryPath()))
        command.environment.push_back(variable);
      return platform::process::start(command);
    };
    services.launched = [this](LaunchResult& result) { m_result = std::move(result); };
    m_dispatcher = std::make_unique<RunDispatcher>(std::move(services));
    m_manager = std::make_unique<ReportManager>(m_session, m_config, m_files, ReportFamily::Cases, OpeningMode{});
    m_dispatcher->Join(*m_manager);
    ASSERT_EQ(m_manager->Show(), ReportManager::ShowOutcome::Shown) << m_ui.lastText();
    ASSERT_TRUE(m_manager->FindAndHighlightReport(kReport));
  }
  std::string reports() const { return m_office->folder() + "/reports"; }
  std::string printed() const {
    std::string text = platform::paths::readWholeFile(reports() + "/atty.txt").bytes;
    std::erase(text, '\r');
    return text;
  }

  // The other workstation: its own set, as its manager and designer use it.
  std::unique_ptr<store::ReportSet> otherSet() {
    auto set = std::make_unique<store::ReportSet>(ReportFamily::Cases, m_office->dataLocation(), VEXO_BIN_DIR, "01");
    EXPECT_EQ(set->Open(), store::OpenResult::Opened);
    const auto index = set->FindReport(kReport);
    EXPECT_TRUE(index.has_value());
    if (index) set->Select(static_cast<int>(*index));
    return set;
  }
  void saveThere(const store::ReportDefinition& design) {
    platform::ui::ScriptedUi quiet;
    platform::ui::ScopedUi scope(quiet);
    auto set = otherSet();
    store::ReportDefinition loaded;
    ASSERT_EQ(set->FileToFields(loaded, set->SelectedIndex(), {}), store::LoadOutcome::Loaded) << quiet.lastText();
    set->CurrentReportName = kReport;
    set->DesignAnnotation = set->ReportAnnotation;
    store::ReportDefinition saved = design;
    ASSERT_EQ(set->FieldsToFile(saved), store::SaveOutcome::Saved) << quiet.lastText();
  }
  // The same from a thread of its own, which shows no message: whether it saved.
  bool saveThereQuietly(const store::ReportDefinition& design) {
    store::ReportSet set(ReportFamily::Cases, m_office->dataLocation(), VEXO_BIN_DIR, "01");
    if (set.Open() != store::OpenResult::Opened) return false;
    const auto index = set.FindReport(kReport);
    if (!index) return false;
    set.Select(static_cast<int>(*index));
    store::ReportDefinition loaded;
    if (set.FileToFields(loaded, set.SelectedIndex(), {}) != store::LoadOutcome::Loaded) return false;
    set.CurrentReportName = kReport;
    set.DesignAnnotation = set.ReportAnnotation;
    store::ReportDefinition saved = design;
    return set.FieldsToFile(saved) == store::SaveOutcome::Saved;
  }
  // Whether a writer of the office's report set waits for another: in the
  // writers' line of the folder, or for the writer lock on the server.
  bool aSaveWaits() const {
    if (GetParam() == Engine::Folder) {
      struct stat file;
      if (::stat((m_office->folder() + "/vcsdat01.qf").c_str(), &file) != 0) return false;
      return platform::recordengine::turnsQueued(file.st_dev, file.st_ino) >= 2;
    }
    PGconn* db = PQconnectdb(testing_support::PrivateServer::shared().adminConninfo().c_str());
    PGresult* r = PQexec(db, "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted");
    const bool waits = PQresultStatus(r) == PGRES_TUPLES_OK && std::atoi(PQgetvalue(r, 0, 0)) > 0;
    PQclear(r);
    PQfinish(db);
    return waits;
  }
  store::ReportDefinition storedDesign() {
    auto set = otherSet();
    store::ReportDefinition loaded;
    EXPECT_EQ(set->FileToFields(loaded, set->SelectedIndex(), {}), store::LoadOutcome::Loaded);
    return loaded;
  }
  // The last run's exit code once it has ended.
  std::int32_t finished() {
    if (!m_result || !m_result->lastRun.started()) return -100;
    const auto status = m_result->lastRun.wait();
    return status ? status->code : -101;
  }
  // What a run left in the run folder and the reports folder.
  std::vector<std::string> leftBehind() const {
    std::vector<std::string> left;
    for (const std::string& folder : {common::RunFolder(m_office->dataLocation()), reports()})
      for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".txt") left.push_back(entry.path().filename().string());
    return left;
  }

  std::string m_skip, m_failure;
  platform::ui::ScriptedUi m_ui;
  platform::ui::ScopedUi m_scope{m_ui};
  std::unique_ptr<testing::DemoOfficeCopy> m_office;
  store::WorkstationConfig m_config{m_office->registry()};
  store::ManagerFileTable m_files;
  store::FixedPrinterSource m_printers{{"Office LaserJet"}};
  printing::SystemNameClock m_clock;
  designer::RunProgramState m_state;
  session::Session m_session;
  runfront::RunRequest m_request;
  std::unique_ptr<runfront::AnsweredPrintChoices> m_answered;
  std::unique_ptr<CountedChoices> m_choices;
  CountedHeaderComment m_header;
  std::unique_ptr<RunDispatcher> m_dispatcher;
  std::unique_ptr<ReportManager> m_manager;
  std::optional<LaunchResult> m_result;
  std::function<void(int start)> m_beforeStart;
  std::string m_processor;  // another processor than the real one
  int m_starts = 0;
};

TEST_P(PrintDuringChange, AReportSavedAfterItWasReadIsPrintedAsSavedWhole) {
  m_beforeStart = [this](int start) {
    if (start == 1) saveThere(store::testing::OtherCasesByAttyDesign());
  };
  m_manager->Print();
  ASSERT_TRUE(m_result) << m_ui.lastText();
  EXPECT_EQ(m_result->outcome, LaunchOutcome::Started) << m_ui.lastText();
  EXPECT_EQ(finished(), 0) << m_ui.lastText();
  EXPECT_EQ(m_starts, 2) << "given back once, then prepared again";
  EXPECT_EQ(m_header.asked, 1);
  EXPECT_EQ(m_choices->asked, 1);
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  const std::string asPrinted = printed();
  EXPECT_NE(asPrinted.find("Month end"), std::string::npos) << asPrinted;

  // The same report printed when nothing moves.
  m_beforeStart = nullptr;
  m_starts = 0;
  m_result.reset();
  m_manager->Print();
  ASSERT_TRUE(m_result) << m_ui.lastText();
  EXPECT_EQ(finished(), 0) << m_ui.lastText();
  EXPECT_EQ(m_starts, 1);
  EXPECT_EQ(printed(), asPrinted);
  EXPECT_EQ(leftBehind(), std::vector<std::string>{"atty.txt"});
}

TEST_P(PrintDuringChange, AReportDeletedAfterItWasReadIsSaidToBeGone) {
  m_beforeStart = [this](int) {
    platform::ui::ScriptedUi quiet;
    platform::ui::ScopedUi scope(quiet);
    quiet.queueAnswer(platform::ui::Answer::Ok);  // "Delete Cases by Atty?"
    auto set = otherSet();
    store::ManagerFileTable files;
    ASSERT_EQ(store::DeleteReport(*set, files), store::CatalogueOutcome::Done) << quiet.lastText();
  };
  m_manager->Print();
  EXPECT_FALSE(m_result);
  EXPECT_EQ(m_starts, 1);
  EXPECT_EQ(m_ui.lastText(), store::GoneElsewhereText(kReport));
  EXPECT_FALSE(m_manager->FindAndHighlightReport(kReport)) << "the list no longer shows it";
  EXPECT_EQ(leftBehind(), std::vector<std::string>{});
}

// In a run prepared again, the report stays as the launcher reads it until
// the processor has read it too: another workstation's save waits for that.
TEST_P(PrintDuringChange, ASaveWaitsWhileARunPreparedAgainIsTaken) {
  const store::ReportDefinition demo = storedDesign();
  std::thread other;
  bool otherSaved = false;
  m_beforeStart = [&](int start) {
    if (start == 1) saveThere(store::testing::OtherCasesByAttyDesign());
    if (start != 2) return;
    // The other workstation saves again; the processor starts once that save waits.
    other = std::thread([&] { otherSaved = saveThereQuietly(demo); });
    EXPECT_TRUE(vexo::testsupport::Eventually([&] { return aSaveWaits(); })) << "the save was not held";
  };
  m_manager->Print();
  other.join();
  ASSERT_TRUE(m_result) << m_ui.lastText();
  EXPECT_EQ(finished(), 0) << m_ui.lastText();
  EXPECT_EQ(m_starts, 2);
  EXPECT_TRUE(otherSaved) << "the waiting save went on once the run was taken";
  EXPECT_EQ(storedDesign(), demo);
  const std::string asPrinted = printed();

  // Printed now, with the demo's design saved: another report.
  m_beforeStart = nullptr;
  m_result.reset();
  m_manager->Print();
  ASSERT_TRUE(m_result) << m_ui.lastText();
  EXPECT_EQ(finished(), 0) << m_ui.lastText();
  EXPECT_NE(printed(), asPrinted) << "the run prepared again printed the design saved before it was read";
}

// A processor that gives every run back (the report changes faster than it
// can be read) ends the run after a few preparations, saying so.
TEST_P(PrintDuringChange, ARunGivenBackEveryTimeIsGivenUpSayingWhy) {
  ::setenv("FAKE_PROCESSOR_MODE", "handback", 1);
  m_beforeStart = [](int) {};
  m_processor = std::string(VEXO_BINARY_DIR) + "/tests/vexo-fake-processor";
  m_manager->Print();
  ::unsetenv("FAKE_PROCESSOR_MODE");
  ASSERT_TRUE(m_result);
  EXPECT_EQ(m_result->outcome, LaunchOutcome::Failed);
  EXPECT_EQ(m_starts, kPreparationsAtMost);
  EXPECT_EQ(m_header.asked, 1);
  EXPECT_EQ(m_choices->asked, 1);
  EXPECT_EQ(m_ui.lastText(), ChangedWhilePreparedText(kReport, kPreparationsAtMost));
  EXPECT_EQ(leftBehind(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Engines, PrintDuringChange, ::testing::Values(Engine::Folder, Engine::Server),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                           return info.param == Engine::Folder ? "Folder" : "Server";
                         });

}  // namespace
}  // namespace vexo::manager
