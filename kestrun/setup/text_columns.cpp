// Checked column access and small text helpers of the set-up.
#include "kestrun/setup/text_columns.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace kestrun::setup {

namespace {

// Any byte up to the blank is trimmed, so blanks and control characters go. The unsigned test
// keeps bytes above 127.
bool isTrimmed(unsigned char c) { return c <= ' '; }

}  // namespace

// For example, with "ABCDE", columns 4-9 give "DE" and columns 0-2 give "AB". A start beyond the
// text, or last below first, gives "".
std::string ColumnsOf(std::string_view text, int first, int last) {
  if (first < 1) first = 1;
  if (last < first || first > static_cast<int>(text.size())) return {};
  std::size_t begin = static_cast<std::size_t>(first - 1);
  std::size_t end = std::min(text.size(), static_cast<std::size_t>(last));
  return std::string(text.substr(begin, end - begin));
}

// The last column is first plus count minus one. For example, CopyOf("ABCDE", 2, 3) gives "BCD",
// and a count of 0 or less gives "".
std::string CopyOf(std::string_view text, int first, int count) {
  if (count <= 0) return {};
  return ColumnsOf(text, first, first + count - 1);
}

char CharAt(std::string_view text, int n) {
  if (n < 1 || n > static_cast<int>(text.size())) return ' ';
  return text[static_cast<std::size_t>(n - 1)];
}

std::string Trimmed(std::string_view text) { return TrimmedLeft(TrimmedRight(text)); }

std::string TrimmedRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && isTrimmed(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(0, end));
}

std::string TrimmedLeft(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && isTrimmed(static_cast<unsigned char>(text[begin]))) ++begin;
  return std::string(text.substr(begin));
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// One leading '+' is removed here because from_chars rejects it. The rest must be consumed
// entirely, and an overflow makes from_chars fail, so the result is nothing.
std::optional<std::int64_t> ToInteger64(std::string_view text) {
  std::string t = Trimmed(text);
  std::string_view v = t;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  if (ec != std::errc() || ptr != v.data() + v.size()) return std::nullopt;
  return value;
}

std::optional<int> ToInteger(std::string_view text) {
  auto value = ToInteger64(text);
  // Values outside the 32-bit range give nothing; for example, "3000000000" is a valid int64 but
  // not an int.
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  return static_cast<int>(*value);
}

// For example, FitLeft("AB", 4) gives "AB  " and FitLeft("ABCDE", 3) gives "ABC".
std::string FitLeft(std::string_view text, int width) {
  if (width <= 0) return {};
  std::string out(text.substr(0, static_cast<std::size_t>(width)));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

}  // namespace kestrun::setup
