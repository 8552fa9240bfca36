// Cases reports from the first case to the delivered output, through the real
// processor started without a display on a generated demo office: printed
// directly and through the sort work file, with subtotals, subtotal-only
// rows and a second pass sorted on totals, to a text file and to PDF. Every
// amount and count the reports print is checked against the sums of the
// selected case records, read here straight from the product files with
// SQLite (not through the processor's record layer).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kestrun/exit_codes.h"
#include "tests/kestrun/end_to_end.h"
#include "tests/kestrun/output/mail_stand_ins.h"
#include "tests/vellumpress/pdf_test_support.h"

namespace kestrun {
namespace {

using testing::Amounts;
using testing::Cents;
using testing::DemoOffice;
using testing::FileLines;
using testing::FileText;
using testing::IsRule;
using testing::Money;
using testing::PackedHex;
using testing::QueryFile;
using testing::TextLines;
using testing::TotalAmounts;
using testing::Trim;
using vexo::store::ReportDefinition;
using vexo::store::testing::GridField;
using vexo::store::testing::Ranged;
using vexo::store::testing::Sorted;

const std::string kKestrun = std::string(VEXO_BIN_DIR) + "/kestrun";

// --- The case records, read with SQLite -----------------------------------------------------

struct CaseRow {
  std::string Client;     // 7
  std::string Suffix;     // 7
  std::string Attorney;   // 4
  std::string Department; // 2
  std::string Status;     // 1
  std::int64_t FeeBudget = 0;   // cents
  std::int64_t CostBudget = 0;  // cents
};

std::vector<CaseRow> ReadCases(const std::string& folder) {
  std::vector<CaseRow> rows;
  for (const auto& r : QueryFile(folder + "/YCase.qf",
                                 "SELECT substr(data,5,7), substr(data,12,7), substr(data,92,4), substr(data,118,1),"
                                 " hex(substr(data,147,6)), hex(substr(data,153,6)), substr(data,104,2)"
                                 " FROM records")) {
    CaseRow row;
    row.Client = r[0];
    row.Suffix = r[1];
    row.Attorney = r[2];
    row.Status = r[3];
    row.FeeBudget = PackedHex(r[4]);
    row.CostBudget = PackedHex(r[5]);
    row.Department = r[6];
    rows.push_back(row);
  }
  return rows;
}

// The additional coordinating attorneys of a client, read with SQLite:
// client code, then pairs of attorney code (4) and per cent ("50.00").
struct CcaEntry {
  std::string Client;
  std::vector<std::pair<std::string, std::int64_t>> Shares;  // code, hundredths of a per cent
};

std::vector<CcaEntry> ReadCoordinatingAttorneys(const std::string& folder) {
  std::vector<CcaEntry> entries;
  for (const auto& r : QueryFile(folder + "/MultCCA.QF", "SELECT substr(data,5) FROM records")) {
    const std::string& data = r[0];
    CcaEntry entry;
    entry.Client = data.substr(0, 7);
    for (std::size_t at = 7; at + 9 <= data.size(); at += 9) {
      const std::string code = data.substr(at, 4);
      if (code.find_first_not_of(' ') == std::string::npos) break;
      const std::string percent = data.substr(at + 4, 5);
      entry.Shares.emplace_back(code, std::stoll(percent.substr(0, 2)) * 100 + std::stoll(percent.substr(3, 2)));
    }
    entries.push_back(entry);
  }
  return entries;
}

// --- Reports added to the demo office's cases set ------------------------------------------------

int AddCasesReport(const std::string& name, const ReportDefinition& definition) {
  return testing::AddReport(vexo::store::ReportFamily::Cases, name, definition);
}

// The budgets of the cases: client, case, attorney and both budgets.
ReportDefinition BudgetColumns(bool withClient) {
  ReportDefinition d;
  GridField(d, 1, "B05", "C", 1, 1, 4);
  if (withClient) {
    GridField(d, 2, "A01", "C", 2, 1, 7);
    GridField(d, 3, "B01", "C", 3, 1, 7);
  }
  GridField(d, 4, "B22", "N", 4, 1);
  GridField(d, 5, "B23", "N", 5, 1);
  return d;
}

std::vector<CaseRow> ReadCases(const std::string& folder);

// The cases of the office.
const std::vector<CaseRow>& Cases() {
  static const std::vector<CaseRow> cases = ReadCases(DemoOffice::Get().Folder());
  return cases;
}

// The responsible attorney whose cases the client counts count: the first.
std::string CountedAttorney() {
  std::string first = Cases().front().Attorney;
  for (const CaseRow& c : Cases()) first = std::min(first, c.Attorney);
  return first;
}

struct Reports {
  int Direct = 0;        // no sort: printed as the cases are read, active cases only
  int Subtotals = 0;     // sorted by attorney with subtotals
  int SummaryRows = 0;   // one row per attorney (subtotal only), with the count
  int Ranking = 0;       // one row per attorney, ranked by its fee budget total (two passes)
  int RankingByBoth = 0; // the same, ranked by the fee and then the cost budget total
  int ClientCounts = 0;  // one row per client with the count of its active cases
  int Nothing = 0;       // a range no case meets
  int Split = 0;         // the budgets shared among additional coordinating attorneys
  int SplitByBudget = 0; // the split, sorted on the fee budget
  int TwoLineRows = 0;   // one row of two lines per attorney and department (subtotal only)
  int CalcRanking = 0;   // one row per attorney, ranked by its fee budget per case (two passes)
};

const Reports& TestReports() {
  static const Reports reports = [] {
    Reports r;
    {
      ReportDefinition d = BudgetColumns(true);
      Ranged(GridField(d, 22, "B17", "C", 0, 0), "I", "A", "A");
      r.Direct = AddCasesReport("Active Budgets", d);
    }
    {
      ReportDefinition d = BudgetColumns(true);
      Sorted(d.ReportFields[1], 1, "S");
      r.Subtotals = AddCasesReport("Atty Budgets", d);
    }
    {
      ReportDefinition d = BudgetColumns(false);
      Sorted(d.ReportFields[1], 1, "O");
      GridField(d, 22, "Z99", "C", 0, 0);
      r.SummaryRows = AddCasesReport("Atty Summary", d);
    }
    {
      ReportDefinition d = BudgetColumns(false);
      Sorted(d.ReportFields[4], 1, "O");
      Sorted(d.ReportFields[1], 2, " ");
      GridField(d, 22, "Z99", "C", 0, 0);
      r.Ranking = AddCasesReport("Budget Ranking", d);
    }
    {
      ReportDefinition d = BudgetColumns(false);
      Sorted(d.ReportFields[4], 1, "O");
      Sorted(d.ReportFields[5], 2, " ");
      Sorted(d.ReportFields[1], 3, " ");
      GridField(d, 22, "Z99", "C", 0, 0);
      r.RankingByBoth = AddCasesReport("Both Budgets", d);
    }
    {
      ReportDefinition d;
      Sorted(GridField(d, 1, "A01", "C", 1, 1, 7), 1, "O");
      GridField(d, 2, "A03", "C", 2, 1, 30);
      Ranged(GridField(d, 22, "B05", "C", 0, 0), "I", CountedAttorney(), CountedAttorney());
      GridField(d, 23, "Z99", "C", 0, 0);
      r.ClientCounts = AddCasesReport("Active Cases", d);
    }
    {
      ReportDefinition d = BudgetColumns(true);
      Sorted(d.ReportFields[1], 1, "S");
      Ranged(GridField(d, 22, "B06", "C", 0, 0), "I", "QQQQ", "QQQQ");
      r.Nothing = AddCasesReport("No Cases", d);
    }
    {
      ReportDefinition d;
      Sorted(GridField(d, 1, "A01", "C", 1, 1, 7), 1, " ");
      GridField(d, 2, "A12", "C", 2, 1, 4).UseAddlCcas = true;
      GridField(d, 3, "A23", "C", 3, 1, 20);
      GridField(d, 4, "B01", "C", 4, 1, 7);
      GridField(d, 5, "B22", "N", 5, 1);
      GridField(d, 6, "B23", "N", 6, 1);
      r.Split = AddCasesReport("CCA Split", d);
      Sorted(d.ReportFields[5], 1, " ");
      Sorted(d.ReportFields[1], 2, " ");
      r.SplitByBudget = AddCasesReport("CCA By Budget", d);
    }
    {
      ReportDefinition d;
      Sorted(GridField(d, 1, "B05", "C", 1, 1, 4), 1, "O");
      Sorted(GridField(d, 2, "B08", "C", 1, 2, 2), 2, " ");
      GridField(d, 4, "B22", "N", 2, 1);
      GridField(d, 5, "B23", "N", 3, 1);
      GridField(d, 22, "Z99", "C", 0, 0);
      r.TwoLineRows = AddCasesReport("Atty Dept Rows", d);
    }
    {
      ReportDefinition d;
      Sorted(GridField(d, 1, "B05", "C", 1, 1, 4), 2, "O");
      GridField(d, 2, "B22", "N", 2, 1);
      GridField(d, 3, "B23", "N", 3, 1);
      // Column 4: the fee budget per case (column 2 / column 5, which holds the count), the first sort.
      vexo::store::TCalcFld& c = vexo::store::testing::CalculatedField(d, 4, 4, "Per Case", "02Y05Y", 5, 15);
      c.Decimals = 2;
      c.SortOrder = 1;
      GridField(d, 22, "Z99", "C", 0, 0);
      r.CalcRanking = AddCasesReport("Calc Ranking", d);
    }
    return r;
  }();
  return reports;
}

// --- Runs -------------------------------------------------------------------------------------------

class CasesReport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestReports(); }

