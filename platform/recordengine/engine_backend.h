// The engines behind the one entry point (btrv): each keeps record files its
// own way and answers the same operations with the same statuses, currency
// and locks. The SQLite engine keeps each record file as a database file at
// its path (record_file.h); the server engine keeps it as a table of a
// PostgreSQL database (server_file.h), for a path in a server location.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/recordengine/record_engine.h"

namespace platform::recordengine {

struct ExtendedFilter;

// One row as an engine's reads deliver it: its position, the record's bytes
// (empty when only keys were read) and the bytes of the key it was read by.
struct RecordRow {
  int64_t pos = 0;
  std::string data;
  std::string key;
};

// The arguments of one record operation, biases taken apart.
struct Call {
  int op = 0;  // without biases
  bool keysOnly = false;
  bool lock = false;
  char* data = nullptr;
  uint32_t* dataLength = nullptr;
  char* key = nullptr;
  uint32_t keyLength = 0;
  int keyNumber = 0;
};

// What a read transaction refuses (41): the writes and record locks.
inline bool writesOrLocks(const Call& c) {
  return c.lock || c.op == kOpInsert || c.op == kOpUpdate || c.op == kOpDelete;
}

// One open handle of an engine.
class OpenFile {
 public:
  virtual ~OpenFile() = default;
  // Ends the handle (an unfinished transaction is rolled back, its lock
  // released); answers the status of what was still to be written.
  virtual int close() = 0;
  // Runs one record operation (everything but open, create and close).
  virtual int run(Call& c) = 0;
  // Step next extended (extended_step.h), its descriptor read: by default one
  // step next per record through run().
  virtual int stepExtended(Call& c, const ExtendedFilter& filter);
  virtual const FileSpec& spec() const = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Create (operation 14): `spec` is the binary file layout.
  virtual int create(const std::string& path, const void* spec, std::size_t specSize, bool failIfExists,
                     const Settings& settings) = 0;
  // Open (operation 0) in `mode`; `out` holds the handle on success.
  virtual int open(const std::string& path, int mode, const Settings& settings,
                   std::unique_ptr<OpenFile>& out) = 0;
};

// Records the reason lastFailureReason() gives until the next call.
void noteFailureReason(std::string reason);

// The engine that keeps `path`.
Backend& backendFor(const std::string& path);

}  // namespace platform::recordengine
