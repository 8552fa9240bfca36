// What the handles of this process share about one record file: a change
// counter (so read-ahead rows are dropped as soon as any handle here writes),
// the handle reading gathered inserts from memory, and the count of open
// handles with their modes (exclusive opens).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform::recordengine {

class RecordFile;

struct SharedFile {
  std::atomic<uint64_t> changes{0};
  // The handle that reads the file's gathered inserts from memory, if any:
  // another handle writes them before it works on the file, as the first
  // read would have.
  RecordFile* servingGathered = nullptr;
};

class SharedFiles {
 public:
  // Registers one handle on the file (device, inode). Answers 0, or 88 when an
  // exclusive handle meets another handle of this process.
  static int attach(dev_t dev, ino_t ino, bool exclusive, std::shared_ptr<SharedFile>& out);
  static void detach(dev_t dev, ino_t ino, bool exclusive);
  // True when some handle of this process has the file open.
  static bool isOpen(dev_t dev, ino_t ino);
};

}  // namespace platform::recordengine
