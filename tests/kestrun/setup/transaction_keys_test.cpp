// The key choice of a transactions walk: which key path the live and history
// files are read on, the start and end keys, the ranges the key takes over,
// and the window of transaction dates, from the report's range slots.
#include "kestrun/setup/transaction_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "kestrun/setup/allocation_setup.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/setup_stages.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/setup/source_fixture.h"

namespace kestrun::setup {
namespace {

using testing::SourceOffice;

// A transactions report of `subtype` on the small office, with the history
// file beside the walked one.
class KeyOffice {
 public:
  // Copies a small office written once into this test's folder, sets the subtype, then opens the
  // history file that matches it. Subtypes up to 3 get the fee history; higher ones get the
  // billing history.
  explicit KeyOffice(int subtype) : office(ReportFamily::Transactions) {
    // Written once per test program (every write of a product file waits
    // for the disk), then copied.
    static const std::unique_ptr<SourceOffice> small = [] {
      auto made = std::make_unique<SourceOffice>(ReportFamily::Transactions);
      made->WriteSmallOffice();
      return made;
    }();
    for (const auto& entry : std::filesystem::directory_iterator(small->Folder())) {
      // Without overwrite_existing, std::filesystem::copy throws when a file of that name is
      // already in the target folder.
      std::filesystem::copy(entry.path(), office.Folder() + "/" + entry.path().filename().string(),
                            std::filesystem::copy_options::overwrite_existing);
    }
    office.state->Comm.ReportSubtype = subtype;
    if (subtype <= 3) {
      OpenHistoryFeeFile(State());
    } else {
      OpenHistoryBillingFile(State());
    }
  }
  RunState& State() { return *office.state; }
  // Fields go in at column 0, since the key tests look only at ranges and key state, not at
  // layout.
  int Field(const std::string& code) { return office.AddField(code, 0); }
  int Ranged(const std::string& code, char kind, const std::string& from, const std::string& to) {
    const int index = Field(code);
    office.Range(index, kind, from, to);
    return index;
  }
  // After preparation, ' ' means the key or date window now enforces the range and the field's own
  // record test is off.
  char KindOf(int index) { return office.Field(index).RangeKind; }
  int KeyPath(int slot) { return State().Files.BtrGetIndex(slot); }
  // This dispatches on the same subtype split the constructor uses, so the key preparation matches
  // the history file that was opened.
  void Prepare() {
    if (State().Comm.ReportSubtype <= 3) {
      PrepareFeeTransactionKeys(State());
    } else {
      PrepareBillingTransactionKeys(State());
    }
  }

