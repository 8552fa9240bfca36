// The folders the reports print to: the newest first, each once, a bounded
// list, and the remembered print folder among them.
#include "vexos/printing/print_folders.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/platform/recordengine/child_process.h"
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

// Workstations that print at once each add their folders to the one list:
// none of them writes over a folder another has just added.
TEST(PrintFolders, PrintsAtOnceOfSeveralProcessesAllKeepTheirFolders) {
  testing::Workstation ws;
  constexpr int kProcesses = 4;
  constexpr int kEach = static_cast<int>(kRememberedPrintFolders) / kProcesses;
  std::vector<std::unique_ptr<testsupport::Child>> printers;
  for (int p = 0; p < kProcesses; ++p) {
    printers.push_back(std::make_unique<testsupport::Child>([&ws, p](testsupport::Child& me) {
      store::WorkstationConfig config{platform::registry::Registry(ws.root / "registry.ini")};
      if (me.receive() != 'g') return 1;
      for (int n = 0; n < kEach; ++n) RememberPrintFolder(config, "/office/p" + std::to_string(p) + "-" + std::to_string(n));
      return 0;
    }));
  }
  for (auto& printer : printers) printer->send('g');
  for (auto& printer : printers) EXPECT_EQ(printer->reap(), 0);
  const auto folders = RememberedPrintFolders(ws.config);
  const std::set<std::string> kept(folders.begin(), folders.end());
  for (int p = 0; p < kProcesses; ++p) {
    for (int n = 0; n < kEach; ++n) {
      const std::string folder = "/office/p" + std::to_string(p) + "-" + std::to_string(n);
      EXPECT_EQ(kept.count(folder), 1u) << folder;
    }
  }
}

}  // namespace
}  // namespace vexo::printing
