// The client and case field loaders on a small office: the values they load
// into the printed row or the work columns, the ranges they accept and
// refuse, the derived dates, and the client file's start at a client range.
#include "kestrun/setup/field_loaders.h"

#include <gtest/gtest.h>

#include <map>

#include "common/delphi_format.h"
#include "common/file_date.h"
#include "common/qc_file_structure.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/text_columns.h"
#include "kestrun/setup/work_files.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/setup/source_fixture.h"

namespace kestrun::setup {
namespace {

using testing::SourceOffice;
using vexo::common::padLeft;
using vexo::common::padRight;
using R = demo_office::RecordBuilder;

// Each test starts from the small office and these fee and billing files. It then adds fields,
// ranges or sorts and calls Prepare. Next it reads a client or case with ReadClient or ReadCase,
// runs the loaders, and checks the captured cells or work columns.
class LoaderTest : public ::testing::Test {
 protected:
  LoaderTest() {
    // Going by the tests' expectations, only "F" rows set a case's last fee date. For 1001/7 the
    // history's April row wins over the live March row, and the later "C" and "T" rows do not
    // count.
    office.WriteSmallOffice();
    // Fee and billing transactions of the cases: 1001/7 has a fee in each
    // file (the history's is later), 1001/8 only in the live file (with a
    // later one in the history of another type), 1002/1 only in history.
    office.Write("Fee.qf", {[](R& r) { Fee(r, "1001", "7", "F", {2024, 3, 1}); },
                            [](R& r) { Fee(r, "1001", "7", "C", {2024, 6, 1}); },
                            [](R& r) { Fee(r, "1001", "7", "T", {2024, 9, 1}); },
                            [](R& r) { Fee(r, "1001", "8", "F", {2024, 5, 1}); },
                            [](R& r) { Fee(r, "1002", "1", "F", {2023, 2, 1}); }});
    office.Write("HFee.qf", {[](R& r) { Fee(r, "1001", "7", "F", {2024, 4, 1}); },
                             [](R& r) { Fee(r, "1001", "8", "F", {2024, 1, 1}); },
                             [](R& r) { Fee(r, "1002", "1", "F", {2024, 6, 15}); }});
    // A "P" row gives a case its last payment and a "B" row its last billing. So 1001/7 has a
    // billing and no payment, and 1001/8 the reverse.
    office.Write("Bill.qf", {[](R& r) { Bill(r, "1001", "7", "B", {2024, 3, 10}); },
                             [](R& r) { Bill(r, "1001", "8", "P", {2024, 3, 20}); }});
    // Empty here; the Transactions test writes its own rows into it.
    office.Write("HBill.qf", {});
  }

  static void Fee(R& r, const char* client, const char* suffix, const char* type, vexo::common::Date date) {
    r.Text("ClientCode", client).RightText("CaseSuffix", suffix).Text("TrType", type).FileDate("TrDate", date);
  }
  static void Bill(R& r, const char* client, const char* suffix, const char* type, vexo::common::Date date) {
    r.Text("ClientCode", client).RightText("CaseSuffix", suffix).Text("TrType", type).FileDate("TrDate", date);
  }