  // Runs report `number` to `kind`; gives the output file's path.
  std::string Run(int number, vexo::runfront::OutputKind kind = vexo::runfront::OutputKind::Text,
                  std::int32_t expected = kExitOk) {
    auto request = DemoOffice::Get().Request('C', number);
    request.Output = kind;
    request.OutputPath = DemoOffice::Get().ReportPath("report-" + std::to_string(number)) +
                         (kind == vexo::runfront::OutputKind::Pdf ? ".pdf" : ".txt");
    std::filesystem::remove(request.OutputPath);
    const auto run = vexo::runfront::PrepareRun(request);
    EXPECT_EQ(vexo::runfront::StartProcessor(kKestrun, run, testing::RunEnvironment(DemoOffice::Get().Registry())),
              expected);
    // The run leaves no work file behind.
    testing::ExpectNoWorkFilesLeft(DemoOffice::Get().Folder(), run, request.SetNumber, {".SRT", ".SR2"});
    return request.OutputPath;
  }
};

// Per attorney: fee and cost budget sums and the number of cases.
struct Group {
  std::int64_t Fees = 0;
  std::int64_t Costs = 0;
  int Cases = 0;
};

std::map<std::string, Group> ByAttorney(const std::vector<CaseRow>& cases) {
  std::map<std::string, Group> groups;
  for (const CaseRow& c : cases) {
    Group& g = groups[Trim(c.Attorney)];
    g.Fees += c.FeeBudget;
    g.Costs += c.CostBudget;
    ++g.Cases;
  }
  return groups;
}

