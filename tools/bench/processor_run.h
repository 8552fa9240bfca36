// What the report benchmarks share: the real processor run as a child process
// with its own time and peak memory, and the packed decimals of the product
// files decoded for the SQLite side.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/bench/bench_common.h"
#include "tools/runprep/run_prep.h"

namespace bench {

struct ChildRun {
  double Seconds = 0;
  long PeakKilobytes = 0;
  int Status = -1;
};

// Runs the processor with the prepared run, off screen and without viewers;
// the child's own rusage.
inline ChildRun RunProcessor(const std::string& kestrun, const vexo::runprep::PreparedRun& run,
                             const std::string& registry) {
  std::vector<std::string> args{kestrun};
  args.insert(args.end(), run.Arguments.begin(), run.Arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setenv("VEXO_REGISTRY", registry.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("VEXO_VIEWER_PROGRAM", "none", 1);
    ::setenv("VEXO_PDF_READER_PROGRAM", "none", 1);
    ::execv(argv[0], argv.data());
    std::_Exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
  ChildRun result;
  result.Seconds = secondsSince(start);
  result.PeakKilobytes = usage.ru_maxrss;
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// A packed decimal: one digit per half-byte, the sign in the last half-byte
// (F positive), as a whole number of its smallest unit.
inline std::int64_t PackedValue(const unsigned char* bytes, int size) {
  std::int64_t value = 0;
  for (int i = 0; i < size; ++i) {
    const int high = bytes[i] >> 4, low = bytes[i] & 0x0F;
    value = value * 10 + high;
    if (i + 1 < size) value = value * 10 + low;
    else if (low != 15) value = -value;
  }
  return value;
}

}  // namespace bench
