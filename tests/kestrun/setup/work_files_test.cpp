// The run's work files on disk: the sort work file with its columns, the
// second sort file, the docket index file, the order in which work records
// come back, and the failures.
#include "kestrun/setup/work_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/qc_file_structure.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/field_loaders.h"
#include "kestrun/setup/setup_stages.h"
#include "platform/paths/file_in_use.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/setup/source_fixture.h"
#include "tests/platform/in_use_holder.h"
#include "tests/platform/left_work_file.h"

namespace kestrun::setup {
namespace {

using testing::SourceOffice;
namespace fs = std::filesystem;

// Each test installs a ScriptedUi through ScopedUi, so every message the code shows is recorded
// and none waits for a user.
class WorkFilesTest : public ::testing::Test {
 protected:
  // Keeps only the Error-kind messages, in the order shown, so each test can count exactly one
  // failure.
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const auto& shown : ui.shown())
      if (shown.kind == platform::ui::Kind::Error) errors.push_back(shown.text);
    return errors;
  }
  // The records of a work file in key order.
  static std::vector<std::string> Records(RunState& state, int slot) {
    // Walks from GetFirst with GetNext until GetEof, which yields the records in the order of the
    // file's current key.
    auto structure = state.Files.Structure(slot);
    std::vector<std::string> records;
    structure->GetFirst(state.Files);
    while (!structure->GetEof()) {
      records.push_back(structure->GetBuffer());
      structure->GetNext(state.Files);
    }
    return records;
  }

  platform::ui::ScriptedUi ui;
  // Members are built in declaration order, so ui exists before ScopedUi takes it and is destroyed
  // after ScopedUi lets it go.
  platform::ui::ScopedUi scoped{ui};
};

// The sort file holds the name column (40) at 1 and the code column (7) at 41, so the buffer is 40
// + 7 = 47. No second sort file and no docket index are made, since there is no second pass and
// this is not a docket run.
TEST_F(WorkFilesTest, SortFileColumnsCarryTheirTagsAndFields) {
  SourceOffice office(ReportFamily::Cases);
  const int name = office.AddField("A03", 2);
  const int code = office.AddField("A01", 1);
  office.Sort(name, 1, 'S');
  CreateWorkFiles(*office.state);
  RunState& s = *office.state;
  ASSERT_TRUE(s.Work.SortToWorkFile);
  EXPECT_EQ(s.Work.SortFileName, office.Path("VCAB1201.SRT"));
  EXPECT_TRUE(fs::exists(office.Path("VCAB1201.SRT")));
  EXPECT_FALSE(fs::exists(office.Path("VCAB1201.SR2")));
  EXPECT_FALSE(fs::exists(office.Path("VCAB1201.IDX")));
  ASSERT_TRUE(s.Files.BtrIsOpen(kSortWorkSlot));
  auto record = s.Files.Structure(kSortWorkSlot);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->GetFieldCount(), 2);
  EXPECT_EQ(record->GetBuffer().size(), 47u);
  auto first = record->GetField(0);
  // Columns are named by their index in the record, and offsets are 1-based like the plan's
  // positions.
  EXPECT_EQ(first->Name, "0");
  EXPECT_EQ(first->GetTag(), name);
  EXPECT_EQ(first->Offset, 1);
  EXPECT_EQ(first->GetSize(), 40);
  EXPECT_EQ(first->Kind, vexo::common::kKindRaw);
  EXPECT_EQ(record->GetField(1)->GetTag(), code);
  EXPECT_EQ(record->GetField(1)->Offset, 41);
  // Each source field's WorkField is the very field object of the work record, not a copy, so
  // values written through one are seen through the other.
  EXPECT_EQ(office.Field(name).WorkField, first);
  EXPECT_EQ(office.Field(code).WorkField, record->GetField(1));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(WorkFilesTest, DirectRunCreatesNoSortFile) {
  SourceOffice office(ReportFamily::Cases);
  office.Sort(office.AddField("A03"), 1);
  // A file of the run's name is written first to show that a direct run leaves it untouched.
  std::ofstream(office.Path("VCAB1201.SRT")) << "kept";
  CreateWorkFiles(*office.state);
  EXPECT_FALSE(office.state->Work.SortToWorkFile);
  EXPECT_FALSE(office.state->Files.BtrIsOpen(kSortWorkSlot));
  EXPECT_TRUE(fs::exists(office.Path("VCAB1201.SRT")));  // nothing of an unsorted run's is touched
  EXPECT_FALSE(office.Field(0).WorkField);
}

