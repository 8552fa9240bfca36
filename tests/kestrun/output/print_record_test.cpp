// The record call of the print engine: separators, day lines, products and
// per cents across groups, rejected records, failures, and the parts of the
// run it hands rows to (second sort file, export, labels, address passes).
#include "kestrun/output/print_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "platform/ui/ui.h"
#include "tests/kestrun/output/report_fixture.h"

namespace kestrun::output::testing {
namespace {

using Lines = std::vector<std::string>;

// Returns the index of the first line that begins with `start`, or -1 when none does; rfind with
// position 0 can only match at the very beginning, so it works as a prefix test.
long indexOf(const Lines& lines, const std::string& start) {
  const auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  return it == lines.end() ? -1 : static_cast<long>(it - lines.begin());
}

// Client is sorted with subtotals ('S'), and each record has two lines: Client over Address in
// column 1, with Fees in column 2.
TEST(PrintRecord, ATwoLineRecordIsSeparatedByABlankLineExceptAfterSubtotals) {
  ReportFixture r;
  const int client = r.field(Text("A01", "Client", 1, 7, 1));
  r.field(Text("A05", "Address", 1, 7, 2));
  r.field(Amount("F12", "Fees", 2, 15));
  r.sortOn(client, 'S');
  r.start();
  // Fills one two-line row and hands it to PrintRecord, printing the report heading first if it
  // has not been printed yet.
  auto twoLines = [&](const char* code, const char* street, const char* fees) {
    r.ctx->RowBuffer.clearCells(r.ctx->RowBuffer.lineCount() - 1);
    r.ctx->RowBuffer.at(1, 1) = code;
    r.ctx->RowBuffer.at(1, 2) = street;
    r.ctx->RowBuffer.at(2, 1) = fees;
    if (!r.ctx->HeadingPrinted) PrintReportHeading(*r.ctx, r.cursor);
    PrintRecord(*r.ctx, r.cursor, false);
  };
  twoLines("ADAMS", "Main St", "100");
  twoLines("ADAMS", "Elm St", "200");
  twoLines("BAKER", "Oak St", "300");
  r.finish(false);
  const Lines lines = r.lines();
  const long first = indexOf(lines, "ADAMS");
  ASSERT_GE(first, 0);
  EXPECT_EQ(lines.at(static_cast<std::size_t>(first + 1)).rfind("Main St", 0), 0u);
  // Two records of the same group, each two lines high, get one blank line between them.
  EXPECT_EQ(lines.at(static_cast<std::size_t>(first + 2)), "");  // before the second record
  EXPECT_EQ(lines.at(static_cast<std::size_t>(first + 3)).rfind("ADAMS", 0), 0u);
  // Before BAKER: the subtotal block and its closing underline, no extra blank line.
  const long baker = indexOf(lines, "BAKER");
  // When the group changes, the line before BAKER is the blank after the subtotal's closing
  // underline, and no separator blank is added on top of it.
  EXPECT_EQ(lines.at(static_cast<std::size_t>(baker - 1)), "");
  EXPECT_NE(lines.at(static_cast<std::size_t>(baker - 2)).find("---"), std::string::npos);
}

// Date is the sort field and column 1 is the day separator column, so a separator line comes
// before each new day's first record.
TEST(PrintRecord, ADocketReportSortedByDateSeparatesDaysAndMonths) {
  ReportFixture r(ReportFamily::DocketCalendar);
  const int date = r.field(Text("F01", "Date", 1, 8));
  r.field(Text("F05", "Item", 2, 10));
  r.run.Setup.RunFields.at(static_cast<std::size_t>(date)).ValueKind = setup::kValueDate;
  r.sortOn(date);
  r.run.Setup.DaySeparatorColumn = 1;
  r.start();
  r.row({{1, "01/30/24"}, {2, "Hearing"}});
  r.row({{1, "01/30/24"}, {2, "Call"}});
  r.row({{1, "01/31/24"}, {2, "Filing"}});
  r.row({{1, "02/01/24"}, {2, "Trial"}});
  r.finish(false);
  const Lines lines = r.lines();
  const std::string rule(20, '-');
  // Builds the expected separator: ten marks, a blank and the long date, padded to 41 characters,
  // then `width` marks, padded to 296. For example, "---------- Tuesday, January 30, 2024" is
  // followed by blanks up to column 41 and then 20 dashes.
  auto separator = [](char mark, const std::string& date, int width) {
    std::string line = std::string(10, mark) + " " + date;
    line.resize(41, ' ');
    line += std::string(static_cast<std::size_t>(width), mark);
    line.resize(296, ' ');
    return line;
  };
  // At least 1, so there is a line above the first record for its separator.
  const long hearing = indexOf(lines, "01/30/24 Hearing");
  ASSERT_GE(hearing, 1);
  // The first day of the report counts as the same month.
  EXPECT_EQ(lines.at(static_cast<std::size_t>(hearing - 1)), separator('-', "Tuesday, January 30, 2024", 20));
  // A second record on the same day follows directly, with no separator.
  EXPECT_EQ(lines.at(static_cast<std::size_t>(hearing + 1)).rfind("01/30/24 Call", 0), 0u);
  EXPECT_EQ(lines.at(static_cast<std::size_t>(indexOf(lines, "01/31/24") - 1)),
            separator('-', "Wednesday, January 31, 2024", 20));
  // Crossing into a new month uses '=' instead of '-'.
  EXPECT_EQ(lines.at(static_cast<std::size_t>(indexOf(lines, "02/01/24") - 1)),
            separator('=', "Thursday, February 1, 2024", 20));
}

// Column 5 is a calculated product of columns 3 and 4 (ResultKind 4), with its own mask and a
// width of 13 in the column widths. The test checks that each product is added to its client's
// subtotal, its office's subtotal and the report total.
TEST(PrintRecord, ProductsJoinTheirOwnGroupAndEveryOuterLevel) {
  ReportFixture r;
  const int office = r.field(Text("A19", "Office", 1, 4));
  const int client = r.field(Text("A01", "Client", 2, 7));
  r.field(Amount("F11", "Hours", 3, 13, kMask13));
  r.field(Amount("F99", "Rate", 4, 13, kMask13, false));
  setup::TCalcFld calc;
  calc.Name = "Value";
  calc.Column = 5;
  calc.Width = 12;
  calc.Operands = {3, 4};
  calc.ResultKind = 4;  // hours x rate
  calc.Mask = "#,###,##0.00 ;#,###,##0.00-";
  calc.FormatShort = "%13s";
  r.run.Calc.Fields.push_back(calc);
  r.run.Calc.HasCalcFields = true;
  for (int k = 1; k <= 26; ++k) r.run.Calc.ColumnTable.at(static_cast<std::size_t>(k - 1)) = {k, k};
  r.run.Calc.ColumnTable.at(4) = {-5, 5};
  r.run.Setup.ColumnWidths.at(4) = 13;
  r.run.Setup.MaxColumn = 5;
  r.sortOn(office, 'S');
  r.sortOn(client, 'S');
  r.start();
  // Amounts are in cents, so 200 × 10000 is 2.00 hours at 100.00, giving 200.00.
  r.row({{1, "NY"}, {2, "ADAMS"}, {3, "200"}, {4, "10000"}});  // 2 x 100 = 200
  r.row({{1, "NY"}, {2, "BAKER"}, {3, "300"}, {4, "10000"}});  // 300
  r.row({{1, "SF"}, {2, "CLARK"}, {3, "100"}, {4, "5000"}});   // 50
  r.finish(false);
  const Lines lines = r.lines();
  // Setting SHOW_REPORT in the environment writes the whole report to stderr for inspection.
  if (std::getenv("SHOW_REPORT")) std::cerr << r.text();
  // The calculated column prints from character 40 onward, so only that part of a line is
  // searched.
  auto valueOf = [](const std::string& line) { return line.size() > 40 ? line.substr(40) : std::string(); };
  const long baker = indexOf(lines, "NY   BAKER");
  const long clark = indexOf(lines, "SF   CLARK");
  ASSERT_GT(baker, 0);
  ASSERT_GT(clark, 0);
  // ADAMS's group, then BAKER's group and the NY office, then CLARK, SF and the report.
  EXPECT_NE(valueOf(lines.at(static_cast<std::size_t>(baker - 3))).find("200.00"), std::string::npos);
  EXPECT_NE(valueOf(lines.at(static_cast<std::size_t>(clark - 5))).find("300.00"), std::string::npos);
  EXPECT_NE(valueOf(lines.at(static_cast<std::size_t>(clark - 3))).find("500.00"), std::string::npos);
  EXPECT_NE(valueOf(lines.back()).find("="), std::string::npos);
  EXPECT_NE(valueOf(lines.at(lines.size() - 2)).find("550.00"), std::string::npos);
  EXPECT_NE(valueOf(lines.at(lines.size() - 4)).find("50.00"), std::string::npos);  // SF
}

// Fees in column 2 feed a financial-range per-cent column at slot 2, which is totalled.
TEST(PrintRecord, PerCentsOfAFinancialRangeJoinTheirOwnGroup) {
  ReportFixture r;
  const int client = r.field(Text("A01", "Client", 1, 7));
  const int fees = r.field(Amount("F12", "Fees", 2, 15));
  auto& s = r.run.Setup;
  s.FinancialRangeSlots.at(2) = {2, fees, 1};
  s.HasFinancialRanges = true;
  s.TotalledColumns.at(2) = true;
  s.MaxColumn = 3;
  r.sortOn(client, 'S');
  r.start();
  // Each row's per cent is its fees over this base, e.g. 2000 / 10000 = 20.00 %. The base is set
  // after start().
  r.ctx->Totals.PercentBases.at(2) = 10000;
  r.row({{1, "ADAMS"}, {2, "2000"}});  // 20 %
  r.row({{1, "ADAMS"}, {2, "3000"}});  // 30 %
  r.row({{1, "BAKER"}, {2, "5000"}});  // 50 %
  r.finish(false);
  const Lines lines = r.lines();
  const long baker = indexOf(lines, "BAKER");
  // The ADAMS subtotal is 20 + 30 = 50.00, and the report total is 20 + 30 + 50 = 100.00.
  EXPECT_NE(lines.at(static_cast<std::size_t>(baker - 3)).find("50.00"), std::string::npos);  // ADAMS: 20 + 30
  // BAKER's own group holds its 50 %, not ADAMS's as well.
  EXPECT_NE(lines.at(static_cast<std::size_t>(baker + 2)).find("   50.00"), std::string::npos);
  EXPECT_NE(lines.at(lines.size() - 2).find("100.00"), std::string::npos);
}

// With ExcludeZero set, both of BAKER's zero-fee rows are dropped, so BAKER's group has no printed
// record.
TEST(PrintRecord, AGroupWhoseRecordsWereAllLeftOutPrintsNoSubtotal) {
  ReportFixture r;
  const int client = r.field(Text("A01", "Client", 1, 7));
  r.field(Amount("F12", "Fees", 2, 15));
  r.sortOn(client, 'S');
  r.run.Comm.ExcludeZero = true;
  r.start();
  r.row({{1, "ADAMS"}, {2, "100"}});
  r.row({{1, "BAKER"}, {2, "0"}});
  r.row({{1, "BAKER"}, {2, "0"}});
  r.row({{1, "CLARK"}, {2, "300"}});
  r.finish();
  const Lines lines = r.lines();
  EXPECT_EQ(indexOf(lines, "BAKER"), -1);
  const long clark = indexOf(lines, "CLARK");
  // Only ADAMS's subtotal stands between ADAMS and CLARK.
  EXPECT_EQ(clark - indexOf(lines, "ADAMS"), 5);
  // The count covers only the two printed records, ADAMS and CLARK.
  EXPECT_NE(r.text().find("2 records printed."), std::string::npos);
}

// The LoadDelinquentNotes hook returning true rejects the record. The notes column (column 2) is
// given a width of 0.
TEST(PrintRecord, ARejectedRecordLeavesTheCountsAsTheyWere) {
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));
  r.run.Setup.NotesColumn = 2;
  r.run.Setup.ColumnWidths.at(1) = 0;
  r.run.Setup.MaxColumn = 2;
  bool reject = false;
  r.ctx->Hooks.LoadDelinquentNotes = [&](PrintContext&) { return reject; };
  r.start();
  r.row({{1, "ADAMS"}});
  reject = true;
  const int separators = r.cursor.RowsSinceSeparator();
  r.row({{1, "BAKER"}});
  EXPECT_EQ(r.ctx->RecordsPrinted, 1);
  // The rejected row adds nothing to the rows counted since the last separator.
  EXPECT_EQ(r.cursor.RowsSinceSeparator(), separators);
  // The previous-row cell at (26, 0) still holds the "1" left by ADAMS, so the rejected BAKER did
  // not replace the previous row.
  EXPECT_EQ(r.ctx->PreviousRow.at(26, 0), "1");
  r.finish();
  EXPECT_EQ(r.text().find("BAKER"), std::string::npos);
}

