// The run preparation: the run line's columns for every output, the first
// two lines of the Communication file, the field specs, and the preparations
// that end without a run (cancelled, nothing chosen, no screen file, a path
// the run line cannot carry), which leave no Communication file.
#include "vexos/designer/run_preparation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include "common/run_files/kept_main_report.h"
#include "platform/ui/ui.h"
#include "tests/platform/in_use_holder.h"
#include "tests/platform/temp_folder.h"
#include "tests/vexos/designer/designer_test_support.h"
#include "tests/vexos/printing/printing_test_support.h"
#include "vexos/designer/run_line.h"
#include "vexos/printing/output_files.h"

namespace vexo::designer {
namespace {

namespace fs = std::filesystem;
using printing::PrintChoices;
using store::ReportFamily;

// The printing choices as a test answers them.
class ChoicesAnswer : public printing::PrintChoicesSource {
 public:
  // The test's answer fills the choices. The counters record how many times GetPrinterInfo was
  // asked and with which mode and report class: the run-line test expects mode 2 for the stacker,
  // 0 otherwise, and class 31.
  std::function<void(PrintChoices&)> answer;
  int calls = 0;
  int lastMode = -1;
  int lastClass = 0;
  void GetPrinterInfo(int mode, int reportClass, PrintChoices& choices) override {
    ++calls;
    lastMode = mode;
    lastClass = reportClass;
    if (answer) answer(choices);
  }
};

class HeaderAnswer : public HeaderCommentSource {
 public:
  // A fixed answer: the comment "Year end" with neither cancel nor don't-ask set. Tests change its
  // fields to steer the preparation.
  HeaderCommentAnswer answer{"Year end", false, false};
  int calls = 0;
  std::string preset;
  // Records the text the prompt was preset with, which a modified stack entry takes from its
  // stored comment.
  HeaderCommentAnswer ask(const std::string& shown) override {
    ++calls;
    preset = shown;
    return answer;
  }
};

// One-based inclusive columns, so the checks read like the run line's layout: Columns(line, 1, 8)
// is substr(0, 8).
std::string Columns(const std::string& line, std::size_t from, std::size_t to) {
  return line.substr(from - 1, to - from + 1);
}

// Outside the stacker the run line carries kRunLineBlank where a blank belongs and no plain
// blanks. Turning them back into spaces lets the expectations be written with spaces.
std::string Decoded(std::string line) {
  std::replace(line.begin(), line.end(), kRunLineBlank, ' ');
  return line;
}

class RunPreparationTest : public ::testing::Test {
 protected:
  // Sets up the reports folder, a session rooted at the temporary data folder, and choices that
  // default to a text file there.
  RunPreparationTest() {
    fs::create_directories(dataFolder + "/reports");
    session = testing::DemoSession(dataFolder);
    choices.answer = [this](PrintChoices& c) { toTextFile(c, dataFolder + "/reports/OUT.TXT"); };
  }

  // Fills the file destination from one path, splitting it into folder and name.
  static void toTextFile(PrintChoices& c, const std::string& path) {
    c.DestinationCode = printing::kFileOrScreen;
    c.OutputFormat = "Y";
    c.PrintFile = path;
    c.PrintFileFolder = fs::path(path).parent_path().string();
    c.PrintFileName = fs::path(path).filename().string();
    c.PrintSize = "C";
    c.PageLen = "66";
  }

  // Client code on line 1, client name below it, a ranged active flag.
  void casesDefinition() {
    // Slots 1 and 2 share column 1 on two lines, so the layout is multi-line. Slot 22 is a
    // range-only A00 with the inclusive range Y to Y.
    definition.ReportFields[1] = field("A01", 1, 1, " ");
    definition.ReportFields[2] = field("A03", 1, 2, " ");
    store::TFld active = field("A00", 0, 0, "I");
    active.RangeFrom = active.RangeTo = "Y";
    definition.ReportFields[22] = active;
  }
  static store::TFld field(const std::string& code, int column, int line, const std::string& range) {
    store::TFld f;
    f.Code = code;
    f.Column = column;
    f.Line = line;
    f.RangeType = range;
    return f;
  }

