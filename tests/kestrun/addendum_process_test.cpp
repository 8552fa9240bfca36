// The two runs of a report with an addendum as the report manager's launcher
// starts them (vexo-run-report, the real processor), on demo offices that lie
// below the test's home folder as a user's do: a mailed addendum report is
// mailed also when its addendum lists nothing; a second run killed at a
// controlled point leaves the print file as it was, and what it left beside
// the file goes with the next run in the folder; three prints of one file
// at once take turns across both runs; a link put under the print file's
// name between the runs is never written through, nor a link or a named
// pipe put in place of the kept main report read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/addendum_pdf.h"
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

// True while `pid` waits in the system call `number` (/proc/<pid>/syscall).
bool WaitsIn(pid_t pid, long number) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long current = -2;
  return static_cast<bool>(in >> current) && current == number;
}

// A processor for the launcher that stops the second run of a report with
// an addendum (its run line ends with ";") at a point the test chooses, its
// process id noted in `pidFile`: "start" before the processor begins, "join"
// in the join that appends its report to the file; "first" stops the first
// run before it begins.
std::string StoppingProcessor(const TempFolder& folder, const std::string& name, const std::string& where,
                              const std::string& pidFile) {
  const std::string stop = where == "join" ? "export VEXO_TEST_STOP_IN_JOIN=1" : "kill -STOP $$";
  const std::string run = where == "first" ? "  *\\;) ;;\n  *) " : "  *\\;) ";
  const std::string path = folder.write(name, "#!/bin/sh\n"
                                              "case \"$1\" in\n" +
                                              run + "echo $$ > '" + pidFile + ".new' && mv '" + pidFile + ".new' '" +
                                              pidFile + "'\n"
                                              "       " + stop + " ;;\n"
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
  EXPECT_FALSE(std::filesystem::exists(vexo::common::AddendumMainReportPath(path)));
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

struct KilledCase {
  const char* name;
  const char* kind;      // the tool's --output
  const char* existing;  // --replace or --append
  const char* stop;      // where the second run is killed: "start" or "join"
};

void PrintTo(const KilledCase& c, std::ostream* os) { *os << c.name; }

class KilledSecondRun : public ::testing::TestWithParam<KilledCase> {};

// The print file holds what it held before the print; the main report the
// first run kept stays beside it until the next run in its folder, which
// clears it (its print has ended). A print that is not killed writes the
// main report and its addendum whole.
TEST_P(KilledSecondRun, LeavesThePrintFileAsItWas) {
  const KilledCase& c = GetParam();
  TempFolder scratch;
  const std::string pidFile = scratch / "second-run.pid";
  const std::string path = DemoOffice::Get().ReportPath(std::string("killed-") + c.name + ".txt");
  const std::string kept = vexo::common::AddendumMainReportPath(path);
  const std::string earlier = "an earlier report\r\n";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << earlier;

  platform::process::Child tool = platform::process::start(ShareOfOwed(
      DemoOffice::Get().Folder(), c.kind, path, {c.existing}, StoppingProcessor(scratch, "kestrun", c.stop, pidFile)));
  ASSERT_TRUE(tool.started()) << tool.error();
  const auto second = StoppedRun(pidFile);
  ASSERT_TRUE(second) << "the second run did not stop; " << tool.standardError();
  EXPECT_EQ(FileBytes(path), earlier);
  ::kill(*second, SIGKILL);
  EXPECT_EQ(Finish(tool), 128 + SIGKILL) << tool.standardError();
  EXPECT_EQ(FileBytes(path), earlier);

  // Another report to another file of the folder.
  EXPECT_TRUE(std::filesystem::exists(kept));
  const testing::ToolRun other =
      testing::RunWithTool(DemoOffice::Get().Folder(), "c", 1, "text", DemoOffice::Get().ReportPath("other.txt"));
  EXPECT_EQ(other.Status, 0);
  EXPECT_FALSE(std::filesystem::exists(kept));

  ASSERT_EQ(RunTool(ShareOfOwed(DemoOffice::Get().Folder(), c.kind, path, {c.existing})), 0);
  const std::string whole = FileBytes(path);
  const bool appended = std::string(c.existing) == "--append";
  ASSERT_EQ(whole.rfind(earlier, 0) == 0, appended) << whole;
  const std::string report = appended ? whole.substr(earlier.size()) : whole;
  if (std::string(c.kind) == "text") {
    EXPECT_EQ(Count(report, " records printed."), 1) << report;
    EXPECT_EQ(Count(report, " records excluded."), 1) << report;
  } else {
    // The main report's data lines, as a run without the addendum writes
    // them, then the addendum's.
    const std::string single = DemoOffice::Get().ReportPath("killed-main-only.csv");
    ASSERT_EQ(testing::RunWithTool(DemoOffice::Get().Folder(), "c", kShareOfOwed, c.kind, single).Status, 0);
    const std::string main = FileBytes(single);
    ASSERT_FALSE(main.empty());
    EXPECT_EQ(report.substr(0, main.size()), main);
    EXPECT_GT(report.size(), main.size());
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

INSTANTIATE_TEST_SUITE_P(
    Prints, KilledSecondRun,
    ::testing::Values(KilledCase{"TextReplacedAtItsStart", "text", "--replace", "start"},
                      KilledCase{"TextAppendedAtItsStart", "text", "--append", "start"},
                      KilledCase{"TextAppendedInItsJoin", "text", "--append", "join"},
                      KilledCase{"DataReplacedAtItsStart", "delimited", "--replace", "start"},
                      KilledCase{"DataAppendedInItsJoin", "delimited", "--append", "join"}),
    [](const auto& info) { return std::string(info.param.name); });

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

// --- Prints of one file at once ------------------------------------------------------------------

// Three prints of one PDF at once: the first is held in its second run (the
// main report kept beside the file) while the other two come; they wait for
// it, and a run to another file of the folder leaves the kept report alone.
// Each print then writes the whole report in its turn.
TEST(AddendumPrints, OfOneFileAtOnceTakeTurnsAcrossBothRuns) {
  TempFolder scratch;
  const std::string pidFile = scratch / "second-run.pid";
  const std::string path = DemoOffice::Get().ReportPath("share-at-once.pdf");
  const std::string kept = vexo::common::AddendumMainReportPath(path);
  std::filesystem::remove(path);
  std::vector<platform::process::Child> tools;
  tools.push_back(platform::process::start(ShareOfOwed(DemoOffice::Get().Folder(), "pdf", path, {"--replace"},
                                                       StoppingProcessor(scratch, "kestrun", "start", pidFile))));
  ASSERT_TRUE(tools.back().started()) << tools.back().error();
  const auto second = StoppedRun(pidFile);
  ASSERT_TRUE(second) << "the second run did not stop; " << tools.back().standardError();
  ASSERT_TRUE(std::filesystem::exists(kept));

  for (int n = 0; n < 2; ++n) {
    tools.push_back(platform::process::start(ShareOfOwed(DemoOffice::Get().Folder(), "pdf", path, {"--replace"})));
    ASSERT_TRUE(tools.back().started()) << tools.back().error();
  }
  // Each waits for the print's lock (or, were there none, has run already).
  for (std::size_t n = 1; n < tools.size(); ++n) {
    const pid_t pid = tools[n].pid();
    EXPECT_EVENTUALLY(WaitsIn(pid, SYS_flock) || tools[n].finished()) << "print " << n;
    EXPECT_FALSE(tools[n].finished()) << "print " << n << " did not wait: " << tools[n].standardError();
  }
  const testing::ToolRun other = testing::RunWithTool(DemoOffice::Get().Folder(), "c", 1, "text",
                                                      DemoOffice::Get().ReportPath("meanwhile.txt"));
  EXPECT_EQ(other.Status, 0);
  EXPECT_TRUE(std::filesystem::exists(kept));

  ::kill(*second, SIGCONT);
  for (std::size_t n = 0; n < tools.size(); ++n) EXPECT_EQ(Finish(tools[n]), 0) << tools[n].standardError();
  const std::string text = testing::PdfText(path);
  EXPECT_EQ(Count(text, " records printed."), 2) << text;
  EXPECT_EQ(Count(text, "EXCLUDED VALUES"), 1) << text;
  EXPECT_FALSE(std::filesystem::exists(kept));
}

// --- Something put in place of the kept main report -----------------------------------------

// A link to a file of the user's elsewhere, or a named pipe, put under the
// kept main report's name before the second run: that run neither copies
// what the link leads to into the print file nor waits on the pipe; it
// fails at once, naming the kept report, and the print file holds what it
// held. The PDF's link leads to a PDF of as many pages as the main report
// (a copy of it), which the second run would otherwise go on from.
TEST(KeptMainReportReplaced, ByALinkOrAPipeFailsThePrintAtOnce) {
  const std::pair<std::string, std::string> cases[] = {{"text", "link"}, {"text", "pipe"}, {"pdf", "link"}, {"pdf", "pipe"}};
  for (const auto& [kind, plant] : cases) {
    SCOPED_TRACE(kind + ", " + plant);
    TempFolder scratch;
    TempFolder documents;
    const std::string pidFile = scratch / "second-run.pid";
    const std::string path = DemoOffice::Get().ReportPath("kept-" + plant + (kind == "pdf" ? ".pdf" : ".txt"));
    const std::string kept = vexo::common::AddendumMainReportPath(path);
    const std::string earlier = "an earlier report\r\n";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << earlier;
    std::string outside = documents.write("private.txt", "the user's own\r\n");

    platform::process::Child tool = platform::process::start(ShareOfOwed(
        DemoOffice::Get().Folder(), kind, path, {"--replace"}, StoppingProcessor(scratch, "kestrun", "start", pidFile)));
    ASSERT_TRUE(tool.started()) << tool.error();
    const auto second = StoppedRun(pidFile);
    ASSERT_TRUE(second) << "the second run did not stop; " << tool.standardError();
    if (kind == "pdf") outside = documents.write("private.pdf", FileBytes(kept));
    const std::string outsideBytes = FileBytes(outside);
    ASSERT_TRUE(std::filesystem::remove(kept));
    if (plant == "link") {
      std::filesystem::create_symlink(outside, kept);
    } else {
      ASSERT_EQ(::mkfifo(kept.c_str(), 0600), 0);
    }
    ::kill(*second, SIGCONT);
    EXPECT_EVENTUALLY(tool.finished()) << "the second run still waits on " << kept;
    if (!tool.finished()) ::kill(*second, SIGKILL);
    EXPECT_EQ(Finish(tool), kExitRunFailed & 0xff) << tool.standardError();
    EXPECT_NE(tool.standardError().find("keeps for the addendum (" + kept + ")"), std::string::npos)
        << tool.standardError();
    EXPECT_TRUE(FileBytes(path) == earlier) << "the print file changed";
    EXPECT_TRUE(FileBytes(outside) == outsideBytes) << "the file the link leads to changed";
    std::error_code ignored;
    std::filesystem::remove(kept, ignored);
  }
}

// --- A link planted between the runs ------------------------------------------------------------

struct PlantedCase {
  const char* name;
  const char* kind;      // the tool's --output
  const char* existing;  // --replace or --append
  const char* file;
  const char* plant;  // "other": a link to another report of the folder; "outside": to a file
                      // of another folder; "folder": the print folder swapped for a link to that folder
  const char* stop;   // the run stopped for the plant: "first" or (before the second) "start"
};

void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

class PlantedBetweenTheRuns : public ::testing::TestWithParam<PlantedCase> {};

// The first run keeps the main report and does not open the print file: what
// stood at the file's name when the print began is what the second run holds
// to, so a link put there before either run, though it leads where a report
// may go, fails the print, and nothing is written where it leads.
TEST_P(PlantedBetweenTheRuns, IsNeverFollowed) {
  const PlantedCase& c = GetParam();
  TempFolder scratch;
  // A print folder outside the office, with a short path for the run line.
  TempFolder prints(TempFolder::ShortPath{});
  TempFolder documents;
  const std::string pidFile = scratch / "second-run.pid";
  const std::string folder = prints / "p";
  const std::string earlier = "an earlier report\r\n";
  const std::string path = prints.write(std::string("p/") + c.file, earlier);
  const std::string other = prints.write("p/other-report.txt", "another report\r\n");
  const std::string outside = documents.write(c.file, "the user's own\r\n");

  platform::process::Child tool = platform::process::start(ShareOfOwed(
      DemoOffice::Get().Folder(), c.kind, path, {c.existing}, StoppingProcessor(scratch, "kestrun", c.stop, pidFile)));
  ASSERT_TRUE(tool.started()) << tool.error();
  const auto stopped = StoppedRun(pidFile);
  ASSERT_TRUE(stopped) << "the run did not stop; " << tool.standardError();
  const std::string plant = c.plant;
  if (plant == "folder") {
    std::filesystem::rename(folder, folder + ".old");
    std::filesystem::create_directory_symlink(documents.path(), folder);
  } else {
    std::filesystem::create_symlink(plant == "other" ? other : outside, path + ".planted");
    std::filesystem::rename(path + ".planted", path);
  }
  ::kill(*stopped, SIGCONT);
  EXPECT_EQ(Finish(tool), kExitRunFailed & 0xff) << tool.standardError();
  EXPECT_NE(tool.standardError().find("after the run checked it"), std::string::npos) << tool.standardError();

  EXPECT_EQ(FileBytes(outside), "the user's own\r\n");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(documents.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{c.file});
  const std::string printFolder = plant == "folder" ? folder + ".old" : folder;
  EXPECT_EQ(FileBytes(printFolder + "/other-report.txt"), "another report\r\n");
  if (plant == "folder") {
    EXPECT_EQ(FileBytes(printFolder + "/" + c.file), earlier);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Plants, PlantedBetweenTheRuns,
    ::testing::Values(PlantedCase{"ALinkToAnotherReportAppendedTo", "text", "--append", "a.txt", "other", "start"},
                      PlantedCase{"ALinkToAFileElsewhereReplaced", "text", "--replace", "r.txt", "outside", "start"},
                      PlantedCase{"ALinkToAFileElsewhereAsData", "delimited", "--replace", "d.csv", "outside", "first"},
                      PlantedCase{"ALinkToAFileElsewhereAsPdf", "pdf", "--replace", "P.PDF", "outside", "first"},
                      PlantedCase{"ThePrintFolderSwappedForALinkToAnother", "text", "--replace", "tt.txt", "folder",
                                  "first"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrun
