/*
 * Byte-wise text helpers: FindNoCase folds only 'A'-'Z' through lower() and underlies
 * ContainsNoCase and ReplaceFirstNoCase, while ReplaceFirst and ReplaceAll compare exactly through
 * std::string::find. An empty search text is found at 0 by FindNoCase, but every replace treats it
 * as no match and changes nothing.
 */
#include "vexos/designer/text_edits.h"

#include <cstdlib>

namespace vexo::designer {
namespace {

// Bytes outside 'A'-'Z', including the accented letters of Windows-1252, pass through unchanged,
// so they only match themselves.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::size_t FindNoCase(std::string_view text, std::string_view what) {
  if (what.empty()) return 0;
  if (what.size() > text.size()) return std::string_view::npos;
  // Tries each start at which `what` still fits; a 6-byte text and a 4-byte `what` try starts 0, 1
  // and 2.
  for (std::size_t i = 0; i + what.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < what.size() && lower(text[i + k]) == lower(what[k])) ++k;
    if (k == what.size()) return i;
  }
  return std::string_view::npos;
}

bool ContainsNoCase(std::string_view text, std::string_view what) {
  return FindNoCase(text, what) != std::string_view::npos;
}

bool ReplaceFirstNoCase(std::string& text, std::string_view what, std::string_view with) {
  const std::size_t at = FindNoCase(text, what);
  if (at == std::string::npos || what.empty()) return false;
  text.replace(at, what.size(), with);
  return true;
}

bool ReplaceFirst(std::string& text, std::string_view what, std::string_view with) {
  const std::size_t at = text.find(what);
  if (at == std::string::npos || what.empty()) return false;
  text.replace(at, what.size(), with);
  return true;
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  if (what.empty()) return;
  // The search resumes after the inserted text, so a replacement that contains `what` (replacing
  // "a" with "aa") is not replaced again and the loop ends.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

void LowerFrom(std::string& text, std::size_t position) {
  for (std::size_t i = position; i < text.size(); ++i) text[i] = lower(text[i]);
}

std::string PadTo(std::string_view text, std::size_t width) {
  std::string result(text.substr(0, width));
  result.resize(width, ' ');
  return result;
}

// Only blanks are trimmed. "  12.5 " reads 12.5, but "12a" gives nothing because strtod stops
// before the end of the trimmed text.
std::optional<double> RangeNumber(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const std::string t = text.substr(first, text.find_last_not_of(' ') - first + 1);
  char* end = nullptr;
  const double value = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size()) return std::nullopt;
  return value;
}

}  // namespace vexo::designer
