// Kestrun, the report processor: one report per process. A run without a
// display is made here, in a program that loads no window toolkit; a run
// that shows the processor's window or prints on a device continues in the
// window program (window_main.cpp), which takes over this process.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include "kestrun/exit_codes.h"
#include "kestrun/headless_view.h"
#include "kestrun/process_run.h"
#include "kestrun/setup/run_line.h"
#include "kestrun/usage.h"
#include "platform/paths/paths.h"
#include "platform/recordengine/record_engine.h"
#include "platform/ui/ui.h"

namespace {

// True when the run has no display: Qt's platform would be "offscreen" or
// "minimal" (the window program sets "offscreen" when there is no display
// and nothing is set). Anything else, and a platform given on the command
// line, is the window program's to decide.
bool withoutDisplay(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "-platform" || arg == "--platform") return false;
  }
  const std::string platform = platform::paths::environment("QT_QPA_PLATFORM");
  if (platform.empty()) {
    return platform::paths::environment("DISPLAY").empty() && platform::paths::environment("WAYLAND_DISPLAY").empty();
  }
  const std::string name = platform.substr(0, platform.find(':'));
  return name == "offscreen" || name == "minimal";
}

// Takes the user's locale as the window program's toolkit does, so that a
// report reads and formats the same in both programs: the locale of the
// environment, with a UTF-8 character type.
void takeTheUsersLocale() {
  std::setlocale(LC_ALL, "");
  const std::string_view codeset = nl_langinfo(CODESET);
  if (codeset != "UTF-8" && codeset != "utf8" && !std::setlocale(LC_CTYPE, "C.UTF-8")) {
    std::setlocale(LC_CTYPE, "C.utf8");
  }
}

// Continues the run in the window program, in this process.
int handOver(char** argv) {
  const std::string program = platform::paths::join(platform::paths::programFolder(), kestrun::kWindowProgramName);
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "kestrun: cannot start %s\n", program.c_str());
  return kestrun::ProcessStatus(kestrun::kExitUnexpected);
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = kestrun::AnswerUsage(argc, argv)) return *status;
  const std::string parameter2 = argc > 2 ? argv[2] : "";
  if (!withoutDisplay(argc, argv) ||
      (argc > 1 && kestrun::setup::AsksForPrintingDevice(argv[1], parameter2))) {
    return handOver(argv);
  }
  takeTheUsersLocale();
  kestrun::ProcessRun run(argc, argv);
  // Nobody is there to answer a dialog or press Exit.
  kestrun::HeadlessView view(nullptr, kestrun::StateLinesAsked());
  platform::ui::UnattendedUi unattendedUi;
  platform::ui::install(&unattendedUi);
  kestrun::RunController& controller = run.Start(view, nullptr, /*closeWhenDone=*/true);
  controller.FormShow();
  if (!controller.Terminating()) {
    controller.StartRunWhenIdle();
    platform::recordengine::releaseHeldReads();
  }
  controller.FormDestroy();
  const int status = run.Finish([&] { return view.StateText(); });
  platform::ui::install(nullptr);
  return status;
}
