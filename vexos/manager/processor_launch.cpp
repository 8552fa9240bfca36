#include "vexos/manager/processor_launch.h"

#include <filesystem>

#include "common/constants.h"
#include "common/run_files/kept_main_report.h"
#include "common/run_files/prepared_definition.h"
#include "common/run_files/run_folder.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"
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

// The run's files the launcher holds from their making (its Communication
// file, the prepared definition claimed before it, its screen file): the
// processor it starts takes the holds on, so they stay held until the last
// run has ended, also when the launcher is gone by then.
std::vector<std::shared_ptr<platform::paths::InUseLock>> holdsOf(const LaunchInput& input) {
  std::vector<std::shared_ptr<platform::paths::InUseLock>> holds;
  for (const auto& hold : {input.prepared.commHold, input.prepared.definitionHold, input.choices.ScreenFileHold})
    if (hold && hold->held()) holds.push_back(hold);
  return holds;
}

// The launcher's part is over (the processor holds on, or nothing runs).
void releaseHolds(const LaunchInput& input) {
  for (const auto& hold : holdsOf(input)) hold->release();
}

// The run was given up before a processor took its files: they go again.
void dropCommFile(const session::Session& session, const LaunchInput& input) {
  if (input.prepared.commFileName.empty()) return;
  const auto& comm = input.prepared.commHold;
  const auto& definition = input.prepared.definitionHold;
  if (comm && comm->held() && definition && definition->held()) {
    // The very files made for this run, while their names still name them.
    common::RemoveHeldRunFiles(*comm, *definition);
  } else {
    common::RemoveRunFiles(commFilePath(session, input));
  }
  releaseHolds(input);
}

// No definition goes with this run (the legacy engine, the stacker, a run
// that reads the report as saved): the claim made for it goes, and the
// Communication file stands alone as a peer's would.
void dropDefinitionClaim(const LaunchInput& input) {
  const auto& claim = input.prepared.definitionHold;
  if (!claim || !claim->held()) return;
  claim->removeFile();
  claim->release();
}

// The first run of an addendum report keeps the main report for the second
// run, which writes both into the file or the screen file; to the printer
// it prints the main report itself.
bool keepsMainReport(const printing::PrintChoices& choices) {
  return choices.DestinationCode != printing::kPrinterOrPdf || choices.PdfRequested;
}

// The file beside the Communication file that hands the processor the
// definition the run was prepared from (and, for a print of a file that
// starts now, what stood at the file's name as the print began: the runs
// hold the file to that as well as to their own check, and only the empty
// file the printing choices made may go again); nothing to write when the
// run came without one. False, the user told why, when it cannot be written.
bool handDefinitionOn(const session::Session& session, const LaunchInput& input) {
  if (input.definition.empty()) {
    dropDefinitionClaim(input);
    return true;
  }
  const std::string comm = commFilePath(session, input);
  const platform::paths::FileRead written = platform::paths::readWholeFile(comm);
  std::string error = written.error;
  const std::string outputAtStart = input.delayed ? std::string() : PrintFileAtStart(input.choices);
  // A scheduled run's files wait for its time, held by nothing meanwhile.
  const common::KeptFor kept = input.delayed ? common::KeptFor::Schedule : common::KeptFor::None;
  if (written.ok() && common::WritePreparedDefinition(comm, written.bytes, input.definition, error, outputAtStart,
                                                      kept, input.prepared.definitionHold.get()))
    return true;
  if (error.empty()) error = "The Communication file " + comm + " cannot be read back.";
  ui::showError("This VEXO report cannot be printed: " + error + common::kContactWfdLine);
  return false;
}

// A print with an addendum ended before its second run took the main report
// its first run kept (common/run_files/kept_main_report.h): its files go, while its
// Communication file is still the very file `given` to the first run (one
// that refuses its run line frees the name, which another run may hold by
// now).
void dropAddendumRun(const session::Session& session, const LaunchInput& input,
                     const platform::paths::FileStamp& given) {
  if (input.prepared.commFileName.empty()) return;
  const std::string comm = commFilePath(session, input);
  if (!platform::paths::unchangedSince(comm, given)) return;
  common::DropKeptMainReport(session.startup.dataFolder, comm);
  dropCommFile(session, input);
}

LaunchResult failed(LaunchResult result = {});

LaunchResult failed(LaunchResult result) {
  result.outcome = LaunchOutcome::Failed;
  return result;
}

platform::process::Child startRun(const LaunchInput& input, const LaunchServices& services,
                                   const std::vector<std::string>& arguments) {
  platform::process::Command command;
  // The processor's window is shown, not minimised: on a desktop without a
  // task bar a minimised window would hide that the run ended and where its
  // report went.
  command.arguments = arguments;
  for (const auto& hold : holdsOf(input)) command.heldFiles.push_back(hold->descriptor());
  return services.start ? services.start(command) : platform::process::start(command);
}

