// Delete All Temporary Files: what is deleted, what is kept, and the count.
#include "vexos/manager/temporary_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/run_files/run_folder.h"
#include "platform/paths/files.h"
#include "platform/paths/staged_file.h"
#include "platform/ui/ui.h"
#include "tests/platform/in_use_holder.h"
#include "tests/platform/own_notes.h"
#include "tests/platform/temp_folder.h"

namespace vexo::manager {
namespace {

using testing_support::TempFolder;

const common::Date kToday{2025, 3, 14};

// Gives the file the local date `date` (at noon).
void setDate(const std::string& path, const common::Date& date) {
  std::tm t{};
  t.tm_year = date.year - 1900;
  t.tm_mon = date.month - 1;
  t.tm_mday = date.day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  const timespec when{std::mktime(&t), 0};
  const timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(TemporaryFiles, DeletesWorkFilesNoRunHoldsAndKeepsHeldAndOtherFiles) {
  TempFolder data;
  const common::Date yesterday{2025, 3, 13};
  struct File {
    const char* name;
    common::Date date;
    bool deleted;
  };
  const File files[] = {
      {"VTAB1201.SRT", yesterday, true},   // a sort work file
      {"vcold101.srt", yesterday, true},   // names match whatever their case
      {"VCTODY01.SRT", kToday, true},      // dated today, but no run holds it: its run is gone
      {"VDTODY01.IDX", kToday, true},      // the same for a docket index file
      {"VDSCRT01", kToday, false},         // a screen file of today: its run may not have started
      {"VTHELD01.SRT", yesterday, false},  // held by a running report (below)
      {"vcsdat01.tmp", yesterday, true},   // a report set file copy
      {"VDSCRN01", yesterday, true},       // this workstation's screen output
      {"VDSCRN02", yesterday, false},      // another workstation's
      {"VDSCRN01.txt", yesterday, false},  // a Communication file is no work file
      {"VDAB1201.IDX", yesterday, true},   // a docket index file
      {"notes.txt", yesterday, false},
  };
  for (const File& f : files) setDate(data.write(f.name, "x"), f.date);
  std::filesystem::create_directory(data / "old.srt");
  testing_support::InUseHolder running(data / "VTHELD01.SRT");
  ASSERT_TRUE(running.holding());

  // A sort work file a run has only just made, before it could hold it.
  data.write("VCNEW101.SRT", "x");

  EXPECT_EQ(DeleteTemporaryFiles(data.path(), "01", kToday, {}), 7);
  for (const File& f : files) EXPECT_EQ(std::filesystem::exists(data / f.name), !f.deleted) << f.name;
  EXPECT_TRUE(std::filesystem::is_directory(data / "old.srt"));
  EXPECT_TRUE(std::filesystem::exists(data / "VCNEW101.SRT"));
}

// Every kind of file the office keeps, two days old like the run files
// beside it: only the run files go, whatever the patterns would match.
TEST(TemporaryFiles, TheCleanUpNeverTouchesAKeptFile) {
  TempFolder data;
  const std::string sqlite("SQLite format 3\0\x10\0\x01\x01", 20);
  struct File {
    const char* name;
    std::string bytes;
    bool deleted;
  };
  const File files[] = {
      {"VexoX.01", "1Client List\r\n", false},  // the main-menu report list
      {"VexoX.02", "1Client List\r\n", false},
      {"vcsdat01.qf", sqlite, false},  // report sets
      {"VTRDAT01.QF", sqlite, false},
      {"Print01.QC", sqlite, false},  // printing defaults
      {"Sysop.qc", sqlite, false},    // system options
      {"YClient.qf", sqlite, false},  // record files
      {"Fee.qf", sqlite, false},
      {"MNGR123.DSC", sqlite, false},
      {"NIGHT.X99", sqlite, false},  // a stack file
      {"Qcwfd.ini", "[WFD]\r\n", false},
      {"VREGIS01", "[HKEY_LOCAL_MACHINE]\n", false},  // the registry in use (below)
      {"VCAB12.txt", "Client List\r\n", false},      // a Communication file
      {"vcsdat01.clo", sqlite, false},
      {"VEmlTo01.LST", "a@b.example\r\n", false},
      {"VCDB9901", sqlite, false},      // a record file named like a screen file
      {"VCA.BC01", "x", false},          // "?" never stands for a point
      {"VCAB1201", "report\r\n", true},  // this workstation's screen output
      {"VTAB1201.SRT", sqlite, true},    // a sort work file
      {"RVCM101.SRT", sqlite, true},     // the case manager sort file
      {"vcsdat01.tmp", sqlite, true},    // a report set copy
      {"VDAB1201.IDX", sqlite, true},    // a docket index file
  };
  for (const File& f : files) setDate(data.write(f.name, f.bytes), {2025, 3, 12});
  ::setenv("VEXO_REGISTRY", (data / "VREGIS01").c_str(), 1);
  const int deleted = DeleteTemporaryFiles(data.path(), "01", kToday, {});
  ::unsetenv("VEXO_REGISTRY");
  EXPECT_EQ(deleted, 5);
  for (const File& f : files) EXPECT_EQ(std::filesystem::exists(data / f.name), !f.deleted) << f.name;
}

TEST(TemporaryFiles, TheWorkstationIdIsNoWildcard) {
  TempFolder data;
  setDate(data.write("VTAB12XY", "x"), {2025, 1, 2});
  EXPECT_EQ(TemporaryFilePatterns("*?")[2], "V?????\\*\\?");
  EXPECT_EQ(DeleteTemporaryFiles(data.path(), "*?", kToday, {}), 0);
  EXPECT_TRUE(std::filesystem::exists(data / "VTAB12XY"));
}

TEST(TemporaryFiles, TheCommandSaysHowManyWereDeleted) {
  testing_support::OwnNotes notes;
  TempFolder data;
  setDate(data.write("a.srt", "x"), {2020, 5, 1});
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  DeleteAllScratchFiles(data.path(), "01", {});
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Information);
  EXPECT_EQ(ui.shown()[0].text, "1 temporary VEXO report files have been successfully deleted.");
}

// What killed runs left beside their outputs and noted (a staging file,
// where the file system made them named; the empty file a run made for its
// lock) goes; the user's own files of those shapes, and the files of a run
// still writing, stay, whatever their names.
TEST(TemporaryFiles, TheCommandRemovesWhatKilledRunsNotedAndNoFileByItsName) {
  testing_support::OwnNotes notes;
  ::setenv("VEXO_TEST_NAMED_STAGING", "1", 1);
  TempFolder data;
  TempFolder reports;
  const std::string fees = reports.write("FEES.TXT", "an earlier report\r\n");
  const std::vector<std::string> users = {".OLD.TXT.lock", ".myapp.lock", ".FEES.TXT.Ab12Cd.staged",
                                          ".x.abc123.staged", ".FEES.TXT.Ab12Cd.1.19.joining"};
  for (const std::string& name : users) reports.write(name, "");
  // Two runs stop while they write, then are killed: both at once, so that
  // neither's start cleans up after the other.
  std::vector<pid_t> killed;
  for (const std::string& output : {fees, reports / "NEW.TXT"}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::string error;
      platform::paths::WriteLock lock(output);
      platform::paths::StagedFile staged;
      if (lock.locked() && staged.open(output, platform::paths::StagedFile::Start::Append, error) &&
          staged.write(std::string(100000, 'x'), error)) {
        ::raise(SIGSTOP);
      }
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    killed.push_back(pid);
  }
  std::string error;
  platform::paths::WriteLock held(reports / "RUNNING.TXT");
  platform::paths::StagedFile running;
  ASSERT_TRUE(running.open(reports / "RUNNING.TXT", platform::paths::StagedFile::Start::Empty, error)) << error;
  for (const pid_t pid : killed) {
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
  }
  const auto hidden = [&] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(reports.path())) {
      count += entry.path().filename().string().front() == '.';
    }
    return count;
  };
  // The user's, the two killed runs' staging files, the running one's.
  ASSERT_EQ(hidden(), static_cast<int>(users.size()) + 3);
  ASSERT_EQ(TempFolder::read(reports / "NEW.TXT"), "");

  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  DeleteAllScratchFiles(data.path(), "01", {});
  ::unsetenv("VEXO_TEST_NAMED_STAGING");
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].text, "3 temporary VEXO report files have been successfully deleted.");
  EXPECT_EQ(hidden(), static_cast<int>(users.size()) + 1);
  for (const std::string& name : users) EXPECT_TRUE(std::filesystem::exists(reports / name)) << name;
  EXPECT_FALSE(std::filesystem::exists(reports / "NEW.TXT"));
  EXPECT_EQ(TempFolder::read(fees), "an earlier report\r\n");
  ASSERT_TRUE(running.write("this run\r\n", error));
  EXPECT_TRUE(running.commit(error)) << error;
  EXPECT_EQ(TempFolder::read(reports / "RUNNING.TXT"), "this run\r\n");
}

