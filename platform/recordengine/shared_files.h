// What the handles of this process share about one record file: a change
// counter (so read-ahead rows are dropped as soon as any handle here writes),
// the handle reading gathered inserts from memory, and the count of open
// handles with their modes (exclusive opens), and the hold on a work file
// this process made until a handle takes it up.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/paths/file_in_use.h"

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
  // Keeps `hold` on a work file this process has just made, so that it is
  // held from its making on: until the last handle of this process that
  // opened it closes (its run holds it itself by then), or the process ends.
  static void keepHold(dev_t dev, ino_t ino, paths::InUseLock hold);
};

}  // namespace platform::recordengine
