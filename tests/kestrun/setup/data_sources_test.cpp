// The field sources: the files each field group opens, the record field
// each report field is bound to, the order in which the loaders test a
// group's fields, and the calendar's key path and start.
#include "kestrun/setup/data_sources.h"

#include <gtest/gtest.h>

#include "common/qc_file_structure.h"
#include "kestrun/setup/setup_stages.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/setup/source_fixture.h"

namespace kestrun::setup {
namespace {

using testing::SourceOffice;

// Name of the record field a report field was bound to, or "(none)" when it is unbound, so a
// failed binding shows up as a readable mismatch.
std::string sourceName(const TVEXODat& field) { return field.SourceField ? field.SourceField->Name : "(none)"; }

// The open file slots among 1 to 20 in rising order, compared whole against the slots a test
// expects.
std::vector<int> openSlots(const RunState& state) {
  std::vector<int> slots;
  for (int n = 1; n <= 20; ++n)
    if (state.Files.BtrIsOpen(n)) slots.push_back(n);
  return slots;
}

// ui is declared before scoped, so it is built first and outlives it. Messages the setup shows are
// kept in ui and read through shown() and lastText().
class FieldSourcesTest : public ::testing::Test {
 protected:
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};
};

// --- Client and case fields -------------------------------------------------------------------------

TEST_F(FieldSourcesTest, ClientFieldsOpenTheirFilesAndRangedFieldsAreTestedFirst) {
  SourceOffice office(ReportFamily::Cases);
  // Writes the office files that the sources open; without it the open fails, as the missing-file
  // test shows.
  office.WriteSmallOffice();
  const int code = office.AddField("A01");
  const int name = office.AddField("A03", 2);
  const int city = office.AddField("A07", 3);
  const int office20 = office.AddField("A20", 4);
  const int attorney = office.AddField("A23", 5);
  // 'I' ranges include and 'E' ranges exclude, as the billing-date flags in the fee test show.
  office.Range(name, 'I', "A", "M");
  office.Range(city, 'E', "X", "Z");
  office.Range(office20, 'I', "Main", "Main");
  RunState& s = *office.state;
  OpenFieldSources(s);
  // YClient, YCase, YEmpl (A23), YTable (A20).
  EXPECT_EQ(openSlots(s), (std::vector<int>{1, 2, 3, 6}));
  // The later ranged own-record field first, the ranged lookup after the
  // own-record fields registered before it, the rest at the end.
  EXPECT_EQ(s.Sources.ClientFieldIndex, (std::vector<int>{city, name, code, office20, attorney}));
  EXPECT_TRUE(s.Sources.CaseFieldIndex.empty());
  EXPECT_EQ(sourceName(office.Field(code)), "Code");
  EXPECT_EQ(sourceName(office.Field(name)), "LastName");
  EXPECT_EQ(sourceName(office.Field(office20)), "Office");
  EXPECT_EQ(sourceName(office.Field(attorney)), "FullName");
  // Every field was bound without any message being shown.
  EXPECT_TRUE(ui.shown().empty());
}

TEST_F(FieldSourcesTest, ClientCodeLeadingCaseFieldsIsReadFromTheCase) {
  SourceOffice office(ReportFamily::Cases);
  office.WriteSmallOffice();
  const int client = office.AddField("A01");
  const int suffix = office.AddField("B01", 2);
  RunState& s = *office.state;
  // With ClientCodeOnly set, the client file stays shut: A01 is read from the case record's
  // ClientCode field at offset 5 and joins the case fields.
  s.Comm.ClientCodeOnly = true;
  OpenFieldSources(s);
  EXPECT_FALSE(s.Files.BtrIsOpen(1));
  EXPECT_TRUE(s.Sources.ClientFieldIndex.empty());
  EXPECT_EQ(s.Sources.CaseFieldIndex, (std::vector<int>{client, suffix}));
  ASSERT_TRUE(office.Field(client).SourceField);
  EXPECT_EQ(office.Field(client).SourceField->Name, "ClientCode");
  EXPECT_EQ(office.Field(client).SourceField->Offset, 5);
}

TEST_F(FieldSourcesTest, CaseFieldsOpenLookupFilesAndTheCaseKeyField) {
  SourceOffice office(ReportFamily::Cases);
  office.WriteSmallOffice();
  const int attorneyName = office.AddField("B30");
  const int suffix = office.AddField("B01", 2);
  const int department = office.AddField("B33", 3);
  const int status = office.AddField("B17", 4);
  const int billed = office.AddField("B40", 5);
  office.Range(attorneyName, 'I', "A", "B");
  office.Range(status, 'I', "A", "A");
  RunState& s = *office.state;
  OpenFieldSources(s);
  EXPECT_EQ(openSlots(s), (std::vector<int>{2, 3, 6, 11}));
  // The two ranged fields lead, status before attorneyName, and suffix, department and billed
  // follow in the order they were added.
  EXPECT_EQ(s.Sources.CaseFieldIndex, (std::vector<int>{status, attorneyName, suffix, department, billed}));
  EXPECT_EQ(sourceName(office.Field(billed)), "TrDate");
  // A date column takes its display width; the other fields keep theirs.
  EXPECT_EQ(office.Field(billed).Width, 8);
  EXPECT_EQ(office.Field(suffix).Width, 7);
  // After opening, the case file's structure must hold the CaseSuffix field.
  auto cases = s.Files.Structure(2);
  bool caseSuffix = false;
  for (int i = 0; i < cases->GetFieldCount(); ++i)
    if (cases->GetField(i) && cases->GetField(i)->Name == "CaseSuffix") caseSuffix = true;
  EXPECT_TRUE(caseSuffix);
}

TEST_F(FieldSourcesTest, FeeSplitRangesBecomeFourDecimalTexts) {
  SourceOffice office(ReportFamily::Cases);
  office.WriteSmallOffice();
  const int dummy = office.AddField("E01");
  const int fee = office.AddField("E05", 2);
  office.Range(dummy, 'I', "DUMMY", "DUMMY");
  // The fee split bounds "5" and "10" become eight-character texts with four decimals, "  5.0000"
  // and " 10.0000".
  office.Range(fee, 'I', "5", "10");
  RunState& s = *office.state;
  OpenFieldSources(s);
  EXPECT_EQ(office.Field(fee).RangeFrom, "  5.0000");
  EXPECT_EQ(office.Field(fee).RangeTo, " 10.0000");
  // The range on E01 keeps its text as given; only its first five characters are checked.
  EXPECT_EQ(office.Field(dummy).RangeFrom.substr(0, 5), "DUMMY");
  EXPECT_EQ(s.Sources.FeeSplitFieldIndex, (std::vector<int>{dummy, fee}));
  // Both fee split fields share one list, and only slots 2 and 4 open.
  EXPECT_EQ(openSlots(s), (std::vector<int>{2, 4}));
}

TEST_F(FieldSourcesTest, CaptionFieldsAddTheAlternateFormat) {
  SourceOffice office(ReportFamily::Cases);
  office.WriteSmallOffice();
  const int caption = office.AddField("D01");
  RunState& s = *office.state;
  OpenFieldSources(s);
  // A caption field opens slot 8 next to the case file and registers AltFmt under the case
  // product.
  EXPECT_EQ(openSlots(s), (std::vector<int>{2, 8}));
  EXPECT_EQ(s.Sources.CaptionFieldIndex, (std::vector<int>{caption}));
  EXPECT_TRUE(s.Sources.Registry->Registered(vexo::common::kProductCase, "AltFmt"));
}

TEST_F(FieldSourcesTest, MissingFileShowsItsMessageAndEndsTheSetUp) {
  SourceOffice office(ReportFamily::Cases);
  office.AddField("A01");
  // No office files were written, so opening YClient fails. The message is shown once through ui,
  // and the exception thrown is AlreadyReported.
  EXPECT_THROW(OpenFieldSources(*office.state), AlreadyReported);
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.lastText().rfind("Unable to open YClient.qf;CL.", 0), 0u) << ui.lastText();
}

