/*
 * Generates one small office with seed 42 into a temporary folder per test suite, then reads its
 * product files back and checks what the programs will rely on. ReadAll walks a file on key 0 and
 * returns its raw records, and At, Trim and Packed cut fields out of them by 1-based byte
 * position, as the layouts give them. The References fixture indexes clients, cases, employees,
 * code table entries, rate tables and statement formats before each test, and its checks follow
 * each field that names another record to one of those indexes. The remaining tests rerun the
 * generator to show the seed decides the records, open the files the way the product does, and
 * read the registry, ini and report files written beside them.
 */
#include "tools/demo-office/demo_office.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "common/btr_file_table.h"
#include "common/constants.h"
#include "common/field_info.h"
#include "common/file_date.h"
#include "common/product_structures.h"
#include "platform/inifile/ini_file.h"
#include "platform/recordengine/btrieve_call.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tests/platform/temp_folder.h"
#include "tools/demo-office/product_files.h"
#include "vexos/store/report_family.h"
#include "vexos/store/user_rights.h"

namespace demo_office {
namespace {

using testing_support::TempFolder;
using vexo::common::BtrFileTable;

// Every record of a product file in the order of its autoincrement key.
std::vector<std::string> ReadAll(const std::string& folder, const std::string& name) {
  // Handle 1 is used for every file in turn; index 0 is selected before the first read so records
  // come back in the order of the autoincrement key.
  BtrFileTable files;
  files.BtrOpenFile(1, folder + "/" + name, 0);
  files.BtrSetIndex(1, 0);
  std::vector<std::string> records;
  // The buffer is sized from the file's format, so every pushed record has that length; an empty
  // file sets eof on the first read and yields no records.
  std::string buffer(static_cast<std::size_t>(DemoProductFile(name).Format->RecordLength), '\0');
  bool eof = false;
  files.BtrGetFirst(1, buffer, eof, false);
  while (!eof) {
    records.push_back(buffer);
    files.BtrGetNext(1, buffer, eof, false);
  }
  files.BtrCloseFile(1);
  return records;
}

// Bytes `position` (from 1) to position + width - 1 of a record.
std::string At(const std::string& record, int position, int width) {
  // Position counts from 1, as in the layouts: At(r, 5, 7) returns r[4] through r[10]. A position
  // past the end of the record makes substr throw std::out_of_range.
  return record.substr(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(width));
}

// Strips spaces only, from both ends: "  AB  " gives first = 2, last = 3 and substr(2, 2) = "AB";
// an empty or all-space text gives an empty string.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Builds a throwaway packed-decimal field of the given width, loads the raw bytes into it and
// reads them back as a 64-bit integer, so sums of amounts can be compared exactly.
std::int64_t Packed(const std::string& record, int position, int width) {
  vexo::common::TPacDecFieldInfo field(0);
  field.Name = "Amount";
  field.SetSize(width);
  field.SetRawValue(At(record, position, width));
  return field.GetAsInt64();
}

// One generated office per test program: the checks below read it.
class DemoOffice : public ::testing::Test {
 protected:
  // Called before the first test of each suite built on this fixture, References included, so each
  // suite gets its own office; the tests only read it, and TearDownTestSuite frees both objects.
  static void SetUpTestSuite() {
    folder = new TempFolder();
    summary = new Summary(GenerateDemoOffice({folder->path(), 42, OfficeSize::Small, VEXO_BIN_DIR}));
  }
  static void TearDownTestSuite() {
    delete summary;
    delete folder;
  }
  static std::vector<std::string> Records(const std::string& name) { return ReadAll(folder->path(), name); }