// "12.34.56" in the amount column cannot be read as a number, so processing the record fails.
TEST(PrintRecord, AFailureIsReportedWithTheRecordsFirstCellsAndEndsTheRun) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scope(ui);
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));
  r.field(Text("A03", "Name", 2, 10));
  r.field(Amount("F12", "Fees", 3, 15));
  bool terminated = false;
  r.ctx->Hooks.Terminate = [&] { terminated = true; };
  r.start();
  r.row({{1, "ADAMS"}, {2, "Adams"}, {3, "12.34.56"}});
  // The failure calls the Terminate hook, after showing one error message that ends with the
  // record's leading cells.
  EXPECT_TRUE(terminated);
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Error);
  EXPECT_EQ(ui.shown()[0].text,
            "Unable to process report data for printing. \r\rPlease contact WFD, Inc. for assistance.\r"
            "ADAMS   Adams  12.34.56");
}

// When the Terminating hook reports true, PrintRecord runs the Pump hook once and then returns
// without counting or printing the record.
TEST(PrintRecord, NothingHappensOnceTheApplicationIsEnding) {
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));
  int pumped = 0;
  r.ctx->Hooks.Pump = [&] { ++pumped; };
  r.ctx->Hooks.Terminating = [] { return true; };
  r.start();
  r.row({{1, "ADAMS"}});
  EXPECT_EQ(pumped, 1);
  EXPECT_EQ(r.ctx->RecordsPrinted, 0);
}

