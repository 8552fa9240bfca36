// Description columns of transactions reports, through the run tool and the
// real processor on a generated demo office: the description search terms
// select the same records whether a report prints directly, through the sort
// work file or as subtotals only, whatever the lines of its description and
// group columns; and the group description columns show the code table's
// texts in direct and sorted runs. Counts, totals and texts are checked
// against the product files read here with SQLite.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "kestrun/exit_codes.h"
#include "tests/kestrun/end_to_end.h"

namespace kestrun {
namespace {

using testing::DemoOffice;
using testing::Money;
using testing::PackedHex;
using testing::QueryFile;
using testing::TotalAmounts;
using testing::Trim;
using vexo::store::ReportDefinition;
using vexo::store::ReportFamily;
using vexo::store::TFld;
using vexo::store::testing::FlowField;
using vexo::store::testing::Ranged;

constexpr const char* kTerm = "discovery";

// --- The office's files, read with SQLite --------------------------------------------------------

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The description lines of each sequence, joined in key order.
std::map<std::string, std::string> Descriptions(const std::string& folder) {
  std::map<std::string, std::string> texts;
  for (const auto& r : QueryFile(folder + "/TrDesc.qf",
                                 "SELECT substr(data,5,8), substr(data,14,78) FROM records ORDER BY k1")) {
    texts[r[0]] += r[1];
  }
  return texts;
}


// The code table's group descriptions by their six-byte key ("GF01  ").
std::map<std::string, std::string> CodeTableGroups(const std::string& folder) {
  std::map<std::string, std::string> texts;
  for (const auto& r : QueryFile(folder + "/YTable.qf",
                                 "SELECT substr(data,5,6), substr(data,12,30) FROM records WHERE substr(data,5,1) = "
                                 "CAST('G' AS BLOB)")) {
    texts[r[0]] = Trim(r[1]);
  }
  return texts;
}

// The description the report shows for a group key (type letter and code):
// the entry of the key, else the office-wide "GX" entry of the code.
std::string GroupText(const std::map<std::string, std::string>& table, const std::string& key) {
  const std::string code = key.substr(1);
  for (const std::string& entry : {"G" + key + "  ", "GX" + code + "  "}) {
    if (auto it = table.find(entry); it != table.end()) return it->second;
  }
  return "";
}

// What a report of the term must print: the records whose description holds
// it, and the total of its amount column.
struct Expected {
  int Count = 0;
  std::int64_t Total = 0;
};

// Fees (type F) whose description holds the term; the "Actual $" column.
Expected ExpectedFees(const std::string& folder) {
  const auto texts = Descriptions(folder);
  const auto cases = testing::CaseKeys(folder);
  Expected e;
  for (const char* file : {"/Fee.qf", "/HFee.qf"}) {
    for (const auto& r : QueryFile(folder + file,
                                   "SELECT substr(data,5,14), substr(data,19,1), substr(data,37,1), substr(data,73,8),"
                                   " hex(substr(data,45,6)), hex(substr(data,59,6)) FROM records")) {
      if (r[1] != "F" || !cases.count(r[0])) continue;
      const std::int64_t actual = PackedHex(r[4]), billable = PackedHex(r[5]);
      // A dummy item without a billable amount is no transaction of a report;
      // an item booked to a receptor counts its billable amount.
      if (r[2] == "D" && billable == 0) continue;
      auto text = texts.find(r[3]);
      if (text == texts.end() || Lower(text->second).find(kTerm) == std::string::npos) continue;
      ++e.Count;
      e.Total += r[2] == "R" ? billable : actual;
    }
  }
  return e;
}

// Payments whose description holds the term; "Total Bill $" (negated).
Expected ExpectedPayments(const std::string& folder) {
  const auto texts = Descriptions(folder);
  const auto cases = testing::CaseKeys(folder);
  Expected e;
  for (const char* file : {"/Bill.qf", "/HBill.qf"}) {
    for (const auto& r : QueryFile(folder + file,
                                   "SELECT substr(data,5,14), substr(data,19,1), substr(data,71,8), substr(data,79,8),"
                                   " hex(substr(data,35,6)), hex(substr(data,41,6)), hex(substr(data,47,6)),"
                                   " hex(substr(data,53,6)), hex(substr(data,59,6)), hex(substr(data,65,6))"
                                   " FROM records")) {
      if (r[1] != "P" || !cases.count(r[0])) continue;
      auto text = texts.find(r[3]);
      if (text == texts.end() || Lower(text->second).find(kTerm) == std::string::npos) continue;
      std::int64_t all = 0;
      for (std::size_t k = 4; k < 10; ++k) all += PackedHex(r[k]);
      ++e.Count;
      e.Total -= Trim(r[2]).empty() ? PackedHex(r[9]) : all;
    }
  }
  return e;
}

// A copy of the demo office whose payments carry the group code 05 and a
// description: every second one a fee's description that holds the term,
// the others one that does not.
const std::string& OfficeWithDescribedPayments() {
  static const std::string folder = [] {
    const std::string copy = DemoOffice::Get().Copy("payments");
    std::string with, without;
    for (const auto& [sequence, text] : Descriptions(copy)) {
      std::string& slot = Lower(text).find(kTerm) == std::string::npos ? without : with;
      if (slot.empty()) slot = sequence;
    }
    EXPECT_FALSE(with.empty() || without.empty());
    for (const char* file : {"/Bill.qf", "/HBill.qf"}) {
      sqlite3* db = nullptr;
      EXPECT_EQ(sqlite3_open((copy + file).c_str(), &db), SQLITE_OK);
      const std::string sequence = "CASE WHEN pos % 2 = 0 THEN '" + with + "' ELSE '" + without + "' END";
      const std::string sql = "UPDATE records SET data = CAST(substr(data,1,32) || '05' || substr(data,35,44) || " +
                              sequence + " AS BLOB), k4 = CAST(" + sequence +
                              " AS BLOB) WHERE substr(data,19,1) = x'50'";
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      sqlite3_close(db);
    }
    return copy;
  }();
  return folder;
}

// --- Description terms ---------------------------------------------------------------------------------

enum class Layout {
  Direct,             // printed as read
  Sorted,             // by client with subtotals, one-line description
  SortedWrapped,      // the description over two lines
  SortedGroupWrapped, // the group description over two lines
  SubtotalOnly,       // one row per client and description
};

struct TermCase {
  const char* Name;
  bool Payments;  // else fees
  Layout How;
};

void PrintTo(const TermCase& c, std::ostream* os) { *os << c.Name; }

// Client, date, group description, transaction description (with the term)
// and the amount.
ReportDefinition TermReport(const TermCase& c) {
  const char letter = c.Payments ? 'X' : 'F';
  auto code = [&](const char* digits) { return std::string(1, letter) + digits; };
  ReportDefinition d;
  TFld& client = FlowField(d, 1, "A01", "C", 1, 7);
  if (c.How != Layout::Direct) {
    client.SortOrder = 1;
    client.SortType = c.How == Layout::SubtotalOnly ? "O" : "S";
  }
  if (c.How != Layout::SubtotalOnly) FlowField(d, 2, code("01"), "D", 2, 8);
  FlowField(d, 3, code("05"), "C", 3, 20, c.How == Layout::SortedGroupWrapped ? 2 : 1);
  Ranged(FlowField(d, 4, code("06"), "C", 4, 40, c.How == Layout::SortedWrapped ? 2 : 1), "X", kTerm, "");
  FlowField(d, 5, c.Payments ? "X28" : "F12", "N", 5, 15);
  return d;
}

class DescriptionTerms : public ::testing::TestWithParam<TermCase> {};

TEST_P(DescriptionTerms, SelectTheRecordsWhoseDescriptionHoldsThem) {
  const TermCase& c = GetParam();
  const std::string folder = c.Payments ? OfficeWithDescribedPayments() : DemoOffice::Get().Folder();
  const Expected expected = c.Payments ? ExpectedPayments(folder) : ExpectedFees(folder);
  ASSERT_GT(expected.Count, 0) << "the office has descriptions that hold the term";
  const int number = testing::AddReport(ReportFamily::Transactions, std::string(c.Name).substr(0, 14),
                                        TermReport(c), c.Payments ? 5 : 1, folder);
  const auto out = testing::RunWithTool(folder, "t", number, "text", folder + "/reports/terms.txt");
  ASSERT_EQ(out.Status, kExitOk);
  EXPECT_EQ(TotalAmounts(out.Lines), std::vector<std::string>{Money(expected.Total)});
  ASSERT_FALSE(out.Lines.empty());
  // A subtotal-only report counts the rows it printed, one per client and
  // description.
  if (c.How != Layout::SubtotalOnly) {
    EXPECT_EQ(out.Lines.back(), std::to_string(expected.Count) + " records printed.");
  }
  for (const std::string& line : out.Lines) EXPECT_EQ(line.find("Continued"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    DemoOffice, DescriptionTerms,
    ::testing::Values(TermCase{"FeesDirect", false, Layout::Direct}, TermCase{"FeesSorted", false, Layout::Sorted},
                      TermCase{"FeesSortedWrapped", false, Layout::SortedWrapped},
                      TermCase{"FeesSortedGroupWrapped", false, Layout::SortedGroupWrapped},
                      TermCase{"FeesSubtotalOnly", false, Layout::SubtotalOnly},
                      TermCase{"PaymentsDirect", true, Layout::Direct},
                      TermCase{"PaymentsSorted", true, Layout::Sorted},
                      TermCase{"PaymentsSortedWrapped", true, Layout::SortedWrapped},
                      TermCase{"PaymentsGroupWrapped", true, Layout::SortedGroupWrapped},
                      TermCase{"PaymentsSubtotalOnly", true, Layout::SubtotalOnly}),
    [](const ::testing::TestParamInfo<TermCase>& info) { return info.param.Name; });

// --- Group descriptions --------------------------------------------------------------------------------

struct GroupCase {
  const char* Name;
  int Subtype;  // 1 fees, 2 costs, 3 trust, 5 payments
  Layout How;   // Direct, Sorted (by group), SortedGroupWrapped or SubtotalOnly
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.Name; }

// Group code, direct or indirect (costs), group description and client, of
// three clients.
ReportDefinition GroupReport(const GroupCase& c) {
  const bool payments = c.Subtype == 5;
  ReportDefinition d;
  TFld& group = FlowField(d, 1, payments ? "X04" : "F04", "C", 1, 2);
  if (c.How != Layout::Direct) {
    group.SortOrder = 1;
    group.SortType = c.How == Layout::SubtotalOnly ? "O" : "S";
  }
  if (c.Subtype == 2) FlowField(d, 2, "F09", "C", 2, 1);
  FlowField(d, 3, payments ? "X05" : "F05", "C", 3, 34, c.How == Layout::SortedGroupWrapped ? 2 : 1);
  Ranged(FlowField(d, 4, "A01", "C", 4, 7), "I", "1002   ", "1004   ");
  return d;
}

class GroupDescriptions : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupDescriptions, AreTheCodeTablesTextsOfTheRecordsGroups) {
  const GroupCase& c = GetParam();
  const bool payments = c.Subtype == 5;
  const std::string folder = payments ? OfficeWithDescribedPayments() : DemoOffice::Get().Folder();
  const auto table = CodeTableGroups(folder);
  const int number = testing::AddReport(ReportFamily::Transactions, std::string(c.Name).substr(0, 14),
                                        GroupReport(c), c.Subtype, folder);
  const auto out = testing::RunWithTool(folder, "t", number, "text", folder + "/reports/groups.txt");
  ASSERT_EQ(out.Status, kExitOk);
  // A detail line: group code, the cost's D or I, the description, the client.
  const std::regex detail(R"(^(\d\d) +(?:([DI]) +)?(\S.*?) +(100[234])$)");
  int checked = 0;
  for (const std::string& line : out.Lines) {
    std::smatch m;
    const std::string text = line.substr(0, line.find_last_not_of(' ') + 1);
    if (!std::regex_match(text, m, detail)) continue;
    const char type = c.Subtype == 1 ? 'F' : c.Subtype == 3 ? 'T' : payments ? 'P' : m[2].str().front();
    const std::string expected = GroupText(table, std::string(1, type) + m[1].str());
    ASSERT_FALSE(expected.empty()) << "the code table describes " << type << m[1].str();
    EXPECT_EQ(m[3].str(), expected) << line;
    ++checked;
  }
  EXPECT_GT(checked, 0);
  const std::string count = out.Lines.empty() ? "" : out.Lines.back();
  EXPECT_EQ(count, std::to_string(checked) + " records printed.");
}

INSTANTIATE_TEST_SUITE_P(
    DemoOffice, GroupDescriptions,
    ::testing::Values(GroupCase{"FeeGroupsDirect", 1, Layout::Direct}, GroupCase{"FeeGroupsSorted", 1, Layout::Sorted},
                      GroupCase{"FeeGroupsWrapped", 1, Layout::SortedGroupWrapped},
                      GroupCase{"FeeGroupsSubtotalled", 1, Layout::SubtotalOnly},
                      GroupCase{"CostGroupsDirect", 2, Layout::Direct}, GroupCase{"CostGroupsSorted", 2, Layout::Sorted},
                      GroupCase{"CostGroupsSubtotalled", 2, Layout::SubtotalOnly},
                      GroupCase{"TrustGroupsDirect", 3, Layout::Direct},
                      GroupCase{"TrustGroupsWrapped", 3, Layout::SortedGroupWrapped},
                      GroupCase{"PaymentGroupsDirect", 5, Layout::Direct},
                      GroupCase{"PaymentGroupsSorted", 5, Layout::Sorted},
                      GroupCase{"PaymentGroupsWrapped", 5, Layout::SortedGroupWrapped},
                      GroupCase{"PaymentGroupsSubtotalled", 5, Layout::SubtotalOnly}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace kestrun
