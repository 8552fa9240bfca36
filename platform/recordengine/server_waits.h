// How long the server engine waits for a database server, and what a window
// program does meanwhile. Every wait on a server has a limit: the connection
// (VEXO_SERVER_CONNECT_SECONDS, 10 unless set) and each answer on an open
// one (VEXO_SERVER_ANSWER_SECONDS, 30 unless set; the server is told the
// same limit for its statements, and the connection's TCP keepalives and
// user timeout follow it). Seconds, a fraction allowed ("0.5"). A server
// that lets a limit pass is given up: the operation answers 2 and the
// engine's reason names the server by host and port. From then on, until
// the server answers again, every wait of the process on that server gives
// up within half a second, so an operation with many files open there fails
// once, not once per file or step; a thread of its own asks the server once
// a second whether it answers again, so a server that answers slowly is
// waited for in full again once it does.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform::recordengine {

struct ServerLimits {
  std::chrono::milliseconds connect;
  std::chrono::milliseconds answer;
};
// The limits as the environment sets them now.
ServerLimits serverLimits();

// Runs on the calling thread every few hundredths of a second while this
// thread waits for a server (a window program repaints its windows); empty
// turns it off. Never called inside itself: a wait that the pump's work
// starts simply waits.
void setServerWaitPump(std::function<void()> pump);
// True on this thread while its pump runs: work that the pump lets through
// (a timer of the window) leaves the server alone then.
bool serverWaitPumping();

// Asks, on a thread of its own, whether the server of a location (a data
// folder) answers now: connects, with the whole limits above, and ends the
// session. Never holds its caller; dropped before its answer, the thread
// finishes alone.
class ServerProbe {
 public:
  explicit ServerProbe(const std::string& location);
  ~ServerProbe();
  ServerProbe(const ServerProbe&) = delete;
  ServerProbe& operator=(const ServerProbe&) = delete;
  // True once the answer is in.
  bool done() const;
  // True when it was done and the server answered.
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

// ---- For tests --------------------------------------------------------------------------------
// Called with the server's host and port by the look that watched a silent
// server, once it has found the server answering and is about to end: a test
// stops the look there, as if it were preempted at the worst moment. Null:
// none.
void setSilentWatchEndHook(void (*hook)(const std::string& server));

}  // namespace platform::recordengine
