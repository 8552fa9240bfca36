// The texts of a column box: long captions and their wrapping, date ranges,
// the width line, range rows with their cuts, the description of a
// calculated column, and the time conversions.
#include <gtest/gtest.h>

#include "common/format_settings.h"
#include "platform/ui/ui.h"
#include "vexos/designer/captions.h"
#include "vexos/designer/column_text.h"
#include "vexos/designer/time_text.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using store::ReportFamily;
using store::TrimRight;
using F = ReportFamily;

// ---- Long captions -------------------------------------------------------------------------------

TEST(ExpandFieldCaption, GivesTheLongFormOfEachCaption) {
  // Each row gives a report family, an index, a short caption and the long form that
  // ExpandFieldCaption must return. The same index can expand differently per family: index 21
  // gives "Client alternate billing format code" under Cases but "Client bill format code" under
  // RevenueAllocation, and index 28 gains "Case" only under Cases.
  struct Case {
    F family;
    int index;
    const char* caption;
    // The expected long form keeps the caption's leading blank, and it may hold a hyphen followed
    // by a blank, as in "coordinat- ing", which the wrapping test below then breaks at.
    const char* expanded;
  };
  const Case cases[] = {
      {F::Cases, 0, " Client code", " Client code"},
      {F::Cases, 3, " Second name line", " Client second name line"},
      {F::Cases, 7, " State/zip/country", " Client state/zip/country"},
      {F::RevenueAllocation, 7, " State/Zip", " State/Zip"},
      {F::Cases, 12, " Coordinating atty code", " Client coordinat- ing attorney code"},
      {F::RevenueAllocation, 12, " Client attorney code", " Client attorney code"},
      {F::Cases, 15, " Client type 1 desc", " Client type 1 description"},
      {F::Cases, 21, " Alt billing format code", " Client alternate billing format code"},
      {F::RevenueAllocation, 21, " Alt billing format code", " Client bill format code"},
      {F::Cases, 25, " Case Alternate ID", " Case alternate identifier"},
      {F::Cases, 26, " Alt billing format", " Case alternate billing format code"},
      {F::Cases, 28, " 1 caption", " Case description 1 caption"},
      {F::RevenueAllocation, 28, " 1 caption", " Description 1 caption"},
      {F::Cases, 67, " Resp Atty 1 code", " Resp attorney 1 code"},
      {F::Cases, 74, " Department name", " Case department name"},
      {F::Cases, 83, " Statement msg code", " Case statement message code"},
      {F::Cases, 85, " Fee bill cycle code", " Case fee billing cycle code"},
      {F::DocketCalendar, 85, " Fee bill cycle code", " Fee billing cycle code"},
      {F::Cases, 87, " Case bill status 1", " Case billing status 1"},
      {F::Cases, 115, " Write down dir cost $", " Write down direct cost $"},
      {F::Cases, 125, " Fin chg billing $", " Finance charge billing $"},
      {F::Cases, 138, " Dir cost adj'ment $", " Direct cost adjustment $"},
      {F::Cases, 131, " Ind cost pmt $", " Indirect cost payment $"},
      {F::Cases, 165, " Unbilled ind cost $", " Unbilled indirect cost $"},
      {F::Cases, 149, " Fin chg transfer $", " Finance charge transfer $"},
      {F::Cases, 112, " Billed fee hours", " Billed fee hours"},
      {F::Cases, 164, " Unbilled dir cost $", " Unbilled direct cost $"},
      {F::Cases, 180, " Fee collection realization", " Fee coll- ection realization"},
      {F::Transactions, 231, " Fin charge A/R $", " Fin charge A/R $"},
      {F::RevenueAllocation, 255, " UNB Actual fee $", " Unbilled actual fee $"},
      {F::RevenueAllocation, 261, " UNB Write dn fee $", " Unbilled write down fee $"},
      {F::RevenueAllocation, 262, " BILLED Actual fee hrs", " Billed actual fee hours"},
      {F::RevenueAllocation, 269, " BILLED Write dn fee $", " Billed write down fee $"},
      {F::RevenueAllocation, 270, " Fee payments (%)", " Fee payments (%)"},
      {F::RevenueAllocation, 271, " Fee adjustments (%)", " Fee adj'ments (%)"},
      {F::RevenueAllocation, 271, " Fee adjustments", " Fee adjustments"},
      {F::RevenueAllocation, 272, " Fee transfers", " Fee transfers"},
      {F::RevenueAllocation, 246, " Working atty code", " Working atty code"},
      {F::DocketCalendar, 283, " Attorney code", " Attorney code"},
      {F::DocketCalendar, 294, " Item description", " Item description"},
      {F::DocketCalendar, 290, " Item code 1 desc", " Item code 1 description"},
      {F::DocketCalendar, 292, " Item code 2 desc", " Item code 2 description"},
      {F::DocketCalendar, 296, " Place desc", " Place desc"},
      {F::Cases, -1, " Atty desc ID", " Atty desc ID"},
      {F::Transactions, 205, " Actual employee code", " Actual employee code"},
  };
  for (const Case& c : cases) {
    // Several rows share an index, such as the two rows for 271 that differ only by "(%)", so the
    // trace joins the index with the caption to tell failures apart.
    SCOPED_TRACE(std::to_string(c.index) + c.caption);
    EXPECT_EQ(ExpandFieldCaption(c.family, c.index, c.caption), c.expanded);
  }
}

