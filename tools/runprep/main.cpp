// vexo-run-report: prepares the run of one stored report as the report
// manager does (run line and Communication file) and starts the report
// processor with it, passing its exit status through.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

#include "common/constants.h"
#include "kestrun/setup/text_columns.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "tools/runprep/run_prep.h"
#include "vexos/manager/delayed_time.h"

namespace {

// Printed to standard output for --help and to standard error after every rejected request. The
// family letter "r" is the user's name for the W family.
constexpr char kUsage[] =
    "usage: vexo-run-report --data FOLDER --family c|d|t|r --report N --set WS\n"
    "                       [--output text|pdf|printer|screen|delimited] [--path PATH]\n"
    "                       [--unattended] [--delayed] [--work-date YYMMDD] [--page-length N]\n"
    "                       [--orientation R|C|D] [--header TEXT] [--mail-labels] [--title TEXT]\n"
    "                       [--subtype N] [--email ADDRESS] [--page-count] [--excluded-values PAGE]\n"
    "                       [--day-first] [--export-headers] [--label-tabs T1,T2,T3] [--kestrun PROGRAM]\n"
    "                       [--prepare-only] [--schedule TIME]\n"
    "--schedule stores a delayed run of the report for TIME (\"9:30:00 PM\") as the report\n"
    "manager does (VEXO_REGISTRY); vexo-delayed-run then runs it. Nothing is started.\n"
    "The run carries the office's system options (Sysop.qc) and the report's annotation, as the\n"
    "report manager writes them; --day-first and --label-tabs take the place of the stored options.\n"
    "Exit status: the processor's (see kestrun/exit_codes.h); 2 for a bad request.\n";

// Returns 2 so that main can end a bad request with `return usage(...)`. Every unknown option,
// missing or non-numeric value and missing required option leaves by this path, with status 2.
int usage(const std::string& why) {
  std::cerr << "vexo-run-report: " << why << "\n" << kUsage;
  return 2;
}

// The processor command line of a prepared run, as the report manager stores
// it for a delayed run: the words separated by blanks, a word holding a blank
// in double quotes.
std::string commandLine(const std::string& kestrun, const vexo::runprep::PreparedRun& run) {
  // The program is written as given. Each argument follows after one blank and is quoted only when
  // it holds a blank. For example, ["A", "my file.pdf"] gives `kestrun A "my file.pdf"`. The first
  // argument has its blanks replaced by the run-line blank character, so in practice only a path
  // or address argument gets quotes.
  std::string command = kestrun;
  for (const std::string& argument : run.Arguments)
    command += " " + (argument.find(' ') == std::string::npos ? argument : "\"" + argument + "\"");
  return command;
}

// Stores the delayed run's schedule: command, time and name in one write.
int storeSchedule(const std::string& kestrun, const vexo::runprep::PreparedRun& run, char family,
                  const std::string& time) {
  // The time is parsed with default settings. A text that is not a time of day ends as a bad
  // request (status 2).
  const auto parsed = vexo::manager::ParseLongTime(time, {});
  if (!parsed) return usage("--schedule needs a time of day, as 9:30:00 PM or 21:30");
  // The name is the Communication file's first line, up to its first carriage return. For family W
  // that line is the title fitted to 17 characters plus an allocation letter, so only the first 17
  // are kept. Trailing blanks are then cut; an all-blank name becomes empty, because npos + 1
  // wraps to 0.
  std::string name = run.CommFileText.substr(0, run.CommFileText.find('\r'));
  name = family == 'W' ? name.substr(0, 17) : name;
  name.erase(name.find_last_not_of(' ') + 1);
  // The stored name starts with the family's lower-case letter (C to c, D to d, T to t), with W
  // stored as 'r', matching the --family spelling.
  const char letter = family == 'W' ? 'r' : static_cast<char>(family - 'A' + 'a');
  platform::registry::Registry registry = platform::registry::Registry::openDefault();
  // The stored time text is rendered from the parsed value, not copied from the user's text.
  const std::string text = vexo::manager::LongTimeText(*parsed, {});
  // The command, the time and the lettered name go in one call. A failed write reports the
  // registry's last error and exits 2.
  if (!registry.writeStrings(vexo::common::kHostKey, {{vexo::common::kDelayedReportValue, commandLine(kestrun, run)},
                                                      {vexo::common::kDelayedReportTimeValue, text},
                                                      {vexo::common::kDelayedReportNameValue, letter + name}})) {
    std::cerr << "vexo-run-report: the schedule could not be stored: " << registry.lastError() << "\n";
    return 2;
  }
  std::cout << "scheduled: " << name << " at " << text << "\n";
  return 0;
}

}  // namespace

