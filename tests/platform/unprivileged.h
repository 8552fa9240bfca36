// Runs a part of a test as an unprivileged user, so that the checks of
// refused writes (read-only files and folders) hold where the tests run as
// root too (CI), which writes wherever it likes. Without root the part runs
// in this process as it is.
//
// As root the part runs in a forked child that first hands the given files
// and folders to the user "nobody", then drops its groups, group and user
// ids for good. Its expectations fail the test through the child's status;
// their messages appear in the test's output as usual.
#pragma once

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// True when RunUnprivileged runs its part under another user than the test.
inline bool DropsPrivileges() { return ::geteuid() == 0; }

inline void RunUnprivileged(const std::vector<std::string>& handOver, const std::function<void()>& part) {
  if (!DropsPrivileges()) {
    part();
    return;
  }
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr) << "the system has no user \"nobody\" to run as";
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << "fork failed";
  if (child == 0) {
    std::error_code ignored;
    for (const std::string& path : handOver) {
      if (::lchown(path.c_str(), uid, gid) != 0) ::_exit(3);
      if (!std::filesystem::is_directory(path, ignored)) continue;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored)) {
        if (::lchown(entry.path().c_str(), uid, gid) != 0) ::_exit(3);
      }
    }
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(4);
    if (::setuid(0) == 0) ::_exit(5);  // the drop must be for good
    int status = 0;
    try {
      part();
      status = ::testing::Test::HasFailure() ? 1 : 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "unprivileged part threw: %s\n", e.what());
      status = 2;
    } catch (...) {
      status = 2;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the part run as \"nobody\" failed (exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
      << ": 1 an expectation, 2 an exception, 3-5 the change of user)";
}

}  // namespace testing_support
