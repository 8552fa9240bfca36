// The names of a run's files and the rules a print file's name obeys: the
// four-character time name, the screen name, star-plus names, the checks of
// a typed print-file name and the form of a print file on the run line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/date.h"
#include "common/format_settings.h"
#include "vexos/printing/print_choices.h"

namespace vexo::printing {

// ---- Time names and screen names ----------------------------------------------------------------
// `GetTimeName`: four characters of 0-9 and A-Z made from `tick` (places
// without a value take a random digit from `clock`); a negative tick gives
// four random digits.
std::string GetTimeName(std::int64_t tick, NameClock& clock);
// Report-kind code + time name (padded to 4) + workstation id.
std::string ScreenName(const std::string& kindCode, const std::string& timeName, const std::string& wsid);

// ---- Paths ------------------------------------------------------------------------------------------
// `DoPrintPathFileName`: folder + "/" + name, without doubling a trailing "/".
std::string DoPrintPathFileName(const std::string& folder, const std::string& name);

// The byte the run line carries in place of each blank, so that it travels
// as one argument.
inline constexpr char kRunLineBlank = static_cast<char>(0x84);

// The print file as run line columns 93-134 carry it: a path inside the data
// folder relative to it, any other path as it is; nothing when that does not
// fit the 42 columns (the run line never cuts a path).
inline constexpr std::size_t kRunLinePathWidth = 42;
std::optional<std::string> RunLinePrintFile(const std::string& path, const std::string& dataFolder);
// The message that refuses such a path, and the one-line note that warns of
// it while the folder and name are chosen (naming no folder); both say the
// limit as a user meets it: folder and name together, counted after the
// data folder for a file inside it.
std::string PathTooLongMessage(const std::string& path, const std::string& dataFolder);
std::string PathTooLongNote(const std::string& path, const std::string& dataFolder);
// The message that refuses a print file path holding the byte the run line
// sends in place of a blank (the processor would read a blank there; in
// UTF-8 letters such as "Ä" hold it); nothing when the path has none.
std::optional<std::string> RunLineBlankRefusal(const std::string& path);

// ---- Star-plus names ------------------------------------------------------------------------------------
// `StarPlus`: the name a pattern beginning "*" or "+" stands for, made of the
// report-kind code, the working date in the short date format and the time
// of day (24-hour).
std::string StarPlus(const std::string& pattern, const std::string& kindCode, const common::Date& workingDate,
                     const common::FormatSettings& format, const TimeOfDay& now);
bool IsStarPlusPattern(const std::string& name);

// ---- Checks of a typed name ---------------------------------------------------------------------------------
// `IsPrintFileNameOK`: the name check of a print file in `format`, with its
// messages and question through the UI service. May change `name` (".PDF"
// appended or put in place of the extension). False keeps the dialog open.
// A name holds only printable ASCII characters, which read the same in the
// dialog, the run line (Windows-1252) and the file system (UTF-8).
bool IsPrintFileNameOK(std::string& name, FileFormat format);
// A character (a Unicode code point) typed into the name edit: the error
// text when it is refused.
std::optional<std::string> TypedCharRefusal(char32_t typed);
// The rule of the name edit's lengths, as said after its refusals.
inline constexpr char kPrintFileNameRule[] =
    "A print file name has at most 8 characters, then a point and an extension of at most 3 characters (such as "
    "CLIENTS.TXT).";
// `EditFileName`: the 8.3 length rules of the name edit; the plain message
// when the name breaks one, followed by the rule.
std::optional<std::string> EditFileNameRefusal(const std::string& name);
// The "*" and "+" placement rules; the error text when broken.
std::optional<std::string> StarPlusPlacementRefusal(const std::string& name);
// `MatchExtensionToFormat`: the extension follows the chosen format.
std::string MatchExtensionToFormat(const std::string& name, FileFormat format);

}  // namespace vexo::printing
