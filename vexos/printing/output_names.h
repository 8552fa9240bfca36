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

// The print file as run line columns 93-134 carry it: a path inside the data
// folder relative to it, any other path as it is; nothing when that does not
// fit the 42 columns (the run line never cuts a path).
inline constexpr std::size_t kRunLinePathWidth = 42;
std::optional<std::string> RunLinePrintFile(const std::string& path, const std::string& dataFolder);
// The message that refuses such a path.
std::string PathTooLongMessage(const std::string& path);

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
bool IsPrintFileNameOK(std::string& name, FileFormat format);
// A character typed into the name edit: the error text when it is refused.
std::optional<std::string> TypedCharRefusal(char typed);
// `EditFileName`: the 8.3 length rules of the name edit; the plain message
// when the name breaks one.
std::optional<std::string> EditFileNameRefusal(const std::string& name);
// The "*" and "+" placement rules; the error text when broken.
std::optional<std::string> StarPlusPlacementRefusal(const std::string& name);
// `MatchExtensionToFormat`: the extension follows the chosen format.
std::string MatchExtensionToFormat(const std::string& name, FileFormat format);

}  // namespace vexo::printing
