// What gone runs left in a run folder goes once nothing holds it, whatever
// its date; what is held, kept for later, a peer's, or the user's stays.
#include "common/run_files/left_run_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/run_files/prepared_definition.h"
#include "platform/paths/file_in_use.h"
#include "platform/paths/paths.h"
#include "tests/platform/in_use_holder.h"
#include "tests/platform/left_work_file.h"
#include "tests/platform/temp_folder.h"

namespace vexo::common {
namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

const std::vector<std::string> kRecords = {std::string("\0\0\0\x07  7A01C 1 1", 16)};

// A run's Communication file and prepared definition as the launcher makes
// them: the definition claimed first, then filled once the Communication
// file is whole. The launcher is gone afterwards (nothing holds them).
void leaveRun(const TempFolder& folder, const std::string& stem, KeptFor kept) {
  const std::string comm = folder / (stem + ".txt");
  platform::paths::InUseLock claim;
  std::string error;
  ASSERT_EQ(ClaimPreparedDefinition(comm, claim, error), platform::paths::NewFile::Created) << error;
  const std::string bytes = "Cases by Atty \r\n\r\n  7\r\n";
  std::ofstream(comm, std::ios::binary) << bytes;
  ASSERT_TRUE(WritePreparedDefinition(comm, bytes, kRecords, error, {}, kept, &claim)) << error;
}

// Three days back: a date decides nothing.
void age(const std::string& path) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(72));
}