// With SecondPass set, each record goes only to the WriteSecondPassRecord hook, with its amount
// cell still raw. The zero record is passed on as well.
TEST(PrintRecord, TheFirstPassOfATwoPassReportWritesSecondSortRecordsOnly) {
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));
  r.field(Amount("F12", "Fees", 2, 15));
  std::vector<std::string> written;
  r.ctx->Hooks.WriteSecondPassRecord = [&](PrintContext& ctx) { written.push_back(ctx.RowBuffer.at(2, 1)); };
  r.ctx->SecondPass = true;
  r.start();
  r.row({{1, "ADAMS"}, {2, "100"}});
  r.row({{1, "BAKER"}, {2, "0"}});
  EXPECT_EQ(written, (std::vector<std::string>{"100", "0"}));  // raw amounts, none dropped
  CloseReportFile(*r.ctx);
  // Nothing from the record reaches the report file in this pass.
  EXPECT_EQ(r.text().find("ADAMS"), std::string::npos);
}

// With DelimitedExport set, each record is handed to the ExportRecord hook, which returns a fixed
// outcome here.
TEST(PrintRecord, ADelimitedExportHandsEachRecordToTheExport) {
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));
  r.field(Amount("F12", "Fees", 2, 15));
  r.run.Line.DelimitedExport = true;
  std::vector<std::string> exported;
  r.ctx->Hooks.ExportRecord = [&](PrintContext& ctx, PageCursor&, int, bool, AddressState&) {
    exported.push_back(ctx.RowBuffer.at(2, 1));
    return ExportOutcome{false, false, true};
  };
  r.start();
  r.row({{1, "ADAMS"}, {2, "123456"}});
  // By the time the export sees it, the raw 123456 has been formatted by the field's mask as
  // 1,234.56 and padded to the column.
  EXPECT_EQ(exported, std::vector<std::string>{"       1,234.56 "});
  EXPECT_EQ(r.ctx->RecordsPrinted, 1);
  CloseReportFile(*r.ctx);
  EXPECT_EQ(r.text(), "");  // an export has no heading
}

