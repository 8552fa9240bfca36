/*
 * Reads the first Sysop.qc record into SystemOptions, derives the run's FormatSettings from the
 * workstation's format and the DateFmt option, and checks the command line's working date.
 * Failures to open or read show a message but return whatever options were read, so the start-up
 * continues with empty values. Of these steps, only MakeWorkingDate can stop the start-up.
 */
#include "vexos/session/system_options.h"

#include <cctype>

#include "common/btr_file_layer.h"
#include "common/file_date.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "vexos/store/titan_table.h"

namespace vexo::session {
namespace {

constexpr char kSystemOptionsFile[] = "Sysop.qc";
constexpr char kSystemOptionsLayout[] = "SYSOP1";

char upper(char ch) { return static_cast<char>(std::toupper(static_cast<unsigned char>(ch))); }

bool isFileDate(const std::string& text) {
  if (text.size() != 6) return false;
  for (char ch : text)
    if (ch < '0' || ch > '9') return false;
  // Each pair of digits gives year, month and day, and the year pair goes through FileDateYear;
  // "250231" is rejected because 31 February is not a valid date.
  const common::Date date{common::FileDateYear((text[0] - '0') * 10 + (text[1] - '0')),
                          (text[2] - '0') * 10 + (text[3] - '0'), (text[4] - '0') * 10 + (text[5] - '0')};
  return date.isValid();
}

}  // namespace

SystemOptions ReadSystemOptions(const std::string& dataFolder, const std::string& programFolder) {
  SystemOptions options;
  std::unique_ptr<store::TitanTable> table;
  try {
    // Loading the layout is inside the try block, so a missing table definition also ends as
    // "Unable to open".
    table = std::make_unique<store::TitanTable>(store::LoadTableDefinition(programFolder, kSystemOptionsLayout));
    table->open(platform::paths::resolveCase(platform::paths::join(dataFolder, kSystemOptionsFile)));
  } catch (const std::exception&) {
    // The engine's reason, where it gave one, names the cause (a database
    // server that cannot be reached, a database or login it refuses).
    platform::ui::showError("Unable to open Sysop.qc" + common::BtrReasonLines());
    return options;
  }
  try {
    // An empty file throws here, so it ends in the same read message as a failed field read.
    if (!table->first()) throw std::runtime_error("no record");
    options.altIdCap = table->field("AltIDCap");
    options.maxChar = table->field("MaxChar");
    options.uniqueCaseSuffix = table->field("UniqueCaseSuffix") == "P";
    options.dateFmt = table->field("DateFmt");
    options.excludeZero = table->field("ExcludeZero");
    options.labelTab1 = table->field("LabelTab1");
    options.labelTab2 = table->field("LabelTab2");
    options.labelTab3 = table->field("LabelTab3");
  } catch (const std::exception&) {
    platform::ui::showError("Unable to read Sysop.qc" + common::BtrReasonLines());
  }
  // Close runs after a read failure as well, since that catch block does not return.
  table->close();
  return options;
}

common::FormatSettings FixFormats(SystemOptions& options, common::FormatSettings workstation) {
  common::FormatSettings format = std::move(workstation);
  format.decimalSeparator = '.';
  format.thousandSeparator = ',';
  format.timeAMString = "AM";
  format.timePMString = "PM";
  // Only the first character counts, in either case: "m" or "MDY" put the month first, and an
  // empty DateFmt puts the day first.
  options.monthFirst = !options.dateFmt.empty() && upper(options.dateFmt[0]) == 'M';
  const std::string separator(1, format.dateSeparator);
  const char first = format.shortDateFormat.empty() ? '\0' : upper(format.shortDateFormat[0]);
  // The order changes only when the workstation format starts with the opposite part: with '/' and
  // month first, "d/M/yyyy" becomes "MM/dd/yy"; a format starting with 'y' keeps its order.
  if (options.monthFirst && first == 'D')
    format.shortDateFormat = "MM" + separator + "dd" + separator + "yy";
  else if (!options.monthFirst && first == 'M')
    format.shortDateFormat = "dd" + separator + "MM" + separator + "yy";
  // Only the first "yyyy" is shortened, so "dd.MM.yyyy" becomes "dd.MM.yy".
  if (const auto at = format.shortDateFormat.find("yyyy"); at != std::string::npos)
    format.shortDateFormat.replace(at, 4, "yy");
  return format;
}

std::optional<WorkingDate> MakeWorkingDate(const std::string& fileDate, const common::FormatSettings& format) {
  WorkingDate date;
  date.fileDate = fileDate;
  date.display = common::FileDateToDisplay(fileDate, false, format);
  date.value = common::FileDateToDate(fileDate, false, format);
  // The display text and value are built first, but the date is returned only when the text is six
  // digits forming a valid date and the format has a date order.
  if (!isFileDate(fileDate) || !common::DateOrderOf(format)) return std::nullopt;
  return date;
}

}  // namespace vexo::session
