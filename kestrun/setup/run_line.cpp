// Reads the processor command line: the run line's columns, the two-run end
// marks, the output mode and the e-mail request.
#include "kestrun/setup/run_line.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "common/constants.h"
#include "common/file_date.h"
#include "common/run_files/kept_files.h"
#include "common/run_files/output_places.h"
#include "kestrun/setup/text_columns.h"
#include "common/run_files/run_folder.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"

namespace kestrun::setup {

namespace {

using vexo::common::kContactWfdLine;

[[noreturn]] void fault(const std::string& reason) {
  throw RunLineError("Unable to run this report.  " + reason + kContactWfdLine);
}

bool endsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return platform::paths::equalsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The two-run end marks: "," asks for the page-count pass, ";" + number +
// ";" for the excluded-values pass starting at that page.
void takeEndMarker(RunState& state) {
  std::string& line = state.Line.RunLine;
  if (line.empty()) return;
  if (line.back() == ',') {
    state.Line.PageCountPass = true;
    line.pop_back();
    return;
  }
  if (line.back() != ';') return;
  std::size_t last = line.size() - 1;
  std::size_t before = last == 0 ? std::string::npos : line.rfind(';', last - 1);
  if (before == std::string::npos) {
    fault("The run line ends in \";\" without a starting page number before it.");
  }
  std::string number = line.substr(before + 1, last - before - 1);
  auto page = ToInteger(number);
  if (!page || *page < 0) {
    fault("The starting page number at the end of the run line is not a number: " + inQuotes(number) + ".");
  }
  state.Line.ExcludedValuesPass = true;
  state.Page.PageNumber = *page;
  line.erase(before);
}

// A report output never appends to or replaces a file the programs keep,
// nor goes to a folder, a named pipe or a device (which would never let an
// unattended run end).
std::optional<std::string> targetRefusal(const std::string& path, const char* what) {
  if (auto refusal = vexo::common::KeptFileRefusal(path, what)) return refusal;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return std::string("The ") + what + " " + path + " is not a file a report can be written to.";
  }
  return std::nullopt;
}

vexo::common::ProductFolders productFolders(const ProgramSettings& program) {
  return {program.ProgramFolder, {program.DataFolder, program.CaseManagerFolder}, platform::paths::homeFolder()};
}

// An output named from outside goes where the printing choices would let a
// report go: not among the program's or the office's files, nor the home
// folder's settings, also through a link; with the choices' own message.
std::optional<std::string> placeRefusal(const std::string& path, const ProgramSettings& program, const char* what) {
  const vexo::common::ProductFolders folders = productFolders(program);
  const auto place = vexo::common::JudgeOutputFile(path, folders);
  if (place == vexo::common::OutputPlaceFault::None) return std::nullopt;
  return std::string("The ") + what + " " + path + " may not be written.\r\r" +
         vexo::common::OutputPlaceMessage(place, path, folders);
}

// The file name of a path without its extension, upper-cased.
std::string stemOf(std::string_view name) {
  std::string file = platform::paths::fileName(platform::paths::fromWindows(name));
  std::size_t dot = file.rfind('.');
  if (dot != std::string::npos) file.erase(dot);
  return UpperAscii(file);
}

bool validSetNumber(std::string_view set) {
  if (set.size() != 2) return false;
  for (char c : set) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!ok) return false;
  }
  return true;
}

// The developer test path: the test Communication file is copied to
// vcdel2.txt in the data folder; no run line is taken.
ParseOutcome developerPath(const RunState& state) {
  const ProgramSettings& program = state.Program;
  if (program.DeveloperTestFile.empty()) {
    fault("The processor was started without a run line.");
  }
  auto source = platform::paths::insideFolder(program.DataFolder, program.DeveloperTestFile);
  auto target = platform::paths::insideFolder(program.DataFolder, kDeveloperCopyName);
  if (!source.ok() || !target.ok()) {
    platform::ui::showError("Unable to copy textfile. " + (source.ok() ? target.error : source.error) +
                            kContactWfdLine);
    return ParseOutcome::Refused;
  }
  if (platform::paths::exists(source.path)) {
    std::error_code ec;
    std::filesystem::remove(target.path, ec);
    std::filesystem::copy_file(source.path, target.path, ec);
    if (ec) {
      platform::ui::showError("Unable to copy textfile. " + ec.message() + kContactWfdLine);
      return ParseOutcome::Refused;
    }
  }
  return ParseOutcome::NoRunLine;
}

