#include "vexos/manager/processor_launch.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "common/addendum_pdf.h"
#include "common/constants.h"
#include "common/definition_stamp.h"
#include "common/run_folder.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "platform/paths/staged_file.h"
#include "platform/ui/ui.h"
#include "vexos/manager/comm_file_fields.h"
#include "vexos/manager/delayed_run_files.h"
#include "vexos/store/record_text.h"

namespace vexo::manager {
namespace {

namespace ui = platform::ui;
using store::ReportFamily;

constexpr char kAddendumQuestion[] =
    "Percentage calculations on this report will be based on total dollars or hours before any financial ranges "
    "have been applied, not on the grand totals as calculated by the report.\r\rDo you wish to show an addendum "
    "detailing records contributing to the percentage calculations but not appearing in the main body of the "
    "report?";

std::string commFilePath(const session::Session& session, const LaunchInput& input) {
  // Beside the processor's work files: the data folder, or a local folder
  // for a server office.
  return platform::paths::join(common::RunFolder(session.startup.dataFolder), input.prepared.commFileName);
}

// The run was given up before a processor took the file: it goes again.
void dropCommFile(const session::Session& session, const LaunchInput& input) {
  if (input.prepared.commFileName.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(commFilePath(session, input), ignored);
}

// The print file beside which an addendum's first run keeps the main report
// (a PDF, text or data file); "" for the printer and the screen.
std::string keptBesideFile(const printing::PrintChoices& choices) {
  if (choices.ScreenOutput || choices.PrintFile == printing::kScreenPrintFile) return {};
  return choices.PrintFile;
}

// An addendum's first run that gave no page to go on from starts no second
// run: the main report it may have kept for that run goes too.
void dropAddendumRun(const session::Session& session, const LaunchInput& input) {
  dropCommFile(session, input);
  common::RemoveAddendumMainReport(keptBesideFile(input.choices));
}

// The lock of a print with an addendum to `file` (common/addendum_pdf.h),
// taken when another such print of the file has ended; the wait asks the
// waiter between tries. Nothing, the user told why, when the lock cannot be
// made or the user stopped the wait.
std::unique_ptr<platform::paths::WriteLock> takePrintLock(const std::string& file, const LaunchServices& services) {
  using platform::paths::WriteLock;
  const std::string name = common::AddendumPrintLockName(file);
  for (;;) {
    auto lock = std::make_unique<WriteLock>(name, services.waiter ? WriteLock::Wait::No : WriteLock::Wait::UntilFree);
    if (lock->locked()) return lock;
    if (!lock->busy()) {
      ui::showError("This VEXO report cannot be printed: " + lock->error() + common::kContactWfdLine);
      return nullptr;
    }
    if (!services.waiter->keepWaiting()) {
      ui::showInformation("Another print of " + file +
                          " with its addendum has not ended yet.\r\rThis report was not printed.");
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

LaunchResult failed(LaunchResult result = {}) {
  result.outcome = LaunchOutcome::Failed;
  return result;
}

// A run of a print with an addendum: the print's lock, held on by the run,
// and what stood at the print file's name when the print began.
struct PrintHold {
  const platform::paths::WriteLock* lock = nullptr;
  std::string seen;  // platform::paths::placeText; "" for none
};

platform::process::Child startRun(const LaunchInput& input, const LaunchServices& services,
                                   const std::vector<std::string>& arguments, const PrintHold& held) {
  platform::process::Command command;
  // The processor's window is shown, not minimised: on a desktop without a
  // task bar a minimised window would hide that the run ended and where its
  // report went.
  command.arguments = arguments;
  if (held.lock) command.heldDescriptors.push_back(held.lock->descriptor());
  if (!held.seen.empty()) command.environment.emplace_back(common::kAddendumPrintSeenVariable, held.seen);
  if (!input.definitionStamp.empty() && input.useReportProcessor)
    command.environment.emplace_back(common::kDefinitionStampVariable, input.definitionStamp);
  return services.start ? services.start(command) : platform::process::start(command);
}

// What became of a run just started.
enum class Takeover { Taken, HandedBack, Ended };

bool handedBack(const platform::process::ExitStatus& status) {
  return status.signal == 0 && status.reported && status.code == common::kExitRunHandedBack;
}

// Waits until the processor has taken the run: its Communication file is
// gone once it has found the stored report to be the one prepared. A run it
// gives back ends with its own exit code instead and leaves the file. A
// waiter that stops the wait leaves the run to go on, as does a run
// without a stamp, which is never given back.
Takeover awaitTakeover(const session::Session& session, const LaunchInput& input, const LaunchServices& services,
                       platform::process::Child& child) {
  if (input.definitionStamp.empty()) return Takeover::Taken;
  const std::string comm = commFilePath(session, input);
  const auto began = std::chrono::steady_clock::now();
  const auto status = child.wait(
      [&] {
        if (!platform::paths::exists(comm)) return false;
        if (!services.waiter) return true;
        return services.waiter->keepWaitingForTake(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began));
      },
      std::chrono::milliseconds(10));
  if (!status) return Takeover::Taken;
  return handedBack(*status) ? Takeover::HandedBack : Takeover::Ended;
}

// The run goes back to the dispatch, its Communication file with it.
LaunchResult handBack(const session::Session& session, const LaunchInput& input, LaunchResult result) {
  dropCommFile(session, input);
  result.outcome = LaunchOutcome::HandedBack;
  return result;
}

// Why a finished first run gives no page number to go on from; "" when it gives one.
std::string firstRunFault(const platform::process::ExitStatus& status) {
  if (status.signal != 0) return "it ended abnormally (signal " + std::to_string(status.signal) + ")";
  if (!status.reported) return "it reported no page count (exit status " + std::to_string(status.code) + ")";
  if (status.code < 0) return "it failed (exit code " + std::to_string(status.code) + ")";
  return {};
}

std::string firstRunText(const std::string& why) {
  return "The first run of this report, which counts its pages for the addendum, did not finish: " + why +
         ".\r\rThe addendum was not printed." + common::kContactWfdLine;
}

// Starts one run into `child`, holding `held` on for the launch when given;
// a start that fails is said, and the run given up with its Communication
// file.
bool startOrSay(const session::Session& session, const LaunchInput& input, const LaunchServices& services,
                const std::vector<std::string>& arguments, platform::process::Child& child,
                const PrintHold& held = {}) {
  child = startRun(input, services, arguments, held);
  if (child.started()) return true;
  ui::showError(CannotPrintText());
  dropCommFile(session, input);
  return false;
}

// The run started last: the launch ends with it.
LaunchResult lastRun(const session::Session& session, const LaunchInput& input, const LaunchServices& services,
                     LaunchResult result, const std::vector<std::string>& arguments, LaunchOutcome outcome,
                     const PrintHold& held = {}) {
  if (!startOrSay(session, input, services, arguments, result.lastRun, held)) return failed(std::move(result));
  result.outcome = outcome;
  return result;
}

// The legacy engine reads the run line of its day, which always appends: a
// print file the user chose to replace is emptied just before it starts (the
// report processor itself replaces the file only when its run succeeds).
bool emptyForLegacyEngine(const printing::PrintChoices& choices) {
  if (!choices.ReplaceExisting || choices.PdfRequested || choices.PrintFile.empty()) return true;
  std::error_code error;
  std::filesystem::resize_file(choices.PrintFile, 0, error);
  if (!error) return true;
  ui::showError("Unable to delete and re-create the file " + choices.PrintFile);
  return false;
}

// `PageCountHandoff` and the single start: the processor (or the legacy
// engine) started from its argument vector.
LaunchResult startProcessor(const session::Session& session, const LaunchInput& input,
                            const LaunchServices& services, bool addendum) {
  LaunchResult result;
  if (!input.useReportProcessor) {
    const std::string& program = services.legacyProgram;
    if (const auto missing = LegacyEngineMissing(program)) {
      ui::showError(*missing);
      dropCommFile(session, input);
      return failed();
    }
    if (!emptyForLegacyEngine(input.choices)) {
      dropCommFile(session, input);
      return failed();
    }
    return lastRun(session, input, services, std::move(result),
                   LegacyCommand(program, session.startup.programFolder, input.legacyInterrupt, input.prepared.runLine),
                   LaunchOutcome::Started);
  }
  if (!addendum) {
    const ProcessorCommand command = ProcessorCommandOf(session, input, {});
    result.commands.push_back(command.text);
    result = lastRun(session, input, services, std::move(result), command.arguments, LaunchOutcome::Started);
    if (result.outcome == LaunchOutcome::Started &&
        awaitTakeover(session, input, services, result.lastRun) == Takeover::HandedBack)
      return handBack(session, input, std::move(result));
    return result;
  }

  // Two prints of one file take turns across both runs: the print's lock is
  // held from before the first run, which keeps the main report beside the
  // file, to the end of the second, which writes both into it; each run
  // holds it on, so that it lasts while a run lives whatever becomes of the
  // launch.
  // The first run does not open the file: what stands at its name now, once
  // the print holds it, is what the second run holds the file to, so a link
  // put under the name meanwhile is never written through.
  std::unique_ptr<platform::paths::WriteLock> printLock;
  PrintHold hold;
  if (const std::string file = keptBesideFile(input.choices); !file.empty()) {
    printLock = takePrintLock(file, services);
    if (!printLock) {
      dropCommFile(session, input);
      return failed(std::move(result));
    }
    hold = {printLock.get(), platform::paths::placeText(platform::paths::seePlace(file))};
  }

  // The first run counts the pages; its last page number comes back whole
  // through the exit-code file.
  const ProcessorCommand first = ProcessorCommandOf(session, input, {false, PageCountMark::FirstRun});
  result.commands.push_back(first.text);
  platform::process::Child counting;
  if (!startOrSay(session, input, services, first.arguments, counting, hold)) {
    return failed(std::move(result));
  }
  std::function<bool()> pump;
  if (services.waiter) pump = [&services] { return services.waiter->keepWaiting(); };
  const auto status = counting.wait(pump);
  if (!status) {
    counting.terminate();
    dropAddendumRun(session, input);
    ui::showInformation(firstRunText("it was stopped"));
    return failed(std::move(result));
  }
  if (handedBack(*status)) {
    // Given back before it printed anything: the whole run is prepared again.
    dropAddendumRun(session, input);
    result.outcome = LaunchOutcome::HandedBack;
    return result;
  }
  if (const std::string why = firstRunFault(*status); !why.empty()) {
    dropAddendumRun(session, input);
    ui::showError(firstRunText(why));
    return failed(std::move(result));
  }
  result.pageCount = status->code;
  const ProcessorCommand second = ProcessorCommandOf(session, input, {false, PageCountMark::SecondRun, status->code});
  result.commands.push_back(second.text);
  result = lastRun(session, input, services, std::move(result), second.arguments, LaunchOutcome::AddendumRun, hold);
  if (result.outcome == LaunchOutcome::AddendumRun &&
      awaitTakeover(session, input, services, result.lastRun) == Takeover::HandedBack) {
    // The main report has been made from the report as it was: an addendum
    // of another design would not belong to it. Neither goes into the file.
    dropAddendumRun(session, input);
    ui::showError(AddendumHandedBackText(input.prepared.reportName, !keptBesideFile(input.choices).empty()));
    return failed(std::move(result));
  }
  if (result.outcome != LaunchOutcome::AddendumRun) {
    common::RemoveAddendumMainReport(keptBesideFile(input.choices));
  } else if (printLock) {
    printLock->handOver();  // the second run holds the lock on until it ends
  }
  return result;
}

}  // namespace

std::string CannotPrintText() {
  return std::string("This VEXO report cannot be printed at this time.") + common::kContactWfdLine;
}

std::string AddendumHandedBackText(const std::string& reportName, bool mainReportKept) {
  return "The report " + store::TrimRight(reportName) +
         " was changed by another workstation between the runs of its main report and its addendum: " +
         (mainReportKept ? "the report was not printed." : "its addendum was not printed.") +
         "\r\rPlease print the report again.";
}

std::string BridgePathArgument(const std::string& folder) {
  const bool drive = folder.size() >= 2 && folder[1] == ':' &&
                     ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z'));
  if (!drive) return folder;
  const std::string rest = folder.substr(2);
  if (rest.size() > 1) return "/" + rest.substr(1) + "/" + folder[0];
  return std::string("//") + folder[0];
}

std::optional<std::string> LegacyEngineMissing(const std::string& program) {
  if (!program.empty() && platform::paths::exists(program)) return std::nullopt;
  const std::string why = program.empty() ? std::string("No legacy report engine is set up on this workstation "
                                                        "(Host value ") + kLegacyEngineValue + ")."
                                          : "The legacy report engine " + program + " is not there.";
  return why + "\r\rUse Print to run this report with the report processor.";
}

std::vector<std::string> LegacyCommand(const std::string& program, const std::string& programFolder, bool interrupt,
                                       const std::string& runLine) {
  std::vector<std::string> arguments{program, common::kIniFileName};
  if (interrupt) arguments.emplace_back("-d");
  arguments.push_back("Bridge" + BridgePathArgument(programFolder));
  arguments.push_back(runLine);
  return arguments;
}

CommFileCompletion CompleteCommFileLines(const session::Session& session, const LaunchInput& input) {
  CommFileFieldsInput fields;
  fields.family = input.family;
  fields.reportNumber = input.reportNumber;
  fields.fieldEntries = input.fieldEntries;
  fields.fieldSpecs = input.prepared.fieldSpecs;
  fields.reportType = input.reportType;
  fields.options = session.systemOptions;
  fields.columnHeaders = input.choices.ColumnHeadersRequested;
  CommFileFields made = CommFileFieldLines(fields);
  return {std::move(made.lines), made.perCentColumns, made.financialRange};
}

ProcessorCommand ProcessorCommandOf(const session::Session& session, const LaunchInput& input,
                                    const RunLineMarks& marks) {
  ProcessorCommandInput command;
  command.program = input.processor.empty() ? ProcessorProgram(session.startup.programFolder) : input.processor;
  command.runLine = input.prepared.runLine;
  command.delayed = marks.delayed;
  command.pdfOutput = input.choices.PdfRequested;
  command.pdfPath = input.choices.PrintFile;
  command.stackerCall = session.commandLine.form == session::StartForm::Stacker;
  command.fourthArgument = session.commandLine.argument4;
  command.email = input.choices.EmailRequested;
  if (!command.delayed) {
    command.mark = marks.mark;
    command.pageNumber = marks.pageNumber;
  }
  return BuildProcessorCommand(command);
}

LaunchResult LaunchVEXO2(const session::Session& session, const LaunchInput& input, const LaunchServices& services) {
  // A case manager report runs here; its Communication file is never read.
  if (input.family == ReportFamily::CaseManager) {
    const bool delivered = services.runCaseManager && services.runCaseManager(input.choices);
    dropCommFile(session, input);
    LaunchResult result;
    result.outcome = delivered ? LaunchOutcome::CaseManagerRun : LaunchOutcome::Failed;
    return result;
  }

  // The rest of the Communication file.
  CommFileCompletion completion;
  std::string error;
  try {
    completion = CompleteCommFileLines(session, input);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (error.empty()) AppendCommFileLines(commFilePath(session, input), completion.lines, error);
  if (!error.empty()) {
    ui::showError("This VEXO report cannot be printed: " + error + common::kContactWfdLine);
    dropCommFile(session, input);
    return failed();
  }

  // The addendum is asked for only where the answer changes the run: the
  // processor's own runs started now (a delayed or stacked run carries no
  // page-count mark).
  const bool startsNow = input.useReportProcessor && !input.delayed && !input.stackerRun;
  std::optional<bool> answer;
  if (startsNow && completion.perCentColumns && completion.financialRange)
    answer = input.addendumAnswer ? *input.addendumAnswer : ui::askYesNo(kAddendumQuestion);
  const bool addendum = answer.value_or(false);

  if (input.delayed) {
    // Nothing stands under the report's name before the run runs, nor after a turn-off.
    RemoveUnmadeReportFile(input.choices);
    const ProcessorCommand command = ProcessorCommandOf(session, input, {true});
    LaunchResult result;
    result.commands.push_back(command.text);
    if (input.delayed->launch(command.text)) {
      result.outcome = LaunchOutcome::Delayed;
      return result;
    }
    // Nothing will read the file: no schedule holds the command.
    dropCommFile(session, input);
    return failed(std::move(result));
  }
  if (input.stackerRun) {
    LaunchResult result;
    const bool written = services.writeStackEntry && services.writeStackEntry(input.prepared, input.choices);
    result.outcome = written ? LaunchOutcome::Stacked : LaunchOutcome::Failed;
    return result;
  }
  LaunchResult result = startProcessor(session, input, services, addendum);
  result.addendumAnswer = answer;
  return result;
}

}  // namespace vexo::manager
