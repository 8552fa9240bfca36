// Delete All Temporary Files: what is deleted, what is kept, and the count.
#include "vexos/manager/temporary_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "common/run_files/prepared_definition.h"
#include "common/run_files/run_folder.h"
#include "platform/paths/files.h"
#include "platform/paths/staged_file.h"
#include "platform/ui/ui.h"
#include "platform/paths/file_in_use.h"
#include "tests/platform/in_use_holder.h"
#include "tests/platform/left_work_file.h"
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
    bool engine;  // a work file of the record engine's (else a file holding "x")
    bool deleted;
  };
  const File files[] = {
      {"VTAB1201.SRT", yesterday, true, true},   // a sort work file
      {"vcold101.srt", yesterday, true, true},   // names match whatever their case
      {"VCTODY01.SRT", kToday, true, true},      // dated today, but no run holds it: its run is gone
      {"VDTODY01.IDX", kToday, true, true},      // the same for a docket index file
      {"VDSCRT01", kToday, false, false},        // a screen file of today: its report may be on view
      {"VTHELD01.SRT", yesterday, true, false},  // held by a running report (below)
      {"vcsdat01.tmp", yesterday, false, true},  // a report set file copy
      {"VDSCRN01", yesterday, false, true},      // this workstation's screen output
      {"VDSCRN02", yesterday, false, false},     // another workstation's
      {"VDSCRN01.txt", yesterday, false, false}, // a Communication file is no work file
      {"VDAB1201.IDX", yesterday, true, true},   // a docket index file
      {"notes.txt", yesterday, false, false},
      {"VCNEW101.SRT", yesterday, false, false}, // named as a run's, but no file of the engine's
      {"deposition.srt", yesterday, false, false},  // the user's own files
      {"work1.srt", yesterday, false, false},
      {"notes.idx", yesterday, false, false},
      {"vdnotes.idx", yesterday, false, false},
  };
  for (const File& f : files) {
    if (f.engine) {
      ASSERT_TRUE(testing_support::LeaveWorkFileOfAGoneRun(data / f.name)) << f.name;
    } else {
      data.write(f.name, "x");
    }
    setDate(data / f.name, f.date);
  }
  std::filesystem::create_directory(data / "old.srt");
  testing_support::InUseHolder running(data / "VTHELD01.SRT");
  ASSERT_TRUE(running.holding());

  EXPECT_EQ(DeleteTemporaryFiles(data.path(), "01", kToday, {}), 7);
  for (const File& f : files) EXPECT_EQ(std::filesystem::exists(data / f.name), !f.deleted) << f.name;
  EXPECT_TRUE(std::filesystem::is_directory(data / "old.srt"));
}

// Every kind of file the office keeps, two days old like the run files
// beside it: only the run files go, whatever the patterns would match.
TEST(TemporaryFiles, TheCleanUpNeverTouchesAKeptFile) {
  TempFolder data;
  const std::string sqlite("SQLite format 3\0\x10\0\x01\x01", 20);
  struct File {
    const char* name;
    std::string bytes;  // "": a work file of the record engine's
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
      {"VTAB1201.SRT", "", true},        // a sort work file
      {"RVCM101.SRT", sqlite, true},     // the case manager sort file
      {"vcsdat01.tmp", sqlite, true},    // a report set copy
      {"VDAB1201.IDX", "", true},        // a docket index file
  };
  for (const File& f : files) {
    if (f.bytes.empty()) {
      ASSERT_TRUE(testing_support::LeaveWorkFileOfAGoneRun(data / f.name)) << f.name;
    } else {
      data.write(f.name, f.bytes);
    }
    setDate(data / f.name, {2025, 3, 12});
  }
  ::setenv("VEXO_REGISTRY", (data / "VREGIS01").c_str(), 1);
  const int deleted = DeleteTemporaryFiles(data.path(), "01", kToday, {});
  ::unsetenv("VEXO_REGISTRY");
  EXPECT_EQ(deleted, 5);
  for (const File& f : files) EXPECT_EQ(std::filesystem::exists(data / f.name), !f.deleted) << f.name;
}

TEST(TemporaryFiles, TheWorkstationIdIsNoWildcard) {
  TempFolder data;
  setDate(data.write("VTAB12XY", "x"), {2025, 1, 2});
  EXPECT_EQ(TemporaryFilePatterns("*?").back(), "V?????\\*\\?");
  EXPECT_EQ(DeleteTemporaryFiles(data.path(), "*?", kToday, {}), 0);
  EXPECT_TRUE(std::filesystem::exists(data / "VTAB12XY"));
}

TEST(TemporaryFiles, TheCommandSaysHowManyWereDeleted) {
  testing_support::OwnNotes notes;
  TempFolder data;
  ASSERT_TRUE(testing_support::LeaveWorkFileOfAGoneRun(data / "VCAB1201.SRT"));
  setDate(data / "VCAB1201.SRT", {2020, 5, 1});
  data.write("a.srt", "the user's own");
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  DeleteAllScratchFiles(data.path(), "01", {});
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Information);
  EXPECT_EQ(ui.shown()[0].text, "1 temporary VEXO report files have been successfully deleted.");
  EXPECT_TRUE(std::filesystem::exists(data / "a.srt"));
}

