#include "vexos/manager/run_dispatch.h"

#include <chrono>
#include <cstdlib>

#include "common/constants.h"
#include "platform/ui/ui.h"
#include "vexos/casemanager/run_case_manager_report.h"
#include "vexos/designer/case_manager_description.h"
#include "vexos/designer/design_model.h"
#include "vexos/designer/text_measure.h"
#include "vexos/manager/delayed_run_files.h"
#include "vexos/manager/run_checks.h"
#include "vexos/store/record_text.h"

namespace vexo::manager {
namespace {

namespace ui = platform::ui;
using store::ReportFamily;

bool isPrint(RunKind kind) { return kind != RunKind::AddToStack; }

// The report a run is for, loaded for the run.
struct LoadedReport {
  std::string name;  // trimmed entry name
  int transactionType = -1;
};

std::optional<LoadedReport> loadReport(ReportManager& m, const RunRequest& request) {
  store::ReportDefinition& definition = m.definition();
  definition = store::ReportDefinition{};
  if (request.kind == RunKind::OtherWorkstationPrint) {
    store::WorkstationTransfer& transfer = m.transfer();
    if (!transfer.SelectedOther()) {
      ui::showInformation("No report name selected");
      return std::nullopt;
    }
    if (transfer.PrintOtherReport(definition, m.dispatchFlags(), m.session().rights) != store::LoadOutcome::Loaded)
      return std::nullopt;
    m.SetCaption(transfer.SelectedOtherName());
    return LoadedReport{store::Trim(transfer.SelectedOtherName()), transfer.SelectedOtherType()};
  }
  store::ReportSet& set = m.reportSet();
  if (!set.Selected()) {
    ui::showInformation("No report name selected");
    return std::nullopt;
  }
  store::LoadOptions options;
  options.ForRun = true;
  const store::LoadOutcome loaded = set.FileToFields(definition, set.SelectedIndex(), options);
  // A report renamed or deleted elsewhere since the list was read goes from the list.
  if (loaded == store::LoadOutcome::NotFound) m.Rebuild();
  if (loaded != store::LoadOutcome::Loaded) return std::nullopt;
  m.SetCaption();
  return LoadedReport{store::Trim(set.CurrentReportName), set.TransactionType};
}

// The runs of a report of this workstation's own set; another workstation's
// report is only read, and Add to Stack runs nothing.
bool writesBack(RunKind kind) {
  return kind != RunKind::OtherWorkstationPrint && kind != RunKind::AddToStack;
}

// The selected report stored again as it stands, so that what the writer
// derives from the manager's options (the sort type of F06 and X06) follows
// them. The definition is read afresh: the one loaded for the run carries
// what the run adds to it. A failure has shown its message; the run goes
// on with the report as it was stored. The stamp of the report the run was
// prepared from (`prepared`) becomes the stamp of what was stored, when it
// was stored from that report; a report another process saved meanwhile
// keeps `prepared`, which the processor finds changed.
std::string writeBackStoredReport(store::ReportSet& set, const std::string& prepared) {
  const store::ReportEntry* entry = set.Selected();
  store::ReportDefinition stored;
  if (!entry || set.FileToFields(stored, set.SelectedIndex(), store::LoadOptions{}) != store::LoadOutcome::Loaded)
    return prepared;
  if (set.LoadedDefinitionStamp() != prepared) return prepared;
  set.CurrentReportName = entry->name;
  set.AddingReport = set.CopyingReport = false;
  set.DesignAnnotation = set.ReportAnnotation;
  if (set.FieldsToFile(stored) != store::SaveOutcome::Saved) return prepared;
  return set.LoadedDefinitionStamp();
}

// The header comment and printing choices dialogs, asked once for a run:
// a run prepared again takes the answers they gave.
class HeaderCommentOnce : public designer::HeaderCommentSource {
 public:
  explicit HeaderCommentOnce(designer::HeaderCommentSource& dialog) : m_dialog(dialog) {}
  designer::HeaderCommentAnswer ask(const std::string& preset) override {
    if (!m_answer) m_answer = m_dialog.ask(preset);
    return *m_answer;
  }

 private:
  designer::HeaderCommentSource& m_dialog;
  std::optional<designer::HeaderCommentAnswer> m_answer;
};

class PrintChoicesOnce : public printing::PrintChoicesSource {
 public:
  explicit PrintChoicesOnce(printing::PrintChoicesSource& dialog) : m_dialog(dialog) {}
  const std::optional<printing::PrintChoices>& answer() const { return m_answer; }
  void GetPrinterInfo(int mode, int reportClass, printing::PrintChoices& choices) override {
    if (m_answer) {
      choices = *m_answer;
      return;
    }
    m_dialog.GetPrinterInfo(mode, reportClass, choices);
    m_answer = choices;
  }

