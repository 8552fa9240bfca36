// A small program the process tests start: it reports, sleeps, waits for a
// file, crashes or writes down what it was given, as its first argument asks.
#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/process/file_opener.h"
#include "platform/process/process.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  auto number = [&](int i) { return argc > i ? std::stoll(argv[i]) : 0LL; };
  if (mode == "exit") {  // exit <code>: report the full code, exit with it
    int32_t code = static_cast<int32_t>(number(2));
    platform::process::reportExitCode(code);
    return code;
  }
  if (mode == "relay") {  // relay <code> [<file>]: tells back what its starter told it, once the file is there
    std::string heard;
    platform::process::setProcessNotes([&heard] { return "the child heard: " + heard; },
                                       [&heard](const std::string& note) { heard += note; });
    if (argc > 3)
      while (::access(argv[3], F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int32_t code = static_cast<int32_t>(number(2));
    platform::process::reportExitCode(code);
    return code;
  }
  if (mode == "tell-early") {  // tell-early <file>: tells its starter at once, ends once the file is there
    platform::process::setProcessNotes([] { return std::string("told while running\n"); }, {});
    if (!platform::process::tellStarter()) return 3;
    while (::access(argv[2], F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    platform::process::reportExitCode(0);
    return 0;
  }
  if (mode == "unreported") return static_cast<int>(number(2));
  if (mode == "mismatch") {  // reports one code, exits with another
    platform::process::reportExitCode(static_cast<int32_t>(number(2)));
    return static_cast<int>(number(3));
  }
  if (mode == "sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(number(2)));
    return static_cast<int>(number(3));
  }
  if (mode == "await") {  // await <file> <code>: ends with the code once the file is there
    while (::access(argv[2], F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return static_cast<int>(number(3));
  }
  if (mode == "complain") {  // complain <text> <code>: the text on standard error
    std::fprintf(stderr, "%s\n", argc > 2 ? argv[2] : "");
    return static_cast<int>(number(3));
  }
  if (mode == "stubborn") {  // stubborn <ready file> <ms>: ignores SIGTERM, says so, sleeps
    ::signal(SIGTERM, SIG_IGN);
    std::ofstream(argv[2]) << "ready\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(number(3)));
    return 0;
  }
  if (mode == "crash") {
    platform::process::reportExitCode(7);
    ::raise(SIGKILL);
  }
  if (mode == "dump") {  // dump <file> <args...>: arguments, folder, environment, descriptors
    std::ofstream out(argv[2], std::ios::binary);
    for (int i = 3; i < argc; ++i) out << "arg:" << argv[i] << "\n";
    char cwd[4096];
    out << "cwd:" << (::getcwd(cwd, sizeof cwd) ? cwd : "?") << "\n";
    const char* var = std::getenv("VEXO_TEST_VAR");
    out << "var:" << (var ? var : "<unset>") << "\n";
    const char* exitFile = std::getenv("VEXO_EXIT_CODE_FILE");
    out << "exitfile:" << (exitFile ? exitFile : "<unset>") << "\n";
    if (DIR* dir = ::opendir("/proc/self/fd")) {
      while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        char target[4096];
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        out << "fd:" << std::string(target, n > 0 ? static_cast<size_t>(n) : 0) << "\n";
      }
      ::closedir(dir);
    }
    return 0;
  }
  if (mode == "open-and-end") {  // open-and-end <file> <program>: a window program that opens a file and ends
    const std::string error = platform::process::openInDefaultProgram(argv[2], argv[3], [](const std::string&) {});
    return error.empty() ? 0 : 1;
  }
  if (argc == 2) {  // started as a file's "default program": mark the file as opened
    const std::string file = argv[1];
    {
      std::ofstream opened(file + ".opened");
      const char* exitFile = std::getenv("VEXO_EXIT_CODE_FILE");
      opened << "opened\nexitfile:" << (exitFile ? exitFile : "<unset>") << "\n";
    }
    // A ".held" file stays open in its "viewer" until the test closes it
    // (or the file is gone).
    if (file.size() > 5 && file.substr(file.size() - 5) == ".held") {
      while (::access(file.c_str(), F_OK) == 0 && ::access((file + ".close").c_str(), F_OK) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return 0;
  }
  std::fprintf(stderr, "process_helper: unknown mode %s\n", mode.c_str());
  return 2;
}
