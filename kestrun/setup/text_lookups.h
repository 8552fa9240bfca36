// Texts the report columns print in place of stored values that need no
// file: person names in two orders, times in twelve-hour form, and texts with
// the product's narrative shortcodes written out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/format_settings.h"

namespace kestrun::setup {

// A 35-character name: first name in characters 1-15, last name in 16-35.
// A shorter text counts as padded with blanks.

// First name (trimmed), a blank and the last name as it stands; the whole
// name trimmed when the first name is blank.
std::string NameFirstLast(std::string_view name);
// Last name (trimmed), ", " and the first name as it stands; the whole name
// trimmed when the last name is blank.
std::string NameLastFirst(std::string_view name);

// The display form of a four-character file time ("1330"): hour without a
// leading zero (13 and above less 12, with the PM string; 12 with the PM
// string; lower with the AM string), the time separator, the minutes and
// the AM/PM string, right-aligned in 8. A blank time gives "". A time that
// cannot be read shows the error "Unable to translate time value." and
// gives "".
std::string FormatTimeValue(std::string_view time, const vexo::common::FormatSettings& settings);

// The narrative code list: sorted entries of a three-character code followed
// by its 120-character text.
using NarrativeCodeList = std::vector<std::string>;

// The text with each "+" and three-character code that the list holds
// replaced by the code's text (capitalised at the start of a sentence, with
// blanks put around it as running text needs). With `omitDoubleSlashText`
// the text from a "//" to a later "//" becomes one blank.
std::string ExpandNarrativeCodes(std::string_view text, const NarrativeCodeList& codes,
                                 bool omitDoubleSlashText);

}  // namespace kestrun::setup
