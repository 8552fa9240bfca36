// Billing rates: the packed rate digits, the order in which the group and
// employee rate files are tried, the keys a sorted run keeps and the rate
// they print, and the employee rate of revenue allocation.
#include "kestrun/output/billing_rates.h"

#include <gtest/gtest.h>

#include "common/delphi_format.h"
#include "kestrun/output/record_extras.h"
#include "tests/kestrun/output/extras_fixture.h"

namespace kestrun::output::testing {
namespace {

// ---- The packed digits -------------------------------------------------------------------------

struct DigitsCase {
  const char* name;
  std::string bytes;
  const char* digits;
};

class RateDigits : public ::testing::TestWithParam<DigitsCase> {};

// Each case's expected result is its digits left-padded to twelve characters by padLeft, so
// UnpackRateDigits always gives a field twelve wide, whatever the number of significant digits.
TEST_P(RateDigits, NineDigitsWithoutLeadingZeros) {
  EXPECT_EQ(UnpackRateDigits(GetParam().bytes), vexo::common::padLeft(GetParam().digits, 12));
}

// Each case is named after its name field. The cases cover an ordinary rate, zero, the largest
// nine-digit value, and a last byte whose low half is ignored, which gives "12".
INSTANTIATE_TEST_SUITE_P(
    Bytes, RateDigits,
    ::testing::Values(
        // Two digits in each of bytes 1-4, one in the high half of byte 5:
        // 0000 1250 0 = 12500 cents (the low half of byte 5 is not a digit).
        DigitsCase{"TwelveThousandFiveHundred", std::string("\x00\x00\x12\x50\x0F", 5), "12500"},
        DigitsCase{"Zero", std::string("\x00\x00\x00\x00\x0F", 5), "0"},
        DigitsCase{"LowHalfOfTheLastByteIsNotRead", std::string("\x00\x00\x00\x01\x2C", 5), "12"},
        DigitsCase{"Largest", std::string("\x99\x99\x99\x99\x9F", 5), "999999999"}),
    [](const auto& info) { return std::string(info.param.name); });

// A bad packed rate throws std::runtime_error. The message is built as "The rate of " + the
// context argument + " is not a packed number.", so the caller's description of where the rate
// came from reaches the user.
TEST(RateDigits, AHalfByteThatIsNoDigitOrAShortRateIsAClearError) {
  try {
    UnpackRateDigits(std::string("\x00\xA0\x00\x00\x0F", 5), "YGrate.qf at key \"01GJRS E\"");
    // Reached only if the call above returns instead of throwing.
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "The rate of YGrate.qf at key \"01GJRS E\" is not a packed number.");
  }
  // A two-byte rate is too short to hold the digits and also throws. Here the context argument is
  // left to its default.
  EXPECT_THROW(UnpackRateDigits(std::string("\x00\x12", 2)), std::runtime_error);
}

// ---- The rate files ----------------------------------------------------------------------------

Fill groupRate(const char* table, const char* kind, const char* code, const char* codeKind, std::int64_t cents) {
  // [=] copies the pointers and the cents, so the Fill can run after groupRate returns. Every call
  // here passes string literals, so the pointers stay valid.
  return [=](Record& r) {
    r.Text("RateTable", table).Text("RateKind", kind).Text("RateCode", code).Text("CodeKind", codeKind);
    r.Packed("Rate", cents);
  };
}

Fill employeeRate(const char* employee, const char* rateClass, std::int64_t cents) {
  return [=](Record& r) { r.Text("EmpCode", employee).Text("RateClass", rateClass).Packed("Rate", cents); };
}

// SetUp writes both rate files into the fixture's folder before each test, so every lookup below
// reads the same data.
class RateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the run at the fixture's folder, so the files written next are the ones the lookups
    // open.
    UseFolderAsDataFolder(r);
    // Table 01 holds G rows for JRS, LI and PA. Class P1 holds R rows for LI and PA. Table 03 has
    // no rows, so lookups on it fall through to the employee and class rates.
    WriteProductFile(r.folder.path(), "YGrate.qf",
                     {groupRate("01", "G", "JRS", "E", 25000), groupRate("01", "G", "LI", "D", 20000),
                      groupRate("01", "G", "PA", "M", 30000), groupRate("P1", "R", "LI", "D", 40000),
                      groupRate("P1", "R", "PA", "M", 45000),
                      // The rate bytes of the worked example, written as they stand.
                      [](Record& rec) {
                        rec.Text("RateTable", "02").Text("RateKind", "G").Text("RateCode", "AMK").Text("CodeKind", "E");
                        // The rate is stored as raw bytes at position 16 instead of going through
                        // Packed, so the lookup and printing tests read exactly these bytes.
                        rec.At(16, std::string("\x00\x00\x12\x50\x0F", 5));
                      }});
    WriteProductFile(r.folder.path(), "Yemrt.qf", {employeeRate("JRS", "P1", 35000), employeeRate("AMK", "+ ", 17500)});
  }

  // result starts as "unset", so the test would show it if LookupBillingRate left result
  // untouched.
  std::string rate(const char* employee, const char* table, const char* rateClass, const char* d, const char* m) {
    std::string result = "unset";
    LookupBillingRate(r.run, employee, table, rateClass, result, d, m);
    return result;
  }

  ReportFixture r{ReportFamily::Transactions};
};

