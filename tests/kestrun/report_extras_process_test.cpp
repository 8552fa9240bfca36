// Cases reports through the real processor, started unattended without a
// display as the report manager starts it, on a generated office: data files
// in each delimiter, mailing labels of the client and case addresses, and the
// notes and case notes columns. The files the runs leave are read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

#include "kestrun/exit_codes.h"
#include "platform/registry/registry.h"
#include "tests/kestrun/end_to_end.h"

namespace kestrun {
namespace {

using testing::DemoOffice;
using testing::FileLines;
using testing::QueryFile;
using testing::Trim;

const std::string kKestrun = std::string(VEXO_BIN_DIR) + "/kestrun";
constexpr char kHostKey[] = "HKEY_LOCAL_MACHINE\\Software\\WFD\\Quillcastor\\Host";

// A text column of a cases report: code, column, line and width.
using TextColumn = std::tuple<const char*, int, int, int>;

// Adds a cases report of text columns to the office's report set; gives its number.
int addCasesReport(const std::string& name, std::initializer_list<TextColumn> columns) {
  vexo::store::ReportDefinition definition;
  int slot = 0;
  for (const auto& [code, column, line, width] : columns) {
    vexo::store::testing::GridField(definition, ++slot, code, "C", column, line, width);
  }
  return testing::AddReport(vexo::store::ReportFamily::Cases, name, definition);
}

std::size_t count(const std::string& line, char c) { return static_cast<std::size_t>(std::count(line.begin(), line.end(), c)); }

class ReportExtrasRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    labelsReport = addCasesReport("Mail Labels", {{"A01", 1, 1, 7}, {"B01", 1, 2, 7}, {"A03", 2, 1, 40},
                                                 {"A02", 2, 2, 30}, {"A05", 3, 1, 30}, {"A06", 3, 2, 30},
                                                 {"A07", 4, 1, 20}, {"A08", 4, 2, 20}, {"T01", 5, 1, 1}});
    notesReport =
        addCasesReport("Case Notes", {{"A01", 1, 1, 7}, {"B01", 2, 1, 7}, {"G01", 3, 1, 0}, {"H01", 4, 1, 40}});
  }

  vexo::runfront::RunRequest request(int number, vexo::runfront::OutputKind output, const std::string& file) const {
    vexo::runfront::RunRequest r = DemoOffice::Get().Request('C', number);
    r.Output = output;
    r.OutputPath = DemoOffice::Get().ReportPath(file);
    r.Unattended = true;
    std::filesystem::remove(r.OutputPath);
    return r;
  }

  std::int32_t run(const vexo::runfront::RunRequest& r, bool columnHeaders = false) const {
    const vexo::runfront::PreparedRun prepared = vexo::runfront::PrepareRun(r);
    if (columnHeaders) testing::AskForColumnHeaders(prepared);
    return vexo::runfront::StartProcessor(kKestrun, prepared, testing::RunEnvironment(DemoOffice::Get().Registry()));
  }

  static void setQuotePipe(const std::string& value) {
    platform::registry::Registry registry(DemoOffice::Get().Registry());
    ASSERT_TRUE(registry.writeString(kHostKey, "QuotePipe", value, true)) << registry.lastError();
  }

  static int labelsReport;
  static int notesReport;
};

int ReportExtrasRun::labelsReport = 0;
int ReportExtrasRun::notesReport = 0;

struct DelimiterRun {
  const char* name;
  const char* quotePipe;
  char separator;
};

class DataFiles : public ReportExtrasRun, public ::testing::WithParamInterface<DelimiterRun> {};

