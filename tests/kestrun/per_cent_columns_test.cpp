// Per-cent columns from the designer to the printed report: a cases report
// of what each client owes, whose per-cent column is ticked in the field
// editor and tied to it by the designer's Save, run through the real
// processor. Each record's share is of all that is owed, before any range;
// a dollar range on the owed column picks the records, a range applied to
// the percentages picks them by their share.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "common/run_files/kept_main_report.h"
#include "kestrun/exit_codes.h"
#include "tests/kestrun/end_to_end.h"
#include "tests/vellumpress/pdf_test_support.h"
#include "tests/vexos/designer/design_fixture.h"

namespace kestrun {
namespace {

using testing::Amounts;
using testing::Cents;
using testing::DemoOffice;
using testing::TotalAmounts;
using vexo::designer::FieldEditResult;
using vexo::designer::RangeChoice;

struct Row {
  std::int64_t owed = 0;   // cents
  std::int64_t share = 0;  // hundredths of a per cent
};

class PerCentColumns : public vexo::designer::testing::DesignFixture {
 protected:
  struct Range {
    RangeChoice choice = RangeChoice::None;
    std::string from, to;
    bool toPercentages = false;
  };

  // The design of slots 1-2 shown (a report of `type` in the family), the
  // per-cent column of slot 2 ticked in the field editor with `range` given
  // there, saved and added to the office's set: the report's number.
  int savePerCent(F family, const std::string& name, const Range& range, int type = -1) {
    show(family, type);
    vexo::designer::FieldEditForm& form = openEditor(2);
    form.perCent = true;
    form.perCentClicked();
    if (range.choice != RangeChoice::None) {
      form.rangeChoice = range.choice;
      form.rangeChoiceClicked();
      form.fromText = range.from;
      form.toText = range.to;
      // Asked for values within 0-100: "Apply this range control to percentages of total?"
      if (range.toPercentages) m_prompter.answer(true);
    }
    EXPECT_EQ(saveAndApply(2), FieldEditResult::Applied);
    m_model->commit(m_doc);
    EXPECT_TRUE(m_model->saveRequested()) << m_ui.lastText();
    return testing::AddReport(family, name, m_model->definition(), type);
  }

  // "Owed" (X58 over every invoice up to the year's end) by client, with its
  // per-cent column ticked in the field editor and `range` given there; the
  // design saved, added to the office's cases set and run to a text file.
  // The printed rows by client and the report's lines.
  std::map<std::string, Row> run(const std::string& name, const Range& range, std::vector<std::string>& lines,
                                 bool addendum = false, const std::string& kind = "text") {
    m_definition = {};
    m_prompter = vexo::designer::ScriptedPrompter{};
    field(1, "A01", 1).SortOrder = 1;
    vexo::store::TFld& owed = field(2, "X58", 2);
    owed.TransFrom = vexo::store::ToDateValue({1990, 1, 1});
    owed.TransTo = vexo::store::ToDateValue({2024, 12, 31});
    m_number = savePerCent(F::Cases, name, range);
    m_output = DemoOffice::Get().ReportPath("share-" + std::to_string(m_number) + (kind == "pdf" ? ".pdf" : ".txt"));
    const testing::ToolRun run =
        testing::RunWithTool(DemoOffice::Get().Folder(), "c", m_number, kind, m_output, addendum);
    EXPECT_EQ(run.Status, kExitOk);
    lines = run.Lines;
    return rowsOf(lines.begin(), lines.end());
  }

  int m_number = 0;       // the report run last
  std::string m_output;   // its output file

  // A revenue allocation report of the fees (type 1): the working employee
  // (F20, sorted) and the actual value of the year's work billed in the year
  // (F12), with its per-cent column ticked and `range` given in the field
  // editor; saved, added to the office's set and run to a text file.
  std::vector<std::string> runAllocation(const std::string& name, const Range& range, bool addendum) {
    m_definition = {};
    m_prompter = vexo::designer::ScriptedPrompter{};
    vexo::store::TFld& worker = field(1, "F20", 1, 1, 4);
    worker.SortOrder = 1;
    worker.SortType = "S";
    vexo::store::TFld& value = field(2, "F12", 2);
    value.TransFrom = value.BillFrom = vexo::store::ToDateValue({2024, 1, 1});
    value.TransTo = value.BillTo = vexo::store::ToDateValue({2024, 12, 31});
    const int number = savePerCent(F::RevenueAllocation, name, range, 1);
    const std::string file = "allocation-" + std::to_string(number) + ".txt";
    const testing::ToolRun run = testing::RunWithTool(DemoOffice::Get().Folder(), "r", number, "text",
                                                      DemoOffice::Get().ReportPath(file), addendum);
    EXPECT_EQ(run.Status, kExitOk);
    return run.Lines;
  }

