// Whether a record file changed since a moment: what read-ahead rows are
// checked against before they are served, so that a commit of any process
// is seen at once.
#pragma once

#include <sqlite3.h>

#include <cstdint>

namespace platform::recordengine {

// The file's state at one moment, as a ChangeWatch takes it.
struct ChangeStamp {
  uint32_t walHeader[12] = {};  // the WAL index header, when the file has one
  int64_t dataVersion = -1;     // PRAGMA data_version otherwise
};

// Watches the file of one connection. A file in WAL mode is watched through
// the WAL index header in shared memory (every commit moves its change
// counter), which costs no system call; any other file through PRAGMA
// data_version, which runs a statement. A file only this process can write
// (a work file, an exclusive handle) is not watched: the handles of this
// process note their own commits.
class ChangeWatch {
 public:
  void attach(sqlite3* db, bool othersMayWrite);
  void detach();
  // The file's state now; taken before rows are fetched, so a commit that
  // lands during the fetch counts as a change.
  ChangeStamp take();
  // True when no commit of another connection has landed since `stamp`.
  bool unchanged(const ChangeStamp& stamp);
  // True when the file is watched through its WAL index (known after the
  // first take()): a commit of any process is seen without a transaction.
  bool watchesWalIndex() {
    if (m_watched && !m_probed) take();
    return m_index != nullptr;
  }

 private:
  bool walHeader(uint32_t out[12]);
  void copyHeader(uint32_t out[12], int from) const;
  int64_t dataVersion();

  sqlite3* m_db = nullptr;
  bool m_watched = false;
  bool m_probed = false;                     // the journal mode has been asked
  const volatile uint32_t* m_index = nullptr;  // the WAL index's first page
  sqlite3_stmt* m_version = nullptr;
};

}  // namespace platform::recordengine
