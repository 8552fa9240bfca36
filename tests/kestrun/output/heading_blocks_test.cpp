// The Sorts and Ranges blocks of the report heading.
#include "kestrun/output/heading_blocks.h"

#include <gtest/gtest.h>

#include "kestrun/output/text_sink.h"
#include "tests/kestrun/output/report_fixture.h"

namespace kestrun::output::testing {
namespace {

// Prints one block into the report file and reads it back.
struct Blocks : ReportFixture {
  // Defaults to the Cases report family; tests that need family-specific output pass another, such
  // as DocketCalendar for date and time limits or Transactions for the description-term filters.
  explicit Blocks(ReportFamily family = ReportFamily::Cases) : ReportFixture(family) {}
  // Prints only the chosen block (sorts when true, ranges otherwise) into the run's output file,
  // closes it and returns its lines, so each test sees exactly what that one block wrote.
  std::vector<std::string> print(bool sorts) {
    // Prepares the context only once, so setup that a test did before printing is not redone.
    if (!ctx->Prepared()) ctx->PrepareForRun();
    ctx->Sink = std::make_unique<TextSink>(run.Line.OutputFileName, nullptr, true);
    // Keeps a width a test set before printing; 132 is used only when none was set.
    if (ctx->Layout.LineWidth == 0) ctx->Layout.LineWidth = 132;
    if (sorts) {
      PrintSortsBlock(*ctx, cursor);
    } else {
      PrintRangesBlock(*ctx, cursor);
    }
    CloseReportFile(*ctx);
    return lines();
  }
  // Fills range slot n with a code, caption, kind letter ('I' prints as Include and 'E' as Exclude
  // in the tests below), the two limits and the field index as text. It returns the slot so a test
  // can change it further; at() throws std::out_of_range for a slot number past the end.
  setup::RangeSlot& range(int n, const std::string& code, const std::string& caption, char kind, const std::string& from,
                          const std::string& to, int index) {
    setup::RangeSlot& slot = run.Comm.RangeSlots.at(static_cast<std::size_t>(n));
    slot.Code = code;
    slot.Caption = caption;
    slot.Kind = kind;
    slot.FromText = from;
    slot.ToText = to;
    slot.FieldIndexText = std::to_string(index);
    return slot;
  }
};

// The fields sit in columns 1, 2, 3 and 5, so column 4 stays empty but still counts. Columns 2 and
// 3 are hidden operands, so the fee column prints as column 5 - 2 = 3.
TEST(SortsBlock, AnAmountSortNamesItsPrintedColumn) {
  Blocks b;
  const int client = b.field(Text("A01", "Client code", 1, 7));
  b.field(Text("A03", "Name", 2, 10));
  b.field(Text("A04", "Second", 3, 10));
  const int fees = b.field(Amount("F12", "Fee amount", 5, 15));
  b.run.Calc.HiddenOperand.at(1) = true;  // columns 2 and 3 only feed calculations
  b.run.Calc.HiddenOperand.at(2) = true;
  b.sortOn(client, 'S');
  b.sortOn(fees);
  const auto lines = b.print(true);
  // Printing the block also rewrites the second sort slot's caption with the renumbered column.
  EXPECT_EQ(b.run.Setup.SortSlots.at(1).Caption, "Fee amount (column 3) ");
  ASSERT_EQ(lines.size(), 3u);
  // The first line carries the "Sorts:" label, then the caption padded to a fixed room, then the
  // break text.
  EXPECT_EQ(lines[0], "   Sorts:  Client code              (Subtotal)");
  // Later sort lines start with ten blanks in place of the label. A sort with no break letter ends
  // in blanks where the break text would be.
  EXPECT_EQ(lines[1], std::string(10, ' ') + "Fee amount (column 3)    ");
  // The block ends with an empty line.
  EXPECT_EQ(lines[2], "");
}

// Each break letter has its own text, and case matters: 'M' subtotals by month while 'm' also
// hides detail. A blank or an unknown letter gives an empty text.
TEST(SortsBlock, EachBreakKindHasItsText) {
  const std::vector<std::pair<char, const char*>> kinds = {
      {'S', "(Subtotal)"},
      {'O', "(Subtotal only)"},
      {'P', "(Paginate)"},
      {'M', "(Subtotal by month)"},
      {'Q', "(Subtotal by quarter)"},
      {'Y', "(Subtotal by year)"},
      {'o', "(Paginate by month)"},
      {'u', "(Paginate by quarter)"},
      {'e', "(Paginate by year)"},
      {'m', "(Subtotal by month, hide detail)"},
      {'q', "(Subtotal by quarter, hide detail)"},
      {'y', "(Subtotal by year, hide detail)"},
      {'n', "(Paginate by month, hide detail)"},
      {'a', "(Paginate by quarter, hide detail)"},
      {'r', "(Paginate by year, hide detail)"},
      {' ', ""},
      {'Z', ""},
  };
  for (const auto& [letter, text] : kinds) {
    setup::SortSlot slot{"x", 0, 0, letter};
    // Seeding "old" shows that BreakCodeText replaces the text rather than appending to it, even
    // when the result is empty.
    std::string out = "old";
    BreakCodeText(slot, out);
    EXPECT_EQ(out, text) << letter;
  }
}

// FormatSortLine pads the caption to the given room and appends the break text. While the line is
// wider than LineWidth, it removes runs of three blanks.
TEST(SortsBlock, ALineLongerThanTheLineWidthLosesRunsOfThreeBlanks) {
  Blocks b;
  b.ctx->Layout.LineWidth = 20;
  setup::SortSlot slot{"Client", 0, 0, 'S'};
  std::string text = "Client";
  FormatSortLine(*b.ctx, text, slot, 16);  // "Client          (Subtotal)": 26
  EXPECT_EQ(text, "Client    (Subtotal)");     // two runs out: 20
  text = "Client";
  b.ctx->Layout.LineWidth = 5;
  // With width 5 the line can never fit, so runs go until 10 - 3*3 = 1 blank is left, giving 17
  // characters.
  FormatSortLine(*b.ctx, text, slot, 16);  // until no run is left
  EXPECT_EQ(text, "Client (Subtotal)");
  b.ctx->Layout.LineWidth = 132;
  // A hyphen followed by a blank is joined up ("coordinat- ing" becomes "coordinating"). A caption
  // already longer than the room gets no padding, so the break text follows it directly.
  text = "Responsible coordinat- ing attorney";
  FormatSortLine(*b.ctx, text, slot, 10);
  EXPECT_EQ(text, "Responsible coordinating attorney(Subtotal)");
}

// Limits print as given, but a from-limit of only blanks prints as <blank>. The block opens with a
// "Ranges:" line, indents each range by six blanks and ends with an empty line.
TEST(RangesBlock, AnIncludeRangeShowsItsLimitsAndABlankFromText) {
  Blocks b;
  const int client = b.field(Text("A01", "Client code", 1, 7));
  b.range(0, "A01", "Client code", 'I', "A", "M", client);
  b.range(1, "A01", "Client code", 'E', "   ", "B", client);
  const auto lines = b.print(false);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "   Ranges:");
  EXPECT_EQ(lines[1], "      Include \"Client code\" from A to M");
  EXPECT_EQ(lines[2], "      Exclude \"Client code\" from <blank> to B");
  EXPECT_EQ(lines[3], "");
}

// Date limits print in the run's shortDateFormat, and the expected text shows a four-digit year
// even though the format says yy. Time limits print on a 12-hour clock with AM or PM and no
// leading zero.
TEST(RangesBlock, DateAndTimeLimitsAreShownForReading) {
  Blocks b(ReportFamily::DocketCalendar);
  b.run.Format.shortDateFormat = "dd/MM/yy";
  const int date = b.field(Text("F01", "Date", 1, 8));
  const int time = b.field(Text("F02", "Time", 2, 8));
  b.run.Setup.RunFields.at(static_cast<std::size_t>(date)).ValueKind = setup::kValueDate;
  b.run.Setup.RunFields.at(static_cast<std::size_t>(time)).ValueKind = setup::kValueTime;
  b.range(0, "F01", "Date", 'E', "440101", "441231", date);
  b.range(1, "F02", "Time", 'I', "0900", "1330", time);
  const auto lines = b.print(false);
  EXPECT_EQ(lines.at(1), "      Exclude \"Date\" from 01/01/2024 to 31/12/2024");
  EXPECT_EQ(lines.at(2), "      Include \"Time\" from 9:00AM to 1:30PM");
}

// Some codes replace the caption they were given. G01 turns into the notes filter: its caption
// becomes "Case Notes", its kind becomes 'Y', and it prints as "Exclude matters without notes"
// although it was entered as 'I'.
TEST(RangesBlock, TheNotesFilterAndTheCaseDescriptionCaptions) {
  Blocks b;
  b.field(Text("A01", "Client", 1, 7));
  b.range(0, "G01", "Notes", 'I', "", "", 0);
  // For C03 and C04, the number leading the given caption goes into a fixed description caption.
  // B08 keeps its caption but has its hyphen-blank joined.
  b.range(1, "C03", "3 data", 'I', "A", "B", 0);
  b.range(2, "C04", "12 caption", 'E', "A", "B", 0);
  b.range(3, "B08", "Debt coll- ection", 'I', "A", "B", 0);
  const auto lines = b.print(false);
  EXPECT_EQ(lines.at(1), "      Exclude matters without notes ");
  EXPECT_EQ(b.run.Comm.RangeSlots.at(0).Caption, "Case Notes");
  EXPECT_EQ(b.run.Comm.RangeSlots.at(0).Kind, 'Y');
  EXPECT_EQ(lines.at(2), "      Include \"Case Description Line 3\" from A to B");
  EXPECT_EQ(lines.at(3), "      Exclude \"Case Description Caption 12\" from A to B");
  EXPECT_EQ(lines.at(4), "      Include \"Debt collection\" from A to B");
}

// When the from-limit is "mult" on the run's multi-value entry field, each pair in MultiValuePairs
// prints in place of the limits. Trailing blanks of each value are dropped, so "RE  " prints as
// "RE".
TEST(RangesBlock, AMultiValueListAlignsItsPairsUnderTheFirst) {
  Blocks b;
  const int type = b.field(Text("B03", "Case type", 1, 4));
  b.run.Setup.MultiValueEntry = type;
  b.run.Setup.MultiValuePairs = {{"LIT ", "LIT "}, {"PROB", "PROB"}, {"RE  ", "REZZ"}};
  b.range(0, "B03", "Case type", 'I', "mult", "", type);
  const auto lines = b.print(false);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "      Include \"Case type\" from LIT to LIT");
  // Later pairs are indented by 26 blanks, the length of the six-blank indent, "Include ", the
  // quoted caption and one blank, so "from" lines up.
  EXPECT_EQ(lines[2], std::string(9 + 17, ' ') + "from PROB to PROB");
  EXPECT_EQ(lines[2].find("from"), lines[1].find("from"));
  EXPECT_EQ(lines[3], std::string(26, ' ') + "from RE to REZZ");
}