struct LookupCase {
  const char* name;
  const char* employee;
  const char* table;
  const char* rateClass;
  const char* d;
  const char* m;
  const char* digits;  // "000" when no rate applies
  const char* key;     // what a sorted run keeps
};

class RateLookups : public RateFiles, public ::testing::WithParamInterface<LookupCase> {};

// The same lookup is made twice. The unsorted run gives the rate digits. With SortToWorkFile set,
// it gives the key it matched, which a sorted run keeps and later prints through FormatRateCell.
TEST_P(RateLookups, TheFirstKeyFoundGivesTheRate) {
  const LookupCase& c = GetParam();
  // The no-rate answer "000" is compared as it stands. Every found rate is compared twelve wide.
  const std::string expected = std::string(c.digits) == "000" ? "000" : vexo::common::padLeft(c.digits, 12);
  EXPECT_EQ(rate(c.employee, c.table, c.rateClass, c.d, c.m), expected);
  r.run.Work.SortToWorkFile = true;
  EXPECT_EQ(rate(c.employee, c.table, c.rateClass, c.d, c.m), c.key);
}

// The search order as these cases show it: the table with the employee code, then the table with
// the department, then the table's M code, then the employee's rate of the class, then the class's
// R rows. For example, XX with table 01 misses "01GXX  E" and finds "01GLI  D" at 20000. A blank
// class ends the search after the table.
INSTANTIATE_TEST_SUITE_P(
    Order, RateLookups,
    ::testing::Values(LookupCase{"TableEmployeeFirst", "JRS", "01", "P1", "LI", "PA", "25000", "01GJRS E"},
                      LookupCase{"TableDepartment", "XX", "01", "P1", "LI", "PA", "20000", "01GLI  D"},
                      LookupCase{"TableClass", "XX", "01", "P1", "TR", "PA", "30000", "01GPA  M"},
                      LookupCase{"EmployeeRateOfTheClass", "JRS", "03", "P1", "LI", "PA", "35000", "xJRS P1"},
                      LookupCase{"BlankTableGoesToTheEmployeeRate", "JRS", "", "P1", "LI", "PA", "35000", "xJRS P1"},
                      LookupCase{"ClassDepartment", "XX", "03", "P1", "LI", "PA", "40000", "P1RLI  D"},
                      LookupCase{"ClassMCode", "XX", "03", "P1", "TR", "PA", "45000", "P1RPA  M"},
                      LookupCase{"NothingApplies", "XX", "03", "P1", "TR", "ZZ", "000", "000"},
                      LookupCase{"BlankClassEndsAfterTheTable", "JRS", "03", "", "LI", "PA", "000", "000"},
                      LookupCase{"WorkedExampleBytes", "AMK", "02", "", "", "", "12500", "02GAMK E"}),
    [](const auto& info) { return std::string(info.param.name); });

