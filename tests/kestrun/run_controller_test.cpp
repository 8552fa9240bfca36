// The run controller on the demo office: set-up of every sample report, the
// start of the run, the closing rules, the clean-up and the exit codes,
// with a window that only records what it is told.
#include "kestrun/run_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/constants.h"
#include "common/qc_file_structure.h"
#include "common/run_files/kept_main_report.h"
#include "common/run_files/prepared_definition.h"
#include "kestrun/exit_codes.h"
#include "kestrun/families/default_stages.h"
#include "kestrun/setup/comm_file.h"
#include "kestrun/setup/registry_settings.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "kestrun/setup/calc_fields.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/demo_office_run.h"
#include "tests/platform/temp_folder.h"
#include "tests/vexos/store/report_builder.h"

namespace kestrun {
namespace {

using setup::RunPhase;
using testing::DemoOffice;

// Records what the controller tells the window and does nothing else. Caption, title and
// destination keep only the latest text, Progress keeps every text in order so tests can check the
// sequence and the last entry, the preview text is concatenated, and Closed counts window closes.
class RecordingView : public RunView {
 public:
  void SetCaption(const std::string& text) override { Caption = text; }
  void SetTitleLine(const std::string& text) override { Title = text; }
  void SetProgress(const std::string& text) override { Progress.push_back(text); }
  void SetDestination(const std::string& text) override { Destination = text; }
  void AppendPreview(const std::string& text) override { Preview += text; }
  // The controller asks this before it feeds the preview, so Keeps decides whether a loop is
  // handed an AppendPreview callback at all.
  bool KeepsPreview() const override { return Keeps; }
  void HidePreview() override { PreviewHidden = true; }
  void CloseWindow() override { ++Closed; }

  std::string Caption, Title, Destination, Preview;
  std::vector<std::string> Progress;
  bool PreviewHidden = false;
  // Starts true so runs feed the preview unless a test turns it off, as
  // APreviewNobodyCanSeeIsFedNothing does.
  bool Keeps = true;
  // A count rather than a flag, so a test can see the window closed exactly once, for example 1
  // after Exit on a finished run.
  int Closed = 0;
};

// Gives each test the demo office, a registry reader on its file, a scripted UI, the recording
// view and, once Prepare or MakeController has run, the prepared run, its state and its
// controller.
class RunControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    office = &DemoOffice::Get();
    registry = std::make_unique<platform::registry::Registry>(office->Registry());
    // Settings reach the program settings and the controller through this reader, which reads from
    // the demo office's registry for the whole test.
    readSetting = [this](const std::string& name, bool fromAlias) {
      return setup::ReadRegistrySetting(*registry, name, fromAlias);
    };
  }
  void TearDown() override {
    // Some tests call FormDestroy themselves to read the exit code; the controller then gets a
    // second FormDestroy here at tear-down.
    if (controller) controller->FormDestroy();
  }

  // Prepares the run and makes its controller.
  void Prepare(vexo::runfront::RunRequest request, families::FamilyLoops loops = {}, bool closeWhenDone = false,
               setup::SetupStages stages = families::DefaultSetupStages()) {
    // Prepares the run as the launcher would, writing the Communication file and the definition
    // handed on beside it, then builds the controller from the run line that preparation produced.
    run = vexo::runfront::PrepareRun(request);
    MakeController(run.Arguments, std::move(loops), closeWhenDone, std::move(stages));
  }
  void MakeController(const std::vector<std::string>& arguments, families::FamilyLoops loops = {},
                      bool closeWhenDone = false, setup::SetupStages stages = families::DefaultSetupStages()) {
    state = std::make_unique<setup::RunState>();
    // Missing run arguments become empty strings, so MakeController({""}) gives three empty
    // parameters and the controller sees a blank run line.
    state->Arguments.Parameter1 = arguments.size() > 0 ? arguments[0] : "";
    state->Arguments.Parameter2 = arguments.size() > 1 ? arguments[1] : "";
    state->Arguments.Parameter3 = arguments.size() > 2 ? arguments[2] : "";
    // The separators are set to differ from what the run uses. Tests can then see the controller
    // switch to '.' for the run and restore ',' and '.' when it is destroyed.
    state->Format.decimalSeparator = ',';
    state->Format.thousandSeparator = '.';
    LoadProgramSettings(state->Program, readSetting, VEXO_BIN_DIR);
    ControllerOptions options;
    options.CloseWhenDone = closeWhenDone;
    // Fixes the controller's idea of today, so every range and work date computed from today stays
    // the same from one run of the tests to the next.
    options.Today = [] { return vexo::common::Date{2026, 3, 20}; };
    controller = std::make_unique<RunController>(*state, view, readSetting, std::move(stages), std::move(loops),
                                                 [this] { if (pump) pump(); }, options);
  }
  // Set-up deletes the Communication file it read in an ordinary run, while page-count and delayed
  // runs keep it; tests use this to tell which happened.
  bool CommFileExists() const { return std::filesystem::exists(run.CommFilePath); }
  // Writes `to` over the first `from` of the prepared Communication file;
  // false when the file does not hold `from`.
  bool EditCommFile(const std::string& from, const std::string& to) const {
    std::string text;
    {
      // Read in binary so the "\r\n" endings stay, because the texts the tests look for include
      // them.
      std::ifstream in(run.CommFilePath, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t at = text.find(from);
    // Only the first occurrence is replaced; if `from` is not there the file is left untouched and
    // the caller's ASSERT fails.
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    // Truncates and rewrites the whole file, so a shorter replacement leaves no old bytes behind.
    std::ofstream(run.CommFilePath, std::ios::binary | std::ios::trunc) << text;
    return true;
  }
  // Collects only boxes of the Error kind. The Information box that says a run was stopped is not
  // counted, so a stopped run can still show no errors.
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const auto& shown : ui.shown()) {
      if (shown.kind == platform::ui::Kind::Error) errors.push_back(shown.text);
    }
    return errors;
  }

  const DemoOffice* office = nullptr;
  std::unique_ptr<platform::registry::Registry> registry;
  setup::SettingReader readSetting;
  vexo::runfront::PreparedRun run;
  // The state outlives nothing declared after it: members are destroyed in reverse order, so the
  // controller, which is built over this state, goes first.
  std::unique_ptr<setup::RunState> state;
  RecordingView view;
  // Declared after the view and the state it works on, so it is destroyed before them.
  std::unique_ptr<RunController> controller;
  std::function<void()> pump;
  platform::ui::ScriptedUi ui;
  // Declared after `ui`, so the scripted UI is installed once it exists and removed before it is
  // destroyed; every box shown during the test goes to `ui`.
  platform::ui::ScopedUi scoped{ui};
};

// --- Set-up of every sample report --------------------------------------------------------------------

struct Sample {
  // Each sample names a stored report of the demo office by family letter and number, the caption
  // and title its window must show, and a check of the set-up state particular to that report.
  const char* name;
  char family;
  int number;
  const char* caption;
  const char* title;
  std::function<void(const setup::RunState&)> check;
};

class SampleSetUp : public RunControllerTest, public ::testing::WithParamInterface<Sample> {};

// Gives the first run field with the code. If no field has it, the runtime_error thrown here fails
// the test instead of reading past the list.
const setup::TVEXODat& Field(const setup::RunState& state, const std::string& code) {
  for (const auto& field : state.Setup.RunFields) {
    if (field.Code == code) return field;
  }
  throw std::runtime_error("no field " + code);
}