// --- Financial and docket fields -----------------------------------------------------------------------

TEST_F(FieldSourcesTest, TransactionFieldsOfAFeeReport) {
  SourceOffice office(ReportFamily::Transactions);
  office.WriteSmallOffice();
  RunState& s = *office.state;
  // The fee source is opened before any field is added.
  ASSERT_NO_THROW(OpenSourceFile(s, vexo::common::kProductFee));
  const int description = office.AddField("F06", 2);
  const int billingDate = office.AddField("F02");
  const int hours = office.AddField("F43", 3);
  const int rate = office.AddField("F99", 4);
  const int employee = office.AddField("F20", 5);
  const int date = office.AddField("F01", 6);
  // An 'E' range on the billing date sets all three billing-date flags: used, ranged and excluded.
  office.Range(billingDate, 'E', "440101", "441231");
  OpenFieldSources(s);
  EXPECT_EQ(office.Field(date).Width, 8);  // its display width
  EXPECT_TRUE(s.Sources.BillingDateUsed);
  EXPECT_TRUE(s.Sources.BillingDateRanged);
  EXPECT_TRUE(s.Sources.BillingDateExcluded);
  // Fee, code table, transaction descriptions, both rate files, the case file.
  EXPECT_EQ(openSlots(s), (std::vector<int>{2, 6, 10, 15, 18, 20}));
  EXPECT_TRUE(s.Files.Structure(15)->GetFieldCount() > 1);  // built with its layout
  // The case file in slot 2 gains BillRateCode as its field 20.
  EXPECT_EQ(s.Files.Structure(2)->GetField(20)->Name, "BillRateCode");
  // F43 takes a new heading and is bound to ActHrs.
  EXPECT_EQ(office.Field(hours).Heading, "Non-Billable*Hours");
  EXPECT_EQ(sourceName(office.Field(hours)), "ActHrs");
  EXPECT_EQ(sourceName(office.Field(description)), "Sequence");
  EXPECT_EQ(sourceName(office.Field(employee)), "ActEmp");
  // The ranged billing date is tested first.
  EXPECT_EQ(s.Sources.FinancialFieldIndex, (std::vector<int>{billingDate, description, hours, rate, employee, date}));
}

