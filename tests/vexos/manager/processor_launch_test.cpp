// The processor launch with a stand-in processor: the Communication file
// completed and the definition handed on beside it, one run or the two runs
// of an addendum report with the first run's page count handed over whole
// (259 and 300 pages included), a first run that crashes, fails, reports
// nothing or is stopped by the user starting no second run, and the delayed,
// stacked, legacy and case manager branches.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>

#include "common/run_files/kept_main_report.h"
#include "common/run_files/prepared_definition.h"
#include "platform/paths/file_in_use.h"
#include "platform/paths/files.h"
#include "platform/paths/staged_file.h"
#include "platform/process/process.h"
#include "platform/ui/ui.h"
#include "tests/platform/temp_folder.h"
#include "vexos/manager/processor_launch.h"
#include "vexos/manager/temporary_files.h"

namespace vexo::manager {
namespace {

using platform::ui::Answer;
using store::ReportFamily;
using testing_support::TempFolder;

const std::string kFake = std::string(VEXO_BINARY_DIR) + "/tests/vexo-fake-processor";
constexpr char kCommFile[] = "VC4711.txt";
// A record's bytes, NUL bytes included.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

constexpr char kRunLine[] = "441231VC\x84\x84\x84\x84" "01N";  // enough for the stand-in

// Counts the polls of the wait and stops it after `stopAfter` (0: never).
class CountingWaiter : public LaunchWaiter {
 public:
  // Stops after `stopAfter` polls (never when 0), counted once `started`
  // says the run is under way.
  explicit CountingWaiter(int stopAfter = 0, std::function<bool()> started = {})
      : m_stopAfter(stopAfter), m_started(std::move(started)) {}
  bool keepWaiting() override {
    if (m_stopAfter == 0 || (m_started && !m_started())) return true;
    return ++polls < m_stopAfter;
  }
  int polls = 0;

 private:
  int m_stopAfter;
  std::function<bool()> m_started;
};

class ScheduleMemory : public ScheduleStore {
 public:
  std::optional<DelayedSchedule> read() override { return stored; }
  bool write(const DelayedSchedule& schedule) override {
    stored = schedule;
    return true;
  }
  std::optional<DelayedSchedule> stored;
};

class ProcessorLaunch : public ::testing::Test {
 protected:
  ProcessorLaunch() {
    session.startup.dataFolder = data.path();
    session.startup.programFolder = data.path();
    session.systemOptions.labelTab1 = "5";
    std::ofstream(commPath(), std::ios::binary) << "Fee Shares    \r\n\r\n";
    ::setenv("FAKE_PROCESSOR_LOG", log().c_str(), 1);
    ::setenv("FAKE_PROCESSOR_MODE", "pages:12", 1);
    // A cases report whose fee column has a per-cent column and a financial range.
    input.family = ReportFamily::Cases;
    input.prepared.runLine = std::string(kRunLine) + kCommFile;
    input.prepared.commFileName = kCommFile;
    input.reportNumber = "  7";
    input.fieldEntries = {"A01 1 1 ", "F14 2 1N", "F14 3 1N"};
    const std::vector<std::string> specs = {" A01 1 1Client code", "RF14 2 1Billable fee $",
                                            " F14 3 1Billable fee $ (%)"};
    for (int slot = 1; slot <= store::ReportDefinition::kSlots; ++slot)
      input.prepared.fieldSpecs[slot] = slot <= 3 ? specs[static_cast<std::size_t>(slot - 1)] : "        ";
    input.processor = kFake;
    services.waiter = &waiter;
  }
  ~ProcessorLaunch() override {
    for (const char* variable :
         {"FAKE_PROCESSOR_LOG", "FAKE_PROCESSOR_MODE", "FAKE_PROCESSOR_AWAIT", "FAKE_PROCESSOR_FIRST_AWAIT"}) {
      ::unsetenv(variable);
    }
  }

