/*
 * Builds the grid content of the full layout view from the column-box slots of the design
 * document. A first pass finds the highest used column and, for row layouts, the highest line;
 * these size the headers and the grid of six-row blocks per line. Each in-use, non-range-only
 * field writes its lowercased, abbreviated and wrapped caption into its block. Numeric fields also
 * get date texts from the matching column box. Row heights are computed last from the filled
 * cells.
 */
#include "vexos/designer/full_view.h"

#include <algorithm>

#include "vexos/designer/text_edits.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

// Each line block uses six rows. Captions take rows 1-3, or rows 1-2 when dates fill rows 3-4
// (transaction) and 5-6 (billing).
constexpr int kBlockRows = 6;

// The words of `text` laid out greedily into rows no wider than `width`;
// the last allowed row takes what is left.
std::vector<std::string> wrap(const std::string& text, int width, std::size_t maxRows,
                              const std::function<int(const std::string&)>& textWidth) {
  // Splits on single spaces, so runs of spaces give empty words that are dropped.
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find(' ', at);
    const std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!word.empty()) words.push_back(word);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  std::vector<std::string> rows;
  std::string line;
  for (const std::string& word : words) {
    const std::string longer = line + " " + word;
    // Rows start with a space because each one is built as " " + word. A word joins the current
    // row when the row is empty, when it fits, or when the next row would reach maxRows. Example:
    // with maxRows 2, once one row is pushed, every later word goes onto the second.
    if (line.empty() || textWidth(longer) <= width || rows.size() + 1 >= maxRows) {
      line = longer;
    } else {
      rows.push_back(line);
      line = " " + word;
    }
  }
  if (!line.empty()) rows.push_back(line);
  return rows;
}

}  // namespace

std::string AbbreviateViewCaption(std::string caption) {
  static const std::pair<const char*, const char*> kAbbreviations[] = {
      {"attorney", "atty"}, {"description", "desc"}, {"coordinat- ing", "coord."}, {"coordinating", "coord. "},
      {"Identifier", "ID"}, {"direct", "dir"}, {"indir", "ind"}, {"finance", "fin"}, {"charge", "chg"},
      {"adjustment", "adj"}, {"payment", "pmt"}, {"billing", "bill"}, {"caption", "capt"}, {"department", "dept"},
      {"statement", "stmnt"}, {"status", "stat"}, {"retainer", "ret"}, {"actual", "act"}, {"billable", "bill"},
      {"down", "dn"}, {"realization", "real"}, {"budget", "bdg"}, {"coll- ection", "coll"}, {"unapplied", "unappl"},
      {"transaction", "trans"}, {"grouping", "group"}, {"employee", "empl"}, {"non-billable", "non-bill"},
      {"standard", "std"}, {"variance", "var"}, {"address", "addr"}};
  // Each pair replaces its first match in table order, so earlier entries change the text later
  // entries see. The " of " entry needs spaces on both sides, which the leading space added by the
  // caller supplies at the start.
  for (const auto& [from, to] : kAbbreviations) ReplaceFirst(caption, from, to);
  ReplaceAll(caption, "state/zip", "state/zip ");
  static const std::pair<const char*, const char*> kLater[] = {
      {"format", "fmt"}, {"total", "tot"}, {"alternate", "alt"}, {"opposing", "opp"}, {"receptor", "recp"},
      {" of ", " "}};
  for (const auto& [from, to] : kLater) ReplaceFirst(caption, from, to);
  return caption;
}

