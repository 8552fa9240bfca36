// The processor command line and run line: output modes, end marks, dates,
// e-mail requests, and run lines that cannot be run.
#include "kestrun/setup/run_line.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>

#include "kestrun/setup/text_columns.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/setup/run_line_builder.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/unprivileged.h"

namespace kestrun::setup {
namespace {

using testing::BuildRunLine;
using testing::Encoded;
using testing::RunLineSpec;

// Each test gets a temporary office folder with an "out" folder in it, a fresh RunState whose data
// folder is that office, a settings map that the parser reads, and a scripted UI that records
// every message shown instead of showing it. Tests call Parse, then read what the parser wrote
// into state->Line, state->Page and state->Email.
class RunLineTest : public ::testing::Test {
 protected:
  // The office's folder has a short path: an output outside it, or named by
  // its full path, carries that path in the run line's 42 columns.
  void SetUp() override {
    m_office = std::make_unique<testing_support::TempFolder>(testing_support::TempFolder::ShortPath{});
    m_folder = m_office->path();
    // The default RunLineSpec names out/report.txt relative to the data folder, and many tests put
    // files and links under "out", so the folder must exist before any parse.
    std::filesystem::create_directories(m_folder / "out");
    // A new RunState per test, so nothing from an earlier parse carries over; a test that must
    // parse twice from a clean start replaces it itself.
    state = std::make_unique<RunState>();
    // Relative output names in columns 93-134 resolve against this folder, and Data() builds the
    // expected paths from the same folder.
    state->Program.DataFolder = m_folder.string();
  }
  // XDG_RUNTIME_DIR is put back only if UseServerOffice changed it. It gets its earlier value, or
  // is unset when it had none, so later tests see the environment they started with.
  void TearDown() override {
    if (m_runtimeSet) {
      m_runtimeBefore ? ::setenv("XDG_RUNTIME_DIR", m_runtimeBefore->c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
    }
    // The environment is restored before the folder goes, because the runtime folder pointed into
    // it; resetting here removes the temporary office now rather than when the fixture is
    // destroyed.
    m_office.reset();
  }

  // A server office, whose run folder lies below the runtime folder: that
  // is the test's folder until the test ends.
  static constexpr char kServerOffice[] = "postgresql://db.example-law.com/office";
  // The runtime folder is pointed at the test's folder, so the run folder the parser makes under
  // it is removed with the test's folder. The data folder becomes a server address, which is not a
  // folder a file can be written to.
  void UseServerOffice() {
    // The earlier value is saved only on the first call, so a second call cannot overwrite it with
    // the test's own folder.
    if (!m_runtimeSet) {
      if (const char* before = std::getenv("XDG_RUNTIME_DIR")) m_runtimeBefore = before;
      m_runtimeSet = true;
    }
    ::setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    state->Program.DataFolder = kServerOffice;
  }

  // Parameters the caller leaves out are passed as empty strings. The settings lookup uses the
  // map's operator[], so an unset name yields an empty string, and the lookup's bool argument is
  // ignored. The date 2026-05-20 is what the parser takes as today, which makes the DELAYD test
  // predictable.
  ParseOutcome Parse(const std::string& p1, const std::string& p2 = "", const std::string& p3 = "") {
    state->Arguments = {p1, p2, p3};
    return ParseRunLine(*state, [this](const std::string& name, bool) { return settings[name]; },
                        vexo::common::Date{2026, 5, 20});
  }

  // Data("") gives the folder with a trailing separator, which the output cases use to stand in
  // for their "DATA/" placeholder.
  std::string Data(const std::string& name) const { return (m_folder / name).string(); }

  std::unique_ptr<testing_support::TempFolder> m_office;
  std::filesystem::path m_folder;
  std::unique_ptr<RunState> state;
  // Filled per test before Parse; a name the parser reads but the test never set is added with an
  // empty value.
  std::map<std::string, std::string> settings;
  // ui is declared before scoped, so it is built first and destroyed last, and it outlives the
  // scope that installs it.
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};

