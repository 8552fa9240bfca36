// Per-field set-up: run-field entries, value kinds and masks, sort and
// break codes.
#include <algorithm>
#include <stdexcept>

#include "kestrun/setup/comm_file.h"
#include "kestrun/setup/report_setup.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::setup {

namespace {

// Each mask has two sections split by ';': the first for amounts that are not negative, ending in
// a blank, the second for negative ones, ending in '-'. kMask13 and kMask15 differ only in how
// many digits they group, and kMaskPlain13 has no group separators.
constexpr char kMask13[] = "#,###,##0.00 ;#,###,##0.00-";
constexpr char kMask15[] = "###,###,##0.00 ;###,###,##0.00-";
constexpr char kMaskPlain13[] = "########0.00 ;########0.00-";

// A blank never counts as a member, so a blank sort letter is in no letter list.
bool contains(std::string_view list, char c) { return c != ' ' && list.find(c) != std::string_view::npos; }

bool isOneOf(const std::string& code, std::initializer_list<const char*> list) {
  for (const char* item : list) {
    if (code == item) return true;
  }
  return false;
}

// Sets an amount field's kind, mask and mask width together. A given mask wins; otherwise width 13
// takes kMask13 and any other width kMask15.
void amount(TVEXODat& field, int& maskWidth, int width, const char* mask = nullptr) {
  field.ValueKind = kValueAmount;
  maskWidth = width;
  field.DisplayMask = mask ? mask : width == 13 ? kMask13 : kMask15;
}

}  // namespace

// Finds the first slot of `code` in UsedCodes, then steps past run entries already in use; the
// slot it stops at must hold the same code again. Example: UsedCodes {"A01","B04","B04"} with
// entry 1 in use gives 2; with entry 2 also in use it runs off the list and throws. LastFieldIndex
// keeps the highest index handed out.
int FindOrAddFieldEntry(RunState& state, const std::string& code) {
  const UsedCodeList& list = state.UsedCodes;
  int i = FindUsedCode(list, code);
  if (i < 0) throw std::runtime_error("Find error: " + code + "  (field not found)");
  const int size = static_cast<int>(list.size());
  while (i < size && i < kRunFieldCount && state.Setup.RunFields.at(static_cast<std::size_t>(i)).InUse()) ++i;
  if (i >= size || i >= kRunFieldCount || list.at(static_cast<std::size_t>(i)) != code) {
    throw std::runtime_error("Find error on field: " + code + "  (duplicate expected)");
  }
  state.Setup.LastFieldIndex = std::max(state.Setup.LastFieldIndex, i);
  return i;
}

