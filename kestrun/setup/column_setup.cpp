// Headings, value widths and column widths of the report fields.
#include "kestrun/setup/column_setup.h"

#include <algorithm>
#include <initializer_list>

#include "kestrun/setup/field_catalogue.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::setup {

namespace {

// In a delimited export, the long-text column and the 3- and 8-wide transaction columns get this
// width in place of the computed one.
constexpr int kDelimitedWidth = 62000;

bool isOneOf(const std::string& text, std::initializer_list<const char*> list) {
  for (const char* item : list) {
    if (text == item) return true;
  }
  return false;
}

int place(std::string_view code) { return FindCatalogueIndex(code); }

// Only the first occurrence is replaced. No match leaves the text as it is.
void replaceFirst(std::string& text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

// Gives -1 when the two characters CopyOf returns are not an integer, so no numeric range test
// matches.
int fieldNumber(const std::string& code) {
  auto n = ToInteger(CopyOf(code, 2, 2));
  return n ? *n : -1;
}

}  // namespace

// Catalogue places are 1-based. Anything outside 1..kCatalogueSize gives an empty code, so place 0
// means no catalogue entry.
std::string PlaceCode(int where) {
  if (where < 1 || where > kCatalogueSize) return {};
  return FieldCatalogue(where).Code;
}

// Codes shorter than three characters give 0. In the docket calendar, F03 and F04 reuse the client
// and case places A01 and B01, and other F codes take a "d" prefix. The two billing families map
// some codes to shared places, offset others, and prefix the rest with "t" or "r".
int CataloguePlace(const RunState& state, const std::string& code) {
  const ReportFamily family = state.Line.FamilyLetter;
  const int subtype = state.Comm.ReportSubtype;
  if (code.size() < 3) return 0;
  const char letter = code[0];
  const int n = fieldNumber(code);
  if (family == ReportFamily::DocketCalendar) {
    if (letter == 'F') {
      if (code == "F03") return place("A01");
      if (code == "F04") return place("B01");
      return place("d" + code);
    }
    return place(code);
  }
  if (family == ReportFamily::Transactions) {
    if (letter == 'F') {
      if (n >= 10 && n <= 19) return place(code);
      if (code == "F43") return place("F11");
      if (code == "F44") return place("F12");
      return place("t" + code);
    }
    if (letter == 'X') {
      if (n >= 21 && n <= 28) return place(code);
      if (n >= 31 && n <= 38) {
        int own = place(code);
        // X31-X38 take the place 26 after their own. An offset beyond the catalogue, or no own
        // place, gives 0.
        return own > 0 && own + 26 <= kCatalogueSize ? own + 26 : 0;
      }
      return place("t" + code);
    }
    return place(code);
  }
  if (family == ReportFamily::RevenueAllocation) {
    if (letter == 'F') {
      if (n >= 10 && n <= 19) return place(code);
      // F10-F19 and F06 use their own places, F26 and F30-F39 the "r" places, and F00-F09 the "t"
      // places. Any other F code uses its "t" place, moved 6 on when billing-employee allocation
      // is on.
      if ((n >= 30 && n <= 39) || n == 26) return place("r" + code);
      if (code == "F06") return place(code);
      if (n >= 0 && n <= 9) return place("t" + code);
      int own = place("t" + code);
      if (own > 0 && state.Comm.BillingEmployeeAllocation) own = own + 6 <= kCatalogueSize ? own + 6 : 0;
      return own;
    }
    if (letter == 'X') {
      // X01-X03 read the fee places of payment, adjustment or transfer, or the cost places when
      // the subtype is 2. X26 reads X21 only for subtype 1.
      if (code == "X01") return place(subtype == 2 ? "X37" : "X31");
      if (code == "X02") return place(subtype == 2 ? "X17" : "X11");
      if (code == "X03") return place(subtype == 2 ? "X47" : "X41");
      if (code == "X26") return place(subtype == 1 ? "X21" : "X27");
      return place("r" + code);
    }
    return place(code);
  }
  return place(code);
}

// Starts from the catalogue heading, which is empty when where is 0. Cases keep that heading
// unchanged. The docket calendar only rewrites the fee quantity headings. The billing families
// also rewrite amount and payment headings by subtype and place code.
std::string ColumnHeadingFor(const RunState& state, int index, int where) {
  const ReportFamily family = state.Line.FamilyLetter;
  const int subtype = state.Comm.ReportSubtype;
  const TVEXODat& field = state.Setup.RunFields.at(static_cast<std::size_t>(index));  // a bad index is refused
  const std::string pc = PlaceCode(where);
  std::string heading = where > 0 ? FieldCatalogue(where).Heading : "";
  if (family == ReportFamily::Cases) return heading;
  // The balance of revenue allocation has no place in the processor's
  // catalogue: it is headed with the designer's caption.
  if (family == ReportFamily::RevenueAllocation && where == 0 && field.Code == "X30") return "A/R";

  const bool t = family == ReportFamily::Transactions;
  // Transaction subtypes 0-2 name the quantity: 0 gives hours/units, 1 hours, 2 units. Every other
  // family or subtype takes the billed heading.
  const bool tHours = t && subtype >= 0 && subtype <= 2;
  auto hours = [&](const char* units0, const char* units1, const char* units2, const char* other) {
    if (!tHours) return std::string(other);
    return std::string(subtype == 0 ? units0 : subtype == 1 ? units1 : units2);
  };
  // The fee quantities by their catalogue place.
  if (pc == "F12") return t ? "Actual*Dollars" : "  Billed Act $";
  if (pc == "F14") return t ? "Billable*Dollars" : "Billed Blble $";
  if (pc == "F18") return t ? "Write Down*Dollars" : " Billed W Dn $";
  if (pc == "F16") return t ? "Write Up*Dollars" : " Billed W Up $";
  if (pc == "F11") return hours("Actual*Hrs/Units", "Actual*Hours", "Actual*Units", " Billed Act H");
  if (pc == "F13") return hours("Billable*Hrs/Units", "Billable*Hours", "Billable*Units", "Billd Blble H");
  if (pc == "F17") return hours("Write Down*Hrs/Units", "Write Down*Hours", "WriteDown*Units", " Billd W Dn H");
  if (pc == "F15") return hours("Write Up*Hrs/Units", "Write Up*Hours", "Write Up*Units", " Billd W Up H");
  if (family == ReportFamily::DocketCalendar) return heading;

  // Billing amounts (transactions and revenue allocation).
  if (isOneOf(pc, {"X21", "X22", "X23", "X24", "X25", "X26", "X27"})) {
    static const char* const kKinds[] = {"*Billings", "*Payments", "*Adjustments", "*Transfers"};
    // For transaction subtypes 4-7, the " Bill $" part becomes the transaction kind; for example,
    // subtype 5 gives "*Payments".
    if (t && subtype >= 4 && subtype <= 7) replaceFirst(heading, " Bill $", kKinds[subtype - 4]);
    if (pc == "X22") replaceFirst(heading, "D Cst", "Direct Cost");
    if (pc == "X23") {
      replaceFirst(heading, "I Cst", "Indirect Cost");
      heading = TrimmedLeft(heading);
    }
    if (pc == "X27") {
      if (family == ReportFamily::RevenueAllocation) replaceFirst(heading, "Bill $", "A/R");
      else replaceFirst(heading, "Tot Cst", "Total Cost");
    }
    if (pc == "X24") replaceFirst(heading, "Fin Chg", "Finance Charge");
    if (pc == "X25") replaceFirst(heading, "S Tax", "Sales Tax");
    if (pc == "X26") replaceFirst(heading, "Ret", "Retainer");
    if (pc == "X21" && family == ReportFamily::RevenueAllocation) replaceFirst(heading, "Bill $", "A/R");
    return heading;
  }
  if (pc == "X31") return "  Fee Payment $";
  if (pc == "X37") return " Cost Payment $";
  if (pc == "X11") return "   Fee Adjust $";
  if (pc == "X17") return "  Cost Adjust $";
  if (pc == "X41") return "   Fee Ret Tr $";
  if (pc == "X47") return "  Cost Ret Tr $";
  if (t && pc == "tF09" && subtype == 3) return "D/C";
  if (t && pc == "tX01") {
    switch (subtype) {
      case 4: return "Billing*" + heading;
      case 5: return "Payment*" + heading;
      case 6: return "Adjust." + heading;
      case 7: return "Transfer" + heading;
      default: break;
    }
  }
  if (t && pc == "tX03" && subtype == 4) return "Cut-off*Date";
  return heading;
}

// Sets the heading and value width of run field index, then widens its print column and raises the
// column's line count. Column widths and lines only grow, so fields that share a column end with
// the largest. A PrintColumn outside 1..kColumnCount gets its heading and width but changes no
// column.
void ApplyHeadingAndWidth(RunState& state, int index, int where, int maskWidth) {
  const ReportFamily family = state.Line.FamilyLetter;
  ReportSetup& setup = state.Setup;
  TVEXODat& field = setup.RunFields.at(static_cast<std::size_t>(index));
  const std::string pc = PlaceCode(where);
  const int catalogueWidth = where > 0 ? FieldCatalogue(where).Width : 0;
  field.Heading = ColumnHeadingFor(state, index, where);
  // An F06 field in revenue allocation turns on the allocation range for the whole setup.
  if (family == ReportFamily::RevenueAllocation && field.Code == "F06") setup.AllocationRange = true;

  // The value width.
  field.Width = catalogueWidth;
  // Long text spreads over its lines: catalogue width times lines (at least one), capped at 492.
  if (pc == "dF31") field.Width = std::min(catalogueWidth * std::max(field.Lines, 1), 492);
  if (pc == "tF05" || pc == "tX05") field.Width = 3;
  if (pc == "tF06" || pc == "tX06") field.Width = 8;
  if (family == ReportFamily::RevenueAllocation && (pc == "tF21" || pc == "tF27")) field.Width = 41;
  // An amount without a catalogue place (X30 of revenue allocation) keeps
  // its amount's width, so that its value has room in the work record.
  if (where == 0 && field.ValueKind == kValueAmount && maskWidth > 0) field.Width = maskWidth;

  // The column width.
  const int requested = maskWidth > 0 ? maskWidth : field.RequestedWidth;
  const bool noRequest = field.RequestedWidth == 0;
  int w = requested;
  // Places 1-22 and 24-90 use the catalogue width, except that the billing families keep a
  // requested width when there is one. Place 23, place 0 and places above 90 fall through to the
  // code-specific widths.
  if ((where >= 1 && where <= 22) || (where >= 24 && where <= 90)) {
    w = (family == ReportFamily::Transactions || family == ReportFamily::RevenueAllocation) && !noRequest
            ? requested
            : catalogueWidth;
  } else if (pc == "A19" || pc == "B24") {
    w = 7;
  } else if (pc == "B21") {
    w = 6;
  } else if (pc == "B22" || pc == "B23") {
    w = 12;
  } else if (isOneOf(pc, {"B25", "B26", "B27", "B28", "B29"})) {
    w = 8;
  } else if (pc == "E05" || pc == "E06") {
    w = 9;
    if (field.RangeKind == 'I' || field.RangeKind == 'E') field.RangeDataLetter = 'C';
  } else if (pc == "X99") {
    w = 15;
  } else if (isOneOf(pc, {"dF01", "dF02", "dF40", "tF01", "tF02", "tF03", "tX01", "tX02", "tX03", "B40"})) {
    w = 8;
  } else if (pc == "tF41" || pc == "tF42") {
    w = 30;
  } else if (isOneOf(pc, {"rX11", "rX12", "rX21", "rX22", "rX23"})) {
    w = 45;
  } else if (pc == "rF26") {
    w = 15;
  } else if (family == ReportFamily::RevenueAllocation && (pc == "tF21" || pc == "tF27")) {
    w = noRequest ? 37 : requested;
  } else if (isOneOf(pc, {"tF09", "tF04", "tF07", "tF20", "tF22", "tF24", "tF26", "tF28", "tF30"})) {
    w = catalogueWidth;
  }
  // Nothing is narrower than 3; for example, no request and no catalogue width gives 3. The
  // delimited override comes after this floor.
  w = std::max(w, 3);
  if (state.Line.DelimitedExport && isOneOf(pc, {"dF31", "tF05", "tX05", "tF06", "tX06"})) w = kDelimitedWidth;

  if (field.PrintColumn < 1 || field.PrintColumn > kColumnCount) return;
  const std::size_t column = static_cast<std::size_t>(field.PrintColumn - 1);
  // Computed columns of the later places print at fixed widths.
  int fixed = 0;
  if (isOneOf(pc, {"rX11", "rX12", "rX21", "rX22", "rX23"})) {
    fixed = 13;
  } else if (isOneOf(pc, {"rF31", "rF33", "rF35", "rF37"})) {
    fixed = 14;
  } else if (isOneOf(pc, {"tF41", "tF42", "rF32", "rF34", "rF36", "rF38", "rF26", "tF99", "B40"})) {
    fixed = 15;
  }
  // A fixed width replaces w for these computed columns, but it still only raises the column's
  // width.
  const int target = fixed > 0 ? fixed : w;
  if (setup.ColumnWidths.at(column) < target) setup.ColumnWidths.at(column) = target;
  // Cases and revenue allocation take PrintLine as the line count, the other families the field's
  // Lines. The column keeps the largest.
  const int lines =
      (family == ReportFamily::Cases || family == ReportFamily::RevenueAllocation) ? field.PrintLine : field.Lines;
  setup.ColumnLines.at(column) = std::max(setup.ColumnLines.at(column), lines);
}

// Uses the first F20 (codes) and first F21 (names) run fields. The first code takes 4 characters
// and each further code 5, so a requested width of 14 fits (14-4)/5+1 = 3 codes per line. Over 2
// lines that makes 6 slots (at most 51), and the codes field's width becomes 24.
void SizeDocketAttendees(RunState& state) {
  ReportSetup& setup = state.Setup;
  int codeIndex = -1, nameIndex = -1;
  for (int i = 0; i < kRunFieldCount; ++i) {
    const std::string& code = setup.RunFields.at(static_cast<std::size_t>(i)).Code;
    if (code == "F20" && codeIndex < 0) codeIndex = i;
    if (code == "F21" && nameIndex < 0) nameIndex = i;
  }
  if (codeIndex >= 0) {
    TVEXODat& codes = setup.RunFields.at(static_cast<std::size_t>(codeIndex));
    const int requested = codes.RequestedWidth > 0 ? codes.RequestedWidth : 4;
    // A codes field that is not printed keeps one code per line.
    setup.AttendeeCodesPerLine = codes.PrintColumn > 0 ? (requested - 4) / 5 + 1 : 1;
    setup.AttendeeCodesPerLine = std::max(setup.AttendeeCodesPerLine, 1);
    setup.AttendeeSlots = std::min(51, std::max(codes.Lines, 1) * setup.AttendeeCodesPerLine);
    codes.Width = 4 * setup.AttendeeSlots;
  }
  if (nameIndex >= 0) {
    TVEXODat& names = setup.RunFields.at(static_cast<std::size_t>(nameIndex));
    if (codeIndex >= 0) {
      // One name for each line of codes: the first attendee of that line.
      const int perLine = setup.AttendeeCodesPerLine;
      // Name lines are the slots divided by codes per line, rounded up: 6 slots at 3 per line give
      // 2 names.
      names.Lines = (setup.AttendeeSlots + perLine - 1) / perLine;
      if (names.PrintColumn >= 1) {
        int& lines = setup.ColumnLines.at(static_cast<std::size_t>(names.PrintColumn - 1));
        lines = std::max(lines, names.Lines);
      }
    }
    // Without an F20 field, the names keep their own line count as the number of name slots.
    setup.AttendeeNameSlots = names.Lines;
  }
}

}  // namespace kestrun::setup
