// Case address rows: the passes of the wanted address kinds in the order
// C, S, A, H, the case addresses of a pass one row each, the codes printed
// once per case, addresses of another kind passed over, the address ranges,
// and mailing labels collected from the rows.
#include "kestrun/output/case_address_rows.h"

#include <gtest/gtest.h>

#include "kestrun/output/record_extras.h"
#include "kestrun/setup/text_columns.h"
#include "tests/kestrun/output/extras_fixture.h"

namespace kestrun::output::testing {
namespace {

// The code is the client padded to seven, then the suffix right-aligned in seven. "1001" with "7"
// gives "1001   " plus six blanks and "7", fourteen characters in all, matching the case key used
// below.
Fill address(const std::string& client, const std::string& suffix, const char* type, const std::string& name,
             const std::string& line1, const std::string& city) {
  std::string code = client;
  code.resize(7, ' ');
  code += std::string(7 - suffix.size(), ' ') + suffix;
  return [=](Record& r) {
    r.Text("Code", code).Text("AddressType", type).Text("FullName", name).Text("AddLine1", line1).Text("City", city);
  };
}

struct KindCase {
  const char* name;
  bool c, s, a, h;
  int passes;
  const char* kinds;  // the kind of each pass
};

class AddressPasses : public ::testing::TestWithParam<KindCase> {};

// Passes are numbered from 1. Concatenating each pass's kind letter shows both the count and the
// fixed order: with all four kinds wanted the letters are "CSAH".
TEST_P(AddressPasses, WantedKindsInTheirFixedOrder) {
  ReportFixture r;
  setup::LabelAddressTypes& kinds = r.run.Sources.Labels;
  // Without AddressTypePresent the flags below are not consulted, as the next test shows.
  kinds.AddressTypePresent = true;
  kinds.Client = GetParam().c;
  kinds.Statement = GetParam().s;
  kinds.Alternate = GetParam().a;
  kinds.Home = GetParam().h;
  ASSERT_EQ(AddressPassCount(*r.ctx), GetParam().passes);
  std::string letters;
  for (int pass = 1; pass <= GetParam().passes; ++pass) letters += AddressKindOfPass(*r.ctx, pass);
  EXPECT_EQ(letters, GetParam().kinds);
}

// When no kind is wanted there is still one pass, and it prints the client.
INSTANTIATE_TEST_SUITE_P(Kinds, AddressPasses,
                         ::testing::Values(KindCase{"ClientOnly", true, false, false, false, 1, "C"},
                                           KindCase{"All", true, true, true, true, 4, "CSAH"},
                                           KindCase{"CaseAddressesOnly", false, true, false, true, 2, "SH"},
                                           KindCase{"NoneWantedPrintsTheClient", false, false, false, false, 1, "C"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Statement is wanted, but the field is absent, so the report keeps a single C pass.
TEST(AddressPasses, AReportWithoutTheAddressTypeFieldHasOneClientPass) {
  ReportFixture r;
  r.run.Sources.Labels.Statement = true;
  EXPECT_EQ(AddressPassCount(*r.ctx), 1);
  EXPECT_EQ(AddressKindOfPass(*r.ctx, 1), 'C');
}

// Client 1001 case 7 has one S address, two X addresses and one Z address. Case 8 has only a Z
// address. In the printed rows below, S shows as S, X as A and Z as H.
class AddressRows : public ::testing::Test {
 protected:
  void SetUp() override {
    UseFolderAsDataFolder(r);
    WriteProductFile(r.folder.path(), "CaseAddr.qf",
                     {address("1001", "7", "S", "Acme Accounts Payable", "PO Box 1", "Springfield"),
                      address("1001", "7", "X", "Alt One", "1 First St", "Chicago"),
                      address("1001", "7", "X", "Alt Two", "2 Second St", "Boston"),
                      address("1001", "7", "Z", "Home Person", "9 Home Rd", "Denver"),
                      address("1001", "8", "Z", "Home Eight", "8 Eight St", "Eugene")});
    r.field(Text("A01", "Client", 1, 7));
    r.field(Text("B01", "Case", 2, 7));
    r.field(Text("A03", "Name", 3, 22));
    r.field(Text("A05", "Address", 4, 12));
    // The city field's index is kept, so the range test can reach its RunFields entry.
    city = r.field(Text("A07", "City", 5, 12));
    r.field(Text("T01", "T", 6, 1));
    setup::DataSourceState& sources = r.run.Sources;
    sources.Labels.AddressTypePresent = true;
    auto& cells = sources.LabelFieldPositions;
    cells.at(1) = {1, 1};
    cells.at(11) = {2, 1};
    cells.at(3) = {3, 1};
    cells.at(5) = {4, 1};
    cells.at(7) = {5, 1};
    cells.at(12) = {6, 1};
  }

  void want(bool c, bool s, bool a, bool h) {
    setup::LabelAddressTypes& kinds = r.run.Sources.Labels;
    kinds.Client = c;
    kinds.Statement = s;
    kinds.Alternate = a;
    kinds.Home = h;
  }

  // Prints the records and gives the report's detail lines (trailing blanks
  // removed, blank lines left out).
  std::vector<std::string> print(std::initializer_list<std::vector<std::pair<int, std::string>>> records) {
    // Extras are installed before start so that PrintRecord adds the case address rows.
    InstallRecordExtras(*r.ctx);
    r.start();
    for (const auto& record : records) {
      r.ctx->RowBuffer.clearCells(r.ctx->RowBuffer.lineCount() - 1);
      for (const auto& [column, text] : record) r.ctx->RowBuffer.at(column, 1) = text;
      // The heading is printed before the first record only. HeadingPrinted is checked again for
      // every later record.
      if (!r.ctx->HeadingPrinted) PrintReportHeading(*r.ctx, r.cursor);
      PrintRecord(*r.ctx, r.cursor, false);
    }
    r.finish(false);
    std::vector<std::string> rows;
    bool detail = false;
    for (std::string line : r.lines()) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      // The column heading line begins with "Client". Lines above it belong to the report heading
      // and are skipped.
      if (line.rfind("Client", 0) == 0) {
        detail = true;  // the column headings end here
        continue;
      }
      if (detail && !line.empty()) rows.push_back(line);
    }
    return rows;
  }

  // The case cell is the suffix right-aligned in seven, so the client and case cells match an
  // address code.
  static std::vector<std::pair<int, std::string>> adams(const std::string& suffix = "7") {
    return {{1, "1001"}, {2, std::string(7 - suffix.size(), ' ') + suffix}, {3, "Adams"}, {4, "5 Main St"}, {5, "Salem"}};
  }

  ReportFixture r;
  int city = 0;
};

// Columns: client 7, case 7, name 22, address 12, city 12, type 1 (each + 1).
std::string row(const std::string& client, const std::string& suffix, const std::string& name,
                const std::string& line1, const std::string& city, const std::string& type) {
  auto pad = [](std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  };
  // Each column is one wider than its field, for the gap. An empty suffix gives a blank case
  // column, as in rows that do not repeat the codes. For example, row("1001", "7", ...) starts
  // with "1001" plus four blanks, then six blanks, "7" and a blank.
  std::string text = pad(client, 8) + pad(std::string(suffix.empty() ? 0 : 7 - suffix.size(), ' ') + suffix, 8) +
                     pad(name, 23) + pad(line1, 13) + pad(city, 13) + type;
  return text;
}

// Client and alternate are wanted. The client row carries the codes and type C, the two alternate
// rows follow with blank codes, and RecordsPrinted counts each of the three rows.
TEST_F(AddressRows, TheClientRowShowsTheCodesAndTheCaseAddressesOfTheCaseDoNot) {
  want(true, false, true, false);
  EXPECT_EQ(print({adams()}), (std::vector<std::string>{
                                  row("1001", "7", "Adams", "5 Main St", "Salem", "C"),
                                  row("", "", "Alt One", "1 First St", "Chicago", "A"),
                                  row("", "", "Alt Two", "2 Second St", "Boston", "A"),
                              }));
  EXPECT_EQ(r.ctx->RecordsPrinted, 3);
}

// With no client pass, the first printed row belongs to a case address, and each case address row
// repeats the codes.
TEST_F(AddressRows, WithoutTheClientKindEveryCaseAddressRowShowsTheCodes) {
  want(false, false, true, false);
  // The home address (type Z) is passed over and the walk goes on.
  EXPECT_EQ(print({adams()}), (std::vector<std::string>{
                                  row("1001", "7", "Alt One", "1 First St", "Chicago", "A"),
                                  row("1001", "7", "Alt Two", "2 Second St", "Boston", "A"),
                              }));
}

// The passes run C, S, A, H, and each address appears once, in its own kind's pass.
TEST_F(AddressRows, EachAddressPrintsOnceWhenAlternateAndHomeAreBothWanted) {
  want(true, true, true, true);
  EXPECT_EQ(print({adams()}), (std::vector<std::string>{
                                  row("1001", "7", "Adams", "5 Main St", "Salem", "C"),
                                  row("", "", "Acme Accounts Payable", "PO Box 1", "Springfield", "S"),
                                  row("", "", "Alt One", "1 First St", "Chicago", "A"),
                                  row("", "", "Alt Two", "2 Second St", "Boston", "A"),
                                  row("", "", "Home Person", "9 Home Rd", "Denver", "H"),
                              }));
}

// Case 9 has no addresses in the file, so only its client row prints. Case 8 adds its one home
// address.
TEST_F(AddressRows, ACaseWithoutCaseAddressesPrintsOnlyItsClientRow) {
  want(true, true, true, true);
  const auto rows = print({adams("9"), adams("8")});
  EXPECT_EQ(rows, (std::vector<std::string>{
                      row("1001", "9", "Adams", "5 Main St", "Salem", "C"),
                      row("1001", "8", "Adams", "5 Main St", "Salem", "C"),
                      row("", "", "Home Eight", "8 Eight St", "Eugene", "H"),
                  }));
}

TEST_F(AddressRows, AnAddressOutsideTheAddressRangesIsPassedOver) {
  want(false, false, true, false);
  // The range is set on the city field. Of the two alternate addresses, the expected output keeps
  // only Boston and drops Chicago.
  setup::TVEXODat& field = r.run.Setup.RunFields.at(static_cast<std::size_t>(city));
  field.RangeKind = 'E';
  field.RangeWidth = 7;
  field.RangeFrom = field.RangeTo = "Chicago";
  EXPECT_EQ(print({adams()}),
            std::vector<std::string>{row("1001", "7", "Alt Two", "2 Second St", "Boston", "A")});
}

// The client and case slots are cleared, so the row holds no codes. The address must then be found
// from the current record of the case file, product file 2, positioned on key "1001" plus three
// blanks plus six blanks and "7".
TEST_F(AddressRows, ADirectlyPrintedRowFindsItsCaseThroughTheCaseFileWhenTheCodesAreNotPrinted) {
  want(false, true, false, false);
  WriteProductFile(r.folder.path(), "YCase.qf", {CaseRecord("1001", "7")});
  ASSERT_TRUE(vexo::common::OpenProductFile(r.run.Files, r.run.Layouts, r.folder.path(), 2));
  r.run.Files.Structure(2)->FindRecord(r.run.Files, "1001         7", 0);
  CaseAddressState rows;
  AddressState state;
  // The run is prepared before the cleared slot positions are copied into the context.
  r.ctx->PrepareForRun();
  r.run.Sources.LabelFieldPositions.at(1) = {};
  r.run.Sources.LabelFieldPositions.at(11) = {};
  r.ctx->LabelFields.Cells = r.run.Sources.LabelFieldPositions;
  // With only Statement wanted, pass 1 is the S pass, and it picks Acme, a case address and not
  // the client's.
  SelectAddressForPass(*r.ctx, rows, 1, state);
  EXPECT_TRUE(state.Printable);
  ASSERT_TRUE(r.ctx->CurrentAddress);
  EXPECT_EQ(setup::Trimmed(r.ctx->CurrentAddress->FullName), "Acme Accounts Payable");
  EXPECT_FALSE(r.ctx->AddressIsClient);
}

// ---- Mailing labels from the rows ----------------------------------------------------------------

TEST_F(AddressRows, LabelsOfTheClientAndOfTheCaseAddressesTwoAcross) {
  // Two labels across. The 4-wide first field indents each label, and each label column is 35
  // wide. The third label waits until PrintPendingLabels flushes it.
  want(true, false, true, false);
  r.run.Comm.MailLabels = true;
  r.run.Comm.LabelTabs = {5, 40, 0};
  r.run.Comm.LabelColumns = 2;
  r.run.Comm.LabelFormat = "%-4s%-35s%-35s";
  r.run.Comm.LabelFieldWidths = {4, 35, 35};
  InstallRecordExtras(*r.ctx);
  r.start();
  r.row(std::initializer_list<std::pair<int, std::string>>{{1, "1001"}, {2, "      7"}, {3, "Adams"},
                                                           {4, "5 Main St"}, {5, "Salem"}});
  // Three labels: the client's and two alternate addresses; the third waits
  // for the finisher.
  r.ctx->Hooks.PrintPendingLabels(*r.ctx, r.cursor);
  CloseReportFile(*r.ctx);
  std::vector<std::string> lines = r.lines();
  for (std::string& line : lines) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  const long first = LineWith(lines, "Adams");
  ASSERT_GE(first, 0) << r.text();
  auto at = [&](long i) { return lines.at(static_cast<std::size_t>(i)); };
  // 4 + 35 = 39 characters come before "Alt One", so the second label starts at column 40, the tab
  // given in LabelTabs.
  EXPECT_EQ(at(first), "    Adams                              Alt One");
  EXPECT_EQ(at(first + 1), "    5 Main St                          1 First St");
  EXPECT_EQ(at(first + 2), "    Salem                              Chicago");
  // The second row of labels starts six lines below the first.
  EXPECT_EQ(at(first + 6), "    Alt Two");
  EXPECT_EQ(at(first + 7), "    2 Second St");
  EXPECT_EQ(at(first + 8), "    Boston");
  // Two rows of six lines each end the file.
  EXPECT_EQ(static_cast<long>(lines.size()), first + 12) << r.text();  // two rows of six lines
}

// One label across. Case 9 has no addresses, so Adams gives one label. Baker's case 7 adds its two
// alternate labels after Baker's own, each six lines after the last.
TEST_F(AddressRows, LabelRowsFollowEachOtherEverySixLines) {
  want(true, false, true, false);
  r.run.Comm.MailLabels = true;
  r.run.Comm.LabelTabs = {5, 0, 0};
  r.run.Comm.LabelColumns = 1;
  r.run.Comm.LabelFormat = "%-4s%-72s";
  r.run.Comm.LabelFieldWidths = {4, 72};
  InstallRecordExtras(*r.ctx);
  r.start();
  r.row(std::initializer_list<std::pair<int, std::string>>{{1, "1001"}, {2, "      9"}, {3, "Adams"}});
  r.row(std::initializer_list<std::pair<int, std::string>>{{1, "1001"}, {2, "      7"}, {3, "Baker"}});
  r.ctx->Hooks.PrintPendingLabels(*r.ctx, r.cursor);
  CloseReportFile(*r.ctx);
  const std::vector<std::string> lines = r.lines();
  const long first = LineWith(lines, "Adams");
  ASSERT_GE(first, 0);
  EXPECT_EQ(LineWith(lines, "Baker"), first + 6) << r.text();
  EXPECT_EQ(LineWith(lines, "Alt One"), first + 12) << r.text();
  EXPECT_EQ(LineWith(lines, "Alt Two"), first + 18) << r.text();
}

}  // namespace
}  // namespace kestrun::output::testing
