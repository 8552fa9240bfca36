// "This file is in use by a running program": a hold that a run keeps on each
// file of its own (its Communication file, prepared definition, screen file,
// work files) for as long as it needs it, and the clean-up that removes such
// a file only once nothing holds it, whatever its date.
//
// The hold is an open-file-description read lock on one byte far beyond any
// data (as SQLite keeps its lock bytes where no data lies): no reader or
// writer of the file's content meets it, no other descriptor of the process
// can drop it, and the system releases it when the last descriptor of that
// open file is closed, also when its process is killed. A child that inherits
// the descriptor (platform/process Command::heldFiles) holds the file on.
//
// A clean-up marks itself on a second byte before it looks, and a new holder
// looks for that mark after it has taken its hold: so a file is never removed
// between the moment its holder opens it and the moment it holds it.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/paths/files.h"

namespace platform::paths {

class InUseLock {
 public:
  InUseLock() = default;
  // Holds the existing regular file at `path` (never through a link); check
  // held(). Fails when the name no longer names the file once it is held (a
  // clean-up removed it meanwhile).
  explicit InUseLock(const std::string& path);
  ~InUseLock();
  InUseLock(InUseLock&& other) noexcept;
  InUseLock& operator=(InUseLock&& other) noexcept;
  InUseLock(const InUseLock&) = delete;
  InUseLock& operator=(const InUseLock&) = delete;

  bool held() const { return m_fd >= 0; }
  // Why the file could not be held (names the file).
  const std::string& error() const { return m_error; }
  const std::string& path() const { return m_path; }
  // The open file that carries the hold (-1 when none), for a child that
  // holds the file on after its starter has gone.
  int descriptor() const { return m_fd; }
  // True while `path` still names the very file held.
  bool namesHeldFile() const;
  // Removes the held file's name, while it still names the held file (the
  // holder shows that it is its own). True when the name is gone.
  bool removeFile();
  // Gives the hold up early (the destructor does it otherwise).
  void release();
  // Holds `fd`, a file the caller has just made at `path` (O_EXCL): the
  // object owns `fd` from here, also when false (the file was taken from its
  // name before it was held; error() says so).
  bool adopt(int fd, const std::string& path);

 private:

  int m_fd = -1;
  std::string m_path;
  std::string m_error;
};

// Creates a new file at `path` holding `bytes`, held by `hold` from the
// moment it is made, only when no file (or link) of that name exists.
// Exists when the name is taken (or a clean-up took the new file before it
// was held: another name is needed); Failed with `error` naming the file and
// the reason (nothing is left under the name). `mode` as for open(2).
NewFile createHeldFile(const std::string& path, std::string_view bytes, InUseLock& hold, std::string& error,
                       mode_t mode = 0666);

// True when any open file other than the caller's descriptor holds a lock on
// any part of the file (a run holds it, or some program reads or writes it
// under a lock). A file that cannot be opened counts as not in use.
bool isInUse(const std::string& path);

// What removeUnheld did.
enum class Removal { Removed, Held, Kept, Missing, Failed };

// Removes the regular file at `path` (never a link, folder or pipe) when
// nothing holds it and `leftover`, given the file opened for reading and its
// status, says it is one to remove (no judge: any). Removed, Held (something
// holds it), Kept (the judge said no, or it is no regular file), Missing or
// Failed (it could not be looked at or removed).
using LeftoverJudge = std::function<bool(int fd, const struct stat& status)>;
Removal removeUnheld(const std::string& path, const LeftoverJudge& leftover = {});

}  // namespace platform::paths
