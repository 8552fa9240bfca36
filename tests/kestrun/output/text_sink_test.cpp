// The report text file sink: line advances, appending, the preview and its
// failures.
#include "kestrun/output/text_sink.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/ui/ui.h"
#include "tests/platform/temp_folder.h"

namespace kestrun::output {
namespace {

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
  double y = 10;
  double x = 0;
  sink.EmitLine("text", y, x, GetParam().blankLines);
  sink.Close();
  EXPECT_EQ(y, 10 + GetParam().advance);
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
  double y = 0, x = 0;
  {
    TextSink sink(path, nullptr, false);
    sink.EmitLine("second run", y, x, 0);
  }
  EXPECT_EQ(fileText(path), "first run\r\nsecond run\r\n");
  {
    TextSink sink(path, nullptr, true);
    sink.EmitLine("delayed run", y, x, 0);
  }
  EXPECT_EQ(fileText(path), "delayed run\r\n");
}

TEST(TextSink, ThePreviewShowsLinesWithoutTrailingBlanks) {
  testing_support::TempFolder folder;
  FakePreview preview;
  TextSink sink(folder / "r.txt", &preview, false);
  double y = 0, x = 0;
  sink.EmitLine("total   ", y, x, 1);
  EXPECT_EQ(preview.lines, (std::vector<std::string>{"total", ""}));
}

TEST(TextSink, ALineWithANulIsWrittenWholeAndPreviewedUpToTheNul) {
  testing_support::TempFolder folder;
  FakePreview preview;
  TextSink sink(folder / "r.txt", &preview, false);
  double y = 0, x = 0;
  const std::string line = std::string("before") + '\0' + "after  ";
  sink.EmitLine(line, y, x, 0);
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
  double y = 0, x = 0;
  sink.EmitLine("kept", y, x, 1);
  sink.Close();
  EXPECT_EQ(fileText(folder / "r.txt"), "kept\r\n\r\n");
  EXPECT_EQ(y, 2);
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
  EXPECT_EQ(ReadReportLines(path), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(ReadReportLines(folder / "none.txt").empty());
}

}  // namespace
}  // namespace kestrun::output