// maskWidth and Totalled are reset first, so text and date fields leave a mask width of 0 and are
// never totalled.
void SetValueKind(RunState& state, int index, int& maskWidth) {
  ReportSetup& setup = state.Setup;
  TVEXODat& field = setup.RunFields.at(static_cast<std::size_t>(index));
  const std::string& code = field.Code;
  const ReportFamily family = state.Line.FamilyLetter;
  const char letter = code.empty() ? ' ' : code[0];
  const char tens = CharAt(code, 2);
  const int n = field.FieldNumber;
  maskWidth = 0;
  field.Totalled = false;

  // Checked before the letter test so these B codes become dates and amounts in every family.
  // Every other code not starting with F or X is text, so the family branches below see only F and
  // X codes.
  if (isOneOf(code, {"B25", "B26", "B27", "B28", "B29", "B40"})) {
    field.ValueKind = kValueDate;
  } else if (code == "B22" || code == "B23") {
    amount(field, maskWidth, 13);
    field.Totalled = field.PlainAmount = true;
  } else if (letter != 'F' && letter != 'X') {
    field.ValueKind = kValueText;
  } else if (family == ReportFamily::Cases) {
    amount(field, maskWidth, isOneOf(code, {"F10", "F11", "F13", "F15", "F17"}) ? 13 : 15);
    // In the Cases family every F and X code is an amount. X92, X94, X7x and X8x are the ones left
    // out of totals.
    field.Totalled = !(code == "X92" || code == "X94" || StartsWith(code, "X7") || StartsWith(code, "X8"));
  } else if (family == ReportFamily::Transactions) {
    if (tens == '0') {
      field.ValueKind = n <= 3 ? kValueDate : kValueText;
    } else if (tens == '1' || tens == '4' || tens == '9') {
      // F41, F42 and F99 set the first paired flag instead of being totalled. F99 is 13 wide while
      // F41 and F42 are 15.
      const bool paired = isOneOf(code, {"F41", "F42", "F99"});
      amount(field, maskWidth, isOneOf(code, {"F10", "F11", "F13", "F15", "F17", "F43", "F99"}) ? 13 : 15);
      if (paired) {
        field.PairedAmountFlags[0] = true;
      } else {
        field.Totalled = field.PlainAmount = true;
      }
      if (code == "F99") setup.TableRateWanted = true;
    } else if (letter == 'X' && (tens == '2' || tens == '3')) {
      amount(field, maskWidth, 15);
      field.Totalled = field.PlainAmount = true;
    } else {
      field.ValueKind = kValueText;
    }
  } else if (family == ReportFamily::RevenueAllocation) {
    auto& shown = setup.AmountsShown;
    if (letter == 'X' && tens == '0') {
      amount(field, maskWidth, 15);
      field.Totalled = field.PlainAmount = true;
      shown[kBilledAmount] = true;
    } else if (letter == 'F' && tens == '0') {
      field.ValueKind = kValueText;
    } else if (letter == 'X' && tens == '1') {
      amount(field, maskWidth, 13);
      field.Totalled = field.TwoPart = true;
      field.PairedAmountFlags[code == "X11" ? 0 : 1] = true;
      shown[kActualHours] = shown[kBilledAmount] = true;
    } else if (letter == 'F' && (tens == '1' || tens == '3')) {
      // The slot is the code's offset in the string divided by 3, and the match must start on a
      // code boundary. Example: F15 is at offset 6, giving slot 2: 13 wide, with actual, billed
      // and written-up hours shown. F32 is at offset 12 of the second string, giving slot 4: 15
      // wide, with UnbilledAmountsShown[kActualAmount] set. A code not in the string (F19) is 15
      // wide and sets no flag.
      static constexpr std::string_view kPlaces[2] = {"F13F11F15F17F12F14F16F18", "F33F31F35F37F32F34F36F38"};
      const std::string_view places = kPlaces[tens == '3' ? 1 : 0];
      const std::size_t at = places.find(code);
      const int slot = at == std::string_view::npos || at % 3 != 0 ? -1 : static_cast<int>(at / 3);
      amount(field, maskWidth, slot >= 0 && slot < 4 ? 13 : 15);
      field.Totalled = field.PlainAmount = true;
      auto& flags = tens == '3' ? setup.UnbilledAmountsShown : setup.AmountsShown;
      switch (slot) {
        case 0: flags[kBilledHours] = true; break;
        case 1: flags[kActualHours] = true; break;
        case 2: flags[kActualHours] = flags[kBilledHours] = flags[kHoursWrittenUp] = true; break;
        case 3: flags[kActualHours] = flags[kBilledHours] = flags[kHoursWrittenDown] = true; break;
        case 4: flags[kActualAmount] = true; break;
        case 5: flags[kBilledAmount] = true; break;
        case 6: flags[kActualAmount] = flags[kBilledAmount] = flags[kAmountWrittenUp] = true; break;
        case 7: flags[kActualAmount] = flags[kBilledAmount] = flags[kAmountWrittenDown] = true; break;
        default: break;
      }
    } else if (letter == 'X' && tens == '2') {
      // Records the field number for its print column, but only for columns 1 to kColumnCount.
      // Only X23 is totalled; the other X2x codes ask for the rate lookup instead.
      amount(field, maskWidth, 13, kMaskPlain13);
      field.TwoPart = true;
      if (field.PrintColumn >= 1 && field.PrintColumn <= kColumnCount) {
        setup.ColumnXField.at(static_cast<std::size_t>(field.PrintColumn - 1)) = n;
      }
      if (code == "X23") {
        field.Totalled = true;
        shown[kBilledAmount] = true;
      } else {
        setup.RateLookupWanted = true;
        shown[kActualHours] = true;
        if (code == "X21") shown[kBilledAmount] = true;
      }
      if (code == "X21") field.PairedAmountFlags[2] = true;
      if (code == "X22") field.PairedAmountFlags[3] = true;
      if (code == "X23") field.PairedAmountFlags[4] = true;
    } else if (code == "F26") {
      amount(field, maskWidth, 13);
      setup.RateLookupWanted = true;
    } else if (code == "X30") {
      amount(field, maskWidth, 15);
      field.Totalled = field.PlainAmount = true;
      shown[kBilledAmount] = true;
    } else {
      field.ValueKind = kValueText;
    }
  }

  // A column outside 1 to kColumnCount (0 when unprinted) marks no column, though AnyTotals is
  // still set. Totalled two-part fields such as X11 mark TwoPartColumns, not TotalledColumns.
  if (field.Totalled) {
    setup.AnyTotals = true;
    if (field.PrintColumn >= 1 && field.PrintColumn <= kColumnCount) {
      auto& columns = field.TwoPart ? setup.TwoPartColumns : setup.TotalledColumns;
      columns.at(static_cast<std::size_t>(field.PrintColumn - 1)) = true;
    }
  }
}

