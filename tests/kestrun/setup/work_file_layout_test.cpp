// The plan of the work files: when a run prints directly, which columns the
// sort record holds with their Tags, and the key over them.
#include "kestrun/setup/work_file_layout.h"

#include <gtest/gtest.h>

#include "tests/kestrun/setup/source_fixture.h"

namespace kestrun::setup {
namespace {

using testing::SourceOffice;

// --- Direct printing or the sort work file -----------------------------------------------------

struct DecisionCase {
  const char* name;
  char family;
  std::function<void(SourceOffice&)> build;
  bool sorted;
};

class PrintDecision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(PrintDecision, FollowsTheReadOrder) {
  const DecisionCase& c = GetParam();
  SourceOffice office(c.family);
  c.build(office);
  EXPECT_EQ(PlanWorkFiles(*office.state).SortToWorkFile, c.sorted);
}

void calendarKey(SourceOffice& o, int key) { o.state->Sources.CalendarKeyNumber = key; }

INSTANTIATE_TEST_SUITE_P(
    Families, PrintDecision,
    ::testing::Values(
        DecisionCase{"CasesSortedByLastName", 'C', [](SourceOffice& o) { o.Sort(o.AddField("A03"), 1); }, false},
        DecisionCase{"CasesWithSubtotalOption", 'C', [](SourceOffice& o) { o.Sort(o.AddField("A03"), 1, 'S'); }, true},
        DecisionCase{"CasesUnsorted", 'C', [](SourceOffice& o) { o.AddField("A01"); }, false},
        DecisionCase{"CasesByClientThenCase", 'C',
                     [](SourceOffice& o) {
                       o.Sort(o.AddField("A01"), 1);
                       o.Sort(o.AddField("B01", 2), 2);
                     },
                     false},
        DecisionCase{"CasesByCaseThenClient", 'C',
                     [](SourceOffice& o) {
                       o.Sort(o.AddField("B01"), 1);
                       o.Sort(o.AddField("A01", 2), 2);
                     },
                     true},
        DecisionCase{"CasesSortedByCity", 'C', [](SourceOffice& o) { o.Sort(o.AddField("A07"), 1); }, true},
        DecisionCase{"CasesWithFinancialRanges", 'C',
                     [](SourceOffice& o) {
                       o.AddField("A01");
                       o.state->Setup.HasFinancialRanges = true;
                     },
                     true},
        DecisionCase{"CasesWithCoordinatingAttorneys", 'C',
                     [](SourceOffice& o) {
                       o.AddField("A01");
                       o.state->Setup.CoordAttyBreakdown = true;
                     },
                     true},
        DecisionCase{"FeesAndCostsAlwaysSorted", 'T',
                     [](SourceOffice& o) {
                       o.state->Comm.ReportSubtype = 0;
                       o.AddField("F01");
                     },
                     true},
        DecisionCase{"FeesUnsorted", 'T', [](SourceOffice& o) { o.AddField("F01"); }, false},
        DecisionCase{"FeesSortedByClient", 'T', [](SourceOffice& o) { o.Sort(o.AddField("A01"), 1); }, true},
        DecisionCase{"AllocationAlwaysSorted", 'W', [](SourceOffice& o) { o.AddField("F20"); }, true},
        DecisionCase{"DocketUnsorted", 'D', [](SourceOffice& o) { o.AddField("F01"); }, false},
        DecisionCase{"DocketClientCaseOnKey2", 'D',
                     [](SourceOffice& o) {
                       calendarKey(o, 2);
                       o.Sort(o.AddField("F03"), 1);
                       o.Sort(o.AddField("F04", 2), 2);
                     },
                     false},
        DecisionCase{"DocketCaseAloneOnKey2", 'D',
                     [](SourceOffice& o) {
                       calendarKey(o, 2);
                       o.Sort(o.AddField("F04"), 1);
                     },
                     true},
        DecisionCase{"DocketAttorneyDateOnKey4", 'D',
                     [](SourceOffice& o) {
                       calendarKey(o, 4);
                       o.Sort(o.AddField("F20"), 1);
                       o.Sort(o.AddField("F01", 2), 2);
                     },
                     false},
        DecisionCase{"DocketDateOnKey2", 'D',
                     [](SourceOffice& o) {
                       calendarKey(o, 2);
                       o.Sort(o.AddField("F01"), 1);
                     },
                     true},
        DecisionCase{"DocketSortedByTime", 'D',
                     [](SourceOffice& o) {
                       calendarKey(o, 1);
                       o.Sort(o.AddField("F01"), 1);
                       o.Sort(o.AddField("F02", 2), 2);
                     },
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocketIndex, WithoutTheAttorneyNameOrOnTheAttorneyKeys) {
  struct Row {
    bool attorneyName;
    int key;
    bool index;
  };
  for (const Row& row : {Row{false, 2, true}, Row{true, 2, false}, Row{true, 1, false}, Row{true, 3, true},
                         Row{true, 4, true}}) {
    SourceOffice office('D');
    office.AddField("F01");
    if (row.attorneyName) office.AddField("F21", 2);
    office.state->Sources.CalendarKeyNumber = row.key;
    EXPECT_EQ(PlanWorkFiles(*office.state).CreateDocketIndex, row.index) << row.attorneyName << " " << row.key;
  }
}

// --- The sort record -----------------------------------------------------------------------------

std::vector<int> tagsOf(const WorkFileLayout& layout) {
  std::vector<int> tags;
  for (const WorkColumn& column : layout.Columns) tags.push_back(column.Tag);
  return tags;
}

TEST(SortRecord, SortColumnsThenPrintedFieldsWithPositions) {
  SourceOffice office('C');
  const int city = office.AddField("A07", 3);       // width 30
  const int code = office.AddField("A01", 1);       // width 7
  const int name = office.AddField("A03", 2);       // width 40
  office.AddField("A99", 0);                        // range only: no column
  office.Sort(name, 1, 'S');
  office.Sort(city, 2);
  const WorkFilePlan plan = PlanWorkFiles(*office.state);
  ASSERT_TRUE(plan.SortToWorkFile);
  EXPECT_EQ(tagsOf(plan.Layout), (std::vector<int>{name, city, code}));
  const auto& c = plan.Layout.Columns;
  EXPECT_EQ(c[0].Position, 1);
  EXPECT_EQ(c[1].Position, 41);
  EXPECT_EQ(c[2].Position, 71);
  EXPECT_EQ(plan.Layout.KeyLength, 70);
  EXPECT_EQ(plan.Layout.RecordLength, 77);
  EXPECT_EQ(plan.Layout.TotalSortWidth, 0);
  EXPECT_FALSE(plan.SecondPass);
}

TEST(SortRecord, SubtotalOnlyOnAnAmountSortsOnTheGroupTotal) {
  SourceOffice office('C');
  const int fees = office.AddField("F12", 2);   // width 15
  const int client = office.AddField("A01", 1);
  office.state->Setup.SubtotalOnly = true;
  office.state->Setup.CountColumn = true;
  office.Sort(fees, 1, 'O');
  const WorkFilePlan plan = PlanWorkFiles(*office.state);
  ASSERT_TRUE(plan.SortToWorkFile);
  EXPECT_TRUE(plan.SecondPass);
  EXPECT_EQ(plan.Layout.TotalSortWidth, 15);
  // Placeholder (blank until the second pass), the field's own value, the
  // printed client code, the record count.
  EXPECT_EQ(tagsOf(plan.Layout), (std::vector<int>{kTagGroupTotal, fees, client, kTagRecordCount}));
  EXPECT_EQ(plan.Layout.Columns[0].Kind, WorkColumnKind::SortPlaceholder);
  EXPECT_EQ(plan.Layout.Columns[1].Kind, WorkColumnKind::TotalSortValue);
  EXPECT_EQ(plan.Layout.Columns[3].Width, kRecordCountWidth);
  EXPECT_EQ(plan.Layout.KeyLength, 30);  // placeholder and value
  EXPECT_EQ(plan.Layout.RecordLength, 15 + 15 + 7 + 9);
}

TEST(SortRecord, CalculatedSortFieldGetsAPlaceholderAndItsValue) {
  SourceOffice office('C');
  const int client = office.AddField("A01", 1);
  TCalcFld calc;
  calc.Width = 12;
  calc.Column = 3;
  office.state->Calc.Fields.push_back(calc);
  ReportSetup& setup = office.state->Setup;
  setup.SortSlots.at(0) = SortSlot{"z", 1, 0, ' '};
  setup.SortFieldCount = 1;
  office.Sort(client, 2);
  const WorkFilePlan plan = PlanWorkFiles(*office.state);
  EXPECT_TRUE(plan.SecondPass);
  EXPECT_EQ(tagsOf(plan.Layout), (std::vector<int>{kTagCalcBase + 1, client, kTagCalcBase + 1}));
  EXPECT_EQ(plan.Layout.Columns[0].Width, kCalcSortWidth);
  EXPECT_EQ(plan.Layout.Columns[2].Width, 12);
  // The key covers the placeholder and the client; the value lies outside.
  EXPECT_EQ(plan.Layout.KeyLength, 27);
  EXPECT_EQ(plan.Layout.RecordLength, 39);
}

TEST(SortRecord, KeyLengthFollowsThePlaceholderWidth) {
  // A later amount sort slot takes a placeholder as wide as the group total
  // of slot 1, and the key covers exactly those bytes.
  SourceOffice office('C');
  const int fees = office.AddField("F12", 1);   // 15
  const int hours = office.AddField("F11", 2);  // 13 by the catalogue
  office.state->Setup.SubtotalOnly = true;
  office.Sort(fees, 1, 'O');
  office.Sort(hours, 2);
  const WorkFilePlan plan = PlanWorkFiles(*office.state);
  EXPECT_EQ(tagsOf(plan.Layout), (std::vector<int>{kTagGroupTotal, kTagGroupTotal, fees}));
  EXPECT_EQ(plan.Layout.Columns[1].Width, 15);
  EXPECT_EQ(plan.Layout.KeyLength, 45);
  EXPECT_EQ(plan.Layout.RecordLength, 45);
}

TEST(SortRecord, KeyIsCutAt255AndTheRecordKeepsEveryColumn) {
  SourceOffice office('C');
  int order = 1;
  for (const char* code : {"A04", "A05", "A06", "A07", "A08"}) {
    office.Sort(office.AddField(code, order, 1, 60), order);
    ++order;
  }
  office.AddField("A01", 6);
  const WorkFilePlan plan = PlanWorkFiles(*office.state);
  EXPECT_EQ(plan.Layout.KeyLength, kMaxSortKeyLength);
  EXPECT_EQ(plan.Layout.RecordLength, 5 * 60 + 7);
}

TEST(SortRecord, UnsortedFeesAndCostsGetAOneByteKey) {
  SourceOffice office('T');
  office.state->Comm.ReportSubtype = 0;
  const int date = office.AddField("F01", 1);
  const WorkFilePlan plan = PlanWorkFiles(*office.state);
  ASSERT_TRUE(plan.SortToWorkFile);
  EXPECT_EQ(tagsOf(plan.Layout), (std::vector<int>{date}));
  EXPECT_EQ(plan.Layout.KeyLength, 1);
}

TEST(SortRecord, AnEmptyRecordIsFourBytes) {
  SourceOffice office('T');
  office.state->Comm.ReportSubtype = 0;
  office.AddField("F01", 0);
  const WorkFilePlan plan = PlanWorkFiles(*office.state);
  EXPECT_TRUE(plan.Layout.Columns.empty());
  EXPECT_EQ(plan.Layout.RecordLength, kMinWorkRecordLength);
  EXPECT_EQ(plan.Layout.KeyLength, 1);
}

TEST(SortRecord, AllocationKeyFieldsFollowTheSortColumns) {
  SourceOffice office('W');
  ReportSetup& setup = office.state->Setup;
  const int worker = office.AddField("F20", 1, 1, 4);  // sorted
  const int group = office.AddField("F04", 2, 2, 2);  // column 2, line 2
  const int name = office.AddField("F21", 2, 1, 36);  // column 2, line 1
  const int fees = office.AddField("X01", 3);      // amount: not a key field
  setup.SubtotalOnly = true;
  office.Sort(worker, 1, 'O');
  const WorkFilePlan plan = PlanWorkFiles(*office.state);
  EXPECT_EQ(plan.AllocationGroupBy, 'W');
  EXPECT_EQ(plan.AllocationKeyFields, (std::vector<int>{name, group}));
  EXPECT_EQ(tagsOf(plan.Layout), (std::vector<int>{worker, name, group, fees}));
  EXPECT_EQ(plan.Layout.KeyLength, 4 + 36 + 2);
}

TEST(SortRecord, AllocationGroupingByTheHighestSlot) {
  struct Row {
    std::vector<const char*> sorted;
    std::vector<const char*> other;
    char group;
  };
  for (const Row& row : {Row{{"F20", "F04"}, {}, 'G'}, Row{{"F04", "F20"}, {}, 'W'}, Row{{"A01", "F04"}, {}, 'G'},
                         Row{{"F04", "A01"}, {}, 'G'} /* the client slot is highest; F04 still groups */,
                         Row{{"A01"}, {}, 'N'}, Row{{}, {"F04", "F22"}, 'G'}, Row{{}, {"F23"}, 'W'},
                         Row{{}, {"A01"}, 'N'}}) {
    SourceOffice office('W');
    int order = 1;
    for (const char* code : row.sorted) {
      office.Sort(office.AddField(code, order), order);
      ++order;
    }
    for (const char* code : row.other) office.AddField(code, ++order);
    EXPECT_EQ(PlanWorkFiles(*office.state).AllocationGroupBy, row.group) << row.sorted.size() << row.other.size();
  }
}

TEST(SortRecord, CoordinatingAttorneyColumns) {
  SourceOffice office('C');
  const int attorney = office.AddField("A12", 1);
  office.AddField("A23", 2);
  const int fees = office.AddField("F12", 3);
  const int costs = office.AddField("F22", 4);
  office.Field(fees).Totalled = true;
  office.Field(costs).Totalled = true;
  office.state->Setup.CoordAttyBreakdown = true;
  office.Sort(attorney, 1);
  const WorkFilePlan plan = PlanWorkFiles(*office.state);
  EXPECT_EQ(plan.CoordAtty.Code.Position, 1);
  EXPECT_EQ(plan.CoordAtty.Code.Width, 4);
  EXPECT_EQ(plan.CoordAtty.Name.Position, 5);
  EXPECT_EQ(plan.CoordAtty.Name.Width, 36);
  ASSERT_EQ(plan.CoordAtty.Money.size(), 2u);
  EXPECT_EQ(plan.CoordAtty.Money[0].Position, 41);
  EXPECT_EQ(plan.CoordAtty.Money[1].Position, 56);
}

// A budget sorted on is split too; its column holds the complement only in
// the first sort slot.
TEST(SortRecord, CoordinatingAttorneySplitTakesTheSortedBudget) {
  for (const int slot : {1, 2}) {
    SCOPED_TRACE(slot);
    SourceOffice office('C');
    const int client = office.AddField("A01", 1);
    office.AddField("A12", 2);
    const int budget = office.AddField("B22", 3);
    office.Field(budget).Totalled = true;
    office.state->Setup.CoordAttyBreakdown = true;
    office.Sort(budget, slot);
    office.Sort(client, slot == 1 ? 2 : 1);
    const WorkFilePlan plan = PlanWorkFiles(*office.state);
    ASSERT_EQ(plan.CoordAtty.Money.size(), 1u);
    const WorkColumn* column = plan.Layout.ColumnOfTag(budget);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(plan.CoordAtty.Money[0].Position, column->Position);
    EXPECT_EQ(plan.CoordAtty.Money[0].Complement, slot == 1);
  }
}

TEST(SortRecord, SecondPassOnAFinancialFirstSlot) {
  struct Row {
    char family;
    const char* code;
    bool secondPass;
  };
  for (const Row& row : {Row{'C', "X51", true}, Row{'C', "A03", false}, Row{'T', "F12", true}, Row{'T', "F41", true},
                         Row{'T', "F20", false}, Row{'T', "X21", true}, Row{'T', "X01", false}}) {
    SourceOffice office(row.family);
    office.state->Setup.SubtotalOnly = true;
    const int index = office.AddField(row.code);
    office.Field(index).ValueKind = kValueText;  // no group-total column: the code alone decides
    office.Sort(index, 1, 'O');
    EXPECT_EQ(PlanWorkFiles(*office.state).SecondPass, row.secondPass) << row.family << row.code;
  }
}

TEST(SortRecord, ASortSlotWithoutAFieldIsRefused) {
  SourceOffice office('C');
  office.AddField("A01");
  office.state->Setup.SortSlots.at(0) = SortSlot{"x", 30, 1, ' '};
  office.state->Setup.SortFieldCount = 1;
  EXPECT_THROW(PlanWorkFiles(*office.state), std::out_of_range);
}

}  // namespace
}  // namespace kestrun::setup
