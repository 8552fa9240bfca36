// Change watch of a record file: the WAL index header or PRAGMA data_version.
#include "platform/recordengine/change_watch.h"

#include <atomic>
#include <cstring>
#include <string>

namespace platform::recordengine {
namespace {

// The WAL index header is kept twice, 48 bytes each, at the start of the
// shared-memory file; a writer writes the second copy first, so two equal
// copies read in the other order are one consistent header.
constexpr int kIsInitByte = 12;  // byte offset of the "initialised" flag

}  // namespace

void ChangeWatch::attach(sqlite3* db, bool othersMayWrite) {
  detach();
  m_db = db;
  m_watched = othersMayWrite;
}

void ChangeWatch::detach() {
  if (m_version) sqlite3_finalize(m_version);
  m_version = nullptr;
  m_index = nullptr;
  m_probed = false;
  m_db = nullptr;
  m_watched = false;
}

bool ChangeWatch::walHeader(uint32_t out[12]) {
  if (!m_probed) {
    // Only a file in WAL mode has shared memory to map: asking for it on any
    // other file would create one.
    m_probed = true;
    sqlite3_stmt* mode = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(m_db, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
      wal = text != nullptr && std::strcmp(text, "wal") == 0;
    }
    sqlite3_finalize(mode);
    sqlite3_file* file = nullptr;
    if (wal && sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK &&
        file != nullptr && file->pMethods != nullptr && file->pMethods->iVersion >= 2 &&
        file->pMethods->xShmMap != nullptr) {
      // The page SQLite itself has mapped (the connection has read the file,
      // so its WAL is open); it stays mapped until the connection closes.
      volatile void* page = nullptr;
      if (file->pMethods->xShmMap(file, 0, 32768, 0, &page) == SQLITE_OK && page != nullptr) {
        m_index = static_cast<const volatile uint32_t*>(page);
      }
    }
  }
  if (m_index == nullptr) return false;
  uint32_t second[kHeaderWords];
  copyHeader(out, 0);
  std::atomic_thread_fence(std::memory_order_acquire);
  copyHeader(second, kHeaderWords);
  const auto* bytes = reinterpret_cast<const unsigned char*>(out);
  if (std::memcmp(out, second, sizeof second) != 0 || bytes[kIsInitByte] == 0) {
    out[0] = ~out[0];  // a header being written: never equal to a stamp
    out[2] = ~out[2];
  }
  return true;
}


int64_t ChangeWatch::dataVersion() {
  if (m_version == nullptr &&
      sqlite3_prepare_v2(m_db, "PRAGMA data_version", -1, &m_version, nullptr) != SQLITE_OK) {
    sqlite3_finalize(m_version);
    m_version = nullptr;
    return -2;  // unknown: differs from every stamp
  }
  int64_t version = -2;
  if (sqlite3_step(m_version) == SQLITE_ROW) version = sqlite3_column_int64(m_version, 0);
  sqlite3_reset(m_version);
  return version;
}

ChangeStamp ChangeWatch::take() {
  ChangeStamp stamp;
  if (!m_watched || m_db == nullptr) return stamp;
  if (!walHeader(stamp.walHeader)) stamp.dataVersion = dataVersion();
  return stamp;
}

bool ChangeWatch::versionUnchanged(const ChangeStamp& stamp) {
  if (!m_watched || m_db == nullptr) return true;
  return stamp.dataVersion >= 0 && dataVersion() == stamp.dataVersion;
}

}  // namespace platform::recordengine