// The runs that killed processors and launchers left in the data folder go,
// whatever their date; a run kept for its schedule stays while the stored
// schedule names it, and one prepared for its caller stays.
TEST(TemporaryFiles, TheCommandRemovesTheRunsNothingHoldsAndKeepsTheScheduledOne) {
  testing_support::OwnNotes notes;
  TempFolder data;
  struct Run {
    const char* stem;
    common::KeptFor kept;
    bool deleted;
  };
  const Run runs[] = {
      {"VCDEAD", common::KeptFor::None, true},       // a killed processor's
      {"VTSCHD", common::KeptFor::Schedule, false},  // the scheduled run (below)
      {"VTOLDS", common::KeptFor::Schedule, true},   // a schedule turned off whose files stayed
      {"VCPREP", common::KeptFor::Caller, false},    // prepared for its caller
  };
  for (const Run& r : runs) {
    const std::string comm = data / (std::string(r.stem) + ".txt");
    platform::paths::InUseLock claim;
    std::string error;
    ASSERT_EQ(common::ClaimPreparedDefinition(comm, claim, error), platform::paths::NewFile::Created) << error;
    std::ofstream(comm, std::ios::binary) << "Fees          \r\n\r\n  2\r\n";
    ASSERT_TRUE(common::WritePreparedDefinition(comm, TempFolder::read(comm), {std::string("\0\0\0\x02  2", 8)},
                                                error, {}, r.kept, &claim))
        << error;
    for (const char* extension : {".txt", ".def"}) setDate(data / (std::string(r.stem) + extension), {2025, 3, 11});
  }
  std::string runLine(150, '\x84');
  runLine.replace(0, 6, "DELAYD");
  runLine.replace(138, 6, "VTSCHD");
  const std::string schedule = "/opt/vexo/kestrun " + runLine;

  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  DeleteAllScratchFiles(data.path(), "01", {}, schedule);
  EXPECT_EQ(ui.shown().at(0).text, "4 temporary VEXO report files have been successfully deleted.");
  for (const Run& r : runs) {
    for (const char* extension : {".txt", ".def"}) {
      const std::string name = std::string(r.stem) + extension;
      EXPECT_EQ(std::filesystem::exists(data / name), !r.deleted) << name;
    }
  }
  // With no schedule known, no scheduled run's files go.
  ui.clear();
  DeleteAllScratchFiles(data.path(), "01", {});
  EXPECT_EQ(ui.shown().at(0).text, "0 temporary VEXO report files have been successfully deleted.");
}

// What killed runs left beside their outputs and noted (a staging file,
// where the file system made them named; nothing at a new name) goes; the
// user's own files of those shapes, and the files of a run still writing,
// stay, whatever their names.
TEST(TemporaryFiles, TheCommandRemovesWhatKilledRunsNotedAndNoFileByItsName) {
  testing_support::OwnNotes notes;
  ::setenv("VEXO_SHIM_NO_UNNAMED_FILES", "1", 1);
  TempFolder data;
  TempFolder reports;
  const std::string fees = reports.write("FEES.TXT", "an earlier report\r\n");
  const std::vector<std::string> users = {".OLD.TXT.lock", ".myapp.lock", ".FEES.TXT.Ab12Cd.staged",
                                          ".FEES.TXT.Ab12Cd34Ef56.staged",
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
  ASSERT_FALSE(std::filesystem::exists(reports / "NEW.TXT"));

  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  DeleteAllScratchFiles(data.path(), "01", {});
  ::unsetenv("VEXO_SHIM_NO_UNNAMED_FILES");
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].text, "2 temporary VEXO report files have been successfully deleted.");
  EXPECT_EQ(hidden(), static_cast<int>(users.size()) + 1);
  for (const std::string& name : users) EXPECT_TRUE(std::filesystem::exists(reports / name)) << name;
  EXPECT_FALSE(std::filesystem::exists(reports / "NEW.TXT"));
  EXPECT_EQ(TempFolder::read(fees), "an earlier report\r\n");
  ASSERT_TRUE(running.write("this run\r\n", error));
  EXPECT_TRUE(running.commit(error)) << error;
  EXPECT_EQ(TempFolder::read(reports / "RUNNING.TXT"), "this run\r\n");
}