// Every character 6 pixels wide, rows 96 wide: 15 characters fit.
const FixedWidthMeasure kMeasure(6);
// The pixel width of a column box, passed to both FitCaptionToColumn and ColumnRangeText.
constexpr int kWidth = 96;

// Lays a caption into the rows of a box with the fixed measure. It checks that every row comes
// back padded to kBoxRowWidth, then strips trailing blanks so that the expectations compare only
// the text. The family defaults to Cases.
std::vector<std::string> Rows(int index, const std::string& caption, F family = F::Cases) {
  std::vector<std::string> rows = FitCaptionToColumn(family, index, caption, kMeasure, kWidth);
  for (std::string& row : rows) {
    // EXPECT rather than ASSERT, so a wrongly padded row is reported and the remaining rows are
    // still trimmed and compared.
    EXPECT_EQ(row.size(), kBoxRowWidth);
    row = TrimRight(row);
  }
  return rows;
}

TEST(FitCaptionToColumn, WrapsAtBlanksOntoTheRowsOfTheBox) {
  using R = std::vector<std::string>;
  // " Client code" is 12 characters, 72 pixels, so it fits on the first row. A Cases caption
  // always comes back as three rows, and the unused ones are empty.
  EXPECT_EQ(Rows(0, " Client code"), (R{" Client code", "", ""}));
  // 15 characters are 90 pixels: narrower than the box, one row.
  EXPECT_EQ(Rows(8, " Phone 1"), (R{" Client phone 1", "", ""}));
  // " Client last name" is 17 characters, 102 pixels, which is wider than 96. It breaks at the
  // last blank that keeps the row within width, giving " Client last" at 72 pixels. The rest
  // starts the next row with its own leading blank.
  EXPECT_EQ(Rows(2, " Client last name"), (R{" Client last", " name", ""}));
  // The caption is first expanded to " Client coordinat- ing attorney code", and the blank after
  // the hyphen then serves as a break point like any other.
  EXPECT_EQ(Rows(12, " Coordinating atty code"), (R{" Client", " coordinat- ing", " attorney code"}));
  // The third row takes what is left, however long.
  EXPECT_EQ(Rows(150, " Sales tax transfer $ and more words here"),
            (R{" Sales tax", " transfer $ and", " more words here"}));
  // A word wider than the box stays whole on its row.
  EXPECT_EQ(Rows(7, " State/zip/country"), (R{" Client", " state/zip/country", ""}));
  // A calculated field keeps two rows for its caption.
  EXPECT_EQ(Rows(-1, " Fees billed this year per atty"), (R{" Fees billed", " this year per atty"}));
  // Unexpandable captions keep their case.
  EXPECT_EQ(Rows(-1, " ABC"), (R{" ABC", ""}));
}

// SlotCaptionOfRows trims both rows at each end and joins them with one blank. For example, "
// Client coordinat-   " and " ing attorney   " become "Client coordinat- ing attorney". A row of
// blanks adds nothing, so no trailing blank is left.
TEST(FitCaptionToColumn, TheSlotKeepsRowsZeroAndOne) {
  EXPECT_EQ(SlotCaptionOfRows(" Client coordinat-   ", " ing attorney   "), "Client coordinat- ing attorney");
  EXPECT_EQ(SlotCaptionOfRows(" Client code   ", "    "), "Client code");
}

// ---- Dates and widths -------------------------------------------------------------------------------