// Drives one sample report from FormShow to the end. Set-up must leave it Pending with no error
// and every expected window text, and the run must call the family's loop once, finish with exit
// code 0 and restore the number format.
TEST_P(SampleSetUp, ReachesRunPendingAndRunsItsFamilysLoop) {
  const Sample& sample = GetParam();
  // Every loop only counts that it ran.
  int ran = 0;
  families::FamilyLoops loops;
  // All five family loops share this counter, so whatever family the sample is, `ran` must end at
  // exactly 1, which also proves only one loop was chosen.
  const auto counted = [&ran](setup::RunState&, families::RunWindow&) { ++ran; };
  loops.RunClientLoop = loops.RunCaseLoop = loops.RunDocketLoop = counted;
  loops.RunFeeCostTrustLoop = loops.RunBillingTransactionLoop = counted;
  Prepare(office->Request(sample.family, sample.number), loops);
  controller->FormShow();
  // On failure the message shows the last box the set-up showed, usually the reason it stopped
  // short of Pending.
  ASSERT_EQ(controller->Phase(), RunPhase::Pending) << (ui.shown().empty() ? "" : ui.lastText());
  EXPECT_TRUE(Errors().empty());
  EXPECT_FALSE(controller->Terminating());
  EXPECT_EQ(view.Caption, sample.caption);
  EXPECT_EQ(view.Title, sample.title);
  // Every sample request prints to the office's out.txt, so the destination line must name that
  // path.
  EXPECT_EQ(view.Destination, "Printing to file " + office->ReportPath("out.txt"));
  // Set-up reports its progress as a row of dots growing one at a time, from one to seven, and the
  // recorded sequence must be exactly that.
  EXPECT_EQ(view.Progress, (std::vector<std::string>{".", "..", "...", "....", ".....", "......", "......."}));
  EXPECT_FALSE(CommFileExists());
  // During the pending run the format uses '.' as the decimal separator even though the fixture
  // set ','.
  EXPECT_EQ(state->Format.decimalSeparator, '.');
  sample.check(*state);

  // The loop runs within this call, so `ran` and the phase can be checked right after it returns.
  controller->StartRunWhenIdle();
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
  EXPECT_EQ(controller->Phase(), RunPhase::Finished);
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitOk);
  // After FormDestroy the separators the fixture set are back.
  EXPECT_EQ(state->Format.decimalSeparator, ',');
  EXPECT_EQ(state->Format.thousandSeparator, '.');
}

