// The engine's entry point: operation codes and biases to handle calls.
#include <atomic>
#include <sqlite3.h>

#include <cstring>

#include "platform/recordengine/record_engine.h"
#include "platform/recordengine/record_file.h"

namespace platform::recordengine {
namespace {

// The text of a key buffer up to its first zero byte.
std::string pathFromKey(const void* key, uint32_t keyLength) {
  if (key == nullptr) return {};
  const char* text = static_cast<const char*>(key);
  const void* zero = std::memchr(text, '\0', keyLength);
  const std::size_t size = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : keyLength;
  return std::string(text, size);
}

std::atomic<bool> g_writesSynced{true};
std::atomic<bool> g_readsHeld{false};

}  // namespace

bool writesSynced() { return g_writesSynced.load(std::memory_order_relaxed); }
void setWritesSynced(bool synced) { g_writesSynced.store(synced, std::memory_order_relaxed); }

void limitCacheMemory(int64_t bytes) { sqlite3_soft_heap_limit64(bytes); }

void setReadsHeld(bool held) { g_readsHeld.store(held, std::memory_order_relaxed); }
bool readsHeld() { return g_readsHeld.load(std::memory_order_relaxed); }
void releaseHeldReads() { RecordFile::releaseHeldReads(); }

PositionBlock::PositionBlock() = default;
PositionBlock::~PositionBlock() = default;
PositionBlock::PositionBlock(PositionBlock&&) noexcept = default;
PositionBlock& PositionBlock::operator=(PositionBlock&&) noexcept = default;

const FileSpec* PositionBlock::spec() const { return m_file ? &m_file->spec() : nullptr; }

int btrv(int op, PositionBlock& block, void* data, uint32_t& dataLength, void* key, uint32_t keyLength,
         int keyNumber) {
  if (data == nullptr) dataLength = 0;
  if (key == nullptr) keyLength = 0;
  switch (op) {
    case kOpOpen: {
      if (block.m_file) return status::kOperationNotAllowed;  // the handle is in use
      return RecordFile::open(pathFromKey(key, keyLength), keyNumber, block.settings, block.m_file);
    }
    case kOpCreate: {
      // Key number -1 (255 as a byte) refuses to replace an existing file.
      const bool failIfExists = static_cast<int8_t>(keyNumber & 0xFF) == -1;
      return RecordFile::create(pathFromKey(key, keyLength), data, dataLength, failIfExists, block.settings);
    }
    case kOpClose: {
      if (!block.m_file) return status::kNotOpen;
      const int st = block.m_file->close();
      block.m_file.reset();
      return st;
    }
    default:
      break;
  }
  if (op < 0) return status::kInvalidOperation;
  Call c;
  const int bias = op / 100 * 100;
  int base = op % 100;
  if (bias != 0 && bias != kBiasLockNoWait) return status::kInvalidOperation;
  c.lock = bias == kBiasLockNoWait;
  if (base >= kOpGetEqual + kBiasKeyOnly && base <= kOpGetLast + kBiasKeyOnly) {
    if (c.lock) return status::kInvalidOperation;
    c.keysOnly = true;
    base -= kBiasKeyOnly;
  }
  if (c.lock && !((base >= kOpGetEqual && base <= kOpGetLast) || base == kOpGetDirect || base == kOpStepNext ||
                  (base >= kOpStepFirst && base <= kOpStepPrevious))) {
    return status::kInvalidOperation;
  }
  if (!block.m_file) return status::kNotOpen;
  c.op = base;
  c.data = static_cast<char*>(data);
  c.dataLength = &dataLength;
  c.key = static_cast<char*>(key);
  c.keyLength = keyLength;
  c.keyNumber = keyNumber;
  return block.m_file->run(c);
}

}  // namespace platform::recordengine
