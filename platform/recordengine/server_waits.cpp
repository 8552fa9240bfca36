#include "platform/recordengine/server_waits.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "platform/recordengine/record_engine.h"
#include "platform/recordengine/server_connection.h"

namespace platform::recordengine {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kDefaultConnect{10000};
constexpr std::chrono::milliseconds kDefaultAnswer{30000};
// How much longer than the answer limit an answer is waited for: the
// server's own end of a statement at that limit comes back over the network.
constexpr std::chrono::milliseconds kLeastAnswerMargin{2000};
constexpr std::chrono::milliseconds kMostAnswerMargin{5000};
// How often a waiting thread's pump runs.
constexpr std::chrono::milliseconds kPumpSlice{40};
// How long a wait on a server that let a limit pass, and has not answered
// since, goes on.
constexpr std::chrono::milliseconds kSilentGrace{500};
// How often a wait without a pump looks whether its server was taken for
// silent meanwhile.
constexpr std::chrono::milliseconds kMarkLookSlice{250};
// How often a silent server is asked again whether it answers.
constexpr std::chrono::milliseconds kWatchEvery{1000};
// How long the process's exit waits for its lookers to stop.
constexpr std::chrono::milliseconds kExitWait{2000};

std::chrono::milliseconds limitFrom(const char* variable, std::chrono::milliseconds fallback) {
  const char* text = std::getenv(variable);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  // Nonsense, nothing or more than a day: the default.
  if (end == text || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 86400) return fallback;
  return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

thread_local std::function<void()> t_pump;
thread_local std::function<void()> t_pumpEnded;
thread_local bool t_pumping = false;

// Runs `work` as the pump's, so that what it lets through knows it.
void asPump(const std::function<void()>& work) {
  t_pumping = true;
  struct Done {
    ~Done() { t_pumping = false; }
  } done;
  work();
}

// A thread that looks at a server for the others (a probe, a watch) waits
// out its limits, whatever the server's mark.
thread_local bool t_looksForOthers = false;

// The threads that look at servers for the others. The process's exit stops
// them and waits (a moment) until they have left the client library, whose
// libraries' clean-up at exit would pull it from under them. Never
// destroyed: such a thread may still use it at exit.
struct Lookers {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  bool exiting = false;
  int stop = -1;  // an event that is readable once the process exits
};
Lookers& lookers() {
  static auto* const all = new Lookers();
  return *all;
}

void stopLookers() {
  Lookers& all = lookers();
  std::unique_lock<std::mutex> lock(all.mutex);
  all.exiting = true;
  const std::uint64_t one = 1;
  if (all.stop >= 0) (void)!::write(all.stop, &one, sizeof one);
  all.changed.notify_all();
  all.changed.wait_for(lock, kExitWait, [&all] { return all.running == 0; });
}

// Runs `look` on a thread of its own, unless the process is exiting.
void startLooker(std::function<void()> look) {
  Lookers& all = lookers();
  {
    std::lock_guard<std::mutex> lock(all.mutex);
    if (all.exiting) return;
    if (all.stop < 0) {
      all.stop = ::eventfd(0, EFD_CLOEXEC);
      std::atexit(stopLookers);
    }
    ++all.running;
  }
  std::thread([look = std::move(look)] {
    t_looksForOthers = true;
    look();
    Lookers& all = lookers();
    std::lock_guard<std::mutex> lock(all.mutex);
    --all.running;
    all.changed.notify_all();
  }).detach();
}

// Waits until `until`; false when the process exits meanwhile.
bool lookerPause(Clock::time_point until) {
  Lookers& all = lookers();
  std::unique_lock<std::mutex> lock(all.mutex);
  return !all.changed.wait_until(lock, until, [&all] { return all.exiting; });
}

// Servers that let a limit pass and have not answered since, and those a
// looker watches for an answer. Never destroyed, like the lookers.
struct SilentServers {
  std::mutex mutex;
  std::set<std::string> silent;
  std::set<std::string> watched;
  std::atomic<int> count{0};  // of silent
};
SilentServers& silentServers() {
  static auto* const servers = new SilentServers();
  return *servers;
}

std::atomic<void (*)(const std::string&)> watchEndHook{nullptr};
std::atomic<void (*)()> silentServerTold{nullptr};

// Until the server answers again, a connection made with `location`, once
// a second at most. The first that does not end at its limit (made, refused
// by the server, or refused at once: a server that is not there keeps
// nobody waiting) takes the server's mark away.
void watchSilentServer(const std::string& server, const std::string& location) {
  SilentServers& silent = silentServers();
  for (;;) {
    const auto next = Clock::now() + kWatchEvery;
    bool answered = false;
    {
      ServerConnection db;
      answered = db.connect(location, 1000) == status::kOk || !db.timedOut();
    }
    std::unique_lock<std::mutex> lock(silent.mutex);
    if (answered && silent.silent.erase(server) > 0) silent.count.fetch_sub(1, std::memory_order_relaxed);
    // The watch ends in the same hold of the lock that finds the server
    // unmarked: a wait that marks it again afterwards starts a watch anew.
    if (silent.silent.count(server) == 0) {
      silent.watched.erase(server);
      break;
    }
    lock.unlock();
    if (!lookerPause(next)) return;  // the process exits
  }
  if (auto hook = watchEndHook.load()) hook(server);
}

}  // namespace

ServerLimits serverLimits() {
  return {limitFrom("VEXO_SERVER_CONNECT_SECONDS", kDefaultConnect),
          limitFrom("VEXO_SERVER_ANSWER_SECONDS", kDefaultAnswer)};
}

void setServerWaitPump(std::function<void()> pump, std::function<void()> ended) {
  t_pump = std::move(pump);
  t_pumpEnded = std::move(ended);
}
bool serverWaitPumping() { return t_pumping; }

ServerWait::ServerWait(const std::string& server, std::chrono::milliseconds limit, std::chrono::milliseconds more)
    : m_server(server), m_limit(limit), m_deadline(Clock::now() + limit + more) {
  SilentServers& silent = silentServers();
  if (t_looksForOthers || silent.count.load(std::memory_order_relaxed) == 0) return;
  std::lock_guard<std::mutex> lock(silent.mutex);
  if (silent.silent.count(server) == 0) return;
  const auto soon = Clock::now() + kSilentGrace;
  if (soon < m_deadline) {
    m_deadline = soon;
    m_shortened = true;
  }
}

bool ServerWait::until(int socket, short events) const {
  if (socket < 0) return true;  // libpq's next call says what is wrong
  for (;;) {
    auto now = Clock::now();
    // Taken for silent meanwhile (by another wait of the process, or as
    // another program of the print told): this wait gives up soon as well.
    if (!m_shortened && !t_looksForOthers && markedSilent(m_server) && now + kSilentGrace < m_deadline) {
      m_deadline = now + kSilentGrace;
      m_shortened = true;
    }
    if (now >= m_deadline) return false;
    auto slice = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - now);
    const bool pumps = t_pump && !t_pumping;
    slice = std::min(slice, pumps ? kPumpSlice : kMarkLookSlice);
    // A looker's wait ends when the process exits.
    pollfd waiting[2] = {{socket, events, 0}, {t_looksForOthers ? lookers().stop : -1, POLLIN, 0}};
    const int ready = ::poll(waiting, 2, static_cast<int>(slice.count()));
    if (waiting[1].revents != 0) return false;
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
    if (pumps) {
      m_pumped = true;
      asPump(t_pump);
    }
  }
}