INSTANTIATE_TEST_SUITE_P(
    DemoOffice, SampleSetUp,
    ::testing::Values(
        Sample{"ClientList", 'C', 1, "QUILLCASTOR VEXO for Cases", "VEXO Clients/Cases Report:  Client List   ",
               [](const setup::RunState& s) {
                 // The codes the client list uses, in the order the set-up lists them, including
                 // the ranged A99.
                 EXPECT_EQ(s.UsedCodes, (setup::UsedCodeList{"A01", "A02", "A03", "A07", "A08", "A09", "A99"}));
                 EXPECT_EQ(Field(s, "A03").SortOrder, 1);
                 EXPECT_EQ(Field(s, "A03").Caption, "Client last name");
                 EXPECT_EQ(Field(s, "A09").Caption, "Client phone 1");
                 EXPECT_EQ(Field(s, "A99").RangeKind, 'I');
                 // A99 takes part through its range while its print column is 0.
                 EXPECT_EQ(Field(s, "A99").PrintColumn, 0);
                 EXPECT_EQ(s.Setup.ColumnWidths[0], 7);
                 EXPECT_EQ(s.Setup.ColumnWidths[1], 40);
                 // Two lines are printed for each client record.
                 EXPECT_EQ(s.Setup.LinesPerRecord, 2);
                 EXPECT_EQ(s.Comm.RangeSlots[0].Code, "A99");
                 // Printed as read (by client code), the ranged A99 tested first.
                 EXPECT_FALSE(s.Work.SortToWorkFile);
                 ASSERT_EQ(s.Sources.ClientFieldCount(), 7);
                 // The first client field the loop reads is A99, so the range test runs before the
                 // other fields are read.
                 EXPECT_EQ(s.Setup.RunFields[static_cast<std::size_t>(s.Sources.ClientFieldIndex[0])].Code, "A99");
                 // File slot 1 must already be open when set-up ends.
                 EXPECT_TRUE(s.Files.BtrIsOpen(1));
               }},
        Sample{"CasesByAtty", 'C', 2, "QUILLCASTOR VEXO for Cases", "VEXO Clients/Cases Report:  Cases by Atty ",
               [](const setup::RunState& s) {
                 // One subtotal level, for the attorney the report is sorted by.
                 EXPECT_EQ(s.Setup.SubtotalLevelCount, 1);
                 ASSERT_GE(s.Setup.MultiValueEntry, 0);
                 // The multi-value entry points at B08, which has two value pairs.
                 EXPECT_EQ(s.Setup.RunFields[static_cast<std::size_t>(s.Setup.MultiValueEntry)].Code, "B08");
                 EXPECT_EQ(s.Setup.MultiValuePairs.size(), 2u);
                 EXPECT_EQ(Field(s, "B25").ValueKind, setup::kValueDate);
                 // The client code comes from the case record; sorted by attorney with subtotals.
                 EXPECT_EQ(s.Sources.CaseFieldCount(), 8);
                 EXPECT_EQ(s.Sources.ClientFieldCount(), 0);
                 EXPECT_TRUE(s.Work.SortToWorkFile);
                 ASSERT_TRUE(Field(s, "B05").WorkField);
                 // B05 is placed at offset 1 of the work record, and the work key is 4 bytes long.
                 EXPECT_EQ(Field(s, "B05").WorkField->Offset, 1);
                 EXPECT_EQ(s.Work.Layout.KeyLength, 4);
               }},
        Sample{"FeesByAtty", 'C', 3, "QUILLCASTOR VEXO for Cases", "VEXO Clients/Cases Report:  Fees by Atty  ",
               [](const setup::RunState& s) {
                 EXPECT_EQ(Field(s, "F11").FinDateFrom, "440101");  // the last 365 days
                 // The fees field's financial date range as set-up writes it, matching the first
                 // period.
                 EXPECT_EQ(Field(s, "F11").FinDateTo, "441231");
                 EXPECT_EQ(Field(s, "F14").RangeKind, 'I');
                 EXPECT_EQ(Field(s, "F14").InvoiceBasis, 0);
                 // The F14 range starts at 100 hundredths.
                 EXPECT_EQ(Field(s, "F14").RangeFromCents, 100);
                 EXPECT_EQ(Field(s, "F12").InvoiceBasis, 2);
                 ASSERT_EQ(s.Calc.CalcFieldCount(), 1);
                 EXPECT_EQ(s.Calc.Fields[0].Name, "Write Up/Down");
                 // The one calculated field uses operands 5 and 4 and is evaluated alone, as order
                 // {1}.
                 EXPECT_EQ(s.Calc.Fields[0].Operands, (std::vector<int>{5, 4}));
                 EXPECT_EQ(s.Calc.EvaluationOrder, (std::vector<int>{1}));
                 // At least two periods are set up, and period 0 has the same bounds as the F11
                 // fee range.
                 EXPECT_GE(s.Periods.PeriodCount, 2);
                 EXPECT_EQ(s.Periods.PeriodStart[0], "440101");
                 EXPECT_EQ(s.Periods.PeriodEnd[0], "441231");
                 EXPECT_EQ(s.Financial.F1.First, 1);
                 // F1 spans fields 1 to 3.
                 EXPECT_EQ(s.Financial.F1.Last, 3);
                 EXPECT_TRUE(s.Files.BtrIsOpen(12));  // the fee history beside the fee file
               }},
        Sample{"Receivables", 'C', 4, "QUILLCASTOR VEXO for Cases", "VEXO Clients/Cases Report:  Receivables   ",
               [](const setup::RunState& s) {
                 EXPECT_EQ(Field(s, "X58").RangeKind, 'E');
                 EXPECT_EQ(s.Financial.X2.First, 1);
                 // X51 must be in use.
                 EXPECT_FALSE(Field(s, "X51").InUse() == false);
                 // Receivables are printed as read, with no sort work file.
                 EXPECT_FALSE(s.Work.SortToWorkFile);
                 EXPECT_TRUE(s.Files.BtrIsOpen(13));  // the billing history beside the billing file
               }},
        Sample{"WeekCalendar", 'D', 1, "QUILLCASTOR VEXO for Docket Calendar",
               "VEXO Docket Calendar Report:  Week Calendar ",
               [](const setup::RunState& s) {
                 EXPECT_EQ(Field(s, "F01").ValueKind, setup::kValueDate);
                 EXPECT_EQ(Field(s, "F02").ValueKind, setup::kValueTime);
                 EXPECT_EQ(s.Setup.DaySeparatorColumn, 1);
                 // The item description takes three lines, and its column is as wide as its own
                 // setting of 40.
                 EXPECT_EQ(Field(s, "F31").Lines, 3);
                 EXPECT_EQ(Field(s, "F31").Caption, "Item description");
                 EXPECT_EQ(s.Setup.ColumnWidths[4], 40);  // the item description's own width
                 EXPECT_EQ(s.Setup.ColumnWidths[0], 8);
                 // One attendee slot, with the date shown in a column of width 8 and the day
                 // separator in column 1.
                 EXPECT_EQ(s.Setup.AttendeeSlots, 1);
                 EXPECT_EQ(Field(s, "F10").RangeKind, 'I');
                 // Sorted by date and time (time is no calendar key), with the docket index.
                 EXPECT_TRUE(s.Work.SortToWorkFile);
                 EXPECT_TRUE(s.Work.CreateDocketIndex);
                 // The calendar is read by key 2, and the work file gives the order, since time is
                 // not in that key.
                 EXPECT_EQ(s.Sources.CalendarKeyNumber, 2);
               }},
        Sample{"AttyCalendar", 'D', 2, "QUILLCASTOR VEXO for Docket Calendar",
               "VEXO Docket Calendar Report:  Atty Calendar ",
               [](const setup::RunState& s) {
                 // A new page starts at each break.
                 EXPECT_TRUE(s.Setup.PaginateOnBreak);
                 EXPECT_EQ(s.Setup.CalendarKeyFieldCount, 2);
                 // Read by attorney and date, which is the report's order: printed directly.
                 EXPECT_FALSE(s.Work.SortToWorkFile);
                 EXPECT_TRUE(s.Work.CreateDocketIndex);
                 EXPECT_EQ(s.Sources.CalendarKeyNumber, 4);
                 // Key 4 of the calendar is used, its fields starting at position 15; the key
                 // spans two fields.
                 EXPECT_EQ(s.Sources.CalendarKeyStart, 15);
               }},
        Sample{"FeeJournal", 'T', 1, "QUILLCASTOR VEXO for Transactions", "VEXO Fee Transactions Report:  Fee Journal   ",
               [](const setup::RunState& s) {
                 EXPECT_EQ(s.Control.SubtitleText, "-Fees-");
                 // Headings are stored as the report defines them, with '*' between their parts.
                 EXPECT_EQ(Field(s, "F11").Heading, "Actual*Hours");
                 // The year's range is kept by the walk's date window, not tested per record.
                 EXPECT_EQ(Field(s, "F01").RangeKind, ' ');
                 EXPECT_EQ(s.Transactions.PeriodFrom, "440101");
                 EXPECT_EQ(s.Transactions.PeriodTo, "441231");
                 // Fee records are keyed by client and case.
                 EXPECT_EQ(s.Transactions.FeeKeyKind, setup::kFeeKeyClientCase);
                 EXPECT_TRUE(Field(s, "F01").DateGrouping);
                 EXPECT_EQ(Field(s, "F06").Lines, 2);
                 EXPECT_EQ(Field(s, "F20").Caption, "Actual employee code");
                 EXPECT_EQ(s.Setup.ColumnWidths[0], 8);
                 EXPECT_EQ(s.Setup.ColumnWidths[4], 13);
                 EXPECT_EQ(s.Setup.ColumnWidths[5], 15);
                 EXPECT_EQ(s.Setup.ColumnWidths[6], 40);
                 // The fee file must be open, or the structure checks below would read no fields.
                 ASSERT_TRUE(s.Files.BtrIsOpen(10));
                 // The run-time fields the fee loop reads.
                 auto fee = s.Files.Structure(10);
                 // The fee loop reads fields 1, 15 and 16 by number at run time, so their names
                 // are pinned here: ClientCode, BilEmp and Invoice.
                 ASSERT_TRUE(fee && fee->GetField(16));
                 EXPECT_EQ(fee->GetField(16)->Name, "Invoice");
                 EXPECT_EQ(fee->GetField(15)->Name, "BilEmp");
                 EXPECT_TRUE(s.Work.SortToWorkFile);
                 EXPECT_TRUE(s.Files.BtrIsOpen(15));  // transaction descriptions (F06)
                 EXPECT_EQ(fee->GetField(1)->Name, "ClientCode");
               }},
        Sample{"CostDetail", 'T', 2, "QUILLCASTOR VEXO for Transactions",
               "VEXO Cost Transactions Report:  Cost Detail   ",
               [](const setup::RunState& s) { EXPECT_EQ(Field(s, "F09").RangeKind, 'I'); }},
        Sample{"TrustActivity", 'T', 3, "QUILLCASTOR VEXO for Transactions",
               "VEXO Trust Activity Report:  Trust Activity",
               [](const setup::RunState& s) {
                 // A trust transaction is a deposit or a disbursement.
                 EXPECT_EQ(Field(s, "F09").Heading, "D/C");
                 // Trust amounts are headed as dollars, beside the D/C column.
                 EXPECT_EQ(Field(s, "F12").Heading, "Actual*Dollars");
               }},
        Sample{"BillingList", 'T', 4, "QUILLCASTOR VEXO for Transactions",
               "VEXO Billing Transactions Report:  Billing List  ",
               [](const setup::RunState& s) {
                 EXPECT_EQ(Field(s, "X01").Heading, "Billing*Date");
                 EXPECT_EQ(Field(s, "X21").Heading, "     Fee*Billings");
                 EXPECT_EQ(Field(s, "X27").Heading, " Total Cost*Billings");
                 // File slot 11, the billing file, must be open for the billing list.
                 EXPECT_TRUE(s.Files.BtrIsOpen(11));
               }},
        Sample{"Payments", 'T', 5, "QUILLCASTOR VEXO for Transactions",
               "VEXO Payment Transactions Report:  Payments      ",
               [](const setup::RunState& s) {
                 // Only subtotals are printed, at one level.
                 EXPECT_TRUE(s.Setup.SubtotalOnly);
                 EXPECT_EQ(s.Setup.SubtotalLevelCount, 1);
               }},
        Sample{"FeeRevenue", 'W', 1, "QUILLCASTOR VEXO for Revenue Allocation",
               "VEXO Fee Revenue Allocation Report:  Fee Revenue",
               [](const setup::RunState& s) {
                 EXPECT_EQ(s.Control.SubtitleText, "-Fees-");
                 // Fee revenue uses allocation kind 4 and prints subtotals only, with a worker
                 // field.
                 EXPECT_EQ(s.Comm.AllocationKind, 4);
                 EXPECT_TRUE(s.Setup.SubtotalOnly);
                 EXPECT_TRUE(s.Setup.HasWorkerField);
                 // Payments of the year for the year's work, on the year's invoices.
                 EXPECT_EQ(Field(s, "X01").PayDateFrom, "440101");
                 EXPECT_EQ(Field(s, "X01").TransDateFrom, "440101");
                 EXPECT_EQ(Field(s, "X01").TransDateTo, "441231");
                 EXPECT_EQ(Field(s, "X11").BillDateFrom, "440101");
                 EXPECT_EQ(s.Periods.PeriodStart[5], "440101");  // payments
                 // The billing ranges of all fields are the same.
                 EXPECT_TRUE(s.Periods.BillingRangesEqual);
                 EXPECT_EQ(Field(s, "F21").Caption, "Working atty name");
                 // The working attorney name column is 36 wide.
                 EXPECT_EQ(s.Setup.ColumnWidths[1], 36);
                 EXPECT_EQ(s.Periods.PeriodStart[0], "440101");
                 EXPECT_EQ(s.Calc.CalcFieldCount(), 1);
                 // Both the fee and billing files must be open before their structures are read
                 // below.
                 ASSERT_TRUE(s.Files.BtrIsOpen(10));
                 ASSERT_TRUE(s.Files.BtrIsOpen(11));
                 auto fee = s.Files.Structure(10);
                 ASSERT_TRUE(fee && fee->GetField(6) && fee->GetField(4));
                 // Fields are checked by number and offset: the working employee at offset 27 of
                 // the fee record, the transaction date named TrDate, and billing field 16 at
                 // offset 71.
                 EXPECT_EQ(fee->GetField(6)->Offset, 27);  // the working employee
                 EXPECT_EQ(fee->GetField(4)->Name, "TrDate");
                 auto bill = s.Files.Structure(11);
                 ASSERT_TRUE(bill && bill->GetField(16));
                 EXPECT_EQ(bill->GetField(16)->Offset, 71);
               }},
        Sample{"CostRevenue", 'W', 2, "QUILLCASTOR VEXO for Revenue Allocation",
               "VEXO Cost Revenue Allocation Report:  Cost Revenue",
               [](const setup::RunState& s) {
                 EXPECT_EQ(s.Control.SubtitleText, "-Costs-");
                 // Cost revenue uses allocation kind 0 and has no subtotal level.
                 EXPECT_EQ(s.Comm.AllocationKind, 0);
                 EXPECT_EQ(s.Setup.SubtotalLevelCount, 0);  // "O" adds no level here
                 // Two payment columns, for the work of either half-year.
                 std::vector<std::string> paid;
                 // Collects every X01's payment range in field order, giving one entry per X01
                 // column.
                 for (const auto& field : s.Setup.RunFields) {
                   if (field.Code == "X01") paid.push_back(field.PayDateFrom + "-" + field.PayDateTo);
                 }
                 EXPECT_EQ(paid, (std::vector<std::string>{"440101-440630", "440701-441231"}));
                 EXPECT_EQ(Field(s, "X30").PayDateTo, "441231");
                 // The two payment ranges differ, while every billing range is the same.
                 EXPECT_FALSE(s.Periods.PaymentRangesEqual);
                 EXPECT_EQ(Field(s, "F14").BillDateTo, "441231");
                 EXPECT_TRUE(s.Periods.BillingRangesEqual);
               }}),
    [](const auto& info) { return info.param.name; });