TEST_F(FieldSourcesTest, BillingDateRangeOfABillingReportLimitsTheWorkDate) {
  SourceOffice office(ReportFamily::Transactions);
  office.WriteSmallOffice();
  RunState& s = *office.state;
  s.Comm.ReportSubtype = 4;
  // WorkDateLimit starts at "999999", and the upper end of the included billing-date range,
  // "440630", replaces it.
  s.Line.WorkDateLimit = "999999";
  ASSERT_NO_THROW(OpenSourceFile(s, vexo::common::kProductBilling));
  const int date = office.AddField("X02");
  const int fees = office.AddField("X21", 2);
  office.Range(date, 'I', "440101", "440630");
  OpenFieldSources(s);
  EXPECT_EQ(s.Line.WorkDateLimit, "440630");
  // In this billing report, X02 and X21 go to the total list in the order they were added.
  EXPECT_EQ(s.Sources.TotalFieldIndex, (std::vector<int>{date, fees}));
  EXPECT_EQ(sourceName(office.Field(date)), "Invoice");
}

TEST_F(FieldSourcesTest, RevenueAllocationFields) {
  SourceOffice office(ReportFamily::RevenueAllocation);
  office.WriteSmallOffice();
  RunState& s = *office.state;
  ASSERT_NO_THROW(OpenSourceFile(s, vexo::common::kProductFee));
  ASSERT_NO_THROW(OpenSourceFile(s, vexo::common::kProductBilling));
  auto fee = s.Files.Structure(10);
  // Adds an Emp field to the fee structure in slot 10, which F20 and F26 are bound to below.
  vexo::common::AddStringField(*fee, "Emp", 6, 4, 27, vexo::common::kKindText);
  s.Setup.RateLookupWanted = true;
  // The rate lookup and the shown actual hours decide which hour and amount fields the allocation
  // binds on the fee file.
  s.Setup.AmountsShown[kActualHours] = true;
  const int name = office.AddField("F21");
  const int worker = office.AddField("F20", 2);
  const int rate = office.AddField("F26", 3);
  const int payments = office.AddField("X01", 4);
  OpenFieldSources(s);
  EXPECT_EQ(s.Sources.RateFieldNumber, 21);  // the first of F20 and F21 in the report
  EXPECT_EQ(sourceName(office.Field(rate)), "Emp");
  EXPECT_EQ(sourceName(office.Field(worker)), "Emp");
  EXPECT_TRUE(s.Files.BtrIsOpen(vexo::common::kSlotEmployeeRates));
  EXPECT_TRUE(s.Files.BtrIsOpen(2));  // neither client nor case file was needed: the case file is opened
  // F21, F20 and F26 keep the order they were added in the financial list, while X01 goes to the
  // total list.
  EXPECT_EQ(s.Sources.FinancialFieldIndex, (std::vector<int>{name, worker, rate}));
  EXPECT_EQ(s.Sources.TotalFieldIndex, (std::vector<int>{payments}));
  // The allocation's hours and amounts on the fee file.
  EXPECT_EQ(fee->GetField(11)->Name, "ActHrs");
  EXPECT_EQ(fee->GetField(12)->Name, "ActAmt");
  // Field 13 stays unset.
  EXPECT_FALSE(fee->GetField(13));
  EXPECT_EQ(fee->GetField(14)->Name, "BilAmt");
  // Payments of a fee allocation read the billing file's fee amounts.
  EXPECT_TRUE(s.Sources.Registry->Registered(vexo::common::kProductBilling, "Fee"));
}

