// The detail-line layout.
#include "kestrun/output/line_format.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace kestrun::output {
namespace {

std::string blanks(int count) { return std::string(static_cast<std::size_t>(std::max(count, 0)), ' '); }

// "%-W.Ws" (plus an optional trailing blank).
std::string leftConversion(int width, bool trailingBlank) {
  const std::string w = std::to_string(width);
  return "%-" + w + "." + w + "s" + (trailingBlank ? " " : "");
}

// The heading line that names a column: its first line with text, else the
// bottom line (where a column's heading ends).
void setColumnCaption(HeadingGridTable& grid, int column, const std::string& caption) {
  const int line = grid.firstTextLine(column);
  grid.at(column, line == 0 ? kHeadingLines : line) = caption;
}

// FormatTexts over `count` texts that `text(i)` gives.
template <typename Text>
std::string formatTexts(std::string_view format, std::size_t count, Text text) {
  std::string out;
  out.reserve(format.size() + 128);
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const std::size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) {
      out.append(format.substr(i));
      break;
    }
    out.append(format.substr(i, percent - i));
    i = percent;
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    const bool left = j < format.size() && format[j] == '-';
    if (left) ++j;
    int width = -1;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
      width = (width < 0 ? 0 : width * 10) + (format[j] - '0');
      ++j;
    }
    int precision = -1;
    if (j < format.size() && format[j] == '.') {
      ++j;
      precision = 0;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') precision = precision * 10 + (format[j++] - '0');
    }
    if (j >= format.size() || format[j] != 's') {
      throw std::runtime_error("Format \"" + std::string(format) + "\" invalid or incompatible with argument");
    }
    if (next >= count) {
      throw std::runtime_error("Format \"" + std::string(format) + "\" has more conversions than texts");
    }
    std::string_view value = text(next++);
    if (precision >= 0 && value.size() > static_cast<std::size_t>(precision)) {
      value = value.substr(0, static_cast<std::size_t>(precision));
    }
    const std::size_t pad =
        width > 0 && value.size() < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - value.size() : 0;
    if (!left) out.append(pad, ' ');
    out.append(value);
    if (left) out.append(pad, ' ');
    i = j;
  }
  return out;
}

// A line format taken apart once: the literal text before each conversion
// that can print something. A conversion that prints nothing ("%0.0s", a
// hidden column) only consumes its text.
struct ParsedFormat {
  struct Conversion {
    std::string Before;
    std::size_t Text = 0;  // the index of the text it takes
    bool Left = false;
    int Width = -1;
    int Precision = -1;
  };
  std::string Format;
  std::vector<Conversion> Conversions;
  std::string After;
  bool Valid = false;  // only text conversions, no more than the texts
  // When every conversion cuts its text to no more than its width (a
  // detail line's "%-W.Ws"), the line has one length and each text one
  // place: the blank line with its literals, and where each text starts.
  bool FixedWidth = false;
  std::string Blank;
  std::vector<std::size_t> Places;
};

// The blank line and the places of a format whose conversions all print
// exactly their width.
void layOutFixedWidth(ParsedFormat& parsed) {
  parsed.FixedWidth = false;
  std::string blank;
  std::vector<std::size_t> places;
  for (const ParsedFormat::Conversion& c : parsed.Conversions) {
    if (c.Width <= 0 || c.Precision < 0 || c.Precision > c.Width) return;
    blank += c.Before;
    places.push_back(blank.size());
    blank.append(static_cast<std::size_t>(c.Width), ' ');
  }
  blank += parsed.After;
  parsed.Blank = std::move(blank);
  parsed.Places = std::move(places);
  parsed.FixedWidth = true;
}