// --- Calculated fields as the report manager stores them ------------------------------------------------

// A cases report with the client code in column 1, the actual fees of the
// year in column 2 and calculated columns from column 3 on, each using the
// columns of its components.
struct CalcReport {
  // One cases report to store: its name, its calculated fields, and what set-up must make of them.
  const char* name;
  // Each calculated field's name and its component text. The two-digit numbers in that text name
  // columns, as the orders expected below bear out.
  std::vector<std::pair<std::string, std::string>> fields;  // name, components
  // The evaluation order expected, as 1-based positions in `fields`; an empty order means set-up
  // must refuse the report.
  std::vector<int> order;                                    // empty: refused as a circle
  // The 1-based positions in `fields` of the two fields the circle message must name; for a field
  // that uses itself both are the same.
  std::pair<int, int> circle;                                // the two fields the message names
};

class StoredCalcFields : public RunControllerTest, public ::testing::WithParamInterface<CalcReport> {
 protected:
  // Adds the report to the demo office's cases set; gives its number.
  int AddReport(const CalcReport& report) {
    using namespace vexo::store;
    namespace build = vexo::store::testing;
    ReportDefinition d;
    build::GridField(d, 1, "A01", "C", 1, 1, 7);
    TFld& fees = build::GridField(d, 2, "F12", "N", 2, 1, 15);
    fees.InvoiceStatus = 2;
    fees.TransFrom = ToDateValue({2024, 1, 1});
    fees.TransTo = ToDateValue({2024, 12, 31});
    // Each calculated column in the slot after the last.
    for (const auto& [name, components] : report.fields) {
      // The slot counts on from the calculated fields already added: the first goes to column 3,
      // the second to 4, the third to 5.
      const int slot = d.CalcFieldCount + 3;
      build::CalculatedField(d, slot, slot, name, components, 1, 12);
    }
    // Stored in the demo office's folder for the demo workstation, so office->Request('C', number)
    // can find it.
    return build::SaveNewReport(ReportFamily::Cases, {office->Folder(), VEXO_BIN_DIR, demo_office::kDemoWorkstationId},
                                report.name, d);
  }
};

// Set-up must either give the evaluation order or refuse the report with one error naming the
// circle.
TEST_P(StoredCalcFields, AreOrderedOrRefusedAsACircle) {
  const CalcReport& report = GetParam();
  Prepare(office->Request('C', AddReport(report)));
  controller->FormShow();
  // A refused report ends at set-up: the window terminates, the Communication file is deleted, and
  // the exit code is kExitSetupFailed.
  if (report.order.empty()) {
    EXPECT_TRUE(controller->Terminating());
    ASSERT_EQ(Errors().size(), 1u);
    // Maps a 1-based position in `fields` to that field's name; position 1 is fields[0].
    const auto name = [&](int n) { return report.fields[static_cast<std::size_t>(n - 1)].first; };
    // The error text joins the standard opening, with its two spaces, to the message
    // CircularReferenceText builds from both names.
    EXPECT_EQ(Errors()[0], "Unable to print this report at this time:  " +
                               setup::CircularReferenceText(name(report.circle.first), name(report.circle.second)));
    EXPECT_FALSE(CommFileExists());
    controller->FormDestroy();
    EXPECT_EQ(controller->ExitCode(), kExitSetupFailed);
    return;
  }
  ASSERT_EQ(controller->Phase(), RunPhase::Pending) << (ui.shown().empty() ? "" : ui.lastText());
  EXPECT_EQ(state->Calc.EvaluationOrder, report.order);
  EXPECT_EQ(state->Calc.Fields.at(0).Name, report.fields.at(0).first);
  // Column 3, index 2, is the first calculated column, and its width must come out as 13.
  EXPECT_EQ(state->Setup.ColumnWidths.at(2), 13);
}

INSTANTIATE_TEST_SUITE_P(
    ManagerSets, StoredCalcFields,
    ::testing::Values(
        CalcReport{"UsesALaterOne", {{"Share", "04Y02Y"}, {"Fees doubled", "02Y02Y"}}, {2, 1}, {}},
        CalcReport{"Chain", {{"Third", "04Y"}, {"Second", "05Y"}, {"First", "02Y"}}, {3, 2, 1}, {}},
        CalcReport{"TwoInACircle", {{"Ahead", "04Y"}, {"Behind", "03Y"}}, {}, {1, 2}},
        CalcReport{"ThreeInACircle", {{"Ahead", "04Y"}, {"Middle", "05Y"}, {"Behind", "03Y"}}, {}, {1, 2}},
        CalcReport{"OnItself", {{"Self", "03Y02Y"}}, {}, {1, 1}}),
    [](const auto& info) { return info.param.name; });

// --- The run and its end ------------------------------------------------------------------------------

families::FamilyLoops CasesLoop(std::function<void(setup::RunState&, families::RunWindow&)> body) {
  // Sets the same body as both the client and the case loop, so a cases report runs it whichever
  // of the two its set-up chooses.
  families::FamilyLoops loops;
  loops.RunClientLoop = [body](setup::RunState& s, families::RunWindow& w) { body(s, w); };
  loops.RunCaseLoop = loops.RunClientLoop;
  return loops;
}

// A run that finishes stays open until Exit. Exit then closes the window once and leaves exit code
// 0.
TEST_F(RunControllerTest, CompletedRunWaitsForExitAndEndsWithZero) {
  int records = 0;
  Prepare(office->Request('C', 1), CasesLoop([&](setup::RunState& s, families::RunWindow& w) {
            EXPECT_EQ(s.Format.decimalSeparator, '.');
            // The loop stops early if the window is terminating; with no Exit pressed, all three
            // records run.
            for (int i = 0; i < 3 && !w.Terminating(); ++i) {
              w.SetProgress("key " + std::to_string(i));
              w.Pump();
              ++records;
            }
            w.SetProgress("Processing complete.");
          }));
  controller->FormShow();
  controller->StartRunWhenIdle();
  EXPECT_EQ(records, 3);
  EXPECT_EQ(controller->Phase(), RunPhase::Finished);
  EXPECT_FALSE(controller->Terminating());
  EXPECT_EQ(view.Closed, 0);
  // A second StartRunWhenIdle after a finished run must not call the loop again, so `records`
  // stays 3.
  controller->StartRunWhenIdle();  // the run starts once only
  EXPECT_EQ(records, 3);
  // Exit after the end of a run closes the window: Terminating turns true and the view counts one
  // close.
  controller->Button1Click();
  EXPECT_TRUE(controller->Terminating());
  EXPECT_EQ(view.Closed, 1);
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitOk);
  EXPECT_EQ(view.Progress.back(), "Processing complete.");
}

