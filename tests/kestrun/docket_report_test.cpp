// Docket calendar reports from the calendar file to the delivered output,
// through the real processor started without a display on a generated demo
// office (whose calendar has joined entries with several attendees): read by
// date, by client and case, and by attorney, printed directly and through the
// sort work file, with plain and multiple-value attorney ranges, to a text
// file and to PDF. The expected entries are worked out here from the calendar
// and employee files, read straight with SQLite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kestrun/exit_codes.h"
#include "platform/recordengine/record_engine.h"
#include "tests/kestrun/end_to_end.h"
#include "tools/demo-office/product_files.h"
#include "tools/demo-office/record_builder.h"

namespace kestrun {
namespace {

using testing::DemoOffice;
using testing::FileLines;
using testing::FileText;
using testing::PdfText;
using testing::QueryFile;
using testing::TextLines;
using testing::Trim;
using vexo::store::ReportDefinition;
using vexo::store::TFld;
using vexo::store::testing::FlowField;
using vexo::store::testing::Ranged;
using vexo::store::testing::Sorted;

const std::string kKestrun = std::string(VEXO_BIN_DIR) + "/kestrun";

// --- The calendar, read with SQLite -----------------------------------------------------------------

// One calendar entry: its records share the join prefix, one per attendee.
struct CalendarEntry {
  std::string Prefix;
  std::string Client;  // 7
  std::string Case;    // 7, right-aligned
  std::string Date;    // file date YYMMDD
  std::string Time;    // HHMM
  std::string Entered;  // file date of the entry
  std::vector<std::string> Attendees;  // 4 characters each, in the order the records were written
};

std::vector<CalendarEntry> ReadCalendar() {
  std::vector<CalendarEntry> entries;
  std::map<std::string, std::size_t> byPrefix;
  for (const auto& r : QueryFile(DemoOffice::Get().Folder() + "/Cal.qf",
                                 "SELECT substr(data,33,8), substr(data,5,7), substr(data,12,7), substr(data,23,6),"
                                 " substr(data,29,4), substr(data,19,4), substr(data,52,6)"
                                 " FROM records ORDER BY pos")) {
    const std::string& prefix = r[0];
    auto it = byPrefix.find(prefix);
    if (it == byPrefix.end()) {
      it = byPrefix.emplace(prefix, entries.size()).first;
      entries.push_back(CalendarEntry{prefix, r[1], r[2], r[3], r[4], r[6], {}});
    }
    entries[it->second].Attendees.push_back(r[5]);
  }
  return entries;
}

const std::vector<CalendarEntry>& Calendar() {
  static const std::vector<CalendarEntry> entries = ReadCalendar();
  return entries;
}

// Employee names by code: first name (15) and last name (20).
const std::map<std::string, std::string>& Names() {
  static const std::map<std::string, std::string> names = [] {
    std::map<std::string, std::string> all;
    for (const auto& r : QueryFile(DemoOffice::Get().Folder() + "/YEmpl.qf",
                                   "SELECT substr(data,5,4), substr(data,12,35) FROM records")) {
      all[r[0]] = r[1];
    }
    return all;
  }();
  return names;
}

// "MM/DD/YY" of a file date (YY = year - 1980).
std::string DisplayDate(const std::string& fileDate) {
  const int year = (1980 + std::stoi(fileDate.substr(0, 2))) % 100;
  return fileDate.substr(2, 2) + "/" + fileDate.substr(4, 2) + "/" + (year < 10 ? "0" : "") + std::to_string(year);
}

// "h:mmAM" of a file time.
std::string DisplayTime(const std::string& time) {
  const int hour = std::stoi(time.substr(0, 2));
  const int shown = hour > 12 ? hour - 12 : hour;
  return std::to_string(shown) + ":" + time.substr(2, 2) + (hour >= 12 ? "PM" : "AM");
}

// The code column's lines: three codes a line, at most six.
std::vector<std::string> CodeLines(const std::vector<std::string>& codes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < codes.size() && at < 6; at += 3) {
    std::string line;
    for (std::size_t k = at; k < at + 3 && k < codes.size(); ++k) line += (line.empty() ? "" : "  ") + Trim(codes[k]);
    lines.push_back(line);
  }
  return lines;
}

// --- Reports added to the demo office's docket set ---------------------------------------------------

int AddReport(const std::string& name, const ReportDefinition& definition,
              const std::string& folder = DemoOffice::Get().Folder()) {
  return testing::AddReport(vexo::store::ReportFamily::DocketCalendar, name, definition, -1, folder);
}

// The client with the most entries, and two cases of it (the last of which a
// case range ends on).
struct CaseChoice {
  std::string Client;
  std::string FirstCase, LastCase;
};

CaseChoice BusiestClient() {
  std::map<std::string, std::set<std::string>> cases;
  std::map<std::string, int> entries;
  for (const CalendarEntry& e : Calendar()) {
    cases[e.Client].insert(e.Case);
    ++entries[e.Client];
  }
  std::string best;
  for (const auto& [client, count] : entries) {
    if (cases[client].size() >= 3 && (best.empty() || count > entries[best])) best = client;
  }
  EXPECT_FALSE(best.empty()) << "the demo office has a client with three cases on the calendar";
  const std::vector<std::string> ordered(cases[best].begin(), cases[best].end());
  return CaseChoice{best, ordered.at(0), ordered.at(1)};
}

// Two attorneys that attend joined entries with others.
std::vector<std::string> ListedAttorneys() {
  std::map<std::string, int> joined;
  for (const CalendarEntry& e : Calendar()) {
    if (e.Attendees.size() < 2) continue;
    for (const std::string& a : e.Attendees) ++joined[a];
  }
  std::vector<std::pair<int, std::string>> ranked;
  for (const auto& [code, count] : joined) ranked.push_back({-count, code});
  std::sort(ranked.begin(), ranked.end());
  EXPECT_GE(ranked.size(), 3u);
  // Not the first in code order, so that some of their entries show under another.
  std::vector<std::string> codes{ranked.at(1).second, ranked.at(2).second};
  std::sort(codes.begin(), codes.end());
  return codes;
}

// The attorney most often among several attendees.
std::string ExcludedAttorney() {
  std::map<std::string, int> joined;
  for (const CalendarEntry& e : Calendar()) {
    if (e.Attendees.size() < 2) continue;
    for (const std::string& a : e.Attendees) ++joined[a];
  }
  std::string best;
  for (const auto& [code, count] : joined)
    if (best.empty() || count > joined[best]) best = code;
  return best;
}

struct Reports {
  int ByDate = 0;        // 2024's entries in date order, direct
  int CaseRange = 0;     // one client's first two cases, direct
  int ByAttorney = 0;    // entries of two attorneys, in attorney order, direct
  int ExcludeSorted = 0;  // entries without one attorney, sorted by time and date
  int ByEntryDate = 0;    // sorted by the day each entry was made
  int NameFirst = 0;      // the name, class and department columns before the code column
  int Nothing = 0;
};

const Reports& TestReports() {
  static const Reports reports = [] {
    Reports r;
    {
      ReportDefinition d;
      Ranged(Sorted(FlowField(d, 1, "F01", "D", 1, 8), 1), "I", "440101", "441231");
      FlowField(d, 2, "F02", "T", 2, 8);
      FlowField(d, 3, "F03", "C", 3, 7);
      FlowField(d, 4, "F04", "C", 4, 7);
      FlowField(d, 5, "F20", "C", 5, 14, 2);
      r.ByDate = AddReport("Dates 2024", d);
    }
    {
      const CaseChoice choice = BusiestClient();
      ReportDefinition d;
      Ranged(FlowField(d, 1, "F03", "C", 1, 7), "I", choice.Client, choice.Client);
      Ranged(FlowField(d, 2, "F04", "C", 2, 7), "I", choice.FirstCase, choice.LastCase);
      FlowField(d, 3, "F01", "D", 3, 8);
      FlowField(d, 4, "F02", "T", 4, 8);
      FlowField(d, 5, "F20", "C", 5, 14, 2);
      r.CaseRange = AddReport("Case Range", d);
    }
    {
      const auto listed = ListedAttorneys();
      ReportDefinition d;
      TFld& codes = Sorted(FlowField(d, 1, "F20", "C", 1, 4), 1);
      codes.RangeType = "I";
      codes.MultiRange = true;
      codes.DisplayWidth = 4;
      d.MultipleRanges[1] = {listed[0], listed[0]};
      d.MultipleRanges[2] = {listed[1], listed[1]};
      codes.RangeFrom = codes.RangeTo = listed[0];
      FlowField(d, 2, "F21", "C", 2, 30);
      Sorted(FlowField(d, 3, "F01", "D", 3, 8), 2);
      FlowField(d, 4, "F02", "T", 4, 8);
      FlowField(d, 5, "F03", "C", 5, 7);
      r.ByAttorney = AddReport("Two Attorneys", d);
    }
    {
      ReportDefinition d;
      Sorted(FlowField(d, 1, "F02", "T", 1, 8), 1);
      Sorted(FlowField(d, 2, "F01", "D", 2, 8), 2);
      FlowField(d, 3, "F03", "C", 3, 7);
      FlowField(d, 4, "F04", "C", 4, 7);
      Ranged(FlowField(d, 5, "F20", "C", 5, 14, 2), "E", ExcludedAttorney(), ExcludedAttorney());
      FlowField(d, 6, "F21", "C", 6, 30, 2);
      r.ExcludeSorted = AddReport("Without One", d);
    }
    {
      ReportDefinition d;
      Sorted(FlowField(d, 1, "F40", "D", 1, 8), 1);
      Sorted(FlowField(d, 2, "F01", "D", 2, 8), 2);
      FlowField(d, 3, "F02", "T", 3, 8);
      FlowField(d, 4, "F20", "C", 4, 14);  // three codes on one line
      r.ByEntryDate = AddReport("Entered", d);
    }
    {
      ReportDefinition d;
      FlowField(d, 1, "F21", "C", 1, 30);
      FlowField(d, 2, "F22", "C", 2, 2);
      FlowField(d, 3, "F24", "C", 3, 2);
      FlowField(d, 4, "F20", "C", 4, 4);
      Ranged(Sorted(FlowField(d, 5, "F01", "D", 5, 8), 1), "I", "440101", "441231");
      FlowField(d, 6, "F02", "T", 6, 8);
      r.NameFirst = AddReport("Name First", d);
    }
    {
      ReportDefinition d;
      FlowField(d, 1, "F01", "D", 1, 8);
      Ranged(FlowField(d, 2, "F20", "C", 0, 4), "I", "QQQ", "QQQ");
      r.Nothing = AddReport("No Entries", d);
    }
    return r;
  }();
  return reports;
}

// --- Runs ------------------------------------------------------------------------------------------------

// A printed entry: the words of its first line and of the line after it.
struct PrintedEntry {
  std::vector<std::string> Words;
  std::vector<std::string> Next;
};

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::stringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The detail lines of a report: those with a time of day.
std::vector<PrintedEntry> Entries(const std::vector<std::string>& lines) {
  static const std::regex time(R"(\b\d{1,2}:\d\d[AP]M\b)");
  std::vector<PrintedEntry> entries;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!std::regex_search(lines[i], time)) continue;
    entries.push_back(PrintedEntry{Words(lines[i]), i + 1 < lines.size() ? Words(lines[i + 1]) : std::vector<std::string>{}});
  }
  return entries;
}

