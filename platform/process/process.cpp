#include "platform/process/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <memory>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>

#include "platform/paths/descriptor.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "platform/process/file_opener.h"

extern char** environ;

namespace platform::process {
namespace {

// Children left to run by a Child that went away, with their exit-code files.
struct Orphan {
  pid_t pid;
  paths::InUseLock exitCodeFile;
  std::string heard;  // its note heard last, told again only when it changes
};
std::mutex g_orphanMutex;
std::vector<Orphan> g_orphans;

// What this process tells the programs it starts and hears from them.
std::mutex g_notesMutex;
std::function<std::string()> g_tell;
std::function<void(const std::string&)> g_heard;

std::string noteToTell() {
  std::function<std::string()> tell;
  {
    std::lock_guard<std::mutex> guard(g_notesMutex);
    tell = g_tell;
  }
  return tell ? tell() : std::string();
}

void hear(const std::string& note) {
  if (note.empty()) return;
  std::function<void(const std::string&)> heard;
  {
    std::lock_guard<std::mutex> guard(g_notesMutex);
    heard = g_heard;
  }
  if (heard) heard(note);
}

void adopt(pid_t pid, paths::InUseLock exitCodeFile) {
  std::lock_guard<std::mutex> guard(g_orphanMutex);
  g_orphans.push_back({pid, std::move(exitCodeFile), {}});
}

// Removes a file this side made and holds, and lets it go.
void removeFile(paths::InUseLock& file) {
  file.removeFile();
  file.release();
}

std::string variableName(std::string_view entry) { return std::string(entry.substr(0, entry.find('='))); }

// The caller's environment with the command's variables set. An exit-code
// file named by whoever started us never passes on: only the child we start
// with its own file may report into one.
std::vector<std::string> childEnvironment(const Command& command, const std::string& exitCodeFile) {
  std::vector<std::string> replaced{kExitCodeFileVariable, kStarterNoteVariable};
  for (const auto& [name, value] : command.environment) replaced.push_back(name);
  std::vector<std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string name = variableName(*entry);
    bool keep = true;
    for (const std::string& r : replaced) keep = keep && r != name;
    if (keep) out.emplace_back(*entry);
  }
  for (const auto& [name, value] : command.environment)
    if (name != kExitCodeFileVariable && name != kStarterNoteVariable) out.push_back(name + "=" + value);
  if (!exitCodeFile.empty()) {
    out.push_back(std::string(kExitCodeFileVariable) + "=" + exitCodeFile);
    // Only a program of ours, which reports into its file, reads a note.
    if (const std::string note = noteToTell(); !note.empty())
      out.push_back(std::string(kStarterNoteVariable) + "=" + note);
  }
  return out;
}

// A folder of the user's own that only these programs make and write:
// "vexo-run/children" under $XDG_RUNTIME_DIR (or, without one, ~/.cache),
// made with mode 0700. The children's files lie there, never in a folder
// others share, so the clean-up below never meets a file of anyone else's,
// nor one of the user's own under a name of the same shape. "" when it is
// not a folder of this user's alone.
std::string childFilesFolder() {
  std::string base = paths::environment("XDG_RUNTIME_DIR");
  if (base.empty() || !paths::isFolder(base)) base = paths::join(paths::homeFolder(), ".cache");
  std::string ignored;
  if (!paths::isFolder(base) && !paths::makeFolders(base, ignored)) return {};
  std::string folder = base;
  for (const char* part : {"vexo-run", "children"}) {
    folder = paths::join(folder, part);
    ::mkdir(folder.c_str(), 0700);
    struct stat info;
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0) {
      return {};
    }
  }
  return folder;
}

constexpr char kExitCodeStem[] = "vexo-exit-";
constexpr char kStandardErrorStem[] = "vexo-stderr-";
constexpr std::size_t kRandomLetters = 6;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// True for the names makePrivateFile gives: a stem and six letters or digits.
bool isPrivateFileName(std::string_view name) {
  for (std::string_view stem : {std::string_view(kExitCodeStem), std::string_view(kStandardErrorStem)}) {
    if (name.size() != stem.size() + kRandomLetters || name.substr(0, stem.size()) != stem) continue;
    return name.substr(stem.size()).find_first_not_of(kLetters) == std::string_view::npos;
  }
  return false;
}

