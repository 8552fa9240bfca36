// A report's output file as a run writes it.
#include "kestrun/output/output_file.h"

#include <stdexcept>
#include <thread>

#include "kestrun/setup/run_line.h"
#include "platform/paths/paths.h"

namespace kestrun::output {
namespace {

constexpr std::chrono::milliseconds kLockPollInterval{50};

// The run line's check saw `path` itself: what it saw is held to.
const platform::paths::PlaceSeen* seenAt(const OutputFile::Judge& judge, const std::string& path) {
  return judge.Seen && judge.Seen->path == path ? &*judge.Seen : nullptr;
}

// Takes the writers' lock of the file, waiting while another run holds it.
// The file is judged before each try: the lock is made beside the file the
// name leads to, which must be a place a report may go, and the one the run
// line's check saw.
std::unique_ptr<platform::paths::WriteLock> lockOutput(const std::string& path, const OutputFileWait& wait,
                                                       const OutputFile::Judge& judge) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + wait.Limit;
  for (;;) {
    if (judge.Refusal) {
      if (auto refusal = judge.Refusal(path)) throw std::runtime_error(*refusal);
    }
    if (const platform::paths::PlaceSeen* seen = seenAt(judge, path)) {
      if (auto changed = platform::paths::placeChangedSince(*seen)) throw std::runtime_error(*changed);
    }
    auto lock = std::make_unique<platform::paths::WriteLock>(path, platform::paths::WriteLock::Wait::No);
    if (lock->locked()) return lock;
    if (!lock->busy()) throw std::runtime_error("Cannot write " + path + ". " + lock->error());
    if (wait.Pump) wait.Pump();
    if (wait.Terminating && wait.Terminating()) {
      throw std::runtime_error("The run ended while it waited for " + path + ", which another report run is writing.");
    }
    if (Clock::now() >= deadline) {
      throw std::runtime_error("The file " + path + " is being written by another report run: " + lock->holder() +
                               " holds its lock on " + lock->lockPath() +
                               ".  Run this report again when that run has ended.");
    }
    std::this_thread::sleep_for(kLockPollInterval);
  }
}

}  // namespace

OutputFile::OutputFile(std::string path, Start start, const OutputFileWait& wait, Judge judge)
    : m_path(std::move(path)) {
  m_lock = lockOutput(m_path, wait, judge);
  std::string error;
  if (judge.Refusal) m_file.judgeWith(std::move(judge.Refusal));
  if (const platform::paths::PlaceSeen* seen = seenAt(judge, m_path)) m_file.holdTo(*seen);
  if (!m_file.open(m_path, start, error)) throw std::runtime_error(error);
}

OutputFile::~OutputFile() = default;

void OutputFile::Write(std::string_view bytes) {
  if (!m_file.isOpen()) throw std::runtime_error("I/O error 103 writing " + m_path + ": the file is not open");
  std::string error;
  if (!m_file.write(bytes, error)) throw OutputWriteError(error, m_file.lastErrno());
}

void OutputFile::Commit() {
  if (!m_file.isOpen()) return;
  std::string error;
  const bool written = m_file.commit(error);
  m_lock.reset();
  if (!written) throw std::runtime_error(error);
}

void OutputFile::Abandon() {
  m_file.abandon();
  m_lock.reset();
}

OutputFile::Judge RunOutputJudge(const setup::RunState& run) {
  const setup::RunLineResults& line = run.Line;
  OutputFile::Judge judge;
  judge.Seen = line.OutputSeen;
  if (line.ScreenOutput != 0) {
    // The screen file was named inside the run's folder.
    judge.Refusal = [](const std::string& path) {
      return setup::RunFolderFileRefusal(path, platform::paths::parentFolder(path), "screen file");
    };
    return judge;
  }
  judge.Refusal = [program = run.Program, what = line.PdfOutput ? "PDF file" : "output file"](const std::string& path) {
    return setup::OutputFileRefusal(path, program, what);
  };
  // A run of a print with an addendum holds the file also to what stood at
  // its name when the print began, before the first run (which does not
  // open it): a link put there since is refused as one put after the check.
  if (line.PrintOutputSeen && line.PrintOutputSeen->path == line.OutputFileName) {
    judge.Refusal = [refusal = std::move(judge.Refusal), seen = *line.PrintOutputSeen](const std::string& path) {
      if (path == seen.path) {
        if (auto changed = platform::paths::placeChangedSince(seen)) return changed;
      }
      return refusal(path);
    };
  }
  return judge;
}

}  // namespace kestrun::output