// A run of another process stopped just before it puts its report in
// place: the command leaves its staging file and lock, and the run puts its
// report in place when it goes on.
TEST(TemporaryFiles, TheCommandLeavesTheFilesOfARunAboutToPutItsReportInPlace) {
  testing_support::OwnNotes notes;
  TempFolder data;
  TempFolder reports;
  const std::string fees = reports.write("FEES.TXT", "an earlier report\r\n");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("VEXO_TEST_STOP_BEFORE_PLACING", "FEES.TXT", 1);
    ::setenv("VEXO_TEST_NAMED_STAGING", "1", 1);
    std::string error;
    platform::paths::WriteLock lock(fees);
    platform::paths::StagedFile staged;
    ::_exit(lock.locked() && staged.open(fees, platform::paths::StagedFile::Start::Empty, error) &&
                    staged.write("this run's report\r\n", error) && staged.commit(error)
                ? 0
                : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the run ended without stopping";

  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  DeleteAllScratchFiles(data.path(), "01", {});
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].text, "0 temporary VEXO report files have been successfully deleted.");

  ::kill(pid, SIGCONT);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run lost its report";
  EXPECT_EQ(TempFolder::read(fees), "this run's report\r\n");
}

// A file of the user's named like a kept main report (".<name>.main") beside
// the reports is the user's own: no print keeps anything in a user's folder.
TEST(TemporaryFiles, TheCommandLeavesTheUsersMainFilesAlone) {
  testing_support::OwnNotes ownNotes;
  TempFolder data;
  TempFolder reports;
  const std::string notes = reports.write(".notes.main", "the user's own notes\n");
  const std::string share = reports.write(".SHARE.PDF.main", "%PDF-1.3 not a run's");
  reports.write("SHARE.PDF", "%PDF-1.3 an earlier report");

  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  DeleteAllScratchFiles(data.path(), "01", {});
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].text, "0 temporary VEXO report files have been successfully deleted.");
  EXPECT_EQ(TempFolder::read(notes), "the user's own notes\n");
  EXPECT_EQ(TempFolder::read(share), "%PDF-1.3 not a run's");
}