 private:
  bool m_runtimeSet = false;
  std::optional<std::string> m_runtimeBefore;
};

// Columns 1-6 "460315" are read as the date 2026-03-15. With no DELAYD and no transactions, that
// text is also the date limit. The expected work-file stem VCAB1201 is the Communication file's
// name without ".txt", followed by set "01". An absolute output name in columns 93-134 is kept
// exactly as written. The page length in columns 136-138 sets both lines per page and page length.
// With QuotePipe unset, the delimiter is 1. A run that parses cleanly shows no message.
TEST_F(RunLineTest, TextFileRunReadsEveryColumn) {
  RunLineSpec spec;
  spec.Columns93 = "/tmp/out/report.txt";
  spec.Orientation = "C";
  spec.PageLength = "60";
  ASSERT_EQ(Parse(Encoded(BuildRunLine(spec))), ParseOutcome::Run);
  const RunLineResults& r = state->Line;
  EXPECT_EQ(r.FamilyLetter, ReportFamily::Cases);
  EXPECT_EQ(r.SetNumber, "01");
  EXPECT_EQ(r.WorkDateText, "460315");
  EXPECT_EQ(r.WorkDateLimit, "460315");
  EXPECT_EQ(r.RunDate, (vexo::common::Date{2026, 3, 15}));
  EXPECT_EQ(r.CommFileName, Data("VCAB12.txt"));
  EXPECT_EQ(r.WorkFileStem, Data("VCAB1201"));
  EXPECT_EQ(r.OutputFileName, "/tmp/out/report.txt");
  EXPECT_EQ(r.DestinationText, "Printing to file /tmp/out/report.txt");
  EXPECT_EQ(r.Mode(), OutputMode::TextFile);
  EXPECT_EQ(r.OrientationCode, 'C');
  EXPECT_EQ(state->Page.LinesPerPage, 60);
  EXPECT_EQ(state->Page.PageLength, 60);
  EXPECT_FALSE(r.DeviceOutput || r.DelimitedExport || r.UnattendedRun || r.PageCountPass || r.EmailOn);
  EXPECT_EQ(r.ExportDelimiter, 1);
  EXPECT_TRUE(ui.shown().empty());
}

// The line is left unencoded, so its blanks are real spaces, and the parse must give the same
// result. The relative name out/report.txt then lands in the data folder.
TEST_F(RunLineTest, PlainBlanksAreAcceptedToo) {
  ASSERT_EQ(Parse(BuildRunLine(RunLineSpec{})), ParseOutcome::Run);
  EXPECT_EQ(state->Line.OutputFileName, Data("out/report.txt"));
}

// Each case sets column 15 (format), columns 16-18 (destination) and 19-20 (printer), the output
// name in columns 93-134 and parameter 2. It then gives the mode and flags the parse must reach,
// and the destination text, with "DATA/" standing for the data folder.
struct OutputCase {
  const char* name;
  std::string format, destination, printer, columns93, parameter2;
  OutputMode mode;
  bool device, delimited;
  int screen;
  std::string destinationText;
};

class RunLineOutputTest : public RunLineTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(RunLineOutputTest, DecidesTheOutputMode) {
  const OutputCase& c = GetParam();
  RunLineSpec spec;
  spec.Format = c.format;
  spec.Destination = c.destination;
  spec.Printer = c.printer;
  // For a printer run, the destination text names whatever columns 51-92 hold.
  spec.Columns51 = "HP LaserJet 4";
  spec.Columns93 = c.columns93;
  // Fixes columns 9-12 so that a screen run has a known file name.
  spec.TimeName = "AB12";
  const std::string line = Encoded(BuildRunLine(spec));
  ASSERT_EQ(Parse(line, c.parameter2), ParseOutcome::Run);
  const RunLineResults& r = state->Line;
  EXPECT_EQ(r.Mode(), c.mode);
  EXPECT_EQ(r.DeviceOutput, c.device);
  // The processor picks its program by this before it parses the line.
  EXPECT_EQ(AsksForPrintingDevice(line, c.parameter2), c.device);
  EXPECT_EQ(r.DelimitedExport, c.delimited);
  EXPECT_EQ(r.ScreenOutput, c.screen);
  std::string expected = c.destinationText;
  // The case table is built before any test folder exists, so the placeholder is swapped for the
  // real folder here. Data("") ends in a separator, so "DATA/out/x.txt" becomes the folder's path
  // followed by out/x.txt.
  if (expected.find("DATA/") != std::string::npos) expected.replace(expected.find("DATA/"), 5, Data(""));
  EXPECT_EQ(r.DestinationText, expected);
  // Device output (printer or PDF) leaves the page length at 0, while file and screen runs take
  // the 66 from columns 136-138.
  EXPECT_EQ(state->Page.PageLength, c.device ? 0 : 66);
}

// A trace of the rules. Format N with destination 255 and no parameter 2 goes to the printer.
// Destination 255 with a .pdf name in parameter 2 gives a PDF. An unattended "##" run gives a PDF
// without 255, and the ".PDF" ending matches in any case. With neither 255 nor ## and a name not
// ending in .pdf, the text file of columns 93-134 is used. Format D wins over 255. The screen
// marker in columns 93-134 wins over format D and sets ScreenOutput to 1.
INSTANTIATE_TEST_SUITE_P(
    Modes, RunLineOutputTest,
    ::testing::Values(
        OutputCase{"Printer", "N", "255", "10", "", "", OutputMode::Printer, true, false, 0,
                   "Printing on HP LaserJet 4"},
        OutputCase{"PdfLowerCase", "Y", "255", "10", "", "/tmp/out/a.pdf", OutputMode::Pdf, true, false, 0,
                   "Printing to file /tmp/out/a.pdf"},
        OutputCase{"PdfUnattendedWithout255", "Y", "100", "##", "out/x.txt", "/tmp/out/b.PDF", OutputMode::Pdf, true,
                   false, 0, "Printing to file /tmp/out/b.PDF"},
        OutputCase{"PdfNameElsewhereIsNoPdf", "Y", "100", "10", "out/x.txt", "/tmp/a.pdf.txt", OutputMode::TextFile,
                   false, false, 0, "Printing to file DATA/out/x.txt"},
        OutputCase{"DelimitedBeats255", "D", "255", "10", "out/data.csv", "", OutputMode::Delimited, false, true, 0,
                   "Printing to file DATA/out/data.csv"},
        OutputCase{"Screen", "N", "100", "10", "NONE (PRINTING TO SCREEN)", "", OutputMode::Screen, false, false, 1,
                   "Printing to Screen"},
        OutputCase{"ScreenClearsDelimited", "D", "100", "10", "NONE (PRINTING TO SCREEN)", "", OutputMode::Screen,
                   false, false, 1, "Printing to Screen"}),
    [](const auto& info) { return info.param.name; });

// The screen file takes its name from columns 7-14, "VC" "AB12" "01", placed in the data folder.
TEST_F(RunLineTest, ScreenOutputIsNamedByColumns7To14InTheDataFolder) {
  RunLineSpec spec;
  spec.TimeName = "AB12";
  spec.Columns93 = "NONE (PRINTING TO SCREEN)";
  ASSERT_EQ(Parse(Encoded(BuildRunLine(spec))), ParseOutcome::Run);
  EXPECT_EQ(state->Line.OutputFileName, Data("VCAB1201"));
  // The run's own new file: a link under its name, even to a file of the
  // data folder, is none of the run's.
  std::ofstream(m_folder / "notes.txt") << "the office's notes";
  // A link left under the screen file's name makes the next parse refuse, even though the link's
  // target lies in the data folder: the screen file must be the run's own new file.
  std::filesystem::create_symlink(m_folder / "notes.txt", m_folder / "VCAB1201");
  EXPECT_THROW(Parse(Encoded(BuildRunLine(spec))), RunLineError);
}

// A server office has no folder for it: the screen file lies with the
// Communication file in the run's local folder.
TEST_F(RunLineTest, AServerOfficesScreenFileLiesInItsLocalRunFolder) {
  // Must come before Parse, which reads the data folder and the runtime folder from the
  // environment.
  UseServerOffice();
  RunLineSpec spec;
  spec.TimeName = "AB12";
  spec.Columns93 = "NONE (PRINTING TO SCREEN)";
  // On failure, the message the parser showed is printed along with the outcome.
  ASSERT_EQ(Parse(Encoded(BuildRunLine(spec))), ParseOutcome::Run) << ui.lastText();
  const std::string runFolder = std::filesystem::path(state->Line.CommFileName).parent_path().string();
  // rfind with position 0 is a prefix test: the run folder must lie under the runtime folder's
  // vexo-run folder.
  EXPECT_EQ(runFolder.rfind(m_folder.string() + "/vexo-run/", 0), 0u) << runFolder;
  EXPECT_EQ(state->Line.OutputFileName, runFolder + "/VCAB1201");
  EXPECT_TRUE(ui.shown().empty()) << ui.lastText();
}

// A server office's run folder that others may enter is refused; the run
// still names the Communication file it was started with there (the folder
// is the user's own), for its end to remove it.
TEST_F(RunLineTest, ARefusedRunFolderStillNamesTheCommunicationFile) {
  // The first parse makes the run folder, with rights only the user has; the second finds it
  // opened to others and must refuse it.
  UseServerOffice();
  RunLineSpec spec;
  spec.TimeName = "AB12";
  spec.Columns93 = "/tmp/report.txt";
  ASSERT_EQ(Parse(Encoded(BuildRunLine(spec))), ParseOutcome::Run) << ui.lastText();
  const std::string runFolder = std::filesystem::path(state->Line.CommFileName).parent_path().string();
  // 0755 gives the group and others read and search rights on the run folder.
  ASSERT_EQ(::chmod(runFolder.c_str(), 0755), 0);
  // A fresh state, so the names checked below come from the refused parse alone.
  state = std::make_unique<RunState>();
  state->Program.DataFolder = kServerOffice;
  EXPECT_THROW(Parse(Encoded(BuildRunLine(spec))), RunLineError);
  // Even when refused, the Communication file is named in that run folder, so that the run's end
  // can remove it.
  EXPECT_EQ(state->Line.CommFileName, runFolder + "/VCAB12.txt");
  EXPECT_EQ(state->Line.OutputFileName, "/tmp/report.txt");
}

// Columns 19-20 hold "##" instead of a printer number.
TEST_F(RunLineTest, UnattendedRunIsMarkedInColumns19And20) {
  RunLineSpec spec;
  spec.Printer = "##";
  ASSERT_EQ(Parse(Encoded(BuildRunLine(spec))), ParseOutcome::Run);
  EXPECT_TRUE(state->Line.UnattendedRun);
}

// A comma after the Communication file name marks the page-count pass, and the comma is not part
// of the file name.
TEST_F(RunLineTest, CommaAsksForThePageCountPass) {
  RunLineSpec spec;
  spec.End = ",";
  ASSERT_EQ(Parse(Encoded(BuildRunLine(spec))), ParseOutcome::Run);
  EXPECT_TRUE(state->Line.PageCountPass);
  EXPECT_FALSE(state->Line.ExcludedValuesPass);
  EXPECT_EQ(state->Line.CommFileName, Data("VCAB12.txt"));
}

// ";12;" after the file name gives the excluded-values pass and starting page 12. The stored run
// line loses that tail and has its encoded blanks turned back into spaces, so it equals the plain
// default line.
TEST_F(RunLineTest, SemicolonsGiveTheExcludedValuesPassAndItsStartingPage) {
  RunLineSpec spec;
  spec.End = ";12;";
  ASSERT_EQ(Parse(Encoded(BuildRunLine(spec))), ParseOutcome::Run);
  EXPECT_TRUE(state->Line.ExcludedValuesPass);
  EXPECT_EQ(state->Page.PageNumber, 12);
  EXPECT_EQ(state->Line.RunLine, BuildRunLine(RunLineSpec{}));
}

// DELAYD in columns 1-6 is replaced by today, 2026-05-20, written as "460520". The DELAYD in
// columns 51-56 (substr at offset 50) is left as it was.
TEST_F(RunLineTest, DelayedRunUsesTodayAndReplacesOnlyTheFirstDelayd) {
  RunLineSpec spec;
  spec.WorkDate = "DELAYD";
  spec.Columns51 = "DELAYD";
  ASSERT_EQ(Parse(Encoded(BuildRunLine(spec))), ParseOutcome::Run);
  EXPECT_TRUE(state->Line.DelayedRun);
  EXPECT_EQ(state->Line.RunDate, (vexo::common::Date{2026, 5, 20}));
  EXPECT_EQ(state->Line.WorkDateText, "460520");
  EXPECT_EQ(state->Line.RunLine.substr(0, 6), "460520");
  EXPECT_EQ(state->Line.RunLine.substr(50, 6), "DELAYD");
}

// Kind "VT" gives the transactions family, whose date limit 999999 lets every date count rather
// than stopping at the work date.
TEST_F(RunLineTest, TransactionsTakeEveryDateForThePeriodTotals) {
  RunLineSpec spec;
  spec.Kind = "VT";
  ASSERT_EQ(Parse(Encoded(BuildRunLine(spec))), ParseOutcome::Run);
  EXPECT_EQ(state->Line.FamilyLetter, ReportFamily::Transactions);
  EXPECT_EQ(state->Line.WorkDateLimit, "999999");
}

// The QuotePipe match is case-sensitive: "Pipe" gives 0, "Tab" gives 2, and both an empty value
// and "pipe" give the default 1. The same state is reused for each value, so each parse must set
// the delimiter afresh.
TEST_F(RunLineTest, DelimiterFollowsQuotePipe) {
  for (auto [value, expected] : std::map<std::string, int>{{"Pipe", 0}, {"Tab", 2}, {"", 1}, {"pipe", 1}}) {
    settings["QuotePipe"] = value;
    ASSERT_EQ(Parse(Encoded(BuildRunLine(RunLineSpec{}))), ParseOutcome::Run);
    EXPECT_EQ(state->Line.ExportDelimiter, expected) << value;
  }
}

// --- E-mail -------------------------------------------------------------------------------------------

TEST_F(RunLineTest, AddressInParameter2RequestsEmail) {
  // An address in parameter 2 asks for e-mail. The setting "|OiE100" is traced to method order 1,
  // 0, 3, body mode 1 and an empty body.
  settings["VEXO_Email"] = "|OiE100";
  ASSERT_EQ(Parse(Encoded(BuildRunLine(RunLineSpec{})), "ann@example.com"), ParseOutcome::Run);
  EXPECT_TRUE(state->Line.EmailOn);
  EXPECT_EQ(state->Line.EmailAddress, "ann@example.com");
  EXPECT_EQ(state->Email.EmailMethodOrder, (std::array<int, 3>{1, 0, 3}));
  EXPECT_EQ(state->Email.EmailBodyMode, 1);
  EXPECT_TRUE(state->Email.EmailBody.empty());
}

// A PDF path with no '@' in parameter 2 is only a PDF name, so no e-mail is asked for.
TEST_F(RunLineTest, PdfPathWithoutAtRequestsNoEmail) {
  RunLineSpec spec;
  spec.Destination = "255";
  ASSERT_EQ(Parse(Encoded(BuildRunLine(spec)), "/tmp/report.pdf"), ParseOutcome::Run);
  EXPECT_FALSE(state->Line.EmailOn);
}

// A bare "@" in parameter 3 is replaced by the configured sender. With "|Oie000" the body is
// "HeaderComment".
TEST_F(RunLineTest, BareAtTakesTheConfiguredSender) {
  settings["VEXO_Email"] = "|Oie000";
  settings["VEXO_AutoEmailFrom"] = "office@example.com";
  RunLineSpec spec;
  spec.Destination = "255";
  ASSERT_EQ(Parse(Encoded(BuildRunLine(spec)), "/tmp/r.pdf", "@"), ParseOutcome::Run);
  EXPECT_TRUE(state->Line.EmailOn);
  EXPECT_EQ(state->Line.EmailAddress, "office@example.com");
  EXPECT_EQ(state->Email.EmailBody, "HeaderComment");
}

// With no sender configured (the lookup gives an empty string), the bare "@" stays as the address.
// Text before '|' is skipped: "x|iOE2%…" yields order 0, 1, 3, and the body is the text after '%'.
TEST_F(RunLineTest, BareAtStaysWhenNoSenderIsConfigured) {
  settings["VEXO_Email"] = "x|iOE2%Please find the report attached.";
  ASSERT_EQ(Parse(Encoded(BuildRunLine(RunLineSpec{})), "@"), ParseOutcome::Run);
  EXPECT_EQ(state->Line.EmailAddress, "@");
  EXPECT_EQ(state->Email.EmailMethodOrder, (std::array<int, 3>{0, 1, 3}));
  EXPECT_EQ(state->Email.EmailBody, "Please find the report attached.");
}

// "|oie200" yields no usable method, so the parser asks a Yes/No question. Yes goes on without
// e-mail, and No refuses the run without an exception.
TEST_F(RunLineTest, NoEmailMethodAsksWhetherToGoOn) {
  settings["VEXO_Email"] = "|oie200";
  ui.queueAnswer(platform::ui::Answer::Yes);
  ASSERT_EQ(Parse(Encoded(BuildRunLine(RunLineSpec{})), "ann@example.com"), ParseOutcome::Run);
  EXPECT_FALSE(state->Line.EmailOn);
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].buttons, platform::ui::Buttons::YesNo);
  EXPECT_EQ(ui.shown()[0].text,
            "Unable to retrieve required email parameters.  \r\rPlease go to 'Options|Modify Email Options' and "
            "follow the instructions there.\r\rSelect YES below to process your report without emailing right "
            "now or select NO to abort.\r\rContinue processing report?");

