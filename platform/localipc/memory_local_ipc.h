// The in-memory double of the local notices, for tests of the protocols
// above them: folders and sockets are names in maps, a listener's messages
// wait in its inbox, and a test can refuse a folder, leave a socket behind
// as a crashed program does, or make a program hang.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/localipc/local_ipc.h"

namespace platform::localipc {

class MemoryLocalIpc : public LocalIpc {
 public:
  std::string runtime = "/run/user/1000";
  unsigned user = 1000;
  long process = 4242;

  // ---- What a test sets up ----------------------------------------------------------------------------
  // privateFolder(path) fails with `error`.
  void refuseFolder(const std::string& path, std::string error) { m_refused[path] = std::move(error); }
  // A socket file with nobody listening (its program crashed).
  void leaveSocket(const std::string& path) { m_sockets[path] = nullptr; }
  // The program listening at `path` takes no connection.
  void hang(const std::string& path) { m_hung.insert(path); }
  // A connection of another user to the listener at `path` (it reads as "").
  void connectAsOtherUser(const std::string& path);

  // ---- What a test reads ---------------------------------------------------------------------------
  const std::set<std::string>& folders() const { return m_folders; }
  bool socketExists(const std::string& path) const { return m_sockets.count(path) > 0; }

  // ---- LocalIpc ------------------------------------------------------------------------------------------
  std::string runtimeFolder() override { return runtime; }
  unsigned userId() override { return user; }
  long processId() override { return process; }
  bool privateFolder(const std::string& path, std::string& error) override;
  std::vector<std::string> entries(const std::string& folder) override;
  std::unique_ptr<Listener> listen(const std::string& path, std::string& error) override;
  Delivery send(const std::string& path, const std::string& text, Clock::time_point deadline) override;

 private:
  // What connections brought a listener, in order ("" for another user's).
  struct Inbox {
    std::deque<std::string> messages;
  };
  class MemoryListener;
  std::set<std::string> m_folders;
  std::map<std::string, std::string> m_refused;
  std::map<std::string, std::shared_ptr<Inbox>> m_sockets;  // nullptr: nobody listens
  std::set<std::string> m_hung;
};

}  // namespace platform::localipc