ParsedFormat parseFormat(std::string_view format, std::size_t count) {
  ParsedFormat parsed;
  parsed.Format = std::string(format);
  std::string literal;
  std::size_t texts = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      literal += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      literal += '%';
      ++i;
      continue;
    }
    ParsedFormat::Conversion c;
    std::size_t j = i + 1;
    c.Left = j < format.size() && format[j] == '-';
    if (c.Left) ++j;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
      c.Width = (c.Width < 0 ? 0 : c.Width * 10) + (format[j] - '0');
      ++j;
    }
    if (j < format.size() && format[j] == '.') {
      ++j;
      c.Precision = 0;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') c.Precision = c.Precision * 10 + (format[j++] - '0');
    }
    if (j >= format.size() || format[j] != 's' || texts == count) return parsed;
    c.Text = texts++;
    i = j;
    if (c.Precision == 0 && c.Width <= 0) continue;
    c.Before = std::move(literal);
    literal.clear();
    parsed.Conversions.push_back(std::move(c));
  }
  parsed.After = std::move(literal);
  parsed.Valid = true;
  layOutFixedWidth(parsed);
  return parsed;
}

// The run's line format taken apart: the detail and heading lines of a run
// all use it, so it is parsed again only when it changes.
const ParsedFormat& parsedFormat(std::string_view format) {
  thread_local ParsedFormat parsed;
  if (!parsed.Valid || parsed.Format != format) parsed = parseFormat(format, setup::kColumnCount);
  return parsed;
}

// FormatTexts over the texts of columns 1-26 (`text(i)` gives column i + 1's),
// into `out`. Only the conversions that print something ask for their text.
template <typename Text>
void formatColumns(std::string& out, std::string_view format, Text text) {
  const ParsedFormat& parsed = parsedFormat(format);
  if (!parsed.Valid) {
    // Raises the formatter's error.
    out = formatTexts(format, setup::kColumnCount, text);
    return;
  }
  if (parsed.FixedWidth) {
    // The line built in place: the blank line, each text written over its
    // place (cut to its precision; right-aligned unless "-").
    out.assign(parsed.Blank);
    for (std::size_t k = 0; k < parsed.Conversions.size(); ++k) {
      const ParsedFormat::Conversion& c = parsed.Conversions[k];
      std::string_view value = text(c.Text);
      const auto room = static_cast<std::size_t>(c.Precision);
      if (value.size() > room) value = value.substr(0, room);
      const std::size_t at = parsed.Places.at(k) + (c.Left ? 0 : static_cast<std::size_t>(c.Width) - value.size());
      if (at + value.size() > out.size()) throw std::logic_error("a text outside its place on the line");
      value.copy(out.data() + at, value.size());
    }
    return;
  }
  out.clear();
  out.reserve(format.size() + 128);
  for (const ParsedFormat::Conversion& c : parsed.Conversions) {
    out += c.Before;
    std::string_view value = text(c.Text);
    if (c.Precision >= 0 && value.size() > static_cast<std::size_t>(c.Precision)) {
      value = value.substr(0, static_cast<std::size_t>(c.Precision));
    }
    const std::size_t pad = c.Width > 0 && value.size() < static_cast<std::size_t>(c.Width)
                                ? static_cast<std::size_t>(c.Width) - value.size()
                                : 0;
    if (!c.Left) out.append(pad, ' ');
    out.append(value);
    if (c.Left) out.append(pad, ' ');
  }
  out += parsed.After;
}

}  // namespace

int GridLineWidth(const LineLayout& layout) {
  const std::string blankLine = FormatTexts(layout.LineFormat, std::vector<std::string>(setup::kColumnCount));
  return std::max({layout.LineWidth, static_cast<int>(blankLine.size()), static_cast<int>(layout.ColumnRuler.size())});
}

bool IsPaginateLetter(char letter) { return std::string_view("Pounear").find(letter) != std::string_view::npos; }

std::string FormatTexts(std::string_view format, const std::vector<std::string>& texts) {
  return formatTexts(format, texts.size(), [&](std::size_t i) -> std::string_view { return texts[i]; });
}

void FormatRowLineInto(std::string& out, std::string_view format, const RowTable& row, int line) {
  formatColumns(out, format, [&](std::size_t i) -> std::string_view { return row.at(static_cast<int>(i) + 1, line); });
}