  // Puts in the default definition only when slot 1 is unused, so tests that set slot 1 keep
  // theirs. The optional stays empty unless the preparer's hook, run by show, produced a run.
  std::optional<PreparedRun> prepare(ReportFamily family = ReportFamily::Cases, DesignUse use = DesignUse::Print,
                                     const std::string& name = "Client List") {
    if (!definition.ReportFields[1].inUse()) casesDefinition();
    DesignRequest request;
    request.family = family;
    // Transaction-based families get transaction type 1, and the rest get -1.
    request.transactionType = family == ReportFamily::Transactions || family == ReportFamily::RevenueAllocation ? 1 : -1;
    request.reportName = name;
    request.annotation = annotation;
    request.use = use;
    request.mailLabels = mailLabels;
    request.otherWorkstationRun = otherWorkstation;
    model = std::make_unique<DesignModel>(request, DesignEnvironment::FromSession(session), definition, measure);
    RunPreparationContext context = RunPreparationContext::FromSession(session);
    // Set before configure runs so a test can still change it; an other-workstation run line
    // carries this id in columns 13-14.
    context.otherWorkstationId = "07";
    if (configure) configure(context);
    RunPreparer preparer(context, header, choices, state, clock);
    std::optional<PreparedRun> run;
    EXPECT_EQ(model->show({}, preparer.hook(run)), LoadResult::Shown);
    return run;
  }

  // Lists the .txt files directly in the data folder, where Communication files are written, so
  // tests can check that none was left.
  std::vector<std::string> commFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dataFolder))
      if (entry.path().extension() == ".txt") names.push_back(entry.path().filename().string());
    return names;
  }
  // A preparation that ends without a run must leave print mode, mark the print cancelled and
  // write no Communication file.
  void expectNoRun(const std::optional<PreparedRun>& run) {
    EXPECT_FALSE(run);
    EXPECT_TRUE(model->flags().PrintCancelled);
    EXPECT_FALSE(model->flags().DesignPrintMode);
    EXPECT_TRUE(commFiles().empty());
  }

  testing_support::TempFolder folder;
  std::string dataFolder = folder / "office";
  session::Session session;
  store::ReportDefinition definition;
  std::string annotation;
  bool mailLabels = false;
  bool otherWorkstation = false;
  std::function<void(RunPreparationContext&)> configure;
  FixedWidthMeasure measure{6};
  ChoicesAnswer choices;
  HeaderAnswer header;
  RunProgramState state;
  // Tests reset the clock to this same start when they need the same time name to come first
  // again.
  printing::testing::SteppingClock clock{46656 * 20};
  std::unique_ptr<DesignModel> model;
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};
};

// ---- The run line -----------------------------------------------------------------------------------------------

struct RunLineCase {
  // A case fills the choices, gives the expected columns 15-20, and checks any further columns
  // together with the choices the preparation kept.
  const char* name;
  std::function<void(PrintChoices&, const std::string& dataFolder)> choose;
  std::string columns15to20;
  std::function<void(const std::string& line, const PrintChoices&)> check;
  DesignUse use = DesignUse::Print;
  bool otherWorkstation = false;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const RunLineCase& c, std::ostream* os) { *os << c.name; }

class RunLines : public RunPreparationTest, public ::testing::WithParamInterface<RunLineCase> {};

// Printer output with format N, size R and page length 60, which the printer cases expect as "R60
// " in columns 135-138.
void Printer(PrintChoices& c, const std::string& name) {
  c.DestinationCode = printing::kPrinterOrPdf;
  c.OutputFormat = "N";
  c.PrinterName = name;
  c.PrintSize = "R";
  c.PageLen = "60";
}

// Data output (format D) to OUT.CSV in the reports folder, which the run line expects as a path
// relative to the data folder.
void DataFile(PrintChoices& p, const std::string& dataFolder) {
  p.DestinationCode = printing::kFileOrScreen;
  p.OutputFormat = "D";
  p.PrintFileFolder = dataFolder + "/reports";
  p.PrintFileName = "OUT.CSV";
  p.PrintFile = dataFolder + "/reports/OUT.CSV";
}

// Names of 50 and 84 characters built from two letters each, so the checks can see where the
// printer name is split across the run line's fields.
const std::string k50 = std::string(26, 'A') + std::string(24, 'B');
const std::string k84 = std::string(42, 'P') + std::string(42, 'Q');