TEST_F(CasesReport, DirectRunPrintsEachActiveCaseAndTotalsThem) {
  const std::string text = FileText(Run(TestReports().Direct));
  std::int64_t fees = 0;
  std::int64_t costs = 0;
  int active = 0;
  for (const CaseRow& c : Cases()) {
    if (c.Status != "A") continue;
    ++active;
    fees += c.FeeBudget;
    costs += c.CostBudget;
  }
  ASSERT_GT(active, 0);
  ASSERT_GT(fees, 0) << "the demo office has budgets";
  const auto lines = TextLines(text);
  // One detail line per active case, in client and case order.
  std::vector<std::string> printed;
  for (const std::string& line : lines) {
    for (const CaseRow& c : Cases()) {
      if (c.Status == "A" && line.rfind(c.Attorney, 0) == 0 && line.find(Trim(c.Client)) != std::string::npos &&
          line.find(Trim(c.Suffix)) != std::string::npos) {
        printed.push_back(Trim(c.Client) + "/" + Trim(c.Suffix));
      }
    }
  }
  EXPECT_EQ(static_cast<int>(printed.size()), active);
  EXPECT_TRUE(std::is_sorted(printed.begin(), printed.end()));
  // The total line (after its "=" underline) and the count line end the report.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(TotalAmounts(lines), (std::vector<std::string>{Money(fees), Money(costs)}));
  EXPECT_EQ(lines.back(), std::to_string(active) + " records printed.");
}

