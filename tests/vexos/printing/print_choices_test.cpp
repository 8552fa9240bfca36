// The printing choices without widgets: presetting from the workstation's
// PRINT table (missing, incomplete, file-only rows), the completion of each
// destination and format with the files it makes, the file-exists question,
// the folder check, a workstation without printers, and the stack rules.
#include "vexos/printing/print_choices_model.h"
#include "vexos/printing/print_folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "platform/ui/ui.h"
#include "tests/platform/unprivileged.h"
#include "tests/vexos/printing/printing_test_support.h"
#include "vexos/printing/output_names.h"
#include "vexos/printing/print_table.h"
#include "vexos/printing/report_kind.h"
#include "vexos/store/table_definition.h"
#include "vexos/store/titan_table.h"

namespace vexo::printing {
namespace {

namespace fs = std::filesystem;
using platform::ui::Answer;
using platform::ui::Kind;

class PrintChoicesTest : public ::testing::Test {
 protected:
  PrintChoicesModel& model(PrintChoicesEnvironment environment) {
    m_model = std::make_unique<PrintChoicesModel>(std::move(environment), ws.config, printers, ws.clock, ws.choices);
    return *m_model;
  }
  PrintChoicesModel& model() { return model(ws.environment()); }
  // The workstation's PRINT table with these rows (class, size, lines, output, folder, name).
  void writeTable(const std::vector<std::vector<std::string>>& rows) {
    const std::string path = ws.dataFolder + "/Print01.QC";
    const store::TableDefinition definition = store::LoadTableDefinition(VEXO_BIN_DIR, "PRINT");
    store::TitanTable::create(definition, path, true);
    store::TitanTable table(definition);
    table.open(path);
    for (const auto& r : rows)
      table.insert({{"ReportNum", r.at(0)}, {"PrintSize", r.at(1)}, {"PageLen", r.at(2)}, {"PrntToFile", r.at(3)},
                    {"DirPath", r.at(4)}, {"FileName", r.at(5)}});
    table.close();
  }
  std::vector<std::string> shown(Kind kind) const {
    std::vector<std::string> texts;
    for (const auto& s : ui.shown())
      if (s.kind == kind) texts.push_back(s.text);
    return texts;
  }
  // Opens the dialog on built-in defaults and writes a file of `format` named `name`.
  PrintChoicesModel& fileDialog(FileFormat format, const std::string& name) {
    PrintChoicesModel& m = model();
    EXPECT_TRUE(m.open(0, kCasesClass, ChoicesPreset::BuiltInDefaults));
    m.chooseDestination(Destination::File);
    m.chooseFormat(format);
    m.setName(name);
    return m;
  }