// The loops say "Processing complete." before the finisher saves, prints or
// mails the report. A finisher that then fails (a PDF that cannot be saved
// into its folder) must not leave the window saying so behind its message.
struct FailingFinisher {
  // Names one way the finisher fails, after the loop has already said the run is complete.
  const char* name;
  std::function<void(families::RunWindow&)> fail;
};

class FinisherFails : public RunControllerTest, public ::testing::WithParamInterface<FailingFinisher> {};

// Whatever way the finisher fails, the window must never show "Processing complete." while the
// failure box is up, nor leave it in its progress.
TEST_P(FinisherFails, TheWindowNeverSaysProcessingComplete) {
  // What the window said while each message was up.
  struct WatchingUi : platform::ui::ScriptedUi {
    explicit WatchingUi(const RecordingView& view) : m_view(view) {}
    platform::ui::Answer show(platform::ui::Kind kind, const std::string& text,
                              platform::ui::Buttons buttons) override {
      Behind.push_back(m_view.Progress.empty() ? std::string() : m_view.Progress.back());
      return ScriptedUi::show(kind, text, buttons);
    }
    const RecordingView& m_view;
    std::vector<std::string> Behind;
  } watching(view);
  // Replaces the fixture's scripted UI for this test only, so the box raised by the failure
  // reaches `watching`.
  platform::ui::ScopedUi scope(watching);
  Prepare(office->Request('C', 1), CasesLoop([&](setup::RunState&, families::RunWindow& w) {
            w.SetProgress("0000001");
            w.SetProgress("Processing complete.");
            GetParam().fail(w);
          }));
  controller->FormShow();
  controller->StartRunWhenIdle();
  // Exactly one box is expected: the failure's own, or the controller's box for a thrown error.
  ASSERT_EQ(watching.Behind.size(), 1u);
  EXPECT_EQ(watching.Behind[0].find("Processing complete"), std::string::npos) << watching.Behind[0];
  EXPECT_EQ(std::count(view.Progress.begin(), view.Progress.end(), "Processing complete."), 0);
  // The failure replaces the held-back completion text with this one.
  EXPECT_EQ(view.Progress.back(), "Processing failed: the report is not complete.");
  // The destination keeps naming the output file, rather than a count of records written.
  EXPECT_EQ(view.Destination, "Printing to file " + office->ReportPath("out.txt"));
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitRunFailed);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FinisherFails,
    ::testing::Values(FailingFinisher{"Throws",
                                      [](families::RunWindow&) {
                                        // Thrown from inside the loop body after the completion
                                        // text, so the controller must catch it as a run failure.
                                        throw std::runtime_error("Unable to save the PDF file: Permission denied");
                                      }},
                      FailingFinisher{"SaysAndFails",
                                      [](families::RunWindow& w) {
                                        // The failure shows its own box, then marks the run failed
                                        // without throwing.
                                        platform::ui::showError("Error reading data to prepare report");
                                        w.Fail(families::RunFailure::RunFailed);
                                      }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunControllerTest, ACompletedRunSaysHowManyRecordsAndWhere) {
  Prepare(office->Request('C', 1), CasesLoop([&](setup::RunState& s, families::RunWindow& w) {
            w.SetProgress("Processing complete.");
            // Checked inside the loop: the completion text is held back until the finisher is
            // done, so the view does not show it yet.
            EXPECT_NE(view.Progress.back(), "Processing complete.");  // not before the finisher is done
            s.Control.RecordsCounted = 27;
          }));
  controller->FormShow();
  controller->StartRunWhenIdle();
  EXPECT_EQ(view.Progress.back(), "Processing complete.");
  // Once done, the destination line is rewritten with the loop's record count, here 27, and the
  // output path.
  EXPECT_EQ(view.Destination, "27 records written to " + office->ReportPath("out.txt") + ".");
}

// Tries both preview settings on fresh controllers: a loop gets an AppendPreview callback only
// when the view keeps its preview.
TEST_F(RunControllerTest, APreviewNobodyCanSeeIsFedNothing) {
  for (bool keeps : {true, false}) {
    view.Keeps = keeps;
    // Starts at the opposite of what is expected, so a loop that never runs fails the check below.
    bool fed = !keeps;
    Prepare(office->Request('C', 1), CasesLoop([&](setup::RunState&, families::RunWindow& w) {
              fed = static_cast<bool>(w.AppendPreview);
            }));
    controller->FormShow();
    controller->StartRunWhenIdle();
    EXPECT_EQ(fed, keeps);
    controller->FormDestroy();
    // Drops this round's controller before the next Prepare replaces the state it was built on.
    controller.reset();
  }
}

// A revenue allocation report runs the case loop, and the case file in slot 2 must be open by
// then.
TEST_F(RunControllerTest, RevenueAllocationReadsCasesWhenTheCaseFileIsOpen) {
  families::FamilyLoops loops;
  bool ran = false;
  loops.RunCaseLoop = [&ran](setup::RunState& s, families::RunWindow&) {
    ran = s.Files.BtrIsOpen(2);
  };
  // The third argument makes the controller close itself when the run is done, so no Exit is
  // needed.
  Prepare(office->Request('W', 1), loops, true);
  controller->FormShow();
  controller->StartRunWhenIdle();
  EXPECT_TRUE(ran);
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitOk);
}

// An unattended request closes the window itself once the loop returns, still with exit code 0.
TEST_F(RunControllerTest, UnattendedRunClosesWhenTheLoopReturns) {
  auto request = office->Request('C', 1);
  request.Unattended = true;
  Prepare(request, CasesLoop([](setup::RunState&, families::RunWindow&) {}));
  controller->FormShow();
  controller->StartRunWhenIdle();
  EXPECT_TRUE(controller->Terminating());
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitOk);
}

// With close-when-done set, as a run without a display has, the window closes itself after the
// loop and the exit code stays 0.
TEST_F(RunControllerTest, RunWithoutADisplayClosesItself) {
  Prepare(office->Request('C', 1), CasesLoop([](setup::RunState&, families::RunWindow&) {}), true);
  controller->FormShow();
  controller->StartRunWhenIdle();
  EXPECT_TRUE(controller->Terminating());
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitOk);
}

// A page-count pass keeps its Communication file and reports the last page number as the exit
// code.
TEST_F(RunControllerTest, PageCountPassKeepsTheFileAndHandsOverItsLastPage) {
  auto request = office->Request('C', 1);
  request.PageCountPass = true;
  Prepare(request, CasesLoop([](setup::RunState& s, families::RunWindow& w) {
            s.Page.PageNumber = 300;
            // The loop finishes and closes the window itself, as a text page-count pass does after
            // its last page.
            w.FinishAndClose();  // a text page-count pass closes itself after the last page
          }));
  controller->FormShow();
  // The Communication file stays after set-up, for a later run, so the test deletes it itself at
  // the end.
  EXPECT_TRUE(CommFileExists());
  controller->StartRunWhenIdle();
  EXPECT_TRUE(controller->Terminating());
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), 300);
  // The process status is the low byte of the exit code: 300 is 256 plus 44, so the status is 44.
  EXPECT_EQ(ProcessStatus(controller->ExitCode()), 44);
  std::filesystem::remove(run.CommFilePath);
}

// A pass that prints excluded values begins at the requested page, takes over the main report its
// first run kept, and still ends with 0.
TEST_F(RunControllerTest, ExcludedValuesPassStartsAtItsPageAndEndsWithZero) {
  auto request = office->Request('C', 1);
  request.ExcludedValuesStartPage = 12;
  int firstPage = 0;
  Prepare(request, CasesLoop([&](setup::RunState& s, families::RunWindow&) {
            // Records the page the loop starts on, then moves it on so the run does not end where
            // it began.
            firstPage = s.Page.PageNumber;
            s.Page.PageNumber = 15;
          }), true);
  // The main report its first run kept, taken at the set-up.
  const vexo::common::KeptMainReportPlace kept = vexo::common::KeptMainReportFor(office->Folder(), run.CommFilePath);
  vexo::common::KeepMainReport(kept, "the main report\r\n");
  controller->FormShow();
  EXPECT_FALSE(CommFileExists());
  ASSERT_TRUE(state->Control.KeptMainReport) << ui.lastText();
  EXPECT_EQ(state->Control.KeptMainReport->Bytes(), "the main report\r\n");
  // Set-up takes the kept report into the run state and removes its file, so it is gone before the
  // run starts.
  EXPECT_FALSE(std::filesystem::exists(kept.report));
  controller->StartRunWhenIdle();
  EXPECT_EQ(firstPage, 12);
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitOk);
}

