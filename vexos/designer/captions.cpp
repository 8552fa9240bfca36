/*
 * Builds the column captions the designer shows for catalogue fields. ExpandFieldCaption runs the
 * private expand, which rewrites abbreviations and adds a " Client", " Case" or description prefix
 * chosen by the entry's index and family. FitCaptionToColumn then measures the result and either
 * keeps it on row 0 or breaks it word by word over the box's caption rows. SlotCaptionOfRows joins
 * two such rows back into one caption, and nothing is kept between calls.
 */
#include "vexos/designer/captions.h"

#include <exception>

#include "vexos/designer/text_edits.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using store::ReportFamily;

bool in(int index, int first, int last) { return index >= first && index <= last; }

// The docket calendar's code descriptions are the last captions with long forms.
constexpr int kLastExpandable = 292;

// Long forms of the financial words of the cases catalogue.
void expandFinancialWords(std::string& text, bool all) {
  // Each abbreviation has only its first match replaced, case-insensitively; the two cost words
  // are expanded both for the amounts (all true) and for the unbilled costs (all false).
  ReplaceFirstNoCase(text, "ir cost", "irect cost");
  ReplaceFirstNoCase(text, "nd cost", "ndirect cost");
  if (!all) return;
  ReplaceFirstNoCase(text, "in ch", "inance ch");
  ReplaceFirstNoCase(text, "chg", "charge");
  ReplaceFirstNoCase(text, "adj'ment", "adjustment");
  ReplaceFirstNoCase(text, "pmt", "payment");
}

// The billed word becomes "Unbilled" when it starts with 'U' and "Billed" otherwise, so "UNB" and
// "BILLED" both come out in mixed case.
void expandAllocationWords(std::string& text, const char* billedWord) {
  ReplaceFirstNoCase(text, billedWord, billedWord[0] == 'U' ? "Unbilled" : "Billed");
  ReplaceFirstNoCase(text, "hrs", "hours");
  ReplaceFirstNoCase(text, "dn", "down");
}

std::string expand(ReportFamily family, int index, std::string text) {
  const bool allocation = family == ReportFamily::RevenueAllocation;
  if (!allocation) {
    ReplaceFirstNoCase(text, "atty", "attorney");
    // The check keeps a caption that already says "description" from having its "desc" stretched a
    // second time.
    if (!ContainsNoCase(text, "description")) ReplaceFirstNoCase(text, "desc", "description");
    ReplaceFirstNoCase(text, "oordinating", "oordinat- ing");
    // Unlike the other replacements this one matches case, so only an upper-case "ID" is expanded.
    ReplaceFirst(text, "ID", "Identifier");
  }
  // Exactly one branch of this chain runs per index; in the revenue allocation family, 7, 12 and
  // 13 get no prefix.
  if (in(index, 3, 6) || in(index, 8, 11) || in(index, 18, 20) || index == 22 ||
      ((index == 7 || index == 12 || index == 13) && !allocation))
    text = " Client" + text;
  else if (index == 21)
    text = allocation ? " Client bill format code" : " Client alternate billing format code";
  else if (index == 26)
    text = allocation ? " Case bill format code" : " Case alternate billing format code";
  else if (in(index, 27, 66))
    text = (allocation ? " Description" : " Case description") + text;
  else if (index == 73 || index == 74 || index == 81 || index == 82 || in(index, 89, 94))
    text = " Case" + text;
  else if (index == 83)
    text = " Case Statement Message Code";
  else if (index == 84)
    text = " Case Statement Message Description";
  else if (index == 85 || index == 86) {
    ReplaceFirstNoCase(text, "bill", "billing");
    if (family == ReportFamily::Cases) text = " Case" + text;
  } else if (index == 87 || index == 88)
    ReplaceFirstNoCase(text, "bill", "billing");
  // From here on the ranges count the entries as they now stand: the
  // financial words of the cases amounts (113-149), the unbilled costs
  // (164-165), the unbilled and billed allocation amounts (254-269) and the
  // allocation payments, adjustments and transfers (271-272).
  else if (in(index, 113, 149))
    expandFinancialWords(text, true);
  else if (index == 164 || index == 165)
    expandFinancialWords(text, false);
  else if (index == 231)
    ReplaceFirstNoCase(text, "in chg", "inance charge");
  else if (in(index, 254, 261))
    expandAllocationWords(text, "UNB");
  else if (in(index, 262, 269))
    expandAllocationWords(text, "BILLED");
  else if (index == 271 && text.find("(%)") != std::string::npos)
    ReplaceFirstNoCase(text, "adjust", "adj'");
  else if (index == 272)
    ReplaceFirstNoCase(text, "ret", "retainer");
  // Runs for every index after the chain: "collection" becomes "coll- ection", giving the word a
  // break point for the caption rows.
  const std::size_t coll = FindNoCase(text, "collection");
  if (coll != std::string::npos) text.insert(coll + 4, "- ");
  return text;
}

}  // namespace

