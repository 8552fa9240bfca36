// Prepares a processor run the way the report manager does: run line,
// Communication file and processor command line.
#include "tools/runprep/run_prep.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include "common/btr_file_table.h"
#include "common/date.h"
#include "common/delphi_format.h"
#include "common/file_date.h"
#include "kestrun/setup/comm_file.h"
#include "kestrun/setup/definition_records.h"
#include "kestrun/setup/field_catalogue.h"
#include "kestrun/setup/run_line.h"
#include "kestrun/setup/text_columns.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "platform/process/process.h"
#include "tools/runprep/system_options.h"

namespace vexo::runprep {

namespace {

using kestrun::setup::CharAt;
using kestrun::setup::ColumnsOf;
using kestrun::setup::CopyOf;
using kestrun::setup::DefinitionRecord;
using kestrun::setup::Trimmed;

// The width of each of the two 42-character path fields in the run line.
constexpr int kOutputFieldWidth = 42;

// The two-character kind, such as "VC" for family C. It starts both the run line's kind field and
// the Communication file's name.
std::string kindCode(char family) { return std::string("V") + family; }

// Cuts or blank-pads to exactly `width` characters: ("AB", 4) gives "AB  " and ("ABCDEF", 4) gives
// "ABCD".
std::string fit(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, std::min(text.size(), width));
  out.resize(width, ' ');
  return out;
}

// Four characters of 0-9 and A-Z, different at every call of the process.
std::string nextTimeName() {
  // The counter is shared by all calls in the process. Two calls within the same clock microsecond
  // still differ, by 104729 per call, before the value is reduced to four digits.
  static std::atomic<std::uint64_t> counter{0};
  static const char* const kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::uint64_t value = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count() / 1000) +
                        static_cast<std::uint64_t>(::getpid()) * 7919 + counter.fetch_add(1) * 104729;
  std::string name(4, '0');
  // Writes the four lowest base-36 digits of the value, the least significant last. Only value mod
  // 36^4 matters, which is why PrepareRun still checks that the name is free.
  for (int i = 3; i >= 0; --i) {
    name[static_cast<std::size_t>(i)] = kDigits[value % 36];
    value /= 36;
  }
  return name;
}

// The caption the designer shows for a code: the catalogue heading in one line.
std::string captionOf(char family, const std::string& code) {
  // Candidates are tried in order: special substitutions, then the family-prefixed code, then the
  // bare code. The first that the catalogue finds with a non-empty heading wins; if none does, the
  // code itself is the caption.
  std::vector<std::string> candidates;
  if (family == 'D' && code == "F03") candidates.push_back("A01");
  if (family == 'D' && code == "F04") candidates.push_back("B01");
  if (family == 'C' && code == "A00") candidates.push_back("A99");  // the designer's "Active" is the processor's A99
  if (family == 'D') candidates.push_back("d" + code);
  if (family == 'T') candidates.push_back("t" + code);
  if (family == 'W') {
    candidates.push_back("r" + code);
    candidates.push_back("t" + code);
  }
  candidates.push_back(code);
  for (const std::string& candidate : candidates) {
    const int index = kestrun::setup::FindCatalogueIndex(candidate);
    if (index <= 0) continue;
    std::string heading = kestrun::setup::FieldCatalogue(index).Heading;
    // Asterisks become blanks, then the heading is trimmed and runs of blanks collapse to one.
    // "Case**Number" becomes "Case Number".
    for (char& c : heading) {
      if (c == '*') c = ' ';
    }
    std::string caption;
    for (char c : Trimmed(heading)) {
      if (c == ' ' && !caption.empty() && caption.back() == ' ') continue;
      caption += c;
    }
    if (!caption.empty()) return caption;
  }
  return code;
}

// A record is a range only if the first RangeType letter is one of the family's kinds; family C
// adds J, K, F and G to I, E and Y. "Y" always counts. The others need a non-blank RangeEnd or a
// RangeStart beginning with "]|".
bool isRangeRecord(char family, const DefinitionRecord& record) {
  const char letter = CharAt(record.Field("RangeType"), 1);
  const std::string kinds = family == 'C' ? "IEJKFGY" : "IEY";
  if (letter == ' ' || kinds.find(letter) == std::string::npos) return false;
  if (letter == 'Y') return true;
  const std::string start = record.Field("RangeStart");
  return !Trimmed(record.Field("RangeEnd")).empty() || kestrun::setup::StartsWith(start, "]|");
}