TEST(FormatDateRange, ShowsShortDatesOrThroughTheEndDate) {
  // Dates follow settings.shortDateFormat. Changing it to "dd/MM/yy" below swaps day and month in
  // the output without touching anything else.
  common::FormatSettings settings;
  settings.shortDateFormat = "MM/dd/yy";
  const store::DateValue jan1 = store::ToDateValue({2024, 1, 1}), dec31 = store::ToDateValue({2024, 12, 31});
  // An empty first argument gives a from-to pair. Any non-empty one, such as "x", drops the start
  // and shows "Through" with only the end date.
  EXPECT_EQ(TrimRight(FormatDateRange("", jan1, dec31, settings)), "01/01/24-12/31/24");
  EXPECT_EQ(TrimRight(FormatDateRange("x", jan1, dec31, settings)), "  Through 12/31/24");
  // The untrimmed result is padded to the full row width of a box, like every caption row.
  EXPECT_EQ(FormatDateRange("", jan1, dec31, settings).size(), kBoxRowWidth);
  settings.shortDateFormat = "dd/MM/yy";
  EXPECT_EQ(TrimRight(FormatDateRange("", jan1, dec31, settings)), "01/01/24-31/12/24");
  // A start value of -1e9 makes the range invalid, and the row carries a message in place of
  // dates.
  EXPECT_EQ(TrimRight(FormatDateRange("", -1e9, dec31, settings)), "dates not valid!");
  EXPECT_EQ(TrimRight(DayCountText(30, 0)), "  30 - 0 days");
}

TEST(WidthLine, ShowsWidthAndLines) {
  // A line count of 0 leaves out the "lines:" part, while 3 appends it after four blanks.
  EXPECT_EQ(TrimRight(WidthLine(8, 0)), " width: 8");
  EXPECT_EQ(TrimRight(WidthLine(40, 3)), " width: 40    lines: 3");
}

// ---- Range rows ----------------------------------------------------------------------------------------

