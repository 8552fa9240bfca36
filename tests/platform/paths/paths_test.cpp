/*
 * Tests the path helpers the program uses to turn Windows-style names from its data into POSIX
 * paths and to keep them inside a folder. Pure string helpers (separator conversion, joining, name
 * and parent splitting, ASCII case folding) are checked against tables and single expectations.
 * Helpers that look at the disk (case resolution, folder containment, the program's own folder)
 * run against a fresh TempFolder. The environment-based config folder is checked by setting
 * variables in this process.
 */
#include "platform/paths/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/platform/temp_folder.h"

namespace platform::paths {
namespace {

using testing_support::TempFolder;

// One row of a table-driven check; the label is streamed into the failure message so the failing
// row can be named.
struct NameCase {
  const char* label;
  const char* input;
  const char* expected;
};

TEST(FromWindows, BackslashesBecomeSingleSlashes) {
  const NameCase cases[] = {
      {"plain", "VCSDAT01.QF", "VCSDAT01.QF"},
      {"folder and file", "cmdata\\MASTER.DSC", "cmdata/MASTER.DSC"},
      {"drive path", "C:\\QC\\DATA\\", "C:/QC/DATA/"},
      {"doubled separators", "a\\\\b//c\\/d", "a/b/c/d"},
      {"already slashes", "/srv/qc/data", "/srv/qc/data"},
      {"empty", "", ""},
  };
  // Doubled separators of either kind collapse to one slash, as in "a\\\\b//c\\/d" giving
  // "a/b/c/d".
  for (const NameCase& c : cases) EXPECT_EQ(fromWindows(c.input), c.expected) << c.label;
}

TEST(Join, ExactlyOneSlashBetween) {
  EXPECT_EQ(join("/data", "YClient.qf"), "/data/YClient.qf");
  EXPECT_EQ(join("/data/", "YClient.qf"), "/data/YClient.qf");
  // A leading slash on the second part is dropped, so the result stays under the first part.
  EXPECT_EQ(join("/data", "/YClient.qf"), "/data/YClient.qf");  // never replaces the folder
  EXPECT_EQ(join("", "YClient.qf"), "YClient.qf");
  EXPECT_EQ(join("/data", ""), "/data");
  EXPECT_EQ(join("/", "etc"), "/etc");
  EXPECT_EQ(join("/data", "cmdata", "MASTER.DSC"), "/data/cmdata/MASTER.DSC");
}

TEST(Join, NameAndParent) {
  EXPECT_EQ(fileName("/data/YClient.qf"), "YClient.qf");
  EXPECT_EQ(fileName("YClient.qf"), "YClient.qf");
  // A trailing slash means there is no file name, so the result is empty.
  EXPECT_EQ(fileName("/data/"), "");
  EXPECT_EQ(parentFolder("/data/YClient.qf"), "/data");
  EXPECT_EQ(parentFolder("/YClient.qf"), "/");
  // A bare name has no parent, which gives an empty string rather than ".".
  EXPECT_EQ(parentFolder("YClient.qf"), "");
}

TEST(EqualsIgnoreCase, AsciiOnly) {
  EXPECT_TRUE(equalsIgnoreCase("Qcwfd.ini", "QCWFD.INI"));
  EXPECT_FALSE(equalsIgnoreCase("Qcwfd.ini", "Qcwfd.in"));
  EXPECT_FALSE(equalsIgnoreCase("\xE9", "\xC9"));  // Windows-1252 letters compare as bytes
}

// Each test of this fixture gets its own TempFolder, so the files written in one test are not seen
// by another.
class ResolveCase : public testing::Test {
 protected:
  TempFolder dir;
};

TEST_F(ResolveCase, FindsTheFileInAnotherCase) {
  dir.write("VCSDAT01.QF", "x");
  EXPECT_EQ(resolveCase(dir / "vcsdat01.qf"), dir / "VCSDAT01.QF");
  EXPECT_EQ(findExisting(dir / "Vcsdat01.Qf"), dir / "VCSDAT01.QF");
}

TEST_F(ResolveCase, FindsFoldersInAnotherCaseToo) {
  dir.write("CMDATA/Master.DSC", "x");
  EXPECT_EQ(resolveCase(dir / "cmdata/MASTER.dsc"), dir / "CMDATA/Master.DSC");
}

// Server locations, whether a postgres URL or a service setting, are returned exactly as given and
// are not looked up on disk.
TEST_F(ResolveCase, KeepsAServerLocationAsGiven) {
  for (const char* path : {"postgresql://%2Ftmp%2Fpg/office?user=vexo/YClient.qf", "postgres://db//x/Fee.qf",
                           "service=office/VCSDAT01.QF"}) {
    EXPECT_EQ(resolveCase(path), path);
  }
}

// Both spellings exist on disk. An exact match is taken first, and otherwise the bytewise-smallest
// match wins.
TEST_F(ResolveCase, ExactSpellingWinsThenByteOrder) {
  dir.write("report.TXT", "1");
  dir.write("REPORT.txt", "2");
  EXPECT_EQ(resolveCase(dir / "report.TXT"), dir / "report.TXT");
  EXPECT_EQ(resolveCase(dir / "Report.Txt"), dir / "REPORT.txt");  // 'R' < 'r'
}

// Only the part that exists is corrected. Here "data" becomes "DATA", and the missing "New.QF"
// keeps its spelling. findExisting gives no value for it.
TEST_F(ResolveCase, MissingRestIsKeptAsGiven) {
  dir.write("DATA/old.qf", "x");
  EXPECT_EQ(resolveCase(dir / "data/New.QF"), dir / "DATA/New.QF");
  EXPECT_EQ(resolveCase(dir / "nothing/here.qf"), dir / "nothing/here.qf");
  EXPECT_FALSE(findExisting(dir / "data/New.QF").has_value());
}

struct InsideCase {
  const char* label;
  const char* name;
  bool ok;
};

TEST(InsideFolder, RefusesNamesThatLeaveTheFolder) {
  TempFolder dir;
  dir.write("data/VC1234.txt", "x");
  const std::string folder = dir / "data";
  const InsideCase cases[] = {
      {"plain name", "VC1234.txt", true},
      {"other case", "vc1234.TXT", true},
      {"sub-folder with backslash", "cmdata\\MASTER.DSC", true},
      {"dot component", ".\\VC1234.txt", true},
      {"empty", "", false},
      {"parent", "..\\secret.txt", false},
      {"parent in the middle", "cmdata\\..\\..\\x", false},
      {"parent with slashes", "a/../../x", false},
      {"absolute", "/etc/passwd", false},
      {"absolute with backslash", "\\etc\\passwd", false},
      {"drive letter", "C:\\QC\\x.txt", false},
      {"drive letter relative", "c:x.txt", false},
  };
  // Every refused name must also put the folder into its error text, so the message shows which
  // folder was meant.
  for (const InsideCase& c : cases) {
    Checked checked = insideFolder(folder, c.name);
    EXPECT_EQ(checked.ok(), c.ok) << c.label << ": " << checked.error;
    if (!c.ok) {
      EXPECT_NE(checked.error.find(folder), std::string::npos) << c.label;
    }
  }
  // An accepted name comes back with the spelling found on disk.
  EXPECT_EQ(insideFolder(folder, "vc1234.TXT").path, folder + "/VC1234.txt");
  // The string_view of length 3 keeps the embedded NUL byte, which must be refused.
  EXPECT_FALSE(insideFolder(folder, std::string_view("a\0b", 3)).ok());
  EXPECT_FALSE(insideFolder("", "x.txt").ok());
}

// Links are judged by where they lead. A link inside the folder passes. A link leading out is
// refused, even when dangling or when the file would be created through it.
TEST(InsideFolder, RefusesSymbolicLinksOutOfTheFolder) {
  TempFolder dir;
  dir.write("data/real.txt", "x");
  dir.write("outside/secret.txt", "x");
  const std::string folder = dir / "data";
  std::filesystem::create_symlink(dir / "outside", folder + "/escape");
  std::filesystem::create_symlink(dir / "outside/secret.txt", folder + "/secret.txt");
  std::filesystem::create_symlink(folder + "/real.txt", folder + "/alias.txt");
  std::filesystem::create_symlink(dir / "outside/none.txt", folder + "/dangling.txt");

  EXPECT_FALSE(insideFolder(folder, "escape\\secret.txt").ok());
  EXPECT_FALSE(insideFolder(folder, "escape\\new.txt").ok());  // a new file through the link
  EXPECT_FALSE(insideFolder(folder, "secret.txt").ok());
  EXPECT_FALSE(insideFolder(folder, "dangling.txt").ok());
  EXPECT_TRUE(insideFolder(folder, "alias.txt").ok());
  EXPECT_TRUE(insideFolder(folder, "new.txt").ok());
}

// Only the name under the folder is checked for links, so the folder itself may be reached through
// one.
TEST(InsideFolder, FolderReachedThroughALinkIsFine) {
  TempFolder dir;
  dir.write("real/x.txt", "x");
  std::filesystem::create_symlink(dir / "real", dir / "link");
  EXPECT_TRUE(insideFolder(dir / "link", "x.txt").ok());
}

TEST(CheckInside, FullPathsMustLieBelowTheFolder) {
  TempFolder dir;
  dir.write("data/YClient.qf", "x");
  const std::string folder = dir / "data";
  EXPECT_TRUE(checkInside(folder, folder + "/yclient.QF").ok());
  EXPECT_EQ(checkInside(folder, folder + "/yclient.QF").path, folder + "/YClient.qf");
  EXPECT_TRUE(checkInside(folder + "/", folder + "//./YClient.qf").ok());
  EXPECT_FALSE(checkInside(folder, folder).ok());
  EXPECT_FALSE(checkInside(folder, folder + "/../x").ok());
  // "database" starts with "data" but is not below it, so a plain prefix check would wrongly
  // accept this path.
  EXPECT_FALSE(checkInside(folder, dir / "database/x").ok());  // a prefix is not a parent
  EXPECT_FALSE(checkInside(folder, "/etc/passwd").ok());
}

TEST(ProgramFolder, IsTheFolderOfThisTest) {
  std::string folder = programFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(isFolder(folder));
  // This is compared with the canonical directory of the running test binary.
  EXPECT_EQ(folder, std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

// setenv changes this process's environment, and XDG_CONFIG_HOME is unset before HOME is tried.
// HOME stays changed for any later test in this process.
TEST(Environment, ConfigHomeFollowsXdg) {
  ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-here", 1);
  EXPECT_EQ(configHome(), "/tmp/xdg-here");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(configHome(), "/home/someone/.config");
}

}  // namespace
}  // namespace platform::paths
