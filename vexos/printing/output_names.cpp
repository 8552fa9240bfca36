/*
 * Builds and checks print-file names: four-character time names from a millisecond tick,
 * screen-file names, and star-plus names made from the working date and time. It also builds the
 * run-line form of a print path, whose length is counted after the data folder when the file lies
 * inside it. The typed-name checks either show their own error box or return refusal text for the
 * caller to show. IsPrintFileNameOK also trims the name and may rewrite its extension to PDF.
 * NameClock supplies the tick, the time of day and the random digits.
 */
#include "vexos/printing/output_names.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>

#include "common/constants.h"
#include "platform/ui/ui.h"
#include "vexos/store/record_text.h"

namespace vexo::printing {
namespace {

// 36^4 - 1: the largest value four places of 36 characters hold.
constexpr std::int64_t kLargestTimeValue = 1679615;
// These are the place values 36^3, 36^2 and 36 of the first three name characters; the fourth
// character takes what remains.
constexpr std::array<std::int64_t, 3> kPlaceValues = {46656, 1296, 36};
constexpr std::array<char, 36> kNameCharacters = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B',
                                                  'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N',
                                                  'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z'};

// Character number `n` of the table, counted from 1.
char nameCharacter(std::int64_t n) { return kNameCharacters.at(static_cast<std::size_t>(n - 1)); }

// ASCII-only upper case, used to compare extensions whatever their case.
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool isInvalidChar(char c) {
  return std::find(common::InvalidFileNameChars.begin(), common::InvalidFileNameChars.end(), c) !=
         common::InvalidFileNameChars.end();
}

const std::string kCharacterList = std::string("File names must not contain the characters  / \\ : * ? ") + '"' +
                                   " < > |";
// Letters outside ASCII would be named one way in the dialog, another in the
// run line's Windows-1252 bytes and a third on a UTF-8 file system.
constexpr char kPlainLettersText[] =
    "Use only the letters A to Z (without accents), the digits 0 to 9 and plain signs such as . - _ in the print "
    "file name.";

// Printable ASCII without the blank, which is checked separately before this.
bool isPlainAscii(char c) { return c >= '!' && c <= '~'; }

// A date or time text as six digits: one-digit parts get their leading zero,
// a four-digit year loses its century, the separators go.
std::string sixDigits(std::string text, char separator, bool cutCentury) {
  // For example, "1/5/2024" with '/' becomes "01/5/2024", then "01/05/2024", then "01/05/24" after
  // the century cut, and "010524" once the separators go.
  if (text.size() >= 2 && text[1] == separator) text.insert(0, "0");
  if (text.size() >= 5 && text[4] == separator) text.insert(3, "0");
  if (cutCentury && text.size() == 10) text = text.substr(0, 6) + text.substr(8, 2);
  text.erase(std::remove(text.begin(), text.end(), separator), text.end());
  return text;
}

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Characters `from`..`from + count - 1` (from 1) of `text`, as far as it goes.
std::string piece(const std::string& text, std::size_t from, std::size_t count) {
  // A start past the end gives "" rather than throwing.
  return from - 1 < text.size() ? text.substr(from - 1, count) : std::string();
}

// Drops the trailing slashes that lexically_normal keeps, so "/data/" becomes "/data" and
// countedPath can demand a '/' right after it. A lone "/" is kept.
std::string normalFolder(const std::string& path) {
  std::string normal = std::filesystem::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

}  // namespace

// ---- Time names -----------------------------------------------------------------------------------------

std::string GetTimeName(std::int64_t tick, NameClock& clock) {
  std::string name;
  // A negative tick, from the 32-bit count wrapping, gives four random digits instead.
  if (tick < 0) {
    for (int i = 0; i < 4; ++i) name += clock.randomDigit();
    return name;
  }
  std::int64_t v = tick;
  // Longer ticks are cut to their last seven digits and, while still too large, lose the first of
  // those. For example, 12345678 becomes 2345678, then 345678.
  while (v > kLargestTimeValue) {
    std::string digits = std::to_string(v);
    digits = digits.size() == 7 ? digits.substr(1) : digits.substr(digits.size() - 7);
    v = std::stoll(digits);
  }
  // Worked example for 100000: 2×46656 leaves 6688, 5×1296 leaves 208, and 5×36 leaves 28, giving
  // "144R". The table counts from 1, so quotient q writes entry q-1 of 0-9A-Z.
  for (std::int64_t place : kPlaceValues) {
    if (v > place) {
      const std::int64_t q = v / place;
      name += nameCharacter(q);
      v -= q * place;
    } else {
      // A place the value does not exceed gets a random digit instead of a quotient, and so does a
      // zero remainder below.
      name += clock.randomDigit();
    }
  }
  name += v > 0 ? nameCharacter(v) : clock.randomDigit();
  return name;
}

std::string ScreenName(const std::string& kindCode, const std::string& timeName, const std::string& wsid) {
  // The time name is fitted to four characters between the kind code and the workstation id.
  return kindCode + store::FitText(timeName, 4) + wsid;
}

std::int32_t SystemNameClock::tickCount() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  // Keeps the low 32 bits of the millisecond count as a signed value, so the tick can be negative.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

TimeOfDay SystemNameClock::now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec};
}

