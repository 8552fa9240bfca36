// The client and case loops on a small office, with an output that records
// what it is handed: the records printed directly or written into the sort
// work file, the start and upper bound of a positioned walk, the failure of
// a record, Exit, and the parts a report needs before its loop may run.
#include "kestrun/families/client_case_loops.h"

#include <gtest/gtest.h>

#include "common/qc_file_structure.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"
#include "kestrun/setup/work_file_layout.h"
#include "kestrun/setup/work_files.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/setup/source_fixture.h"

namespace kestrun::families {
namespace {

using setup::testing::SourceOffice;

// Records what the loops hand over.
class RecordingOutput : public LoopOutput {
 public:
  // The row-cell hook captures this output, so the output has to stay alive as long as the state
  // can call it. Prepare installs a new output, and with it a new hook.
  explicit RecordingOutput(setup::RunState& state) : m_state(state) {
    state.Sources.WriteRowCell = [this](int column, int line, const std::string& text) {
      m_row[{column, line}] = text;
    };
  }
  // The cells are cleared only on direct printing; a sorted run keeps them.
  void StartDirectRow() override {
    ++Starts;
    if (!m_state.Work.SortToWorkFile) m_row.clear();
  }
  // A cell that was never written reads as empty text.
  std::string RowCell(int column, int line) override {
    auto it = m_row.find({column, line});
    return it == m_row.end() ? std::string() : it->second;
  }
  // Throwing here stands for a failed record. The cells are joined in (column, line) order,
  // trimmed and separated by "|", for example "1001|7".
  void PrintDirectRow() override {
    if (FailPrinting) throw std::runtime_error("the printer is gone");
    std::string line;
    for (const auto& [cell, text] : m_row) line += (line.empty() ? "" : "|") + setup::Trimmed(text);
    Printed.push_back(line);
  }
  void AddPercentBase(int column, std::int64_t value) override { Bases[column] += value; }
  // Copies the loop's count, so tests can check it after the run.
  void FinishClientCaseReport(LoopState& loop) override {
    ++Finished;
    Counted = loop.RecordsCounted;
  }
  void CloseTextOutput() override { ++Closed; }

  std::vector<std::string> Printed;
  std::map<int, std::int64_t> Bases;
  int Starts = 0, Finished = 0, Closed = 0;
  std::int32_t Counted = -1;
  bool FailPrinting = false;

 private:
  setup::RunState& m_state;
  std::map<std::pair<int, int>, std::string> m_row;
};

class LoopTest : public ::testing::Test {
 protected:
  // Writes the small office: clients 1001, 1002 and 1003, and cases 1001/7, 1001/8 and 1002/1.
  LoopTest() { office.WriteSmallOffice(); }

  // Order matters here: field sources, then work files, then data sources. The output is created
  // last, and the assertion confirms that the work-file choice follows `sorted`.
  void Prepare(bool sorted) {
    setup::RunState& s = *office.state;
    if (sorted) s.Setup.AnySortOption = true;
    setup::OpenFieldSources(s);
    setup::CreateWorkFiles(s);
    setup::PrepareDataSources(s);
    ASSERT_EQ(s.Work.SortToWorkFile, sorted);
    output = std::make_unique<RecordingOutput>(s);
  }
  void RunCases(const FinancialHooks& hooks = {}) {
    LoopRun run{*office.state, loop, *output};
    RunCaseLoop(run, window, hooks);
  }
  void RunClients(const FinancialHooks& hooks = {}) {
    LoopRun run{*office.state, loop, *output};
    RunClientLoop(run, window, hooks);
  }
  // The sort work file's records, each as its text.
  std::vector<std::string> WorkRecords() {
    auto& files = office.state->Files;
    std::vector<std::string> records;
    std::string buffer(static_cast<std::size_t>(office.state->Work.Layout.RecordLength), ' ');
    bool eof = false;
    files.BtrSetIndex(setup::kSortWorkSlot, 0);
    files.BtrGetFirst(setup::kSortWorkSlot, buffer, eof, false);
    while (!eof) {
      records.push_back(buffer);
      files.BtrGetNext(setup::kSortWorkSlot, buffer, eof, false);
    }
    return records;
  }

