// vexo-run-report: runs one stored report as the report manager's Print
// does. The report manager's run preparation prepares the run (its options
// answer the header comment and printing choices dialogs), then the report
// processor is started with it and its exit status passed through.
#include <array>
#include <charconv>
#include <cctype>
#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "platform/paths/paths.h"
#include "platform/process/process.h"
#include "platform/recordengine/server_location.h"
#include "platform/recordengine/server_waits.h"
#include "platform/registry/registry.h"
#include "tools/run-report/run_front.h"
#include "vexos/designer/windows/run_preparation_windows.h"
#include "vexos/manager/delayed_execution.h"
#include "vexos/manager/delayed_run_files.h"
#include "vexos/manager/delayed_schedule.h"
#include "vexos/manager/delayed_time.h"
#include "vexos/store/record_text.h"

namespace {

using vexo::runfront::ExistingFile;
using vexo::runfront::OutputKind;

constexpr char kUsage[] =
    "usage: vexo-run-report --data FOLDER --family c|d|t|r --report N --set WS\n"
    "                       [--output text|pdf|printer|screen|delimited] [--path FILE|PRINTER]\n"
    "                       [--replace | --append] [--orientation R|C|D] [--page-length N]\n"
    "                       [--header TEXT] [--mail-labels] [--export-headers] [--email ADDRESS|@]\n"
    "                       [--unattended] [--delayed] [--work-date YYMMDD] [--title TEXT]\n"
    "                       [--page-count] [--excluded-values PAGE] [--day-first] [--label-tabs T1,T2,T3]\n"
    "                       [--kestrun PROGRAM] [--prepare-only] [--schedule TIME] [--addendum]\n"
    "The options answer the report manager's header comment and printing choices dialogs; their\n"
    "checks apply (an output file outside the program and data folders; a path that fits the run\n"
    "line, or lies in the data folder). An existing output file that holds something is refused\n"
    "unless --replace (the run's report takes its place once the run succeeds) or --append says\n"
    "what to do with it; an empty one is written over. Nothing stands at a new name until the\n"
    "report is whole. --email @ ticks the choices' Email box (the configured sender); another\n"
    "ADDRESS is handed on as VEXOS's fourth argument.\n"
    "The run goes through the report manager's run dispatch and processor launch, as its Print\n"
    "does; --addendum answers Yes when it offers the addendum of a report with per-cent columns\n"
    "and a financial range (two runs, the second numbering its pages on). --page-count,\n"
    "--excluded-values, --delayed, --title and --prepare-only prepare the one pass they name\n"
    "instead; a pass leaves none of its run's files behind (--prepare-only leaves them for a\n"
    "processor started with the run line it shows: other runs and Delete All Temporary Files\n"
    "keep them). --excluded-values PAGE above 0 goes to a\n"
    "printer only: to a file or the screen the addendum's run goes on from the main report its\n"
    "first run kept (--addendum).\n"
    "--schedule stores a delayed run of the report for TIME (\"9:30:00 PM\") as the report\n"
    "manager does (VEXO_REGISTRY); vexo-delayed-run then runs it. Nothing is started.\n"
    "The run carries the office's system options (Sysop.qc) and the report's annotation;\n"
    "--day-first and --label-tabs take the place of the stored options.\n"
    "Exit status: the processor's (see kestrun/exit_codes.h); 2 when no run was made (a bad\n"
    "request, or an error of the report manager's start-up, such as a Sysop.qc it cannot read).\n";

constexpr char kScheduleTimeNeeded[] = "--schedule needs a time of day, as 9:30:00 PM or 21:30";

// A whole number of decimal digits (a leading minus allowed).
std::optional<int> toInteger(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  return value;
}

int usage(const std::string& why) {
  std::cerr << "vexo-run-report: " << why << "\n" << kUsage;
  return 2;
}

// Stores the delayed run's schedule: command, time and name in one write.
int storeSchedule(const vexo::runfront::PreparedRun& run, const vexo::runfront::RunRequest& request,
                  const std::string& time) {
  // A schedule not stored leaves nothing of its run behind.
  const auto parsed = vexo::manager::ParseLongTime(time, {});
  if (!parsed) {
    vexo::runfront::DropRunFiles(run);
    return usage(kScheduleTimeNeeded);
  }
  const bool revenue = request.Family == 'W' || request.Family == 'r';
  std::string name = vexo::store::Trim(revenue ? run.ReportName.substr(0, 17) : run.ReportName);
  const char letter = revenue ? 'r' : static_cast<char>(std::tolower(static_cast<unsigned char>(request.Family)));
  vexo::store::WorkstationConfig config(request.RegistryFile.empty()
                                            ? platform::registry::Registry::openDefault()
                                            : platform::registry::Registry(request.RegistryFile));
  vexo::manager::RegistryScheduleStore store(config);
  // One delayed report per workstation: a schedule stored before is turned
  // off as the report manager turns it off (its files removed, a waiting
  // delayed-run program told to close).
  vexo::manager::DelayedExecution earlier(store, {}, vexo::manager::LocalTurnOffNotifier(config.registry()));
  earlier.setRunFilesRemover([&request](const std::string& command) {
    vexo::manager::RemoveDelayedRunFiles(command, request.DataFolder);
  });
  earlier.load();
  if (!earlier.values().name.empty() && !earlier.turnOff()) {
    vexo::runfront::DropRunFiles(run);
    std::cerr << "vexo-run-report: the earlier schedule could not be turned off\n";
    return 2;
  }
  const std::string text = vexo::manager::LongTimeText(*parsed, {});
  if (!store.write({run.CommandText, text, letter + name})) {
    vexo::runfront::DropRunFiles(run);
    std::cerr << "vexo-run-report: the schedule could not be stored\n";
    return 2;
  }
  // The delayed run makes its report file when it runs.
  vexo::manager::RemoveUnmadeReportFile(run.Choices);
  std::cout << "scheduled: " << name << " at " << text << "\n";
  return 0;
}

std::optional<std::array<int, 3>> labelTabs(const std::string& text) {
  std::array<int, 3> tabs{};
  std::size_t from = 0;
  for (std::size_t t = 0; t < tabs.size(); ++t) {
    const std::size_t comma = text.find(',', from);
    if ((comma == std::string::npos) != (t == tabs.size() - 1)) return std::nullopt;
    const auto n = toInteger(text.substr(from, comma == std::string::npos ? comma : comma - from));
    if (!n || *n < 0) return std::nullopt;
    tabs[t] = *n;
    from = comma + 1;
  }
  return tabs;
}

// A run prepared here: stored for a delayed run, shown, or one pass started.
int prepared(const vexo::runfront::RunRequest& request, const std::string& scheduleAt, bool prepareOnly) {
  try {
    vexo::designer::windows::QtPrinterSource printers;
    const vexo::runfront::PreparedRun run = vexo::runfront::PrepareRun(request, &printers);
    if (!scheduleAt.empty()) return storeSchedule(run, request, scheduleAt);
    if (prepareOnly) {
      // The processor started with this run line makes its file itself.
      vexo::manager::RemoveUnmadeReportFile(run.Choices);
      std::cout << "run line: " << run.RunLine << "\n"
                << "communication file: " << run.CommFilePath << "\n";
      return 0;
    }
    // A delayed run and a page-count pass keep their files for a program
    // that starts them again or for a second run: here none follows.
    std::int32_t code = 0;
    try {
      code = vexo::runfront::StartProcessor(request.Processor, run);
    } catch (const std::exception&) {
      vexo::runfront::DropRunFiles(run);
      throw;
    }
    if (request.Delayed || request.PageCountPass) {
      vexo::runfront::DropRunFiles(run);
    } else {
      // The empty file the printing choices made goes where no report took
      // its place (a run that failed, or was killed).
      vexo::manager::RemoveUnmadeReportFile(run.Choices);
    }
    // A page-count pass that ran to its end gives its last page number, no fault.
    if (request.PageCountPass && code >= 0) {
      std::cout << "page count: the report ends on page " << code << "\n";
    } else if (code != 0) {
      std::cerr << "vexo-run-report: the processor ended with exit code " << code << "\n";
    }
    return static_cast<int>(static_cast<std::uint32_t>(code) & 0xFFu);
  } catch (const std::exception& e) {
    std::cerr << "vexo-run-report: " << platform::recordengine::hideServerLocations(e.what()) << "\n";
    return 2;
  }
}

// A run as the report manager's Print makes it: its run dispatch and its
// processor launch (one run, or the two runs of an addendum report).
int launch(const vexo::runfront::RunRequest& request) {
  try {
    vexo::designer::windows::QtPrinterSource printers;
    const vexo::runfront::LaunchedRun run = vexo::runfront::LaunchRun(request, &printers);
    if (run.PageCount) std::cout << "addendum: the main report ended on page " << *run.PageCount << "\n";
    if (run.ExitCode != 0) std::cerr << "vexo-run-report: the processor ended with exit code " << run.ExitCode << "\n";
    return static_cast<int>(static_cast<std::uint32_t>(run.ExitCode) & 0xFFu);
  } catch (const std::exception& e) {
    std::cerr << "vexo-run-report: " << platform::recordengine::hideServerLocations(e.what()) << "\n";
    return 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The programs of one print tell each other of a server that fell silent:
  // the print waits for it once.
  platform::process::setProcessNotes(platform::recordengine::silentServersNote,
                                     platform::recordengine::takeSilentServers);
  vexo::runfront::RunRequest request;
  request.Processor = platform::paths::join(platform::paths::programFolder(), "kestrun");
  bool prepareOnly = false;
  std::string scheduleAt;
  const std::map<std::string, OutputKind> outputs = {{"text", OutputKind::Text},
                                                     {"pdf", OutputKind::Pdf},
                                                     {"printer", OutputKind::Printer},
                                                     {"screen", OutputKind::Screen},
                                                     {"delimited", OutputKind::Delimited}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
      return argv[++i];
    };
    auto number = [&]() {
      const std::string text = value();
      auto n = toInteger(text);
      if (!n) throw std::runtime_error(arg + " needs a number, not \"" + text + "\"");
      return *n;
    };
    try {
      if (arg == "--data") {
        request.DataFolder = value();
      } else if (arg == "--family") {
        const std::string f = value();
        if (f.size() != 1 || std::string("cdtrCDTW").find(f) == std::string::npos) return usage("unknown family " + f);
        request.Family = f == "r" ? 'W' : static_cast<char>(std::toupper(static_cast<unsigned char>(f[0])));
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
      } else if (arg == "--replace") {
        request.Existing = ExistingFile::Replace;
      } else if (arg == "--append") {
        request.Existing = ExistingFile::Append;
      } else if (arg == "--unattended") {
        request.Unattended = true;
      } else if (arg == "--delayed") {
        request.Delayed = true;
      } else if (arg == "--work-date") {
        request.WorkDate = value();
      } else if (arg == "--page-length") {
        request.PageLength = number();
      } else if (arg == "--orientation") {
        const std::string o = value();
        if (o != "R" && o != "C" && o != "D") return usage("--orientation is R, C or D");
        request.Orientation = o[0];
      } else if (arg == "--header") {
        request.HeaderComment = value();
      } else if (arg == "--mail-labels") {
        request.MailLabels = true;
      } else if (arg == "--title") {
        request.Title = value();
      } else if (arg == "--email") {
        request.EmailAddress = value();
      } else if (arg == "--addendum") {
        request.Addendum = true;
      } else if (arg == "--page-count") {
        request.PageCountPass = true;
      } else if (arg == "--excluded-values") {
        request.ExcludedValuesStartPage = number();
      } else if (arg == "--day-first") {
        request.MonthFirstDates = false;
      } else if (arg == "--export-headers") {
        request.ExportHeaders = true;
      } else if (arg == "--label-tabs") {
        request.LabelTabs = labelTabs(value());
        if (!request.LabelTabs) return usage("--label-tabs needs three numbers, as 5,45,0");
      } else if (arg == "--kestrun") {
        request.Processor = value();
      } else if (arg == "--prepare-only") {
        prepareOnly = true;
        request.PrepareOnly = true;
      } else if (arg == "--schedule") {
        scheduleAt = value();
        if (!vexo::manager::ParseLongTime(scheduleAt, {})) return usage(kScheduleTimeNeeded);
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
  if (request.DataFolder.empty() || request.ReportNumber == 0 || request.SetNumber.empty()) {
    return usage("--data, --report and --set are needed");
  }

  // The addendum's own run to a file or the screen goes on from the main
  // report its first run kept, which a pass of its own never has.
  if (request.ExcludedValuesStartPage.value_or(0) > 0 && request.Output != OutputKind::Printer)
    return usage("--excluded-values with a page above 0 goes on from the main report that the report's first run "
                 "kept for a file or the screen, and a pass of its own has none: give 0 (the addendum alone, "
                 "its pages from 1), print to a printer, or print the report with --addendum (both runs)");

  // Single passes and scheduling prepare the run here; every other run goes
  // through the report manager's own Print.
  if (scheduleAt.empty() && !prepareOnly && !request.Delayed && !request.PageCountPass &&
      !request.ExcludedValuesStartPage && !request.Title)
    return launch(request);
  return prepared(request, scheduleAt, prepareOnly);
}
