// What the launcher adds to a prepared run: the Communication file's lines
// from line 3 on, matched from the definition's field entries and the field
// specs; and the processor command line with its marks and arguments.
#include <gtest/gtest.h>

#include <functional>

#include "vexos/manager/comm_file_fields.h"
#include "vexos/manager/processor_command.h"

namespace vexo::manager {
namespace {

using store::ReportFamily;

// Builds an input for one report family with report number " 12". Specs are placed from slot 1,
// and the remaining slots up to kSlots are filled with eight blanks, the form of an empty spec.
// The options are fixed so that each test knows the tail of the lines.
CommFileFieldsInput Input(ReportFamily family, std::vector<std::string> entries, std::vector<std::string> specs) {
  CommFileFieldsInput input;
  input.family = family;
  input.reportNumber = " 12";
  input.fieldEntries = std::move(entries);
  int slot = 0;
  // Pre-increment: slots count from 1, and slot 0 is left unset.
  for (std::string& spec : specs) input.fieldSpecs[++slot] = spec;
  for (++slot; slot <= store::ReportDefinition::kSlots; ++slot) input.fieldSpecs[slot] = "        ";
  input.options.uniqueCaseSuffix = true;
  input.options.monthFirst = false;
  input.options.excludeZero = "Y";
  input.options.labelTab1 = "5";
  input.options.labelTab2 = "45";
  input.options.labelTab3 = "0";
  return input;
}

// Line n (from 3, as the file counts) of the lines.
const std::string& Line(const CommFileFields& out, int n) { return out.lines.at(static_cast<std::size_t>(n - 3)); }

TEST(CommFileFields, RangeFieldsFirstThenThePrintedOnesInRecordOrder) {
  const CommFileFields out = CommFileFieldLines(
      Input(ReportFamily::Cases, {"A00    C", "A01 1 1 ", "A03 2 1 ", "F14 6 1N", "Z99 9 9 "},
            {" A01 1 1Client code", " A03 2 1Client last name", "        ", " F14 6 1Billable fee $ (%)",
             "RA00    Active"}));
  EXPECT_EQ(Line(out, 3), " 12");
  // A range entry's code is followed by the entry's last character, the C of "A00    C".
  EXPECT_EQ(Line(out, 4), "A00C");
  EXPECT_EQ(Line(out, 5), "Active");
  for (int n = 6; n <= 13; ++n) EXPECT_EQ(Line(out, n), "") << n;
  EXPECT_EQ(Line(out, 14), "A01");
  EXPECT_EQ(Line(out, 15), "Client code");
  EXPECT_EQ(Line(out, 16), "A03");
  EXPECT_EQ(Line(out, 17), "Client last name");
  EXPECT_EQ(Line(out, 18), "F14");
  EXPECT_EQ(Line(out, 19), "Billable fee $ (%)");
  for (int n = 20; n <= 55; ++n) EXPECT_EQ(Line(out, n), "") << n;  // Z99 matched no spec
  // No subtype for cases; then the options and the header answer.
  EXPECT_EQ(std::vector<std::string>(out.lines.end() - 7, out.lines.end()),
            (std::vector<std::string>{"1", "D", "Y", "5", "45", "0", "N"}));
  EXPECT_EQ(out.lines.size(), 53u + 7u);
  // Only this test labels a printed field with (%); the next test, without it, expects
  // perCentColumns to be false.
  EXPECT_TRUE(out.perCentColumns);
  EXPECT_FALSE(out.financialRange);
}

TEST(CommFileFields, APrintedRangeFieldLeadsThePrintedBlockAgain) {
  CommFileFieldsInput input = Input(ReportFamily::Cases, {"F14 5 1N", "A01 1 1 "},
                                    {" A01 1 1Client code", "RF14 5 1Billable fee $"});
  const CommFileFields out = CommFileFieldLines(input);
  // The entry F14 is printed, but its spec starts with R. So it also fills the first range pair
  // with its N, and it leads the printed block ahead of A01.
  EXPECT_EQ(Line(out, 4), "F14N");
  EXPECT_EQ(Line(out, 5), "Billable fee $");
  EXPECT_EQ(Line(out, 14), "F14");
  EXPECT_EQ(Line(out, 15), "Billable fee $");
  EXPECT_EQ(Line(out, 16), "A01");
  EXPECT_TRUE(out.financialRange);
  EXPECT_FALSE(out.perCentColumns);
}

TEST(CommFileFields, ARangeStoredAfterAPrintedFieldStillLandsAmongTheRanges) {
  const CommFileFields out = CommFileFieldLines(
      Input(ReportFamily::Cases, {"A01 1 1 ", "A00    C"}, {" A01 1 1Client code", "RA00    Active"}));
  EXPECT_EQ(Line(out, 4), "A00C");
  EXPECT_EQ(Line(out, 14), "A01");
  EXPECT_EQ(Line(out, 16), "");
}

TEST(CommFileFields, TransactionsMatchRangeOnlyEntriesByCodeAndCarryTheirType) {
  CommFileFieldsInput input =
      Input(ReportFamily::Transactions, {"F01 1 8D", "F05    C", "F04 210 "},
            {"RF01 1 8Transaction date", " F04 210Client code", "RF05 1 8Grouping code"});
  input.reportType = 3;
  // Column headers turn the last line from N to Y.
  input.columnHeaders = true;
  const CommFileFields out = CommFileFieldLines(input);
  EXPECT_EQ(Line(out, 4), "F01D");
  EXPECT_EQ(Line(out, 6), "F05C");  // its entry has no column: the field spec of its code
  EXPECT_EQ(Line(out, 7), "Grouping code");
  EXPECT_EQ(Line(out, 14), "F01");
  EXPECT_EQ(Line(out, 16), "F05");  // the field spec it matched has a column
  EXPECT_EQ(Line(out, 18), "F04");
  EXPECT_EQ(Line(out, 56), "3");
  EXPECT_EQ(out.lines.back(), "Y");
}

TEST(CommFileFields, TwentyOnePrintedFieldsFillTheBlockAndMoreAreRefused) {
  std::vector<std::string> entries, specs;
  for (int column = 1; column <= 21; ++column) {
    // The column takes two characters, padded on the left with a blank, as in the other entries.
    const std::string col = (column < 10 ? " " : "") + std::to_string(column);
    entries.push_back("A01" + col + " 1 ");
    specs.push_back(" A01" + col + " 1Client code");
  }
  CommFileFields out = CommFileFieldLines(Input(ReportFamily::Cases, entries, specs));
  EXPECT_EQ(Line(out, 54), "A01");
  EXPECT_EQ(Line(out, 55), "Client code");
  EXPECT_EQ(Line(out, 56), "1");  // the options follow at once

  std::vector<std::string> ranges{"RA01    a", "RA02    b", "RA03    c", "RA04    d", "RA05    e", "RA06    f"};
  std::vector<std::string> rangeEntries{"A01    C", "A02    C", "A03    C", "A04    C", "A05    C", "A06    C"};
  EXPECT_THROW(CommFileFieldLines(Input(ReportFamily::Cases, rangeEntries, ranges)), std::runtime_error);
}

// ---- The processor command line -----------------------------------------------------------------------------------

struct CommandCase {
  // Arguments and text leave out the program; the test sets it itself and checks it in front.
  const char* name;
  ProcessorCommandInput input;
  std::vector<std::string> arguments;  // after the program
  std::string text;                    // after the program
  bool pdf;
};

// gtest prints a parameter through PrintTo, so a failing case shows its name.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class ProcessorCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ProcessorCommands, CarryTheRunAndItsOutputs) {
  ProcessorCommandInput input = GetParam().input;
  input.program = "/opt/vexo/kestrun";
  const ProcessorCommand command = BuildProcessorCommand(input);
  ASSERT_FALSE(command.arguments.empty());
  EXPECT_EQ(command.arguments.front(), "/opt/vexo/kestrun");
  EXPECT_EQ(std::vector<std::string>(command.arguments.begin() + 1, command.arguments.end()), GetParam().arguments);
  // The text joins the program and the arguments with blanks and quotes the PDF path and the
  // fourth argument; the vector keeps them unquoted.
  EXPECT_EQ(command.text, "/opt/vexo/kestrun " + GetParam().text);
  EXPECT_EQ(command.pdfOutput, GetParam().pdf);
}

// Each case starts from the same run line and changes only what it is about.
ProcessorCommandInput Run(std::function<void(ProcessorCommandInput&)> change) {
  ProcessorCommandInput input;
  input.runLine = "441231VC";
  change(input);
  return input;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ProcessorCommands,
    ::testing::Values(
        CommandCase{"Plain", Run([](auto&) {}), {"441231VC"}, "441231VC", false},
        CommandCase{"FirstRunOfAnAddendum", Run([](auto& i) { i.mark = PageCountMark::FirstRun; }), {"441231VC,"},
                    "441231VC,", false},
        CommandCase{"SecondRunOfAnAddendum",
                    Run([](auto& i) {
                      i.mark = PageCountMark::SecondRun;
                      // The second run adds the page number between semicolons after the run line.
                      i.pageNumber = 12;
                    }),
                    {"441231VC;12;"}, "441231VC;12;", false},
        // A delayed run never carries a page-count mark.
        CommandCase{"Delayed",
                    Run([](auto& i) {
                      // DELAYD replaces the first six characters of the run line, and the FirstRun
                      // mark set next is not added.
                      i.delayed = true;
                      i.mark = PageCountMark::FirstRun;
                    }),
                    {"DELAYDVC"}, "DELAYDVC", false},
        CommandCase{"PdfEmailedWithAFourthArgument",
                    Run([](auto& i) {
                      // The run line carries the FirstRun comma. The path and the fourth argument
                      // follow as arguments, and e-mail adds a last @.
                      i.pdfOutput = true;
                      i.pdfPath = "/srv/out/Q1 fees.pdf";
                      i.fourthArgument = "client@firm.example";
                      i.email = true;
                      i.mark = PageCountMark::FirstRun;
                    }),
                    {"441231VC,", "/srv/out/Q1 fees.pdf", "client@firm.example", "@"},
                    "441231VC, \"/srv/out/Q1 fees.pdf\" \"client@firm.example\" @", true},
        // A stacker's fourth argument naming a PDF file makes the run a PDF run; it travels once.
        CommandCase{"StackerPdfArgument",
                    Run([](auto& i) {
                      i.stackerCall = true;
                      i.fourthArgument = "/srv/out/A.PDF";
                    }),
                    {"441231VC", "/srv/out/A.PDF"}, "441231VC \"/srv/out/A.PDF\"", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexo::manager
