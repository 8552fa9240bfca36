// The real processor's output file at the moment it is written, with other
// processes at work in its folder: another run's clean-up while a run puts
// its file in place, a link or another folder put in place after the run
// line's check or while the report is put in place, the user's own hidden
// files beside it, and the files a refused run line leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kestrun/exit_codes.h"
#include "platform/paths/files.h"
#include "platform/process/process.h"
#include "tests/kestrun/demo_office_run.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/eventually.h"
#include "tests/support/process_state.h"
#include "tests/support/syscall_shim.h"

namespace kestrun {
namespace {

namespace fs = std::filesystem;
using testing::DemoOffice;
using vexo::testsupport::ProcessState;

const std::string kKestrun = std::string(VEXO_BIN_DIR) + "/kestrun";

std::vector<std::pair<std::string, std::string>> Environment() {
  return {{"VEXO_REGISTRY", DemoOffice::Get().Registry()},
          {"QT_QPA_PLATFORM", "offscreen"},
          {"VEXO_VIEWER_PROGRAM", "none"},
          {"VEXO_PDF_READER_PROGRAM", "none"}};
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The hidden files of `folder`: staging files, writers' locks, join notes.
std::vector<std::string> HiddenFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string file = entry.path().filename().string();
    if (file.front() == '.') names.push_back(file);
  }
  return names;
}

// Starts the processor on the prepared run with `extra` variables set.
platform::process::Child StartRun(const vexo::runfront::PreparedRun& run,
                                  const std::vector<std::pair<std::string, std::string>>& extra = {}) {
  platform::process::Command command;
  command.arguments.push_back(kKestrun);
  command.arguments.insert(command.arguments.end(), run.Arguments.begin(), run.Arguments.end());
  command.environment = Environment();
  command.environment.insert(command.environment.end(), extra.begin(), extra.end());
  command.captureStandardError = true;
  return platform::process::start(command);
}

// A run of the transactions report to `name` in `folder` (below the
// reports folder), unattended, replacing the file.
vexo::runfront::RunRequest RequestTo(const std::string& path,
                                     vexo::runfront::OutputKind kind = vexo::runfront::OutputKind::Text,
                                     vexo::runfront::ExistingFile existing = vexo::runfront::ExistingFile::Replace) {
  auto request = DemoOffice::Get().Request('T', 1);
  request.Output = kind;
  request.Existing = existing;
  request.Unattended = true;
  request.OutputPath = path;
  return request;
}

// Waits until the child has stopped itself (a run that never gets there
// fails the test instead of hanging it).
void AwaitStopped(platform::process::Child& child) {
  ASSERT_EVENTUALLY(ProcessState(child.pid()) == 'T' || child.finished())
      << "the run did not reach the moment it stops at";
  ASSERT_EQ(ProcessState(child.pid()), 'T') << child.standardError();
}

// --- Another run's clean-up while a run puts its file in place ------------------------------

// A run stopped just before it puts its report in place, while another
// process cleans up (another run's output, a screen run whose run folder is
// the data folder): the stopped writer's named staging file is its own
// until it is in place, so nothing is lost.
struct Sweep {
  const char* Name;
  // What stops (its file's name in `folder`) and what sweeps the folder.
  std::function<std::string(const std::string& folder)> Folder;
  const char* StoppedFile;
  bool StoppedIsARun;  // else a settings write of another program
  std::function<void(const std::string& folder)> SweepFolder;
};

void PrintTo(const Sweep& s, std::ostream* os) { *os << s.Name; }

class AnotherProcessClearsTheFolder : public ::testing::TestWithParam<Sweep> {};

TEST_P(AnotherProcessClearsTheFolder, WhileARunPutsItsFileInPlace) {
  const Sweep& c = GetParam();
  const std::string folder = c.Folder(DemoOffice::Get().Folder());
  const std::string stoppedPath = folder + "/" + c.StoppedFile;
  // Named staging files, as where the file system cannot make them without
  // a name: the stopped writer's own stands in the folder.
  const std::vector<std::pair<std::string, std::string>> stopHere = testing_support::ShimEnvironment(
      {{"VEXO_SHIM_STOP", testing_support::ShimStop("fsync", c.StoppedFile)}, {"VEXO_SHIM_NO_UNNAMED_FILES", "1"}});
  std::string expected;
  platform::process::Child run;
  pid_t writer = -1;
  vexo::runfront::PreparedRun prepared;
  if (c.StoppedIsARun) {
    fs::remove(stoppedPath);
    prepared = vexo::runfront::PrepareRun(RequestTo(stoppedPath));
    run = StartRun(prepared, stopHere);
    ASSERT_TRUE(run.started()) << run.error();
    AwaitStopped(run);
  } else {
    // Another program writes the settings file, as the report manager does.
    expected = FileBytes(stoppedPath);
    writer = ::fork();
    if (writer == 0) {
      ::setenv("VEXO_SHIM_STOP", testing_support::ShimStop("fsync", c.StoppedFile).c_str(), 1);
      ::setenv("VEXO_SHIM_NO_UNNAMED_FILES", "1", 1);
      bool written = false;
      {
        std::string error;
        platform::paths::WriteLock lock(stoppedPath);
        written = lock.locked() && platform::paths::writeFileAtomically(stoppedPath, expected, error);
      }
      ::_exit(written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, WUNTRACED), writer);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the settings write did not stop before its file was in place";
  }
  ASSERT_FALSE(HiddenFilesIn(folder).empty());

  c.SweepFolder(folder);

  if (c.StoppedIsARun) {
    ::kill(run.pid(), SIGCONT);
    const auto status = run.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, kExitOk) << run.standardError();
    EXPECT_GT(FileBytes(stoppedPath).size(), 1000u);
    fs::remove(stoppedPath);
  } else {
    ::kill(writer, SIGCONT);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the settings write was lost";
    EXPECT_EQ(FileBytes(stoppedPath), expected);
  }
  EXPECT_EQ(HiddenFilesIn(folder), std::vector<std::string>{});
}

