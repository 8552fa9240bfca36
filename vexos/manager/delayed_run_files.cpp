#include "vexos/manager/delayed_run_files.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "common/kept_files.h"
#include "common/run_folder.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "vexos/designer/run_line.h"
#include "vexos/manager/processor_command.h"

namespace vexo::manager {
namespace {

// Run line columns (1-based, as the processor reads them).
constexpr std::size_t kDestinationColumn = 16;  // 16-18: "100" a file or the screen
constexpr std::size_t kPrintFileColumn = 93;    // 93-134
constexpr std::size_t kCommNameColumn = 139;    // 139-144: the Communication file's name without ".txt"
constexpr std::size_t kCommNameWidth = 6;
constexpr char kFileOrScreen[] = "100";

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string printFileOf(const std::string& line, const std::string& dataFolder) {
  if (line.size() < kPrintFileColumn - 1 + printing::kRunLinePathWidth) return {};
  if (line.compare(kDestinationColumn - 1, 3, kFileOrScreen) != 0) return {};
  const std::string named =
      platform::paths::fromWindows(trimmed(line.substr(kPrintFileColumn - 1, printing::kRunLinePathWidth)));
  if (named.empty() || named == printing::kScreenPrintFile) return {};
  if (named.front() != '/') {
    const auto inside = platform::paths::insideFolder(dataFolder, named);
    return inside.ok() ? inside.path : std::string();
  }
  for (const auto& part : std::filesystem::path(named)) {
    if (part == "." || part == "..") return {};
  }
  return named;
}

}  // namespace

DelayedRunFiles DelayedRunFilesOf(const std::string& command, const std::string& dataFolder) {
  std::string error;
  const auto words = SplitCommandLine(command, error);
  if (!words || words->size() < 2) return {};
  std::string line = words->at(1);
  for (char& c : line) {
    if (c == designer::kRunLineBlank) c = ' ';
  }
  DelayedRunFiles files;
  if (line.size() >= kCommNameColumn - 1 + kCommNameWidth) {
    const std::string name = line.substr(kCommNameColumn - 1, kCommNameWidth) + ".txt";
    if (common::IsCommunicationFileName(name)) {
      try {
        files.commFile = platform::paths::join(common::RunFolder(dataFolder), name);
      } catch (const std::runtime_error&) {
        // No run folder: no Communication file was written there.
      }
    }
  }
  files.printFile = printFileOf(line, dataFolder);
  return files;
}

void RemoveUnmadeReportFile(const printing::PrintChoices& choices) {
  if (choices.ScreenOutput || choices.PdfRequested || choices.PrintFile.empty()) return;
  const platform::paths::FileId made{static_cast<dev_t>(choices.MadeFileDevice),
                                     static_cast<ino_t>(choices.MadeFileInode)};
  if (made.known()) platform::paths::removeIfEmpty(choices.PrintFile, &made);
}

void RemoveDelayedRunFiles(const std::string& command, const std::string& dataFolder) {
  const DelayedRunFiles files = DelayedRunFilesOf(command, dataFolder);
  if (!files.commFile.empty()) ::unlink(files.commFile.c_str());
  // An empty file that is one the office keeps (an empty record file) is no print file.
  if (!files.printFile.empty() && !common::KeptFileKind(files.printFile)) {
    platform::paths::removeIfEmpty(files.printFile);
  }
}

}  // namespace vexo::manager