TEST(RunFileNameOf, TheProgramsOwnNamesOnly) {
  struct Case {
    const char* name;
    bool own;
    RunFileKind kind;
    const char* stem;
  };
  const Case cases[] = {
      {"VCAB12.txt", true, RunFileKind::CommunicationFile, "VCAB12"},
      {"VTQR34.def", true, RunFileKind::PreparedDefinition, "VTQR34"},
      {"VCAB1201.SRT", true, RunFileKind::WorkFile, "VCAB12"},
      {"vdab12xy.idx", true, RunFileKind::WorkFile, "vdab12"},
      {"VWAB1201.SR2", true, RunFileKind::WorkFile, "VWAB12"},
      {".VC951601.SRT.4711-1.new", true, RunFileKind::WorkFileInMaking, "VC9516"},
      {"VDSCRN01", true, RunFileKind::ScreenFile, "VDSCRN"},
      {"deposition.srt", false, {}, ""},
      {"work1.srt", false, {}, ""},
      {"notes.idx", false, {}, ""},
      {"VXAB1201.SRT", false, {}, ""},    // no report kind X
      {"VCAB12.SR2", false, {}, ""},      // no set number
      {"VCA.B1201.SRT", false, {}, ""},   // not letters and digits
      {"VCAB12 1.SRT", false, {}, ""},    // a blank is no set number
      {".VCAB1201.SRT.new", false, {}, ""},
      {".notes.srt.12-1.new", false, {}, ""},
      {"VexoX.01", false, {}, ""},
      {"vcsdat01.qf", false, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto own = RunFileNameOf(c.name);
    ASSERT_EQ(own.has_value(), c.own);
    if (!c.own) continue;
    EXPECT_EQ(own->kind, c.kind);
    EXPECT_EQ(own->stem, c.stem);
  }
}

// The claim of a time name: none of the run's files may stand, whatever the
// set number; a screen file of that stem is no file of the run.
TEST(RunStemInUse, AnyFileOfTheRunTakesTheName) {
  for (const char* name : {"VC9516.txt", "VC9516.def", "VC951601.SRT", "VC9516xy.SR2", "VC951602.IDX",
                           ".VC951601.SRT.4711-1.new"}) {
    SCOPED_TRACE(name);
    TempFolder folder;
    folder.write(name, "");
    EXPECT_TRUE(RunStemInUse(folder.path(), "VC9516"));
    EXPECT_FALSE(RunStemInUse(folder.path(), "VC9517"));
  }
  TempFolder folder;
  folder.write("VC951601", "");
  folder.write("VC9516.pdf", "");
  EXPECT_FALSE(RunStemInUse(folder.path(), "VC9516"));
}

TEST(LeftRunFiles, GoOnceNothingHoldsThemAndOnlyTheProgramsOwn) {
  TempFolder folder;
  struct File {
    const char* name;
    bool removed;
  };
  std::vector<File> files;
  std::vector<std::unique_ptr<testing_support::InUseHolder>> holders;
  auto hold = [&](const char* name) {
    holders.push_back(std::make_unique<testing_support::InUseHolder>(folder / name));
    ASSERT_TRUE(holders.back()->holding()) << name;
  };
  auto expect = [&](const char* name, bool removed) {
    age(folder / name);
    files.push_back({name, removed});
  };

  // A killed processor: its Communication file and definition, its work files.
  leaveRun(folder, "VCDEAD", KeptFor::None);
  expect("VCDEAD.txt", true);
  expect("VCDEAD.def", true);
  ASSERT_TRUE(testing_support::LeaveWorkFileOfAGoneRun(folder / "VCDEAD01.SRT"));
  expect("VCDEAD01.SRT", true);
  ASSERT_TRUE(testing_support::LeaveWorkFileOfAGoneRun(folder / "VDDEAD01.IDX"));
  expect("VDDEAD01.IDX", true);
  // A work file the engine was making, empty or part made.
  folder.write(".VC951601.SRT.4711-1.new", "");
  expect(".VC951601.SRT.4711-1.new", true);
  // A definition whose Communication file went (a refused one among them).
  folder.write("VTGONE.def", "VEXO prepared definition 2\ncomm 0\nrec");
  expect("VTGONE.def", true);
  // A launcher killed between its claim and the Communication file, or before
  // it filled the claim.
  folder.write("VCCLM1.def", "VEXO prepared definition 2\nclaimed\n");
  expect("VCCLM1.def", true);
  folder.write("VCCLM2.def", "VEXO prepared definition 2\nclaimed\n");
  folder.write("VCCLM2.txt", "Cases by Atty \r\n\r\n");
  expect("VCCLM2.def", true);
  expect("VCCLM2.txt", true);
  // A screen run killed before it wrote its report: its empty screen file.
  folder.write("VCSCRN01", "");
  expect("VCSCRN01", true);

  // A run under way: its launcher or processor holds its files.
  leaveRun(folder, "VCLIVE", KeptFor::None);
  hold("VCLIVE.txt");
  expect("VCLIVE.txt", false);
  expect("VCLIVE.def", false);
  ASSERT_TRUE(testing_support::LeaveWorkFileOfAGoneRun(folder / "VCLIVE01.SRT"));
  hold("VCLIVE01.SRT");
  expect("VCLIVE01.SRT", false);
  folder.write("VCSCRH01", "");
  hold("VCSCRH01");
  expect("VCSCRH01", false);
  // Runs kept for later: prepared for a caller, scheduled.
  leaveRun(folder, "VCPREP", KeptFor::Caller);
  expect("VCPREP.txt", false);
  expect("VCPREP.def", false);
  leaveRun(folder, "VTSCHD", KeptFor::Schedule);
  expect("VTSCHD.txt", false);
  expect("VTSCHD.def", false);
  // A peer's Communication file: no definition of the launcher's beside it.
  folder.write("VCPEER.txt", "Client List   \r\n\r\n  3\r\n");
  expect("VCPEER.txt", false);
  // The user's own files, whatever their names and dates.
  for (const char* name : {"deposition.srt", "work1.srt", "notes.idx", "VCAB1201.SRT", "VCUSER.def", "VCUSER.txt",
                           "VCFULL01", ".VCAB1201.SRT.12-1.new"}) {
    folder.write(name, "the user's own");
    expect(name, false);
  }
  // A file of the engine's under a second name is someone else's name too.
  ASSERT_TRUE(testing_support::LeaveWorkFileOfAGoneRun(folder / "VCLINK01.SRT"));
  fs::create_hard_link(folder / "VCLINK01.SRT", folder / "kept-copy.db");
  expect("VCLINK01.SRT", false);

  const int removed = RemoveLeftRunFiles(folder.path());
  int expected = 0;
  for (const File& f : files) {
    expected += f.removed;
    EXPECT_EQ(fs::exists(folder / f.name), !f.removed) << f.name;
  }
  EXPECT_EQ(removed, expected);

  // Once their holders are gone, the files of the run under way go too.
  holders.clear();
  RemoveLeftRunFiles(folder.path());
  for (const char* name : {"VCLIVE.txt", "VCLIVE.def", "VCLIVE01.SRT", "VCSCRH01"})
    EXPECT_FALSE(fs::exists(folder / name)) << name;
}

// A scheduled run's files stay while the schedule wants them: the rule comes
// from whoever knows the schedule.
TEST(LeftRunFiles, AScheduledRunGoesOnlyWhenItsScheduleNoLongerWantsIt) {
  TempFolder folder;
  leaveRun(folder, "VTSCH1", KeptFor::Schedule);
  leaveRun(folder, "VTSCH2", KeptFor::Schedule);
  LeftRunFilesRules rules;
  rules.scheduleDropped = [](const std::string& comm, const struct stat&) {
    return platform::paths::fileName(comm) != "VTSCH1.txt";
  };
  EXPECT_EQ(RemoveLeftRunFiles(folder.path(), rules), 2);
  EXPECT_TRUE(fs::exists(folder / "VTSCH1.txt"));
  EXPECT_TRUE(fs::exists(folder / "VTSCH1.def"));
  EXPECT_FALSE(fs::exists(folder / "VTSCH2.txt"));
  EXPECT_FALSE(fs::exists(folder / "VTSCH2.def"));
}

}  // namespace
}  // namespace vexo::common
