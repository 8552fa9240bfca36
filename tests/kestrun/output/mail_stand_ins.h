// Stand-ins for the mail programs: tiny scripts that record the arguments
// they were started with (one file per argument, byte for byte) and exit
// with a chosen code. The product never starts a shell; only these test
// programs are scripts.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/temp_folder.h"
#include "tests/support/eventually.h"

namespace testing_support {

class RecordingProgram {
 public:
  // Writes the script `name` into `folder`; it exits with `exitCode` after
  // `sleepSeconds` (0: at once), having written `complaint` (no single
  // quotes), when given, to standard error.
  RecordingProgram(const TempFolder& folder, const std::string& name, int exitCode = 0, int sleepSeconds = 0,
                   const std::string& complaint = {})
      : m_path(folder / name), m_record(folder / (name + ".record")) {
    // The script lets go of the test's output at once, so a stand-in left
    // running never holds the test runner's pipes open.
    std::string script = "#!/bin/sh\n";
    if (!complaint.empty()) script += "printf '%s\\n' '" + complaint + "' >&2\n";
    script += "exec </dev/null >/dev/null 2>&1\n"
              "d='" + m_record + "'\n"
              "mkdir \"$d.tmp\" || exit 99\n"
              "i=0\n"
              "for a in \"$@\"; do i=$((i+1)); printf '%s' \"$a\" > \"$d.tmp/$i\"; done\n"
              "echo $i > \"$d.tmp/count\"\n"
              "mv \"$d.tmp\" \"$d\"\n";
    if (sleepSeconds > 0) script += "sleep " + std::to_string(sleepSeconds) + "\n";
    script += "exit " + std::to_string(exitCode) + "\n";
    folder.write(name, script);
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all);
  }

  const std::string& path() const { return m_path; }

  // The arguments after the program name, once the program has recorded
  // them (it may run detached); nothing when it did not run within `limit`.
  std::optional<std::vector<std::string>> arguments(
      std::chrono::milliseconds limit = vexo::testsupport::kEventualLimit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(m_record + "/count")) {
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int count = std::stoi(TempFolder::read(m_record + "/count"));
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) out.push_back(TempFolder::read(m_record + "/" + std::to_string(i)));
    return out;
  }

  // True when the program ran (waits a little for a detached start).
  bool ran(std::chrono::milliseconds limit = vexo::testsupport::kEventualLimit) const {
    return arguments(limit).has_value();
  }

 private:
  std::string m_path;
  std::string m_record;
};

}  // namespace testing_support