class DocketReport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestReports(); }

  // Runs report `number` to `kind`; gives the output file's path.
  std::string Run(int number, vexo::runfront::OutputKind kind = vexo::runfront::OutputKind::Text,
                  const std::string& folder = DemoOffice::Get().Folder()) {
    auto request = DemoOffice::Get().Request('D', number);
    request.DataFolder = folder;
    request.RegistryFile = folder + "/registry.ini";
    request.Output = kind;
    request.ExportHeaders = kind == vexo::runfront::OutputKind::Delimited;
    request.OutputPath = folder + "/reports/docket-" + std::to_string(number) +
                         (kind == vexo::runfront::OutputKind::Pdf ? ".pdf" : ".txt");
    std::filesystem::remove(request.OutputPath);
    const auto run = vexo::runfront::PrepareRun(request);
    EXPECT_EQ(vexo::runfront::StartProcessor(kKestrun, run, testing::RunEnvironment(folder + "/registry.ini")),
              kExitOk);
    // The run leaves no work file behind, the docket index file included.
    testing::ExpectNoWorkFilesLeft(folder, run, request.SetNumber, {".SRT", ".SR2", ".IDX"});
    return request.OutputPath;
  }
};

TEST_F(DocketReport, ByDatePrintsEachEntryOnceWithAllItsAttendees) {
  std::vector<const CalendarEntry*> expected;
  for (const CalendarEntry& e : Calendar()) {
    if (e.Date >= "440101" && e.Date <= "441231") expected.push_back(&e);
  }
  std::stable_sort(expected.begin(), expected.end(), [](const CalendarEntry* a, const CalendarEntry* b) {
    return std::tie(a->Date, a->Time, a->Prefix) < std::tie(b->Date, b->Time, b->Prefix);
  });
  ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [](const auto* e) { return e->Attendees.size() >= 3; }))
      << "the demo office has entries of 2024 with three attendees";

  auto check = [&](const std::string& text, const char* what) {
    const auto lines = TextLines(text);
    const auto printed = Entries(lines);
    ASSERT_EQ(printed.size(), expected.size()) << what;
    std::string lastDate;
    for (std::size_t k = 0; k < printed.size(); ++k) {
      const CalendarEntry& e = *expected[k];
      std::vector<std::string> words = printed[k].Words;
      // A date repeated from the entry before may be left out.
      if (words.front().find('/') == std::string::npos) words.insert(words.begin(), lastDate);
      lastDate = words.front();
      std::vector<std::string> want{DisplayDate(e.Date), DisplayTime(e.Time), Trim(e.Client), Trim(e.Case)};
      const auto codes = CodeLines(e.Attendees);
      for (const std::string& code : Words(codes.at(0))) want.push_back(code);
      EXPECT_EQ(words, want) << what << " entry " << e.Prefix;
      if (codes.size() > 1) {
        EXPECT_EQ(printed[k].Next, Words(codes.at(1))) << what << " entry " << e.Prefix;
      }
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::to_string(expected.size()) + " records printed."), lines.end())
        << what;
  };
  const std::string text = FileText(Run(TestReports().ByDate));
  check(text, "text");
  const auto lines = TextLines(text);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), std::to_string(expected.size()) + " records printed.");
  EXPECT_EQ(lines[lines.size() - 2], "");
  check(PdfText(Run(TestReports().ByDate, vexo::runfront::OutputKind::Pdf)), "pdf");
}

