// The Communication file: reading it for each family, its fix-ups, the
// used-code list, the title line and the mailing-label format, and files
// that cannot be read.
#include "kestrun/setup/comm_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kestrun::setup {
namespace {

// A Communication file as the report manager writes it.
struct CommFile {
  // In a Cases file the title keeps its trailing spaces; in the revenue allocation test the
  // padding and a trailing flag letter are cut instead.
  std::string Title = "Client List   ";
  std::string Header = "Year end";
  // Leading spaces are allowed: the reader turns "  7" into ReportNumber 7, while "abc" and "  0"
  // are refused in the fault cases below.
  std::string Number = "  7";
  // Up to five range slots. Each code line is a three-character code followed by a data letter, so
  // "A00C" is read as code A00 (rewritten to A99) with DataLetter 'C'.
  std::vector<std::pair<std::string, std::string>> Ranges;   // code line, caption
  // Up to 21 printed fields, each one a code line followed by a caption line.
  std::vector<std::pair<std::string, std::string>> Printed;  // code, caption
  std::string Subtype;                                        // T and W only
  // Option lines in the order the tests read them: unique case suffix ("1" sets it), date order
  // ("M" or "D"), exclude zero ("Y"), three label tabs, and export headers ("Y").
  std::vector<std::string> Options = {"0", "M", "Y", "5", "40", "0", "Y"};