TEST(PrintRecord, LabelsAreCollectedAndPrintedARowAtATime) {
  ReportFixture r;
  r.field(Text("A03", "Name", 1, 20));
  r.ctx->LabelFields.Cells.at(3) = {1, 1};
  r.run.Comm.MailLabels = true;
  r.run.Comm.LabelColumns = 2;
  std::vector<std::string> printed;
  r.ctx->Hooks.PrintPendingLabels = [&](PrintContext& ctx, PageCursor&) {
    for (int n = 1; n < ctx.NextLabel; ++n) printed.push_back(ctx.LabelBuffer.at(static_cast<std::size_t>(n))[1]);
    ctx.NextLabel = 1;
  };
  r.start();
  for (const char* name : {"Adams", "Baker", "Clark"}) r.row({{1, name}});
  // Adams and Baker fill the first row of labels. Clark is still waiting in label 1, which is why
  // NextLabel is 2.
  EXPECT_EQ(printed, (std::vector<std::string>{"Adams", "Baker"}));
  EXPECT_EQ(r.ctx->NextLabel, 2);
}

// The AddressPassCount hook asks for two passes, and for each pass SelectAddressForPass puts a
// different address into column 2 and marks it printable.
TEST(PrintRecord, EachAddressPassPrintsTheRecordAgain) {
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));
  r.field(Text("A05", "Address", 2, 12));
  r.ctx->Hooks.AddressPassCount = [](PrintContext&) { return 2; };
  r.ctx->Hooks.SelectAddressForPass = [](PrintContext& ctx, int pass, AddressState& address) {
    ctx.RowBuffer.at(2, 1) = pass == 1 ? "Home" : "Office";
    address.Printable = true;
  };
  r.start();
  r.row({{1, "ADAMS"}});
  r.finish();
  const Lines lines = r.lines();
  const long home = indexOf(lines, "ADAMS   Home");
  ASSERT_GE(home, 0);
  EXPECT_EQ(lines.at(static_cast<std::size_t>(home + 1)), "");  // before the second address
  EXPECT_EQ(lines.at(static_cast<std::size_t>(home + 2)).rfind("ADAMS   Office", 0), 0u);
  // Each pass counts as a printed record, so one record with two addresses gives 2.
  EXPECT_NE(r.text().find("2 records printed."), std::string::npos);
}