struct DirectoryEntry {
  std::string Name;
  int Type = -1;
};

// Directory records, under key "  0", hold three slots starting at column 8. Slots are 17 wide for
// C and D, at columns 8, 25 and 42, and 18 wide for T and W, at 8, 26 and 44. Each slot holds a
// 14-character name and a 3-digit number. T and W slots put a type digit between them, which moves
// the number one column to the right.
std::optional<DirectoryEntry> findInDirectory(kestrun::setup::DefinitionSource& source, char family, int number) {
  const bool typed = family == 'T' || family == 'W';
  const int slotWidth = typed ? 18 : 17;
  const int numberPosition = typed ? 16 : 15;
  for (const std::string& record : source.ReportRecords("  0")) {
    for (int k = 0; k < 3; ++k) {
      const int at = 8 + k * slotWidth;
      const std::string name = CopyOf(record, at, 14);
      if (Trimmed(name).empty()) continue;
      auto slotNumber = kestrun::setup::ToInteger(CopyOf(record, at + numberPosition - 1, 3));
      if (!slotNumber || *slotNumber != number) continue;
      // The type stays -1 for C and D, and whenever the type character is not a digit.
      DirectoryEntry entry{Trimmed(name), -1};
      if (typed) {
        char digit = CharAt(record, at + 14);
        if (digit >= '0' && digit <= '9') entry.Type = digit - '0';
      }
      return entry;
    }
  }
  return std::nullopt;
}

// The report's annotation: records hex number + "A" to "J", each holding
// its `rptdata` less seven characters, joined (as the report manager reads
// it); none for a number past the companions' range.
std::string readAnnotation(kestrun::setup::DefinitionSource& source, int number) {
  constexpr int kFirstNumberWithoutCompanions = 256;
  constexpr int kRecordHead = 7;  // the autoincrement key and the report key
  // Only numbers 1 to 255 can have companion records; any other number gives an empty annotation.
  if (number < 1 || number >= kFirstNumberWithoutCompanions) return {};
  std::string text;
  for (char letter = 'A'; letter <= 'J'; ++letter) {
    const auto record = source.Companion(kestrun::setup::CompanionKey(number, letter));
    if (!record) continue;
    // A companion's data starts after the 7-character head, and 7 more characters are dropped from
    // each piece. A 100-character record gives 93 characters of data, of which 86 are kept. A
    // short record contributes nothing, because its width is clamped at 0.
    const int dataWidth = static_cast<int>(record->size()) - kRecordHead;
    text += fit(CopyOf(*record, kRecordHead + 1, dataWidth), static_cast<std::size_t>(std::max(dataWidth - 7, 0)));
  }
  // Only the end of the joined text is trimmed; the padding between pieces stays.
  return kestrun::setup::TrimmedRight(text);
}

// The Communication file's second line: the header comment (for mailing
// labels their marker), then the annotation after "!@#" with its carriage
// returns left out and each line feed written as a grave accent.
std::string commentLine(const RunRequest& request, const std::string& annotation) {
  // The mail-labels marker replaces the header comment entirely.
  std::string line = request.MailLabels ? std::string(kestrun::setup::kMailLabelsMarker) : request.HeaderComment;
  // With a blank annotation, no "!@#" separator is written.
  if (Trimmed(annotation).empty()) return line;
  line += "!@#";
  // Keeps the annotation on one line of the CRLF file: "a\r\nb" is written as "a`b".
  for (char c : annotation) {
    if (c == '\n') {
      line += '`';
    } else if (c != '\r') {
      line += c;
    }
  }
  return line;
}