  testing::Workstation ws;
  testing::FixedPrinters& printers = ws.printers;
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};
  std::unique_ptr<PrintChoicesModel> m_model;
};

// ---- Presetting ---------------------------------------------------------------------------------------------------

TEST_F(PrintChoicesTest, AMissingTableTakenWithItsDefaultsIsMadeFromTheTemplate) {
  ui.queueAnswer(Answer::Yes);
  PrintChoicesModel& m = model();
  ASSERT_TRUE(m.open(0, kTransactionsClass));
  EXPECT_EQ(ui.shown().at(0).text, "The PRINT01.QC file is missing.\rDo you want to use the default settings?");
  EXPECT_TRUE(fs::exists(ws.dataFolder + "/Print01.QC"));
  EXPECT_TRUE(ws.choices.DefaultsUsed);
  EXPECT_EQ(m.view().destination, Destination::Printer);
  EXPECT_EQ(m.view().orientation, 1);  // Landscape
  EXPECT_EQ(ws.choices.PageLen, "66");
  EXPECT_EQ(m.view().selectedPrinter, 0);
  // The folder is the one the workstation remembers.
  EXPECT_EQ(m.view().folder, ws.reports);

  fs::remove(ws.dataFolder + "/Print01.QC");
  ui.queueAnswer(Answer::No);
  EXPECT_FALSE(model().open(0, kTransactionsClass));
  EXPECT_EQ(ws.choices.DestinationCode, kNoOutput);
  EXPECT_FALSE(fs::exists(ws.dataFolder + "/Print01.QC"));
}

// The developer's trace of the window's making is off unless asked for.
TEST_F(PrintChoicesTest, TheWindowSaysItIsMadeOnlyForTheDevelopersTrace) {
  model();
  EXPECT_TRUE(ui.shown().empty());
  PrintChoicesEnvironment traced = ws.environment();
  traced.traceCreation = true;
  model(traced);
  EXPECT_EQ(shown(Kind::Plain), std::vector<std::string>{"In createform PrntDefF"});
}

TEST_F(PrintChoicesTest, AFileOnlyRowOffersNeitherPrinterNorScreen) {
  writeTable({{"31", "R", "60", "R", ws.reports, "*"}, {"46", "", "", "", "  Accounting Inkjet", ""}});
  PrintChoicesModel& m = model();
  ASSERT_TRUE(m.open(0, kCasesClass));
  EXPECT_FALSE(m.view().printerDestinationEnabled);
  EXPECT_FALSE(m.view().screenDestinationEnabled);
  EXPECT_EQ(m.view().destination, Destination::File);
  // The star pattern is named at once: the kind code and the working date.
  EXPECT_EQ(m.view().name, "VC031524");
  EXPECT_EQ(m.view().pathLabel, ws.reports + "/VC031524");
  EXPECT_EQ(ws.choices.PageLen, "60");
  EXPECT_EQ(m.view().orientation, 0);
  EXPECT_EQ(m.view().selectedPrinter, 1);  // the row's default printer, as listed
  m.chooseDestination(Destination::Printer);
  EXPECT_EQ(m.view().destination, Destination::File);
}

TEST_F(PrintChoicesTest, AMissingRowOrPrinterRowIsAskedAbout) {
  writeTable({{"32", "C", "66", "N", "", ""}});
  ui.queueAnswer(Answer::No);
  EXPECT_FALSE(model().open(0, kCasesClass));
  EXPECT_EQ(ui.lastText(), "The PRINT01.QC  file is damaged or incomplete - can't find report number 31.\rDo you want "
                           "to use the default settings for printing?");
  ui.queueAnswer(Answer::Yes);
  ASSERT_TRUE(model().open(0, kTransactionsClass));
  EXPECT_EQ(ui.lastText(), "The PRINT01.QC  file is damaged or incomplete - can't find default printer name.\rDo you "
                           "want to use the Front Desk Laser printer?");
  EXPECT_EQ(ws.choices.PrinterName, "Front Desk Laser");
}

// The last print's folder lies on a share whose server is gone: the
// choices open at once as for a folder that is gone, ask nothing about it,
// and a report written elsewhere goes where it is named.
TEST_F(PrintChoicesTest, ALastFolderThatDoesNotAnswerIsNotWaitedFor) {
  const std::string share = ws.root / "share";
  fs::create_directories(share + "/reports");
  ws.registry.writeString(common::kHostKey, common::kDefPrintToFilePathValue, share + "/reports", true);
  ::setenv("VEXO_SHIM_NO_ANSWER", share.c_str(), 1);
  PrintChoicesModel& m = model();
  const bool opened = m.open(0, kCasesClass, ChoicesPreset::BuiltInDefaults);
  ::unsetenv("VEXO_SHIM_NO_ANSWER");
  ASSERT_TRUE(opened);
  EXPECT_EQ(m.view().folder, "/");
  EXPECT_TRUE(shown(Kind::Confirmation).empty());
  m.chooseDestination(Destination::File);
  m.chooseFormat(FileFormat::Text);
  m.setFolder(ws.reports);
  m.setName("OUT.TXT");
  ASSERT_TRUE(m.ok()) << ui.lastText();
  EXPECT_EQ(ws.choices.PrintFile, ws.reports + "/OUT.TXT");
}

// ---- Completion --------------------------------------------------------------------------------------------------

TEST_F(PrintChoicesTest, ATextFileIsLeftToTheRunAndMayBeEmailed) {
  PrintChoicesModel& m = fileDialog(FileFormat::Text, "OUT.TXT");
  EXPECT_TRUE(m.setEmail(true));
  ASSERT_TRUE(m.ok()) << ui.lastText();
  EXPECT_EQ(ws.choices.DestinationCode, kFileOrScreen);
  EXPECT_EQ(ws.choices.OutputFormat, "Y");
  EXPECT_EQ(ws.choices.PrintFile, ws.reports + "/OUT.TXT");
  EXPECT_TRUE(ws.choices.EmailRequested);
  EXPECT_FALSE(ws.choices.ColumnHeadersRequested);
  EXPECT_FALSE(fs::exists(ws.choices.PrintFile));  // made by the run, when its report is whole
  EXPECT_TRUE(ws.choices.ClosedByButton);
  EXPECT_EQ(ws.registry.readString(common::kHostKey, common::kDefPrintToFilePathValue), ws.reports);
  // Every folder printed to is remembered, for the clean-up of killed runs.
  EXPECT_EQ(ws.registry.readString(common::kHostKey, kPrintFoldersValue), ws.reports);
}

TEST_F(PrintChoicesTest, ADataFileHasItsHeaderLineUnlessFieldsAreStacked) {
  PrintChoicesModel& m = fileDialog(FileFormat::Data, "OUT.CSV");
  EXPECT_TRUE(m.view().columnHeadersChecked);
  EXPECT_FALSE(m.setEmail(true));
  EXPECT_EQ(ui.lastText(), "The Email option is only available for text or PDF format.");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(ws.choices.OutputFormat, "D");
  EXPECT_TRUE(ws.choices.ColumnHeadersRequested);

  ws.choices.MultiLineLayout = true;
  PrintChoicesModel& stacked = fileDialog(FileFormat::Data, "OUT2.CSV");
  EXPECT_FALSE(stacked.view().columnHeadersEnabled);
  EXPECT_FALSE(stacked.setColumnHeaders(true));
  ASSERT_TRUE(stacked.ok());
  EXPECT_FALSE(ws.choices.ColumnHeadersRequested);
}

TEST_F(PrintChoicesTest, APdfFileTakesThePrinterForItsPageSize) {
  PrintChoicesModel& m = fileDialog(FileFormat::Pdf, "REPORT");
  m.choosePrinter(1);
  ASSERT_TRUE(m.ok()) << ui.lastText();
  EXPECT_EQ(ws.choices.OutputFormat, "Y");
  EXPECT_EQ(ws.choices.DestinationCode, kPrinterOrPdf);
  EXPECT_TRUE(ws.choices.PdfRequested);
  EXPECT_EQ(ws.choices.PrinterName, "Accounting Inkjet");
  EXPECT_EQ(ws.choices.PrintFile, ws.reports + "/REPORT.PDF");
  EXPECT_FALSE(fs::exists(ws.choices.PrintFile));  // the processor writes it
  // The PDF writer was not registered: the completion registered it from the program folder.
  EXPECT_TRUE(ws.registry.keyExists("HKEY_LOCAL_MACHINE\\Software\\CLASSES\\CLSID\\{C08D629F-1C7A-45A7-87F6-"
                                    "5C483BA32121}\\InprocServer32"));
}

TEST_F(PrintChoicesTest, WithoutPrintersAnExistingFileIsNotSentToAPrinter) {
  printers = testing::FixedPrinters();
  ws.root.write("data/reports/OLD.TXT", "kept");
  PrintChoicesModel& m = fileDialog(FileFormat::Text, "OLD.TXT");
  EXPECT_FALSE(m.ok());
  ASSERT_TRUE(m.view().existsQuestionShown);
  EXPECT_TRUE(ui.shown().empty());
  const ExistingFileAnswer before = m.view().existsAnswer;
  // "Print report to a printer" is a choice of the printer: it says why not, once.
  m.chooseExistingFileAnswer(ExistingFileAnswer::Printer);
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.lastText().rfind("You have no windows printers!", 0), 0u);
  EXPECT_EQ(m.view().existsAnswer, before);
  m.chooseExistingFileAnswer(ExistingFileAnswer::Printer);
  EXPECT_EQ(ui.shown().size(), 1u);
  m.chooseExistingFileAnswer(ExistingFileAnswer::Delete);
  EXPECT_TRUE(m.ok());
}

