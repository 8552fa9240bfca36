// The tests' side of the system-call stand-in (syscall_shim.c): its
// settings, for the scope of a test in this process (a test program that
// links the stand-in) or for a program started with it in front.
#pragma once

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// The stand-in, for LD_PRELOAD.
inline constexpr char kSyscallShim[] = VEXO_SYSCALL_SHIM;

// Stops the process before the n-th of `calls` ("linkat,renameat2") that
// concerns the file `name`.
inline std::string ShimStop(const std::string& calls, const std::string& name, int nth = 1) {
  return calls + ":" + name + ":" + std::to_string(nth);
}

// The environment of a program started with the stand-in in front and the
// given settings ({"VEXO_SHIM_STOP", ShimStop(...)}, ...).
inline std::vector<std::pair<std::string, std::string>> ShimEnvironment(
    std::vector<std::pair<std::string, std::string>> settings) {
  const char* preload = std::getenv("LD_PRELOAD");
  settings.emplace_back("LD_PRELOAD", preload && *preload ? std::string(kSyscallShim) + ":" + preload
                                                          : std::string(kSyscallShim));
  return settings;
}

// One setting of the stand-in for the scope of the object, in this process
// (and the children it forks).
class ShimSetting {
 public:
  ShimSetting(const char* name, const std::string& value) : m_name(name) { ::setenv(name, value.c_str(), 1); }
  ~ShimSetting() { ::unsetenv(m_name); }
  ShimSetting(const ShimSetting&) = delete;
  ShimSetting& operator=(const ShimSetting&) = delete;

 private:
  const char* m_name;
};

}  // namespace testing_support