// Another run of the processor, to its own file in `folder` (or the screen).
void RunInto(const std::string& path, vexo::runfront::OutputKind kind) {
  auto request = RequestTo(path, kind);
  if (kind == vexo::runfront::OutputKind::Screen) request.OutputPath.clear();
  const auto run = vexo::runfront::PrepareRun(request);
  platform::process::Child child = StartRun(run);
  ASSERT_TRUE(child.started()) << child.error();
  const auto status = child.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, kExitOk) << child.standardError();
  if (!path.empty()) fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(
    Sweeps, AnotherProcessClearsTheFolder,
    ::testing::Values(
        Sweep{"AnotherRunIntoTheFolder",
              [](const std::string&) {
                fs::create_directories(DemoOffice::Get().ReportPath("moment"));
                return DemoOffice::Get().ReportPath("moment");
              },
              "stopped.txt", true,
              [](const std::string& folder) { RunInto(folder + "/other.txt", vexo::runfront::OutputKind::Text); }},
        Sweep{"AScreenRunBesideASettingsWrite", [](const std::string& office) { return office; }, "registry.ini",
              false, [](const std::string&) { RunInto("", vexo::runfront::OutputKind::Screen); }}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- What stands at the name after the run line's check ----------------------------------------

// A link put under the print file's name after the run line's check, while
// the run waits for the file (another run holds it), leading where a report
// may go (another report of the folder, a file of another folder), or a link
// to such a folder put in place of the print folder: the run fails, and
// neither the file the link leads to nor any folder keeps anything of it.
struct Planted {
  const char* Name;
  vexo::runfront::OutputKind Kind;
  vexo::runfront::ExistingFile Existing;
  const char* File;
  // Plants after the check: `file` is the print file, `other` a report of
  // its folder, `outside` a file of a folder elsewhere.
  std::function<void(const std::string& file, const std::string& other, const std::string& outside)> Plant;
};

void PrintTo(const Planted& p, std::ostream* os) { *os << p.Name; }

class PlantedAfterTheCheck : public ::testing::TestWithParam<Planted> {};

void PlantLink(const std::string& file, const std::string& to) {
  fs::create_symlink(to, file + ".planted");
  fs::rename(file + ".planted", file);
}

TEST_P(PlantedAfterTheCheck, IsNeverFollowed) {
  const Planted& c = GetParam();
  // A print folder outside the office, with a short path for the run line.
  testing_support::TempFolder prints(testing_support::TempFolder::ShortPath{});
  testing_support::TempFolder documents;
  const std::string outside = documents.write(c.File, "the user's own\r\n");
  const std::string folder = prints / "p";
  const std::string file = prints.write(std::string("p/") + c.File, "earlier report\r\n");
  const std::string other = prints.write("p/other-report.txt", "another report\r\n");
  const auto run = vexo::runfront::PrepareRun(RequestTo(file, c.Kind, c.Existing));

  // Another run writes the file: this one waits for it once its set-up is
  // over (its Communication file gone, the run line checked long before).
  auto held = std::make_unique<platform::paths::WriteLock>(file);
  ASSERT_TRUE(held->locked()) << held->error();
  platform::process::Child child = StartRun(run);
  ASSERT_TRUE(child.started()) << child.error();
  ASSERT_EVENTUALLY(!fs::exists(run.CommFilePath)) << "the run's set-up did not end";
  c.Plant(file, other, outside);
  held.reset();
  const auto status = child.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, kExitRunFailed);
  EXPECT_NE(child.standardError().find("after the run checked it"), std::string::npos) << child.standardError();

  EXPECT_EQ(FileBytes(outside), "the user's own\r\n");
  // (Renamed away with its folder, where the folder was swapped.)
  EXPECT_EQ(FileBytes(fs::is_symlink(folder) ? folder + ".old/other-report.txt" : other), "another report\r\n");
  EXPECT_EQ(HiddenFilesIn(documents.path()), std::vector<std::string>{});
  EXPECT_EQ(HiddenFilesIn(fs::is_symlink(folder) ? folder + ".old" : folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Plants, PlantedAfterTheCheck,
    ::testing::Values(
        Planted{"ALinkToAnotherReportAppendedTo", vexo::runfront::OutputKind::Text,
                vexo::runfront::ExistingFile::Append, "planted-append.txt",
                [](const std::string& file, const std::string& other, const std::string&) { PlantLink(file, other); }},
        Planted{"ALinkToAFileElsewhereReplaced", vexo::runfront::OutputKind::Text,
                vexo::runfront::ExistingFile::Replace, "planted-replace.txt",
                [](const std::string& file, const std::string&, const std::string& outside) {
                  PlantLink(file, outside);
                }},
        Planted{"ALinkToAFileElsewhereAsData", vexo::runfront::OutputKind::Delimited,
                vexo::runfront::ExistingFile::Replace, "planted.csv",
                [](const std::string& file, const std::string&, const std::string& outside) {
                  PlantLink(file, outside);
                }},
        Planted{"ALinkToAFileElsewhereAsPdf", vexo::runfront::OutputKind::Pdf, vexo::runfront::ExistingFile::Replace,
                "PLANTED.PDF",
                [](const std::string& file, const std::string&, const std::string& outside) {
                  PlantLink(file, outside);
                }},
        Planted{"ThePrintFolderSwappedForALinkToAnother", vexo::runfront::OutputKind::Text,
                vexo::runfront::ExistingFile::Replace, "tt.txt",
                [](const std::string& file, const std::string&, const std::string& outside) {
                  const std::string folder = fs::path(file).parent_path().string();
                  fs::rename(folder, folder + ".old");
                  fs::create_directory_symlink(fs::path(outside).parent_path(), folder);
                }}),
    [](const auto& info) { return std::string(info.param.Name); });

// The print folder renamed away and a link to another folder put in its
// place while the run puts its file in place, before its checks or in the
// moment the report takes the file's place: the run fails saying so, and
// neither the renamed folder (which keeps its earlier report) nor the other
// one keeps anything of it.
class SwappedPrintFolder : public ::testing::TestWithParam<const char*> {};

TEST_P(SwappedPrintFolder, KeepsNothingOfTheRun) {
  testing_support::TempFolder documents;
  const std::string outside = documents.write("a.txt", "the user's own\r\n");
  const std::string folder = DemoOffice::Get().ReportPath("swapped");
  fs::remove_all(folder);  // what a failed run of this test left
  fs::remove_all(folder + ".old");
  fs::create_directories(folder);
  const std::string file = folder + "/a.txt";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "earlier report\r\n";
  const auto run = vexo::runfront::PrepareRun(RequestTo(file));
  // Stopped before the checks that precede putting the report in place (at
  // the flush of its staging file, named for that), or in that moment.
  const bool beforeChecks = std::string(GetParam()) == "BeforeItsChecks";
  platform::process::Child child = StartRun(
      run, testing_support::ShimEnvironment(
               beforeChecks ? std::vector<std::pair<std::string, std::string>>{{"VEXO_SHIM_STOP", testing_support::ShimStop("fsync", "a.txt")},
                                                                              {"VEXO_SHIM_NO_UNNAMED_FILES", "1"}}
                            : std::vector<std::pair<std::string, std::string>>{
                                  {"VEXO_SHIM_STOP", testing_support::ShimStop("linkat,renameat2", "a.txt")}}));
  ASSERT_TRUE(child.started()) << child.error();
  AwaitStopped(child);
  fs::rename(folder, folder + ".old");
  fs::create_directory_symlink(documents.path(), folder);
  ::kill(child.pid(), SIGCONT);
  const auto status = child.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, kExitRunFailed);
  EXPECT_NE(child.standardError().find("its folder " + folder + " was renamed or replaced"), std::string::npos)
      << child.standardError();
  EXPECT_EQ(FileBytes(outside), "the user's own\r\n");
  EXPECT_EQ(FileBytes(folder + ".old/a.txt"), "earlier report\r\n");
  EXPECT_EQ(HiddenFilesIn(folder + ".old"), std::vector<std::string>{});
  EXPECT_EQ(HiddenFilesIn(documents.path()), std::vector<std::string>{});
  fs::remove(folder);
  fs::remove_all(folder + ".old");
}

INSTANTIATE_TEST_SUITE_P(Moments, SwappedPrintFolder,
                         ::testing::Values("BeforeItsChecks", "WhileItsReportIsPutInPlace"),
                         [](const auto& info) { return std::string(info.param); });

// --- A full disk -----------------------------------------------------------------------------

// A run whose print folder's disk is full (the stand-in makes every write
// there fail with ENOSPC): a text or data run, like a PDF run, fails saying
// the disk has no room and naming the file, which keeps its old content.
struct FullDiskCase {
  const char* Name;
  vexo::runfront::OutputKind Kind;
  vexo::runfront::ExistingFile Existing;
  const char* File;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.Name; }

class DiskFull : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(DiskFull, TheRunSaysSo) {
  const FullDiskCase& c = GetParam();
  const std::string folder = DemoOffice::Get().ReportPath("full");
  fs::remove_all(folder);  // what a failed run of this test left
  fs::create_directories(folder);
  const std::string file = folder + "/" + c.File;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "earlier report\r\n";
  const auto run = vexo::runfront::PrepareRun(RequestTo(file, c.Kind, c.Existing));
  platform::process::Child child =
      StartRun(run, testing_support::ShimEnvironment({{"VEXO_SHIM_FULL_DISK", fs::canonical(folder).string()}}));
  ASSERT_TRUE(child.started()) << child.error();
  const auto status = child.wait();
  ASSERT_TRUE(status);
  EXPECT_NE(status->code, kExitOk);
  const std::string said = child.standardError();
  EXPECT_NE(said.find("Cannot write " + file + ": No space left on device."), std::string::npos) << said;
  EXPECT_EQ(FileBytes(file), "earlier report\r\n");
  EXPECT_EQ(HiddenFilesIn(folder), std::vector<std::string>{});
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, DiskFull,
    ::testing::Values(
        FullDiskCase{"Text", vexo::runfront::OutputKind::Text, vexo::runfront::ExistingFile::Replace, "r.txt"},
        FullDiskCase{"TextAppended", vexo::runfront::OutputKind::Text, vexo::runfront::ExistingFile::Append, "r.txt"},
        FullDiskCase{"Data", vexo::runfront::OutputKind::Delimited, vexo::runfront::ExistingFile::Replace, "r.txt"},
        FullDiskCase{"Pdf", vexo::runfront::OutputKind::Pdf, vexo::runfront::ExistingFile::Replace, "r.PDF"}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- The user's own files beside the print file ---------------------------------------------

// The user's own hidden files beside the print file, of the shapes the
// programs' own files once had (a lock file of the report's name, even a
// link to a settings file of the office; staging files; a note of a join of
// an earlier version naming another file), survive runs that replace and
// append to the report: the runs succeed, follow no link and take nothing.
TEST(UsersHiddenFiles, SurviveRunsIntoTheirFolder) {
  const std::string folder = DemoOffice::Get().ReportPath("beside");
  fs::remove_all(folder);  // what a failed run of this test left
  fs::create_directories(folder);
  const std::string settings = DemoOffice::Get().Folder() + "/Qcwfd.ini";
  std::ofstream(settings, std::ios::binary | std::ios::trunc) << "[WFD]\r\n";
  fs::create_symlink(settings, folder + "/.report.txt.lock");
  const std::string other = folder + "/other.txt";
  std::ofstream(other, std::ios::binary | std::ios::trunc) << std::string(1000, 'r');
  const struct timespec earlier[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), earlier, 0), 0);
  struct stat st {};
  ASSERT_EQ(::stat(other.c_str(), &st), 0);
  const std::vector<std::pair<std::string, std::string>> own = {
      {".myapp.lock", ""},
      {".report.txt.Ab12Cd.staged", "the user's draft\r\n"},
      {".x.abc123.staged", ""},
      {".other.txt.Ab12Cd." + std::to_string(st.st_ino) + ".100.joining", std::string(2000, 'r')}};
  for (const auto& [name, bytes] : own) std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
  for (auto existing : {vexo::runfront::ExistingFile::Replace, vexo::runfront::ExistingFile::Append}) {
    const auto run = vexo::runfront::PrepareRun(RequestTo(folder + "/report.txt", vexo::runfront::OutputKind::Text,
                                                          existing));
    platform::process::Child child = StartRun(run);
    ASSERT_TRUE(child.started()) << child.error();
    const auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, kExitOk) << child.standardError();
  }
  EXPECT_GT(FileBytes(folder + "/report.txt").size(), 2000u);
  for (const auto& [name, bytes] : own) EXPECT_EQ(FileBytes(folder + "/" + name), bytes) << name;
  EXPECT_TRUE(fs::is_symlink(folder + "/.report.txt.lock"));
  EXPECT_EQ(FileBytes(settings), "[WFD]\r\n");
  EXPECT_EQ(FileBytes(other), std::string(1000, 'r'));
  EXPECT_EQ(HiddenFilesIn(folder).size(), own.size() + 1);
  fs::remove_all(folder);
  fs::remove(settings);
}

// --- What a refused run line leaves ------------------------------------------------------------

// A run line refused for its family letter, its report set or its page
// length: the run removes its Communication file and the empty print file
// the printing choices made for it.
struct Refused {
  const char* Name;
  std::size_t Column;  // 1-based
  std::string Text;
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.Name; }

class RefusedRunLine : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedRunLine, LeavesNoCommunicationFileNorEmptyPrintFile) {
  const Refused& c = GetParam();
  const std::string file = DemoOffice::Get().ReportPath(std::string("refused-") + c.Name + ".txt");
  fs::remove(file);
  auto run = vexo::runfront::PrepareRun(RequestTo(file, vexo::runfront::OutputKind::Text,
                                                  vexo::runfront::ExistingFile::Refuse));
  ASSERT_TRUE(fs::exists(run.CommFilePath));
  ASSERT_FALSE(fs::exists(file)) << "the choices made a file at the new name";
  std::string& line = run.Arguments.front();
  for (std::size_t i = 0; i < c.Text.size(); ++i) line.at(c.Column - 1 + i) = c.Text[i];
  platform::process::Child child = StartRun(run);
  ASSERT_TRUE(child.started()) << child.error();
  const auto status = child.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, kExitNoRun) << child.standardError();
  EXPECT_FALSE(fs::exists(run.CommFilePath));
  EXPECT_FALSE(fs::exists(file));
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedRunLine,
                         ::testing::Values(Refused{"FamilyLetter", 8, "M"}, Refused{"SetNumber", 13, "/."},
                                           Refused{"PageLength", 136, "6x "}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kestrun
