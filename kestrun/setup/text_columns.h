// Checked access to fixed-column texts (run lines, Communication file lines,
// definition records): columns counted from 1, never read past the end, and
// the small text helpers the set-up reads them with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrun::setup {

// Columns first..last (from 1, inclusive) of `text`: the part that exists,
// so a short text gives a shorter (or empty) result.
std::string ColumnsOf(std::string_view text, int first, int last);
// `count` characters from column `first` (Delphi's Copy), the part that exists.
std::string CopyOf(std::string_view text, int first, int count);
// Column n (from 1), or a blank when the text is shorter.
char CharAt(std::string_view text, int n);

std::string Trimmed(std::string_view text);  // blanks and control characters
std::string TrimmedRight(std::string_view text);
std::string TrimmedLeft(std::string_view text);
std::string UpperAscii(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);

// A whole decimal number (optional sign, blanks around it allowed), or
// nothing when the text is not one or does not fit.
std::optional<int> ToInteger(std::string_view text);
std::optional<std::int64_t> ToInteger64(std::string_view text);

// `text` left-aligned in exactly `width` characters (padded with blanks or cut).
std::string FitLeft(std::string_view text, int width);

}  // namespace kestrun::setup
