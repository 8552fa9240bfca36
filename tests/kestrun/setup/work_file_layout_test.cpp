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
  // Becomes the gtest instance name through the generator at the end of the instantiation, so each
  // one must be unique and hold only letters, digits or underscores.
  const char* name;
  ReportFamily family;
  // Runs on a freshly built office before planning; it adds the fields and sort slots that the
  // decision is read from.
  std::function<void(SourceOffice&)> build;
  // The expected value of SortToWorkFile: false means the run prints directly in read order.
  bool sorted;
};

// Value-parameterized fixture; each DecisionCase yields one instance of FollowsTheReadOrder.
class PrintDecision : public ::testing::TestWithParam<DecisionCase> {};

// Only SortToWorkFile is checked here; the layout of the record is covered by the SortRecord tests
// below.
TEST_P(PrintDecision, FollowsTheReadOrder) {
  const DecisionCase& c = GetParam();
  SourceOffice office(c.family);
  // Must run before PlanWorkFiles, which reads the state as it stands at the call.
  c.build(office);
  EXPECT_EQ(PlanWorkFiles(*office.state).SortToWorkFile, c.sorted);
}

// Lets the docket cases show that the same sort fields can print directly on one calendar key and
// need the work file on another.
void calendarKey(SourceOffice& o, int key) { o.state->Sources.CalendarKeyNumber = key; }