FullViewContent FillFullView(const DesignDocument& document, store::ReportFamily family, const std::string& caption,
                             int columnWidth, int rowHeight, const std::function<int(const std::string&)>& textWidth) {
  FullViewContent content;
  content.caption = caption;
  content.columnWidth = columnWidth;
  content.rowHeight = rowHeight;
  const store::ReportDefinition& d = document.definition;
  // Only slots 1..kColumnBoxes count. Width layouts keep a single line block, since highestLine
  // stays 1.
  int highestLine = 1;
  for (int n = 1; n <= kColumnBoxes; ++n) {
    const store::TFld& f = d.ReportFields[n];
    if (!f.inUse() || f.RangeOnly) continue;
    content.highestUsedColumn = std::max(content.highestUsedColumn, f.Column);
    if (store::FamilyHasRowLayout(family)) highestLine = std::max(highestLine, f.Line);
  }
  for (int n = 1; n <= kColumnBoxes; ++n) {
    std::string header = "      " + std::to_string(n);
    // Widths are shown only up to the highest used column; further headers carry just the number.
    if (n <= content.highestUsedColumn) header += "  (" + std::to_string(document.columnWidths[n]) + ")";
    content.headers.push_back(header);
  }
  const int rows = highestLine * kBlockRows;
  content.cells.assign(static_cast<std::size_t>(rows), std::vector<std::string>(kColumnBoxes));
  for (int n = 1; n <= kColumnBoxes; ++n) {
    const store::TFld& f = d.ReportFields[n];
    // Fields with columns outside the grid are skipped, and lines are clamped into it. A later
    // slot at the same column and line writes over the cells it reaches.
    if (!f.inUse() || f.RangeOnly || f.Column < 1 || f.Column > kColumnBoxes) continue;
    const int line = store::FamilyHasRowLayout(family) ? std::clamp(f.Line, 1, highestLine) : 1;
    const auto cell = [&](int blockRow) -> std::string& {
      return content.cells[static_cast<std::size_t>((line - 1) * kBlockRows + blockRow - 1)]
                          [static_cast<std::size_t>(f.Column - 1)];
    };
    std::string text = f.Caption;
    LowerFrom(text, 0);
    text = AbbreviateViewCaption(" " + text);
    // Dates appear for kind N fields whose range type does not begin with "E".
    const bool datesShown = store::Trim(f.Kind) == "N" && store::Trim(f.RangeType).rfind('E', 0) != 0;
    // Leaves 3 units of margin inside the column width.
    const auto captionRows = wrap(text, columnWidth - 3, datesShown ? 2 : 3, textWidth);
    for (std::size_t r = 0; r < captionRows.size(); ++r) cell(static_cast<int>(r) + 1) = captionRows[r];
    if (datesShown) {
      const ColumnBox& box = document.boxes[n];
      // Drops leading spaces, then takes the TextAt pieces at 1 and 10, each 9 long, as the from
      // and to texts.
      auto split = [](const std::string& row) {
        const std::size_t first = row.find_first_not_of(' ');
        const std::string text = first == std::string::npos ? "" : row.substr(first);
        return std::pair<std::string, std::string>{store::TextAt(text, 1, 9), store::TextAt(text, 10, 9)};
      };
      const auto transaction = split(box.rows[2]);
      cell(3) = store::TrimRight(transaction.first);
      cell(4) = store::TrimRight(transaction.second);
      if (family == store::ReportFamily::RevenueAllocation) {
        const auto billing = split(box.rows[3]);
        cell(5) = store::TrimRight(billing.first);
        cell(6) = store::TrimRight(billing.second);
      }
    }
    if (store::IsBlank(cell(kBlockRows))) cell(kBlockRows) = std::string(23, ' ');
  }
  for (int r = 1; r <= rows; ++r) {
    const int position = (r - 1) % kBlockRows + 1;
    int height = rowHeight;
    // Every sixth row from row 12 on has height 1. Example: row 12 is height 1, while row 6 keeps
    // rowHeight.
    if (r % kBlockRows == 0 && r >= 12) height = 1;
    // Rows 3-5 of a block collapse to height 0 when every column there is blank.
    if (position >= 3 && position <= 5) {
      const auto& cells = content.cells[static_cast<std::size_t>(r - 1)];
      if (std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return store::IsBlank(c); })) height = 0;
    }
    content.rowHeights.push_back(height);
  }
  return content;
}

}  // namespace vexo::designer