TEST_F(DocketReport, ClientAndCaseRangeKeepsItsLastCase) {
  const CaseChoice choice = BusiestClient();
  std::vector<const CalendarEntry*> expected;
  for (const CalendarEntry& e : Calendar()) {
    if (e.Client == choice.Client && e.Case >= choice.FirstCase && e.Case <= choice.LastCase) expected.push_back(&e);
  }
  std::stable_sort(expected.begin(), expected.end(), [](const CalendarEntry* a, const CalendarEntry* b) {
    return std::tie(a->Case, a->Date, a->Time, a->Prefix) < std::tie(b->Case, b->Date, b->Time, b->Prefix);
  });
  ASSERT_TRUE(std::any_of(expected.begin(), expected.end(),
                          [&](const auto* e) { return e->Case == choice.LastCase; }));
  const auto printed = Entries(FileLines(Run(TestReports().CaseRange)));
  ASSERT_EQ(printed.size(), expected.size());
  std::string client, suffix;
  for (std::size_t k = 0; k < printed.size(); ++k) {
    const CalendarEntry& e = *expected[k];
    std::vector<std::string> words = printed[k].Words;
    // Client and case may be left out when they repeat.
    if (words.front() != Trim(e.Client)) {
      if (words.front() != Trim(e.Case)) words.insert(words.begin(), suffix);
      words.insert(words.begin(), client);
    }
    client = words.at(0);
    suffix = words.at(1);
    std::vector<std::string> want{Trim(e.Client), Trim(e.Case), DisplayDate(e.Date), DisplayTime(e.Time)};
    for (const std::string& code : Words(CodeLines(e.Attendees).at(0))) want.push_back(code);
    EXPECT_EQ(words, want) << "entry " << e.Prefix;
  }
}

