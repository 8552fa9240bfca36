// The round trip of every sample report of every family the processor runs:
// what the report manager's run preparation writes (run line and
// Communication file), the processor's own readers read back into the run
// fields the report and its printing choices stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "kestrun/setup/comm_file.h"
#include "kestrun/setup/run_line.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/end_to_end.h"
#include "tools/run-report/run_front.h"
#include "vexos/store/record_text.h"
#include "vexos/store/report_set.h"

namespace vexo::runfront {
namespace {

namespace fs = std::filesystem;
using kestrun::testing::DemoOffice;
using store::ReportFamily;

// One case of the suite. The enum opens the report set and is what the parsed run line must name;
// the letter is what the request carries. The name also names the test.
struct FamilyRun {
  const char* name;
  ReportFamily family;
  char letter;
  OutputKind output;  // each family through another output
};

// Prints only the name, so failure messages name the family rather than dumping the struct.
void PrintTo(const FamilyRun& f, std::ostream* os) { *os << f.name; }

// The code as the processor reads it: docket calendars keep their own
// client and case codes; the designer's "Active" is the processor's A99.
std::string ReadCode(ReportFamily family, std::string code) {
  // Docket calendar codes are mapped before the A00 check. For example, a calendar's "B01" is
  // expected as "F04", a Cases "A01" stays "A01", and "A00" in any family is expected as "A99".
  if (family == ReportFamily::DocketCalendar && code == "A01") code = "F03";
  if (family == ReportFamily::DocketCalendar && code == "B01") code = "F04";
  return code == "A00" ? "A99" : code;
}

// Builds the header comment line the reader should return. For example, "Round trip" with
// annotation "a\r\nb" gives "Round trip!@#a`b": CR is dropped and LF becomes a grave accent. A
// blank annotation leaves the comment alone, with no "!@#".
std::string SentComment(const std::string& comment, const std::string& annotation) {
  if (store::IsBlank(annotation)) return comment;
  std::string line = comment + "!@#";
  for (char c : annotation) {
    if (c == '\n') line += '`';
    else if (c != '\r') line += c;
  }
  return line;
}

// scoped is built from ui, so ui must be declared first: members are built in declaration order.
class RoundTrip : public ::testing::TestWithParam<FamilyRun> {
 protected:
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};
};

// Every report stored in the family's set is prepared, parsed back from the run line and
// Communication file, and compared with its stored definition.
TEST_P(RoundTrip, EverySampleReportReadsBackAsPrepared) {
  const FamilyRun& f = GetParam();
  const DemoOffice& office = DemoOffice::Get();
  store::ReportSet set(f.family, office.Folder(), VEXO_BIN_DIR, demo_office::kDemoWorkstationId);
  ASSERT_EQ(set.OpenExisting(), store::OpenResult::Opened);
  const std::vector<store::ReportEntry> entries = set.Reports();
  // At least two reports, so the loop checks more than a single entry.
  ASSERT_GE(entries.size(), 2u);
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const store::ReportEntry& entry = entries[index];
    SCOPED_TRACE(entry.name);
    set.Select(static_cast<int>(index));
    // Trimmed here because the expected comment line is built from it by SentComment.
    const std::string annotation = store::Trim(set.ReportAnnotation);
    store::ReportDefinition definition;
    store::LoadOptions load;
    load.ForRun = true;
    ASSERT_EQ(set.FileToFields(definition, static_cast<int>(index), load), store::LoadOutcome::Loaded);

    RunRequest request = office.Request(f.letter, entry.number);
    request.Output = f.output;
    // Each report in the loop writes to the same path, round-trip.<letter>, and Screen output gets
    // no path. The previous report's file is removed just below.
    request.OutputPath = f.output == OutputKind::Screen ? "" : office.ReportPath("round-trip." + std::string(1, f.letter));
    if (f.output == OutputKind::Pdf) request.OutputPath += ".pdf";
    request.HeaderComment = "Round trip";
    request.ExportHeaders = f.output == OutputKind::Delimited;
    // Orientation 'C' and 60 lines are read back from the parsed run line further down.
    request.Orientation = 'C';
    request.PageLength = 60;
    fs::remove(request.OutputPath);
    const PreparedRun run = PrepareRun(request);

    // The run line, as the processor takes it apart.
    kestrun::setup::RunState state;
    state.Program.DataFolder = office.Folder();
    // A run with one argument leaves Parameter2 empty.
    state.Arguments.Parameter1 = run.Arguments.at(0);
    state.Arguments.Parameter2 = run.Arguments.size() > 1 ? run.Arguments[1] : "";
    // Settings lookup that answers every key with an empty string, so the run line alone decides
    // the parse.
    const auto noSetting = [](const std::string&, bool) { return std::string(); };
    // A fixed work date keeps WorkDateText the same on every run.
    ASSERT_EQ(kestrun::setup::ParseRunLine(state, noSetting, {2024, 12, 31}), kestrun::setup::ParseOutcome::Run);
    const kestrun::setup::RunLineResults& line = state.Line;
    EXPECT_EQ(line.WorkDateText, "441231");
    EXPECT_EQ(line.FamilyLetter, f.family);
    EXPECT_EQ(line.SetNumber, demo_office::kDemoWorkstationId);
    EXPECT_EQ(line.CommFileName, run.CommFilePath);
    EXPECT_EQ(line.OrientationCode, 'C');
    EXPECT_EQ(state.Page.LinesPerPage, 60);
    EXPECT_FALSE(line.UnattendedRun);
    switch (f.output) {
      case OutputKind::Text:
        EXPECT_EQ(line.Mode(), kestrun::setup::OutputMode::TextFile);
        EXPECT_EQ(line.OutputFileName, request.OutputPath);
        break;
      case OutputKind::Delimited:
        EXPECT_EQ(line.Mode(), kestrun::setup::OutputMode::Delimited);
        EXPECT_EQ(line.OutputFileName, request.OutputPath);
        break;
      case OutputKind::Pdf:
        EXPECT_EQ(line.Mode(), kestrun::setup::OutputMode::Pdf);
        EXPECT_EQ(line.OutputFileName, request.OutputPath);
        EXPECT_EQ(line.PrinterName, "Office LaserJet");
        break;
      case OutputKind::Screen:
        EXPECT_EQ(line.Mode(), kestrun::setup::OutputMode::Screen);
        // Screen output goes to a file in the data folder named by the eight run-line characters
        // from offset 6. It must exist and is removed so the next report starts without it.
        EXPECT_EQ(line.OutputFileName, office.Folder() + "/" + line.RunLine.substr(6, 8));
        EXPECT_TRUE(fs::exists(line.OutputFileName));
        fs::remove(line.OutputFileName);
        break;
      // No instance uses Printer.
      case OutputKind::Printer:
        break;
    }

    // The Communication file, as the processor reads it.
    vexo::common::FormatSettings format;
    ASSERT_NO_THROW(kestrun::setup::ReadCommunicationFile(run.CommFileText, f.family, state.Comm, format));
    const kestrun::setup::CommFileResults& comm = state.Comm;
    EXPECT_EQ(store::Trim(comm.ReportTitle), entry.name);
    EXPECT_EQ(comm.HeaderComment, SentComment("Round trip", annotation));
    EXPECT_EQ(comm.ReportNumber, entry.number);
    if (store::FamilyHasTypeDigit(f.family)) {
      // The subtype is the first character of the entry's extra text as a digit: '3' gives 3.
      EXPECT_EQ(comm.ReportSubtype, entry.extra.at(0) - '0');
    }
    EXPECT_TRUE(comm.UniqueCaseSuffix);
    EXPECT_TRUE(comm.MonthFirstDates);
    EXPECT_FALSE(comm.ExcludeZero);
    // The office's stored label columns 001, 041 and 081.
    EXPECT_EQ(comm.LabelTabs, (std::array<int, 3>{1, 41, 81}));
    EXPECT_EQ(comm.ExportHeaders, f.output == OutputKind::Delimited);

    // Every field of the definition, where the processor looks for it: the
    // ranged ones among the range slots, the printed ones among the columns.
    std::vector<std::string> ranges, printed, readRanges, readPrinted;
    // Unused and calculated slots are skipped. A slot ranged as I, E or Y and also printed in a
    // column lands in both lists.
    for (const store::TFld& slot : definition.ReportFields) {
      if (!slot.inUse() || slot.Calculated) continue;
      const std::string designation = store::Trim(slot.RangeType);
      if (designation == "I" || designation == "E" || designation == "Y") ranges.push_back(ReadCode(f.family, slot.Code));
      if (slot.Column > 0) printed.push_back(ReadCode(f.family, slot.Code));
    }
    // Slots with empty codes are unused and are skipped.
    for (const auto& slot : comm.RangeSlots) {
      if (slot.Code.empty()) continue;
      readRanges.push_back(slot.Code);
      EXPECT_FALSE(slot.Caption.empty()) << slot.Code;
    }
    for (const auto& field : comm.PrintedFieldCodes) {
      if (field.Code.empty()) continue;
      readPrinted.push_back(field.Code);
      EXPECT_FALSE(field.Caption.empty()) << field.Code;
      // A printed caption longer than 44 characters fails the test.
      EXPECT_LE(field.Caption.size(), 44u) << field.Code;
    }
    // Sorting compares the lists without regard to order, but duplicates still count.
    for (auto* list : {&ranges, &printed, &readRanges, &readPrinted}) std::sort(list->begin(), list->end());
    EXPECT_EQ(readRanges, ranges);
    EXPECT_EQ(readPrinted, printed);
    // Each report's Communication file is removed, so the files from the loop do not pile up.
    fs::remove(run.CommFilePath);
  }
  set.Close();
}

// Four instances, each family through a different output kind.
INSTANTIATE_TEST_SUITE_P(Families, RoundTrip,
                         ::testing::Values(FamilyRun{"Cases", ReportFamily::Cases, 'C', OutputKind::Text},
                                           FamilyRun{"DocketCalendar", ReportFamily::DocketCalendar, 'D',
                                                     OutputKind::Screen},
                                           FamilyRun{"Transactions", ReportFamily::Transactions, 'T',
                                                     OutputKind::Delimited},
                                           FamilyRun{"RevenueAllocation", ReportFamily::RevenueAllocation, 'W',
                                                     OutputKind::Pdf}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexo::runfront
