#include "tests/support/source_tests.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <vector>

namespace vexo::testsupport {
namespace {

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t end = text.find(separator);
    if (!text.substr(0, end).empty()) parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// gtest's own wildcards: `*` any run of characters, `?` one character.
bool Matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool MatchesAny(std::string_view patterns, std::string_view name) {
  for (std::string_view pattern : Split(patterns, ':'))
    if (Matches(pattern, name)) return true;
  return false;
}

// A compiler names a source by the path it was given: the full path, or a
// path from the build folder where a compiler cache makes paths relative.
std::filesystem::path SourcePath(std::string_view named) {
  std::filesystem::path path(named);
  if (path.is_relative()) path = std::filesystem::path(VEXO_BINARY_DIR) / path;
  std::error_code error;
  const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal() : real;
}

}  // namespace

bool FilterLetsRun(std::string_view filter, std::string_view name) {
  const std::size_t dash = filter.find('-');
  std::string_view positive = filter.substr(0, dash);
  const std::string_view negative = dash == std::string_view::npos ? std::string_view() : filter.substr(dash + 1);
  if (positive.empty()) positive = "*";
  return MatchesAny(positive, name) && !MatchesAny(negative, name);
}

bool KeepTestsOfSources(std::string& problem) {
  const char* listed = std::getenv("VEXO_TEST_SOURCES");
  if (listed == nullptr || *listed == '\0') return true;
  std::set<std::filesystem::path> sources;
  for (std::string_view source : Split(listed, ';')) sources.insert(SourcePath(source));
  const std::string asked = GTEST_FLAG_GET(filter);
  std::string chosen;
  bool any = false;
  const ::testing::UnitTest& program = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < program.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *program.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& test = *suite.GetTestInfo(t);
      if (!sources.count(SourcePath(test.file()))) continue;
      any = true;
      const std::string name = std::string(suite.name()) + "." + test.name();
      if (!FilterLetsRun(asked, name)) continue;
      chosen += (chosen.empty() ? "" : ":") + name;
    }
  }
  if (!any) {
    problem = std::string("this program holds no test from ") + listed;
    return false;
  }
  // Building a test file's own target compiles it but links no program: a
  // program older than its sources would test what they said before.
  std::error_code error;
  const auto built = std::filesystem::last_write_time("/proc/self/exe", error);
  for (const std::filesystem::path& source : sources) {
    std::error_code unread;
    if (!error && std::filesystem::last_write_time(source, unread) > built && !unread) {
      problem = "this program is older than " + source.string() + ": build it again (cmake --build <build> --target " +
                std::filesystem::read_symlink("/proc/self/exe", unread).filename().string() + ")";
      return false;
    }
  }
  // The filter's own negative part keeps a chosen list from matching
  // anything when the command line's filter let none of them run.
  GTEST_FLAG_SET(filter, chosen.empty() ? std::string("-*") : chosen);
  return true;
}

int RunTestsOfSources(int& argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string problem;
  if (!KeepTestsOfSources(problem)) {
    std::cerr << problem << "\n";
    return 1;
  }
  return RUN_ALL_TESTS();
}

}  // namespace vexo::testsupport
