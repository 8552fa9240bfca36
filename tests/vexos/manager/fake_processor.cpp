// A stand-in for the report processor in the launcher's tests. It appends
// its arguments (joined by "|") as one line to the file FAKE_PROCESSOR_LOG,
// then, in the first run of a two-run report (a run line ending in ","),
// does what FAKE_PROCESSOR_MODE says:
//   pages:N  reports N as its exit code (its last page number)
//   fail:N   reports N (a negative code: the run failed)
//   crash    is ended by SIGABRT
//   hang     waits until it is stopped
//   silent   ends with 0 without reporting its code
// Every other run reports 0, once the file FAKE_PROCESSOR_AWAIT names (when
// set) exists. The first run reports only once the file
// FAKE_PROCESSOR_FIRST_AWAIT names (when set) exists.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/process/process.h"

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? "|" : "") + std::string(argv[i]);
  if (const char* log = std::getenv("FAKE_PROCESSOR_LOG")) std::ofstream(log, std::ios::app) << line << "\n";
  const std::string runLine = argc > 1 ? argv[1] : "";
  const char* given = std::getenv("FAKE_PROCESSOR_MODE");
  const std::string mode = given ? given : "";
  int code = 0;
  const auto awaitFile = [](const char* variable) {
    if (const char* await = std::getenv(variable)) {
      while (!std::ifstream(await)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  if (!runLine.empty() && runLine.back() == ',') {
    awaitFile("FAKE_PROCESSOR_FIRST_AWAIT");
    if (mode.rfind("pages:", 0) == 0 || mode.rfind("fail:", 0) == 0) {
      code = std::stoi(mode.substr(mode.find(':') + 1));
    } else if (mode == "crash") {
      std::abort();
    } else if (mode == "hang") {
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    } else if (mode == "silent") {
      return 0;
    }
  }
  if (runLine.empty() || runLine.back() != ',') awaitFile("FAKE_PROCESSOR_AWAIT");
  platform::process::reportExitCode(code);
  return code & 0xFF;
}