// A run killed while it appended (its report in the file, not yet on
// disk): the command cuts the file back to the earlier report, the file
// itself (its inode) staying, and counts no deleted file for it.
TEST(TemporaryFiles, TheCommandCutsBackWhatAKilledAppendLeft) {
  testing_support::OwnNotes notes;
  TempFolder data;
  TempFolder reports;
  const std::string fees = reports.write("FEES.TXT", "an earlier report\r\n");
  struct stat before {};
  ASSERT_EQ(::stat(fees.c_str(), &before), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("VEXO_SHIM_STOP", "fsync:FEES.TXT", 1);
    std::string error;
    platform::paths::WriteLock lock(fees);
    platform::paths::StagedFile staged;
    if (lock.locked() && staged.open(fees, platform::paths::StagedFile::Start::Append, error) &&
        staged.write("this run's report\r\n", error)) {
      staged.commit(error);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the run did not stop in its append";
  ::kill(pid, SIGKILL);
  ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
  ASSERT_EQ(TempFolder::read(fees), "an earlier report\r\nthis run's report\r\n");

  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  DeleteAllScratchFiles(data.path(), "01", {});
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].text, "0 temporary VEXO report files have been successfully deleted.");
  EXPECT_EQ(TempFolder::read(fees), "an earlier report\r\n");
  struct stat after {};
  ASSERT_EQ(::stat(fees.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

// A run of another process stopped just before it puts its report in
// place: the command leaves its staging file and lock, and the run puts its
// report in place when it goes on.
// A folder where a killed run left a file that does not answer (a share
// whose server is gone): the command waits its limit for it only, removes
// what the other folders hold, and says which folder it skipped; the file
// there stays noted for a later clean-up.
TEST(TemporaryFiles, TheCommandSaysWhichFolderDidNotAnswer) {
  testing_support::OwnNotes notes;
  ::setenv("VEXO_SHIM_NO_UNNAMED_FILES", "1", 1);
  TempFolder data;
  TempFolder dead;
  TempFolder live;
  for (const TempFolder* folder : {&dead, &live}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::string error;
      platform::paths::StagedFile staged;
      if (staged.open(*folder / "R.TXT", platform::paths::StagedFile::Start::Empty, error)) ::raise(SIGKILL);
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  ::unsetenv("VEXO_SHIM_NO_UNNAMED_FILES");
  auto never = std::make_shared<std::promise<void>>();
  const std::string deadPath = dead.path();
  const platform::paths::FolderOpener opener = [deadPath, hung = never->get_future().share()](const std::string& path) {
    if (path == deadPath) hung.wait();
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  };
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  DeleteAllScratchFiles(data.path(), "01", {}, std::nullopt, std::chrono::milliseconds(300), opener);
  ASSERT_EQ(ui.shown().size(), 2u);
  EXPECT_EQ(ui.shown()[0].text, "1 temporary VEXO report files have been successfully deleted.");
  EXPECT_EQ(ui.shown()[1].kind, platform::ui::Kind::Warning);
  EXPECT_EQ(ui.shown()[1].text,
            "The folder " + deadPath + " did not answer; what runs left there was not removed.");
  EXPECT_TRUE(std::filesystem::is_empty(live.path()));
  EXPECT_FALSE(std::filesystem::is_empty(dead.path()));
  EXPECT_EQ(notes.Records(), 1);
  never->set_value();
}

TEST(TemporaryFiles, TheCommandLeavesTheFilesOfARunAboutToPutItsReportInPlace) {
  testing_support::OwnNotes notes;
  TempFolder data;
  TempFolder reports;
  const std::string fees = reports.write("FEES.TXT", "an earlier report\r\n");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("VEXO_SHIM_STOP", "fsync:FEES.TXT", 1);
    ::setenv("VEXO_SHIM_NO_UNNAMED_FILES", "1", 1);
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
// goes once nothing holds the print (its launcher holds its Communication
// file from the first run to the second), whatever its date: across
// midnight, or with the clock set back or forward, a print under way keeps
// its main report.
TEST(TemporaryFiles, TheCommandRemovesKeptMainReportsOfPrintsNothingHolds) {
  testing_support::OwnNotes ownNotes;
  TempFolder data;
  const std::string folder = common::PrivateRunFolder(data.path());
  struct Kept {
    const char* stem;
    common::Date date;
    bool printUnderWay;
    bool deleted;
  };
  const Kept kept[] = {
      {"VCAB12", {2024, 3, 14}, false, true},   // killed long ago
      {"VCTODY", common::Date::today(), false, true},  // killed today
      {"VTCD34", {2024, 3, 14}, true, false},   // under way, begun "yesterday" by the clock
      {"VTEF56", {2031, 1, 1}, true, false},    // under way, the clock set back since
  };
  std::vector<std::unique_ptr<testing_support::InUseHolder>> prints;
  for (const Kept& k : kept) {
    for (const char* extension : {".main", ".seal"}) {
      const std::string path = folder + "/" + k.stem + extension;
      std::ofstream(path) << "x";
      setDate(path, k.date);
    }
    if (!k.printUnderWay) continue;
    prints.push_back(std::make_unique<testing_support::InUseHolder>(data.write(std::string(k.stem) + ".txt", "x")));
    ASSERT_TRUE(prints.back()->holding());
  }
  const std::string other = folder + "/notes.main";
  std::ofstream(other) << "x";
  setDate(other, {2024, 3, 14});

  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  DeleteAllScratchFiles(data.path(), "01", {});
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].text, "4 temporary VEXO report files have been successfully deleted.");
  for (const Kept& k : kept) {
    for (const char* extension : {".main", ".seal"})
      EXPECT_EQ(std::filesystem::exists(folder + "/" + k.stem + extension), !k.deleted) << k.stem << extension;
  }
  EXPECT_TRUE(std::filesystem::exists(other)) << "not a name a print keeps";
  prints.clear();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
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
