// The pieces of a case manager report's values: where product fields lie,
// display codes, the last-comma-first name, range tests (with multiple
// ranges and numbers), grouped numbers, the template's dates, wrapped texts,
// the page header and the line of the columns.
#include <gtest/gtest.h>

#include "vexos/casemanager/field_locations.h"
#include "vexos/casemanager/report_layout.h"
#include "vexos/casemanager/report_pages.h"
#include "vexos/casemanager/slot_values.h"

namespace vexo::casemanager {
namespace {

using Pairs = store::NumberedTable<store::RangePair, 1, store::ReportDefinition::kRangePairs>;

TEST(FieldLocations, ClientAndCaseFieldsWithTheirLookups) {
  const FieldLocation name = *LocationOfField(1, true);
  EXPECT_EQ(name.ValueFile, kClientFile);
  EXPECT_EQ(name.ValueOffset, 18);
  EXPECT_EQ(name.ValueLength, 70);
  const FieldLocation office = *LocationOfField(10, true);
  EXPECT_EQ(office.LookupFile, kTableFile);
  EXPECT_EQ(TableTypeLetter(office.LookupLength), 'O');
  const FieldLocation attorney = *LocationOfField(29, false);  // Resp Atty 2 name
  EXPECT_EQ(attorney.ValueOffset, 96);
  EXPECT_EQ(attorney.LookupFile, kEmployeeFile);
  EXPECT_EQ(attorney.LookupOffset, 12);
  // A client field through the case: the client record first, its table second.
  const FieldLocation type = *LocationOfField(14, false);
  EXPECT_EQ(type.ValueFile, kCaseFile);
  EXPECT_EQ(type.LookupFile, kClientFile);
  EXPECT_EQ(type.LookupOffset, 374);
  EXPECT_EQ(type.SecondLookupFile, kTableFile);
  EXPECT_EQ(TableTypeLetter(type.SecondLookupLength), 'L');
  EXPECT_EQ(LocationOfField(55, false)->ValueOffset, 181);
  EXPECT_FALSE(LocationOfField(22, true).has_value());
  EXPECT_FALSE(LocationOfField(58, false).has_value());
}

TEST(SplitReportCode, OutOfRangePartsBecomeOne) {
  struct Case {
    int code, entry, column;
  };
  for (const Case& c : {Case{1507, 7, 15}, Case{2230, 1, 1}, Case{0, 1, 1}, Case{102, 2, 1}, Case{326, 26, 3}}) {
    int entry = 0, column = 0;
    SplitReportCode(c.code, entry, column);
    EXPECT_EQ(entry, c.entry) << c.code;
    EXPECT_EQ(column, c.column) << c.code;
  }
}

TEST(FormatLastFirstName, SecondPartFirst) {
  const std::string smith = std::string("Smith") + std::string(25, ' ') + "John" + std::string(36, ' ');
  EXPECT_EQ(FormatLastFirstName(smith, 30, 40), "John, Smith");
  EXPECT_EQ(FormatLastFirstName("Acme Corp" + std::string(61, ' '), 30, 40), "Acme Corp");
  EXPECT_EQ(FormatLastFirstName(std::string(30, ' ') + "Jones  ", 30, 40), "Jones  ");
}

TEST(ValueInRanges, IncludeExcludeAndMultipleRanges) {
  Pairs pairs;
  pairs[1] = {"A", "C"};
  pairs[2] = {"M", "P"};
  struct Case {
    const char* name;
    int kind;
    bool multiple, numeric;
    const char* value;
    bool passes;
  };
  const Case cases[] = {
      {"no range", 0, false, false, "anything", true},
      {"include at the limit", 1, false, false, "B", true},
      {"include outside", 1, false, false, "D", false},
      {"exclude at the limit", 2, false, false, "B", false},
      {"exclude outside", 2, false, false, "  D ", true},
      {"multiple exclude D", 2, true, false, "D", true},
      {"multiple exclude N", 2, true, false, "N", false},
      {"multiple include N", 1, true, false, "N", true},
      {"multiple include D", 1, true, false, "D", false},
      {"numbers as numbers", 1, false, true, "999.99", false},
      {"numbers with separators", 1, false, true, "1,234.50", true},
      {"a number between", 1, false, true, "9000", true},
      {"numbers as text", 1, false, false, "9000", false},
  };
  for (const Case& c : cases) {
    RangeCell cell;
    cell.kind = c.kind;
    const bool numbers = c.numeric || c.name == std::string("numbers as text");
    cell.from = numbers ? "1000" : "B";
    cell.to = numbers ? "50000" : "C";
    cell.multiple = c.multiple;
    cell.numeric = c.numeric;
    EXPECT_EQ(ValueInRanges(c.value, cell, pairs), c.passes) << c.name;
  }
  // The pairs are read up to the first empty one.
  pairs[2] = {};
  pairs[3] = {"X", "Z"};
  RangeCell multiple;
  multiple.kind = 1;
  multiple.multiple = true;
  EXPECT_FALSE(ValueInRanges("Y", multiple, pairs));
}

TEST(SlotValues, GroupedNumbers) {
  EXPECT_EQ(GroupDigits("1234567.50"), "1,234,567.50");
  EXPECT_EQ(GroupDigits("-1234"), "-1,234");
  EXPECT_EQ(GroupDigits("123"), "123");
  EXPECT_EQ(GroupDigits("  1234.5"), "  1,234.5");
  EXPECT_EQ(GroupDigits(""), "");
  EXPECT_EQ(GroupDigits("n/a"), "n/a");
}

TEST(SlotValues, TemplateDates) {
  common::FormatSettings format;
  format.shortDateFormat = "MM/dd/yy";
  bool valid = false;
  EXPECT_EQ(DateToFileDateText("20241231", &valid), "441231");
  EXPECT_TRUE(valid);
  EXPECT_EQ(DateToFileDateText("19800101"), "000101");
  EXPECT_EQ(DateToFileDateText("        "), "      ");
  EXPECT_EQ(DateToFileDateText("20240231", &valid), "010101");
  EXPECT_FALSE(valid);
  EXPECT_EQ(DateToFileDateText("19791231"), "010101");
  EXPECT_EQ(FileDateCell("441231", format), "12/31/24");
  EXPECT_EQ(FileDateCell("      ", format), "");
  EXPECT_EQ(FileDateCell("441331", format), "********");
  format.shortDateFormat = "dd/MM/yy";
  EXPECT_EQ(FileDateCell("441231", format), "31/12/24");
}

// Each line takes the next width + 1 characters and wraps them two columns
// short of the width; a piece without a break keeps what comes before its
// last blank, or all of it.
TEST(SlotValues, WrappedText) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(WrapCellText("Prior counsel withdrew; file to be transferred.", 20, 26),
            (Lines{"Prior counsel", "withdrew; file to", "be transferred."}));
  // A word longer than the width fills its piece; a piece whose only break
  // would leave one character ends at its last blank.
  EXPECT_EQ(WrapCellText("Supercalifragilistic word", 10, 26), (Lines{"Supercalifr", "agilistic", "word"}));
  EXPECT_EQ(WrapCellText("abcdefgh ij", 10, 26), (Lines{"abcdefgh", "ij"}));
  EXPECT_EQ(WrapCellText("one two three four", 8, 2), (Lines{"one", "two"}));
  EXPECT_TRUE(WrapCellText("   ", 8, 26).empty());
}

TEST(PageHeader, TitleDateAndPageSpacedByTheLineWidth) {
  // W = 82, s = 12.
  EXPECT_EQ(CaseManagerPageHeaderLine("ABC", 80, "12/31/24", 3),
            "ABC" + std::string(12, ' ') + "Quillcastor Case Manager VEXO Report" + std::string(12, ' ') +
                "12/31/24  Page 3");
  // A title of 40 characters: W = 105, s = 5.
  const std::string title(40, 'T');
  EXPECT_EQ(CaseManagerPageHeaderLine(title, 80, "12/31/24", 1),
            title + "     Quillcastor Case Manager VEXO Report     12/31/24  Page 1");
  // Never closer than three blanks.
  EXPECT_EQ(CaseManagerPageHeaderLine(std::string(70, 'T'), 10, "d", 1).substr(70, 3), "   ");
}

TEST(LineFormat, EachColumnItsWidthAndOneBlank) {
  CellGrid cells;
  cells[1][1] = "1001";
  cells[2][1] = "A matter longer than its column";
  cells[4][1] = "skipped";  // a column without width prints nothing
  cells[22][1] = "range only";
  store::NumberedTable<int, 1, 21> widths;
  widths[1] = 7;
  widths[2] = 10;
  widths[3] = 3;
  EXPECT_EQ(CaseManagerLine(cells, 1, widths), "1001    A matter l     ");
}

TEST(Headings, CaptionsShortenedAndTypesBelow) {
  std::string below;
  EXPECT_EQ(HeadingOfCaption("Resp attorney 1 code", below), "RA1 code");
  EXPECT_EQ(below, "");
  EXPECT_EQ(HeadingOfCaption("Case suffix", below), "Ca Sfx ");
  EXPECT_EQ(HeadingOfCaption("Client office code", below), "Off code");
  EXPECT_EQ(HeadingOfCaption("Client type 2 code", below), "Client type 2 code");
  EXPECT_EQ(below, "Tp2");
  EXPECT_EQ(HeadingOfCaption("Case type 3 desc", below), "Case type 3 desc");
  EXPECT_EQ(below, "Tp3");
}

}  // namespace
}  // namespace vexo::casemanager