  static TempFolder* folder;
  static Summary* summary;
};
TempFolder* DemoOffice::folder = nullptr;
Summary* DemoOffice::summary = nullptr;

// Seed 42 again must reproduce every file record for record, while seed 43 needs to change only
// some file, so a file that does not depend on the seed still passes.
TEST_F(DemoOffice, SameSeedAndSizeGiveTheSameRecords) {
  TempFolder again;
  GenerateDemoOffice({again.path(), 42, OfficeSize::Small, VEXO_BIN_DIR, /*SyncWrites=*/false});
  TempFolder other;
  GenerateDemoOffice({other.path(), 43, OfficeSize::Small, VEXO_BIN_DIR, /*SyncWrites=*/false});
  bool anyDifferent = false;
  for (const auto& def : DemoProductFiles()) {
    const auto first = Records(def.FileName);
    EXPECT_EQ(first, ReadAll(again.path(), def.FileName)) << def.FileName;
    if (first != ReadAll(other.path(), def.FileName)) anyDifferent = true;
  }
  EXPECT_TRUE(anyDifferent);
}

TEST_F(DemoOffice, EveryFileIsWrittenWithRecords) {
  for (const auto& def : DemoProductFiles()) {
    // The summary's count must be positive and match the records actually read back, so the
    // generator's report cannot drift from its files.
    EXPECT_GT(summary->Records[def.FileName], 0) << def.FileName;
    EXPECT_EQ(static_cast<long>(Records(def.FileName).size()), summary->Records[def.FileName]) << def.FileName;
  }
  // Floors for the small size: at least 1500 fee items across the current and history files, and
  // at least 30 cases.
  EXPECT_GE(summary->Records["Fee.qf"] + summary->Records["HFee.qf"], 1500);
  EXPECT_GE(summary->Records["YCase.qf"], 30);
}

TEST_F(DemoOffice, ProductFilesOpenWithTheirLayoutsAndKeys) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi guard(ui);
  BtrFileTable files;
  vexo::common::ProductLayouts layouts;
  // Each product file code up to the transaction description file is opened through the product's
  // own opening call; the scripted UI catches any message, and its last text explains a failure.
  for (int code = vexo::common::kFirstProductFileCode; code <= vexo::common::kProductTransactionDescription; ++code) {
    if (code == vexo::common::kProductBillingHistory) continue;
    ASSERT_TRUE(vexo::common::OpenProductFile(files, layouts, folder->path(), code)) << code << " " << ui.lastText();
    auto structure = files.Structure(code);
    ASSERT_NE(structure, nullptr) << code;
    structure->GetFirst(files);
    EXPECT_FALSE(structure->GetEof()) << code;
  }
  // The fee history file reads with the fee layout.
  EXPECT_EQ(layouts.Field(vexo::common::kKindFeeHistory, "TrType")->GetRawValue().size(), 1u);
  // Every key the files are given can be selected.
  for (const auto& def : DemoProductFiles()) {
    files.BtrOpenFile(200, folder->path() + "/" + def.FileName, 0);
    // The file has Keys.size() + 1 keys (key 0 plus the listed ones, as the next test checks), so
    // the loop runs up to Keys.size() inclusive.
    for (int key = 0; key <= static_cast<int>(def.Keys.size()); ++key) files.BtrSetIndex(200, key);
    files.BtrCloseFile(200);
  }
  // Opening and keying every file must not have shown a single message.
  EXPECT_TRUE(ui.shown().empty());
}

// Each file has its format's record length and the keys chosen for it, and
// every record read through its format holds file dates and packed numbers
// that the programs can read (a blank date is an empty date).
TEST_F(DemoOffice, RecordsReadBackThroughTheirFormats) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi guard(ui);
  const vexo::common::FormatSettings settings;
  for (const auto& def : DemoProductFiles()) {
    SCOPED_TRACE(def.FileName);
    platform::recordengine::BtrieveCall call;
    ASSERT_EQ(call.open(folder->path() + "/" + def.FileName), 0);
    // The record length and key count reported by the record engine must match the format; when
    // the format's file kind fixes a record length, it must match that too.
    EXPECT_EQ(call.recordLength(), def.Format->RecordLength);
    EXPECT_EQ(call.numberOfKeys(), static_cast<int>(def.Keys.size()) + 1);
    if (def.Format->KindIndex >= 0) {
      const int fixed = vexo::common::FileKindAt(def.Format->KindIndex).FixedRecordLength;
      if (fixed > 0) {
        EXPECT_EQ(call.recordLength(), fixed);
      }
    }
    call.close();
    for (const auto& r : Records(def.FileName)) {
      for (const auto& f : def.Format->Fields) {
        const std::string bytes = At(r, f.Position, f.Width);
        if (f.Class == vexo::common::FieldClass::Date && Trim(bytes) != "") {
          // A date converting to kFallbackDate passes only when its stored bytes are exactly
          // kFallbackFileDate, so an unreadable date fails.
          const auto date = vexo::common::FileDateToDate(bytes, true, settings);
          EXPECT_TRUE(bytes == vexo::common::kFallbackFileDate || date != vexo::common::kFallbackDate)
              << f.Name << " " << bytes;
        } else if (f.Class == vexo::common::FieldClass::Packed) {
          EXPECT_NO_THROW(Packed(r, f.Position, f.Width)) << f.Name;
        }
      }
    }
  }
  EXPECT_TRUE(ui.shown().empty());
}

