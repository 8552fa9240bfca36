/*
 * Builds the run line's fixed columns from the printing choices and the run's parts. Each field is
 * padded and cut to its width, so every later field keeps its column. RunLineColumns returns
 * nothing, after an error box, when the print file is refused or its carried path does not fit.
 * RunLineAsSent swaps every blank for kRunLineBlank.
 */
#include "vexos/designer/run_line.h"

#include <algorithm>

#include "common/constants.h"
#include "common/delphi_format.h"
#include "platform/ui/ui.h"

namespace vexo::designer {
namespace {

// "%-Ns" cut to N ("%-N.Ns").
std::string columns(const std::string& text, std::size_t width) {
  return common::padRight(text.substr(0, std::min(text.size(), width)), width);
}

// Gives the text from `from` on, at most `count` characters, and an empty string instead of
// substr's exception when `from` lies past the end.
std::string piece(const std::string& text, std::size_t from, std::size_t count) {
  return from < text.size() ? text.substr(from, count) : std::string();
}

}  // namespace

std::string FolderAsRunText(const std::string& folder) {
  if (folder.empty()) return "/C";
  // A drive folder: "C:\DATA\RPT" drops "C:\" and gives "/DATA\RPT/C", while "C:" alone gives
  // "//C".
  if (folder.size() >= 2 && folder[1] == ':') return "/" + piece(folder, 3, std::string::npos) + "/" + folder[0];
  if (!folder.empty() && folder[0] == '/') return "/" + folder.substr(1) + "/C";
  return "/" + folder + "/C";  // a relative folder
}

std::optional<std::string> RunLineColumns(const printing::PrintChoices& choices, const RunLineParts& parts) {
  // Replacing an existing print file puts the replace mark in the time columns instead of the time
  // name.
  const bool replacesFile =
      choices.DestinationCode == printing::kFileOrScreen && !choices.ScreenOutput && choices.ReplaceExisting;
  const std::string timeColumns = replacesFile ? std::string(1, common::kReplaceMark) : choices.TimeName;
  // Widths 6+2+4+2, then 1, 3, 2 and 30, bring the line to 50 columns; the two 42-column fields
  // and the final 1 and 3 end it at 138.
  std::string line = columns(parts.workingDate, 6) + columns(parts.kindCode, 2) + columns(timeColumns, 4) +
                     columns(parts.setId, 2);
  line += columns(choices.OutputFormat, 1);
  line += common::padRight(std::to_string(choices.DestinationCode), 3);
  line += common::padRight(choices.PrinterNumber, 2);
  line += columns(choices.PrinterName, 30);
  if (choices.DestinationCode == printing::kFileOrScreen) {
    std::string printFile = choices.PrintFile;
    if (choices.ScreenOutput) {
      line += columns(parts.screenName + FolderAsRunText(parts.dataFolder), 42);
    } else {
      line += columns(choices.PrintFileName + FolderAsRunText(choices.PrintFileFolder), 42);
      // The blank check runs before the path is carried, so a refused path shows only its own
      // message.
      if (const auto refusal = printing::RunLineBlankRefusal(choices.PrintFile)) {
        platform::ui::showError(*refusal);
        return std::nullopt;
      }
      const auto carried = printing::RunLinePrintFile(choices.PrintFile, parts.dataFolder);
      if (!carried) {
        platform::ui::showError(printing::PathTooLongMessage(choices.PrintFile, parts.dataFolder));
        return std::nullopt;
      }
      printFile = *carried;
    }
    line += columns(printFile, 42);
  } else {
    // Other destinations spread the printer name over both 42-column fields: characters 0-41, then
    // 42-83.
    line += columns(choices.PrinterName, 42);
    line += columns(piece(choices.PrinterName, 42, 42), 42);
  }
  line += columns(choices.PrintSize, 1);
  line += columns(choices.PageLen, 3);
  return line;
}

std::string RunLineAsSent(std::string runLine) {
  std::replace(runLine.begin(), runLine.end(), ' ', kRunLineBlank);
  return runLine;
}

}  // namespace vexo::designer
