/*
 * Finds a named report in the shown list texts by comparing trimmed 14-character names, and words
 * the messages for a miss.
 */
#include "vexos/store/report_search.h"

#include <algorithm>

#include "vexos/store/record_text.h"

namespace vexo::store {
namespace {

// Only the first 14 characters are searched, the width of a name in the list texts.
std::string searchedName(const std::string& requestedName) { return Trim(requestedName.substr(0, 14)); }

std::string shownName(const std::string& requestedName) {
  std::string name = searchedName(requestedName);
  // FF bytes become blanks only in the message; the search keeps them.
  std::replace(name.begin(), name.end(), '\xFF', ' ');
  return name;
}

}  // namespace

std::optional<std::size_t> FindNamedReport(const std::vector<std::string>& listTexts, bool typeDigitInFront,
                                           const std::string& requestedName) {
  const std::string wanted = searchedName(requestedName);
  for (std::size_t i = 0; i < listTexts.size(); ++i) {
    // With a type digit in front the name starts one character later.
    std::string name = TextAt(listTexts[i], typeDigitInFront ? 2 : 1, 14);
    if (Trim(name) == wanted) return i;
    // A name that misses as stored is tried again with A0 bytes read as blanks; the first entry
    // matching either way wins.
    std::replace(name.begin(), name.end(), '\xA0', ' ');
    if (Trim(name) == wanted) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> FindAndHighLightReport(const ReportSet& set, const std::string& requestedName) {
  std::vector<std::string> texts;
  for (const ReportEntry& entry : set.Reports()) texts.push_back(set.ListText(entry));
  return FindNamedReport(texts, FamilyHasTypeDigit(set.family()), requestedName);
}

std::string StackReportNotFoundText(const std::string& requestedName) {
  return "Unable to find the stack report " + shownName(requestedName) + ".";
}

std::string MainMenuReportNotFoundText(const std::string& requestedName) {
  return "Unable to find the report " + shownName(requestedName) + ".";
}

}  // namespace vexo::store