  // The 3 heading lines, 5 range pairs (10 lines) and 21 printed pairs (42 lines) always make 55
  // lines. The optional subtype and the option lines follow, each line ended with CR LF.
  std::string Text() const {
    std::vector<std::string> lines = {Title, Header, Number};
    // Unused slots are still written as two empty lines, so every later line keeps its position
    // however many ranges are given.
    for (int k = 0; k < 5; ++k) {
      lines.push_back(k < static_cast<int>(Ranges.size()) ? Ranges[k].first : "");
      lines.push_back(k < static_cast<int>(Ranges.size()) ? Ranges[k].second : "");
    }
    for (int k = 0; k < 21; ++k) {
      lines.push_back(k < static_cast<int>(Printed.size()) ? Printed[k].first : "");
      lines.push_back(k < static_cast<int>(Printed.size()) ? Printed[k].second : "");
    }
    if (!Subtype.empty()) lines.push_back(Subtype);
    lines.insert(lines.end(), Options.begin(), Options.end());
    std::string text;
    // Lines end in CR LF here; the line-feed test strips every CR to check that the reader also
    // splits on LF alone.
    for (const auto& line : lines) text += line + "\r\n";
    return text;
  }
};

// Reads into a fresh results object. The format is passed by reference because the reader may
// rewrite its shortDateFormat to match the file's date order.
CommFileResults Read(const CommFile& file, ReportFamily family, vexo::common::FormatSettings& format) {
  CommFileResults comm;
  ReadCommunicationFile(file.Text(), family, comm, format);
  return comm;
}

TEST(CommunicationFile, CasesFileReadsEveryLineWithItsFixUps) {
  CommFile file;
  // The fix-ups under test: range code A00 becomes A99 and B17 becomes B05, and G01 and H01 in the
  // ranges set their flags. The unused fifth slot stays empty.
  file.Ranges = {{"A00C", "Active"}, {"G01C", "Notes"}, {"H01Y", "Case description"}, {"B17C", "Resp attorneys 1, 2 or 3"}};
  // The printed A00 is rewritten to A99 as in the ranges, and each "- " inside a caption is
  // dropped, so "coordinat- ing" becomes "coordinating".
  file.Printed = {{"A01", "Client code"}, {"A00", "Active"}, {"A12", "Client coordinat- ing atty (coordinat- ing)"}};
  vexo::common::FormatSettings format;
  // A day-first workstation format, which the file's "M" option overrides.
  format.shortDateFormat = "dd/MM/yyyy";
  const CommFileResults comm = Read(file, ReportFamily::Cases, format);
  EXPECT_EQ(comm.ReportTitle, "Client List   ");
  EXPECT_EQ(comm.HeaderComment, "Year end");
  EXPECT_EQ(comm.ReportNumber, 7);
  EXPECT_EQ(comm.RangeSlots[0].Code, "A99");
  EXPECT_EQ(comm.RangeSlots[0].DataLetter, 'C');
  EXPECT_EQ(comm.RangeSlots[2].Code, "H01");
  EXPECT_EQ(comm.RangeSlots[3].Code, "B05");
  EXPECT_TRUE(comm.G01InRanges);
  EXPECT_TRUE(comm.H01InRanges);
  EXPECT_FALSE(comm.RangeSlots[4].InUse());
  EXPECT_EQ(comm.PrintedFieldCodes[1].Code, "A99");
  EXPECT_EQ(comm.PrintedFieldCodes[2].Caption, "Client coordinating atty (coordinating)");
  EXPECT_TRUE(comm.MonthFirstDates);
  EXPECT_EQ(format.shortDateFormat, "mm/dd/yy");  // a day-first workstation runs month first
  EXPECT_TRUE(comm.ExcludeZero);
  EXPECT_EQ(comm.LabelTabs, (std::array<int, 3>{5, 40, 0}));
  EXPECT_TRUE(comm.ExportHeaders);
}

TEST(CommunicationFile, DocketFileHasNoSubtypeLine) {
  CommFile file;
  // Unique suffix on, day-first dates, export headers off. The "D" option turns the default
  // month-first format into "dd/mm/yy".
  file.Options = {"1", "D", "N", "0", "0", "0", "N"};
  vexo::common::FormatSettings format;  // month first
  const CommFileResults comm = Read(file, ReportFamily::DocketCalendar, format);
  EXPECT_TRUE(comm.UniqueCaseSuffix);
  EXPECT_FALSE(comm.MonthFirstDates);
  EXPECT_EQ(format.shortDateFormat, "dd/mm/yy");
  EXPECT_FALSE(comm.ExportHeaders);
}

// The file's default "M" option does not rewrite a year-first format.
TEST(CommunicationFile, YearFirstFormatIsKept) {
  CommFile file;
  vexo::common::FormatSettings format;
  format.shortDateFormat = "yyyy-MM-dd";
  Read(file, ReportFamily::Cases, format);
  EXPECT_EQ(format.shortDateFormat, "yyyy-MM-dd");
}

TEST(CommunicationFile, RevenueAllocationTitleCarriesTheBillingEmployeeFlag) {
  CommFile file;
  // The padding and the trailing "B" are cut from the title, and the "B" sets
  // BillingEmployeeAllocation.
  file.Title = "Fee Revenue      B";
  file.Subtype = "2";
  vexo::common::FormatSettings format;
  const CommFileResults comm = Read(file, ReportFamily::RevenueAllocation, format);
  EXPECT_EQ(comm.ReportTitle, "Fee Revenue");
  EXPECT_TRUE(comm.BillingEmployeeAllocation);
  EXPECT_EQ(comm.ReportSubtype, 2);
}

TEST(CommunicationFile, MissingOptionLinesReadAsEmpty) {
  CommFile file;
  file.Subtype = "4";
  file.Options.clear();
  vexo::common::FormatSettings format;
  const CommFileResults comm = Read(file, ReportFamily::Transactions, format);
  EXPECT_EQ(comm.ReportSubtype, 4);
  EXPECT_FALSE(comm.ExportHeaders);
  EXPECT_EQ(comm.LabelTabs, (std::array<int, 3>{0, 0, 0}));
}

TEST(CommunicationFile, LinesEndedByLineFeedAloneAreRead) {
  CommFile file;
  std::string text = file.Text();
  std::string plain;
  for (char c : text) {
    if (c != '\r') plain += c;
  }
  CommFileResults comm;
  vexo::common::FormatSettings format;
  ReadCommunicationFile(plain, ReportFamily::Cases, comm, format);
  EXPECT_EQ(comm.ReportNumber, 7);
  EXPECT_TRUE(comm.ExportHeaders);
}

// One unreadable file: name becomes the test name, text builds its contents, and why is a piece of
// text the error message must contain.
struct BadFile {
  const char* name;
  ReportFamily family;
  std::function<std::string()> text;
  const char* why;
};

class BadCommunicationFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadCommunicationFile, IsRefusedWithTheReadMessage) {
  const BadFile& c = GetParam();
  CommFileResults comm;
  vexo::common::FormatSettings format;
  try {
    // The reader must throw CommFileError; reaching the FAIL means no error was raised.
    ReadCommunicationFile(c.text(), c.family, comm, format);
    FAIL() << "no error";
  } catch (const CommFileError& e) {
    const std::string text = e.what();
    // An rfind at position 0 checks a prefix: the message must start with kReadFailureText
    // followed by two CRs before the detail.
    EXPECT_EQ(text.rfind(std::string(kReadFailureText) + "\r\r", 0), 0u) << text;
    EXPECT_NE(text.find(c.why), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, BadCommunicationFile,
                         ::testing::Values(BadFile{"Empty", ReportFamily::Cases, [] { return std::string(); },
                                                   "ends after line 0"},
                                           BadFile{"EndsInTheFieldLines", ReportFamily::Cases,
                                                   [] { return CommFile{}.Text().substr(0, 60); }, "need 55 lines"},
                                           BadFile{"TransactionsWithoutSubtypeLine", ReportFamily::Transactions,
                                                   [] {
                                                     CommFile f;
                                                     f.Options.clear();
                                                     return f.Text();
                                                   },
                                                   "need 56 lines"},
                                           BadFile{"ReportNumberNotANumber", ReportFamily::Cases,
                                                   [] {
                                                     CommFile f;
                                                     f.Number = "abc";
                                                     return f.Text();
                                                   },
                                                   "Line 3 (report number)"},
                                           BadFile{"ReportNumberZero", ReportFamily::Cases,
                                                   [] {
                                                     CommFile f;
                                                     // Zero parses as a number but is refused as a report
                                                     // number, which gives a different message from
                                                     // "abc".
                                                     f.Number = "  0";
                                                     return f.Text();
                                                   },
                                                   "not a report number"},
                                           BadFile{"SubtypeNotANumber", ReportFamily::Transactions,
                                                   [] {
                                                     CommFile f;
                                                     // A subtype that is not a number is reported by its
                                                     // line, 56.
                                                     f.Subtype = "x";
                                                     return f.Text();
                                                   },
                                                   "Line 56 (report type)"},
                                           BadFile{"TransactionSubtypeOutOfRange", ReportFamily::Transactions,
                                                   [] {
                                                     CommFile f;
                                                     // Transactions refuses 8; the title tests accept 0,
                                                     // 3 and 7.
                                                     f.Subtype = "8";
                                                     return f.Text();
                                                   },
                                                   "report type 8"},
                                           BadFile{"AllocationSubtypeZero", ReportFamily::RevenueAllocation,
                                                   [] {
                                                     CommFile f;
                                                     // RevenueAllocation refuses 0; its title tests use 1
                                                     // and 2.
                                                     f.Subtype = "0";
                                                     return f.Text();
                                                   },
                                                   "report type 0"},
                                           BadFile{"LabelTabNotANumber", ReportFamily::Cases,
                                                   [] {
                                                     CommFile f;
                                                     // Index 3 is the first label tab; the trailing
                                                     // letter makes it unreadable as a number.
                                                     f.Options[3] = "5a";
                                                     return f.Text();
                                                   },
                                                   "label tab"}),
                         [](const auto& info) { return info.param.name; });

// --- The used-code list -------------------------------------------------------------------------------

TEST(UsedCodes, SortedWithDuplicatesAndRespAttorneysTwice) {
  // The printed B05 and the range B05 with the resp attorneys caption both land in the list, so
  // B05 appears twice. A03, in both printed fields and ranges, appears once. F12 appears twice
  // from two printed entries, and X21 comes only from the ranges.
  CommFileResults comm;
  comm.PrintedFieldCodes[0] = {"B05", "Resp atty"};
  comm.PrintedFieldCodes[1] = {"A03", "Last name"};
  comm.PrintedFieldCodes[2] = {"F12", "Actual"};
  comm.PrintedFieldCodes[3] = {"F12", "Actual prior year"};
  auto slot = [](const char* code, const char* caption) {
    RangeSlot s;
    s.Code = code;
    s.Caption = caption;
    return s;
  };
  comm.RangeSlots[0] = slot("A03", "Last name");
  comm.RangeSlots[1] = slot("B05", "Resp attorneys 1, 2 or 3");
  comm.RangeSlots[2] = slot("X21", "Billed");
  UsedCodeList list;
  CollectUsedFieldCodes(comm, list);
  EXPECT_EQ(list, (UsedCodeList{"A03", "B05", "B05", "F12", "F12", "X21"}));
  // FindUsedCode gives the index of the first match in the sorted list: B05 at 1, F12 at 3, and -1
  // for a code that is absent.
  EXPECT_EQ(FindUsedCode(list, "B05"), 1);
  EXPECT_EQ(FindUsedCode(list, "F12"), 3);
  EXPECT_EQ(FindUsedCode(list, "F13"), -1);
  EXPECT_FALSE(comm.ClientCodeOnly);
}

TEST(UsedCodes, ClientCodeOnlyWhenTheClientCodeLeadsCaseFields) {
  CommFileResults comm;
  // Sorted, the list reads A01 then B01: the client code leads and a case field follows, and
  // ClientCodeOnly is set.
  comm.PrintedFieldCodes[0] = {"B01", "Case"};
  comm.PrintedFieldCodes[1] = {"A01", "Client"};
  UsedCodeList list;
  CollectUsedFieldCodes(comm, list);
  EXPECT_TRUE(comm.ClientCodeOnly);

  // A list of the client code alone has no second code to look at.
  CommFileResults alone;
  alone.PrintedFieldCodes[0] = {"A01", "Client"};
  UsedCodeList one;
  CollectUsedFieldCodes(alone, one);
  EXPECT_FALSE(alone.ClientCodeOnly);
}

// --- Title line and mailing labels ---------------------------------------------------------------------

struct TitleCase {
  ReportFamily family;
  int subtype;
  const char* title;
};

class TitleLine : public ::testing::TestWithParam<TitleCase> {};

// The title line is a prefix chosen by family, and for Transactions and RevenueAllocation also by
// subtype, then ":  " and the report title. With no label marker in the header comment, MailLabels
// stays false.
TEST_P(TitleLine, PrefixByFamilyAndSubtype) {
  RunState state;
  state.Line.FamilyLetter = GetParam().family;
  state.Comm.ReportSubtype = GetParam().subtype;
  state.Comm.ReportTitle = "Journal";
  SetMailLabelsTitleAndParseFFields(state);
  EXPECT_EQ(state.Comm.TitleLine, GetParam().title);
  EXPECT_FALSE(state.Comm.MailLabels);
}

INSTANTIATE_TEST_SUITE_P(
    Families, TitleLine,
    ::testing::Values(TitleCase{ReportFamily::Cases, 0, "VEXO Clients/Cases Report:  Journal"},
                      TitleCase{ReportFamily::DocketCalendar, 0, "VEXO Docket Calendar Report:  Journal"},
                      TitleCase{ReportFamily::Transactions, 0, "VEXO Fee and Cost Transactions Report:  Journal"},
                      TitleCase{ReportFamily::Transactions, 3, "VEXO Trust Activity Report:  Journal"},
                      TitleCase{ReportFamily::Transactions, 7, "VEXO Retainer Transfer Transactions Report:  Journal"},
                      TitleCase{ReportFamily::RevenueAllocation, 1, "VEXO Fee Revenue Allocation Report:  Journal"},
                      TitleCase{ReportFamily::RevenueAllocation, 2, "VEXO Cost Revenue Allocation Report:  Journal"}));

// For a cost allocation (subtype 2) with an allocation range, the range letter picks
// AllocationKind: 'N' gives 1, 'D' gives 2, 'I' gives 3. With no allocation range it stays 0.
TEST(TitleLine, CostAllocationKindFollowsTheAllocationRange) {
  for (auto [letter, kind] : std::vector<std::pair<char, int>>{{'N', 1}, {'D', 2}, {'I', 3}}) {
    RunState state;
    state.Line.FamilyLetter = ReportFamily::RevenueAllocation;
    state.Comm.ReportSubtype = 2;
    state.Setup.AllocationRange = true;
    state.Setup.AllocationRangeLetter = letter;
    SetMailLabelsTitleAndParseFFields(state);
    EXPECT_EQ(state.Comm.AllocationKind, kind) << letter;
  }
  RunState none;
  none.Line.FamilyLetter = ReportFamily::RevenueAllocation;
  none.Comm.ReportSubtype = 2;
  SetMailLabelsTitleAndParseFFields(none);
  EXPECT_EQ(none.Comm.AllocationKind, 0);
}

TEST(MailingLabels, TabsGiveColumnsAndTheLabelFormat) {
  RunState state;
  state.Line.FamilyLetter = ReportFamily::Cases;
  // A header comment equal to kMailLabelsMarker turns labels on and switches the title prefix to
  // its labels form.
  state.Comm.HeaderComment = kMailLabelsMarker;
  state.Comm.ReportTitle = "Labels";
  state.Comm.LabelTabs = {5, 40, 0};
  SetMailLabelsTitleAndParseFFields(state);
  EXPECT_TRUE(state.Comm.MailLabels);
  EXPECT_EQ(state.Comm.TitleLine, "VEXO For Clients/Cases Labels:  Labels");
  // Two nonzero tabs give two label columns.
  EXPECT_EQ(state.Comm.LabelColumns, 2);
  // Widths traced from {5, 40, 0}: 5 - 1 = 4 before the first tab, 40 - 5 = 35 between the tabs,
  // and a last column of 35.
  EXPECT_EQ(state.Comm.LabelFieldWidths, (std::vector<int>{4, 35, 35}));
  // One left-justified %-Ns conversion for each width, in order.
  EXPECT_EQ(state.Comm.LabelFormat, "%-4s%-35s%-35s");

  // The same state is reused, so the second call must replace the widths: {1, 30, 60} gives 0, 29,
  // 30 and a last 30, and {3, 0, 0} gives 2 and 72.
  state.Comm.LabelTabs = {1, 30, 60};
  SetMailLabelsTitleAndParseFFields(state);
  EXPECT_EQ(state.Comm.LabelFieldWidths, (std::vector<int>{0, 29, 30, 30}));
  state.Comm.LabelTabs = {3, 0, 0};
  SetMailLabelsTitleAndParseFFields(state);
  EXPECT_EQ(state.Comm.LabelFieldWidths, (std::vector<int>{2, 72}));
}

TEST(MailingLabels, TabsOutOfOrderAreASetUpError) {
  RunState state;
  state.Line.FamilyLetter = ReportFamily::Cases;
  // A header comment that begins with the marker and carries more text still turns labels on, so
  // the decreasing tabs 40 then 5 are checked and rejected with a runtime_error.
  state.Comm.HeaderComment = std::string(kMailLabelsMarker) + "!@#note";
  state.Comm.LabelTabs = {40, 5, 0};
  EXPECT_THROW(SetMailLabelsTitleAndParseFFields(state), std::runtime_error);
}

TEST(MailingLabels, DeviceOutputNeedsNoFormat) {
  RunState state;
  state.Line.FamilyLetter = ReportFamily::Cases;
  // Device output builds no label format, so the same out-of-order tabs raise nothing and
  // LabelFormat stays empty.
  state.Line.DeviceOutput = true;
  state.Comm.HeaderComment = kMailLabelsMarker;
  state.Comm.LabelTabs = {40, 5, 0};
  EXPECT_NO_THROW(SetMailLabelsTitleAndParseFFields(state));
  EXPECT_TRUE(state.Comm.LabelFormat.empty());
}

}  // namespace
}  // namespace kestrun::setup
