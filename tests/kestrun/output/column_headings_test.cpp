// The column headings: captions fitted to their columns, the range lines of
// amount columns, per-cent and record-count columns, bottom alignment.
#include "kestrun/output/column_headings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "tests/kestrun/output/report_fixture.h"

namespace kestrun::output::testing {
namespace {

// The heading lines of a column from its first line with text to line 18.
std::vector<std::string> headingOf(const ReportFixture& r, int column) {
  std::vector<std::string> lines;
  bool started = false;
  // The started flag stays on once a line with text is seen, so leading blank lines are skipped
  // but a blank line inside a heading is kept and shows up as an empty entry in the result.
  for (int line = 1; line <= kHeadingLines; ++line) {
    const std::string& text = r.ctx->HeadingGrid.at(column, line);
    started = started || !text.empty();
    if (started) lines.push_back(text);
  }
  return lines;
}

using Lines = std::vector<std::string>;

// The field sits in column 0, so no column is printed for it; every one of the 26 columns must
// then give an empty heading.
TEST(ColumnHeadings, AReportWithoutPrintedColumnsHasAnEmptyGrid) {
  ReportFixture r;
  r.field(Text("A01", "Client code", 0, 7));  // a range-only field
  r.start();
  for (int column = 1; column <= 26; ++column) EXPECT_TRUE(headingOf(r, column).empty()) << column;
}

// Text takes code, caption, column and width. 'Client code' is 11 characters and stands unchanged
// in its 11-wide column. 'Address line' is 12, so it is shortened to 'Address ln', which is 10.
TEST(ColumnHeadings, ACaptionThatFitsStandsAsItIsAndTheLongerOneIsAbbreviated) {
  ReportFixture r;
  r.field(Text("A01", "Client code", 1, 11));
  r.field(Text("A05", "Address line", 2, 11));
  r.start();
  EXPECT_EQ(headingOf(r, 1), Lines{"Client code"});
  EXPECT_EQ(headingOf(r, 2), Lines{"Address ln"});
}

// The expectations show three rules. Abbreviation runs even when the text already fits: 18
// characters at width 20, and 29 at width 40. Only the first occurrence of a word is replaced. The
// result may still be wider than asked: 'Cl client cd' is 12 characters at width 10.
TEST(AbbreviateWords, FirstOccurrencesOnlyAndTheLastThreeWhenStillTooWide) {
  EXPECT_EQ(AbbreviateWords("Client client code", 20), "Cl client code");
  EXPECT_EQ(AbbreviateWords("Client client code", 10), "Cl client cd");
  EXPECT_EQ(AbbreviateWords("FIRST LINE of the DESCRIPTION", 40), "1st ln of the desc");
  EXPECT_EQ(AbbreviateWords("Responsible attorney", 10), "resp atty");
}

// A 29-character caption cannot be brought down to 8 columns, so the catalogue heading is used
// instead. Each '*' in it starts a new line, giving 'Referral' over 'Source'.
TEST(ColumnHeadings, ACaptionThatStillDoesNotFitGivesWayToTheCatalogueHeading) {
  ReportFixture r;
  FieldDef def = Text("B08", "Referral source of the matter", 1, 8);
  def.Heading = "Referral*Source";
  r.field(def);
  r.start();
  EXPECT_EQ(headingOf(r, 1), (Lines{"Referral", "Source"}));
}

// In the Transactions family the two-part heading 'Act*Cls' is expected to gain a middle 'Emp'
// line, so this field's heading fills three lines instead of two.
TEST(ColumnHeadings, AnEmployeeClassHeadingTakesThreeLines) {
  ReportFixture r(ReportFamily::Transactions);
  FieldDef def = Text("F24", "Acting employee class", 1, 4);
  def.Heading = "Act*Cls";
  r.field(def);
  r.start();
  EXPECT_EQ(headingOf(r, 1), (Lines{"Act", "Emp", "Cls"}));
}

// In the docket calendar family the heading is expected to be 'Time' after four spaces, not the
// caption 'Start time', even though that caption would fit the 10-wide column.
TEST(ColumnHeadings, ADocketTimeFieldThatFitsShowsTime) {
  ReportFixture r(ReportFamily::DocketCalendar);
  r.field(Text("F02", "Start time", 1, 10));
  r.start();
  EXPECT_EQ(headingOf(r, 1), Lines{"    Time"});
}

TEST(ColumnHeadings, StackedFieldsKeepTheirOwnHeadings) {
  // Five fields on the lines of one narrow column: more heading lines than the
  // placement area holds, so room is made for the upper ones.
  ReportFixture r;
  // The headings and codes are parallel arrays: entry n belongs to the field placed on record line
  // n+1.
  const char* headings[] = {"Client*Last", "Address*Line 1", "Address*Line 2", "Client*City", "Home*Phone"};
  const char* codes[] = {"A03", "A05", "A06", "A07", "A09"};
  for (int line = 1; line <= 5; ++line) {
    FieldDef def = Text(codes[line - 1], "A caption far too long", 1, 8, line);
    def.Heading = headings[line - 1];
    r.field(def);
  }
  r.start();
  std::string all;
  for (const auto& line : headingOf(r, 1)) all += line + "|";
  // Setting SHOW_HEADINGS in the environment prints the joined heading to stderr for inspection.
  // The checks do not depend on it.
  if (std::getenv("SHOW_HEADINGS")) std::cerr << all << "\n";
  // Each search starts at the previous match, so the loop checks that the five parts appear in
  // record-line order. A part that is not found leaves at unchanged, so the later parts are still
  // checked.
  std::size_t at = 0;
  for (const char* part : {"Last", "Line 1", "Line 2", "City", "Phone"}) {
    const auto found = all.find(part, at);
    EXPECT_NE(found, std::string::npos) << part << " in " << all;
    if (found != std::string::npos) at = found;
  }
}

TEST(ColumnHeadings, ASplitHeadingWithoutRoomAboveStandsOnOneLine) {
  // Six fields in one 8-wide column use up lines 1-8; the last split heading
  // finds only line 1 free after room is made, so it takes one line there.
  struct Stacked {
    const char* code;
    const char* caption;
    const char* heading;
  };
  // Entry n goes on record line n+1 through the Text call below. An empty heading leaves the field
  // to its abbreviated caption.
  const std::vector<Stacked> fields = {
      {"A09", "A caption far too long", "Office*Phone"},  // record line 1
      {"A06", "A caption far too long", "Street*Line two"},
      {"A05", "A caption far too long", "Street*Line one"},
      {"A03", "Client name", ""},  // "Cl name" with its mark on line 5
      {"A01", "Client code", ""},
      {"A10", "A caption far too long", "Home*Phone"},
  };
  ReportFixture r;
  for (std::size_t n = 0; n < fields.size(); ++n) {
    FieldDef def = Text(fields[n].code, fields[n].caption, 1, 8, static_cast<int>(n) + 1);
    def.Heading = fields[n].heading;
    r.field(def);
  }
  r.start();
  const Lines lines = headingOf(r, 1);
  std::string all;
  for (const auto& line : lines) all += line + "|";
  if (std::getenv("SHOW_HEADINGS")) std::cerr << all << "\n";
  ASSERT_FALSE(lines.empty());
  // The first heading line must be the one-line form of 'Office*Phone', cut to the column's 8
  // characters: 'Office Phone' becomes 'Office P'.
  EXPECT_EQ(lines.front(), "Office P");
  // Unlike the previous test, this one checks only that each remaining part is present, not its
  // order.
  for (const char* part : {"Street", "Line one", "Line two", "Cl code", "Cl name", "Home", "Phone"}) {
    EXPECT_NE(all.find(part), std::string::npos) << part << " in " << all;
  }
}

// Each expected line is 14 characters, one less than the 15-wide column, with the range right
// aligned. Only the field with InvoiceBasis 2 is expected to get the extra 'Total' line; with
// basis 3 the range runs straight into the caption.
TEST(ColumnHeadings, ACasesAmountColumnShowsItsRangeAndInvoiceSelection) {
  ReportFixture r;
  r.field(Amount("F12", "Fees", 1, 15, kMask15, true, "Fee $"));
  r.field(Amount("F14", "Costs", 2, 15, kMask15, true, "Cost $"));
  r.run.Setup.RunFields.at(0).InvoiceBasis = 2;
  r.run.Setup.RunFields.at(1).InvoiceBasis = 3;
  r.start();
  EXPECT_EQ(headingOf(r, 1), (Lines{"    01/01/24 -", "      12/31/24", "      Total   ", "         Fee $"}));
  EXPECT_EQ(headingOf(r, 2), (Lines{"    01/01/24 -", "      12/31/24", "        Cost $"}));
}

// The expected lines are one character narrower than each column: 14 of 15, and 2 of 3. '3-5' fits
// in 14, so it stands on one line with a blank line above it. It does not fit in 2, so it splits
// into '3-' and ' 5'.
TEST(ColumnHeadings, PeriodRangesJoinWhenTheyFit) {
  ReportFixture r;
  r.field(Amount("F12", "Fees", 1, 15, kMask15, true, "Fee $"));
  r.field(Amount("F14", "Costs", 2, 3, kMask15, true, "C$"));
  r.run.Periods.RelativeRanges.at(0) = {3, 5};
  r.run.Periods.RelativeRanges.at(1) = {3, 5};
  r.start();
  EXPECT_EQ(headingOf(r, 1), (Lines{"              ", "           3-5", "         Fee $"}));
  EXPECT_EQ(headingOf(r, 2), (Lines{"3-", " 5", "C$"}));
}

// The range slot names the fees field both by code and by index text. Starting the report is
// expected to rewrite its caption with 'Total' and the date range. The sort slot that sortOn
// creates with 'S' for the same field must get the same caption.
TEST(ColumnHeadings, ARangeSlotOfACasesAmountTakesTheRangeDetails) {
  ReportFixture r;
  const int fees = r.field(Amount("F12", "Fees", 1, 15, kMask15, true, "Fee $"));
  r.run.Setup.RunFields.at(static_cast<std::size_t>(fees)).InvoiceBasis = 2;
  auto& slot = r.run.Comm.RangeSlots.at(0);
  slot.Code = "F12";
  slot.Caption = "Fees";
  slot.FieldIndexText = std::to_string(fees);
  r.sortOn(fees, 'S');
  r.start();
  EXPECT_EQ(slot.Caption, "Total Fees (01/01/24 -12/31/24)");
  EXPECT_EQ(r.run.Setup.SortSlots.at(0).Caption, "Total Fees (01/01/24 -12/31/24)");
}

TEST(ColumnHeadings, ARevenueAllocationReportWithCommonRangesPrintsThemOnce) {
  ReportFixture r(ReportFamily::RevenueAllocation);
  r.run.Comm.ReportSubtype = 1;
  FieldDef fees = Amount("F12", "Actual fees", 1, 15, kMask15, true, "  Fee $");
  FieldDef paid = Amount("X01", "Fee payments", 2, 15, kMask15, true, "Paid $");
  const int f = r.field(fees);
  const int p = r.field(paid);
  // Both fields carry identical transaction, billing and payment ranges, and both equality flags
  // are set, so the billing and work ranges are expected on the context's own range lines rather
  // than in each heading.
  for (int index : {f, p}) {
    auto& field = r.run.Setup.RunFields.at(static_cast<std::size_t>(index));
    field.TransDateFrom = "440101";
    field.TransDateTo = "440630";
    field.BillDateFrom = "440101";
    field.BillDateTo = "441231";
    field.PayDateFrom = "440201";
    field.PayDateTo = "441130";
  }
  r.run.Periods.BillingRangesEqual = true;
  r.run.Periods.PaymentRangesEqual = true;
  r.start();
  // Both common flags: the allocation range stands on lines 6-7, right above the heading.
  EXPECT_EQ(headingOf(r, 1), (Lines{"     01/01/24 -", "       06/30/24", "          Fee $"}));
  EXPECT_EQ(r.ctx->BillingRangeLine,
            "Billing range for all invoiced or billable fields:  01/01/2024 - 12/31/2024");
  EXPECT_EQ(r.ctx->WorkRangeLine,
            "Work date range for all payment, adjustment and/or retainer fields:  02/01/2024 - 11/30/2024");
}

// AbbreviatePerCentHeading changes its argument in place. Words are shortened, and the text is
// expected to end up padded on the left: 'Billable' becomes 'Billble', and 'Unbilled Total'
// becomes 'Unb tot' after leading spaces.
TEST(AbbreviatePerCentHeading, ShortensAndRightAligns) {
  std::string line = " Billable Fee $";
  AbbreviatePerCentHeading(line);
  EXPECT_EQ(line, "  Billble Fee $");
  std::string other = "Unbilled Total";
  AbbreviatePerCentHeading(other);
  EXPECT_EQ(other, "        Unb tot");
}

// The financial range slot names the fees field by its index, and MaxColumn is raised to 2, so
// column 2 is expected to be the per-cent column. Its last heading line is the abbreviated caption
// with '$' turned into '%'.
TEST(ColumnHeadings, APerCentColumnBesideAFifteenWideColumn) {
  ReportFixture r;
  const int fees = r.field(Amount("F16", "Billable fees", 1, 15, kMask15, true, " Billable Fee $"));
  r.run.Setup.FinancialRangeSlots.at(1) = {1, fees, 1};
  r.run.Setup.HasFinancialRanges = true;
  r.run.Setup.MaxColumn = 2;
  r.start();
  const Lines heading = headingOf(r, 2);
  ASSERT_FALSE(heading.empty());
  EXPECT_EQ(heading.back(), "Billble Fee %");
}

// CountColumn adds a column after the single field's column: MaxColumn goes from 1 to 2, the new
// column is 8 wide, and it is headed 'Count' after four spaces.
TEST(ColumnHeadings, TheRecordCountColumn) {
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));
  r.run.Setup.CountColumn = true;
  r.start();
  EXPECT_EQ(r.run.Setup.MaxColumn, 2);
  EXPECT_EQ(r.ctx->ColumnWidth(2), 8);
  EXPECT_EQ(headingOf(r, 2), Lines{"    Count"});
}

// Two label cells are set and ClientNameJoined is on. The first name's column is then expected to
// carry one 'Client Name' heading, and the last name's column none.
TEST(ColumnHeadings, JoinedNamesShowOneHeading) {
  ReportFixture r;
  r.field(Text("A02", "Client first name", 1, 17));
  r.field(Text("A03", "Client last name", 2, 20));
  r.ctx->ClientNameJoined = true;
  r.ctx->LabelFields.Cells.at(2) = {1, 1};
  r.ctx->LabelFields.Cells.at(3) = {2, 1};
  r.start();
  EXPECT_EQ(headingOf(r, 1), Lines{"Client Name"});
  EXPECT_TRUE(headingOf(r, 2).empty());
}

}  // namespace
}  // namespace kestrun::output::testing