// The files of a run line refused before its output was read: the print or
// PDF file it names (which the printing choices made, empty, for the run),
// judged as the run would judge it, and named in `run` as the run would name
// it, so that the run's end removes it while it is empty. Nothing when the
// line names a printer, the screen, or a file no run may write.
void noteRefusedRunsOutput(RunState& state) {
  RunLineResults& run = state.Line;
  const std::string& line = run.RunLine;
  const bool delimited = CharAt(line, 15) == 'D';
  const bool pdf = !delimited && endsWithIgnoreCase(state.Arguments.Parameter2, ".PDF");
  const bool device = !delimited && ColumnsOf(line, 16, 18) == "255";
  try {
    if (device || (IsUnattendedRunLine(line) && pdf)) {
      if (!pdf) return;
      run.OutputFileName = CheckedOutputPath(state.Arguments.Parameter2, state.Program, "PDF file");
    } else {
      const std::string name = Trimmed(ColumnsOf(line, 93, 134));
      if (name == kScreenOutputText) return;
      run.OutputFileName = CheckedOutputPath(name, state.Program, "output file");
    }
  } catch (const RunLineError&) {
    return;
  }
  run.DeviceOutput = pdf;
  run.PdfOutput = pdf;
  run.ScreenOutput = 0;
}

[[noreturn]] void refuseRun(RunState& state, const std::string& reason) {
  noteRefusedRunsOutput(state);
  fault(reason);
}

}  // namespace

OutputMode RunLineResults::Mode() const {
  if (DeviceOutput) return PdfOutput ? OutputMode::Pdf : OutputMode::Printer;
  if (DelimitedExport) return OutputMode::Delimited;
  if (ScreenOutput == 1) return OutputMode::Screen;
  return OutputMode::TextFile;
}

std::string DecodeRunLine(std::string_view parameter) {
  std::string line(parameter);
  for (char& c : line) {
    if (c == kRunLineBlank) c = ' ';
  }
  return line;
}

bool IsUnattendedRunLine(std::string_view parameter1) {
  return ColumnsOf(DecodeRunLine(parameter1), 19, 20) == "##";
}

bool AsksForPrintingDevice(std::string_view parameter1, std::string_view parameter2) {
  const std::string line = DecodeRunLine(parameter1);
  if (CharAt(line, 15) == 'D') return false;  // a data export writes its file
  if (ColumnsOf(line, 16, 18) == "255") return true;
  return IsUnattendedRunLine(line) && endsWithIgnoreCase(parameter2, ".PDF");
}

int ExportDelimiterOf(const std::string& quotePipe) {
  if (quotePipe == "Pipe") return 0;
  if (quotePipe == "Tab") return 2;
  return 1;
}

bool ReadEmailSettings(EmailSettings& email, const SettingReader& readSetting) {
  bool result = false;
  std::string value = readSetting(vexo::common::kVexoEmailValue, false);
  if (!value.empty()) {
    std::size_t bar = value.find('|');
    int p = bar == std::string::npos ? 0 : static_cast<int>(bar) + 1;
    for (int i = 1; i <= 3; ++i) {
      char c = CharAt(value, p + i);
      email.EmailMethodOrder.at(static_cast<std::size_t>(i - 1)) = c == 'O' ? 1 : c == 'I' ? 2 : c == 'E' ? 3 : 0;
    }
    char mode = CharAt(value, p + 4);
    if (mode != '0' && mode != '1' && mode != '2') {
      // An unreadable body mode counts as no method configured.
      email.EmailMethodOrder = {};
      return false;
    }
    email.EmailBodyMode = mode - '0';
    if (email.EmailBodyMode == 2) {
      email.EmailBody = ColumnsOf(value, p + 6, static_cast<int>(value.size()));
    } else if (email.EmailBodyMode == 0) {
      email.EmailBody = "HeaderComment";
    }
    for (int method : email.EmailMethodOrder) result = result || method != 0;
  }
  email.DefaultEmailAddress = readSetting(vexo::common::kAutoEmailFromValue, false);
  return result;
}

