// The thread's automation error information: a failing member leaves its
// description and source here, and the caller takes it after the failure
// result. One store per process: a server library loaded by class activation
// is attached to its host's store, so both sides see the same information.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/com/com.h"

namespace platform::com {

struct ErrorInfo {
  std::u16string description;
  std::u16string source;
  GUID iid;
};

// Replaces this thread's error information.
void setErrorInfo(const ErrorInfo& info);
// Takes this thread's error information and clears it (like GetErrorInfo).
std::optional<ErrorInfo> takeErrorInfo();
void clearErrorInfo();

// A failure that carries a result code and a text (UTF-8), for code that
// works in exceptions and turns them into results at the interface.
class ComError : public std::runtime_error {
 public:
  ComError(HRESULT hr, const std::string& text) : std::runtime_error(text), m_hr(hr) {}
  HRESULT result() const { return m_hr; }

 private:
  HRESULT m_hr;
};

// For callers: throws ComError when `hr` is a failure, with the thread's
// error description when there is one, else a text naming the result.
void checkResult(HRESULT hr);

// ---- Sharing the store with a loaded server ----------------------------------
// The host's store as a table of plain functions, handed to a server library
// right after it is loaded (its exported PlatformComAttachHost).
struct HostRuntime {
  std::uint32_t size;  // sizeof(HostRuntime), so later fields can be added
  void (*setErrorInfo)(const char16_t* description, const char16_t* source, const GUID* iid);
  void (*clearErrorInfo)();
};
// This process's own table.
const HostRuntime* hostRuntime();
// In a server library: route error information to the host's store.
void attachHost(const HostRuntime* host);

}  // namespace platform::com

// Exported by a server library (defined by PLATFORM_COM_SERVER_ATTACH below).
using PlatformComAttachHostFn = void(const platform::com::HostRuntime*);

#define PLATFORM_COM_SERVER_ATTACH()                                                     \
  extern "C" __attribute__((visibility("default"))) void PlatformComAttachHost(          \
      const platform::com::HostRuntime* host) {                                          \
    platform::com::attachHost(host);                                                     \
  }
