// The folders the reports print to: the newest first, each once, a bounded
// list, and the remembered print folder among them.
#include "vexos/printing/print_folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vexos/printing/printing_test_support.h"

namespace vexo::printing {
namespace {

TEST(PrintFolders, AreRememberedNewestFirstEachOnceAndBounded) {
  testing::Workstation ws;
  RememberPrintFolder(ws.config, "/office/a");
  RememberPrintFolder(ws.config, "/office/b");
  RememberPrintFolder(ws.config, "/office/a");
  EXPECT_EQ(RememberedPrintFolders(ws.config), (std::vector<std::string>{"/office/a", "/office/b"}));
  EXPECT_EQ(ws.registry.readString(common::kHostKey, common::kDefPrintToFilePathValue), "/office/a");

  // A "|" would split the list: such a folder is still the choices' default.
  RememberPrintFolder(ws.config, "/office/x|y");
  EXPECT_EQ(RememberedPrintFolders(ws.config),
            (std::vector<std::string>{"/office/a", "/office/b", "/office/x|y"}));

  for (std::size_t n = 0; n < kRememberedPrintFolders + 5; ++n) {
    RememberPrintFolder(ws.config, "/office/r" + std::to_string(n));
  }
  const auto folders = RememberedPrintFolders(ws.config);
  ASSERT_EQ(folders.size(), kRememberedPrintFolders);
  EXPECT_EQ(folders.front(), "/office/r" + std::to_string(kRememberedPrintFolders + 4));
  EXPECT_EQ(folders.back(), "/office/r5");
}

}  // namespace
}  // namespace vexo::printing
