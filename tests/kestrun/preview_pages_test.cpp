// The preview's lines: the newest from memory, older ones read back from the
// report file that the same lines were written to.
#include "kestrun/preview_pages.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrun {
namespace {

class PreviewPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "preview-pages-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    path = folder + "/report.txt";
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Writes `lines` to the report file as the text sink does (CR LF, blanks
  // kept) and hands them to `pages` as the preview gets them.
  void write(PreviewPages& pages, int from, int to, bool toPreview = true) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    ASSERT_NE(file, nullptr);
    for (int n = from; n < to; ++n) {
      const std::string line = lineText(n);
      std::fprintf(file, "%s   \r\n", line.c_str());
      if (toPreview) pages.Append(line);
    }
    std::fclose(file);
  }
  static std::string lineText(int n) { return n % 7 == 0 ? std::string() : "line " + std::to_string(n); }
  static std::vector<std::string> expected(int first, int count) {
    std::vector<std::string> out;
    for (int n = first; n < first + count; ++n) out.push_back(lineText(n));
    return out;
  }

  std::string folder, path;
};

TEST_F(PreviewPagesTest, OlderLinesComeBackFromTheReportFile) {
  PreviewPages pages(100);
  pages.SetFile(path, 0);
  write(pages, 0, 1000);
  EXPECT_EQ(pages.LineCount(), 1000u);
  struct Case {
    std::size_t first, count;
  };
  // Kept lines only, file lines only (before and after an index mark), both,
  // the end, and past the end.
  for (const Case c : {Case{950, 50}, Case{10, 20}, Case{600, 30}, Case{890, 20}, Case{990, 30}, Case{0, 1000}}) {
    const std::size_t count = std::min(c.count, 1000 - c.first);
    EXPECT_EQ(pages.Lines(c.first, c.count), expected(static_cast<int>(c.first), static_cast<int>(count)))
        << c.first << "+" << c.count;
  }
  EXPECT_TRUE(pages.Lines(1000, 5).empty());
}

TEST_F(PreviewPagesTest, LinesStartWhereTheFileStoodWhenTheRunOpenedIt) {
  PreviewPages none(10);
  write(none, 0, 40, false);  // an earlier report the run appends to
  const auto offset = std::filesystem::file_size(path);
  PreviewPages pages(10);
  pages.SetFile(path, offset);
  write(pages, 100, 160);
  EXPECT_EQ(pages.Lines(0, 5), expected(100, 5));
}

TEST_F(PreviewPagesTest, ALineTheFileHasNotGotYetIsEmpty) {
  PreviewPages pages(2);
  pages.SetFile(path, 0);
  write(pages, 0, 3);
  for (int n = 3; n < 6; ++n) pages.Append(lineText(n));  // still in the sink's buffer
  EXPECT_EQ(pages.Lines(0, 6), (std::vector<std::string>{lineText(0), lineText(1), lineText(2), "", lineText(4),
                                                          lineText(5)}));
}

// A screen file is UTF-8: lines read back are the core's text again.
TEST_F(PreviewPagesTest, LinesOfAUtf8FileComeBackAsCoreText) {
  PreviewPages pages(1);
  pages.SetFile(path, 0, platform::text::TextEncoding::Utf8);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("M\xC3\xBCller\r\nlast\r\n", file);
  std::fclose(file);
  pages.Append("M\xFCller");
  pages.Append("last");
  EXPECT_EQ(pages.Lines(0, 2), (std::vector<std::string>{"M\xFCller", "last"}));
}

}  // namespace
}  // namespace kestrun
