// The files the programs keep: by name, by the registry in use, by content,
// and through a link; and the Communication file's own name form.
#include "common/run_files/kept_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/platform/temp_folder.h"

namespace vexo::common {
namespace {

using testing_support::TempFolder;

struct NamedFile {
  const char* Name;
  const char* Kind;  // nullptr: a report may be written there
};

class KeptFileByName : public ::testing::TestWithParam<NamedFile> {};

TEST_P(KeptFileByName, IsToldByItsName) {
  TempFolder dir;
  // Each name is judged by name alone, because it is never created in the folder.
  const auto kind = KeptFileKind(dir / GetParam().Name);
  if (GetParam().Kind == nullptr) {
    EXPECT_FALSE(kind.has_value()) << *kind;
  } else {
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(*kind, GetParam().Kind);
  }
}

// Names of record files and report sets match in any case. A template or work file differs from
// its report set by extension only, and a name with no extension, or just 'qf', is not kept.
INSTANTIATE_TEST_SUITE_P(
    Names, KeptFileByName,
    ::testing::Values(NamedFile{"Fee.qf", "record file"}, NamedFile{"YCLIENT.QF", "record file"},
                      NamedFile{"Sysop.qc", "record file"}, NamedFile{"Print01.QC", "record file"},
                      NamedFile{"MNGR12.DSC", "record file"}, NamedFile{"vcsdat01.qf", "report set"},
                      NamedFile{"VTRDAT07.QF", "report set"}, NamedFile{"registry.ini", "settings file"},
                      NamedFile{"Qcwfd.ini", "settings file"}, NamedFile{"STACK.X99", "stack file"},
                      NamedFile{"VCAB1201.SRT", "work file"}, NamedFile{"vcsdat01.tmp", "work file"}, NamedFile{"vdab1201.idx", "work file"},
                      NamedFile{"vcsdat01.clo", "report set template"}, NamedFile{"VEXOCASE.def", "table definition"},
                      NamedFile{"VEmlTo01.LST", "recipient list"}, NamedFile{"VexoX.01", "main-menu report list"},
                      NamedFile{"VCAB12.txt", "Communication file"}, NamedFile{"fees.txt", nullptr},
                      NamedFile{"clients.csv", nullptr}, NamedFile{"billings.pdf", nullptr},
                      NamedFile{"VCAB1201", nullptr}, NamedFile{"qf", nullptr}));

TEST(KeptFiles, ARecordFileIsKeptWhateverItsName) {
  TempFolder dir;
  // These bytes begin with the SQLite header, so the content marks a record file despite the .txt
  // name; a different version text in that header is not enough.
  const std::string path = dir.write("looks-like-a-report.txt", std::string("SQLite format 3\0\x10\0\x01\x01", 20));
  EXPECT_EQ(KeptFileKind(path), "record file");
  EXPECT_FALSE(KeptFileKind(dir.write("plain.txt", "SQLite format 2 and more")).has_value());
}

TEST(KeptFiles, ANamedPipeIsJudgedWithoutWaitingForAWriter) {
  TempFolder dir;
  const std::string pipe = dir / "report.txt";
  // Opening a FIFO for reading blocks until a writer appears, so this test ends only if
  // KeptFileKind does not wait on the pipe; the pipe is not kept.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  EXPECT_FALSE(KeptFileKind(pipe).has_value());
}

TEST(KeptFiles, TheRegistryInUseIsKeptWhateverItsName) {
  TempFolder dir;
  const std::string registry = dir.write("office.conf", "[HKEY_LOCAL_MACHINE]\n");
  ::setenv("VEXO_REGISTRY", registry.c_str(), 1);
  EXPECT_EQ(KeptFileKind(registry), "settings file");
  EXPECT_FALSE(KeptFileKind(dir / "other.conf").has_value());
  ::unsetenv("VEXO_REGISTRY");
}

TEST(KeptFiles, ASecondNameOfTheRegistryIsKeptToo) {
  TempFolder dir;
  const std::string registry = dir.write("office.conf", "[HKEY_LOCAL_MACHINE]\n");
  // A hard link gives the registry a second name, and that name is still kept, so the match is on
  // the file and not on the path text.
  ASSERT_EQ(::link(registry.c_str(), (dir / "h.txt").c_str()), 0);
  ::setenv("VEXO_REGISTRY", registry.c_str(), 1);
  EXPECT_EQ(KeptFileKind(dir / "h.txt"), "settings file");
  ::unsetenv("VEXO_REGISTRY");
}

TEST(KeptFiles, ALinkIsJudgedByTheFileItLeadsTo) {
  TempFolder dir;
  const std::string fee = dir.write("Fee.qf", "");
  // The link's own name looks like a report, but the file it leads to is a record file, and that
  // decides.
  std::filesystem::create_symlink(fee, dir / "report.txt");
  EXPECT_EQ(KeptFileKind(dir / "report.txt"), "record file");
}

TEST(KeptFiles, TheRefusalNamesTheFileAndWhy) {
  // The refusal uses the caller's word for the file along with the kind found; a name that is not
  // kept gives no text.
  const auto text = KeptFileRefusal("/office/Fee.qf", "output file");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "The output file /office/Fee.qf is a record file of the office: a report may not be written there.");
  EXPECT_FALSE(KeptFileRefusal("/office/fees.txt", "output file").has_value());
}

TEST(CommunicationFileName, OnlyTheKindCodeATimeNameAndTxt) {
  // A name passes when it is V, a kind letter, four letters or digits and .txt in any case; the
  // failing names each change one part, such as the letter X, a length of five or seven, another
  // extension, a path, a blank or an empty name.
  for (const char* name : {"VCAB12.txt", "VD0000.TXT", "vt9zZz.txt", "VWQ7K2.Txt"}) {
    EXPECT_TRUE(IsCommunicationFileName(name)) << name;
  }
  for (const char* name : {"YClient.qf", "Fee.qf", "registry.ini", "VXAB12.txt", "VCAB1.txt", "VCAB123.txt",
                           "VCAB12.qf", "VC/../.txt", "VCAB 2.txt", "", "VCAB12.txt "}) {
    EXPECT_FALSE(IsCommunicationFileName(name)) << name;
  }
}

}  // namespace
}  // namespace vexo::common
