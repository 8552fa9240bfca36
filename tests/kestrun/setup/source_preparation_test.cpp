// The preparation after the work files: the narrative code list, the
// mailing-label address types, the name join, the files behind derived
// dates and financial columns, and the period hooks.
#include "kestrun/setup/data_sources.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/qc_file_structure.h"
#include "kestrun/setup/setup_stages.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/setup/source_fixture.h"

namespace kestrun::setup {
namespace {

using testing::SourceOffice;
using R = demo_office::RecordBuilder;

// Each test starts from the small office already written to disk. The scripted UI stays installed
// for the whole test, so any message the preparation shows is recorded for the assertions instead
// of being displayed.
class PreparationTest : public ::testing::Test {
 protected:
  PreparationTest() { office.WriteSmallOffice(); }
  RunState& State() { return *office.state; }
  // The two stages run in the order the set-up needs: field sources are opened first, then the
  // data sources are prepared from them. A test passes its own hooks only when it checks them;
  // otherwise the empty default set is used.
  void Prepare(const PeriodSetupHooks& hooks = {}) {
    OpenFieldSources(State());
    PrepareDataSources(State(), hooks);
  }
  // Returns "(none)" when the slot has no structure or the structure has no field at that index. A
  // missing field then fails the comparison with a readable value instead of dereferencing null.
  std::string FieldName(int slot, int index) {
    auto structure = State().Files.Structure(slot);
    auto field = structure ? structure->GetField(index) : nullptr;
    return field ? field->Name : "(none)";
  }

  // Members initialise in declaration order, so the office exists before the constructor body
  // writes it, and ui exists before scoped binds to it.
  SourceOffice office{ReportFamily::Cases};
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};
};

// --- Narrative codes ----------------------------------------------------------------------------------------

TEST_F(PreparationTest, NarrativeCodesAreTheCodeTablesNarrativeEntries) {
  // C02 in column 1 is the field that makes preparation build the narrative list. Each expected
  // entry is the three-letter code followed by its description fitted to a width of 120, as the
  // second assertion spells out.
  office.AddField("C02", 1);
  Prepare();
  const NarrativeCodeList& codes = SourceLookups(State()).NarrativeCodes;
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[0].substr(0, 3), "ABC");
  EXPECT_EQ(codes[1], "TCW" + SourceOffice::Fit("time charged", 120));
  EXPECT_TRUE(State().Sources.NarrativeCodesBuilt);
}

// The table is rewritten with only "O" and "P" type entries, none of them narrative entries, so
// the list comes out empty rather than failing.
TEST_F(PreparationTest, CodeTableWithoutNarrativesGivesAnEmptyListAndIsClosedAgain) {
  office.Write("YTable.qf", {[](R& r) { r.Text("TableType", "O").Text("Code", "01").Text("Description", "Office"); },
                             [](R& r) { r.Text("TableType", "P").Text("Code", "CH").Text("Description", "Court"); }});
  // The builder is called directly, without Prepare, so slot 6 was not open beforehand. The closed
  // slot afterwards shows the builder closes what it opened for itself.
  BuildNarrativeCodeList(State());
  EXPECT_TRUE(SourceLookups(State()).NarrativeCodes.empty());
  EXPECT_FALSE(State().Files.BtrIsOpen(6));  // opened for the list only
}

