// The turns that the writers of one folder record file take: a write
// transaction (or a write outside one) first waits for its turn, then takes
// SQLite's write lock, and gives the turn on when it ends. SQLite's own wait
// for its lock polls with ever longer sleeps, so a writer that commits and
// at once begins again takes the lock back before a sleeping one wakes:
// without turns, busy processes could keep another waiting for seconds
// though none held the lock for long. Turns come in the order the writers
// began to wait.
//
// The lines are kept in shared memory of the user's (as the server engine's
// change counters are: /dev/shm/vexo-writer-turns-2-<uid>), so the processes
// of another user wait through SQLite's lock alone, as they did. A holder
// whose process has ended is passed over, and so is a waiter whose turn came
// and was not taken within a quarter of a second (one that gave up, or went
// on to other work): it takes a new place when it comes back.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace platform::recordengine {

struct TurnLine;

// One handle's place in the line of its file.
class WriterTurn {
 public:
  WriterTurn() = default;
  ~WriterTurn() { pass(); }
  WriterTurn(const WriterTurn&) = delete;
  WriterTurn& operator=(const WriterTurn&) = delete;

  // Waits at most `waitMs` for the turn to write the file (device, inode):
  // true when it is this handle's (also when the file has no line here, as
  // without shared memory); false when the wait ran out. The place is then
  // kept for the next take, which a caller retrying after the engine's 85
  // makes at once.
  bool take(dev_t dev, ino_t ino, int waitMs);
  // Gives the turn on (after the transaction), or the kept place up.
  void pass();
  bool held() const { return m_holding; }
  // A place kept after a wait that ran out.
  bool kept() const { return m_line != nullptr && !m_holding; }

 private:
  TurnLine* m_line = nullptr;  // the file's line while a place is taken or kept
  uint64_t m_key = 0;
  uint32_t m_ticket = 0;
  bool m_holding = false;
};

// ---- For tests --------------------------------------------------------------------------------
// Called by a writer that gives the turn on, once the turn has moved on and
// before the waiters are woken: a test stops the writer there, as if it were
// preempted at the worst moment. Null: none.
void setTurnGivenHook(void (*hook)());
// How many places of the line of the file (device, inode) are given out and
// not yet served: the holder's and the waiters'. 0 when the file has no line.
uint32_t turnsQueued(dev_t dev, ino_t ino);

}  // namespace platform::recordengine
