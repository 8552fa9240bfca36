// Started in the report processor's place by tests of what happens between
// the launcher's read of a report and the processor's start. It says that it
// has been started (it makes the file "held" in HELD_PROCESSOR_FOLDER),
// waits until the test lets it go on (the file "go" there; both are removed
// then), and then becomes the real processor (HELD_PROCESSOR_PROGRAM) with
// its arguments and environment.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  (void)argc;
  const char* folder = std::getenv("HELD_PROCESSOR_FOLDER");
  const char* program = std::getenv("HELD_PROCESSOR_PROGRAM");
  if (!folder || !program) return 2;
  namespace fs = std::filesystem;
  const fs::path held = fs::path(folder) / "held", go = fs::path(folder) / "go";
  std::ofstream(held) << ::getpid() << "\n";
  // A test that went away never lets it go on: it gives up in the end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!fs::exists(go)) {
    if (std::chrono::steady_clock::now() > deadline) return 3;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::error_code ignored;
  fs::remove(go, ignored);
  fs::remove(held, ignored);
  argv[0] = const_cast<char*>(program);
  ::execv(program, argv);
  std::perror(program);
  return 4;
}