// The subtotal and total lines of a report: each line of amounts that a "-"
// rule stands above, in order (the total line is the one a "=" rule follows).
struct TotalLines {
  std::vector<std::string> Subtotals;
  std::string Total;
};

TotalLines FindTotals(const std::vector<std::string>& lines) {
  TotalLines found;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    if (!IsRule(lines[i - 1], '-') || Amounts(lines[i]).empty()) continue;
    if (IsRule(lines[i + 1], '=')) {
      found.Total = lines[i];
    } else {
      found.Subtotals.push_back(lines[i]);
    }
  }
  return found;
}

TEST_F(CasesReport, SortedRunSubtotalsEachAttorneyAndTotalsTheReport) {
  const auto groups = ByAttorney(Cases());
  auto check = [&](const std::string& text, const char* what) {
    const auto lines = TextLines(text);
    const TotalLines totals = FindTotals(lines);
    ASSERT_EQ(totals.Subtotals.size(), groups.size()) << what << "\n" << text;
    std::int64_t fees = 0, costs = 0;
    std::size_t k = 0;
    for (const auto& [attorney, g] : groups) {  // the attorneys in sort order
      EXPECT_EQ(Amounts(totals.Subtotals.at(k)), (std::vector<std::string>{Money(g.Fees), Money(g.Costs)}))
          << what << " " << attorney;
      fees += g.Fees;
      costs += g.Costs;
      ++k;
    }
    EXPECT_EQ(Amounts(totals.Total), (std::vector<std::string>{Money(fees), Money(costs)})) << what;
    const std::string count = std::to_string(Cases().size()) + " records printed.";
    EXPECT_NE(std::find(lines.begin(), lines.end(), count), lines.end()) << what << ": " << count;
    // The detail lines come in attorney order.
    std::vector<std::string> order;
    for (const std::string& line : lines) {
      const std::string code = Trim(line.substr(0, 4));
      if (groups.count(code) && Amounts(line).size() == 2) order.push_back(code);
    }
    EXPECT_EQ(order.size(), Cases().size()) << what;
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << what;
  };
  check(FileText(Run(TestReports().Subtotals)), "text");

  // pdftotext keeps the lines, with its own spacing and page breaks.
  check(testing::PdfText(Run(TestReports().Subtotals, vexo::runfront::OutputKind::Pdf)), "pdf");
}

// The rows of a subtotal-only report: attorney, fees, costs, count.
struct SummaryRow {
  std::string Attorney;
  std::vector<std::string> Amounts;
  std::string Count;
};

std::vector<SummaryRow> SummaryRows(const std::vector<std::string>& lines, const std::map<std::string, Group>& groups) {
  std::vector<SummaryRow> rows;
  for (const std::string& line : lines) {
    std::stringstream in(line);
    std::string code;
    in >> code;
    if (!groups.count(code) || Amounts(line).size() != 2) continue;
    std::string word, last;
    while (in >> word) last = word;
    rows.push_back(SummaryRow{code, Amounts(line), last});
  }
  return rows;
}

TEST_F(CasesReport, SubtotalOnlyRunPrintsOneRowPerAttorneyWithItsCount) {
  const auto groups = ByAttorney(Cases());
  const auto lines = FileLines(Run(TestReports().SummaryRows));
  const auto rows = SummaryRows(lines, groups);
  ASSERT_EQ(rows.size(), groups.size());
  std::size_t k = 0;
  for (const auto& [attorney, g] : groups) {
    const SummaryRow& row = rows.at(k++);
    EXPECT_EQ(row.Attorney, attorney);
    EXPECT_EQ(row.Amounts, (std::vector<std::string>{Money(g.Fees), Money(g.Costs)})) << attorney;
    EXPECT_EQ(row.Count, std::to_string(g.Cases)) << attorney;
  }
  const TotalLines totals = FindTotals(lines);
  std::stringstream in(totals.Total);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words.back(), std::to_string(Cases().size()));
  EXPECT_EQ(lines.back(), std::to_string(groups.size()) + " records printed.");
}