  SourceOffice office;
};

struct KeyCase {
  const char* Name;
  int Subtype;
  std::function<void(KeyOffice&)> Ranges;
  int KeyPath;  // on both files of the run
  int Kind;     // FeeKeyKind (subtypes 0-3) or BillKeyKind (4-7)
  std::string StartKey;
  std::string EndKey;  // "" with no end key
};

// The key tests see the messages a preparation shows.
class KeyTest : public ::testing::Test {
 protected:
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};
};

class KeyChoice : public KeyTest, public ::testing::WithParamInterface<KeyCase> {};

// Fee subtypes are checked on slots 10 and 12, billing subtypes on 11 and 13; both files must end
// on the same key path. No message may have been shown.
TEST_P(KeyChoice, KeyPathKindAndBounds) {
  const KeyCase& c = GetParam();
  KeyOffice office(c.Subtype);
  c.Ranges(office);
  office.Prepare();
  const TransactionKeyState& t = office.State().Transactions;
  const bool fee = c.Subtype <= 3;
  EXPECT_EQ(office.KeyPath(fee ? 10 : 11), c.KeyPath);
  EXPECT_EQ(office.KeyPath(fee ? 12 : 13), c.KeyPath);
  EXPECT_EQ(fee ? t.FeeKeyKind : t.BillKeyKind, c.Kind);
  EXPECT_EQ(t.StartKey, c.StartKey);
  EXPECT_EQ(t.HasEndKey, !c.EndKey.empty());
  if (!c.EndKey.empty()) {
    EXPECT_EQ(t.EndKey, c.EndKey);
  }
  EXPECT_TRUE(ui.shown().empty()) << ui.lastText();
}

const std::string k7 = "       ";

INSTANTIATE_TEST_SUITE_P(
    Ranges, KeyChoice,
    ::testing::Values(
        KeyCase{"NoRangesReadTheWholeFileOnKeyOne", 1, [](KeyOffice& o) { o.Field("F01"); }, 1, 1, "", ""},
        KeyCase{"OneClientWithAnEmployeeUsesTheClientKey", 1,
                [](KeyOffice& o) {
                  // With a single client, the client key (kind 0, path 1) is used even with an
                  // employee range. Both keys are the client code padded to 7, then 8 blanks.
                  o.Ranged("A01", 'I', "1001", "1001");
                  o.Ranged("F20", 'I', "DA", "DZ");
                },
                1, 0, "1001   " + std::string(8, ' '), "1001   " + std::string(8, ' ')},
        KeyCase{"SeveralClientsWithAWideEmployeeBandUseTheClientKey", 1,
                [](KeyOffice& o) {
                  o.Ranged("A01", 'I', "1001", "1002");
                  o.Ranged("F20", 'I', "AAA", "ZZZ");
                },
                1, 0, "1001   " + std::string(8, ' '), "1002   " + std::string(8, ' ')},
        KeyCase{"SeveralClientsWithANarrowEmployeeBandUseTheEmployeeKey", 1,
                [](KeyOffice& o) {
                  // Several clients with the narrow employee band DA to DZ switch to the employee
                  // key on path 6. The employee is padded to 4 and followed by the widest date
                  // window, 010101 to 991231. The wide band AAA to ZZZ stays on the client key.
                  o.Ranged("A01", 'I', "1001", "1002");
                  o.Ranged("F20", 'I', "DA", "DZ");
                },
                6, 3, "DA  010101", "DZ  991231"},
        KeyCase{"EmployeeKeyTakesTheDateWindow", 1,
                [](KeyOffice& o) {
                  o.Ranged("F20", 'I', "JRS", "JRS");
                  o.Ranged("F01", 'I', "440101", "441231");
                },
                6, 3, "JRS 440101", "JRS 441231"},
        KeyCase{"ClientAndCaseRunFromFirstToLastCase", 2,
                [](KeyOffice& o) {
                  // The case keys end in the subtype's transaction letter: C for subtype 2, F for
                  // 1, T for 3. The end key then carries the window's last date.
                  o.Ranged("A01", 'I', "1001", "1002");
                  o.Ranged("B01", 'I', "      7", "      8");
                },
                1, 1, "1001         7C", "1002         8C991231"},
        KeyCase{"CaseRangeTrimmedAndRightAlignedAtBothEnds", 1,
                [](KeyOffice& o) { o.Ranged("B01", 'I', "7", "8"); }, 2, 2, "      7F", "      8F991231"},
        KeyCase{"CaseKeyWithADateWindow", 3,
                [](KeyOffice& o) {
                  // Start and end keys both take the window's dates.
                  o.Ranged("B01", 'I', "      7", "      8");
                  o.Ranged("F01", 'I', "440101", "440630");
                },
                2, 2, "      7T440101", "      8T440630"},
        KeyCase{"AHundredInvoicesUseTheInvoiceKey", 1, [](KeyOffice& o) { o.Ranged("F07", 'I', "1000", "1100"); }, 4,
                4, "    1000", "    1100"},
        KeyCase{"AHundredAndOneInvoicesDoNot", 1, [](KeyOffice& o) { o.Ranged("F07", 'I', "1000", "1101"); }, 1, 1, "",
                ""},
        KeyCase{"ClientsUpToACodeExcludedStartAfterThem", 1, [](KeyOffice& o) { o.Ranged("A01", 'E', "", "1001"); },
                1, 1, "1001   ZZZZZZZZ", ""},
        KeyCase{"ExclusionUpToADateEndsTheKeyAtTheWindow", 2,
                [](KeyOffice& o) {
                  // Excluding dates up to 100131 moves the start to 100132, the bound plus one as
                  // a whole number. Invoices 1000 to 1100 are 101 values and use invoice key path
                  // 4; one more falls back to reading the whole file.
                  o.Ranged("A01", 'I', "1001", "1002");
                  o.Ranged("B01", 'I', "      7", "      8");
                  o.Ranged("F01", 'E', "010101", "100131");
                },
                1, 1, "1001         7C100132", "1002         8C991231"},
        KeyCase{"BillingClientKey", 5, [](KeyOffice& o) { o.Ranged("A01", 'I', "1001", "1001"); }, 1, 0,
                "1001   " + std::string(8, ' '), "1001   " + std::string(8, ' ')},
        KeyCase{"BillingInvoiceKeyIsKeyThree", 6, [](KeyOffice& o) { o.Ranged("X07", 'I', "10001", "10050"); }, 3, 3,
                "   10001", "   10050"},
        KeyCase{"BillingDateWindowReadsTheWholeFile", 4, [](KeyOffice& o) { o.Ranged("X01", 'I', "440101", "441231"); }, 1,
                1, "", ""}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.Name; });

class KeyPreparation : public KeyTest {};

// The client range and the date window are taken over (' '). The group range F04 is no key part
// and stays 'I'. DateSlot 3 is the date range's place among the ranged fields, counted from 1.
TEST_F(KeyPreparation, RangesTheKeyEnforcesAreSwitchedOff) {
  KeyOffice office(1);
  const int client = office.Ranged("A01", 'I', "1001", "1002");
  const int cases = office.Ranged("B01", 'I', "      7", "      7");
  const int date = office.Ranged("F01", 'I', "440101", "441231");
  const int group = office.Ranged("F04", 'I', "01", "02");
  office.Prepare();
  EXPECT_EQ(office.KindOf(client), ' ');
  // Clients between the first and the last have cases outside the case
  // range: it stays in force.
  EXPECT_EQ(office.KindOf(cases), 'I');
  // The date window is the skip-ahead's.
  EXPECT_EQ(office.KindOf(date), ' ');
  EXPECT_EQ(office.KindOf(group), 'I');
  EXPECT_EQ(office.State().Transactions.DateSlot, 3);
}

// DateSlot is -1 when the range gives no single window.
struct WindowCase {
  const char* Name;
  char Kind;
  std::string From, To;
  int DateSlot;  // with the range in slot 1
  std::string PeriodFrom, PeriodTo;
};

class DateWindow : public KeyTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(DateWindow, FromTheTransactionDateRange) {
  const WindowCase& c = GetParam();
  KeyOffice office(1);
  const int date = office.Ranged("F01", c.Kind, c.From, c.To);
  office.Prepare();
  const TransactionKeyState& t = office.State().Transactions;
  EXPECT_EQ(t.DateSlot, c.DateSlot);
  EXPECT_EQ(t.PeriodFrom, c.PeriodFrom);
  EXPECT_EQ(t.PeriodTo, c.PeriodTo);
  // Every form is kept by the walk, none by the field's own test.
  EXPECT_EQ(office.KindOf(date), ' ');
}

// Excluding 010101 to 100131 leaves 100132 to 991231. Excluding 100201 to 991231 leaves 010101 to
// 100200, each bound moved by one as a number. A middle exclusion cannot be one window, so the
// full range is kept and DateSlot is -1.
INSTANTIATE_TEST_SUITE_P(
    Forms, DateWindow,
    ::testing::Values(WindowCase{"Include", 'I', "440101", "441231", 1, "440101", "441231"},
                      WindowCase{"ExclusionUpToADate", 'E', "010101", "100131", 1, "100132", "991231"},
                      WindowCase{"ExclusionFromADateOn", 'E', "100201", "991231", 1, "010101", "100200"},
                      WindowCase{"ExclusionInTheMiddle", 'E', "100101", "100131", -1, "010101", "991231"}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.Name; });

// A multiple-value range on A01 rules out both the employee key and a key over the client list.
// The whole file is read on path 1 with no start or end key.
TEST_F(KeyPreparation, AMultipleValueReportNeverReadsByEmployeeNorByItsList) {
  KeyOffice office(1);
  const int employee = office.Ranged("F20", 'I', "DA", "DZ");
  const int clients = office.Field("A01");
  office.office.MultipleRange(clients, 'I', {{"1001   ", "1001   "}, {"1003   ", "1003   "}});
  office.Prepare();
  const TransactionKeyState& t = office.State().Transactions;
  EXPECT_EQ(office.KeyPath(10), 1);
  EXPECT_EQ(t.FeeKeyKind, kFeeKeyClientCase);
  EXPECT_TRUE(t.StartKey.empty());
  EXPECT_FALSE(t.HasEndKey);
  // Both lists are tested record by record.
  EXPECT_EQ(office.KindOf(employee), 'I');
  EXPECT_EQ(office.KindOf(clients), 'I');
}

// F21 is a name range, not F20. Ranging it leaves the client-case kind and path 1, and the range
// stays tested per record.
TEST_F(KeyPreparation, AnEmployeeNameRangeIsNoEmployeeKey) {
  KeyOffice office(1);
  const int name = office.Ranged("F21", 'I', "Smith", "Smith");
  office.Prepare();
  EXPECT_EQ(office.KeyPath(10), 1);
  EXPECT_EQ(office.State().Transactions.FeeKeyKind, kFeeKeyClientCase);
  EXPECT_EQ(office.KindOf(name), 'I');
}

// On billing subtype 5, a case range sets both kinds to kFeeKeyCase. The start key is the case
// padded to 7 followed by P, the subtype-5 letter.
TEST_F(KeyPreparation, ACaseKeyOfABillingReportSetsBothKinds) {
  KeyOffice office(5);
  office.Ranged("B01", 'I', "      7", "      7");
  office.Prepare();
  EXPECT_EQ(office.State().Transactions.FeeKeyKind, kFeeKeyCase);
  EXPECT_EQ(office.State().Transactions.BillKeyKind, kFeeKeyCase);
  EXPECT_EQ(office.State().Transactions.StartKey, "      7P");
}

// Range bounds are converted as whole numbers, so "A100" and "10JAN1" fail. Each failure shows one
// error that starts with the fixed prefix (checked by rfind at 0) and names the bad value, and
// preparation then throws AlreadyReported.
TEST_F(KeyPreparation, ABoundThatIsNoNumberIsShownAndEndsTheSetUp) {
  for (const auto& [code, from, to] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"F07", "A100", "A200"}, {"F01", "010101", "10JAN1"}}) {
    KeyOffice office(1);
    office.Ranged(code, code == "F01" ? 'E' : 'I', from, to);
    EXPECT_THROW(office.Prepare(), AlreadyReported) << code;
    ASSERT_EQ(ui.shown().size(), 1u) << code;
    EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Error);
    const std::string& text = ui.shown()[0].text;
    EXPECT_EQ(text.rfind("The following error was encountered when attempting to prepare the transaction file for "
                         "access:\r\r",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("is not a whole number."), std::string::npos) << text;
    EXPECT_NE(text.find("\r\rPlease contact WFD, Inc. for assistance."), std::string::npos) << text;
    ui.clear();
  }
}

// Each subtype 0 to 7 has one letter, the one that ends the case keys above; subtype 8 throws
// std::out_of_range.
TEST(TransactionTypeLetter, OfEachSubtype) {
  EXPECT_EQ(std::string({TransactionTypeLetter(0), TransactionTypeLetter(1), TransactionTypeLetter(2),
                         TransactionTypeLetter(3), TransactionTypeLetter(4), TransactionTypeLetter(5),
                         TransactionTypeLetter(6), TransactionTypeLetter(7)}),
            "CFCTBPAR");
  EXPECT_THROW(TransactionTypeLetter(8), std::out_of_range);
}

}  // namespace
}  // namespace kestrun::setup
