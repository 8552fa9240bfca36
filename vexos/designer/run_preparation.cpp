#include "vexos/designer/run_preparation.h"

#include <sys/stat.h>

#include <stdexcept>

#include "common/constants.h"
#include "common/delphi_format.h"
#include "common/run_files/kept_main_report.h"
#include "common/run_files/left_run_files.h"
#include "common/run_files/prepared_definition.h"
#include "common/run_files/run_folder.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "vexos/designer/run_line.h"
#include "vexos/printing/output_files.h"
#include "vexos/printing/output_names.h"
#include "vexos/printing/report_kind.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using store::ReportFamily;

constexpr char kMailLabelsMarker[] = "\xFE\xFD\xFE\xFD";
constexpr char kAnnotationMark[] = "!@#";

// "VCAB12" of ".../VCAB12.txt".
std::string stemOf(const std::string& commPath) {
  const std::string name = platform::paths::fileName(commPath);
  return name.substr(0, name.rfind('.'));
}

// The main report a print of this name keeps for its second run stands.
bool keptMainReportStands(const std::string& dataFolder, const std::string& commPath) {
  try {
    const common::KeptMainReportPlace place = common::KeptMainReportFor(dataFolder, commPath);
    struct stat st;
    return ::lstat(place.report.c_str(), &st) == 0 || ::lstat(place.seal.c_str(), &st) == 0;
  } catch (const std::runtime_error&) {
    return false;  // no private folder: nothing is kept in it
  }
}

// Some used slot before the first empty one lies on line 2 or 3.
bool multiLineLayout(const store::ReportDefinition& definition) {
  for (const store::TFld& slot : definition.ReportFields) {
    if (!slot.inUse()) break;
    if (slot.Line > 1) return true;
  }
  return false;
}

}  // namespace

RunPreparationContext RunPreparationContext::FromSession(const session::Session& session) {
  RunPreparationContext context;
  context.dataFolder = session.startup.dataFolder;
  context.wsid = session.startup.workstationId;
  context.workingDate = session.workingDate.fileDate;
  context.useBillingEmployee = session.startup.useBillingEmployee;
  const session::CommandLine& line = session.commandLine;
  context.mainMenuExecution = line.form == session::StartForm::MainMenuExecution;
  if (line.form == session::StartForm::Stacker && session.stacker) {
    context.stackModify = session.stacker->action == store::StackAction::Modify;
    context.stackerExecute = session.stacker->action == store::StackAction::Execute;
    if (context.stackerExecute) context.stackerRunLine = line.argument3;
  }
  return context;
}

std::string CommFileHead(const std::string& reportName, ReportFamily family, bool byBillingEmployee,
                         const std::string& headerComment, const std::string& annotation) {
  std::string title = family == ReportFamily::RevenueAllocation
                          ? common::padRight(reportName, 17) + (byBillingEmployee ? "B" : "A")
                          : common::padRight(reportName, 14);
  for (char& c : title)
    if (static_cast<unsigned char>(c) > 128) c = ' ';
  std::string comment = headerComment;
  if (!store::IsBlank(annotation)) {
    comment += kAnnotationMark;
    for (char c : annotation) {
      if (c == '\n') comment += '`';
      else if (c != '\r') comment += c;
    }
  }
  return title + "\r\n" + comment + "\r\n";
}

RunPreparer::RunPreparer(RunPreparationContext context, HeaderCommentSource& header,
                         printing::PrintChoicesSource& choices, RunProgramState& state, printing::NameClock& clock)
    : m_context(std::move(context)), m_header(header), m_choicesSource(choices), m_state(state), m_clock(clock) {}

RunPreparation RunPreparer::hook(std::optional<PreparedRun>& out) {
  return [this, &out](DesignModel& model) { out = PrepareRun(model); };
}

std::optional<PreparedRun> RunPreparer::fail(DesignModel& model) {
  model.flags().PrintCancelled = true;
  model.flags().DesignPrintMode = false;
  return std::nullopt;
}