TEST_F(CasesReport, SecondPassRanksTheAttorneysByTheirTotals) {
  const auto groups = ByAttorney(Cases());
  const auto lines = FileLines(Run(TestReports().Ranking));
  const auto rows = SummaryRows(lines, groups);
  ASSERT_EQ(rows.size(), groups.size());
  // Largest fee budget total first; equal totals by attorney.
  std::vector<std::pair<std::string, Group>> expected(groups.begin(), groups.end());
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.second.Fees > b.second.Fees; });
  std::int64_t fees = 0, costs = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const auto& [attorney, g] = expected.at(k);
    EXPECT_EQ(rows[k].Attorney, attorney) << k;
    EXPECT_EQ(rows[k].Amounts, (std::vector<std::string>{Money(g.Fees), Money(g.Costs)})) << attorney;
    EXPECT_EQ(rows[k].Count, std::to_string(g.Cases)) << attorney;
    fees += g.Fees;
    costs += g.Costs;
  }
  const TotalLines totals = FindTotals(lines);
  EXPECT_EQ(Amounts(totals.Total), (std::vector<std::string>{Money(fees), Money(costs)}));
  // The totals and the count line are printed once, after the second pass.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return IsRule(l, '='); }), 1);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("records printed.") != std::string::npos; }),
            1);
  EXPECT_EQ(lines.back(), std::to_string(groups.size()) + " records printed.");
}

// A second amount sort field keeps its own values: its column prints each
// attorney's cost budget total and adds up to the report's total.
TEST_F(CasesReport, SecondSortedAmountPrintsItsTotals) {
  const auto groups = ByAttorney(Cases());
  const auto lines = FileLines(Run(TestReports().RankingByBoth));
  const auto rows = SummaryRows(lines, groups);
  ASSERT_EQ(rows.size(), groups.size());
  std::vector<std::pair<std::string, Group>> expected(groups.begin(), groups.end());
  std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
    return a.second.Fees != b.second.Fees ? a.second.Fees > b.second.Fees : a.second.Costs < b.second.Costs;
  });
  std::int64_t fees = 0, costs = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const auto& [attorney, g] = expected.at(k);
    EXPECT_EQ(rows[k].Attorney, attorney) << k;
    EXPECT_EQ(rows[k].Amounts, (std::vector<std::string>{Money(g.Fees), Money(g.Costs)})) << attorney;
    fees += g.Fees;
    costs += g.Costs;
  }
  EXPECT_EQ(Amounts(FindTotals(lines).Total), (std::vector<std::string>{Money(fees), Money(costs)}));
}

// Merged rows of two lines (attorney over department): each row keeps its
// second line, whatever the rows after it hold.
TEST_F(CasesReport, MergedRowsOfTwoLinesPrintBothLines) {
  std::map<std::pair<std::string, std::string>, Group> groups;
  std::set<std::string> attorneys;
  for (const CaseRow& c : Cases()) {
    Group& g = groups[{Trim(c.Attorney), Trim(c.Department)}];
    g.Fees += c.FeeBudget;
    g.Costs += c.CostBudget;
    ++g.Cases;
    attorneys.insert(Trim(c.Attorney));
  }
  const auto lines = FileLines(Run(TestReports().TwoLineRows));
  struct Printed {
    std::string Attorney, Department;
    std::vector<std::string> Amounts;
    std::string Count;
  };
  std::vector<Printed> printed;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::stringstream in(lines[i]);
    std::string code, word, last;
    in >> code;
    if (!attorneys.count(code) || Amounts(lines[i]).size() != 2) continue;
    while (in >> word) last = word;
    printed.push_back(Printed{code, Trim(lines[i + 1]), Amounts(lines[i]), last});
  }
  ASSERT_EQ(printed.size(), groups.size());
  std::size_t k = 0;
  for (const auto& [key, g] : groups) {
    const Printed& row = printed.at(k++);
    EXPECT_EQ(row.Attorney, key.first);
    EXPECT_EQ(row.Department, key.second) << key.first;
    EXPECT_EQ(row.Amounts, (std::vector<std::string>{Money(g.Fees), Money(g.Costs)})) << key.first << key.second;
    EXPECT_EQ(row.Count, std::to_string(g.Cases)) << key.first << key.second;
  }
  EXPECT_EQ(lines.back(), std::to_string(groups.size()) + " records printed.");
}

