#include "common/file_date.h"

#include <array>
#include <optional>
#include <string_view>

#include "platform/ui/ui.h"

namespace vexo::common {
namespace {

const std::string kWillUse = "Date 01/01/1981 will be used. ";
const std::string kContact = "\r\rPlease call WFD, Inc. for assistance.";

void tell(bool quiet, const std::string& text) {
  if (!quiet) platform::ui::showPlain(text);
}

// Blanks (and control characters) trimmed from both ends, as the product's
// texts are trimmed.
std::string trimmed(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

bool allDigits(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

int twoDigitNumber(const std::string& text, std::size_t at) {
  return (text.at(at) - '0') * 10 + (text.at(at + 1) - '0');
}

std::string twoDigits(int n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// The checks both display conversions share: the trimmed file date when it
// is six digits and the date order is known, or nothing after the message
// (when not quiet). Month and day are not checked: a display shows the
// digits the record holds, never a date it does not.
std::optional<std::string> checkedForDisplay(const std::string& fileDate, bool quiet,
                                             const FormatSettings& settings) {
  const std::string text = trimmed(fileDate);
  if (text.size() != 6) {
    tell(quiet, "Invalid QC file date length - Must be 6 integers. (" + fileDate +
                    ")  Can't convert to QC display date. " + kWillUse + kContact);
    return std::nullopt;
  }
  if (!allDigits(text)) {
    tell(quiet, "Invalid QC file date - must be 6 integers. (" + fileDate +
                    ")  Can't convert to QC display date. " + kWillUse + kContact);
    return std::nullopt;
  }
  if (!DateOrderOf(settings)) {
    tell(quiet,
         "Invalid ShortDateFormat. Can't convert QC file date to QC display date. "
         "ShortDateFormat = " + settings.shortDateFormat + ". " + "QC file date = " + fileDate + ".  " +
             kWillUse + kContact);
    return std::nullopt;
  }
  return text;
}

// The display text of six checked digits: day, month and year in the
// display order, joined by the separator.
void displayOf(std::string_view digits, char order, char separator, bool fourDigitYear, std::string& out) {
  const int year = FileDateYear((digits[0] - '0') * 10 + (digits[1] - '0'));
  std::array<char, 10> text{};
  std::size_t length = 0;
  auto put = [&](char a, char b) {
    text[length++] = a;
    text[length++] = b;
  };
  const std::string_view parts = order == 'D' ? "DMY" : (order == 'M' ? "MDY" : "YMD");
  for (const char which : parts) {
    if (length > 0) text[length++] = separator;
    if (which == 'D') {
      put(digits[4], digits[5]);
    } else if (which == 'M') {
      put(digits[2], digits[3]);
    } else {
      if (fourDigitYear) put(static_cast<char>('0' + year / 1000 % 10), static_cast<char>('0' + year / 100 % 10));
      put(static_cast<char>('0' + year / 10 % 10), static_cast<char>('0' + year % 10));
    }
  }
  out.assign(text.data(), length);
}

// A file date of exactly six digits put in display form straight from its
// digits (every date cell of a report comes here); false for anything else,
// which takes the checks and their messages.
bool quickDisplay(const std::string& fileDate, const FormatSettings& settings, bool fourDigitYear,
                  std::string& out) {
  if (fileDate.size() != 6) return false;
  for (const char c : fileDate) {
    if (c < '0' || c > '9') return false;
  }
  const auto order = DateOrderOf(settings);
  if (!order) return false;
  displayOf(fileDate, *order, settings.dateSeparator, fourDigitYear, out);
  return true;
}

std::string display(const std::string& fileDate, bool quiet, const FormatSettings& settings,
                    bool fourDigitYear) {
  const auto text = checkedForDisplay(fileDate, quiet, settings);
  if (!text) return kFallbackDisplayDate;
  std::string out;
  displayOf(*text, *DateOrderOf(settings), settings.dateSeparator, fourDigitYear, out);
  return out;
}

}  // namespace

int FileDateYear(int yy) { return kFirstFileDateYear + yy; }

std::string DateToFileDate(bool quiet, const Date& date, const FormatSettings& settings) {
  // A date outside 1980-2079 would give a year part of the wrong width and
  // so a text that is no file date; it takes the fallback like a bad date.
  if (!date.isValid() || date.year < kFirstFileDateYear || date.year > kLastFileDateYear) {
    tell(quiet, "Invalid date (" + DateToStr(date, settings) +
                    ") cannot convert to QC file format. " + kWillUse + kContact);
    return kFallbackFileDate;
  }
  return twoDigits(date.year - kFirstFileDateYear) + twoDigits(date.month) + twoDigits(date.day);
}

Date FileDateToDate(const std::string& fileDate, bool quiet, const FormatSettings& settings) {
  const std::string text = trimmed(fileDate);
  if (text.size() != 6) {
    tell(quiet, "Invalid date length - Must be 6 integers. (" + fileDate + ") " + kWillUse +
                    kContact);
    return kFallbackDate;
  }
  if (!allDigits(text)) {
    tell(quiet, "Invalid date - must be 6 integers. (" + fileDate + ") " + kWillUse + kContact);
    return kFallbackDate;
  }
  if (!DateOrderOf(settings)) {
    tell(quiet, "Invalid global date format " + settings.shortDateFormat + kWillUse + kContact);
    return kFallbackDate;
  }
  const Date date{FileDateYear(twoDigitNumber(text, 0)), twoDigitNumber(text, 2),
                  twoDigitNumber(text, 4)};
  if (!date.isValid()) {
    tell(quiet, "Invalid QC file date  " + fileDate + kWillUse + kContact);
    return kFallbackDate;
  }
  return date;
}

std::string FileDateToDisplay(const std::string& fileDate, bool quiet,
                              const FormatSettings& settings) {
  std::string out;
  if (quickDisplay(fileDate, settings, false, out)) return out;
  return display(fileDate, quiet, settings, false);
}

void FileDateToDisplayInto(std::string& out, const std::string& fileDate, bool quiet,
                           const FormatSettings& settings) {
  if (!quickDisplay(fileDate, settings, false, out)) out = display(fileDate, quiet, settings, false);
}

std::string FileDateToDisplay4(const std::string& fileDate, bool quiet,
                               const FormatSettings& settings) {
  std::string out;
  if (quickDisplay(fileDate, settings, true, out)) return out;
  return display(fileDate, quiet, settings, true);
}

}  // namespace vexo::common
