/*
 * Finds the first character a file name may not hold, and builds the message shown when a PDF
 * reader did not open a saved report.
 */
#include "common/constants.h"

#include <algorithm>

namespace vexo::common {

std::optional<char> FirstInvalidFileNameChar(std::string_view name) {
  // Scans left to right, so "a*b?" gives '*'. An empty name gives nothing.
  for (char c : name)
    if (std::find(InvalidFileNameChars.begin(), InvalidFileNameChars.end(), c) != InvalidFileNameChars.end())
      return c;
  return std::nullopt;
}

std::string PdfReaderFailureText(const std::string& location, const std::string& why, const std::string& file) {
  std::string text = "Could not launch Acrobat Reader at this time  \r\rExpected program location:  " + location;
  if (!why.empty()) text += "\r\r" + why;
  // The saved file's name is added only when why does not already mention it.
  if (why.find(file) == std::string::npos) {
    text += "\r\rThe report was saved in the file " + file + "; any PDF reader opens it.";
  }
  return text;
}

}  // namespace vexo::common