// The code table is opened first, so the builder finds it already held open. The file is then
// overwritten under it, so the next read fails.
TEST_F(PreparationTest, ACodeTableThatCannotBeReadEndsTheSetUpWithItsMessage) {
  RunState& s = State();
  ASSERT_NO_THROW(OpenSourceFile(s, vexo::common::kProductCodeTable));
  // The file is damaged while the run holds it open.
  {
    // Truncating replaces the whole file with 8192 filler bytes. The inner scope closes the stream
    // so the bytes reach the disk before the read.
    std::ofstream damaged(office.Path("YTable.qf"), std::ios::binary | std::ios::trunc);
    damaged << std::string(8192, 'x');
  }
  // The failure must come out as a SilentAbort carrying the full message text. The flag staying
  // false afterwards shows a failed build is not recorded as built.
  try {
    BuildNarrativeCodeList(s);
    ADD_FAILURE() << "a damaged code table was read";
  } catch (const platform::ui::SilentAbort& e) {
    EXPECT_EQ(std::string(e.what()),
              "A database error was encountered while attempting to\rcreate a narrative code list. "
              "\r\rPlease contact WFD, Inc. for assistance.");
  }
  EXPECT_FALSE(s.Sources.NarrativeCodesBuilt);
}

// A transactions report needs its own office, with the fee product opened as the walked file
// before any field is added. The count of two shows the narrative list is built for this family
// too.
TEST_F(PreparationTest, NarrativeCodesOfTransactionDescriptions) {
  SourceOffice transactions(ReportFamily::Transactions);
  transactions.WriteSmallOffice();
  ASSERT_NO_THROW(OpenSourceFile(*transactions.state, vexo::common::kProductFee));
  transactions.AddField("F06", 1);
  transactions.AddField("F12", 2);
  OpenFieldSources(*transactions.state);
  PrepareDataSources(*transactions.state);
  EXPECT_EQ(SourceLookups(*transactions.state).NarrativeCodes.size(), 2u);
  // Every F field of a transactions report reads the billable amount.
  EXPECT_EQ(transactions.state->Files.Structure(10)->GetField(14)->Name, "BilAmt");
}

// --- Mailing labels ---------------------------------------------------------------------------------------

TEST_F(PreparationTest, MailingLabelsNeedTheAddressType) {
  // Mail labels are on, but the report has no address type field (T01 in the cases below).
  // Preparation shows exactly one error and throws AlreadyReported, meaning the message has
  // already reached the user.
  office.AddField("A01", 1);
  State().Comm.MailLabels = true;
  OpenFieldSources(State());
  EXPECT_THROW(PrepareDataSources(State()), AlreadyReported);
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Error);
  EXPECT_EQ(ui.lastText(),
            "The Address Type field is required in order to print mailing labels.\r\rPlease add it to your report "
            "and try again.");
}

// One row of the address-type table. kind is the range kind (' ' for no range, 'I' include, 'E'
// exclude), and from and to are its bounds. caseFields adds B01. The four flags and count are the
// address types expected to be chosen.
struct LabelCase {
  const char* name;
  char kind;
  const char* from;
  const char* to;
  bool caseFields;
  bool client, statement, alternate, home;
  int count;
};

class AddressTypes : public ::testing::TestWithParam<LabelCase> {};

TEST_P(AddressTypes, ByTheAddressTypeRange) {
  const LabelCase& c = GetParam();
  SourceOffice office(ReportFamily::Cases);
  office.WriteSmallOffice();
  office.AddField("A01", 1);
  office.AddField("A05", 1, 2);
  if (c.caseFields) office.AddField("B01", 2);
  const int type = office.AddField("T01", 3);
  if (c.kind != ' ') office.Range(type, c.kind, c.from, c.to);
  office.state->Comm.MailLabels = true;
  OpenFieldSources(*office.state);
  PrepareDataSources(*office.state);
  const LabelAddressTypes& labels = office.state->Sources.Labels;
  EXPECT_TRUE(labels.AddressTypePresent);
  EXPECT_EQ(labels.Client, c.client);
  EXPECT_EQ(labels.Statement, c.statement);
  EXPECT_EQ(labels.Alternate, c.alternate);
  EXPECT_EQ(labels.Home, c.home);
  EXPECT_EQ(labels.Count, c.count);
  // The case address file is read only for case addresses, with its layout.
  EXPECT_EQ(office.state->Files.BtrIsOpen(7), c.statement || c.alternate || c.home);
  if (office.state->Files.BtrIsOpen(7)) {
    EXPECT_GT(office.state->Files.Structure(7)->GetFieldCount(), 1);
  }
  // The cells are indexed by field number: A01 at 1, A05 at 5, B01 at 11 and T01 at 12. Column -1
  // marks a field absent from the report.
  const LabelFieldCells& cells = office.state->Sources.LabelFieldPositions;
  EXPECT_EQ(cells[1].Column, 1);
  EXPECT_EQ(cells[5].Line, 2);
  EXPECT_EQ(cells[2].Column, -1);  // A02 is not in the report
  EXPECT_EQ(cells[11].Column, c.caseFields ? 2 : -1);
  EXPECT_EQ(cells[12].Column, 3);
}

