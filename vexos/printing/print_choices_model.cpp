// Opening the printing choices and the handlers of its groups and boxes.
#include "vexos/printing/print_choices_model.h"

#include <filesystem>
#include <memory>

#include "common/constants.h"
#include "platform/paths/paths.h"
#include "platform/recordengine/whole_files.h"
#include "platform/recordengine/server_location.h"
#include "platform/ui/ui.h"
#include "vexos/printing/output_names.h"
#include "vexos/printing/print_table.h"
#include "vexos/printing/report_kind.h"
#include "vexos/store/record_text.h"
#include "vexos/store/table_definition.h"

namespace vexo::printing {
namespace {

namespace ui = platform::ui;

// Where the folder list goes when its folder is refused or missing: the root
// of the data folder's file system.
constexpr char kRootFolder[] = "/";
// How long the choices wait for the last print's folder to answer.
constexpr std::chrono::milliseconds kRememberedFolderAnswerLimit{2000};
// Each orientation entry's index is also its index into kPrintSizes, so entry 0 (Portrait) gives
// "R" and entry 1 (Landscape) gives "C".
const char* const kOrientations[] = {"Portrait", "Landscape"};
// Read only through chooseOrientation, which is bounded by the two orientation entries, so "D" is
// never picked there; a stored "D" only arrives from the print table or a stack entry.
const char* const kPrintSizes[] = {"R", "C", "D"};

}  // namespace

// The folder check is built from the configuration and the environment's program and data folders;
// every later judgement of a chosen folder or file goes through it.
PrintChoicesModel::PrintChoicesModel(PrintChoicesEnvironment environment, store::WorkstationConfig& config,
                                     store::PrinterSource& printers, NameClock& clock, PrintChoices& choices)
    : m_env(std::move(environment)),
      m_config(config),
      m_printerSource(printers),
      m_clock(clock),
      m_choices(choices),
      m_folderCheck(config, m_env.programFolder, m_env.dataFolder) {
  // A trace message when the environment asks for one, shown as the model is made.
  if (m_env.traceCreation) platform::ui::showPlain("In createform PrntDefF");
}

// ---- Opening ----------------------------------------------------------------------------------------------

bool PrintChoicesModel::open(int mode, int reportClass, ChoicesPreset preset) {
  // The mode as passed is kept apart from DialogMode, which is rewritten below; later steps test
  // m_callerMode > 1 to lock a stack entry's name to "*".
  m_callerMode = mode;
  m_choices.DialogMode = mode;
  m_choices.StackEntryMode = false;
  // initialize runs while DialogMode still holds the caller's mode, so a mode 2 stack entry keeps
  // its stored destination, file and format, while modes 0 and 1 start cleared. Then mode 2
  // becomes DialogMode 1 with StackEntryMode set: open(2, …) leaves m_callerMode 2, DialogMode 1,
  // StackEntryMode true.
  initialize();
  if (m_choices.DialogMode == 2) {
    m_choices.DialogMode = 1;
    m_choices.StackEntryMode = true;
  }
  m_choices.EmailRequested = false;
  m_choices.ClosedByButton = false;
  m_reportClass = reportClass;
  // The printer list is rebuilt on each open, so selections below are indices into this run's
  // list.
  m_view.printers = m_config.BuildPrinterList(m_printerSource);
  // The printer stays on offer without one: choosing it says why it cannot be used.
  m_view.printerDestinationEnabled = true;
  // The note stays empty when at least one printer is installed.
  m_view.noPrinterNote =
      printersInstalled() ? "" : "No printer is installed: the report can go to a file, a PDF file or the screen.";
  // A stack entry keeps the choices it was stored with.
  if (m_choices.DestinationCode != kNoOutput) {
    // Only a stack entry can reach here with a destination, since initialize clears it for every
    // other mode; such an entry is shown as stored, with no defaults or table read.
    reshow();
    return true;
  }
  m_choices.DefaultsUsed = false;
  m_choices.ScreenOutput = false;
  // A false result means the user declined the default settings after a print table problem, and
  // the dialog does not open.
  if (preset == ChoicesPreset::PrintTable) {
    if (!getPrintTBInfo()) return false;
  } else {
    getDefaults();
  }

  // The folder falls back in order: the table's or earlier value, the host's default print-to-file
  // folder, then the root "/".
  if (m_choices.PrintFileFolder.empty()) {
    m_choices.PrintFileFolder = m_config.ReadHostValue(common::kDefPrintToFilePathValue);
    if (m_choices.PrintFileFolder.empty()) m_choices.PrintFileFolder = kRootFolder;
  }
  // The look waits at most two seconds. A path that is not a folder moves only the shown folder to
  // the root and keeps the stored one; a silent mount resets both, so nothing later looks at it
  // again.
  switch (platform::paths::lookAtFolder(m_choices.PrintFileFolder, kRememberedFolderAnswerLimit)) {
    case platform::paths::FolderLook::Folder: m_view.folder = m_choices.PrintFileFolder; break;
    case platform::paths::FolderLook::NotFolder: m_view.folder = kRootFolder; break;
    case platform::paths::FolderLook::NoAnswer:
      // The last print's folder lies on a mount that does not answer (a
      // share whose server is gone): the choices open as for a folder that
      // is gone rather than wait on it, and nothing more is asked of it.
      m_choices.PrintFileFolder = m_view.folder = kRootFolder;
      break;
  }
  updatePathLabel();

  m_view.destinationShown = true;
  showAvailablePrinters();
  m_view.orientations.assign(std::begin(kOrientations), std::end(kOrientations));
  // "C" shows Landscape and anything else Portrait; the size is then normalized, so an empty or
  // unknown value becomes "R" while "D" is kept although it shows as Portrait.
  m_view.orientation = m_choices.PrintSize == "C" ? 1 : 0;
  if (m_choices.PrintSize != "C" && m_choices.PrintSize != "D") m_choices.PrintSize = "R";
  m_view.orientationEnabled = m_view.printerListEnabled = true;
  dataOrText();

  // Any format other than "N" (a table's "Y", "D", "P" or "R") opens on the file destination.
  if (m_choices.OutputFormat != "N") {
    chooseDestination(Destination::File);
    if (m_callerMode > 1) {
      m_view.name = "*";
      m_view.nameEnabled = false;
      m_view.folderEnabled = true;
      m_view.pathLabel = DoPrintPathFileName(m_view.folder, "*+");
    } else {
      getNewPrintFileName();
    }
    m_view.emailChecked = m_view.emailEnabled = false;
  } else {
    // Without printers no destination is chosen, and OK then fails in completeDestination until
    // the user picks one.
    if (printersInstalled()) chooseDestination(Destination::Printer);
    m_view.formatEnabled = false;
    m_view.emailChecked = false;
  }
  return true;
}

// Clears the stored output only when the mode is not 2; the view and printer number are reset for
// every mode.
void PrintChoicesModel::initialize() {
  if (m_choices.DialogMode != 2) {
    m_choices.ScreenOutput = false;
    m_choices.DestinationCode = kNoOutput;
    m_choices.PrinterName.clear();
    m_choices.PrintFileFolder.clear();
    m_choices.PrintFileName.clear();
    m_choices.PrintFile.clear();
    m_choices.OutputFormat = "N";
    m_choices.MadeFileDevice = m_choices.MadeFileInode = 0;
  }
  m_view = PrintChoicesView{};
  m_choices.PrinterNumber = "10";
}

// Reads this workstation's print table row for the report class. Each failure asks whether to fall
// back to getDefaults; a "No" returns false and open fails. A missing table is also made anew
// before the defaults are used.
bool PrintChoicesModel::getPrintTBInfo() {
  const std::string path = PrintTablePath(m_env.dataFolder, m_env.wsid);
  // A path at a server location is checked through the record engine, any other through the file
  // system.
  const bool exists = platform::recordengine::isServerLocation(path) ? platform::recordengine::recordFileExists(path)
                                                                      : platform::paths::exists(path);
  if (!exists) {
    if (!ui::askYesNo("The " + PrintTableName(m_env.wsid) +
                      " file is missing.\rDo you want to use the default settings?"))
      return false;
    CreatePrintWSid(m_env.dataFolder, m_env.programFolder, m_env.wsid);
    getDefaults();
    return true;
  }
  std::unique_ptr<PrintTable> table;
  // Both building and opening the table can throw; either one is treated as an unopenable file.
  try {
    table = std::make_unique<PrintTable>(m_env.programFolder);
    table->open(path);
  } catch (const std::exception&) {
    if (!ui::askYesNo("The " + m_env.dataFolder + "/" + PrintTableName(m_env.wsid) +
                      " file cannot be opened.\rDo you want to use the default settings?"))
      return false;
    getDefaults();
    return true;
  }
  const std::optional<PrintDefaults> row = table->row(m_reportClass);
  if (!row) {
    const bool useDefaults = ui::askYesNo("The " + PrintTableName(m_env.wsid) +
                                          "  file is damaged or incomplete - can't find report number " +
                                          std::to_string(m_reportClass) +
                                          ".\rDo you want to use the default settings for printing?");
    if (useDefaults) getDefaults();
    return useDefaults;
  }
  m_choices.PrintSize = row->PrintSize;
  m_choices.PageLen = row->PageLen;
  // The table's format code is taken as stored; a code of "R" also turns off the printer and
  // screen destinations, leaving files only.
  m_choices.OutputFormat = row->PrntToFile;
  m_choices.PrintFileFolder = row->DirPath;
  m_choices.PrintFileName = row->FileName;
  m_choices.PrinterNumber = "10";
  if (row->PrntToFile == "R") m_view.printerDestinationEnabled = m_view.screenDestinationEnabled = false;
  // A "*" or "+" name from the table is expanded now with the current time, so the stored
  // PrintFile is a concrete name.
  if (IsStarPlusPattern(m_choices.PrintFileName))
    m_choices.PrintFileName = StarPlus(m_choices.PrintFileName, ReportKindCodeOfClass(m_reportClass),
                                       m_env.workingDate, m_env.format, m_clock.now());
  m_choices.PrintFile = DoPrintPathFileName(m_choices.PrintFileFolder, m_choices.PrintFileName);

  // The default printer's name is kept in the DirPath field of a row at a fixed offset past the
  // report class. Leading blanks are stripped, and a name of only blanks becomes empty: "  LASER"
  // gives "LASER".
  if (const auto printerRow = table->row(m_reportClass + kDefaultPrinterRowOffset)) {
    std::string name = printerRow->DirPath;
    name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
    m_choices.PrinterName = name;
    return true;
  }
  // Without any printer there is none to offer; the file outputs remain.
  if (!printersInstalled()) return true;
  // Offering the first printer needs a non-empty list, which printersInstalled guarantees above;
  // "No" fails the open.
  if (!ui::askYesNo("The " + PrintTableName(m_env.wsid) +
                    "  file is damaged or incomplete - can't find default printer name.\rDo you want to use the " +
                    store::Trim(firstPrinter()) + " printer?"))
    return false;
  m_choices.PrinterName = firstPrinter();
  return true;
}

// Defaults are landscape ("C"), 66 lines, no file output and the first printer, which is empty
// without printers; DefaultsUsed records that they were taken.
void PrintChoicesModel::getDefaults() {
  m_choices.DefaultsUsed = true;
  m_choices.PrinterNumber = "10";
  m_choices.PrintSize = "C";
  m_choices.PageLen = "66";
  m_choices.OutputFormat = "N";
  m_choices.PrinterName = firstPrinter();
  m_choices.PrintFileFolder.clear();
  m_choices.PrintFileName.clear();
  m_choices.PrintFile.clear();
}

// An empty string when no printer is listed.
std::string PrintChoicesModel::firstPrinter() const {
  return m_view.printers.empty() ? std::string() : m_view.printers.front();
}

// Selects the printer whose trimmed name equals the stored one; with duplicates the last match
// wins. Failing a match it falls back to the remembered PrinterIndex if still in range, else
// leaves -1, which OK refuses for a printer or a PDF.
void PrintChoicesModel::showAvailablePrinters() {
  m_view.selectedPrinter = -1;
  const std::string wanted = store::Trim(m_choices.PrinterName);
  for (std::size_t i = 0; i < m_view.printers.size(); ++i)
    if (store::Trim(m_view.printers[i]) == wanted) m_view.selectedPrinter = static_cast<int>(i);
  if (m_view.selectedPrinter < 0 && m_choices.PrinterIndex >= 0 &&
      m_choices.PrinterIndex < static_cast<int>(m_view.printers.size()))
    m_view.selectedPrinter = m_choices.PrinterIndex;
}

// Maps the stored format code to the format group: "Y" Text, "D" Data, "P" PDF, anything else
// none. Only "Y" enables the group here and ticks the column headers box, and only for a
// single-line layout.
void PrintChoicesModel::dataOrText() {
  m_view.formatShown = true;
  setHeadersBox(false);
  m_view.columnHeadersEnabled = false;
  const std::string& format = m_choices.OutputFormat;
  if (format == "Y") {
    m_view.format = FileFormat::Text;
    m_view.formatEnabled = true;
    if (!m_choices.MultiLineLayout) {
      m_view.columnHeadersEnabled = true;
      setHeadersBox(true);
    }
  } else if (format == "D") {
    m_view.format = FileFormat::Data;
  } else if (format == "P") {
    m_view.format = FileFormat::Pdf;
  } else {
    m_view.format = FileFormat::None;
  }
  m_view.pdfChoiceEnabled = true;
  m_view.existsQuestionShown = false;
}

// A stack entry that keeps the choices of an earlier run in this program run.
void PrintChoicesModel::reshow() {
  showAvailablePrinters();
  m_view.orientations.assign(std::begin(kOrientations), std::end(kOrientations));
  // Only "R" is Portrait here: "D" asks for a third choice the group does
  // not have, which leaves its last one, and anything else is Landscape.
  m_view.orientation = m_choices.PrintSize == "R" ? 0 : 1;
  if (m_choices.ScreenOutput) {
    m_view.destination = Destination::Screen;
    m_view.name.clear();
    // The name edit is open for screen output only when the caller's mode was 0 or 1.
    m_view.nameEnabled = m_callerMode <= 1;
    m_view.existsQuestionShown = false;
    m_view.printerListEnabled = false;
  } else {
    m_view.printerListEnabled = m_view.orientationEnabled = true;
    dataOrText();
    if (m_choices.DestinationCode == kFileOrScreen) {
      m_view.destination = Destination::File;
      m_view.folderEnabled = true;
      m_view.folder = m_choices.PrintFileFolder;
      // For a stack entry the stored file name is shown and editable; otherwise an editable name
      // keeps the view's name, which initialize emptied, and a locked one shows "*".
      m_view.nameEnabled = m_callerMode < 2 || m_choices.StackEntryMode;
      m_view.name = m_choices.StackEntryMode ? m_choices.PrintFileName : m_view.nameEnabled ? m_view.name : "*";
    } else {
      m_view.destination = Destination::Printer;
      m_view.nameEnabled = m_view.folderEnabled = false;
    }
  }
  m_view.emailChecked = false;
  updatePathLabel();
}

// Asks to create the stored folder when it is missing; declining or a failed creation falls back
// to the data folder. Creation counts as failed only when the folder is still absent afterwards,
// so a folder that appeared meanwhile is accepted.
void PrintChoicesModel::getNewPrintFileName() {
  std::string& folder = m_choices.PrintFileFolder;
  if (!platform::paths::isFolder(folder)) {
    if (!ui::askYesNo("The directory listed in the Report Setup screen does not exist.\r" + folder +
                      "\r\rDo you want to create it?")) {
      folder = m_env.dataFolder;
    } else if (std::error_code error; !std::filesystem::create_directory(folder, error) &&
                                      !platform::paths::isFolder(folder)) {
      ui::showError(std::string("Unable to create the directory.") + common::kCallWfdLine);
      folder = m_env.dataFolder;
    }
  }
  m_view.folder = folder;
  std::string name = m_choices.PrintFileName;
  // The stored name is rechecked with the current format; the check may rewrite its extension or
  // speak its messages, and a refused name is dropped so the user types one afresh.
  if (!name.empty() && !IsPrintFileNameOK(name, m_view.format)) name.clear();
  m_choices.PrintFileName = name;
  m_view.name = name;
  m_view.nameEnabled = m_view.folderEnabled = true;
  updatePathLabel();
}

// Called after every change to the name, folder, destination or format, so the label and note
// never lag behind the view; fileNote reads the label, so the label is set first.
void PrintChoicesModel::updatePathLabel() {
  m_view.pathLabel = DoPrintPathFileName(m_view.folder, m_view.name);
  m_view.fileNote = fileNote();
}

// The first thing that would refuse the print file: the folder, the name's
// lengths, the length of the path a text or data run carries.
std::string PrintChoicesModel::fileNote() const {
  // Notes appear only for the file destination with the folder open to edit, and only the first
  // problem in order is given.
  if (m_view.destination != Destination::File || !m_view.folderEnabled) return "";
  if (const auto note = FolderAccessNote(m_view.folder)) return *note;
  // An empty name or a star-plus pattern gets no name or path note, since its final name is not
  // known yet.
  if (m_view.name.empty() || IsStarPlusPattern(m_view.name)) return "";
  if (m_view.nameEnabled) {
    if (auto refusal = EditFileNameRefusal(m_view.name)) {
      // The note is a single line, so each paragraph break becomes one space: "A\r\rB" turns into
      // "A B".
      for (std::size_t at; (at = refusal->find("\r\r")) != std::string::npos;) refusal->replace(at, 2, " ");
      return *refusal;
    }
  }
  // Only text and data paths must fit the run line's 42 columns; a PDF's path travels as an
  // argument of its own.
  if (m_view.format != FileFormat::Pdf && !RunLinePrintFile(m_view.pathLabel, m_env.dataFolder))
    return PathTooLongNote(m_view.pathLabel, m_env.dataFolder);
  return "";
}

// m_settingBox is raised while ticking, so setColumnHeaders, if reached meanwhile, lets a tick
// through outside data format.
void PrintChoicesModel::setHeadersBox(bool checked) {
  m_settingBox = true;
  m_view.columnHeadersChecked = checked;
  m_settingBox = false;
}

// Resets the boxes for a file choice: email offered but unticked, column headers ticked only for a
// single-line layout.
void PrintChoicesModel::setRadioButtonsAndEmail() {
  setHeadersBox(false);
  m_view.pdfChoiceEnabled = true;
  m_view.emailEnabled = true;
  m_view.emailChecked = false;
  if (!m_choices.MultiLineLayout) {
    m_view.columnHeadersEnabled = true;
    setHeadersBox(true);
  }
}

// ---- The user's choices ------------------------------------------------------------------------------------

void PrintChoicesModel::chooseDestination(Destination destination) {
  // A disabled destination is ignored silently; the printer without any installed printer is said
  // through the configuration and leaves the destination unchanged.
  if ((destination == Destination::Printer && !m_view.printerDestinationEnabled) ||
      (destination == Destination::Screen && !m_view.screenDestinationEnabled))
    return;
  if (destination == Destination::Printer && !printersInstalled()) {
    m_config.SayNoPrinters();
    return;
  }
  m_view.destination = destination;
  switch (destination) {
    case Destination::Printer:
      m_view.name.clear();
      m_view.nameEnabled = m_view.folderEnabled = false;
      m_view.printerListEnabled = m_view.orientationEnabled = m_view.printerGroupEnabled = true;
      m_view.formatEnabled = false;
      m_view.emailChecked = false;
      m_view.pdfChoiceEnabled = false;
      break;
    case Destination::File: {
      // A stack entry (caller mode above 1) always names "*" with the edit locked; otherwise the
      // stored file name is offered.
      const bool stackEntry = m_callerMode > 1;
      m_view.name = stackEntry ? "*" : m_choices.PrintFileName;
      m_view.nameEnabled = !stackEntry;
      m_view.folderEnabled = m_view.formatEnabled = true;
      setRadioButtonsAndEmail();
      if (m_view.format == FileFormat::None) {
        if (m_choices.OutputFormat == "Y") m_view.format = FileFormat::Text;
        if (m_choices.OutputFormat == "P") m_view.format = FileFormat::Pdf;
      }
      const bool pdf = m_view.format == FileFormat::Pdf;
      // The printer list and orientation are live only for PDF, whose page size comes from the
      // selected printer.
      m_view.printerListEnabled = m_view.orientationEnabled = pdf;
      if (pdf) m_view.printerGroupEnabled = true;
      // The file code is set on choosing, before OK confirms anything.
      m_choices.DestinationCode = kFileOrScreen;
      break;
    }
    case Destination::Screen:
      m_view.name.clear();
      m_view.nameEnabled = m_view.folderEnabled = m_view.printerListEnabled = m_view.formatEnabled = false;
      m_view.emailChecked = false;
      break;
    case Destination::Exit:
    case Destination::None:
      break;
  }
  updatePathLabel();
}

void PrintChoicesModel::chooseFormat(FileFormat format) {
  // With the format group disabled no format is taken and the output stays "N".
  if (!m_view.formatEnabled) {
    m_choices.OutputFormat = "N";
    return;
  }
  if (format == FileFormat::Pdf && !m_view.pdfChoiceEnabled) return;
  m_view.format = format;
  switch (format) {
    case FileFormat::Text:
    case FileFormat::Data:
      m_choices.OutputFormat = format == FileFormat::Text ? "Y" : "D";
      // The name's extension is rewritten to match the chosen format.
      m_view.name = MatchExtensionToFormat(m_view.name, format);
      m_view.printerGroupEnabled = m_view.orientationEnabled = m_view.printerListEnabled = false;
      m_view.emailChecked = false;
      // The headers box is ticked only for Data and only when the box is enabled; Text clears it.
      setHeadersBox(format == FileFormat::Data && m_view.columnHeadersEnabled);
      break;
    case FileFormat::Pdf:
      m_choices.OutputFormat = "P";
      m_view.name = MatchExtensionToFormat(m_view.name, format);
      m_view.printerGroupEnabled = m_view.orientationEnabled = m_view.printerListEnabled = true;
      // PDF needs an orientation; with none chosen it takes Portrait, which also sets PrintSize to
      // "R".
      if (m_view.orientation < 0) chooseOrientation(0);
      setHeadersBox(false);
      break;
    case FileFormat::None:
      m_choices.OutputFormat = "N";
      m_view.emailChecked = false;
      setHeadersBox(false);
      break;
  }
  updatePathLabel();
}

// Out-of-range indices are ignored; the index also selects the print size code.
void PrintChoicesModel::chooseOrientation(int index) {
  if (index < 0 || index >= static_cast<int>(m_view.orientations.size())) return;
  m_view.orientation = index;
  m_choices.PrintSize = kPrintSizes[index];
}

void PrintChoicesModel::choosePrinter(int index) {
  if (index < 0 || index >= static_cast<int>(m_view.printers.size())) return;
  m_view.selectedPrinter = index;
  m_choices.PrinterIndex = index;
}

// A tick is refused for Data or no format, leaving the box unticked and returning false; a
// disabled box refuses any change.
bool PrintChoicesModel::setEmail(bool checked) {
  if (!m_view.emailEnabled) return false;
  if (checked && (m_view.format == FileFormat::Data || m_view.format == FileFormat::None)) {
    ui::showInformation("The Email option is only available for text or PDF format.");
    m_view.emailChecked = false;
    return false;
  }
  m_view.emailChecked = checked;
  return true;
}

bool PrintChoicesModel::setColumnHeaders(bool checked) {
  // A disabled box accepts only an untick: it returns true only when checked is false.
  if (!m_view.columnHeadersEnabled) return !checked;
  if (checked && m_view.format != FileFormat::Data && !m_settingBox) {
    ui::showInformation("The Labels option is only available for data format.");
    m_view.columnHeadersChecked = false;
    return false;
  }
  m_view.columnHeadersChecked = checked;
  return true;
}

// The answer is recorded before its case runs, so Append with PDF still stays chosen after its
// message; answerExistingFile refuses it again on OK. Every answer that passes the printer check
// enables the printer group.
void PrintChoicesModel::chooseExistingFileAnswer(ExistingFileAnswer answer) {
  if (answer == ExistingFileAnswer::Printer && !printersInstalled()) {
    m_config.SayNoPrinters();
    return;
  }
  m_view.existsAnswer = answer;
  switch (answer) {
    case ExistingFileAnswer::Delete:
      m_view.nameEnabled = m_view.folderEnabled = true;
      break;
    case ExistingFileAnswer::Append:
      if (m_view.format == FileFormat::Pdf) {
        ui::showInformation("The 'Append' option is not available when creating a report in PDF format.");
        break;
      }
      m_view.nameEnabled = m_view.folderEnabled = m_view.formatEnabled = true;
      setRadioButtonsAndEmail();
      break;
    case ExistingFileAnswer::ChangeName:
      m_view.name = m_choices.PrintFileName;
      m_view.nameEnabled = m_view.folderEnabled = m_view.formatEnabled = true;
      setRadioButtonsAndEmail();
      // Re-running the new-name step may ask to create the folder again and may rewrite or drop
      // the name.
      getNewPrintFileName();
      break;
    case ExistingFileAnswer::Printer:
      m_view.printerListEnabled = m_view.orientationEnabled = true;
      m_view.nameEnabled = m_view.folderEnabled = false;
      break;
    case ExistingFileAnswer::Screen:
      m_view.nameEnabled = m_view.folderEnabled = m_view.formatEnabled = false;
      break;
    case ExistingFileAnswer::Exit:
      m_choices.ScreenOutput = false;
      m_choices.DestinationCode = kNoOutput;
      m_view.nameEnabled = m_view.folderEnabled = m_view.formatEnabled = false;
      m_view.printerListEnabled = m_view.orientationEnabled = false;
      break;
  }
  m_view.printerGroupEnabled = true;
}

// False refuses the keystroke after its error is shown.
bool PrintChoicesModel::typeNameChar(char32_t typed) {
  if (const auto refusal = TypedCharRefusal(typed)) {
    ui::showError(*refusal);
    return false;
  }
  return true;
}

void PrintChoicesModel::setName(const std::string& text) {
  m_view.name = text;
  updatePathLabel();
}

// The shape and placement are checked before expansion, because expansion replaces the pattern
// with a concrete name.
bool PrintChoicesModel::leaveName() {
  if (!nameShapeAllowed()) return false;
  expandStarPlus();
  return true;
}

// Checks only a name the user can edit that is in play: the file destination with no question
// open, or with the question answered "change name". Anything else passes.
bool PrintChoicesModel::confirmTypedName() {
  const bool nameInPlay = m_view.destination == Destination::File &&
                          (!m_view.existsQuestionShown || m_view.existsAnswer == ExistingFileAnswer::ChangeName);
  if (!m_view.nameEnabled || !nameInPlay) return true;
  return leaveName();
}

// Length rules come first with a plain message, then "*" and "+" placement with an error.
bool PrintChoicesModel::nameShapeAllowed() const {
  if (const auto refusal = EditFileNameRefusal(m_view.name)) {
    ui::showPlain(*refusal);
    return false;
  }
  if (const auto refusal = StarPlusPlacementRefusal(m_view.name)) {
    ui::showError(*refusal);
    return false;
  }
  return true;
}

// Expanded from the current time of day, so two expansions a second apart give different names.
void PrintChoicesModel::expandStarPlus() {
  if (!IsStarPlusPattern(m_view.name)) return;
  m_view.name = StarPlus(m_view.name, ReportKindCodeOfClass(m_reportClass), m_env.workingDate, m_env.format,
                         m_clock.now());
  updatePathLabel();
}

void PrintChoicesModel::setFolder(const std::string& folder) {
  m_view.folder = folder;
  updatePathLabel();
}

// A refused folder sends the folder list back to the root and returns false.
bool PrintChoicesModel::leaveFolder() {
  // No folder named is no place to judge: its note says so, and OK.
  if (m_view.destination != Destination::File || !FolderNamed(m_view.folder) || m_folderCheck.allows(m_view.folder))
    return true;
  m_view.folder = kRootFolder;
  updatePathLabel();
  return false;
}

}  // namespace vexo::printing