// A delayed run keeps its Communication file and is closed by its own finisher rather than by the
// controller.
TEST_F(RunControllerTest, DelayedRunKeepsItsFileAndIsClosedByItsFinisher) {
  auto request = office->Request('C', 1);
  request.Delayed = true;
  Prepare(request, CasesLoop([](setup::RunState& s, families::RunWindow& w) {
            // The work date text comes from the fixed today the fixture's options supply.
            EXPECT_EQ(s.Line.WorkDateText, "460320");
            w.FinishAndClose();
          }));
  controller->FormShow();
  EXPECT_TRUE(state->Line.DelayedRun);
  EXPECT_TRUE(CommFileExists());
  controller->StartRunWhenIdle();
  EXPECT_TRUE(controller->Terminating());
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitOk);
  std::filesystem::remove(run.CommFilePath);
}

// The box that says the run was stopped (the window closes at once).
std::string StoppedText(const platform::ui::ScriptedUi& ui) {
  for (const auto& shown : ui.shown()) {
    if (shown.kind == platform::ui::Kind::Information &&
        shown.text.rfind("The run was stopped before its end: the report is not complete.", 0) == 0) {
      return shown.text;
    }
  }
  return "";
}

// Exit pressed during a run lets the current record finish, stops the loop, gives kExitStopped,
// and leaves no report file.
TEST_F(RunControllerTest, ExitDuringTheRunStopsAfterTheCurrentRecord) {
  int records = 0;
  // Exit is pressed from inside the second record's pump; the loop sees Terminating right after
  // that pump and returns with `records` at 2.
  pump = [this, &records] {
    if (records == 2) controller->Button1Click();
  };
  const auto request = office->Request('C', 1);
  // Starting with no file at the output path lets the test show that the run left none either.
  std::filesystem::remove(request.OutputPath);  // no earlier report
  Prepare(request, CasesLoop([&](setup::RunState&, families::RunWindow& w) {
            for (int i = 0; i < 100; ++i) {
              ++records;
              w.Pump();
              if (w.Terminating()) return;
            }
          }));
  // The printing choices made no file at the new report's name.
  ASSERT_FALSE(std::filesystem::exists(request.OutputPath));
  controller->FormShow();
  controller->StartRunWhenIdle();
  EXPECT_EQ(records, 2);
  EXPECT_TRUE(controller->Terminating());
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitStopped);
  // No empty file stands under the report's name, and the stop is said.
  EXPECT_FALSE(std::filesystem::exists(request.OutputPath));
  // The stop box, after two carriage returns, says no file was made at the output path.
  EXPECT_EQ(StoppedText(ui), "The run was stopped before its end: the report is not complete.\r\rNo file " +
                                 request.OutputPath + " was made.");
}

// Exit before the run starts counts as a stop, not a success; the loop must never run, and no
// report file is left.
TEST_F(RunControllerTest, WindowClosedBeforeTheRunStartsIsNoSuccess) {
  const auto request = office->Request('C', 1);
  std::filesystem::remove(request.OutputPath);  // no earlier report
  Prepare(request, CasesLoop([](setup::RunState&, families::RunWindow&) { FAIL(); }));
  controller->FormShow();
  controller->Button1Click();
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitStopped);
  EXPECT_FALSE(std::filesystem::exists(request.OutputPath));
  EXPECT_FALSE(StoppedText(ui).empty());
}

// What stood under the report's name before the run is the user's and stays
// as it was when the run ends without its report, stopped by Exit or
// failing, and the box of a stop says so: an earlier report, and an empty
// file of the user's too, chosen to be replaced or followed. Only the empty
// file the printing choices made goes (above).
TEST_F(RunControllerTest, AFileOfTheUsersUnderTheNameStaysWhenTheRunEndsWithoutItsReport) {
  // Each case puts a file of the user's at the output path, with given bytes and a choice of
  // replacing or appending to it, and ends the run by Exit or by a failure.
  struct Case {
    const char* name;
    const char* bytes;
    vexo::runfront::ExistingFile existing;
    bool fails;  // else stopped
  };
  using vexo::runfront::ExistingFile;
  for (const Case& c : {Case{"an earlier report followed", "earlier report\r\n", ExistingFile::Append, false},
                        Case{"an empty file to be replaced", "", ExistingFile::Replace, false},
                        Case{"an empty file to be followed", "", ExistingFile::Append, false},
                        Case{"an empty file, the run failing", "", ExistingFile::Replace, true}}) {
    SCOPED_TRACE(c.name);
    ui.clear();
    auto request = office->Request('C', 1);
    // Writes the user's file before preparation, so the printing choices meet an existing file at
    // the report's name.
    std::ofstream(request.OutputPath, std::ios::binary | std::ios::trunc) << c.bytes;
    request.Existing = c.existing;
    Prepare(request, CasesLoop([&](setup::RunState&, families::RunWindow&) {
              // In the stop cases Exit is pressed before the run, so a call here fails the test;
              // only the failing case reaches the throw.
              if (!c.fails) FAIL();
              throw std::runtime_error("Unable to read the client file.");
            }));
    controller->FormShow();
    if (c.fails) {
      controller->StartRunWhenIdle();
    } else {
      controller->Button1Click();
    }
    controller->FormDestroy();
    EXPECT_EQ(controller->ExitCode(), c.fails ? kExitRunFailed : kExitStopped);
    ASSERT_TRUE(std::filesystem::exists(request.OutputPath));
    // Whatever the case, the file must still hold exactly its earlier bytes, including when it was
    // empty.
    EXPECT_EQ(platform::paths::readWholeFile(request.OutputPath).bytes, c.bytes);
    if (!c.fails) {
      EXPECT_EQ(StoppedText(ui), "The run was stopped before its end: the report is not complete.\r\rThe file " +
                                     request.OutputPath + " keeps what it held before the run.");
    }
    // Destroys the controller before the file is removed and the next case prepares a new run.
    controller.reset();
    std::filesystem::remove(request.OutputPath);
  }
}

// An error thrown by the loop is shown once with the standard opening, ends the window and gives
// kExitRunFailed.
TEST_F(RunControllerTest, LoopFailureIsReportedAndFails) {
  Prepare(office->Request('C', 1), CasesLoop([](setup::RunState&, families::RunWindow&) {
            throw std::runtime_error("Unable to read the client file.");
          }));
  controller->FormShow();
  controller->StartRunWhenIdle();
  EXPECT_TRUE(controller->Terminating());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Unable to print this report at this time:  Unable to read the client file.");
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitRunFailed);
}

// --- Set-up that fails ----------------------------------------------------------------------------------

TEST_F(RunControllerTest, SetUpFailureAfterTheFileWasReadStillDeletesIt) {
  // Set-up that fails after reading the Communication file still deletes it, ends in Closing and
  // gives kExitSetupFailed.
  Prepare(office->Request('C', 1));
  // A Communication file that hands no definition on (a peer's) names a
  // field the stored report does not hold.
  ASSERT_TRUE(std::filesystem::remove(vexo::common::PreparedDefinitionPath(run.CommFilePath)));
  // Replaces the A09 line with A10, so the Communication file names a field the stored report does
  // not hold; with the handed-on definition gone, set-up must compare against the report set.
  ASSERT_TRUE(EditCommFile("A09\r\n", "A10\r\n"));
  controller->FormShow();
  EXPECT_EQ(controller->Phase(), RunPhase::Closing);
  EXPECT_TRUE(controller->Terminating());
  EXPECT_FALSE(CommFileExists());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("was changed after this run was set up"), std::string::npos) << Errors()[0];
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitSetupFailed);
}

