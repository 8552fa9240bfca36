// A report's output file as a run writes it: text, data, screen and PDF files.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kestrun/setup/run_state.h"
#include "platform/paths/files.h"
#include "platform/paths/staged_file.h"

namespace kestrun::output {

// How long a run waits for an output file that another run is writing.
inline constexpr std::chrono::milliseconds kOutputFileWaitLimit{5 * 60 * 1000};

// What a run does while another run writes the same file: it waits its
// turn, letting window events be handled (Exit stays usable), and gives up
// when the run ends or the limit has passed.
struct OutputFileWait {
  std::function<void()> Pump;         // default: nothing
  std::function<bool()> Terminating;  // default: false
  std::chrono::milliseconds Limit = kOutputFileWaitLimit;
};

// A write to a run's output file failed (a full disk, a failing one):
// what() names the file and the system's reason, in the words the PDF
// writer's message uses ("Cannot write F: No space left on device.").
class OutputWriteError : public std::runtime_error {
 public:
  OutputWriteError(const std::string& message, int err) : std::runtime_error(message), m_errno(err) {}
  int Errno() const { return m_errno; }

 private:
  int m_errno;
};

// The file is locked against other runs from the open to the end (the
// writers' lock, which no reader meets: see WriteLock). It is written beside its target and put
// in place whole (see StagedFile). The run judged the name when
// it read its run line; `judge` judges the file again as it stands when it is
// locked, opened and put in place, and holds it to what the run line's check
// saw at that name, so a link or another file put under its name, or a link
// put in place of its folder, meanwhile is never written through.
class OutputFile {
 public:
  struct Judge {
    // Why the file may not be written as it stands now, or nothing.
    platform::paths::StagedFile::Judge Refusal;
    // What the run line's check saw at its output's name; held to by the
    // file of that name only.
    std::optional<platform::paths::PlaceSeen> Seen;
  };
  using Start = platform::paths::StagedFile::Start;

  // Raises std::runtime_error naming the file when it may not or cannot be
  // written (the judge's refusal, a link or another folder where the check
  // saw none, not a regular file, read-only, no room beside it) or another
  // run keeps writing it (the message names the lock waited for).
  OutputFile(std::string path, Start start, const OutputFileWait& wait, Judge judge = {});
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Adds bytes; raises OutputWriteError on a write error (the file stays
  // open for Abandon).
  void Write(std::string_view bytes);
  // Puts the file in place and gives up the lock. Raises when it cannot be
  // written out or the judge refuses it now: the target keeps its old
  // content. Committing a closed file does nothing.
  void Commit();
  // Drops what was written: the target keeps its old content.
  void Abandon();
  bool IsOpen() const { return m_file.isOpen(); }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::unique_ptr<platform::paths::WriteLock> m_lock;  // released after the file is in place
  platform::paths::StagedFile m_file;
};

// The judge of the run's output file (the print, data or PDF file, or the
// screen file in the run's folder): the judgement of the run line, made
// again, held to what that judgement saw.
OutputFile::Judge RunOutputJudge(const setup::RunState& run);

}  // namespace kestrun::output