  SourceOffice office;
  LoopState loop;
  std::unique_ptr<RecordingOutput> output;
  RunWindow window;
  platform::ui::ScriptedUi ui;
  // The scoped UI is declared after the scripted one, so it is built after it and torn down first.
  platform::ui::ScopedUi scoped{ui};
};

TEST_F(LoopTest, DirectCaseRunPrintsEachCaseAndFinishes) {
  office.AddField("A01", 1);
  office.AddField("B01", 2);
  Prepare(false);
  RunCases();
  // The cases are printed in case-key order, one row start each.
  EXPECT_EQ(output->Printed, (std::vector<std::string>{"1001|7", "1001|8", "1002|1"}));
  EXPECT_EQ(output->Starts, 3);
  EXPECT_EQ(output->Finished, 1);
  EXPECT_EQ(output->Counted, 3);
  EXPECT_EQ(output->Closed, 1);
  EXPECT_TRUE(loop.ByCase);
  EXPECT_TRUE(loop.NoFinancialColumns);
}

// An include range 1002–1002 positions on the 14-character key at byte 5 and turns on the upper
// bound.
TEST_F(LoopTest, ClientRangeStartsAtItsFromValueAndStopsAfterItsToValue) {
  const int client = office.AddField("A01", 1);
  office.AddField("B01", 2);
  office.Range(client, 'I', "1002", "1002");
  Prepare(false);
  CaseKeyText key;
  ASSERT_TRUE(PositionCaseFile(*office.state, key));
  EXPECT_TRUE(office.state->Sources.UpperBoundActive);
  EXPECT_EQ(key.KeyStart, 5);
  EXPECT_EQ(key.KeyLength, 14);
  RunCases();
  EXPECT_EQ(output->Printed, (std::vector<std::string>{"1002|1"}));
}

// The walk begins at "1001", and the range check still drops 1001.
TEST_F(LoopTest, AnExcludeRangeWithABlankStartBeginsAtItsToValue) {
  const int client = office.AddField("A01", 1);
  office.AddField("B01", 2);
  office.Range(client, 'E', "", "1001");
  Prepare(false);
  RunCases();
  // The range itself still drops the client it names.
  EXPECT_EQ(output->Printed, (std::vector<std::string>{"1002|1"}));
}

// A list of values gives no single start or bound, so the whole file is walked and only the filter
// picks 1002.
TEST_F(LoopTest, AValueListOnTheClientCodeGivesNoStart) {
  const int client = office.AddField("A01", 1);
  office.AddField("B01", 2);
  office.MultipleRange(client, 'I', {{"1002   ", "1002   "}});
  Prepare(false);
  CaseKeyText key;
  EXPECT_FALSE(PositionCaseFile(*office.state, key));
  EXPECT_FALSE(office.state->Sources.UpperBoundActive);
  RunCases();
  EXPECT_EQ(output->Printed, (std::vector<std::string>{"1002|1"}));
}

// The suffix range reads by key 2, and its bound pads "7" with Z's. The cases come out in suffix
// order, and 1001/8 falls past the bound.
TEST_F(LoopTest, SuffixRangeReadsTheSuffixKeyAndItsBoundIncludesLongerSuffixes) {
  office.AddField("A01", 1);
  const int suffix = office.AddField("B01", 2);
  office.Range(suffix, 'I', "      1", "      7");
  Prepare(false);
  CaseKeyText key;
  ASSERT_TRUE(PositionCaseFile(*office.state, key));
  EXPECT_EQ(office.state->Files.BtrGetIndex(setup::sources::kCaseSlot), 2);
  EXPECT_EQ(office.state->Sources.UpperBoundKey, "      7ZZZZZZZ");
  RunCases();
  EXPECT_EQ(output->Printed, (std::vector<std::string>{"1002|1", "1001|7"}));
}

// A sorted run prints nothing and writes one record per case, key first.
TEST_F(LoopTest, SortedCaseRunWritesOneWorkRecordPerCase) {
  office.AddField("A01", 1);
  office.AddField("B01", 2);
  office.AddField("B22", 3);
  Prepare(true);
  RunCases();
  EXPECT_TRUE(output->Printed.empty());
  EXPECT_EQ(output->Counted, 3);
  const auto records = WorkRecords();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].substr(0, 14), "1001         7");
  EXPECT_NE(records[0].find("123456"), std::string::npos);  // the fee budget in cents
}

