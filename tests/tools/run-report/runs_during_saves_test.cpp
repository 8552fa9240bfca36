// vexo-run-report prints Cases by Atty while another process, this test,
// saves that report as two designs in turn, on a folder office and on a
// database server. The processor is held between the launcher's read of the
// report and its own (a stand-in that waits for the test before it becomes
// the processor), and the test saves the other design there. Every run
// still prints one design whole: the processor gives the run back, the
// launcher prepares it again from the report as saved, and that run prints
// it; a save meeting the run prepared again waits until the processor has
// read the report.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/run_folder.h"
#include "platform/process/process.h"
#include "platform/recordengine/writer_turns.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/end_to_end.h"
#include "tests/platform/private_server.h"
#include "tests/platform/recordengine/engine_fixture.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/eventually.h"
#include "tests/vexos/store/report_builder.h"
#include "tools/demo-office/demo_office.h"
#include "vexos/store/report_set.h"

namespace vexo::runfront {
namespace {

namespace fs = std::filesystem;
namespace re = platform::recordengine;
using store::ReportFamily;
using testing_support::PrivateServer;
using testing_support::TempFolder;

constexpr char kReport[] = "Cases by Atty";

class RunsDuringSaves : public ::testing::TestWithParam<re::testing::Engine> {
 protected:
  void SetUp() override {
    demo_office::Options options;
    options.OutDir = m_settings.path();
    options.ProgramFolder = VEXO_BIN_DIR;
    options.SyncWrites = false;
    if (GetParam() == re::testing::Engine::Server) {
      PrivateServer& server = PrivateServer::shared();
      if (server.programsMissing()) GTEST_SKIP() << "no PostgreSQL server: " << server.problem();
      ASSERT_TRUE(server.available()) << server.problem();
      options.Server = server.freshLocation();
      ASSERT_FALSE(options.Server.empty());
    }
    demo_office::GenerateDemoOffice(options);
    m_data = options.Server.empty() ? m_settings.path() : options.Server;
    auto set = openSet();
    const auto index = set->FindReport(kReport);
    ASSERT_TRUE(index.has_value());
    m_number = set->Reports()[*index].number;
    set->Select(static_cast<int>(*index));
    ASSERT_EQ(set->FileToFields(m_first, *index, {}), store::LoadOutcome::Loaded) << m_ui.lastText();
  }

  std::unique_ptr<store::ReportSet> openSet() {
    auto set = std::make_unique<store::ReportSet>(ReportFamily::Cases, m_data, VEXO_BIN_DIR,
                                                  demo_office::kDemoWorkstationId);
    EXPECT_EQ(set->Open(), store::OpenResult::Opened) << m_ui.lastText();
    return set;
  }
  // Saves the report as `design`, as another workstation's designer does.
  void save(const store::ReportDefinition& design) {
    auto set = openSet();
    const auto index = set->FindReport(kReport);
    ASSERT_TRUE(index.has_value());
    set->Select(static_cast<int>(*index));
    store::ReportDefinition loaded;
    ASSERT_EQ(set->FileToFields(loaded, *index, {}), store::LoadOutcome::Loaded) << m_ui.lastText();
    set->CurrentReportName = kReport;
    set->DesignAnnotation = set->ReportAnnotation;
    store::ReportDefinition saved = design;
    ASSERT_EQ(set->FieldsToFile(saved), store::SaveOutcome::Saved) << m_ui.lastText();
  }

  // The same from a thread of its own, which shows no message: whether it saved.
  bool saveQuietly(const store::ReportDefinition& design) const {
    store::ReportSet set(ReportFamily::Cases, m_data, VEXO_BIN_DIR, demo_office::kDemoWorkstationId);
    if (set.Open() != store::OpenResult::Opened) return false;
    const auto index = set.FindReport(kReport);
    if (!index) return false;
    set.Select(static_cast<int>(*index));
    store::ReportDefinition loaded;
    if (set.FileToFields(loaded, *index, {}) != store::LoadOutcome::Loaded) return false;
    set.CurrentReportName = kReport;
    set.DesignAnnotation = set.ReportAnnotation;
    store::ReportDefinition saved = design;
    return set.FieldsToFile(saved) == store::SaveOutcome::Saved;
  }
  // Whether a writer of the report set waits for another: in the writers'
  // line of the folder, or for the writer lock on the server.
  bool aSaveWaits() const {
    if (GetParam() == re::testing::Engine::Sqlite) {
      struct stat file;
      if (::stat((m_settings / "vcsdat01.qf").c_str(), &file) != 0) return false;
      return re::turnsQueued(file.st_dev, file.st_ino) >= 2;
    }
    PGconn* db = PQconnectdb(PrivateServer::shared().adminConninfo().c_str());
    PGresult* r = PQexec(db, "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted");
    const bool waits = PQresultStatus(r) == PGRES_TUPLES_OK && std::atoi(PQgetvalue(r, 0, 0)) > 0;
    PQclear(r);
    PQfinish(db);
    return waits;
  }

