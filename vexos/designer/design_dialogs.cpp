/*
 * Holds the decisions behind the designer's small dialogs, with no window code: range-pair
 * validation, the address-order choices, calculated-field names, the header-comment cancel prompt,
 * and the View All grid's hint, start column, widths and cell colours. Each form is a plain struct
 * that the dialog fills, lets decide through calls such as shown, edited, confirm, ok or closing,
 * and then reads back through its confirmed flags. Only confirm and closing show messages, through
 * platform::ui. The View All helpers are free functions; FullViewColumnWidths measures header
 * lines through FullViewHeaderLines and a caller-supplied width function.
 */
#include "vexos/designer/design_dialogs.h"

#include <algorithm>

#include "platform/ui/ui.h"
#include "vexos/designer/design_types.h"
#include "vexos/store/range_text.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using store::Trim;
using store::TrimRight;

// An optional sign is skipped only when digits could follow it, so "+12" passes, while "-", "" and
// "1 2" fail; blanks around the text are trimmed first.
bool wholeNumber(const std::string& text) {
  const std::string t = Trim(text);
  std::size_t at = t.size() > 1 && (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (at >= t.size()) return false;
  return std::all_of(t.begin() + static_cast<long>(at), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ASCII-only upper-casing; bytes outside 'a'..'z' pass through unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// ---- Multiple ranges ---------------------------------------------------------------------------------

std::string MultipleRangeForm::Heading(const std::string& designation, const std::string& fieldName) {
  // Only a designation that trims to exactly "I" gives the inclusive heading; any other text,
  // blank included, gives the exclusive one.
  return (Trim(designation) == "I" ? "Inclusive ranges for " : "Exclusive ranges for ") + fieldName;
}

std::string MultipleRangeForm::edited(const std::string& text) const {
  // A negative maxLength is taken as zero, so the edit then accepts nothing; a text shorter than
  // the limit is kept whole.
  std::string result = text.substr(0, static_cast<std::size_t>(std::max(maxLength, 0)));
  if (upperCase) std::transform(result.begin(), result.end(), result.begin(), upper);
  return result;
}

void MultipleRangeForm::enterTo(int pair) {
  // Pair numbers outside 1..kPairs are ignored; a To edit that already has text is left as typed.
  if (pair < 1 || pair > kPairs) return;
  store::RangePair& p = pairs[static_cast<std::size_t>(pair - 1)];
  if (p.To.empty()) p.To = p.From;
}

std::optional<MultipleRangeForm::Refusal> MultipleRangeForm::confirm() {
  // Set before the checks so that a clean pass leaves it true; refuse clears it again.
  confirmed = true;
  static constexpr int kOrder[] = {1, 2, 3, 4, 7, 8, 5, 6};
  // Numeric codes kept as text compare right-aligned, as they are stored.
  const std::optional<std::size_t> alignWidth = store::RightAlignedRangeWidth(fieldCode, 0, false);
  const bool invoiceNumber = fieldCode == "F07" || fieldCode == "X07";
  // Every refusal warns, clears confirmed and names the pair and edit that should take the focus.
  auto refuse = [this](int pair, bool fromEdit, const std::string& message) {
    platform::ui::showWarning(message);
    confirmed = false;
    return Refusal{pair, fromEdit, message};
  };
  for (int pair : kOrder) {
    store::RangePair& p = pairs[static_cast<std::size_t>(pair - 1)];
    // A pair with both edits blank is skipped, but a pair with only one side filled is checked: a
    // blank To against a filled From is refused as out of order.
    if (Trim(p.From).empty() && Trim(p.To).empty()) continue;
    // The alignment rewrites the pair in place, so pairs checked before a refusal keep their
    // aligned text.
    if (alignWidth) {
      p.From = store::AlignRangeNumber(p.From, *alignWidth);
      p.To = store::AlignRangeNumber(p.To, *alignWidth);
    }
    if (invoiceNumber) {
      if (!wholeNumber(p.From)) return refuse(pair, true, "Invoice Number must be numeric!");
      if (!wholeNumber(p.To)) return refuse(pair, false, "Invoice Number must be numeric!");
    }
    const std::string from = TrimRight(p.From), to = TrimRight(p.To);
    // std::string ordering is byte-wise, so "9" > "10" unless both are first aligned to the same
    // width; an out-of-order pair puts the focus on its From edit.
    if (from > to)
      return refuse(pair, true, "'" + Trim(from) + "' and '" + Trim(to) + "' are out of order!");
  }
  return std::nullopt;
}

// ---- Sort addresses ---------------------------------------------------------------------------------------

const std::vector<std::string>& AddressSortChoices() {
  // The seven texts in display order, each with leading blanks that are part of the shown text;
  // the last entry is the cancel choice.
  static const std::vector<std::string> kChoices = {
      "       Client, Substitute, Additional", "       Client, Additional, Substitute",
      "       Substitute, Client, Additional", "       Substitute, Additional, Client",
      "       Additional, Client, Subsitute",  "       Additional, Substitute, Client",
      "       Cancel Address Sort"};
  return kChoices;
}

// ---- Name of a calculated field, header comment ---------------------------------------------------------------

void CalcNameForm::ok() {
  // Only trailing blanks go; leading blanks stay part of the name.
  name = TrimRight(name);
  confirmed = true;
}

void HeaderCommentForm::shown() {
  // Both flags are reset on each showing, so a No answer in closing leaves printCancelled false.
  confirmed = false;
  printCancelled = false;
}

void HeaderCommentForm::closing() {
  // After OK the window closes without asking.
  if (confirmed) return;
  const auto answer = platform::ui::current().message(platform::ui::Kind::Information,
                                                      "Cancel the printing of this report?",
                                                      platform::ui::Buttons::YesNo);
  if (answer == platform::ui::Answer::Yes) printCancelled = true;
}

// ---- View All ----------------------------------------------------------------------------------------------------

std::string FullViewHint(int visibleColumns, int highestUsedColumn) {
  // The scroll hint appears only when at most 20 columns fit and some used column lies beyond
  // them; "\r" splits the hint into two lines.
  if (visibleColumns <= 20 && visibleColumns < highestUsedColumn)
    return "Use the left and right arrow keys to scroll the data.\rEnter or Escape exits";
  return "Enter or Escape exits";
}

int FullViewStartColumn(int visibleColumns, int highestUsedColumn) {
  // With 10 visible columns, a highest used column of 6 starts at 6 and one of 15 starts at 8.
  return highestUsedColumn < visibleColumns ? highestUsedColumn : 8;
}

std::vector<int> FullViewColumnWidths(const FullViewContent& content,
                                      const std::function<int(const std::string&)>& textWidth) {
  // One width per grid column from index 0; a column with no non-blank text stays 0.
  std::vector<int> widths(static_cast<std::size_t>(kColumnBoxes), 0);
  const auto widen = [&](std::size_t column, const std::string& text) {
    const std::string shown = Trim(text);
    // Texts are measured after trimming, plus a margin on each side: a text 40 pixels wide makes
    // the column at least 46.
    if (!shown.empty()) widths[column] = std::max(widths[column], textWidth(shown) + 2 * kFullViewTextMargin);
  };
  for (std::size_t c = 0; c < widths.size(); ++c) {
    if (c < content.headers.size())
      for (const std::string& line : FullViewHeaderLines(content.headers[c])) widen(c, line);
    for (std::size_t r = 0; r < content.cells.size(); ++r) {
      // Rows whose listed height is 0 or 1 do not widen their columns; rows beyond the end of
      // rowHeights always count.
      const bool hidden = r < content.rowHeights.size() && content.rowHeights[r] <= 1;
      if (!hidden && c < content.cells[r].size()) widen(c, content.cells[r][c]);
    }
  }
  return widths;
}

// Two text lines plus two pixels: a line height of 13 gives 28.
int FullViewHeaderHeight(int lineHeight) { return 2 * lineHeight + 2; }

ViewCellStyle FullViewCellStyle(int row, int gridColumn, const std::string& text, bool blockFirstRowBlank,
                                bool selectedOrFocused, int rowHeight) {
  ViewCellStyle style;
  // Rows come in blocks of six, and the row's place in its block picks its colours.
  const int position = row % 6;
  if (selectedOrFocused) {
    style.text = ViewColour::Black;
  } else if (position == 3) {
    const std::string trimmed = TrimRight(text);
    const bool dateHalf = trimmed.empty() || trimmed.back() == '-' || text.find("rough") != std::string::npos;
    style.text = dateHalf ? ViewColour::Blue : ViewColour::Black;
  } else {
    // Places 1 and 2 are black; places 0, 4 and 5 are blue.
    style.text = position == 1 || position == 2 ? ViewColour::Black : ViewColour::Blue;
  }
  // A blank first block row wins over row height; otherwise a height-1 row is blue, and taller
  // rows alternate lime on odd grid columns and yellow on even ones.
  if (blockFirstRowBlank) style.background = ViewColour::White;
  else if (rowHeight == 1) style.background = ViewColour::Blue;
  else style.background = gridColumn % 2 == 1 ? ViewColour::Lime : ViewColour::Yellow;
  style.underline = position == 0;
  return style;
}

std::array<std::string, 2> FullViewHeaderLines(const std::string& header) {
  const std::size_t open = header.find('(');
  if (open == std::string::npos) return {header, ""};
  // The second line starts one character before '(' (or at it when '(' leads), so "Amount (12)"
  // splits into "Amount " and " (12)"; substr stops at the end of shorter text.
  const std::size_t from = open == 0 ? 0 : open - 1;
  return {header.substr(0, open), header.substr(from, 7)};
}

}  // namespace vexo::designer