TEST_F(WorkFilesTest, EarlierFilesOfTheSameNameAreReplaced) {
  SourceOffice office(ReportFamily::Cases);
  const int fees = office.AddField("F12", 1);
  office.state->Setup.SubtotalOnly = true;
  office.Sort(fees, 1, 'O');
  // Both stale files must be replaced by empty ones; the sort file reads back with no records.
  std::ofstream(office.Path("VCAB1201.SRT")) << "an earlier run's file";
  std::ofstream(office.Path("VCAB1201.SR2")) << "an earlier run's file";
  CreateWorkFiles(*office.state);
  RunState& s = *office.state;
  ASSERT_TRUE(s.Work.SecondPass);
  EXPECT_TRUE(Errors().empty()) << ui.lastText();
  EXPECT_TRUE(s.Files.BtrIsOpen(kSortWorkSlot));
  EXPECT_TRUE(s.Files.BtrIsOpen(kSecondSortSlot));
  EXPECT_TRUE(Records(s, kSortWorkSlot).empty());
  // The second sort file: an empty file of the same layout, read on key 0
  // with a copy of the sort record's structure.
  EXPECT_EQ(s.Files.BtrGetIndex(kSecondSortSlot), 0);
  auto second = s.Files.Structure(kSecondSortSlot);
  auto first = s.Files.Structure(kSortWorkSlot);
  ASSERT_TRUE(second && first);
  // The second sort slot has its own structure object, but it shares the field objects and buffer
  // size of the first, and its engine uses the layout's record length.
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->AutoUnpack);
  EXPECT_EQ(second->GetFieldCount(), first->GetFieldCount());
  EXPECT_EQ(second->GetField(0), first->GetField(0));
  EXPECT_EQ(second->GetBuffer().size(), first->GetBuffer().size());
  EXPECT_EQ(s.Files.Slot(kSecondSortSlot).Engine->recordLength(), s.Work.Layout.RecordLength);
}

// A file of the run's name that another running report holds is not
// deleted: this run is refused and the other report keeps its file.
TEST_F(WorkFilesTest, AFileAnotherRunHoldsIsNotDeleted) {
  SourceOffice office(ReportFamily::Cases);
  const int fees = office.AddField("F12", 1);
  office.Sort(fees, 1, 'O');
  std::ofstream(office.Path("VCAB1201.SRT")) << "another run's file";
  // InUseLock holds the file the way another running report would, so this run must refuse rather
  // than delete it.
  platform::paths::InUseLock otherRun(office.Path("VCAB1201.SRT"));
  ASSERT_TRUE(otherRun.held()) << otherRun.error();
  // AlreadyReported is thrown after the single error message has been shown.
  EXPECT_THROW(CreateWorkFiles(*office.state), AlreadyReported);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("is in use by another report run"), std::string::npos) << Errors()[0];
  std::ifstream kept(office.Path("VCAB1201.SRT"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "another run's file");
}

// Work files of runs that were killed go at the next run, whatever their
// date; one a running report holds stays, and so does every file of the
// user's, whatever its extension and age.
TEST_F(WorkFilesTest, TheNextRunRemovesTheWorkFilesNoRunHolds) {
  SourceOffice office(ReportFamily::Cases);
  const int fees = office.AddField("F12", 1);
  office.Sort(fees, 1, 'O');
  const std::string killed = office.Path("VCDEAD01.SRT");
  const std::string killedIndex = office.Path("VDDEAD01.IDX");
  const std::string running = office.Path("VCLIVE01.SRT");
  // The files are dated an hour back so that age plays no part in what is removed.
  const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const std::string& path : {killed, killedIndex, running}) {
    ASSERT_TRUE(testing_support::LeaveWorkFileOfAGoneRun(path)) << path;
    fs::last_write_time(path, anHourAgo);
  }
  // Files the test writes itself, with sort and index extensions, must all survive the clean-up.
  const std::vector<std::string> users = {"deposition.srt", "work1.srt", "notes.idx", "VCAB12.SR2"};
  for (const std::string& name : users) {
    std::ofstream(office.Path(name)) << "the user's own";
    fs::last_write_time(office.Path(name), anHourAgo);
  }
  // The holder keeps VCLIVE01.SRT in use for the whole call, which is why it stays while the two
  // killed files go.
  testing_support::InUseHolder otherRun(running);
  ASSERT_TRUE(otherRun.holding());
  CreateWorkFiles(*office.state);
  EXPECT_TRUE(Errors().empty()) << ui.lastText();
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_FALSE(fs::exists(killedIndex));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(office.state->Work.SortFileName));
  for (const std::string& name : users) EXPECT_TRUE(fs::exists(office.Path(name))) << name;
}