  // The printed rows by client of `lines`.
  static std::map<std::string, Row> rowsOf(std::vector<std::string>::const_iterator from,
                                           std::vector<std::string>::const_iterator to) {
    std::map<std::string, Row> rows;
    for (const std::string& line : std::vector<std::string>(from, to)) {
      const auto amounts = Amounts(line);
      if (line.size() < 8 || line[0] == ' ' || amounts.size() != 2) continue;
      rows[testing::Trim(line.substr(0, 7))] = Row{Cents(amounts[0]), Cents(amounts[1])};
    }
    return rows;
  }
};

TEST_F(PerCentColumns, EachRecordShowsItsShareOfAllThatIsOwedWhateverTheRangeLeavesOut) {
  std::vector<std::string> lines;
  const std::map<std::string, Row> all = run("Share All", {}, lines);
  ASSERT_GT(all.size(), 5u);
  // Without a range the shares add up to the whole (each rounded to 0.01 %).
  std::int64_t owed = 0, shares = 0;
  for (const auto& [client, row] : all) {
    owed += row.owed;
    shares += row.share;
  }
  ASSERT_GT(owed, 0);
  EXPECT_NEAR(static_cast<double>(shares), 10000.0, static_cast<double>(all.size()) / 2);
  for (const auto& [client, row] : all)
    EXPECT_NEAR(static_cast<double>(row.share), 1e4 * static_cast<double>(row.owed) / static_cast<double>(owed), 0.51)
        << client;
  const auto total = TotalAmounts(lines);
  ASSERT_EQ(total.size(), 2u);
  EXPECT_EQ(Cents(total[0]), owed);
  EXPECT_EQ(Cents(total[1]), shares);

  struct Case {
    const char* name;
    Range range;
    bool (*kept)(const Row&);
  };
  const Case cases[] = {
      {"Share Over 5K", {RangeChoice::Exclude, "0", "5000", false}, [](const Row& r) { return r.owed > 500000; }},
      {"Share 5-99.99 %", {RangeChoice::Include, "5", "99.99", true}, [](const Row& r) { return r.share >= 500; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::map<std::string, Row> printed = run(c.name, c.range, lines);
    std::map<std::string, Row> expected;
    for (const auto& [client, row] : all)
      if (c.kept(row)) expected[client] = row;
    ASSERT_FALSE(expected.empty());
    ASSERT_LT(expected.size(), all.size());
    EXPECT_EQ(printed.size(), expected.size());
    for (const auto& [client, row] : expected) {
      const auto found = printed.find(client);
      ASSERT_NE(found, printed.end()) << client;
      EXPECT_EQ(found->second.owed, row.owed) << client;
      EXPECT_EQ(found->second.share, row.share) << client;
    }
    EXPECT_EQ(lines.back(), std::to_string(expected.size()) + " records printed.");
  }
}

// The addendum of a range on the percentages lists the records the range
// left out of the main report, on pages numbered on from it, and its Ranges
// line shows the per-cent mark once.
TEST_F(PerCentColumns, TheAddendumListsWhatThePerCentRangeLeftOut) {
  std::vector<std::string> lines;
  const std::map<std::string, Row> all = run("Share Whole", {}, lines);
  ASSERT_GT(all.size(), 5u);
  run("Share Addendum", {RangeChoice::Include, "5", "99.99", true}, lines, true);
  const auto count = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find(" records printed.") != std::string::npos;
  });
  ASSERT_NE(count, lines.end());
  const std::map<std::string, Row> printed = rowsOf(lines.begin(), count);
  const std::map<std::string, Row> excluded = rowsOf(count, lines.end());
  std::size_t kept = 0;
  for (const auto& [client, row] : all) {
    const bool inRange = row.share >= 500;
    kept += inRange ? 1 : 0;
    EXPECT_EQ(printed.count(client), inRange ? 1u : 0u) << client;
    EXPECT_EQ(excluded.count(client), inRange ? 0u : 1u) << client;
  }
  ASSERT_GT(kept, 0u);
  ASSERT_LT(kept, all.size());
  EXPECT_EQ(*count, std::to_string(kept) + " records printed.");
  std::vector<std::string> rest(count, lines.end());
  while (!rest.empty() && rest.back().empty()) rest.pop_back();
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.back(), std::to_string(all.size() - kept) + " records excluded.");
  EXPECT_NE(std::find_if(rest.begin(), rest.end(),
                         [](const std::string& line) { return line.find("EXCLUDED VALUES") != std::string::npos; }),
            rest.end());
  for (const std::string& line : lines) {
    if (line.find("(%)") == std::string::npos) continue;
    EXPECT_EQ(line.find("(%)(%)"), std::string::npos) << line;
  }
}

// The addendum of a report printed to PDF follows the main report in the
// one PDF file, its pages numbered on, also when it lists nothing. The main
// report's document, which the first run keeps for the second, is gone
// afterwards.
TEST_F(PerCentColumns, APdfFileHoldsTheMainReportAndThenItsAddendum) {
  std::vector<std::string> lines;
  const std::map<std::string, Row> all = run("Pdf Whole", {}, lines);
  ASSERT_GT(all.size(), 5u);
  auto pages = [](const std::vector<std::string>& text) {
    std::vector<int> numbers;
    static const std::regex page(R"(\bPg (\d+)\s*$)");
    std::smatch m;
    for (const std::string& line : text)
      if (std::regex_search(line, m, page)) numbers.push_back(std::stoi(m[1]));
    return numbers;
  };

  run("Pdf Addendum", {RangeChoice::Include, "5", "99.99", true}, lines, true, "pdf");
  EXPECT_EQ(testing::KeptMainReportsLeft(DemoOffice::Get().Folder()), std::vector<std::string>{});
  const auto count = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find(" records printed.") != std::string::npos;
  });
  ASSERT_NE(count, lines.end());
  const std::map<std::string, Row> printed = rowsOf(lines.begin(), count);
  const std::map<std::string, Row> excluded = rowsOf(count, lines.end());
  EXPECT_FALSE(printed.empty());
  EXPECT_FALSE(excluded.empty());
  EXPECT_EQ(printed.size() + excluded.size(), all.size());
  for (const auto& [client, row] : all) EXPECT_EQ(printed.count(client) + excluded.count(client), 1u) << client;
  EXPECT_NE(std::find_if(count, lines.end(),
                         [](const std::string& line) { return line.find("EXCLUDED VALUES") != std::string::npos; }),
            lines.end());
  const std::vector<int> numbers = pages(lines);
  ASSERT_GE(numbers.size(), 2u);
  for (std::size_t k = 0; k < numbers.size(); ++k) EXPECT_EQ(numbers[k], static_cast<int>(k) + 1);

  // Every record passes the range: the addendum's page lists none.
  run("Pdf None Out", {RangeChoice::Include, "0", "99.99", true}, lines, true, "pdf");
  EXPECT_EQ(testing::KeptMainReportsLeft(DemoOffice::Get().Folder()), std::vector<std::string>{});
  EXPECT_EQ(rowsOf(lines.begin(), lines.end()).size(), all.size());
  std::vector<std::string> counts;
  for (const std::string& line : lines)
    if (line.find(" records printed.") != std::string::npos) counts.push_back(testing::Trim(line));
  EXPECT_EQ(counts, (std::vector<std::string>{std::to_string(all.size()) + " records printed.", "0 records printed."}));
  EXPECT_EQ(pages(lines), (std::vector<int>{1, 2}));
}

