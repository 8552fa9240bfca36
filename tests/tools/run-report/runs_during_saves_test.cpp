// vexo-run-report prints Cases by Atty while another workstation, this test,
// saves that report as another design, on a folder office and on a database
// server. The report is read once, when the run is prepared: a save between
// that read and the processor's start (the processor held there by a
// stand-in), or between scheduling a delayed run and its time, changes
// nothing in what the run prints, and every path that prepares a run (the
// manager's Print, --title, --delayed, --schedule, the report stacker's run
// through VEXOS) prints the design it read, whole. Savers as fast as they go
// (other processes) beside runs of every kind: no save fails, no run fails,
// every report one design whole, and no run leaves its files behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <iostream>
#include <vector>

#include "common/constants.h"
#include "common/run_files/prepared_definition.h"
#include "common/run_files/run_folder.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/end_to_end.h"
#include "tests/platform/private_server.h"
#include "tests/platform/recordengine/engine_fixture.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/eventually.h"
#include "tests/vexos/store/report_builder.h"
#include "tools/demo-office/demo_office.h"
#include "tools/run-report/run_front.h"
#include "vexos/manager/delayed_schedule.h"
#include "vexos/store/report_set.h"

namespace vexo::runfront {
namespace {

namespace fs = std::filesystem;
namespace re = platform::recordengine;
using store::ReportFamily;
using testing_support::PrivateServer;
using testing_support::TempFolder;

constexpr char kReport[] = "Cases by Atty";

// The demo office of an engine, made once for all the tests of that engine;
// each test begins with the office's own design of the report stored.
struct Office {
  TempFolder settings;
  std::string data;
  int number = 0;
  store::ReportDefinition first;
};

// A kind of run of vexo-run-report: its options, and the kind of run whose
// report it prints ("text", "delayed", "pdf").
struct RunKind {
  const char* name;
  std::vector<std::string> options;
  std::string reference;
};
const RunKind kPrint{"print", {}, "text"};
const RunKind kTitled{"titled", {"--title", kReport}, "text"};
const RunKind kDelayed{"delayed", {"--delayed"}, "delayed"};
const RunKind kPdf{"pdf", {"--output", "pdf"}, "pdf"};
// The addendum's run alone (its pages from 1).
const RunKind kExcluded{"excluded", {"--excluded-values", "0"}, "excluded"};

class RunsDuringSaves : public ::testing::TestWithParam<re::testing::Engine> {
 protected:
  void SetUp() override {
    static std::map<re::testing::Engine, std::unique_ptr<Office>> offices;
    std::unique_ptr<Office>& office = offices[GetParam()];
    if (!office) {
      office = std::make_unique<Office>();
      demo_office::Options options;
      options.OutDir = office->settings.path();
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
      office->data = options.Server.empty() ? office->settings.path() : options.Server;
      // Nobody answers the header comment of a run the report stacker starts.
      ASSERT_TRUE(platform::registry::Registry(office->settings / "registry.ini")
                      .writeString(common::kHostKey, common::kSupressHeaderPromptValue, "Y"));
      store::ReportSet set(ReportFamily::Cases, office->data, VEXO_BIN_DIR, demo_office::kDemoWorkstationId);
      ASSERT_EQ(set.Open(), store::OpenResult::Opened);
      const auto index = set.FindReport(kReport);
      ASSERT_TRUE(index.has_value());
      office->number = set.Reports()[*index].number;
      ASSERT_EQ(set.FileToFields(office->first, *index, {}), store::LoadOutcome::Loaded);
    }
    m_office = office.get();
    m_data = office->data;
    m_number = office->number;
    m_first = office->first;
    m_settings = office->settings.path();
    ASSERT_TRUE(save(m_first));
  }