class References : public DemoOffice {
 protected:
  // Runs before each test and reads the shared office: cases are keyed by their 14 untrimmed bytes
  // at 5, code table entries by their 6 untrimmed bytes at 5, rate tables only from group rate
  // records with "G" at byte 7.
  void SetUp() override {
    for (const auto& r : Records("YClient.qf")) clients.insert(Trim(At(r, 5, 7)));
    for (const auto& r : Records("YCase.qf")) cases[At(r, 5, 14)] = r;
    for (const auto& r : Records("YEmpl.qf")) employees[Trim(At(r, 5, 4))] = r;
    for (const auto& r : Records("YTable.qf")) codes.insert(At(r, 5, 6));
    for (const auto& r : Records("YGrate.qf"))
      if (At(r, 7, 1) == "G") rateTables.insert(Trim(At(r, 5, 2)));
    for (const auto& r : Records("TSC.qc")) formats.insert(Trim(At(r, 5, 3)));
  }
  bool Code(char type, const std::string& code) const {
    // Rebuilds a code table key: type letter, a space, the code padded or cut to 4 bytes;
    // Code('O', "NY") looks up "O NY  ".
    return codes.count(std::string(1, type) + " " + (code + "    ").substr(0, 4)) > 0;
  }
  std::set<std::string> clients;
  std::map<std::string, std::string> cases;
  std::map<std::string, std::string> employees;
  std::set<std::string> codes;
  std::set<std::string> rateTables;  // the group rate file's rate table codes
  std::set<std::string> formats;     // the statement formats
};

TEST_F(References, ClientsAndCasesResolve) {
  for (const auto& r : Records("YClient.qf")) {
    EXPECT_TRUE(Code('O', Trim(At(r, 368, 2)))) << At(r, 368, 2);
    EXPECT_TRUE(Code('L', Trim(At(r, 374, 2))));
    if (Trim(At(r, 376, 2)) != "") {
      EXPECT_TRUE(Code('L', Trim(At(r, 376, 2))));
    }
    EXPECT_TRUE(employees.count(Trim(At(r, 370, 4)))) << At(r, 370, 4);
    const std::string rateTable = Trim(At(r, 378, 2));
    EXPECT_TRUE(rateTable.empty() || rateTables.count(rateTable)) << rateTable;
    const std::string format = Trim(At(r, 382, 3));
    EXPECT_TRUE(format.empty() || formats.count(format)) << format;
  }
  std::map<std::string, int> casesOfClient;
  for (const auto& [key, r] : cases) {
    // The first 7 bytes of a case key are its client's code.
    EXPECT_TRUE(clients.count(Trim(At(r, 5, 7)))) << key;
    ++casesOfClient[Trim(At(r, 5, 7))];
    for (int p : {92, 96, 100}) {
      const std::string atty = Trim(At(r, p, 4));
      // The attorney at 92 is always required; those at 96 and 100 are checked only when filled.
      if (p == 92 || !atty.empty()) {
        EXPECT_TRUE(employees.count(atty)) << key << " " << atty;
      }
    }
    EXPECT_TRUE(Code('D', Trim(At(r, 104, 2))));
    EXPECT_TRUE(Code('A', Trim(At(r, 106, 2))));
    for (int p : {108, 110}) {
      if (Trim(At(r, p, 2)) != "") {
        EXPECT_TRUE(Code('A', Trim(At(r, p, 2)))) << key;
      }
    }
    const std::string rateTable = Trim(At(r, 120, 2));
    EXPECT_TRUE(rateTable.empty() || rateTables.count(rateTable)) << key << " " << rateTable;
    if (Trim(At(r, 114, 2)) != "") {
      EXPECT_TRUE(Code('S', Trim(At(r, 114, 2))));
    }
  }
  // At least one client must have more than one case.
  int withSeveral = 0;
  for (const auto& [client, count] : casesOfClient) withSeveral += count > 1;
  EXPECT_GT(withSeveral, 0);
  for (const auto& [code, e] : employees) {
    EXPECT_TRUE(Code('D', Trim(At(e, 47, 2))));
    EXPECT_TRUE(Code('M', Trim(At(e, 49, 2))));
  }
}