TEST_F(PrintChoicesTest, AnExistingPdfIsAskedAboutAndNeverAppendedTo) {
  ws.root.write("data/reports/REPORT.PDF", "%PDF-1.3 old");
  PrintChoicesModel& m = fileDialog(FileFormat::Pdf, "REPORT.PDF");
  EXPECT_FALSE(m.ok());
  EXPECT_TRUE(m.view().existsQuestionShown);
  EXPECT_FALSE(m.view().destinationShown);
  m.chooseExistingFileAnswer(ExistingFileAnswer::Append);
  EXPECT_EQ(ui.lastText(), "The 'Append' option is not available when creating a report in PDF format.");
  EXPECT_FALSE(m.ok());
  m.chooseExistingFileAnswer(ExistingFileAnswer::Delete);
  ASSERT_TRUE(m.ok());
  // The processor's PDF takes its place only when it is saved.
  EXPECT_EQ(fs::file_size(ws.reports + "/REPORT.PDF"), 12u);
  EXPECT_TRUE(ws.choices.ReplaceExisting);
  EXPECT_TRUE(ws.choices.PdfRequested);
}

// An empty plain file at the name (one a killed run or the printing choices
// left) holds nothing: no question, in any format, and nothing is made or
// changed at the name before the run. A file of one byte is asked about.
TEST_F(PrintChoicesTest, AnEmptyFileAtTheNameIsWrittenOverWithoutTheQuestion) {
  for (const auto& [format, name] : {std::pair{FileFormat::Text, "EMPTY.TXT"}, std::pair{FileFormat::Data, "EMPTY.CSV"},
                                     std::pair{FileFormat::Pdf, "EMPTY.PDF"}}) {
    SCOPED_TRACE(name);
    const std::string path = ws.root.write(std::string("data/reports/") + name, "");
    PrintChoicesModel& m = fileDialog(format, name);
    ASSERT_TRUE(m.ok()) << ui.lastText();
    EXPECT_FALSE(m.view().existsQuestionShown);
    EXPECT_EQ(ws.choices.PrintFile, path);
    EXPECT_EQ(fs::file_size(path), 0u);
    ws.root.write(std::string("data/reports/") + name, "x");
    PrintChoicesModel& held = fileDialog(format, name);
    EXPECT_FALSE(held.ok());
    EXPECT_TRUE(held.view().existsQuestionShown);
  }
}

