// The delimited data export through the print engine: each delimiter with
// quotes, commas and separators inside values, plain amounts, a header with
// as many fields as the data lines, no heading, totals or count line, zero
// and rejected records, columns of several lines, and the address rows.
#include "kestrun/output/delimited_export.h"

#include <gtest/gtest.h>

#include "kestrun/output/record_extras.h"
#include "kestrun/setup/run_line.h"
#include "tests/kestrun/output/extras_fixture.h"

namespace kestrun::output::testing {
namespace {

// The fields of a line in the export's own delimiter (a quoted field's
// doubled double quotes read as one).
std::vector<std::string> split(const std::string& line, int delimiter) {
  std::vector<std::string> fields;
  // Pipe and tab lines end every field with the separator, so any text left after the last
  // separator means the line was not closed. Quoted-comma lines have no trailing separator and are
  // parsed below.
  if (delimiter != kQuotedCommaDelimiter) {
    const char separator = delimiter == kPipeDelimiter ? '|' : '\t';
    std::string field;
    for (char c : line) {
      if (c == separator) {
        fields.push_back(field);
        field.clear();
      } else {
        field += c;
      }
    }
    EXPECT_TRUE(field.empty()) << "every field ends with the separator: " << line;
    return fields;
  }
  // Every field must open with a quote. Inside it, a doubled quote adds one quote and skips the
  // second. A single quote closes the field, and a comma must then follow unless the line ends
  // there.
  std::size_t i = 0;
  while (i < line.size()) {
    EXPECT_EQ(line[i], '"') << line;
    std::string field;
    for (++i; i < line.size(); ++i) {
      if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (line[i] == '"') {
        break;
      } else {
        field += line[i];
      }
    }
    fields.push_back(field);
    // This steps past the closing quote. If the field was never closed, i is already at the end,
    // so this moves it beyond the end and the loop stops.
    i += 1;
    if (i < line.size()) {
      EXPECT_EQ(line[i], ',') << line;
      ++i;
    }
  }
  return fields;
}

// Wraps ReportFixture with the delimited export on, the given delimiter and headers asked for.
// start installs the record extras on the context before starting the report and keeps the shared
// pointer it returns for the life of the Export.
class Export {
 public:
  explicit Export(int delimiter, ReportFamily family = ReportFamily::Cases) : r(family) {
    r.run.Line.DelimitedExport = true;
    r.run.Line.ExportDelimiter = delimiter;
    r.run.Comm.ExportHeaders = true;
  }
  void start() {
    extras = InstallRecordExtras(*r.ctx);
    r.start();
  }
  // The data file after the finisher's end-of-report call (and no count line).
  std::vector<std::string> finish() {
    r.finish(false);
    return r.lines();
  }
  ReportFixture r;
  std::shared_ptr<RecordExtras> extras;
};

// ---- Each delimiter ---------------------------------------------------------------------------------

struct DelimiterCase {
  // name labels the instantiation in test output; lines are the three data lines expected after
  // the header.
  const char* name;
  int delimiter;
  std::vector<std::string> lines;  // the data lines after the header
};

class Delimiters : public ::testing::TestWithParam<DelimiterCase> {};

// The three records cover plain values, a value with quotes and a comma, and a value holding
// quote-comma-quote, a pipe and a tab, with an empty amount.
TEST_P(Delimiters, ValuesKeepTheirQuotesAndCommasAndTheLineItsFields) {
  const int delimiter = GetParam().delimiter;
  Export e(delimiter);
  e.r.field(Text("A01", "Client", 1, 7));
  e.r.field(Text("A03", "Name", 2, 30));
  e.r.field(Amount("F12", "Fees", 3, 15));
  e.start();
  // Amounts are given as whole numbers without a point. The expectations show them written with
  // two decimals: '-123450' becomes '-1234.50', '1200' becomes '12.00', and the empty amount
  // becomes '0.00'.
  e.r.row({{1, "ADAMS"}, {2, "Smith"}, {3, "-123450"}});
  e.r.row({{1, "BAKER"}, {2, "He said \"hi\", then left"}, {3, "1200"}});
  e.r.row({{1, "CLARK"}, {2, "A\",\"B | C\tD"}, {3, ""}});
  const std::vector<std::string> lines = e.finish();
  ASSERT_EQ(lines.size(), 4u) << e.r.text();  // the header and three records: no totals, no count line
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), GetParam().lines);
  const auto header = split(lines.front(), delimiter);
  ASSERT_EQ(header.size(), 3u) << lines.front();
  EXPECT_EQ(header.at(0), "Client");
  EXPECT_EQ(header.at(1), "Name");
  // Every data line must split into as many fields as the header. This catches a separator left
  // inside a value.
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(split(lines[i], delimiter).size(), header.size());
  // Only in quoted-comma mode does this round-trip through split's doubled-quote rule. Pipe and
  // tab mode keep the value as it is, since it holds neither separator.
  EXPECT_EQ(split(lines.at(2), delimiter).at(1), "He said \"hi\", then left");
}

