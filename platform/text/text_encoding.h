// The encodings a report text file can be written in: the product's own
// (Windows-1252, what the core's bytes already are) or UTF-8 (what a Linux
// desktop's editors and viewers read).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

enum class TextEncoding { Windows1252, Utf8 };

// The encoding a configured name stands for, letter case, blanks, "-"
// and "_" ignored: "Windows-1252", "cp1252", "UTF-8", "utf8" ... An empty
// name is the product's Windows-1252; an unknown one gives nothing.
std::optional<TextEncoding> textEncodingNamed(std::string_view name);
// The name messages and documentation use: "Windows-1252" or "UTF-8".
const char* textEncodingName(TextEncoding encoding);

// Core text (Windows-1252 bytes) as the file's bytes, and back. Both are
// lossless for every byte string (see cp1252.h).
std::string encodeCoreText(std::string_view cp1252, TextEncoding encoding);
std::string decodeToCoreText(std::string_view fileBytes, TextEncoding encoding);

}  // namespace platform::text
