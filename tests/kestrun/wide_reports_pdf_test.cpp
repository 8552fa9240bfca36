// Reports wider than the page, of every family, printed to PDF as a user
// prints them (the run tool and the real processor, unattended), beside the
// same report to a text file. A report is a grid: its column ruler and
// headings, detail, subtotal and total lines take one character width, so
// each word of them stands at its character's place (a column's first word
// at the same x on every row, a heading over its column); every grid line of
// the text file is a line of the PDF, none of its words wrapped onto another
// line; and no word of any line lies past the page's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kestrun/exit_codes.h"
#include "platform/text/cp1252.h"
#include "tests/kestrun/end_to_end.h"
#include "tests/vellumpress/pdf_test_support.h"

namespace kestrun {
namespace {

using testing::AmountOf2024;
using testing::DemoOffice;
using vellum::testing::WordBox;
using vexo::store::ReportDefinition;
using vexo::store::ReportFamily;
using vexo::store::testing::FlowField;
using vexo::store::testing::GridField;
using vexo::store::testing::Ranged;
using vexo::store::testing::Sorted;

struct WideReport {
  const char* Name;
  const char* Family;
};

void PrintTo(const WideReport& report, std::ostream* out) { *out << report.Name; }

// Reports of about 300 characters a line in every family (the smallest
// report font fits some 240 on the page), and the sample Fees by Atty, whose
// grid fits the page and whose Ranges line does not.
const WideReport kReports[] = {
    {"FeesByAtty", "c"}, {"WideCases", "c"}, {"WideDocket", "d"}, {"WideFees", "t"}, {"WideRevenue", "r"},
};

// The report's number; the wide reports are added to the demo office at the
// first call.
int ReportNumber(const std::string& name) {
  static const std::map<std::string, int> numbers = [] {
    std::map<std::string, int> r;
    r["FeesByAtty"] = 3;
    {
      // Cases: clients with their cases, subtotalled per client, and twelve
      // amount columns.
      ReportDefinition d;
      Sorted(GridField(d, 1, "A01", "C", 1, 1, 7), 1, "S");
      GridField(d, 2, "A03", "C", 2, 1, 40);
      GridField(d, 3, "B04", "C", 3, 1, 50);
      const char* codes[] = {"F12", "F14", "X21", "X31"};
      for (int k = 0; k < 12; ++k) AmountOf2024(d, 4 + k, codes[k % 4], 4 + k, false);
      r["WideCases"] = testing::AddReport(ReportFamily::Cases, "Wide Cases", d);
    }
    {
      // Docket calendar: the year's entries by day (a day separator before
      // each day) with descriptions, places and the case.
      ReportDefinition d;
      Ranged(Sorted(FlowField(d, 1, "F01", "D", 1, 8), 1, "S"), "I", "440101", "441231");
      FlowField(d, 2, "F02", "T", 2, 8);
      FlowField(d, 3, "A01", "C", 3, 7);
      FlowField(d, 4, "B01", "C", 4, 7);
      FlowField(d, 5, "F20", "C", 5, 14, 2);
      FlowField(d, 6, "F26", "C", 6, 30);
      FlowField(d, 7, "F28", "C", 7, 30);
      FlowField(d, 8, "F31", "C", 8, 99, 3);
      FlowField(d, 9, "F33", "C", 9, 40);
      FlowField(d, 10, "A03", "C", 10, 40);
      FlowField(d, 11, "B04", "C", 11, 50);
      r["WideDocket"] = testing::AddReport(ReportFamily::DocketCalendar, "Wide Docket", d);
    }
    {
      // Transactions: the first quarter's fees, subtotalled per client.
      ReportDefinition d;
      Sorted(FlowField(d, 1, "A01", "C", 1, 7), 1, "S");
      FlowField(d, 2, "B01", "C", 2, 7);
      Ranged(FlowField(d, 3, "F01", "D", 3, 8), "I", "440101", "440331");
      FlowField(d, 4, "F20", "C", 4, 4);
      FlowField(d, 5, "F21", "C", 5, 36);
      FlowField(d, 6, "F05", "C", 6, 30);
      FlowField(d, 7, "F06", "C", 7, 99);
      FlowField(d, 8, "F07", "C", 8, 8);
      int column = 9;
      for (const char* code : {"F11", "F12", "F14", "F41", "F42"}) {
        FlowField(d, column, code, "N", column, 15);
        ++column;
      }
      r["WideFees"] = testing::AddReport(ReportFamily::Transactions, "Wide Fees", d, 1);
    }
    {
      // Revenue allocation: each worker's shares of the year's fees, sixteen
      // amount columns.
      ReportDefinition d;
      Sorted(GridField(d, 1, "F20", "C", 1, 1, 4), 1, "S");
      GridField(d, 2, "F21", "C", 2, 1, 30);
      const char* codes[] = {"F14", "X01", "X02", "X03"};
      for (int k = 0; k < 16; ++k) AmountOf2024(d, 3 + k, codes[k % 4], 3 + k, true);
      r["WideRevenue"] = testing::AddReport(ReportFamily::RevenueAllocation, "Wide Shares", d, 1);
    }
    return r;
  }();
  return numbers.at(name);
}

// A word of a text line and the place of its first character.
struct PlacedWord {
  std::size_t Offset;
  std::string Text;
};

// The words of a line of the text file (Windows-1252, a character a byte),
// in UTF-8 as pdftotext gives them.
std::vector<PlacedWord> PlacedWords(const std::string& line) {
  std::vector<PlacedWord> words;
  for (std::size_t at = line.find_first_not_of(' '); at != std::string::npos;) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    words.push_back({at, platform::text::cp1252ToUtf8(line.substr(at, end - at))});
    at = line.find_first_not_of(' ', end);
  }
  return words;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// The grid lines of a report's text file, by their words: the column ruler,
// the heading lines under it and every line from the first ruler on that is
// no page heading, day separator, group count or count line. Each with the places of its words; a text that stands at two
// different places is left out (it cannot tell where a PDF word belongs).
std::map<std::string, std::vector<std::size_t>> GridLines(const std::vector<std::string>& lines) {
  static const std::regex ruler(R"(^\s*(\(\d+\)\s*)+$)");
  static const std::regex title(R"(\bPg \d+\s*$)");
  static const std::regex subtitle(R"(^\s*-[A-Za-z ]+-\s*$)");
  static const std::regex daySeparator(R"(^\s*[-=]{10}\s)");
  std::map<std::string, std::vector<std::size_t>> grid;
  std::set<std::string> ambiguous;
  bool started = false;
  for (const std::string& line : lines) {
    if (std::regex_match(line, ruler)) started = true;
    if (!started || line.find_first_not_of(' ') == std::string::npos) continue;
    if (std::regex_search(line, title) || std::regex_match(line, subtitle) || std::regex_search(line, daySeparator) ||
        line.find("Total records this group:") != std::string::npos ||
        line.find(" records printed.") != std::string::npos || line.find("EXCLUDED VALUES") != std::string::npos) {
      continue;
    }
    std::vector<std::string> texts;
    std::vector<std::size_t> offsets;
    for (const PlacedWord& w : PlacedWords(line)) {
      texts.push_back(w.Text);
      offsets.push_back(w.Offset);
    }
    const std::string key = Joined(texts);
    const auto [at, added] = grid.emplace(key, offsets);
    if (!added && at->second != offsets) ambiguous.insert(key);
  }
  for (const std::string& key : ambiguous) grid.erase(key);
  return grid;
}

// The words of a PDF by line: words of a page whose boxes share their
// baseline, from left to right.
std::vector<std::vector<WordBox>> PdfLines(std::vector<WordBox> words) {
  std::sort(words.begin(), words.end(), [](const WordBox& a, const WordBox& b) {
    return a.page != b.page ? a.page < b.page : a.yMax != b.yMax ? a.yMax < b.yMax : a.xMin < b.xMin;
  });
  std::vector<std::vector<WordBox>> lines;
  for (const WordBox& w : words) {
    if (lines.empty() || lines.back().front().page != w.page || std::fabs(lines.back().front().yMax - w.yMax) > 1.0) {
      lines.emplace_back();
    }
    lines.back().push_back(w);
  }
  for (auto& line : lines) {
    std::sort(line.begin(), line.end(), [](const WordBox& a, const WordBox& b) { return a.xMin < b.xMin; });
  }
  return lines;
}

class WideReportPdf : public ::testing::TestWithParam<WideReport> {};

TEST_P(WideReportPdf, ItsGridTakesOneCharacterWidthAndNoWordPassesThePageEdge) {
  const WideReport& r = GetParam();
  const int number = ReportNumber(r.Name);
  const std::string folder = DemoOffice::Get().Folder();
  const std::string name = std::string("wide-") + r.Family + std::to_string(number);
  const testing::ToolRun text =
      testing::RunWithTool(folder, r.Family, number, "text", DemoOffice::Get().ReportPath(name + ".txt"));
  ASSERT_EQ(text.Status, kExitOk);
  const std::string pdfPath = DemoOffice::Get().ReportPath(name + ".pdf");
  const testing::ToolRun pdf = testing::RunWithTool(folder, r.Family, number, "pdf", pdfPath);
  ASSERT_EQ(pdf.Status, kExitOk);
  const std::vector<WordBox> words = vellum::testing::wordBoxes(pdfPath);
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(vellum::testing::overlappingWords(words), std::vector<std::string>{});

  const auto grid = GridLines(text.Lines);
  ASSERT_GT(grid.size(), 10u);
  EXPECT_EQ(vellum::testing::wordsPastThePageEdge(words), std::vector<std::string>{});

  // Every grid word, its character's place and where the PDF drew it.
  struct Placed {
    std::size_t Offset;
    double X;
    std::string Where;
  };
  std::vector<Placed> placed;
  std::set<std::string> found;
  for (const auto& line : PdfLines(words)) {
    std::vector<std::string> texts;
    for (const WordBox& w : line) texts.push_back(w.text);
    const std::string key = Joined(texts);
    const auto it = grid.find(key);
    if (it == grid.end()) continue;
    found.insert(key);
    for (std::size_t k = 0; k < line.size(); ++k) {
      placed.push_back({it->second[k], line[k].xMin,
                        "page " + std::to_string(line[k].page) + " '" + line[k].text + "' of \"" + key + "\""});
    }
  }
  for (const auto& [key, offsets] : grid) EXPECT_TRUE(found.count(key)) << "not a line of the PDF: " << key;

  // One character width and one left edge for all: fitted by least squares,
  // then no word more than a quarter point away from its place.
  ASSERT_GT(placed.size(), 20u);
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const Placed& p : placed) {
    const double o = static_cast<double>(p.Offset);
    n += 1;
    sx += o;
    sy += p.X;
    sxx += o * o;
    sxy += o * p.X;
  }
  const double width = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const double left = (sy - width * sx) / n;
  const Placed* worst = &placed.front();
  for (const Placed& p : placed) {
    if (std::fabs(p.X - (left + width * p.Offset)) > std::fabs(worst->X - (left + width * worst->Offset))) worst = &p;
  }
  EXPECT_LT(std::fabs(worst->X - (left + width * worst->Offset)), 0.25)
      << worst->Where << " at " << worst->X << " pt, its character " << worst->Offset << " at "
      << left + width * worst->Offset << " pt (" << width << " pt a character)";
}

INSTANTIATE_TEST_SUITE_P(DemoOffice, WideReportPdf, ::testing::ValuesIn(kReports),
                         [](const ::testing::TestParamInfo<WideReport>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kestrun