ServerWait::~ServerWait() {
  if (m_pumped && t_pumpEnded && !t_pumping) asPump(t_pumpEnded);
}

std::string ServerWait::passed(const std::string& location) const {
  SilentServers& silent = silentServers();
  bool newlySilent = false;
  {
    std::lock_guard<std::mutex> lock(silent.mutex);
    if (!m_shortened && silent.silent.insert(m_server).second) {
      silent.count.fetch_add(1, std::memory_order_relaxed);
      newlySilent = true;
    }
    // A server another program of the print found silent has no look yet:
    // the first wait that gives up on it here begins one.
    if (silent.silent.count(m_server) > 0 && silent.watched.insert(m_server).second) {
      startLooker([server = m_server, location] { watchSilentServer(server, location); });
    }
  }
  if (newlySilent)
    if (auto told = silentServerTold.load()) told();
  if (m_shortened) return "the database server at " + m_server + ", still does not answer";
  return "the database server at " + m_server + ", did not answer within " + limitText(m_limit);
}

void setSilentServerHook(void (*told)()) { silentServerTold.store(told); }

namespace {
constexpr std::string_view kSilentLine = "silent database server: ";
}  // namespace

std::string silentServersNote() {
  SilentServers& silent = silentServers();
  if (silent.count.load(std::memory_order_relaxed) == 0) return {};
  std::lock_guard<std::mutex> lock(silent.mutex);
  std::string note;
  for (const std::string& server : silent.silent) note += std::string(kSilentLine) + server + "\n";
  return note;
}

