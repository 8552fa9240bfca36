// vexo-demo-office writes an office only into a new or empty folder, or over
// a demo office it wrote before (its mark in the folder), and writes it over
// in place, keeping what else was put there; a folder of the user's, a link
// or a file in its place is left as it is, with a message saying why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/pdf_test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

constexpr char kMark[] = ".vexo-demo-office";

vellum::testing::ToolResult WriteOffice(const std::string& folder) {
  return vellum::testing::runTool(
      {std::string(VEXO_BIN_DIR) + "/vexo-demo-office", "--out", folder, "--size", "small", "--seed", "3"});
}

TEST(DemoOfficeProgram, WritesANewOrEmptyFolderAndItsOwnOfficeAgain) {
  TempFolder temp;
  for (const std::string& folder : {temp / "new/office", temp / "empty"}) {
    SCOPED_TRACE(folder);
    fs::create_directories(temp / "empty");
    const auto run = WriteOffice(folder);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(fs::is_regular_file(folder + "/" + kMark));
    EXPECT_TRUE(fs::is_regular_file(folder + "/registry.ini"));
  }
  // Its own office again, in place: what the user put there since stays.
  const std::string office = temp / "empty";
  std::ofstream(office + "/reports/mine.txt") << "a report of the user's\n";
  const auto again = WriteOffice(office);
  EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_EQ(TempFolder::read(office + "/reports/mine.txt"), "a report of the user's\n");
}

TEST(DemoOfficeProgram, LeavesEveryOtherPlaceAsItIs) {
  TempFolder temp;
  temp.write("users/registry.ini", "[the user's own settings]\n");
  temp.write("users/notes.txt", "the user's own notes\n");
  temp.write("a-file", "a file of the user's\n");
  fs::create_directory_symlink(temp / "users", temp / "link");
  const struct {
    const char* name;
    const char* says;
  } cases[] = {
      {"users", "holds files that no demo office put there"}, {"link", "is a link"}, {"a-file", "is not a folder"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = WriteOffice(temp / c.name);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(temp / c.name), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Nothing was changed"), std::string::npos) << run.err;
  }
  EXPECT_EQ(TempFolder::read(temp / "users/registry.ini"), "[the user's own settings]\n");
  EXPECT_EQ(TempFolder::read(temp / "users/notes.txt"), "the user's own notes\n");
  EXPECT_EQ(TempFolder::read(temp / "a-file"), "a file of the user's\n");
  EXPECT_FALSE(fs::exists(temp / ("users/" + std::string(kMark))));
  EXPECT_FALSE(fs::exists(temp / "users/Fee.qf"));
}

}  // namespace