  // The set-up steps of the run, then a row that records what is loaded.
  void Prepare(bool sorted = false) {
    RunState& s = *office.state;
    if (sorted) s.Setup.AnySortOption = true;  // any sort option sends the run through the sort work file
    OpenFieldSources(s);
    CreateWorkFiles(s);
    PrepareDataSources(s);
    ASSERT_EQ(s.Work.SortToWorkFile, sorted);
    // Replaces the row writer, so each written cell lands in cells under (column, line), and a
    // later write to the same place replaces the earlier text.
    s.Sources.WriteRowCell = [this](int column, int line, const std::string& text) { cells[{column, line}] = text; };
  }
  bool ReadClient(const std::string& code) {
    return office.state->Files.Structure(1)->FindRecord(office.state->Files, padRight(code, 7), 0);
  }
  // The key is the client padded right to 7, then the suffix padded left to 7: "1001" and "7" give
  // "1001   " followed by "      7".
  bool ReadCase(const std::string& client, const std::string& suffix) {
    return office.state->Files.Structure(2)->FindRecord(office.state->Files, padRight(client, 7) + padLeft(suffix, 7), 0);
  }
  // Every field of the group, without stopping at the first failure.
  bool ClientFields() {
    bool all = true;
    // The loader call comes before && all, so it runs even after an earlier field failed. This way
    // every field still writes its cell.
    for (int i = 1; i <= office.state->Sources.ClientFieldCount(); ++i) all = ClientFieldPasses(*office.state, i) && all;
    return all;
  }
  bool CaseFields() {
    bool all = true;
    for (int i = 1; i <= office.state->Sources.CaseFieldCount(); ++i) all = CaseFieldPasses(*office.state, i) && all;
    return all;
  }
  std::string Cell(int column, int line = 1) {
    auto it = cells.find({column, line});
    // "(none)" tells a cell never written apart from one written as an empty string.
    return it == cells.end() ? "(none)" : it->second;
  }
  std::string Column(int index) {
    auto field = office.Field(index).WorkField;
    // "(none)" when the field has no work column, as in a run that does not sort through the work
    // file.
    return field ? field->GetRawValue() : "(none)";
  }
  std::string Display(const std::string& fileDate) {
    return vexo::common::FileDateToDisplay(fileDate, true, office.state->Format);
  }