char SystemNameClock::randomDigit() {
  // Seeded anew from the clock for every draw, as the names always were.
  std::minstd_rand random(static_cast<std::uint32_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  // Draws only from 0 to 8, so a random place never holds 9.
  return static_cast<char>('0' + std::uniform_int_distribution<int>(0, 8)(random));
}

// ---- Paths ----------------------------------------------------------------------------------------------

std::string DoPrintPathFileName(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // Joins with '/' unless the folder already ends in one; an empty folder leaves the bare name.
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

namespace {

// The path as the run counts it, and where the count starts.
struct CountedPath {
  std::string counted;
  std::string from;  // the data folder, when the path lies inside it
};

CountedPath countedPath(const std::string& path, const std::string& dataFolder) {
  const std::string normal = std::filesystem::path(path).lexically_normal().string();
  const std::string data = normalFolder(dataFolder);
  // Only a path strictly inside the data folder is counted relative to it. For example,
  // "/data/rep/x.txt" under "/data" counts "rep/x.txt" (9 characters). "/database/x" fails the '/'
  // test and is counted whole, as given.
  if (!data.empty() && normal.size() > data.size() + 1 && normal.compare(0, data.size(), data) == 0 &&
      normal[data.size()] == '/')
    return {normal.substr(data.size() + 1), data};
  return {path, ""};
}

// The limit and the count; `named` names the data folder a count starts after.
std::string limitText(const CountedPath& counted, bool named) {
  std::string text = "a report file's folder and name together may have at most " +
                     std::to_string(kRunLinePathWidth) + " characters";
  // The short form leaves out the folder's name; PathTooLongNote uses it.
  if (!counted.from.empty()) text += named ? " (counted after the data folder " + counted.from + "/)"
                                           : " (counted after the data folder)";
  return text + "; this one has " + std::to_string(counted.counted.size());
}

}  // namespace

std::optional<std::string> RunLinePrintFile(const std::string& path, const std::string& dataFolder) {
  CountedPath counted = countedPath(path, dataFolder);
  // When the file lies in the data folder, the run line carries the counted form rather than the
  // full path.
  if (counted.counted.size() > kRunLinePathWidth) return std::nullopt;
  return std::move(counted.counted);
}

std::optional<std::string> RunLineBlankRefusal(const std::string& path) {
  // Any path holding kRunLineBlank is refused with this text.
  if (path.find(kRunLineBlank) == std::string::npos) return std::nullopt;
  return std::string("The folder of the print file holds a letter (such as \xC4) that a report run cannot carry in ") +
         "the print file's path.\r\rPlease choose another folder.";
}

std::string PathTooLongMessage(const std::string& path, const std::string& dataFolder) {
  return "The print file " + path + " has too long a path: " + limitText(countedPath(path, dataFolder), true) +
         ".\r\rPlease choose a folder with a shorter path, or a shorter file name.";
}

std::string PathTooLongNote(const std::string& path, const std::string& dataFolder) {
  std::string text = limitText(countedPath(path, dataFolder), false) + ".";
  // Capitalises the "a" that opens limitText, so the note reads as a sentence.
  text[0] = 'A';
  return text;
}

// ---- Star-plus names ------------------------------------------------------------------------------------

bool IsStarPlusPattern(const std::string& name) { return !name.empty() && (name[0] == '*' || name[0] == '+'); }

std::string StarPlus(const std::string& pattern, const std::string& kindCode, const common::Date& workingDate,
                     const common::FormatSettings& format, const TimeOfDay& now) {
  // The working date becomes six digits with the century cut, e.g. "010524" from "1/5/2024" with
  // '/'.
  const std::string date = sixDigits(common::DateToStr(workingDate, format), format.dateSeparator, true);
  const std::string sep(1, format.timeSeparator);
  // The hour has no leading zero of its own; sixDigits adds it, so 9:03:07 becomes "090307".
  const std::string time =
      sixDigits(std::to_string(now.hour) + sep + twoDigits(now.minute) + sep + twoDigits(now.second),
                format.timeSeparator, false);
  // With "*+", kind "RP", date "010524" and time "140307", this gives "RP0105T1.403": four date
  // digits, then the time split around a point.
  if (pattern.rfind("*+", 0) == 0 || pattern.rfind("+*", 0) == 0)
    return kindCode + piece(date, 1, 4) + "T" + piece(time, 1, 1) + "." + piece(time, 2, 1) + piece(time, 3, 2);
  // "*" takes the date and "+" takes the time, six digits each. A second character other than '.'
  // adds up to three characters as an extension, so "*LOG" gives kind + date + ".LOG" while
  // "*.TXT" adds nothing.
  std::string name = kindCode + (pattern.rfind("*", 0) == 0 ? piece(date, 1, 6) : piece(time, 1, 6));
  if (pattern.size() > 1 && pattern[1] != '.') name += "." + pattern.substr(1, 3);
  return name;
}

// ---- Checks of a typed name ---------------------------------------------------------------------------------

bool IsPrintFileNameOK(std::string& name, FileFormat format) {
  namespace ui = platform::ui;
  // Trims in place, so the caller keeps the trimmed and possibly PDF-extended name.
  name = store::Trim(name);
  if (name.empty()) {
    ui::showError("The print-to-file name must not be blank.\r");
    return false;
  }
  if (name.find(' ') != std::string::npos) {
    ui::showError("There must be no blanks in the print-file name.\r");
    return false;
  }
  if (!std::all_of(name.begin(), name.end(), isPlainAscii)) {
    ui::showError("The print-to-file name,  " + name + ",  is not valid.\r" + kPlainLettersText);
    return false;
  }
  // This holds for every format but PDF, star-plus names included: ".PDF" anywhere in the name, in
  // any case, is refused.
  if (format != FileFormat::Pdf && upper(name).find(".PDF") != std::string::npos) {
    ui::showError("You may not use the file extension PDF when writing a report to a data or text file.");
    return false;
  }
  // Star-plus names skip the whole-name character check; only their suffix is checked below.
  if (!IsStarPlusPattern(name)) {
    if (std::any_of(name.begin(), name.end(), isInvalidChar)) {
      ui::showError("The print-to-file name,  " + name + ",  is not valid.\r" + kCharacterList);
      return false;
    }
    if (format != FileFormat::Pdf) return true;
    // The last point decides the extension, so "A.B.TXT" would be offered as "A.B.PDF".
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
      name += ".PDF";
      return true;
    }
    // ".PDF" anywhere in the name, not only at its end, is accepted as it stands.
    if (upper(name).find(".PDF") != std::string::npos) return true;
    // The extension is what follows the last point.
    const std::string changed = name.substr(0, dot + 1) + "PDF";
    if (ui::askYesNo("You are creating a report in PDF format.\r\rChange " + name + " to " + changed + "?")) {
      name = changed;
      return true;
    }
    ui::showError(
        "The print-to-file name must have a '.PDF' suffix.  Change the filename accordingly or select a different "
        "print to file format.");
    return false;
  }
  // A lone '*' or '+', or a name starting with both, gets no suffix check, since StarPlus uses no
  // suffix for these.
  if (name.size() == 1 || name.rfind("*+", 0) == 0 || name.rfind("+*", 0) == 0) return true;
  const std::string suffix = name.substr(1);
  if (std::any_of(suffix.begin(), suffix.end(), isInvalidChar)) {
    ui::showError("The print-to-file name suffix,  " + suffix + ",  is not valid.\r" + kCharacterList);
    return false;
  }
  return true;
}

std::optional<std::string> TypedCharRefusal(char32_t typed) {
  // Anything past '~', including every non-ASCII character, is refused with the plain-letters
  // text.
  if (typed > U'~') return kPlainLettersText;
  const char c = static_cast<char>(typed);
  // '*' and '+' always pass here; their placement is judged by StarPlusPlacementRefusal.
  if (c == '*' || c == '+' || !isInvalidChar(c)) return std::nullopt;
  return std::string("Do not use characters  / \\ : ? ") + '"' + " < > | , = [ ] in the print file name";
}

std::optional<std::string> EditFileNameRefusal(const std::string& name) {
  // Holds names to eight characters, a point and three extension characters, judged at the first
  // point.
  const std::size_t dot = name.find('.');
  const std::string nameTooLong = std::string("File name is too long!\r\r") + kPrintFileNameRule;
  // For example, "REPORT123.TX" has only 12 characters, but its point at index 9 makes the next
  // test refuse its nine-character base.
  if (name.size() >= 13) return nameTooLong;
  if (dot != std::string::npos && dot + 1 > 9) return nameTooLong;
  // More than three characters after the first point are refused: for "A.TEXT", length 6 minus
  // point index 1 gives 5, which is over 4.
  if (dot != std::string::npos && name.size() - dot > 4)
    return std::string("File extension is too long!\r\r") + kPrintFileNameRule;
  if (dot == std::string::npos && name.size() > 8) return nameTooLong;
  if (name.find(' ') != std::string::npos) return "There must be no blanks in the print-file name.";
  return std::nullopt;
}

std::optional<std::string> StarPlusPlacementRefusal(const std::string& name) {
  // A second '*' needs a leading '+', and a second '+' needs a leading '*'. So "+*" and "*+" pass,
  // while "**" and "A+" are refused.
  if (name.size() >= 2 && ((name[1] == '*' && name[0] != '+') || (name[1] == '+' && name[0] != '*')))
    return "To use the *+ feature, the first character of the file name must be a * or a +.";
  // The search starts at index 2, so only the first two places may hold these signs.
  if (name.find_first_of("*+", 2) != std::string::npos)
    return "Use * and/or + only in first two positions of file name.";
  return std::nullopt;
}

std::string MatchExtensionToFormat(const std::string& name, FileFormat format) {
  if (name.empty()) return name;
  const std::size_t dot = name.rfind('.');
  // For PDF, whatever follows the last point is replaced, or ".PDF" is added when there is no
  // point; an empty name stays empty.
  if (format == FileFormat::Pdf) return (dot == std::string::npos ? name : name.substr(0, dot)) + ".PDF";
  // For Text, a PDF extension becomes ".TXT". Other extensions, and other formats, are left alone.
  if (format == FileFormat::Text && dot != std::string::npos && upper(name.substr(dot)) == ".PDF")
    return name.substr(0, dot) + ".TXT";
  return name;
}

}  // namespace vexo::printing
