/*
 * Turns stored texts into printed ones without reading any file. Names held in 35 characters are
 * split at column 15 and rejoined in either order. Four-digit times become twelve-hour text
 * right-aligned in 8. Narrative shortcodes marked by "+" are replaced with their text from the
 * code list, and "//" spans can be dropped. The code search is a binary search, so the list must
 * be sorted, as BuildNarrativeCodeList leaves it.
 */
#include "kestrun/setup/text_lookups.h"

#include <algorithm>
#include <cctype>

#include "common/delphi_format.h"
#include "platform/ui/ui.h"

namespace kestrun::setup {

namespace {

// The name is split after 15 characters of its 35. Narrative list entries are a 3-character code
// followed by up to 120 characters of text.
constexpr std::size_t kFirstNameWidth = 15;
constexpr std::size_t kNameWidth = 35;
constexpr std::size_t kNarrativeCodeWidth = 3;
constexpr std::size_t kNarrativeTextWidth = 120;

std::string Trim(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  std::size_t last = text.size();
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return std::string(text.substr(first, last - first));
}

std::string TrimRight(std::string_view text) {
  std::size_t last = text.size();
  while (last > 0 && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return std::string(text.substr(0, last));
}

bool Blank(std::string_view text) { return Trim(text).empty(); }

// Cuts to 35 and pads with blanks to 35, so the split at 15 always has both halves.
std::string PaddedName(std::string_view name) {
  return vexo::common::padRight(name.substr(0, std::min(name.size(), kNameWidth)), kNameWidth);
}

bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

char Upper(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Windows-1252 letters: ASCII, and the accented range below 0xFF.
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
  return c;
}

// The text of the list entry that begins with `code`, right-trimmed; nothing
// when there is none.
const std::string* FindNarrative(const NarrativeCodeList& codes, const std::string& code) {
  // Entries begin with their padded code, so the first entry not below the code is the match when
  // it starts with that code. For example, "AB " finds the entry that starts "AB ".
  auto it = std::lower_bound(codes.begin(), codes.end(), code);
  if (it != codes.end() && it->compare(0, code.size(), code) == 0) return &*it;
  return nullptr;
}

}  // namespace

// For example, "JOHN" in 1-15 and "SMITH" in 16-35 give "JOHN SMITH" followed by the last name's
// trailing blanks, because the last name is not trimmed.
std::string NameFirstLast(std::string_view name) {
  const std::string full = PaddedName(name);
  const std::string_view first = std::string_view(full).substr(0, kFirstNameWidth);
  if (Blank(first)) return Trim(full);
  return Trim(first) + " " + full.substr(kFirstNameWidth);
}

// The same name gives "SMITH, JOHN" with the first name's 11 trailing blanks kept.
std::string NameLastFirst(std::string_view name) {
  const std::string full = PaddedName(name);
  const std::string_view last = std::string_view(full).substr(kFirstNameWidth);
  if (Blank(last)) return Trim(full);
  return Trim(last) + ", " + full.substr(0, kFirstNameWidth);
}

std::string FormatTimeValue(std::string_view time, const vexo::common::FormatSettings& settings) {
  if (Blank(time)) return {};
  // Only the first four characters are read: hour then minutes. Fewer characters or any non-digit
  // shows the error and gives "".
  const std::string_view hourText = time.substr(0, std::min<std::size_t>(2, time.size()));
  const std::string_view minuteText = time.size() > 2 ? time.substr(2, std::min<std::size_t>(2, time.size() - 2))
                                                      : std::string_view();
  if (hourText.size() != 2 || minuteText.size() != 2 || !IsDigits(hourText) || !IsDigits(minuteText)) {
    platform::ui::showError("Unable to translate time value.");
    return {};
  }
  int hour = (hourText[0] - '0') * 10 + (hourText[1] - '0');
  const int minutes = (minuteText[0] - '0') * 10 + (minuteText[1] - '0');
  if (hour > 23 || minutes > 59) {
    platform::ui::showError("Unable to translate time value.");
    return {};
  }
  std::string suffix = settings.timeAMString;
  // For example, "1330" gives hour 1 with the PM string and "1:30" plus that string, padded left
  // to 8; "1200" keeps 12 with PM; "0005" keeps hour 0 with AM.
  if (hour >= 12) {
    suffix = settings.timePMString;
    if (hour > 12) hour -= 12;
  }
  std::string text = std::to_string(hour) + settings.timeSeparator + std::string(minuteText) + suffix;
  return vexo::common::padLeft(text, 8);
}

std::string ExpandNarrativeCodes(std::string_view text, const NarrativeCodeList& codes,
                                 bool omitDoubleSlashText) {
  std::string result;
  result.reserve(text.size());
  bool sentenceEnded = true;  // the text's beginning counts as a sentence end
  const std::size_t length = text.size();
  auto special = [&](char ch) { return ch == '+' || (omitDoubleSlashText && ch == '/'); };
  std::size_t i = 0;
  while (i < length) {
    // Plain text up to the next "+" (or "/") is copied at once: its last
    // character that is not a blank says whether a sentence ended.
    if (!special(text[i])) {
      // With the option on, a '/' before the next '+' ends the run earlier. A run of only blanks
      // leaves the sentence state as it was.
      std::size_t end = std::min(text.find('+', i), length);
      if (omitDoubleSlashText) end = std::min(text.substr(0, end).find('/', i), end);
      const std::string_view run = text.substr(i, end - i);
      result.append(run);
      std::size_t last = run.size();
      while (last > 0 && run[last - 1] == ' ') --last;
      if (last > 0) sentenceEnded = run[last - 1] == '.' || run[last - 1] == '!' || run[last - 1] == '?';
      i = end;
      continue;
    }
    const char c = text[i];
    // A span is skipped only when at least six characters remain from here and a second "//"
    // follows. Otherwise the slash is copied as an ordinary character further down.
    if (omitDoubleSlashText && c == '/' && i + 1 < length && text[i + 1] == '/' && i + 5 < length) {
      const std::size_t second = text.find("//", i + 2);
      if (second != std::string_view::npos) {
        result += ' ';
        i = second + 2;
        continue;
      }
    }
    if (c == '+') {
      // The three characters after the "+", padded with blanks near the end of the text; for
      // example, a trailing "+AB" looks up "AB ".
      const std::string code =
          vexo::common::padRight(text.substr(i + 1, std::min(kNarrativeCodeWidth, length - i - 1)), kNarrativeCodeWidth);
      const std::string* entry = FindNarrative(codes, code);
      if (entry != nullptr) {
        std::string phrase = TrimRight(std::string_view(*entry).substr(
            std::min(entry->size(), kNarrativeCodeWidth), kNarrativeTextWidth));
        const bool atStart = i == 0;
        // A blank goes before the phrase except at the very start. In running text, a blank is
        // added only when neither the source character before the "+", nor the output so far, nor
        // the phrase supplies one.
        if (sentenceEnded || atStart) {
          if (!phrase.empty()) phrase[0] = Upper(phrase[0]);
          if (!atStart) result += ' ';
        } else if (text[i - 1] != ' ' && !result.empty() && result.back() != ' ' &&
                   (phrase.empty() || phrase[0] != ' ')) {
          result += ' ';
        }
        result += phrase;
        const std::size_t after = i + 1 + kNarrativeCodeWidth;
        const bool plusWasLast = i + 1 == length;
        const bool stopFollows =
            after < length && std::string_view(" ',;:.!?").find(text[after]) != std::string_view::npos;
        // A blank follows the phrase unless the next source character is a blank or one of the
        // punctuation marks listed.
        if (!plusWasLast && !stopFollows) result += ' ';
        sentenceEnded = false;
        i = std::min(after, length);
        continue;
      }
      // An unknown code leaves the "+" in place, and its three characters are then copied as
      // ordinary text.
      result += c;  // a "+" keeps a pending sentence end
      ++i;
      continue;
    }
    result += c;
    // Only a sentence-ending mark sets the state; blanks keep it, and any other character clears
    // it.
    if (c == '.' || c == '!' || c == '?') sentenceEnded = true;
    else if (c != ' ') sentenceEnded = false;
    ++i;
  }
  return result;
}

}  // namespace kestrun::setup