// What a print killed between its runs kept in the user's private run folder
// goes once it is not of today; today's may be a print under way and stays.
TEST(TemporaryFiles, TheCommandRemovesOldKeptMainReportsOfThePrivateRunFolder) {
  testing_support::OwnNotes ownNotes;
  TempFolder data;
  const std::string folder = common::PrivateRunFolder(data.path());
  const std::string old = folder + "/VCAB12.main", oldSeal = folder + "/VCAB12.seal";
  const std::string live = folder + "/VTCD34.main", other = folder + "/notes.main";
  for (const std::string& path : {old, oldSeal, live, other}) std::ofstream(path) << "x";
  for (const std::string& path : {old, oldSeal, other}) setDate(path, {2024, 3, 14});

  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  DeleteAllScratchFiles(data.path(), "01", {});
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].text, "2 temporary VEXO report files have been successfully deleted.");
  EXPECT_FALSE(std::filesystem::exists(old));
  EXPECT_FALSE(std::filesystem::exists(oldSeal));
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_TRUE(std::filesystem::exists(other)) << "not a name a print keeps";
  for (const std::string& path : {live, other}) std::filesystem::remove(path);
}

TEST(IsFileDated, ComparesTheShortDateTextOfTheFile) {
  TempFolder data;
  const std::string file = data.write("a.srt", "x");
  setDate(file, {2025, 3, 14});
  common::FormatSettings dayFirst;
  dayFirst.shortDateFormat = "dd/MM/yy";
  EXPECT_TRUE(IsFileDated("03/14/2025", file, {}));
  EXPECT_TRUE(IsFileDated("14/03/25", file, dayFirst));
  EXPECT_FALSE(IsFileDated("03/13/2025", file, {}));
  EXPECT_FALSE(IsFileDated("", data / "missing.srt", {}));
}

}  // namespace
}  // namespace vexo::manager
