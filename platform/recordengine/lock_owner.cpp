/*
 * Builds and checks the owner names that mark who holds a record lock. registerOwner joins this
 * machine's host name, boot id, pid, process start time and a serial into a name and records it in
 * a process-wide registry guarded by a mutex; releaseOwner removes it. ownerIsLive reads a name
 * back into its parts and decides from them. For this process it looks the name up in the
 * registry. For another process of this boot it probes the pid and compares start times, which
 * catches a pid that was reused. The registry's identity is taken again whenever getpid changes,
 * so a forked child never answers for its parent's names.
 */
#include "platform/recordengine/lock_owner.h"

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>

namespace platform::recordengine {
namespace {

// An unreadable file gives an empty string, since getline leaves `line` empty.
std::string readFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The process's state letter and start time (clock ticks after boot) from
// /proc/<pid>/stat; false when the process does not exist.
bool processStart(long pid, char& state, std::string& start) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself hold blanks.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  // Field 3 is the state; field 22 the start time.
  if (!(fields >> field) || field.empty()) return false;
  state = field[0];
  // Reads fields 4 through 22 and keeps only the last, so `field` ends as the start time.
  for (int i = 4; i <= 22; ++i) {
    if (!(fields >> field)) return false;
  }
  start = field;
  return true;
}

struct Identity {
  std::string host;
  std::string boot;
  long pid = 0;
  std::string start;
};

Identity currentIdentity() {
  Identity id;
  char host[256] = {};
  // Passing one byte less than the zeroed buffer keeps a terminating zero even when the name is
  // cut short.
  if (gethostname(host, sizeof host - 1) == 0) id.host = host;
  if (id.host.empty()) id.host = "localhost";
  // Blanks would split the host into two fields when ownerIsLive reads the name with >>.
  for (char& c : id.host) {
    if (c == ' ') c = '_';
  }
  id.boot = readFirstLine("/proc/sys/kernel/random/boot_id");
  if (id.boot.empty()) id.boot = "-";
  id.pid = static_cast<long>(getpid());
  char state = 0;
  if (!processStart(id.pid, state, id.start)) id.start = "0";
  return id;
}

// The identity is taken again after a fork, so a child names itself.
struct Registry {
  std::mutex mutex;
  // -1 matches no real pid, so the first call always takes the identity.
  long pid = -1;
  Identity self;
  // Names registered by this process and not yet released.
  std::set<std::string> live;
};

Registry& registry() {
  static Registry r;
  return r;
}

const Identity& selfLocked(Registry& r) {
  const long pid = static_cast<long>(getpid());
  if (r.pid != pid) {
    r.self = currentIdentity();
    r.pid = pid;
    r.live.clear();  // handles of the parent are not ours
  }
  return r.self;
}

// One counter for every handle of the process, so two handles of one process never share a name.
std::atomic<uint64_t> g_serial{0};

}  // namespace

std::string registerOwner() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  const Identity& self = selfLocked(r);
  std::string name = self.host + ' ' + self.boot + ' ' + std::to_string(self.pid) + ' ' + self.start +
                     ' ' + std::to_string(++g_serial);
  r.live.insert(name);
  return name;
}

void releaseOwner(const std::string& owner) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.live.erase(owner);
}

bool ownerIsLive(const std::string& owner) {
  std::istringstream in(owner);
  Identity other;
  std::string serial;
  // A missing field or a pid that is not a number makes the name unreadable, which counts as gone.
  if (!(in >> other.host >> other.boot >> other.pid >> other.start >> serial)) return false;

  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  const Identity& self = selfLocked(r);
  if (other.host != self.host) return true;  // another machine: cannot tell
  if (other.boot != self.boot) return false;
  // A name with our pid and start time belongs to us, so only the registry can tell whether its
  // handle is still open.
  if (other.pid == self.pid && other.start == self.start) return r.live.count(owner) != 0;
  if (other.pid <= 0) return false;
  // Signal 0 only tests that the pid exists. EPERM still means it exists and falls through to the
  // /proc check.
  if (kill(static_cast<pid_t>(other.pid), 0) != 0 && errno == ESRCH) return false;
  char state = 0;
  std::string start;
  if (!processStart(other.pid, state, start)) return false;
  if (state == 'Z' || state == 'X') return false;
  // Example: a name records pid 4100 with start 9000, but /proc now shows start 12000, so a later
  // process has that pid and the owner is gone.
  return start == other.start;  // otherwise the number was reused
}

uint64_t processStartTime(pid_t pid) {
  char state = 0;
  std::string start;
  if (!processStart(static_cast<long>(pid), state, start)) return 0;
  return std::strtoull(start.c_str(), nullptr, 10);
}

bool processLives(pid_t pid, uint64_t start) {
  if (pid <= 0) return false;
  if (kill(pid, 0) != 0 && errno == ESRCH) return false;
  char state = 0;
  std::string text;
  if (!processStart(static_cast<long>(pid), state, text)) return false;
  // This is the same test ownerIsLive makes, applied to a numeric start time.
  return state != 'Z' && state != 'X' && std::strtoull(text.c_str(), nullptr, 10) == start;
}

}  // namespace platform::recordengine
