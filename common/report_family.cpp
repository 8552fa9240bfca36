/*
 * Maps each ReportFamily to its letter, run-line letter, report set stem and caption through one
 * table indexed by the enum's value. Reverse lookups by letter scan kAllFamilies in order and
 * return the first match.
 */
#include "common/report_family.h"

#include <iterator>
#include <stdexcept>

namespace vexo::common {
namespace {

struct FamilyNames {
  char letter;
  char runLineLetter;  // '\0': the family never reaches the processor
  const char* stem;
  const char* caption;
};

const FamilyNames& names(ReportFamily family) {
  // Rows must stay in the enum's declaration order, because the enum's numeric value is the row
  // index.
  static const FamilyNames kNames[] = {
      {'c', 'C', "vcsdat", "VEXO for Cases"},
      {'d', 'D', "vdcdat", "VEXO for Docket Calendar"},
      {'t', 'T', "vtrdat", "VEXO for Transactions"},
      {'r', 'W', "vradat", "VEXO for Revenue Allocation"},
      {'m', '\0', "vcmdat", "VEXO for Case Manager"},
  };
  const auto index = static_cast<std::size_t>(family);
  if (index >= std::size(kNames)) throw std::out_of_range("unknown report family");
  return kNames[index];
}

}  // namespace

char FamilyLetter(ReportFamily family) { return names(family).letter; }

std::optional<ReportFamily> FamilyFromLetter(char letter) {
  for (ReportFamily family : kAllFamilies)
    if (names(family).letter == letter) return family;
  return std::nullopt;
}

std::optional<char> RunLineLetter(ReportFamily family) {
  const char letter = names(family).runLineLetter;
  if (letter == '\0') return std::nullopt;
  return letter;
}

std::optional<ReportFamily> FamilyFromRunLineLetter(char letter) {
  // The case manager's row has '\0' as its run-line letter, so without this check a '\0' would map
  // back to CaseManager.
  if (letter == '\0') return std::nullopt;
  for (ReportFamily family : kAllFamilies)
    if (names(family).runLineLetter == letter) return family;
  return std::nullopt;
}

std::string FamilyStem(ReportFamily family) { return names(family).stem; }

std::string FamilyCaption(ReportFamily family) { return names(family).caption; }

}  // namespace vexo::common
