// Completing the printing choices: OK, Cancel and closing the window. OK
// checks the folder, the format and the destination (or the answer to the
// file-exists question: none for an empty plain file, which holds nothing),
// and leaves the outcome in PrintChoices; any refusal is said and keeps the
// dialog open. Nothing is made at the print file's name.
#include <filesystem>

#include "common/constants.h"
#include "common/run_files/run_folder.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "vexos/printing/output_files.h"
#include "vexos/printing/output_names.h"
#include "vexos/printing/print_choices_model.h"
#include "vexos/printing/print_folders.h"
#include "vexos/printing/report_kind.h"
#include "vexos/store/pdf_registration.h"
#include "vexos/store/record_text.h"

namespace vexo::printing {
namespace {

namespace ui = platform::ui;

// Run line columns 51-134 carry a printer's name.
constexpr std::size_t kPrinterNameWidth = 84;

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && platform::paths::equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

bool PrintChoicesModel::ok() {
  const bool fileInPlay =
      m_view.destination == Destination::File &&
      (!m_view.existsQuestionShown || m_view.existsAnswer == ExistingFileAnswer::Delete ||
       m_view.existsAnswer == ExistingFileAnswer::Append || m_view.existsAnswer == ExistingFileAnswer::ChangeName);
  // A folder that cannot take the file is said here, not by the run; no
  // folder at all is said before the place is judged.
  if (fileInPlay && FolderNamed(m_view.folder) && !m_folderCheck.allows(m_view.folder)) return false;
  if (const auto refusal = fileInPlay ? FolderAccessRefusal(m_view.folder) : std::nullopt) {
    ui::showError(*refusal);
    return false;
  }
  if (!isAllDone()) return false;
  // The folder is remembered for the next run; a run without a print file
  // leaves the remembered one alone.
  // A server office's screen file lies in a private local folder, which is
  // no folder to offer for print files.
  const bool privateScreenFolder = m_choices.ScreenOutput && m_choices.PrintFileFolder != m_env.dataFolder;
  if (!m_choices.PrintFileFolder.empty() && !privateScreenFolder) RememberPrintFolder(m_config, m_choices.PrintFileFolder);
  if (m_choices.PdfRequested && !pdfWriterUsable()) return false;
  m_choices.ClosedByButton = true;
  return true;
}

void PrintChoicesModel::cancel() {
  m_choices.ScreenOutput = false;
  m_choices.DestinationCode = kNoOutput;
  m_choices.PrinterNumber = "10";
  clearOutput();
  m_view.name.clear();
  m_choices.OutputFormat = "N";
  m_choices.PrintSize.clear();
  m_choices.ClosedByButton = true;
}

void PrintChoicesModel::closeOtherwise() {
  if (m_choices.ClosedByButton) return;
  m_choices.ScreenOutput = false;
  m_choices.DestinationCode = kNoOutput;
  m_view.nameEnabled = m_view.folderEnabled = m_view.printerListEnabled = m_view.orientationEnabled = false;
  m_folderCheck.release();
}

void PrintChoicesModel::clearOutput() {
  m_choices.PrinterName.clear();
  m_choices.PrintFile.clear();
  m_choices.PrintFileName.clear();
  m_choices.PrintFileFolder.clear();
  m_choices.ReplaceExisting = false;
  m_choices.MadeFileDevice = m_choices.MadeFileInode = 0;
}

// ---- IsAllDone ----------------------------------------------------------------------------------------------

bool PrintChoicesModel::isAllDone() {
  m_choices.EmailRequested = m_choices.ColumnHeadersRequested = m_choices.PdfRequested = false;
  m_choices.ReplaceExisting = false;
  if (!isDataOrTextOK()) return false;
  const bool done = m_view.existsQuestionShown ? answerExistingFile() : completeDestination();
  if (done && m_env.stackerManager) {
    if (m_choices.EmailRequested) {
      m_choices.EmailRequested = false;
      ui::showInformation("The emailing feature is ignored in the stack.");
    }
    if (m_choices.ColumnHeadersRequested) {
      m_choices.ColumnHeadersRequested = false;
      ui::showInformation("The label feature is ignored in the stack.");
    }
  }
  return done;
}

bool PrintChoicesModel::isDataOrTextOK() {
  if (!m_view.formatShown || !m_view.formatEnabled) {
    m_choices.OutputFormat = "N";
    return true;
  }
  switch (m_view.format) {
    case FileFormat::Text:
    case FileFormat::Pdf: m_choices.OutputFormat = "Y"; return true;
    case FileFormat::Data: m_choices.OutputFormat = "D"; return true;
    case FileFormat::None: break;
  }
  // Text and Data are always offered together, so the choice is the user's.
  ui::showPlain("Please choose Text, Data or PDF format.");
  return false;
}

bool PrintChoicesModel::completeDestination() {
  switch (m_view.destination) {
    case Destination::None: return false;
    case Destination::Printer: return takeSelectedPrinter();
    case Destination::File: return completeFile();
    case Destination::Screen:
      if (!claimScreenFile()) return false;
      // The folder the screen file lies in (a server office's is local).
      if (m_choices.PrintFileFolder.empty()) m_choices.PrintFileFolder = common::RunFolder(m_env.dataFolder);
      return true;
    case Destination::Exit: m_choices.DestinationCode = kNoOutput; return true;
  }
  return false;
}

bool PrintChoicesModel::takeSelectedPrinter() {
  const int selected = m_view.selectedPrinter;
  if (selected < 0 || selected >= static_cast<int>(m_view.printers.size())) return false;
  const std::string& name = m_view.printers[static_cast<std::size_t>(selected)];
  if (name.size() > kPrinterNameWidth) {
    ui::showError("The printer name " + name + " is longer than the " + std::to_string(kPrinterNameWidth) +
                  " characters a run can carry.\r\rPlease choose another printer.");
    return false;
  }
  m_choices.ScreenOutput = false;
  m_choices.PrinterIndex = selected;
  m_choices.DestinationCode = kPrinterOrPdf;
  m_choices.PrinterNumber = "10";
  m_choices.PrinterName = name;
  return true;
}

bool PrintChoicesModel::completeFile() {
  m_choices.DestinationCode = kFileOrScreen;
  m_choices.ScreenOutput = false;
  m_choices.PrinterNumber = "10";
  return takeNamedFile();
}

// The name in the edit as the print file, then the file of the chosen format.
bool PrintChoicesModel::takeNamedFile() {
  std::string name = m_view.name;
  if (!IsPrintFileNameOK(name, m_view.format)) return false;
  m_view.name = name;
  updatePathLabel();
  m_choices.PrintFileName = name;
  m_choices.PrintFileFolder = m_view.folder;
  m_choices.PrintFile = DoPrintPathFileName(m_view.folder, name);
  // A stack entry's "*" pattern is named when the stacker runs the entry: no
  // file of that literal name is made now, nor asked about.
  const bool namedWhenRun = m_choices.StackEntryMode && IsStarPlusPattern(name);
  // The folder was allowed; the file must be too (a link may lead elsewhere).
  if (!namedWhenRun && !m_folderCheck.allowsFile(m_choices.PrintFile)) return false;
  if (m_view.format != FileFormat::Pdf) {
    // The run line carries a text or data file's path (a PDF's travels as an
    // argument of its own).
    if (const auto refusal = RunLineBlankRefusal(m_choices.PrintFile)) {
      ui::showError(*refusal);
      return false;
    }
    return namedWhenRun ? takeFileAsItStands() : completeTextOrData(false);
  }
  m_choices.PdfRequested = true;
  m_choices.DestinationCode = kPrinterOrPdf;
  // An existing PDF is asked about, also after a new name was given, rather
  // than overwritten unasked.
  if (!namedWhenRun && platform::paths::holdsSomething(m_choices.PrintFile)) {
    raiseExistsQuestion();
    return false;
  }
  return completePdf();
}

// The text or data file taken without making it: an existing file appended
// to, or a stack entry's pattern, named when the entry runs.
bool PrintChoicesModel::takeFileAsItStands() {
  if (!RunLinePrintFile(m_choices.PrintFile, m_env.dataFolder)) {
    ui::showError(PathTooLongMessage(m_choices.PrintFile, m_env.dataFolder));
    return false;
  }
  m_choices.DestinationCode = kFileOrScreen;
  setTextOrDataFlags();
  return true;
}

bool PrintChoicesModel::claimScreenFile() {
  return DoViewer(m_choices, {m_env.dataFolder, ReportKindCodeOfClass(m_reportClass), m_env.wsid,
                              m_choices.DialogMode > 1 || m_choices.StackEntryMode},
                  m_clock);
}

// The PDF's page size comes from the selected printer; without any printer
// installed the processor falls back to its own.
bool PrintChoicesModel::completePdf() {
  if (printersInstalled()) {
    const int selected = m_view.selectedPrinter;
    if (selected < 0 || selected >= static_cast<int>(m_view.printers.size())) return false;
    m_choices.PrinterIndex = selected;
    m_choices.PrinterName = m_view.printers[static_cast<std::size_t>(selected)];
  } else {
    m_choices.PrinterName.clear();
  }
  m_choices.EmailRequested = m_view.emailEnabled && m_view.emailChecked;
  return true;
}

bool PrintChoicesModel::completeTextOrData(bool replaceExisting) {
  const std::string& path = m_choices.PrintFile;
  if (!RunLinePrintFile(path, m_env.dataFolder)) {
    ui::showError(PathTooLongMessage(path, m_env.dataFolder));
    return false;
  }
  // Nothing is made at a new name: the run's report takes it when it is
  // whole, and a run that fails or is stopped leaves no file there. An
  // existing file stays until the run's report takes its place.
  if (!replaceExisting && platform::paths::holdsSomething(path)) {
    raiseExistsQuestion();
    return false;
  }
  m_choices.MadeFileDevice = m_choices.MadeFileInode = 0;
  m_choices.ReplaceExisting = replaceExisting;
  m_choices.DestinationCode = kFileOrScreen;
  setTextOrDataFlags();
  return true;
}

void PrintChoicesModel::setTextOrDataFlags() {
  m_choices.EmailRequested = m_view.emailEnabled && m_view.emailChecked && m_view.format == FileFormat::Text;
  m_choices.ColumnHeadersRequested =
      m_view.columnHeadersEnabled && m_view.columnHeadersChecked && m_view.format == FileFormat::Data;
}

void PrintChoicesModel::raiseExistsQuestion() {
  m_view.nameEnabled = m_view.folderEnabled = false;
  m_view.destinationShown = false;
  m_view.existsQuestionShown = true;
  m_view.existsAnswer = ExistingFileAnswer::Delete;
}

// ---- The file-exists question ----------------------------------------------------------------------------------

bool PrintChoicesModel::answerExistingFile() {
  const bool pdf = m_view.format == FileFormat::Pdf;
  switch (m_view.existsAnswer) {
    case ExistingFileAnswer::Delete:
      if (!pdf) return completeTextOrData(true);
      // The processor's PDF takes the file's place when it is saved.
      m_choices.ReplaceExisting = true;
      m_choices.PdfRequested = true;
      m_choices.DestinationCode = kPrinterOrPdf;
      return completePdf();
    case ExistingFileAnswer::Append:
      if (pdf) {
        ui::showInformation("The 'Append' option is not available when creating a report in PDF format.");
        return false;
      }
      return takeFileAsItStands();
    case ExistingFileAnswer::ChangeName:
      return takeNamedFile();
    case ExistingFileAnswer::Printer:
      if (!takeSelectedPrinter()) return false;
      m_choices.PrintFile.clear();
      m_choices.PrintFileName.clear();
      m_choices.PrintFileFolder.clear();
      m_choices.OutputFormat = "N";
      return true;
    case ExistingFileAnswer::Screen:
      return claimScreenFile();
    case ExistingFileAnswer::Exit:
      m_choices.DestinationCode = kNoOutput;
      m_choices.PrinterNumber = "10";
      clearOutput();
      m_choices.OutputFormat = "N";
      m_choices.PrintSize.clear();
      return true;
  }
  return false;
}

// ---- The PDF writer ----------------------------------------------------------------------------------------------

bool PrintChoicesModel::pdfWriterUsable() {
  platform::registry::Registry& registry = m_config.registry();
  const std::string& programFolder = m_env.programFolder;
  std::string registered;
  if (store::GetRegisteredPdfDll(registry, registered) && !store::Trim(registered).empty()) {
    if (startsWithIgnoringCase(registered, programFolder)) return true;
    if (platform::paths::findExisting(platform::paths::join(programFolder, store::kPdfWriterFile))) return true;
    ui::showError(std::string("It appears that the file ") + store::kPdfWriterFile +
                  " is not in the Quillcastor program folder (" + programFolder +
                  ").  You will need to copy this file to the correct location before you can print a report in "
                  "PDF format.");
    return false;
  }
  if (store::RegisterPdfWriter(registry, programFolder + "/")) return true;
  ui::showInformation(std::string(store::kPdfRegistryRightsText) + common::kCallWfdLine);
  return false;
}

}  // namespace vexo::printing