 private:
  printing::PrintChoicesSource& m_dialog;
  std::optional<printing::PrintChoices> m_answer;
};

// How long a run prepared again keeps the saves of other workstations
// waiting at most: well within the time a writer waits without a word
// before it asks whether to wait on. Tests of a loaded machine, where the
// processor may take longer than that to start, lengthen it
// (VEXO_TEST_SAVES_HELD_SECONDS, whole seconds up to a minute).
std::chrono::milliseconds savesHeldAtMost() {
  constexpr std::chrono::milliseconds kDefault{2000};
  const char* text = std::getenv("VEXO_TEST_SAVES_HELD_SECONDS");
  if (text == nullptr || *text == '\0') return kDefault;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  if (*end != '\0' || seconds <= 0 || seconds > 60) return kDefault;
  return std::chrono::seconds(seconds);
}

// While a run given back is prepared again, other workstations' saves of its
// report set wait, from before the report is read until the processor has
// taken the run (or has given it back again, or has ended): what the
// launcher prepares from is then what the processor reads. They go on at
// the latest after savesHeldAtMost(), and before any message is shown, so
// that neither a slow start nor a question keeps them waiting long.
class SavesHeld : public LaunchWaiter, public platform::ui::Ui {
 public:
  SavesHeld(const store::ReportSet& set, LaunchWaiter* next)
      : m_hold(set),
        m_next(next),
        m_shown(ui::current()),
        m_since(std::chrono::steady_clock::now()),
        m_atMost(savesHeldAtMost()) {}
  bool holding() const { return m_hold.held(); }
  bool keepWaiting() override {
    letGoWhenLong();
    return !m_next || m_next->keepWaiting();
  }
  bool keepWaitingForTake(std::chrono::milliseconds waited) override {
    letGoWhenLong();
    return !m_next || m_next->keepWaitingForTake(waited);
  }

 protected:
  ui::Answer show(ui::Kind kind, const std::string& text, ui::Buttons buttons) override {
    m_hold.release();
    return m_shown.message(kind, text, buttons);
  }
  void showProgress(const std::string& text) override { m_shown.progress(text); }

 private:
  void letGoWhenLong() {
    if (std::chrono::steady_clock::now() - m_since >= m_atMost) m_hold.release();
  }