  // Saves the report as `design`, as another workstation's designer does;
  // whether it saved.
  bool save(const store::ReportDefinition& design) const {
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

  platform::process::Command tool(const std::vector<std::string>& more) const {
    platform::process::Command command;
    command.arguments = {std::string(VEXO_BIN_DIR) + "/vexo-run-report", "--data", m_data, "--family", "c",
                         "--report", std::to_string(m_number), "--set", demo_office::kDemoWorkstationId,
                         "--unattended", "--work-date", "441231"};
    command.arguments.insert(command.arguments.end(), more.begin(), more.end());
    command.environment = kestrun::testing::RunEnvironment(m_settings + "/registry.ini");
    command.captureStandardError = true;
    return command;
  }

  // A run of vexo-run-report to the file `name` (text unless the options
  // `more` say otherwise): its status, the report (a PDF's text) and what it
  // said. With `atStart` the processor is held at its start, where
  // `atStart` is called.
  struct Run {
    int status = -1;
    std::string report;
    std::string said;
  };
  Run run(const std::string& name, const std::vector<std::string>& more, const std::function<void()>& atStart = {},
          const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    const std::string path = m_outputs / name;
    std::vector<std::string> options{"--output", "text", "--path", path, "--replace", "--kestrun"};
    options.push_back(atStart ? std::string(VEXO_BINARY_DIR) + "/tests/vexo-held-processor"
                              : std::string(VEXO_BIN_DIR) + "/kestrun");
    options.insert(options.end(), more.begin(), more.end());
    platform::process::Command command = tool(options);
    command.environment.emplace_back("HELD_PROCESSOR_FOLDER", m_hold.path());
    command.environment.emplace_back("HELD_PROCESSOR_PROGRAM", std::string(VEXO_BIN_DIR) + "/kestrun");
    command.environment.insert(command.environment.end(), environment.begin(), environment.end());
    auto child = platform::process::start(command);
    EXPECT_TRUE(child.started()) << child.error();
    if (atStart) {
      // The processor waits at the hold until it is let go.
      const std::string holdFile = m_hold / "held", goFile = m_hold / "go";
      if (vexo::testsupport::Eventually([&] { return fs::exists(holdFile) || child.finished(); }) &&
          !child.finished()) {
        atStart();
        std::ofstream(goFile).put('\n');
      }
    }
    const auto status = child.wait();
    const bool pdf = name.size() > 4 && name.substr(name.size() - 4) == ".pdf";
    return {status ? status->code : -1, pdf ? kestrun::testing::PdfText(path) : TempFolder::read(path),
            child.standardError()};
  }

  // The report of a kind of run ("text", "delayed", "pdf", "excluded") of a
  // design (0 the office's own, 1 the other), printed while nothing moves;
  // once for both engines, whose demo offices hold the same records, so each
  // engine's runs are held to the other's reports too.
  std::string reference(const std::string& kind, int design) {
    static std::map<std::string, std::string> references;  // by kind and design
    const std::string key = kind + std::to_string(design);
    const auto known = references.find(key);
    if (known != references.end()) return known->second;
    EXPECT_TRUE(save(design == 0 ? m_first : store::testing::OtherCasesByAttyDesign()));
    std::vector<std::string> options;
    for (const RunKind& of : {kPrint, kDelayed, kPdf, kExcluded})
      if (of.reference == kind) options = of.options;
    const Run r = run("reference-" + key + (kind == "pdf" ? ".pdf" : ".txt"), options);
    EXPECT_EQ(r.status, 0) << r.said;
    EXPECT_TRUE(save(m_first));
    return references[key] = r.report;
  }

  // What runs of the report left in the run folder besides the office's
  // files: nothing of a finished run (its Communication file and the
  // definition handed on beside it go at its set-up).
  std::vector<std::string> runFilesLeft() const {
    std::vector<std::string> left;
    // (Sorted, so that two lists compare.)
    for (const auto& entry : fs::directory_iterator(vexo::common::RunFolder(m_data))) {
      const std::string name = entry.path().filename().string();
      if (name.size() == 10 && name[0] == 'V' && (name.substr(6) == ".txt" || name.substr(6) == ".def"))
        left.push_back(name);
    }
    std::sort(left.begin(), left.end());
    return left;
  }

  // The last page number of a text report ("Pg N").
  static int lastPage(const std::string& report) {
    int last = 0;
    for (std::size_t at = report.find("Pg "); at != std::string::npos; at = report.find("Pg ", at + 3))
      last = std::max(last, std::atoi(report.c_str() + at + 3));
    return last;
  }

  // The run line the report stacker keeps for a stacked run of the report to
  // the text file `path`: columns 1-137 of a prepared run, "##" in 19-20.
  std::string stackedRunLine(const std::string& path) {
    RunRequest request;
    request.DataFolder = m_data;
    request.ReportNumber = m_number;
    request.SetNumber = demo_office::kDemoWorkstationId;
    request.OutputPath = path;
    request.Existing = ExistingFile::Replace;
    request.Unattended = true;
    request.WorkDate = "441231";
    request.ProgramFolder = VEXO_BIN_DIR;
    request.RegistryFile = m_settings + "/registry.ini";
    const PreparedRun prepared = PrepareRun(request);
    vexo::common::RemovePreparedDefinition(prepared.CommFilePath);
    fs::remove(prepared.CommFilePath);
    fs::remove(path);
    return prepared.RunLine.substr(0, 137);
  }

  // A run the report stacker starts: VEXOS with the stack entry's run line,
  // which prepares and starts the processor and ends; the report, whole, once
  // the processor has put it in place at `path` (it replaces the file in one
  // step).
  std::string stackedRun(const std::string& runLine, const std::string& path) {
    fs::remove(path);
    platform::process::Command command;
    command.arguments = {std::string(VEXO_BIN_DIR) + "/vexos", "441231",
                         "1X" + (m_hold / "NIGHT.X99") + "01Cases\xA0" "by\xA0" "Atty", runLine};
    command.environment = kestrun::testing::RunEnvironment(m_settings + "/registry.ini");
    command.environment.emplace_back("VEXO_WINDOWS_DIR", m_settings);
    command.captureStandardError = true;
    platform::process::Child vexos = platform::process::start(command);
    EXPECT_TRUE(vexos.started()) << vexos.error();
    const auto ended = vexos.wait();
    EXPECT_TRUE(ended && ended->code == 0) << vexos.standardError();
    // (The processor holds the report's file, empty, while it runs.)
    std::error_code ec;
    EXPECT_TRUE(vexo::testsupport::Eventually([&] { return fs::file_size(path, ec) > 0 && !ec; }))
        << vexos.standardError();
    return TempFolder::read(path);
  }

  platform::ui::ScriptedUi m_ui;
  platform::ui::ScopedUi m_scope{m_ui};
  Office* m_office = nullptr;
  std::string m_settings, m_data;
  int m_number = 0;
  store::ReportDefinition m_first;
  // The print files' folder is short: a run line holds only a few
  // characters of a print file's path.
  TempFolder m_outputs{TempFolder::ShortPath{}}, m_hold;
};

// Each path that prepares a run, its processor started after another
// workstation saved another design: the run prints the design it read,
// whole, and the save went through at once.
TEST_P(RunsDuringSaves, ARunPrintsTheReportAsItWasReadWhateverIsSavedBeforeItStarts) {
  for (const RunKind& c : {kPrint, kTitled, kDelayed}) {
    SCOPED_TRACE(c.name);
    const std::string first = reference(c.reference, 0);
    ASSERT_NE(first, reference(c.reference, 1));
    bool saved = false;
    const Run held = run(std::string(c.name) + "-held.txt", c.options,
                         [&] { saved = save(store::testing::OtherCasesByAttyDesign()); });
    EXPECT_TRUE(saved) << m_ui.lastText();
    EXPECT_EQ(held.status, 0) << held.said;
    EXPECT_TRUE(held.report == first) << "not the design read, whole:\n" << held.report << held.said;
    ASSERT_TRUE(save(m_first));
  }
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
}

// A run scheduled for later prints the report as it was when it was
// scheduled, though another workstation saved another design meanwhile. (The
// run's files are the same whatever holds the office: one engine does.)
TEST_P(RunsDuringSaves, AScheduledRunPrintsTheReportAsScheduled) {
  if (GetParam() == re::testing::Engine::Server) GTEST_SKIP() << "the files of a run are those of a folder office";
  const std::string expected = reference("delayed", 0);
  const std::string path = m_outputs / "scheduled.txt";
  // Ahead by more than scheduling, the save and the delayed-run program's
  // start take on a loaded machine: a time of day already past when the
  // program reads it means tomorrow. The program sleeps until then.
  const std::time_t soon = std::time(nullptr) + 30;
  std::tm local{};
  ::localtime_r(&soon, &local);
  char at[16];
  std::strftime(at, sizeof at, "%H:%M:%S", &local);
  const std::vector<std::string> before = runFilesLeft();
  platform::process::Child schedule = platform::process::start(
      tool({"--output", "text", "--path", path, "--replace", "--schedule", at}));
  ASSERT_TRUE(schedule.started()) << schedule.error();
  ASSERT_EQ(schedule.wait()->code, 0) << schedule.standardError();
  // The Communication file and the definition handed on beside it.
  EXPECT_EQ(runFilesLeft().size(), before.size() + 2);
  ASSERT_TRUE(save(store::testing::OtherCasesByAttyDesign()));

  platform::process::Command delayed;
  delayed.arguments = {std::string(VEXO_BIN_DIR) + "/vexo-delayed-run"};
  delayed.environment = kestrun::testing::RunEnvironment(m_settings + "/registry.ini");
  delayed.captureStandardError = true;
  platform::process::Child runner = platform::process::start(delayed);
  ASSERT_TRUE(runner.started()) << runner.error();
  const auto ended = runner.wait();
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->code, 0) << runner.standardError();
  const std::string report = TempFolder::read(path);
  EXPECT_TRUE(report == expected) << "not the design scheduled, whole:\n" << report << runner.standardError();
  // Carried out: the schedule is empty and its files went with it.
  const auto stored = manager::ReadDelayedSchedule(platform::registry::Registry(m_settings + "/registry.ini"));
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->scheduled()) << stored->name;
  EXPECT_EQ(runFilesLeft(), before);
}

// A pass of vexo-run-report hands its run to no one after it: what its
// processor keeps for a program that starts the run again or for a second
// run (the Communication file, the definition beside it, a page count's main
// report, the empty report file the printing choices made) goes once it has
// ended, or when it could not start; a schedule refused for its time makes
// none of them, and an addendum's pass that would go on from a main report
// it cannot have is refused before anything is made.
TEST_P(RunsDuringSaves, APassLeavesNoFilesOfItsRun) {
  if (GetParam() == re::testing::Engine::Server) GTEST_SKIP() << "the files of a run are those of a folder office";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int status;
    bool reportMade;
  };
  const Case cases[] = {
      {"delayed", {"--delayed"}, 0, true},
      {"page count", {"--page-count"}, lastPage(reference("text", 0)), false},
      {"processor missing", {"--title", kReport, "--kestrun", m_hold / "no-such-kestrun"}, 2, false},
      {"schedule at no time", {"--schedule", "25:99"}, 2, false},
      {"addendum's pass beyond page 0", {"--excluded-values", "3"}, 2, false},
  };
  const std::vector<std::string> before = runFilesLeft();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_outputs / "pass.txt";
    fs::remove(path);
    const Run r = run("pass.txt", c.options);
    EXPECT_EQ(r.status, c.status) << r.said;
    EXPECT_EQ(fs::exists(path), c.reportMade) << r.said;
    EXPECT_EQ(runFilesLeft(), before);
    EXPECT_EQ(kestrun::testing::KeptMainReportsLeft(m_data), std::vector<std::string>{});
  }
  const auto stored = manager::ReadDelayedSchedule(platform::registry::Registry(m_settings + "/registry.ini"));
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->scheduled());
}

