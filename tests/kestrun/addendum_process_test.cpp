// The two runs of a report with an addendum as the report manager's launcher
// starts them (vexo-run-report, the real processor), on demo offices that lie
// below the test's home folder as a user's do: a mailed addendum report is
// mailed also when its addendum lists nothing; the main report the first run
// keeps lies in the user's private run folder, so the user's own files
// beside the print file stay as they are and no file is left beside it; a
// kept report replaced between the runs (a second name of another file, a
// copy, a named pipe) fails the print at once; two prints of one file at
// once each write their report whole without waiting for the other; a second
// run killed leaves the print file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "common/run_files/kept_main_report.h"
#include "common/run_files/run_folder.h"
#include "common/constants.h"
#include "kestrun/exit_codes.h"
#include "kestrun/output/email_delivery.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "tests/kestrun/demo_office_run.h"
#include "tests/kestrun/end_to_end.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/eventually.h"
#include "tests/support/process_state.h"
#include "tests/tools/emailer/smtp_test_server.h"
#include "tools/emailer/emailer_settings.h"

namespace kestrun {
namespace {

using testing::DemoOffice;
using vexo::testsupport::ProcessState;
using testing_support::TempFolder;

const std::string kTool = std::string(VEXO_BIN_DIR) + "/vexo-run-report";
const std::string kKestrun = std::string(VEXO_BIN_DIR) + "/kestrun";
constexpr int kShareOfOwed = 6;  // the demo office's cases report with a per-cent column and a financial range

std::string FileBytes(const std::string& path) { return TempFolder::read(path); }

// The launcher's run of Share of Owed of the office in `folder` to `path`,
// its addendum accepted, with the processor `kestrun`.
platform::process::Command ShareOfOwed(const std::string& folder, const std::string& kind, const std::string& path,
                                       const std::vector<std::string>& more = {},
                                       const std::string& kestrun = kKestrun) {
  platform::process::Command command;
  command.arguments = {kTool,    "--data",   folder,     "--family", "c",          "--report",
                       std::to_string(kShareOfOwed), "--set", demo_office::kDemoWorkstationId, "--output",
                       kind,     "--path",   path,       "--unattended", "--work-date", "441231",
                       "--addendum", "--kestrun", kestrun};
  command.arguments.insert(command.arguments.end(), more.begin(), more.end());
  command.environment = testing::RunEnvironment(folder + "/registry.ini");
  command.captureStandardError = true;
  return command;
}

int Finish(platform::process::Child& child) {
  const auto status = child.wait();
  return status ? status->code : -1;
}

int RunTool(const platform::process::Command& command, std::string* standardError = nullptr) {
  platform::process::Child child = platform::process::start(command);
  EXPECT_TRUE(child.started()) << child.error();
  const int code = Finish(child);
  if (standardError) *standardError = child.standardError();
  return code;
}

// A processor for the launcher that stops the second run of a report with
// an addendum (its run line ends with ";") before the processor begins, its
// process id noted in `pidFile`.
std::string StoppingProcessor(const TempFolder& folder, const std::string& name, const std::string& pidFile) {
  const std::string path = folder.write(name, "#!/bin/sh\n"
                                              "case \"$1\" in\n"
                                              "  *\\;) echo $$ > '" + pidFile + ".new' && mv '" + pidFile + ".new' '" +
                                              pidFile + "'\n"
                                              "       kill -STOP $$ ;;\n"
                                              "esac\n"
                                              "exec '" + kKestrun + "' \"$@\"\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

// The process id a stopping processor noted, once its run has stopped.
std::optional<pid_t> StoppedRun(const std::string& pidFile) {
  std::optional<pid_t> pid;
  const bool stopped = vexo::testsupport::Eventually([&] {
    if (!pid) {
      const std::string text = FileBytes(pidFile);
      if (text.empty()) return false;
      pid = std::stoi(text);
    }
    return ProcessState(*pid) == 'T';
  });
  return stopped ? pid : std::nullopt;
}

// The lines of a report file or a PDF's text.
std::string ReportText(const std::string& path, const std::string& kind) {
  return kind == "pdf" ? testing::PdfText(path) : FileBytes(path);
}

// The names in `folder`.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

int Count(const std::string& text, const std::string& word) {
  int n = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

// --- A mailed report whose addendum lists nothing ----------------------------------------------

// The demo office of seed 11, whose Share of Owed range leaves out no client,
// sending through the test's mail server.
class MailedAddendum : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = new TempFolder;
    demo_office::Options options;
    options.OutDir = Office();
    options.Seed = 11;
    options.ProgramFolder = VEXO_BIN_DIR;
    options.SyncWrites = false;
    demo_office::GenerateDemoOffice(options);
    platform::registry::Registry registry(Office() + "/registry.ini");
    ASSERT_TRUE(registry.writeString(vexo::common::kHostKey, output::kEmailerProgramValue, "", true));
    ASSERT_TRUE(registry.writeString(vexo::common::kHostKey, emailer::kTimeoutValue, "10", true));
  }
  static void TearDownTestSuite() {
    delete s_folder;
    s_folder = nullptr;
  }
  static std::string Office() { return *s_folder / "office"; }
  static void PointAt(int port) {
    platform::registry::Registry registry(Office() + "/registry.ini");
    ASSERT_TRUE(registry.writeString(vexo::common::kHostKey, vexo::common::kAutoEmailPortValue,
                                     std::to_string(port), true));
  }
  static inline TempFolder* s_folder = nullptr;
};

struct MailedCase {
  const char* name;
  const char* kind;  // the tool's --output
  const char* file;
  const char* type;  // the attachment's
};

void PrintTo(const MailedCase& c, std::ostream* os) { *os << c.name; }

class MailedAddendumOutput : public MailedAddendum, public ::testing::WithParamInterface<MailedCase> {};

// The main report alone is the whole report: put in place and mailed, as
// the report would have been with its addendum.
TEST_P(MailedAddendumOutput, IsMailedWhenTheAddendumListsNothing) {
  const MailedCase& c = GetParam();
  testing_support::SmtpTestServer server;
  PointAt(server.Port());
  const std::string path = Office() + "/reports/" + c.file;
  std::string said;
  ASSERT_EQ(RunTool(ShareOfOwed(Office(), c.kind, path, {"--email", "c1@example-law.com"}), &said), 0) << said;

  const std::string text = ReportText(path, c.kind);
  EXPECT_EQ(Count(text, "EXCLUDED VALUES"), 0) << text;
  EXPECT_EQ(Count(text, " records printed."), 1) << text;
  const auto mail = server.Received();
  ASSERT_TRUE(mail) << said << server.Log();
  EXPECT_EQ(mail->EnvelopeTo, "c1@example-law.com");
  ASSERT_EQ(mail->AttachmentCount, 1);
  EXPECT_EQ(mail->AttachmentName, c.file);
  EXPECT_EQ(mail->AttachmentType, c.type);
  EXPECT_TRUE(mail->Attachment == FileBytes(path)) << "the attachment differs from " << path;
  EXPECT_EQ(server.ReceivedCount(), 1);
  EXPECT_EQ(testing::KeptMainReportsLeft(Office()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Outputs, MailedAddendumOutput,
                         ::testing::Values(MailedCase{"Text", "text", "share-mailed.txt", "text/plain"},
                                           MailedCase{"Pdf", "pdf", "share-mailed.pdf", "application/pdf"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A report that cannot be mailed is made, and the run says so and fails.
TEST_F(MailedAddendum, ThatCannotBeMailedEndsAsNotDelivered) {
  PointAt(testing_support::UnusedPort());
  const std::string path = Office() + "/reports/share-unsent.txt";
  std::string said;
  EXPECT_EQ(RunTool(ShareOfOwed(Office(), "text", path, {"--email", "c1@example-law.com"}), &said),
            kExitNotDelivered & 0xFF)
      << said;
  EXPECT_NE(said.find("could not be reached"), std::string::npos) << said;
  EXPECT_NE(said.find("The report was not e-mailed."), std::string::npos) << said;
  EXPECT_EQ(Count(FileBytes(path), " records printed."), 1);
}

// --- A second run killed ----------------------------------------------------------------------

// The print file holds what it held before the print; a print that is not
// killed then writes the main report and its addendum whole, and nothing is
// left beside the print file.
TEST(KilledSecondRun, LeavesThePrintFileAsItWas) {
  TempFolder scratch;
  const std::string pidFile = scratch / "second-run.pid";
  const std::string path = DemoOffice::Get().ReportPath("killed.txt");
  const std::string earlier = "an earlier report\r\n";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << earlier;
  const std::set<std::string> before = NamesIn(DemoOffice::Get().ReportPath(""));

  platform::process::Child tool = platform::process::start(ShareOfOwed(
      DemoOffice::Get().Folder(), "text", path, {"--append"}, StoppingProcessor(scratch, "kestrun", pidFile)));
  ASSERT_TRUE(tool.started()) << tool.error();
  const auto second = StoppedRun(pidFile);
  ASSERT_TRUE(second) << "the second run did not stop; " << tool.standardError();
  EXPECT_EQ(FileBytes(path), earlier);
  ::kill(*second, SIGKILL);
  EXPECT_EQ(Finish(tool), 128 + SIGKILL) << tool.standardError();
  EXPECT_EQ(FileBytes(path), earlier);
  // What the killed print kept lies in the private run folder only, until
  // the report manager's Delete All Temporary Files clears it.
  EXPECT_EQ(vexo::common::ClearKeptMainReports(DemoOffice::Get().Folder(), [](const std::string&) { return false; }),
            2);

  ASSERT_EQ(RunTool(ShareOfOwed(DemoOffice::Get().Folder(), "text", path, {"--append"})), 0);
  const std::string whole = FileBytes(path);
  ASSERT_EQ(whole.rfind(earlier, 0), 0u) << whole;
  const std::string report = whole.substr(earlier.size());
  EXPECT_EQ(Count(report, " records printed."), 1) << report;
  EXPECT_EQ(Count(report, " records excluded."), 1) << report;
  EXPECT_EQ(NamesIn(DemoOffice::Get().ReportPath("")), before);
}

// --- A data file with its addendum --------------------------------------------------------------

// A data file has no pages: its main report's lines are followed by the
// addendum's at once, with no empty line between them (however few records
// the main report holds), each part led by its own heading line.
TEST(AddendumData, HoldsDataLinesAloneWithoutPagePadding) {
  const std::string path = DemoOffice::Get().ReportPath("share-data.csv");
  std::filesystem::remove(path);
  ASSERT_EQ(RunTool(ShareOfOwed(DemoOffice::Get().Folder(), "delimited", path, {"--export-headers"})), 0);
  const std::string whole = FileBytes(path);
  const std::string single = DemoOffice::Get().ReportPath("share-data-main-only.csv");
  ASSERT_EQ(testing::RunWithTool(DemoOffice::Get().Folder(), "c", kShareOfOwed, "delimited", single, false,
                                 {"--export-headers"})
                .Status,
            0);
  const std::string main = FileBytes(single);
  ASSERT_FALSE(main.empty());
  ASSERT_EQ(whole.substr(0, main.size()), main) << whole;
  const std::string addendum = whole.substr(main.size());
  const std::string heading = main.substr(0, main.find("\r\n") + 2);
  EXPECT_EQ(addendum.substr(0, heading.size()), heading) << whole;
  EXPECT_GT(Count(addendum, "\r\n"), 1) << whole;
  EXPECT_EQ(whole.find("\r\n\r\n"), std::string::npos) << whole;
  EXPECT_NE(whole.front(), '\r');
}

// --- The user's own files beside the print file -----------------------------------------------

struct BesideCase {
  const char* name;
  const char* kind;  // the tool's --output
  const char* file;
};

void PrintTo(const BesideCase& c, std::ostream* os) { *os << c.name; }

class UsersFilesBeside : public ::testing::TestWithParam<BesideCase> {};

// Hidden files of the user's beside the print file, named as the kept main
// report of the print once was (".<name>.main") or any other way, are the
// user's: the print leaves them as they are and adds nothing but its file.
// The main report it kept in the private run folder is gone at its end.
TEST_P(UsersFilesBeside, StayAsTheyAreAndNothingIsLeftBeside) {
  const BesideCase& c = GetParam();
  TempFolder prints(TempFolder::ShortPath{});
  const std::map<std::string, std::string> own = {{std::string(".") + c.file + ".main", "the user's own notes\n"},
                                                  {".notes.main", "26 bytes of the user's own"},
                                                  {".letter.txt.main", "Dear Sir,\n"}};
  for (const auto& [name, bytes] : own) prints.write(name, bytes);
  const std::string path = prints / c.file;
  std::string said;
  ASSERT_EQ(RunTool(ShareOfOwed(DemoOffice::Get().Folder(), c.kind, path, {"--replace"}), &said), 0) << said;

  const std::string text = ReportText(path, c.kind);
  EXPECT_EQ(Count(text, "EXCLUDED VALUES"), 1) << text;
  for (const auto& [name, bytes] : own) EXPECT_EQ(FileBytes(prints / name), bytes) << name;
  std::set<std::string> expected{c.file};
  for (const auto& [name, bytes] : own) expected.insert(name);
  EXPECT_EQ(NamesIn(prints.path()), expected);
  EXPECT_EQ(testing::KeptMainReportsLeft(DemoOffice::Get().Folder()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Outputs, UsersFilesBeside,
                         ::testing::Values(BesideCase{"Text", "text", "share.txt"},
                                           BesideCase{"Pdf", "pdf", "share.pdf"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Prints of one file at once ------------------------------------------------------------------

// Two prints of one PDF at once: while the first is held before its second
// run, the other runs to its end without waiting; the first then writes its
// report whole in its turn. Neither leaves a file beside the PDF.
TEST(AddendumPrints, OfOneFileAtOnceEachWriteTheirReportWhole) {
  TempFolder scratch;
  TempFolder prints(TempFolder::ShortPath{});
  const std::string pidFile = scratch / "second-run.pid";
  const std::string path = prints / "share-at-once.pdf";
  platform::process::Child held = platform::process::start(ShareOfOwed(
      DemoOffice::Get().Folder(), "pdf", path, {"--replace"}, StoppingProcessor(scratch, "kestrun", pidFile)));
  ASSERT_TRUE(held.started()) << held.error();
  const auto second = StoppedRun(pidFile);
  ASSERT_TRUE(second) << "the second run did not stop; " << held.standardError();

  platform::process::Child other =
      platform::process::start(ShareOfOwed(DemoOffice::Get().Folder(), "pdf", path, {"--replace"}));
  ASSERT_TRUE(other.started()) << other.error();
  EXPECT_EVENTUALLY(other.finished()) << "the other print waits for the held one";
  EXPECT_EQ(Finish(other), 0) << other.standardError();
  for (int print = 0; print < 2; ++print) {
    const std::string text = testing::PdfText(path);
    EXPECT_EQ(Count(text, " records printed."), 2) << text;
    EXPECT_EQ(Count(text, "EXCLUDED VALUES"), 1) << text;
    if (print == 0) {
      ::kill(*second, SIGCONT);
      EXPECT_EQ(Finish(held), 0) << held.standardError();
    }
  }
  EXPECT_EQ(NamesIn(prints.path()), std::set<std::string>{"share-at-once.pdf"});
  EXPECT_EQ(testing::KeptMainReportsLeft(DemoOffice::Get().Folder()), std::vector<std::string>{});
}

// --- Something put in place of the kept main report -----------------------------------------

struct ReplacedCase {
  const char* name;
  const char* kind;   // the tool's --output
  const char* plant;  // "link": a second name of another file; "copy": a copy of the kept report; "pipe"
};

void PrintTo(const ReplacedCase& c, std::ostream* os) { *os << c.name; }

class KeptMainReportReplaced : public ::testing::TestWithParam<ReplacedCase> {};

// What stands at the kept main report's name before the second run is not
// the file its first run wrote: the second run neither takes it into the
// print file nor waits on a pipe; it fails at once, before it reads a record,
// naming the kept report, and the print file holds what it held.
TEST_P(KeptMainReportReplaced, FailsThePrintAtOnce) {
  const ReplacedCase& c = GetParam();
  const std::string kind = c.kind;
  const std::string plant = c.plant;
  TempFolder scratch;
  const std::string pidFile = scratch / "second-run.pid";
  const std::string path = DemoOffice::Get().ReportPath(std::string("kept-") + c.name + (kind == "pdf" ? ".pdf" : ".txt"));
  const std::string earlier = "an earlier report\r\n";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << earlier;

  platform::process::Child tool = platform::process::start(ShareOfOwed(
      DemoOffice::Get().Folder(), kind, path, {"--replace"}, StoppingProcessor(scratch, "kestrun", pidFile)));
  ASSERT_TRUE(tool.started()) << tool.error();
  const auto second = StoppedRun(pidFile);
  ASSERT_TRUE(second) << "the second run did not stop; " << tool.standardError();
  const std::string folder = vexo::common::PrivateRunFolder(DemoOffice::Get().Folder());
  std::string kept;
  for (const std::string& name : testing::KeptMainReportsLeft(DemoOffice::Get().Folder()))
    if (name.size() > 5 && name.substr(name.size() - 5) == ".main") kept = folder + "/" + name;
  ASSERT_FALSE(kept.empty()) << "no main report kept in " << folder;
  const std::string keptBytes = FileBytes(kept);
  ASSERT_TRUE(std::filesystem::remove(kept));
  const std::string other = folder + "/another-report";
  if (plant == "link") {
    std::ofstream(other, std::ios::binary) << "Client List\r\n";
    std::filesystem::create_hard_link(other, kept);
  } else if (plant == "copy") {
    std::ofstream(kept, std::ios::binary) << keptBytes;
  } else {
    ASSERT_EQ(::mkfifo(kept.c_str(), 0600), 0);
  }
  ::kill(*second, SIGCONT);
  EXPECT_EVENTUALLY(tool.finished()) << "the second run still waits on " << kept;
  if (!tool.finished()) ::kill(*second, SIGKILL);
  EXPECT_EQ(Finish(tool), kExitSetupFailed & 0xff) << tool.standardError();
  EXPECT_NE(tool.standardError().find("keeps for the addendum (" + kept + ")"), std::string::npos)
      << tool.standardError();
  EXPECT_TRUE(FileBytes(path) == earlier) << "the print file changed";
  EXPECT_FALSE(std::filesystem::exists(kept));
  if (plant == "link") {
    EXPECT_EQ(FileBytes(other), "Client List\r\n");
    std::filesystem::remove(other);
  }
}

INSTANTIATE_TEST_SUITE_P(Plants, KeptMainReportReplaced,
                         ::testing::Values(ReplacedCase{"TextBySecondNameOfAnother", "text", "link"},
                                           ReplacedCase{"PdfByACopy", "pdf", "copy"},
                                           ReplacedCase{"PdfByANamedPipe", "pdf", "pipe"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A link planted between the runs ------------------------------------------------------------

// A link put under the print file's name between the runs, though it leads
// where a report may go, fails the print: nothing is written where it leads.
TEST(PlantedBetweenTheRuns, ALinkUnderThePrintFilesNameIsNeverFollowed) {
  TempFolder scratch;
  // A print folder outside the office, with a short path for the run line.
  TempFolder prints(TempFolder::ShortPath{});
  TempFolder documents;
  const std::string pidFile = scratch / "second-run.pid";
  const std::string path = prints.write("p/r.txt", "an earlier report\r\n");
  const std::string outside = documents.write("r.txt", "the user's own\r\n");

  platform::process::Child tool = platform::process::start(ShareOfOwed(
      DemoOffice::Get().Folder(), "text", path, {"--replace"}, StoppingProcessor(scratch, "kestrun", pidFile)));
  ASSERT_TRUE(tool.started()) << tool.error();
  const auto stopped = StoppedRun(pidFile);
  ASSERT_TRUE(stopped) << "the run did not stop; " << tool.standardError();
  std::filesystem::create_symlink(outside, path + ".planted");
  std::filesystem::rename(path + ".planted", path);
  ::kill(*stopped, SIGCONT);
  EXPECT_NE(Finish(tool), 0) << tool.standardError();
  EXPECT_EQ(FileBytes(outside), "the user's own\r\n");
  EXPECT_EQ(NamesIn(documents.path()), std::set<std::string>{"r.txt"});
  EXPECT_EQ(testing::KeptMainReportsLeft(DemoOffice::Get().Folder()), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestrun
