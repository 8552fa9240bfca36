// How long the server engine waits for a database server, and what a window
// program does meanwhile. Every wait on a server has a limit of its own:
// - connecting, each host of a location in turn (a standby after it): the
//   location's connect_timeout where it sets one, else
//   VEXO_SERVER_CONNECT_SECONDS (10 unless set);
// - each answer on an open connection: VEXO_SERVER_ANSWER_SECONDS (30
//   unless set). The server is told the same limit for its statements and
//   ends one that runs past it, which fails as a slow answer; the answer
//   is waited for a little longer (answerMargin) before a server that has
//   said nothing by then is taken for silent. The connection's TCP
//   keepalives and user timeout follow the same limit, on both ends, and
//   the server ends a session left idle in a transaction for longer than
//   a program of ours leaves one (idleInTransactionLimit).
// Seconds, a fraction allowed ("0.5"). A server that lets a limit pass is
// given up: the operation answers 2 (12 for a connection) and the engine's
// reason names the server by host and port. From then on, until the server
// answers again, every wait of the process on that server (that host of
// several) gives up within half a second, so an operation with many files
// open there fails once, not once per file or step; a thread of its own
// asks it once a second whether it answers again, so a server that answers
// slowly is waited for in full again once it does.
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
// How much longer than the answer limit a statement's answer is waited for
// (a tenth of it, 2 to 5 seconds): the server ends a statement that runs
// past the limit itself and says so, which is a slow answer, not a silent
// server; only a server that has said nothing by then is taken for silent.
std::chrono::milliseconds answerMargin(std::chrono::milliseconds answer);
// How long the server lets a session sit idle inside a transaction before it
// ends the session (its transaction and locks with it): the answer limit and
// two margins, longer than a program ever leaves one idle (one wait on the
// server inside it, and its own work between statements), so that only a
// workstation that is gone meets it.
std::chrono::milliseconds idleInTransactionLimit(std::chrono::milliseconds answer);
// A limit as messages tell it ("1.5 seconds", "1 second").
std::string limitText(std::chrono::milliseconds limit);

// Runs on the calling thread every few hundredths of a second while this
// thread waits for a server (a window program repaints its windows and keeps
// the person's input); empty turns it off. `ended` runs once such a wait is
// over, after a wait in which the pump ran (kept input acts then). Neither
// is called inside itself: a wait that their work starts simply waits.
void setServerWaitPump(std::function<void()> pump, std::function<void()> ended = {});
// True on this thread while its pump (or `ended`) runs: work that they let
// through (an event the window posted to itself) leaves the server alone
// then, and is done once the wait is over (platform/ui's AfterServerWait).
bool serverWaitPumping();

// True while `server` (host and port, as ServerWait names it) has let a
// limit pass and not answered since.
bool markedSilent(const std::string& server);

// What one program of a print tells the others (platform/process's notes):
// the servers this process takes for silent now, one line each, and the
// same taken from another program's note (its other lines are not ours).
// A server taken so is given up within half a second by this process's
// waits too, until a look (begun by the first wait that gives up on it)
// finds it answering: the print waits for a silent server once, not once
// per program.
std::string silentServersNote();
void takeSilentServers(const std::string& note);
// Called (on the waiting thread) each time a wait of this process takes a
// server for silent: a processor tells its starter at once, while it goes on
// to say so in its window. Null: none.
void setSilentServerHook(void (*told)());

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