// The run keeps each amount field's mask taken apart: every cell must still
// print with its own field's mask, and a mask changed between records is the
// one the next record shows.
struct MaskCase {
  const char* Name;
  const char* FeesMask;
  const char* CostsMask;
  // Set as the Fees field's display mask after the first record, before the second is printed.
  const char* LaterFeesMask;
  const char* FirstFees;   // the first record's printed amounts
  const char* FirstCosts;
  const char* LaterFees;   // the second record's, after the change
};

class AmountMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(AmountMasks, EachCellPrintsWithItsOwnFieldsMask) {
  const MaskCase& c = GetParam();
  ReportFixture r;
  r.field(Text("A01", "Client", 1, 7));
  const int fees = r.field(Amount("F12", "Fees", 2, 15, c.FeesMask));
  r.field(Amount("F13", "Costs", 3, 15, c.CostsMask));
  r.start();
  r.row({{1, "ADAMS"}, {2, "123456"}, {3, "-5000"}});
  r.run.Setup.RunFields.at(static_cast<std::size_t>(fees)).DisplayMask = c.LaterFeesMask;
  r.row({{1, "BAKER"}, {2, "123456"}, {3, "-5000"}});
  r.finish(false);
  const Lines lines = r.lines();
  const long adams = indexOf(lines, "ADAMS");
  const long baker = indexOf(lines, "BAKER");
  ASSERT_GE(adams, 0);
  ASSERT_GE(baker, 0);
  auto amountsOf = [&](long at) {
    // Columns 2 and 3: a blank and the amount right-aligned in 15.
    const std::string& line = lines.at(static_cast<std::size_t>(at));
    std::string fees = line.substr(9, 15), costs = line.substr(26, 15);
    // Leading blanks are stripped so the comparison sees only the mask's output, including any
    // trailing blank left for a positive number.
    return std::make_pair(fees.erase(0, fees.find_first_not_of(' ')), costs.erase(0, costs.find_first_not_of(' ')));
  };
  EXPECT_EQ(amountsOf(adams), std::make_pair(std::string(c.FirstFees), std::string(c.FirstCosts)));
  EXPECT_EQ(amountsOf(baker), std::make_pair(std::string(c.LaterFees), std::string(c.FirstCosts)));
}

// In these masks, the part after ';' formats negatives. "1,234.56 " keeps the blank of a positive
// section, "(50.00)" comes from a bracketed negative section, and "#,##0" rounds 1234.56 to 1,235.
// The last case shows that each cell uses only its own field's mask.
INSTANTIATE_TEST_SUITE_P(
    Cases, AmountMasks,
    ::testing::Values(
        MaskCase{"TwoFieldsTwoMasks", kMask15, "#,##0.00;(#,##0.00)", kMask15, "1,234.56 ", "(50.00)", "1,234.56 "},
        MaskCase{"OneMaskForBoth", kMask13, kMask13, kMask13, "1,234.56 ", "50.00-", "1,234.56 "},
        MaskCase{"AMaskChangedBetweenRecords", kMask15, kMask15, "########0.00 ;########0.00-", "1,234.56 ",
                 "50.00-", "1234.56 "},
        MaskCase{"TheOtherFieldsMaskIsNotTaken", "#,##0.0;-#,##0.0", "#,##0.000;-#,##0.000", "#,##0", "1,234.6",
                 "-50.000", "1,235"}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kestrun::output::testing
