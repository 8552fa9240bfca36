// Local notices between this user's programs: private folders, and
// Unix-domain stream sockets whose peers are checked to run as the same
// user. One interface with the system's implementation and an in-memory
// double (memory_local_ipc.h), so the protocols above it are tested without
// sockets, and their failures can be made to happen.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::localipc {

using Clock = std::chrono::steady_clock;

// A listening socket; closed, and its file removed, when destroyed.
class Listener {
 public:
  virtual ~Listener() = default;
  // Waits until `deadline` for a connection and reads what it sends, up to
  // at least `size` bytes (a sender that stalls is dropped after 300 ms).
  // A connection of another user, or one that could not be taken, gives "".
  // Nothing when no connection came by the deadline.
  virtual std::optional<std::string> receive(Clock::time_point deadline, std::size_t size) = 0;
};

// What became of a message sent to a socket.
enum class Delivery {
  Taken,     // connected to a program of this user and written whole
  NotTaken,  // another user's, hung past the deadline, or refused to write
  Gone,      // nobody listens there: its socket file has been removed
};

class LocalIpc {
 public:
  virtual ~LocalIpc() = default;

  // ---- Who and where ------------------------------------------------------------------------------
  // $XDG_RUNTIME_DIR as it stands ("" when unset).
  virtual std::string runtimeFolder() = 0;
  virtual unsigned userId() = 0;
  virtual long processId() = 0;

  // ---- Folders --------------------------------------------------------------------------------------
  // A folder only this user can enter: made with mode 0700 when missing; false
  // with `error` (naming the folder and why) when it cannot be made, is a
  // link, belongs to someone else or lets others in.
  virtual bool privateFolder(const std::string& path, std::string& error) = 0;
  // The names of the entries of `folder` (empty when it cannot be read).
  virtual std::vector<std::string> entries(const std::string& folder) = 0;

  // ---- Sockets --------------------------------------------------------------------------------------
  // Listens at `path` (a file left there is replaced); nothing with `error`
  // when the socket cannot be made.
  virtual std::unique_ptr<Listener> listen(const std::string& path, std::string& error) = 0;
  // Connects to the socket at `path` and writes `text` whole before `deadline`.
  virtual Delivery send(const std::string& path, const std::string& text, Clock::time_point deadline) = 0;
};

// The operating system's implementation.
LocalIpc& System();

}  // namespace platform::localipc