  std::string commPath() const { return data / kCommFile; }
  std::string log() const { return data / "processor.log"; }
  // The runs the stand-in saw, one line each; the run line's blanks shown as "~".
  std::vector<std::string> runs() const {
    std::vector<std::string> lines;
    std::ifstream in(log());
    for (std::string line; std::getline(in, line);) {
      for (char& c : line)
        if (c == '\x84') c = '~';
      lines.push_back(line);
    }
    return lines;
  }
  // Launches and waits for the last run, as the headless front does.
  LaunchResult launch() {
    LaunchResult result = LaunchVEXO2(session, input, services);
    if (result.lastRun.started()) result.lastRun.wait();
    return result;
  }

  TempFolder data;
  session::Session session;
  LaunchInput input;
  LaunchServices services;
  CountingWaiter waiter;
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};
};

TEST_F(ProcessorLaunch, TheAddendumRunsTwiceAndHandsOverThePageCountWhole) {
  struct Case {
    const char* pages;
    const char* secondMark;
  };
  // 259 is the code a Windows process reads while a child still runs, and
  // 300 does not fit the 8 bits of a Linux exit status.
  for (const Case& c : {Case{"pages:0", ";0;"}, Case{"pages:12", ";12;"}, Case{"pages:259", ";259;"},
                        Case{"pages:300", ";300;"}}) {
    SCOPED_TRACE(c.pages);
    std::filesystem::remove(log());
    std::ofstream(commPath(), std::ios::binary) << "Fee Shares    \r\n\r\n";
    ::setenv("FAKE_PROCESSOR_MODE", c.pages, 1);
    ui.clear();
    ui.queueAnswer(Answer::Yes);
    const LaunchResult result = launch();
    ASSERT_EQ(result.outcome, LaunchOutcome::AddendumRun) << ui.lastText();
    EXPECT_EQ(ui.shown().at(0).text.rfind("Percentage calculations on this report", 0), 0u);
    const std::string base = "441231VC~~~~01N" + std::string(kCommFile);
    EXPECT_EQ(runs(), (std::vector<std::string>{base + ",", base + c.secondMark}));
    EXPECT_EQ(result.pageCount, std::stoi(std::string(c.pages).substr(6)));
  }
  // The Communication file stays for the processor's second run, completed.
  const std::string comm = TempFolder::read(commPath());
  EXPECT_NE(comm.find("\r\n  7\r\nF14N\r\nBillable fee $\r\n"), std::string::npos) << comm;
}

// A print holds its Communication file and definition from their making to
// the end of its last run: the launcher while it waits for the first run and
// between the runs, then the second run, which takes the holds on. So Delete
// All Temporary Files, whenever it comes and whatever the clock says, keeps
// the main report the first run kept for the second.
TEST_F(ProcessorLaunch, APrintHoldsItsFilesFromTheirMakingToItsLastRunsEnd) {
  std::filesystem::remove(commPath());
  std::string error;
  auto definition = std::make_shared<platform::paths::InUseLock>();
  auto comm = std::make_shared<platform::paths::InUseLock>();
  ASSERT_EQ(common::ClaimPreparedDefinition(commPath(), *definition, error), platform::paths::NewFile::Created);
  ASSERT_EQ(platform::paths::createHeldFile(commPath(), "Fee Shares    \r\n\r\n", *comm, error),
            platform::paths::NewFile::Created);
  input.prepared.commHold = comm;
  input.prepared.definitionHold = definition;
  input.definition = {Bytes("\0\0\0\x07  7A01C 1 1")};
  const std::string kept = common::KeptMainReportFor(data.path(), commPath()).report;
  const std::string secondMayEnd = data / "second-may-end";
  const std::string firstMayEnd = data / "first-may-end";
  ::setenv("FAKE_PROCESSOR_AWAIT", secondMayEnd.c_str(), 1);
  // The first run ends only once a clean-up has come while it ran.
  ::setenv("FAKE_PROCESSOR_FIRST_AWAIT", firstMayEnd.c_str(), 1);
  int cleanUps = 0;
  auto deleteAll = [&] {
    // The main report the first run kept, dated long ago.
    std::ofstream(kept) << "%PDF-1.3 the main report";
    std::filesystem::last_write_time(kept, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    DeleteAllScratchFiles(data.path(), "01", {});
    ++cleanUps;
    EXPECT_TRUE(std::filesystem::exists(kept)) << "clean-up " << cleanUps;
    EXPECT_TRUE(std::filesystem::exists(commPath())) << "clean-up " << cleanUps;
    EXPECT_TRUE(std::filesystem::exists(data / "VC4711.def")) << "clean-up " << cleanUps;
  };
  struct CleaningWaiter : LaunchWaiter {
    std::function<void()> each;
    bool keepWaiting() override {
      each();
      return true;
    }
  } cleaning;
  cleaning.each = [&] {
    deleteAll();
    std::ofstream(firstMayEnd) << "";
  };
  services.waiter = &cleaning;
  ui.queueAnswer(Answer::Yes);
  LaunchResult result = LaunchVEXO2(session, input, services);
  ASSERT_EQ(result.outcome, LaunchOutcome::AddendumRun) << ui.lastText();
  EXPECT_GT(cleanUps, 0);
  // The launcher has let go; the second run, still under way, holds on.
  EXPECT_FALSE(comm->held());
  EXPECT_FALSE(definition->held());
  deleteAll();
  std::ofstream(secondMayEnd) << "";
  ASSERT_TRUE(result.lastRun.wait());
  // The print is over: nothing holds its files any more.
  EXPECT_FALSE(platform::paths::isInUse(commPath()));
  DeleteAllScratchFiles(data.path(), "01", {});
  EXPECT_FALSE(std::filesystem::exists(kept));
  EXPECT_FALSE(std::filesystem::exists(commPath()));
}

TEST_F(ProcessorLaunch, WithoutTheAddendumTheReportRunsOnceUnmarked) {
  ui.queueAnswer(Answer::No);
  input.choices.PdfRequested = true;
  input.choices.PrintFile = "/srv/reports/fee shares.pdf";
  session.commandLine.argument4 = "/srv/out/A.PDF";
  input.choices.EmailRequested = true;
  const LaunchResult result = launch();
  ASSERT_EQ(result.outcome, LaunchOutcome::Started);
  EXPECT_EQ(runs(), std::vector<std::string>{"441231VC~~~~01N" + std::string(kCommFile) +
                                             "|/srv/reports/fee shares.pdf|/srv/out/A.PDF|@"});
  EXPECT_FALSE(result.pageCount);

  // A report without per-cent columns is not asked about.
  std::filesystem::remove(log());
  ui.clear();
  input.prepared.fieldSpecs[3] = " F14 3 1Billable fee $";
  std::ofstream(commPath(), std::ios::binary) << "Fee Shares    \r\n\r\n";
  EXPECT_EQ(launch().outcome, LaunchOutcome::Started);
  EXPECT_TRUE(ui.shown().empty());
  EXPECT_EQ(runs().size(), 1u);
}

TEST_F(ProcessorLaunch, AFailedFirstRunStartsNoSecondRunAndSaysSo) {
  struct Case {
    const char* mode;
    const char* says;
  };
  // A PDF report: what its first run may have kept for the addendum goes too.
  input.choices.PdfRequested = true;
  input.choices.PrintFile = data / "fee shares.pdf";
  const common::KeptMainReportPlace kept = common::KeptMainReportFor(data.path(), commPath());
  for (const Case& c : {Case{"crash", "ended abnormally (signal 6)"}, Case{"fail:-8", "it failed (exit code -8)"},
                        Case{"silent", "it reported no page count"}}) {
    SCOPED_TRACE(c.mode);
    std::filesystem::remove(log());
    std::ofstream(commPath(), std::ios::binary) << "Fee Shares    \r\n\r\n";
    common::KeepMainReport(kept, "%PDF-1.3 of the main report");
    ::setenv("FAKE_PROCESSOR_MODE", c.mode, 1);
    ui.clear();
    ui.queueAnswer(Answer::Yes);
    const LaunchResult result = launch();
    EXPECT_EQ(result.outcome, LaunchOutcome::Failed);
    EXPECT_EQ(runs().size(), 1u);  // the first run alone
    EXPECT_NE(ui.lastText().find(c.says), std::string::npos) << ui.lastText();
    // The main report of a file waits beside it for its addendum: neither was printed.
    EXPECT_NE(ui.lastText().find("The report was not printed."), std::string::npos) << ui.lastText();
    EXPECT_FALSE(std::filesystem::exists(commPath()));
    EXPECT_FALSE(std::filesystem::exists(kept.report));
    EXPECT_FALSE(std::filesystem::exists(kept.seal));
  }

  // On a printer the first run printed the main report: the addendum alone is missing.
  input.choices.DestinationCode = printing::kPrinterOrPdf;
  input.choices.PdfRequested = false;
  input.choices.PrintFile.clear();
  std::ofstream(commPath(), std::ios::binary) << "Fee Shares    \r\n\r\n";
  ::setenv("FAKE_PROCESSOR_MODE", "fail:-8", 1);
  ui.clear();
  ui.queueAnswer(Answer::Yes);
  EXPECT_EQ(launch().outcome, LaunchOutcome::Failed);
  EXPECT_NE(ui.lastText().find("The addendum was not printed."), std::string::npos) << ui.lastText();
}

// A first run that gives up frees the Communication file's name, which
// another run may claim before the launcher ends the print: that run's file
// stays.
TEST_F(ProcessorLaunch, AFailedFirstRunLeavesAnotherRunsFileUnderItsName) {
  input.choices.PdfRequested = true;
  input.choices.PrintFile = data / "fee shares.pdf";
  ::setenv("FAKE_PROCESSOR_MODE", "fail:-8", 1);
  services.start = [&](const platform::process::Command& command) {
    platform::process::Child child = platform::process::start(command);
    std::filesystem::remove(commPath());
    std::ofstream(commPath(), std::ios::binary) << "Another run's    \r\n\r\n";
    return child;
  };
  ui.queueAnswer(Answer::Yes);
  EXPECT_EQ(launch().outcome, LaunchOutcome::Failed);
  EXPECT_EQ(TempFolder::read(commPath()), "Another run's    \r\n\r\n");
}

// The definition the run was prepared from goes with it in a file of its own
// beside the Communication file, tied to that file's content; nothing is
// handed through the environment. A launch that fails takes both away.
TEST_F(ProcessorLaunch, TheRunTakesItsDefinitionInAFileOfItsOwn) {
  input.definition = {Bytes("\0\0\0\x01  7A01C 1 1"), Bytes("\0\0\0\x02  7F14N 2 1\r\n")};
  input.choices.DestinationCode = printing::kPrinterOrPdf;
  input.choices.PdfRequested = true;
  input.choices.PrintFile = data / "fee shares.pdf";
  std::vector<std::vector<std::pair<std::string, std::string>>> environments;
  services.start = [&](const platform::process::Command& command) {
    environments.push_back(command.environment);
    return platform::process::start(command);
  };
  ui.queueAnswer(Answer::Yes);
  ASSERT_EQ(launch().outcome, LaunchOutcome::AddendumRun) << ui.lastText();
  ASSERT_EQ(environments.size(), 2u);
  for (const auto& environment : environments) EXPECT_TRUE(environment.empty());
  const common::PreparedDefinition handed =
      common::ReadPreparedDefinition(commPath(), TempFolder::read(commPath()));
  ASSERT_EQ(handed.status, common::PreparedDefinition::Status::Read) << handed.error;
  EXPECT_EQ(handed.records, input.definition);
  // Both runs hold the PDF file to what stood at its name as the print began.
  EXPECT_EQ(handed.outputAtStart, platform::paths::placeText(platform::paths::seePlace(input.choices.PrintFile)));

  std::filesystem::remove(common::PreparedDefinitionPath(commPath()));
  std::ofstream(commPath(), std::ios::binary) << "Fee Shares    \r\n\r\n";
  input.processor = data / "no-such-kestrun";
  ui.clear();
  ui.queueAnswer(Answer::No);
  EXPECT_EQ(launch().outcome, LaunchOutcome::Failed);
  EXPECT_FALSE(std::filesystem::exists(commPath()));
  EXPECT_FALSE(std::filesystem::exists(common::PreparedDefinitionPath(commPath())));
}

// A text print that starts now, with or without its addendum, hands on what
// stood at its file's name: the empty file the printing choices made is
// marked so (the one file a run that ends without its report may remove),
// an empty file of the user's is not. A delayed run, which runs long after,
// hands on nothing of the sort.
TEST_F(ProcessorLaunch, APrintThatStartsNowHandsOnWhatStoodAtItsFilesName) {
  input.definition = {Bytes("\0\0\0\x01  7A01C 1 1")};
  input.choices.OutputFormat = "Y";
  struct Case {
    const char* name;
    bool madeByTheChoices;
    bool addendum;
  };
  for (const Case& c : {Case{"made", true, false}, Case{"the user's", false, false}, Case{"made", true, true}}) {
    SCOPED_TRACE(std::string(c.name) + (c.addendum ? ", with its addendum" : ""));
    std::ofstream(commPath(), std::ios::binary | std::ios::trunc) << "Fee Shares    \r\n\r\n";
    input.choices.PrintFile = data.write("now.txt", "");
    struct stat st {};
    ASSERT_EQ(::stat(input.choices.PrintFile.c_str(), &st), 0);
    input.choices.MadeFileDevice = c.madeByTheChoices ? st.st_dev : 0;
    input.choices.MadeFileInode = c.madeByTheChoices ? st.st_ino : 0;
    ui.clear();
    ui.queueAnswer(c.addendum ? Answer::Yes : Answer::No);
    ASSERT_NE(launch().outcome, LaunchOutcome::Failed) << ui.lastText();
    const common::PreparedDefinition handed = common::ReadPreparedDefinition(commPath(), TempFolder::read(commPath()));
    ASSERT_EQ(handed.status, common::PreparedDefinition::Status::Read) << handed.error;
    const auto seen = platform::paths::placeFromText(handed.outputAtStart);
    ASSERT_TRUE(seen) << handed.outputAtStart;
    EXPECT_EQ(seen->path, input.choices.PrintFile);
    EXPECT_EQ(seen->inode, st.st_ino);
    EXPECT_EQ(seen->made, c.madeByTheChoices);
    common::RemovePreparedDefinition(commPath());
  }

  ScheduleMemory store;
  const DelayedRunStarter starter = [] { return std::string(); };
  DelayedLaunch delayed(store, starter, {"", "11:30:00 PM", "cFee Shares"});
  input.delayed = &delayed;
  std::ofstream(commPath(), std::ios::binary | std::ios::trunc) << "Fee Shares    \r\n\r\n";
  ASSERT_EQ(launch().outcome, LaunchOutcome::Delayed) << ui.lastText();
  const common::PreparedDefinition handed = common::ReadPreparedDefinition(commPath(), TempFolder::read(commPath()));
  ASSERT_EQ(handed.status, common::PreparedDefinition::Status::Read) << handed.error;
  EXPECT_EQ(handed.outputAtStart, "");
}

TEST_F(ProcessorLaunch, AHangingFirstRunStoppedByTheUserIsEnded) {
  ::setenv("FAKE_PROCESSOR_MODE", "hang", 1);
  // The user stops the run once it is seen running (a slow start must not
  // be stopped before the processor has begun).
  CountingWaiter stopping(5, [this] { return !runs().empty(); });
  services.waiter = &stopping;
  ui.queueAnswer(Answer::Yes);
  const LaunchResult result = launch();
  EXPECT_EQ(result.outcome, LaunchOutcome::Failed);
  EXPECT_EQ(stopping.polls, 5);
  EXPECT_EQ(runs().size(), 1u);
  EXPECT_NE(ui.lastText().find("it was stopped"), std::string::npos) << ui.lastText();
  EXPECT_FALSE(std::filesystem::exists(commPath()));
}

TEST_F(ProcessorLaunch, AProcessorThatCannotStartIsReported) {
  input.processor = data / "no-such-kestrun";
  ui.queueAnswer(Answer::No);
  EXPECT_EQ(launch().outcome, LaunchOutcome::Failed);
  EXPECT_EQ(ui.lastText(), CannotPrintText());
  EXPECT_EQ(CannotPrintText(),
            "This VEXO report cannot be printed at this time.\r\rPlease contact WFD, Inc. for assistance.");
  EXPECT_FALSE(std::filesystem::exists(commPath()));
}

TEST_F(ProcessorLaunch, ADelayedRunStoresItsCommandWithoutAPageCountMark) {
  ScheduleMemory store;
  int started = 0;
  const DelayedRunStarter starter = [&started] {
    ++started;
    return std::string();
  };
  DelayedLaunch delayed(store, starter, {"", "11:30:00 PM", "cFee Shares"});
  input.delayed = &delayed;
  const LaunchResult result = launch();
  EXPECT_EQ(result.outcome, LaunchOutcome::Delayed);
  EXPECT_TRUE(ui.shown().empty());  // the addendum question has no meaning here
  ASSERT_TRUE(store.stored);
  EXPECT_EQ(store.stored->command, kFake + " DELAYDVC\x84\x84\x84\x84" "01N" + kCommFile);
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(runs().empty());
  EXPECT_TRUE(std::filesystem::exists(commPath()));  // the delayed run reads it
}

// A delayed run takes the definition as it was when the run was scheduled.
TEST_F(ProcessorLaunch, ADelayedRunKeepsItsDefinitionForItsTime) {
  ScheduleMemory store;
  const DelayedRunStarter starter = [] { return std::string(); };
  DelayedLaunch delayed(store, starter, {"", "11:30:00 PM", "cFee Shares"});
  input.delayed = &delayed;
  input.definition = {Bytes("\0\0\0\x01  7A01C 1 1")};
  EXPECT_EQ(launch().outcome, LaunchOutcome::Delayed);
  const common::PreparedDefinition handed =
      common::ReadPreparedDefinition(commPath(), TempFolder::read(commPath()));
  EXPECT_EQ(handed.records, input.definition);
}

// The printing choices made the new report's file empty; the delayed run
// makes it when it runs. A file with content (an earlier report the run
// appends to) stays, and so does an empty file the user had, which the
// choices did not make.
TEST_F(ProcessorLaunch, ADelayedRunLeavesNoEmptyReportFileUntilItRuns) {
  struct Case {
    std::string earlier;
    bool madeByTheChoices;
  };
  for (const Case& c : {Case{"", true}, Case{"earlier report\r\n", false}, Case{"", false}}) {
    ScheduleMemory store;
    const DelayedRunStarter starter = [] { return std::string(); };
    DelayedLaunch delayed(store, starter, {"", "11:30:00 PM", "cFee Shares"});
    input.delayed = &delayed;
    input.choices.OutputFormat = "Y";
    input.choices.PrintFile = data.write("late.txt", c.earlier);
    struct stat st {};
    ASSERT_EQ(::stat(input.choices.PrintFile.c_str(), &st), 0);
    input.choices.MadeFileDevice = c.madeByTheChoices ? st.st_dev : 0;
    input.choices.MadeFileInode = c.madeByTheChoices ? st.st_ino : 0;
    EXPECT_EQ(launch().outcome, LaunchOutcome::Delayed);
    EXPECT_EQ(std::filesystem::exists(input.choices.PrintFile), !c.madeByTheChoices) << c.earlier;
    std::filesystem::remove(input.choices.PrintFile);
  }
}

TEST_F(ProcessorLaunch, ADelayedRunThatCannotBeScheduledLeavesNoCommunicationFile) {
  ScheduleMemory store;
  const DelayedRunStarter starter = [] { return std::string("the delayed-run program is missing"); };
  DelayedLaunch delayed(store, starter, {"", "11:30:00 PM", "cFee Shares"});
  input.delayed = &delayed;
  input.definition = {Bytes("\0\0\0\x01  7A01C 1 1")};
  EXPECT_EQ(launch().outcome, LaunchOutcome::Failed);
  EXPECT_FALSE(ui.shown().empty());  // the failed start is said
  EXPECT_TRUE(runs().empty());
  EXPECT_FALSE(std::filesystem::exists(commPath()));
  EXPECT_FALSE(std::filesystem::exists(common::PreparedDefinitionPath(commPath())));
}

TEST_F(ProcessorLaunch, StackedAndCaseManagerRunsStartNoProcessor) {
  int stacked = 0;
  services.writeStackEntry = [&](const designer::PreparedRun& run, const printing::PrintChoices&) {
    EXPECT_EQ(run.commFileName, kCommFile);
    ++stacked;
    return true;
  };
  input.stackerRun = true;
  EXPECT_EQ(launch().outcome, LaunchOutcome::Stacked);
  EXPECT_EQ(stacked, 1);

  input.stackerRun = false;
  input.family = ReportFamily::CaseManager;
  int caseManager = 0;
  services.runCaseManager = [&](const printing::PrintChoices&) { return ++caseManager == 1; };
  EXPECT_EQ(launch().outcome, LaunchOutcome::CaseManagerRun);
  EXPECT_EQ(caseManager, 1);
  EXPECT_FALSE(std::filesystem::exists(commPath()));  // never read: it goes
  EXPECT_TRUE(runs().empty());
}

TEST_F(ProcessorLaunch, LegacyRunsNeedTheirEngineAndCarryTheInterruptOnce) {
  input.useReportProcessor = false;
  EXPECT_EQ(launch().outcome, LaunchOutcome::Failed);
  EXPECT_NE(ui.lastText().find("No legacy report engine is set up"), std::string::npos) << ui.lastText();

  std::ofstream(commPath(), std::ios::binary) << "Fee Shares    \r\n\r\n";
  services.legacyProgram = kFake;
  input.legacyInterrupt = true;
  EXPECT_EQ(launch().outcome, LaunchOutcome::Started);
  EXPECT_EQ(runs(), std::vector<std::string>{"Qcwfd.ini|-d|Bridge" + session.startup.programFolder +
                                             "|441231VC~~~~01N" + kCommFile});
  EXPECT_TRUE(ui.shown().size() == 1u);  // the missing engine only: no addendum question for a legacy run
}

TEST(BridgePathArgument, DriveFoldersAsTheLegacyEngineReadsThem) {
  EXPECT_EQ(BridgePathArgument("C:\\"), "//C");
  EXPECT_EQ(BridgePathArgument("C:\\QC\\PROG"), "/QC\\PROG/C");
  EXPECT_EQ(BridgePathArgument("/opt/vexo/bin"), "/opt/vexo/bin");
  EXPECT_EQ(LegacyCommand("tamrix", "C:\\QC", false, "RUN"),
            (std::vector<std::string>{"tamrix", "Qcwfd.ini", "Bridge/QC/C", "RUN"}));
}

}  // namespace
}  // namespace vexo::manager
