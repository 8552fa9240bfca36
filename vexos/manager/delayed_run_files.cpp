/*
 * Finds the files a delayed run's stored processor command points at, and handles the empty print
 * file that the printing choices made. The Communication file name is cut from fixed columns of
 * the command's run line by DelayedRunCommFileName, which DelayedRunFilesOf and
 * RemoveDelayedRunFiles both build on. The made print file is told apart from anything else at
 * that name by its device and inode, so removal and the "made" mark touch only that exact file.
 */
#include "vexos/manager/delayed_run_files.h"

#include <unistd.h>

#include <stdexcept>

#include "common/run_files/kept_files.h"
#include "common/run_files/prepared_definition.h"
#include "common/run_files/run_folder.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "platform/paths/staged_file.h"
#include "vexos/designer/run_line.h"
#include "vexos/manager/processor_command.h"

namespace vexo::manager {
namespace {

// Run line column (1-based, as the processor reads it) of the Communication
// file's name without ".txt" (139-144).
constexpr std::size_t kCommNameColumn = 139;
constexpr std::size_t kCommNameWidth = 6;

// The empty print file the printing choices made (none known: 0 and 0).
platform::paths::FileId madeFileOf(const printing::PrintChoices& choices) {
  // No known file gives {0, 0}, which known() rejects, so neither removal nor the made mark can
  // happen then.
  return {static_cast<dev_t>(choices.MadeFileDevice), static_cast<ino_t>(choices.MadeFileInode)};
}

}  // namespace

std::string DelayedRunCommFileName(const std::string& command) {
  std::string error;
  const auto words = SplitCommandLine(command, error);
  // A command that cannot be split, or has no run line as its second word, names no file.
  if (!words || words->size() < 2) return {};
  std::string line = words->at(1);
  for (char& c : line) {
    // The run line stores spaces as kRunLineBlank; turning them back keeps the column slice the
    // same as what the processor reads.
    if (c == designer::kRunLineBlank) c = ' ';
  }
  // Columns 139 to 144 need a line of at least 144 characters; the slice then starts at index 138.
  if (line.size() < kCommNameColumn - 1 + kCommNameWidth) return {};
  const std::string name = line.substr(kCommNameColumn - 1, kCommNameWidth) + ".txt";
  // A slice that is not in Communication file form gives "", so a hand-written command removes
  // nothing.
  return common::IsCommunicationFileName(name) ? name : std::string();
}

DelayedRunFiles DelayedRunFilesOf(const std::string& command, const std::string& dataFolder) {
  DelayedRunFiles files;
  const std::string name = DelayedRunCommFileName(command);
  if (name.empty()) return files;
  try {
    files.commFile = platform::paths::join(common::RunFolder(dataFolder), name);
  } catch (const std::runtime_error&) {
    // No run folder: no Communication file was written there.
  }
  return files;
}

void RemoveUnmadeReportFile(const printing::PrintChoices& choices) {
  // Screen output, a PDF or no print file name means no empty print file was made to remove.
  if (choices.ScreenOutput || choices.PdfRequested || choices.PrintFile.empty()) return;
  const platform::paths::FileId made = madeFileOf(choices);
  if (made.known()) platform::paths::removeIfEmpty(choices.PrintFile, &made);
}

std::string PrintFileAtStart(const printing::PrintChoices& choices) {
  // The printer destination counts as having no print file unless a PDF was requested.
  const bool onPrinter = choices.DestinationCode == printing::kPrinterOrPdf && !choices.PdfRequested;
  if (onPrinter || choices.ScreenOutput || choices.PrintFile.empty()) return {};
  platform::paths::PlaceSeen seen = platform::paths::seePlace(choices.PrintFile);
  const platform::paths::FileId made = madeFileOf(choices);
  // The made mark is set only for a regular file, not a link, whose device and inode equal the
  // made file's.
  seen.made = made.known() && !seen.link && seen.kind == platform::paths::PlaceSeen::Kind::File &&
              platform::paths::FileId{seen.device, seen.inode} == made;
  return platform::paths::placeText(seen);
}

void RemoveDelayedRunFiles(const std::string& command, const std::string& dataFolder) {
  const DelayedRunFiles files = DelayedRunFilesOf(command, dataFolder);
  common::RemoveUnheldRunFiles(files.commFile);
}

}  // namespace vexo::manager