// A new, empty, private file for one child's exit code or standard error,
// held from the moment it is made until this side has read it (or the
// child has ended): one a killed starter left is held by nothing.
paths::InUseLock makePrivateFile(const char* stem, const char* what, std::string& error) {
  thread_local std::mt19937_64 chance{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  paths::InUseLock file;
  const std::string folder = childFilesFolder();
  if (folder.empty()) {
    error = std::string("Cannot create a file for ") + what +
            ": the folder vexo-run/children of the user's own (under $XDG_RUNTIME_DIR or ~/.cache) cannot be made, "
            "or is not the user's alone.";
    return file;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = stem;
    for (std::size_t i = 0; i < kRandomLetters; ++i) name += kLetters[letter(chance)];
    std::string why;
    const paths::NewFile made = paths::createHeldFile(paths::join(folder, name), "", file, why, 0600);
    if (made == paths::NewFile::Created) break;
    if (made == paths::NewFile::Failed) {
      error = std::string("Cannot create a file for ") + what + " in " + folder + ": " + why;
      break;
    }
  }
  if (!file.held() && error.empty())
    error = std::string("Cannot create a file for ") + what + " in " + folder + ": no free name.";
  return file;
}

// The exit-code and standard error files of this user's children whose
// starters were killed before they could remove them: nothing holds them.
void removeLeftPrivateFiles() {
  const std::string folder = childFilesFolder();
  if (folder.empty()) return;
  const uid_t self = ::geteuid();
  for (const std::string& name : paths::entryNames(folder)) {
    if (!isPrivateFileName(name)) continue;
    paths::removeUnheld(paths::join(folder, name),
                        [self](int, const struct stat& st) { return st.st_uid == self && st.st_nlink == 1; });
  }
}

// Releases the spawn objects on every way out.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

pid_t spawn(const Command& command, const std::string& exitCodeFile, const std::string& standardErrorFile,
            bool ownSession, std::string& error) {
  if (command.arguments.empty() || command.arguments[0].empty()) {
    error = "No program was named to start.";
    return -1;
  }
  const std::string& program = command.arguments[0];
  SpawnSetup setup;
  // The held files the child takes on become its descriptors 3, 4, ...:
  // copies above that range first, so that no copy lands on another's place.
  const int firstFree = 3 + static_cast<int>(command.heldFiles.size());
  std::vector<std::unique_ptr<paths::Fd>> copies;
  for (std::size_t i = 0; i < command.heldFiles.size(); ++i) {
    copies.push_back(std::make_unique<paths::Fd>(::fcntl(command.heldFiles[i], F_DUPFD_CLOEXEC, firstFree)));
    if (copies.back()->get() < 0) {
      error = "Cannot hand a held file to " + program + ": " + paths::errnoText(errno) + ".";
      return -1;
    }
    posix_spawn_file_actions_adddup2(&setup.actions, copies.back()->get(), 3 + static_cast<int>(i));
  }
  // The child gets no other descriptor of ours beyond standard input and output.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, firstFree);
  if (!standardErrorFile.empty())
    posix_spawn_file_actions_addopen(&setup.actions, 2, standardErrorFile.c_str(), O_WRONLY | O_TRUNC, 0);
  if (!command.workingFolder.empty())
    posix_spawn_file_actions_addchdir_np(&setup.actions, command.workingFolder.c_str());
  // Signal dispositions and mask as a fresh program expects them, whatever
  // the window program changed for itself.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (ownSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&setup.attributes, flags);

  std::vector<char*> argv;
  for (const std::string& argument : command.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment = childEnvironment(command, exitCodeFile);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const bool search = program.find('/') == std::string::npos;
  int result = search ? ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes,
                                       argv.data(), envp.data())
                      : ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes,
                                      argv.data(), envp.data());
  if (result != 0) {
    error = "Cannot start " + program + ": " + paths::errnoText(result) + ".";
    if (!command.workingFolder.empty() && !paths::isFolder(command.workingFolder))
      error += " (The working folder " + command.workingFolder + " does not exist.)";
    return -1;
  }
  return pid;
}

