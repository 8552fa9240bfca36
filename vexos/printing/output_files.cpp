/*
 * Claims a uniquely named output file by trying clock-derived time names until an exclusive create
 * succeeds. The file is then held through a shared InUseLock, which the caller keeps for as long
 * as the run needs the file. DoViewer is the screen-output user of this loop: it picks the run
 * folder, supplies the name pattern and the name check, and writes the outcome into the print
 * choices, clearing them when no file could be made.
 */
#include "vexos/printing/output_files.h"

#include <stdexcept>

#include "common/run_files/run_folder.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "vexos/printing/output_names.h"

namespace vexo::printing {
namespace {

// A tick count changes every millisecond; this many attempts find a free
// name unless the folder is full of them or cannot be written.
constexpr int kMaxAttempts = 100000;

}  // namespace

ClaimedFile ClaimTimeNamedFile(const std::string& folder, const FileNamer& nameOf, const std::string& bytes,
                               NameClock& clock, const std::function<bool(std::string&)>& accept,
                               const std::function<bool(const std::string& path)>& taken, const FirstClaim& first) {
  using platform::paths::NewFile;
  ClaimedFile result;
  // One lock is allocated per claim and moved into the result only on success, so a failed result
  // carries no hold.
  auto hold = std::make_shared<platform::paths::InUseLock>();
  auto firstHold = std::make_shared<platform::paths::InUseLock>();
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    // Each attempt reads the clock again, so a later attempt gets a new name once the tick has
    // moved on.
    result.timeName = GetTimeName(clock.tickCount(), clock);
    std::string name = nameOf(result.timeName);
    // A refused name ends the search at once, because `accept` has already said why and the loop
    // does not try again.
    if (accept && !accept(name)) {
      result.error = "the name " + name + " is not a valid file name";
      return result;
    }
    result.path = platform::paths::join(folder, name);
    // The name is already in use, so the next time name is tried without creating anything.
    if (taken && taken(result.path)) continue;
    if (first) {
      const NewFile claimed = first(result.path, *firstHold, result.error);
      if (claimed == NewFile::Exists) continue;
      if (claimed == NewFile::Failed) return result;
    }
    const NewFile made = platform::paths::createHeldFile(result.path, bytes, *hold, result.error);
    if (made == NewFile::Created) {
      result.claimed = true;
      result.hold = std::move(hold);
      if (first) result.firstHold = std::move(firstHold);
      return result;
    }
    // The name is not free after all: what was claimed before it goes again.
    if (first) {
      firstHold->removeFile();
      firstHold->release();
    }
    // Exists loops to another name; only a real creation failure stops here, with `error` set.
    if (made == NewFile::Failed) return result;
  }
  result.error = "Cannot create " + result.path + ": no free name was found.";
  return result;
}

bool DoViewer(PrintChoices& choices, const ScreenFilePlace& place, NameClock& clock) {
  if (place.stackerUse) {
    choices.PrintFile = kScreenPrintFile;
    choices.ScreenOutput = true;
    choices.DestinationCode = kFileOrScreen;
    return true;
  }
  // A server office has no folder to put it in: the run's local folder
  // holds it, as it holds the run's other files.
  std::string folder;
  try {
    // This throws when the run folder cannot be had, and the choices are then reset to no output.
    folder = common::RunFolder(place.dataFolder);
  } catch (const std::runtime_error& e) {
    platform::ui::showError("Unable to create the screen file of this report.\r\r" + std::string(e.what()));
    choices.ScreenOutput = false;
    choices.DestinationCode = kNoOutput;
    choices.TimeName.clear();
    return false;
  }
  bool nameRefused = false;
  const ClaimedFile file = ClaimTimeNamedFile(
      folder, [&](const std::string& timeName) { return ScreenName(place.kindCode, timeName, place.wsid); },
      "", clock, [&](std::string& name) {
        nameRefused = !IsPrintFileNameOK(name, FileFormat::Text);
        return !nameRefused;
      });
  if (!file.claimed) {
    // A refused name has already had its own error box from IsPrintFileNameOK, so only a creation
    // failure shows one here.
    if (!nameRefused) platform::ui::showError("Unable to create the file " + file.path);
    choices.ScreenOutput = false;
    choices.DestinationCode = kNoOutput;
    choices.TimeName.clear();
    choices.ScreenFileHold.reset();
    return false;
  }
  choices.TimeName = file.timeName;
  // Storing the shared hold in the choices keeps the file held after this function returns.
  choices.ScreenFileHold = file.hold;
  choices.PrintFile = kScreenPrintFile;
  choices.ScreenOutput = true;
  choices.DestinationCode = kFileOrScreen;
  return true;
}

}  // namespace vexo::printing