TEST_F(References, CaseFilesBelongToCases) {
  for (const auto& r : Records("Cdesc.qf")) EXPECT_TRUE(cases.count(At(r, 5, 14))) << At(r, 5, 14);
  for (const auto& r : Records("CaseAddr.qf")) {
    EXPECT_TRUE(cases.count(At(r, 5, 14)));
    // A case address's type byte must be S, X or Z.
    EXPECT_NE(std::string("SXZ").find(At(r, 19, 1)), std::string::npos);
  }
  for (const auto& r : Records("FSplit.qf")) {
    ASSERT_TRUE(cases.count(At(r, 19, 14)));
    // Every split fee record must belong to a case marked "R" at byte 119.
    EXPECT_EQ(At(cases[At(r, 19, 14)], 119, 1), "R");
  }
  std::set<std::string> suffixes;
  // Bytes 12 to 18 of a case key are the case's own code, which notes must name, left-aligned.
  for (const auto& [key, r] : cases) suffixes.insert(Trim(At(r, 12, 7)));
  for (const auto& r : Records("Note.qf")) {
    EXPECT_TRUE(clients.count(Trim(At(r, 5, 7))));
    const std::string caseCode = At(r, 12, 7);
    if (Trim(caseCode) != "") {
      EXPECT_EQ(caseCode[0], Trim(caseCode)[0]) << "case code left-aligned";
      EXPECT_TRUE(suffixes.count(Trim(caseCode)));
    }
  }
  for (const auto& r : Records("MultCCA.QF")) {
    EXPECT_TRUE(clients.count(Trim(At(r, 5, 7))));
    std::int64_t total = 0;
    for (int i = 1; i <= 10; ++i) {
      // Up to ten 9-byte slots from byte 12: attorney at 9i+3, share at 9i+7; the first blank
      // attorney ends the list.
      const std::string atty = Trim(At(r, 9 * i + 3, 4));
      if (atty.empty()) break;
      EXPECT_TRUE(employees.count(atty));
      // The share's '.' is removed before parsing, so "60.00" and "40.00" count 6000 and 4000, and
      // the shares must total 10000.
      total += std::stoll(Trim(At(r, 9 * i + 7, 5)).erase(Trim(At(r, 9 * i + 7, 5)).find('.'), 1));
    }
    EXPECT_EQ(total, 10000);
  }
  for (const auto& [key, r] : cases) {
    const std::string format = Trim(At(r, 39, 3));
    // A blank format on a case stands for "###", which must exist as a statement format.
    EXPECT_TRUE(formats.count(format.empty() ? "###" : format)) << format;
  }
}

