// The call object of the record-file layers: one per open file, holding the
// file's position block, its 256-byte key buffer and its current key number,
// and running operation codes on the engine with a caller's data buffer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/recordengine/record_engine.h"

namespace platform::recordengine {

class BtrieveCall {
 public:
  static constexpr std::size_t kKeyBufferSize = 256;

  explicit BtrieveCall(Settings settings = {});
  ~BtrieveCall();  // closes the file
  BtrieveCall(const BtrieveCall&) = delete;
  BtrieveCall& operator=(const BtrieveCall&) = delete;

  // Opens `path` (owner names are accepted and not enforced) in `mode`.
  // Answers the status, also kept as status().
  int open(const std::string& path, const std::string& ownerName = {}, int mode = kModeNormal);
  int close();
  bool isOpen() const { return m_block.isOpen(); }

  // Runs `op` with the object's position block, key buffer and key number on
  // `data`, whose capacity `dataLength` gives (the engine writes no further);
  // `dataLength` comes back as the number of bytes the engine wrote or read.
  int execute(int op, void* data, uint32_t& dataLength) {
    m_status = btrv(op, m_block, data, dataLength, m_key.data(), static_cast<uint32_t>(m_key.size()), m_keyNumber);
    return m_status;
  }
  // The status of the last call.
  int status() const { return m_status; }

  // The open file's record length (the data length of reads) and number of
  // keys; 0 when no file is open.
  int recordLength() const;
  int numberOfKeys() const;

  // Creates `path` as a new empty file with the record and key layout of the open file
  // (stat, then create). An existing file is replaced unless `failIfExists`.
  int createLike(const std::string& path, bool failIfExists = false);

  std::array<char, kKeyBufferSize>& keyBuffer() { return m_key; }
  const std::array<char, kKeyBufferSize>& keyBuffer() const { return m_key; }
  // Copies `key` into the key buffer and fills the rest with zero bytes;
  // false (buffer unchanged) when `key` is longer than the buffer.
  bool setKey(std::string_view key);
  int keyNumber() const { return m_keyNumber; }
  void setKeyNumber(int keyNumber) { m_keyNumber = keyNumber; }

  // The engine library, loaded once per process: 0 when it was loaded now,
  // 1016 when it already was (both mean ready).
  static int loadLibrary();
  static void unloadLibrary();
  static bool libraryLoaded();

 private:
  PositionBlock m_block;
  std::array<char, kKeyBufferSize> m_key{};
  int m_keyNumber = 0;
  int m_status = 0;
};

}  // namespace platform::recordengine