// The rows of the attorney report: read in attorney order from the first
// record, each entry is taken at its attendee with the lowest code; the list
// of two attorneys picks the entries.
struct AttorneyRow {
  std::string Attorney, Date, Time, Prefix, Client;
};

std::vector<AttorneyRow> ExpectedByAttorney() {
  const auto listed = ListedAttorneys();
  std::vector<AttorneyRow> expected;
  for (const CalendarEntry& e : Calendar()) {
    const bool wanted = std::any_of(e.Attendees.begin(), e.Attendees.end(), [&](const std::string& a) {
      return a == listed[0] || a == listed[1];
    });
    if (!wanted) continue;
    expected.push_back(
        AttorneyRow{*std::min_element(e.Attendees.begin(), e.Attendees.end()), e.Date, e.Time, e.Prefix, e.Client});
  }
  std::stable_sort(expected.begin(), expected.end(), [](const AttorneyRow& a, const AttorneyRow& b) {
    return std::tie(a.Attorney, a.Date, a.Time, a.Prefix) < std::tie(b.Attorney, b.Date, b.Time, b.Prefix);
  });
  return expected;
}

TEST_F(DocketReport, ByAttorneyListsEachEntryOnceUnderItsFirstAttorney) {
  const auto listed = ListedAttorneys();
  using Row = AttorneyRow;
  const std::vector<Row> expected = ExpectedByAttorney();
  ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [&](const Row& r) {
    return r.Attorney != listed[0] && r.Attorney != listed[1];
  })) << "an entry of a listed attorney is joined with an attorney of a lower code";

  const std::string text = FileText(Run(TestReports().ByAttorney));
  const auto printed = Entries(TextLines(text));
  ASSERT_EQ(printed.size(), expected.size());
  std::string attorney;
  for (std::size_t k = 0; k < printed.size(); ++k) {
    const Row& row = expected[k];
    std::vector<std::string> words = printed[k].Words;
    // The code is printed at the first entry of each attorney.
    if (words.front() == Trim(row.Attorney)) words.erase(words.begin());
    const std::vector<std::string> name = Words(Names().at(row.Attorney));
    std::vector<std::string> want = name;
    want.insert(want.end(), {DisplayDate(row.Date), DisplayTime(row.Time), Trim(row.Client)});
    EXPECT_EQ(words, want) << "entry " << row.Prefix;
  }
  // Each attorney's entries stand together, in code order.
  std::vector<std::string> order;
  for (const Row& row : expected)
    if (order.empty() || order.back() != row.Attorney) order.push_back(row.Attorney);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_NE(text.find(std::to_string(expected.size()) + " records printed."), std::string::npos);
}