  SourceOffice office{ReportFamily::Cases};
  std::map<std::pair<int, int>, std::string> cells;
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};
};

// --- Client fields -----------------------------------------------------------------------------------------

TEST_F(LoaderTest, ActiveFlagIsYesBelowEight) {
  // Active values "0" and "7" show Y; "8", "9" and "A" show N. With the include range Y..Y,
  // ClientFields passes just for the Y clients.
  office.Write("YClient.qf", {[](R& r) { r.Text("Code", "1").Text("Active", "0"); },
                              [](R& r) { r.Text("Code", "2").Text("Active", "7"); },
                              [](R& r) { r.Text("Code", "3").Text("Active", "8"); },
                              [](R& r) { r.Text("Code", "4").Text("Active", "9"); },
                              [](R& r) { r.Text("Code", "5").Text("Active", "A"); }});
  const int active = office.AddField("A99", 1);
  office.Range(active, 'I', "Y", "Y");
  Prepare();
  for (const auto& [code, shown] : std::vector<std::pair<std::string, std::string>>{
           {"1", "Y"}, {"2", "Y"}, {"3", "N"}, {"4", "N"}, {"5", "N"}}) {
    ASSERT_TRUE(ReadClient(code));
    EXPECT_EQ(ClientFields(), shown == "Y") << code;
    EXPECT_EQ(Cell(1), shown) << code;
  }
}

TEST_F(LoaderTest, ClientTextRangesAcceptAndRefuse) {
  // Client 1002, named Mills according to the last-name test below, falls outside the include
  // range A–C on the last name.
  const int name = office.AddField("A03", 1);
  office.AddField("A02", 2);
  const int city = office.AddField("A07", 0);  // range only
  office.Range(name, 'I', "A", "C");
  office.Range(city, 'E', "X", "Z");
  Prepare();
  ASSERT_TRUE(ReadClient("1001"));
  EXPECT_TRUE(ClientFields());
  EXPECT_EQ(TrimmedRight(Cell(1)), "Baker");
  EXPECT_EQ(TrimmedRight(Cell(2)), "Ann");
  EXPECT_EQ(Cell(0), "(none)");  // a range-only field writes no cell
  ASSERT_TRUE(ReadClient("1002"));
  EXPECT_FALSE(ClientFields());
}

TEST_F(LoaderTest, ClientFlagsNumbersAndLookups) {
  const int tax = office.AddField("A16", 1);
  const int threshold = office.AddField("A19", 2);
  const int officeName = office.AddField("A20", 3);
  const int attorney = office.AddField("A23", 4);
  // Both ranges are in cents. Client 1001's threshold lies between them and prints as "250";
  // client 1002's 0 lies below 20000.
  office.NumericRange(threshold, 'I', 20000, 30000);  // 200.00 to 300.00
  office.Range(officeName, 'I', "M", "N");
  Prepare();
  ASSERT_TRUE(ReadClient("1001"));
  EXPECT_TRUE(ClientFields());
  EXPECT_EQ(Cell(1), "N");
  EXPECT_EQ(Cell(2), "250");
  EXPECT_EQ(TrimmedRight(Cell(3)), "Main Office");
  EXPECT_EQ(TrimmedRight(Cell(4)), "John Smith");
  // Office "02" has no description: a blank that the range refuses; the
  // threshold 0 lies outside 200-300; an unknown attorney prints no name.
  // Test order: the ranged threshold, the tax flag, the ranged office name
  // (a lookup, after the own-record fields), the attorney.
  EXPECT_EQ(office.state->Sources.ClientFieldIndex, (std::vector<int>{threshold, tax, officeName, attorney}));
  // Positions 1–4 follow ClientFieldIndex: threshold, tax, office name, attorney. The tax loader
  // writes column 1 and the attorney loader column 4.
  ASSERT_TRUE(ReadClient("1002"));
  EXPECT_FALSE(ClientFieldPasses(*office.state, 1));
  EXPECT_TRUE(ClientFieldPasses(*office.state, 2));
  EXPECT_FALSE(ClientFieldPasses(*office.state, 3));
  EXPECT_TRUE(ClientFieldPasses(*office.state, 4));
  EXPECT_EQ(Cell(1), "Y");
  EXPECT_EQ(Cell(4), "");
}

TEST_F(LoaderTest, SortedAttorneyNameIsLastNameFirst) {
  // When sorting through the work file, the name goes into the work column, last name first and
  // padded to 36, and no row cell is written.
  const int attorney = office.AddField("A23", 1);
  office.Sort(attorney, 1);
  Prepare(true);
  ASSERT_TRUE(ReadClient("1001"));
  EXPECT_TRUE(ClientFields());
  EXPECT_EQ(Column(attorney), padRight("Smith, John", 36));
  EXPECT_TRUE(cells.empty());
}

TEST_F(LoaderTest, AnOutOfListPositionIsRefused) {
  office.AddField("A01", 1);
  Prepare();
  ASSERT_TRUE(ReadClient("1001"));
  // The office has one client field and no case fields, so client position 2 and case position 1
  // both throw.
  EXPECT_THROW(ClientFieldPasses(*office.state, 2), std::out_of_range);
  EXPECT_THROW(CaseFieldPasses(*office.state, 1), std::out_of_range);
}

// --- Case fields --------------------------------------------------------------------------------------------

TEST_F(LoaderTest, BudgetSortsLargestFirstOnlyAsTheFirstSortField) {
  // Only the first sort field is inverted: 99999999999 − 123456 = 99999876543, padded left to 12.
  // As the second sort field, the cost keeps its own value "0".
  const int fee = office.AddField("B22", 1);
  const int cost = office.AddField("B23", 2);
  office.Sort(fee, 1);
  office.Sort(cost, 2);
  Prepare(true);
  ASSERT_TRUE(ReadCase("1001", "7"));
  EXPECT_TRUE(CaseFields());
  EXPECT_EQ(Column(fee), padLeft(std::to_string(99999999999LL - 123456), 12));
  EXPECT_EQ(Column(cost), padLeft("0", 12));
}

TEST_F(LoaderTest, BudgetPrintsItsCentsAndTestsTheRangeInCents) {
  const int fee = office.AddField("B22", 1);
  // 123456 cents (1,234.56) lies inside 100000–200000, and the cell prints the cents as stored.
  office.NumericRange(fee, 'I', 100000, 200000);  // 1,000.00 to 2,000.00
  Prepare();
  ASSERT_TRUE(ReadCase("1001", "7"));
  EXPECT_TRUE(CaseFields());
  EXPECT_EQ(Cell(1), "123456");
  ASSERT_TRUE(ReadCase("1001", "8"));
  EXPECT_FALSE(CaseFields());
}

TEST_F(LoaderTest, CaseFlags) {
  office.AddField("B12", 1);
  office.AddField("B13", 2);
  Prepare();
  ASSERT_TRUE(ReadCase("1001", "7"));  // tax "0", finance charge "7"
  CaseFields();
  EXPECT_EQ(Cell(1), "N");
  EXPECT_EQ(Cell(2), "N");
  ASSERT_TRUE(ReadCase("1001", "8"));  // tax "1", finance charge "Y"
  CaseFields();
  EXPECT_EQ(Cell(1), "Y");
  EXPECT_EQ(Cell(2), "Y");
}

TEST_F(LoaderTest, ResponsibleAttorneysRangePassesOnAttorneyThree) {
  // Pointing RespAttorneysEntry at the field makes the range test the third attorney ("JJ"), while
  // the cell still shows the first ("AB").
  const int attorneys = office.AddField("B05", 1);
  office.state->Setup.RespAttorneysEntry = attorneys;
  office.Range(attorneys, 'I', "JJ", "JJ");
  Prepare();
  ASSERT_TRUE(ReadCase("1001", "7"));  // attorney 1 "AB", attorney 3 "JJ"
  EXPECT_TRUE(CaseFields());
  EXPECT_EQ(TrimmedRight(Cell(1)), "AB");
  ASSERT_TRUE(ReadCase("1001", "8"));
  EXPECT_FALSE(CaseFields());
}

TEST_F(LoaderTest, DirectCaseCellIsCutToItsColumn) {
  office.AddField("B02", 1, 1, 20);
  // The printed column is 5 wide, so "ABCDEFGHIJ" prints as "ABCDE" and the shorter "AB" prints
  // unpadded.
  office.state->Setup.ColumnWidths[0] = 5;
  office.Write("YCase.qf", {[](R& r) { r.Text("ClientCode", "1001").RightText("CaseSuffix", "7").Text("AltID", "ABCDEFGHIJ"); },
                            [](R& r) { r.Text("ClientCode", "1001").RightText("CaseSuffix", "8").Text("AltID", "AB"); }});
  Prepare();
  ASSERT_TRUE(ReadCase("1001", "7"));
  CaseFields();
  EXPECT_EQ(Cell(1), "ABCDE");
  ASSERT_TRUE(ReadCase("1001", "8"));
  CaseFields();
  EXPECT_EQ(Cell(1), "AB");
}

TEST_F(LoaderTest, DescriptionLineExpandsItsCodesWithinItsWidth) {
  // The codes in "Contract +TCW" expand into text, and the result is cut to the field's 15
  // characters.
  const int line = office.AddField("B04", 1, 1, 15);
  Prepare();
  ASSERT_TRUE(office.state->Sources.NarrativeCodesBuilt);
  ASSERT_TRUE(ReadCase("1001", "7"));  // "Contract +TCW"
  EXPECT_TRUE(CaseFields());
  EXPECT_EQ(Cell(1), "Contract time c");
  // Written back into the record field, no longer than the field.
  EXPECT_EQ(office.Field(line).SourceField->GetRawValue(), "Contract time c");
}

TEST_F(LoaderTest, DescriptionTermFilterOnTheFirstLine) {
  office.AddField("B04", 1);
  // Key 1 filters on the first description line. Case 1001/7's expanded line contains "time" and
  // passes; 1001/8's does not.
  TermFilter& filter = office.state->Terms.FieldFilters[0];
  filter.Key = 1;
  filter.Term1 = filter.Term1Upper = "TIME";
  Prepare();
  ASSERT_TRUE(ReadCase("1001", "7"));
  EXPECT_TRUE(CaseFields());
  ASSERT_TRUE(ReadCase("1001", "8"));
  EXPECT_FALSE(CaseFields());
}

TEST_F(LoaderTest, StoredDatesPrintInDisplayForm) {
  const int opened = office.AddField("B25", 1);
  // A case with no opening date prints a blank cell, and the include range refuses it.
  office.Range(opened, 'I', "440101", "441231");
  Prepare();
  ASSERT_TRUE(ReadCase("1001", "7"));
  EXPECT_TRUE(CaseFields());
  EXPECT_EQ(Cell(1), Display("440301"));
  ASSERT_TRUE(ReadCase("1001", "8"));  // no opening date
  EXPECT_FALSE(CaseFields());
  EXPECT_EQ(Cell(1), "");
}

TEST_F(LoaderTest, LastFeeDateIsTheLaterOfTheLiveFileAndItsHistory) {
  // Sorting on the suffix sends the run through the work file, where the derived date lands in its
  // work column. The three cases cover a later date in the history file, a later date in the live
  // file, and a history-only date.
  const int fee = office.AddField("B29", 1);
  const int suffix = office.AddField("B01", 2);
  office.Sort(suffix, 1);
  Prepare(true);
  RunState& s = *office.state;
  // The history file reads with the live file's record structure.
  ASSERT_TRUE(s.Files.BtrIsOpen(12));
  EXPECT_EQ(s.Files.Structure(12)->GetField(4), s.Files.Structure(10)->GetField(4));
  EXPECT_EQ(s.Files.Structure(12)->GetBuffer().size(), 80u);
  for (const auto& [client, suffixText, date] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"1001", "7", "440401"}, {"1001", "8", "440501"}, {"1002", "1", "440615"}}) {
    ASSERT_TRUE(ReadCase(client, suffixText));
    EXPECT_TRUE(CaseFields());
    EXPECT_EQ(Column(fee), date) << client << suffixText;
  }
}