TEST_F(PrintChoicesTest, AnExistingTextFileIsReplacedAppendedToOrRenamed) {
  ws.root.write("data/reports/OUT.TXT", "earlier\r\n");
  PrintChoicesModel& m = fileDialog(FileFormat::Text, "OUT.TXT");
  EXPECT_FALSE(m.ok());
  ASSERT_TRUE(m.view().existsQuestionShown);
  m.chooseExistingFileAnswer(ExistingFileAnswer::Append);
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(fs::file_size(ws.reports + "/OUT.TXT"), 9u);
  EXPECT_FALSE(ws.choices.ReplaceExisting);

  PrintChoicesModel& renamed = fileDialog(FileFormat::Text, "OUT.TXT");
  EXPECT_FALSE(renamed.ok());
  renamed.chooseExistingFileAnswer(ExistingFileAnswer::ChangeName);
  renamed.setName("NEW.TXT");
  ASSERT_TRUE(renamed.ok());
  EXPECT_EQ(ws.choices.PrintFile, ws.reports + "/NEW.TXT");
  EXPECT_EQ(fs::file_size(ws.reports + "/OUT.TXT"), 9u);

  PrintChoicesModel& replaced = fileDialog(FileFormat::Text, "OUT.TXT");
  EXPECT_FALSE(replaced.ok());
  replaced.chooseExistingFileAnswer(ExistingFileAnswer::Delete);
  ASSERT_TRUE(replaced.ok());
  // The earlier report stays until the run's report takes its place.
  EXPECT_EQ(fs::file_size(ws.reports + "/OUT.TXT"), 9u);
  EXPECT_TRUE(ws.choices.ReplaceExisting);
}

// A print file's name holds only ASCII, so that it reads the same in the
// dialog, the run line (Windows-1252) and on disk (UTF-8); its folder keeps
// the file system's own name unless the run line cannot carry it.
TEST_F(PrintChoicesTest, ANameOutsideAsciiIsRefusedAndTheFolderKeepsItsLetters) {
  PrintChoicesModel& m = fileDialog(FileFormat::Text, "B\xDCNDEL.TXT");  // "BÜNDEL.TXT" as the core holds it
  EXPECT_FALSE(m.ok());
  EXPECT_EQ(ui.lastText(), "The print-to-file name,  B\xDCNDEL.TXT,  is not valid.\rUse only the letters A to Z "
                           "(without accents), the digits 0 to 9 and plain signs such as . - _ in the print file "
                           "name.");
  EXPECT_FALSE(m.typeNameChar(U'\u00FC'));  // ü
  EXPECT_FALSE(m.typeNameChar(U'\u0416'));  // Ж
  EXPECT_TRUE(m.typeNameChar(U'B'));

  const std::string office = ws.reports + "/B\xC3\xBCro";  // "Büro", as the file system names it
  fs::create_directories(office);
  m.setFolder(office);
  m.setName("BUNDEL.TXT");
  ASSERT_TRUE(m.ok()) << ui.lastText();
  EXPECT_EQ(ws.choices.PrintFile, office + "/BUNDEL.TXT");
  EXPECT_FALSE(fs::exists(office + "/BUNDEL.TXT"));  // made by the run, when its report is whole

  // "Ä" is C3 84 in UTF-8, and 84 is the byte a run sends for a blank: the
  // run line cannot carry a text file there; a PDF's path travels apart.
  const std::string doctors = ws.reports + "/\xC3\x84rzte";
  fs::create_directories(doctors);
  PrintChoicesModel& text = fileDialog(FileFormat::Text, "OUT.TXT");
  text.setFolder(doctors);
  EXPECT_FALSE(text.ok());
  EXPECT_EQ(ui.lastText().rfind("The folder of the print file holds a letter", 0), 0u) << ui.lastText();
  EXPECT_TRUE(fs::is_empty(doctors));
  PrintChoicesModel& pdf = fileDialog(FileFormat::Pdf, "OUT.PDF");
  pdf.setFolder(doctors);
  EXPECT_TRUE(pdf.ok()) << ui.lastText();
}

// No folder named (emptied, or blanks only) is said as such, under the
// folder and by OK, never as a folder of no name; leaving the folder box
// judges no place (blanks would stand for the working folder).
TEST_F(PrintChoicesTest, NoFolderNamedIsSaidAsSuch) {
  for (const std::string blank : {"", "  "}) {
    SCOPED_TRACE("\"" + blank + "\"");
    PrintChoicesModel& m = fileDialog(FileFormat::Text, "OUT.TXT");
    m.setFolder(blank);
    EXPECT_EQ(m.view().fileNote, "No folder is named.");
    ui.clear();
    EXPECT_TRUE(m.leaveFolder());
    EXPECT_TRUE(ui.shown().empty()) << ui.lastText();
    EXPECT_EQ(m.view().folder, blank);
    EXPECT_FALSE(m.ok());
    ASSERT_EQ(ui.shown().size(), 1u) << ui.lastText();
    EXPECT_EQ(ui.lastText(),
              "No folder was named for the print file.\r\rPlease type the folder the print file goes into, or "
              "choose one with Browse.");
    EXPECT_EQ(ui.shown().back().kind, Kind::Error);
  }
}

