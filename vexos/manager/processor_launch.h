// The processor launch (`LaunchVEXO2`): a prepared run becomes a running
// report. It completes the Communication file, asks about the per-cent
// addendum, and then either starts the report processor (once, or twice for
// an addendum, `PageCountHandoff`), hands the command to the delayed-run
// program, writes it into the report stacker's stack file, starts the legacy
// engine, or runs a case manager report inside VEXOS.
//
// The addendum's first run is waited for on the caller's thread; the wait
// asks a LaunchWaiter between polls, so a window stays responsive and the
// logic runs headless. Its last page number comes back through the full
// 32-bit exit-code channel of platform/process.
//
// A run started now or later (delayed) takes the definition it was prepared
// from with it, in the file of its own beside its Communication file
// (common/run_files/prepared_definition.h): the processor prints that report whatever
// is saved meanwhile.
//
// The run's files (Communication file, definition, screen file) are held
// from their making (platform/paths/file_in_use.h); the launch hands the
// holds to each processor it starts, which holds them on until it ends,
// and lets its own go once the last run has started (a print with an
// addendum holds them across both runs). A delayed run's files are kept
// for its schedule instead.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "vexos/designer/run_preparation.h"
#include "vexos/manager/delayed_execution.h"
#include "vexos/manager/processor_command.h"
#include "vexos/printing/print_choices.h"
#include "vexos/session/session.h"
#include "vexos/store/report_family.h"

namespace vexo::manager {

// Host value naming the legacy engine's program (empty: none installed).
inline constexpr char kLegacyEngineValue[] = "VEXO_LegacyEngineProgram";

// Called between the polls of the wait for an addendum's first run.
class LaunchWaiter {
 public:
  virtual ~LaunchWaiter() = default;
  // Processes pending window events; false when the user stopped the wait
  // or the program is ending.
  virtual bool keepWaiting() = 0;
};

// The parts of a launch that reach outside; each has a default.
struct LaunchServices {
  // Starts a program (default platform::process::start).
  std::function<platform::process::Child(const platform::process::Command&)> start;
  // Null: the wait blocks.
  LaunchWaiter* waiter = nullptr;
  // Family m: runs the case manager report; false when it did not deliver.
  std::function<bool(const printing::PrintChoices&)> runCaseManager;
  // A stacked run: writes the stack entry; true when written.
  std::function<bool(const designer::PreparedRun&, const printing::PrintChoices&)> writeStackEntry;
  // The legacy engine's program (kLegacyEngineValue); empty: none.
  std::string legacyProgram;
};

// What the launch is for: the prepared run and the report it came from.
struct LaunchInput {
  store::ReportFamily family = store::ReportFamily::Cases;
  designer::PreparedRun prepared;
  std::string reportNumber;               // LoadedReportNumber
  std::vector<std::string> fieldEntries;  // the definition's field entries (PrintFieldList)
  int reportType = -1;                    // t and r: the type (the other workstation's, printed from there)
  printing::PrintChoices choices;
  bool useReportProcessor = true;         // false: the legacy engine
  bool legacyInterrupt = false;           // "Tam&rix Interrupt" is checked
  DelayedLaunch* delayed = nullptr;       // a delayed run
  bool stackerRun = false;                // the run is stored in the stack file
  std::string processor;                  // the report processor; empty: the one beside VEXOS
  // The definition records the run was prepared from (whole, as the report
  // set held them: store::ReportSet::LoadedDefinitionRecords), which the
  // processor takes; empty: it reads the report as last saved.
  std::vector<std::string> definition;
};

enum class LaunchOutcome {
  Started,         // the processor (or the legacy engine) was started; the last run is in `lastRun`
  AddendumRun,     // both runs of an addendum report were started
  Delayed,         // the command went to the delayed-run program
  Stacked,         // the stack entry was written
  CaseManagerRun,  // the case manager report was run inside VEXOS
  Failed,          // nothing (more) was started; the user was told why
};

struct LaunchResult {
  LaunchOutcome outcome = LaunchOutcome::Failed;
  platform::process::Child lastRun;  // the run started last, when one was started
  std::optional<std::int32_t> pageCount;  // the addendum's first run: its last page number
  std::vector<std::string> commands;      // the command text of each run started or handed on
};

// The text of a start that failed.
std::string CannotPrintText();

// `BridgePathArgument`: "//C" for C:\, "/QC\PROG/C" for C:\QC\PROG; a folder
// without a drive letter is given as it stands.
std::string BridgePathArgument(const std::string& folder);

// Why the legacy engine `program` cannot be started (none is set up, or it
// is not there); nothing when it can.
std::optional<std::string> LegacyEngineMissing(const std::string& program);

// The legacy engine's arguments (program first).
std::vector<std::string> LegacyCommand(const std::string& program, const std::string& programFolder, bool interrupt,
                                       const std::string& runLine);

// The lines the launch appends to the Communication file (line 3 on) with
// what they say about the addendum; the same for every front.
struct CommFileCompletion {
  std::vector<std::string> lines;
  bool perCentColumns = false;
  bool financialRange = false;
};
CommFileCompletion CompleteCommFileLines(const session::Session& session, const LaunchInput& input);

// The marks on a command's run line: "DELAYD" for a delayed run (which
// carries no page-count mark), or the page-count mark of an addendum run.
struct RunLineMarks {
  bool delayed = false;
  PageCountMark mark = PageCountMark::None;
  int pageNumber = 0;  // the second run: the first run's last page
};
// The processor command of the run.
ProcessorCommand ProcessorCommandOf(const session::Session& session, const LaunchInput& input,
                                    const RunLineMarks& marks);

// The launch. Messages go through the UI service. The Communication file is
// removed again when the launch fails before anything was started (the
// processor owns it once started).
LaunchResult LaunchVEXO2(const session::Session& session, const LaunchInput& input,
                         const LaunchServices& services = {});

}  // namespace vexo::manager
