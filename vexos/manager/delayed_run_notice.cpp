/*
 * Builds the folder of listener sockets for one settings file, and passes the turn-off notice
 * through it. Both sides call NoticeFolder with the registry path, so they meet in the same folder
 * when the path resolves the same way. The listener binds "<pid>.sock" there; SendTurnOffNotice
 * sends the notice to every ".sock" entry, and the listener accepts only an exact match of the
 * text.
 */
#include "vexos/manager/delayed_run_notice.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "platform/paths/paths.h"

namespace vexo::manager {

namespace {

using platform::localipc::Clock;
using platform::localipc::Delivery;

// The message name and the request, each ending in a newline; waitForNotice compares the whole
// text.
std::string noticeText() { return std::string(kShutdownMessageName) + "\n" + kShutdownRequest + "\n"; }

std::string hexHash(const std::string& text) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char digits[17];
  // Sixteen hex digits plus the terminating NUL fill the 17-character buffer.
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

std::string runtimeFolder(platform::localipc::LocalIpc& os, std::string& error) {
  std::string base = os.runtimeFolder();
  // A missing or relative runtime folder is replaced by a per-user folder under /tmp, which
  // privateFolder must create or accept.
  if (base.empty() || base.front() != '/') {
    base = "/tmp/vexo-runtime-" + std::to_string(os.userId());
    if (!os.privateFolder(base, error)) return {};
  }
  return base;
}

bool isSocketName(const std::string& name) {
  return name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0;
}

}  // namespace

std::string NoticeFolder(const std::string& registryPath, std::string& error, platform::localipc::LocalIpc& os) {
  std::string base = runtimeFolder(os, error);
  if (base.empty()) return {};
  const std::string programs = platform::paths::join(base, "vexo-delayed-run");
  if (!os.privateFolder(programs, error)) return {};
  std::error_code ec;
  // When the path cannot be resolved, the path as given is hashed instead.
  const std::string full = std::filesystem::weakly_canonical(std::filesystem::absolute(registryPath), ec).string();
  const std::string folder = platform::paths::join(programs, hexHash(ec ? registryPath : full));
  if (!os.privateFolder(folder, error)) return {};
  return folder;
}

TurnOffListener::TurnOffListener(const std::string& registryPath, platform::localipc::LocalIpc& os) {
  const std::string folder = NoticeFolder(registryPath, m_error, os);
  if (folder.empty()) return;
  const std::string path = platform::paths::join(folder, std::to_string(os.processId()) + ".sock");
  m_listener = os.listen(path, m_error);
  // The socket path is recorded only when listening started.
  if (m_listener) m_path = path;
}

TurnOffListener::~TurnOffListener() = default;

bool TurnOffListener::waitForNotice(std::chrono::milliseconds timeout) {
  if (!m_listener) return false;
  const Clock::time_point deadline = Clock::now() + timeout;
  const std::string expected = noticeText();
  // Other connections (another user, a wrong text) are passed over until the deadline.
  for (;;) {
    const auto got = m_listener->receive(deadline, expected.size());
    // No connection before the deadline, or a failed receive, ends the wait with false.
    if (!got) return false;
    if (*got == expected) return true;
    // A wrong text leads to another receive only while time remains before the one deadline.
    if (Clock::now() >= deadline) return false;
  }
}

int SendTurnOffNotice(const std::string& registryPath, std::chrono::milliseconds timeout,
                      platform::localipc::LocalIpc& os) {
  std::string error;
  const std::string folder = NoticeFolder(registryPath, error, os);
  if (folder.empty()) {
    std::fprintf(stderr, "delayed run: %s\n", error.c_str());
    // A folder that cannot be made is reported on stderr, and no program is told.
    return 0;
  }
  int told = 0;
  for (const std::string& name : os.entries(folder)) {
    // Only names longer than ".sock" that end in it are tried.
    if (!isSocketName(name)) continue;
    // Each send gets its own deadline from now, so the whole loop can take up to the time-out once
    // per socket.
    if (os.send(platform::paths::join(folder, name), noticeText(), Clock::now() + timeout) == Delivery::Taken) ++told;
  }
  return told;
}

}  // namespace vexo::manager