// With range letter 'N', the "(column 4)" part moves out of the quotes and is renumbered. The
// hidden column 2 comes before it, so it prints as column 3.
TEST(RangesBlock, ANumericRangeKeepsItsColumnReferenceOutsideTheQuotes) {
  Blocks b;
  b.field(Text("A01", "Client", 1, 7));
  b.field(Text("A03", "Name", 2, 10));
  const int fees = b.field(Amount("F12", "Fees", 4, 15));
  b.run.Setup.RunFields.at(static_cast<std::size_t>(fees)).RangeDataLetter = 'N';
  b.run.Calc.HiddenOperand.at(1) = true;
  b.range(0, "F12", "Fees (column 4) ", 'I', "100.00", "500.00", fees);
  const auto lines = b.print(false);
  EXPECT_EQ(lines.at(1), "      Include \"Fees\" (column 3) from 100.00 to 500.00");
}

// Only term filters are set, so there is no Ranges header and no closing empty line. Empty terms
// such as Term1 are skipped.
TEST(RangesBlock, TheDescriptionTermFilters) {
  Blocks b(ReportFamily::Transactions);
  b.field(Text("A01", "Client", 1, 7));
  auto& terms = b.run.Terms;
  terms.GlobalTermFilter = true;
  terms.Global.Term1 = "";
  terms.Global.Term2 = "deposition";
  terms.FieldTermFilter = true;
  // The number in the filter shows up as the description line, and only the lower-case terms are
  // printed. Mode Both with two terms asks for BOTH terms, while a filter with a single term says
  // "the following term".
  terms.FieldFilters.at(0) = {2, "smith", "SMITH", "jones", "JONES", setup::kModeBoth};
  terms.FieldFilters.at(1) = {4, "trust", "TRUST", "", "", setup::kModeEither};
  const auto lines = b.print(false);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "   Only include transactions whose description includes the following term:");
  EXPECT_EQ(lines[1], "           \"deposition\"");
  EXPECT_EQ(lines[2], "   Only show transactions from cases whose description line 2  includes BOTH of the following terms:");
  EXPECT_EQ(lines[3], "           \"smith\"");
  EXPECT_EQ(lines[4], "           \"jones\"");
  EXPECT_EQ(lines[5], "   Only show transactions from cases whose description line 4  includes the following term:");
  EXPECT_EQ(lines[6], "           \"trust\"");
}

// RenumberColumn subtracts each hidden column that comes before the referenced column. With
// columns 1 and 10 hidden, 12 becomes 10 and 7 becomes 6. A text with no column reference is left
// as it is.
TEST(RenumberColumn, CountsPrintedColumnsOnly) {
  ReportFixture r;
  r.run.Calc.HiddenOperand.at(0) = true;
  r.run.Calc.HiddenOperand.at(9) = true;
  std::string a = "Fees (column 12) ";
  RenumberColumn(*r.ctx, a);
  EXPECT_EQ(a, "Fees (column 10) ");
  std::string b = "Fees (column 7) ";
  RenumberColumn(*r.ctx, b);
  EXPECT_EQ(b, "Fees (column 6) ");
  std::string c = "Fees";
  RenumberColumn(*r.ctx, c);
  EXPECT_EQ(c, "Fees");
}

}  // namespace
}  // namespace kestrun::output::testing
