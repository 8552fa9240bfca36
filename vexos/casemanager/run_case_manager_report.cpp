/*
 * Runs a case manager report from the manager: it checks the template id, loads the definition and
 * the template's description files through a DesignModel, plans the layout, opens the files
 * through RecordPass and feeds each record the pass yields into ReportPages. Services the caller
 * left empty get defaults. An exception during the pass abandons the pages, and only a plain
 * std::exception is also shown to the user here. The record-file slots are closed on every path
 * that reaches the end of the pass, and only a delivered run goes on to the viewer, the PDF
 * display, the emailer and the closing message.
 */
#include "vexos/casemanager/run_case_manager_report.h"

#include "common/constants.h"
#include "common/report_file_encoding.h"
#include "common/run_files/run_folder.h"
#include "platform/com/activation.h"
#include "platform/com/error_info.h"
#include "platform/paths/paths.h"
#include "platform/printer/qt_printer_device.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "vexos/casemanager/record_pass.h"
#include "vexos/casemanager/report_delivery.h"
#include "vexos/casemanager/report_pages.h"
#include "vexos/designer/case_manager_description.h"
#include "vexos/designer/design_model.h"
#include "vexos/store/record_text.h"

namespace vexo::casemanager {
namespace {

// The detail of the failure is appended after the two carriage returns.
constexpr const char* kRunFailure =
    "Unable to process your VEXO Report at this time.  The following error was encountered:\r\r";

// The services are taken by value and only their empty members are filled; pump and files stay as
// given, and a null files means the run uses a table of its own.
CaseManagerServices withDefaults(CaseManagerServices services) {
  if (!services.makePrinter)
    services.makePrinter = [] { return std::make_unique<platform::printer::QtPrinterDevice>(); };
  if (!services.createPdfDocument) {
    services.createPdfDocument = [] {
      PdfDocumentPtr document;
      platform::com::checkResult(
          platform::com::createInstance(vellum::CLSID_PDFDocument, vellum::IID_IPDFDocument, document.put()));
      return document;
    };
  }
  if (!services.today) services.today = [] { return common::Date::today(); };
  if (!services.showPdf) services.showPdf = ShowPdf;
  if (!services.readHostValue) {
    services.readHostValue = [](const std::string& name) {
      // A missing host value reads as an empty string.
      return platform::registry::Registry::openDefault().readString(common::kHostKey, name).value_or(std::string());
    };
  }
  return services;
}

// The file a text-mode run writes: the print file, or the screen file.
std::string textFileOf(const CaseManagerRun& run) {
  const CaseManagerPrintChoices& c = run.choices;
  // For the screen, an empty folder becomes the run folder. A run folder that cannot be found, or
  // a blank time name, gives an empty path, which the run then rejects as no file chosen.
  if (c.destination == Destination::Screen) {
    std::string folder = c.printFileFolder;
    try {
      if (folder.empty()) folder = common::RunFolder(run.session.startup.dataFolder);
    } catch (const std::runtime_error&) {
      return {};
    }
    // The printing choices name the screen file by their time name.
    if (store::Trim(c.timeName).empty()) return {};
    return CaseManagerScreenFile(folder, store::Trim(c.timeName), run.session.startup.workstationId);
  }
  // Other destinations use the print file as chosen; printer output does not read it.
  return c.printFile;
}

// The report as the designer shows it: its template's fields in the
// catalogue, each slot matched with its entry, the layout's column widths.
struct ShownReport {
  // Declared before model, which is built with a reference to it, so it is built first and
  // destroyed last.
  designer::FontTextMeasure measure;
  std::unique_ptr<designer::DesignModel> model;
  designer::CaseManagerDescription description;
};

bool showReport(const CaseManagerRun& run, ShownReport& shown) {
  designer::DesignRequest request;
  request.family = store::ReportFamily::CaseManager;
  request.reportName = store::Trim(run.reportName);
  request.caseManagerTemplateId = run.templateId;
  request.use = designer::DesignUse::Print;
  shown.model = std::make_unique<designer::DesignModel>(
      request, designer::DesignEnvironment::FromSession(run.session), run.definition, shown.measure);
  const auto loader = designer::CaseManagerDescriptionLoader(run.session.startup.caseManagerFolder, &shown.description);
  // Success needs both a shown model and the main description file read; no message is shown here.
  return shown.model->show(loader) == designer::LoadResult::Shown && shown.description.mainFileRead;
}

// Every slot the run may have opened: product, sort, data and secondary
// files. A slot that will not close is freed all the same.
void CloseEngineSlots(store::ManagerFileTable& table) {
  // Exceptions are swallowed so that a failing slot does not stop the later ones from closing.
  auto close = [&table](int slot) {
    try {
      if (table.BtrIsOpen(slot)) table.BtrCloseFile(slot);
    } catch (const std::exception&) {
    }
  };
  for (int slot = kClientSlot; slot <= kCaseAddressSlot; ++slot) close(slot);
  close(kStatementSlot);
  close(kSortFileSlot);
  // The template data slot and the slots of its secondary files above it.
  for (int slot = kTemplateDataSlot; slot <= kTemplateDataSlot + designer::kMaxSecondaryFiles; ++slot) close(slot);
}

}  // namespace

std::string CaseManagerScreenFile(const std::string& folder, const std::string& timeName, const std::string& wsid) {
  // Example: time name "1230" and workstation "07" give "VM123007.97" in the folder.
  return platform::paths::join(folder, "VM" + timeName + wsid + ".97");
}

CaseManagerOutcome RunCaseManagerReport(const CaseManagerRun& run, const CaseManagerServices& given) {
  // A blank template id is rejected before anything is loaded.
  if (store::Trim(run.templateId).empty()) {
    platform::ui::showError(std::string(kRunFailure) + "The report names no case manager template.");
    return CaseManagerOutcome::Failed;
  }
  ShownReport shown;
  if (!showReport(run, shown)) return CaseManagerOutcome::Failed;
  const CaseManagerServices services = withDefaults(given);
  const session::Session& session = run.session;

  CaseManagerReport report;
  report.definition = shown.model->definition();
  // The catalogue points into shown.model, which lives until this function returns.
  report.catalogue = &shown.model->catalogue();
  report.description = shown.description;
  report.columnWidths = shown.model->columnWidths();
  report.lineWidth = shown.model->reportWidth();
  report.title = store::Trim(run.reportName);

  store::ManagerFileTable own;
  // The caller's table when one is given, otherwise the local one.
  store::ManagerFileTable& table = services.files ? *services.files : own;
  ProductFiles files(table, session.startup.dataFolder, session.format);
  std::unique_ptr<platform::printer::PrinterDevice> printer;
  std::unique_ptr<ReportPages> pages;
  const std::string textFile = textFileOf(run);
  const CaseManagerPrintChoices& choices = run.choices;
  CaseManagerOutcome outcome = CaseManagerOutcome::Failed;
  int printed = 0;
  try {
    files.CloseProductFiles();
    // PlanReport also fills the product files' field locations and range table used by the pass.
    const ReportLayout layout = PlanReport(report, files, session.format);
    RecordPass pass(report, layout, files,
                    RunFolders{session.startup.dataFolder, session.startup.caseManagerFolder,
                               session.startup.workstationId},
                    session.format);
    pass.openFiles();
    files.dateFlag = layout.useSortFile;
    // PDF output needs a printer too, for its page.
    if (choices.destination == Destination::Printer || choices.destination == Destination::Pdf)
      printer = services.makePrinter();
    if (choices.destination != Destination::Printer && choices.destination != Destination::Pdf && textFile.empty())
      throw std::runtime_error("No file was chosen for the report's output.");
    // The screen file goes to the desktop's viewer; a text or data file keeps
    // the office's encoding.
    const bool onPages = choices.destination == Destination::Printer || choices.destination == Destination::Pdf;
    // Printer and PDF output always use Windows-1252; text and data files get an encoding from the
    // host value, which differs for the screen.
    const platform::text::TextEncoding encoding =
        onPages ? platform::text::TextEncoding::Windows1252
                : common::ReportFileEncoding(choices.destination == Destination::Screen,
                                             store::Trim(services.readHostValue(common::kTextFileEncodingValue)));
    // Nothing is opened yet: ReportPages starts its output on the first record.
    pages = std::make_unique<ReportPages>(report, layout, choices, PageDevices{printer.get(), services.createPdfDocument},
                                          common::DateToStr(services.today(), session.format), textFile, encoding);
    printed = pass.run([&](const CellGrid& cells) { pages->printRecord(cells); });
    // With no record, pages->end is not called and no output file was opened.
    if (printed == 0) {
      platform::ui::showInformation(common::kNoDataText);
      outcome = CaseManagerOutcome::NoData;
    } else {
      // The print file doubles as the PDF path; end uses it only when a PDF document was made.
      pages->end(choices.printFile);
      outcome = CaseManagerOutcome::Delivered;
    }
  } catch (const RunStopped&) {
    if (pages) pages->abandon(choices.printFile);
  } catch (const ReportedFailure&) {
    if (pages) pages->abandon(choices.printFile);
  } catch (const std::exception& e) {
    if (pages) pages->abandon(choices.printFile);
    platform::ui::showError(kRunFailure + std::string(e.what()));
  }
  // Runs whatever happened in the pass, before any delivery.
  CloseEngineSlots(table);
  if (outcome != CaseManagerOutcome::Delivered) return outcome;

  if (choices.destination == Destination::Screen) {
    // A screen run succeeds only if the viewer shows the file.
    return ShowInViewer(textFile, services.readHostValue) ? CaseManagerOutcome::Delivered : CaseManagerOutcome::Failed;
  }
  // The report runs inside the manager, without a processor window: the
  // user is told as a processor run tells it, and a PDF is shown.
  if (choices.destination == Destination::Pdf) services.showPdf(choices.printFile);
  const bool emailed = choices.destination == Destination::Pdf && choices.emailRequested;
  // A failed email ends the run as Failed, without the closing message.
  if (emailed && !EmailReportFile(choices.printFile, report.title, choices.emailAddress, session.startup.programFolder,
                                  services.readHostValue, services.pump))
    return CaseManagerOutcome::Failed;
  const bool onPrinter = choices.destination == Destination::Printer;
  // The message names the printer for printer output, otherwise the file, and adds the address
  // only when the file was emailed.
  platform::ui::showInformation(ReportMadeText(printed, onPrinter ? choices.printerName : choices.printFile,
                                               onPrinter,
                                               emailed ? store::Trim(choices.emailAddress) : std::string()));
  return CaseManagerOutcome::Delivered;
}

}  // namespace vexo::casemanager
