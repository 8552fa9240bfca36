// The command-line front of the run preparation on the demo office: the
// Communication file of a stored report with its annotation and the office's
// system options, the processor's parameters, the printing choices' checks
// the request's answers go through, and requests that cannot be met, which
// leave no Communication file behind.
#include "tools/run-report/run_front.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <sqlite3.h>

#include "kestrun/setup/run_line.h"
#include "kestrun/setup/text_columns.h"
#include "common/constants.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/end_to_end.h"
#include "tests/vexos/store/report_builder.h"

namespace vexo::runfront {
namespace {

using kestrun::setup::ColumnsOf;
using kestrun::setup::Trimmed;
using kestrun::testing::DemoOffice;
namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
  return lines;
}

// The Communication files ("V?????.txt") in the office's data folder.
std::set<std::string> CommFiles(const std::string& folder = DemoOffice::Get().Folder()) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 10 && name[0] == 'V' && name.substr(6) == ".txt") names.insert(name);
  }
  return names;
}

class RunFront : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& name : CommFiles()) fs::remove(DemoOffice::Get().Folder() + "/" + name);
  }
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};
};

TEST_F(RunFront, WritesTheCommunicationFileOfAStoredReport) {
  auto request = DemoOffice::Get().Request('T', 1);
  request.HeaderComment = "Year end";
  request.PageCountPass = true;
  const PreparedRun run = PrepareRun(request);
  const std::vector<std::string> lines = Lines(run.CommFileText);
  ASSERT_EQ(lines.size(), 63u);  // 55 + the subtype + 7 option lines
  EXPECT_EQ(lines[0], "Fee Journal   ");
  // The header comment, then the report's annotation.
  EXPECT_EQ(lines[1], "Year end!@#Fee transactions of the year by employee, with monthly subtotals.");
  EXPECT_EQ(lines[2], "  1");
  EXPECT_EQ(lines[3], "F01D");  // the ranged date first
  EXPECT_EQ(lines[4], "Transaction date");
  EXPECT_EQ(lines[13], "F01");  // ... and again first among the printed columns
  EXPECT_EQ(lines[55], "1");    // fees
  // The office's system options as stored: unique case suffixes, month-first
  // dates, no exclusion of clients without activity, three label columns.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 56, lines.begin() + 62),
            (std::vector<std::string>{"1", "M", "N", "001", "041", "081"}));
  EXPECT_EQ(lines[62], "N");
  std::ifstream in(run.CommFilePath, std::ios::binary);
  std::string onDisk((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(onDisk, run.CommFileText);
  EXPECT_EQ(run.RunLine.back(), ',');
  EXPECT_EQ(run.RunLine.substr(138, 2), "VT");
  ASSERT_EQ(run.Arguments.size(), 1u);
  EXPECT_EQ(run.Arguments[0].find(' '), std::string::npos);
  EXPECT_EQ(kestrun::setup::DecodeRunLine(run.Arguments[0]), run.RunLine);
  // Nothing is made at the print file's name before the run's report is whole.
  EXPECT_EQ(Trimmed(ColumnsOf(run.RunLine, 93, 134)), "reports/out.txt");
  EXPECT_FALSE(fs::exists(request.OutputPath));
}

TEST_F(RunFront, CommunicationFileNamesAreNeverReused) {
  const auto request = DemoOffice::Get().Request('C', 1);
  const PreparedRun first = PrepareRun(request);
  const PreparedRun second = PrepareRun(request);
  EXPECT_NE(first.CommFilePath, second.CommFilePath);
}

TEST_F(RunFront, PdfPathAndEmailBoxFollowTheRunLine) {
  auto request = DemoOffice::Get().Request('C', 2);
  request.Output = OutputKind::Pdf;
  request.OutputPath = DemoOffice::Get().ReportPath("cases.pdf");
  request.EmailAddress = "@";
  const PreparedRun run = PrepareRun(request);
  EXPECT_EQ(run.Arguments, (std::vector<std::string>{run.Arguments[0], request.OutputPath, "@"}));
  EXPECT_TRUE(run.Choices.PdfRequested);
  // A PDF run goes to the device: the printer's name gives the page size.
  EXPECT_EQ(ColumnsOf(run.RunLine, 15, 20), "Y25510");
  EXPECT_EQ(Trimmed(ColumnsOf(run.RunLine, 51, 134)), "Office LaserJet");
}

TEST_F(RunFront, AnotherAddressIsHandedOnAsTheFourthArgument) {
  auto request = DemoOffice::Get().Request('C', 1);
  request.EmailAddress = "client@firm.example";
  const PreparedRun run = PrepareRun(request);
  EXPECT_EQ(run.Arguments, (std::vector<std::string>{run.Arguments[0], "client@firm.example"}));
  EXPECT_NE(run.CommandText.find(" \"client@firm.example\""), std::string::npos) << run.CommandText;
}

// Requests the printing choices refuse: nothing is prepared, no
// Communication file is left, and the error says why.
struct Refusal {
  const char* name;
  std::function<void(RunRequest&)> change;
  const char* said;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class Refused : public RunFront, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refused, LeavesNoCommunicationFile) {
  auto request = DemoOffice::Get().Request('C', 1);
  GetParam().change(request);
  const auto before = CommFiles();
  try {
    PrepareRun(request);
    ADD_FAILURE() << "prepared";
  } catch (const RunFrontError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().said), std::string::npos) << e.what();
  }
  EXPECT_EQ(CommFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Refused,
    ::testing::Values(
        Refusal{"APathLongerThanTheRunLine",
                [](RunRequest& r) { r.OutputPath = "/tmp/" + std::string(40, 'x') + ".txt"; },
                "at most 42 characters"},
        Refusal{"ALongPathInsideTheDataFolder",
                [](RunRequest& r) { r.OutputPath = DemoOffice::Get().ReportPath(std::string(40, 'x') + ".txt"); },
                "at most 42 characters"},
        Refusal{"TheDataFolderItself", [](RunRequest& r) { r.OutputPath = DemoOffice::Get().Folder() + "/out.txt"; },
                "ANY Quillcastor Data directory"},
        Refusal{"TheProgramFolder", [](RunRequest& r) { r.OutputPath = std::string(VEXO_BIN_DIR) + "/out.txt"; },
                "Please do NOT use the Quillcastor Program directory"},
        Refusal{"ABlankInTheName",
                [](RunRequest& r) { r.OutputPath = DemoOffice::Get().ReportPath("client list.txt"); },
                "There must be no blanks"},
        Refusal{"AnInvalidCharacter", [](RunRequest& r) { r.OutputPath = DemoOffice::Get().ReportPath("a=b.txt"); },
                "is not valid"},
        Refusal{"APdfExtensionOnAText", [](RunRequest& r) { r.OutputPath = DemoOffice::Get().ReportPath("a.pdf"); },
                "may not use the file extension PDF"},
        Refusal{"AnExistingFileUnlessToldWhatToDo",
                [](RunRequest& r) {
                  r.Existing = ExistingFile::Refuse;
                  std::ofstream(r.OutputPath) << "kept";
                },
                "already exists"},
        Refusal{"AnUninstalledPrinter",
                [](RunRequest& r) {
                  r.Output = OutputKind::Printer;
                  r.OutputPath = "Back Office";
                },
                "not installed"},
        Refusal{"HeadersOnAText", [](RunRequest& r) { r.ExportHeaders = true; }, "Column headers"},
        Refusal{"AnUnknownReport", [](RunRequest& r) { r.ReportNumber = 99; }, "is not in"},
        Refusal{"TheCaseManagerFamily", [](RunRequest& r) { r.Family = 'M'; }, "Unknown report family"},
        Refusal{"NoRegistryFile", [](RunRequest& r) { r.RegistryFile = DemoOffice::Get().Folder() + "/none.ini"; },
                "/none.ini is missing: this workstation's settings for the office cannot be read."}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty file at the name (one a killed run or the printing choices left)
// holds nothing to ask about: the run goes on, even when told to refuse an
// existing file, and the file stays as it is until the report is whole.
TEST_F(RunFront, AnEmptyFileAtTheNameIsNotAskedAbout) {
  auto request = DemoOffice::Get().Request('C', 1);
  std::ofstream(request.OutputPath, std::ios::trunc).close();
  request.Existing = ExistingFile::Refuse;
  const auto run = PrepareRun(request);
  EXPECT_FALSE(run.CommFilePath.empty()) << ui.lastText();
  EXPECT_EQ(ColumnsOf(run.RunLine, 9, 12).substr(0, 1), " ");
  EXPECT_EQ(fs::file_size(request.OutputPath), 0u);
  fs::remove(request.OutputPath);
}

// The answer travels to the processor (run line column 9); the earlier
// report stays until a run's report takes its place.
TEST_F(RunFront, AnExistingFileIsReplacedOrAppendedToAsAnswered) {
  auto request = DemoOffice::Get().Request('C', 1);
  std::ofstream(request.OutputPath, std::ios::trunc) << "earlier run\r\n";
  request.Existing = ExistingFile::Append;
  EXPECT_EQ(ColumnsOf(PrepareRun(request).RunLine, 9, 12), "    ");
  EXPECT_EQ(fs::file_size(request.OutputPath), 13u);
  request.Existing = ExistingFile::Replace;
  EXPECT_EQ(ColumnsOf(PrepareRun(request).RunLine, 9, 12), "R   ");
  EXPECT_EQ(fs::file_size(request.OutputPath), 13u);
}

// Appending to a data file asks for a header line only when the request
// does: the Append answer sets the window's boxes afresh, the request's own
// answers count.
TEST_F(RunFront, AnAppendedDataFileGetsAHeaderLineOnlyWhenAskedFor) {
  for (const bool headers : {false, true}) {
    // "Atty Calendar": its fields lie on one line, so the header is offered.
    auto request = DemoOffice::Get().Request('D', 2);
    request.Output = OutputKind::Delimited;
    request.OutputPath = DemoOffice::Get().ReportPath("appended.csv");
    request.ExportHeaders = headers;
    std::ofstream(request.OutputPath, std::ios::trunc) << "\"earlier\"\r\n";
    request.Existing = ExistingFile::Append;
    const PreparedRun run = PrepareRun(request);
    EXPECT_EQ(run.Choices.ColumnHeadersRequested, headers);
    EXPECT_EQ(run.CommFileText.substr(run.CommFileText.size() - 3), headers ? "Y\r\n" : "N\r\n");
    fs::remove(request.OutputPath);
  }
}

// An annotation of several lines and records travels on the comment's line:
// its carriage returns left out, each line feed a grave accent; a labels run
// sends the labels marker in place of a comment.
TEST_F(RunFront, TheAnnotationFollowsTheCommentOnOneLine) {
  const std::string folder = DemoOffice::Get().Folder();
  const std::string annotation = "Clients to write to before the spring term." + std::string(40, '.') +
                                 "\r\nSecond paragraph\r\n\r\nafter an empty line.";
  vexo::store::testing::SetPlace place{folder, VEXO_BIN_DIR, demo_office::kDemoWorkstationId};
  vexo::store::ReportDefinition definition;
  vexo::store::testing::GridField(definition, 1, "A01", "C", 1);
  const int number = vexo::store::testing::SaveNewReport(vexo::store::ReportFamily::Cases, place, "Annotated",
                                                         definition);
  {
    vexo::store::ReportSet set(vexo::store::ReportFamily::Cases, folder, VEXO_BIN_DIR,
                               demo_office::kDemoWorkstationId);
    ASSERT_EQ(set.Open(), vexo::store::OpenResult::Opened);
    set.WriteAnnotationRecords(annotation, number);
    set.Close();
  }
  auto request = DemoOffice::Get().Request('C', number);
  request.HeaderComment = "Spring";
  PreparedRun run = PrepareRun(request);
  const std::string sent = "!@#Clients to write to before the spring term." + std::string(40, '.') +
                           "`Second paragraph``after an empty line.";
  EXPECT_EQ(Lines(run.CommFileText).at(1), "Spring" + sent);
  request.MailLabels = true;
  run = PrepareRun(request);
  EXPECT_EQ(Lines(run.CommFileText).at(1), "\xFE\xFD\xFE\xFD" + sent);
}

// The request's own options take the place of the stored ones.
TEST_F(RunFront, SystemOptionsOfTheRequest) {
  auto request = DemoOffice::Get().Request('C', 1);
  request.MonthFirstDates = false;
  request.LabelTabs = std::array<int, 3>{5, 45, 0};
  PreparedRun run = PrepareRun(request);
  std::vector<std::string> lines = Lines(run.CommFileText);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 7, lines.end() - 1),
            (std::vector<std::string>{"1", "D", "N", "5", "45", "0"}));
}