// With no range, client only gives a count of 1, and adding B01 gives all four types. Including S
// to S keeps statement alone. Including A to H keeps client, alternate and home but not statement,
// since S lies outside A through H. Excluding C drops client and leaves three. The last lambda
// names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Labels, AddressTypes,
    ::testing::Values(LabelCase{"NoRangeClientOnly", ' ', "", "", false, true, false, false, false, 1},
                      LabelCase{"NoRangeWithCases", ' ', "", "", true, true, true, true, true, 4},
                      LabelCase{"IncludeStatementOnly", 'I', "S", "S", true, false, true, false, false, 1},
                      LabelCase{"IncludeAThroughH", 'I', "A", "H", true, true, false, true, true, 3},
                      LabelCase{"ExcludeClient", 'E', "C", "C", false, false, true, true, true, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Names ----------------------------------------------------------------------------------------------------

TEST_F(PreparationTest, FirstAndLastNameSideBySideAreJoined) {
  // A02 at column 2 and A03 at column 3 on the same line sit side by side. That is the case where
  // the names are joined into one cell at A02's column.
  office.AddField("A02", 2);
  office.AddField("A03", 3);
  Prepare();
  EXPECT_TRUE(State().Sources.JoinClientNames);
  EXPECT_EQ(State().Sources.FirstNameCell.Column, 2);
}

TEST_F(PreparationTest, NamesAreNotJoinedApartOrInAnExport) {
  {
    SourceOffice apart(ReportFamily::Cases);
    apart.WriteSmallOffice();
    apart.AddField("A02", 2);
    apart.AddField("A03", 3, 2);
    OpenFieldSources(*apart.state);
    PrepareDataSources(*apart.state);
    EXPECT_FALSE(apart.state->Sources.JoinClientNames);
  }
  office.AddField("A02", 2);
  office.AddField("A03", 3);
  State().Line.DelimitedExport = true;
  Prepare();
  EXPECT_FALSE(State().Sources.JoinClientNames);
}

// --- Files behind derived dates and financial columns ------------------------------------------------------

TEST_F(PreparationTest, LastFeeDateOpensTheFeeFilesWithTheirKeyFields) {
  // B29 sets the last fee date flag. Slots 10 and 12 open with the client code and transaction
  // date laid out, slot 12 reads on key path 1 with auto-unpack on, and slot 11 stays closed.
  office.AddField("B29", 1);
  Prepare();
  RunState& s = State();
  EXPECT_TRUE(s.Sources.LastFeeDateWanted);
  ASSERT_TRUE(s.Files.BtrIsOpen(10));
  ASSERT_TRUE(s.Files.BtrIsOpen(12));
  EXPECT_EQ(FieldName(10, 1), "ClientCode");
  EXPECT_EQ(FieldName(10, 4), "TrDate");
  EXPECT_EQ(FieldName(12, 4), "TrDate");
  EXPECT_EQ(s.Files.BtrGetIndex(12), 1);
  EXPECT_TRUE(s.Files.Structure(12)->AutoUnpack);
  EXPECT_FALSE(s.Files.BtrIsOpen(11));
}

// B28 and B40 set the payment and billing date flags. Only slot 13 of the billing history opens,
// with an 86-byte record buffer; the fee history in slot 12 stays closed.
TEST_F(PreparationTest, PaymentAndBillingDatesOpenTheBillingFiles) {
  office.AddField("B28", 1);
  office.AddField("B40", 2);
  Prepare();
  RunState& s = State();
  EXPECT_TRUE(s.Sources.LastPaymentDateWanted);
  EXPECT_TRUE(s.Sources.LastBillingDateWanted);
  ASSERT_TRUE(s.Files.BtrIsOpen(13));
  EXPECT_EQ(FieldName(13, 3), "TrType");
  EXPECT_EQ(s.Files.Structure(13)->GetBuffer().size(), 86u);
  EXPECT_FALSE(s.Files.BtrIsOpen(12));
}

// F11 and F12 are fee columns; X71 and X21 are billing columns. Each Prepare hook is called once
// per column in report order, and each Complete hook once after all its columns.
TEST_F(PreparationTest, FeeAndBillingColumnsCallTheirPeriodHooks) {
  const int hours = office.AddField("F11", 1);
  const int fees = office.AddField("F12", 2);
  const int realization = office.AddField("X71", 3);
  const int billed = office.AddField("X21", 4);
  std::vector<int> feeColumns, billingColumns;
  int feeCompletions = 0, billingCompletions = 0;
  PeriodSetupHooks hooks;
  hooks.PrepareFeeColumn = [&](RunState&, int index) { feeColumns.push_back(index); };
  // realizationNeeded arrives by reference. The check requires that, by the time the hook sees the
  // X71 column, the flag is already set.
  hooks.PrepareBillingColumn = [&](RunState&, int index, bool& realizationNeeded) {
    billingColumns.push_back(index);
    EXPECT_TRUE(realizationNeeded || index != realization);
  };
  hooks.CompleteFeeColumns = [&](RunState&) { ++feeCompletions; };
  hooks.CompleteBillingColumns = [&](RunState&) { ++billingCompletions; };
  Prepare(hooks);
  RunState& s = State();
  EXPECT_EQ(feeColumns, (std::vector<int>{hours, fees}));
  EXPECT_EQ(billingColumns, (std::vector<int>{realization, billed}));
  EXPECT_EQ(feeCompletions, 1);
  EXPECT_EQ(billingCompletions, 1);
  EXPECT_EQ(s.Sources.FeeColumnsPrepared, 2);
  EXPECT_EQ(s.Sources.BillingColumnsPrepared, 2);
  // TotalSource is indexed by field index; the hours column is marked 'F'.
  EXPECT_EQ(s.Sources.TotalSource[static_cast<std::size_t>(hours)], 'F');
  // The first fee column's fields, shared with the fee history.
  EXPECT_EQ(FieldName(10, 8), "HNDR");
  EXPECT_EQ(FieldName(10, 16), "Invoice");
  EXPECT_EQ(FieldName(12, 16), "Invoice");
  // Billing realization reads the worked and billed amounts in both files.
  EXPECT_TRUE(s.Sources.RealizationFeesNeeded);
  EXPECT_EQ(FieldName(10, 12), "ActAmt");
  EXPECT_EQ(FieldName(10, 14), "BilAmt");
  // Slots 12 and 10 return the same field pointer at index 14, so the history reads through the
  // live file's field definition.
  EXPECT_EQ(s.Files.Structure(12)->GetField(14), s.Files.Structure(10)->GetField(14));
  // The first billing column's fields and history.
  EXPECT_EQ(FieldName(11, 6), "PHB");
  EXPECT_EQ(FieldName(11, 7), "GroupCode");
  EXPECT_EQ(FieldName(13, 16), "Invoice");
}

// Opening the field sources alone, before any preparation, registers both budget fields on the
// case product, with FeeBudget at offset 147.
TEST_F(PreparationTest, FeeBudgetColumnsAddTheBudgetToTheCase) {
  office.AddField("B01", 1);
  office.AddField("X91", 1);
  office.AddField("X93", 2);
  OpenFieldSources(State());
  auto& registry = *State().Sources.Registry;
  ASSERT_TRUE(registry.Registered(vexo::common::kProductCase, "FeeBudget"));
  ASSERT_TRUE(registry.Registered(vexo::common::kProductCase, "CostBudget"));
  EXPECT_EQ(registry.Registered(vexo::common::kProductCase, "FeeBudget")->Offset, 147);
}

// --- Transactions ------------------------------------------------------------------------------------------------

TEST_F(PreparationTest, FeeReportWithABillingDateReadsTheBillingFilesByInvoice) {
  // A fee transactions report with F02 opens both billing files on key path 3, and slot 11 is left
  // without auto-unpack.
  SourceOffice fees(ReportFamily::Transactions);
  fees.WriteSmallOffice();
  RunState& s = *fees.state;
  ASSERT_NO_THROW(OpenSourceFile(s, vexo::common::kProductFee));
  fees.AddField("F02", 1);
  OpenFieldSources(s);
  PrepareDataSources(s);
  ASSERT_TRUE(s.Files.BtrIsOpen(11));
  ASSERT_TRUE(s.Files.BtrIsOpen(13));
  EXPECT_EQ(s.Files.BtrGetIndex(11), 3);
  EXPECT_EQ(s.Files.BtrGetIndex(13), 3);
  EXPECT_FALSE(s.Files.Structure(11)->AutoUnpack);
}

TEST_F(PreparationTest, BillingReportKeepsItsWalkedFile) {
  SourceOffice billings(ReportFamily::Transactions);
  billings.WriteSmallOffice();
  RunState& s = *billings.state;
  // Subtype 5 walks the billing product. Key path 2 stands in place of the transaction key
  // preparation's choice, and data source preparation must keep it rather than reset it.
  s.Comm.ReportSubtype = 5;
  ASSERT_NO_THROW(OpenSourceFile(s, vexo::common::kProductBilling));
  OpenHistoryFile(s, 13, 1);
  s.Files.BtrSetIndex(11, 2);  // as the transaction key preparation chose
  const int date = billings.AddField("X02", 1);
  const int payment = billings.AddField("X31", 2);
  OpenFieldSources(s);
  PrepareDataSources(s);
  EXPECT_EQ(s.Files.BtrGetIndex(11), 2);
  EXPECT_TRUE(s.Files.Structure(11)->AutoUnpack);
  // The date column X02 gets 'P' in TotalSource, and only the X31 column is flagged as a payment
  // column.
  EXPECT_EQ(s.Sources.TotalSource[static_cast<std::size_t>(date)], 'P');
  EXPECT_TRUE(s.Sources.PaymentColumn[static_cast<std::size_t>(payment)]);
  EXPECT_FALSE(s.Sources.PaymentColumn[static_cast<std::size_t>(date)]);
}

// --- Revenue allocation ------------------------------------------------------------------------------------------

TEST_F(PreparationTest, AllocationPreparationCallsItsPeriodHook) {
  // Revenue allocation goes through PrepareAllocationFields instead of PrepareDataSources. Its
  // period hook runs once, and client labels and the narrative list are set up along the way.
  SourceOffice allocation(ReportFamily::RevenueAllocation);
  allocation.WriteSmallOffice();
  RunState& s = *allocation.state;
  allocation.AddField("F05", 1);
  int calls = 0;
  PeriodSetupHooks hooks;
  hooks.PrepareAllocationPeriods = [&](RunState&) { ++calls; };
  PrepareAllocationFields(s, hooks);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(s.Sources.Labels.Client);
  EXPECT_TRUE(s.Sources.NarrativeCodesBuilt);
}

}  // namespace
}  // namespace kestrun::setup
