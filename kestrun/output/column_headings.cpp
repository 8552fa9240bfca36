// The column headings of a run.
#include "kestrun/output/column_headings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/delphi_format.h"
#include "common/file_date.h"
#include "kestrun/output/line_format.h"

namespace kestrun::output {
namespace {

using vexo::common::padLeft;

// Each column's free line starts here, and single-line or split captions fill upward from it.
// nextLine falls by one per line used, and when it reaches 0 the column is full and
// makeHeadingRoom shifts it down.
constexpr int kPlacementLines = 8;  // captions are placed in lines 1-8, then bottom-aligned

// Only spaces are trimmed, not tabs. An all-space or empty text gives "".
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string rightTrimmed(const std::string& text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

bool isBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Each char is cast to unsigned char before std::tolower, because passing a negative char value is
// undefined behaviour.
std::string lowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Replaces the first occurrence of `word` (any case) by `shortForm`.
bool replaceFirstAnyCase(std::string& text, const std::string& word, const std::string& shortForm) {
  // The lowered copy keeps the original length, so a position found in it also indexes `text`.
  // Example: "Client first name" with ("first", "1st") becomes "Client 1st name".
  const auto at = lowerAscii(text).find(lowerAscii(word));
  if (at == std::string::npos) return false;
  text.replace(at, word.size(), shortForm);
  return true;
}

// True only when the range runs exactly from the first bound to the second. Callers print it as
// "Any … date" instead of two dates.
bool wholeRange(const std::string& from, const std::string& to) { return from == "010101" && to == "991231"; }

// Fills one run's HeadingGrid. m_next holds each column's next free placement line, and m_base
// lifts revenue-allocation date lines. The two switches let only the first qualifying amount field
// write each common range line.
class HeadingBuilder {
 public:
  explicit HeadingBuilder(PrintContext& ctx) : m_ctx(ctx), m_setup(ctx.Setup()) {}

  void build();

 private:
  std::string& grid(int column, int line) { return m_ctx.HeadingGrid.at(column, line); }
  // The vector is indexed by the 1-based column itself, so its size is kColumnCount + 1 and slot 0
  // goes unused.
  int& nextLine(int column) { return m_next.at(static_cast<std::size_t>(column)); }
  int width(int column) const { return m_ctx.ColumnWidth(column); }
  std::string display(const std::string& fileDate) const {
    return vexo::common::FileDateToDisplay(fileDate, true, m_ctx.Run.Format);
  }
  std::string display4(const std::string& fileDate) const {
    return vexo::common::FileDateToDisplay4(fileDate, true, m_ctx.Run.Format);
  }

  void captionPath(int index, int recordLine);
  void casesAmount(int index);
  void otherAmount(int index);
  bool abbreviateCaption(int index);
  void splitCatalogueHeading(int index);
  void placeSingleLine(int index, const std::string& text, int mark);
  void makeHeadingRoom(int column);
  void markContinuedCaption(int mark, int column, int line);
  void perCentColumns();
  void calculatedColumns();
  void bottomAlign();

  PrintContext& m_ctx;
  setup::ReportSetup& m_setup;
  std::vector<int> m_next;
  int m_base = 0;
  bool m_billingSwitch = true;
  bool m_workSwitch = true;
};

void HeadingBuilder::build() {
  const ReportFamily family = m_ctx.Family();
  const int highest = std::min(m_setup.MaxColumn, setup::kColumnCount);
  // Columns above MaxColumn keep 0, so the first caption placed there makes room at once.
  m_next.assign(static_cast<std::size_t>(setup::kColumnCount) + 1, 0);
  for (int column = 1; column <= highest; ++column) nextLine(column) = kPlacementLines;
  // m_base is 0, 2 or 4, two lines for each range kind that all fields share. Example: with
  // billing common and work not, it is 2, so otherAmount stacks trans dates on 4–5, work dates on
  // 6–7 and the heading on 8. The shared range lines leave no gap.
  if (family == ReportFamily::RevenueAllocation) {
    m_base = 2 * ((m_ctx.Run.Periods.BillingRangesEqual ? 1 : 0) + (m_ctx.Run.Periods.PaymentRangesEqual ? 1 : 0));
  }

  const int recordLines = (family == ReportFamily::DocketCalendar || family == ReportFamily::Transactions)
                              ? 1
                              : std::max(1, m_setup.LinesPerRecord);
  // Record lines are handled last to first. A later line's single-line caption then takes the
  // lower free line, and earlier lines stack above it.
  for (int recordLine = recordLines; recordLine >= 1; --recordLine) {
    for (int index = 0; index <= m_setup.LastFieldIndex && index < setup::kRunFieldCount; ++index) {
      const setup::TVEXODat& field = m_setup.RunFields.at(static_cast<std::size_t>(index));
      if (!field.InUse() || field.PrintColumn < 1 || field.PrintColumn > setup::kColumnCount) continue;
      const int line =
          (family == ReportFamily::DocketCalendar || family == ReportFamily::Transactions) ? 1 : field.PrintLine;
      if (line != recordLine) continue;
      // Amount fields other than B22 and B23 get range headings, but only in the cases,
      // transactions and revenue allocation families. Amount fields of other families get no
      // heading.
      if (field.ValueKind == setup::kValueAmount && field.Code != "B22" && field.Code != "B23") {
        if (family == ReportFamily::Cases) {
          casesAmount(index);
        } else if (family == ReportFamily::Transactions || family == ReportFamily::RevenueAllocation) {
          otherAmount(index);
        }
      } else {
        captionPath(index, recordLine);
      }
    }
  }
  // This order matters. Calculated columns fill only cells the fields left empty. Per-cent columns
  // copy finished field headings. bottomAlign runs last so it also moves the Count column.
  calculatedColumns();
  if (m_setup.HasFinancialRanges) perCentColumns();
  // The Count column is added only while a column is free. It raises MaxColumn in the set-up, so
  // bottomAlign includes it.
  if (m_setup.CountColumn && m_setup.MaxColumn < setup::kColumnCount) {
    const int column = ++m_setup.MaxColumn;
    grid(column, 6) = "    Count";
    m_setup.ColumnWidths.at(static_cast<std::size_t>(column - 1)) = 8;
  }
  bottomAlign();
}

void HeadingBuilder::captionPath(int index, int recordLine) {
  const setup::TVEXODat& field = m_setup.RunFields.at(static_cast<std::size_t>(index));
  const int column = field.PrintColumn;
  if (nextLine(column) == 0) makeHeadingRoom(column);
  if (width(column) >= static_cast<int>(field.Caption.size())) {
    const int line = std::clamp(2 * recordLine - 1, 1, kHeadingLines);
    grid(column, line) =
        (m_ctx.Family() == ReportFamily::DocketCalendar && field.Code == "F02") ? "    Time" : field.Caption;
    return;
  }
  if (!abbreviateCaption(index)) splitCatalogueHeading(index);
}

void HeadingBuilder::casesAmount(int index) {
  const setup::TVEXODat& field = m_setup.RunFields.at(static_cast<std::size_t>(index));
  const int column = field.PrintColumn;
  // Cases amounts are padded to one less than the column width. otherAmount uses the full width.
  const auto fit = static_cast<std::size_t>(std::max(width(column) - 1, 0));
  auto put = [&](int line, const std::string& text) { grid(column, line) = padLeft(text, fit); };

  const auto periods = m_ctx.Run.Periods.RelativeRanges.at(static_cast<std::size_t>(column - 1));
  // When both periods are 0 the column has absolute dates, printed as "from -" over "to".
  // Otherwise the periods are relative. For 1 and 12, "1-12" is 4 chars; if that is under width−1
  // it goes on the lower line with the upper blank, else "1-" and "12" go on two lines.
  auto rangeLines = [&](int upper) {
    if (periods.first == 0 && periods.second == 0) {
      put(upper, display(field.FinDateFrom) + " -");
      put(upper + 1, display(field.FinDateTo));
      return;
    }
    const std::string from = std::to_string(periods.first) + "-";
    const std::string to = std::to_string(periods.second);
    if (static_cast<int>(trimmed(from).size() + trimmed(to).size()) < width(column) - 1) {
      put(upper, "");
      put(upper + 1, trimmed(from) + trimmed(to));
    } else {
      put(upper, from);
      put(upper + 1, to);
    }
  };
  if (field.Code[0] == 'F') {
    static const std::array<const char*, 4> kWords = {"Invoiced", "Non-Invoiced", "Total   ", ""};
    put(5, kWords.at(std::min<std::size_t>(field.InvoiceBasis, 3)));
    put(6, field.Heading);
    rangeLines(field.InvoiceBasis == 3 ? 4 : 3);
  } else {
    rangeLines(4);
    put(6, field.Heading);
  }

  // The range details join the captions of the Sorts and Ranges blocks.
  auto detailed = [&](const std::string& caption) {
    const std::string line3 = trimmed(grid(column, 3));
    if (!line3.empty()) return trimmed(grid(column, 5)) + " " + caption + " (" + line3 + trimmed(grid(column, 4)) + ")";
    return caption + " (" + trimmed(grid(column, 4)) + trimmed(grid(column, 5)) + ")";
  };
  const std::string indexText = std::to_string(index);
  // Only the first range slot with a code whose trimmed index text equals this field index is
  // updated.
  for (setup::RangeSlot& slot : m_ctx.Run.Comm.RangeSlots) {
    if (!slot.Code.empty() && trimmed(slot.FieldIndexText) == indexText) {
      slot.Caption = detailed(slot.Caption);
      break;
    }
  }
  // A sort slot takes the field's own caption plus the details. Slots captioned "z" or blank are
  // passed over.
  for (setup::SortSlot& slot : m_setup.SortSlots) {
    if (slot.Caption != "z" && !isBlank(slot.Caption) && slot.FieldIndex == index) {
      slot.Caption = detailed(field.Caption);
      break;
    }
  }
}

void HeadingBuilder::otherAmount(int index) {
  const setup::TVEXODat& field = m_setup.RunFields.at(static_cast<std::size_t>(index));
  const int column = field.PrintColumn;
  const auto fit = static_cast<std::size_t>(std::max(width(column), 0));
  auto put = [&](int line, const std::string& text) { grid(column, line) = padLeft(text, fit); };
  const std::string& heading = field.Heading;
  const auto star = heading.find('*');
  if (star != std::string::npos) {
    put(5, heading.substr(0, star));
    put(6, heading.substr(star + 1, 15));
    return;
  }
  if (m_ctx.Family() == ReportFamily::Transactions) {
    put(6, heading);
    return;
  }
  const std::string& code = field.Code;
  const bool payment = IsAllocationPaymentField(trimmed(code));
  const int b = m_base;
  // X11, X21 and F fields numbered 26 get no transaction-date lines.
  if (code != "X11" && code != "X21" && !(code[0] == 'F' && field.FieldNumber == 26)) {
    // "Any … date" is shown only for a whole range on X01–X03 or on codes starting F1 or F3. X30
    // always shows its dates.
    const bool anyDate = wholeRange(field.TransDateFrom, field.TransDateTo) && code != "X30" &&
                         (code.rfind("F3", 0) == 0 || code.rfind("F1", 0) == 0 || payment);
    if (anyDate) {
      if (code == "X01" || code == "X02" || code == "X03") {
        put(b + 2, code == "X01" ? "Any payment" : code == "X02" ? "Any adj'ment" : "Any transfer");
        put(b + 3, "date    ");
      } else {
        put(b + 2, m_ctx.Run.Comm.ReportSubtype == 1 ? "  Any fee" : "  Any cost");
        put(b + 3, "date  ");
      }
    } else {
      put(b + 2, display(field.TransDateFrom) + " -");
      put(b + 3, display(field.TransDateTo));
    }
  }
  const bool billingCommon = m_ctx.Run.Periods.BillingRangesEqual;
  const bool workCommon = m_ctx.Run.Periods.PaymentRangesEqual;
  // Per-field billing dates are shown only when fields' billing ranges differ, and never for F3
  // codes.
  if (!billingCommon && code.rfind("F3", 0) != 0) {
    if (wholeRange(field.BillDateFrom, field.BillDateTo)) {
      put(b + 4, "Any billing");
      put(b + 5, "date    ");
    } else {
      put(b + 4, "b " + display(field.BillDateFrom) + " -");
      put(b + 5, display(field.BillDateTo));
    }
  }
  if (!workCommon && payment) {
    if (wholeRange(field.PayDateFrom, field.PayDateTo)) {
      put(6, "Any work");
      put(7, "date  ");
    } else {
      put(6, "w " + display(field.PayDateFrom) + " -");
      put(7, display(field.PayDateTo));
    }
  }
  // The switch turns off on the first amount field even when billing ranges differ, so only that
  // field's dates can ever form BillingRangeLine.
  if (m_billingSwitch) {
    m_billingSwitch = false;
    if (billingCommon) {
      m_ctx.BillingRangeLine = FormatTexts("%-52s%8s - %8s", {"Billing range for all invoiced or billable fields:  ",
                                                               display4(field.BillDateFrom), display4(field.BillDateTo)});
    }
  }
  // Unlike the billing switch, this one turns off only on a payment field.
  if (payment && m_workSwitch) {
    m_workSwitch = false;
    if (workCommon) {
      m_ctx.WorkRangeLine =
          FormatTexts("%-69s%8s - %8s", {"Work date range for all payment, adjustment and/or retainer fields:  ",
                                         display4(field.PayDateFrom), display4(field.PayDateTo)});
    }
  }
  put(8, heading);
}

bool HeadingBuilder::abbreviateCaption(int index) {
  const setup::TVEXODat& field = m_setup.RunFields.at(static_cast<std::size_t>(index));
  const int column = field.PrintColumn;
  const std::string s = AbbreviateWords(field.Caption, width(column));
  // Returning false sends the caller to splitCatalogueHeading. A '*' in the abbreviated text gives
  // a mark of its position + 1.
  if (static_cast<int>(s.size()) > width(column)) return false;
  const auto star = s.find('*');
  placeSingleLine(index, s, star == std::string::npos ? 0 : static_cast<int>(star) + 1);
  return true;
}

void HeadingBuilder::placeSingleLine(int index, const std::string& text, int mark) {
  const int column = m_setup.RunFields.at(static_cast<std::size_t>(index)).PrintColumn;
  if (nextLine(column) < 1) makeHeadingRoom(column);
  const int line = nextLine(column);
  grid(column, line) = text;
  if (line <= 5) {
    if (static_cast<int>(text.size()) == width(column) && !text.empty() && text.back() != ' ') {
      markContinuedCaption(mark, column, line);
    } else {
      std::string& cell = grid(column, line);
      if (!cell.empty() && cell.back() == ' ') cell.pop_back();
      cell += "/";
    }
  }
  nextLine(column) = line - 1;
}

// A starred heading wider than the column is split: the part after '*' goes on the free line and
// the part before goes above it. A Dpt/Cls heading of an F field takes three lines, with "Emp" in
// the middle.
void HeadingBuilder::splitCatalogueHeading(int index) {
  const setup::TVEXODat& field = m_setup.RunFields.at(static_cast<std::size_t>(index));
  const int column = field.PrintColumn;
  const std::string& heading = field.Heading;
  const auto star = heading.find('*');
  const int mark = star == std::string::npos ? 0 : static_cast<int>(star) + 1;
  if (star != std::string::npos && static_cast<int>(rightTrimmed(heading).size()) > width(column)) {
    const std::string before = heading.substr(0, star);
    const std::string after = heading.substr(star + 1);
    const bool employee = (after.rfind("Dpt", 0) == 0 || after.rfind("Cls", 0) == 0) && field.Code[0] == 'F';
    const int needed = employee ? 3 : 2;
    if (nextLine(column) < needed) makeHeadingRoom(column);
    const int n = nextLine(column);
    // Even after makeHeadingRoom the column may hold fewer than `needed` free lines. The heading
    // then falls through to a single line.
    if (n >= needed) {
      // The block stands at and above line n, never above line 1.
      grid(column, n) = after;
      if (employee) {
        grid(column, n - 1) = "Emp";
        grid(column, n - 2) = before;
      } else {
        grid(column, n - 1) = before;
      }
      nextLine(column) = n - needed;
      if (n <= 5) {
        static const std::string kMarked = "A11A13A14A17A19B08B13B20B21F20F22F24F26F28F30";
        // Bottom lines of the listed codes are shortened by markContinuedCaption, and other codes
        // just get "/".
        if (kMarked.find(field.Code) != std::string::npos) {
          markContinuedCaption(mark, column, n);
        } else {
          grid(column, n) += "/";
        }
      }
      return;
    }
    // No room for the block: the heading on one line.
  }
  // Stars become spaces, and a text still wider than the column is cut to its width.
  std::string s = heading == " Ca sfx" ? padLeft(heading, static_cast<std::size_t>(std::max(width(column), 0))) : heading;
  std::replace(s.begin(), s.end(), '*', ' ');
  if (static_cast<int>(rightTrimmed(s).size()) > width(column)) s = s.substr(0, static_cast<std::size_t>(std::max(width(column), 0)));
  placeSingleLine(index, s, mark);
}

void HeadingBuilder::makeHeadingRoom(int column) {
  // Other fields' headings move down with the column; the lines below the
  // placement area take them, so none is dropped.
  std::string& fifth = grid(column, 5);
  const auto slash = fifth.find('/');
  const int shift = slash != std::string::npos ? 1 : 2;
  if (slash != std::string::npos) fifth[slash] = ' ';
  // Lines above the shift keep their text (as the lines they moved from).
  for (int line = kHeadingLines; line > shift; --line) grid(column, line) = grid(column, line - shift);
  if (slash != std::string::npos) {
    nextLine(column) = isBlank(grid(column, 2)) ? 2 : 1;
  } else {
    nextLine(column) = 2;
  }
}

// Shortens a full-width line so that a "/" fits. Only whether mark is zero matters.
void HeadingBuilder::markContinuedCaption(int mark, int column, int line) {
  std::string& t = grid(column, line);
  // For starred captions, a start found in kPairs loses its second char. A known prefix is
  // replaced by a short form. Any other text is left as it is, with no "/".
  if (mark != 0) {
    static const std::string kPairs = "TpTaAbBcSt";
    if (t.size() >= 2 && kPairs.find(t.substr(0, 2)) != std::string::npos) {
      t.erase(1, 1);
      t += "/";
    } else if (t.rfind("Dpt", 0) == 0) {
      t = "Dp/";
    } else if (t.rfind("Emp", 0) == 0) {
      t = "WA/";
    } else if (t.rfind("Cls", 0) == 0) {
      t = "Cl/";
    } else if (t.rfind("Br", 0) == 0) {
      t = "Br/";
    } else if (t.rfind("Cd", 0) == 0) {
      t = "Cd/";
    }
    return;
  }
  // Unstarred captions lose one char and gain "/", so the width stays the same. Example: "Cl 1st
  // n" drops the char at index 2 and becomes "Cl1st n/". Text containing "Alt" instead loses every
  // "ernate".
  if (!t.empty() && t[0] == ' ') {
    t.erase(0, 1);
  } else if (t.find("Last") != std::string::npos) {
    if (t.size() >= 2) t.erase(1, 1);
  } else if (t.find("Alt") != std::string::npos) {
    for (auto at = t.find("ernate"); at != std::string::npos; at = t.find("ernate")) t.erase(at, 6);
  } else if (t.find("Cl") != std::string::npos) {
    if (t.size() >= 3) t.erase(2, 1);
  } else if (t.size() >= 2) {
    t.erase(1, 1);
  }
  t += "/";
}

void HeadingBuilder::perCentColumns() {
  const int lastLine = m_ctx.Family() == ReportFamily::RevenueAllocation ? 8 : 6;
  for (int column = 1; column <= setup::kColumnCount; ++column) {
    const setup::FinancialRangeSlot& slot = m_setup.FinancialRangeSlots.at(static_cast<std::size_t>(column - 1));
    if (!slot.InUse() || slot.PrintColumn < 1 || slot.PrintColumn > setup::kColumnCount) continue;
    const int source = slot.PrintColumn;
    for (int line = 2; line <= lastLine; ++line) grid(column, line) = grid(source, line);
    if (width(source) == 15) {
      std::string& last = grid(column, lastLine);
      if (last.size() >= 2 && !isBlank(last.substr(0, 2))) AbbreviatePerCentHeading(last);
      for (int line = 2; line <= lastLine; ++line) {
        std::string& copied = grid(column, line);
        copied.erase(0, std::min<std::size_t>(2, copied.size()));
      }
    }
    std::string& last = grid(column, lastLine);
    if (!last.empty()) last.back() = '%';
  }
}

void HeadingBuilder::calculatedColumns() {
  // A calculated column shows its own two heading lines.
  for (const setup::TCalcFld& field : m_ctx.Run.Calc.Fields) {
    if (field.Column < 1 || field.Column > setup::kColumnCount) continue;
    for (int i = 0; i < 2; ++i) {
      const std::string& text = field.HeadingLines.at(static_cast<std::size_t>(i));
      std::string& cell = grid(field.Column, kPlacementLines - 1 + i);
      if (!isBlank(text) && cell.empty()) cell = text;
    }
  }
}

void HeadingBuilder::bottomAlign() {
  const int highest = std::min(m_setup.MaxColumn, setup::kColumnCount);
  // With joined client names the last-name heading is dropped. The first-name heading becomes
  // "Client Name" only when label field 2's column is wider than 10.
  const setup::CellPosition& firstName = m_ctx.LabelFields.Field(2);
  for (int column = 1; column <= highest; ++column) {
    int lowest = 0;
    for (int line = kHeadingLines; line >= 1; --line) {
      if (!grid(column, line).empty()) {
        lowest = line;
        break;
      }
    }
    if (lowest == 0) continue;
    if (m_ctx.ClientNameJoined) {
      std::string& cell = grid(column, lowest);
      if (trimmed(cell) == "Client last name") {
        cell.clear();
      } else if (trimmed(cell) == "Client first name") {
        cell = (firstName.Column > 0 && width(firstName.Column) > 10) ? "Client Name" : "Cl Name";
      }
    }
    // BottomAlignHeadingColumn: the lowest line becomes line 18.
    const int shift = kHeadingLines - lowest;
    if (shift == 0) continue;
    for (int line = kHeadingLines; line >= 1; --line) {
      grid(column, line) = line - shift >= 1 ? grid(column, line - shift) : std::string();
    }
  }
}

}  // namespace

bool IsAllocationPaymentField(const std::string& code) {
  // The match is exact, so callers pass a trimmed code.
  return code == "X01" || code == "X02" || code == "X03" || code == "X30";
}

std::string AbbreviateWords(const std::string& caption, int width) {
  static const std::array<std::pair<const char*, const char*>, 17> kWords = {{
      {"first", "1st"},        {"line", "ln"},        {"country", "cty"},     {"client", "Cl"},
      {"description", "desc"}, {"finance", "fin"},    {"charge", "chg"},      {"default", "dft"},
      {"alternate", "alt"},    {"caption", "capt"},   {"responsible", "resp"}, {"department", "dept"},
      {"budget", "bdg"},       {"message", "msg"},    {"code", "cd"},         {"attorney", "atty"},
      {"case", "cas"},
  }};
  std::string text = caption;
  // The first fourteen words are always shortened, each at its first occurrence. Example: "Client
  // first name" becomes "Cl 1st name". At width 8 that is still too wide, so the caller splits the
  // heading.
  for (std::size_t i = 0; i < 14; ++i) replaceFirstAnyCase(text, kWords[i].first, kWords[i].second);
  if (static_cast<int>(text.size()) > width) {
    for (std::size_t i = 14; i < kWords.size(); ++i) replaceFirstAnyCase(text, kWords[i].first, kWords[i].second);
  }
  return text;
}

void AbbreviatePerCentHeading(std::string& line) {
  static const std::array<std::pair<const char*, const char*>, 10> kWords = {{
      {"Bill $", "Bil $"},
      {"Billble", "Billb"},
      {"Billable", "Billble"},
      {"Actual D", "Act D"},
      {"Actual I", "Act I"},
      {"Dir", "D"},
      {"Ind", "I"},
      {"charge", "chg"},
      {"Total", "tot"},
      {"Unbilled", "Unb"},
  }};
  // The order matters: "Billble" is shortened before "Billable" becomes "Billble". A line holding
  // "Billable" therefore ends as "Billble", not "Billb".
  for (const auto& [word, shortForm] : kWords) replaceFirstAnyCase(line, word, shortForm);
  line = padLeft(line, 15);
}

void BuildColumnHeadings(PrintContext& ctx) {
  // The context is prepared only if no one has done it yet.
  if (!ctx.Prepared()) ctx.PrepareForRun();
  HeadingBuilder(ctx).build();
}

}  // namespace kestrun::output