void ExecuteSql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// An office whose system options cannot be read gets no run. The report
// manager goes on after its message, with empty options, once its user has
// seen it; here nobody sees it, and the run would not be the one the
// office's options ask for. Neither front prepares or starts anything.
TEST_F(RunFront, NoRunWhenTheSystemOptionsCannotBeRead) {
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> damage;
    const char* said;
  };
  const Case cases[] = {
      {"missing", [](const fs::path& file) { fs::remove(file); }, "Unable to open Sysop.qc"},
      {"not a record file", [](const fs::path& file) { std::ofstream(file, std::ios::trunc) << "damaged"; },
       "Unable to open Sysop.qc"},
      {"its record cut short",
       [](const fs::path& file) { ExecuteSql(file, "UPDATE records SET data=substr(data,1,9)"); },
       "Unable to read Sysop.qc"},
  };
  const fs::path copy = DemoOffice::Get().Folder() + "-without-options";
  kestrun::testing::CopyOffice(DemoOffice::Get().Folder(), copy.string());
  auto request = DemoOffice::Get().Request('C', 1);
  request.DataFolder = copy.string();
  request.RegistryFile = (copy / "registry.ini").string();
  request.OutputPath = (copy / "reports" / "out.txt").string();
  request.Processor = "/bin/false";  // never to be started
  const std::function<void(const RunRequest&)> fronts[] = {[](const RunRequest& r) { PrepareRun(r); },
                                                           [](const RunRequest& r) { LaunchRun(r); }};
  for (const Case& c : cases) {
    fs::copy_file(fs::path(DemoOffice::Get().Folder()) / "Sysop.qc", copy / "Sysop.qc",
                  fs::copy_options::overwrite_existing);
    c.damage(copy / "Sysop.qc");
    for (const auto& front : fronts) {
      try {
        front(request);
        ADD_FAILURE() << c.label << ": the run was made";
      } catch (const RunFrontError& e) {
        EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << c.label << ": " << e.what();
      }
      // The reason is said once: in the refusal, not also as a message.
      for (const auto& shown : ui.shown()) EXPECT_EQ(shown.text.find(c.said), std::string::npos) << c.label;
      EXPECT_EQ(CommFiles(copy.string()), std::set<std::string>{}) << c.label;
    }
  }
  fs::remove_all(copy);
}