TEST_F(LoaderTest, CaseWithoutPaymentsHasABlankLastPayment) {
  // Case 1001/7 has only a "B" row, so its payment is blank and the include range refuses it,
  // while its last billing shows. Case 1001/8 has only a "P" row, so the reverse holds.
  const int payment = office.AddField("B28", 1);
  office.AddField("B40", 2);
  office.Range(payment, 'I', "440101", "441231");
  Prepare();
  ASSERT_TRUE(ReadCase("1001", "7"));
  EXPECT_FALSE(CaseFields());  // no payment: the include range refuses
  EXPECT_EQ(Cell(1), "");
  EXPECT_EQ(Cell(2), Display("440310"));
  ASSERT_TRUE(ReadCase("1001", "8"));
  EXPECT_TRUE(CaseFields());
  EXPECT_EQ(Cell(1), Display("440320"));
  EXPECT_EQ(Cell(2), "");
}

TEST_F(LoaderTest, BlankLastPaymentSortsAsSixBlanks) {
  // In the sort work column, a missing payment date is six spaces, not an empty string.
  const int payment = office.AddField("B28", 1);
  office.Sort(payment, 1);
  Prepare(true);
  ASSERT_TRUE(ReadCase("1001", "7"));
  EXPECT_TRUE(CaseFields());
  EXPECT_EQ(Column(payment), "      ");
}