// The demo office's "Atty Calendar" prints directly in attorney order, a page
// and a count of entries for each attorney: the last attorney's count is
// printed too, before the count of the report.
TEST_F(DocketReport, DirectPrintEndsWithTheLastGroupsCount) {
  std::map<std::string, int> perAttorney;  // each entry under its attendee of the lowest code
  for (const CalendarEntry& e : Calendar()) ++perAttorney[*std::min_element(e.Attendees.begin(), e.Attendees.end())];
  std::vector<std::string> want;
  for (const auto& [code, count] : perAttorney) want.push_back("Total records this group:  " + std::to_string(count));
  want.push_back(std::to_string(Calendar().size()) + " records printed.");
  ASSERT_GE(perAttorney.size(), 2u);

  constexpr int kAttyCalendar = 2;  // the demo office's docket report number
  const auto lines = FileLines(Run(kAttyCalendar));
  std::vector<std::string> got;
  for (const std::string& line : lines) {
    if (line.rfind("Total records this group:", 0) == 0 || line.find(" records printed.") != std::string::npos) {
      got.push_back(line);
    }
  }
  EXPECT_EQ(got, want);
}

// A delimited export printed directly: one data line per entry after the
// header line, no totals or count line, and the file delivered.
TEST_F(DocketReport, ByAttorneyDelimitedExportHasOneLinePerEntry) {
  const std::vector<AttorneyRow> expected = ExpectedByAttorney();
  const auto lines = FileLines(Run(TestReports().ByAttorney, vexo::runfront::OutputKind::Delimited));
  ASSERT_EQ(lines.size(), expected.size() + 1);
  EXPECT_EQ(lines.front(), R"("Atty code","Attorney name","Date","Time","Cl code")");
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const AttorneyRow& row = expected[k];
    const std::string name = Names().at(row.Attorney);
    const std::string want = "\"" + Trim(row.Attorney) + "\",\"" + Trim(name) + "\",\"" + DisplayDate(row.Date) +
                             "\",\"" + DisplayTime(row.Time) + "\",\"" + Trim(row.Client) + "\"";
    EXPECT_EQ(lines[k + 1], want) << "entry " << row.Prefix;
  }
}

