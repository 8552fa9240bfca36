// "This file is in use by a running program": a shared advisory lock that a
// report run holds on each work file while it needs it, and the question a
// clean-up asks before it deletes an old work file.
#pragma once

#include <string>

namespace platform::paths {

// The lock is an open-file-description read lock on byte 0 of the file. It
// belongs to the open file, not to the process, so no other descriptor this
// process opens or closes can drop it; the system releases it when the holder
// closes the file or ends, also after a crash. Byte 0 lies far below the
// range the record engine's SQLite locks use, so the two never meet.
class InUseLock {
 public:
  // Takes the lock on the existing file at `path`; check held().
  explicit InUseLock(const std::string& path);
  ~InUseLock();
  InUseLock(const InUseLock&) = delete;
  InUseLock& operator=(const InUseLock&) = delete;

  bool held() const { return m_fd >= 0; }
  // Why the lock could not be taken (names the file).
  const std::string& error() const { return m_error; }
  // Gives the lock up early (the destructor does it otherwise).
  void release();

 private:
  int m_fd = -1;
  std::string m_error;
};

// True when some open file other than the caller's own InUseLock of it holds a
// lock on the file (a running report uses it). A file that cannot be opened
// counts as not in use: it cannot be one a run writes.
bool isInUse(const std::string& path);

}  // namespace platform::paths
