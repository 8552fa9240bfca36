// Scheduling and turning off the delayed report: the stored values in every
// state, the questions asked, and what a failing settings store leaves.
#include "vexos/manager/delayed_execution.h"
#include "vexos/manager/delayed_run_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/constants.h"
#include "platform/ui/ui.h"
#include "tests/platform/temp_folder.h"

namespace vexo::manager {
namespace {

using platform::ui::Answer;
using F = store::ReportFamily;

// The schedule in memory; writes fail while `failWrites` is set.
class MemoryStore : public ScheduleStore {
 public:
  // The stored schedule is returned as it is, so an empty DelayedSchedule reads back as a present
  // value with nothing scheduled.
  std::optional<DelayedSchedule> read() override { return stored; }
  // Each write is counted even when it fails. A failing write shows its own message and leaves
  // stored unchanged, as RegistryScheduleStore does in the tests below.
  bool write(const DelayedSchedule& schedule) override {
    ++writes;
    if (failWrites) {
      platform::ui::showInformation("write failed");
      return false;
    }
    stored = schedule;
    return true;
  }
  DelayedSchedule stored;
  bool failWrites = false;
  int writes = 0;
};

// Answers the run-time dialog with answer and records the report name and initial time it was
// asked with; an empty answer stands for Cancel.
class FixedTime : public RunTimePrompter {
 public:
  std::optional<TimeOfDay> askRunTime(const std::string& reportName, const TimeOfDay& initial) override {
    askedFor = reportName;
    offered = initial;
    return answer;
  }
  // 21:30:00 is the 9:30:00 PM stored in kFeeJournal.
  std::optional<TimeOfDay> answer = TimeOfDay{21, 30, 0};
  std::string askedFor;
  TimeOfDay offered;
};

// The name is the title without its trailing blanks, behind a family letter: 't' for transactions
// here, 'c' for cases in a later test.
const DelayedSchedule kFeeJournal{"/opt/vexo/kestrun DELAYD...", "9:30:00 PM", "tFee Journal"};

class DelayedExecutionTest : public testing::Test {
 protected:
  // The start callback counts starts and returns startError, which is empty when the program
  // started. The other callback counts the notices telling the running program to close.
  DelayedExecution execution{store, [this] { ++started; return startError; }, [this] { ++notices; }};

  // The Print dispatch as the launcher will run it: the printing choices
  // answered (or cancelled), then the launch with the processor command.
  PrintDispatch dispatch(const std::string& command, bool choicesCancelled = false) {
    // The function runs later inside schedule(), so command and choicesCancelled are copied, and
    // the counters are reached through this.
    return [=, this](DelayedLaunch& launch) {
      ++dispatches;
      // The pending schedule is read at dispatch time; the first test expects no command in it
      // yet.
      seenPending = launch.pending();
      // Cancelled choices skip launch(), and schedule() answers that with NotScheduled.
      if (!choicesCancelled) launched = launch.launch(command);
    };
  }
  ScheduleOutcome schedule(const SelectedReport& report, const PrintDispatch& print) {
    return execution.schedule(report, prompter, print);
  }

  MemoryStore store;
  FixedTime prompter;
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};
  std::string startError;
  int started = 0, notices = 0, dispatches = 0;
  bool launched = false;
  DelayedSchedule seenPending;
};

// The second member is the padded name used by isScheduled and statusText. The third is the title
// that the time dialog and the stored name use.
const SelectedReport kFees{F::Transactions, "Fee Journal   ", "Fee Journal"};
const SelectedReport kClients{F::Cases, "Client List   ", "Client List"};

TEST_F(DelayedExecutionTest, SchedulingStoresTimeNameAndCommandTogetherAndStartsTheProgram) {
  EXPECT_EQ(schedule(kFees, dispatch("/opt/vexo/kestrun DELAYD...")), ScheduleOutcome::Scheduled);
  EXPECT_EQ(store.stored, kFeeJournal);
  EXPECT_EQ(store.writes, 1);  // one write: never a time without its command
  EXPECT_EQ(seenPending.command, "");
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(launched);
  EXPECT_EQ(prompter.askedFor, "Fee Journal");
  EXPECT_TRUE(ui.shown().empty());
  // isScheduled matches the padded name here and the trimmed one in later tests, but not the same
  // name in another family.
  EXPECT_TRUE(execution.isScheduled(F::Transactions, "Fee Journal   "));
  EXPECT_FALSE(execution.isScheduled(F::Cases, "Fee Journal"));
  // The status keeps the padded name, hence the run of blanks before "is".
  EXPECT_EQ(execution.statusText(F::Transactions, "Fee Journal   "), "Fee Journal    is scheduled to execute at 9:30:00 PM");
  EXPECT_EQ(execution.statusText(F::Transactions, "Other"), "Other");
}

// When the same report is already stored, a No answer returns before any write, notice or
// dispatch.
TEST_F(DelayedExecutionTest, TheScheduledReportAnsweredNoChangesNothing) {
  store.stored = kFeeJournal;
  ui.queueAnswer(Answer::No);
  EXPECT_EQ(schedule(kFees, dispatch("new")), ScheduleOutcome::Unchanged);
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].text,
            "Fee Journal is already scheduled for delayed printing.\r\r"
            "Do you wish to change the execution time or printing choices?");
  EXPECT_EQ(store.stored, kFeeJournal);
  EXPECT_EQ(store.writes + notices + dispatches, 0);
}