// Windows-1252 letters of the names as PDF text gives them back (UTF-8).
std::string AsUtf8(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

TEST_F(DocketReport, SortedRunLeavesOutEveryEntryTheAttorneyAttends) {
  const std::string excluded = ExcludedAttorney();
  std::vector<const CalendarEntry*> expected;
  for (const CalendarEntry& e : Calendar()) {
    if (std::find(e.Attendees.begin(), e.Attendees.end(), excluded) == e.Attendees.end()) expected.push_back(&e);
  }
  ASSERT_LT(expected.size(), Calendar().size());
  auto check = [&](const std::string& text, bool pdf) {
    const auto lines = TextLines(text);
    const auto printed = Entries(lines);
    ASSERT_EQ(printed.size(), expected.size()) << pdf;
    // Each entry once: time, client, case, the first code line and the name
    // of its first attendee (the date beside the time is left out here).
    std::multiset<std::string> want, got;
    for (const CalendarEntry* e : expected) {
      std::string key;
      for (const std::string& w : Words(DisplayTime(e->Time) + " " + e->Client + " " + e->Case + " " +
                                        CodeLines(e->Attendees).at(0) + " " + Names().at(e->Attendees.front()))) {
        key += (key.empty() ? "" : " ") + w;
      }
      want.insert(pdf ? AsUtf8(key) : key);
    }
    std::vector<int> minutes;
    for (const PrintedEntry& p : printed) {
      const auto time = std::find_if(p.Words.begin(), p.Words.end(),
                                     [](const std::string& w) { return w.find(':') != std::string::npos; });
      ASSERT_NE(time, p.Words.end());
      const std::size_t colon = time->find(':');
      minutes.push_back(std::stoi(time->substr(0, colon)) % 12 * 60 + std::stoi(time->substr(colon + 1, 2)) +
                        (time->find("PM") != std::string::npos ? 720 : 0));
      std::string key = *time;
      for (auto w = time + 2; w != p.Words.end(); ++w) key += " " + *w;
      got.insert(key);
    }
    // Sorted by the time of day.
    EXPECT_TRUE(std::is_sorted(minutes.begin(), minutes.end())) << pdf;
    EXPECT_EQ(got, want) << pdf;
    EXPECT_NE(text.find(std::to_string(expected.size()) + " records printed."), std::string::npos) << pdf;
  };
  check(FileText(Run(TestReports().ExcludeSorted)), false);
  check(PdfText(Run(TestReports().ExcludeSorted, vexo::runfront::OutputKind::Pdf)), true);
}

// Sorted by the entry date: shown as a date, in date order; the codes of a
// one-line code column stand apart.
TEST_F(DocketReport, SortedByEntryDateShowsDatesAndSpacedCodes) {
  std::vector<const CalendarEntry*> expected;
  for (const CalendarEntry& e : Calendar()) expected.push_back(&e);
  std::stable_sort(expected.begin(), expected.end(), [](const CalendarEntry* a, const CalendarEntry* b) {
    return std::tie(a->Entered, a->Date) < std::tie(b->Entered, b->Date);
  });
  const auto printed = Entries(FileLines(Run(TestReports().ByEntryDate)));
  ASSERT_EQ(printed.size(), expected.size());
  std::string entered, date;
  std::vector<std::string> got, want;
  for (std::size_t k = 0; k < printed.size(); ++k) {
    std::vector<std::string> words = printed[k].Words;
    // Repeated sort values may be left out.
    if (words.at(1).find('/') == std::string::npos) {
      words.insert(words.begin(), words.front().find('/') == std::string::npos ? entered : date);
      if (words.at(1).find('/') == std::string::npos) words.insert(words.begin(), entered);
    }
    entered = words.at(0);
    date = words.at(1);
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    got.push_back(line);
    const CalendarEntry& e = *expected[k];
    line = DisplayDate(e.Entered) + " " + DisplayDate(e.Date) + " " + DisplayTime(e.Time);
    for (const std::string& w : Words(CodeLines(e.Attendees).at(0))) line += " " + w;
    want.push_back(line);
  }
  // Entries of one day in their calendar order may come in any order of entry.
  std::multiset<std::string> gotSet(got.begin(), got.end()), wantSet(want.begin(), want.end());
  EXPECT_EQ(gotSet, wantSet);
  for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k].substr(0, 8), want[k].substr(0, 8)) << k;
}

