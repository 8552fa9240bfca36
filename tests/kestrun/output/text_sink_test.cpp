// The report text file sink: line advances, appending, the preview and its
// failures.
#include "kestrun/output/text_sink.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/platform/file_size_limit.h"
#include "tests/platform/own_notes.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/unprivileged.h"

namespace kestrun::output {
namespace {

using platform::text::TextEncoding;

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A memo that refuses lines holding a NUL, or fails otherwise when told.
class FakePreview : public PreviewTarget {
 public:
  void AddLine(const std::string& text) override {
    if (failWith) throw std::runtime_error(failWith);
    lines.push_back(text);  // the memo holds the line, then finds it cannot show it
    if (text.find('\0') != std::string::npos) throw PreviewLineRejected("out of resources");
  }
  void DeleteLastLine() override {
    if (!lines.empty()) lines.pop_back();
  }
  void LoadLines(const std::vector<std::string>& loaded) override { lines = loaded; }
  void SetItalic() override { italic = true; }
  std::vector<std::string> lines;
  const char* failWith = nullptr;
  bool italic = false;
};

struct AdvanceCase {
  const char* name;
  int blankLines;
  double advance;
  const char* file;
};

class Advances : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(Advances, MoveYByTheLinesWritten) {
  testing_support::TempFolder folder;
  TextSink sink(folder / "r.txt", nullptr, false);
  PageCursor cursor;
  cursor.MoveTo(10);
  sink.EmitLine("text", cursor, GetParam().blankLines);
  sink.Close();
  EXPECT_EQ(cursor.Y(), 10 + GetParam().advance);
  EXPECT_EQ(fileText(folder / "r.txt"), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(BlankLines, Advances,
                         ::testing::Values(AdvanceCase{"None", 0, 1, "text\r\n"},
                                           AdvanceCase{"Two", 2, 3, "text\r\n\r\n\r\n"},
                                           AdvanceCase{"Overprint", -1, 0, "text\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextSink, AnExistingFileIsAddedToUnlessTheRunRecreatesIt) {
  testing_support::TempFolder folder;
  const std::string path = folder.write("r.txt", "first run\r\n");
  PageCursor cursor;
  {
    TextSink sink(path, nullptr, false);
    sink.EmitLine("second run", cursor, 0);
    sink.Close();
  }
  EXPECT_EQ(fileText(path), "first run\r\nsecond run\r\n");
  {
    TextSink sink(path, nullptr, true);
    sink.EmitLine("delayed run", cursor, 0);
    sink.Close();
  }
  EXPECT_EQ(fileText(path), "delayed run\r\n");
}

// --- The file holds the old content or the whole report ---------------------------------------

TEST(TextSink, ARunThatEndsWithoutClosingLeavesTheFileAsItWas) {
  // A run that fails midway (or is killed) never leaves a part of its report
  // under the file's name, so a later run appends to the old content only.
  testing_support::TempFolder folder;
  const std::string path = folder.write("r.txt", "first run\r\n");
  PageCursor cursor;
  for (bool recreate : {false, true}) {
    TextSink sink(path, nullptr, recreate);
    for (int n = 0; n < 5000; ++n) sink.EmitLine("half a report", cursor, 0);
    EXPECT_EQ(fileText(path), "first run\r\n");
  }
  EXPECT_EQ(fileText(path), "first run\r\n");
  {
    TextSink sink(path, nullptr, false);
    sink.EmitLine("half a report", cursor, 0);
    sink.Abandon();
    EXPECT_FALSE(sink.IsOpen());
  }
  EXPECT_EQ(fileText(path), "first run\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()),
            1);  // the file alone: the writers' lock goes with the last writer
}

TEST(TextSink, TheNextRunTakesBackWhatAKilledRunLeft) {
  // Two runs are killed: one while it writes its report, one halfway
  // through adding it to the file (the file size limit's signal ends it);
  // the next run cuts back what the second left before it adds its own.
  testing_support::TempFolder folder;
  // The report (4,000 bytes) is staged whole below the limit; adding it to
  // the file passes it.
  const std::string old(6000, 'o');
  const std::string path = folder.write("r.txt", old);
  for (const bool inTheJoin : {false, true}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      try {
        TextSink sink(path, nullptr, false);
        PageCursor cursor;
        for (int n = 0; n < 50; ++n) sink.EmitLine(std::string(78, 'n'), cursor, 0);
        if (!inTheJoin) ::raise(SIGKILL);
        const struct rlimit noCore {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::signal(SIGXFSZ, SIG_DFL);
        const struct rlimit halfway {8000, 8000};
        ::setrlimit(RLIMIT_FSIZE, &halfway);
        sink.Close();
      } catch (...) {
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  // The old content stands whole; a part of a report may follow it.
  EXPECT_EQ(fileText(path).substr(0, old.size()), old);
  PageCursor cursor;
  TextSink next(path, nullptr, false);
  next.EmitLine("next run", cursor, 0);
  next.Close();
  EXPECT_EQ(fileText(path), old + "next run\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()),
            1);  // the killed runs' staging files and the lock are gone
}

TEST(TextSink, RunsKilledBesideALiveRunLeaveNothingAndTakeNothing) {
  // A run to "live.txt" is still writing; runs to other files of the folder
  // are killed while they write: they leave nothing beside the files nor at
  // a new name, and
  // neither they nor a run to a third name take the live run's report or
  // the user's own hidden files.
  testing_support::OwnNotes notes;
  testing_support::TempFolder folder;
  const std::string old = "an earlier report\r\n";
  folder.write("fees.txt", old);
  folder.write("cases.txt", old);
  folder.write(".fees.txt.lock", "");
  folder.write(".cases.txt.Ab12Cd.staged", "the user's own\r\n");
  TextSink live(folder / "live.txt", nullptr, true);
  PageCursor cursor;
  live.EmitLine("a live run", cursor, 0);
  for (const char* name : {"fees.txt", "cases.txt", "new.txt"}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::string error;
      platform::paths::WriteLock lock(folder / name);
      platform::paths::StagedFile staged;
      if (staged.open(folder / name, platform::paths::StagedFile::Start::Append, error) &&
          staged.write(std::string(70000, 'k'), error)) {
        ::raise(SIGKILL);
      }
      ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  // (Nothing stands at the live run's new name before its report is whole.)
  const std::vector<std::string> before = {".cases.txt.Ab12Cd.staged", ".fees.txt.lock", "cases.txt", "fees.txt"};
  ASSERT_EQ(names(), before);

  TextSink run(folder / "r.txt", nullptr, false);
  run.EmitLine("this run", cursor, 0);
  run.Close();
  EXPECT_EQ(fileText(folder / "fees.txt"), old);
  EXPECT_EQ(fileText(folder / "cases.txt"), old);
  EXPECT_EQ(fileText(folder / ".cases.txt.Ab12Cd.staged"), "the user's own\r\n");
  live.Close();
  EXPECT_EQ(fileText(folder / "live.txt"), "a live run\r\n");
  EXPECT_EQ(names(), (std::vector<std::string>{".cases.txt.Ab12Cd.staged", ".fees.txt.lock", "cases.txt", "fees.txt",
                                               "live.txt", "r.txt"}));
}

TEST(TextSink, AFileThatCannotBeWrittenOutFailsTheCloseAndKeepsTheOldContent) {
  // A file size limit fails the writes as a full disk does.
  testing_support::TempFolder folder;
  const std::string path = folder.write("r.txt", "first run\r\n");
  TextSink sink(path, nullptr, false);
  PageCursor cursor;
  sink.EmitLine(std::string(4000, 'x'), cursor, 0);
  bool failed = false;
  try {
    testing_support::FileSizeLimit fullDisk(1000);
    sink.Close();
  } catch (const std::runtime_error& e) {
    failed = true;
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(fileText(path), "first run\r\n");
}

TEST(TextSink, ANamedPipeOrAFolderIsRefusedAtOnce) {
  testing_support::TempFolder folder;
  const std::string pipe = folder / "report.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  std::filesystem::create_directories(folder / "folder.txt");
  for (const std::string& path : {pipe, folder / "folder.txt"}) {
    for (bool recreate : {false, true}) {
      EXPECT_THROW(TextSink(path, nullptr, recreate), std::runtime_error) << path;
    }
  }
}

TEST(TextSink, AReadOnlyFileIsRefusedAndKept) {
  testing_support::TempFolder folder;
  const std::string path = folder.write("r.txt", "kept\r\n");
  testing_support::RunUnprivileged({folder.path()}, [&] {
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    for (bool recreate : {false, true}) {
      try {
        TextSink sink(path, nullptr, recreate);
        ADD_FAILURE() << "a read-only file was opened for writing";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(fileText(path), "kept\r\n");
  });
}

// --- Two runs writing one file ---------------------------------------------------------------

TEST(TextSink, ASecondRunWaitsItsTurnAndAppendsAfterTheFirst) {
  testing_support::TempFolder folder;
  const std::string path = folder / "r.txt";
  auto first = std::make_unique<TextSink>(path, nullptr, false);
  PageCursor cursor;
  first->EmitLine("first run", cursor, 0);
  // The second run's window events go on while it waits; the first run
  // ends meanwhile.
  int pumps = 0;
  OutputFileWait wait;
  wait.Pump = [&] {
    if (++pumps == 3) {
      first->EmitLine("first run ends", cursor, 0);
      first->Close();
    }
  };
  TextSink second(path, nullptr, false, wait);
  EXPECT_EQ(pumps, 3);
  second.EmitLine("second run", cursor, 0);
  second.Close();
  EXPECT_EQ(fileText(path), "first run\r\nfirst run ends\r\nsecond run\r\n");
}

TEST(TextSink, ASecondRunGivesUpClearlyWhenTheFileStaysBusy) {
  testing_support::TempFolder folder;
  const std::string path = folder / "r.txt";
  TextSink first(path, nullptr, false);
  OutputFileWait wait;
  wait.Limit = std::chrono::milliseconds(0);
  try {
    TextSink second(path, nullptr, false, wait);
    FAIL() << "the second run wrote a file the first one was writing";
  } catch (const std::runtime_error& e) {
    // What holds the lock, as it is: this process's first run.
    EXPECT_EQ(std::string(e.what()), "The file " + path + " is being written by another report run: another program "
                                     "of yours (" + program_invocation_short_name + ", process " +
                                     std::to_string(::getpid()) + ") holds its lock on " + path +
                                     ".  Run this report again when that run has ended.");
  }
  bool ending = false;
  wait.Limit = kOutputFileWaitLimit;
  wait.Pump = [&] { ending = true; };
  wait.Terminating = [&] { return ending; };
  EXPECT_THROW(TextSink(path, nullptr, false, wait), std::runtime_error);
}

// The excluded-values pass reads the count of the main report it follows
// from that report's last count line, past the blank lines of its page.
struct CountLineCase {
  const char* Name;
  std::string Text;
  int Count;
};

class LastCountLine : public ::testing::TestWithParam<CountLineCase> {};

TEST_P(LastCountLine, IsTheMainReportsCount) {
  testing_support::TempFolder folder;
  const std::string path = folder / "report.txt";
  {
    std::ofstream out(path, std::ios::binary);
    out << GetParam().Text;
  }
  EXPECT_EQ(LastPrintedCount(path), GetParam().Count);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LastCountLine,
    ::testing::Values(CountLineCase{"AfterTheTotals", "ADAMS  100\r\n\r\n9 records printed.\r\n", 9},
                      CountLineCase{"BeforeTheBlankLinesOfItsPage", "3 records printed.\r\n1 record\r\n\r\n12 records printed.\r\n\r\n   \r\n\r\n", 12},
                      CountLineCase{"WithLineFeedsOnly", "x\n0 records printed.\n", 0},
                      CountLineCase{"AnotherLineLast", "9 records printed.\r\nfirst run\r\n", -1},
                      CountLineCase{"NoNumber", "Many records printed.\r\n", -1},
                      CountLineCase{"TooLong", "12345678901 records printed.\r\n", -1},
                      CountLineCase{"Empty", "", -1},
                      CountLineCase{"FarBehindTheEnd", "5 records printed.\r\n" + std::string(70000, ' '), -1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(LastCountLine, AMissingFileHasNone) { EXPECT_EQ(LastPrintedCount("/nonexistent/report.txt"), -1); }

TEST(TextSink, ThePreviewShowsLinesWithoutTrailingBlanks) {
  testing_support::TempFolder folder;
  FakePreview preview;
  TextSink sink(folder / "r.txt", &preview, false);
  PageCursor cursor;
  sink.EmitLine("total   ", cursor, 1);
  EXPECT_EQ(preview.lines, (std::vector<std::string>{"total", ""}));
}

TEST(TextSink, ALineWithANulIsWrittenWholeAndPreviewedUpToTheNul) {
  testing_support::TempFolder folder;
  FakePreview preview;
  TextSink sink(folder / "r.txt", &preview, false);
  PageCursor cursor;
  const std::string line = std::string("before") + '\0' + "after  ";
  sink.EmitLine(line, cursor, 0);
  sink.Close();
  EXPECT_EQ(preview.lines, (std::vector<std::string>{"before"}));
  EXPECT_EQ(fileText(folder / "r.txt"), line + "\r\n");
}

TEST(TextSink, AnyOtherPreviewFailureIsShownAndOutputGoesOn) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scope(ui);
  testing_support::TempFolder folder;
  FakePreview preview;
  preview.failWith = "The memo is full.";
  TextSink sink(folder / "r.txt", &preview, false);
  PageCursor cursor;
  sink.EmitLine("kept", cursor, 1);
  sink.Close();
  EXPECT_EQ(fileText(folder / "r.txt"), "kept\r\n\r\n");
  EXPECT_EQ(cursor.Y(), 2);
  ASSERT_FALSE(ui.shown().empty());
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Information);
  EXPECT_EQ(ui.shown()[0].text, "The memo is full.");
}

TEST(TextSink, AFileThatCannotBeOpenedIsNamedInTheError) {
  testing_support::TempFolder folder;
  try {
    TextSink sink(folder / "missing/r.txt", nullptr, false);
    FAIL() << "opened";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("missing/r.txt"), std::string::npos);
  }
}

TEST(TextSink, TheLinesOfAnEarlierRunAreReadBack) {
  testing_support::TempFolder folder;
  const std::string path = folder.write("r.txt", "one\r\ntwo\r\n");
  EXPECT_EQ(ReadReportLines(path, TextEncoding::Windows1252), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(ReadReportLines(folder / "none.txt", TextEncoding::Windows1252).empty());
}

// The file gets the core's Windows-1252 lines in its encoding; the preview,
// and a later run that reads the file back, get core text again.
TEST(TextSink, LinesAreWrittenInTheFilesEncoding) {
  struct Case {
    TextEncoding encoding;
    const char* file;
  };
  for (const Case& c : {Case{TextEncoding::Windows1252, "M\xFCller \x80 5\r\n"},
                        Case{TextEncoding::Utf8, "M\xC3\xBCller \xE2\x82\xAC 5\r\n"}}) {
    SCOPED_TRACE(platform::text::textEncodingName(c.encoding));
    testing_support::TempFolder folder;
    const std::string path = folder / "r.txt";
    FakePreview preview;
    {
      TextSink sink(path, &preview, true, {}, c.encoding);
      PageCursor cursor;
      sink.EmitLine("M\xFCller \x80 5", cursor, 0);
      sink.Close();
    }
    EXPECT_EQ(fileText(path), c.file);
    EXPECT_EQ(preview.lines, std::vector<std::string>{"M\xFCller \x80 5"});
    EXPECT_EQ(ReadReportLines(path, c.encoding), std::vector<std::string>{"M\xFCller \x80 5"});
  }
}

}  // namespace
}  // namespace kestrun::output
