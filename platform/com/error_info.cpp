// The per-thread error information store, and its sharing with server
// libraries loaded into the process.
#include "platform/com/error_info.h"

#include "platform/com/bstr.h"

namespace platform::com {

namespace {

thread_local std::optional<ErrorInfo> t_errorInfo;
// Set in a server library once its host has attached; then every store call
// goes to the host, so the caller finds what the server left.
const HostRuntime* g_host = nullptr;

void ownSet(const char16_t* description, const char16_t* source, const GUID* iid) {
  ErrorInfo info;
  info.description = description ? description : u"";
  info.source = source ? source : u"";
  info.iid = iid ? *iid : GUID_NULL;
  t_errorInfo = std::move(info);
}

void ownClear() { t_errorInfo.reset(); }

const HostRuntime kOwnRuntime{sizeof(HostRuntime), &ownSet, &ownClear};

}  // namespace

void setErrorInfo(const ErrorInfo& info) {
  if (g_host) {
    g_host->setErrorInfo(info.description.c_str(), info.source.c_str(), &info.iid);
  } else {
    t_errorInfo = info;
  }
}

std::optional<ErrorInfo> takeErrorInfo() {
  auto info = std::move(t_errorInfo);
  t_errorInfo.reset();
  return info;
}

void clearErrorInfo() {
  if (g_host) {
    g_host->clearErrorInfo();
  } else {
    t_errorInfo.reset();
  }
}

void checkResult(HRESULT hr) {
  if (succeeded(hr)) return;
  auto info = takeErrorInfo();
  if (info && !info->description.empty()) throw ComError(hr, utf16ToUtf8(info->description));
  throw ComError(hr, "The automation call failed with result " + resultText(hr) + ".");
}

const HostRuntime* hostRuntime() { return &kOwnRuntime; }

void attachHost(const HostRuntime* host) {
  // The host's own table is this copy's table only when the server was
  // linked into the host itself; then there is nothing to route.
  if (host && host != &kOwnRuntime && host->size >= sizeof(HostRuntime)) g_host = host;
}

}  // namespace platform::com