  // Recorded messages are cleared so the second parse's question is seen alone; the Answer::No
  // queued next is what it takes.
  ui.clear();
  ui.queueAnswer(platform::ui::Answer::No);
  EXPECT_EQ(Parse(Encoded(BuildRunLine(RunLineSpec{})), "ann@example.com"), ParseOutcome::Refused);
}

// A mode character that is not a digit ('x') makes ReadEmailSettings return false and leaves the
// method order all zeros. A value as short as "|O" is refused too.
TEST(ReadEmailSettings, UnreadableBodyModeMeansNoMethod) {
  EmailSettings email;
  EXPECT_FALSE(ReadEmailSettings(email, [](const std::string& name, bool) {
    return name == "VEXO_Email" ? std::string("|OIEx") : std::string();
  }));
  EXPECT_EQ(email.EmailMethodOrder, (std::array<int, 3>{}));
  EmailSettings shortValue;
  EXPECT_FALSE(ReadEmailSettings(shortValue, [](const std::string& name, bool) {
    return name == "VEXO_Email" ? std::string("|O") : std::string();
  }));
}

// --- Run lines that cannot be run ---------------------------------------------------------------------

struct BadCase {
  const char* name;
  // Built when the test runs, so that cases can use the builder and encoder.
  std::function<std::string()> parameter1;
  std::string parameter2;
  const char* why;  // a part of the message
};