  store::WritersHeld m_hold;
  LaunchWaiter* m_next;
  ui::Ui& m_shown;
  std::chrono::steady_clock::time_point m_since;
  std::chrono::milliseconds m_atMost;
};

char outputKindOf(const printing::PrintChoices& choices) {
  return choices.OutputFormat.empty() ? 'N' : choices.OutputFormat[0];
}

}  // namespace

casemanager::CaseManagerPrintChoices CaseManagerChoicesOf(const printing::PrintChoices& choices,
                                                          const std::string& emailAddress) {
  using casemanager::Destination;
  casemanager::CaseManagerPrintChoices made;
  if (choices.DestinationCode == printing::kPrinterOrPdf)
    made.destination = choices.PdfRequested ? Destination::Pdf : Destination::Printer;
  else if (choices.OutputFormat == "D")
    made.destination = Destination::DataFile;
  else if (choices.ScreenOutput)
    made.destination = Destination::Screen;
  else
    made.destination = Destination::TextFile;
  made.printerName = choices.PrinterName;
  made.printFile = choices.PrintFile;
  made.printFileFolder = choices.PrintFileFolder;
  made.timeName = choices.TimeName;
  made.portrait = choices.PrintSize.empty() || choices.PrintSize == "R";
  made.pageLength = choices.PageLen;
  made.emailRequested = choices.EmailRequested;
  made.emailAddress = emailAddress;
  // The printing choices have already asked about an existing file: it is
  // replaced when the user said so, else appended to.
  made.append = !choices.ReplaceExisting;
  return made;
}

namespace {

// What lasts from one preparation of a run to the next.
struct Preparation {
  std::string legacyProgram;
  HeaderCommentOnce header;
  PrintChoicesOnce choices;
  std::optional<bool> addendumAnswer;  // the answer the launch was given
  std::string reportName;              // as the last preparation loaded it
  bool holdSaves = false;              // the run is prepared again: other saves wait (SavesHeld)
};

// One preparation of the run and its launch; nothing when no launch was
// made (the report cannot be loaded, a check stopped it, the preparation
// was cancelled), the user told why.
std::optional<LaunchResult> prepareAndLaunch(RunDispatchServices& dispatch, ReportManager& m, const RunRequest& request,
                                             Preparation& preparation) {
  const session::Session& session = m.session();
  const ReportFamily family = m.family();
  const bool stacked = request.kind == RunKind::AddToStack;
  const bool legacy = request.kind == RunKind::LegacyPrint;
  store::ReportSet* loadedFrom =
      request.kind == RunKind::OtherWorkstationPrint ? m.transfer().OtherSet() : &m.reportSet();
  std::optional<SavesHeld> held;
  std::optional<ui::ScopedUi> saying;
  if (preparation.holdSaves && loadedFrom) {
    held.emplace(*loadedFrom, dispatch.launch.waiter);
    saying.emplace(*held);
  }
  const std::optional<LoadedReport> report = loadReport(m, request);
  if (!report) return std::nullopt;
  preparation.reportName = report->name;
  // The definition as it was read: the processor reads it again and gives
  // the run back when it finds another.
  std::string stamp = loadedFrom ? loadedFrom->LoadedDefinitionStamp() : std::string();

  // The checks of a print (the case manager engine is no legacy engine).
  RunCheckRequest check;
  check.family = family;
  check.print = isPrint(request.kind);
  check.mailLabels = request.kind == RunKind::MailLabels;
  check.useReportProcessor = !legacy;
  check.uniqueCaseSuffix = session.systemOptions.uniqueCaseSuffix;
  const RunCheckResult checked = CheckRun(m.definition(), check);
  if (!checked.proceed) return std::nullopt;

  // The designer in print mode prepares the run without a window.
  designer::DesignRequest design;
  design.family = family;
  design.transactionType = report->transactionType;
  design.reportName = report->name;
  design.annotation = store::Trim(m.annotation());
  design.caseManagerTemplateId = m.reportSet().CaseManagerTemplateId;
  design.use = stacked ? designer::DesignUse::Stacker : designer::DesignUse::Print;
  design.mailLabels = check.mailLabels;
  design.otherWorkstationRun = m.dispatchFlags().OtherWorkstationRun;
  designer::RunPreparationContext context = designer::RunPreparationContext::FromSession(session);
  context.otherWorkstationId = m.dispatchFlags().OtherWorkstationId;
  designer::RunPreparer preparer(context, preparation.header, preparation.choices, *dispatch.state,
                                 *dispatch.clock);
  std::optional<designer::PreparedRun> prepared;
  const designer::FontTextMeasure measure;
  designer::DesignModel model(design, designer::DesignEnvironment::FromSession(session), m.definition(), measure);
  designer::CaseManagerCatalogueLoader caseManager;
  if (family == ReportFamily::CaseManager)
    caseManager = designer::CaseManagerDescriptionLoader(session.startup.caseManagerFolder);
  const bool shown = model.show(caseManager, preparer.hook(prepared)) == designer::LoadResult::Shown;
  // A stacker call whose printing choices were cancelled ends, as does Add to Stack.
  if (dispatch.state->endProgram || stacked) m.EndAfterRun();
  if (dispatch.state->suppressHeaderPrompt) m.SuppressHeaderPrompt();  // "Don't bother me"
  // The run reads the stored report: a fee transaction text field takes the
  // manager's current "omit text between double slashes" choice with it.
  // While other saves wait, so does this one: the run prepared again prints
  // the report as another workstation saved it last.
  if (shown && checked.feeTransactionField && writesBack(request.kind) && !(held && held->holding()))
    stamp = writeBackStoredReport(m.reportSet(), stamp);
  const designer::DesignFlags& flags = model.flags();
  if (!shown || !prepared || flags.PrintCancelled || !(flags.DesignPrintMode || flags.StackerRun))
    return std::nullopt;

  LaunchInput input;
  input.family = family;
  input.prepared = *prepared;
  input.reportNumber = model.definition().LoadedReportNumber;
  input.fieldEntries = model.definition().PrintFieldList;
  input.reportType = report->transactionType;
  input.choices = dispatch.state->choices;
  input.useReportProcessor = !legacy;
  input.legacyInterrupt = legacy && m.takeTamrixInterrupt();
  input.delayed = request.delayed;
  input.stackerRun = stacked;
  input.definitionStamp = stamp;
  input.addendumAnswer = preparation.addendumAnswer;

  LaunchServices services = dispatch.launch;
  services.legacyProgram = preparation.legacyProgram;
  if (held) services.waiter = &*held;
  if (!services.runCaseManager) {
    const store::ReportDefinition loaded = m.definition();
    const std::string templateId = m.reportSet().CaseManagerTemplateId;
    services.runCaseManager = [&session, loaded, report, templateId](const printing::PrintChoices& choices) {
      casemanager::CaseManagerRun run{session, loaded, report->name, templateId,
                                      CaseManagerChoicesOf(choices, session.commandLine.argument4)};
      return casemanager::RunCaseManagerReport(run) == casemanager::CaseManagerOutcome::Delivered;
    };
  }
  services.writeStackEntry = [&m, family, report, &dispatch](const designer::PreparedRun& run,
                                                             const printing::PrintChoices& choices) {
    store::StackedRun stackedRun;
    stackedRun.family = family;
    stackedRun.outputKind = outputKindOf(choices);
    stackedRun.runLine = run.runLine;
    stackedRun.reportName = report->name;
    stackedRun.pdfOutput = choices.PdfRequested;
    stackedRun.pdfPath = choices.PrintFile;
    stackedRun.emailed = choices.EmailRequested;
    return store::WriteModifyStackRecord(m.files(), *m.session().stacker, stackedRun, dispatch.chooseRecipient);
  };
  return LaunchVEXO2(session, input, services);
}

}  // namespace

void RunDispatcher::Join(ReportManager& manager) {
  manager.setRunDispatch([this](ReportManager& m, const RunRequest& request) { Dispatch(m, request); });
}

std::string ChangedWhilePreparedText(const std::string& reportName, int preparations) {
  return "The report " + store::TrimRight(reportName) + " was changed by another workstation each time this run "
         "was prepared from it (" + std::to_string(preparations) + " times): it was not printed.\r\rPlease print "
         "it again.";
}

void RunDispatcher::Dispatch(ReportManager& m, const RunRequest& request) {
  const session::Session& session = m.session();
  const bool stacked = request.kind == RunKind::AddToStack;
  if (!m_services.header || !m_services.choices || !m_services.clock || !m_services.state)
    throw std::logic_error("the run dispatch has no run preparation");

  // Legacy Print without its engine says so before anything is asked or made.
  const bool legacy = request.kind == RunKind::LegacyPrint;
  const std::string legacyProgram =
      m.config().registry().readString(common::kHostKey, kLegacyEngineValue).value_or(std::string());
  if (legacy) {
    if (const auto missing = LegacyEngineMissing(legacyProgram)) {
      ui::showError(*missing);
      return;
    }
  }

  // Add to Stack asks first, unless the manager pressed it itself; a stack
  // file that cannot take the entry is said before anything is asked, and
  // ends the stacker's call as a stored entry does.
  if (stacked) {
    if (!session.stacker) return;
    if (!store::CheckStackFile(m.files(), *session.stacker)) {
      m.EndAfterRun();
      return;
    }
    if (!request.byManager && !store::ConfirmStackAdd(*session.stacker, m.selectedName())) return;
  }

  // The header prompt follows the program's one flag, which the menu item
  // may have changed since the last print.
  m_services.state->suppressHeaderPrompt = session.startup.suppressHeaderPrompt;
  // A run the processor gives back (another workstation saved the report
  // after it was read for the run) is prepared again from the report as it
  // stands, as the first preparation ran, with the answers given then.
  const designer::RunProgramState before = *m_services.state;
  Preparation preparation{legacyProgram, HeaderCommentOnce(*m_services.header),
                          PrintChoicesOnce(*m_services.choices), std::nullopt, {}};
  for (int prepared = 1;; ++prepared) {
    if (prepared > 1) *m_services.state = before;
    std::optional<LaunchResult> result = prepareAndLaunch(m_services, m, request, preparation);
    const bool handedBack = result && result->outcome == LaunchOutcome::HandedBack;
    if (handedBack && prepared < kPreparationsAtMost) {
      preparation.addendumAnswer = result->addendumAnswer;
      preparation.holdSaves = true;
      continue;
    }
    if (handedBack) {
      ui::showError(ChangedWhilePreparedText(preparation.reportName, prepared));
      result->outcome = LaunchOutcome::Failed;
    }
    // A run that did not happen (a check stopped it, the launch failed
    // before the processor ran, a run given back was not run again) leaves
    // no empty report file behind. A processor that ran has put its report
    // in the file's place, or removed the file itself.
    if ((!result || result->outcome == LaunchOutcome::Failed) && preparation.choices.answer())
      RemoveUnmadeReportFile(*preparation.choices.answer());
    if (result && m_services.launched) m_services.launched(*result);
    return;
  }
}

}  // namespace vexo::manager