  // A run of vexo-run-report to a text file: its status and the report.
  struct Run {
    int status = -1;
    std::string report;
  };
  // `held`: the processor is held at its start, and `atStart` is called there.
  Run run(const std::string& name, bool held, const std::function<void(int start)>& atStart = {}) {
    const std::string path = m_outputs / name;
    platform::process::Command command;
    command.arguments = {std::string(VEXO_BIN_DIR) + "/vexo-run-report", "--data", m_data, "--family", "c",
                         "--report", std::to_string(m_number), "--set", demo_office::kDemoWorkstationId,
                         "--output", "text", "--path", path, "--unattended", "--work-date", "441231", "--kestrun",
                         held ? std::string(VEXO_BINARY_DIR) + "/tests/vexo-held-processor"
                              : std::string(VEXO_BIN_DIR) + "/kestrun"};
    command.environment = kestrun::testing::RunEnvironment(m_settings / "registry.ini");
    command.environment.emplace_back("HELD_PROCESSOR_FOLDER", m_hold.path());
    command.environment.emplace_back("HELD_PROCESSOR_PROGRAM", std::string(VEXO_BIN_DIR) + "/kestrun");
    // A loaded machine may take longer than the saves are held by default
    // to start the processor; the hold is what this test looks at.
    command.environment.emplace_back("VEXO_TEST_SAVES_HELD_SECONDS", "60");
    auto child = platform::process::start(command);
    EXPECT_TRUE(child.started()) << child.error();
    // Each start of the processor waits at the hold until it is let go.
    const std::string holdFile = m_hold / "held", goFile = m_hold / "go";
    for (int start = 1; held && !child.finished(); ++start) {
      if (!vexo::testsupport::Eventually([&] { return fs::exists(holdFile) || child.finished(); })) break;
      if (child.finished()) break;
      ++m_starts;
      if (atStart) atStart(start);
      std::ofstream(goFile).put('\n');
      EXPECT_TRUE(vexo::testsupport::Eventually([&] { return !fs::exists(holdFile) || child.finished(); }));
    }
    const auto status = child.wait();
    return {status ? status->code : -1, TempFolder::read(path)};
  }
  // The Communication files left in the run folder.
  std::vector<std::string> commFilesLeft() const {
    std::vector<std::string> left;
    const std::string folder = vexo::common::RunFolder(m_data);
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.size() == 10 && name[0] == 'V' && name.substr(6) == ".txt") left.push_back(name);
    }
    return left;
  }

  // The print files' folder is short: a run line holds only a few
  // characters of a print file's path.
  TempFolder m_settings, m_outputs{TempFolder::ShortPath{}}, m_hold;
  std::string m_data;
  int m_number = 0;
  int m_starts = 0;
  store::ReportDefinition m_first;
  platform::ui::ScriptedUi m_ui;
  platform::ui::ScopedUi m_scope{m_ui};
};

TEST_P(RunsDuringSaves, EachRunPrintsTheReportAsSavedBeforeItWasReadWhole) {
  // Each design as a quiet run prints it.
  const Run first = run("first.txt", false);
  ASSERT_EQ(first.status, 0);
  save(store::testing::OtherCasesByAttyDesign());
  const Run second = run("second.txt", false);
  ASSERT_EQ(second.status, 0);
  ASSERT_NE(first.report, second.report);
  save(m_first);

  // Each run meets a save of the second design between the launcher's read
  // and the processor's: the processor gives it back. The run prepared again
  // meets a save of the first design there, which waits until the processor
  // has read the report, and prints the second design.
  constexpr int kRuns = 3;
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1));
    m_starts = 0;
    std::thread waiting;
    bool saved = false;
    const Run held = run("held" + std::to_string(i) + ".txt", true, [&](int start) {
      if (start == 1) save(store::testing::OtherCasesByAttyDesign());
      if (start != 2) return;
      // Held that long, the waiting save asks whether to wait on: it does.
      for (int question = 0; question < 40; ++question) m_ui.queueAnswer(platform::ui::Answer::Yes);
      waiting = std::thread([&] { saved = saveQuietly(m_first); });
      EXPECT_TRUE(vexo::testsupport::Eventually([&] { return aSaveWaits(); })) << "the save was not held";
    });
    if (waiting.joinable()) waiting.join();
    m_ui.clear();
    EXPECT_EQ(held.status, 0);
    EXPECT_EQ(m_starts, 2) << "given back once, then prepared again and run";
    EXPECT_TRUE(held.report == second.report) << "not the second design, whole:\n" << held.report;
    EXPECT_TRUE(saved) << "the waiting save went on once the processor had read the report";
  }
  EXPECT_EQ(commFilesLeft(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Engines, RunsDuringSaves,
                         ::testing::Values(re::testing::Engine::Sqlite, re::testing::Engine::Server),
                         re::testing::engineName);

}  // namespace
}  // namespace vexo::runfront