TEST_F(DelayedExecutionTest, TheScheduledReportAnsweredYesIsTurnedOffThenScheduledAnew) {
  store.stored = kFeeJournal;
  ui.queueAnswer(Answer::Yes);
  // 6:15 becomes "6:15:00 AM" in the store.
  prompter.answer = TimeOfDay{6, 15, 0};
  EXPECT_EQ(schedule(kFees, dispatch("new command")), ScheduleOutcome::Scheduled);
  EXPECT_EQ(notices, 1);                           // the running program was told to close first
  EXPECT_EQ(prompter.offered, (TimeOfDay{21, 30, 0}));  // the dialog starts at the old time
  EXPECT_EQ(store.stored, (DelayedSchedule{"new command", "6:15:00 AM", "tFee Journal"}));
}

// The question names the stored report with its family text and stored name, and the new report
// with its padded name.
TEST_F(DelayedExecutionTest, AnotherFamilysScheduleIsNamedWithItsFamilyAndCanBeReplaced) {
  store.stored = kFeeJournal;
  ui.queueAnswer(Answer::Yes);
  EXPECT_EQ(schedule(kClients, dispatch("clients")), ScheduleOutcome::Scheduled);
  EXPECT_EQ(ui.shown().at(0).text,
            "Quillcastor allows only one VEXO report to be printed on a delayed basis per workstation.\r\r"
            "You have already setup the VEXO for Transactions report 'Fee Journal' for delayed printing. "
            "Do you wish to replace it with 'Client List   '?");
  EXPECT_EQ(store.stored.name, "cClient List");
  EXPECT_EQ(notices, 1);

  ui.clear();
  ui.queueAnswer(Answer::No);
  // The other way round, the stored case report is named, and No keeps it.
  EXPECT_EQ(schedule(kFees, dispatch("fees")), ScheduleOutcome::Unchanged);
  EXPECT_NE(ui.lastText().find("the VEXO for Cases report 'Client List'"), std::string::npos);
  EXPECT_EQ(store.stored.name, "cClient List");
}

// A case manager report cannot wait for the delayed-run program: it is
// neither printed at once nor scheduled, and an existing schedule stays.
TEST_F(DelayedExecutionTest, ACaseManagerReportIsRefusedBeforeAnythingRuns) {
  // The test runs once with nothing stored and once with another report stored. ui and store are
  // reset between the runs; the counters stay at zero because nothing runs.
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "another report scheduled" : "nothing scheduled");
    ui.clear();
    store.stored = existing ? kFeeJournal : DelayedSchedule{};
    store.writes = 0;
    EXPECT_EQ(schedule({F::CaseManager, "Intake Summary", "Intake Summary"}, dispatch("cmd")), ScheduleOutcome::Unchanged);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Information);
    EXPECT_EQ(ui.shown()[0].text,
              "Case Manager VEXO reports cannot be printed at a later time; they are printed while you wait.\r\r"
              "Use Print to print Intake Summary now.");
    EXPECT_EQ(dispatches + started + notices + store.writes, 0);
    EXPECT_EQ(prompter.askedFor, "");
    EXPECT_EQ(store.stored, existing ? kFeeJournal : DelayedSchedule{});
  }
}

TEST_F(DelayedExecutionTest, CancellingTheTimeDialogRemovesAnyExistingSchedule) {
  store.stored = kFeeJournal;
  ui.queueAnswer(Answer::Yes);
  // Resetting the answer makes the time dialog cancel.
  prompter.answer.reset();
  EXPECT_EQ(schedule(kFees, dispatch("x")), ScheduleOutcome::NotScheduled);
  // Yes has already turned the old schedule off, so cancelling the time leaves nothing stored, not
  // even the old schedule.
  EXPECT_FALSE(store.stored.scheduled());
  EXPECT_EQ(store.stored, DelayedSchedule{});
  EXPECT_EQ(dispatches, 0);
  EXPECT_GE(notices, 1);
  EXPECT_FALSE(execution.isScheduled(F::Transactions, "Fee Journal"));
}