// Options are read first. The run is then always prepared, and afterwards it is either scheduled,
// only reported, or started and waited for.
int main(int argc, char** argv) {
  vexo::runprep::RunRequest request;
  // The default processor is "kestrun" beside this program; --kestrun replaces it.
  std::string kestrun = platform::paths::join(platform::paths::programFolder(), "kestrun");
  bool prepareOnly = false;
  std::string scheduleAt;
  // The keys are lower case only; any other spelling of an output kind is rejected as unknown.
  const std::map<std::string, vexo::runprep::OutputKind> outputs = {
      {"text", vexo::runprep::OutputKind::Text},       {"pdf", vexo::runprep::OutputKind::Pdf},
      {"printer", vexo::runprep::OutputKind::Printer}, {"screen", vexo::runprep::OutputKind::Screen},
      {"delimited", vexo::runprep::OutputKind::Delimited}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Consumes the next argument by advancing i, so the loop does not read it as an option. With
    // none left it throws, and the catch below turns that into a usage error.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
      return argv[++i];
    };
    auto number = [&]() {
      const std::string text = value();
      auto n = kestrun::setup::ToInteger(text);
      if (!n) throw std::runtime_error(arg + " needs a number, not \"" + text + "\"");
      return *n;
    };
    try {
      if (arg == "--data") {
        request.DataFolder = value();
      } else if (arg == "--family") {
        const std::string f = value();
        // Both cases are accepted. "r" and "W" mean W, while "R" and "w" are unknown families.
        const std::map<std::string, char> families = {{"c", 'C'}, {"d", 'D'}, {"t", 'T'}, {"r", 'W'},
                                                       {"C", 'C'}, {"D", 'D'}, {"T", 'T'}, {"W", 'W'}};
        auto it = families.find(f);
        if (it == families.end()) return usage("unknown family " + f);
        request.Family = it->second;
      } else if (arg == "--report") {
        request.ReportNumber = number();
      } else if (arg == "--set") {
        request.SetNumber = value();
      } else if (arg == "--output") {
        auto it = outputs.find(value());
        if (it == outputs.end()) return usage("unknown output kind");
        request.Output = it->second;
      } else if (arg == "--path") {
        request.OutputPath = value();
      } else if (arg == "--unattended") {
        request.Unattended = true;
      } else if (arg == "--delayed") {
        request.Delayed = true;
      } else if (arg == "--work-date") {
        request.WorkDate = value();
      } else if (arg == "--page-length") {
        request.PageLength = number();
      } else if (arg == "--orientation") {
        // Only the first character is taken, and it is not checked here. An empty value gives the
        // terminating '\0'.
        request.Orientation = value().c_str()[0];
      } else if (arg == "--header") {
        request.HeaderComment = value();
      } else if (arg == "--mail-labels") {
        request.MailLabels = true;
      } else if (arg == "--title") {
        request.Title = value();
      } else if (arg == "--subtype") {
        request.Subtype = number();
      } else if (arg == "--email") {
        request.EmailAddress = value();
      } else if (arg == "--page-count") {
        request.PageCountPass = true;
      } else if (arg == "--excluded-values") {
        request.ExcludedValuesStartPage = number();
      } else if (arg == "--day-first") {
        // This can only turn month-first dates off; no option forces them on.
        request.MonthFirstDates = false;
      } else if (arg == "--export-headers") {
        request.ExportHeaders = true;
      } else if (arg == "--label-tabs") {
        // The label columns' start positions in place of the system options' (0: no column).
        const std::string tabs = value();
        // The loop walks the text comma by comma, one piece for each of the three tabs. For
        // "5,45,0" the pieces are "5", "45" and "0", and `from` goes 2, 5, then past the end.
        std::size_t from = 0;
        request.LabelTabs.emplace();
        for (int& tab : *request.LabelTabs) {
          const std::size_t comma = tabs.find(',', from);
          const std::string part = tabs.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
          auto n = kestrun::setup::ToInteger(part);
          // A piece that is not a number, or is negative, rejects the whole option.
          if (!n || *n < 0) return usage("--label-tabs needs three numbers, as 5,45,0");
          tab = *n;
          if (comma == std::string::npos) {
            // Setting `from` one past the end marks that the text ended at this number, which lets
            // the check after the loop pass.
            from = tabs.size() + 1;
            break;
          }
          from = comma + 1;
        }
        // If `from` is still inside the text, more followed the third number. "5,45,0,7" ends with
        // from = 7 ≤ 8 and is rejected.
        if (from <= tabs.size()) return usage("--label-tabs needs three numbers, as 5,45,0");
      } else if (arg == "--kestrun") {
        kestrun = value();
      } else if (arg == "--prepare-only") {
        prepareOnly = true;
      } else if (arg == "--schedule") {
        scheduleAt = value();
        // A scheduled run is prepared as delayed, so its run line starts with DELAYD instead of a
        // date.
        request.Delayed = true;
      } else if (arg == "--help" || arg == "-h") {
        std::cout << kUsage;
        return 0;
      } else {
        return usage("unknown option " + arg);
      }
    } catch (const std::exception& e) {
      return usage(e.what());
    }
  }
  // A report number of 0 counts as not given, so --report 0 is also rejected here.
  if (request.DataFolder.empty() || request.ReportNumber == 0 || request.SetNumber.empty()) {
    return usage("--data, --report and --set are needed");
  }

  try {
    // Preparation writes the Communication file before any branch below. With --schedule or
    // --prepare-only the file is left for a processor started later.
    const vexo::runprep::PreparedRun run = vexo::runprep::PrepareRun(request);
    // Warnings, such as unreadable system options, are reported but do not stop the run.
    for (const std::string& warning : run.Warnings) std::cerr << "vexo-run-report: " << warning << "\n";
    if (!scheduleAt.empty()) return storeSchedule(kestrun, run, request.Family, scheduleAt);
    if (prepareOnly) {
      std::cout << "run line: " << run.RunLine << "\n"
                << "communication file: " << run.CommFilePath << "\n";
      return 0;
    }
    const std::int32_t code = vexo::runprep::StartProcessor(kestrun, run);
    if (code != 0) std::cerr << "vexo-run-report: the processor ended with exit code " << code << "\n";
    // Only the low 8 bits of the processor's code pass through. A code of 258 leaves as 2, and -1
    // leaves as 255.
    return static_cast<int>(static_cast<std::uint32_t>(code) & 0xFFu);
  } catch (const std::exception& e) {
    // A failed preparation or processor start also ends with status 2.
    std::cerr << "vexo-run-report: " << e.what() << "\n";
    return 2;
  }
}
