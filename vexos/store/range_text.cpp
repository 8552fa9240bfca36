/*
 * Packs and unpacks fields kept at fixed positions inside a report field's range-from and range-to
 * texts. These are search terms with an AND flag, a payment work letter, a per-cent tie after the
 * tied value, and widths for right-aligned numbers. Positions are counted from 1, and a position
 * past the end of the text reads as a blank.
 */
#include "vexos/store/range_text.h"

#include <stdexcept>

#include "common/delphi_format.h"
#include "vexos/store/record_text.h"
#include "vexos/store/report_definition.h"

namespace vexo::store {
namespace {

char charAt(std::string_view text, std::size_t position) {
  // Position 0, or any position past the end, gives ' ', so short texts read as blank.
  return position >= 1 && position <= text.size() ? text[position - 1] : ' ';
}

int tiePiece(std::string_view rangeTo, int position, int length, const char* what) {
  const std::string piece = TextAt(rangeTo, position, length);
  const auto value = NumberOfPiece(piece);
  // A tie piece that is not a number throws std::invalid_argument naming the piece and what it was
  // meant to be.
  if (!value) throw std::invalid_argument(std::string("The ") + what + " '" + piece + "' is not a number.");
  return *value;
}

}  // namespace

// ---- Search terms ---------------------------------------------------------------------------------

std::string SearchRangeFrom(std::string_view term1, bool both) {
  const std::string first = TrimRight(term1.substr(0, std::min(term1.size(), kSearchTermWidth)));
  // With two terms, the first is padded to kSearchTermWidth and followed by "+ ", which puts the
  // AND flag at position kSearchTermWidth + 1.
  if (both && !IsBlank(first)) return FitText(first, kSearchTermWidth) + "+ ";
  return FitText(first, kRangeTextWidth);
}

SearchTerms SearchTermsOf(std::string_view rangeFrom, std::string_view rangeTo) {
  SearchTerms terms;
  terms.term1 = Trim(TextAt(rangeFrom, 1, static_cast<int>(kSearchTermWidth)));
  terms.term2 = Trim(rangeTo);
  // An AND requires both the '+' flag and a non-empty second term.
  terms.both = charAt(rangeFrom, kSearchTermWidth + 1) == '+' && !terms.term2.empty();
  return terms;
}

bool SearchJoinedByAnd(std::string_view rangeFrom) {
  // A blank range-from counts as joined by AND.
  return IsBlank(rangeFrom) || charAt(rangeFrom, kSearchTermWidth + 1) == '+';
}

// ---- Payment date-range letter --------------------------------------------------------------------

std::string WithWorkLetter(std::string_view rangeTo, char letter) {
  // Only the one character after the letter is kept; anything beyond it is dropped.
  return FitText(rangeTo, kWorkLetterPosition - 1) + letter + charAt(rangeTo, kWorkLetterPosition + 1);
}

std::optional<char> WorkLetterOf(std::string_view rangeTo) {
  const char letter = charAt(rangeTo, kWorkLetterPosition);
  // A character outside the date-range letter pool means there is no work letter.
  if (!DateRangeLetterPool::isPoolLetter(letter)) return std::nullopt;
  return letter;
}

std::string WithoutWorkLetter(std::string_view rangeTo) {
  std::string text(rangeTo);
  if (text.size() >= kWorkLetterPosition) text[kWorkLetterPosition - 1] = ' ';
  return TrimRight(text);
}

// ---- Per-cent tie -----------------------------------------------------------------------------------

std::string WithPerCentTie(std::string_view rangeTo, const PerCentTie& tie) {
  // The designation comes after the tied value, followed by the column and then the line, each
  // padded on the left to two places.
  return FitText(rangeTo, kTiedValueWidth) + tie.designation + common::padLeft(std::to_string(tie.column), 2) +
         common::padLeft(std::to_string(tie.line), 2);
}

std::optional<PerCentTie> PerCentTieOf(std::string_view rangeTo, ReportFamily family) {
  const bool revenue = family == ReportFamily::RevenueAllocation;
  // In revenue allocation the line is one digit at position 20; other families use two digits at
  // 19 and 20. A blank tie area means there is no tie.
  if (IsBlank(TextAt(rangeTo, 16, revenue ? 3 : 5))) return std::nullopt;
  PerCentTie tie;
  tie.designation = charAt(rangeTo, 16);
  tie.column = tiePiece(rangeTo, 17, 2, "per-cent column");
  tie.line = revenue ? tiePiece(rangeTo, 20, 1, "per-cent line") : tiePiece(rangeTo, 19, 2, "per-cent line");
  return tie;
}

std::string TiedRangeValue(std::string_view rangeTo) {
  return TrimRight(rangeTo.substr(0, std::min(rangeTo.size(), kTiedValueWidth)));
}

// ---- Right-aligned numbers -----------------------------------------------------------------------------

std::optional<std::size_t> RightAlignedRangeWidth(std::string_view code, int displayWidth, bool caseManagerR) {
  const bool suffix = code == "B01";
  if (!suffix && code != "F07" && code != "X07" && !caseManagerR) return std::nullopt;
  // A positive display width wins; otherwise B01 gets 7 and the other codes get 8.
  if (displayWidth > 0) return static_cast<std::size_t>(displayWidth);
  return suffix ? 7 : 8;
}

std::string AlignRangeNumber(std::string_view text, std::size_t width) {
  return common::padLeft(Trim(text), width);
}

}  // namespace vexo::store