// The manager's clean-up of old work files skips files a run holds: from
// their making, and until the run has closed them and ended.
TEST_F(WorkFilesTest, TheRunMarksEachWorkFileInUse) {
  SourceOffice office(ReportFamily::Cases);
  const int fees = office.AddField("F12", 1);
  office.state->Setup.SubtotalOnly = true;
  office.Sort(fees, 1, 'O');
  CreateWorkFiles(*office.state);
  const WorkFileState& work = office.state->Work;
  // Subtotal-only with 'O' gives a second pass, so a second sort file name exists to check.
  ASSERT_FALSE(work.SecondSortFileName.empty());
  EXPECT_TRUE(platform::paths::isInUse(work.SortFileName));
  EXPECT_TRUE(platform::paths::isInUse(work.SecondSortFileName));
  // What the end of the process does: the files closed, the run's holds gone.
  for (int slot : {kSortWorkSlot, kSecondSortSlot}) office.state->Files.BtrCloseFile(slot);
  // Closing the files does not release the in-use mark; only clearing Work.InUse does.
  EXPECT_TRUE(platform::paths::isInUse(work.SortFileName)) << "the run holds it to its end";
  office.state->Work.InUse.clear();
  EXPECT_FALSE(platform::paths::isInUse(work.SortFileName));
}

// Five case records are written with a packed budget, then sorted by budget and suffix.
TEST_F(WorkFilesTest, LargestAmountsComeFirstAndEqualKeysKeepTheirOrder) {
  SourceOffice office(ReportFamily::Cases);
  office.Write("YCase.qf", {
                               [](auto& r) { r.Text("ClientCode", "100").RightText("CaseSuffix", "1").Packed("FeeBudget", 100); },
                               [](auto& r) { r.Text("ClientCode", "100").RightText("CaseSuffix", "2").Packed("FeeBudget", 5000000); },
                               [](auto& r) { r.Text("ClientCode", "200").RightText("CaseSuffix", "1").Packed("FeeBudget", 100); },
                               [](auto& r) { r.Text("ClientCode", "200").RightText("CaseSuffix", "2").Packed("FeeBudget", 99900); },
                               [](auto& r) { r.Text("ClientCode", "300").RightText("CaseSuffix", "1").Packed("FeeBudget", 0); },
                           });
  const int budget = office.AddField("B22", 1);
  const int suffix = office.AddField("B01", 2);
  office.Sort(budget, 1);
  office.Sort(suffix, 2);
  RunState& s = *office.state;
  // The sources must be opened first: the case file read through structure 2 below comes from
  // here.
  OpenFieldSources(s);
  CreateWorkFiles(s);
  ASSERT_TRUE(s.Work.SortToWorkFile);
  auto cases = s.Files.Structure(2);
  auto record = s.Files.Structure(kSortWorkSlot);
  std::vector<std::string> inserted;
  for (cases->GetFirst(s.Files); !cases->GetEof(); cases->GetNext(s.Files)) {
    // Every case field is run for each record before packing, and each must pass for all five
    // records to be inserted.
    for (int i = 1; i <= s.Sources.CaseFieldCount(); ++i) ASSERT_TRUE(CaseFieldPasses(s, i));
    // Packs the field values into the work buffer; the packed copy is kept to compare with what
    // reads back.
    record->PackFields();
    s.Files.BtrInsertText(kSortWorkSlot, record->GetBuffer());
    inserted.push_back(record->GetBuffer());
  }
  ASSERT_EQ(inserted.size(), 5u);
  EXPECT_EQ(inserted[0].substr(0, 12), " 99999999899");  // 99999999999 minus 100 cents
  // Key: the budget column and the suffix. Equal keys (clients 100 and 200,
  // both 1.00 on suffix 1) come back in the order they were written.
  const std::vector<std::string> read = Records(s, kSortWorkSlot);
  // Traced: 5000000 and 99900 come first; the two 100s on suffix 1 (clients 100 and 200) keep
  // their write order; 0 is last.
  EXPECT_EQ(read, (std::vector<std::string>{inserted[1], inserted[3], inserted[0], inserted[2], inserted[4]}));
  // 19 is the 12-byte budget column plus 7 bytes for the suffix.
  EXPECT_EQ(s.Work.Layout.KeyLength, 19);
}