// The system options the run carries: the office's, with the request's own
// values in their place.
std::vector<std::string> optionLines(const RunRequest& request, std::vector<std::string>& warnings) {
  SystemOptions options;
  std::string error;
  // Unreadable options become a warning, and the run goes on with whatever `options` holds.
  if (!ReadSystemOptions(request.DataFolder, options, error)) warnings.push_back(error);
  if (request.UniqueCaseSuffix) options.UniqueCaseSuffix = *request.UniqueCaseSuffix;
  if (request.MonthFirstDates) options.MonthFirstDates = *request.MonthFirstDates;
  if (request.ExcludeZero) options.ExcludeZero = *request.ExcludeZero;
  if (request.LabelTabs) {
    for (std::size_t t = 0; t < 3; ++t) options.LabelTabs.at(t) = std::to_string(request.LabelTabs->at(t));
  }
  // Six lines in a fixed order: the case suffix flag as 1 or 0, the date order as M or D, the
  // exclude-zero text, then the three label tabs.
  std::vector<std::string> lines{options.UniqueCaseSuffix ? "1" : "0", options.MonthFirstDates ? "M" : "D",
                                 options.ExcludeZero};
  lines.insert(lines.end(), options.LabelTabs.begin(), options.LabelTabs.end());
  return lines;
}

// A path of up to 42 characters is written as is. A longer one must lie in the data folder and is
// written relative to it, with leading slashes stripped, as long as that fits in 42. Otherwise
// preparation fails.
std::string outputField(const RunRequest& request) {
  std::string path = request.OutputPath;
  if (static_cast<int>(path.size()) <= kOutputFieldWidth) return path;
  // A long path in the data folder travels as its name there.
  auto inside = platform::paths::checkInside(request.DataFolder, path);
  if (inside.ok()) {
    std::string relative = path.substr(request.DataFolder.size());
    while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
    if (static_cast<int>(relative.size()) <= kOutputFieldWidth) return relative;
  }
  throw std::runtime_error("The output path " + path + " is longer than the " + std::to_string(kOutputFieldWidth) +
                           " characters the run line holds, and it does not lie in the data folder.");
}

}  // namespace

std::string TodayFileDate() {
  return vexo::common::DateToFileDate(true, vexo::common::Date::today(), vexo::common::FormatSettings{});
}

// Builds the fixed columns before the Communication file's name: 6 for the date or DELAYD, 2 for
// the kind, 4 for the time name, 2 for the set and 1 for the output letter. Then come 3 for "255"
// or "100", 2 for "##" or "10", 30 for the printer, two fields of 42, 1 for the orientation and 3
// for the page length. That is 138 characters in all.
std::string RunLineColumns(const RunRequest& request, const std::string& timeName, std::string& screenName) {
  const std::string kind = kindCode(request.Family);
  const bool screen = request.Output == OutputKind::Screen;
  const bool device = request.Output == OutputKind::Printer || request.Output == OutputKind::Pdf;
  // Only a screen run has a screen file. Its name is kind + time name + set, for example "VC" +
  // "K3Z0" + "01" gives "VCK3Z001".
  screenName = screen ? kind + timeName + request.SetNumber : "";
  std::string line;
  line += request.Delayed ? "DELAYD" : fit(request.WorkDate.empty() ? TodayFileDate() : request.WorkDate, 6);
  line += kind;
  line += fit(screen ? timeName : "", 4);
  line += fit(request.SetNumber, 2);
  switch (request.Output) {
    // Printer and Screen runs write N, Delimited writes D, and Text and Pdf write Y.
    case OutputKind::Printer: line += "N"; break;
    case OutputKind::Delimited: line += "D"; break;
    case OutputKind::Screen: line += "N"; break;
    default: line += "Y"; break;
  }
  line += device ? "255" : "100";
  line += request.Unattended ? "##" : "10";
  const std::string printer = request.Output == OutputKind::Printer ? request.OutputPath : "";
  line += fit(printer, 30);
  if (request.Output == OutputKind::Printer) {
    // A printer name spans both fields: its first 42 characters, then what follows, cut at 42. A
    // 50-character name leaves 8 characters in the second field.
    line += fit(printer, 42);
    line += fit(printer.size() > 42 ? printer.substr(42) : "", 42);
  } else if (screen) {
    // The screen file's name and the data folder, joined by "/", share one 42-character field and
    // are cut if longer.
    line += fit(screenName + "/" + request.DataFolder, 42);
    line += fit(kestrun::setup::kScreenOutputText, 42);
  } else if (request.Output == OutputKind::Pdf) {
    line += fit(platform::paths::fileName(request.OutputPath), 42);
    line += fit("", 42);
  } else {
    const std::string path = outputField(request);
    // For text and delimited output, the first field holds name/parent of the output field's path,
    // and the second holds that path, which may be relative to the data folder.
    line += fit(platform::paths::fileName(path) + "/" + platform::paths::parentFolder(path), 42);
    line += fit(path, 42);
  }
  line += request.Orientation;
  // The page length is cut to three characters: 66 gives "66 ".
  line += fit(std::to_string(request.PageLength), 3);
  return line;
}

