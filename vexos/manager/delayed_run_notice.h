// The turn-off notification from VEXOS to a running delayed-run program.
//
// Each delayed-run program listens on a local (Unix-domain) stream socket
// named after its process id in a folder of the user's runtime folder:
//   $XDG_RUNTIME_DIR/vexo-delayed-run/<id of the settings file>/<pid>.sock
// ($XDG_RUNTIME_DIR falls back to /tmp/vexo-runtime-<uid>). The folders are
// the user's own (mode 0700, checked before use), and both sides check that
// the peer runs as the same user, so no other user can stop a schedule or
// be told anything. The settings-file id (a hash of the registry file's full
// path) keeps workstations with separate settings apart.
//
// Turning a schedule off sends the line pair "QC_Message_Shutdown_KOVEL" and
// "Close KOVEL program" to every socket of the folder; a program that does
// not take it within the time-out is skipped, as a hung window would be.
// There is no answer. A socket whose program has gone is removed.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/localipc/local_ipc.h"

namespace vexo::manager {

inline constexpr char kShutdownMessageName[] = "QC_Message_Shutdown_KOVEL";
inline constexpr char kShutdownRequest[] = "Close KOVEL program";

// The folder of the listeners for the settings file at `registryPath`,
// created when missing. "" with `error` when it cannot be made safe to use.
std::string NoticeFolder(const std::string& registryPath, std::string& error,
                         platform::localipc::LocalIpc& os = platform::localipc::System());

// The delayed-run program's side: listens from construction to destruction
// (the socket file is removed then).
class TurnOffListener {
 public:
  explicit TurnOffListener(const std::string& registryPath,
                           platform::localipc::LocalIpc& os = platform::localipc::System());
  ~TurnOffListener();
  TurnOffListener(const TurnOffListener&) = delete;
  TurnOffListener& operator=(const TurnOffListener&) = delete;

  bool listening() const { return m_listener != nullptr; }
  const std::string& error() const { return m_error; }
  const std::string& socketPath() const { return m_path; }

  // Waits up to `timeout` for the turn-off notice; true when it came. Other
  // connections (another user, a wrong text) are closed and ignored.
  bool waitForNotice(std::chrono::milliseconds timeout);

 private:
  std::unique_ptr<platform::localipc::Listener> m_listener;
  std::string m_path;
  std::string m_error;
};

// VEXOS's side: tells every delayed-run program listening for the settings
// file at `registryPath` to close, giving each at most `timeout`. Returns how
// many took the notice.
int SendTurnOffNotice(const std::string& registryPath,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(300),
                      platform::localipc::LocalIpc& os = platform::localipc::System());

}  // namespace vexo::manager
