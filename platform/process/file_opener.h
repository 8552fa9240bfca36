// Opening a file in the desktop's program for it (a report in the viewer, a
// PDF in the reader, the user guide in the browser): one interface, the
// desktop's opener and a recording double for tests.
#pragma once

#include <string>
#include <vector>

namespace platform::process {

class FileOpener {
 public:
  virtual ~FileOpener() = default;
  // Opens `file` in `program` (a path or name given the file as its one
  // argument), or in the desktop's default program when `program` is empty.
  // "" when it was started, else why not.
  virtual std::string open(const std::string& file, const std::string& program) = 0;
};

// The desktop's opener: `program`, or xdg-open, started detached from an
// argument vector.
class DesktopOpener : public FileOpener {
 public:
  std::string open(const std::string& file, const std::string& program) override;
};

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
// `failure` set answers every open with it.
class RecordingOpener : public FileOpener {
 public:
  struct Opened {
    std::string file;
    std::string program;
  };
  std::string open(const std::string& file, const std::string& program) override {
    opened.push_back({file, program});
    return failure;
  }
  std::vector<Opened> opened;
  std::string failure;
};

}  // namespace platform::process
