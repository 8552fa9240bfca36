// Whether a record file changed since a moment: what read-ahead rows are
// checked against before they are served, so that a commit of any process
// is seen at once.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <cstring>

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
  // Asked before every row served from rows read ahead: a WAL file's answer
  // is two block reads and a comparison, kept inline.
  bool unchanged(const ChangeStamp& stamp) {
    if (m_index != nullptr) return headerIs(stamp.walHeader);
    return versionUnchanged(stamp);
  }
  // True when the file is watched through its WAL index (known after the
  // first take()): a commit of any process is seen without a transaction.
  bool watchesWalIndex() {
    if (m_watched && !m_probed) take();
    return m_index != nullptr;
  }

 private:
  bool walHeader(uint32_t out[12]);
  void copyHeader(uint32_t out[12], int from) const {
    // One block copy, as SQLite reads the header itself: the fence between
    // the two copies orders them, word by word reads would cost a load and
    // a store each.
    std::memcpy(out, const_cast<const uint32_t*>(m_index + from), kHeaderWords * sizeof(uint32_t));
  }
  // Both copies of the WAL index header equal to `stamp`, which is itself a
  // whole header (one taken while a writer wrote is marked and never equal).
  bool headerIs(const uint32_t stamp[12]) const {
    uint32_t first[kHeaderWords];
    uint32_t second[kHeaderWords];
    copyHeader(first, 0);
    std::atomic_thread_fence(std::memory_order_acquire);
    copyHeader(second, kHeaderWords);
    uint32_t differs = 0;
    for (int i = 0; i < kHeaderWords; ++i) differs |= (first[i] ^ stamp[i]) | (second[i] ^ stamp[i]);
    return differs == 0;
  }
  bool versionUnchanged(const ChangeStamp& stamp);
  static constexpr int kHeaderWords = 12;
  int64_t dataVersion();

  sqlite3* m_db = nullptr;
  bool m_watched = false;
  bool m_probed = false;                     // the journal mode has been asked
  const volatile uint32_t* m_index = nullptr;  // the WAL index's first page
  sqlite3_stmt* m_version = nullptr;
};

}  // namespace platform::recordengine
