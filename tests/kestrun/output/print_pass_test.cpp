// The pieces of the print pass and the second sort records: sort complements
// undone at their width, text wrapped over a column's lines, the sort keys of
// amounts, ratios and calculated columns, a pass over a sort work file whose
// merged rows have two lines, the count line, and the viewer and PDF reader
// as settings and when they cannot be started.
#include <gtest/gtest.h>

#include "common/delphi_format.h"
#include "common/qc_file_structure.h"
#include "kestrun/families/work_record_fold.h"
#include "kestrun/output/print_pass.h"
#include "kestrun/output/report_delivery.h"
#include "kestrun/output/second_pass.h"
#include "kestrun/setup/work_file_layout.h"
#include "kestrun/setup/work_files.h"
#include "platform/process/process.h"
#include "platform/ui/ui.h"
#include "tests/platform/failing_opener.h"
#include "tests/support/eventually.h"
#include "tests/kestrun/output/report_fixture.h"

namespace kestrun::output::testing {
namespace {

struct UndoCase {
  const char* Name;
  std::string Stored;
  std::string Shown;
};

class UndoDescendingValueTest : public ::testing::TestWithParam<UndoCase> {};

TEST_P(UndoDescendingValueTest, GivesTheNumberAtTheStoredWidth) {
  EXPECT_EQ(UndoDescendingValue(GetParam().Stored), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Values, UndoDescendingValueTest,
    ::testing::Values(UndoCase{"hundred", " 99999999899", "         100"},
                      UndoCase{"zero", "99999999999", "          0"},
                      UndoCase{"negative", "  100000000499", "          -500"},
                      // 15 characters of number, 30 of text that stays.
                      UndoCase{"with_text", "    99999999899" + std::string("Jones, Emily") + std::string(18, ' '),
                               "            100" + std::string("Jones, Emily") + std::string(18, ' ')}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(UndoDescendingValue, TextThatIsNoNumberIsAnError) {
  EXPECT_THROW(UndoDescendingValue("12a"), std::runtime_error);
}

TEST(StoredAsComplement, SortFieldsHoldComplementsExceptBudgetsAfterTheFirstSlot) {
  setup::TVEXODat field;
  field.ValueKind = setup::kValueAmount;
  field.Code = "F12";
  EXPECT_FALSE(StoredAsComplement(field));
  field.SortOrder = 2;
  EXPECT_TRUE(StoredAsComplement(field));
  field.Code = "B22";
  EXPECT_FALSE(StoredAsComplement(field));  // stored as its own amount
  field.SortOrder = 1;
  EXPECT_TRUE(StoredAsComplement(field));
  field.ValueKind = setup::kValueText;
  EXPECT_FALSE(StoredAsComplement(field));
}

TEST(WrapTextIntoColumn, BreaksAtBlanksAndPutsTheRestOnTheLastLine) {
  ReportFixture r;
  r.field(Text("B04", "Description", 1, 11));
  r.run.Setup.MaxLines = r.run.Setup.LinesPerRecord = 2;
  r.start();
  // Words of 4, 5 and 5 letters over two lines of 10 characters.
  WrapTextIntoColumn(*r.ctx, r.ctx->RowBuffer, "aaaa bbbbb ccccc", 1, 1, 2);
  EXPECT_EQ(r.ctx->RowBuffer.at(1, 1), "aaaa");
  EXPECT_EQ(r.ctx->RowBuffer.at(1, 2), "bbbbb cccc");
  WrapTextIntoColumn(*r.ctx, r.ctx->RowBuffer, "short", 1, 1, 2);
  EXPECT_EQ(r.ctx->RowBuffer.at(1, 1), "short");
  EXPECT_EQ(r.ctx->RowBuffer.at(1, 2), "");
  WrapTextIntoColumn(*r.ctx, r.ctx->RowBuffer, "abcdefghijklmnop", 1, 1, 2);
  EXPECT_EQ(r.ctx->RowBuffer.at(1, 1), "abcdefghij");
  EXPECT_EQ(r.ctx->RowBuffer.at(1, 2), "klmnop");
}

// --- Sort keys ------------------------------------------------------------------------------------

class SortKeyTest : public ::testing::Test {
 protected:
  SortKeyTest() {
    amount = r.field(Amount("B22", "Fee Budget", 1, 13, kMask13));
    r.start();
  }
  ReportFixture r;
  int amount = 0;
};

TEST_F(SortKeyTest, AZeroAmountInTheFirstSlotSortsAsTheComplementBase) {
  r.ctx->RowBuffer.at(1, 1) = "0";
  std::int64_t value = 0;
  ASSERT_TRUE(AmountSortKey(*r.ctx, amount, value, true));
  EXPECT_EQ(value, 99999999999LL);
  r.ctx->RowBuffer.at(1, 1) = "  123456";
  ASSERT_TRUE(AmountSortKey(*r.ctx, amount, value, true));
  EXPECT_EQ(value, 99999999999LL - 123456);
}

TEST_F(SortKeyTest, AnAscendingAmountOutsideItsRangeIsNotWritten) {
  setup::TVEXODat& field = r.run.Setup.RunFields.at(static_cast<std::size_t>(amount));
  field.RangeKind = 'I';
  field.RangeFromCents = 100;
  field.RangeToCents = 500;
  std::int64_t value = 0;
  r.ctx->RowBuffer.at(1, 1) = "700";
  EXPECT_FALSE(AmountSortKey(*r.ctx, amount, value, false));
  r.ctx->RowBuffer.at(1, 1) = "300";
  EXPECT_TRUE(AmountSortKey(*r.ctx, amount, value, false));
  EXPECT_EQ(value, 300);
  // Descending values are not range-tested.
  r.ctx->RowBuffer.at(1, 1) = "700";
  EXPECT_TRUE(AmountSortKey(*r.ctx, amount, value, true));
}

TEST_F(SortKeyTest, ARatioWithoutDenominatorSortsAsZeroOrTheBase) {
  setup::TVEXODat& field = r.run.Setup.RunFields.at(static_cast<std::size_t>(amount));
  r.ctx->RowBuffer.at(1, 1) = std::string(14, ' ') + "5" + std::string(14, ' ') + "0";
  std::int64_t value = -1;
  ASSERT_TRUE(RatioSortKey(*r.ctx, amount, value, false));
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(RatioSortKey(*r.ctx, amount, value, true));
  EXPECT_EQ(value, 99999999999LL);
  field.RangeKind = 'I';
  field.RangeFromCents = 100;
  field.RangeToCents = 500;
  EXPECT_FALSE(RatioSortKey(*r.ctx, amount, value, false));
  EXPECT_FALSE(RatioSortKey(*r.ctx, amount, value, true));
  // 1 of 3 as a cases per cent, in ten-thousandths, halves to even.
  field.RangeKind = ' ';
  r.ctx->RowBuffer.at(1, 1) = std::string(14, ' ') + "1" + std::string(14, ' ') + "3";
  ASSERT_TRUE(RatioSortKey(*r.ctx, amount, value, false));
  EXPECT_EQ(value, 3333);
}

// The records of the second sort file: a report sorted on the client and
// then on the fee budget's group total, which its column holds ascending.
class SecondSortRecords : public ::testing::TestWithParam<std::tuple<const char*, std::int64_t, bool>> {
 protected:
  SecondSortRecords() {
    client = r.field(Text("A01", "Client", 1, 7));
    budget = r.field(Amount("B22", "Fee Budget", 2, 12, kMask13));
    setup::ReportSetup& s = r.run.Setup;
    s.SortSlots.at(0) = {"Client", client, 1, ' '};
    s.SortSlots.at(1) = {"Fee Budget", budget, 22, ' '};
    s.SortFieldCount = 2;
    setup::WorkFileLayout& layout = r.run.Work.Layout;
    layout.Columns = {{setup::WorkColumnKind::SortField, client, 7, 1, 1, true},
                      {setup::WorkColumnKind::SortPlaceholder, setup::kTagGroupTotal, 12, 8, 2, true}};
    layout.KeyLength = layout.RecordLength = 19;
    const std::string name = r.folder / "VCAB1201.SR2";
    std::string error;
    const vexo::common::BtrKeySegment key{255, 1, 19, true, false, false};
    EXPECT_TRUE(r.run.Files.BtrCreateFile(name, 19, {key}, false, error, 255, true)) << error;
    r.run.Files.BtrOpenFile(setup::kSecondSortSlot, name, 0);
    r.start();
  }
  ~SecondSortRecords() override { r.run.Files.FreeAllFiles(); }

  std::vector<std::string> records() {
    std::vector<std::string> out;
    std::string buffer(19, ' ');
    bool eof = false;
    r.run.Files.BtrGetFirst(setup::kSecondSortSlot, buffer, eof, false);
    while (!eof) {
      out.push_back(buffer);
      r.run.Files.BtrGetNext(setup::kSecondSortSlot, buffer, eof, false);
    }
    return out;
  }

  ReportFixture r;
  int client = 0, budget = 0;
};

// Every amount is written, -99,999.99 too; only a failing range leaves a
// record out.
TEST_P(SecondSortRecords, AnAscendingAmountIsWrittenUnlessItFailsItsRange) {
  const auto& [name, cents, ranged] = GetParam();
  setup::TVEXODat& field = r.run.Setup.RunFields.at(static_cast<std::size_t>(budget));
  if (ranged) {
    field.RangeKind = 'I';
    field.RangeFromCents = 0;
    field.RangeToCents = 100000;
  }
  r.ctx->RowBuffer.at(1, 1) = "1001";
  r.ctx->RowBuffer.at(2, 1) = std::to_string(cents);
  WriteSecondPassRecord(*r.ctx);
  const bool written = !ranged || (cents >= 0 && cents <= 100000);
  EXPECT_EQ(records(), written ? std::vector<std::string>{"1001   " + vexo::common::padLeft(std::to_string(cents), 12)}
                               : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Amounts, SecondSortRecords,
                         ::testing::Values(std::make_tuple("Plain", std::int64_t{123456}, false),
                                           std::make_tuple("NinetyNineThousandOwed", std::int64_t{-9999999}, false),
                                           std::make_tuple("InsideItsRange", std::int64_t{5000}, true),
                                           std::make_tuple("OutsideItsRange", std::int64_t{-9999999}, true)),
                         [](const auto& info) { return std::string(std::get<0>(info.param)); });

TEST(TotalSortKey, LargerValuesComeFirst) {
  ReportFixture r;
  r.field(Amount("B22", "Fee Budget", 1, 13, kMask13));
  setup::TCalcFld calc;
  calc.Column = 2;
  calc.Width = 12;
  calc.Decimals = 2;
  r.run.Calc.Fields.push_back(calc);
  r.start();
  r.ctx->RowBuffer.at(2, 1) = "      150.00 ";
  const std::string first = TotalSortKey(*r.ctx, 1);
  EXPECT_EQ(first, "          9999984999");  // 10^10 - 15000 - 1
  r.ctx->RowBuffer.at(2, 1) = "       20.00 ";
  const std::string second = TotalSortKey(*r.ctx, 1);
  EXPECT_EQ(second, "          9999997999");
  EXPECT_LT(first, second);
  r.ctx->RowBuffer.at(2, 1) = "    1,234.56-";
  EXPECT_EQ(TotalSortKey(*r.ctx, 1), "         10000123455");
}

// --- The pass over the sort work file ------------------------------------------------------------

// A run whose work files lie in the fixture's folder, named after `file`.
void placeWorkFiles(ReportFixture& r, const std::string& file) {
  r.run.Comm.ReportSubtype = 1;
  r.run.Program.DataFolder = r.folder.path();
  r.run.Line.SetNumber = "01";
  r.run.Line.RunLine = std::string(138, ' ') + file;
}

// A transactions report whose rows may have a second line: the sort work
// file written as the record loop writes it, then printed by the pass.
class SortedPass : public ::testing::Test {
 protected:
  SortedPass() : r(ReportFamily::Transactions) {
    placeWorkFiles(r, "VTAB12.txt");
    client = r.field(Text("A01", "Client", 1, 7));
    name = r.field(Text("A03", "Name", 1, 10, 2));
    fees = r.field(Amount("F12", "Fees", 2, 15));
    r.run.Setup.ColumnLines.at(0) = 2;
    r.run.Setup.MaxLines = r.run.Setup.LinesPerRecord = 2;
    r.sortOn(client, 'O');
    setup::CreateWorkFiles(r.run);
    EXPECT_TRUE(r.run.Work.SortToWorkFile);
    r.start();
  }
  ~SortedPass() override { r.run.Files.FreeAllFiles(); }

  void record(const std::string& code, const std::string& text, const std::string& cents) {
    auto field = [&](int index) { return r.run.Setup.RunFields.at(static_cast<std::size_t>(index)).WorkField; };
    field(client)->SetAsString(code);
    field(name)->SetAsString(text);
    field(fees)->SetAsString(cents);
    auto work = r.run.Files.Structure(setup::kSortWorkSlot);
    work->PackFields();
    r.run.Files.BtrInsertText(setup::kSortWorkSlot, work->GetBuffer());
  }
  void pass() {
    Delivery delivery;
    PrintPassOptions options;
    RunPrintPass(*r.ctx, delivery, options, r.cursor);
  }

  // The index of the first line that starts with `text`, or -1.
  static int lineStarting(const std::vector<std::string>& lines, const std::string& text) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(text, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  }

  ReportFixture r;
  int client = 0, name = 0, fees = 0;
};

// A merged row prints every line it has, also when the row after it has
// fewer.
TEST_F(SortedPass, APendingRowOfTwoLinesPrintsBothBeforeARowOfOne) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  record("1001", "Baker", "10000");
  record("1001", "Baker", "2550");
  record("1002", "", "40000");
  record("1003", "Mills", "5");
  pass();
  const auto lines = r.lines();
  const int baker = lineStarting(lines, "1001");
  ASSERT_GE(baker, 0) << r.text();
  EXPECT_NE(lines.at(static_cast<std::size_t>(baker)).find("125.50"), std::string::npos) << r.text();
  EXPECT_EQ(lines.at(static_cast<std::size_t>(baker) + 1).substr(0, 5), "Baker") << r.text();
  const int mills = lineStarting(lines, "1003");
  ASSERT_GE(mills, 0) << r.text();
  EXPECT_EQ(lines.at(static_cast<std::size_t>(mills) + 1).substr(0, 5), "Mills") << r.text();
  EXPECT_EQ(lines.back(), "3 records printed.") << r.text();
}

// --- A folded sort work file ------------------------------------------------------------------------

// A subtotal-only revenue allocation per worker: its records summed before
// they reach the work file print the report of the records written one by one.
class FoldedPass {
 public:
  FoldedPass() : r(ReportFamily::RevenueAllocation) {
    placeWorkFiles(r, "VWAB12.txt");
    worker = r.field(Text("F20", "Worker", 1, 4));
    actual = r.field(Amount("F12", "Actual", 2, 15));
    billed = r.field(Amount("F14", "Billed", 3, 15));
    r.run.Setup.CountColumn = true;
    r.sortOn(worker, 'O');
    setup::CreateWorkFiles(r.run);
    r.start();
  }
  ~FoldedPass() { r.run.Files.FreeAllFiles(); }

  // The report text of the records, written through a fold table of
  // `boundBytes` or (0) one by one.
  std::string print(const std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>& records,
                    std::size_t boundBytes) {
    platform::ui::ScriptedUi ui;
    platform::ui::ScopedUi scoped(ui);
    families::WorkRecordFold fold(r.run, boundBytes);
    auto field = [&](int index) { return r.run.Setup.RunFields.at(static_cast<std::size_t>(index)).WorkField; };
    for (const auto& [code, a, b] : records) {
      field(worker)->SetAsString(code);
      field(actual)->SetAsString(vexo::common::padLeft(std::to_string(a), 15));
      field(billed)->SetAsString(vexo::common::padLeft(std::to_string(b), 15));
      auto work = r.run.Files.Structure(setup::kSortWorkSlot);
      work->PackFields();
      if (boundBytes == 0) {
        r.run.Files.BtrInsertText(setup::kSortWorkSlot, work->GetBuffer());
      } else {
        fold.Add(r.run, work->GetBuffer());
      }
    }
    fold.Flush(r.run);
    Delivery delivery;
    PrintPassOptions options;
    RunPrintPass(*r.ctx, delivery, options, r.cursor);
    return r.text();
  }

  ReportFixture r;
  int worker = 0, actual = 0, billed = 0;
};

TEST(FoldedPass, SummedRecordsPrintTheReportOfTheRecordsOneByOne) {
  std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> records;
  const std::vector<std::string> workers = {"AB", "CD", "EF", "AB", "GH"};
  for (int k = 0; k < 60; ++k) {
    records.emplace_back(workers.at(static_cast<std::size_t>(k) % workers.size()), (k * 7919) % 100000 - 20000,
                         k % 3 == 0 ? 0 : 1250 * k);
  }
  records.emplace_back("IJ", 5, 0);  // a worker of one record
  FoldedPass plain;
  ASSERT_TRUE(setup::FoldsMergedRecords(plain.r.run.Work.Layout));
  const std::string expected = plain.print(records, 0);
  // A table of whatever size: once for the whole run, and written out every
  // few records (a worker's records then lie in several folded records).
  for (std::size_t bound : {families::WorkRecordFold::kDefaultBoundBytes, std::size_t{400}}) {
    FoldedPass folded;
    EXPECT_EQ(folded.print(records, bound), expected) << bound;
  }
  // AB's 24 records make one counted row.
  EXPECT_NE(expected.find("\nAB          6,316.24         6,300.00         24\n"), std::string::npos) << expected;
}

// --- The end of the output ----------------------------------------------------------------------------

TEST(CountLine, TheExcludedValuesPassOfTextOutputCountsExcludedRecords) {
  ReportFixture r;
  EXPECT_EQ(CountLine(*r.ctx, 1), "1 records printed.");
  r.run.Line.ExcludedValuesPass = true;
  EXPECT_EQ(CountLine(*r.ctx, 7), "7 records excluded.");
  r.run.Line.DeviceOutput = true;
  EXPECT_EQ(CountLine(*r.ctx, 7), "7 records printed.");
}

// The viewer and the PDF reader are settings: the environment over the Host
// value (viewer) or the registry's reader path, else the desktop's default
// program (an empty name, which starts xdg-open).
struct ProgramCase {
  const char* Name;
  const char* Environment;  // nullptr: not set
  std::string Configured;
  std::string Expected;
};

class ViewerProgramSettings : public ::testing::TestWithParam<ProgramCase> {
 protected:
  ~ViewerProgramSettings() override {
    ::unsetenv(kViewerProgramVariable);
    ::unsetenv(kPdfReaderProgramVariable);
  }
};

TEST_P(ViewerProgramSettings, TheEnvironmentThenTheSettingThenTheDefault) {
  const ProgramCase& c = GetParam();
  if (c.Environment) {
    ::setenv(kViewerProgramVariable, c.Environment, 1);
    ::setenv(kPdfReaderProgramVariable, c.Environment, 1);
  }
  setup::RunState state;
  state.Program.PdfReaderPath = c.Configured;
  const setup::SettingReader read = [&](const std::string& name, bool) {
    return name == kViewerProgramValue ? c.Configured : std::string();
  };
  const ViewerPrograms programs = LoadViewerPrograms(read, state);
  EXPECT_EQ(programs.Viewer, c.Expected);
  EXPECT_EQ(programs.PdfReader, c.Expected);
  EXPECT_TRUE(programs.Start);
  state.Line.UnattendedRun = true;
  EXPECT_FALSE(LoadViewerPrograms(read, state).Start);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ViewerProgramSettings,
    ::testing::Values(ProgramCase{"DefaultProgram", nullptr, "", ""},
                      ProgramCase{"Setting", nullptr, " /opt/viewer ", "/opt/viewer"},
                      ProgramCase{"EnvironmentFirst", "/usr/bin/okular", "/opt/viewer", "/usr/bin/okular"},
                      ProgramCase{"NoneStartsNothing", "none", "/opt/viewer", "none"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Viewers, AViewerThatCannotBeStartedIsReportedWithItsCommand) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  ReportFixture r;
  r.ctx->ReportTextPath = "/tmp/VCABCD01.txt";
  Delivery delivery;
  delivery.Programs.Viewer = "/nonexistent/viewer";
  OpenReportViewer(*r.ctx, delivery, r.cursor);
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Error);
  const std::string& text = ui.shown()[0].text;
  EXPECT_EQ(text.rfind("The Quillcastor Report Viewer cannot be accessed at this time. \r\rThe command to launch the "
                       "required program was: \r\r/nonexistent/viewer /tmp/VCABCD01.txt\r\rand the error returned was '",
                       0),
            0u)
      << text;
  // It ends with what the person can do: the report is in its file.
  const std::string advice = "'\r\rThe report was made and is kept in the file /tmp/VCABCD01.txt.\r\rYou can open "
                             "that file with any text editor";
  EXPECT_NE(text.find(advice), std::string::npos) << text;
  EXPECT_EQ(text.find("email this image"), std::string::npos) << text;

  ui.clear();
  r.run.Line.OutputFileName = "/tmp/report.pdf";
  delivery.Programs.PdfReader = "/nonexistent/reader";
  LaunchPdfReader(*r.ctx, delivery);
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].text.rfind(
                "Could not launch Acrobat Reader at this time  \r\rExpected program location:  /nonexistent/reader", 0),
            0u);
  // No reader at all: the message still says where the PDF is.
  EXPECT_NE(ui.shown()[0].text.find("The report was saved in the file /tmp/report.pdf"), std::string::npos)
      << ui.shown()[0].text;

  // "none" and unattended runs start nothing and say nothing.
  ui.clear();
  delivery.Programs.Viewer = kNoProgram;
  OpenReportViewer(*r.ctx, delivery, r.cursor);
  delivery.Programs.PdfReader = "/nonexistent/reader";
  delivery.Programs.Start = false;
  LaunchPdfReader(*r.ctx, delivery);
  EXPECT_TRUE(ui.shown().empty());
}

// A reader that starts and then finds nothing to open the PDF with (xdg-open
// on a machine without a PDF reader) is said once it has ended, with where
// the report is.
TEST(Viewers, AReaderThatOpensNothingIsReportedWithTheFile) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  testing_support::FailingOpener opener;
  ReportFixture r;
  r.run.Line.OutputFileName = "/tmp/report.pdf";
  Delivery delivery;
  delivery.Programs.PdfReader = opener.program();
  LaunchPdfReader(*r.ctx, delivery);
  EXPECT_TRUE(ui.shown().empty()) << ui.lastText();  // it started
  EXPECT_EVENTUALLY((platform::process::reportFailedOpens(), !ui.shown().empty()));
  EXPECT_EQ(ui.lastText(), "Could not launch Acrobat Reader at this time  \r\rExpected program location:  " +
                               opener.program() + "\r\rNothing on this computer could open the file /tmp/report.pdf (" +
                               opener.said("/tmp/report.pdf") + ").");
  EXPECT_EQ(ui.shown().size(), 1u);
}

// A viewer that starts and then fails (xdg-open finding no program for the
// screen file) is said once it has ended, with the command and where the
// report is: the window showing the report says nothing else of it.
TEST(Viewers, AViewerThatFailsOnceStartedIsReportedWithTheFile) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  testing_support::FailingOpener opener;
  ReportFixture r;
  r.ctx->ReportTextPath = "/tmp/VCABCD01.txt";
  Delivery delivery;
  delivery.Programs.Viewer = opener.program();
  OpenReportViewer(*r.ctx, delivery, r.cursor);
  EXPECT_TRUE(ui.shown().empty()) << ui.lastText();  // it started
  EXPECT_EVENTUALLY((platform::process::reportFailedOpens(), !ui.shown().empty()));
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.lastText().rfind("The Quillcastor Report Viewer cannot be accessed at this time. \r\rThe command to "
                                "launch the required program was: \r\r" +
                                    opener.program() + " /tmp/VCABCD01.txt\r\rand the error returned was 'Nothing on "
                                                       "this computer could open the file /tmp/VCABCD01.txt (" +
                                    opener.said("/tmp/VCABCD01.txt") + ").'",
                                0),
            0u)
      << ui.lastText();
  EXPECT_NE(ui.lastText().find(ViewerFailureAdvice("/tmp/VCABCD01.txt")), std::string::npos);
}

}  // namespace
}  // namespace kestrun::output::testing