// Why a finished first run gives no page number to go on from; "" when it gives one.
std::string firstRunFault(const platform::process::ExitStatus& status) {
  if (status.signal != 0) return "it ended abnormally (signal " + std::to_string(status.signal) + ")";
  if (!status.reported) return "it reported no page count (exit status " + std::to_string(status.code) + ")";
  if (status.code < 0) return "it failed (exit code " + std::to_string(status.code) + ")";
  return {};
}

// `mainReportKept`: the first run keeps the main report beside the file for
// the second, so neither part was printed.
std::string firstRunText(const std::string& why, bool mainReportKept) {
  return "The first run of this report, which counts its pages for the addendum, did not finish: " + why +
         (mainReportKept ? ".\r\rThe report was not printed." : ".\r\rThe addendum was not printed.") +
         common::kContactWfdLine;
}

// Starts one run into `child`; a start that fails is said, and the run given
// up with its files.
bool startOrSay(const session::Session& session, const LaunchInput& input, const LaunchServices& services,
                const std::vector<std::string>& arguments, platform::process::Child& child) {
  child = startRun(input, services, arguments);
  if (child.started()) return true;
  ui::showError(CannotPrintText());
  dropCommFile(session, input);
  return false;
}

// The run started last: the launch ends with it.
LaunchResult lastRun(const session::Session& session, const LaunchInput& input, const LaunchServices& services,
                     LaunchResult result, const std::vector<std::string>& arguments, LaunchOutcome outcome) {
  if (!startOrSay(session, input, services, arguments, result.lastRun)) return failed(std::move(result));
  releaseHolds(input);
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
    return lastRun(session, input, services, std::move(result), command.arguments, LaunchOutcome::Started);
  }

  // The first run counts the pages (and keeps the main report of a file or
  // the screen for the second); its last page number comes back whole
  // through the exit-code file. Two prints of one file need no turns: each
  // second run writes its main report and addendum into the file in one
  // step, through the output's own lock.
  const bool kept = keepsMainReport(input.choices);
  const ProcessorCommand first = ProcessorCommandOf(session, input, {false, PageCountMark::FirstRun});
  platform::paths::FileStamp given;
  if (struct stat st; ::stat(commFilePath(session, input).c_str(), &st) == 0) given = platform::paths::FileStamp::of(st);
  result.commands.push_back(first.text);
  platform::process::Child counting;
  if (!startOrSay(session, input, services, first.arguments, counting)) return failed(std::move(result));
  std::function<bool()> pump;
  if (services.waiter) pump = [&services] { return services.waiter->keepWaiting(); };
  const auto status = counting.wait(pump);
  if (!status) {
    // Ended (and waited for) before its files go, so nothing it keeps is left.
    counting.terminate();
    dropAddendumRun(session, input, given);
    ui::showInformation(firstRunText("it was stopped", kept));
    return failed(std::move(result));
  }
  if (const std::string why = firstRunFault(*status); !why.empty()) {
    dropAddendumRun(session, input, given);
    ui::showError(firstRunText(why, kept));
    return failed(std::move(result));
  }
  result.pageCount = status->code;
  const ProcessorCommand second = ProcessorCommandOf(session, input, {false, PageCountMark::SecondRun, status->code});
  result.commands.push_back(second.text);
  if (!startOrSay(session, input, services, second.arguments, result.lastRun)) {
    dropAddendumRun(session, input, given);
    return failed(std::move(result));
  }
  releaseHolds(input);
  result.outcome = LaunchOutcome::AddendumRun;
  return result;
}

}  // namespace

std::string CannotPrintText() {
  return std::string("This VEXO report cannot be printed at this time.") + common::kContactWfdLine;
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
  const bool addendum =
      startsNow && completion.perCentColumns && completion.financialRange && ui::askYesNo(kAddendumQuestion);

  // The processor's runs, now or at their time, take the definition along
  // (a file that stood under its name already is not this run's to remove).
  if (!input.useReportProcessor || input.stackerRun) {
    dropDefinitionClaim(input);
  } else if (!handDefinitionOn(session, input)) {
    dropCommFile(session, input);
    return failed();
  }

  if (input.delayed) {
    // Nothing stands under the report's name before the run runs, nor after a turn-off.
    RemoveUnmadeReportFile(input.choices);
    const ProcessorCommand command = ProcessorCommandOf(session, input, {true});
    LaunchResult result;
    result.commands.push_back(command.text);
    if (input.delayed->launch(command.text)) {
      releaseHolds(input);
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
    releaseHolds(input);
    result.outcome = written ? LaunchOutcome::Stacked : LaunchOutcome::Failed;
    return result;
  }
  // Whatever came of it, the launcher's holds end here: a processor started
  // took them on.
  LaunchResult result = startProcessor(session, input, services, addendum);
  releaseHolds(input);
  return result;
}

}  // namespace vexo::manager