// The processor reads the office the registry names (PhysicalName of the
// data alias), and finds the run's Communication file there: a data folder
// given otherwise is taken when it is that folder however spelled, and
// refused, saying what differs, when it is another office.
TEST_F(RunFront, TheDataFolderIsTheOfficeTheProcessorReads) {
  const std::string office = DemoOffice::Get().Folder();
  const std::string link = office + "-link";
  fs::create_directory_symlink(office, link);
  const std::string other = DemoOffice::Get().Copy("another");
  struct Case {
    const char* name;
    std::string data;
    const char* refusal;  // nullptr: prepared in the office's folder
  };
  const Case cases[] = {
      {"as the registry spells it", office, nullptr},
      {"with a trailing slash", office + "/", nullptr},
      {"relative", fs::relative(office).string(), nullptr},
      {"through a link", link, nullptr},
      {"another office's folder", other, "is not the office's: the registry names the folder "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = DemoOffice::Get().Request('C', 1);
    request.DataFolder = c.data;
    try {
      const PreparedRun run = PrepareRun(request);
      EXPECT_EQ(c.refusal, nullptr) << "prepared";
      EXPECT_EQ(fs::path(run.CommFilePath).parent_path(), fs::path(office));
      fs::remove(run.CommFilePath);
    } catch (const RunFrontError& e) {
      ASSERT_NE(c.refusal, nullptr) << e.what();
      EXPECT_EQ(std::string(e.what()), "The data folder given with --data, " + c.data + ", " + c.refusal + office +
                                           " (PhysicalName of the data alias in the registry), where the report "
                                           "processor reads the report and the files of its run.");
    }
    EXPECT_EQ(CommFiles(other), std::set<std::string>{});
  }
  fs::remove(link);

  // A database server's location spelled otherwise than the registry's
  // would put the run's files in another local folder: refused before the
  // server is reached.
  const std::string registry = other + "/registry.ini";
  platform::registry::Registry(registry).writeString(vexo::common::kDataAliasKey, vexo::common::kPhysicalNameValue,
                                                     "postgresql://db.example/office?user=clerk");
  auto request = DemoOffice::Get().Request('C', 1);
  request.RegistryFile = registry;
  request.DataFolder = "postgres://db.example/office?user=clerk";
  try {
    PrepareRun(request);
    ADD_FAILURE() << "prepared";
  } catch (const RunFrontError& e) {
    const std::string said = e.what();
    EXPECT_EQ(said.rfind("The server location given with --data is not the office's data location "
                         "postgresql://db.example/office (",
                         0),
              0u)
        << said;
    EXPECT_EQ(said.find("clerk"), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace vexo::runfront
