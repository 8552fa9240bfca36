// Helpers of the record engine tests: a scratch folder, file layouts
// and a handle that runs operations on string buffers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/recordengine/record_engine.h"
#include "tests/platform/private_server.h"

namespace platform::recordengine::testing {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-re-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = made;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  std::string file(const std::string& name) const { return m_path + "/" + name; }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// The engines the shared tests run on.
enum class Engine { Sqlite, Server };

inline std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::Sqlite ? "Sqlite" : "Server";
}

// Where a test keeps its record files: a scratch folder (the SQLite engine)
// or a fresh schema of the test program's own server (the server engine).
// A server place is on the program's scratch server unless `durability`
// asks for its durable one.
class Place {
 public:
  using Durability = testing_support::PrivateServer::Durability;
  explicit Place(Engine engine, Durability durability = Durability::Scratch) : m_engine(engine) {
    if (engine == Engine::Sqlite) {
      m_folder = std::make_unique<ScratchDir>();
      m_location = m_folder->path();
      return;
    }
    testing_support::PrivateServer& server = durability == Durability::Durable
                                                 ? testing_support::PrivateServer::durable()
                                                 : testing_support::PrivateServer::shared();
    if (server.programsMissing()) {
      m_skip = "no PostgreSQL server for the server engine: " + server.problem();
      return;
    }
    if (!server.available()) {
      m_failure = "the test's PostgreSQL server did not start: " + server.problem();
      return;
    }
    m_location = server.freshLocation();
    if (m_location.empty()) m_failure = "the test server refused a new schema";
  }
  // Non-empty when the engine cannot be tested here (the test skips).
  const std::string& skipReason() const { return m_skip; }
  // Non-empty when the place could not be made (the test fails).
  const std::string& failure() const { return m_failure; }
  Engine engine() const { return m_engine; }
  std::string file(const std::string& name) const { return m_location + "/" + name; }
  const std::string& path() const { return m_location; }

 private:
  Engine m_engine;
  std::unique_ptr<ScratchDir> m_folder;
  std::string m_location;
  std::string m_skip;
  std::string m_failure;
};

// Shared tests: a fixture parameterised by the engine, with its place.
class EngineFixture : public ::testing::TestWithParam<Engine> {
 protected:
  EngineFixture() : dir(GetParam()) {}
  void SetUp() override {
    if (!dir.skipReason().empty()) GTEST_SKIP() << dir.skipReason();
    if (!dir.failure().empty()) FAIL() << dir.failure();
  }
  bool onServer() const { return dir.engine() == Engine::Server; }
  Place dir;
};

inline KeySegmentSpec seg(uint16_t position, uint16_t length, uint16_t flags = 0,
                          uint8_t type = kKeyTypeString) {
  KeySegmentSpec s;
  s.position = position;
  s.length = length;
  s.flags = static_cast<uint16_t>(flags | (type != kKeyTypeString ? kKeyFlagExtendedType : 0));
  s.type = type;
  return s;
}

inline FileSpec makeSpec(uint16_t recordLength, std::vector<KeySegmentSpec> segments, uint16_t fileFlags = 0) {
  FileSpec spec;
  spec.recordLength = recordLength;
  spec.fileFlags = fileFlags;
  spec.segments = std::move(segments);
  return spec;
}

inline Settings fastSettings() {
  Settings s;
  s.busyTimeoutMs = 150;
  return s;
}

inline int createFile(const std::string& path, const FileSpec& spec, bool failIfExists = false,
                      Settings settings = fastSettings()) {
  std::string bytes = encodeSpec(spec);
  std::string name = path;
  uint32_t length = static_cast<uint32_t>(bytes.size());
  PositionBlock block;
  block.settings = settings;
  return btrv(kOpCreate, block, bytes.data(), length, name.data(), static_cast<uint32_t>(name.size()),
              failIfExists ? -1 : 0);
}

// One handle with its own 256-byte key buffer.
class Handle {
 public:
  explicit Handle(Settings settings = fastSettings()) { m_block.settings = settings; }
  ~Handle() {
    if (m_block.isOpen()) close();
  }

  int open(const std::string& path, int mode = kModeNormal) {
    std::string name = path;
    uint32_t length = 0;
    return btrv(kOpOpen, m_block, nullptr, length, name.data(), static_cast<uint32_t>(name.size()), mode);
  }
  int close() {
    uint32_t length = 0;
    return btrv(kOpClose, m_block, nullptr, length, nullptr, 0, 0);
  }
  // Runs `op` with `data` as the record buffer (its size is the capacity; it
  // is cut to what the engine wrote). A non-empty `key` is put into the key
  // buffer first, zero-filled.
  int run(int op, std::string& data, int keyNumber = 0, const std::string& key = {}) {
    if (!key.empty()) setKey(key);
    uint32_t length = static_cast<uint32_t>(data.size());
    const int st = btrv(op, m_block, data.data(), length, m_key.data(), static_cast<uint32_t>(m_key.size()),
                        keyNumber);
    if (length < data.size()) data.resize(length);
    return st;
  }
  int run(int op, int keyNumber = 0, const std::string& key = {}) {
    std::string none;
    return run(op, none, keyNumber, key);
  }
  // Reads with `op` into a buffer of `capacity` bytes; the record in `out`.
  int read(int op, std::string& out, int keyNumber = 0, const std::string& key = {}, std::size_t capacity = 512) {
    out.assign(capacity, '\0');
    return run(op, out, keyNumber, key);
  }
  int insert(std::string record, int keyNumber = 0) { return run(kOpInsert, record, keyNumber); }
  void setKey(const std::string& key) {
    m_key.assign(256, '\0');
    std::memcpy(m_key.data(), key.data(), std::min<std::size_t>(key.size(), 256));
  }
  std::string key(std::size_t length) const { return m_key.substr(0, length); }
  PositionBlock& block() { return m_block; }

 private:
  PositionBlock m_block;
  std::string m_key = std::string(256, '\0');
};

inline std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

inline uint32_t fromLe32(const std::string& s, std::size_t at = 0) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(s.at(at + i))) << (8 * i);
  return v;
}

// A record of `length` bytes: `text` at the start, blanks after it.
inline std::string rec(const std::string& text, std::size_t length) {
  std::string r = text.substr(0, length);
  r.resize(length, ' ');
  return r;
}

}  // namespace platform::recordengine::testing