TEST_F(FieldSourcesTest, DocketFieldsReadTheCalendar) {
  SourceOffice office(ReportFamily::DocketCalendar);
  office.WriteSmallOffice();
  RunState& s = *office.state;
  // Docket F fields are read from the calendar in slot 14, while A03 still binds to the client
  // file's LastName.
  const int date = office.AddField("F01");
  const int client = office.AddField("F03", 2);
  const int name = office.AddField("F21", 3);
  const int place = office.AddField("F28", 4);
  const int lastName = office.AddField("A03", 5);
  OpenFieldSources(s);
  // The client, case, employee and code table files open along with the calendar.
  EXPECT_EQ(openSlots(s), (std::vector<int>{1, 2, 3, 6, 14}));
  EXPECT_EQ(s.Sources.DocketFieldIndex, (std::vector<int>{date, client, name, place}));
  EXPECT_EQ(sourceName(office.Field(date)), "Date");
  EXPECT_EQ(sourceName(office.Field(client)), "Client");
  EXPECT_EQ(sourceName(office.Field(name)), "FullName");
  EXPECT_EQ(sourceName(office.Field(place)), "CalendarPlace");
  EXPECT_EQ(sourceName(office.Field(lastName)), "LastName");  // the client's own name
  // With no range or sort, the calendar uses key 2, both as CalendarKeyNumber and as the file's
  // current index.
  EXPECT_EQ(s.Sources.CalendarKeyNumber, 2);
  EXPECT_EQ(s.Files.BtrGetIndex(14), 2);
}

// --- The calendar's key path and start ----------------------------------------------------------------

struct CalendarCase {
  // build adds fields with ranges or sorts. key is the expected index on slot 14, keyStart the
  // expected CalendarKeyStart, and bounded and upperBound the expected upper-bound state.
  const char* name;
  std::function<void(SourceOffice&)> build;
  int key;
  int keyStart;
  bool bounded;
  std::string upperBound;
  std::string firstClient;  // of the record the loop starts with ("" at the end)
};

class CalendarStart : public ::testing::TestWithParam<CalendarCase> {};

TEST_P(CalendarStart, KeyPathStartAndUpperBound) {
  const CalendarCase& c = GetParam();
  SourceOffice office(ReportFamily::DocketCalendar);
  office.WriteSmallOffice();
  c.build(office);
  RunState& s = *office.state;
  // Picks the key path, positions the calendar at the first record to read and sets the upper
  // bound.
  ChooseCalendarStartKey(s);
  EXPECT_EQ(s.Files.BtrGetIndex(14), c.key);
  EXPECT_EQ(s.Sources.CalendarKeyStart, c.keyStart);
  EXPECT_EQ(s.Sources.UpperBoundActive, c.bounded);
  EXPECT_EQ(s.Sources.UpperBoundKey, c.upperBound);
  auto calendar = s.Files.Structure(14);
  // An empty firstClient means the start lies past every record, so the file is at its end.
  if (c.firstClient.empty()) {
    EXPECT_TRUE(calendar->GetEof());
  } else {
    ASSERT_FALSE(calendar->GetEof());
    // Characters 4 to 17 of the record buffer hold the client and case text that is compared.
    EXPECT_EQ(calendar->GetBuffer().substr(4, 14), c.firstClient);
  }
}

