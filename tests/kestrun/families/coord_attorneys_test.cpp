// The coordinating-attorney split: shares in whole cents that add up, and
// the split work records with each attorney's code, name and share.
#include "kestrun/families/coord_attorneys.h"

#include <gtest/gtest.h>

#include <numeric>

#include "common/qc_file_structure.h"
#include "kestrun/setup/data_sources.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/setup/source_fixture.h"

namespace kestrun::families {
namespace {

using setup::testing::SourceOffice;

// One split case: the amount in cents, each attorney's percentage in hundredths of a per cent
// (10000 is the whole), and the shares the split must give.
struct SplitCase {
  const char* Name;
  std::int64_t Cents;
  std::vector<std::int64_t> Percents;  // hundredths of a per cent
  std::vector<std::int64_t> Shares;
};

class SplitCentsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCentsTest, SharesAreWholeCentsThatAddUp) {
  const SplitCase& c = GetParam();
  const auto shares = SplitCents(c.Cents, c.Percents);
  EXPECT_EQ(shares, c.Shares) << c.Name;
  const std::int64_t percentSum = std::accumulate(c.Percents.begin(), c.Percents.end(), std::int64_t{0});
  // The total check runs only when the percentages make 10000. A partial split covers only part of
  // the amount: 50 % plus 40 % of 1001 gives 501 plus 400. An empty list sums to 0, so it skips
  // the check too.
  if (percentSum == 10000) {
    EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), std::int64_t{0}), c.Cents);
  }
}