// The set-up takes the report as it was prepared, from the file handed on
// beside the Communication file, never from the report set: the set may lose
// the report meanwhile. The handed-on file goes with the Communication file.
TEST_F(RunControllerTest, SetUpTakesTheDefinitionThatWasPreparedNotTheReportSet) {
  // The definition handed on beside the Communication file is what set-up uses, so taking the
  // report set away during set-up does not stop it.
  Prepare(office->Request('C', 1));
  const std::string handed = vexo::common::PreparedDefinitionPath(run.CommFilePath);
  ASSERT_TRUE(std::filesystem::exists(handed));
  // The report set the definition came from cannot be read now.
  const std::string set = office->Folder() + "/vcsdat01.qf";
  const std::string aside = office->Folder() + "/vcsdat01.aside";
  // The report set is moved aside only for FormShow and put back right after, so later tests find
  // it.
  std::filesystem::rename(set, aside);
  controller->FormShow();
  std::filesystem::rename(aside, set);
  EXPECT_EQ(controller->Phase(), RunPhase::Pending) << ui.lastText();
  EXPECT_TRUE(Errors().empty()) << ui.lastText();
  EXPECT_FALSE(CommFileExists());
  // Set-up deletes the handed-on definition together with the Communication file.
  EXPECT_FALSE(std::filesystem::exists(handed));
}

// A handed-on definition that is damaged, changed, or was written for
// another Communication file than the run's, is said plainly; nothing is run
// from the report set in its place. The refused file goes with the
// Communication file when it is one the launcher made (it begins as one);
// any other file under the name is left where it is.
TEST_F(RunControllerTest, ADamagedPreparedDefinitionIsASetUpError) {
  // Reads the handed-on file, changes the text in memory, then deletes the file and writes it anew
  // with the changed text.
  auto rewrite = [](const std::string& handed, const std::function<void(std::string&)>& change) {
    std::string text = testing_support::TempFolder::read(handed);
    change(text);
    std::filesystem::remove(handed);
    std::ofstream(handed, std::ios::binary) << text;
  };
  struct Case {
    const char* name;
    std::function<void(const std::string& handed)> spoil;
    const char* says;
    bool removed;
  };
  // Each case spoils the handed-on definition one way, gives the text the error must contain, and
  // says whether set-up deletes the file.
  const Case cases[] = {
      {"cut short", [&](const std::string& handed) { rewrite(handed, [](std::string& t) { t.resize(t.size() / 2); }); },
       ", is not whole.", true},
      {"another run's", [this](const std::string&) { ASSERT_TRUE(EditCommFile("\r\n  1\r\n", "\r\n 99\r\n")); },
       ", was written for another run", true},
      // One byte of the first record changed to another digit: another report.
      {"a record byte changed",
       [&](const std::string& handed) {
         rewrite(handed, [](std::string& t) {
           std::size_t at = 0;
           // Steps past the first three newlines to the start of the fourth line.
           for (int line = 0; line < 3; ++line) at = t.find('\n', at) + 1;
           // Swaps that line's eighth byte between '1' and '2', so it always changes to a
           // different digit.
           t[at + 7] = t[at + 7] == '1' ? '2' : '1';
         });
       },
       ", was changed after it was written.", true},
      {"a file of another kind",
       [&](const std::string& handed) { rewrite(handed, [](std::string& t) { t = "Dear Sir,\n"; }); },
       ", is not a file of that kind.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.clear();
    Prepare(office->Request('C', 1));
    const std::string handed = vexo::common::PreparedDefinitionPath(run.CommFilePath);
    c.spoil(handed);
    controller->FormShow();
    EXPECT_EQ(controller->Phase(), RunPhase::Closing);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("The definition this run was prepared with, " + handed + c.says), std::string::npos)
        << Errors()[0];
    EXPECT_FALSE(CommFileExists());
    EXPECT_EQ(std::filesystem::exists(handed), !c.removed);
    // Deletes whatever is left at the path, so the next case starts from a clean preparation.
    std::filesystem::remove(handed);
    controller->FormDestroy();
    EXPECT_EQ(controller->ExitCode(), kExitSetupFailed);
  }
}

// A Communication file with no handed-on definition and a report number the set lacks is a set-up
// error naming the set and the number.
TEST_F(RunControllerTest, ReportNumberTheSetDoesNotHoldIsASetUpError) {
  Prepare(office->Request('C', 1));
  // A peer's Communication file, which hands no definition on.
  ASSERT_TRUE(std::filesystem::remove(vexo::common::PreparedDefinitionPath(run.CommFilePath)));
  // Changes the run number from 1 to 99 in the Communication file.
  ASSERT_TRUE(EditCommFile("\r\n  1\r\n", "\r\n 99\r\n"));
  controller->FormShow();
  EXPECT_TRUE(controller->Terminating());
  EXPECT_FALSE(CommFileExists());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0],
            "Unable to print this report at this time:  The report set VCSDAT01.QF holds no definition of report 99.");
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitSetupFailed);
}

// A run line naming a record file where the Communication file's name belongs is refused as NoRun,
// and the named file is kept.
TEST_F(RunControllerTest, ARunLineNamingAnOfficeFileAsItsCommunicationFileDeletesNothing) {
  // The processor deletes the file it read as its Communication file: a run
  // line that names a record file there must leave it alone, even when that
  // file holds what a Communication file holds.
  Prepare(office->Request('C', 1));
  const std::string spare = office->Folder() + "/Spare.qf";
  // Copies the prepared Communication file's bytes to a record-file name in the office folder, so
  // the content alone cannot reveal which kind of file it is.
  std::filesystem::copy_file(run.CommFilePath, spare, std::filesystem::copy_options::overwrite_existing);
  std::string line = run.Arguments.at(0);
  const std::string commName = std::filesystem::path(run.CommFilePath).filename().string();
  // Replaces the Communication file's name at the end of the run line with Spare.qf followed by
  // the two bytes the test appends.
  line.replace(line.size() - commName.size(), commName.size(), "Spare.qf\x84\x84");
  // Builds the controller straight from the edited run line, bypassing Prepare.
  MakeController({line});
  controller->FormShow();
  EXPECT_EQ(controller->Phase(), RunPhase::NoRun);
  EXPECT_TRUE(std::filesystem::exists(spare));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("\"Spare.qf\" in columns 139-150 of the run line is not a Communication file's name"),
            std::string::npos)
      << Errors()[0];
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitNoRun);
  std::filesystem::remove(spare);
  // No controller read the prepared Communication file, so the test removes it along with the
  // spare.
  std::filesystem::remove(run.CommFilePath);
}

// With its Communication file gone, the run ends at set-up with a message that opens by naming the
// file as invalid, and gives kExitCommFile.
TEST_F(RunControllerTest, MissingCommunicationFileEndsTheRun) {
  Prepare(office->Request('C', 1));
  std::filesystem::remove(run.CommFilePath);
  controller->FormShow();
  EXPECT_TRUE(controller->Terminating());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].rfind("Communication file " + run.CommFilePath + " is invalid.\r\r", 0), 0u) << Errors()[0];
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitCommFile);
}

// A Communication file of only three short lines is refused with the read-failure text and is
// deleted.
TEST_F(RunControllerTest, ShortCommunicationFileIsRefused) {
  Prepare(office->Request('T', 1));
  {
    std::ofstream out(run.CommFilePath, std::ios::binary);
    out << "Fee Journal\r\n\r\n  1\r\n";
  }
  controller->FormShow();
  EXPECT_TRUE(controller->Terminating());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].rfind(setup::kReadFailureText, 0), 0u);
  EXPECT_FALSE(CommFileExists());
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitCommFile);
}

// With a display and an ordinary run line too short to run, the window stays open in NoRun and
// starting the run does nothing; only Exit ends it, with kExitNoRun.
TEST_F(RunControllerTest, BadRunLineLeavesTheWindowOpenUntilExit) {
  MakeController({"460315VC"});
  controller->FormShow();
  EXPECT_EQ(controller->Phase(), RunPhase::NoRun);
  EXPECT_FALSE(controller->Terminating());
  ASSERT_EQ(Errors().size(), 1u);
  controller->StartRunWhenIdle();
  EXPECT_EQ(controller->Phase(), RunPhase::NoRun);
  controller->Button1Click();
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitNoRun);
}