// result is overwritten by each call, so the second lookup's 20000 replaces the first one's 45000.
TEST_F(RateFiles, TheTableRateTakesTheCaseRateCodeAsTableAndTheGroupAsClass) {
  std::string result;
  LookupTableRate(r.run, "XX", "P1", "03", "PA", "TR", result);
  EXPECT_EQ(result, vexo::common::padLeft("45000", 12));  // class PA is the M code of rate class P1
  LookupTableRate(r.run, "XX", "P1", "01", "PA", "LI", result);
  EXPECT_EQ(result, vexo::common::padLeft("20000", 12));  // department LI of table 01
  // Codes padded wider than their key segments still find their rate.
  LookupTableRate(r.run, "XX  ", "P1  ", "01  ", "PA  ", "LI  ", result);
  EXPECT_EQ(result, vexo::common::padLeft("20000", 12));
}

struct CellCase {
  const char* name;
  const char* cell;
  const char* printed;
};

class RateCells : public RateFiles, public ::testing::WithParamInterface<CellCase> {};

// FormatRateCell takes a "^"-prefixed key from a sorted run, finds its rate and prints it in the
// rate mask. For example, "^01GJRS E" reaches 25000 cents, printed "250.00 " and padded to
// fifteen.
TEST_P(RateCells, PrintInTheRateMaskRightAlignedInFifteen) {
  EXPECT_EQ(FormatRateCell(r.run, GetParam().cell), vexo::common::padLeft(GetParam().printed, 15));
}

// "^0" is the no-rate key and "^01GNONEE" matches no record. Both print 0.00 instead of failing.
INSTANTIATE_TEST_SUITE_P(
    Keys, RateCells,
    ::testing::Values(CellCase{"GroupKey", "^01GJRS E", "250.00 "}, CellCase{"EmployeeKey", "^xJRS P1", "350.00 "},
                      // A trimmed cell loses the blank of the standard class "+ ".
                      CellCase{"EmployeeKeyOfTheStandardClass", "^xAMK +", "175.00 "},
                      // The worked example's bytes hold 12500 cents by the digit rule.
                      CellCase{"WorkedExample", "^02GAMK E", "125.00 "}, CellCase{"NoRate", "^0", "0.00 "},
                      CellCase{"KeyWithoutRecord", "^01GNONEE", "0.00 "}),
    [](const auto& info) { return std::string(info.param.name); });

// AMK has a "+ " row of 17500 cents. JRS has only a P1 row, so its "+ " lookup returns no value.
TEST_F(RateFiles, AllocationRateIsTheEmployeesPackedRate) {
  EXPECT_EQ(AllocationRate(r.run, "AMK + "), 17500);
  EXPECT_EQ(AllocationRate(r.run, "JRS + "), std::nullopt);
}

// InstallRecordExtras runs before start, so the engine turns "^" cells into rates while printing.
// ADAMS's key gives 12500 cents, shown as 125.00, and BAKER's "^0" gives 0.00.
TEST_F(RateFiles, ASortedRateCellPrintsItsRateThroughTheEngine) {
  r.field(Text("A01", "Client", 1, 7));
  r.field(Amount("F99", "Table Rate", 2, 15, kMask13, false));
  InstallRecordExtras(*r.ctx);
  r.start();
  r.row({{1, "ADAMS"}, {2, "^02GAMK E"}});
  r.row({{1, "BAKER"}, {2, "^0"}});
  r.finish(false);
  const auto lines = r.lines();
  EXPECT_GE(LineWith(lines, "ADAMS            125.00"), 0) << r.text();
  EXPECT_GE(LineWith(lines, "BAKER              0.00"), 0) << r.text();
}

}  // namespace
}  // namespace kestrun::output::testing
