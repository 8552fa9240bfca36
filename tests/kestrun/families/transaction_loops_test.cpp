// The transaction loops on small files written through the record engine:
// which records the fee and billing walks take (types, date windows, key
// ranges, skip-ahead), the values of their columns, the billing dates, the
// table-rate keys, the invoice totals, and how a run ends, is stopped or
// fails.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/qc_file_structure.h"
#include "kestrun/families/billing_columns.h"
#include "kestrun/families/fee_columns.h"
#include "kestrun/families/transaction_support.h"
#include "kestrun/families/transaction_walk.h"
#include "tests/kestrun/families/transaction_fixture.h"

namespace kestrun::families {
namespace {

using testing::BillRecord;
using testing::FeeItem;
using testing::TransactionOffice;
using vexo::common::Date;

// Copies the literals into owned strings, in order, so a test can compare a whole printed or
// stored column against one `std::vector<std::string>` expectation.
std::vector<std::string> Strings(std::initializer_list<const char*> texts) { return {texts.begin(), texts.end()}; }

// Builds one fee-file item of the given client, case suffix, type letter and date, with 100 actual
// and 100 billable hours; any negative `bilAmt`, the default included, makes the billable amount
// equal the actual one, so only zero or a positive figure gives a different billable amount.
FeeItem Fee(const std::string& client, const std::string& suffix, char type, Date on, std::int64_t actAmt,
            std::int64_t bilAmt = -1) {
  FeeItem item;
  item.Client = client;
  item.Suffix = suffix;
  item.Type = type;
  item.On = on;
  item.ActHrs = 100;
  item.BilHrs = 100;
  item.ActAmt = actAmt;
  item.BilAmt = bilAmt < 0 ? actAmt : bilAmt;
  return item;
}

// Builds one billing-file record for case `suffix`; `parts` is stored whole as its amounts, so the
// billing loop tests set each amount slot through it.
BillRecord Bill(const std::string& suffix, char type, Date on, const std::string& invoice, testing::Parts parts) {
  BillRecord record;
  record.Suffix = suffix;
  record.Type = type;
  record.On = on;
  record.Invoice = invoice;
  record.Amounts = parts;
  return record;
}

// --- Column values -------------------------------------------------------------------------------------

struct AmountCase {
  // Used as the generated test name, so each value must be a valid, unique identifier.
  const char* Name;
  int Code;
  FeeAmounts Amounts;
  // The handling letter passed to `FeeColumnAmount`; the non-billable cases show 'N' giving hours
  // where ' ' gives zero.
  char Hndr;
  std::int64_t Value;
};

// Each case goes to `FeeBillingRate` when its code is 41 or 42 and to `FeeColumnAmount` otherwise;
// the case's `Hndr` only reaches the second.
class FeeAmountColumn : public ::testing::TestWithParam<AmountCase> {};

TEST_P(FeeAmountColumn, Value) {
  const AmountCase& c = GetParam();
  const std::int64_t value = c.Code >= 41 && c.Code <= 42 ? FeeBillingRate(c.Code, c.Amounts)
                                                           : FeeColumnAmount(c.Code, c.Amounts, c.Hndr);
  EXPECT_EQ(value, c.Value);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FeeAmountColumn,
    ::testing::Values(AmountCase{"BillableAmount", 14, {0, 20000, 0, 15000}, ' ', 15000},
                      AmountCase{"NoWriteUpWhenBilledLess", 16, {0, 20000, 0, 15000}, ' ', 0},
                      AmountCase{"WriteDownWhenBilledLess", 18, {0, 20000, 0, 15000}, ' ', 5000},
                      AmountCase{"WriteUpHours", 15, {200, 0, 250, 0}, ' ', 50},
                      AmountCase{"WriteDownHoursNeverNegative", 17, {200, 0, 250, 0}, ' ', 0},
                      AmountCase{"NonBillableHoursOfANoBillItem", 43, {300, 9000, 0, 0}, 'N', 300},
                      AmountCase{"NonBillableAmountOfABillableItem", 44, {300, 9000, 0, 0}, ' ', 0},
                      AmountCase{"EffectiveRatePerActualHour", 41, {250, 0, 0, 30000}, ' ', 12000},
                      AmountCase{"ApparentRatePerBillableHour", 42, {250, 0, 200, 30000}, ' ', 15000},
                      AmountCase{"NoHoursNoRate", 41, {0, 0, 0, 30000}, ' ', 0},
                      AmountCase{"HalfACentRoundsToEvenDown", 41, {200, 0, 0, 1}, ' ', 0},
                      AmountCase{"HalfACentRoundsToEvenUp", 41, {200, 0, 0, 3}, ' ', 2},
                      AmountCase{"NegativeRateHalfToEven", 41, {200, 0, 0, -3}, ' ', -2}),
    [](const ::testing::TestParamInfo<AmountCase>& info) { return info.param.Name; });

struct OwnCase {
  const char* Name;
  // The own-amount column code; `Subtype` picks the report (4 to 7), and `Invoice` tells whether
  // the record carries an invoice.
  int Code;
  int Subtype;
  bool Invoice;
  std::int64_t Value;
};

// Fee 100, direct cost 20, indirect cost 3, finance charge 4, sales tax 5, retainer 60.
const BillAmounts kParts{10000, 2000, 300, 400, 500, 6000};

// Every case runs `OwnAmount` on the same `kParts` amounts, so only code, subtype and invoice flag
// change the result.
class OwnAmountColumn : public ::testing::TestWithParam<OwnCase> {};

TEST_P(OwnAmountColumn, Value) {
  const OwnCase& c = GetParam();
  EXPECT_EQ(OwnAmount(c.Code, c.Subtype, kParts, c.Invoice), c.Value);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, OwnAmountColumn,
    ::testing::Values(OwnCase{"BillingFee", 21, 4, true, 10000}, OwnCase{"PaymentFeeIsNegated", 21, 5, true, -10000},
                      OwnCase{"PaymentWithoutInvoiceHasNoFee", 21, 5, false, 0},
                      OwnCase{"PaymentWithoutInvoiceCosts", 27, 5, false, -2300},
                      OwnCase{"PaymentWithoutInvoiceTotalIsItsRetainer", 28, 5, false, -6000},
                      OwnCase{"PaymentWithoutInvoiceUnapplied", 40, 5, false, -6000},
                      OwnCase{"TransferRetainerColumnIsZero", 26, 7, true, 0},
                      OwnCase{"TransferTotalLeavesTheRetainerOut", 28, 7, true, -13200},
                      OwnCase{"AdjustmentCountsTheRetainer", 26, 6, true, 6000},
                      OwnCase{"AdjustmentTotal", 28, 6, true, 19200},
                      OwnCase{"InvoicedHasNothingUnapplied", 40, 6, true, 0}),
    [](const ::testing::TestParamInfo<OwnCase>& info) { return info.param.Name; });

// The sums fill the invoice slots in order; code 37 adds the two cost slots, 20+3, and code 38
// adds every slot after the first, 100+20+3+4+5+60 = 192.
TEST(InvoiceTotals, ColumnsTakeTheirSlots) {
  const InvoiceSums sums{0, 100, 20, 3, 4, 5, 60};
  EXPECT_EQ(InvoiceTotal(31, sums), 100);
  EXPECT_EQ(InvoiceTotal(36, sums), 60);
  EXPECT_EQ(InvoiceTotal(37, sums), 23);
  EXPECT_EQ(InvoiceTotal(38, sums), 192);
  // Subtypes 4 and 6 keep their amounts' sign, while 5 and 7 flip it, which is why payments and
  // transfers print negated figures positive.
  EXPECT_EQ(AmountSign(4), 1);
  EXPECT_EQ(AmountSign(5), -1);
  EXPECT_EQ(AmountSign(6), 1);
  EXPECT_EQ(AmountSign(7), -1);
}

TEST(PeriodStart, OfAGroupedDate) {
  // 15 August 2024 ("440815"), 31 March, 1 April, 31 December.
  EXPECT_EQ(PeriodStart("440815", 0), "440801");
  // Period 1 puts the quarter number in the month digits: months 1 to 3 start at 01, 4 to 6 at 02,
  // and so on, so August gives 03 and December 04; period 0 keeps the month, and period 2 goes to
  // the first of the year.
  EXPECT_EQ(PeriodStart("440815", 1), "440301");
  EXPECT_EQ(PeriodStart("440331", 1), "440101");
  EXPECT_EQ(PeriodStart("440401", 1), "440201");
  EXPECT_EQ(PeriodStart("441231", 1), "440401");
  EXPECT_EQ(PeriodStart("440815", 2), "440101");
  // A blank date stays blank rather than being turned into a period start.
  EXPECT_EQ(PeriodStart("      ", 1), "      ");
}

TEST(AmountTextOfAColumn, RightAlignedAndNeverCut) {
  // The second argument is the print width the amount is right-aligned into; a width smaller than
  // the digits never truncates them.
  EXPECT_EQ(AmountText(12345, 8, 0), "   12345");
  EXPECT_EQ(AmountText(-5, 4, 0), "  -5");
  // Wider than the column: the digits stay.
  EXPECT_EQ(AmountText(1234567890, 6, 0), "1234567890");
  // A work column narrower than the print width drops blanks only.
  EXPECT_EQ(AmountText(42, 20, 15), std::string(13, ' ') + "42");
  // Digits beyond the limit stay too; the smallest amount has every digit.
  EXPECT_EQ(AmountText(-1234567, 4, 3), "-1234567");
  // The lowest 64-bit value keeps every digit with its sign, so the text is built without negating
  // the value first.
  EXPECT_EQ(AmountText(std::numeric_limits<std::int64_t>::min(), 22, 0), "  -9223372036854775808");
  // Into kept storage: what it held before is gone.
  std::string kept = "a longer text than the amount";
  // The target string is overwritten, not appended to, and takes only the amount's own length.
  AmountTextInto(kept, 7, 3, 0);
  EXPECT_EQ(kept, "  7");
}

// --- The fee loop -----------------------------------------------------------------------------------------

TEST(FeeLoop, PrintsTheWantedTypeOfBothFilesInTheirKeyOrderAndFinishes) {
  // Subtype 1 is a fee report over the fee file (slot 10) and its history; the items mix types, a
  // date before the window, a receptor, a dummy with no billable amount and a billed dummy, so
  // each rule of the walk picks or drops one row.
  TransactionOffice o(1);
  FeeItem receptor = Fee("1001", "8", 'F', {2024, 2, 1}, 9000, 6000);
  receptor.Hndr = 'R';
  receptor.BilHrs = 50;
  FeeItem dummy = Fee("1001", "8", 'F', {2024, 2, 2}, 4000, 0);
  dummy.Hndr = 'D';
  FeeItem billedDummy = Fee("1001", "8", 'F', {2024, 2, 3}, 4000, 1500);
  billedDummy.Hndr = 'D';
  o.fees.WriteFees({Fee("1001", "7", 'C', {2024, 1, 5}, 700), Fee("1001", "7", 'F', {2024, 3, 1}, 10000),
                    Fee("1001", "7", 'F', {2023, 12, 31}, 111), receptor, dummy, billedDummy,
                    Fee("1002", "1", 'F', {2024, 6, 30}, 2500), Fee("1002", "1", 'T', {2024, 7, 1}, 999)});
  // The one history item comes after every live item in the output, whatever its date.
  o.fees.WriteFees({Fee("1001", "7", 'F', {2024, 1, 15}, 300)}, /*history=*/true);
  // Only the date field is ranged (include, the whole of 2024); the other three fields are printed
  // unranged.
  const int date = o.Field("F01", 1);
  const int actual = o.Field("F12", 2);
  const int hours = o.Field("F11", 3);
  const int dummyField = o.Field("F08", 4);
  o.Range(date, 'I', "440101", "441231");
  o.SetUp();
  // No sort option was set, so rows go straight to the printer instead of through the sort work
  // file.
  ASSERT_FALSE(o.State().Work.SortToWorkFile);
  o.Run();
  // The fee file in key order (client, case, type, date), then its history;
  // costs and trust items, the date before the window and the dummy without
  // a billable amount are passed over.
  EXPECT_EQ(o.Column(1), Strings({"03/01/24", "02/01/24", "02/03/24", "06/30/24", "01/15/24"}));
  // A receptor's billable amount and hours count as its actual ones.
  EXPECT_EQ(o.Column(2), Strings({"10000", "6000", "4000", "2500", "300"}));
  // The receptor's 50 billable hours replace its 100 actual ones, just as its billable 6000
  // replaces its actual 9000 in the amount column.
  EXPECT_EQ(o.Column(3), Strings({"100", "50", "100", "100", "100"}));
  EXPECT_EQ(o.Column(4), Strings({"", "R", "D", "", ""}));
  (void)actual;
  (void)hours;
  (void)dummyField;
  // A complete walk finishes the report once, with all five printed rows counted.
  EXPECT_EQ(o.rows.Finished, 1);
  EXPECT_EQ(o.rows.CountAtFinish, 5);
  EXPECT_EQ(o.loop.BlankBeforeCount, true);
  EXPECT_TRUE(o.loop.DirectPdfLeftClosed);  // a PDF printed directly is not opened
  EXPECT_EQ(o.output.Closed, 1);
  // The last progress message marks a completed run.
  EXPECT_EQ(o.Progress.back(), "Processing complete.");
  // The walk's key on the progress line, once for each record that reached its fields.
  EXPECT_EQ(std::count(o.Progress.begin(), o.Progress.end(), "Client 1001, case 7"), 2);
  // A clean run shows no dialog at all; the stream prints the last shown text if one appears.
  EXPECT_FALSE(o.Failed);
  EXPECT_TRUE(o.fees.ui.shown().empty()) << o.fees.ui.lastText();
}

TEST(FeeLoop, FeesAndCostsReadCostsThenFeesOfBothFiles) {
  // Subtype 0 takes both costs and fees; each file holds one of each, with amounts 1 to 4 naming
  // the read order.
  TransactionOffice o(0);
  o.fees.WriteFees({Fee("1001", "7", 'F', {2024, 1, 1}, 1), Fee("1001", "7", 'C', {2024, 1, 2}, 2)});
  o.fees.WriteFees({Fee("1001", "7", 'F', {2024, 1, 3}, 3), Fee("1001", "7", 'C', {2024, 1, 4}, 4)}, true);
  const int client = o.Field("A01", 1);
  // Sorting on the client sends the records to the sort work file, so the order they were read in
  // is kept in the work file's key order.
  o.office().Sort(client, 1);
  const int amount = o.Field("F12", 2);
  o.SetUp(/*sorted=*/true);
  ASSERT_TRUE(o.State().Work.SortToWorkFile);
  o.Run();
  // One client: the work file keeps the order the records were read in.
  std::vector<std::string> amounts;
  for (const std::string& text : o.WorkColumn(amount)) amounts.push_back(setup::Trimmed(text));
  // Costs of the live file, then costs of the history file, then the fees of each file in the same
  // order.
  EXPECT_EQ(amounts, Strings({"2", "4", "1", "3"}));
  EXPECT_EQ(o.rows.CountAtFinish, 4);
}

// A fee report's fields, ranged or not, on a small fee file: what the walk
// takes over from the ranges and the rows it prints.
struct ReportField {
  // A field code as `TransactionOffice::Field` takes it, placed at print column `Column`.
  const char* Code;
  int Column;
  char Kind;  // ' ': not ranged
  const char* From;
  const char* To;
};

struct RangeCase {
  const char* Name;
  std::vector<FeeItem> Fees;
  std::vector<ReportField> Fields;
  // When set, the key kind and date slot that set-up must have derived from the ranges; a missing
  // value leaves that part unchecked.
  std::optional<int> FeeKeyKind, DateSlot;
  std::map<int, std::vector<std::string>> Columns;  // printed column: its cells, trimmed
};

// Each case writes its fees, adds its fields with their ranges, runs set-up and the fee loop of
// subtype 1, then compares the printed columns.
class FeeLoopRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(FeeLoopRanges, PrintOnlyTheRecordsInside) {
  const RangeCase& c = GetParam();
  TransactionOffice o(1);
  o.fees.WriteFees(c.Fees);
  for (const ReportField& f : c.Fields) {
    const int index = o.Field(f.Code, f.Column);
    if (f.Kind != ' ') o.Range(index, f.Kind, f.From, f.To);
  }
  o.SetUp();
  // Checked after set-up and before the run, since these come from the field ranges alone.
  if (c.FeeKeyKind) {
    EXPECT_EQ(o.State().Transactions.FeeKeyKind, *c.FeeKeyKind);
  }
  if (c.DateSlot) {
    EXPECT_EQ(o.State().Transactions.DateSlot, *c.DateSlot);
  }
  o.Run();
  for (const auto& [column, cells] : c.Columns) EXPECT_EQ(o.Column(column), cells) << column;
  // Every printed row is counted, and no rejected record is, when the report finishes.
  EXPECT_EQ(o.rows.CountAtFinish, static_cast<int>(o.output.Printed.size()));
}

INSTANTIATE_TEST_SUITE_P(
    FeeLoop, FeeLoopRanges,
    ::testing::Values(
        // 1002/7 is no case of the office: its fee has no case record.
        RangeCase{"ClientAndCaseRangesTakeOnlyCasesInsideTheCaseRange",
                  {Fee("1001", "7", 'F', {2024, 1, 1}, 1), Fee("1001", "8", 'F', {2024, 1, 1}, 2),
                   Fee("1002", "1", 'F', {2024, 1, 1}, 3), Fee("1002", "7", 'F', {2024, 1, 1}, 4),
                   Fee("1003", "7", 'F', {2024, 1, 1}, 5)},
                  {{"A01", 1, 'I', "1001", "1002"}, {"B01", 2, 'I', "      7", "      7"}, {"F12", 3, ' ', "", ""}},
                  setup::kFeeKeyClientCase,
                  std::nullopt,
                  {{3, {"1"}}, {1, {"1001"}}}},
        RangeCase{"ExcludedDatesAreSkippedAndTheKeyRangeEndsAfterItsLastEqualKey",
                  {Fee("1001", "7", 'F', {2024, 1, 10}, 1), Fee("1001", "7", 'F', {2024, 2, 10}, 2),
                   Fee("1001", "7", 'F', {2024, 2, 20}, 3), Fee("1001", "8", 'F', {2024, 3, 10}, 4),
                   Fee("1002", "1", 'F', {2024, 1, 10}, 5)},
                  {{"A01", 1, 'I', "1001", "1001"}, {"F01", 2, 'E', "440201", "440229"}, {"F12", 3, ' ', "", ""}},
                  std::nullopt,
                  -2,
                  {{3, {"1", "4"}}}},
        RangeCase{"ANameRangeOutsideTheLastNameRejects",
                  {Fee("1001", "7", 'F', {2024, 4, 2}, 5000)},
                  {{"F21", 1, 'I', "A", "M"}},
                  std::nullopt,
                  std::nullopt,
                  {{1, {}}}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.Name; });

TEST(FeeLoop, ColumnsOfCodesNamesAndDescriptions) {
  // The item's activity employee is JRS (John Smith, class PA) and its billable employee AMK
  // (Alice Kent); the written employee records give each a class and a department.
  TransactionOffice o(1);
  FeeItem item = Fee("1001", "7", 'F', {2024, 4, 2}, 5000);
  item.Emp = "JRS";
  item.BilEmp = "AMK";
  item.Group = "03";
  o.fees.WriteFees({item});
  const int name = o.Field("F21", 1);
  const int billable = o.Field("F27", 2);
  const int cls = o.Field("F22", 3);
  const int classDescription = o.Field("F23", 4);
  const int direct = o.Field("F09", 5);
  const int group = o.Field("F05", 6);
  const int description = o.Field("F06", 7);
  // Both ranges hold for JRS, so the single item prints; the rows below show how each lookup
  // column is formed.
  o.Range(name, 'I', "Sa", "Sz");
  o.Range(cls, 'I', "PA", "PA");
  (void)billable;
  (void)classDescription;
  (void)direct;
  (void)group;
  (void)description;
  o.SetUp();
  o.Run();
  ASSERT_EQ(o.output.Printed.size(), 1u);
  // A ranged name is shown last name first; the billable employee's, unranged, first name first.
  EXPECT_EQ(o.Column(1), Strings({"Smith, John"}));
  EXPECT_EQ(o.Column(2), Strings({"Alice Kent"}));
  EXPECT_EQ(o.Column(3), Strings({"PA"}));
  // No "M PA" entry in the code table: blanks.
  EXPECT_EQ(o.Column(4), Strings({""}));
  EXPECT_EQ(o.Column(5), Strings({"F"}));
  // The fake row returns "group " plus its key, so this shows the key handed over is the type
  // letter followed by the group code.
  EXPECT_EQ(o.Column(6), Strings({"group F03"}));
  // The fake description lookup trims the sequence it gets, giving its digits.
  EXPECT_EQ(o.Column(7), Strings({"description 1"}));
}

TEST(FeeLoop, BillingDateRangesAndUnbilledTransactions) {
  // Each pass builds a new office, so the include and exclude runs share no state.
  for (const char kind : {'I', 'E'}) {
    TransactionOffice o(1);
    FeeItem billed = Fee("1001", "7", 'F', {2024, 1, 10}, 100);
    billed.Invoice = "10001";
    FeeItem historyBilled = Fee("1001", "7", 'F', {2024, 1, 11}, 200);
    historyBilled.Invoice = "10002";
    o.fees.WriteFees({billed, historyBilled, Fee("1001", "7", 'F', {2024, 1, 12}, 300)});
    // Invoice 10001 is billed in the live billing file inside the range, and 10002 only in the
    // history billing file, at the end of 2023.
    o.fees.WriteBills({Bill("7", 'B', {2024, 1, 31}, "10001", {100, 0, 0, 0, 0, 0})});
    o.fees.WriteBills({Bill("7", 'B', {2023, 12, 31}, "10002", {200, 0, 0, 0, 0, 0})}, true);
    const int billing = o.Field("F02", 1);
    o.Field("F12", 2);
    o.Range(billing, kind, "440101", "441231");
    o.SetUp();
    o.Run();
    // Include keeps only the item whose billing date is in 2024; exclude keeps the 2023 billing
    // and the unbilled item, whose billing date is blank.
    if (kind == 'I') {
      // Only the invoice billed in the range; the unbilled item has no billing date.
      EXPECT_EQ(o.Column(2), Strings({"100"}));
      EXPECT_EQ(o.Column(1), Strings({"01/31/24"}));
    } else {
      EXPECT_EQ(o.Column(2), Strings({"200", "300"}));
      EXPECT_EQ(o.Column(1), Strings({"12/31/23", ""}));
    }
  }
}

TEST(FeeLoop, TheTableRateTakesTheKeysOfEveryColumnWhereverItStands) {
  // One item with group 02; the rate field stands first, before the employee, class and department
  // columns it takes keys from.
  TransactionOffice o(1);
  FeeItem item = Fee("1001", "7", 'F', {2024, 4, 2}, 5000);
  item.Group = "02";
  o.fees.WriteFees({item});
  const int rate = o.Field("F99", 1);
  o.Field("F20", 2);
  o.Field("F04", 3);
  o.Field("F26", 4);
  o.SetUp();
  o.Run();
  // `TableRate` is called once for the one item, and the fake row records the key parts it was
  // given.
  ASSERT_EQ(o.rows.RateKeys.size(), 1u);
  // The activity employee, its class and department, the group; F26 is ignored.
  EXPECT_EQ(o.rows.RateKeys[0], "[JRS |02  |  |PA  |LI  ]");
  // The fake rate's leading blanks are trimmed off in the printed column.
  EXPECT_EQ(o.Column(1), Strings({"12500"}));
  (void)rate;
}

TEST(TableRatePlan, ActivityColumnsWinOverBillableOnes) {
  struct Case {
    std::vector<std::string> Codes;
    bool UseActivity, UseBillable, ActivityClass, BillableClass, BillableDepartment;
  };
  // Codes are added with print column 0, so they count for the plan without being printed; with
  // activity columns present (F20, F22) the plan uses the activity side even when billable codes
  // stand beside them, and F26 alone turns to the billable employee, class and department.
  for (const Case& c : std::vector<Case>{{{"F26", "F22"}, false, false, true, false, false},
                                         {{"F28"}, false, false, false, true, false},
                                         {{"F20", "F27", "F31"}, true, false, true, false, false},
                                         {{"F26"}, false, true, false, true, true}}) {
    TransactionOffice o(1);
    for (const std::string& code : c.Codes) o.Field(code, 0);
    // The plan is read straight from the fields, before any set-up step runs.
    const TableRatePlan plan = PlanTableRateKeys(o.State());
    const std::string what = c.Codes.front();
    EXPECT_EQ(plan.UseActivityEmployee, c.UseActivity) << what;
    EXPECT_EQ(plan.UseBillableEmployee, c.UseBillable) << what;
    EXPECT_EQ(plan.ActivityClass, c.ActivityClass) << what;
    EXPECT_EQ(plan.BillableClass, c.BillableClass) << what;
    EXPECT_EQ(plan.BillableDepartment, c.BillableDepartment) << what;
  }
}

TEST(FeeLoop, ExitDuringTheFeeFileReadsNoHistoryAndDoesNotFinish) {
  TransactionOffice o(1);
  // Two live items and one history item, so an early stop shows whether the history file is ever
  // opened.
  o.fees.WriteFees({Fee("1001", "7", 'F', {2024, 1, 1}, 1), Fee("1001", "7", 'F', {2024, 1, 2}, 2)});
  o.fees.WriteFees({Fee("1001", "7", 'F', {2024, 1, 3}, 3)}, true);
  o.Field("F12", 1);
  o.SetUp();
  // The window answers a stop after one record, so only the first amount prints.
  o.Run(/*stopAfter=*/1);
  EXPECT_EQ(o.Column(1), Strings({"1"}));
  // A stopped run leaves the report unfinished, yet the output is still closed once.
  EXPECT_EQ(o.rows.Finished, 0);
  EXPECT_EQ(o.output.Closed, 1);
}

TEST(FeeLoop, AReadFailureIsShownAndTheRunFailsWithoutTotals) {
  TransactionOffice o(1);
  o.fees.WriteFees({Fee("1001", "7", 'F', {2024, 1, 1}, 1)});
  FeeItem damaged = Fee("1001", "7", 'F', {2024, 1, 2}, 2);
  // The history record's bytes at this offset are overwritten so that its amount cannot be read as
  // a packed number.
  damaged.Raw = {{45, "\x12\x34\xAB\xCD\xEF\x99"}};  // no packed number
  o.fees.WriteFees({damaged}, true);
  o.Field("F12", 1);
  o.SetUp();
  o.Run();
  // The failure reaches the run result and a single error dialog whose text starts with the
  // read-error heading.
  EXPECT_TRUE(o.Failed);
  ASSERT_EQ(o.fees.ui.shown().size(), 1u);
  EXPECT_EQ(o.fees.ui.shown()[0].kind, platform::ui::Kind::Error);
  EXPECT_EQ(o.fees.ui.shown()[0].text.rfind("Error reading data to prepare report:\r\r", 0), 0u)
      << o.fees.ui.shown()[0].text;
  EXPECT_EQ(o.rows.Finished, 0);
  // On failure the output is abandoned instead of finished, and still closed once.
  EXPECT_EQ(o.rows.Abandoned, 1);
  EXPECT_EQ(o.output.Closed, 1);
}

TEST(FeeLoop, AnEmployeeListIsTestedPerRecordAndAnUnknownEmployeeShowsBlanks) {
  // Three items for activity employees AMK, JRS (the default) and XYZ, the last with no employee
  // record.
  TransactionOffice o(1);
  FeeItem kent = Fee("1001", "7", 'F', {2024, 1, 1}, 1);
  kent.Emp = "AMK";
  FeeItem smith = Fee("1001", "7", 'F', {2024, 1, 2}, 2);
  FeeItem unknown = Fee("1001", "7", 'F', {2024, 1, 3}, 3);
  unknown.Emp = "XYZ";
  o.fees.WriteFees({kent, smith, unknown});
  const int code = o.Field("F20", 1);
  o.Field("F21", 2);
  o.Field("F22", 3);
  o.Field("F12", 4);
  // Two include ranges on the employee code: AMK itself and XA to XZ; each record is tested
  // against the list, so JRS drops and XYZ passes.
  o.office().MultipleRange(code, 'I', {{"AMK ", "AMK "}, {"XA  ", "XZ  "}});
  o.SetUp();
  o.Run();
  EXPECT_EQ(o.Column(4), Strings({"1", "3"}));
  // An unknown employee passes the range but has no name or class, so those columns print blanks.
  EXPECT_EQ(o.Column(2), Strings({"Alice Kent", ""}));
  EXPECT_EQ(o.Column(3), Strings({"AS", ""}));
}

TEST(FeeLoop, RatesAreStoredAsAmountAndHoursOnlyForSubtotalOnlyReports) {
  // The same item in a normal and a subtotal-only sorted run; only the second stores the rate's
  // parts.
  for (const bool subtotalOnly : {false, true}) {
    TransactionOffice o(1);
    FeeItem item = Fee("1001", "7", 'F', {2024, 1, 1}, 20000, 30000);
    item.ActHrs = 250;
    o.fees.WriteFees({item});
    const int client = o.Field("A01", 1);
    o.office().Sort(client, 1);
    o.State().Setup.SubtotalOnly = subtotalOnly;
    const int rate = o.Field("F41", 2);
    // The wider field gives room for the amount and the hours, each stored in its own 15
    // characters.
    if (subtotalOnly) o.office().Field(rate).Width = 30;
    o.SetUp(/*sorted=*/true);
    o.Run();
    const auto stored = o.WorkColumn(rate);
    ASSERT_EQ(stored.size(), 1u);
    if (subtotalOnly) {
      // Billable amount 30000 and actual hours 250 are stored apart, so the rate can be computed
      // from the summed parts at subtotal time.
      EXPECT_EQ(stored[0], std::string(10, ' ') + "30000" + std::string(12, ' ') + "250");
    } else {
      // A detail run stores the rate itself: 30000 over 250 hours, times 100, is 12000.
      EXPECT_EQ(setup::Trimmed(stored[0]), "12000");
    }
  }
}

TEST(FeeLoop, ClosingTheLiveFileLeavesTheHistoryFileItsRecordStructure) {
  // One item in each file; after set-up the history file has its own record structure.
  TransactionOffice o(1);
  o.fees.WriteFees({Fee("1001", "7", 'F', {2024, 1, 1}, 1)});
  o.fees.WriteFees({Fee("1001", "7", 'F', {2024, 1, 2}, 2)}, true);
  o.Field("F01", 1);
  o.SetUp();
  setup::RunState& s = o.State();
  auto history = s.Files.Structure(setup::sources::kFeeHistorySlot);
  // Closing the live fee file must not replace or clear the history slot's structure, which is
  // checked by pointer equality.
  s.Files.BtrCloseFile(setup::sources::kFeeFileSlot);
  ASSERT_EQ(s.Files.Structure(setup::sources::kFeeHistorySlot), history);
  history->GetFirst(s.Files);
  ASSERT_FALSE(history->GetEof());
  // The shared date descriptor still takes the history record's date.
  ASSERT_TRUE(history->GetField(4));
  // The history record is dated 2 January 2024, so the date field reads the history buffer, not
  // the closed live file's.
  EXPECT_EQ(history->GetField(4)->GetRawValue(), "440102");
}

// --- Skip-ahead, end test and billing dates ----------------------------------------------------------

TEST(SkipAhead, EveryTypeLetterMovesTheFileOn) {
  // Subtype 5 is a payments report over the billing file (slot 11); case 7 holds a billing, a
  // payment before the window, one inside it, and two records typed "Z" and "~".
  TransactionOffice o(5);
  o.fees.WriteBills({Bill("7", 'B', {2024, 1, 1}, "1", {}), Bill("7", 'P', {2023, 1, 1}, "1", {}),
                     Bill("7", 'P', {2024, 2, 1}, "1", {}), Bill("7", 'Z', {2024, 1, 1}, "", {}),
                     Bill("7", '~', {2024, 1, 1}, "", {}), Bill("8", 'P', {2024, 3, 1}, "", {})});
  const int date = o.Field("X01", 1);
  o.Range(date, 'I', "440101", "441231");
  o.SetUp();
  setup::RunState& s = o.State();
  auto bill = s.Files.Structure(setup::sources::kBillFileSlot);
  // Reads from the slot-11 record buffer the case and type (8 characters from position 12) and the
  // date (6 from 20), which is what each skip must land on.
  auto at = [&] { return RecordText(s, 11, 12, 8) + RecordText(s, 11, 20, 6); };
  bill->GetFirst(s.Files);
  // B before P: to the first payment of the case in the window.
  EXPECT_TRUE(SkipToWantedBillRecord(s, 11, 'P'));
  EXPECT_EQ(at(), "      7P440201");
  // Already on a wanted payment, the skip reports no move.
  EXPECT_FALSE(SkipToWantedBillRecord(s, 11, 'P'));
  bill->GetNext(s.Files);
  // "Z" and above: one record at a time, never back onto itself.
  EXPECT_EQ(at(), "      7Z440101");
  // Above the wanted letter each call advances one record, so the walk never loops on the same
  // record.
  EXPECT_TRUE(SkipToWantedBillRecord(s, 11, 'P'));
  EXPECT_EQ(at(), "      7~440101");
  EXPECT_TRUE(SkipToWantedBillRecord(s, 11, 'P'));
  // The last skip crosses into case 8 and stops at its payment.
  EXPECT_EQ(at(), "      8P440301");
}

TEST(SkipAhead, TheLoopTakesEachPaymentOnce) {
  TransactionOffice o(5);
  // The billing and the "Z" record between the two payments must be skipped without printing a
  // payment twice.
  o.fees.WriteBills({Bill("7", 'B', {2024, 1, 1}, "1", {}), Bill("7", 'P', {2024, 2, 1}, "", {0, 0, 0, 0, 0, -500}),
                     Bill("7", 'Z', {2024, 1, 1}, "", {}), Bill("8", 'P', {2024, 3, 1}, "", {0, 0, 0, 0, 0, -700})});
  o.Field("X40", 1);
  o.SetUp();
  o.Run();
  // Subtype 5 negates, so the -500 and -700 unapplied amounts print positive.
  EXPECT_EQ(o.Column(1), Strings({"500", "700"}));
}

TEST(EndKey, AnEqualKeyIsStillInside) {
  TransactionOffice o(1);
  o.fees.WriteFees({Fee("1001", "7", 'F', {2024, 1, 1}, 1)});
  o.Field("F12", 1);
  o.SetUp();
  setup::RunState& s = o.State();
  s.Transactions.FeeKeyKind = setup::kFeeKeyClient;
  // Positions the fee file on its only record, client 1001 case 7, type F, dated 440101.
  s.Files.Structure(10)->GetFirst(s.Files);
  s.Transactions.EndKey = "1001   ";
  // With client keys only, an end key equal to the record's client is inside, and a lower one is
  // past.
  EXPECT_FALSE(FeeKeyPastEnd(s, 10));
  s.Transactions.EndKey = "1000   ";
  EXPECT_TRUE(FeeKeyPastEnd(s, 10));
  s.Transactions.FeeKeyKind = setup::kFeeKeyClientCase;
  // With client-case keys the end key also holds type and date; a record dated on the end date is
  // inside, and one after it is past.
  s.Transactions.EndKey = "1001         7F440101";
  EXPECT_FALSE(FeeKeyPastEnd(s, 10));
  s.Transactions.EndKey = "1001         7F431231";
  EXPECT_TRUE(FeeKeyPastEnd(s, 10));
}

TEST(BillingDate, HistoryFirstFromTheHistoryPassAndNoneWithoutABillingRecord) {
  TransactionOffice o(1);
  // The live file bills 10001 in January; the only live record of 10002 is a payment, so its
  // billing date must come from history.
  o.fees.WriteBills({Bill("7", 'B', {2024, 1, 31}, "10001", {}), Bill("7", 'P', {2024, 2, 15}, "10002", {})});
  o.fees.WriteBills({Bill("7", 'B', {2023, 12, 31}, "10001", {}), Bill("7", 'B', {2023, 11, 30}, "10002", {})}, true);
  const int billing = o.Field("F02", 1);
  (void)billing;
  o.SetUp();
  setup::RunState& s = o.State();
  EXPECT_EQ(InvoiceBillingDate(s, "   10001", false), "440131");
  // The second argument makes the history file answer first, giving the 2023 billing of the same
  // invoice.
  EXPECT_EQ(InvoiceBillingDate(s, "   10001", true), "431231");
  EXPECT_EQ(InvoiceBillingDate(s, "   10002", false), "431130");
  // An invoice with no billing record anywhere gives an empty date.
  EXPECT_EQ(InvoiceBillingDate(s, "   10009", false), "");
}

TEST(BillingDate, TheBillingWalkKeepsItsRecordKeyAndFields) {
  TransactionOffice o(5);
  // Three live records and a history billing of 10002, so the lookup for 10002 must read the
  // history file while the walk stands on the last live record.
  o.fees.WriteBills({Bill("7", 'B', {2024, 1, 31}, "10001", {}), Bill("7", 'P', {2024, 2, 15}, "10001", {}),
                     Bill("8", 'P', {2024, 3, 15}, "10002", {})});
  o.fees.WriteBills({Bill("8", 'B', {2023, 12, 31}, "10002", {})}, true);
  const int billing = o.Field("X02", 1);
  const int date = o.Field("X01", 2);
  (void)billing;
  (void)date;
  o.SetUp();
  setup::RunState& s = o.State();
  auto bill = s.Files.Structure(11);
  // Positions the walk on case 8's payment, the last live record, dated 440315.
  bill->FindRecord(s.Files, "1001         8P", 3);
  auto trDate = bill->GetField(4);
  ASSERT_TRUE(trDate);
  const std::string before = bill->GetBuffer();
  // The lookup returns the history billing date and restores the walk: same buffer, same field
  // values and the same index on both slots 11 and 13.
  EXPECT_EQ(InvoiceBillingDateKeepingPosition(s, 11, "   10002"), "431231");
  EXPECT_EQ(bill->GetBuffer(), before);
  EXPECT_EQ(trDate->GetRawValue(), "440315");
  EXPECT_EQ(s.Files.BtrGetIndex(11), 1);
  EXPECT_EQ(s.Files.BtrGetIndex(13), 1);
  // The walk goes on after the record it stood on.
  bill->GetNext(s.Files);
  // Past the last live record the file reaches end of file, so the walk resumes where it stood.
  EXPECT_TRUE(bill->GetEof());
}

// --- The billing loop --------------------------------------------------------------------------------------

TEST(BillingLoop, InvoiceTotalsOfATransactionWithoutAnInvoiceAreNone) {
  // One billing of invoice 10001, a payment against it, and two payments without an invoice; the
  // payments report prints only the three payments.
  TransactionOffice o(5);
  o.fees.WriteBills({Bill("7", 'B', {2024, 1, 31}, "10001", {10000, 0, 0, 0, 0, 0}),
                     Bill("7", 'P', {2024, 2, 15}, "10001", {-4000, 0, 0, 0, 0, 0}),
                     Bill("7", 'P', {2024, 2, 20}, "", {-2500, 0, 0, 0, 0, 0}),
                     Bill("8", 'P', {2024, 3, 1}, "", {-700, 0, 0, 0, 0, 0})});
  o.Field("X07", 1);
  o.Field("X21", 2);
  o.Field("X31", 3);
  o.Field("X38", 4);
  o.SetUp();
  o.Run();
  EXPECT_EQ(o.Column(1), Strings({"10001", "", ""}));
  // A payment's own amount comes out positive; without an invoice it has none.
  EXPECT_EQ(o.Column(2), Strings({"4000", "0", "0"}));
  // The invoice's balance; a payment without an invoice has no invoice totals.
  EXPECT_EQ(o.Column(3), Strings({"6000", "0", "0"}));
  // The invoice total, like the fee total, is 10000 less the 4000 paid.
  EXPECT_EQ(o.Column(4), Strings({"6000", "0", "0"}));
}

TEST(BillingLoop, BillingsHaveNoBillingDateAndOthersTakeTheirInvoices) {
  // Subtype 4 prints billings and 5 payments over the same three records, with the billing date
  // ranged to 2024.
  for (const int subtype : {4, 5}) {
    TransactionOffice o(subtype);
    o.fees.WriteBills({Bill("7", 'B', {2024, 1, 31}, "10001", {10000, 0, 0, 0, 0, 0}),
                       Bill("7", 'P', {2024, 2, 15}, "10001", {-4000, 0, 0, 0, 0, 0}),
                       Bill("7", 'P', {2024, 2, 16}, "", {-1000, 0, 0, 0, 0, 0})});
    const int billing = o.Field("X02", 1);
    o.Field("X21", 2);
    o.Range(billing, 'I', "440101", "441231");
    o.SetUp();
    o.Run();
    if (subtype == 4) {
      // A billing carries no billing date, yet it still prints under the include range.
      EXPECT_EQ(o.Column(1), Strings({""}));
      EXPECT_EQ(o.Column(2), Strings({"10000"}));
    } else {
      // The payment without an invoice has no billing date for the include range.
      EXPECT_EQ(o.Column(1), Strings({"01/31/24"}));
      EXPECT_EQ(o.Column(2), Strings({"4000"}));
    }
  }
}

// With the billing date grouped by period in a billings report, every record has a blank billing
// date to group, so none is counted.
TEST(BillingLoop, AGroupedBillingDateOfBillingsRejectsEveryRecord) {
  TransactionOffice o(4);
  o.fees.WriteBills({Bill("7", 'B', {2024, 1, 31}, "10001", {10000, 0, 0, 0, 0, 0})});
  const int billing = o.Field("X02", 1);
  // The 'q' sort option groups the date by period; `GroupPeriod` 1 gives the quarter periods
  // traced in the PeriodStart test.
  o.office().Sort(billing, 1, 'q');
  o.State().Setup.DateGroupEntry = billing;
  o.State().Setup.HideDetailGrouping = true;
  o.State().Setup.GroupPeriod = 1;
  o.Field("X21", 2);
  o.SetUp(/*sorted=*/true);
  o.Run();
  EXPECT_EQ(o.rows.CountAtFinish, 0);
}

TEST(BillingLoop, AQuarterGroupedDateSortsUnderItsQuarter) {
  TransactionOffice o(5);
  // Payments on 12 February, 30 March and 1 April: the first two share a quarter, and the third
  // starts the next.
  o.fees.WriteBills({Bill("7", 'P', {2024, 2, 12}, "", {0, 0, 0, 0, 0, -100}),
                     Bill("7", 'P', {2024, 3, 30}, "", {0, 0, 0, 0, 0, -200}),
                     Bill("7", 'P', {2024, 4, 1}, "", {0, 0, 0, 0, 0, -300})});
  const int date = o.Field("X01", 1);
  o.office().Sort(date, 1, 'q');
  o.State().Setup.DateGroupEntry = date;
  o.State().Setup.HideDetailGrouping = true;
  o.State().Setup.GroupPeriod = 1;
  const int amount = o.Field("X28", 2);
  o.SetUp(/*sorted=*/true);
  o.Run();
  // The file date of the quarter's start, in the date's display width.
  EXPECT_EQ(o.WorkColumn(date), Strings({"440101  ", "440101  ", "440201  "}));
  std::vector<std::string> amounts;
  for (const std::string& text : o.WorkColumn(amount)) amounts.push_back(setup::Trimmed(text));
  // Sign flipped by subtype 5, the amounts keep their read order within equal quarter keys.
  EXPECT_EQ(amounts, Strings({"100", "200", "300"}));
}

TEST(BillingLoop, AnAmountSortFieldStoresItsComplement) {
  TransactionOffice o(4);
  // Two billings of 50000 and 70000 sorted on the fee amount.
  o.fees.WriteBills({Bill("7", 'B', {2024, 1, 31}, "10001", {50000, 0, 0, 0, 0, 0}),
                     Bill("8", 'B', {2024, 1, 31}, "10002", {70000, 0, 0, 0, 0, 0})});
  const int fee = o.Field("X21", 1);
  o.office().Sort(fee, 1);
  o.SetUp(/*sorted=*/true);
  o.Run();
  // The larger amount first.
  std::vector<std::string> stored;
  for (const std::string& text : o.WorkColumn(fee)) stored.push_back(setup::Trimmed(text));
  // Each amount is stored as 99999999999 minus the value, so 70000 becomes 99999929999 and sorts
  // before 50000's 99999949999, putting the larger amount first.
  EXPECT_EQ(stored, Strings({"99999929999", "99999949999"}));
}

}  // namespace
}  // namespace kestrun::families