// A failed addendum run leaves the PDF file as it was and no document of the
// main report behind: no file that looks like the whole report. The second
// run, started as the launcher starts it (the first run's Communication file,
// its run line marked with the page to go on from), finds the kept document
// changed since its first run wrote it and fails before it reads a record.
TEST_F(PerCentColumns, AFailedAddendumRunLeavesThePdfFileAsItWas) {
  std::vector<std::string> lines;
  run("Pdf Failing", {RangeChoice::Include, "5", "99.99", true}, lines);
  auto request = DemoOffice::Get().Request('C', m_number);
  request.Output = vexo::runfront::OutputKind::Pdf;
  request.OutputPath = DemoOffice::Get().ReportPath("failing.pdf");
  { std::ofstream(request.OutputPath) << "the report of last week"; }
  request.PageCountPass = true;
  const std::string kestrun = std::string(VEXO_BIN_DIR) + "/kestrun";
  const auto environment = testing::RunEnvironment(DemoOffice::Get().Registry());
  const vexo::runfront::PreparedRun first = vexo::runfront::PrepareRun(request);
  const std::int32_t last = vexo::runfront::StartProcessor(kestrun, first, environment);
  ASSERT_GE(last, 1);
  const std::string kept = vexo::common::KeptMainReportFor(DemoOffice::Get().Folder(), first.CommFilePath).report;
  ASSERT_TRUE(std::filesystem::exists(kept));
  EXPECT_EQ(vellum::testing::readFile(request.OutputPath), "the report of last week");
  // The kept document is damaged before the addendum's run.
  std::filesystem::resize_file(kept, std::filesystem::file_size(kept) / 2);
  vexo::runfront::PreparedRun second = first;
  ASSERT_EQ(second.Arguments.at(0).back(), ',');
  second.Arguments.at(0).back() = ';';
  second.Arguments.at(0) += std::to_string(last) + ";";
  EXPECT_EQ(vexo::runfront::StartProcessor(kestrun, second, environment), kExitSetupFailed);
  EXPECT_EQ(vellum::testing::readFile(request.OutputPath), "the report of last week");
  EXPECT_EQ(testing::KeptMainReportsLeft(DemoOffice::Get().Folder()), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(first.CommFilePath));
}

