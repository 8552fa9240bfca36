/*
 * Keeps one process-wide table, keyed by device and inode, of what the handles on a record file
 * share. attach and detach count handles and enforce exclusive opens, keepHold parks a work file's
 * hold in the same entry, and isOpen reads the count; the entry, and the hold with it, goes once
 * detach brings the count to zero.
 */
#include "platform/recordengine/shared_files.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/recordengine/record_engine.h"

namespace platform::recordengine {
namespace {

struct Entry {
  std::shared_ptr<SharedFile> file;
  int handles = 0;
  bool exclusive = false;
  // Held from keepHold until the entry is erased; erasing it releases the hold.
  paths::InUseLock madeHold;
};

struct Table {
  std::mutex mutex;
  std::map<std::pair<dev_t, ino_t>, Entry> entries;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

int SharedFiles::attach(dev_t dev, ino_t ino, bool exclusive, std::shared_ptr<SharedFile>& out) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  Entry& e = t.entries[{dev, ino}];
  // An exclusive handle needs no other handle here, and none may join one: after two shared
  // attaches, an exclusive attach is refused.
  if (e.handles > 0 && (exclusive || e.exclusive)) return status::kIncompatibleMode;
  if (!e.file) e.file = std::make_shared<SharedFile>();
  ++e.handles;
  e.exclusive = exclusive;
  out = e.file;
  return status::kOk;
}

void SharedFiles::detach(dev_t dev, ino_t ino, bool exclusive) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.entries.find({dev, ino});
  if (it == t.entries.end()) return;
  if (exclusive) it->second.exclusive = false;
  if (--it->second.handles <= 0) t.entries.erase(it);
}

void SharedFiles::keepHold(dev_t dev, ino_t ino, paths::InUseLock hold) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.entries[{dev, ino}].madeHold = std::move(hold);
}

bool SharedFiles::isOpen(dev_t dev, ino_t ino) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.entries.find({dev, ino});
  // An entry made only by keepHold has no handles, so it does not count as open.
  return it != t.entries.end() && it->second.handles > 0;
}

}  // namespace platform::recordengine
