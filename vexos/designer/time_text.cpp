/*
 * Converts between four-digit file times and 12-hour display texts, using the separator and AM/PM
 * strings of the given FormatSettings. digitsValue accepts only a non-empty run of ASCII digits,
 * and both directions read the hours through it.
 */
#include "vexos/designer/time_text.h"

#include <cstdio>

#include "platform/ui/ui.h"
#include "vexos/designer/text_edits.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

std::optional<int> digitsValue(const std::string& text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string FileTimeToDisplay(const std::string& fileTime, const common::FormatSettings& settings) {
  if (store::IsBlank(fileTime)) return "";
  std::string hoursText = fileTime.substr(0, 2);
  // One leading zero is dropped, so "0905" reads as hour 9 and shows as " 9:05 AM".
  if (!hoursText.empty() && hoursText[0] == '0') hoursText.erase(0, 1);
  const auto hours = digitsValue(store::Trim(hoursText));
  if (!hours) {
    platform::ui::showError("Unable to translate time value.");
    return "";
  }
  const std::string minutes = fileTime.size() > 2 ? fileTime.substr(2, 2) : "";
  std::string text;
  if (*hours > 12) text = std::to_string(*hours - 12) + settings.timeSeparator + minutes + " " + settings.timePMString;
  else if (*hours == 12) text = "12" + std::string(1, settings.timeSeparator) + minutes + " " + settings.timePMString;
  else text = std::to_string(*hours) + settings.timeSeparator + minutes + " " + settings.timeAMString;
  // Right-aligns the text to 8 characters: "2:30 PM" gets one leading blank and "12:00 PM" none.
  return text.size() >= 8 ? text : std::string(8 - text.size(), ' ') + text;
}

std::optional<std::string> DisplayTimeToFile(const std::string& text, const common::FormatSettings& settings) {
  const std::string trimmed = store::Trim(text);
  if (trimmed.empty()) return std::string(4, ' ');
  const std::size_t separator = trimmed.find(settings.timeSeparator);
  std::string hoursText = trimmed.substr(0, separator);
  std::string rest = separator == std::string::npos ? "" : trimmed.substr(separator + 1);
  // The minutes run to the first non-digit; what follows may name AM or PM.
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  const std::string suffix = store::Trim(rest.substr(digits));
  auto hours = digitsValue(store::Trim(hoursText));
  // With no separator the whole text is the hour and the minutes are 0, so "9" gives "0900". A
  // separator with no digits after it, as in "9:", is refused.
  auto minutes = separator == std::string::npos ? std::optional<int>(0) : digitsValue(rest.substr(0, digits));
  if (!hours || !minutes || *minutes > 59) return std::nullopt;
  if (!suffix.empty()) {
    const bool pm = FindNoCase(suffix, settings.timePMString) == 0;
    const bool am = FindNoCase(suffix, settings.timeAMString) == 0;
    // A suffix must begin with the PM or AM text and needs an hour of at most 12, so "13:00 PM" is
    // refused.
    if ((!pm && !am) || *hours > 12) return std::nullopt;
    // PM adds 12 except at hour 12, and 12 AM becomes hour 0, so "12:15 AM" gives "0015".
    if (pm && *hours != 12) *hours += 12;
    if (am && *hours == 12) *hours = 0;
  }
  if (*hours > 23) return std::nullopt;
  char file[24];
  std::snprintf(file, sizeof file, "%02d%02d", *hours, *minutes);
  return std::string(file);
}

}  // namespace vexo::designer