std::optional<PreparedRun> RunPreparer::PrepareRun(DesignModel& model) {
  DesignFlags& flags = model.flags();
  flags.PrintCancelled = false;
  flags.DesignPrintMode = model.request().use == DesignUse::Print;
  printing::PrintChoices& choices = m_state.choices;

  // The header comment.
  std::string headerComment;
  if (flags.DesignMailLabels) {
    headerComment = kMailLabelsMarker;
  } else if (!m_state.suppressHeaderPrompt) {
    const bool stackEntry = flags.StackerRun && m_context.stackModify;
    const HeaderCommentAnswer answer = m_header.ask(stackEntry ? m_context.storedHeaderComment : "");
    headerComment = answer.comment;
    m_state.suppressHeaderPrompt = answer.dontAsk;
    if (answer.printCancelled) flags.PrintCancelled = true;
  }
  if (flags.PrintCancelled || m_state.mainMenuRunDone) return fail(model);
  if (m_context.mainMenuExecution) m_state.mainMenuRunDone = true;

  const ReportFamily family = model.family();
  const std::string kindCode = printing::ReportKindCode(family);
  const int reportClass = printing::ReportClassOf(family);
  if (!(flags.StackerRun && m_context.stackModify)) choices.DestinationCode = printing::kNoOutput;
  choices.TimeName.clear();
  choices.MultiLineLayout = multiLineLayout(model.definition());

  // The output.
  std::string runLine;
  if (flags.StackerRun) {
    m_choicesSource.GetPrinterInfo(2, reportClass, choices);
  } else if (m_context.stackerExecute) {
    runLine = m_context.stackerRunLine + " ";
    choices.TimeName = runLine.size() >= 12 ? runLine.substr(8, 4) : std::string();
  } else {
    m_choicesSource.GetPrinterInfo(0, reportClass, choices);
  }
  const std::string setId = flags.OtherWorkstationRun ? m_context.otherWorkstationId : m_context.wsid;
  if (runLine.empty()) {
    if (choices.DestinationCode == printing::kNoOutput) {
      if (flags.StackerRun) m_state.endProgram = true;
      return fail(model);
    }
    RunLineParts parts{m_context.workingDate, kindCode, setId, m_context.dataFolder, ""};
    if (choices.DestinationCode == printing::kFileOrScreen && choices.ScreenOutput) {
      if (!screenFile(reportClass, setId)) {
        platform::ui::showError(std::string("Unable to print this report to screen at this time.\r") +
                                common::kContactWfdText);
        return fail(model);
      }
      parts.screenName = printing::ScreenName(kindCode, choices.TimeName, setId);
      choices.PrintFileName = parts.screenName;
    }
    const auto columns = RunLineColumns(choices, parts);
    if (!columns) return fail(model);
    runLine = *columns;
  }

  // The Communication file, under a name no other run holds.
  PreparedRun run;
  const std::string head = CommFileHead(model.request().reportName, family, m_context.useBillingEmployee,
                                        headerComment, model.request().annotation);
  // Where the processor looks for it: the data folder, or for a server
  // office a local folder.
  std::string runFolder;
  try {
    runFolder = common::RunFolder(m_context.dataFolder);
  } catch (const std::runtime_error& e) {
    platform::ui::showError("Unable to write the Communication file of this report.\r\r" + std::string(e.what()));
    return fail(model);
  }
  // The name is the run's only while none of its files stand (a run whose
  // Communication file its processor freed may still have its work files);
  // its prepared definition is claimed first, held, as the sign that the
  // files of this name are the program's (common/run_files/left_run_files.h).
  const printing::ClaimedFile comm = printing::ClaimTimeNamedFile(
      runFolder, [&](const std::string& timeName) { return kindCode + timeName + ".txt"; }, head, m_clock, {},
      [&](const std::string& path) { return common::RunStemInUse(runFolder, stemOf(path)) || keptMainReportStands(m_context.dataFolder, path); },
      [](const std::string& path, platform::paths::InUseLock& hold, std::string& error) {
        return common::ClaimPreparedDefinition(path, hold, error);
      });
  if (!comm.claimed) {
    platform::ui::showError("Unable to write the Communication file of this report.\r\r" + comm.error);
    return fail(model);
  }
  run.commHold = comm.hold;
  run.definitionHold = comm.firstHold;
  run.commFileName = platform::paths::fileName(comm.path);
  run.reportName = head.substr(0, head.find('\r'));
  run.fieldSpecs = FieldSpecs(model.definition(), family);
  run.runLine = runLine + run.commFileName;
  if (!flags.StackerRun) run.runLine = RunLineAsSent(run.runLine);
  return run;
}

// The screen file the printing choices claimed for this run, or a new one
// named with the set the run line carries (columns 7-14 name the file). The
// kind code is the report class's, as the printing choices name the file: a
// case manager report, whose family has none, claims "VC" + time name + set,
// which the clean-up of temporary files knows.
bool RunPreparer::screenFile(int reportClass, const std::string& setId) {
  const std::string kindCode = printing::ReportKindCodeOfClass(reportClass);
  printing::PrintChoices& choices = m_state.choices;
  if (!choices.TimeName.empty()) {
    try {
      const std::string folder = common::RunFolder(m_context.dataFolder);
      if (platform::paths::exists(platform::paths::join(folder, printing::ScreenName(kindCode, choices.TimeName, setId))))
        return true;
    } catch (const std::runtime_error&) {
      // DoViewer says why no screen file can be made.
    }
  }
  return printing::DoViewer(choices, {m_context.dataFolder, kindCode, setId,
                                      choices.DialogMode > 1 || choices.StackEntryMode},
                            m_clock);
}

}  // namespace vexo::designer
