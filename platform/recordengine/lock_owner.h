// Who holds a record lock: each open handle has an owner name that says which
// machine, boot, process and handle it is, so a lock whose owner has gone (a
// closed handle, a dead process, a rebooted machine) counts as free.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace platform::recordengine {

// A new owner name for a handle of this process; it stays live until
// releaseOwner. Form: "<host> <boot id> <pid> <process start> <serial>".
std::string registerOwner();
void releaseOwner(const std::string& owner);

// False only when the owner is known to be gone: a handle of this process that
// was released, or a process of this machine that has ended (a zombie counts
// as ended) or belongs to an earlier boot. Owners on other machines count as
// live. A name that cannot be read counts as gone.
bool ownerIsLive(const std::string& owner);

// The start time of process `pid` of this machine (clock ticks after boot),
// 0 when it cannot be read; and whether that process still runs (a zombie
// counts as ended; a pid now used by a later process does not count).
uint64_t processStartTime(pid_t pid);
bool processLives(pid_t pid, uint64_t start);

}  // namespace platform::recordengine