// Ranked by a calculated ratio (the fee budget per case of each attorney):
// the second pass prints each row's own value, rounded as the first pass
// printed it, not one rebuilt from its truncated sort key.
TEST_F(CasesReport, CalculatedSortPrintsEachRowsExactValue) {
  const auto groups = ByAttorney(Cases());
  auto truncated = [](const Group& g) { return g.Fees / g.Cases; };
  auto rounded = [](const Group& g) { return (g.Fees * 2 + g.Cases) / (2 * g.Cases); };
  ASSERT_TRUE(std::any_of(groups.begin(), groups.end(),
                          [&](const auto& g) { return rounded(g.second) != truncated(g.second); }))
      << "the demo office has a ratio whose rounding differs from its truncation";
  // Largest first, by the sort key; equal keys by attorney.
  std::vector<std::pair<std::string, Group>> expected(groups.begin(), groups.end());
  std::stable_sort(expected.begin(), expected.end(),
                   [&](const auto& a, const auto& b) { return truncated(a.second) > truncated(b.second); });
  const auto lines = FileLines(Run(TestReports().CalcRanking));
  std::vector<SummaryRow> rows;
  for (const std::string& line : lines) {
    std::stringstream in(line);
    std::string code, word, last;
    in >> code;
    if (!groups.count(code) || Amounts(line).size() != 3) continue;
    while (in >> word) last = word;
    rows.push_back(SummaryRow{code, Amounts(line), last});
  }
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const auto& [attorney, g] = expected.at(k);
    EXPECT_EQ(rows[k].Attorney, attorney) << k;
    EXPECT_EQ(rows[k].Amounts, (std::vector<std::string>{Money(g.Fees), Money(g.Costs), Money(rounded(g))}))
        << attorney;
    EXPECT_EQ(rows[k].Count, std::to_string(g.Cases)) << attorney;
  }
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("records printed.") != std::string::npos; }),
            1);
}

// The ranked reports as data files: one line per attorney in the order of
// its total or of its calculated value, every value a plain number.
TEST_F(CasesReport, RankedReportsAsDataFilesKeepTheirOrderAndValues) {
  const auto groups = ByAttorney(Cases());
  auto plain = [](std::int64_t cents) {
    return std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
  };
  auto perCase = [](const Group& g) { return (g.Fees * 2 + g.Cases) / (2 * g.Cases); };
  struct Ranking {
    int Report;
    bool Calculated;
  };
  for (const Ranking ranking : {Ranking{TestReports().Ranking, false}, Ranking{TestReports().CalcRanking, true}}) {
    SCOPED_TRACE(ranking.Report);
    std::vector<std::pair<std::string, Group>> expected(groups.begin(), groups.end());
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
      return ranking.Calculated ? a.second.Fees / a.second.Cases > b.second.Fees / b.second.Cases
                                : a.second.Fees > b.second.Fees;
    });
    const auto lines = FileLines(Run(ranking.Report, vexo::runfront::OutputKind::Delimited));
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const auto& [attorney, g] = expected.at(k);
      std::string line = "\"" + attorney + "\",\"" + plain(g.Fees) + "\",\"" + plain(g.Costs) + "\",";
      if (ranking.Calculated) line += "\"" + plain(perCase(g)) + "\",";
      EXPECT_EQ(lines[k], line + "\"" + std::to_string(g.Cases) + "\"");
    }
  }
}

// A client row for every client with cases, counting its cases of one
// attorney (also none): the first case of a client stands for the client.
TEST_F(CasesReport, ClientCountsListClientsWithoutMatchingCasesAsZero) {
  std::map<std::string, int> active;
  for (const CaseRow& c : Cases()) active[Trim(c.Client)] += c.Attorney == CountedAttorney() ? 1 : 0;
  ASSERT_TRUE(std::any_of(active.begin(), active.end(), [](const auto& e) { return e.second == 0; }))
      << "the demo office has a client without a case of the attorney";
  const auto lines = FileLines(Run(TestReports().ClientCounts));
  std::map<std::string, int> printed;
  for (const std::string& line : lines) {
    std::stringstream in(line);
    std::string code, word, last;
    in >> code;
    if (!active.count(code)) continue;
    while (in >> word) last = word;
    printed[code] = std::stoi(last);
  }
  EXPECT_EQ(printed, active);
}

