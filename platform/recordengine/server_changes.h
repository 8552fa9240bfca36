// Counters of the changes made to server files by the processes of this user
// on this machine, in shared memory: a writer counts its commit before the
// call that made it returns, so a process that hears of the change by any
// means afterwards finds the count moved (the read-ahead's freshness check,
// with no round trip to the server). Changes made elsewhere reach a handle
// through the server's notices (server_file.h).
#pragma once

#include <cstdint>
#include <string>

namespace platform::recordengine {

class ServerChanges {
 public:
  // The counter of a file; files whose keys share a counter only drop each
  // other's rows more often.
  static uint64_t keyOf(const std::string& database, int64_t oid);
  // The file's count now.
  static uint64_t count(uint64_t key);
  // Counts one change of the file (after its commit).
  static void note(uint64_t key);
};

}  // namespace platform::recordengine