TEST_F(References, TransactionsBillingsAndHistoryAgree) {
  std::set<std::string> sequences;
  for (const auto& r : Records("TrDesc.qf")) sequences.insert(At(r, 5, 8));
  // Invoice -> sums of the billed items, by component.
  std::map<std::string, std::array<std::int64_t, 3>> billed;
  std::map<std::string, bool> itemsInHistory;
  for (const char* file : {"Fee.qf", "HFee.qf"}) {
    for (const auto& r : Records(file)) {
      EXPECT_TRUE(cases.count(At(r, 5, 14)));
      EXPECT_TRUE(employees.count(Trim(At(r, 27, 4))));
      EXPECT_TRUE(employees.count(Trim(At(r, 51, 4))));
      // Each fee item's 8-byte sequence at 73 must be one of the transaction description records.
      EXPECT_TRUE(sequences.count(At(r, 73, 8))) << At(r, 73, 8);
      const std::string type = At(r, 19, 1);
      EXPECT_NE(std::string("FCT").find(type), std::string::npos);
      const std::string sub = At(r, 26, 1);
      // Fee and time items use their own type as group type; cost items use their subtype at byte
      // 26.
      const std::string groupType = type == "F" ? "F" : type == "T" ? "T" : sub;
      EXPECT_TRUE(codes.count("G" + groupType + At(r, 38, 2) + "  ")) << groupType << At(r, 38, 2);
      const std::string invoice = At(r, 65, 8);
      // Items with a blank invoice are unbilled and take no part in the billing checks.
      if (Trim(invoice).empty()) continue;
      EXPECT_EQ(invoice[0], ' ') << "invoice right-aligned";
      auto& sums = billed[invoice];
      // Component 0 sums fee items, 1 cost items with subtype "D", 2 every other cost item; the
      // amount is the packed field at 59.
      sums[type == "F" ? 0 : sub == "D" ? 1 : 2] += Packed(r, 59, 6);
      // Fee.qf is read wholly before HFee.qf, so the flag ends true when any of the invoice's
      // items lies in history.
      itemsInHistory[invoice] = std::string(file) == "HFee.qf";
    }
  }
  ASSERT_FALSE(billed.empty());
  std::map<std::string, std::string> bills;  // invoice -> file of its billing record
  std::map<std::string, std::int64_t> balance;
  std::map<std::string, std::set<std::string>> invoiceFiles;  // invoice -> the billing files of its records
  std::set<char> types;
  for (const char* file : {"Bill.qf", "HBill.qf"}) {
    for (const auto& r : Records(file)) {
      EXPECT_TRUE(cases.count(At(r, 5, 14)));
      types.insert(At(r, 19, 1)[0]);
      const std::string invoice = At(r, 71, 8);
      std::int64_t sum = 0;
      // Six packed parts of 6 bytes each, from 35 through 65; the billing record's first three
      // must equal the three component sums.
      for (int c = 0; c < 6; ++c) sum += Packed(r, 35 + 6 * c, 6);
      if (At(r, 19, 1) == "B") {
        EXPECT_EQ(bills.count(invoice), 0u) << "one billing record per invoice";
        bills[invoice] = file;
        ASSERT_TRUE(billed.count(invoice)) << invoice;
        EXPECT_EQ(Packed(r, 35, 6), billed[invoice][0]) << invoice;
        EXPECT_EQ(Packed(r, 41, 6), billed[invoice][1]) << invoice;
        EXPECT_EQ(Packed(r, 47, 6), billed[invoice][2]) << invoice;
        EXPECT_EQ(std::string(file) == "HBill.qf", itemsInHistory[invoice]) << invoice;
        EXPECT_EQ(At(r, 32, 1), itemsInHistory[invoice] ? "H" : " ");
      } else {
        EXPECT_LE(sum, 0) << "payments, adjustments and transfers reduce what is owed";
      }
      // Part 5 (byte 65) was added to the sum above; for a transfer it is taken back out so only
      // the invoice parts move the balance.
      if (At(r, 19, 1) == "R") sum -= Packed(r, 65, 6);  // the transfer's retainer part
      // Records without an invoice, such as unapplied payments, are left out of the balances.
      if (!Trim(invoice).empty()) {
        balance[invoice] += sum;
        invoiceFiles[invoice].insert(file);
      }
    }
  }
  // An invoice moves to history with all of its transactions, once it is
  // settled: the sums of an invoice, which read one file, are whole.
  for (const auto& [invoice, files] : invoiceFiles) {
    EXPECT_EQ(files.size(), 1u) << invoice << " lies in both billing files";
    if (files.count("HBill.qf")) {
      EXPECT_EQ(balance[invoice], 0) << invoice << " is owed but in history";
    }
  }
  // At least one invoice must have been billed into history, and all four record types must occur.
  EXPECT_TRUE(std::any_of(bills.begin(), bills.end(), [](const auto& bill) { return bill.second == "HBill.qf"; }));
  EXPECT_EQ(types, (std::set<char>{'A', 'B', 'P', 'R'}));
  for (const auto& [invoice, sums] : billed) EXPECT_TRUE(bills.count(invoice)) << invoice;
  // Every balance needs its billing record and may never go below zero, so no invoice is overpaid.
  for (const auto& [invoice, owed] : balance) {
    EXPECT_TRUE(bills.count(invoice)) << invoice;
    EXPECT_GE(owed, 0) << invoice;
  }
}

// A payment that no invoice has claimed yet keeps its amount where the
// product keeps unapplied cash, its retainer part (the invoice parts stay
// 0): the amount the reports print for it, as unapplied and in its total.
TEST_F(References, UnappliedPaymentsKeepTheirAmountAsRetainer) {
  int unapplied = 0;
  for (const char* file : {"Bill.qf", "HBill.qf"}) {
    for (const auto& r : Records(file)) {
      // Only payments whose invoice field at 71 is blank are checked here.
      if (At(r, 19, 1) != "P" || !Trim(At(r, 71, 8)).empty()) continue;
      ++unapplied;
      for (int part = 0; part < 5; ++part) EXPECT_EQ(Packed(r, 35 + 6 * part, 6), 0) << "invoice part " << part;
      EXPECT_LT(Packed(r, 65, 6), 0) << "the payment's amount";
    }
  }
  EXPECT_GT(unapplied, 0) << "the office has a payment that no invoice claims";
}

