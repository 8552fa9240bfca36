// Opening a file in the desktop's program for it (a report in the viewer, a
// PDF in the reader, the user guide in the browser): one interface, the
// desktop's opener and a recording double for tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/process/process.h"

namespace platform::process {

class FileOpener {
 public:
  virtual ~FileOpener() = default;
  // Opens `file` in `program` (a path or name given the file as its one
  // argument), or in the desktop's default program when `program` is empty.
  // "" when it was started, else why not. `failedLater`, when given, hears
  // why an opener that started then failed (reportFailures).
  virtual std::string open(const std::string& file, const std::string& program, OpenFailed failedLater = {}) = 0;
  // Calls `failedLater` of the openers that ended in failure since the last call.
  virtual void reportFailures() {}
};

// The desktop's opener: `program`, or xdg-open, started from an argument
// vector in a session of its own. One whose failure someone wants to hear is
// watched until it ends: xdg-open says on standard error that no program
// opens the file and ends with a status other than 0; while it runs (the
// program it started in front), the file is open.
class DesktopOpener : public FileOpener {
 public:
  std::string open(const std::string& file, const std::string& program, OpenFailed failedLater = {}) override;
  void reportFailures() override;

 private:
  struct Watched {
    std::string file;
    std::string program;
    Child child;
    OpenFailed failedLater;
  };
  std::vector<Watched> m_watched;
};

// What a watched opener's failure says: that nothing could open the file,
// where the file is, and what the opener said.
std::string OpenerFailureText(const std::string& file, const std::string& program, const ExitStatus& status,
                              const std::string& standardError);

// The process's opener: the desktop's until a test installs its own.
FileOpener& currentOpener();

// Installs `opener` for its lifetime (the caller keeps ownership).
class ScopedOpener {
 public:
  explicit ScopedOpener(FileOpener& opener);
  ~ScopedOpener();
  ScopedOpener(const ScopedOpener&) = delete;
  ScopedOpener& operator=(const ScopedOpener&) = delete;

 private:
  FileOpener* m_previous;
};

// The test double: records each file with its program and starts nothing;
// `failure` set answers every open with it. failLater() makes the openers
// recorded so far fail at the next reportFailures() with `why`.
class RecordingOpener : public FileOpener {
 public:
  struct Opened {
    std::string file;
    std::string program;
    OpenFailed failedLater;
  };
  std::string open(const std::string& file, const std::string& program, OpenFailed failedLater = {}) override {
    opened.push_back({file, program, std::move(failedLater)});
    return failure;
  }
  void failLater(const std::string& why) { m_why = why; }
  void reportFailures() override {
    if (m_why.empty()) return;
    const std::string why = std::exchange(m_why, {});
    for (Opened& o : opened)
      if (o.failedLater) std::exchange(o.failedLater, {})(why);
  }
  std::vector<Opened> opened;
  std::string failure;

 private:
  std::string m_why;
};

}  // namespace platform::process