TEST(ColumnRangeText, FitsTheRangeIntoTwoRows) {
  // Each row gives a designation letter, the from and to bounds, and the trimmed text expected on
  // the two rows that ColumnRangeText returns. The letters " " and "N" give empty rows, "Y" gives
  // a fixed "(Incl. cases with)" note, "I" and "E" show the letter and then the bounds, and "X"
  // joins two terms with <or>, or with <and> when the from value ends in '+'.
  struct Case {
    const char* name;
    const char* designation;
    const char* from;
    const char* to;
    const char* row4;
    const char* row5;
  };
  // Worked cases: " I A to M" is 9 characters, 54 pixels, so it fits on one row. " I 100 to" plus
  // " 19999" splits even though the whole would be 90 pixels, because the first row must leave
  // room for the icon. Over-long bounds are cut and end in "...", and the "cut from" case moves
  // "to" onto the second row.
  const Case cases[] = {
      {"no range", " ", "A", "B", "", ""},
      {"none", "N", "A", "B", "", ""},
      {"cases with", "Y", "", "", "   (Incl. cases with)", ""},
      {"fits one row", "I", "A", "M", " I A to M", ""},
      {"two rows", "E", "ABCDE", "VWXYZ", " E ABCDE to", " VWXYZ"},
      {"beside its icon", "I", "100", "19999", " I 100 to", " 19999"},
      {"cut from", "I", "ABCDEFGHIJKLMNOP", "Z", " I  ABCDEF...", " to Z"},
      {"cut to", "I", "A", "ABCDEFGHIJKLMNOPQRST", " I A to", " ABCDEFGHIJKL..."},
      {"either term", "X", "HEARING", "COURT", "   HEARING <or>", "    COURT"},
      {"both terms", "X", "MOTION            +", "COURT", "   MOTION <and>", "    COURT"},
      {"both terms, shortened", "X", "HEARINGDATES      +", "COURT", "   HEAR... <and>", "    COURT"},
      {"one term", "X", "MOTION", "", "   MOTION", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rows = ColumnRangeText(c.designation, c.from, c.to, kMeasure, kWidth);
    EXPECT_EQ(TrimRight(rows[0]), c.row4);
    EXPECT_EQ(TrimRight(rows[1]), c.row5);
    // The width limits are only checked for the designations that show bounds or terms; the others
    // give empty or fixed rows.
    if (std::string("IEX").find(c.designation[0]) == std::string::npos) continue;
    // An "X" row may use the whole box, while "I" and "E" rows must leave kRangeIconRoom pixels
    // free on the first row. The second row always gets the full width.
    const int row4Width = c.designation[0] == 'X' ? kWidth : kWidth - kRangeIconRoom;
    EXPECT_LE(kMeasure.width(TrimRight(rows[0]), TextStyle::Plain), row4Width);
    EXPECT_LE(kMeasure.width(TrimRight(rows[1]), TextStyle::Plain), kWidth);
  }
}

// ---- Calculated columns ------------------------------------------------------------------------------------

TEST(ComponentColumnsInfo, DescribesWhatTheColumnComputes) {
  struct Case {
    // The components are read in three-character groups: a two-digit column number and a letter.
    // The text drops the leading zero, so "05" becomes 5 while "12" stays 12. A group flagged "N",
    // such as 02 in the third row, is still listed.
    const char* components;
    int action;
    int format;
    const char* row2;
    const char* row3;
  };
  // Action 1 duplicates a single column or adds several. Action 2 subtracts the second column from
  // the first and 3 does the reverse, 4 multiplies, 5 divides the first by the second and 6 the
  // second by the first. Format 1 adds "Show as %", format 2 adds "Show as % +/-", and format 0
  // adds "Show as decimal" only for a division. The four-term sum wraps, so its second row gets "
  // 3+4".
  const Case cases[] = {
      {"05Y", 1, 0, " Duplicate column 5", ""},
      {"05Y04Y", 1, 0, " Add 5+4", ""},
      {"01Y02N03Y04Y", 1, 0, " Add 1+2+", "  3+4"},
      {"05Y04Y", 2, 0, " Subtract 4 from 5", ""},
      {"05Y04Y", 3, 0, " Subtract 5 from 4", ""},
      {"05Y04Y", 4, 0, " Multiply 5 by 4", ""},
      {"04Y03Y", 5, 1, " Divide 4 by 3", " Show as %"},
      {"04Y03Y", 6, 2, " Divide 3 by 4", " Show as % +/-"},
      {"12Y03Y", 5, 0, " Divide 12 by 3", " Show as decimal"},
  };
  for (const Case& c : cases) {
    // The same component string is reused with different actions, so the trace names both.
    SCOPED_TRACE(std::string(c.components) + " " + std::to_string(c.action));
    const auto rows = ComponentColumnsInfo(c.components, c.action, c.format);
    EXPECT_EQ(TrimRight(rows[0]), c.row2);
    EXPECT_EQ(TrimRight(rows[1]), c.row3);
  }
}

// ---- Times ------------------------------------------------------------------------------------------------

TEST(TimeText, ConvertsFileTimesBothWays) {
  // File times are four-digit 24-hour strings. The display form is 12-hour with AM or PM and the
  // hour right-aligned in two characters, so "0900" becomes " 9:00 AM". Hour 00 shows as " 0", not
  // 12, and "1200" is "12:00 PM".
  struct Case {
    const char* file;
    const char* display;
  };
  const Case cases[] = {{"0900", " 9:00 AM"}, {"1730", " 5:30 PM"}, {"1200", "12:00 PM"}, {"0005", " 0:05 AM"},
                        {"1015", "10:15 AM"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FileTimeToDisplay(c.file), c.display);
    // Each pair must convert back exactly, so the two directions stay inverse for these values.
    EXPECT_EQ(DisplayTimeToFile(c.display), std::string(c.file));
  }
  // A blank file time gives an empty display. A blank display goes back to four blanks, not to an
  // empty string.
  EXPECT_EQ(FileTimeToDisplay("    "), "");
  EXPECT_EQ(DisplayTimeToFile("  "), std::string("    "));
  // A 24-hour display with no AM or PM is also accepted.
  EXPECT_EQ(DisplayTimeToFile("14:30"), std::string("1430"));
  // An hour of 24, minutes of 75 or text that is not a time give an empty optional rather than a
  // guessed value.
  EXPECT_FALSE(DisplayTimeToFile("24:00").has_value());
  EXPECT_FALSE(DisplayTimeToFile("9:75 AM").has_value());
  EXPECT_FALSE(DisplayTimeToFile("tea time").has_value());
}

TEST(TimeText, ABadFileTimeSaysSo) {
  // While the ScopedUi is alive, messages go to the scripted UI, so the test can read back the
  // text a user would have been shown.
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  // A file time containing letters gives an empty display and also raises a message.
  EXPECT_EQ(FileTimeToDisplay("ab30"), "");
  EXPECT_EQ(ui.lastText(), "Unable to translate time value.");
}

}  // namespace
}  // namespace vexo::designer