std::string FormatHeadingLine(std::string_view format, const HeadingGridTable& grid, int line) {
  std::string out;
  formatColumns(out, format, [&](std::size_t i) -> std::string_view { return grid.at(static_cast<int>(i) + 1, line); });
  return out;
}

std::vector<std::string> LineCells(const RowTable& row, int line) {
  std::vector<std::string> cells;
  cells.reserve(setup::kColumnCount);
  for (int column = 1; column <= setup::kColumnCount; ++column) cells.push_back(row.at(column, line));
  return cells;
}

void BuildLineFormat(PrintContext& ctx) {
  setup::ReportSetup& s = ctx.Setup();
  LineLayout& layout = ctx.Layout;
  layout.LineFormat.clear();
  layout.ColumnRuler.clear();
  layout.LineWidth = 0;
  layout.RulerNumbered = false;

  // The paginating sort field's column, when the report has one.
  int paginateColumn = -1;
  for (const setup::SortSlot& slot : s.SortSlots) {
    if (slot.Caption.empty() || slot.Caption == "z" || slot.FieldIndex < 0) continue;
    if (IsPaginateLetter(slot.BreakLetter) && slot.FieldIndex < setup::kRunFieldCount) {
      paginateColumn = s.RunFields.at(static_cast<std::size_t>(slot.FieldIndex)).PrintColumn;
    }
  }

  int printed = 0;
  for (int column = 1; column <= setup::kColumnCount; ++column) {
    const auto at = static_cast<std::size_t>(column - 1);
    if (ctx.HiddenColumn(column)) {
      layout.LineFormat += "%0.0s";  // the cell is consumed and prints nothing
      continue;
    }
    ++printed;
    std::string number = std::to_string(printed);
    if (number.size() < 2) number = " " + number;
    number = number.substr(0, 2);
    int& width = s.ColumnWidths.at(at);
    const bool totalled = s.TotalledColumns.at(at) || s.TwoPartColumns.at(at) || s.ColumnXField.at(at) != 0;
    const int half = width / 2;
    if (width > 0 && column == s.CaseDescriptionColumn) {
      layout.LineFormat += leftConversion(width + 1, false);
      setColumnCaption(ctx.HeadingGrid, column, "Case Notes");
      layout.ColumnRuler += blanks(half) + number + blanks(half - 1);
      // The notes take their room on the line like any other column.
      layout.LineWidth += width + 1;
    } else if (width > 0 && !totalled) {
      layout.LineFormat += leftConversion(width + 1, false);
      layout.ColumnRuler += blanks(half) + number + blanks(width % 2 != 0 ? half : half - 1);
      layout.LineWidth += width + 1;
    } else if (width > 0) {
      layout.LineFormat += leftConversion(width + 1, true);
      layout.ColumnRuler += blanks(half + 1) + number + blanks(width % 2 != 0 ? half : half - 1);
      layout.LineWidth += width + 2;
    } else if (s.HasFinancialRanges && s.FinancialRangeSlots.at(at).InUse()) {
      layout.LineFormat += "%-14.14s ";
      width = 13;
      layout.ColumnRuler += blanks(7) + number + blanks(6);
      layout.LineWidth += 14;
    } else if (column == s.NotesColumn || column == s.CaseDescriptionColumn) {
      setColumnCaption(ctx.HeadingGrid, column,
                       column == s.NotesColumn ? "Delinquent Account Notes" : "Case Notes");
      layout.LineFormat += "%-78.78s";
      width = 78;
      layout.ColumnRuler += blanks(39) + number + blanks(38);
      layout.LineWidth += 79;
    } else {
      layout.LineFormat += "%0.0s";
    }
    if (column == paginateColumn) {
      layout.PaginateColumnWidth = width;
      layout.PaginateColumnStart = layout.LineWidth - width;
      layout.PaginateUnderline = std::string(static_cast<std::size_t>(std::max(width, 0)), '~');
    }
  }

  const std::size_t cells = static_cast<std::size_t>(std::max(ctx.HighestColumn(), 0)) + 1;
  for (auto& row : ctx.Totals.TotalCells) row.assign(cells, std::string());
}

}  // namespace kestrun::output
