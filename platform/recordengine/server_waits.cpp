#include "platform/recordengine/server_waits.h"

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/recordengine/record_engine.h"
#include "platform/recordengine/server_connection.h"

namespace platform::recordengine {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kDefaultConnect{10000};
constexpr std::chrono::milliseconds kDefaultAnswer{30000};
// How often a waiting thread's pump runs.
constexpr std::chrono::milliseconds kPumpSlice{40};
// How long a wait on a server that has just let a limit pass goes on.
constexpr std::chrono::milliseconds kSilentGrace{500};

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
thread_local bool t_pumping = false;

// Servers that let a limit pass, and until when the others wait less for
// them. Never destroyed: a probe's thread may still use it at exit.
struct SilentServers {
  std::mutex mutex;
  std::map<std::string, Clock::time_point> until;
  std::atomic<int> count{0};
};
SilentServers& silentServers() {
  static auto* const servers = new SilentServers();
  return *servers;
}

}  // namespace

ServerLimits serverLimits() {
  return {limitFrom("VEXO_SERVER_CONNECT_SECONDS", kDefaultConnect),
          limitFrom("VEXO_SERVER_ANSWER_SECONDS", kDefaultAnswer)};
}

void setServerWaitPump(std::function<void()> pump) { t_pump = std::move(pump); }
bool serverWaitPumping() { return t_pumping; }

ServerWait::ServerWait(const std::string& server, std::chrono::milliseconds limit)
    : m_server(server), m_limit(limit), m_deadline(Clock::now() + limit) {
  SilentServers& silent = silentServers();
  if (silent.count.load(std::memory_order_relaxed) == 0) return;
  std::lock_guard<std::mutex> lock(silent.mutex);
  const auto it = silent.until.find(server);
  if (it == silent.until.end()) return;
  const auto now = Clock::now();
  if (now >= it->second) {
    silent.until.erase(it);
    silent.count.fetch_sub(1, std::memory_order_relaxed);
  } else if (now + kSilentGrace < m_deadline) {
    m_deadline = now + kSilentGrace;
    m_shortened = true;
  }
}

bool ServerWait::until(int socket, short events) const {
  if (socket < 0) return true;  // libpq's next call says what is wrong
  for (;;) {
    const auto now = Clock::now();
    if (now >= m_deadline) return false;
    auto slice = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - now);
    const bool pumps = t_pump && !t_pumping;
    if (pumps) slice = std::min(slice, kPumpSlice);
    pollfd waiting{socket, events, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(slice.count()));
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
    if (pumps) {
      t_pumping = true;
      struct Done {
        ~Done() { t_pumping = false; }
      } done;
      t_pump();
    }
  }
}

std::string ServerWait::passed() const {
  SilentServers& silent = silentServers();
  {
    std::lock_guard<std::mutex> lock(silent.mutex);
    auto [it, added] = silent.until.try_emplace(m_server, Clock::now() + m_limit);
    if (added) silent.count.fetch_add(1, std::memory_order_relaxed);
    else if (!m_shortened) it->second = Clock::now() + m_limit;
  }
  if (m_shortened) return "the database server at " + m_server + ", still does not answer";
  const long long tenths = (m_limit.count() + 50) / 100;
  const std::string seconds = std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
  return "the database server at " + m_server + ", did not answer within " + seconds +
         (tenths == 10 ? " second" : " seconds");
}

void ServerWait::answered(const std::string& server) {
  SilentServers& silent = silentServers();
  if (silent.count.load(std::memory_order_relaxed) == 0) return;
  std::lock_guard<std::mutex> lock(silent.mutex);
  if (silent.until.erase(server) > 0) silent.count.fetch_sub(1, std::memory_order_relaxed);
}

struct ServerProbe::State {
  std::atomic<bool> done{false};
  std::atomic<bool> answered{false};
};

ServerProbe::ServerProbe(const std::string& location) : m_state(std::make_shared<State>()) {
  std::thread([state = m_state, location] {
    ServerConnection db;
    state->answered = db.connect(location, 1000) == status::kOk;
    state->done = true;
  }).detach();
}

ServerProbe::~ServerProbe() = default;
bool ServerProbe::done() const { return m_state->done; }
bool ServerProbe::answered() const { return m_state->done && m_state->answered; }

}  // namespace platform::recordengine