// The request is checked first, then the definition is read and the field lines are built. Next
// come the names, the screen file and the Communication file, and finally the processor's
// arguments. Every failure is a runtime_error.
PreparedRun PrepareRun(const RunRequest& request) {
  const char family = request.Family;
  if (std::string("CDTW").find(family) == std::string::npos) {
    throw std::runtime_error(std::string("Unknown report family ") + family + " (C, D, T or W).");
  }
  if (request.SetNumber.size() != 2) throw std::runtime_error("The report set needs two characters.");
  if (request.ReportNumber < 1 || request.ReportNumber > 999) throw std::runtime_error("Report numbers run 1-999.");
  if (!platform::paths::isFolder(request.DataFolder)) {
    throw std::runtime_error("The data folder " + request.DataFolder + " does not exist.");
  }

  // The definition and the directory entry.
  vexo::common::BtrFileTable files;
  std::vector<std::string> records;
  std::optional<DirectoryEntry> entry;
  std::string annotation;
  {
    kestrun::setup::ReportSetFile source(files, request.DataFolder, family, request.SetNumber);
    records = source.ReportRecords(kestrun::setup::ReportKey(request.ReportNumber));
    entry = findInDirectory(source, family, request.ReportNumber);
    annotation = readAnnotation(source, request.ReportNumber);
  }
  if (records.empty()) {
    throw std::runtime_error("Report " + std::to_string(request.ReportNumber) + " has no definition in " +
                             kestrun::setup::ReportSetFileName(family, request.SetNumber) + ".");
  }
  // A title or subtype given in the request takes precedence over the directory entry's. Without
  // either source, the title is empty and the subtype is -1, which T and W runs refuse.
  const std::string title = request.Title ? *request.Title : entry ? entry->Name : "";
  const int subtype = request.Subtype ? *request.Subtype : entry ? entry->Type : -1;
  if ((family == 'T' || family == 'W') && subtype < 0) {
    throw std::runtime_error("The report's type (subtype) is not known; give it.");
  }

  // The field lines: range fields first, then the printed fields.
  const vexo::common::Layout layout = kestrun::setup::DefinitionLayout(family);
  std::vector<std::string> rangeLines, printedLines, printedRangeLines;
  for (std::size_t r = 0; r < records.size(); ++r) {
    const DefinitionRecord record(records[r], layout);
    const std::string code = record.Field("FieldCode");
    // For C and W, a calculated field takes two records, so the record after it is skipped as
    // well.
    if ((family == 'C' || family == 'W') && code.front() == 'z') {
      ++r;  // a calculated field's pair
      continue;
    }
    // Per-cent fields are not listed in the Communication file.
    if ((family == 'C' || family == 'W') && record.Field("PerCent") == "%") continue;
    std::string caption = captionOf(family, code);
    if (family == 'C' && CharAt(record.Field("SortOrder"), 1) == '9') caption = "Resp attorneys 1, 2 or 3";
    const bool printed = !Trimmed(record.Field("Column")).empty();
    // A range field adds two lines to the range list: its code plus data type, cut to 4, then its
    // caption. A range field that is also printed is listed again among the printed fields.
    if (isRangeRecord(family, record)) {
      rangeLines.push_back(fit(code + record.Field("RangeDataType"), 4));
      rangeLines.push_back(caption);
      if (printed) {
        printedRangeLines.push_back(code);
        printedRangeLines.push_back(caption);
      }
    } else {
      printedLines.push_back(code);
      printedLines.push_back(caption);
    }
  }
  // Printed range fields come ahead of the other printed fields.
  printedLines.insert(printedLines.begin(), printedRangeLines.begin(), printedRangeLines.end());
  // Each field takes two lines, so 10 lines hold five range fields and 42 hold 21 printed fields.
  // Resizing pads with empty lines, so the file always has these counts.
  if (rangeLines.size() > 10) throw std::runtime_error("The report has more than five range fields.");
  if (printedLines.size() > 42) throw std::runtime_error("The report has more than 21 printed fields.");
  rangeLines.resize(10);
  printedLines.resize(42);

  // Names: the Communication file (never one that exists) and the screen file.
  std::string timeName, commName;
  // New names are drawn until none exists in the data folder. After about a thousand taken names,
  // preparation fails.
  for (int attempt = 0;; ++attempt) {
    timeName = nextTimeName();
    commName = kindCode(family) + timeName + ".txt";
    if (!platform::paths::findExisting(platform::paths::join(request.DataFolder, commName))) break;
    if (attempt > 1000) throw std::runtime_error("No free name for the Communication file.");
  }
  std::string screenName;
  PreparedRun run;
  // The run line is the columns plus the Communication file's name, followed by "," for a
  // page-count pass and ";12;" when excluded values start on page 12.
  run.RunLine = RunLineColumns(request, timeName, screenName) + commName;
  if (request.PageCountPass) run.RunLine += ",";
  if (request.ExcludedValuesStartPage) run.RunLine += ";" + std::to_string(*request.ExcludedValuesStartPage) + ";";
  if (!screenName.empty()) {
    std::string error;
    if (!platform::paths::writeFileAtomically(platform::paths::join(request.DataFolder, screenName), "", error)) {
      throw std::runtime_error(error);
    }
  }

  // The Communication file.
  std::vector<std::string> lines;
  // A W report's first line is the title fitted to 17 characters plus B or A; other families use
  // 14 characters.
  std::string first = family == 'W' ? fit(title, 17) + (request.BillingEmployeeAllocation ? "B" : "A") : fit(title, 14);
  for (char& c : first) {
    // Bytes above 128 become blanks; byte 128 itself is kept.
    if (static_cast<unsigned char>(c) > 128) c = ' ';
  }
  lines.push_back(first);
  lines.push_back(commentLine(request, annotation));
  lines.push_back(vexo::common::formatInt(request.ReportNumber, 3));
  lines.insert(lines.end(), rangeLines.begin(), rangeLines.end());
  lines.insert(lines.end(), printedLines.begin(), printedLines.end());
  // Only T and W carry the subtype line.
  if (family == 'T' || family == 'W') lines.push_back(std::to_string(subtype));
  const std::vector<std::string> options = optionLines(request, run.Warnings);
  lines.insert(lines.end(), options.begin(), options.end());
  lines.push_back(request.ExportHeaders ? "Y" : "N");
  // Every line, the last included, ends in CR LF.
  for (const std::string& line : lines) run.CommFileText += line + "\r\n";
  run.CommFilePath = platform::paths::join(request.DataFolder, commName);
  std::string error;
  if (!platform::paths::writeFileAtomically(run.CommFilePath, run.CommFileText, error)) {
    throw std::runtime_error(error);
  }

  // The processor's parameters.
  std::string sent = run.RunLine;
  for (char& c : sent) {
    if (c == ' ') c = kestrun::setup::kRunLineBlank;
  }
  run.Arguments.push_back(sent);
  // For PDF the output path is the second argument and an address the third. For other outputs an
  // address is the second argument.
  if (request.Output == OutputKind::Pdf) {
    run.Arguments.push_back(request.OutputPath);
    if (!request.EmailAddress.empty()) run.Arguments.push_back(request.EmailAddress);
  } else if (!request.EmailAddress.empty()) {
    run.Arguments.push_back(request.EmailAddress);
  }
  return run;
}

std::int32_t StartProcessor(const std::string& kestrun, const PreparedRun& run,
                            const std::vector<std::pair<std::string, std::string>>& environment) {
  platform::process::Command command;
  // The program path is the first argument, before the run's parameters.
  command.arguments.push_back(kestrun);
  command.arguments.insert(command.arguments.end(), run.Arguments.begin(), run.Arguments.end());
  command.environment = environment;
  platform::process::Child child = platform::process::start(command);
  if (!child.started()) throw std::runtime_error(child.error());
  auto status = child.wait();
  // A wait that gives no status is an error; otherwise the processor's own exit code is returned.
  if (!status) throw std::runtime_error("The processor did not end.");
  return status->code;
}

}  // namespace vexo::runprep
