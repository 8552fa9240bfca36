/*
 * Tests IniFile, which reads and writes Windows-style settings files by section and name. Reads
 * follow Windows rules: sections and names match without regard to case, values are trimmed and
 * unquoted, and when a section or name appears twice the first one wins. A write changes only the
 * line it touches and keeps the rest of the file as it was. An IniFile keeps what it read only
 * while the file on disk stays the same, so each read after another program's change sees the new
 * contents. One test also bounds the processor time needed to read every value of a long section.
 */
#include "platform/inifile/ini_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>

#include "tests/platform/file_rewrite.h"
#include "tests/platform/temp_folder.h"

namespace platform::inifile {
namespace {

using testing_support::Rewrite;
using testing_support::TempFolder;

// Each test gets its own TempFolder, so file names can repeat from one test to the next.
class IniFileTest : public testing::Test {
 protected:
  TempFolder dir;
};

TEST_F(IniFileTest, ReadsWithWindowsRules) {
  // CRLF line ends, comments, a value before any section, malformed lines and a repeated Setup
  // section in another case are mixed here to exercise each read rule below.
  const std::string text =
            "; product settings\r\n"
            "orphan=before any section\r\n"
            "[Setup]\r\n"
            "  WSID = 07  \r\n"
            "Quoted=\"  padded  \"\r\n"
            "Single='x'\r\n"
            "Half=\"open\r\n"
            "Empty=\r\n"
            "NoEquals\r\n"
            ";WSID=commented\r\n"
            "wsid=second one loses\r\n"
            "[ Paths ]\r\n"
            "Data=C:\\QC\\DATA\r\n"
            "[setup]\r\n"
            "Later=ignored, the first Setup counts\r\n";
  dir.write("Qcwfd.ini", text);
  IniFile ini(dir / "Qcwfd.ini");
  struct Case {
    const char* label;
    const char* section;
    const char* name;
    const char* expected;
  };
  // Quotes are removed only when the value starts and ends with the same quote mark. A name with
  // no equals sign reads as empty. Names placed before the first section, or in a repeated
  // section, are never found.
  const Case cases[] = {
      {"blanks trimmed", "Setup", "WSID", "07"},
      {"any case", "SETUP", "wsid", "07"},
      {"double quotes stripped", "Setup", "Quoted", "  padded  "},
      {"single quotes stripped", "Setup", "Single", "x"},
      {"unmatched quote kept", "Setup", "Half", "\"open"},
      {"empty value", "Setup", "Empty", ""},
      {"name without equals", "Setup", "NoEquals", ""},
      {"section name trimmed", "paths", "Data", "C:\\QC\\DATA"},
      {"second equal section unused", "Setup", "Later", "default"},
      {"value before any section unreadable", "", "orphan", "default"},
      {"missing name", "Setup", "Nope", "default"},
      {"missing section", "Nope", "WSID", "default"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.readString(c.section, c.name, "default"), c.expected) << c.label;
    // Text the caller read itself follows the same rules.
    EXPECT_EQ(readIniValue(text, c.section, c.name, "default"), c.expected) << c.label;
  }
  EXPECT_TRUE(ini.sectionExists("setup"));
  EXPECT_FALSE(ini.sectionExists("Set"));
  EXPECT_TRUE(ini.valueExists("Setup", "NoEquals"));
  // Later is only in the second Setup section, which is ignored, so it counts as missing.
  EXPECT_FALSE(ini.valueExists("Setup", "Later"));
  // Section names come back trimmed and in the case written, in file order, and the repeated
  // section is left out.
  EXPECT_EQ(ini.sectionNames(), (std::vector<std::string>{"Setup", "Paths"}));
  // Names come in file order; the commented-out WSID and the losing second wsid are not listed.
  EXPECT_EQ(ini.valueNames("setup"),
            (std::vector<std::string>{"WSID", "Quoted", "Single", "Half", "Empty", "NoEquals"}));
}

TEST_F(IniFileTest, MissingFileGivesDefaults) {
  IniFile ini(dir / "none.ini");
  // A missing file is not an error: available stays true and reads give the defaults.
  EXPECT_FALSE(ini.exists());
  EXPECT_TRUE(ini.available());
  EXPECT_FALSE(ini.sectionExists("Setup"));
  EXPECT_EQ(ini.readString("Setup", "WSID", "WError"), "WError");
}

TEST_F(IniFileTest, FileNameIsMatchedWithoutRegardToCase) {
  dir.write("QCWFD.INI", "[Setup]\nWSID=AB\n");
  IniFile ini(dir / "Qcwfd.ini");
  EXPECT_TRUE(ini.exists());
  // resolvedPath is the file as found on disk, and its case can differ from the name asked for.
  EXPECT_EQ(ini.resolvedPath(), dir / "QCWFD.INI");
  EXPECT_EQ(ini.readString("Setup", "WSID"), "AB");
  ASSERT_TRUE(ini.writeString("Setup", "WSID", "CD")) << ini.lastError();
  // The existing file is changed; no second file in another case appears.
  EXPECT_FALSE(std::filesystem::exists(dir / "Qcwfd.ini"));
  EXPECT_EQ(TempFolder::read(dir / "QCWFD.INI"), "[Setup]\nWSID=CD\n");
}

TEST_F(IniFileTest, WritesChangeOnlyTheirLine) {
  const std::string original =
      "; keep me\r\n"
      "[Setup]\r\n"
      "wsid=01\r\n"
      "Other = x ; not a comment\r\n"
      "\r\n"
      "[Printers]\r\n"
      "Default=Laser\r\n";
  std::string file = dir.write("Qcwfd.ini", original);
  IniFile ini(file);
  // The existing line keeps its own spelling, wsid, and takes the new value; the other lines are
  // kept exactly, CRLF included.
  ASSERT_TRUE(ini.writeString("SETUP", "WSID", "02"));
  // A new name goes after the last value of its section, before the blank line. A new section is
  // added at the end after a blank line, using the file's CRLF line ends.
  ASSERT_TRUE(ini.writeString("Setup", "Added", "yes"));
  ASSERT_TRUE(ini.writeString("New", "Name", "value"));
  EXPECT_EQ(TempFolder::read(file),
            "; keep me\r\n"
            "[Setup]\r\n"
            "wsid=02\r\n"
            "Other = x ; not a comment\r\n"
            "Added=yes\r\n"
            "\r\n"
            "[Printers]\r\n"
            "Default=Laser\r\n"
            "\r\n"
            "[New]\r\n"
            "Name=value\r\n");
}

TEST_F(IniFileTest, WrittenValuesReadBackUnchanged) {
  // The folder sub does not exist yet; the first write succeeds and makes it.
  IniFile ini(dir / "sub/Test.ini");
  // Values with blanks at either end, quotes, nothing at all, equals and semicolon signs, or a
  // byte above 127 must each read back exactly as written.
  const char* values[] = {"plain", "  padded ", "\"quoted\"", "'single'", "", "a=b;c", "Caf\xE9"};
  for (const char* value : values) {
    ASSERT_TRUE(ini.writeString("S", "V", value)) << ini.lastError();
    EXPECT_EQ(ini.readString("S", "V", "default"), value);
  }
}

TEST_F(IniFileTest, RefusesWhatAnIniFileCannotHold) {
  IniFile ini(dir / "Test.ini");
  // A value with a line break is refused, and so is a name that is empty, holds an equals sign or
  // starts with a semicolon, or a section that is empty or holds a bracket. Because every write
  // here is refused, the file is never created.
  EXPECT_FALSE(ini.writeString("S", "V", "two\r\nlines"));
  EXPECT_NE(ini.lastError().find("line break"), std::string::npos);
  EXPECT_FALSE(ini.writeString("S", "a=b", "x"));
  EXPECT_FALSE(ini.writeString("S", "", "x"));
  EXPECT_FALSE(ini.writeString("S", ";x", "x"));
  EXPECT_FALSE(ini.writeString("S]", "V", "x"));
  EXPECT_FALSE(ini.writeString("", "V", "x"));
  EXPECT_FALSE(ini.exists());
}

TEST_F(IniFileTest, DeletingValuesAndSections) {
  std::string file = dir.write("Test.ini", "[A]\nx=1\ny=2\n[B]\nz=3\n");
  IniFile ini(file);
  // Matching ignores case, and a second delete of the same value returns false because nothing was
  // removed.
  EXPECT_TRUE(ini.deleteValue("a", "X"));
  EXPECT_FALSE(ini.deleteValue("a", "X"));
  EXPECT_TRUE(ini.eraseSection("A"));
  EXPECT_FALSE(ini.eraseSection("A"));
  // Erasing a section removes its header and every line in it.
  EXPECT_EQ(TempFolder::read(file), "[B]\nz=3\n");
}

TEST_F(IniFileTest, AFileWithoutFinalLineBreakGetsOneForANewLine) {
  std::string file = dir.write("Test.ini", "[A]\nx=1");
  IniFile ini(file);
  ASSERT_TRUE(ini.writeString("A", "y", "2"));
  // The missing line break after x=1 is added before the new line is written.
  EXPECT_EQ(TempFolder::read(file), "[A]\nx=1\ny=2\n");
}

TEST_F(IniFileTest, UnreadableFileIsReported) {
  // A folder under the file's name makes the file unreadable; unlike a missing file, this clears
  // available and sets an error.
  std::filesystem::create_directories(dir / "Qcwfd.ini");
  IniFile ini(dir / "Qcwfd.ini");
  EXPECT_FALSE(ini.available());
  EXPECT_EQ(ini.readString("Setup", "WSID", "WError"), "WError");
  EXPECT_FALSE(ini.lastError().empty());
  EXPECT_FALSE(ini.writeString("Setup", "WSID", "01"));
}

// What was read is kept only while the file stays as it was: whatever another
// program did to it between two reads, the second read sees.
TEST_F(IniFileTest, EveryReadSeesTheFileAsItIsNow) {
  struct Case {
    Rewrite how;
    std::string text;
    const char* expected;
    std::vector<std::string> names;
  };
  // Each case makes the same file, reads it once so the result is kept, changes the file as the
  // case says, then reads again. The first in-place rewrite keeps the same size, so only the
  // modification time, which RewriteFile moves one second later, shows the change.
  const Case cases[] = {
      {Rewrite::RenamedOver, "[Setup]\nWSID=08\nAdded=1\n", "08", {"WSID", "Added"}},
      {Rewrite::InPlace, "[Setup]\nWSID=09\n", "09", {"WSID"}},  // the same size
      {Rewrite::InPlace, "[SETUP]\nwsid=0815\n", "0815", {"wsid"}},
      {Rewrite::Removed, "", "default", {}},
      {Rewrite::ReplacedByFolder, "", "default", {}},
  };
  for (const Case& c : cases) {
    const std::string label = testing_support::RewriteName(c.how) + (": " + c.text);
    const std::string file = dir.write("Qcwfd.ini", "[Setup]\nWSID=07\n");
    IniFile ini(file);
    ASSERT_EQ(ini.readString("Setup", "WSID", "default"), "07") << label;
    testing_support::RewriteFile(file, c.text, c.how);
    EXPECT_EQ(ini.readString("setup", "wsid", "default"), c.expected) << label;
    EXPECT_EQ(ini.valueNames("Setup"), c.names) << label;
    // A removed file is missing but still available; a folder in its place is not available.
    EXPECT_EQ(ini.available(), c.how != Rewrite::ReplacedByFolder) << label;
    // remove_all also clears the folder the last case leaves behind.
    std::filesystem::remove_all(file);
  }
  // Another file of the name in another case takes the old one's place.
  const std::string file = dir.write("Qcwfd.ini", "[Setup]\nWSID=07\n");
  IniFile ini(file);
  ASSERT_EQ(ini.readString("Setup", "WSID"), "07");
  std::filesystem::remove(file);
  // The next read finds the file whose name differs only in case.
  dir.write("QCWFD.INI", "[Setup]\nWSID=AB\n");
  EXPECT_EQ(ini.readString("Setup", "WSID"), "AB");
}

// Reading every value of a long section costs each read a look-up, not a
// new reading of the whole file (which took minutes for 100,000 values).
TEST_F(IniFileTest, ReadsOfALongSectionDoNotGrowWithIt) {
  constexpr int kValues = 100000;
  // The second section holds 100,000 values, placed after a short first section.
  std::string text = "[Setup]\nWSID=01\n[H_Data]\n";
  for (int i = 0; i < kValues; ++i) text += "D" + std::to_string(i) + "=Folder " + std::to_string(i) + "\n";
  IniFile ini(dir.write("Qcwfd.ini", text));
  const std::clock_t start = std::clock();
  // Names come in file order, so names[i] is D followed by i, and its value is Folder followed by
  // i.
  const std::vector<std::string> names = ini.valueNames("h_data");
  ASSERT_EQ(names.size(), static_cast<size_t>(kValues));
  int wrong = 0;
  for (int i = 0; i < kValues; ++i)
    if (ini.readString("H_DATA", names[i]) != "Folder " + std::to_string(i)) ++wrong;
  EXPECT_EQ(wrong, 0);
  // Processor time, which other programs on the machine do not stretch:
  // about a second here, minutes before.
  EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 20.0);
}

TEST(WindowsFolder, FollowsTheEnvironment) {
  ::setenv("VEXO_WINDOWS_DIR", "/srv/win", 1);
  // When VEXO_WINDOWS_DIR is set, windowsFolder returns it as given, and inWindowsFolder joins the
  // file name to it.
  EXPECT_EQ(windowsFolder(), "/srv/win");
  EXPECT_EQ(IniFile::inWindowsFolder("Qcwfd.ini").filePath(), "/srv/win/Qcwfd.ini");
  ::unsetenv("VEXO_WINDOWS_DIR");
  ::setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
  // Without that variable, the folder is vexo under XDG_CONFIG_HOME.
  EXPECT_EQ(windowsFolder(), "/tmp/xdg/vexo");
}

}  // namespace
}  // namespace platform::inifile
