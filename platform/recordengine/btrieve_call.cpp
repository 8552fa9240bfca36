/*
 * Wraps btrv for one handle: open, close and create pass their path as the key argument and keep
 * the answer in m_status, while the layout questions read the spec of the block's open file.
 * createLike asks the open file for its stat bytes, then hands those bytes to create on a new
 * position block, so the open handle keeps its file and position. Whether the library is loaded is
 * one flag for the whole process.
 */
#include "platform/recordengine/btrieve_call.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace platform::recordengine {
namespace {

// Shared by every BtrieveCall in the process: set by the first loadLibrary, cleared by
// unloadLibrary.
std::atomic<bool> g_loaded{false};

}  // namespace

BtrieveCall::BtrieveCall(Settings settings) { m_block.settings = settings; }

BtrieveCall::~BtrieveCall() {
  if (isOpen()) close();
}

// The owner name travels as the data buffer, the path as the key buffer and the mode as the key
// number; the copies give btrv the non-const buffers its signature asks for.
int BtrieveCall::open(const std::string& path, const std::string& ownerName, int mode) {
  std::string owner = ownerName;
  uint32_t ownerLength = static_cast<uint32_t>(owner.size());
  std::string key = path;
  m_status = btrv(kOpOpen, m_block, owner.data(), ownerLength, key.data(), static_cast<uint32_t>(key.size()), mode);
  return m_status;
}

int BtrieveCall::close() {
  uint32_t length = 0;
  // Close takes no buffers: a zero length and null pointers.
  m_status = btrv(kOpClose, m_block, nullptr, length, nullptr, 0, 0);
  return m_status;
}

int BtrieveCall::recordLength() const {
  const FileSpec* spec = m_block.spec();
  return spec ? spec->recordLength : 0;
}

int BtrieveCall::numberOfKeys() const {
  const FileSpec* spec = m_block.spec();
  if (!spec) return 0;
  int keys = 0;
  for (const KeySegmentSpec& seg : spec->segments) {
    // A segment without the segmented flag ends a key, so a key of three segments (two flagged,
    // the last not) counts once.
    if (!(seg.flags & kKeyFlagSegmented)) ++keys;
  }
  return keys;
}

int BtrieveCall::createLike(const std::string& path, bool failIfExists) {
  const FileSpec* spec = m_block.spec();
  if (!spec) return m_status = status::kNotOpen;
  // Stat answers a file spec followed by one key spec per segment; with 2 segments the buffer is
  // kFileSpecSize + 2 * kKeySpecSize bytes.
  std::string bytes(kFileSpecSize + kKeySpecSize * spec->segments.size(), '\0');
  uint32_t length = static_cast<uint32_t>(bytes.size());
  m_status = execute(kOpStat, bytes.data(), length);
  if (m_status != status::kOk) return m_status;
  std::string name = path;
  PositionBlock fresh;
  fresh.settings = m_block.settings;
  // Key number -1 asks create to refuse an existing file; 0 lets it replace one.
  m_status = btrv(kOpCreate, fresh, bytes.data(), length, name.data(), static_cast<uint32_t>(name.size()),
                  failIfExists ? -1 : 0);
  return m_status;
}

bool BtrieveCall::setKey(std::string_view key) {
  if (key.size() > m_key.size()) return false;
  // Set before every keyed read: each byte written once.
  std::memmove(m_key.data(), key.data(), key.size());
  std::memset(m_key.data() + key.size(), 0, m_key.size() - key.size());
  return true;
}

int BtrieveCall::loadLibrary() {
  // Only the caller that flips the flag from false initialises SQLite; later callers get
  // kAlreadyInitialized until unloadLibrary clears it.
  if (g_loaded.exchange(true)) return status::kAlreadyInitialized;
  return sqlite3_initialize() == SQLITE_OK ? status::kOk : status::kIoError;
}

void BtrieveCall::unloadLibrary() { g_loaded.store(false); }

bool BtrieveCall::libraryLoaded() { return g_loaded.load(); }

}  // namespace platform::recordengine