// Client and case ranges use key 2; adding an attorney gives key 3, an attorney alone key 4, and
// dates alone key 1, with key starts 1, 15 and 19. A client alone pads the case with Z's in the
// bound, an attorney alone bounds at 999999, a multiple range sets no bound, and dates past every
// record leave the calendar at its end.
INSTANTIATE_TEST_SUITE_P(
    Ranges, CalendarStart,
    ::testing::Values(
        CalendarCase{"ClientAndCase",
                     [](SourceOffice& o) {
                       o.Range(o.AddField("F03"), 'I', "1001", "1001");
                       // With case 8 alone, the bound ends in that case and reading starts at that
                       // record.
                       o.Range(o.AddField("F04"), 'I', "8", "8");
                     },
                     2, 1, true, "1001         8", "1001         8"},
        CalendarCase{"ClientOnly",
                     [](SourceOffice& o) { o.Range(o.AddField("F03"), 'I', "1002", "1002"); },
                     2, 1, true, "1002   ZZZZZZZZZZZZZ", "1002         1"},
        CalendarCase{"ClientCaseAndAttorney",
                     [](SourceOffice& o) {
                       o.Range(o.AddField("F03"), 'I', "1001", "1001");
                       // The case range 7 to 8 enters the bound by its upper end, 8, followed by
                       // the attorney padded with a space.
                       o.Range(o.AddField("F04"), 'I', "7", "8");
                       // Adding the attorney moves the key path from 2 to 3.
                       o.Range(o.AddField("F20"), 'I', "JRS", "JRS");
                     },
                     3, 1, true, "1001         8JRS ", "1001         8"},
        CalendarCase{"AttorneyOnly",
                     [](SourceOffice& o) { o.Range(o.AddField("F20"), 'I', "JRS", "JRS"); },
                     4, 15, true, "JRS 999999", "1002         1"},
        CalendarCase{"DateOnly",
                     [](SourceOffice& o) { o.Range(o.AddField("F01"), 'I', "440301", "441231"); },
                     1, 19, true, "441231", "1001         7"},
        CalendarCase{"ListOfClients",
                     [](SourceOffice& o) { o.MultipleRange(o.AddField("F03"), 'I', {{"1002", "1002"}}); },
                     2, 1, false, "", "1001         7"},
        CalendarCase{"AttorneyAndAListOfDates",
                     [](SourceOffice& o) {
                       o.Range(o.AddField("F20"), 'I', "JRS", "JRS");
                       // The list of dates does not enter the bound, which stays at 999999 as it
                       // does with the attorney alone.
                       o.MultipleRange(o.AddField("F01"), 'I', {{"440101", "440131"}});
                     },
                     4, 15, true, "JRS 999999", "1002         1"},
        CalendarCase{"AttorneyAndDates",
                     [](SourceOffice& o) {
                       o.Range(o.AddField("F20"), 'I', "JRS", "JRS");
                       // A single date range puts its upper end after the attorney in the bound,
                       // and reading starts at a different record than with the attorney alone.
                       o.Range(o.AddField("F01"), 'I', "440201", "441231");
                     },
                     4, 15, true, "JRS 441231", "1001         8"},
        CalendarCase{"PastTheLastRecord",
                     [](SourceOffice& o) { o.Range(o.AddField("F01"), 'I', "990101", "991231"); },
                     1, 19, true, "991231", ""},
        CalendarCase{"SortedByAttorneyThenDate",
                     [](SourceOffice& o) {
                       // Sorting by attorney then date picks key 4 with no upper bound.
                       o.Sort(o.AddField("F20"), 1);
                       o.Sort(o.AddField("F01", 2), 2);
                     },
                     4, 15, false, "", "1001         7"},
        CalendarCase{"SortedByDate",
                     [](SourceOffice& o) { o.Sort(o.AddField("F01"), 1); },
                     1, 19, false, "", "1002         1"},
        CalendarCase{"SortedByCaseAlone",
                     [](SourceOffice& o) { o.Sort(o.AddField("F04"), 1); },
                     2, 1, false, "", "1001         7"},
        CalendarCase{"SortedByClientCaseAttorney",
                     [](SourceOffice& o) {
                       // A client, case and attorney sort picks key 3; sorts set no bound, and
                       // reading starts at the first record in key order.
                       o.Sort(o.AddField("F03"), 1);
                       o.Sort(o.AddField("F04", 2), 2);
                       o.Sort(o.AddField("F20", 3), 3);
                     },
                     3, 1, false, "", "1001         7"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrun::setup