INSTANTIATE_TEST_SUITE_P(
    Families, PrintDecision,
    ::testing::Values(
        DecisionCase{"CasesSortedByLastName", ReportFamily::Cases,
                     [](SourceOffice& o) { o.Sort(o.AddField("A03"), 1); }, false},
        DecisionCase{"CasesWithSubtotalOption", ReportFamily::Cases,
                     [](SourceOffice& o) { o.Sort(o.AddField("A03"), 1, 'S'); }, true},
        DecisionCase{"CasesUnsorted", ReportFamily::Cases, [](SourceOffice& o) { o.AddField("A01"); }, false},
        DecisionCase{"CasesByClientThenCase", ReportFamily::Cases,
                     [](SourceOffice& o) {
                       // A01 sorted first and B01 (column 2) second prints directly; the same two
                       // fields in the reverse order, in the next case, need the work file.
                       o.Sort(o.AddField("A01"), 1);
                       o.Sort(o.AddField("B01", 2), 2);
                     },
                     false},
        DecisionCase{"CasesByCaseThenClient", ReportFamily::Cases,
                     [](SourceOffice& o) {
                       o.Sort(o.AddField("B01"), 1);
                       o.Sort(o.AddField("A01", 2), 2);
                     },
                     true},
        DecisionCase{"CasesSortedByCity", ReportFamily::Cases, [](SourceOffice& o) { o.Sort(o.AddField("A07"), 1); },
                     true},
        DecisionCase{"CasesWithFinancialRanges", ReportFamily::Cases,
                     [](SourceOffice& o) {
                       // A01 alone prints directly (see CasesUnsorted); setting HasFinancialRanges
                       // is the only difference here, and it turns the run into a sorted one.
                       o.AddField("A01");
                       o.state->Setup.HasFinancialRanges = true;
                     },
                     true},
        DecisionCase{"CasesWithCoordinatingAttorneys", ReportFamily::Cases,
                     [](SourceOffice& o) {
                       // Same shape as the financial-ranges case: one unsorted field, and the
                       // coordinating-attorney breakdown alone forces the work file.
                       o.AddField("A01");
                       o.state->Setup.CoordAttyBreakdown = true;
                     },
                     true},
        DecisionCase{"FeesAndCostsAlwaysSorted", ReportFamily::Transactions,
                     [](SourceOffice& o) {
                       // With ReportSubtype 0 a transactions run sorts even with no sort slot;
                       // FeesUnsorted, which leaves the subtype as SourceOffice sets it, prints
                       // directly.
                       o.state->Comm.ReportSubtype = 0;
                       o.AddField("F01");
                     },
                     true},
        DecisionCase{"FeesUnsorted", ReportFamily::Transactions, [](SourceOffice& o) { o.AddField("F01"); }, false},
        DecisionCase{"FeesSortedByClient", ReportFamily::Transactions,
                     [](SourceOffice& o) { o.Sort(o.AddField("A01"), 1); }, true},
        DecisionCase{"AllocationAlwaysSorted", ReportFamily::RevenueAllocation,
                     [](SourceOffice& o) { o.AddField("F20"); }, true},
        DecisionCase{"DocketUnsorted", ReportFamily::DocketCalendar, [](SourceOffice& o) { o.AddField("F01"); }, false},
        DecisionCase{"DocketClientCaseOnKey2", ReportFamily::DocketCalendar,
                     [](SourceOffice& o) {
                       // On key 2, F03 then F04 prints directly, while F04 alone on the same key
                       // (next case) needs the work file.
                       calendarKey(o, 2);
                       o.Sort(o.AddField("F03"), 1);
                       o.Sort(o.AddField("F04", 2), 2);
                     },
                     false},
        DecisionCase{"DocketCaseAloneOnKey2", ReportFamily::DocketCalendar,
                     [](SourceOffice& o) {
                       calendarKey(o, 2);
                       o.Sort(o.AddField("F04"), 1);
                     },
                     true},
        DecisionCase{"DocketAttorneyDateOnKey4", ReportFamily::DocketCalendar,
                     [](SourceOffice& o) {
                       // On key 4, F20 then F01 prints directly.
                       calendarKey(o, 4);
                       o.Sort(o.AddField("F20"), 1);
                       o.Sort(o.AddField("F01", 2), 2);
                     },
                     false},
        DecisionCase{"DocketDateOnKey2", ReportFamily::DocketCalendar,
                     [](SourceOffice& o) {
                       // Sorting by F01 alone on key 2 does not print directly.
                       calendarKey(o, 2);
                       o.Sort(o.AddField("F01"), 1);
                     },
                     true},
        DecisionCase{"DocketSortedByTime", ReportFamily::DocketCalendar,
                     [](SourceOffice& o) {
                       // On key 1, F01 then F02 still needs the work file.
                       calendarKey(o, 1);
                       o.Sort(o.AddField("F01"), 1);
                       o.Sort(o.AddField("F02", 2), 2);
                     },
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

// Traces the rows: without F21 the index is made on key 2; with F21 it is not made on keys 1 and
// 2, and it is made on keys 3 and 4.
TEST(DocketIndex, WithoutTheAttorneyNameOrOnTheAttorneyKeys) {
  struct Row {
    bool attorneyName;
    int key;
    bool index;
  };
  for (const Row& row : {Row{false, 2, true}, Row{true, 2, false}, Row{true, 1, false}, Row{true, 3, true},
                         Row{true, 4, true}}) {
    SourceOffice office(ReportFamily::DocketCalendar);
    office.AddField("F01");
    // F21 goes in column 2 only for rows that ask for the attorney name.
    if (row.attorneyName) office.AddField("F21", 2);
    office.state->Sources.CalendarKeyNumber = row.key;
    // All rows run in one test, so the row's values are streamed to name the one that fails.
    EXPECT_EQ(PlanWorkFiles(*office.state).CreateDocketIndex, row.index) << row.attorneyName << " " << row.key;
  }
}

// --- The sort record -----------------------------------------------------------------------------

std::vector<int> tagsOf(const WorkFileLayout& layout) {
  // Collects the tags in layout order so that a test compares the whole column sequence at once.
  std::vector<int> tags;
  for (const WorkColumn& column : layout.Columns) tags.push_back(column.Tag);
  return tags;
}

// Sort columns come first in slot order, then the printed fields that are not sorted. Positions
// are 1-based and end to end: name (40) at 1, city (30) at 41, code (7) at 71. The key covers the
// two sort columns, 40 + 30 = 70, and the record is 70 + 7 = 77.
TEST(SortRecord, SortColumnsThenPrintedFieldsWithPositions) {
  SourceOffice office(ReportFamily::Cases);
  const int city = office.AddField("A07", 3);       // width 30
  const int code = office.AddField("A01", 1);       // width 7
  const int name = office.AddField("A03", 2);       // width 40
  office.AddField("A99", 0);                        // range only: no column
  // The 'S' option on slot 1 is what makes this run use the work file (see
  // CasesWithSubtotalOption).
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
  // With no subtotal-only amount sort there is no group total, so the total sort width stays 0 and
  // no second pass is planned.
  EXPECT_EQ(plan.Layout.TotalSortWidth, 0);
  EXPECT_FALSE(plan.SecondPass);
}

// Subtotal-only with option 'O' on an amount field: the record leads with a group-total
// placeholder that the second pass fills, and the sort is on that total.
TEST(SortRecord, SubtotalOnlyOnAnAmountSortsOnTheGroupTotal) {
  SourceOffice office(ReportFamily::Cases);
  const int fees = office.AddField("F12", 2);   // width 15
  const int client = office.AddField("A01", 1);
  office.state->Setup.SubtotalOnly = true;
  office.state->Setup.CountColumn = true;
  office.Sort(fees, 1, 'O');
  const WorkFilePlan plan = PlanWorkFiles(*office.state);
  ASSERT_TRUE(plan.SortToWorkFile);
  EXPECT_TRUE(plan.SecondPass);
  // Equals the width of F12, the amount that is totalled.
  EXPECT_EQ(plan.Layout.TotalSortWidth, 15);
  // Placeholder (blank until the second pass), the field's own value, the
  // printed client code, the record count.
  EXPECT_EQ(tagsOf(plan.Layout), (std::vector<int>{kTagGroupTotal, fees, client, kTagRecordCount}));
  EXPECT_EQ(plan.Layout.Columns[0].Kind, WorkColumnKind::SortPlaceholder);
  EXPECT_EQ(plan.Layout.Columns[1].Kind, WorkColumnKind::TotalSortValue);
  // CountColumn adds a trailing record-count column. The record-length check below makes its width
  // 9.
  EXPECT_EQ(plan.Layout.Columns[3].Width, kRecordCountWidth);
  // The key is 15 + 15 and ends before the client code and the count.
  EXPECT_EQ(plan.Layout.KeyLength, 30);  // placeholder and value
  EXPECT_EQ(plan.Layout.RecordLength, 15 + 15 + 7 + 9);
}

// A calculated field in slot 1 gets a placeholder of kCalcSortWidth in the key and its own 12-byte
// value at the end of the record. The key is 27 = 20 + 7, which makes kCalcSortWidth 20, and the
// record is 20 + 7 + 12 = 39.
TEST(SortRecord, CalculatedSortFieldGetsAPlaceholderAndItsValue) {
  SourceOffice office(ReportFamily::Cases);
  const int client = office.AddField("A01", 1);
  TCalcFld calc;
  calc.Width = 12;
  calc.Column = 3;
  office.state->Calc.Fields.push_back(calc);
  ReportSetup& setup = office.state->Setup;
  // Slot 1 is written directly because Sort takes a field index and the calculated field has none,
  // so SortFieldCount is set by hand to match.
  setup.SortSlots.at(0) = SortSlot{"z", 1, 0, ' '};
  setup.SortFieldCount = 1;
  office.Sort(client, 2);
  const WorkFilePlan plan = PlanWorkFiles(*office.state);
  EXPECT_TRUE(plan.SecondPass);
  // The calculated tag appears twice: once as the placeholder at the front and once as the value
  // after the printed fields.
  EXPECT_EQ(tagsOf(plan.Layout), (std::vector<int>{kTagCalcBase + 1, client, kTagCalcBase + 1}));
  EXPECT_EQ(plan.Layout.Columns[0].Width, kCalcSortWidth);
  EXPECT_EQ(plan.Layout.Columns[2].Width, 12);
  // The key covers the placeholder and the client; the value lies outside.
  EXPECT_EQ(plan.Layout.KeyLength, 27);
  EXPECT_EQ(plan.Layout.RecordLength, 39);
}

TEST(SortRecord, KeyLengthFollowsThePlaceholderWidth) {
  // A later amount sort slot takes a placeholder as wide as the group total
  // of slot 1, and the key covers exactly those bytes. Its own value follows
  // the first slot's, outside the key.
  SourceOffice office(ReportFamily::Cases);
  // Both are amounts: F12 is in slot 1 with 'O', and F11 is in slot 2.
  const int fees = office.AddField("F12", 1);   // 15
  const int hours = office.AddField("F11", 2);  // 13 by the catalogue
  office.state->Setup.SubtotalOnly = true;
  office.Sort(fees, 1, 'O');
  office.Sort(hours, 2);
  const WorkFilePlan plan = PlanWorkFiles(*office.state);
  // The second placeholder is 15 wide, like slot 1's group total, not 13 like F11.
  EXPECT_EQ(tagsOf(plan.Layout), (std::vector<int>{kTagGroupTotal, kTagGroupTotal, fees, hours}));
  EXPECT_EQ(plan.Layout.Columns[1].Width, 15);
  EXPECT_EQ(plan.Layout.Columns[3].Width, 13);
  // Traced: two placeholders of 15 plus the 15-byte fees value make 45, so the key ends where the
  // 13-byte hours value starts; the record is 45 + 13 = 58.
  EXPECT_EQ(plan.Layout.KeyLength, 45);
  EXPECT_EQ(plan.Layout.RecordLength, 58);
}

TEST(SortRecord, EverySortedAmountKeepsAColumnOfItsOwn) {
  // Sort slots whose sort column is only a placeholder must still carry
  // their value, or the column prints blank and adds nothing to its totals.
  struct Row {
    const char* name;
    bool calculatedFirst;            // a calculated field in slot 1
    std::vector<const char*> sorted; // amount or text sort fields after it
    bool subtotalOnly;
  };
  for (const Row& row : {Row{"two amounts, subtotal only", false, {"F12", "F22"}, true},
                         Row{"three amounts, subtotal only", false, {"F12", "F22", "X21"}, true},
                         Row{"calculated then amount", true, {"F12"}, false},
                         Row{"calculated, text, amount", true, {"A01", "F22"}, false}}) {
    SourceOffice office(ReportFamily::Cases);
    ReportSetup& setup = office.state->Setup;
    // Only the rows without a calculated field set SubtotalOnly; the calculated rows get their
    // second pass from slot 1 instead.
    setup.SubtotalOnly = row.subtotalOnly;
    int order = 1;
    if (row.calculatedFirst) {
      TCalcFld calc;
      calc.Width = 12;
      calc.Column = 9;
      office.state->Calc.Fields.push_back(calc);
      // The same slot-1 calculated-field setup as in
      // CalculatedSortFieldGetsAPlaceholderAndItsValue; order then moves on so the listed fields
      // start in slot 2.
      setup.SortSlots.at(0) = SortSlot{"z", 1, 0, ' '};
      setup.SortFieldCount = 1;
      ++order;
    }
    std::vector<int> amounts;
    for (const char* code : row.sorted) {
      const int index = office.AddField(code, order);
      // 'O' goes only on slot 1, and only in the subtotal-only rows; every other slot is sorted
      // plainly.
      office.Sort(index, order, order == 1 && row.subtotalOnly ? 'O' : ' ');
      // Only amount-valued fields are checked for their own column; a text field such as A01 is
      // sorted but not collected.
      if (office.Field(index).ValueKind == kValueAmount) amounts.push_back(index);
      ++order;
    }
    const WorkFilePlan plan = PlanWorkFiles(*office.state);
    ASSERT_TRUE(plan.SecondPass) << row.name;
    for (int index : amounts) {
      // ColumnOfTag gives nullptr when no column carries the tag, so the ASSERT stops before the
      // pointer is used.
      const WorkColumn* column = plan.Layout.ColumnOfTag(index);
      ASSERT_NE(column, nullptr) << row.name << ": " << office.Field(index).Code;
      EXPECT_EQ(column->Width, office.Field(index).Width) << row.name;
    }
    // The columns still lie end to end, and the record holds them all.
    int position = 1;
    for (const WorkColumn& column : plan.Layout.Columns) {
      EXPECT_EQ(column.Position, position) << row.name;
      position += column.Width;
    }
    EXPECT_EQ(plan.Layout.RecordLength, position - 1) << row.name;
  }
}

// Five sort columns of 60 make 300 key bytes, over kMaxSortKeyLength, so the key is clamped. The
// record still holds all 300 bytes plus A01's 7, which gives 307.
TEST(SortRecord, KeyIsCutAt255AndTheRecordKeepsEveryColumn) {
  SourceOffice office(ReportFamily::Cases);
  int order = 1;
  for (const char* code : {"A04", "A05", "A06", "A07", "A08"}) {
    // The fourth AddField argument sets the width to 60, whatever the catalogue gives.
    office.Sort(office.AddField(code, order, 1, 60), order);
    ++order;
  }
  office.AddField("A01", 6);
  const WorkFilePlan plan = PlanWorkFiles(*office.state);
  EXPECT_EQ(plan.Layout.KeyLength, kMaxSortKeyLength);
  EXPECT_EQ(plan.Layout.RecordLength, 5 * 60 + 7);
}

// ReportSubtype 0 forces the work file with no sort slot, and the key is then 1 byte rather than
// 0.
TEST(SortRecord, UnsortedFeesAndCostsGetAOneByteKey) {
  SourceOffice office(ReportFamily::Transactions);
  office.state->Comm.ReportSubtype = 0;
  const int date = office.AddField("F01", 1);
  const WorkFilePlan plan = PlanWorkFiles(*office.state);
  ASSERT_TRUE(plan.SortToWorkFile);
  EXPECT_EQ(tagsOf(plan.Layout), (std::vector<int>{date}));
  EXPECT_EQ(plan.Layout.KeyLength, 1);
}

// A field in column 0 gets no work column, so the record has no columns and is padded up to
// kMinWorkRecordLength, while the key stays at 1 byte.
TEST(SortRecord, AnEmptyRecordIsFourBytes) {
  SourceOffice office(ReportFamily::Transactions);
  office.state->Comm.ReportSubtype = 0;
  office.AddField("F01", 0);
  const WorkFilePlan plan = PlanWorkFiles(*office.state);
  EXPECT_TRUE(plan.Layout.Columns.empty());
  EXPECT_EQ(plan.Layout.RecordLength, kMinWorkRecordLength);
  EXPECT_EQ(plan.Layout.KeyLength, 1);
}

TEST(SortRecord, AllocationKeyFieldsFollowTheSortColumns) {
  SourceOffice office(ReportFamily::RevenueAllocation);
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
  // Traced rows: a last slot of F04 gives 'G' and a last slot of F20 gives 'W'; F04 gives 'G' even
  // under a later A01 slot; A01 alone gives 'N'; with nothing sorted, F04 among the fields gives
  // 'G', F23 gives 'W' and A01 gives 'N'.
  for (const Row& row : {Row{{"F20", "F04"}, {}, 'G'}, Row{{"F04", "F20"}, {}, 'W'}, Row{{"A01", "F04"}, {}, 'G'},
                         Row{{"F04", "A01"}, {}, 'G'} /* the client slot is highest; F04 still groups */,
                         Row{{"A01"}, {}, 'N'}, Row{{}, {"F04", "F22"}, 'G'}, Row{{}, {"F23"}, 'W'},
                         Row{{}, {"A01"}, 'N'}}) {
    SourceOffice office(ReportFamily::RevenueAllocation);
    int order = 1;
    for (const char* code : row.sorted) {
      office.Sort(office.AddField(code, order), order);
      ++order;
    }
    // The unsorted fields take the columns after the sorted ones; the pre-increment skips one
    // column number, which the plan here does not depend on.
    for (const char* code : row.other) office.AddField(code, ++order);
    // The row is named only by its two list sizes, which is enough to tell the rows apart when one
    // fails.
    EXPECT_EQ(PlanWorkFiles(*office.state).AllocationGroupBy, row.group) << row.sorted.size() << row.other.size();
  }
}

// Code at 1 (4 wide), then name at 5 (36 wide), then the money columns from 41. Fees is 15 wide,
// so costs starts at 41 + 15 = 56.
TEST(SortRecord, CoordinatingAttorneyColumns) {
  SourceOffice office(ReportFamily::Cases);
  const int attorney = office.AddField("A12", 1);
  office.AddField("A23", 2);
  const int fees = office.AddField("F12", 3);
  const int costs = office.AddField("F22", 4);
  // The two fields marked Totalled are the ones that appear in Money.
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

TEST(SortRecord, CoordinatingAttorneySplitTakesSortedAmountsToo) {
  // Sorted amount columns are shared out like the others; the split must
  // know which of them hold the complement that sorts the largest first.
  SourceOffice office(ReportFamily::Cases);
  const int budget = office.AddField("B22", 1);  // 12
  const int fees = office.AddField("F12", 2);    // 15
  const int costs = office.AddField("B23", 3);   // 12, not sorted
  office.AddField("A12", 4);
  for (int index : {budget, fees, costs}) office.Field(index).Totalled = true;
  office.state->Setup.CoordAttyBreakdown = true;
  office.Sort(budget, 1);
  office.Sort(fees, 2);
  // No SubtotalOnly is set, so no second pass; the money columns start at position 1, ahead of the
  // attorney code.
  const WorkFilePlan plan = PlanWorkFiles(*office.state);
  ASSERT_FALSE(plan.SecondPass);
  const auto& money = plan.CoordAtty.Money;
  ASSERT_EQ(money.size(), 3u);
  // Traced: budget (12) at 1, fees (15) at 1 + 12 = 13, costs (12) at 13 + 15 = 28, and the code
  // follows at 28 + 12 = 40. Only the two sorted amounts are marked Complement.
  EXPECT_EQ(money[0].Position, 1);
  EXPECT_TRUE(money[0].Complement);
  EXPECT_EQ(money[1].Position, 13);
  EXPECT_TRUE(money[1].Complement);
  EXPECT_EQ(money[2].Position, 28);
  EXPECT_FALSE(money[2].Complement);
  EXPECT_EQ(plan.CoordAtty.Code.Position, 40);
}

// Each row sorts one field in slot 1 with 'O' under subtotal-only, and expects a second pass for
// X51 in cases and for F12, F41 and X21 in transactions, but none for A03, F20 or X01.
TEST(SortRecord, SecondPassOnAFinancialFirstSlot) {
  struct Row {
    ReportFamily family;
    const char* code;
    bool secondPass;
  };
  for (const Row& row : {Row{ReportFamily::Cases, "X51", true}, Row{ReportFamily::Cases, "A03", false},
                         Row{ReportFamily::Transactions, "F12", true}, Row{ReportFamily::Transactions, "F41", true},
                         Row{ReportFamily::Transactions, "F20", false}, Row{ReportFamily::Transactions, "X21", true},
                         Row{ReportFamily::Transactions, "X01", false}}) {
    SourceOffice office(row.family);
    office.state->Setup.SubtotalOnly = true;
    const int index = office.AddField(row.code);
    office.Field(index).ValueKind = kValueText;  // no group-total column: the code alone decides
    office.Sort(index, 1, 'O');
    // FamilyLetter puts the family into the failure message beside the code.
    EXPECT_EQ(PlanWorkFiles(*office.state).SecondPass, row.secondPass)
        << vexo::common::FamilyLetter(row.family) << row.code;
  }
}

// Slot 1 names field 30 of code "x", which no field matches, and the plan throws
// std::out_of_range; CreateWorkFiles turns the same case into a reported message (see
// FailureMessages).
TEST(SortRecord, ASortSlotWithoutAFieldIsRefused) {
  SourceOffice office(ReportFamily::Cases);
  office.AddField("A01");
  office.state->Setup.SortSlots.at(0) = SortSlot{"x", 30, 1, ' '};
  office.state->Setup.SortFieldCount = 1;
  EXPECT_THROW(PlanWorkFiles(*office.state), std::out_of_range);
}

}  // namespace
}  // namespace kestrun::setup
