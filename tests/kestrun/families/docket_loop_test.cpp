// The docket calendar loop on small calendar files: joined entries taken
// once, attendees collected by join key and by count and tested as a group,
// the attorney columns, the calendar fields' values, the case and client
// tests, the end key, sorted runs, Exit and record failures.
#include "kestrun/families/docket_loop.h"

#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "tests/kestrun/families/docket_fixture.h"

namespace kestrun::families {
namespace {

using testing::DocketOffice;
using testing::Entry;

class DocketLoopTest : public ::testing::Test {
 protected:
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};
};

std::vector<Entry> Concat(std::initializer_list<std::vector<Entry>> parts) {
  std::vector<Entry> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Entry At(const std::string& prefix, vexo::common::Date date, const std::string& time = "0930") {
  Entry e;
  e.Prefix = prefix;
  e.Date = date;
  e.Time = time;
  return e;
}

Entry Single(const std::string& prefix, const std::string& atty, vexo::common::Date date,
             const std::string& time = "0930") {
  Entry e = At(prefix, date, time);
  e.Atty = atty;
  return e;
}

// --- Joined entries -------------------------------------------------------------------------------

TEST_F(DocketLoopTest, JoinedEntryReadByClientCaseAndAttorneyIsPrintedOnce) {
  DocketOffice o;
  Entry other = Single("00000002", "DDD", {2024, 5, 7});
  other.Case = "8";
  o.Calendar(Concat({DocketOffice::Join(At("00000001", {2024, 5, 6}), {"CCC", "AAA", "BBB"}), {other}}));
  o.office.Sort(o.Field("F03", 1), 1);
  o.office.Sort(o.Field("F04", 2), 2);
  o.office.Sort(o.Field("F20", 3, 4), 3);
  o.SetUp();
  ASSERT_EQ(o.state().Files.BtrGetIndex(14), 3);
  ASSERT_FALSE(o.state().Work.SortToWorkFile);
  ASSERT_TRUE(o.state().Files.BtrIsOpen(setup::kDocketIndexSlot));
  o.Run();
  // Its other two records are passed over; the attorney it is read under
  // (the first in key order) is its code.
  EXPECT_EQ(o.Column(3), (std::vector<std::string>{"AAA", "DDD"}));
  EXPECT_EQ(o.Column(2), (std::vector<std::string>{"      7", "      8"}));
  EXPECT_EQ(o.output.Finished, 1);
  EXPECT_EQ(o.output.CountAtFinish, 2);
  EXPECT_TRUE(o.output.BlankBeforeCount);
  EXPECT_TRUE(o.output.DirectPdfLeftClosed);  // a PDF printed directly is not opened
  EXPECT_EQ(o.output.Closed, 1);
  EXPECT_EQ(o.Progress.front(), "Client 1001, case 7");
  EXPECT_TRUE(ui.shown().empty());
}

TEST_F(DocketLoopTest, CodeColumnListsTheAttendeesOfAJoinReadByCount) {
  DocketOffice o;
  o.Calendar(Concat({DocketOffice::Join(At("00000001", {2024, 5, 6}), {"AAA", "BBB", "CCC", "DDD"}),
                     {Single("00000002", "BBB", {2024, 5, 6}, "1000")}}));
  o.office.Sort(o.Field("F01", 1), 1);
  o.Field("F20", 2, 14, 2);  // three codes a line, six slots
  o.SetUp();
  ASSERT_EQ(o.state().Sources.CalendarKeyStart, 19);
  EXPECT_EQ(o.state().Setup.AttendeeSlots, 6);
  o.Run();
  ASSERT_EQ(o.output.Printed.size(), 2u);
  EXPECT_EQ(testing::CellOf(o.output.Printed[0], 2, 1), "AAA  BBB  CCC ");
  EXPECT_EQ(testing::CellOf(o.output.Printed[0], 2, 2), "DDD           ");
  EXPECT_EQ(testing::CellOf(o.output.Printed[1], 2, 1), "BBB           ");
  EXPECT_EQ(o.output.CountAtFinish, 2);
}

TEST_F(DocketLoopTest, JoinCountBeyondItsRecordsTakesOnlyTheJoinsOwnRecords) {
  DocketOffice o;
  std::vector<Entry> join = DocketOffice::Join(At("00000001", {2024, 5, 6}), {"AAA", "BBB"});
  for (Entry& e : join) e.Count = "3";
  o.Calendar(Concat({join, {Single("00000002", "CCC", {2024, 5, 6}, "1000")}}));
  o.office.Sort(o.Field("F01", 1), 1);
  o.Field("F21", 2, 30);  // no index file: the join's records are read by count
  o.Field("F20", 3, 14);
  o.SetUp();
  ASSERT_FALSE(o.state().Files.BtrIsOpen(setup::kDocketIndexSlot));
  o.Run();
  EXPECT_EQ(o.Column(3), (std::vector<std::string>{"AAA  BBB", "CCC"}));
}

// A join count of zero (or less) reads no attendee: only an include range
// drops the entry, and its code column stays empty.
TEST_F(DocketLoopTest, AJoinCountOfZeroReadsNoAttendee) {
  for (const char kind : {'I', 'E'}) {
    DocketOffice o;
    Entry none = Single("00000001", "AAA", {2024, 5, 6});
    none.Count = "0";
    o.Calendar({none, Single("00000002", "CCC", {2024, 5, 7})});
    o.office.Range(o.Field("F03", 1), 'I', "1001", "1001");
    o.office.Range(o.Field("F20", 2, 4), kind, kind == 'I' ? "AAA" : "BBB", kind == 'I' ? "CCC" : "BBB");
    o.SetUp();
    ASSERT_EQ(o.state().Files.BtrGetIndex(14), 2);  // read by client and case: the count collector
    o.Run();
    const std::vector<std::string> expected =
        kind == 'I' ? std::vector<std::string>{"CCC"} : std::vector<std::string>{"", "CCC"};
    EXPECT_EQ(o.Column(2), expected) << kind;
  }
}

TEST_F(DocketLoopTest, AJoinCountThatIsNoNumberEndsTheRunWithItsMessage) {
  DocketOffice o;
  Entry bad = Single("00000001", "AAA", {2024, 5, 6});
  bad.Count = "x";
  o.Calendar({bad, Single("00000002", "BBB", {2024, 5, 7})});
  o.office.Sort(o.Field("F01", 1), 1);
  o.Field("F20", 2);
  o.SetUp();
  o.Run();
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.lastText(),
            "Failure reading CAL.QF.  x=20  The join count \"x\" of calendar entry 00000001 is not a number.\r"
            "code is 1001         7");
  EXPECT_TRUE(o.Failed);
  EXPECT_TRUE(o.output.Printed.empty());
  EXPECT_EQ(o.output.Finished, 0);  // no totals, no count line, no delivery
  EXPECT_EQ(o.output.Closed, 1);
}

// Entries without a join prefix stand alone: none is passed over as
// another's record, and each has its own attorney only.
TEST_F(DocketLoopTest, EntriesWithoutAJoinPrefixStandAlone) {
  for (const bool byAttorney : {false, true}) {
    DocketOffice o;
    o.Calendar({Single("", "AAA", {2024, 5, 6}), Single("", "BBB", {2024, 5, 7}), Single("", "CCC", {2024, 5, 8})});
    if (byAttorney) {
      o.office.Range(o.Field("F20", 1, 14), 'I', "AAA", "BBB");
    } else {
      o.office.Sort(o.Field("F01", 2), 1);
      o.Field("F20", 1, 14);
    }
    o.SetUp();
    ASSERT_TRUE(o.state().Files.BtrIsOpen(setup::kDocketIndexSlot));
    o.Run();
    const std::vector<std::string> expected =
        byAttorney ? std::vector<std::string>{"AAA", "BBB"} : std::vector<std::string>{"AAA", "BBB", "CCC"};
    EXPECT_EQ(o.Column(1), expected) << byAttorney;
  }
}

// --- Attorney ranges ----------------------------------------------------------------------------------

struct RangeCase {
  const char* name;
  char kind;
  std::vector<std::pair<std::string, std::string>> pairs;  // one pair: a plain range
  bool printed;
  std::vector<std::string> codes;  // the code column of the printed rows
  int count;
};

class AttorneyRange : public DocketLoopTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(AttorneyRange, TestsTheAttendeesAsAGroup) {
  const RangeCase& c = GetParam();
  DocketOffice o;
  o.Calendar(Concat({DocketOffice::Join(At("00000001", {2024, 5, 6}), {"AAA", "BBB", "CCC"}),
                     {Single("00000002", "DDD", {2024, 5, 8})}}));
  o.Field("F01", 1);
  const int codes = o.Field("F20", c.printed ? 2 : 0, 14);
  if (c.pairs.size() == 1) {
    o.office.Range(codes, c.kind, c.pairs.front().first, c.pairs.front().second);
  } else {
    o.office.MultipleRange(codes, c.kind, c.pairs);
  }
  o.SetUp();
  o.Run();
  if (c.printed) {
    EXPECT_EQ(o.Column(2), c.codes);
  }
  EXPECT_EQ(o.output.CountAtFinish, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, AttorneyRange,
    ::testing::Values(
        // Read in attorney order from BBB: the entry shows under BBB, with all three.
        RangeCase{"IncludeOneAttendee", 'I', {{"BBB", "BBB"}}, true, {"BBB  AAA  CCC"}, 1},
        RangeCase{"IncludeOneAttendeeRangeOnly", 'I', {{"CCC", "CCC"}}, false, {}, 1},
        RangeCase{"IncludeNoAttendee", 'I', {{"XXX", "XXX"}}, false, {}, 0},
        RangeCase{"ExcludeOneAttendee", 'E', {{"BBB", "BBB"}}, true, {"DDD"}, 1},
        RangeCase{"ExcludeNoAttendee", 'E', {{"XXX", "XXX"}}, true, {"AAA  BBB  CCC", "DDD"}, 2},
        // Lists of attorney codes, four characters each.
        RangeCase{"IncludeList", 'I', {{"CCC ", "CCC "}, {"DDD ", "DDD "}}, true, {"AAA  BBB  CCC", "DDD"}, 2},
        RangeCase{"IncludeListOfNone", 'I', {{"EEE ", "EEE "}, {"FFF ", "FFF "}}, true, {}, 0},
        RangeCase{"ExcludeList", 'E', {{"CCC ", "CCC "}, {"ZZZ ", "ZZZ "}}, true, {"DDD"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A join of 60: 51 codes at most, but every attendee is tested, also by a
// printed code field.
struct LongJoinCase {
  const char* name;
  char kind;
  std::string code;
  int key;  // the calendar's key path: 1 by date, 2 by client (count), 4 by attorney (join key)
  bool printed;
  int count;
};

class LongJoin : public DocketLoopTest, public ::testing::WithParamInterface<LongJoinCase> {};

TEST_P(LongJoin, EveryAttendeeIsTested) {
  const LongJoinCase& c = GetParam();
  DocketOffice o;
  std::vector<std::string> attendees;
  for (int i = 0; i < 60; ++i) attendees.push_back("E" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  o.Calendar(DocketOffice::Join(At("00000001", {2024, 5, 6}), attendees));
  if (c.key == 1) o.office.Sort(o.Field("F01", 1), 1);
  if (c.key == 2) o.office.Range(o.Field("F03", 1), 'I', "1001", "1001");
  const int codes = o.Field("F20", c.printed ? 2 : 0, 4);
  o.office.Range(codes, c.kind, c.code, c.code);
  // Sorted by attorney, an exclude range reads in attorney order too.
  if (c.key == 4 && c.kind == 'E') o.office.Sort(codes, 1);
  o.SetUp();
  ASSERT_EQ(o.state().Files.BtrGetIndex(14), c.key);
  o.Run();
  EXPECT_EQ(o.output.CountAtFinish, c.count);
}

INSTANTIATE_TEST_SUITE_P(Ranges, LongJoin,
                         ::testing::Values(LongJoinCase{"PrintedByCountExcludesTheLast", 'E', "E59", 1, true, 0},
                                           LongJoinCase{"RangeOnlyByCountExcludesTheLast", 'E', "E59", 1, false, 0},
                                           LongJoinCase{"PrintedByCountIncludesTheLast", 'I', "E59", 2, true, 1},
                                           LongJoinCase{"PrintedByJoinKeyIncludesTheLast", 'I', "E59", 4, true, 1},
                                           LongJoinCase{"PrintedByJoinKeyExcludesTheLast", 'E', "E59", 4, true, 0},
                                           LongJoinCase{"PrintedByCountExcludesNone", 'E', "X00", 1, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocketLoopTest, ALongJoinFillsFiftyOneSlots) {
  DocketOffice o;
  std::vector<std::string> attendees;
  for (int i = 0; i < 60; ++i) attendees.push_back("E" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  o.Calendar(DocketOffice::Join(At("00000001", {2024, 5, 6}), attendees));
  o.office.Sort(o.Field("F01", 1), 1);
  o.Field("F20", 2, 14, 20);  // 60 places, 51 slots
  o.SetUp();
  EXPECT_EQ(o.state().Setup.AttendeeSlots, 51);
  o.Run();
  ASSERT_EQ(o.output.Printed.size(), 1u);
  EXPECT_EQ(testing::CellOf(o.output.Printed[0], 2, 1), "E00  E01  E02 ");
  EXPECT_EQ(testing::CellOf(o.output.Printed[0], 2, 17), "E48  E49  E50 ");
  EXPECT_EQ(setup::Trimmed(testing::CellOf(o.output.Printed[0], 2, 18)), "");
}

// --- Attorney names, classes and departments ------------------------------------------------------------

TEST_F(DocketLoopTest, NameColumnShowsTheFirstAttendeeOfEachCodeLine) {
  DocketOffice o;
  o.Calendar(Concat({DocketOffice::Join(At("00000001", {2024, 5, 6}), {"AAA", "BBB", "CCC", "DDD"}),
                     {Single("00000002", "BBB", {2024, 5, 7})}}));
  o.office.Sort(o.Field("F01", 1), 1);
  o.Field("F20", 2, 14, 2);
  o.Field("F21", 3, 30, 5);  // cut to the two code lines
  o.SetUp();
  o.Run();
  ASSERT_EQ(o.output.Printed.size(), 2u);
  EXPECT_EQ(setup::TrimmedRight(testing::CellOf(o.output.Printed[0], 3, 1)), "Amy            Adams");
  EXPECT_EQ(setup::TrimmedRight(testing::CellOf(o.output.Printed[0], 3, 2)), "Dan            Drake");
  EXPECT_EQ(testing::CellOf(o.output.Printed[0], 3, 3), "");
  EXPECT_EQ(setup::TrimmedRight(testing::CellOf(o.output.Printed[1], 3, 1)), "Ben            Brown");
  // A blank slot looks up the code "none", which names nobody: no name.
  EXPECT_EQ(setup::Trimmed(testing::CellOf(o.output.Printed[1], 3, 2)), "");
}

TEST_F(DocketLoopTest, NameRangeTestsTheLastName) {
  DocketOffice o;
  o.Calendar({Single("00000001", "AAA", {2024, 5, 6}), Single("00000002", "BBB", {2024, 5, 7})});
  o.office.Sort(o.Field("F01", 1), 1);
  o.office.Range(o.Field("F21", 2, 30), 'I', "Brown", "Brown");
  o.SetUp();
  o.Run();
  ASSERT_EQ(o.output.Printed.size(), 1u);
  EXPECT_EQ(setup::TrimmedRight(testing::CellOf(o.output.Printed[0], 2)), "Ben            Brown");
}

struct DescriptionCase {
  const char* name;
  std::vector<std::string> codes;  // fields with their columns in order
  std::string classRange;          // a range on F22 ("" none)
  std::string expected23, expected25;
};

class AttorneyDescriptions : public DocketLoopTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(AttorneyDescriptions, NameTheEntrysAttorney) {
  const DescriptionCase& c = GetParam();
  DocketOffice o;
  // The join is read by count: its last record (DDD) is the one the loop stands on.
  o.Calendar(DocketOffice::Join(At("00000001", {2024, 5, 6}), {"AAA", "BBB", "DDD"}));
  o.office.Sort(o.Field("F01", 1), 1);
  int column = 2;
  for (const std::string& code : c.codes) {
    const int index = o.Field(code, column++, code == "F20" ? 4 : 30);
    if (code == "F22" && !c.classRange.empty()) o.office.Range(index, 'I', c.classRange, c.classRange);
  }
  o.SetUp();
  o.Run();
  ASSERT_EQ(o.output.Printed.size(), 1u);
  std::string f23, f25;
  for (int k = 0; k < static_cast<int>(c.codes.size()); ++k) {
    const std::string cell = setup::TrimmedRight(testing::CellOf(o.output.Printed[0], k + 2));
    if (c.codes[static_cast<std::size_t>(k)] == "F23") f23 = cell;
    if (c.codes[static_cast<std::size_t>(k)] == "F25") f25 = cell;
  }
  EXPECT_EQ(f23, c.expected23);
  EXPECT_EQ(f25, c.expected25);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, AttorneyDescriptions,
    ::testing::Values(
        // One attendee slot: the first attendee's class and department.
        DescriptionCase{"OneSlot", {"F20", "F23", "F25"}, "", "Partner", "Litigation"},
        // No attendees collected: the attorney of the record the loop stands on.
        DescriptionCase{"NoCodeField", {"F23", "F25"}, "", "Partner", "Litigation"},
        // The class field alone gathers the attendees; the description names
        // the first one's class, not that of the record the loop ends on.
        DescriptionCase{"ClassFieldAlone", {"F22", "F23"}, "", "Partner", ""},
        // A class range sets the class the description names.
        DescriptionCase{"ClassRange", {"F20", "F22", "F23"}, "P1", "Partner", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Calendar fields --------------------------------------------------------------------------------------

TEST_F(DocketLoopTest, CalendarFieldsShowTheirPrintedForms) {
  DocketOffice o;
  Entry first = Single("00000001", "AAA", {2024, 5, 6}, "1330");
  first.Description = "Hearing +TCW";
  Entry blankTime = Single("00000002", "BBB", {2024, 5, 7}, "    ");
  blankTime.Description = "Hearing +TCW";
  Entry other = Single("00000003", "BBB", {2024, 5, 8});
  other.Description = "Motion";
  o.Calendar({first, blankTime, other});
  o.office.Sort(o.Field("F01", 1), 1);
  o.Field("F02", 2, 8);
  o.Field("F10", 3, 3);
  o.Field("F26", 4, 30);
  const int description = o.Field("F31", 5, 40, 2);
  // The range meets the expanded text only.
  o.office.Range(description, 'I', "Hearing t", "Hearing u");
  o.SetUp();
  o.Run();
  ASSERT_EQ(o.output.Printed.size(), 2u);
  const auto& row = o.output.Printed[0];
  EXPECT_EQ(testing::CellOf(row, 1), "05/06/24");
  EXPECT_EQ(testing::CellOf(row, 2), "  1:30PM");
  EXPECT_EQ(setup::TrimmedRight(testing::CellOf(row, 3)), "HR");
  EXPECT_EQ(setup::TrimmedRight(testing::CellOf(row, 4)), "Hearing");
  EXPECT_EQ(testing::CellOf(row, 5), "wrapped:Hearing time charged");
  EXPECT_EQ(testing::CellOf(o.output.Printed[1], 2), "");  // a blank time
  EXPECT_EQ(o.rows.Trims, 2);  // the item description may wrap
  EXPECT_TRUE(ui.shown().empty());
}

TEST_F(DocketLoopTest, SortedRunWritesOneWorkRecordPerEntry) {
  DocketOffice o;
  o.Calendar(Concat({DocketOffice::Join(At("00000001", {2024, 5, 6}, "1400"), {"AAA", "BBB", "CCC"}),
                     {Single("00000002", "DDD", {2024, 5, 9}, "0800")}}));
  o.office.Sort(o.Field("F02", 1), 1);
  o.Field("F01", 2);
  o.Field("F20", 3, 14, 2);
  o.SetUp();
  ASSERT_TRUE(o.state().Work.SortToWorkFile);
  o.Run();
  EXPECT_TRUE(o.output.Printed.empty());
  EXPECT_EQ(o.rows.Starts, 0);
  const auto records = o.SortRecords();
  ASSERT_EQ(records.size(), 2u);
  // Time (the key), file date, the codes run together over six slots.
  EXPECT_EQ(records[0], "0800" "440509" "DDD                     ");
  EXPECT_EQ(records[1], "1400" "440506" "AAA BBB CCC             ");
  EXPECT_EQ(o.output.CountAtFinish, 2);
  EXPECT_EQ(o.output.Finished, 1);
}

// --- Case and client fields ------------------------------------------------------------------------------

TEST_F(DocketLoopTest, CaseAndClientFieldsAreWrittenForEveryEntryOfTheirCase) {
  DocketOffice o;
  Entry a = Single("00000001", "AAA", {2024, 5, 6});
  Entry b = Single("00000002", "BBB", {2024, 5, 7});
  Entry c = Single("00000003", "AAA", {2024, 5, 8});
  c.Case = "8";
  Entry d = Single("00000004", "AAA", {2024, 5, 9});
  d.Client = "1002";
  d.Case = "1";
  Entry missing = Single("00000005", "AAA", {2024, 5, 10});
  missing.Client = "1003";
  missing.Case = "5";
  o.Calendar({a, b, c, d, missing});
  o.office.Sort(o.Field("F01", 1), 1);
  o.Field("B05", 2, 4);
  o.Field("A03", 3, 20);
  o.SetUp();
  o.Run();
  EXPECT_EQ(o.Column(2), (std::vector<std::string>{"AB", "AB", "JRS", "AMK"}));
  EXPECT_EQ(o.Column(3), (std::vector<std::string>{"Baker", "Baker", "Baker", "Mills"}));
}

TEST_F(DocketLoopTest, EntriesOfACaseThatFailsItsRangeAreDropped) {
  DocketOffice o;
  Entry a = Single("00000001", "AAA", {2024, 5, 6});
  Entry b = Single("00000002", "BBB", {2024, 5, 7});
  Entry c = Single("00000003", "AAA", {2024, 5, 8});
  c.Case = "8";
  o.Calendar({a, b, c});
  o.office.Sort(o.Field("F01", 1), 1);
  o.office.Range(o.Field("B05", 2, 4), 'I', "JRS", "JRS");
  o.SetUp();
  o.Run();
  EXPECT_EQ(o.Column(2), (std::vector<std::string>{"JRS"}));
}

// --- The key range ---------------------------------------------------------------------------------------

TEST_F(DocketLoopTest, ClientAndCaseRangeKeepsTheLastCase) {
  DocketOffice o;
  Entry a = Single("00000001", "AAA", {2024, 5, 6});
  Entry b = Single("00000002", "AAA", {2024, 5, 7});
  b.Case = "8";
  Entry c = Single("00000003", "BBB", {2024, 5, 9});
  c.Case = "8";
  Entry d = Single("00000004", "AAA", {2024, 5, 1});
  d.Client = "1002";
  d.Case = "1";
  o.Calendar({a, b, c, d});
  o.office.Range(o.Field("F03", 1), 'I', "1001", "1001");
  o.office.Range(o.Field("F04", 2), 'I', "      7", "      8");
  o.Field("F01", 3);
  o.SetUp();
  ASSERT_TRUE(o.state().Sources.UpperBoundActive);
  o.Run();
  EXPECT_EQ(o.Column(2), (std::vector<std::string>{"      7", "      8", "      8"}));
}

TEST_F(DocketLoopTest, EndKeyHoldsAfterPassedOverRecords) {
  DocketOffice o;
  o.Calendar(Concat({DocketOffice::Join(At("00000001", {2024, 5, 6}), {"AAA", "BBB", "CCC"}),
                     {Single("00000002", "DDD", {2024, 5, 7})}}));
  o.office.Range(o.Field("F01", 1), 'I', "440501", "440506");
  o.Field("F03", 2);  // read by date; the join's other records are passed over
  o.SetUp();
  ASSERT_EQ(o.state().Files.BtrGetIndex(14), 1);
  o.Run();
  EXPECT_EQ(o.output.CountAtFinish, 1);
  EXPECT_EQ(o.Column(1), (std::vector<std::string>{"05/06/24"}));
}

// --- Ends --------------------------------------------------------------------------------------------------

TEST_F(DocketLoopTest, ExitEndsTheLoopAfterTheCurrentRecord) {
  DocketOffice o;
  o.Calendar({Single("00000001", "AAA", {2024, 5, 6}), Single("00000002", "BBB", {2024, 5, 7})});
  o.office.Sort(o.Field("F01", 1), 1);
  o.SetUp();
  o.Run(/*stopAfter=*/1);
  EXPECT_EQ(o.output.Printed.size(), 1u);
  EXPECT_EQ(o.output.Finished, 0);
  EXPECT_EQ(o.output.Closed, 1);
}

TEST_F(DocketLoopTest, NothingSelectedReachesTheFinisherWithNoRecord) {
  DocketOffice o;
  o.Calendar({Single("00000001", "AAA", {2024, 5, 6})});
  o.office.Range(o.Field("F01", 1), 'I', "450101", "451231");
  o.SetUp();
  o.Run();
  EXPECT_EQ(o.output.Finished, 1);
  EXPECT_EQ(o.output.CountAtFinish, 0);
  EXPECT_TRUE(o.Progress.empty() || o.Progress.back() == "Processing complete.");
}

}  // namespace
}  // namespace kestrun::families