// The code a child reported on its file's first line; what it tells its
// starter, the lines after it, in `note`.
std::optional<int32_t> readReportedCode(const std::string& file, std::string* note = nullptr) {
  if (file.empty()) return std::nullopt;
  paths::FileRead read = paths::readWholeFile(file);
  if (!read.ok()) return std::nullopt;
  std::string_view text = read.bytes;
  if (const std::size_t lineEnd = text.find('\n'); lineEnd != std::string_view::npos) {
    if (note != nullptr) note->assign(text.substr(lineEnd + 1));
    text = text.substr(0, lineEnd + 1);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.remove_suffix(1);
  int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

Child::Child(Child&& other) noexcept
    : m_pid(other.m_pid),
      m_exitCodeFile(std::move(other.m_exitCodeFile)),
      m_standardErrorFile(std::move(other.m_standardErrorFile)),
      m_error(std::move(other.m_error)),
      m_status(std::move(other.m_status)) {
  other.m_pid = -1;
}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    release();
    m_pid = other.m_pid;
    m_exitCodeFile = std::move(other.m_exitCodeFile);
    m_standardErrorFile = std::move(other.m_standardErrorFile);
    m_error = std::move(other.m_error);
    m_status = std::move(other.m_status);
    other.m_pid = -1;
  }
  return *this;
}

Child::~Child() { release(); }

void Child::release() {
  if (m_pid > 0 && !m_status && !finished()) {
    adopt(m_pid, std::move(m_exitCodeFile));
  } else {
    removeFile(m_exitCodeFile);
  }
  // A child still writing keeps its open file; nobody reads it any more.
  removeFile(m_standardErrorFile);
  m_pid = -1;
}

void Child::collect(int waitStatus) {
  ExitStatus status;
  if (WIFSIGNALED(waitStatus)) {
    status.signal = WTERMSIG(waitStatus);
    status.code = 128 + status.signal;
  } else {
    status.code = WEXITSTATUS(waitStatus);
    // The file counts only when the child then exited as it said it would.
    std::string note;
    std::optional<int32_t> reported = readReportedCode(m_exitCodeFile.path(), &note);
    if (reported && (static_cast<uint32_t>(*reported) & 0xFFu) == static_cast<uint32_t>(status.code)) {
      status.code = *reported;
      status.reported = true;
      hear(note);
    }
  }
  removeFile(m_exitCodeFile);
  m_status = status;
}

