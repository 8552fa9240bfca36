/*
 * The in-memory double of the local notices: each listened path maps to a shared inbox, send()
 * pushes the text into it and the path's listener pops the messages in order. A null entry is a
 * socket file nobody listens at; send() removes it and answers Gone, as the system's
 * implementation unlinks a refusing socket. Folders exist only once privateFolder() has made them,
 * and entries() lists only sockets directly inside such a folder.
 */
#include "platform/localipc/memory_local_ipc.h"

namespace platform::localipc {

class MemoryLocalIpc::MemoryListener : public Listener {
 public:
  MemoryListener(MemoryLocalIpc& owner, std::string path, std::shared_ptr<Inbox> inbox)
      : m_owner(owner), m_path(std::move(path)), m_inbox(std::move(inbox)) {}
  ~MemoryListener() override {
    const auto at = m_owner.m_sockets.find(m_path);
    // Only when the entry still holds this listener's inbox: a later listen() at the same path
    // replaced it, and the earlier listener's end must not remove the newer one.
    if (at != m_owner.m_sockets.end() && at->second == m_inbox) m_owner.m_sockets.erase(at);
  }
  // Nothing can arrive while a single-threaded test waits: an empty inbox
  // is a deadline passed.
  std::optional<std::string> receive(Clock::time_point, std::size_t size) override {
    if (m_inbox->messages.empty()) return std::nullopt;
    std::string got = std::move(m_inbox->messages.front());
    m_inbox->messages.pop_front();
    // Cut to `size` bytes: with size 4, "hello" reads as "hell".
    if (got.size() > size) got.resize(size);
    return got;
  }

 private:
  MemoryLocalIpc& m_owner;
  std::string m_path;
  std::shared_ptr<Inbox> m_inbox;
};

void MemoryLocalIpc::connectAsOtherUser(const std::string& path) {
  const auto at = m_sockets.find(path);
  // An empty message reads as "", like a connection the system rejects as another user's; a path
  // left with nobody listening, or never listened at, gets nothing.
  if (at != m_sockets.end() && at->second) at->second->messages.emplace_back();
}

bool MemoryLocalIpc::privateFolder(const std::string& path, std::string& error) {
  if (const auto refused = m_refused.find(path); refused != m_refused.end()) {
    error = refused->second;
    return false;
  }
  m_folders.insert(path);
  return true;
}

std::vector<std::string> MemoryLocalIpc::entries(const std::string& folder) {
  std::vector<std::string> names;
  // Example: in "/run/x", the path "/run/x/a" gives "a", while "/run/x/d/a" is skipped for its
  // second slash.
  if (!m_folders.count(folder)) return names;
  for (const auto& [path, inbox] : m_sockets)
    if (path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/' &&
        path.find('/', folder.size() + 1) == std::string::npos)
      names.push_back(path.substr(folder.size() + 1));
  return names;
}

std::unique_ptr<Listener> MemoryLocalIpc::listen(const std::string& path, std::string&) {
  auto inbox = std::make_shared<Inbox>();
  // Replaces a left socket or an earlier listener's inbox; `error` is never set here.
  m_sockets[path] = inbox;
  return std::make_unique<MemoryListener>(*this, path, inbox);
}

Delivery MemoryLocalIpc::send(const std::string& path, const std::string& text, Clock::time_point) {
  const auto at = m_sockets.find(path);
  if (at == m_sockets.end()) return Delivery::Gone;
  if (!at->second) {
    m_sockets.erase(at);
    return Delivery::Gone;
  }
  // Checked after the listener's existence, so a hung path whose socket has gone still answers
  // Gone.
  if (m_hung.count(path)) return Delivery::NotTaken;
  at->second->messages.push_back(text);
  return Delivery::Taken;
}

}  // namespace platform::localipc
