// Small text edits of the designer's captions and labels: first-occurrence
// replacements with or without regard to case, case folding from a position,
// and the padding and trimming of the fixed-width rows. Texts are
// Windows-1252 bytes; case is folded for the ASCII letters only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexo::designer {

// Position of the first occurrence of `what` in `text` (ASCII letters
// compared without regard to case), or npos.
std::size_t FindNoCase(std::string_view text, std::string_view what);
bool ContainsNoCase(std::string_view text, std::string_view what);

// Replaces the first occurrence of `what`; true when there was one.
bool ReplaceFirstNoCase(std::string& text, std::string_view what, std::string_view with);
bool ReplaceFirst(std::string& text, std::string_view what, std::string_view with);
// Replaces every occurrence, compared with regard to case.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with);

// Lower-cases every ASCII letter from `position` (0-based) on.
void LowerFrom(std::string& text, std::size_t position);

// The text padded with blanks to `width`, or cut to it.
std::string PadTo(std::string_view text, std::size_t width);

// A range value read as a number (blanks around it allowed); nothing when
// it is blank or not wholly a number.
std::optional<double> RangeNumber(const std::string& text);

}  // namespace vexo::designer
