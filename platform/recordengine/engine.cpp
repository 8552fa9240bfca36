// The engine's entry point: operation codes and biases to handle calls.
#include <atomic>
#include <sqlite3.h>

#include <cstring>
#include <utility>

#include "platform/recordengine/engine_backend.h"
#include "platform/recordengine/extended_step.h"
#include "platform/recordengine/record_engine.h"
#include "platform/recordengine/record_file.h"
#include "platform/recordengine/server_file.h"
#include "platform/recordengine/server_location.h"

namespace platform::recordengine {
namespace {

// The text of a key buffer up to its first zero byte.
std::string pathFromKey(const void* key, uint32_t keyLength) {
  if (key == nullptr) return {};
  const char* text = static_cast<const char*>(key);
  // Without a zero byte, all keyLength bytes form the path.
  const void* zero = std::memchr(text, '\0', keyLength);
  const std::size_t size = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : keyLength;
  return std::string(text, size);
}

// Synced writes are the default. This flag and the held-reads flag are plain settings that order
// no other data, so relaxed loads and stores suffice.
std::atomic<bool> g_writesSynced{true};
// Kept per thread, so a call on another thread cannot replace the reason this thread's failed call
// left.
thread_local std::string t_failureReason;
std::atomic<bool> g_readsHeld{false};

// Record files as SQLite databases in folders.
class SqliteBackend final : public Backend {
 public:
  int create(const std::string& path, const void* spec, std::size_t specSize, bool failIfExists,
             const Settings& settings) override {
    return RecordFile::create(path, spec, specSize, failIfExists, settings);
  }
  int open(const std::string& path, int mode, const Settings& settings, std::unique_ptr<OpenFile>& out) override {
    std::unique_ptr<RecordFile> file;
    const int st = RecordFile::open(path, mode, settings, file);
    // out is set only on success, so a failed open leaves the handle without a file.
    if (st == status::kOk) out = std::move(file);
    return st;
  }
};

// Record files as tables of a PostgreSQL database.
class ServerBackend final : public Backend {
 public:
  int create(const std::string& path, const void* spec, std::size_t specSize, bool failIfExists,
             const Settings& settings) override {
    ServerPath where;
    // A path that cannot be split into its server parts is refused as an invalid file name before
    // the server file is asked.
    if (!splitServerPath(path, where)) return status::kInvalidFileName;
    return ServerFile::create(where, spec, specSize, failIfExists, settings);
  }
  int open(const std::string& path, int mode, const Settings& settings, std::unique_ptr<OpenFile>& out) override {
    ServerPath where;
    if (!splitServerPath(path, where)) return status::kInvalidFileName;
    return ServerFile::open(where, mode, settings, out);
  }
};

}  // namespace

// Both backends are built on first use and live for the rest of the process; the path alone
// chooses between them.
Backend& backendFor(const std::string& path) {
  static SqliteBackend sqlite;
  static ServerBackend server;
  if (isServerLocation(path)) return server;
  return sqlite;
}

std::string lastFailureReason() { return t_failureReason; }
void noteFailureReason(std::string reason) { t_failureReason = std::move(reason); }

bool writesSynced() { return g_writesSynced.load(std::memory_order_relaxed); }
void setWritesSynced(bool synced) { g_writesSynced.store(synced, std::memory_order_relaxed); }

// The limit is one SQLite setting for the whole process, shared by every open file.
void limitCacheMemory(int64_t bytes) { sqlite3_soft_heap_limit64(bytes); }

void setReadsHeld(bool held) { g_readsHeld.store(held, std::memory_order_relaxed); }
bool readsHeld() { return g_readsHeld.load(std::memory_order_relaxed); }
void releaseHeldReads() { RecordFile::releaseHeldReads(); }

PositionBlock::PositionBlock() = default;
PositionBlock::~PositionBlock() = default;
PositionBlock::PositionBlock(PositionBlock&&) noexcept = default;
PositionBlock& PositionBlock::operator=(PositionBlock&&) noexcept = default;

// Without an open file there is no layout, which recordLength and numberOfKeys answer as 0.
const FileSpec* PositionBlock::spec() const { return m_file ? &m_file->spec() : nullptr; }

namespace {

// Open, create and close: the operations on the handle itself, kept out of
// the way of the record operations that a walk runs for every record.
[[gnu::noinline]] int fileOperation(int op, std::unique_ptr<OpenFile>& file, const Settings& settings, void* data,
                                    uint32_t dataLength, void* key, uint32_t keyLength, int keyNumber) {
  switch (op) {
    case kOpOpen: {
      // An open on a handle that still holds a file is refused, so the file already open is
      // neither dropped nor leaked.
      if (file) return status::kOperationNotAllowed;  // the handle is in use
      const std::string path = pathFromKey(key, keyLength);
      // The open mode arrives in the key number argument.
      return backendFor(path).open(path, keyNumber, settings, file);
    }
    case kOpCreate: {
      // Key number -1 (255 as a byte) refuses to replace an existing file.
      const bool failIfExists = static_cast<int8_t>(keyNumber & 0xFF) == -1;
      const std::string path = pathFromKey(key, keyLength);
      return backendFor(path).create(path, data, dataLength, failIfExists, settings);
    }
    default: {
      // Close is the only other operation routed here. The handle is reset even when close reports
      // an error, so it is free for the next open.
      if (!file) return status::kNotOpen;
      const int st = file->close();
      file.reset();
      return st;
    }
  }
}

}  // namespace

int btrv(int op, PositionBlock& block, void* data, uint32_t& dataLength, void* key, uint32_t keyLength,
         int keyNumber) {
  // Null buffers count as length 0, so the length checks further on see an empty buffer.
  if (data == nullptr) dataLength = 0;
  if (key == nullptr) keyLength = 0;
  // A reason belongs to the call that failed; a close or an abort (which a
  // caller may make before it reports that failure) leaves it.
  if (!t_failureReason.empty() && op != kOpClose && op != kOpAbortTransaction) t_failureReason.clear();
  // Open, create and close are decided first: they take no bias, and open and create need no open
  // file.
  if (op == kOpOpen || op == kOpCreate || op == kOpClose) {
    return fileOperation(op, block.m_file, block.settings, data, dataLength, key, keyLength, keyNumber);
  }
  if (op < 0) return status::kInvalidOperation;
  Call c;
  int base = op;
  // A code of 100 or more must carry the lock bias from the same hundred as kBiasLockNoWait;
  // subtracting that bias leaves the base operation.
  if (op >= 100) {
    if (op / 100 != kBiasLockNoWait / 100) return status::kInvalidOperation;
    c.lock = true;
    base = op - kBiasLockNoWait;
  }
  // A keys-only get is its get code plus kBiasKeyOnly, and it cannot also carry a lock.
  if (base >= kOpGetEqual + kBiasKeyOnly && base <= kOpGetLast + kBiasKeyOnly) {
    if (c.lock) return status::kInvalidOperation;
    c.keysOnly = true;
    base -= kBiasKeyOnly;
  }
  // A lock is allowed only on the operations that read a record, the same set that readsRecord
  // names.
  if (c.lock && !((base >= kOpGetEqual && base <= kOpGetLast) || base == kOpGetDirect || base == kOpStepNext ||
                  (base >= kOpStepFirst && base <= kOpStepPrevious))) {
    return status::kInvalidOperation;
  }
  // This is checked after the codes are decoded, so a malformed code answers invalid operation
  // even on a closed handle.
  if (!block.m_file) return status::kNotOpen;
  c.op = base;
  c.data = static_cast<char*>(data);
  c.dataLength = &dataLength;
  c.key = static_cast<char*>(key);
  c.keyLength = keyLength;
  c.keyNumber = keyNumber;
  // The extended step first decodes its filter from the data buffer. A buffer shorter than the
  // header is refused before decoding, and a descriptor that does not decode answers incorrect
  // descriptor.
  if (base == kOpStepNextExtended) {
    ExtendedFilter filter;
    if (dataLength < kExtendedHeaderSize) return status::kDataBufferTooShort;
    if (!DecodeExtendedFilter(c.data, dataLength, filter)) return status::kIncorrectDescriptor;
    return block.m_file->stepExtended(c, filter);
  }
  return block.m_file->run(c);
}

}  // namespace platform::recordengine
