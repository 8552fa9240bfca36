// Whole-file reads, atomic whole-file replacement for the small text files
// the configuration layers keep (registry tree, ini files), and the writers'
// lock. Report outputs are written through StagedFile (staged_file.h).
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace platform::paths {

// What tells one version of a file from another: a file replaced whole has
// another inode, one written in place another size or modification time.
// Readers that keep what they parsed read the file again when it changes.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  static FileStamp of(const struct stat& st);
  bool operator==(const FileStamp& other) const;
};

// Whether the file at `path` is still the version `stamp` names (false when
// it is gone or cannot be looked at).
bool unchangedSince(const std::string& path, const FileStamp& stamp);

struct FileRead {
  enum class Status { Ok, Missing, Failed };
  Status status = Status::Missing;
  std::string bytes;  // the file's bytes when Ok
  std::string error;  // names the file and the reason when Failed
  FileStamp stamp;    // the version read, when Ok
  bool ok() const { return status == Status::Ok; }
};

// Reads the whole file. A file that does not exist is Missing, not Failed;
// a folder or an unreadable file is Failed.
FileRead readWholeFile(const std::string& path);
// Reads a file the program made itself and keeps between runs, as
// readWholeFile does; a link under its name is not followed, and anything
// but a regular file (a named pipe would never end the read) is not read:
// both are Failed, said as such.
FileRead readOwnFile(const std::string& path);

// Replaces the file's content as one step: the bytes go to a temporary file in
// the same folder, are flushed to disk, and the temporary file is renamed over
// `path`, so a reader sees the old or the new content, never a part. An
// existing file keeps its permissions; a symbolic link keeps pointing to the
// file it names. With `createFolders` missing parent folders are created.
// False on failure with `error` naming the file and the reason; the old
// content is then untouched.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         bool createFolders = false);

// The file a write to `path` changes: through a symbolic link, the file the
// link names (so the link itself survives a rename); otherwise `path`.
std::string writeTarget(const std::string& path);

// Holds an exclusive lock for changing the file at `filePath` against every
// other writer, in this process or another, for the lifetime of the object.
// The lock lives in a hidden file beside it (".<name>.lock"), so the file
// itself can be replaced by a rename while the lock is held. Readers need no
// lock: they see the old file or the new one. The lock file is removed when
// the lock is given up (a writer that waited for it takes the name afresh),
// from the folder it was made in; one that a killed writer left is removed
// by removeFreeLockFilesIn. A link or anything but a plain file in the lock
// file's place is never followed nor waited for: the lock fails naming it.
class WriteLock {
 public:
  enum class Wait { UntilFree, No };

  // With Wait::No the lock is only taken when it is free at once; busy()
  // then tells that another writer holds it.
  explicit WriteLock(const std::string& filePath, Wait wait = Wait::UntilFree);
  ~WriteLock();
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  bool locked() const { return m_fd >= 0; }
  bool busy() const { return m_busy; }
  // Why the lock could not be taken (names the lock file); empty when busy.
  const std::string& error() const { return m_error; }
  // The lock file's path, for messages.
  const std::string& lockPath() const { return m_lockPath; }

  // The open lock file, to hand to a program that holds the lock on for the
  // holder (platform/process Command::heldDescriptors): the lock belongs to
  // the open file, so it lasts while any copy of it is open. -1 when not locked.
  int descriptor() const { return m_fd; }
  // Leaves the lock to the programs its descriptor was handed to: this
  // object's copy is closed, the lock file stays (locked until they end,
  // then removed by removeFreeLockFilesIn or taken by the next writer).
  void handOver();

 private:
  int m_fd = -1;
  int m_folder = -1;  // the folder the lock file is made in
  bool m_busy = false;
  std::string m_error;
  std::string m_name;  // the lock file's name in m_folder
  std::string m_lockPath;
};

// Removes the writers' lock files (".<name>.lock", empty) in `folder` that no
// writer holds; the count removed.
int removeFreeLockFilesIn(const std::string& folder);

// Removes the file at `path` when it is empty, has no other name (hard link)
// and no other writer holds its WriteLock (a writer puts its content in
// place while it holds it). True when no file is left under the name; a
// link, a folder or a file with content is left alone.
bool removeIfEmpty(const std::string& path);

// Creates a new file at `path` holding `bytes`, only when no file (or link)
// of that name exists: the name is claimed in one step, so two processes
// never both get it. Exists when the name is taken; Failed with `error`
// naming the file and the reason otherwise (a file that could not be
// written whole is removed again).
enum class NewFile { Created, Exists, Failed };
NewFile createNewFile(const std::string& path, std::string_view bytes, std::string& error);

// Whether new files can be made in `folder`, as the caller's own user:
// Missing when no folder of that name exists (or a part of the path is
// missing), NotAFolder when a file stands there, NotWritable when the user may
// not write in it or its file system is mounted read-only.
enum class FolderAccess { Writable, Missing, NotAFolder, NotWritable };
FolderAccess folderAccess(const std::string& folder);

// Creates the folder and its missing parents. False with `error` on failure.
bool makeFolders(const std::string& path, std::string& error);

// The system's text for an errno value.
std::string errnoText(int err);

// Writes every byte of `bytes` to the open descriptor `fd`, going on after
// interrupted and short writes: 0 when all were written, else the errno of
// the write that failed (what came before it may have been written).
int writeAll(int fd, std::string_view bytes);

}  // namespace platform::paths