TEST_P(DataFiles, TheClientListAsADataFileWithItsHeader) {
  setQuotePipe(GetParam().quotePipe);
  auto r = request(1, vexo::runfront::OutputKind::Delimited, std::string("clients-") + GetParam().name + ".txt");
  ASSERT_EQ(run(r, true), kExitOk);
  const auto lines = FileLines(r.OutputPath);
  ASSERT_GE(lines.size(), 3u);
  const char separator = GetParam().separator;
  // Every line has the header's fields: no heading, no totals, no count line.
  const std::size_t fields = count(lines.front(), separator);
  for (const std::string& line : lines) {
    if (separator == ',') {
      EXPECT_EQ(line.front(), '"') << line;
      EXPECT_EQ(line.back(), '"') << line;
    } else {
      EXPECT_EQ(line.back(), separator) << line;
    }
    if (line.find("\"\"") == std::string::npos) {
      EXPECT_EQ(count(line, separator), fields) << line;
    }
    EXPECT_EQ(line.find("records printed"), std::string::npos);
  }
  EXPECT_EQ(fields, separator == ',' ? 5u : 6u);  // six columns
}

INSTANTIATE_TEST_SUITE_P(Delimiters, DataFiles,
                         ::testing::Values(DelimiterRun{"quoted", "", ','}, DelimiterRun{"pipe", "Pipe", '|'},
                                           DelimiterRun{"tab", "Tab", '\t'}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportExtrasRun, EachAddressOfACaseIsALineOfTheDataFile) {
  setQuotePipe("Pipe");
  auto r = request(labelsReport, vexo::runfront::OutputKind::Delimited, "addresses.txt");
  ASSERT_EQ(run(r, true), kExitOk);
  const auto lines = FileLines(r.OutputPath);
  ASSERT_GE(lines.size(), 3u);
  // Four columns of two lines and the address type: nine fields.
  // The designer's captions head the columns; the address type is the processor's own.
  EXPECT_EQ(lines.front(),
            "Client code|Case suffix|Client last name|Client first name|Client address line 1|Client address line 2|"
            "Client city|Client state/zip/country|Add Typ|");
  std::map<std::string, int> kinds;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    ASSERT_EQ(count(lines[i], '|'), 9u) << lines[i];
    ++kinds[lines[i].substr(lines[i].size() - 2, 1)];
    // Every row of a data file keeps its client and case codes.
    EXPECT_NE(lines[i].front(), '|') << lines[i];
  }
  EXPECT_GT(kinds["C"], 0);
  EXPECT_GT(kinds["S"], 0);
  EXPECT_EQ(kinds.size(), 4u);  // client, statement, alternate and home addresses
}

TEST_F(ReportExtrasRun, MailingLabelsOfClientsAndCaseAddressesTwoAcross) {
  auto r = request(labelsReport, vexo::runfront::OutputKind::Text, "labels.txt");
  r.MailLabels = true;
  r.LabelTabs = std::array<int, 3>{5, 45, 0};
  ASSERT_EQ(run(r), kExitOk);
  const auto lines = FileLines(r.OutputPath);
  ASSERT_GT(lines.size(), 12u);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  // The labels run starts with one blank line; each label row takes six (a
  // report without amounts ends with one more blank line).
  EXPECT_EQ(lines.front(), "");
  EXPECT_LE((lines.size() - 1) % 6, 1u) << text;
  EXPECT_EQ(lines.back().find_first_not_of(' '), std::string::npos);
  for (std::size_t row = 1; row + 5 < lines.size(); row += 6) {
    EXPECT_FALSE(lines[row].empty()) << "row at line " << row;  // each row has a first line
    EXPECT_EQ(lines[row + 5].find_first_not_of(' '), std::string::npos) << "row at line " << row;
    EXPECT_EQ(lines[row].rfind("    ", 0), 0u);  // the margin
  }
  // Statement addresses of the office's cases, and no count line.
  EXPECT_NE(text.find("Accounts payable"), std::string::npos);
  EXPECT_EQ(text.find("records printed"), std::string::npos);
}