// With close-when-done set, an empty run line ends the window at once with kExitNoRun.
TEST_F(RunControllerTest, BadRunLineWithoutADisplayEndsAtOnce) {
  MakeController({""}, {}, true);
  controller->FormShow();
  EXPECT_TRUE(controller->Terminating());
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitNoRun);
}

// The report stacker starts unattended runs: with a display too, nobody is
// there to press Exit after a run line that cannot be run.
TEST_F(RunControllerTest, BadUnattendedRunLineEndsAtOnceWithADisplay) {
  const std::string encoded = "460315VC\x84\x84\x84\x84" "01Y100##6x";
  // Tries the unattended run line both plainly and in its encoded form; both must close at once
  // even though a display is present.
  for (const std::string& line : {std::string("460315VC    01Y100##"), encoded}) {
    MakeController({line});
    controller->FormShow();
    EXPECT_EQ(controller->Phase(), RunPhase::Closing) << line;
    EXPECT_TRUE(controller->Terminating()) << line;
    controller->FormDestroy();
    EXPECT_EQ(controller->ExitCode(), kExitNoRun) << line;
  }
}

// When no e-mail method is enabled and the user answers No to running anyway, the application ends
// with kExitRefused.
TEST_F(RunControllerTest, RefusingToRunWithoutEmailEndsTheApplication) {
  auto request = office->Request('C', 1);
  request.EmailAddress = "ann@example.com";
  // Queued before set-up, so the question set-up asks gets this answer.
  ui.queueAnswer(platform::ui::Answer::No);
  Prepare(request);
  // No e-mail method is enabled on this workstation.
  namespace c = vexo::common;
  // Saves the workstation's e-mail methods and puts the default in their place for FormShow only,
  // then writes them back for the tests that follow.
  const std::string methods = registry->readString(c::kHostKey, c::kVexoEmailValue).value_or("");
  ASSERT_TRUE(registry->writeString(c::kHostKey, c::kVexoEmailValue, c::kVexoEmailDefault));
  controller->FormShow();
  ASSERT_TRUE(registry->writeString(c::kHostKey, c::kVexoEmailValue, methods));
  EXPECT_TRUE(controller->Terminating());
  controller->FormDestroy();
  EXPECT_EQ(controller->ExitCode(), kExitRefused);
  // A refused run leaves its Communication file behind, so the test removes it.
  std::filesystem::remove(run.CommFilePath);
}

// Output to a printer hides the preview, and the destination line names the printer.
TEST_F(RunControllerTest, PrinterOutputHidesThePreview) {
  auto request = office->Request('C', 1);
  request.Output = vexo::runfront::OutputKind::Printer;
  request.OutputPath = "Office LaserJet";
  Prepare(request);
  controller->FormShow();
  EXPECT_TRUE(view.PreviewHidden);
  EXPECT_EQ(view.Destination, "Printing on Office LaserJet");
}

// --- Work files at the end ---------------------------------------------------------------------------

TEST_F(RunControllerTest, SortedRunDeletesItsWorkFilesAtTheEnd) {
  setup::SetupStages stages = families::DefaultSetupStages();
  // Replaces only the work-file stage: it marks the run as sorted and writes three files under the
  // run's stem.
  stages.CreateWorkFiles = [](setup::RunState& s) {
    s.Work.SortToWorkFile = true;
    for (const char* ext : {".SRT", ".SR2", ".IDX"}) std::ofstream(s.Line.WorkFileStem + ext) << "x";
  };
  Prepare(office->Request('C', 1), CasesLoop([](setup::RunState&, families::RunWindow&) {}), true, stages);
  controller->FormShow();
  // The stem is read after FormShow because set-up is what sets it.
  const std::string stem = state->Line.WorkFileStem;
  controller->StartRunWhenIdle();
  controller->FormDestroy();
  EXPECT_FALSE(std::filesystem::exists(stem + ".SRT"));
  EXPECT_FALSE(std::filesystem::exists(stem + ".SR2"));
  // A cases run deletes the two sort files and leaves the index file, which the test then removes.
  EXPECT_TRUE(std::filesystem::exists(stem + ".IDX"));  // only docket runs make an index file
  std::filesystem::remove(stem + ".IDX");
}

// A docket report read in its printed order makes an index file at set-up, without any sort work
// file, and the run deletes it and closes its slot at the end.
TEST_F(RunControllerTest, DirectDocketRunDeletesItsIndexFile) {
  families::FamilyLoops loops;
  loops.RunDocketLoop = [](setup::RunState&, families::RunWindow&) {};
  Prepare(office->Request('D', 2), loops, true);
  controller->FormShow();
  ASSERT_EQ(controller->Phase(), RunPhase::Pending) << ui.lastText();
  ASSERT_FALSE(state->Work.SortToWorkFile);
  const std::string stem = state->Line.WorkFileStem;
  EXPECT_TRUE(std::filesystem::exists(stem + ".IDX"));
  controller->StartRunWhenIdle();
  controller->FormDestroy();
  EXPECT_FALSE(std::filesystem::exists(stem + ".IDX"));
  EXPECT_FALSE(state->Files.BtrIsOpen(setup::kDocketIndexSlot));
}

TEST_F(RunControllerTest, SortedRunCreatesItsWorkFilesAndDeletesThemAtTheEnd) {
  // Cases by attorney is sorted, so set-up makes the .SRT file under the stem, and the end of the
  // run deletes it.
  Prepare(office->Request('C', 2), CasesLoop([](setup::RunState&, families::RunWindow&) {}), true);
  controller->FormShow();
  ASSERT_EQ(controller->Phase(), RunPhase::Pending) << ui.lastText();
  const std::string stem = state->Line.WorkFileStem;
  EXPECT_TRUE(std::filesystem::exists(stem + ".SRT"));
  controller->StartRunWhenIdle();
  controller->FormDestroy();
  EXPECT_FALSE(std::filesystem::exists(stem + ".SRT"));
}

// An unsorted run does not touch an .SRT file under its stem that it did not make.
TEST_F(RunControllerTest, UnsortedRunDeletesNoWorkFiles) {
  Prepare(office->Request('C', 1), CasesLoop([](setup::RunState&, families::RunWindow&) {}), true);
  controller->FormShow();
  const std::string stem = state->Line.WorkFileStem;
  std::ofstream(stem + ".SRT") << "left by another run";
  controller->StartRunWhenIdle();
  controller->FormDestroy();
  EXPECT_TRUE(std::filesystem::exists(stem + ".SRT"));
  std::filesystem::remove(stem + ".SRT");
}

// The font is chosen by the fourth character: "Courier" and "Consolas" share their first three
// letters, a name shorter than four characters gives Courier New, and an unknown name such as
// "Arial" also falls back to Courier New.
TEST(ReportFont, ByTheFourthCharacterOfVexoFont) {
  EXPECT_EQ(ReportFontOf(""), setup::ReportFontKind::CourierNew);
  EXPECT_EQ(ReportFontOf("Cou"), setup::ReportFontKind::CourierNew);
  EXPECT_EQ(ReportFontOf("Courier"), setup::ReportFontKind::CourierNew);
  EXPECT_EQ(ReportFontOf("Consolas"), setup::ReportFontKind::Consolas);
  EXPECT_EQ(ReportFontOf("Ubuntu Mono"), setup::ReportFontKind::UbuntuMono);
  EXPECT_EQ(ReportFontOf("Arial"), setup::ReportFontKind::CourierNew);
}

// The process status keeps only the low byte: 513 is 2 × 256 + 1, so its status is 1, and
// kExitNoRun and kExitRunFailed come out as 254 and 248.
TEST(ExitCodes, StatusIsTheLowByte) {
  EXPECT_EQ(ProcessStatus(kExitOk), 0);
  EXPECT_EQ(ProcessStatus(kExitNoRun), 254);
  EXPECT_EQ(ProcessStatus(kExitRunFailed), 248);
  EXPECT_EQ(ProcessStatus(513), 1);
}

}  // namespace
}  // namespace kestrun
