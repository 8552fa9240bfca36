// Every report of the demo office printed to PDF as a user prints it (the
// run tool and the real processor, unattended), beside the same report to a
// text file: the PDF passes qpdf, no two of its words are drawn over one
// another on any page, none lies past the page's edge, and its text
// (pdftotext) is the text file's, page headings apart (a PDF page may hold a
// line more or less than a text page, so headings stand at other places). A
// report with an addendum holds the main report and then the addendum in the
// one PDF, its pages numbered on.
#include <gtest/gtest.h>

#include <future>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kestrun/exit_codes.h"
#include "platform/text/cp1252.h"
#include "tests/kestrun/end_to_end.h"
#include "tests/vellumpress/pdf_test_support.h"

namespace kestrun {
namespace {

using testing::DemoOffice;

struct DemoReport {
  const char* Name;
  const char* Family;
  int Number;
  bool Labels = false;    // mailing labels three across
  bool Addendum = false;  // run twice, the addendum of what the per-cent range left out following
};

void PrintTo(const DemoReport& report, std::ostream* out) { *out << report.Name; }

// The sample reports the generator writes for workstation 01, in set order.
const DemoReport kReports[] = {
    {"ClientList", "c", 1},    {"CasesByAtty", "c", 2},   {"FeesByAtty", "c", 3},   {"Receivables", "c", 4},
    {"MailLabels", "c", 5, true}, {"ShareOfOwed", "c", 6, false, true}, {"WeekCalendar", "d", 1},
    {"AttyCalendar", "d", 2},  {"FeeJournal", "t", 1},    {"CostDetail", "t", 2},   {"TrustActivity", "t", 3},
    {"BillingList", "t", 4},   {"Payments", "t", 5},      {"FeeRevenue", "r", 1},   {"CostRevenue", "r", 2},
};

// A line with its blanks run together: pdftotext sets the blanks between
// words by their distance, not one for one. A rule that ends the line is
// kept to its first three characters: a PDF page cuts one that runs past its
// edge (a docket day separator).
std::string Words(const std::string& line) {
  static const std::regex endRule(R"(([=-])\1{2,}$)");
  std::istringstream in(line);
  std::string out;
  for (std::string word; in >> word;) out += (out.empty() ? "" : " ") + word;
  return std::regex_replace(out, endRule, "$1$1$1");
}

// The lines of a report without its page headings and blank lines. A page
// heading runs from the title line ("... Pg 3") down to the column captions
// (the lines after the ruler "(1) (2) ..."), or where a page has no column
// headings (mailing labels) down to the end of its Ranges block.
std::vector<std::string> Body(const std::vector<std::string>& lines) {
  static const std::regex title(R"(\bPg \d+$)");
  static const std::regex ruler(R"(^(\(\d+\) ?)+$)");
  std::vector<std::vector<std::string>> pages(1);
  for (const std::string& raw : lines) {
    const std::string line = Words(raw);
    if (std::regex_search(line, title)) pages.emplace_back();
    pages.back().push_back(line);
  }
  std::vector<std::string> body;
  for (const auto& page : pages) {
    std::size_t from = 0;
    if (!page.empty() && std::regex_search(page.front(), title)) {
      std::size_t at = 1;
      while (at < page.size() && !std::regex_match(page[at], ruler)) ++at;
      if (at == page.size()) {
        at = 1;
        while (at < page.size() && page[at] != "Ranges:") ++at;
        if (at == page.size()) at = 0;
      }
      if (at > 0) {
        ++at;
        while (at < page.size() && page[at].empty()) ++at;
        while (at < page.size() && !page[at].empty()) ++at;
      } else {
        at = 1;
      }
      from = at;
    }
    for (std::size_t k = from; k < page.size(); ++k)
      if (!page[k].empty()) body.push_back(page[k]);
  }
  return body;
}

// Where two bodies part: "" when they agree.
std::string FirstDifference(const std::vector<std::string>& text, const std::vector<std::string>& pdf) {
  for (std::size_t k = 0; k < std::max(text.size(), pdf.size()); ++k) {
    const std::string a = k < text.size() ? text[k] : "(the end)";
    const std::string b = k < pdf.size() ? pdf[k] : "(the end)";
    if (a != b) return "line " + std::to_string(k + 1) + "\n  text file: " + a + "\n  PDF:       " + b;
  }
  return {};
}

class EveryDemoReport : public ::testing::TestWithParam<DemoReport> {};

TEST_P(EveryDemoReport, PrintsToPdfAsToTextWithNoWordOverAnother) {
  const DemoReport& r = GetParam();
  const std::string folder = DemoOffice::Get().Folder();
  const std::string name = std::string("every-") + r.Family + std::to_string(r.Number);
  const std::vector<std::string> more =
      r.Labels ? std::vector<std::string>{"--mail-labels"} : std::vector<std::string>{};
  // The text and the PDF run side by side: each waits mostly for its processes.
  auto textRun = std::async(std::launch::async, testing::RunWithTool, folder, r.Family, r.Number, "text",
                            DemoOffice::Get().ReportPath(name + ".txt"), r.Addendum, more);
  const std::string pdfPath = DemoOffice::Get().ReportPath(name + ".pdf");
  const testing::ToolRun pdf = testing::RunWithTool(folder, r.Family, r.Number, "pdf", pdfPath, r.Addendum, more);
  const testing::ToolRun text = textRun.get();
  ASSERT_EQ(text.Status, kExitOk);
  ASSERT_EQ(pdf.Status, kExitOk);

  const std::vector<vellum::testing::WordBox> words = vellum::testing::wordBoxes(pdfPath);
  EXPECT_EQ(vellum::testing::overlappingWords(words), std::vector<std::string>{});
  EXPECT_EQ(vellum::testing::wordsPastThePageEdge(words), std::vector<std::string>{});
  // The text file is in the office's Windows-1252; pdftotext gives UTF-8. An
  // addendum's count line says "excluded" in a text file and "printed" in a
  // PDF, as the printed page does.
  std::vector<std::string> textLines;
  static const std::regex excluded(R"(records excluded\.)");
  for (const std::string& line : text.Lines) {
    textLines.push_back(std::regex_replace(platform::text::cp1252ToUtf8(line), excluded, "records printed."));
  }
  const std::vector<std::string> textBody = Body(textLines);
  ASSERT_GT(textBody.size(), 1u);
  EXPECT_EQ(FirstDifference(textBody, Body(pdf.Lines)), "");

  if (!r.Addendum) return;
  // The main report, then the addendum on pages numbered on.
  static const std::regex page(R"(\bPg (\d+)\s*$)");
  std::vector<int> pages;
  int counts = 0;
  bool excludedAfterCount = false;
  for (const std::string& line : pdf.Lines) {
    std::smatch m;
    if (std::regex_search(line, m, page)) pages.push_back(std::stoi(m[1]));
    if (line.find(" records printed.") != std::string::npos) ++counts;
    if (counts == 1 && line.find("EXCLUDED VALUES") != std::string::npos) excludedAfterCount = true;
  }
  EXPECT_EQ(counts, 2);
  EXPECT_TRUE(excludedAfterCount);
  ASSERT_GE(pages.size(), 2u);
  for (std::size_t k = 0; k < pages.size(); ++k) EXPECT_EQ(pages[k], static_cast<int>(k) + 1);
}

INSTANTIATE_TEST_SUITE_P(DemoOffice, EveryDemoReport, ::testing::ValuesIn(kReports),
                         [](const ::testing::TestParamInfo<DemoReport>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kestrun