TEST_F(ReportExtrasRun, NotesAndCaseNotesInTheirColumns) {
  auto r = request(notesReport, vexo::runfront::OutputKind::Text, "notes.txt");
  ASSERT_EQ(run(r), kExitOk);
  const auto lines = FileLines(r.OutputPath);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("Delinquent Account Notes") != std::string::npos;
  });
  ASSERT_NE(heading, lines.end()) << text;
  const std::size_t notesAt = heading->find("Delinquent Account Notes");
  const std::size_t caseNotesAt = heading->find("Case Notes", notesAt);
  ASSERT_NE(caseNotesAt, std::string::npos) << text;
  int notes = 0;
  int caseNotes = 0;
  for (auto line = heading + 1; line != lines.end(); ++line) {
    if (line->size() > notesAt && !Trim(line->substr(notesAt, caseNotesAt - notesAt)).empty()) ++notes;
    if (line->size() > caseNotesAt && !Trim(line->substr(caseNotesAt)).empty()) {
      ++caseNotes;
      EXPECT_LE(Trim(line->substr(caseNotesAt)).size(), 39u) << *line;  // wrapped in the column of 40
    }
  }
  EXPECT_GT(notes, 1) << text;
  EXPECT_GT(caseNotes, 1) << text;
  EXPECT_NE(text.find("records printed."), std::string::npos) << text;

  // Each case shows its own notes, one a line in key order, and its case
  // notes (description lines 31 on, joined, runs of blanks as one) wrapped.
  using Key = std::pair<std::string, std::string>;  // client, case (trimmed)
  std::map<Key, std::vector<std::string>> expectedNotes;
  for (const auto& row : QueryFile(DemoOffice::Get().Folder() + "/Note.qf",
                                   "SELECT substr(data,5,7), substr(data,12,7), substr(data,20,78) FROM records"
                                   " ORDER BY k1")) {
    if (!Trim(row[1]).empty()) expectedNotes[{Trim(row[0]), Trim(row[1])}].push_back(Trim(row[2]));
  }
  std::map<Key, std::string> expectedCaseNotes;
  for (const auto& row : QueryFile(DemoOffice::Get().Folder() + "/Cdesc.qf",
                                   "SELECT substr(data,5,7), substr(data,12,7), substr(data,21) FROM records"
                                   " WHERE CAST(substr(data,19,2) AS TEXT) BETWEEN '31' AND '98' ORDER BY k0")) {
    expectedCaseNotes[{Trim(row[0]), Trim(row[1])}] += row[2];
  }
  for (auto& [key, notesText] : expectedCaseNotes) {
    std::string collapsed;
    for (char c : notesText) {
      if (c == ' ' && (collapsed.empty() || collapsed.back() == ' ')) continue;
      collapsed += c;
    }
    notesText = Trim(collapsed);
  }
  std::map<Key, std::vector<std::string>> printedNotes;
  std::map<Key, std::string> printedCaseNotes;
  std::optional<Key> current;
  for (auto line = heading + 1; line != lines.end(); ++line) {
    const std::string codes = Trim(line->substr(0, std::min(notesAt, line->size())));
    if (!codes.empty()) {
      // A record's first line starts with its codes; any other text is a page heading.
      std::stringstream in(codes);
      Key key;
      in >> key.first >> key.second;
      current.reset();
      const auto digits = [](const std::string& code) {
        return !code.empty() && code.find_first_not_of("0123456789") == std::string::npos;
      };
      if (!digits(key.first) || !digits(key.second)) continue;
      current = key;
      printedCaseNotes[key];
    } else if (Trim(*line).empty()) {
      current.reset();  // the blank line between records
    }
    if (!current) continue;
    const std::string note = Trim(line->substr(notesAt, caseNotesAt - notesAt));
    if (!note.empty()) printedNotes[*current].push_back(note);
    const std::string caseNote = line->size() > caseNotesAt ? Trim(line->substr(caseNotesAt)) : "";
    if (!caseNote.empty()) {
      std::string& all = printedCaseNotes[*current];
      all += (all.empty() ? "" : " ") + caseNote;
    }
  }
  ASSERT_FALSE(printedCaseNotes.empty());
  for (const auto& [key, caseNotesText] : printedCaseNotes) {
    const auto notesOf = expectedNotes.find(key);
    EXPECT_EQ(printedNotes[key], notesOf == expectedNotes.end() ? std::vector<std::string>{} : notesOf->second)
        << key.first << "/" << key.second;
    const auto caseNotesOf = expectedCaseNotes.find(key);
    EXPECT_EQ(caseNotesText, caseNotesOf == expectedCaseNotes.end() ? "" : caseNotesOf->second)
        << key.first << "/" << key.second;
  }
}

}  // namespace
}  // namespace kestrun