std::string CheckedOutputPath(const std::string& name, const ProgramSettings& program, const char* what,
                              platform::paths::PlaceSeen* seen) {
  std::string path = platform::paths::fromWindows(Trimmed(name));
  if (path.empty()) fault(std::string("The run names no ") + what + ".");
  if (path.size() >= 2 && path[1] == ':') {
    fault(std::string("The ") + what + " " + inQuotes(name) + " names a Windows drive.");
  }
  if (path.front() != '/') {
    auto inside = platform::paths::insideFolder(program.DataFolder, path);
    if (!inside.ok()) {
      // A link out of the data folder is said as the printing choices say it.
      if (auto refusal = OutputFileRefusal(platform::paths::join(program.DataFolder, path), program, what)) {
        fault(*refusal);
      }
      fault(inside.error);
    }
    path = inside.path;
  } else {
    for (const auto& part : std::filesystem::path(path)) {
      if (part == "." || part == "..") {
        fault(std::string("The ") + what + " " + inQuotes(name) + " may not hold \".\" or \"..\" folders.");
      }
    }
    if (platform::paths::fileName(path).empty()) {
      fault(std::string("The ") + what + " " + inQuotes(name) + " names no file.");
    }
  }
  const platform::paths::PlaceSeen before = platform::paths::seePlace(path);
  if (auto refusal = OutputFileRefusal(path, program, what)) fault(*refusal);
  if (seen) {
    *seen = platform::paths::seePlace(path);
    if (*seen != before) {
      fault(std::string("The ") + what + " " + path + " was changed while it was checked.");
    }
  }
  return path;
}

std::optional<std::string> OutputFileRefusal(const std::string& path, const ProgramSettings& program,
                                             const char* what) {
  if (auto refusal = targetRefusal(path, what)) return refusal;
  return placeRefusal(path, program, what);
}

std::optional<std::string> RunFolderFileRefusal(const std::string& path, const std::string& runFolder,
                                                const char* what) {
  if (auto inside = platform::paths::checkInside(runFolder, path); !inside.ok()) return inside.error;
  // The run's own file has a name of its own: a link there is no file of the run's.
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    return std::string("The ") + what + " " + path + " is a link, not a file of the run's own.";
  }
  return targetRefusal(path, what);
}