// Ties in the fraction favour the earlier attorney: one cent at 50/50 gives {1, 0}. Negative
// amounts split the same way by size, so -10001 gives -5001 and -5000. The lambda names each
// instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Splits, SplitCentsTest,
    ::testing::Values(SplitCase{"exact", 10000, {5000, 3000, 2000}, {5000, 3000, 2000}},
                      // 33.33 % three times: the cent left goes to the first.
                      SplitCase{"thirds", 100, {3333, 3333, 3334}, {33, 33, 34}},
                      SplitCase{"equal_fractions_to_the_first", 100, {3333, 3333, 3333}, {34, 33, 33}},
                      SplitCase{"largest_fraction_wins", 1001, {5000, 4000}, {501, 400}},
                      SplitCase{"negative", -10001, {5000, 5000}, {-5001, -5000}},
                      SplitCase{"zero", 0, {6000, 4000}, {0, 0}},
                      SplitCase{"one_cent", 1, {5000, 5000}, {1, 0}},
                      SplitCase{"large", 99999999999LL, {5000, 5000}, {50000000000LL, 49999999999LL}},
                      SplitCase{"nobody", 500, {}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

class BreakdownTest : public ::testing::Test {
 protected:
  // Builds a sort work file, attaches a record structure to its slot, maps the breakdown's columns
  // and loads a table of attorneys for each client. The breakdown reads the client record from
  // that structure's buffer and writes its new records into the same file.
  BreakdownTest() {
    office.WriteSmallOffice();
    setup::RunState& s = *office.state;
    // A sort work record: attorney code (4), name (20), two money columns (12).
    const std::string name = office.Path("VCAB1201.SRT");
    std::string error;
    const vexo::common::BtrKeySegment key{255, 1, 4, true, false, false};
    // Creation failures stream the error text into the assertion message.
    EXPECT_TRUE(s.Files.BtrCreateFile(name, kLength, {key}, false, error, 255, true)) << error;
    s.Files.BtrOpenFile(setup::kSortWorkSlot, name, 0);
    auto structure = std::make_shared<vexo::common::TQCFileStructure>();
    structure->FileNo = setup::kSortWorkSlot;
    structure->SetBufferLength(kLength);
    s.Files.SetStructure(setup::kSortWorkSlot, structure);
    // Positions are 1-based: code 1–4, name 5–24, money 25–36 and 37–48. That is 4 + 20 + 12 + 12
    // = 48, which is kLength.
    s.Work.CoordAtty.Code = {1, 4};
    s.Work.CoordAtty.Name = {5, 20};
    s.Work.CoordAtty.Money = {{25, 12}, {37, 12}};
    // Client 1001 splits 50/30/20. Client 1002 has an empty list, and 1003 has no entry at all.
    s.Setup.CoordinatingAttorneyTable = {
        {"1001   ", {{"JRS ", 5000}, {"AMK ", 3000}, {"ZZZ ", 2000}}},
        {"1002   ", {}},
    };
  }
  // Reads every record of the work file from first to end of file into buffers of kLength.
  std::vector<std::string> Records() {
    auto& files = office.state->Files;
    std::vector<std::string> records;
    std::string buffer(kLength, ' ');
    bool eof = false;
    files.BtrGetFirst(setup::kSortWorkSlot, buffer, eof, false);
    while (!eof) {
      records.push_back(buffer);
      files.BtrGetNext(setup::kSortWorkSlot, buffer, eof, false);
    }
    return records;
  }

  static constexpr int kLength = 48;
  SourceOffice office;
  LoopState loop;
  platform::ui::ScriptedUi ui;
  // Declared after ui, so it is built after ui and torn down before it. This keeps the scripted UI
  // installed for the fixture's whole life.
  platform::ui::ScopedUi scoped{ui};
};

// Every loop output hook does nothing, so the test checks the breakdown only through the records
// in the work file.
class NoOutput : public LoopOutput {
 public:
  void StartDirectRow() override {}
  std::string RowCell(int, int) override { return ""; }
  void PrintDirectRow() override {}
  void AddPercentBase(int, std::int64_t) override {}
  void FinishClientCaseReport(LoopState&) override {}
  void CloseTextOutput() override {}
};

TEST_F(BreakdownTest, EachAttorneyGetsARecordWithItsShareCodeAndName) {
  auto work = office.state->Files.Structure(setup::kSortWorkSlot);
  // Money column one holds 10001 (100.01). Split 50/30/20, that is 5000.5, 3000.3 and 2000.2.
  // Truncation leaves one cent, which goes to the largest fraction, 0.5, so JRS gets 5001.
  work->GetBuffer() = "CCA Original name       " + std::string(7, ' ') + "10001" + std::string(10, ' ') + "-3";
  NoOutput output;
  LoopRun run{*office.state, loop, output};
  ASSERT_TRUE(AddCoordinatingAttorneyBreakdown(run, "1001"));
  // One record is counted for each attorney written.
  EXPECT_EQ(loop.RecordsCounted, 3);
  auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  std::sort(records.begin(), records.end());
  EXPECT_EQ(records[0], "AMK Kent, Alice         " + std::string(8, ' ') + "3000" + std::string(10, ' ') + "-1");
  EXPECT_EQ(records[1], "JRS Smith, John         " + std::string(8, ' ') + "5001" + std::string(10, ' ') + "-1");
  // -0.03 split 50/30/20: the two cents the truncation left go to the largest
  // fractions (0.9 and 0.6 cents before 0.5).
  EXPECT_EQ(records[2], "ZZZ Name not found.     " + std::string(8, ' ') + "2000" + std::string(10, ' ') + "-1");
}

TEST_F(BreakdownTest, AllTwentyOneMoneyColumnsAreShared) {
  // A report can print 21 totalled columns: each of them is shared out, so
  // that every column still adds up to the client's amount.
  setup::RunState& s = *office.state;
  s.Work.CoordAtty.Money.clear();
  // Twenty-one one-character columns, at positions 25 to 45.
  for (int c = 0; c < 21; ++c) s.Work.CoordAtty.Money.push_back({25 + c, 1});
  auto work = s.Files.Structure(setup::kSortWorkSlot);
  // Each column holds 9. Split 50/30/20, that is 4.5, 2.7 and 1.8, truncated to 4, 2 and 1. The
  // two cents left go to the fractions 0.8 and 0.7, giving 4, 3 and 2.
  work->GetBuffer() = "CCA Original name       " + std::string(21, '9') + std::string(3, ' ');
  NoOutput output;
  LoopRun run{s, loop, output};
  ASSERT_TRUE(AddCoordinatingAttorneyBreakdown(run, "1001"));
  const auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  for (int c = 0; c < 21; ++c) {
    int sum = 0;
    // at() is 0-based, so index 24 + c is 1-based position 25 + c.
    for (const std::string& record : records) sum += record.at(static_cast<std::size_t>(24 + c)) - '0';
    EXPECT_EQ(sum, 9) << "column " << c + 1;
  }
}

TEST_F(BreakdownTest, ASortedAmountIsSharedAsItsComplement) {
  // 100.01 stored as 99999999999 minus 10001: each share is stored the same way.
  setup::RunState& s = *office.state;
  // The third member marks the column as complemented.
  s.Work.CoordAtty.Money = {{25, 12, true}};
  auto work = s.Files.Structure(setup::kSortWorkSlot);
  // 99999999999 minus 99999989998 is 10001. It splits into 5001, 3000 and 2000, and each share is
  // stored as 99999999999 minus that share.
  work->GetBuffer() = "CCA Original name       " + std::string(1, ' ') + "99999989998" + std::string(12, ' ');
  NoOutput output;
  LoopRun run{s, loop, output};
  ASSERT_TRUE(AddCoordinatingAttorneyBreakdown(run, "1001"));
  auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  std::sort(records.begin(), records.end());
  EXPECT_EQ(records[0].substr(24, 12), " 99999996999");  // AMK 30.00
  EXPECT_EQ(records[1].substr(24, 12), " 99999994998");  // JRS 50.01
  EXPECT_EQ(records[2].substr(24, 12), " 99999997999");  // ZZZ 20.00
}

TEST_F(BreakdownTest, AClientWithoutAttorneysKeepsItsRecord) {
  NoOutput output;
  LoopRun run{*office.state, loop, output};
  // An empty attorney list and a missing client both return false and write nothing.
  EXPECT_FALSE(AddCoordinatingAttorneyBreakdown(run, "1002"));
  EXPECT_FALSE(AddCoordinatingAttorneyBreakdown(run, "1003"));
  EXPECT_EQ(loop.RecordsCounted, 0);
  EXPECT_TRUE(Records().empty());
}

TEST_F(BreakdownTest, NamesAreCutOrPaddedToTheColumn) {
  // A width of 8 cuts "Smith, John" to "Smith, J".
  EXPECT_EQ(AttorneyBreakdownName(*office.state, "JRS", 8), "Smith, J");
  EXPECT_EQ(AttorneyBreakdownName(*office.state, "QQQ", 20), "Name not found.     ");
}

}  // namespace
}  // namespace kestrun::families
