// The encoding of a report's text file: the screen file is for the desktop's
// viewer, a text or data file for whatever program the office reads it with.
#pragma once

#include <string>

#include "platform/text/text_encoding.h"

namespace vexo::common {

// Host value naming the encoding of report text and data files ("UTF-8",
// "Windows-1252"); empty or missing: the product's Windows-1252.
inline constexpr char kTextFileEncodingValue[] = "VEXO_TextFileEncoding";

// A screen file is UTF-8, which the desktop's viewers read; a text or data
// file is written in the `configured` encoding (the Host value), since other
// programs may read it. Raises std::runtime_error naming the value when a
// text or data file is asked for in an encoding this program cannot write.
platform::text::TextEncoding ReportFileEncoding(bool screenFile, const std::string& configured);

}  // namespace vexo::common