TEST_F(LoopTest, ClientLoopPrintsEachClient) {
  office.AddField("A01", 1);
  office.AddField("A03", 2);
  Prepare(false);
  RunClients();
  EXPECT_EQ(output->Printed, (std::vector<std::string>{"1001|Baker", "1002|Mills", "1003|Nash"}));
  EXPECT_FALSE(loop.ByCase);
  EXPECT_EQ(output->Finished, 1);
}

// Fail reports RunFailed, after which Terminating ends the loop. The message names the file and
// the case suffix; the finisher is skipped, but the text output is still closed.
TEST_F(LoopTest, AFailedRecordIsReportedAndEndsTheRun) {
  office.AddField("A01", 1);
  office.AddField("B01", 2);
  Prepare(false);
  output->FailPrinting = true;
  bool failed = false;
  window.Fail = [&](RunFailure failure) { failed = failure == RunFailure::RunFailed; };
  window.Terminating = [&] { return failed; };
  RunCases();
  EXPECT_TRUE(failed);
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Plain);
  EXPECT_EQ(ui.shown()[0].text, "Failure reading YCASE.  x=2  the printer is gone\rcase sfx is       7");
  EXPECT_EQ(output->Finished, 0);
  EXPECT_EQ(output->Closed, 1);
}

// Terminating turns true after the second pump, so one client prints; the finisher is skipped, and
// the text output is closed.
TEST_F(LoopTest, ExitStopsTheClientLoopBeforeItsFinisher) {
  office.AddField("A01", 1);
  Prepare(false);
  int pumps = 0;
  window.Pump = [&] { ++pumps; };
  window.Terminating = [&] { return pumps >= 2; };
  RunClients();
  EXPECT_EQ(output->Printed.size(), 1u);
  EXPECT_EQ(output->Finished, 0);
  EXPECT_EQ(output->Closed, 1);
}

// The hook marks only case 1001/8 as active, so every other case is dropped. F12 makes the report
// one with financial columns.
TEST_F(LoopTest, WithExcludeZeroOnlyCasesWithActivityArePrinted) {
  office.AddField("A01", 1);
  office.AddField("B01", 2);
  office.AddField("F12", 3);
  office.state->Comm.ExcludeZero = true;
  Prepare(false);
  FinancialHooks hooks;
  hooks.SumFeeCostTrustColumns = [](LoopRun&, const std::string& client, const std::string& suffix, bool byCase,
                                    bool& nonZero) {
    EXPECT_TRUE(byCase);
    ColumnActivity activity;
    activity.Activity = setup::Trimmed(client) == "1001" && setup::Trimmed(suffix) == "8";
    nonZero = nonZero || activity.Activity;
    return activity;
  };
  RunCases(hooks);
  EXPECT_EQ(output->Printed, (std::vector<std::string>{"1001|8"}));
  EXPECT_FALSE(loop.NoFinancialColumns);
}

// With only a text column there is no amount to test, so ExcludeZero is cleared and all three
// clients print.
TEST_F(LoopTest, WithoutAmountsExcludeZeroIsSwitchedOff) {
  office.AddField("A01", 1);
  office.state->Comm.ExcludeZero = true;
  Prepare(false);
  RunClients();
  EXPECT_EQ(output->Printed.size(), 3u);
  EXPECT_FALSE(office.state->Comm.ExcludeZero);
}

// The per-cent base of a financial range column is the amount itself, read
// back from the work column in whichever form the layout stored it there:
// sorted amounts as their complement, except a budget past the first sort
// slot, and outside the second pass for any but a budget.
struct PercentBaseCase {
  const char* name;
  const char* code;
  int sortOrder;
  bool secondPass;
  bool storedAsComplement;
};