// A blank or NUL order means 0, a digit its value, and anything else throws. Order 9 returns
// before the '/' test, so it never sets OmitSlashText. The '/' test comes before the order-0
// return, so an unsorted field can still ask for it.
void ParseBreakCode(RunState& state, int index, char sortOrder, char sortType) {
  ReportSetup& setup = state.Setup;
  TVEXODat& field = setup.RunFields.at(static_cast<std::size_t>(index));
  if (sortOrder == ' ' || sortOrder == '\0') {
    field.SortOrder = 0;
  } else if (sortOrder >= '0' && sortOrder <= '9') {
    field.SortOrder = sortOrder - '0';
  } else {
    throw std::runtime_error("The sort order \"" + std::string(1, sortOrder) + "\" of field " + field.Code +
                             " is not a number.");
  }
  if (field.SortOrder == 9) return;
  if (field.SortOrder > kSortSlotCount) {
    throw std::runtime_error("The sort order " + std::to_string(field.SortOrder) + " of field " + field.Code +
                             " is not a sort level (1-5).");
  }
  // "/" asks for the narrative's "//" text to be left out; it is no break letter.
  if (sortType == '/') {
    setup.OmitSlashText = true;
    sortType = ' ';
  }
  if (field.SortOrder == 0) return;
  field.SortLetter = sortType == '\0' ? ' ' : sortType;
  const char letter = field.SortLetter;
  // Example: 'q' is date grouping, hides detail and sets GroupPeriod 1; 'Y' is date grouping with
  // detail shown and GroupPeriod 2. A later date-grouping field overwrites HideDetailGrouping and
  // DateGroupEntry.
  field.DateGrouping = contains("MmonQquaYyer", letter);
  if (field.DateGrouping) {
    setup.HideDetailGrouping = contains("mqynar", letter);
    setup.DateGroupEntry = index;
    setup.GroupPeriod = contains("Mmno", letter) ? 0 : contains("Qaqu", letter) ? 1 : 2;
  }
  if (contains("Pounear", letter)) {
    setup.PaginateOnBreak = true;
    setup.PaginateCell = CellPosition{field.PrintColumn, field.PrintLine};
    // The group value starts as one NUL character, not as an empty string.
    setup.CurrentGroupValue = std::string(1, '\0');
  }
  RegisterSortSlot(state, index);
}

// Only ParseBreakCode's orders 1 to kSortSlotCount arrive here. A repeated order overwrites the
// earlier slot, while SortFieldCount counts both.
void RegisterSortSlot(RunState& state, int index) {
  ReportSetup& setup = state.Setup;
  TVEXODat& field = setup.RunFields.at(static_cast<std::size_t>(index));
  const ReportFamily family = state.Line.FamilyLetter;
  ++setup.SortFieldCount;
  if (family == ReportFamily::DocketCalendar && isOneOf(field.Code, {"F01", "F03", "F04", "F20"})) {
    ++setup.CalendarKeyFieldCount;
    if (field.SortOrder == 1 && field.FieldNumber == 1) {
      setup.DaySeparatorColumn = field.PrintColumn;
      // Example: a run year of 2024 gives 44.
      setup.TwoDigitYearWindow = state.Line.RunDate.year - 1980;
    }
  }
  setup.SortSlots.at(static_cast<std::size_t>(field.SortOrder - 1)) =
      SortSlot{field.Caption, index, field.FieldNumber, field.SortLetter};
  // Docket-calendar runs stop once the slot is filled and set no sort-option or subtotal state.
  if (family == ReportFamily::DocketCalendar) return;
  const char letter = field.SortLetter;
  if (letter == ' ') return;
  setup.AnySortOption = true;
  // Example: 'q' sets SubtotalOnly; 'M' in a Cases run adds a subtotal level; 'O' in a
  // revenue-allocation run does neither.
  if ((letter == 'O' && family != ReportFamily::RevenueAllocation) ||
      (field.DateGrouping && contains("mqynar", letter))) {
    setup.SubtotalOnly = true;
  } else if (!(family == ReportFamily::RevenueAllocation && letter == 'O')) {
    ++setup.SubtotalLevelCount;
  }
}

}  // namespace kestrun::setup