// The derived-date loaders must restore file 10's index, buffer and position. Otherwise a walk in
// progress over the fee file would skip or repeat records after the case is loaded.
TEST_F(LoaderTest, DerivedDatesLeaveAFeeWalkWhereItStood) {
  office.AddField("B29", 1);
  Prepare();
  RunState& s = *office.state;
  auto fee = s.Files.Structure(10);
  s.Files.BtrSetIndex(10, 2);  // a walk in case-suffix order
  fee->GetFirst(s.Files);
  const std::string walked = fee->GetBuffer();
  const std::string walkedDate = fee->GetField(4)->GetRawValue();
  ASSERT_TRUE(ReadCase("1001", "8"));
  EXPECT_TRUE(CaseFields());
  EXPECT_EQ(s.Files.BtrGetIndex(10), 2);
  EXPECT_EQ(fee->GetBuffer(), walked);
  EXPECT_EQ(fee->GetField(4)->GetRawValue(), walkedDate);
  fee->GetNext(s.Files);
  ASSERT_FALSE(fee->GetEof());
  EXPECT_NE(fee->GetBuffer(), walked);  // the walk goes on from its own record
}

TEST_F(LoaderTest, DerivedDatesOfATransactionsReportReadTheLiveAndHistoryFiles) {
  // These history rows make 1001/7's last billing the August history date, not the live March one,
  // and give 1002/1 a payment found only in history.
  office.Write("HBill.qf", {[](R& r) { Bill(r, "1001", "7", "B", {2024, 8, 1}); },
                            [](R& r) { Bill(r, "1002", "1", "P", {2024, 2, 2}); }});
  RunState& s = *office.state;
  s.Line.FamilyLetter = ReportFamily::Transactions;
  s.Comm.ReportSubtype = 1;
  // A fee report's own set-up has opened the fee files.
  ASSERT_NO_THROW(OpenSourceFile(s, vexo::common::kProductFee));
  OpenHistoryFile(s, 12, 1);
  office.AddField("B28", 1);
  office.AddField("B29", 2);
  office.AddField("B40", 3);
  Prepare();
  struct Row {
    const char* client;
    const char* suffix;
    const char* payment;
    const char* fee;
    const char* billing;
  };
  for (const Row& row : {Row{"1001", "7", "", "440401", "440801"}, Row{"1001", "8", "440320", "440501", ""},
                         Row{"1002", "1", "440202", "440615", ""}}) {
    ASSERT_TRUE(ReadCase(row.client, row.suffix));
    EXPECT_TRUE(CaseFields());
    auto shown = [this](const char* date) { return *date ? Display(date) : std::string(); };
    EXPECT_EQ(Cell(1), shown(row.payment)) << row.client << row.suffix;
    EXPECT_EQ(Cell(2), shown(row.fee)) << row.client << row.suffix;
    EXPECT_EQ(Cell(3), shown(row.billing)) << row.client << row.suffix;
  }
}