// Three other workstations save the report as fast as they go, each the two
// designs in turn, beside runs of every kind one after another (the
// manager's Print, a titled pass, a PDF file, a delayed pass, the addendum's
// pass alone, a page-count pass, a run the report stacker starts, a report
// with its addendum): no save fails or waits long enough to be asked about a
// lock, no run fails, every report is one of the two designs whole, and no
// run leaves its files behind. The suite runs one round of runs;
// VEXO_TEST_SAVES_ROUNDS=N runs N (the heavy version, by hand, on a loaded
// machine).
TEST_P(RunsDuringSaves, SaversAndRunsAtOnceLoseNothing) {
  const RunKind kinds[] = {kPrint, kTitled, kPdf, kDelayed, kExcluded};
  constexpr int kKinds = static_cast<int>(std::size(kinds));
  // The report of each kind in each design, printed while nothing moves, and
  // the pages of each design.
  std::string designs[2][kKinds];
  int pages[2] = {0, 0};
  for (int d = 0; d < 2; ++d) {
    for (int k = 0; k < kKinds; ++k) designs[d][k] = reference(kinds[k].reference, d);
    pages[d] = lastPage(designs[d][0]);
  }
  ASSERT_NE(designs[0][0], designs[1][0]);
  const std::vector<std::string> filesBefore = runFilesLeft();
  const std::string stackedLine = stackedRunLine(m_outputs / "stacked.txt");

  const std::string stop = m_hold / "stop";
  std::vector<platform::process::Child> savers;
  for (int s = 0; s < 3; ++s) {
    platform::process::Command saver;
    saver.arguments = {std::string(VEXO_BINARY_DIR) + "/tests/vexo-report-saver", m_data, VEXO_BIN_DIR, stop,
                       m_hold / ("saver-" + std::to_string(s)), std::to_string(s % 2)};
    saver.environment = kestrun::testing::RunEnvironment(m_settings + "/registry.ini");
    saver.captureStandardError = true;
    savers.push_back(platform::process::start(saver));
    ASSERT_TRUE(savers.back().started()) << savers.back().error();
  }
  const char* given = std::getenv("VEXO_TEST_SAVES_ROUNDS");
  const int rounds = given ? std::max(1, std::atoi(given)) : 1;
  int runs = 0;
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < kKinds; ++k) {
      SCOPED_TRACE(std::string(kinds[k].name) + " in round " + std::to_string(round + 1));
      const std::string name =
          std::string(kinds[k].name) + "-" + std::to_string(round) + (kinds[k].reference == kPdf.reference ? ".pdf" : ".txt");
      const Run r = run(name, kinds[k].options);
      ++runs;
      EXPECT_EQ(r.status, 0) << r.said;
      EXPECT_TRUE(r.report == designs[0][k] || r.report == designs[1][k]) << "not one design whole:\n" << r.report;
    }
    {
      SCOPED_TRACE("page count in round " + std::to_string(round + 1));
      const Run counted = run("counted.txt", {"--page-count"});
      ++runs;
      EXPECT_TRUE(counted.status == pages[0] || counted.status == pages[1]) << counted.status << counted.said;
    }
    {
      SCOPED_TRACE("stacked in round " + std::to_string(round + 1));
      const std::string report = stackedRun(stackedLine, m_outputs / "stacked.txt");
      ++runs;
      EXPECT_TRUE(report == designs[0][0] || report == designs[1][0]) << "not one design whole:\n" << report;
    }
    // Share of Owed with its addendum: both runs, whole.
    platform::process::Command addendum = tool({"--output", "text", "--path", m_outputs / "share.txt", "--replace",
                                                "--addendum", "--kestrun", std::string(VEXO_BIN_DIR) + "/kestrun"});
    addendum.arguments[6] = "6";  // the demo office's Share of Owed
    platform::process::Child share = platform::process::start(addendum);
    ASSERT_TRUE(share.started()) << share.error();
    ++runs;
    EXPECT_EQ(share.wait()->code, 0) << share.standardError();
    const std::string text = TempFolder::read(m_outputs / "share.txt");
    EXPECT_NE(text.find(" records printed."), std::string::npos) << text;
    EXPECT_NE(text.find(" records excluded."), std::string::npos) << text;
  }
  std::ofstream(stop).put('\n');
  long saves = 0, failed = 0, longest = 0;
  for (std::size_t s = 0; s < savers.size(); ++s) {
    EXPECT_EQ(savers[s].wait()->code, 0) << savers[s].standardError();
    std::ifstream in(m_hold / ("saver-" + std::to_string(s)));
    long n = 0, f = 0, l = 0;
    EXPECT_TRUE(static_cast<bool>(in >> n >> f >> l)) << savers[s].standardError();
    saves += n;
    failed += f;
    longest = std::max(longest, l);
    EXPECT_EQ(f, 0) << savers[s].standardError();
  }
  std::cout << "[ figures  ] " << runs << " runs, " << saves << " saves, " << failed << " failed, longest save "
            << longest << " ms\n";
  EXPECT_GT(saves, 0);
  EXPECT_EQ(failed, 0);
  EXPECT_LT(longest, 3000) << "a save waited long enough to be asked about a lock";
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  // Every run's files went with it, and so did every main report kept for a second run.
  EXPECT_EQ(runFilesLeft(), filesBefore);
  EXPECT_EQ(kestrun::testing::KeptMainReportsLeft(m_data), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(m_outputs / "counted.txt")) << "the empty file of a page count";
}

// What one run hands another goes through its own files: variables in the
// environment (as earlier versions handed a stamp of the definition, or what
// stood at a print file's name) mean nothing to a run.
TEST_P(RunsDuringSaves, VariablesInTheEnvironmentChangeNothing) {
  if (GetParam() == re::testing::Engine::Server) GTEST_SKIP() << "what a run hands on is the same on every engine";
  const std::string plain = reference("text", 0);
  const std::vector<std::pair<std::string, std::string>> stray = {
      {"VEXO_DEFINITION_STAMP", "0123456789abcdef"},
      {"VEXO_ADDENDUM_PRINT_SEEN", "0 0 1 2 3 4 " + std::to_string((m_outputs / "stray.txt").size()) + ":" +
                                       (m_outputs / "stray.txt") + "1:/"}};
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--title", kReport}}) {
    const Run r = run("stray.txt", options, {}, stray);
    EXPECT_EQ(r.status, 0) << r.said;
    EXPECT_TRUE(r.report == plain) << r.report << r.said;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, RunsDuringSaves,
                         ::testing::Values(re::testing::Engine::Sqlite, re::testing::Engine::Server),
                         re::testing::engineName);

}  // namespace
}  // namespace vexo::runfront
