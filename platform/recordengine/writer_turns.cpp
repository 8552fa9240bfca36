#include "platform/recordengine/writer_turns.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <string>

#include "platform/recordengine/lock_owner.h"

namespace platform::recordengine {

namespace {

constexpr std::size_t kLines = 512;   // files with a line at once
constexpr std::size_t kPlaces = 64;   // writers of one file waiting at once
constexpr std::size_t kProbes = 16;   // lines looked at for a file
// A turn that came and was not taken within this is given on.
constexpr uint32_t kClaimMs = 250;
// A holder (or a waiter whose turn came) is looked for among the living
// once it has had the turn this long.
constexpr uint32_t kLivenessMs = 20;
// A waiter looks at the line at least this often (a holder may die).
constexpr int64_t kLookNs = 5'000'000;

enum PlaceState : uint32_t { kFree = 0, kWaiting = 1, kHolding = 2, kLeft = 3 };

}  // namespace

// One waiter's place: written before its ticket, which says whose it is.
struct TurnPlace {
  std::atomic<uint32_t> ticket;
  std::atomic<uint32_t> state;
  std::atomic<int32_t> pid;
  std::atomic<uint64_t> start;  // the process's start time (pids are reused)
};

struct TurnLine {
  std::atomic<uint64_t> key;   // the file; 0: a free line
  // The ticket whose turn it is (the low half, also the futex word waiters
  // sleep on) and when the turn came to it (the high half, milliseconds of
  // the monotonic clock, wrapping): one word, so the turn is never seen with
  // the time of another. A writer that gives the turn on and is preempted
  // there can leave nothing behind that belongs to a turn gone by.
  std::atomic<uint64_t> turn;
  std::atomic<uint32_t> next;  // the next ticket to give
  TurnPlace places[kPlaces];
};

namespace {

int64_t now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

uint32_t nowMs() { return static_cast<uint32_t>(now() / 1'000'000); }

uint64_t turnOf(uint32_t ticket, uint32_t sinceMs) { return static_cast<uint64_t>(sinceMs) << 32 | ticket; }
uint32_t ticketOf(uint64_t turn) { return static_cast<uint32_t>(turn); }
uint32_t sinceOf(uint64_t turn) { return static_cast<uint32_t>(turn >> 32); }
uint32_t serving(const TurnLine& line) { return ticketOf(line.turn.load(std::memory_order_acquire)); }

// The ticket's half of the turn word, which the futex calls see.
uint32_t* ticketWord(std::atomic<uint64_t>& turn) {
  static_assert(sizeof(std::atomic<uint64_t>) == sizeof(uint64_t) && std::atomic<uint64_t>::is_always_lock_free);
  return reinterpret_cast<uint32_t*>(&turn) + (std::endian::native == std::endian::little ? 0 : 1);
}

void futexWait(std::atomic<uint64_t>& turn, uint32_t ticket, int64_t ns) {
  timespec t{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  ::syscall(SYS_futex, ticketWord(turn), FUTEX_WAIT, ticket, &t, nullptr, 0);
}

void futexWakeAll(std::atomic<uint64_t>& turn) {
  ::syscall(SYS_futex, ticketWord(turn), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// The lines, a file of the user's own in shared memory mapped once per
// process; nullptr without it (every writer then waits on SQLite's lock).
TurnLine* lines() {
  static TurnLine* const mapped = [] () -> TurnLine* {
    // Named for the layout of its lines: processes of an older layout keep theirs.
    const std::string name = "/vexo-writer-turns-2-" + std::to_string(::getuid());
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat info;
    const std::size_t size = kLines * sizeof(TurnLine);
    // Only a file of this user's, as made here: anything else is not trusted.
    if (::fstat(fd, &info) != 0 || info.st_uid != ::getuid() || (info.st_mode & 077) != 0 ||
        (static_cast<std::size_t>(info.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0)) {
      ::close(fd);
      return nullptr;
    }
    void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return map == MAP_FAILED ? nullptr : static_cast<TurnLine*>(map);
  }();
  return mapped;
}

uint64_t keyOf(dev_t dev, ino_t ino) {
  // FNV-1a over the device and inode numbers; 0 stands for a free line.
  uint64_t h = 1469598103934665603ULL;
  for (const uint64_t part : {static_cast<uint64_t>(dev), static_cast<uint64_t>(ino)}) {
    for (int i = 0; i < 8; ++i) {
      h ^= (part >> (8 * i)) & 0xFF;
      h *= 1099511628211ULL;
    }
  }
  return h == 0 ? 1 : h;
}

// This process's start time, read once per process (a forked child reads its own).
uint64_t ownStart() {
  static pid_t known = 0;
  static uint64_t start = 0;
  if (known != ::getpid()) {
    known = ::getpid();
    start = processStartTime(known);
  }
  return start;
}

TurnPlace& placeOf(TurnLine& line, uint32_t ticket) { return line.places[ticket % kPlaces]; }

// The file's line: its own, else a free one or one whose writers have all
// gone (it is taken over; one who meant to join it as another file's finds
// out, see join). nullptr when none is found nearby.
TurnLine* lineFor(uint64_t key) {
  TurnLine* all = lines();
  if (all == nullptr) return nullptr;
  const std::size_t home = key % kLines;
  for (std::size_t i = 0; i < kProbes; ++i) {
    TurnLine& line = all[(home + i) % kLines];
    if (line.key.load(std::memory_order_acquire) == key) return &line;
  }
  for (std::size_t i = 0; i < kProbes; ++i) {
    TurnLine& line = all[(home + i) % kLines];
    uint64_t held = line.key.load(std::memory_order_acquire);
    const bool idle = serving(line) == line.next.load(std::memory_order_acquire);
    if ((held == 0 || idle) && (line.key.compare_exchange_strong(held, key) || held == key)) return &line;
  }
  return nullptr;
}

void (*turnGivenHook)() = nullptr;

// Gives the turn from `ticket` to the next, with the time it comes; nothing
// when it has moved on.
void advance(TurnLine& line, uint32_t ticket) {
  uint64_t turn = line.turn.load(std::memory_order_acquire);
  do {
    if (ticketOf(turn) != ticket) return;
  } while (!line.turn.compare_exchange_weak(turn, turnOf(ticket + 1, nowMs()), std::memory_order_acq_rel));
  if (turnGivenHook) turnGivenHook();
  futexWakeAll(line.turn);
}

// Passes over the writer whose turn `turn` is, when it has left, ended, or
// did not take the turn in time.
void passOverIfGone(TurnLine& line, uint64_t turn) {
  const uint32_t ticket = ticketOf(turn);
  const uint32_t had = nowMs() - sinceOf(turn);  // wraps as the clock's half does
  TurnPlace& head = placeOf(line, ticket);
  const bool written = head.ticket.load(std::memory_order_acquire) == ticket &&
                       head.state.load(std::memory_order_acquire) != kFree;
  bool gone = false;
  if (!written) {
    gone = had > kClaimMs;  // a ticket taken and never placed: its taker went
  } else {
    const uint32_t state = head.state.load(std::memory_order_acquire);
    gone = state == kLeft || (state == kWaiting && had > kClaimMs) ||
           (had > kLivenessMs && !processLives(head.pid.load(), head.start.load()));
  }
  if (gone) advance(line, ticket);
}

}  // namespace

bool WriterTurn::take(dev_t dev, ino_t ino, int waitMs) {
  const uint64_t key = keyOf(dev, ino);
  const int64_t deadline = now() + static_cast<int64_t>(waitMs) * 1'000'000;
  if (m_holding && m_key == key) return true;
  if (m_line != nullptr && m_key != key) pass();
  for (;;) {
    if (m_line == nullptr) {
      // A new place at the end of the line.
      TurnLine* line = lineFor(key);
      if (line == nullptr) return true;  // no line here: SQLite's lock alone
      const uint32_t ticket = line->next.fetch_add(1, std::memory_order_acq_rel);
      if (ticket - serving(*line) >= kPlaces) return true;  // a line that long: none
      TurnPlace& mine = placeOf(*line, ticket);
      mine.pid.store(static_cast<int32_t>(::getpid()), std::memory_order_relaxed);
      mine.start.store(ownStart(), std::memory_order_relaxed);
      mine.state.store(kWaiting, std::memory_order_relaxed);
      mine.ticket.store(ticket, std::memory_order_release);
      m_line = line;
      m_key = key;
      m_ticket = ticket;
      // The line was taken over for another file meanwhile: that file's turn
      // is none of this one's business.
      if (line->key.load(std::memory_order_acquire) != key) {
        pass();
        continue;
      }
    }
    TurnLine& line = *m_line;
    const uint64_t turn = line.turn.load(std::memory_order_acquire);
    const uint32_t current = ticketOf(turn);
    if (current == m_ticket) {
      placeOf(line, m_ticket).state.store(kHolding, std::memory_order_release);
      m_holding = true;
      return true;
    }
    if (static_cast<int32_t>(m_ticket - current) < 0) {
      // Passed over (its turn came while it was away): a new place.
      m_line = nullptr;
      continue;
    }
    passOverIfGone(line, turn);
    const int64_t left = deadline - now();
    if (left <= 0) return false;  // the place is kept
    futexWait(line.turn, current, std::min(left, kLookNs));
  }
}

void WriterTurn::pass() {
  if (m_line == nullptr) return;
  TurnLine& line = *m_line;
  TurnPlace& mine = placeOf(line, m_ticket);
  if (mine.ticket.load(std::memory_order_acquire) == m_ticket) mine.state.store(kLeft, std::memory_order_release);
  if (m_holding) {
    advance(line, m_ticket);
  } else {
    futexWakeAll(line.turn);  // a kept place at the head is passed over at once
  }
  m_line = nullptr;
  m_holding = false;
}

void setTurnGivenHook(void (*hook)()) { turnGivenHook = hook; }

uint32_t turnsQueued(dev_t dev, ino_t ino) {
  TurnLine* all = lines();
  if (all == nullptr) return 0;
  const uint64_t key = keyOf(dev, ino);
  const std::size_t home = key % kLines;
  for (std::size_t i = 0; i < kProbes; ++i) {
    TurnLine& line = all[(home + i) % kLines];
    if (line.key.load(std::memory_order_acquire) != key) continue;
    return line.next.load(std::memory_order_acquire) - serving(line);
  }
  return 0;
}

}  // namespace platform::recordengine