// Each case of a client with additional coordinating attorneys is printed
// once per attorney with that attorney's share; the shares add up, so the
// report's totals are the office's. Sorted on the client or on the fee
// budget (whose sort column holds the budget's complement).
TEST_F(CasesReport, CoordinatingAttorneySplitSharesAddUpToTheBudgets) {
  const auto entries = ReadCoordinatingAttorneys(DemoOffice::Get().Folder());
  ASSERT_FALSE(entries.empty()) << "the demo office has additional coordinating attorneys";
  std::int64_t fees = 0, costs = 0;
  for (const CaseRow& c : Cases()) {
    fees += c.FeeBudget;
    costs += c.CostBudget;
  }
  for (const int report : {TestReports().Split, TestReports().SplitByBudget}) {
    SCOPED_TRACE(report);
    const auto lines = FileLines(Run(report));
    EXPECT_EQ(Amounts(FindTotals(lines).Total), (std::vector<std::string>{Money(fees), Money(costs)}));
    for (const CcaEntry& entry : entries) {
      std::int64_t percentSum = 0;
      for (const auto& share : entry.Shares) percentSum += share.second;
      ASSERT_EQ(percentSum, 10000) << entry.Client;
      std::int64_t expected = 0;
      int cases = 0;
      for (const CaseRow& c : Cases()) {
        if (c.Client != entry.Client) continue;
        expected += c.FeeBudget;
        ++cases;
      }
      // The client's rows: one per case and attorney, each with the attorney's code.
      std::map<std::string, int> perAttorney;
      std::int64_t printed = 0;
      for (const std::string& line : lines) {
        std::stringstream in(line);
        std::string client, attorney;
        in >> client >> attorney;
        if (client != Trim(entry.Client) || Amounts(line).size() != 2) continue;
        ++perAttorney[attorney];
        printed += Cents(Amounts(line)[0]);
      }
      for (const auto& [code, percent] : entry.Shares) EXPECT_EQ(perAttorney[Trim(code)], cases) << code;
      EXPECT_EQ(printed, expected) << entry.Client;
    }
  }
}

// The saved PDF opens in the reader, a program started from an argument
// vector: the file name with its blanks and shell characters is one argument.
// Such a name never passes the printing choices; it comes as the PDF path a
// report stacker hands on through VEXOS's fourth argument.
TEST_F(CasesReport, ThePdfReaderGetsTheSavedFileAsItsOneArgument) {
  testing_support::TempFolder programs;
  testing_support::RecordingProgram reader(programs, "reader");
  const std::string path = DemoOffice::Get().ReportPath("cases by atty; $(true) 'q'.pdf");
  auto request = DemoOffice::Get().Request('C', TestReports().Subtotals);
  request.Output = vexo::runfront::OutputKind::Pdf;
  request.OutputPath = DemoOffice::Get().ReportPath("cases-by-atty.pdf");
  auto run = vexo::runfront::PrepareRun(request);
  ASSERT_EQ(run.Arguments.size(), 2u);
  run.Arguments[1] = path;
  auto environment = testing::RunEnvironment(DemoOffice::Get().Registry());
  environment.back().second = reader.path();
  EXPECT_EQ(vexo::runfront::StartProcessor(kKestrun, run, environment), kExitOk);
  const auto arguments = reader.arguments();
  ASSERT_TRUE(arguments.has_value());
  EXPECT_EQ(*arguments, std::vector<std::string>{path});
  EXPECT_EQ(vellum::testing::qpdfProblems(path), "");
}

TEST_F(CasesReport, NothingSelectedWritesNoReportAndEndsNormally) {
  // Nothing stands at the new print name: no report was made.
  const std::string path = Run(TestReports().Nothing);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace kestrun