class BadRunLineTest : public RunLineTest, public ::testing::WithParamInterface<BadCase> {};

// Every refusal comes as a RunLineError whose text starts with "Unable to run this report.  " (two
// spaces), and no message is shown through the UI.
TEST_P(BadRunLineTest, IsRefusedWithAClearMessage) {
  const BadCase& c = GetParam();
  try {
    Parse(c.parameter1(), c.parameter2);
    // Reached only when Parse returns, which this test counts as a failure.
    FAIL() << "no error";
  } catch (const RunLineError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find(c.why), std::string::npos) << text;
    EXPECT_TRUE(StartsWith(text, "Unable to run this report.  ")) << text;
  }
  EXPECT_TRUE(ui.shown().empty());
}

// Starts from the default spec and applies one change, so each case states only what differs.
RunLineSpec With(std::function<void(RunLineSpec&)> change) {
  RunLineSpec spec;
  change(spec);
  return spec;
}

// Some worked cases. The plain line "460315VC    01Y10010" is 20 characters, as the message
// reports. The default line is 138 columns before the Communication file plus 10 for "VCAB12.txt",
// 148 in all, so substr(0, 150) keeps it whole and the ';' follows the file name directly.
// "418275" is refused as no run line because the fixture sets no developer test file.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadRunLineTest,
    ::testing::Values(
        BadCase{"Empty", [] { return std::string(); }, "", "without a run line"},
        BadCase{"DeveloperArgumentWhileOff", [] { return std::string("418275"); }, "", "is not a run line"},
        BadCase{"Short", [] { return std::string("460315VC    01Y10010"); }, "", "too short: it has 20"},
        BadCase{"NoCommunicationFile",
                [] { return Encoded(BuildRunLine(With([](RunLineSpec& s) { s.CommFile = "  "; }))); }, "",
                "names no Communication file"},
        BadCase{"PageLengthNotANumber",
                [] { return Encoded(BuildRunLine(With([](RunLineSpec& s) { s.PageLength = "6x"; }))); }, "",
                "page length \"6x\""},
        BadCase{"PageLengthBlank",
                [] { return Encoded(BuildRunLine(With([](RunLineSpec& s) { s.PageLength = ""; }))); }, "",
                "page length \"\""},
        BadCase{"UnknownFamily", [] { return Encoded(BuildRunLine(With([](RunLineSpec& s) { s.Kind = "VM"; }))); },
                "", "unknown report family \"M\""},
        BadCase{"SetLeavesTheFolder", [] { return Encoded(BuildRunLine(With([](RunLineSpec& s) { s.Set = "/."; }))); },
                "", "report set \"/.\""},
        BadCase{"CommunicationFileLeavesTheFolder",
                [] { return Encoded(BuildRunLine(With([](RunLineSpec& s) { s.CommFile = "../../etc/pw"; }))); }, "",
                "../../etc/pw"},
        BadCase{"StartingPageNotANumber",
                [] { return Encoded(BuildRunLine(With([](RunLineSpec& s) { s.End = ";1a;"; }))); }, "",
                "starting page number"},
        BadCase{"SemicolonWithoutPage", [] { return BuildRunLine(RunLineSpec{}).substr(0, 150) + ";"; }, "",
                "without a starting page number"},
        BadCase{"WindowsOutputPath",
                [] { return Encoded(BuildRunLine(With([](RunLineSpec& s) { s.Columns93 = "C:\\RPT\\A.TXT"; }))); },
                "", "names a Windows drive"},
        BadCase{"OutputPathClimbsOut",
                [] { return Encoded(BuildRunLine(With([](RunLineSpec& s) { s.Columns93 = "/tmp/../etc/x"; }))); },
                "", "may not hold"},
        BadCase{"RelativeOutputLeavesTheDataFolder",
                [] { return Encoded(BuildRunLine(With([](RunLineSpec& s) { s.Columns93 = "../x.txt"; }))); }, "",
                "../x.txt"},
        BadCase{"PdfPathClimbsOut",
                [] { return Encoded(BuildRunLine(With([](RunLineSpec& s) { s.Destination = "255"; }))); },
                "/tmp/../r.pdf", "may not hold"},
        // The processor deletes its Communication file: a run line may not
        // name the office's own files there.
        BadCase{"CommunicationFileIsARecordFile",
                [] { return Encoded(BuildRunLine(With([](RunLineSpec& s) { s.CommFile = "YClient.qf"; }))); }, "",
                "\"YClient.qf\" in columns 139-150 of the run line is not a Communication file's name"},
        BadCase{"CommunicationFileIsTheRegistry",
                [] { return Encoded(BuildRunLine(With([](RunLineSpec& s) { s.CommFile = "registry.ini"; }))); }, "",
                "\"registry.ini\" in columns 139-150"},
        BadCase{"CommunicationFileOfAnotherKind",
                [] { return Encoded(BuildRunLine(With([](RunLineSpec& s) { s.CommFile = "VCAB12.qf"; }))); }, "",
                "\"VCAB12.qf\" in columns 139-150"},
        // A report output may never be a file the programs keep.
        BadCase{"TextOutputIsARecordFile",
                [] { return Encoded(BuildRunLine(With([](RunLineSpec& s) { s.Columns93 = "Fee.qf"; }))); }, "",
                "Fee.qf is a record file of the office"},
        BadCase{"TextOutputIsTheSettings",
                [] { return Encoded(BuildRunLine(With([](RunLineSpec& s) { s.Columns93 = "registry.ini"; }))); }, "",
                "registry.ini is a settings file of the office"},
        BadCase{"DataOutputIsAReportSet",
                [] {
                  // Format D with an absolute path that does not exist: the name alone marks it as
                  // one of the office's report sets.
                  return Encoded(BuildRunLine(With([](RunLineSpec& s) {
                    s.Format = "D";
                    s.Columns93 = "/office/VCSDAT01.QF";
                  })));
                },
                "", "/office/VCSDAT01.QF is a report set of the office"}),
    [](const auto& info) { return info.param.name; });