// Only the active separator is replaced inside a value. Pipe mode turns '|' into a space but keeps
// the tab, and tab mode turns the tab into a space but keeps '|'. Quoted-comma mode keeps both and
// doubles the quotes.
INSTANTIATE_TEST_SUITE_P(
    Modes, Delimiters,
    ::testing::Values(
        DelimiterCase{"QuotedComma",
                      kQuotedCommaDelimiter,
                      {"\"ADAMS\",\"Smith\",\"-1234.50\"", "\"BAKER\",\"He said \"\"hi\"\", then left\",\"12.00\"",
                       "\"CLARK\",\"A\"\",\"\"B | C\tD\",\"0.00\""}},
        DelimiterCase{"Pipe",
                      kPipeDelimiter,
                      {"ADAMS|Smith|-1234.50|", "BAKER|He said \"hi\", then left|12.00|", "CLARK|A\",\"B   C\tD|0.00|"}},
        DelimiterCase{"Tab",
                      kTabDelimiter,
                      {"ADAMS\tSmith\t-1234.50\t", "BAKER\tHe said \"hi\", then left\t12.00\t",
                       "CLARK\tA\",\"B | C D\t0.00\t"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Header and records ------------------------------------------------------------------------------

TEST(DelimitedExport, NoHeaderIsWrittenWhenNoRecordIs) {
  // A notes column is set and the delinquent-notes hook returns true, which here rejects every
  // record. With no record written, not even the header is written, and ExportHeaders is left set
  // for the run.
  Export e(kQuotedCommaDelimiter);
  e.r.field(Text("A01", "Client", 1, 7));
  e.r.run.Setup.NotesColumn = 2;
  e.start();
  e.r.ctx->Hooks.LoadDelinquentNotes = [](PrintContext&) { return true; };  // every record rejected
  e.r.row({{1, "ADAMS"}});
  EXPECT_TRUE(e.finish().empty());
  EXPECT_TRUE(e.r.run.Comm.ExportHeaders);
}

// With ExportHeaders off the file holds only the record line, which still ends with the pipe.
TEST(DelimitedExport, WithoutHeadersAskedOnlyTheRecordsAreWritten) {
  Export e(kPipeDelimiter);
  e.r.run.Comm.ExportHeaders = false;
  e.r.field(Text("A01", "Client", 1, 7));
  e.start();
  e.r.row({{1, "ADAMS"}});
  EXPECT_EQ(e.finish(), std::vector<std::string>{"ADAMS|"});
}

// ExcludeZero drops ADAMS, whose only amount is 0. BAKER's 500 is written as '5.00', and
// RecordsPrinted counts only that one record.
TEST(DelimitedExport, ACasesRecordWithoutAmountsIsDroppedWhenZerosAreExcluded) {
  Export e(kPipeDelimiter);
  e.r.run.Comm.ExportHeaders = false;
  e.r.run.Comm.ExcludeZero = true;
  e.r.field(Text("A01", "Client", 1, 7));
  e.r.field(Amount("F12", "Fees", 2, 15));
  e.start();
  e.r.row({{1, "ADAMS"}, {2, "0"}});
  e.r.row({{1, "BAKER"}, {2, "500"}});
  EXPECT_EQ(e.finish(), std::vector<std::string>{"BAKER|5.00|"});
  EXPECT_EQ(e.r.ctx->RecordsPrinted, 1);
}

// A calculated column is a value of the data file too: computed as a printed
// line computes it, written as a plain number, and its range leaves records
// out (the bounds themselves pass).
TEST(DelimitedExport, ACalculatedColumnIsComputedAndItsRangeApplies) {
  // Worked through the include range: ADAMS 2500.00 - 1250.50 = 1249.50, exactly the upper bound,
  // so it passes. BAKER 1000.00 - 2000.00 = -1000.00 lies inside the bounds. CLARK 5000.00 - 0.00
  // = 5000.00 is above 1249.50 and is left out.
  Export e(kPipeDelimiter);
  e.r.run.Comm.ExportHeaders = false;
  e.r.field(Text("A01", "Client", 1, 7));
  e.r.field(Amount("F12", "Fees", 2, 15));
  e.r.field(Amount("F14", "Billed", 3, 15));
  setup::TCalcFld calc;
  calc.Name = "Write Down";
  calc.Column = 4;
  calc.Width = 14;
  calc.Operands = {2, 3};
  calc.ResultKind = 1;  // column 2 - column 3
  calc.Mask = "##,###,##0.00 ;##,###,##0.00-";
  calc.FormatShort = "%15s";
  calc.SortLetter = 'I';  // an include range
  calc.RangeFrom = "   -1000000.00";
  calc.RangeTo = "    1249.50";
  e.r.run.Calc.Fields.push_back(calc);
  e.r.run.Calc.HasCalcFields = true;
  // The table is zero-based: entry k-1 describes column k. So entry 3 below is column 4, the
  // calculated one, and ColumnWidths index 3 widens that same column.
  for (int k = 1; k <= 26; ++k) e.r.run.Calc.ColumnTable.at(static_cast<std::size_t>(k - 1)) = {k, k};
  e.r.run.Calc.ColumnTable.at(3) = {-4, 4};
  e.r.run.Setup.ColumnWidths.at(3) = 15;
  e.r.run.Setup.MaxColumn = 4;
  e.start();
  e.r.row({{1, "ADAMS"}, {2, "250000"}, {3, "125050"}});
  e.r.row({{1, "BAKER"}, {2, "100000"}, {3, "200000"}});
  e.r.row({{1, "CLARK"}, {2, "500000"}, {3, "0"}});
  EXPECT_EQ(e.finish(), (std::vector<std::string>{"ADAMS|2500.00|1250.50|1249.50|", "BAKER|1000.00|2000.00|-1000.00|"}));
  EXPECT_EQ(e.r.ctx->RecordsPrinted, 2);
}

TEST(DelimitedExport, AStackedAmountIsMadePlainAndTheTextAboveItKeepsItsComma) {
  Export e(kQuotedCommaDelimiter);
  e.r.field(Text("A07", "City", 1, 20));
  FieldDef fees = Amount("F12", "Fees", 1, 15);
  fees.Line = 2;
  e.r.field(fees);
  // Index 0 is column 1, given two lines. Each record spans two lines in a three-line row buffer,
  // so the city and the amount share that column.
  e.r.run.Setup.ColumnLines.at(0) = 2;
  e.r.run.Setup.LinesPerRecord = 2;
  e.r.run.Setup.RowBufferLines = 3;
  e.start();
  e.r.ctx->RowBuffer.clearCells(2);
  e.r.ctx->RowBuffer.at(1, 1) = "St. Louis, MO";
  e.r.ctx->RowBuffer.at(1, 2) = "-2500000";
  PrintReportHeading(*e.r.ctx, e.r.cursor);
  PrintRecord(*e.r.ctx, e.r.cursor, false);
  const std::vector<std::string> lines = e.finish();
  ASSERT_EQ(lines.size(), 2u);
  // A column of two lines gives two fields, each named by its own field.
  EXPECT_EQ(lines.at(0), "\"City\",\"Fees\"");
  // The comma in the city stays inside its quotes, and '-2500000' is written plainly as
  // '-25000.00'.
  EXPECT_EQ(lines.at(1), "\"St. Louis, MO\",\"-25000.00\"");
}

// In the docket calendar family, the two lines of column 2 are joined with a space into one field.
// Header and record each have two fields, unlike the cases family above, where each line of a
// column is its own field.
TEST(DelimitedExport, ADocketColumnOfSeveralLinesIsOneField) {
  Export e(kQuotedCommaDelimiter, ReportFamily::DocketCalendar);
  e.r.field(Text("F01", "Date", 1, 8));
  e.r.field(Text("F32", "Place", 2, 10));
  e.r.run.Setup.ColumnLines.at(1) = 2;
  e.r.run.Setup.MaxLines = 2;
  e.r.run.Setup.RowBufferLines = 4;
  e.start();
  e.r.ctx->RowBuffer.clearCells(3);
  e.r.ctx->RowBuffer.at(1, 1) = "03/04/24";
  e.r.ctx->RowBuffer.at(2, 1) = "Court";
  e.r.ctx->RowBuffer.at(2, 2) = "Room 5";
  PrintReportHeading(*e.r.ctx, e.r.cursor);
  PrintRecord(*e.r.ctx, e.r.cursor, false);
  const std::vector<std::string> lines = e.finish();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(split(lines.at(0), kQuotedCommaDelimiter).size(), 2u);
  EXPECT_EQ(lines.at(1), "\"03/04/24\",\"Court Room 5\"");
}

TEST(DelimitedExport, EachAddressRowIsALineWithItsCodes) {
  Export e(kPipeDelimiter);
  e.r.run.Comm.ExportHeaders = false;
  UseFolderAsDataFolder(e.r);
  // One address row is written to the product file in the data folder. Its Code carries the
  // record's client and case values, so the export adds a line for it after the record's own line.
  WriteProductFile(e.r.folder.path(), "CaseAddr.qf", {[](Record& rec) {
                     rec.Text("Code", "1001         7").Text("AddressType", "X").Text("FullName", "Alt, One");
                     rec.Text("City", "Chicago");
                   }});
  e.r.field(Text("A01", "Client", 1, 7));
  e.r.field(Text("B01", "Case", 2, 7));
  e.r.field(Text("A03", "Name", 3, 20));
  e.r.field(Text("A07", "City", 4, 12));
  setup::DataSourceState& sources = e.r.run.Sources;
  sources.Labels = {true, false, true, false, 2, true};
  sources.LabelFieldPositions.at(1) = {1, 1};
  sources.LabelFieldPositions.at(11) = {2, 1};
  sources.LabelFieldPositions.at(3) = {3, 1};
  sources.LabelFieldPositions.at(7) = {4, 1};
  e.start();
  e.r.row({{1, "1001"}, {2, "      7"}, {3, "Adams"}, {4, "Salem"}});
  // The case value '      7' is written as '7' on both lines. RecordsPrinted is 2, so the address
  // row counts as a printed record.
  EXPECT_EQ(e.finish(), (std::vector<std::string>{"1001|7|Adams|Salem|", "1001|7|Alt, One|Chicago|"}));
  EXPECT_EQ(e.r.ctx->RecordsPrinted, 2);
}

// Only the exact strings 'Pipe' and 'Tab' choose their separators. A different case, a trailing
// blank, another name or an empty string all fall back to quoted comma.
TEST(ExportDelimiter, OnlyPipeAndTabAsWrittenChooseTheirSeparator) {
  EXPECT_EQ(setup::ExportDelimiterOf("Pipe"), kPipeDelimiter);
  EXPECT_EQ(setup::ExportDelimiterOf("Tab"), kTabDelimiter);
  for (const char* other : {"pipe", "TAB", "", "Comma", "Pipe "}) {
    EXPECT_EQ(setup::ExportDelimiterOf(other), kQuotedCommaDelimiter) << other;
  }
}

// An empty field list gives an empty line in every mode. Two empty fields still give two quoted
// empties, or two tab separators. A CR LF inside a value becomes two spaces.
TEST(DelimitedLine, NoFieldsGiveNoLine) {
  EXPECT_EQ(DelimitedLine({}, kQuotedCommaDelimiter), "");
  EXPECT_EQ(DelimitedLine({}, kPipeDelimiter), "");
  EXPECT_EQ(DelimitedLine({"", ""}, kQuotedCommaDelimiter), "\"\",\"\"");
  EXPECT_EQ(DelimitedLine({"", ""}, kTabDelimiter), "\t\t");
  EXPECT_EQ(DelimitedLine({"a\r\nb"}, kQuotedCommaDelimiter), "\"a  b\"");
}

}  // namespace
}  // namespace kestrun::output::testing
