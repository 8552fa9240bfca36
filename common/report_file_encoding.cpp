/*
 * Picks a report file's encoding: UTF-8 for the screen file, otherwise the encoding named by the
 * configured value, with an error naming that value when textEncodingNamed does not know the name.
 */
#include "common/report_file_encoding.h"

#include <stdexcept>

namespace vexo::common {

platform::text::TextEncoding ReportFileEncoding(bool screenFile, const std::string& configured) {
  if (screenFile) return platform::text::TextEncoding::Utf8;
  const auto encoding = platform::text::textEncodingNamed(configured);
  if (!encoding) {
    throw std::runtime_error("The report cannot be written in the encoding \"" + configured +
                             "\" that the setting " + kTextFileEncodingValue +
                             " names.  Use \"Windows-1252\" or \"UTF-8\".");
  }
  return *encoding;
}

}  // namespace vexo::common
