#include "vexos/manager/run_dispatch.h"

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

// The selected report stored again as the run loaded it, so that what the
// writer derives from the manager's options (the sort type of F06 and X06,
// "omit text between double slashes") follows them; the run takes the report
// so stored. A save of another workstation since the run read the report is
// not written over: the stored report stays theirs, and the run still takes
// its own with this workstation's options. A failure has shown its message;
// the run goes on with the report as it read it (`read`).
std::vector<std::string> writeBackStoredReport(store::ReportSet& set, const store::ReportDefinition& asLoaded,
                                               std::vector<std::string> read) {
  const store::ReportEntry* entry = set.Selected();
  if (!entry) return read;
  std::vector<std::string> run;
  try {
    run = set.RecordsAsSaved(asLoaded);
  } catch (const std::exception&) {
    return read;  // not storable: the save below says why
  }
  set.CurrentReportName = entry->name;
  set.AddingReport = set.CopyingReport = false;
  set.DesignAnnotation = set.ReportAnnotation;
  store::ReportDefinition stored = asLoaded;
  store::SaveConflict conflict = store::SaveConflict::None;
  const store::SaveOutcome saved = set.FieldsToFile(stored, conflict);
  return saved == store::SaveOutcome::Saved || conflict != store::SaveConflict::None ? run : read;
}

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

// The printing choices' answer, noted as it passes.
class ChoicesNoted : public printing::PrintChoicesSource {
 public:
  explicit ChoicesNoted(printing::PrintChoicesSource& dialog) : m_dialog(dialog) {}
  const std::optional<printing::PrintChoices>& answer() const { return m_answer; }
  void GetPrinterInfo(int mode, int reportClass, printing::PrintChoices& choices) override {
    m_dialog.GetPrinterInfo(mode, reportClass, choices);
    m_answer = choices;
  }

 private:
  printing::PrintChoicesSource& m_dialog;
  std::optional<printing::PrintChoices> m_answer;
};

// The preparation of the run and its launch; nothing when no launch was
// made (the report cannot be loaded, a check stopped it, the preparation
// was cancelled), the user told why.
std::optional<LaunchResult> prepareAndLaunch(RunDispatchServices& dispatch, ReportManager& m, const RunRequest& request,
                                             const std::string& legacyProgram) {
  const session::Session& session = m.session();
  const ReportFamily family = m.family();
  const bool stacked = request.kind == RunKind::AddToStack;
  const bool legacy = request.kind == RunKind::LegacyPrint;
  const std::optional<LoadedReport> report = loadReport(m, request);
  if (!report) return std::nullopt;
  // The report is read once: the definition as read goes with the run, which
  // prints it whatever is saved meanwhile.
  store::ReportSet* loadedFrom =
      request.kind == RunKind::OtherWorkstationPrint ? m.transfer().OtherSet() : &m.reportSet();
  std::vector<std::string> definition = loadedFrom ? loadedFrom->LoadedDefinitionRecords() : std::vector<std::string>{};
  const store::ReportDefinition asLoaded = m.definition();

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
  designer::RunPreparer preparer(context, *dispatch.header, *dispatch.choices, *dispatch.state, *dispatch.clock);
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
  // A fee transaction text field takes the manager's current "omit text
  // between double slashes" choice with it, into the stored report and the run.
  if (shown && checked.feeTransactionField && writesBack(request.kind))
    definition = writeBackStoredReport(m.reportSet(), asLoaded, std::move(definition));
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
  input.definition = std::move(definition);

  LaunchServices services = dispatch.launch;
  services.legacyProgram = legacyProgram;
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
  // The printing choices of this run are noted as they are answered: a run
  // that did not happen (a check stopped it, the launch failed before the
  // processor ran) leaves no empty report file the choices made. A
  // processor that ran has put its report in the file's place, or removed
  // the file itself.
  ChoicesNoted choices(*m_services.choices);
  RunDispatchServices services = m_services;
  services.choices = &choices;
  std::optional<LaunchResult> result = prepareAndLaunch(services, m, request, legacyProgram);
  if ((!result || result->outcome == LaunchOutcome::Failed) && choices.answer())
    RemoveUnmadeReportFile(*choices.answer());
  if (result && m_services.launched) m_services.launched(*result);
}

}  // namespace vexo::manager