TEST_F(DelayedExecutionTest, CancelledPrintingChoicesLeaveNoScheduleBehind) {
  // The dispatch runs, but without launch() nothing is stored or started; the one notice is still
  // sent.
  EXPECT_EQ(schedule(kFees, dispatch("x", /*choicesCancelled=*/true)), ScheduleOutcome::NotScheduled);
  EXPECT_EQ(dispatches, 1);
  EXPECT_EQ(store.stored, DelayedSchedule{});
  EXPECT_EQ(started, 0);
  EXPECT_EQ(notices, 1);
}

TEST_F(DelayedExecutionTest, AProgramThatDoesNotStartIsReportedAndTheScheduleRemoved) {
  // A non-empty startError means the program did not start.
  startError = "no such program";
  EXPECT_EQ(schedule(kFees, dispatch("cmd")), ScheduleOutcome::NotScheduled);
  EXPECT_FALSE(launched);
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Error);
  EXPECT_EQ(ui.shown()[0].text, kDelayedProgramStartFailed);
  EXPECT_EQ(store.stored, DelayedSchedule{});
}

TEST_F(DelayedExecutionTest, AFailedWriteIsReportedAndLeavesNoHalfSchedule) {
  // The failing write shows its own message, and schedule() stops before starting anything.
  store.failWrites = true;
  EXPECT_EQ(schedule(kFees, dispatch("cmd")), ScheduleOutcome::NotScheduled);
  EXPECT_FALSE(launched);
  EXPECT_EQ(started, 0);  // nothing is started for a schedule that was not stored
  EXPECT_EQ(store.stored, DelayedSchedule{});
  EXPECT_EQ(ui.shown().at(0).text, "write failed");
  EXPECT_FALSE(execution.isScheduled(F::Transactions, "Fee Journal"));
}

TEST_F(DelayedExecutionTest, ATurnOffThatCannotWriteKeepsShowingWhatIsStoredAndStillNotifies) {
  store.stored = kFeeJournal;
  // load() takes the stored schedule into the execution's own values, which isScheduled reads
  // after the failed turnOff.
  execution.load();
  store.failWrites = true;
  // turnOff() returns false on a failed write, but it has already notified the running program.
  EXPECT_FALSE(execution.turnOff());
  EXPECT_EQ(notices, 1);
  EXPECT_TRUE(execution.isScheduled(F::Transactions, "Fee Journal"));
  EXPECT_EQ(store.stored, kFeeJournal);

  // Replacing it stops at once: the old schedule could not be removed.
  ui.queueAnswer(Answer::Yes);
  EXPECT_EQ(schedule(kClients, dispatch("clients")), ScheduleOutcome::Unchanged);
  EXPECT_EQ(dispatches, 0);
  EXPECT_EQ(store.stored, kFeeJournal);
}

TEST_F(DelayedExecutionTest, ALauncherThatLaunchesTwiceStoresOnce) {
  int calls = 0;
  EXPECT_EQ(schedule(kFees,
                     [&](DelayedLaunch& launch) {
                       // launch() returns true only on the first call; the second call stores and
                       // starts nothing.
                       calls += launch.launch("first");
                       calls += launch.launch("second");
                     }),
            ScheduleOutcome::Scheduled);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(store.stored.command, "first");
  EXPECT_EQ(started, 1);
}

TEST(DelayedTexts, FamilyTextsAndCaptions) {
  EXPECT_EQ(DelayedFamilyText('d'), "the VEXO for Docket Calendar ");
  EXPECT_EQ(DelayedFamilyText('r'), "the VEXO for Revenue Allocation ");
  EXPECT_EQ(DelayedFamilyText('m'), "the VEXO for Case Manager ");
  // An unknown family letter gives empty text; the known ones end with a blank.
  EXPECT_EQ(DelayedFamilyText('x'), "");
  EXPECT_EQ(DelayedExecutionCaption("Fee Journal"), "&Print Fee Journal at a later time...");
  EXPECT_EQ(TurnOffDelayedCaption("Fee Journal"), "&Turn off delayed printing of Fee Journal");
}

// --- The schedule in the registry ------------------------------------------------------------