TEST_F(PrintChoicesTest, AFileWithoutAFormatIsRefused) {
  PrintChoicesModel& m = model();
  ASSERT_TRUE(m.open(0, kCasesClass, ChoicesPreset::BuiltInDefaults));
  m.chooseDestination(Destination::File);
  m.setName("OUT.TXT");
  EXPECT_FALSE(m.ok());
  EXPECT_EQ(ui.lastText(), "Please choose Text, Data or PDF format.");
}

struct FolderCase {
  const char* name;
  std::function<std::string(const testing::Workstation&)> folder;
  const char* said;  // "" when the folder is taken
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class PrintFolders : public PrintChoicesTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(PrintFolders, StayOutOfTheProductsFolders) {
  PrintChoicesModel& m = fileDialog(FileFormat::Text, "OUT.TXT");
  const std::string folder = GetParam().folder(ws);
  fs::create_directories(folder);
  m.setFolder(folder);
  EXPECT_EQ(m.ok(), std::string(GetParam().said).empty());
  EXPECT_NE(ui.lastText().find(GetParam().said), std::string::npos) << ui.lastText();
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PrintFolders,
    ::testing::Values(
        FolderCase{"TheDataFolder", [](const auto& w) { return w.dataFolder + "/"; }, "ANY Quillcastor Data directory"},
        FolderCase{"TheProgramFolder", [](const auto&) { return std::string(VEXO_BIN_DIR); },
                   "Please do NOT use the Quillcastor Program directory"},
        FolderCase{"ASubfolderOfTheDataFolder", [](const auto& w) { return w.dataFolder + "/reports"; }, ""},
        FolderCase{"APathTooLongForTheRunLine", [](const auto& w) { return w.root / std::string(40, 'f'); },
                   "at most 42 characters"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder that cannot take the print file is said in the dialog, with what
// is wrong with it: under the folder as it is chosen, and by OK, which keeps
// the dialog open (a PDF no longer passes to fail in the processor; a text
// file no longer gets one text for every cause).
TEST_F(PrintChoicesTest, AFolderThatCannotTakeTheFileIsSaidInTheDialog) {
  ws.root.write("data/reports/plain.txt", "");
  ws.root.write("data/free/.keep", "");
  ws.root.write("data/closed/reports/.keep", "");
  struct Case {
    const char* folder;
    FileFormat format;
    const char* name;
    std::string note;
    std::string advice;
  };
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(c.folder);
    PrintChoicesModel& m = fileDialog(c.format, c.name);
    const std::string folder = ws.root / c.folder;
    m.setFolder(folder);
    EXPECT_EQ(m.view().fileNote, c.note);
    EXPECT_FALSE(m.ok());
    EXPECT_EQ(ui.lastText(), "The print file cannot be made in the folder " + folder + ":\r" + c.note + "\r\r" + c.advice);
    EXPECT_EQ(ui.shown().back().kind, Kind::Error);
    m.setFolder(ws.root / "data/free");
    EXPECT_EQ(m.view().fileNote, "");
  };
  const char* missing = "Please choose an existing folder, or create this one first.";
  check({"data/reports/gone", FileFormat::Pdf, "OUT.PDF", "This folder does not exist.", missing});
  check({"data/reports/gone/deeper", FileFormat::Text, "OUT.TXT", "This folder does not exist.", missing});
  check({"data/reports/plain.txt", FileFormat::Data, "OUT.CSV", "This is a file, not a folder.",
         "Please choose the folder the print file goes into."});
  testing_support::RunUnprivileged({ws.root.path()}, [&] {
    ASSERT_EQ(::chmod(ws.reports.c_str(), 0555), 0);
    const char* note = "You may not create files in this folder (it is read-only for you).";
    const char* advice = "Please choose a folder you may write to, such as one in your home folder.";
    check({"data/reports", FileFormat::Pdf, "OUT.PDF", note, advice});
    check({"data/reports", FileFormat::Text, "OUT.TXT", note, advice});
    EXPECT_FALSE(fs::exists(ws.reports + "/OUT.TXT"));
    ::chmod(ws.reports.c_str(), 0755);
    // A folder on the way that the user may not search is named, with why.
    ASSERT_EQ(::chmod((ws.root / "data/closed").c_str(), 0600), 0);
    check({"data/closed/reports", FileFormat::Text, "OUT.TXT",
           "The folder " + ws.root / "data/closed" + " may not be searched by you (it lacks the search permission, x).",
           "Please choose a folder you may reach, such as one in your home folder."});
    ::chmod((ws.root / "data/closed").c_str(), 0755);
  });
}

// OK in the window refuses a name typed into the edit that leaving the edit
// refuses, however often it is pressed; once corrected, the name is taken.
TEST_F(PrintChoicesTest, OkRefusesATypedNameThatLeavingTheEditRefuses) {
  struct Case {
    const char* name;
    std::string message;
  };
  const Case cases[] = {
      {"OVERVIEW2024.", std::string("File name is too long!\r\r") + kPrintFileNameRule},
      {"UEBERSICHT.TX", std::string("File name is too long!\r\r") + kPrintFileNameRule},
      {"OUT.TEXT", std::string("File extension is too long!\r\r") + kPrintFileNameRule},
      {"A*.TXT", "To use the *+ feature, the first character of the file name must be a * or a +."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintChoicesModel& m = fileDialog(FileFormat::Text, c.name);
    for (int press = 0; press < 2; ++press) {
      ui.clear();
      EXPECT_FALSE(m.confirmTypedName());
      EXPECT_EQ(ui.lastText(), c.message);
    }
    m.setName("OVERVIEW.TXT");
    EXPECT_TRUE(m.confirmTypedName());
    ASSERT_TRUE(m.ok()) << ui.lastText();
    EXPECT_EQ(ws.choices.PrintFile, ws.reports + "/OVERVIEW.TXT");
    fs::remove(ws.choices.PrintFile);
  }
  // A star name is expanded as leaving the edit expands it.
  PrintChoicesModel& m = fileDialog(FileFormat::Text, "*.TXT");
  EXPECT_TRUE(m.confirmTypedName());
  EXPECT_NE(m.view().name, "*.TXT");
}

// The name's rule and the path's limit are said as the name is typed, and
// again, with the rule, when OK or leaving the name refuses it.
TEST_F(PrintChoicesTest, TheNameRuleAndThePathLimitAreSaidAsTheyAreBroken) {
  PrintChoicesModel& m = fileDialog(FileFormat::Text, "CLIENTS.TXT");
  EXPECT_EQ(m.view().fileNote, "");
  m.setName("CLIENTS1.TXTX");  // 13 characters: what the edit takes at most
  EXPECT_EQ(m.view().fileNote, std::string("File name is too long! ") + kPrintFileNameRule);
  EXPECT_FALSE(m.leaveName());
  EXPECT_EQ(ui.lastText(), std::string("File name is too long!\r\r") + kPrintFileNameRule);
  m.setName("CLIENTS.TEXT");
  EXPECT_EQ(m.view().fileNote, std::string("File extension is too long! ") + kPrintFileNameRule);

  const std::string deep = ws.root / std::string(40, 'f');
  fs::create_directories(deep);
  m.setFolder(deep);
  m.setName("OUT.TXT");
  const std::string count = std::to_string(deep.size() + 8);
  EXPECT_EQ(m.view().fileNote,
            "A report file's folder and name together may have at most 42 characters; this one has " + count + ".");
  EXPECT_FALSE(m.ok());
  EXPECT_EQ(ui.lastText(), "The print file " + deep + "/OUT.TXT has too long a path: a report file's folder and name "
                           "together may have at most 42 characters; this one has " + count +
                           ".\r\rPlease choose a folder with a shorter path, or a shorter file name.");
  // Inside the data folder the count starts after it; a PDF's path is not counted.
  const std::string inside = ws.dataFolder + "/" + std::string(36, 'r');
  fs::create_directories(inside);
  m.setFolder(inside);
  EXPECT_EQ(m.view().fileNote, "A report file's folder and name together may have at most 42 characters (counted "
                               "after the data folder); this one has 44.");
  m.chooseFormat(FileFormat::Pdf);
  EXPECT_EQ(m.view().fileNote, "");
}

// Links are resolved before the checks: a print file never reaches the
// office's or the program's files through one, and only a regular file or a
// new name takes a report.
struct PrintFileCase {
  const char* name;
  // Makes the print file's surroundings; gives the folder and the name to choose.
  std::function<std::pair<std::string, std::string>(const testing::Workstation&)> make;
  const char* said;  // "" when the file is taken
};

void PrintTo(const PrintFileCase& c, std::ostream* os) { *os << c.name; }

class PrintFiles : public PrintChoicesTest, public ::testing::WithParamInterface<PrintFileCase> {};

TEST_P(PrintFiles, AreJudgedWhereTheirLinksLead) {
  ws.root.write("data/NOTES.TXT", "the office's notes\r\n");
  const auto [folder, name] = GetParam().make(ws);
  PrintChoicesModel& m = fileDialog(FileFormat::Text, name);
  m.setFolder(folder);
  bool taken = m.ok();
  if (!taken && m.view().existsQuestionShown) {
    m.chooseExistingFileAnswer(ExistingFileAnswer::Append);
    taken = m.ok();
  }
  EXPECT_EQ(taken, std::string(GetParam().said).empty()) << ui.lastText();
  EXPECT_NE(ui.lastText().find(GetParam().said), std::string::npos) << ui.lastText();
  // Nothing was made or changed among the office's files.
  EXPECT_EQ(fs::file_size(ws.dataFolder + "/NOTES.TXT"), 20u);
  EXPECT_FALSE(fs::exists(ws.dataFolder + "/NEW.TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    Links, PrintFiles,
    ::testing::Values(
        PrintFileCase{"ALinkToADataFolderFile",
                      [](const auto& w) {
                        fs::create_symlink(w.dataFolder + "/NOTES.TXT", w.reports + "/R.TXT");
                        return std::pair<std::string, std::string>(w.reports, "R.TXT");
                      },
                      "ANY Quillcastor Data directory"},
        PrintFileCase{"ALinkToTheDataFolderAsASubFolder",
                      [](const auto& w) {
                        fs::create_directory_symlink(w.dataFolder, w.reports + "/SUB");
                        return std::pair<std::string, std::string>(w.reports + "/SUB", "NEW.TXT");
                      },
                      "ANY Quillcastor Data directory"},
        PrintFileCase{"ALinkToTheProgramsExecutable",
                      [](const auto& w) {
                        fs::create_symlink(std::string(VEXO_BIN_DIR) + "/vexos", w.reports + "/P.TXT");
                        return std::pair<std::string, std::string>(w.reports, "P.TXT");
                      },
                      "Please do NOT use the Quillcastor Program directory"},
        PrintFileCase{"ALinkThatLeadsNowhere",
                      [](const auto& w) {
                        fs::create_symlink(w.root / "gone.txt", w.reports + "/GONE.TXT");
                        return std::pair<std::string, std::string>(w.reports, "GONE.TXT");
                      },
                      "is not a file a report can be written to"},
        PrintFileCase{"ANamedPipe",
                      [](const auto& w) {
                        ::mkfifo((w.reports + "/PIPE.TXT").c_str(), 0666);
                        return std::pair<std::string, std::string>(w.reports, "PIPE.TXT");
                      },
                      "is not a file a report can be written to"},
        PrintFileCase{"AHardLinkToADataFolderFile",
                      [](const auto& w) {
                        fs::create_hard_link(w.dataFolder + "/NOTES.TXT", w.reports + "/H.TXT");
                        return std::pair<std::string, std::string>(w.reports, "H.TXT");
                      },
                      "is not a file a report can be written to"},
        // The run line names a print file of the data folder's own folders
        // relative to it: a link there must not lead out of it (the
        // processor refuses it the same way).
        PrintFileCase{"ALinkInTheDataFoldersReportsToAReportElsewhere",
                      [](const auto& w) {
                        w.root.write("elsewhere/R.TXT", "an earlier report\r\n");
                        fs::create_symlink(w.root / "elsewhere/R.TXT", w.reports + "/R.TXT");
                        return std::pair<std::string, std::string>(w.reports, "R.TXT");
                      },
                      "but a link leads it out of that folder"},
        PrintFileCase{"AFolderOfTheDataFolderThatLeadsOutOfIt",
                      [](const auto& w) {
                        fs::create_directories(w.root / "elsewhere");
                        fs::create_directory_symlink(w.root / "elsewhere", w.reports + "/OUT");
                        return std::pair<std::string, std::string>(w.reports + "/OUT", "NEW.TXT");
                      },
                      "but a link leads it out of that folder"},
        PrintFileCase{"ALinkToAReportElsewhere",
                      [](const auto& w) {
                        w.root.write("elsewhere/R.TXT", "an earlier report\r\n");
                        w.root.write("printed/.keep", "");
                        fs::create_symlink(w.root / "elsewhere/R.TXT", w.root / "printed/R.TXT");
                        return std::pair<std::string, std::string>(w.root / "printed", "R.TXT");
                      },
                      ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintChoicesTest, WithoutPrintersTheFileAndScreenOutputsRemain) {
  printers = testing::FixedPrinters();
  PrintChoicesModel& m = model();
  // Opening the choices says nothing: file, PDF and screen need no printer.
  ASSERT_TRUE(m.open(0, kCasesClass, ChoicesPreset::BuiltInDefaults));
  EXPECT_TRUE(ui.shown().empty());
  EXPECT_FALSE(m.view().noPrinterNote.empty());
  EXPECT_EQ(m.view().destination, Destination::None);
  // Choosing the printer says why it cannot be, once in the program's run.
  EXPECT_TRUE(m.view().printerDestinationEnabled);
  m.chooseDestination(Destination::Printer);
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown().at(0).text,
            "You have no windows printers!\r\rYou must have at least one windows printer in order to print "
            "QUILLCASTOR reports.");
  EXPECT_EQ(m.view().destination, Destination::None);
  m.chooseDestination(Destination::Printer);
  EXPECT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(m.view().destination, Destination::None);
  m.chooseDestination(Destination::File);
  m.chooseFormat(FileFormat::Pdf);
  m.setName("NOPRINTER.PDF");
  ASSERT_TRUE(m.ok());
  EXPECT_TRUE(ws.choices.PdfRequested);
  EXPECT_EQ(ws.choices.PrinterName, "");
}

TEST_F(PrintChoicesTest, TheScreenClaimsItsFileAndExitOrCancelRunNothing) {
  PrintChoicesModel& m = model();
  ASSERT_TRUE(m.open(0, kDocketCalendarClass, ChoicesPreset::BuiltInDefaults));
  m.chooseDestination(Destination::Screen);
  ASSERT_TRUE(m.ok());
  EXPECT_TRUE(ws.choices.ScreenOutput);
  EXPECT_TRUE(fs::exists(ws.dataFolder + "/VD" + ws.choices.TimeName + "01"));

  PrintChoicesModel& exit = model();
  ASSERT_TRUE(exit.open(0, kCasesClass, ChoicesPreset::BuiltInDefaults));
  exit.chooseDestination(Destination::Exit);
  ASSERT_TRUE(exit.ok());
  EXPECT_EQ(ws.choices.DestinationCode, kNoOutput);

  PrintChoicesModel& cancelled = model();
  ASSERT_TRUE(cancelled.open(0, kCasesClass, ChoicesPreset::BuiltInDefaults));
  cancelled.cancel();
  EXPECT_EQ(ws.choices.DestinationCode, kNoOutput);
  EXPECT_EQ(ws.choices.PrintSize, "");
  // Closed by the close box after a refused OK: nothing is run.
  PrintChoicesModel& closed = fileDialog(FileFormat::Text, "A B.TXT");
  EXPECT_FALSE(closed.ok());
  closed.closeOtherwise();
  EXPECT_EQ(ws.choices.DestinationCode, kNoOutput);
}

TEST_F(PrintChoicesTest, APrinterNameTheRunLineCannotCarryIsRefused) {
  printers = testing::FixedPrinters({std::string(85, 'P')});
  PrintChoicesModel& m = model();
  ASSERT_TRUE(m.open(0, kCasesClass, ChoicesPreset::BuiltInDefaults));
  EXPECT_FALSE(m.ok());
  EXPECT_NE(ui.lastText().find("longer than the 84 characters"), std::string::npos) << ui.lastText();
}

// A stack entry's file is named when the stacker runs it: completing one
// makes no file named "*" (so the next entry is not asked to replace it),
// whatever the format.
TEST_F(PrintChoicesTest, AStackEntryWithFileOutputMakesNoFile) {
  for (const FileFormat format : {FileFormat::Text, FileFormat::Data, FileFormat::Pdf}) {
    SCOPED_TRACE(static_cast<int>(format));
    for (int entry = 0; entry < 2; ++entry) {
      PrintChoicesModel& m = model();
      ASSERT_TRUE(m.open(2, kCasesClass, ChoicesPreset::BuiltInDefaults));
      m.chooseDestination(Destination::File);
      m.chooseFormat(format);
      ASSERT_TRUE(m.ok()) << ui.lastText();
      EXPECT_FALSE(m.view().existsQuestionShown);
      EXPECT_EQ(ws.choices.PrintFile.rfind(ws.reports + "/*", 0), 0u) << ws.choices.PrintFile;
      EXPECT_EQ(ws.choices.DestinationCode, format == FileFormat::Pdf ? kPrinterOrPdf : kFileOrScreen);
      ws.choices.DestinationCode = kNoOutput;  // the next entry starts afresh
    }
    std::vector<std::string> files;
    for (const auto& file : fs::directory_iterator(ws.reports)) files.push_back(file.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{".keep"});
  }
}

TEST_F(PrintChoicesTest, TheStackIgnoresEmailAndHeaders) {
  PrintChoicesEnvironment environment = ws.environment();
  environment.stackerManager = true;
  PrintChoicesModel& m = model(environment);
  ASSERT_TRUE(m.open(0, kCasesClass, ChoicesPreset::BuiltInDefaults));
  m.chooseDestination(Destination::File);
  m.chooseFormat(FileFormat::Text);
  m.setName("STACK.TXT");
  m.setEmail(true);
  ASSERT_TRUE(m.ok());
  EXPECT_FALSE(ws.choices.EmailRequested);
  EXPECT_EQ(shown(Kind::Information).back(), "The emailing feature is ignored in the stack.");
}

// A stack entry's choices shown again: only a stored "R" is Portrait; the
// third size "D" has no button of its own and shows the last one.
TEST_F(PrintChoicesTest, AStackEntrysStoredPageSizeIsShownAgain) {
  struct Case {
    const char* size;
    int orientation;  // 0 Portrait, 1 Landscape
  };
  for (const Case& c : {Case{"R", 0}, Case{"C", 1}, Case{"D", 1}, Case{"", 1}}) {
    SCOPED_TRACE(std::string("page size '") + c.size + "'");
    ws.choices.DestinationCode = kPrinterOrPdf;
    ws.choices.ScreenOutput = false;
    ws.choices.PrintSize = c.size;
    PrintChoicesModel& m = model();
    ASSERT_TRUE(m.open(2, kCasesClass, ChoicesPreset::BuiltInDefaults));
    EXPECT_TRUE(ws.choices.StackEntryMode);
    EXPECT_EQ(m.view().destination, Destination::Printer);
    EXPECT_EQ(m.view().orientation, c.orientation);
    EXPECT_EQ(ws.choices.PrintSize, c.size);
  }
}

}  // namespace
}  // namespace vexo::printing