// The attorney's name, class and department columns stand before the code
// column in the report: they still show the entry's first attendee.
TEST_F(DocketReport, AttorneyColumnsBeforeTheCodeColumnShowTheFirstAttendee) {
  std::map<std::string, std::pair<std::string, std::string>> classes;  // code: class, department
  for (const auto& r : QueryFile(DemoOffice::Get().Folder() + "/YEmpl.qf",
                                 "SELECT substr(data,5,4), substr(data,49,2), substr(data,47,2) FROM records")) {
    classes[r[0]] = {r[1], r[2]};
  }
  std::multiset<std::string> want;
  for (const CalendarEntry& e : Calendar()) {
    if (e.Date < "440101" || e.Date > "441231") continue;
    const std::string& first = e.Attendees.front();
    std::string key;
    for (const std::string& w : Words(Names().at(first) + " " + classes.at(first).first + " " +
                                      classes.at(first).second + " " + first)) {
      key += (key.empty() ? "" : " ") + w;
    }
    want.insert(key);
  }
  ASSERT_FALSE(want.empty());
  std::multiset<std::string> got;
  for (const PrintedEntry& p : Entries(FileLines(Run(TestReports().NameFirst)))) {
    // The words before the date (or the time, where a repeated date is left out).
    std::string key;
    for (const std::string& w : p.Words) {
      if (w.find('/') != std::string::npos || w.find(':') != std::string::npos) break;
      key += (key.empty() ? "" : " ") + w;
    }
    got.insert(key);
  }
  EXPECT_EQ(got, want);
}

