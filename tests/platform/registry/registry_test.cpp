/*
 * Exercises Registry, which keeps a tree of backslash-separated keys holding string values in a
 * text file, entirely through its public calls. The tests cover reads, writes with and without
 * creating the key, grouped and conditional writes, deletion and case-insensitive lookups. They
 * also cover what happens when the file is rewritten, damaged, replaced by a folder, read-only or
 * written from several threads. Each fixture gets its own TempFolder and points the Registry at a
 * file under a "vexo" folder that does not exist yet, so every test starts from an empty tree. A
 * second Registry on the same path stands in for another program sharing the file.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <thread>

#include "tests/platform/file_rewrite.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/unprivileged.h"

namespace platform::registry {
namespace {

using testing_support::Rewrite;
using testing_support::TempFolder;

// Shared key paths; tests that search the file's text rely on kHost appearing verbatim in its
// "[path]" header.
const std::string kHost = "HKEY_LOCAL_MACHINE\\Software\\WFD\\Quillcastor\\Host";
const std::string kInproc =
    "HKEY_CLASSES_ROOT\\CLSID\\{C08D629F-1C7A-45A7-87F6-5C483BA32121}\\InprocServer32";

class RegistryTest : public testing::Test {
 protected:
  // Members are initialized in declaration order, so dir must stay before file and file before
  // registry, or the path or the Registry would be built from an unconstructed member.
  TempFolder dir;
  // The vexo folder is not created here, so tests can show that reading creates nothing and only a
  // creating write does.
  std::string file = dir / "vexo/registry.ini";
  Registry registry{file};
};

TEST_F(RegistryTest, MissingFileIsAnEmptyTree) {
  // A missing file counts as an empty, available tree, unlike a damaged file or a folder in its
  // place.
  EXPECT_TRUE(registry.available());
  EXPECT_FALSE(registry.keyExists(kHost));
  EXPECT_FALSE(registry.readString(kHost, "VEXOFont").has_value());
  EXPECT_TRUE(registry.valueNames(kHost).empty());
  EXPECT_TRUE(registry.lastError().empty());
  // Reading creates nothing: no file, no folder, no lock.
  EXPECT_FALSE(std::filesystem::exists(dir / "vexo"));
}

TEST_F(RegistryTest, WritesNeedAnExistingKeyUnlessAskedToCreate) {
  // Without the create flag, a write to a missing key fails, explains why in lastError, and writes
  // no file.
  EXPECT_FALSE(registry.writeString(kHost, "VEXOFont", "Courier"));
  EXPECT_NE(registry.lastError().find("does not exist"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(file));

  // The trailing true creates the key; the following write to the same key needs no flag.
  ASSERT_TRUE(registry.writeString(kHost, "VEXOFont", "Courier", true)) << registry.lastError();
  EXPECT_TRUE(registry.writeString(kHost, "VEXO_Email", "|oie200"));
  EXPECT_EQ(registry.readString(kHost, "VEXOFont"), "Courier");
  // Every level of the path exists now.
  EXPECT_TRUE(registry.keyExists("HKEY_LOCAL_MACHINE\\Software\\WFD"));
  // Creating one deep key creates every level above it, so WFD has exactly the one subkey.
  EXPECT_EQ(registry.subKeyNames("HKEY_LOCAL_MACHINE\\Software\\WFD"),
            std::vector<std::string>{"Quillcastor"});
}

TEST_F(RegistryTest, SeveralValuesAreWrittenTogetherOrNotAtAll) {
  const std::vector<std::pair<std::string, std::string>> values = {
      {"DelayedReport", "cmd"}, {"DelayedReportTime", "9:30:00 PM"}, {"DelayedReportName", "tFee Journal"}};
  // writeStrings is all or nothing: with the key missing, none of the three values is stored and
  // the file stays absent.
  EXPECT_FALSE(registry.writeStrings(kHost, values));  // no key: nothing written
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_TRUE(registry.writeStrings(kHost, values, true)) << registry.lastError();
  // valueNames returns values in the order they were first written, not sorted.
  EXPECT_EQ(registry.valueNames(kHost),
            (std::vector<std::string>{"DelayedReport", "DelayedReportTime", "DelayedReportName"}));
  EXPECT_EQ(registry.readString(kHost, "DelayedReportTime"), "9:30:00 PM");
}

// A change made only while values still hold what the caller read: another
// program's newer values stay.
TEST_F(RegistryTest, AConditionalWriteLeavesValuesAnotherProgramChanged) {
  // done holds what the caller believes is in place; cleared is what it wants to write instead.
  const std::vector<std::pair<std::string, std::string>> done = {{"DelayedReport", "cmd"},
                                                                 {"DelayedReportName", "tFee Journal"}};
  const std::vector<std::pair<std::string, std::string>> cleared = {{"DelayedReport", ""}, {"DelayedReportName", ""}};
  ASSERT_TRUE(registry.writeStrings(kHost, done, true)) << registry.lastError();
  // A second Registry on the same file changes DelayedReportName between the caller's read and its
  // conditional write.
  Registry other{file};
  ASSERT_TRUE(other.writeString(kHost, "DelayedReportName", "tBilling List"));
  bool written = true;
  // The call succeeds but reports through written=false that nothing was changed; DelayedReport
  // still matched, yet it is not cleared either, because the check covers the whole group.
  EXPECT_TRUE(registry.writeStringsIfStill(kHost, done, cleared, written)) << registry.lastError();
  EXPECT_FALSE(written);
  EXPECT_EQ(registry.readString(kHost, "DelayedReportName"), "tBilling List");
  EXPECT_EQ(registry.readString(kHost, "DelayedReport"), "cmd");

  // Once the other writer restores the expected value, the same conditional write goes through and
  // clears both values.
  ASSERT_TRUE(other.writeString(kHost, "DelayedReportName", "tFee Journal"));
  EXPECT_TRUE(registry.writeStringsIfStill(kHost, done, cleared, written)) << registry.lastError();
  EXPECT_TRUE(written);
  EXPECT_EQ(registry.readString(kHost, "DelayedReportName"), "");
  EXPECT_EQ(registry.readString(kHost, "DelayedReport"), "");
}

TEST_F(RegistryTest, KeysAndNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  ASSERT_TRUE(registry.writeString(kHost, "OmitDblSlashText", "N", true));
  // A differently cased path and name address the existing value rather than creating new ones.
  ASSERT_TRUE(registry.writeString("hkey_local_machine\\software\\wfd\\QUILLCASTOR\\host",
                                   "omitdblslashtext", "Y"));
  // Leading and trailing backslashes in the path are ignored as well.
  EXPECT_EQ(registry.readString("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\WFD\\Quillcastor\\Host\\",
                                "OMITDBLSLASHTEXT"),
            "Y");
  EXPECT_EQ(registry.valueNames(kHost), std::vector<std::string>{"OmitDblSlashText"});
  // The file keeps the first spelling of both key and name, while the value is the latest one
  // written.
  EXPECT_NE(TempFolder::read(file).find("[" + kHost + "]\nOmitDblSlashText=Y\n"), std::string::npos);
}

TEST_F(RegistryTest, DefaultValueAndNamedValuesOfAClassKey) {
  // An empty value name is the key's default value; the file shows it under the name @, as checked
  // below.
  ASSERT_TRUE(registry.writeString(kInproc, "", "/opt/vexo/libvellumpress.so", true));
  ASSERT_TRUE(registry.writeString(kInproc, "ThreadingModel", "Both"));
  Registry other(file);
  EXPECT_EQ(other.readString(kInproc, ""), "/opt/vexo/libvellumpress.so");
  EXPECT_EQ(other.readString(kInproc, "threadingmodel"), "Both");
  EXPECT_NE(TempFolder::read(file).find("\n@=/opt/vexo/libvellumpress.so\n"), std::string::npos);
}

TEST_F(RegistryTest, OddTextsSurviveTheFile) {
  // Carriage return, backslash, a non-ASCII byte, a control byte and trailing blanks must come
  // back unchanged, under a name containing " = ", which the file syntax uses as a separator.
  const std::string odd = "line\rbreak\\ \xE9\x01  ";
  ASSERT_TRUE(registry.writeString(kHost, "with = sign", odd, true));
  Registry fresh(file);
  EXPECT_EQ(fresh.readString(kHost, "WITH = SIGN"), odd);
}

TEST_F(RegistryTest, ValueAndSubKeyOrderIsKept) {
  const std::string hdata = kHost + "\\H_Data";
  // Names are written out of alphabetical order, so the check below shows that order is kept
  // rather than sorted.
  for (const char* name : {"Zeta", "Alpha", "Mid"}) ASSERT_TRUE(registry.writeString(hdata, name, name, true));
  ASSERT_TRUE(registry.createKey(kHost + "\\Zed"));
  EXPECT_EQ(registry.valueNames(hdata), (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));
  // H_Data was created by the first write and Zed afterwards, so subkeys keep their creation order
  // when read back from the file.
  EXPECT_EQ(Registry(file).subKeyNames(kHost), (std::vector<std::string>{"H_Data", "Zed"}));
}

TEST_F(RegistryTest, EmptyKeysPersist) {
  // A key holding no values still persists in the file.
  ASSERT_TRUE(registry.createKey("HKEY_LOCAL_MACHINE\\Software\\Titan\\Btrieve\\Aliases\\QCMNGR"));
  EXPECT_TRUE(Registry(file).keyExists("HKEY_LOCAL_MACHINE\\Software\\Titan\\Btrieve\\Aliases\\QCMNGR"));
  // An empty path is refused, and so is a key name with a non-ASCII byte; values may hold such
  // bytes, key names may not.
  EXPECT_FALSE(registry.createKey(""));
  EXPECT_FALSE(registry.createKey("HKEY_LOCAL_MACHINE\\Caf\xE9"));
  EXPECT_NE(registry.lastError().find("printable ASCII"), std::string::npos);
}

TEST_F(RegistryTest, DeletingValuesAndKeys) {
  ASSERT_TRUE(registry.writeString(kHost + "\\H_Data", "Data1", "x", true));
  ASSERT_TRUE(registry.writeString(kHost, "DelayedReport", "cmd"));
  // deleteValue matches the name regardless of case and returns false when there is nothing to
  // delete.
  EXPECT_TRUE(registry.deleteValue(kHost, "delayedreport"));
  EXPECT_FALSE(registry.readString(kHost, "DelayedReport").has_value());
  EXPECT_FALSE(registry.deleteValue(kHost, "DelayedReport"));
  // Deleting a key removes its whole subtree, H_Data included, but leaves its parent; deleting a
  // key already gone returns false.
  EXPECT_TRUE(registry.deleteKey("HKEY_LOCAL_MACHINE\\software\\WFD"));
  EXPECT_FALSE(registry.keyExists(kHost + "\\H_Data"));
  EXPECT_TRUE(registry.keyExists("HKEY_LOCAL_MACHINE\\Software"));
  EXPECT_FALSE(registry.deleteKey(kHost));
}

TEST_F(RegistryTest, SeesWhatAnotherWriterWrote) {
  ASSERT_TRUE(registry.writeString(kHost, "VEXOFont", "Courier", true));
  EXPECT_EQ(registry.readString(kHost, "VEXOFont"), "Courier");
  Registry other(file);
  ASSERT_TRUE(other.writeString(kHost, "VEXOFont", "Ubuntu"));
  ASSERT_TRUE(other.writeString(kHost, "Added", "1"));
  // The first Registry read Courier before the other wrote, and now it reads Ubuntu, so it does
  // not keep serving the tree it read earlier.
  EXPECT_EQ(registry.readString(kHost, "VEXOFont"), "Ubuntu");
  // A write starts from the file as it is, so the other writer's value stays.
  ASSERT_TRUE(registry.writeString(kHost, "Mine", "2"));
  EXPECT_EQ(other.readString(kHost, "Added"), "1");
}

// The tree read is kept only while the file stays as it was: whatever
// another program did to it between two reads, the second read sees.
TEST_F(RegistryTest, EveryReadSeesTheFileAsItIsNow) {
  // Each case starts from this file and a first read of Courier.
  const std::string first = "[" + kHost + "]\nVEXOFont=Courier\n";
  struct Case {
    Rewrite how;
    std::string text;
    std::optional<std::string> expected;
    std::vector<std::string> names;
  };
  // The file is renamed over, rewritten in place, removed, or replaced by a folder after the first
  // read. In the third case the value names come back in the spelling the file now holds.
  const Case cases[] = {
      {Rewrite::RenamedOver, "[" + kHost + "]\nVEXOFont=Ubuntu\nAdded=1\n", "Ubuntu", {"VEXOFont", "Added"}},
      {Rewrite::InPlace, "[" + kHost + "]\nVEXOFont=Fixedy\n", "Fixedy", {"VEXOFont"}},  // the same size
      {Rewrite::InPlace, "[" + kHost + "]\nvexofont=DejaVu Sans Mono\n", "DejaVu Sans Mono", {"vexofont"}},
      {Rewrite::Removed, "", std::nullopt, {}},
      {Rewrite::ReplacedByFolder, "", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const std::string label = testing_support::RewriteName(c.how) + (": " + c.text);
    dir.write("vexo/registry.ini", first);
    ASSERT_EQ(registry.readString(kHost, "VEXOFont"), "Courier") << label;
    testing_support::RewriteFile(file, c.text, c.how);
    EXPECT_EQ(registry.readString(kHost, "vexofont"), c.expected) << label;
    EXPECT_EQ(registry.valueNames(kHost), c.names) << label;
    // Only a folder in the file's place makes the registry unavailable; a removed file is again an
    // empty tree.
    EXPECT_EQ(registry.available(), c.how != Rewrite::ReplacedByFolder) << label;
    // remove_all also clears the folder case, so the next case can write a file at the path.
    std::filesystem::remove_all(file);
  }
}

// A key with many values (100,000 took minutes: each value was looked for
// along the key's list, while reading the file and at every read) is read,
// and changed, in time that grows with it, not with its square.
TEST_F(RegistryTest, AKeyWithManyValuesIsReadAndChangedInLinearTime) {
  // If every read scanned the key's list, the loop below would make about 100000 × 100000 / 2 =
  // 5×10^9 name comparisons; the 20-second bound catches that.
  constexpr int kValues = 100000;
  const std::string hdata = kHost + "\\H_Data";
  std::string text = "[" + hdata + "]\n";
  for (int i = 0; i < kValues; ++i) text += "D" + std::to_string(i) + "=Folder " + std::to_string(i) + "\n";
  dir.write("vexo/registry.ini", text);
  // std::clock counts this process's processor time, so a busy machine does not stretch the
  // measurement.
  const std::clock_t start = std::clock();
  const std::vector<std::string> names = registry.valueNames(hdata);
  ASSERT_EQ(names.size(), static_cast<size_t>(kValues));
  int wrong = 0;
  for (int i = 0; i < kValues; ++i)
    if (registry.readString(hdata, names[i]) != "Folder " + std::to_string(i)) ++wrong;
  EXPECT_EQ(wrong, 0);
  // Lowercase "d0" updates D0 in place: it stays first with its spelling, while Added goes last,
  // giving 100,001 names.
  ASSERT_TRUE(registry.writeString(hdata, "d0", "Changed")) << registry.lastError();
  ASSERT_TRUE(registry.writeString(hdata, "Added", "New")) << registry.lastError();
  Registry fresh(file);
  EXPECT_EQ(fresh.readString(hdata, "D0"), "Changed");
  const std::vector<std::string> after = fresh.valueNames(hdata);
  ASSERT_EQ(after.size(), static_cast<size_t>(kValues + 1));
  EXPECT_EQ(after.front(), "D0");
  EXPECT_EQ(after.back(), "Added");
  // Processor time, which other programs on the machine do not stretch:
  // about a second here, minutes before.
  EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 20.0);
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  // The key is created up front because the writers pass no create flag.
  ASSERT_TRUE(registry.createKey(kHost));
  constexpr int kWriters = 4;
  constexpr int kEach = 25;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // Each thread has its own Registry on the file: 4 × 25 distinct names must all end up there,
    // so no write may start from an outdated copy of the file.
    writers.emplace_back([&, w] {
      Registry own(file);
      for (int i = 0; i < kEach; ++i)
        own.writeString(kHost, "W" + std::to_string(w) + "_" + std::to_string(i), "v");
    });
  }
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(registry.valueNames(kHost).size(), static_cast<size_t>(kWriters * kEach));
}

TEST_F(RegistryTest, ADamagedFileIsUnavailableAndLeftAlone) {
  // The third line has no equals sign.
  const std::string damaged = "[" + kHost + "]\nVEXOFont=Courier\nthis line is not a value\n";
  dir.write("vexo/registry.ini", damaged);
  EXPECT_FALSE(registry.available());
  // The error names both the failing line and the file path.
  EXPECT_NE(registry.lastError().find("line 3"), std::string::npos);
  EXPECT_NE(registry.lastError().find(file), std::string::npos);
  EXPECT_FALSE(registry.readString(kHost, "VEXOFont").has_value());
  // A write is refused too, and the damaged text is left byte for byte.
  EXPECT_FALSE(registry.writeString(kHost, "VEXOFont", "Ubuntu"));
  EXPECT_EQ(TempFolder::read(file), damaged);
}

TEST_F(RegistryTest, AFolderInPlaceOfTheFileIsUnavailable) {
  // Makes a folder at the registry file's own path.
  std::filesystem::create_directories(file);
  EXPECT_FALSE(registry.available());
  EXPECT_FALSE(registry.lastError().empty());
}

TEST_F(RegistryTest, ReadingNeedsOnlyReadAccess) {
  ASSERT_TRUE(registry.writeString(kHost, "VEXOFont", "Courier", true));
  // Writing may leave this lock file beside the registry; it is removed first so the check inside
  // can show that reading does not create it.
  const std::string lock = dir / "vexo/.registry.ini.lock";
  std::filesystem::remove(lock);
  // The body runs unprivileged with the file at 0444 and its folder at 0555, so nothing can be
  // written or created there.
  testing_support::RunUnprivileged({dir.path()}, [&] {
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    ASSERT_EQ(::chmod((dir / "vexo").c_str(), 0555), 0);
    Registry reader(file);
    EXPECT_TRUE(reader.available());
    EXPECT_EQ(reader.readString(kHost, "VEXOFont"), "Courier");
    EXPECT_FALSE(std::filesystem::exists(lock));
    // The write fails with an error and the stored value stays.
    EXPECT_FALSE(reader.writeString(kHost, "VEXOFont", "Ubuntu"));
    EXPECT_FALSE(reader.lastError().empty());
    EXPECT_EQ(reader.readString(kHost, "VEXOFont"), "Courier");
  });
}

// The expected lookup order is VEXO_REGISTRY, then XDG_CONFIG_HOME/vexo/registry.ini, then
// HOME/.config/vexo/registry.ini.
TEST(RegistryDefaultPath, FollowsTheEnvironment) {
  ::setenv("VEXO_REGISTRY", "/tmp/some/registry.ini", 1);
  EXPECT_EQ(Registry::defaultPath(), "/tmp/some/registry.ini");
  // openDefault opens the file at defaultPath.
  EXPECT_EQ(Registry::openDefault().filePath(), "/tmp/some/registry.ini");
  ::unsetenv("VEXO_REGISTRY");
  ::setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(Registry::defaultPath(), "/tmp/xdg/vexo/registry.ini");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/clerk", 1);
  EXPECT_EQ(Registry::defaultPath(), "/home/clerk/.config/vexo/registry.ini");
}

}  // namespace
}  // namespace platform::registry