// Every run line is 148 columns. Columns 1-8 are fixed here, 13-14 hold the workstation id, 15-20
// depend on the output, and the Communication file name begins at column 139.
TEST_P(RunLines, CarryTheChoicesInTheirColumns) {
  const RunLineCase& c = GetParam();
  otherWorkstation = c.otherWorkstation;
  choices.answer = [&](PrintChoices& p) { c.choose(p, dataFolder); };
  const auto run = prepare(ReportFamily::Cases, c.use);
  ASSERT_TRUE(run) << ui.lastText();
  const bool stacker = c.use == DesignUse::Stacker;
  // A stacker line keeps plain blanks and no coded ones; every other line has the reverse.
  EXPECT_EQ(run->runLine.find(stacker ? kRunLineBlank : ' '), std::string::npos);
  const std::string line = stacker ? run->runLine : Decoded(run->runLine);
  ASSERT_EQ(line.size(), 148u);
  EXPECT_EQ(Columns(line, 1, 8), "441231VC");
  EXPECT_EQ(Columns(line, 13, 14), c.otherWorkstation ? "07" : "01");
  EXPECT_EQ(Columns(line, 15, 20), c.columns15to20);
  EXPECT_EQ(line.substr(138), run->commFileName);
  EXPECT_EQ(choices.lastMode, stacker ? 2 : 0);
  EXPECT_EQ(choices.lastClass, 31);
  c.check(line, state.choices);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, RunLines,
    ::testing::Values(
        RunLineCase{"PrinterOf30", [](auto& p, auto&) { Printer(p, std::string(30, 'L')); }, "N25510",
                    [](const std::string& l, auto&) {
                      // A 30-character name fills columns 21-50 whole and the first 30 of 51-92,
                      // padded with 12 blanks, leaving 93-134 blank.
                      EXPECT_EQ(Columns(l, 21, 50), std::string(30, 'L'));
                      EXPECT_EQ(Columns(l, 51, 92), std::string(30, 'L') + std::string(12, ' '));
                      EXPECT_EQ(Columns(l, 93, 138), std::string(42, ' ') + "R60 ");
                    }},
        RunLineCase{"PrinterOf42", [](auto& p, auto&) { Printer(p, std::string(42, 'L')); }, "N25510",
                    [](const std::string& l, auto&) {
                      // At 42 characters the name fills 51-92 exactly and nothing spills into
                      // 93-134.
                      EXPECT_EQ(Columns(l, 51, 92), std::string(42, 'L'));
                      EXPECT_EQ(Columns(l, 93, 134), std::string(42, ' '));
                    }},
        RunLineCase{"PrinterOf50", [](auto& p, auto&) { Printer(p, k50); }, "N25510",
                    [](const std::string& l, auto&) {
                      // Columns 21-50 take the first 30 characters and 51-92 the first 42. The
                      // remaining 8 go to 93-134 with 34 blanks after them (8 + 34 = 42).
                      EXPECT_EQ(Columns(l, 21, 50), k50.substr(0, 30));
                      EXPECT_EQ(Columns(l, 51, 92), k50.substr(0, 42));
                      EXPECT_EQ(Columns(l, 93, 134), k50.substr(42) + std::string(34, ' '));
                    }},
        RunLineCase{"PrinterOf84", [](auto& p, auto&) { Printer(p, k84); }, "N25510",
                    [](const std::string& l, auto&) {
                      // 84 characters split evenly: 42 in columns 51-92 and 42 in 93-134.
                      EXPECT_EQ(Columns(l, 51, 92), k84.substr(0, 42));
                      EXPECT_EQ(Columns(l, 93, 134), k84.substr(42));
                    }},
        RunLineCase{"Screen",
                    [](auto& p, auto&) {
                      p.DestinationCode = printing::kFileOrScreen;
                      p.ScreenOutput = true;
                      p.OutputFormat = "N";
                      p.PrintSize = "C";
                    },
                    "N10010",
                    [](const std::string& l, const PrintChoices& p) {
                      // Columns 7-14 name the screen file the preparation claimed.
                      EXPECT_EQ(Columns(l, 7, 14), "VC" + p.TimeName + "01");
                      // The choices keep the screen file's name, the same eight characters the run
                      // line carries in columns 7-14.
                      EXPECT_EQ(p.PrintFileName, Columns(l, 7, 14));
                      EXPECT_EQ(Columns(l, 93, 134), std::string("NONE (PRINTING TO SCREEN)") + std::string(17, ' '));
                    }},
        RunLineCase{"TextInTheDataFolder",
                    [](auto& p, const std::string& data) {
                      p.DestinationCode = printing::kFileOrScreen;
                      p.OutputFormat = "Y";
                      p.PrintFileFolder = data + "/reports";
                      p.PrintFileName = "OUT.TXT";
                      p.PrintFile = data + "/reports/OUT.TXT";
                      p.PrintSize = "C";
                      p.PageLen = "66";
                    },
                    "Y10010",
                    [](const std::string& l, auto&) {
                      // Columns 9-12 stay blank when the file is not being replaced.
                      EXPECT_EQ(Columns(l, 9, 12), "    ");
                      // Columns 51-92 hold the file name followed by the folder in run text, the
                      // '/' at column 58 beginning the folder.
                      EXPECT_EQ(Columns(l, 51, 57), "OUT.TXT");
                      EXPECT_EQ(l[57], '/');
                      // Inside the data folder the path in columns 93-134 is relative to it.
                      EXPECT_EQ(Columns(l, 93, 134), "reports/OUT.TXT" + std::string(27, ' '));
                      EXPECT_EQ(Columns(l, 135, 138), "C66 ");
                    }},
        RunLineCase{"EmailedTextElsewhere",
                    [](auto& p, auto&) {
                      p.DestinationCode = printing::kFileOrScreen;
                      p.OutputFormat = "Y";
                      p.PrintFileFolder = "/tmp";
                      p.PrintFileName = "MAILED.TXT";
                      p.PrintFile = "/tmp/MAILED.TXT";
                      p.EmailRequested = true;  // the launcher's "@", not a column
                    },
                    "Y10010",
                    [](const std::string& l, auto&) {
                      // A folder outside the data folder has no drive, so it gets "/C" appended by
                      // FolderAsRunText, and columns 93-134 then carry the full path.
                      EXPECT_EQ(Columns(l, 51, 92), "MAILED.TXT/tmp/C" + std::string(26, ' '));
                      EXPECT_EQ(Columns(l, 93, 134), "/tmp/MAILED.TXT" + std::string(27, ' '));
                    }},
        RunLineCase{"Data", DataFile, "D10010",
                    [](const std::string& l, auto&) {
                      // Data output leaves columns 9-12 blank unless the existing file is to be
                      // replaced.
                      EXPECT_EQ(Columns(l, 9, 12), "    ");
                      EXPECT_EQ(Columns(l, 93, 107), "reports/OUT.CSV");
                    }},
        RunLineCase{"DataReplacingTheFile",
                    [](auto& p, const std::string& data) {
                      DataFile(p, data);
                      p.ReplaceExisting = true;
                    },
                    "D10010",
                    [](const std::string& l, auto&) {
                      // Column 9 tells the processor to put the report in the file's place.
                      EXPECT_EQ(Columns(l, 9, 12), "R   ");
                      EXPECT_EQ(Columns(l, 93, 107), "reports/OUT.CSV");
                    }},
        RunLineCase{"Pdf",
                    [](auto& p, const std::string& data) {
                      Printer(p, "Front Desk Laser");
                      p.OutputFormat = "Y";
                      p.PdfRequested = true;
                      p.PrintFile = data + "/reports/OUT.PDF";
                    },
                    "Y25510",
                    [](const std::string& l, auto&) {
                      // The PDF path is the processor's second argument; the printer gives the page.
                      EXPECT_EQ(Columns(l, 51, 66), "Front Desk Laser");
                      // For a PDF the file path is not in the run line: columns 93-134 stay blank
                      // while the printer name sits at 51.
                      EXPECT_EQ(Columns(l, 93, 134), std::string(42, ' '));
                    }},
        RunLineCase{"AnotherWorkstationsReport", [](auto& p, auto&) { Printer(p, "Front Desk Laser"); }, "N25510",
                    [](const std::string&, auto&) {}, DesignUse::Print, true},
        RunLineCase{"StackerKeepsItsBlanks", [](auto& p, auto&) { Printer(p, "Front Desk Laser"); }, "N25510",
                    [](const std::string&, auto&) {}, DesignUse::Stacker}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The Communication file --------------------------------------------------------------------------------------

TEST_F(RunPreparationTest, TheCommunicationFileHoldsTheNameAndTheCommentWithTheAnnotation) {
  // Each CRLF in the annotation becomes a backquote, so the empty line shows as two in a row. The
  // header comment comes first, separated from the annotation by "!@#".
  annotation = "For the partners.\r\nSecond line\r\n\r\nend";
  const auto run = prepare(ReportFamily::Cases, DesignUse::Print, "Clients \xE9\x80 x");
  ASSERT_TRUE(run);
  // A Communication file name is "VC", four name characters, then ".txt".
  EXPECT_EQ(run->commFileName.substr(0, 2), "VC");
  EXPECT_EQ(run->commFileName.substr(6), ".txt");
  EXPECT_EQ(testing_support::TempFolder::read(dataFolder + "/" + run->commFileName),
            "Clients  \x80 x  \r\nYear end!@#For the partners.`Second line``end\r\n");
  // A byte above 128 travels as a blank; 128 itself stays.
  EXPECT_EQ(run->reportName, "Clients  \x80 x  ");
  // The header comment is asked exactly once per preparation here.
  EXPECT_EQ(header.calls, 1);
}

// The launcher hands the definition on under the Communication file's name
// (".def"): a name whose definition file stands, as a run that went wrong
// left it (a damaged file, a link), is not taken, and that file stays as it is.
// A time name is claimed only while none of its run's files stand: its
// definition (whatever it holds, a link too), its work files with any set
// number (a run whose processor freed the Communication file's name still
// writes them), a work file in making, the main report a print keeps. The
// claim draws another name and leaves what stands alone.
TEST_F(RunPreparationTest, ANameIsTakenOnlyWhileNoneOfItsFilesStand) {
  // The first preparation claims a name. Removing its Communication and definition files frees the
  // name, so each case below leaves exactly one file of that run standing.
  const auto first = prepare();
  ASSERT_TRUE(first) << ui.lastText();
  const std::string named = first->commFileName.substr(0, 6);
  fs::remove(dataFolder + "/" + first->commFileName);
  fs::remove(dataFolder + "/" + named + ".def");
  struct Case {
    const char* name;
    std::string file;  // what stands, in the data folder
    bool held;         // a running report holds it
    bool link;
  };
  const Case cases[] = {
      {"a damaged definition", named + ".def", false, false},
      {"a link in the definition's place", named + ".def", false, true},
      {"a held sort work file", named + "01.SRT", true, false},
      {"a work file of another set", named + "xy.SR2", false, false},
      {"a docket index file", named + "01.IDX", false, false},
      {"a work file in making", "." + named + "01.SRT.4711-1.new", true, false},
      {"the main report a print keeps", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string left;
    if (c.file.empty()) {
      left = common::KeptMainReportFor(dataFolder, dataFolder + "/" + named + ".txt").report;
      std::ofstream(left) << "%PDF-1.3 the main report";
    } else if (c.link) {
      left = dataFolder + "/" + c.file;
      fs::create_symlink(folder / "nowhere", left);
    } else {
      left = dataFolder + "/" + c.file;
      std::ofstream(left) << "VEXO prepared definition 1\ncomm";
    }
    std::unique_ptr<testing_support::InUseHolder> running;
    if (c.held) {
      running = std::make_unique<testing_support::InUseHolder>(left);
      ASSERT_TRUE(running->holding());
    }
    // Restarting the clock makes the first name come up again, so a new name shows that the
    // standing file stopped the claim.
    clock = printing::testing::SteppingClock{46656 * 20};  // the same name comes first again
    const auto run = prepare();
    ASSERT_TRUE(run) << ui.lastText();
    // The preparation must take another name and leave the standing file as it was: a link stays a
    // link, and file contents keep their first bytes.
    EXPECT_NE(run->commFileName.substr(0, 6), named);
    EXPECT_EQ(fs::is_symlink(left), c.link);
    if (!c.link) EXPECT_EQ(testing_support::TempFolder::read(left).substr(0, 4), c.file.empty() ? "%PDF" : "VEXO");
    EXPECT_FALSE(fs::exists(dataFolder + "/" + named + ".txt"));
    fs::remove(dataFolder + "/" + run->commFileName);
    fs::remove(dataFolder + "/" + run->commFileName.substr(0, 6) + ".def");
    // Releases the holder before removal so the next case starts with nothing standing.
    running.reset();
    fs::remove(left);
  }
  // With nothing of its run standing, the name is taken again.
  clock = printing::testing::SteppingClock{46656 * 20};
  // With every file of the old run gone and the clock restarted, the first name is claimed again.
  const auto again = prepare();
  ASSERT_TRUE(again) << ui.lastText();
  EXPECT_EQ(again->commFileName.substr(0, 6), named);
}

TEST_F(RunPreparationTest, RevenueAllocationNamesTheAllocationAndLabelsSendTheirMarker) {
  // With the billing-employee option, the revenue allocation name is padded and ends in "B", and
  // its run line uses "VW" in columns 7-8.
  session.startup.useBillingEmployee = true;
  definition.ReportFields[1] = field("A01", 1, 1, " ");
  auto run = prepare(ReportFamily::RevenueAllocation, DesignUse::Print, "Fee Revenue");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->reportName, "Fee Revenue      B");
  EXPECT_EQ(Columns(Decoded(run->runLine), 7, 8), "VW");

  // Mail labels skip the header prompt, and their Communication file's second line is a fixed
  // marker instead of a comment.
  mailLabels = true;
  header.calls = 0;
  run = prepare(ReportFamily::Cases, DesignUse::Print, "Mail Labels");
  ASSERT_TRUE(run);
  EXPECT_EQ(header.calls, 0);
  EXPECT_EQ(testing_support::TempFolder::read(dataFolder + "/" + run->commFileName),
            "Mail Labels   \r\n\xFE\xFD\xFE\xFD\r\n");
}

// A spec is a blank or "R" for range only, the code, then column, line and caption. Range-only
// slot 22 has blanks for its position, and unused slot 3 is eight blanks.
TEST_F(RunPreparationTest, TheSpecsAndTheLayoutFlagComeFromTheLoadedSlots) {
  const auto run = prepare();
  ASSERT_TRUE(run);
  EXPECT_TRUE(state.choices.MultiLineLayout);  // the client name lies on line 2
  EXPECT_EQ(run->fieldSpecs[1], " A01 1 1Client code");
  EXPECT_EQ(run->fieldSpecs[2], " A03 1 2Client last name");
  EXPECT_EQ(run->fieldSpecs[22], "RA00    Active");
  EXPECT_EQ(run->fieldSpecs[3], "        ");
}

// ---- Preparations without a run ---------------------------------------------------------------------------------------

TEST_F(RunPreparationTest, ACancelledCommentOrNoOutputPreparesNothing) {
  // A cancelled comment stops the preparation before the printing choices are asked.
  header.answer.printCancelled = true;
  expectNoRun(prepare());
  EXPECT_EQ(choices.calls, 0);

  header.answer.printCancelled = false;
  // Choosing no output prepares nothing, but the program goes on. The same answer in a stacker
  // dispatch sets endProgram.
  choices.answer = [](PrintChoices& c) { c.DestinationCode = printing::kNoOutput; };
  expectNoRun(prepare());
  EXPECT_FALSE(state.endProgram);
  // A stack entry whose choices were cancelled ends the program.
  expectNoRun(prepare(ReportFamily::Cases, DesignUse::Stacker));
  EXPECT_TRUE(state.endProgram);
}

TEST_F(RunPreparationTest, APrintFileTheRunLineCannotCarryIsRefused) {
  // The 44-character file name cannot fit the run line's 42-column field, so the preparation
  // refuses it with a message.
  choices.answer = [](PrintChoices& c) { toTextFile(c, "/tmp/" + std::string(40, 'x') + ".TXT"); };
  expectNoRun(prepare());
  EXPECT_NE(ui.lastText().find("at most 42 characters"), std::string::npos) << ui.lastText();
}

TEST_F(RunPreparationTest, AScreenFileThatCannotBeMadeStopsThePreparation) {
  choices.answer = [](PrintChoices& c) {
    c.DestinationCode = printing::kFileOrScreen;
    c.ScreenOutput = true;
  };
  // A data folder in which no file can be made.
  session.startup.dataFolder = folder.write("not-a-folder", "");
  expectNoRun(prepare());
  EXPECT_EQ(ui.shown().at(0).text.rfind("Unable to create the file " + folder / "not-a-folder/VC", 0), 0u);
  EXPECT_EQ(ui.lastText(), "Unable to print this report to screen at this time.\rPlease contact WFD, Inc. for assistance.");
}

// The printing choices claim the screen file by the report class ("VC" for a
// case manager report too); the preparation takes that file and makes no
// second one, which the clean-up of temporary files would never know.
TEST_F(RunPreparationTest, ACaseManagerReportToTheScreenKeepsTheScreenFileTheChoicesClaimed) {
  choices.answer = [this](PrintChoices& c) {
    c.OutputFormat = "N";
    // The choices claim the screen file themselves, with the "VC" prefix and set "01".
    ASSERT_TRUE(printing::DoViewer(c, {dataFolder, "VC", "01"}, clock));
  };
  const auto run = prepare(ReportFamily::CaseManager, DesignUse::Print, "Intake Summary");
  ASSERT_TRUE(run) << ui.lastText();
  const std::string screenFile = "VC" + state.choices.TimeName + "01";
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(dataFolder))
    if (entry.is_regular_file()) files.insert(entry.path().filename().string());
  // The definition claimed with the Communication file goes with it when the
  // report runs inside the manager (the launch).
  const std::string claim = run->commFileName.substr(0, run->commFileName.rfind('.')) + ".def";
  // Exactly three files stand: the claimed screen file, still empty, the Communication file and
  // its definition. No second screen file is made.
  ASSERT_EQ(files, (std::set<std::string>{screenFile, run->commFileName, claim}));
  EXPECT_EQ(fs::file_size(dataFolder + "/" + screenFile), 0u);
}

TEST_F(RunPreparationTest, AMainMenuRunIsPreparedOnce) {
  // A main-menu execution prepares once. The second attempt is refused as cancelled and adds no
  // Communication file.
  configure = [](RunPreparationContext& c) { c.mainMenuExecution = true; };
  ASSERT_TRUE(prepare());
  const auto files = commFiles().size();
  const auto second = prepare();
  EXPECT_FALSE(second);
  EXPECT_TRUE(model->flags().PrintCancelled);
  EXPECT_EQ(commFiles().size(), files);
}

TEST_F(RunPreparationTest, TheHeaderPromptIsAskedUntilTheUserSaysNotTo) {
  // Don't-ask is kept in state across preparations, so the second one asks nothing. Clearing
  // suppressHeaderPrompt turns the prompt back on.
  header.answer.dontAsk = true;
  ASSERT_TRUE(prepare());
  ASSERT_TRUE(prepare());
  EXPECT_EQ(header.calls, 1);
  // A stack entry being modified shows the comment it was stored with.
  state.suppressHeaderPrompt = false;
  configure = [](RunPreparationContext& c) {
    c.stackModify = true;
    c.storedHeaderComment = "Stored";
  };
  ASSERT_TRUE(prepare(ReportFamily::Cases, DesignUse::Stacker));
  EXPECT_EQ(header.preset, "Stored");
}

TEST_F(RunPreparationTest, TheStackerHandsAReadyRunLine) {
  // The stacker's own 138-column line is used as is, with a blank and the Communication file name
  // added. The choices are not asked, and the time name is read from columns 9-12.
  const std::string given = "441231VCAB1201N25510" + std::string(118, ' ');
  configure = [&](RunPreparationContext& c) {
    c.stackerExecute = true;
    c.stackerRunLine = given;
  };
  const auto run = prepare();
  ASSERT_TRUE(run);
  EXPECT_EQ(choices.calls, 0);
  EXPECT_EQ(state.choices.TimeName, "AB12");
  EXPECT_EQ(Decoded(run->runLine), given + " " + run->commFileName);
}

// A drive folder loses its drive letter, which goes to the end after a "/". A root becomes "//"
// plus the letter, and a path without a drive, or an empty one, ends in "/C".
TEST(FolderAsRunText, DriveLastOrTheRootAsC) {
  EXPECT_EQ(FolderAsRunText("C:\\DATA\\RPT"), "/DATA\\RPT/C");
  EXPECT_EQ(FolderAsRunText("D:\\"), "//D");
  EXPECT_EQ(FolderAsRunText("/srv/office/reports"), "/srv/office/reports/C");
  EXPECT_EQ(FolderAsRunText(""), "/C");
}

}  // namespace
}  // namespace vexo::designer