ParseOutcome ParseRunLine(RunState& state, const SettingReader& readSetting,
                          const vexo::common::Date& today) {
  RunLineResults& run = state.Line;
  const ProcessorArguments& args = state.Arguments;
  const std::string& dataFolder = state.Program.DataFolder;

  // 1. No run line: only the developer test path, when it is configured.
  if (args.Parameter1.empty() || StartsWith(args.Parameter1, "418275")) {
    if (!state.Program.DeveloperTestFile.empty()) return developerPath(state);
    fault(args.Parameter1.empty() ? "The processor was started without a run line."
                                  : "The run line " + inQuotes(args.Parameter1) + " is not a run line.");
  }
  run.RunLine = DecodeRunLine(args.Parameter1);

  // 2. The two-run end marks.
  takeEndMarker(state);

  // The columns the processor reads must all be there before anything is
  // decided from them.
  const std::string& line = run.RunLine;
  if (static_cast<int>(line.size()) < kMinimumRunLineLength) {
    fault("The run line is too short: it has " + std::to_string(line.size()) + " characters, at least " +
          std::to_string(kMinimumRunLineLength) + " are needed.");
  }
  std::string commName = Trimmed(ColumnsOf(line, 139, 150));
  if (commName.empty()) fault("The run line names no Communication file in columns 139-150.");
  // The processor deletes its Communication file: only that file's own name
  // form (or the developer test file) may be named there.
  const bool developerFile = !state.Program.DeveloperTestFile.empty() &&
                             platform::paths::equalsIgnoreCase(commName, state.Program.DeveloperTestFile);
  if (!vexo::common::IsCommunicationFileName(commName) && !developerFile) {
    fault("The name " + inQuotes(commName) +
          " in columns 139-150 of the run line is not a Communication file's name (report-kind code, four "
          "letters or digits and \".txt\").");
  }
  // The Communication file and the work files lie where the run's files
  // lie: the data folder, or for a server office a local folder. Both are
  // known before the rest of the line is judged: a run refused below still
  // removes that file, and the empty print file made for it, when it ends.
  std::string runFolder;
  try {
    runFolder = vexo::common::RunFolder(dataFolder);
  } catch (const std::runtime_error& e) {
    // A folder of the user's own that is refused for its mode still holds
    // the file the run was started with.
    if (const std::string refused = vexo::common::OwnRunFolderPath(dataFolder); !refused.empty()) {
      if (auto comm = platform::paths::insideFolder(refused, commName); comm.ok()) run.CommFileName = comm.path;
    }
    refuseRun(state, e.what());
  }
  auto comm = platform::paths::insideFolder(runFolder, commName);
  if (!comm.ok()) fault(comm.error);
  run.CommFileName = comm.path;

  const char familyLetter = CharAt(line, 8);
  const std::optional<ReportFamily> family = vexo::common::FamilyFromRunLineLetter(familyLetter);
  if (!family) {
    refuseRun(state, "The run line names an unknown report family " + inQuotes(std::string(1, familyLetter)) +
                         " in column 8.");
  }
  std::string setNumber = ColumnsOf(line, 13, 14);
  if (!validSetNumber(setNumber)) {
    refuseRun(state, "The report set " + inQuotes(setNumber) + " in columns 13-14 of the run line is not valid.");
  }
  std::string pageLengthText = Trimmed(ColumnsOf(line, 136, 138));
  auto pageLength = ToInteger(pageLengthText);
  if (!pageLength || *pageLength <= 0) {
    refuseRun(state, "The page length " + inQuotes(pageLengthText) +
                         " in columns 136-138 of the run line is not a number.");
  }
  std::string workStem = ColumnsOf(line, 139, 144) + setNumber;
  auto work = platform::paths::insideFolder(runFolder, workStem);
  if (!work.ok()) fault(work.error);

  // 3-4. PDF output and the e-mail request.
  run.PdfOutput = endsWithIgnoreCase(args.Parameter2, ".PDF");
  run.EmailOn = false;
  if (!Trimmed(args.Parameter3).empty()) {
    run.EmailOn = args.Parameter3.find('@') != std::string::npos;
    run.EmailAddress = args.Parameter3;
  } else if (!Trimmed(args.Parameter2).empty()) {
    run.EmailOn = args.Parameter2.find('@') != std::string::npos;
    run.EmailAddress = args.Parameter2;
  }

  // 5-6. E-mail settings.
  if (run.EmailOn && !ReadEmailSettings(state.Email, readSetting)) {
    bool goOn = platform::ui::askYesNo(
        "Unable to retrieve required email parameters.  \r\r"
        "Please go to 'Options|Modify Email Options' and follow the instructions there.\r\r"
        "Select YES below to process your report without emailing right now or select NO to abort.\r\r"
        "Continue processing report?");
    if (!goOn) return ParseOutcome::Refused;
    run.EmailOn = false;
  }
  if (run.EmailAddress == "@" && !state.Email.DefaultEmailAddress.empty()) {
    run.EmailAddress = state.Email.DefaultEmailAddress;
  }

  // 7. Dates.
  run.WorkDateText = ColumnsOf(line, 1, 6);
  if (run.WorkDateText == "DELAYD") {
    run.DelayedRun = true;
    run.RunDate = today;
    run.WorkDateText = vexo::common::DateToFileDate(false, today, state.Format);
    run.RunLine.replace(0, 6, run.WorkDateText);
  } else {
    run.RunDate = vexo::common::FileDateToDate(run.WorkDateText, false, state.Format);
  }

  // 8-9. Family, set, Communication file, page and output flags.
  run.FamilyLetter = *family;
  run.WorkDateLimit = *family == ReportFamily::Transactions ? "999999" : run.WorkDateText;
  run.SetNumber = setNumber;
  run.WorkFileStem = work.path;
  state.Page.LinesPerPage = *pageLength;
  run.DelimitedExport = CharAt(line, 15) == 'D';
  run.DeviceOutput = !run.DelimitedExport && ColumnsOf(line, 16, 18) == "255";
  run.UnattendedRun = IsUnattendedRunLine(line);

  // 10. Output. A data export writes its file whatever the second parameter
  // ends in: column 15 decides the output, as it does over columns 16-18.
  if (run.DelimitedExport) run.PdfOutput = false;
  if (run.DeviceOutput || (run.UnattendedRun && run.PdfOutput)) {
    if (run.PdfOutput) {
      run.DeviceOutput = true;
      run.OutputSeen.emplace();
      run.OutputFileName = CheckedOutputPath(args.Parameter2, state.Program, "PDF file", &*run.OutputSeen);
      run.DestinationText = "Printing to file " + run.OutputFileName;
    }
    run.PrinterName = Trimmed(ColumnsOf(line, 51, 134));
    if (!run.PdfOutput) run.DestinationText = "Printing on " + run.PrinterName;
  } else {
    run.OutputFileName = Trimmed(ColumnsOf(line, 93, 134));
    if (run.OutputFileName != kScreenOutputText) {
      run.OutputSeen.emplace();
      run.OutputFileName = CheckedOutputPath(run.OutputFileName, state.Program, "output file", &*run.OutputSeen);
      run.ReplaceOutput = CharAt(line, vexo::common::kReplaceMarkColumn) == vexo::common::kReplaceMark;
    }
    run.DestinationText = "Printing to file " + run.OutputFileName;
  }

  // 11. Orientation and page length.
  run.OrientationCode = CharAt(line, 135);
  if (!run.DeviceOutput) state.Page.PageLength = *pageLength;

  // 12. Output to the screen: the screen file in the run's folder (the data
  // folder, or a server office's local folder).
  if (!run.DeviceOutput && run.OutputFileName == kScreenOutputText) {
    auto screen = platform::paths::insideFolder(runFolder, Trimmed(ColumnsOf(line, 7, 14)));
    if (!screen.ok()) fault(screen.error);
    run.ScreenOutput = 1;
    run.DestinationText = "Printing to Screen";
    const platform::paths::PlaceSeen before = platform::paths::seePlace(screen.path);
    if (auto refusal = RunFolderFileRefusal(screen.path, runFolder, "screen file")) fault(*refusal);
    run.OutputSeen = platform::paths::seePlace(screen.path);
    if (*run.OutputSeen != before) fault("The screen file " + screen.path + " was changed while it was checked.");
    run.OutputFileName = screen.path;
    run.DelimitedExport = false;
  } else {
    run.ScreenOutput = 0;
  }

  // 13. Delimiter of a delimited export.
  run.ExportDelimiter = ExportDelimiterOf(readSetting("QuotePipe", false));
  return ParseOutcome::Run;
}

bool IsDeveloperFile(const ProgramSettings& program, const std::string& path) {
  if (program.DeveloperTestFile.empty()) return false;
  return stemOf(path) == stemOf(program.DeveloperTestFile);
}

}  // namespace kestrun::setup
