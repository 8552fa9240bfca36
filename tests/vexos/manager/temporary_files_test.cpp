// Delete All Temporary Files: what is deleted, what is kept, and the count.
#include "vexos/manager/temporary_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "platform/paths/staged_file.h"
#include "platform/ui/ui.h"
#include "tests/platform/in_use_holder.h"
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

TEST(TemporaryFiles, DeletesOldWorkFilesAndKeepsTodaysHeldAndOtherFiles) {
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
      {"VCTODY01.SRT", kToday, false},     // dated today: a run may use it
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

  EXPECT_EQ(DeleteTemporaryFiles(data.path(), "01", kToday, {}), 5);
  for (const File& f : files) EXPECT_EQ(std::filesystem::exists(data / f.name), !f.deleted) << f.name;
  EXPECT_TRUE(std::filesystem::is_directory(data / "old.srt"));
}

TEST(TemporaryFiles, TheWorkstationIdIsNoWildcard) {
  TempFolder data;
  setDate(data.write("VTAB12XY", "x"), {2025, 1, 2});
  EXPECT_EQ(TemporaryFilePatterns("*?")[2], "V?????\\*\\?");
  EXPECT_EQ(DeleteTemporaryFiles(data.path(), "*?", kToday, {}), 0);
  EXPECT_TRUE(std::filesystem::exists(data / "VTAB12XY"));
}

TEST(TemporaryFiles, TheCommandSaysHowManyWereDeleted) {
  TempFolder data;
  setDate(data.write("a.srt", "x"), {2020, 5, 1});
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  DeleteAllScratchFiles(data.path(), "01", {});
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Information);
  EXPECT_EQ(ui.shown()[0].text, "1 temporary VEXO report files have been successfully deleted.");
}

// The staging files that report runs killed before their end left beside
// their outputs go too; those of a run still writing stay.
TEST(TemporaryFiles, TheCommandRemovesTheStagingFilesOfKilledRuns) {
  TempFolder data;
  TempFolder reports;
  const std::string fees = reports.write("FEES.TXT", "an earlier report\r\n");
  for (const std::string& output : {fees, reports / "NEW.TXT"}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::string error;
      platform::paths::StagedFile staged;
      if (staged.open(output, platform::paths::StagedFile::Start::Append, error) &&
          staged.write(std::string(100000, 'x'), error)) {
        ::raise(SIGKILL);
      }
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  std::string error;
  platform::paths::StagedFile running;
  ASSERT_TRUE(running.open(reports / "RUNNING.TXT", platform::paths::StagedFile::Start::Empty, error)) << error;
  const auto hidden = [&] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(reports.path())) {
      count += entry.path().filename().string().front() == '.';
    }
    return count;
  };
  ASSERT_EQ(hidden(), 3);

  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  DeleteAllScratchFiles(data.path(), "01", {}, {data.path(), reports.path()});
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].text, "2 temporary VEXO report files have been successfully deleted.");
  EXPECT_EQ(hidden(), 1);
  EXPECT_EQ(TempFolder::read(fees), "an earlier report\r\n");
  EXPECT_TRUE(running.commit(error)) << error;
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