// A run line refused for its family, set or page length still names its
// Communication file and the print or PDF file it names, judged as a run
// judges it: the run's end removes the one and the other while it is empty.
struct RefusedCase {
  const char* name;
  std::function<void(RunLineSpec&)> change;
  // Given relative to the data folder; the test makes it absolute.
  std::string parameter2;  // a PDF file
};

// Gives test output a readable name for a case, which holds a std::function.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedRunLine : public RunLineTest, public ::testing::WithParamInterface<RefusedCase> {};

// A refusal for family, set or page length still leaves both names in state->Line, so the run's
// end can remove them. With a PDF, that file is the output, and the run counts as device output.
TEST_P(RefusedRunLine, StillNamesItsCommunicationAndPrintFiles) {
  const RefusedCase& c = GetParam();
  // An empty parameter 2 stays empty, so that the case runs to a text file.
  const std::string pdf = c.parameter2.empty() ? std::string() : Data(c.parameter2);
  EXPECT_THROW(Parse(Encoded(BuildRunLine(With(c.change))), pdf), RunLineError);
  const RunLineResults& r = state->Line;
  EXPECT_EQ(r.CommFileName, Data("VCAB12.txt"));
  EXPECT_EQ(r.OutputFileName, pdf.empty() ? Data("out/report.txt") : pdf);
  EXPECT_EQ(r.PdfOutput, !pdf.empty());
  EXPECT_EQ(r.DeviceOutput, !pdf.empty());
  EXPECT_EQ(r.ScreenOutput, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedRunLine,
    ::testing::Values(RefusedCase{"UnknownFamily", [](RunLineSpec& s) { s.Kind = "VM"; }, ""},
                      RefusedCase{"SetNotValid", [](RunLineSpec& s) { s.Set = "/."; }, ""},
                      RefusedCase{"PageLengthNotANumber", [](RunLineSpec& s) { s.PageLength = "6x"; }, ""},
                      RefusedCase{"UnknownFamilyOfAPdfRun",
                                  [](RunLineSpec& s) {
                                    s.Kind = "VM";
                                    s.Destination = "255";
                                  },
                                  "out/report.pdf"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file the line names that no run may write is no print file of the run.
TEST_F(RunLineTest, ARefusedRunLineNamesNoFileARunMayNotWrite) {
  // The family is refused and columns 93-134 name the settings file. The Communication file is
  // still named, but the output name stays empty, so nothing would remove the office's file.
  EXPECT_THROW(Parse(Encoded(BuildRunLine(With([](RunLineSpec& s) {
                 s.Kind = "VM";
                 s.Columns93 = "registry.ini";
               })))),
               RunLineError);
  EXPECT_EQ(state->Line.CommFileName, Data("VCAB12.txt"));
  EXPECT_EQ(state->Line.OutputFileName, "");
}

// A folder on the way to the output that the user may not search is named,
// with the permission it lacks.
TEST_F(RunLineTest, AFolderWithoutSearchPermissionIsNamed) {
  // Under the unprivileged user, since a privileged one ignores folder permissions; mode 0600
  // takes away the search bit the parser needs on the path.
  const std::filesystem::path locked = m_folder / "out/locked";
  std::filesystem::create_directories(locked);
  testing_support::RunUnprivileged({m_folder.string()}, [&] {
    ASSERT_EQ(::chmod(locked.c_str(), 0600), 0);
    try {
      Parse(Encoded(BuildRunLine(With([](RunLineSpec& s) { s.Columns93 = "out/locked/r.txt"; }))));
      ADD_FAILURE() << "no error";
    } catch (const RunLineError& e) {
      const std::string text = e.what();
      // The specific message must win over the generic one for a file a report cannot be written
      // to.
      EXPECT_NE(text.find("The folder " + locked.string() + " may not be searched"), std::string::npos) << text;
      EXPECT_NE(text.find("search permission"), std::string::npos) << text;
      EXPECT_EQ(text.find("is not a file a report can be written to"), std::string::npos) << text;
    }
    ::chmod(locked.c_str(), 0700);
  });
}

TEST_F(RunLineTest, AKeptFileIsRefusedByItsContentAndThroughALink) {
  // A record file under a report's name, and a link to the office's ini file.
  {
    // The explicit length 16 keeps the NUL byte that ends SQLite's header string. The braces close
    // both files before any parse reads them.
    std::ofstream(m_folder / "out/clients.txt", std::ios::binary) << std::string("SQLite format 3\0", 16) << "pages";
    std::ofstream(m_folder / "Qcwfd.ini") << "[Setup]\r\nWSID=01\r\n";
  }
  // A PDF name that is a link to the office's ini file must be judged by its target.
  std::filesystem::create_symlink(m_folder / "Qcwfd.ini", m_folder / "out/pdf-link.pdf");
  EXPECT_THROW(Parse(Encoded(BuildRunLine(With([](RunLineSpec& s) { s.Columns93 = "out/clients.txt"; })))),
               RunLineError);
  EXPECT_THROW(Parse(Encoded(BuildRunLine(With([](RunLineSpec& s) { s.Destination = "255"; }))),
                     Data("out/pdf-link.pdf")),
               RunLineError);
  // A new file in the same folder is accepted, so the refusals above come from content and from
  // the link, not from the folder.
  EXPECT_EQ(Parse(Encoded(BuildRunLine(With([](RunLineSpec& s) { s.Columns93 = "out/fees.txt"; })))),
            ParseOutcome::Run);
  EXPECT_EQ(state->Line.OutputFileName, Data("out/fees.txt"));
}

TEST_F(RunLineTest, ANamedPipeOrAFolderIsNoOutput) {
  // A FIFO under a report's name and a folder under a PDF's name are both refused.
  ASSERT_EQ(::mkfifo((m_folder / "out/pipe.txt").c_str(), 0666), 0);
  std::filesystem::create_directories(m_folder / "out/folder.pdf");
  EXPECT_THROW(Parse(Encoded(BuildRunLine(With([](RunLineSpec& s) { s.Columns93 = "out/pipe.txt"; })))),
               RunLineError);
  EXPECT_THROW(Parse(Encoded(BuildRunLine(With([](RunLineSpec& s) { s.Destination = "255"; }))),
                     Data("out/folder.pdf")),
               RunLineError);
}

// Format D with "##" and a PDF path in parameter 2: the output is still delimited, not device
// output and not a PDF, and it goes to the name in columns 93-134.
TEST_F(RunLineTest, ADataExportWritesItsFileWhateverTheSecondParameterEndsIn) {
  // The report stacker's unattended run with a PDF path: column 15 still
  // asks for a data file, which goes where columns 93-134 say.
  const std::string line = Encoded(BuildRunLine(With([](RunLineSpec& s) {
    s.Format = "D";
    s.Printer = "##";
    s.Columns93 = "/tmp/out/clients.txt";
  })));
  ASSERT_EQ(Parse(line, "/tmp/out/clients.pdf"), ParseOutcome::Run);
  const RunLineResults& r = state->Line;
  EXPECT_EQ(r.Mode(), OutputMode::Delimited);
  EXPECT_TRUE(r.DelimitedExport);
  EXPECT_FALSE(r.DeviceOutput);
  // The same answer is given before parsing, so the processor does not pick the printing program
  // for this line.
  EXPECT_FALSE(AsksForPrintingDevice(line, "/tmp/out/clients.pdf"));
  EXPECT_FALSE(r.PdfOutput);
  EXPECT_EQ(r.OutputFileName, "/tmp/out/clients.txt");
}

TEST_F(RunLineTest, DeveloperPathCopiesTheTestFileWhenConfigured) {
  // Names the developer test file in lower case; the upper-case file on disk must still be found.
  state->Program.DeveloperTestFile = "vcdel297.txt";
  {
    std::ofstream(m_folder / "VCDEL297.TXT") << "test file";
    // Its "old" content must be replaced by the test file's text.
    std::ofstream(m_folder / "vcdel2.txt") << "old";
  }
  // With a developer test file set, an empty parameter 1 copies that file over vcdel2.txt and
  // yields NoRunLine.
  EXPECT_EQ(Parse(""), ParseOutcome::NoRunLine);
  std::ifstream copied(m_folder / "vcdel2.txt");
  std::string text;
  std::getline(copied, text);
  EXPECT_EQ(text, "test file");
  // The developer argument with trailing text is also no run line while the test file is set.
  EXPECT_EQ(Parse("418275abc"), ParseOutcome::NoRunLine);
  EXPECT_TRUE(IsDeveloperFile(state->Program, Data("VCDEL297.TXT")));
  // Matches the test file's name with any extension; settings with no test file match nothing.
  EXPECT_TRUE(IsDeveloperFile(state->Program, Data("VCDEL297.SRT")));
  EXPECT_FALSE(IsDeveloperFile(state->Program, Data("VCAB12.txt")));
  ProgramSettings off;
  EXPECT_FALSE(IsDeveloperFile(off, Data("VCDEL297.TXT")));
}

// Column 9 of a text or data file run says the report takes the file's
// place; for the screen, columns 9-12 name the screen file.
TEST_F(RunLineTest, ColumnNineAsksForTheFileToBeReplaced) {
  // Parses one line and reports ReplaceOutput. "R" in column 9 asks for the file to be replaced on
  // text and data runs. For a screen run, columns 9-12 are the screen file's name, so "RB12" asks
  // for nothing.
  const auto replaced = [this](const std::string& timeName, const std::string& format, const std::string& columns93) {
    EXPECT_EQ(Parse(Encoded(BuildRunLine(With([&](RunLineSpec& s) {
                s.TimeName = timeName;
                s.Format = format;
                s.Columns93 = columns93;
              })))),
              ParseOutcome::Run);
    return state->Line.ReplaceOutput;
  };
  EXPECT_TRUE(replaced("R", "Y", "out/report.txt"));
  EXPECT_TRUE(replaced("R", "D", "out/data.csv"));
  EXPECT_FALSE(replaced("", "Y", "out/report.txt"));
  EXPECT_FALSE(replaced("RB12", "N", "NONE (PRINTING TO SCREEN)"));
}

// A hand-written run line (or a stacker's or a delayed run's) goes only
// where the printing choices would let a report go, its links resolved.
struct PlaceCase {
  const char* name;
  // Makes the case in the data folder `data` with the program folder
  // `program`; gives the output path for columns 93-134.
  std::function<std::string(const std::filesystem::path& data, const std::filesystem::path& program)> make;
  // May create files and links before returning the path.
  const char* why;  // a part of the message; "" when the path is taken
};

// Gives readable test names for cases that hold a std::function.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class OutputPlaceTest : public RunLineTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(OutputPlaceTest, IsJudgedWhereItsLinksLead) {
  // A program folder holding an executable, and a data file, for the cases to link to.
  const std::filesystem::path program = m_folder / "prg";
  std::filesystem::create_directories(program);
  std::ofstream(program / "kestrun") << "the program";
  std::ofstream(m_folder / "notes.txt") << "the office's notes";
  // Without this, the program-folder cases would have no folder to be refused for.
  state->Program.ProgramFolder = program.string();
  const std::string path = GetParam().make(m_folder, program);
  const std::string line = Encoded(BuildRunLine(With([&](RunLineSpec& s) { s.Columns93 = path; })));
  // An empty message means the path must be taken.
  if (std::string(GetParam().why).empty()) {
    EXPECT_EQ(Parse(line), ParseOutcome::Run);
    return;
  }
  try {
    Parse(line);
    FAIL() << "no error";
  } catch (const RunLineError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().why), std::string::npos) << e.what();
  }
}

// Places a report may not go: any file directly in the data folder, by either name or through a
// link; anything in the program folder, reached through a link; a link to nothing; any hard-linked
// file, wherever its other name lies; and a link in a data subfolder that leads outside it. A new
// file in a data subfolder is taken.
INSTANTIATE_TEST_SUITE_P(
    Places, OutputPlaceTest,
    ::testing::Values(
        PlaceCase{"AFileOfTheDataFolder", [](const auto&, const auto&) { return std::string("notes.txt"); },
                  "ANY Quillcastor Data directory"},
        PlaceCase{"TheDataFolderByItsFullName", [](const auto& data, const auto&) { return (data / "n.txt").string(); },
                  "ANY Quillcastor Data directory"},
        PlaceCase{"ALinkToADataFolderFile",
                  [](const auto& data, const auto&) {
                    std::filesystem::create_symlink(data / "notes.txt", data / "out/r.txt");
                    return (data / "out/r.txt").string();
                  },
                  "ANY Quillcastor Data directory"},
        PlaceCase{"ALinkToTheDataFolderAsASubFolder",
                  [](const auto& data, const auto&) {
                    // Through this link, out/s/new.txt is a file of the data folder itself.
                    std::filesystem::create_directory_symlink(data, data / "out/s");
                    return std::string("out/s/new.txt");
                  },
                  "ANY Quillcastor Data directory"},
        PlaceCase{"ALinkToTheProgramsExecutable",
                  [](const auto& data, const auto& program) {
                    std::filesystem::create_symlink(program / "kestrun", data / "out/k.txt");
                    return (data / "out/k.txt").string();
                  },
                  "Please do NOT use the Quillcastor Program directory"},
        PlaceCase{"AFileBelowTheProgramFolder",
                  [](const auto& data, const auto& program) {
                    std::filesystem::create_directories(program / "res");
                    std::filesystem::create_directory_symlink(program / "res", data / "out/res");
                    return std::string("out/res/new.txt");
                  },
                  "Please do NOT use the Quillcastor Program directory"},
        PlaceCase{"ALinkThatLeadsNowhere",
                  [](const auto& data, const auto&) {
                    std::filesystem::create_symlink(data / "gone.txt", data / "out/g.txt");
                    return (data / "out/g.txt").string();
                  },
                  "is not a file a report can be written to"},
        PlaceCase{"AHardLinkToADataFolderFile",
                  [](const auto& data, const auto&) {
                    // A second name of the notes file gives it more than one link, which is
                    // refused even though it lies in a subfolder.
                    std::filesystem::create_hard_link(data / "notes.txt", data / "out/h.txt");
                    return (data / "out/h.txt").string();
                  },
                  "is not a file a report can be written to"},
        PlaceCase{"AHardLinkToAFileElsewhere",
                  [](const auto& data, const auto&) {
                    // Both names lie in the subfolder, yet the shared file is still refused.
                    std::ofstream(data / "out/kept.txt") << "kept\r\n";
                    std::filesystem::create_hard_link(data / "out/kept.txt", data / "out/h2.txt");
                    return (data / "out/h2.txt").string();
                  },
                  "is not a file a report can be written to"},
        // The choices refuse it with the same message (print_choices_test).
        PlaceCase{"ALinkInAFolderOfTheDataFolderToAFileElsewhere",
                  [](const auto& data, const auto&) {
                    // Static, so the link's target outlives this call and stays until the program
                    // ends.
                    static testing_support::TempFolder elsewhere;
                    const std::string report = elsewhere.write("r.txt", "an earlier report\r\n");
                    std::filesystem::create_symlink(report, data / "out/e.txt");
                    return std::string("out/e.txt");
                  },
                  "but a link leads it out of that folder, to "},
        PlaceCase{"AFolderOfTheDataFolder", [](const auto&, const auto&) { return std::string("out/report.txt"); },
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Within HOME, a hidden file or any file in a hidden folder is refused as output, while an
// ordinary file there is taken.
TEST_F(RunLineTest, TheHomeFoldersHiddenSettingsAreNoOutput) {
  // The home folder for this test is a folder of its own.
  const std::string home = (m_folder / "out/home").string();
  // Under "out", so the home folder lies in the test's own folder and goes with it.
  std::filesystem::create_directories(home + "/.config");
  // The earlier HOME is kept, so that it can be restored or unset at the end.
  const char* saved = ::getenv("HOME");
  const std::string savedHome = saved ? saved : "";
  ::setenv("HOME", home.c_str(), 1);
  // A PDF path has no column limit.
  const std::string line = Encoded(BuildRunLine(With([](RunLineSpec& s) { s.Destination = "255"; })));
  for (const std::string& name : {home + "/.profile.pdf", home + "/.config/x.pdf"}) {
    EXPECT_THROW(Parse(line, name), RunLineError) << name;
  }
  EXPECT_EQ(Parse(line, home + "/r.pdf"), ParseOutcome::Run);
  if (saved) {
    ::setenv("HOME", savedHome.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

// Columns are counted from 1. A start past the end gives "", and start 0 with width 1 gives "a".
// CharAt gives a blank outside 1..length, and a zero count copies nothing.
TEST_F(RunLineTest, ColumnsNeverReadPastTheEndOfALine) {
  EXPECT_EQ(ColumnsOf("abc", 2, 10), "bc");
  EXPECT_EQ(ColumnsOf("abc", 4, 10), "");
  EXPECT_EQ(ColumnsOf("abc", 0, 1), "a");
  EXPECT_EQ(CharAt("abc", 3), 'c');
  EXPECT_EQ(CharAt("abc", 4), ' ');
  EXPECT_EQ(CharAt("abc", 0), ' ');
  EXPECT_EQ(CopyOf("abc", 2, 0), "");
}

}  // namespace
}  // namespace kestrun::setup