// A revenue allocation report whose per-cent column has a range applied to
// the percentages picks the workers by their share of the whole, as the
// cases family does, and its addendum lists the others: every worker once
// with the value and share it has without the range, the money of both parts
// the whole to the cent.
TEST_F(PerCentColumns, AnAllocationRangeOnThePercentagesPicksTheWorkersByTheirShare) {
  // A worker's line: its code, its value and its share.
  auto workers = [](std::vector<std::string>::const_iterator from, std::vector<std::string>::const_iterator to) {
    std::map<std::string, Row> rows;
    for (; from != to; ++from) {
      const auto amounts = Amounts(*from);
      if (from->size() < 4 || (*from)[0] == ' ' || amounts.size() != 2) continue;
      rows[testing::Trim(from->substr(0, 4))] = Row{Cents(amounts[0]), Cents(amounts[1])};
    }
    return rows;
  };
  std::vector<std::string> lines = runAllocation("Share Of Fees", {}, false);
  const std::map<std::string, Row> all = workers(lines.begin(), lines.end());
  ASSERT_GT(all.size(), 5u);
  const auto whole = TotalAmounts(lines);
  ASSERT_EQ(whole.size(), 2u);
  const std::int64_t wholeValue = Cents(whole[0]);

  lines = runAllocation("Share 5-99.99", {RangeChoice::Include, "5", "99.99", true}, true);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  SCOPED_TRACE(text);
  EXPECT_NE(text.find("Include \""), std::string::npos);
  EXPECT_EQ(text.find("Exclude \""), std::string::npos);
  const auto count = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find(" records printed.") != std::string::npos;
  });
  ASSERT_NE(count, lines.end());
  const std::map<std::string, Row> printed = workers(lines.begin(), count);
  const std::map<std::string, Row> excluded = workers(count, lines.end());
  std::vector<std::string> codes;
  for (const auto& [code, row] : printed) codes.push_back(code);
  EXPECT_EQ(codes, (std::vector<std::string>{"ANT", "LVL", "MQL", "SYT", "ZLM"}));
  std::int64_t shares = 0, money = 0;
  for (const auto& [code, row] : all) {
    const bool inRange = row.share >= 500 && row.share <= 9999;
    const std::map<std::string, Row>& part = inRange ? printed : excluded;
    const auto found = part.find(code);
    ASSERT_NE(found, part.end()) << code << (inRange ? " in the report" : " in the addendum");
    EXPECT_EQ(found->second.owed, row.owed) << code;
    EXPECT_EQ(found->second.share, row.share) << code;
    EXPECT_EQ((inRange ? excluded : printed).count(code), 0u) << code;
    shares += row.share;
    money += found->second.owed;
  }
  EXPECT_EQ(printed.size() + excluded.size(), all.size());
  // Each share is rounded to 0.01 %; the money is exact: the two parts hold
  // the year's whole value.
  EXPECT_NEAR(static_cast<double>(shares), 10000.0, static_cast<double>(all.size()) / 2);
  EXPECT_EQ(money, wholeValue);
  EXPECT_EQ(*count, std::to_string(printed.size()) + " records printed.");
  std::vector<std::string> rest(count, lines.end());
  while (!rest.empty() && rest.back().empty()) rest.pop_back();
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.back(), std::to_string(excluded.size()) + " records excluded.");
}

}  // namespace
}  // namespace kestrun