TEST_F(LoaderTest, AttorneyNameWithARangeTestsTheLastName) {
  // The range tests the last name. Smith lies in Kent–Smith, so the case passes with the full name
  // printed. An attorney with no employee record prints blank and is refused.
  const int name = office.AddField("B30", 1);
  office.Range(name, 'I', "Kent", "Smith");
  Prepare();
  ASSERT_TRUE(ReadCase("1001", "8"));  // JRS John Smith
  EXPECT_TRUE(CaseFields());
  EXPECT_EQ(Cell(1), "John Smith");
  ASSERT_TRUE(ReadCase("1001", "7"));  // "AB": no such employee
  EXPECT_FALSE(CaseFields());
  EXPECT_EQ(Cell(1), "");
}

TEST_F(LoaderTest, DepartmentName) {
  // No range is set, so the case without a department still passes with a blank cell.
  office.AddField("B33", 1);
  Prepare();
  ASSERT_TRUE(ReadCase("1001", "7"));
  EXPECT_TRUE(CaseFields());
  EXPECT_EQ(Cell(1), "Litigation");
  ASSERT_TRUE(ReadCase("1001", "8"));
  EXPECT_TRUE(CaseFields());
  EXPECT_EQ(Cell(1), "");
}

TEST_F(LoaderTest, ClientCodeReadFromTheCase) {
  // With ClientCodeOnly, A01 takes the code from the case record, so the client range can refuse a
  // case directly.
  const int client = office.AddField("A01", 1);
  office.AddField("B01", 2);
  office.state->Comm.ClientCodeOnly = true;
  office.Range(client, 'I', "1002", "1002");
  Prepare();
  ASSERT_TRUE(ReadCase("1002", "1"));
  EXPECT_TRUE(CaseFields());
  EXPECT_EQ(TrimmedRight(Cell(1)), "1002");
  ASSERT_TRUE(ReadCase("1001", "7"));
  EXPECT_FALSE(CaseFields());
}

TEST_F(LoaderTest, WorkColumnsAreNeverWrittenPastTheirWidth) {
  const int suffix = office.AddField("B01", 1);
  office.Sort(suffix, 1);
  Prepare(true);
  // The value is cut to the 7-character work column of B01, so "far too long for seven" is stored
  // as "far too".
  StoreFieldValue(*office.state, suffix, "", "far too long for seven");
  EXPECT_EQ(Column(suffix), "far too");
}

// --- Positioning the client file -------------------------------------------------------------------------

TEST_F(LoaderTest, LastNameRangeStartsTheClientPassAtItsFromValue) {
  // An include range on the last name starts the pass on index 3 at the first name from "M"
  // (client 1002, Mills). It stops at "Mz", padded to the 20-character key.
  const int name = office.AddField("A03", 1);
  office.Range(name, 'I', "M", "Mz");
  Prepare();
  RunState& s = *office.state;
  EXPECT_TRUE(PositionClientFile(s));
  EXPECT_EQ(s.Files.BtrGetIndex(1), 3);
  EXPECT_EQ(s.Files.Structure(1)->GetBuffer().substr(4, 4), "1002");  // Mills
  EXPECT_TRUE(s.Sources.UpperBoundActive);
  EXPECT_EQ(s.Sources.UpperBoundKey, padRight("Mz", 20));
}

