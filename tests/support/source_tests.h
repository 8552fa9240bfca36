// The tests of some source files in a program that holds the tests of a
// whole folder: the folder's test files are linked into one program (linking
// is most of what a test build costs) and each file is still one test of its
// own for CTest, which names the file in VEXO_TEST_SOURCES.
#pragma once

#include <string>
#include <string_view>

namespace vexo::testsupport {

// True when `name` (Suite.Test) is one that the gtest filter `filter`
// ("positive:patterns-negative:patterns", `*` and `?`) lets run.
bool FilterLetsRun(std::string_view filter, std::string_view name);

// After ::testing::InitGoogleTest and before RUN_ALL_TESTS: when
// VEXO_TEST_SOURCES names source files (separated by ';'), runs only the
// tests defined in them, and only those of them that a filter given on the
// command line lets run. False, with the reason in `problem`, when none of
// the program's tests comes from those files (a test that checks nothing
// must not pass) or when one of them is newer than the program (it was
// compiled, or not even that, but the program not linked again).
bool KeepTestsOfSources(std::string& problem);

// InitGoogleTest, KeepTestsOfSources and RUN_ALL_TESTS: the whole main of a
// test program that needs something made before its tests run.
int RunTestsOfSources(int& argc, char** argv);

}  // namespace vexo::testsupport