bool Child::finished() {
  if (m_status) return true;
  if (m_pid <= 0) return false;
  int waitStatus = 0;
  pid_t result;
  do {
    result = ::waitpid(m_pid, &waitStatus, WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return false;
  if (result < 0) {
    // Someone else reaped it: it has ended, but how is unknown.
    m_error = "The end of process " + std::to_string(m_pid) + " was collected elsewhere; its exit code is unknown.";
    removeFile(m_exitCodeFile);
    m_status = ExitStatus{-1, false, 0};
    return true;
  }
  collect(waitStatus);
  return true;
}

std::optional<ExitStatus> Child::wait(const std::function<bool()>& pump,
                                      std::chrono::milliseconds interval) {
  if (m_pid <= 0) return std::nullopt;
  reapFinished();
  if (!pump) {
    int waitStatus = 0;
    pid_t result;
    do {
      result = ::waitpid(m_pid, &waitStatus, 0);
    } while (result < 0 && errno == EINTR);
    if (result == m_pid) collect(waitStatus);
    else finished();
    return m_status;
  }
  while (!finished()) {
    if (!pump()) return std::nullopt;
    if (finished()) break;
    std::this_thread::sleep_for(interval);
  }
  return m_status;
}

std::optional<ExitStatus> Child::terminate(std::chrono::milliseconds grace) {
  if (m_pid <= 0) return std::nullopt;
  if (finished()) return m_status;
  ::kill(m_pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (!finished()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(m_pid, SIGKILL);
      return wait();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return m_status;
}

std::string Child::standardError(std::size_t limit) const {
  if (!m_standardErrorFile.held()) return {};
  paths::FileRead read = paths::readWholeFile(m_standardErrorFile.path());
  if (!read.ok()) return {};
  if (read.bytes.size() > limit) read.bytes.erase(0, read.bytes.size() - limit);
  return read.bytes;
}

Child start(const Command& command) {
  reapFinished();
  removeLeftPrivateFiles();
  Child child;
  paths::InUseLock exitCodeFile;
  if (command.reportsExitCode) {
    exitCodeFile = makePrivateFile(kExitCodeStem, "the exit code", child.m_error);
    if (!exitCodeFile.held()) return child;
  }
  paths::InUseLock standardErrorFile;
  if (command.captureStandardError) {
    standardErrorFile = makePrivateFile(kStandardErrorStem, "standard error", child.m_error);
    if (!standardErrorFile.held()) {
      removeFile(exitCodeFile);
      return child;
    }
  }
  child.m_pid = spawn(command, exitCodeFile.held() ? exitCodeFile.path() : std::string(),
                      standardErrorFile.held() ? standardErrorFile.path() : std::string(), command.ownSession,
                      child.m_error);
  if (child.m_pid > 0) {
    child.m_exitCodeFile = std::move(exitCodeFile);
    child.m_standardErrorFile = std::move(standardErrorFile);
  } else {
    removeFile(exitCodeFile);
    removeFile(standardErrorFile);
  }
  return child;
}

std::string startDetached(const Command& command) {
  reapFinished();
  std::string error;
  Command detached = command;
  detached.heldFiles.clear();
  pid_t pid = spawn(detached, {}, {}, true, error);
  if (pid > 0) adopt(pid, {});
  return error;
}

std::string openInDefaultProgram(const std::string& file, const std::string& program, OpenFailed failedLater) {
  return currentOpener().open(file, program, std::move(failedLater));
}

void reportFailedOpens() { currentOpener().reportFailures(); }

void reapFinished() {
  std::vector<std::string> notes;
  struct Heard {
    std::vector<std::string>& notes;
    ~Heard() {
      for (const std::string& note : notes) hear(note);
    }
  } heardAfterwards{notes};  // outside the lock: the hearer may start programs
  std::lock_guard<std::mutex> guard(g_orphanMutex);
  for (size_t i = 0; i < g_orphans.size();) {
    int waitStatus = 0;
    pid_t result = ::waitpid(g_orphans[i].pid, &waitStatus, WNOHANG);
    if (result == 0 || (result < 0 && errno == EINTR)) {
      // Running on, it may have told something already (tellStarter).
      std::string note;
      if (result == 0 && !readReportedCode(g_orphans[i].exitCodeFile.path(), &note) && !note.empty() &&
          note != g_orphans[i].heard) {
        g_orphans[i].heard = note;
        notes.push_back(std::move(note));
      }
      ++i;
      continue;
    }
    // One that ended as it reported tells its note here too.
    std::string note;
    const std::optional<int32_t> reported =
        result > 0 ? readReportedCode(g_orphans[i].exitCodeFile.path(), &note) : std::nullopt;
    if (reported && WIFEXITED(waitStatus) &&
        (static_cast<uint32_t>(*reported) & 0xFFu) == static_cast<uint32_t>(WEXITSTATUS(waitStatus)) &&
        note != g_orphans[i].heard)
      notes.push_back(std::move(note));
    removeFile(g_orphans[i].exitCodeFile);
    g_orphans.erase(g_orphans.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

namespace {

// Writes the exit-code file: `codeLine` (empty while the program runs on),
// then the note.
bool writeExitCodeFile(const std::string& codeLine) {
  const char* file = std::getenv(kExitCodeFileVariable);
  if (!file || !*file) return false;
  // The parent made the file; never create one where the variable points.
  int fd = ::open(file, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text = codeLine + "\n" + noteToTell();
  const bool ok = platform::paths::writeAll(fd, text) == 0;
  return ::close(fd) == 0 && ok;
}

}  // namespace

bool reportExitCode(int32_t code) { return writeExitCodeFile(std::to_string(code)); }

bool tellStarter() { return writeExitCodeFile({}); }

bool startMinimised() {
  const char* value = getenv(kStartMinimisedVariable);
  return value != nullptr && std::string(value) == "1";
}

void setProcessNotes(std::function<std::string()> tell, std::function<void(const std::string&)> heard) {
  {
    std::lock_guard<std::mutex> guard(g_notesMutex);
    g_tell = std::move(tell);
    g_heard = std::move(heard);
  }
  if (const char* told = std::getenv(kStarterNoteVariable); told != nullptr) hear(told);
}

}  // namespace platform::process