std::string ExpandFieldCaption(ReportFamily family, int index, const std::string& caption) {
  // Negative indexes, such as -1 for a calculated field, and those past 292 skip expansion
  // altogether.
  if (index < 0 || index > kLastExpandable) return caption;
  try {
    std::string text = expand(family, index, caption);
    // Only a caption that expand changed goes through LowerFrom from position 2; an exception
    // anywhere in the expansion gives the fixed error text instead.
    if (text != caption) LowerFrom(text, 2);
    return text;
  } catch (const std::exception&) {
    return "error building field name!";
  }
}

std::vector<std::string> FitCaptionToColumn(ReportFamily family, int index, const std::string& caption,
                                            const TextMeasure& measure, int textWidth) {
  const std::size_t rowCount = index >= 0 ? 3 : 2;
  std::vector<std::string> rows(rowCount, std::string(kBoxRowWidth, ' '));
  const std::string text = ExpandFieldCaption(family, index, caption);
  // Only a caption strictly narrower than textWidth stays whole; one exactly as wide is broken
  // into words.
  if (measure.width(text, TextStyle::Caption) < textWidth) {
    rows[0] = PadTo(text, kBoxRowWidth);
    return rows;
  }
  // At most 16 words; the last keeps the rest of the text.
  constexpr std::size_t kMaxWords = 16;
  std::vector<std::string> words;
  std::size_t at = text.find_first_not_of(' ');
  while (at != std::string::npos) {
    // At the 16th word the rest of the text, inner blanks included, is taken whole with only its
    // trailing blanks cut.
    if (words.size() == kMaxWords - 1) {
      words.push_back(store::TrimRight(text.substr(at)));
      break;
    }
    const std::size_t end = text.find(' ', at);
    words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? end : text.find_first_not_of(' ', end);
  }
  std::size_t row = 0;
  std::string line;
  for (const std::string& word : words) {
    const std::string joined = line + " " + word;
    // A word always joins an empty line or the last row, even when that overflows, so nothing is
    // dropped; every line starts with a blank because it is built as line + " " + word.
    if (row + 1 == rowCount || line.empty() || measure.width(joined, TextStyle::Caption) < textWidth) {
      line = joined;
      continue;
    }
    rows[row++] = PadTo(line, kBoxRowWidth);
    line = " " + word;
  }
  // The line being built is always written: with words A, B, C where only "A B" fits, row 0 is " A
  // B" and row 1 is " C".
  rows[row] = PadTo(line, kBoxRowWidth);
  return rows;
}

std::string SlotCaptionOfRows(const std::string& row0, const std::string& row1) {
  // Trim drops row 0's leading blank, while row 1's leading blank stays as the space between the
  // two parts.
  return store::Trim(row0) + store::TrimRight(row1);
}

}  // namespace vexo::designer