TEST_F(LoaderTest, ClientCodeRanges) {
  {
    // A code include range keeps index 1, starts at 1002 and stops at the 7-character key "1003
    // ".
    const int code = office.AddField("A01", 1);
    office.Range(code, 'I', "1002", "1003");
    Prepare();
    RunState& s = *office.state;
    EXPECT_TRUE(PositionClientFile(s));
    EXPECT_EQ(s.Files.BtrGetIndex(1), 1);
    EXPECT_EQ(s.Files.Structure(1)->GetBuffer().substr(4, 7), "1002   ");
    EXPECT_EQ(s.Sources.UpperBoundKey, "1003   ");
  }
  {
    // A second office run without Prepare. An exclude range with an empty from value still
    // positions the file, at the first client 1001, but sets no upper bound.
    SourceOffice other(ReportFamily::Cases);
    other.WriteSmallOffice();
    const int code = other.AddField("A01", 1);
    other.Range(code, 'E', "", "1001");
    OpenFieldSources(*other.state);
    EXPECT_TRUE(PositionClientFile(*other.state));
    EXPECT_FALSE(other.state->Sources.UpperBoundActive);
    EXPECT_EQ(other.state->Files.Structure(1)->GetBuffer().substr(4, 4), "1001");
  }
}

TEST_F(LoaderTest, SortedByLastNameReadsTheNameOrder) {
  // Sorting by last name with no range reads index 3 from its start, and PositionClientFile
  // reports false.
  const int name = office.AddField("A03", 1);
  office.Sort(name, 1);
  Prepare();
  RunState& s = *office.state;
  EXPECT_FALSE(PositionClientFile(s));
  EXPECT_EQ(s.Files.BtrGetIndex(1), 3);
  EXPECT_FALSE(s.Sources.UpperBoundActive);
}

TEST_F(LoaderTest, AClientCodeSlotKeepsTheCodeOrder) {
  // A multiple range on the client code keeps index 1 even though the first sort is by last name.
  const int name = office.AddField("A03", 1);
  const int code = office.AddField("A01", 2);
  office.Sort(name, 1);
  office.MultipleRange(code, 'I', {{"1001", "1002"}});
  Prepare();
  RunState& s = *office.state;
  EXPECT_FALSE(PositionClientFile(s));
  EXPECT_EQ(s.Files.BtrGetIndex(1), 1);
}

TEST_F(LoaderTest, DirectRunSortedByClientLastNameCaption) {
  // With the field captioned "Client last name" and sorted on, the run reads index 3 even though a
  // code range is set.
  const int name = office.AddField("A03", 1);
  const int code = office.AddField("A01", 2);
  office.Field(name).Caption = "Client last name";
  office.Sort(name, 1);
  office.Range(code, 'I', "1002", "1003");
  Prepare();
  RunState& s = *office.state;
  EXPECT_FALSE(PositionClientFile(s));
  EXPECT_EQ(s.Files.BtrGetIndex(1), 3);
}

// --- The description, caption and fee split loaders through the run's fields ----------------------------

TEST_F(LoaderTest, CaseGroupsStoreThroughTheRunsFields) {
  // FeePerCent 333333 is packed with 4 decimals, so it prints as "  33.3333". That lies inside the
  // include range 30–40.
  office.Write("FSplit.qf", {[](R& r) {
                 r.Text("Dummy", "DUMMY JRS").Text("ClientCode", "1001").RightText("CaseSuffix", "7");
                 r.Packed("FeePerCent", 333333).Packed("CostPerCent", 100000);
               }});
  office.AddField("D01", 1);
  const int fee = office.AddField("E05", 2);
  office.Range(fee, 'I', "30", "40");
  Prepare();
  RunState& s = *office.state;
  RunCaseFields run(s);
  ASSERT_TRUE(ReadCase("1001", "7"));
  CodeLookups& lookups = SourceLookups(s);
  EXPECT_TRUE(lookups.LoadDescriptionCaptions(run));
  // The key is the same 14 characters ReadCase builds: "1001" padded to 7, then "7" padded left to
  // 7.
  EXPECT_TRUE(lookups.LoadFeeSplitFields("1001         7", run));
  EXPECT_EQ(TrimmedRight(Cell(1)), "Court");
  EXPECT_EQ(Cell(2), "  33.3333");
}

}  // namespace
}  // namespace kestrun::setup
