// What the report benchmarks share: their options, the large demo office
// they run on, the real processor run as a child process with its own time
// and peak memory, and the packed decimals of the product files decoded for
// the SQLite side.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/bench/bench_common.h"
#include "tools/demo-office/demo_office.h"
#include "tools/run-report/run_front.h"

namespace bench {

// The large demo office of a report benchmark: the folder given, generated
// into it when it has no `marker` file yet (and kept for the next run), or a
// temporary one removed at the end. Its registry is the one runs read.
class BenchOffice {
 public:
  BenchOffice(const std::string& folder, const char* tag, const char* marker)
      : m_programFolder(std::filesystem::canonical("/proc/self/exe").parent_path().string()) {
    std::string path = folder;
    if (path.empty()) {
      m_scratch = std::make_unique<Scratch>(tag);
      path = m_scratch->file("office");
    }
    m_folder = std::filesystem::absolute(path).lexically_normal().string();
    if (!std::filesystem::exists(m_folder + "/" + marker)) {
      std::printf("generating the large demo office in %s ...\n", m_folder.c_str());
      demo_office::Options options;
      options.OutDir = m_folder;
      options.Size = demo_office::OfficeSize::Large;
      options.ProgramFolder = m_programFolder;
      const auto start = std::chrono::steady_clock::now();
      std::fflush(stdout);
      // In a child process: the runs started later inherit the benchmark's
      // peak memory, which the generator's would raise.
      const pid_t pid = ::fork();
      if (pid < 0) throw std::runtime_error("fork failed");
      if (pid == 0) {
        int code = 0;
        try {
          demo_office::GenerateDemoOffice(options);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "generating the office: %s\n", e.what());
          code = 1;
        }
        std::fflush(nullptr);
        std::_Exit(code);
      }
      int status = 0;
      if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the demo office could not be generated");
      }
      std::printf("  done in %.1f s\n", secondsSince(start));
    }
    ::setenv("VEXO_REGISTRY", Registry().c_str(), 1);
  }
  const std::string& Folder() const { return m_folder; }
  const std::string& ProgramFolder() const { return m_programFolder; }
  std::string Registry() const { return m_folder + "/registry.ini"; }

 private:
  std::unique_ptr<Scratch> m_scratch;
  std::string m_programFolder;
  std::string m_folder;
};

struct ChildRun {
  double Seconds = 0;
  double CpuSeconds = 0;  // user and system
  long PeakKilobytes = 0;
  int Status = -1;
};

// Waits for child `pid` started at `start`: its time, processor time and peak memory.
inline ChildRun WaitChild(pid_t pid, std::chrono::steady_clock::time_point start) {
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
  ChildRun result;
  result.Seconds = secondsSince(start);
  result.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.PeakKilobytes = usage.ru_maxrss;
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Runs the processor with the prepared run, off screen and without viewers;
// the child's own rusage.
inline ChildRun RunProcessor(const std::string& kestrun, const vexo::runfront::PreparedRun& run,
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
  return WaitChild(pid, start);
}

// Runs report `number` of `family` of the office to `kind` in `path` through
// the real processor, unattended and as of the demo office's date.
inline ChildRun RunReport(const BenchOffice& office, char family, int number, vexo::runfront::OutputKind kind,
                          const std::string& path) {
  vexo::runfront::RunRequest request;
  request.DataFolder = office.Folder();
  request.Family = family;
  request.ReportNumber = number;
  request.SetNumber = demo_office::kDemoWorkstationId;
  request.Output = kind;
  request.OutputPath = path;
  request.WorkDate = "441231";
  request.Unattended = true;
  request.Existing = vexo::runfront::ExistingFile::Replace;
  request.ProgramFolder = office.ProgramFolder();
  request.RegistryFile = office.Registry();
  // An office made before the reports folder existed gets one.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  return RunProcessor(office.ProgramFolder() + "/kestrun", vexo::runfront::PrepareRun(request), office.Registry());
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