// A name column of one line beside a code column of three lines (three codes
// a line) takes the code column's lines, one name for each line of codes:
// the first attendee's name, and blanks where a line holds no code (the code
// "none", which names nobody), printed directly and sorted alike.
TEST_F(DocketReport, NameLinesOfEmptyAttendeeSlotsAreBlank) {
  std::multiset<std::string> want;  // the first attendee's last name, per entry of 2024
  for (const CalendarEntry& e : Calendar()) {
    if (e.Date >= "440101" && e.Date <= "441231") want.insert(Words(Names().at(e.Attendees.front())).back());
  }
  ASSERT_FALSE(want.empty());
  static const std::regex date(R"(^\d\d/\d\d/\d\d )");
  static const std::regex none(R"(\bnone\b)");
  for (const bool sorted : {false, true}) {
    SCOPED_TRACE(sorted ? "sorted" : "direct");
    ReportDefinition d;
    TFld& day = Ranged(FlowField(d, 1, "F01", "D", 1, 8), "I", "440101", "441231");
    if (sorted) Sorted(day, 1);
    FlowField(d, 2, "F20", "C", 2, 14, 3);
    FlowField(d, 3, "F21", "C", 3, 30, 1);
    std::multiset<std::string> got;
    for (const std::string& line : FileLines(Run(AddReport(sorted ? "Names Sorted" : "Names Direct", d)))) {
      EXPECT_FALSE(std::regex_search(line, none)) << line;
      // An entry's first line: date, codes, and the first attendee's name.
      if (std::regex_search(line, date)) got.insert(Words(line).back());
    }
    EXPECT_EQ(got, want);
  }
}

// An office of its own whose calendar holds four-letter attorney codes (the
// demo office's have three letters and a blank).
class FourLetterOffice {
 public:
  FourLetterOffice() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrun-docket-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_folder = pattern;
    // A copy of the demo office, its registry pointing at the copy.
    testing::CopyOffice(DemoOffice::Get().Folder(), m_folder);
    const auto& def = demo_office::DemoProductFile("Cal.qf");
    const platform::recordengine::WritesSyncedScope scratch(false);  // test data: no need to wait for the disk
    demo_office::ProductFileWriter writer(m_folder, def);
    demo_office::RecordBuilder r(*def.Format);
    const std::vector<std::pair<std::string, std::vector<std::string>>> entries = {
        {"0930", {"ABCD", "EFGH", "IJKL"}}, {"0800", {"MNOP"}}};
    int prefix = 0;
    for (const auto& [time, attendees] : entries) {
      ++prefix;
      for (const std::string& atty : attendees) {
        r.Clear();
        r.Text("Client", "1001").RightText("Case", "10001").Text("Atty", atty).FileDate("Date", {2024, 6, 3});
        r.Text("Time", time).Text("JoinPrefix", "0000000" + std::to_string(prefix));
        r.RightText("JoinSuffix", std::to_string(attendees.size())).FileDate("LastEntry", {2024, 5, 20});
        writer.Insert(r.Bytes());
      }
    }
    writer.Close();
  }
  ~FourLetterOffice() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  const std::string& Folder() const { return m_folder; }

 private:
  std::string m_folder;
};

// Sorted by time: the codes of a one-line code column are printed apart, and
// the entry date shows as a date.
TEST_F(DocketReport, SortedRunPrintsFourLetterCodesApart) {
  FourLetterOffice office;
  ReportDefinition d;
  Sorted(FlowField(d, 1, "F02", "T", 1, 8), 1);
  FlowField(d, 2, "F40", "D", 2, 8);
  FlowField(d, 3, "F20", "C", 3, 14);
  const int number = AddReport("Four Letters", d, office.Folder());
  const auto printed = Entries(FileLines(Run(number, vexo::runfront::OutputKind::Text, office.Folder())));
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(printed[0].Words, (std::vector<std::string>{"8:00AM", "05/20/24", "MNOP"}));
  EXPECT_EQ(printed[1].Words, (std::vector<std::string>{"9:30AM", "05/20/24", "ABCD", "EFGH", "IJKL"}));
}

TEST_F(DocketReport, NothingSelectedWritesNoReportAndEndsNormally) {
  // Nothing stands at the new print name: no report was made.
  EXPECT_FALSE(std::filesystem::exists(Run(TestReports().Nothing)));
}

}  // namespace
}  // namespace kestrun