// A docket run on key 2 with no attorney name makes the index but no sort file.
TEST_F(WorkFilesTest, DocketIndexHoldsEachJoinedEntryOnce) {
  SourceOffice office(ReportFamily::DocketCalendar);
  office.AddField("F01");
  office.state->Sources.CalendarKeyNumber = 2;
  CreateWorkFiles(*office.state);
  RunState& s = *office.state;
  EXPECT_FALSE(s.Work.SortToWorkFile);
  ASSERT_TRUE(s.Work.CreateDocketIndex);
  ASSERT_TRUE(s.Files.BtrIsOpen(kDocketIndexSlot));
  EXPECT_EQ(s.Work.DocketIndexFileName, office.Path("VCAB1201.IDX"));
  auto index = s.Files.Structure(kDocketIndexSlot);
  ASSERT_TRUE(index && index->GetField(0));
  EXPECT_EQ(index->GetField(0)->Name, "KeyOnly");
  // The index holds key-only 8-byte records; a key that is already there is found by BtrKeyExists,
  // and inserting it again aborts silently.
  EXPECT_EQ(s.Files.Slot(kDocketIndexSlot).Engine->recordLength(), 8);
  EXPECT_FALSE(s.Files.BtrKeyExists(kDocketIndexSlot, "00000001"));
  s.Files.BtrInsertText(kDocketIndexSlot, "00000001");
  EXPECT_TRUE(s.Files.BtrKeyExists(kDocketIndexSlot, "00000001"));
  EXPECT_FALSE(s.Files.BtrKeyExists(kDocketIndexSlot, "00000002"));
  EXPECT_THROW(s.Files.BtrInsertText(kDocketIndexSlot, "00000001"), platform::ui::SilentAbort);
}

TEST_F(WorkFilesTest, NamesLeavingTheDataFolderAreRefusedBeforeAnythingIsDeleted) {
  SourceOffice office(ReportFamily::Cases);
  fs::create_directory(office.Path("data"));
  office.state->Program.DataFolder = office.Path("data");
  // Puts "../out" where the run's name is read from the run line, which gives a sort file name of
  // ../out01.SRT outside the data folder.
  office.state->Line.RunLine = std::string(138, ' ') + "../out";
  std::ofstream(office.Path("out01.SRT")) << "not the run's";
  office.Sort(office.AddField("A07"), 1);
  EXPECT_THROW(CreateWorkFiles(*office.state), AlreadyReported);
  // The file of that name in the parent folder survives, because the name is refused before any
  // deletion.
  EXPECT_TRUE(fs::exists(office.Path("out01.SRT")));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].rfind("An error was encountered while trying to create the sort file ../out01.SRT.\r\r", 0), 0u)
      << Errors()[0];
  EXPECT_NE(Errors()[0].find("\r\rYour report cannot be processed at this time.\r\rPlease contact WFD, Inc. for "
                             "assistance."),
            std::string::npos);
}

// Each block uses its own office and clears the ui at the end, so every block sees exactly one
// error.
TEST_F(WorkFilesTest, FailureMessages) {
  {
    // The sort file cannot be created: the data folder is missing.
    SourceOffice office(ReportFamily::Cases);
    office.state->Program.DataFolder = office.Path("missing");
    office.Sort(office.AddField("A07"), 1);
    EXPECT_THROW(CreateWorkFiles(*office.state), AlreadyReported);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].rfind("Unable to create outputfile.\r\r", 0), 0u) << Errors()[0];
    EXPECT_NE(Errors()[0].find("\r\rPlease contact WFD, Inc. for assistance."), std::string::npos);
    ui.clear();
  }
  {
    SourceOffice office(ReportFamily::DocketCalendar);
    office.state->Program.DataFolder = office.Path("missing");
    office.AddField("F01");
    EXPECT_THROW(CreateWorkFiles(*office.state), AlreadyReported);
    ASSERT_EQ(Errors().size(), 1u);
    // For the docket index the message names the full path of the index file.
    EXPECT_EQ(Errors()[0].rfind("Unable to create outputfile " + office.Path("missing") + "/VCAB1201.IDX.\r\r", 0),
              0u)
        << Errors()[0];
    ui.clear();
  }
  {
    // A sort slot naming no field.
    SourceOffice office(ReportFamily::Cases);
    office.AddField("A07");
    // The slot names field 7 of code "city", which no field matches; the plan's out_of_range
    // becomes this reported message, and no sort file is left behind.
    office.state->Setup.SortSlots.at(0) = SortSlot{"city", 40, 7, ' '};
    office.state->Setup.SortFieldCount = 1;
    EXPECT_THROW(CreateWorkFiles(*office.state), AlreadyReported);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Unable to determine output file structure in preparation for processing your report."
                           "\r\rPlease contact WFD, Inc. for assistance.");
    EXPECT_FALSE(fs::exists(office.Path("VCAB1201.SRT")));
    ui.clear();
  }
  {
    // An earlier file that cannot be deleted (a folder of that name).
    SourceOffice office(ReportFamily::Cases);
    // A folder with files inside cannot be removed the way a stale work file is, so replacing the
    // earlier file fails.
    fs::create_directories(office.Path("VCAB1201.SRT/inside"));
    office.Sort(office.AddField("A07"), 1);
    EXPECT_THROW(CreateWorkFiles(*office.state), AlreadyReported);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].rfind("An error was encountered while trying to create the sort file " +
                                    office.Path("VCAB1201.SRT") + ".\r\r",
                                0),
              0u)
        << Errors()[0];
  }
}

}  // namespace
}  // namespace kestrun::setup
