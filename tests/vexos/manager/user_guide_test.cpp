// The user guide that Help opens: found beside the program as it is built,
// every picture and link of it there, and a section for each job the
// manager's users do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "vexos/manager/help.h"

namespace vexo::manager {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The values of `attribute` in the page's tags.
std::vector<std::string> values(const std::string& page, const std::string& attribute) {
  std::vector<std::string> found;
  const std::regex pattern("\\s" + attribute + "=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), pattern); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

class UserGuide : public ::testing::TestWithParam<const char*> {};

// Both the guide in the sources and the copy the build puts beside the
// program hold everything they point to.
TEST_P(UserGuide, EveryPictureAndLinkIsThere) {
  const fs::path index = fs::path(GetParam()) / kHelpGuidePath;
  const std::string page = read(index);
  ASSERT_FALSE(page.empty()) << index;
  const fs::path folder = index.parent_path();

  std::set<std::string> ids;
  for (const std::string& id : values(page, "id")) ids.insert(id);
  int pictures = 0;
  for (const std::string& source : values(page, "src")) {
    SCOPED_TRACE(source);
    ASSERT_EQ(source.find(".."), std::string::npos);  // pictures stay inside the guide
    const std::string bytes = read(folder / source);
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_LT(bytes.size(), 120u * 1024u) << "keep the guide's pictures small";
    ++pictures;
  }
  EXPECT_GE(pictures, 5);
  for (const std::string& link : values(page, "href")) {
    SCOPED_TRACE(link);
    if (link.starts_with("#")) {
      EXPECT_TRUE(ids.contains(link.substr(1)));
    } else {
      EXPECT_EQ(link.find(".."), std::string::npos);
      EXPECT_TRUE(fs::is_regular_file(folder / link));
    }
  }
  // The jobs of the manager's users, each with its own section.
  for (const char* section : {"manager", "designer", "printing", "delayed", "email"})
    EXPECT_TRUE(ids.contains(section)) << section;
}

INSTANTIATE_TEST_SUITE_P(Copies, UserGuide, ::testing::Values(VEXO_SOURCE_DIR, VEXO_BIN_DIR));

TEST(UserGuide, HelpFindsTheGuideBesideTheProgram) {
  const auto found = FindHelpFile(VEXO_BIN_DIR);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, std::string(VEXO_BIN_DIR) + "/" + kHelpGuidePath);
}

}  // namespace
}  // namespace vexo::manager