TEST_F(References, DocketEntriesJoinTheirAttendees) {
  std::map<std::string, int> records;
  std::map<std::string, std::string> counts;
  std::set<std::string> attendees;
  int joined = 0;
  for (const auto& r : Records("Cal.qf")) {
    EXPECT_TRUE(cases.count(At(r, 5, 14))) << At(r, 5, 14);
    EXPECT_TRUE(employees.count(Trim(At(r, 19, 4))));
    EXPECT_TRUE(Code('I', Trim(At(r, 46, 2))));
    if (Trim(At(r, 48, 2)) != "") {
      EXPECT_TRUE(Code('I', Trim(At(r, 48, 2))));
    }
    EXPECT_TRUE(Code('P', Trim(At(r, 50, 2))));
    const std::string prefix = At(r, 33, 8);
    ++records[prefix];
    counts[prefix] = Trim(At(r, 41, 5));
    // An employee may appear only once among the records sharing one join prefix.
    EXPECT_TRUE(attendees.insert(prefix + At(r, 19, 4)).second) << "an attendee once per join";
  }
  for (const auto& [prefix, n] : records) {
    // Each join's count field must equal the number of records sharing its prefix: a prefix on
    // three records needs "3".
    EXPECT_EQ(std::to_string(n), counts[prefix]) << prefix;
    joined += n > 1;
  }
  // At least one entry must have been joined to more than one attendee.
  EXPECT_GT(joined, 0);
}

TEST_F(References, RatesAndNarrativesResolve) {
  for (const auto& r : Records("Yemrt.qf")) {
    EXPECT_TRUE(employees.count(Trim(At(r, 5, 4))));
    EXPECT_GT(Packed(r, 11, 5), 0);
  }
  for (const auto& r : Records("YGrate.qf")) {
    // The kind byte chooses what the code at 8 names: E an employee, D a D code, anything else an
    // M code.
    const char kind = At(r, 12, 1)[0];
    const std::string code = Trim(At(r, 8, 4));
    if (kind == 'E') {
      EXPECT_TRUE(employees.count(code));
    } else {
      EXPECT_TRUE(Code(kind == 'D' ? 'D' : 'M', code)) << kind << code;
    }
  }
  int narratives = 0;
  for (const auto& code : codes) narratives += code[0] == 'N';
  EXPECT_GT(narratives, 0);
}

TEST_F(DemoOffice, RegistryAndIniPointTheProgramsAtTheFolder) {
  platform::registry::Registry registry(summary->RegistryFile);
  // The data alias must name the folder as an absolute, normalized path, so the programs find it
  // from any working folder.
  const std::string absolute = std::filesystem::absolute(folder->path()).lexically_normal().string();
  EXPECT_EQ(registry.readString(vexo::common::kDataAliasKey, "PhysicalName"), absolute);
  EXPECT_EQ(registry.readString(vexo::common::kHostKey, "VEXOFont"), "Courier");
  EXPECT_TRUE(registry.readString(vexo::common::kHostKey, "VEXO_Email").has_value());
  const auto value = [&](const char* name) { return std::stod(*registry.readString(vexo::common::kHostKey, name)); };
  // ArgRep1 + ArgRep2 + ArgInitN must equal ArgRepX, and the decoded rights must grant all 36
  // rights.
  EXPECT_EQ(value("ArgRep1") + value("ArgRep2") + value("ArgInitN"), value("ArgRepX"));
  const auto rights = vexo::store::DecodeAccessRights(value("ArgRep1"), value("ArgRep2"));
  EXPECT_EQ(rights.text(), std::string(36, 'Y'));
  platform::inifile::IniFile ini(summary->IniFile);
  EXPECT_EQ(ini.readString("Setup", "WSID"), kDemoWorkstationId);
}

TEST_F(DemoOffice, SampleReportsOfEveryFamilyForTheWorkstation) {
  EXPECT_TRUE(summary->SampleReportsWritten);
  for (auto family : vexo::store::kAllFamilies) {
    // Each report family needs its report set file named for the demo workstation.
    const std::string file = folder->path() + "/" + vexo::store::ReportSetFileName(family, kDemoWorkstationId);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
  }
}

TEST(DemoOfficeOptions, Sizes) {
  EXPECT_EQ(ParseOfficeSize("small"), OfficeSize::Small);
  EXPECT_EQ(ParseOfficeSize("large"), OfficeSize::Large);
  EXPECT_EQ(ParseOfficeSize("huge"), std::nullopt);
  // An unknown size name parses to no value, and an empty output folder makes the generator throw.
  EXPECT_THROW(GenerateDemoOffice({"", 1, OfficeSize::Small, VEXO_BIN_DIR}), std::runtime_error);
}

}  // namespace
}  // namespace demo_office