class RegistryScheduleTest : public testing::Test {
 protected:
  // Each test gets a fresh folder, so registry.ini starts absent.
  testing_support::TempFolder dir;
  store::WorkstationConfig config{platform::registry::Registry(dir / "registry.ini")};
  RegistryScheduleStore store{config};
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};
};

TEST_F(RegistryScheduleTest, AllThreeValuesOrNone) {
  // No Host key: the write fails as one, says so, and creates nothing.
  EXPECT_FALSE(store.write(kFeeJournal));
  EXPECT_EQ(ui.lastText(),
            "Unable to reset the 'DelayedReport', 'DelayedReportTime' and 'DelayedReportName' values at this "
            "time.\r\rPlease contact WFD, Inc. for assistance.");
  EXPECT_FALSE(std::filesystem::exists(dir / "registry.ini"));

  // With the Host key created, all three values are written together and read back.
  ASSERT_TRUE(config.registry().createKey(common::kHostKey));
  ASSERT_TRUE(store.write(kFeeJournal));
  EXPECT_EQ(store.read(), kFeeJournal);
  EXPECT_EQ(config.ReadConfigValue("DelayedReportTime"), "9:30:00 PM");
  // Writing an empty schedule clears the values.
  ASSERT_TRUE(store.write({}));
  EXPECT_EQ(store.read(), DelayedSchedule{});
}

TEST_F(RegistryScheduleTest, ADamagedSettingsFileIsReportedAndKeptAsItIs) {
  // A section header is followed by a line that is not a value.
  const std::string damaged = "[HKEY_LOCAL_MACHINE\\Software\\WFD\\Quillcastor\\Host]\nnot a value\n";
  dir.write("registry.ini", damaged);
  // read() gives no value and shows a message; write() then refuses, and the file keeps its bytes.
  EXPECT_FALSE(store.read().has_value());
  EXPECT_EQ(ui.lastText(), "Unable to open the registry at this time.\r\rPlease contact WFD, Inc. for assistance.");
  EXPECT_FALSE(store.write(kFeeJournal));
  EXPECT_EQ(testing_support::TempFolder::read(dir / "registry.ini"), damaged);

  // The window goes on with what it knew.
  DelayedExecution execution(store, [] { return std::string(); }, [] {});
  // load() leaves the values empty instead of failing.
  execution.load();
  EXPECT_EQ(execution.values().name, "");
}

TEST_F(RegistryScheduleTest, APartialScheduleWrittenByHandSchedulesNothing) {
  // Only two of the three values are present, and read() gives an empty schedule rather than a
  // partial one.
  ASSERT_TRUE(config.registry().writeString(common::kHostKey, "DelayedReport", "cmd", true));
  ASSERT_TRUE(config.registry().writeString(common::kHostKey, "DelayedReportTime", "9:30:00 PM"));
  EXPECT_EQ(store.read(), DelayedSchedule{});
}

}  // namespace
}  // namespace vexo::manager

namespace vexo::manager {
namespace {

// The stored command comes from a settings file: only names in the forms the
// launcher writes are taken as the run's files.
TEST(DelayedRunFiles, OnlyTheFormsTheLauncherWritesAreTheRunsFiles) {
  // Builds a 144-column run line: DELAYD at 0, the destination at 15, the print file at 92 and the
  // Communication stem at 138. Every blank then becomes byte 0x84, and the program path, which
  // holds a blank, is quoted.
  const auto command = [](std::string printFile, std::string commStem, std::string destination = "100") {
    std::string line(144, ' ');
    line.replace(0, 6, "DELAYD");
    line.replace(15, 3, destination);
    line.replace(92, printFile.size(), printFile);
    line.replace(138, commStem.size(), commStem);
    for (char& c : line) {
      if (c == ' ') c = '\x84';
    }
    return "\"/opt/vexo dir/kestrun\" " + line;
  };
  const std::string data = "/srv/office";
  // The stem gives data + "/VCAB12.txt" whether the print file is a path or a printer name with
  // another destination.
  EXPECT_EQ(DelayedRunFilesOf(command("reports/late.txt", "VCAB12"), data).commFile, data + "/VCAB12.txt");
  EXPECT_EQ(DelayedRunFilesOf(command("Office LaserJet", "VCAB12", "255"), data).commFile, data + "/VCAB12.txt");
  // Not a Communication file's name, and a run line too short to hold the
  // columns.
  EXPECT_EQ(DelayedRunFilesOf(command("late.txt", "../x/y"), data).commFile, "");
  EXPECT_EQ(DelayedRunFilesOf("/opt/vexo/kestrun DELAYD", data).commFile, "");
}

}  // namespace
}  // namespace vexo::manager
