#include "platform/recordengine/server_changes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace platform::recordengine {
namespace {

constexpr std::size_t kSlots = 4096;

// The counters' name: the user's.
std::string countersName() { return "/vexo-record-changes-" + std::to_string(::getuid()); }

// The shared counters: a file of the user's own in shared memory, mapped
// once per process. Without it (no /dev/shm) a process counts its own
// changes alone, and other processes' through the server's notices.
struct Counters {
  std::atomic<uint64_t>* slots = nullptr;
  std::atomic<uint64_t> local[kSlots] = {};

  Counters() {
    const std::string name = countersName();
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct stat info;
    const std::size_t size = kSlots * sizeof(uint64_t);
    // Only a file of this user's, as made here: anything else is not trusted.
    if (::fstat(fd, &info) != 0 || info.st_uid != ::getuid() || (info.st_mode & 077) != 0 ||
        (static_cast<std::size_t>(info.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0)) {
      ::close(fd);
      return;
    }
    void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map != MAP_FAILED) slots = static_cast<std::atomic<uint64_t>*>(map);
  }
  std::atomic<uint64_t>& at(uint64_t key) { return (slots ? slots : local)[key % kSlots]; }
};

Counters& counters() {
  static Counters c;
  return c;
}

}  // namespace

uint64_t ServerChanges::keyOf(const std::string& database, int64_t oid) {
  // FNV-1a over the database name and the table's object id.
  uint64_t h = 1469598103934665603ULL;
  auto mix = [&h](unsigned char byte) {
    h ^= byte;
    h *= 1099511628211ULL;
  };
  for (const char c : database) mix(static_cast<unsigned char>(c));
  for (int i = 0; i < 8; ++i) mix(static_cast<unsigned char>((static_cast<uint64_t>(oid) >> (8 * i)) & 0xFF));
  return h;
}

uint64_t ServerChanges::count(uint64_t key) { return counters().at(key).load(std::memory_order_acquire); }

void ServerChanges::note(uint64_t key) { counters().at(key).fetch_add(1, std::memory_order_acq_rel); }

}  // namespace platform::recordengine