void takeSilentServers(const std::string& note) {
  SilentServers& silent = silentServers();
  std::lock_guard<std::mutex> lock(silent.mutex);
  // Whole lines only: a note read as its program writes it may end short.
  for (std::size_t at = 0; at < note.size();) {
    const std::size_t end = note.find('\n', at);
    if (end == std::string::npos) break;
    const std::string_view line(note.data() + at, end - at);
    at = end + 1;
    if (line.substr(0, kSilentLine.size()) != kSilentLine || line.size() == kSilentLine.size()) continue;
    if (silent.silent.emplace(line.substr(kSilentLine.size())).second)
      silent.count.fetch_add(1, std::memory_order_relaxed);
  }
}

std::string limitText(std::chrono::milliseconds limit) {
  if (limit < std::chrono::milliseconds(100)) return std::to_string(limit.count()) + " milliseconds";
  const long long tenths = (limit.count() + 50) / 100;
  const std::string seconds = std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
  return seconds + (tenths == 10 ? " second" : " seconds");
}

std::chrono::milliseconds answerMargin(std::chrono::milliseconds answer) {
  return std::clamp<std::chrono::milliseconds>(answer / 10, kLeastAnswerMargin, kMostAnswerMargin);
}

std::chrono::milliseconds idleInTransactionLimit(std::chrono::milliseconds answer) {
  return answer + 2 * answerMargin(answer);
}

bool markedSilent(const std::string& server) {
  SilentServers& silent = silentServers();
  if (silent.count.load(std::memory_order_relaxed) == 0) return false;
  std::lock_guard<std::mutex> lock(silent.mutex);
  return silent.silent.count(server) > 0;
}

void ServerWait::answered(const std::string& server) {
  SilentServers& silent = silentServers();
  if (silent.count.load(std::memory_order_relaxed) == 0) return;
  std::lock_guard<std::mutex> lock(silent.mutex);
  if (silent.silent.erase(server) > 0) silent.count.fetch_sub(1, std::memory_order_relaxed);
}

void setSilentWatchEndHook(void (*hook)(const std::string& server)) { watchEndHook.store(hook); }

struct ServerProbe::State {
  std::atomic<bool> done{false};
  std::atomic<bool> answered{false};
};

ServerProbe::ServerProbe(const std::string& location) : m_state(std::make_shared<State>()) {
  startLooker([state = m_state, location] {
    ServerConnection db;
    state->answered = db.connect(location, 1000) == status::kOk;
    state->done = true;
  });
}

ServerProbe::~ServerProbe() = default;
bool ServerProbe::done() const { return m_state->done; }
bool ServerProbe::answered() const { return m_state->done && m_state->answered; }

}  // namespace platform::recordengine