class PercentBaseTest : public LoopTest, public ::testing::WithParamInterface<PercentBaseCase> {};

// Field 5 feeds column 3 through financial range slot 0. The amount is stored as
// kDescendingAmountBase minus 12345 whenever the case expects the complement, and the assertion
// ties that choice to WorkColumnHoldsComplement; either way, the base must come back as 12345.
TEST_P(PercentBaseTest, AddsTheAmountWhateverFormItIsStoredIn) {
  const PercentBaseCase& c = GetParam();
  setup::RunState& s = *office.state;
  constexpr int kField = 5, kColumn = 3;
  constexpr std::int64_t kAmount = 12345;
  setup::TVEXODat& field = s.Setup.RunFields.at(kField);
  field.Code = c.code;
  field.ValueKind = setup::kValueAmount;
  field.SortOrder = c.sortOrder;
  field.WorkField = std::make_shared<vexo::common::TStringFieldInfo>();
  const std::int64_t stored = c.storedAsComplement ? setup::kDescendingAmountBase - kAmount : kAmount;
  field.WorkField->SetAsString(std::to_string(stored));
  ASSERT_EQ(setup::WorkColumnHoldsComplement(field, c.secondPass), c.storedAsComplement);
  s.Setup.HasFinancialRanges = true;
  s.Setup.FinancialRangeSlots.at(0) = setup::FinancialRangeSlot{kColumn, kField, 1};
  s.Work.SortToWorkFile = true;
  s.Work.SecondPass = c.secondPass;
  output = std::make_unique<RecordingOutput>(s);
  LoopRun run{s, loop, *output};
  AccumulatePercentBases(run);
  EXPECT_EQ(output->Bases[kColumn], kAmount);
}

// F12 is a complement when sorted, except in the second pass. A budget in the first sort slot is
// always a complement, and one in the second slot never is.
INSTANTIATE_TEST_SUITE_P(
    Loops, PercentBaseTest,
    ::testing::Values(PercentBaseCase{"Unsorted", "F12", 0, false, false},
                      PercentBaseCase{"SortedAmount", "F12", 1, false, true},
                      PercentBaseCase{"SortedAmountSecondPass", "F12", 1, true, false},
                      PercentBaseCase{"BudgetFirstSlot", "B22", 1, false, true},
                      PercentBaseCase{"BudgetFirstSlotSecondPass", "B22", 1, true, true},
                      PercentBaseCase{"BudgetSecondSlot", "B22", 2, false, false},
                      PercentBaseCase{"BudgetSecondSlotSecondPass", "B23", 2, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Bounds ---------------------------------------------------------------------------------------------

struct BoundCase {
  const char* Name;
  const char* Text;
  const char* Bound;
  bool Past;
};

class TextPastBoundTest : public ::testing::TestWithParam<BoundCase> {};

// The long name has trailing blanks beyond the 20-character limit and is not past it. The
// single-character suffixes are compared against the longer "7ZZZZZZZ" bound.
TEST_P(TextPastBoundTest, ComparesAsTheRangeTestFitsValues) {
  EXPECT_EQ(TextPastBound(GetParam().Text, GetParam().Bound), GetParam().Past) << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, TextPastBoundTest,
    ::testing::Values(BoundCase{"equal", "1002   ", "1002   ", false}, BoundCase{"above", "1003   ", "1002   ", true},
                      BoundCase{"below", "1001   ", "1002   ", false},
                      // A 40-character name against a 20-character range limit.
                      BoundCase{"long name equal to the limit", "Smith                                   ",
                                "Smith               ", false},
                      BoundCase{"suffix below its ZZZZZZZ bound", "      7", "      7ZZZZZZZ", false},
                      BoundCase{"suffix above", "      8", "      7ZZZZZZZ", true}),
    [](const auto& info) {
      // Test names may not contain spaces, so each one becomes an underscore.
      std::string name = info.param.Name;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace kestrun::families
