// Starting the system's other programs: from an argument vector, never
// through a shell; waiting for one while the caller's window stays alive; and
// the full 32-bit exit code a child reports through a file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths/file_in_use.h"

namespace platform::process {

// The environment variable that names the file a child reports its exit code in.
inline constexpr char kExitCodeFileVariable[] = "VEXO_EXIT_CODE_FILE";
// Set to "1" by a starter that wants the child's window minimised (what a
// minimised start of the original did); the child reads startMinimised().
inline constexpr char kStartMinimisedVariable[] = "VEXO_START_MINIMISED";

// The environment variable that carries what a starter tells the program it
// starts (setProcessNotes).
inline constexpr char kStarterNoteVariable[] = "VEXO_STARTER_NOTE";

struct Command {
  // arguments[0] is the program: a path, or a bare name looked up in PATH.
  // Every argument reaches the program as it is: blanks, quotes and other
  // bytes mean nothing special.
  std::vector<std::string> arguments;
  // The child's working folder; empty keeps the caller's.
  std::string workingFolder;
  // Variables set (or replaced) for the child; the rest is inherited.
  std::vector<std::pair<std::string, std::string>> environment;
  // True: what the child writes to standard error is kept in a private file
  // for Child::standardError() instead of reaching ours (start() only).
  bool captureStandardError = false;
  // True: the child runs in a session of its own, so it outlives a signal
  // to ours (a program left open for the user; startDetached always).
  bool ownSession = false;
  // False: the child gets no exit-code file (start() only): a program of
  // another maker (a viewer, a reader, the desktop's opener) never reports
  // into one, and may outlive us, leaving one behind. Its 8-bit status is
  // its code.
  bool reportsExitCode = true;
  // Open files whose holds (platform/paths/file_in_use.h) the child takes on:
  // it inherits them (as its descriptors 3, 4, ...), so the files stay held
  // until it ends, also when its starter is gone (start() only).
  std::vector<int> heldFiles = {};
};

struct ExitStatus {
  // The child's exit code: the full 32 bits when it reported them, else the
  // 8 bits the system keeps; 128 + the signal when a signal ended it.
  int32_t code = 0;
  bool reported = false;  // the code came from the exit-code file
  int signal = 0;         // the signal that ended the child, 0 when it exited
};

// A started program. Exit codes on Linux keep 8 bits, so each child gets a
// file (named in VEXO_EXIT_CODE_FILE) where it reports its full exit code just
// before it exits (reportExitCode). The parent trusts the file only when the
// child then exited normally with the same low 8 bits, and falls back to the
// 8-bit status otherwise.
//
// States: not started (error() says why) -> running -> finished (status()).
// finished() and wait() move from running to finished.
class Child {
 public:
  Child() = default;
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // A child still running is left to run; it is reaped once it ends (at the
  // next start, wait or reapFinished), so no zombie stays behind.
  ~Child();

  bool started() const { return m_pid > 0; }
  // Why the program could not be started (names the program and the reason).
  const std::string& error() const { return m_error; }
  pid_t pid() const { return m_pid; }

  // True once the program has ended; never blocks.
  bool finished();
  // Waits until the program ends and gives its exit status. While it runs,
  // `pump` is called about every `interval` (to process window events);
  // when `pump` answers false, the wait stops early and gives nothing (the
  // program runs on). Without `pump` the wait simply blocks.
  std::optional<ExitStatus> wait(const std::function<bool()>& pump = {},
                                 std::chrono::milliseconds interval = std::chrono::milliseconds(20));
  // The exit status once finished.
  const std::optional<ExitStatus>& status() const { return m_status; }
  // Ends a program still running: SIGTERM, and SIGKILL when it has not ended
  // after `grace`. Gives its exit status (nothing when it was never started).
  std::optional<ExitStatus> terminate(std::chrono::milliseconds grace = std::chrono::seconds(2));
  // What the child wrote to standard error so far (the last `limit` bytes),
  // when the command asked to capture it; "" otherwise.
  std::string standardError(std::size_t limit = 64 * 1024) const;

 private:
  friend Child start(const Command& command);
  friend std::string startDetached(const Command& command);
  void collect(int waitStatus);
  void release();

  pid_t m_pid = -1;
  // The files this side makes for the child, held while the child may still
  // use them: what a killed starter leaves goes with the next start.
  paths::InUseLock m_exitCodeFile;
  paths::InUseLock m_standardErrorFile;
  std::string m_error;
  std::optional<ExitStatus> m_status;
};

// Starts the program with an exit-code file. Check started() on the result.
// The exit-code and standard error files that starters of this user, killed
// before their child ended, left in the runtime folder ($XDG_RUNTIME_DIR,
// else $TMPDIR or /tmp) go first, once nothing holds them.
Child start(const Command& command);
// Starts the program and lets it run on its own (a viewer, a mail program);
// it is reaped when it ends. "" when started, else why not.
std::string startDetached(const Command& command);
// Why an opener that was started could not open its file, for the caller to say.
using OpenFailed = std::function<void(const std::string& why)>;
// Opens `file` in its default program (xdg-open), or in `program` when one is
// configured (a program path or name, given the file as its one argument),
// through the process's opener (file_opener.h). "" when started, else why not.
// An opener that starts but then fails (xdg-open finding no program for the
// file) is said through `failedLater`, at reportFailedOpens() after its end.
std::string openInDefaultProgram(const std::string& file, const std::string& program = {},
                                 OpenFailed failedLater = {});
// Calls `failedLater` of each opener that has ended in failure since the
// last call. A window program calls it now and then (a timer).
void reportFailedOpens();

// Reaps children that were left to run and have ended since. Called by start
// and wait as well; a program that starts children and never waits may call
// it now and then.
void reapFinished();

// The child's side: writes `code` to the file named by VEXO_EXIT_CODE_FILE,
// with what the process tells its starter (setProcessNotes) on the lines
// after it. Call it just before exiting with the same code. False when no
// file is named (the program was not started by start()) or it cannot be
// written.
bool reportExitCode(int32_t code);

// Tells the starter now, in the exit-code file, what the process would tell
// it at its exit (setProcessNotes): the starter hears it while this
// program goes on (a window that says the run failed, left open for the
// person). reportExitCode at the exit writes the file anew. False when no
// file is named or it cannot be written.
bool tellStarter();

// What the programs of one piece of work (a print: its launcher and each
// processor run) learn and tell each other, as lines of text that each
// reader takes what it knows of from: `tell` gives what this process knows
// now, `heard` takes what another told it. A program this process starts
// with an exit-code file is told in VEXO_STARTER_NOTE; what it tells back,
// at its normal exit, is heard once its end is collected (a wait, or the
// reaping of one left to run). What this process's own starter told it is
// heard here at once; so is what a program left to run (its Child gone)
// tells while it runs (tellStarter), at reapFinished. Either may be empty.
void setProcessNotes(std::function<std::string()> tell, std::function<void(const std::string&)> heard);
// The child's side: true when its starter asked for a minimised window.
bool startMinimised();

}  // namespace platform::process
