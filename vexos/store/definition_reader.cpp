/*
 * Reads the stored records of one report into a ReportDefinition, and checks that a definition
 * survives being stored and read back. Reader::run clears the definition and gives every record a
 * field slot (placeRecords) before reading any field, because a row-layout slot depends on all
 * printed records. It then reads each record into its slot, or as the second record of a
 * calculated-field pair, and finally reads the multiple ranges of the first multi-range field.
 * Companion records, looked up by a hex key of the report number and a letter, supply payment date
 * ranges and range pairs. StorageFault forms records from a copy and passes them to
 * ReadBackDefinitionRecords, which reads them back as a new load would.
 */
#include "vexos/store/definition_reader.h"

#include <algorithm>

#include "common/file_date.h"
#include "vexos/store/definition_writer.h"
#include "vexos/store/range_text.h"
#include "vexos/store/record_text.h"

namespace vexo::store {
namespace {

// Sort-type letters whose first letter marks a Transactions field as date-grouped (see
// readFieldRecord).
const std::string kDateGroupLetters = "MmonQquaYyer";

// Positions (from 1) of the pieces that the layouts place differently.
struct Layout {
  // A perCent of 0 means the layout has no per-cent mark. In each layout rangeEnd is rangeStart +
  // 20, for example 25 + 20 = 45 for cases.
  int perCent, sortOrder, sortType, rangeType, rangeStart, rangeEnd;
};
constexpr Layout kCasesLayout{21, 22, 23, 24, 25, 45};
constexpr Layout kDocketLayout{0, 11, 12, 13, 14, 34};
constexpr Layout kRevenueLayout{35, 36, 37, 38, 39, 59};

class Reader {
 public:
  Reader(ReportDefinition& definition, ReportFamily family, int number,
         const CompanionReader& companions, const LoadOptions& options,
         const common::FormatSettings& settings)
      : m_def(definition),
        m_family(family),
        m_number(number),
        m_companions(companions),
        m_options(options),
        m_settings(settings) {}

  void run(const std::vector<std::string>& records) {
    m_def.Clear();
    // Only a load for a run records the report's number key.
    if (m_options.ForRun) m_def.LoadedReportNumber = ReportNumberKey(m_number);
    const std::vector<int> slots = placeRecords(records);
    for (std::size_t i = 0; i < records.size(); ++i) {
      // A second calculated record has no slot of its own (its slots entry stays 0). It fills the
      // entry its first record opened.
      if (isSecondCalculatedRecord(records[i])) readSecondCalculatedRecord(records[i]);
      else readFieldRecord(slots.at(i), records[i]);
    }
    // Only the first multi-range field met gets the pairs from the companion records.
    if (m_multipleRangeSlot > 0) ReadMultipleRanges();
  }

 private:
  bool cases() const { return m_family == ReportFamily::Cases; }
  bool revenue() const { return m_family == ReportFamily::RevenueAllocation; }
  bool caseManager() const { return m_family == ReportFamily::CaseManager; }
  bool rowLayout() const { return FamilyHasRowLayout(m_family); }
  const Layout& layout() const {
    return cases() ? kCasesLayout : rowLayout() ? kRevenueLayout : kDocketLayout;
  }

  static int number(const std::string& piece, const char* what) {
    const auto value = NumberOfPiece(piece);
    if (!value) throw std::runtime_error(std::string("The ") + what + " '" + piece + "' is not a number.");
    return *value;
  }

  // Calculated-field records are told apart by their code: the first of a
  // pair has an even number after "z", the second an odd one.
  static std::optional<int> calculatedNumber(const std::string& record) {
    if (record.empty() || record[0] != 'z') return std::nullopt;
    // The two characters after "z" give the number. A blank pair throws even if NumberOfPiece
    // would accept it. For example, "z06" is the first record of a pair and "z07" is the second.
    const auto n = NumberOfPiece(TextAt(record, 2, 2));
    if (!n || IsBlank(TextAt(record, 2, 2)))
      throw std::runtime_error("The calculated-field code '" + TextAt(record, 1, 3) + "' is not valid.");
    return n;
  }
  static bool isSecondCalculatedRecord(const std::string& record) {
    const auto n = calculatedNumber(record);
    return n && *n % 2 == 1;
  }

  // ---- Slots ---------------------------------------------------------------------
  // c, r, m: printed fields take slots 1.. in the order of their column and
  // line; d, t: the slot is the column. Range-only fields take slots from 22.
  std::vector<int> placeRecords(const std::vector<std::string>& records) const {
    // Slot 0 in the result means "not placed yet". It stays 0 for second calculated records.
    std::vector<int> slots(records.size(), 0);
    // Indexed 1..kSlots; index 0 is never used.
    std::vector<bool> taken(ReportDefinition::kSlots + 1, false);
    auto fail = [] {
      throw DefinitionLayoutError("The report's fields do not fit its 26 field slots.");
    };
    int printed = 0;
    std::vector<std::string> keys;
    for (const std::string& record : records) {
      // A record is printed when its column (two characters at 5) is not blank. Its key is column
      // plus line (four characters at 5).
      if (isSecondCalculatedRecord(record) || IsBlank(TextAt(record, 5, 2))) continue;
      ++printed;
      keys.push_back(TextAt(record, 5, 4));
    }
    std::sort(keys.begin(), keys.end());
    std::vector<bool> keyUsed(keys.size(), false);

    // In a row layout, range-only fields start after the printed ones, and never before
    // kFirstRangeOnlySlot. Otherwise they start at kFirstRangeOnlySlot.
    int nextRangeOnly = std::max(ReportDefinition::kFirstRangeOnlySlot, rowLayout() ? printed + 1 : 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::string& record = records[i];
      if (isSecondCalculatedRecord(record)) continue;
      if (IsBlank(TextAt(record, 5, 2))) continue;
      int slot = 0;
      if (rowLayout()) {
        const std::string key = TextAt(record, 5, 4);
        // The slot is the key's rank in sorted order. For example, keys "0201", "0101" and "0102"
        // get slots 3, 1 and 2. keyUsed gives equal keys consecutive slots, in record order.
        for (std::size_t k = 0; k < keys.size() && slot == 0; ++k)
          if (!keyUsed[k] && keys[k] == key) {
            keyUsed[k] = true;
            slot = static_cast<int>(k) + 1;
          }
      } else {
        slot = number(TextAt(record, 5, 2), "column");
      }
      // A duplicate column (d, t) or more than kSlots printed fields fails the whole load.
      if (slot < 1 || slot > ReportDefinition::kSlots || taken.at(static_cast<std::size_t>(slot))) fail();
      taken.at(static_cast<std::size_t>(slot)) = true;
      slots[i] = slot;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (isSecondCalculatedRecord(records[i]) || slots[i] != 0) continue;
      // Skips slots already taken by printed fields. Running past kSlots fails.
      while (nextRangeOnly <= ReportDefinition::kSlots && taken.at(static_cast<std::size_t>(nextRangeOnly)))
        ++nextRangeOnly;
      if (nextRangeOnly > ReportDefinition::kSlots) fail();
      taken.at(static_cast<std::size_t>(nextRangeOnly)) = true;
      slots[i] = nextRangeOnly++;
    }
    return slots;
  }

  // ---- Dates ------------------------------------------------------------------------

  DateValue dateOf(const std::string& fileDate) const {
    // A blank date piece reads as kNoDate.
    if (IsBlank(fileDate)) return kNoDate;
    return ToDateValue(common::FileDateToDate(fileDate, false, m_settings));
  }
  std::string display(const std::string& fileDate) const {
    return common::FileDateToDisplay(fileDate, true, m_settings);
  }
  // A piece starting with "d" holds a day count instead of a date.
  static bool isDayPiece(const std::string& piece) { return !piece.empty() && piece[0] == 'd'; }
  static int days(const std::string& piece) {
    int value = 0;
    // Reads the digits after "d" up to the first non-digit, stopping once the value reaches
    // 100000. For example, "d00030" gives 30.
    for (std::size_t i = 1; i < piece.size() && piece[i] >= '0' && piece[i] <= '9' && value < 100000; ++i)
      value = value * 10 + (piece[i] - '0');
    return value;
  }
  void addDates(std::vector<std::string>& list, const std::string& from, const std::string& to) const {
    // Lists only main-list loads, with two real dates (no blank or day-count piece), and each
    // display pair once.
    if (!m_options.FromMainList || IsBlank(from) || IsBlank(to) || isDayPiece(from) || isDayPiece(to)) return;
    const std::string text = display(from) + display(to);
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
  }

  // The start and end pieces of the first date range (c at 9, r at 11).
  void readTransactionDates(TFld& field, const std::string& record, int at) {
    const std::string start = TextAt(record, at, 6);
    if (isDayPiece(start)) {
      field.TransFrom = kDayCountMarker;
      field.TransFromDays = days(start);
    } else {
      field.TransFrom = dateOf(start);
    }
    const std::string end = TextAt(record, at + 6, 6);
    // A non-blank end (first three characters) makes this a closed range with a fixed width of 15.
    // Otherwise the end piece holds the column width: two digits after an "x" that also sets
    // UseAddlCcas, or three digits at its fourth position.
    if (!IsBlank(end.substr(0, 3))) {
      if (isDayPiece(end)) {
        field.TransTo = kDayCountMarker;
        field.TransToDays = days(end);
      } else {
        field.TransTo = dateOf(end);
      }
      field.EffectiveWidth = 15;
    } else if (end[3] == 'x') {
      field.UseAddlCcas = true;
      field.EffectiveWidth = number(end.substr(4, 2), "column width");
    } else {
      field.EffectiveWidth = number(end.substr(3, 3), "column width");
    }
    addDates(m_def.TDatesList, start, end);
  }

  // ---- Field records ---------------------------------------------------------------------

  void readFieldRecord(int slot, const std::string& record) {
    TFld& field = m_def.ReportFields[slot];
    // The slot is reset first, so nothing from an earlier load or record remains.
    field = TFld{};
    const std::string stored = TextAt(record, 1, 3);
    std::string code = stored;
    field.Calculated = code[0] == 'z';
    // Some stored codes are read under another code. PrintFieldList below still uses the stored
    // code, except revenue A08.
    if (m_family == ReportFamily::DocketCalendar) {
      if (code == "F03") code = "A01";
      else if (code == "F04") code = "B01";
    } else if (revenue() && code == "A08") {
      code = "A04";
    }
    field.Code = code;
    // Case manager fields with a numeric code also carry a file code (three characters at 11) and
    // a field code (two at 14).
    if (caseManager() && code[0] >= '0' && code[0] <= '9') {
      field.CmFileCode = TrimRight(TextAt(record, 11, 3));
      field.CmFieldCode = Trim(TextAt(record, 14, 2));
    }
    const std::string kind = TextAt(record, 4, 1);
    // Kinds "A" and "S" are read as "C". PrintFieldList keeps the stored kind.
    field.Kind = kind == "A" || kind == "S" ? "C" : kind;
    field.Column = number(TextAt(record, 5, 2), "column");
    // Row layouts store the line at 7. The other layouts store width at 7 and line count at 9,
    // with a single line.
    if (rowLayout()) {
      field.Line = number(TextAt(record, 7, 2), "line");
    } else {
      field.Width = number(TextAt(record, 7, 2), "width");
      field.Line = 1;
      field.Lines = number(TextAt(record, 9, 2), "line count");
    }

    if (!field.Calculated) {
      if (cases()) readTransactionDates(field, record, 9);
      if (revenue()) readTransactionDates(field, record, 11);
      if (caseManager()) field.EffectiveWidth = number(TextAt(record, 20, 3), "column width");
      if (revenue() || caseManager()) {
        field.BillFrom = dateOf(TextAt(record, 23, 6));
        field.BillTo = dateOf(TextAt(record, 29, 6));
        addDates(m_def.BDatesList, TextAt(record, 23, 6), TextAt(record, 29, 6));
      }
    }

    const Layout& at = layout();
    // For cases even calculated fields carry these pieces. For the other families only ordinary
    // fields do.
    if (cases() || !field.Calculated) {
      if (at.perCent > 0) {
        const std::string mark = TextAt(record, at.perCent, 1);
        // One mark position holds either "%" (per cent) or "R" (right aligned). "R" is not read
        // for cases.
        field.PerCent = mark == "%";
        field.RightAligned = !cases() && mark == "R";
      }
      field.SortOrder = number(TextAt(record, at.sortOrder, 1), "sort order");
      field.SortType = TextAt(record, at.sortType, 1);
      // A "/" sort type on a non-row layout is read as blank.
      if (!rowLayout() && field.SortType == "/") field.SortType = " ";
      field.RangeType = TextAt(record, at.rangeType, 1);
      field.RangeFrom = TrimRight(TextAt(record, at.rangeStart, 20));
      field.RangeTo = TrimRight(TextAt(record, at.rangeEnd, 20));
    }
    if (m_family == ReportFamily::Transactions && !IsBlank(field.SortType) &&
        kDateGroupLetters.find(field.SortType[0]) != std::string::npos)
      field.DateGrouped = true;

    // A range starting "]|" marks a multi-range field. Its fourth character, when a digit, is the
    // width of each range text; for example "]|x5" gives 5, and anything else gives 0, which stops
    // ReadMultipleRanges.
    if (!field.Calculated && field.RangeFrom.starts_with("]|")) {
      field.MultiRange = true;
      const char digit = field.RangeFrom.size() > 3 ? field.RangeFrom[3] : ' ';
      field.DisplayWidth = digit >= '0' && digit <= '9' ? digit - '0' : 0;
      if (m_multipleRangeSlot == 0) m_multipleRangeSlot = slot;
    }

    // For a cases F-field not ending in 9, one stored range-type letter carries both an invoice
    // status and a range type.
    if (cases() && !field.Calculated && code[0] == 'F' && code[2] != '9' && !field.PerCent)
      unfoldInvoiceStatus(field);
    if (IsAllocationPaymentField(m_family, code)) readPaymentLetter(field);
    if (!field.PerCent && !field.Calculated) readFinancialTail(field);

    // A day-count field's range collapses to "Y" when any non-zero value is stored, else "N", on
    // both ends.
    if (IsDayCountField(code)) {
      const std::string value = Trim(field.RangeFrom);
      field.RangeFrom = !value.empty() && value != "0" ? "Y" : "N";
      field.RangeTo = field.RangeFrom;
    }

    // The print list is capped at kSlots entries. Each entry is code, column and line (four
    // characters at 5), then kind.
    if (m_options.ForRun && !field.Calculated && m_def.PrintFieldList.size() < ReportDefinition::kSlots)
      m_def.PrintFieldList.push_back((revenue() && stored == "A08" ? "A04" : stored) +
                                     TextAt(record, 5, 4) + kind);

    // Runs last, so the calculated entry takes the column and slot already set above.
    if (field.Calculated) readFirstCalculatedRecord(slot, field, record);
  }

  void unfoldInvoiceStatus(TFld& field) const {
    struct Fold { char stored; std::uint8_t status; const char* type; };
    static const Fold kFolds[] = {{'E', 2, "E"}, {'F', 0, "E"}, {'G', 1, "E"},
                                  {'I', 2, "I"}, {'J', 0, "I"}, {'K', 1, "I"},
                                  {'i', 0, " "}, {'n', 1, " "}, {'o', 2, " "}, {' ', 2, " "}};
    for (const Fold& fold : kFolds)
      if (field.RangeType[0] == fold.stored) {
        field.InvoiceStatus = fold.status;
        field.RangeType = fold.type;
        return;
      }
  }

  void readPaymentLetter(TFld& field) {
    const std::optional<char> stored = WorkLetterOf(field.RangeTo);
    if (!stored) return;
    const char letter = *stored;
    field.DateRangeLetter = std::string(1, letter);
    m_def.DateRangeLetters.markUsed(letter);
    // Reports at or above kFirstNumberWithoutCompanions have no companion records. When no range
    // is found, the letter is given back and the field shows none.
    if (m_number >= kFirstNumberWithoutCompanions ||
        !ReadFieldDateRange(HexKey(m_number, letter), field.WorkFrom, field.WorkTo)) {
      field.DateRangeLetter = " ";
      m_def.DateRangeLetters.release(letter);
    }
    // The letter is stripped from RangeTo whether or not its range was found.
    field.RangeTo = WithoutWorkLetter(field.RangeTo);
  }

  // The payment date range kept under `key` (two hex digits and a letter);
  // false when there is no such record or it is blank. A blank date piece is
  // no date.
  bool ReadFieldDateRange(const std::string& key, DateValue& from, DateValue& to) {
    const std::optional<std::string> text = m_companions(key);
    if (!text || IsBlank(*text)) return false;
    // The companion text holds from at 1..6 and to at 7..12.
    from = dateOf(TextAt(*text, 1, 6));
    to = dateOf(TextAt(*text, 7, 6));
    addDates(m_def.WDatesList, TextAt(*text, 1, 6), TextAt(*text, 7, 6));
    return true;
  }

  void readFinancialTail(TFld& field) const {
    const std::string& code = field.Code;
    bool tail = false;
    if (cases()) {
      // Cases: F and X codes with characters 16..20 of RangeTo filled. Revenue: the listed code
      // heads with characters 16..18 filled.
      tail = (code[0] == 'F' || code[0] == 'X') && !IsBlank(TextAt(field.RangeTo, 16, 5));
    } else if (revenue()) {
      const std::string head = code.substr(0, 2);
      tail = !IsBlank(TextAt(field.RangeTo, 16, 3)) &&
             (head == "F1" || head == "X0" || head == "X1" || head == "X2" || head == "X3");
    }
    if (!tail) return;
    std::optional<PerCentTie> tie;
    try {
      tie = PerCentTieOf(field.RangeTo, m_family);
    } catch (const std::invalid_argument& e) {
      throw std::runtime_error(e.what());
    }
    if (!tie) return;
    field.MatchColumn = tie->column;
    field.MatchLine = tie->line;
    field.RangeTo = TiedRangeValue(field.RangeTo);
  }

  // ---- Calculated fields ---------------------------------------------------------------------

  static int calculatedEntry(int n) {
    // Each pair shares one entry: z00/z01 are entry 1 and z06/z07 are entry 4. An entry above
    // kMaxCalcFields fails the load.
    const int entry = n / 2 + 1;
    if (entry > ReportDefinition::kMaxCalcFields)
      throw std::runtime_error("The calculated field z" + std::to_string(n) + " is beyond the twelfth.");
    return entry;
  }

  void readFirstCalculatedRecord(int slot, TFld& field, const std::string& record) {
    const int entry = calculatedEntry(*calculatedNumber(record));
    field.CatalogueIndex = entry;
    TCalcFld& calc = m_def.CalcFields[entry];
    calc.Slot = slot;
    calc.Column = field.Column;
    // For example, outside revenue the sort order is at 22, the range kind at 24, from at 25..44
    // and to at 45..64.
    const int at = revenue() ? 33 : 21;
    calc.SortOrder = number(TextAt(record, at + 1, 1), "sort order");
    calc.RangeKind = Trim(TextAt(record, at + 3, 1));
    calc.RangeFrom = Trim(TextAt(record, at + 4, 20));
    calc.RangeTo = Trim(TextAt(record, at + 24, 20));
    // Appends to the name. readSecondCalculatedRecord later overwrites it with the full name.
    calc.Name += TrimRight(TextAt(record, 9, 12));
  }

  void readSecondCalculatedRecord(const std::string& record) {
    const int entry = calculatedEntry(*calculatedNumber(record));
    // The count is the highest entry seen, not the number of pairs read.
    m_def.CalcFieldCount = std::max(m_def.CalcFieldCount, entry);
    TCalcFld& calc = m_def.CalcFields[entry];
    calc.Name = TrimRight(TextAt(record, 4, 36));
    calc.Decimals = number(TextAt(record, 40, 1), "decimals");
    calc.Action = number(TextAt(record, 41, 1), "action");
    calc.ResultFormat = number(TextAt(record, 42, 1), "result format");
    calc.Components = TrimRight(TextAt(record, 43, 18));
    calc.Width = number(TextAt(record, 61, 2), "width");
    // The caption and width reach the field only when calc.Slot is already in 1..kSlots, that is,
    // when the first record of the pair was read earlier.
    if (calc.Slot >= 1 && calc.Slot <= ReportDefinition::kSlots) {
      TFld& field = m_def.ReportFields[calc.Slot];
      field.Caption = calc.Name;
      field.Width = calc.Width;
    }
  }

  // ---- Multiple ranges ---------------------------------------------------------------------------

  // Records hex + "W" and "X" cut into pairs of the field's display width.
  void ReadMultipleRanges() {
    TFld& field = m_def.ReportFields[m_multipleRangeSlot];
    const auto width = static_cast<std::size_t>(field.DisplayWidth);
    if (width == 0 || m_number >= kFirstNumberWithoutCompanions) return;
    int pair = 0;
    for (char letter : {'W', 'X'}) {
      const auto stored = m_companions(HexKey(m_number, letter));
      if (!stored) continue;
      std::string rest = *stored;
      // Each companion record is padded to 71 characters, so a short one still yields whole pairs.
      if (rest.size() < 71) rest.resize(71, ' ');
      while (!IsBlank(rest) && pair < ReportDefinition::kRangePairs) {
        // Pairs are numbered from 1 and run on from W into X, up to kRangePairs. For example, a
        // width of 5 takes 10 characters per pair.
        RangePair& range = m_def.MultipleRanges[++pair];
        range.From = TrimRight(TextAt(rest, 1, static_cast<int>(width)));
        range.To = TrimRight(TextAt(rest, static_cast<int>(width) + 1, static_cast<int>(width)));
        rest.erase(0, std::min(rest.size(), 2 * width));
      }
    }
    // The field itself shows the first pair.
    field.RangeFrom = m_def.MultipleRanges[1].From;
    field.RangeTo = m_def.MultipleRanges[1].To;
  }

  // The references must outlive the Reader. Here it lives only for one ReadDefinitionRecords call.
  ReportDefinition& m_def;
  ReportFamily m_family;
  int m_number;
  const CompanionReader& m_companions;
  LoadOptions m_options;
  const common::FormatSettings& m_settings;
  // 0 means no multi-range field was found.
  int m_multipleRangeSlot = 0;
};

}  // namespace

void ReadDefinitionRecords(ReportDefinition& definition, ReportFamily family, int number,
                           const std::vector<std::string>& records,
                           const CompanionReader& companions, const LoadOptions& options,
                           const common::FormatSettings& settings) {
  try {
    Reader(definition, family, number, companions, options, settings).run(records);
  } catch (...) {
    // A failed load never leaves a half-filled definition behind.
    definition.Clear();
    throw;
  }
}

ReportDefinition ReadBackDefinitionRecords(const std::vector<StoredRecord>& records, const ReportDefinition& design,
                                           ReportFamily family, int number, const common::FormatSettings& settings) {
  const std::string own = ReportNumberKey(number);
  std::vector<std::string> texts;
  // Only the records under the report's own number key are field records. The others are reached
  // through the companion lookup.
  for (const StoredRecord& record : records)
    if (record.rptnum == own) texts.push_back(record.rptdata);
  ReportDefinition definition;
  ReadDefinitionRecords(
      definition, family, number, texts,
      [&records](const std::string& key) -> std::optional<std::string> {
        for (const StoredRecord& record : records)
          if (record.rptnum == key) return record.rptdata;
        return std::nullopt;
      },
      LoadOptions{}, settings);
  // A report that would come back with fewer fields than the design shows
  // (all of them lost on the way, say) is never stored and called saved.
  if (const int kept = definition.usedSlotCount(), shown = design.usedSlotCount(); kept < shown)
    throw std::runtime_error("it would hold " + std::to_string(kept) + " of the design's " + std::to_string(shown) +
                             " fields.");
  return definition;
}

std::optional<std::string> StorageFault(const ReportDefinition& definition, ReportFamily family,
                                        const WriteOptions& options, const common::FormatSettings& settings) {
  constexpr int kCheckNumber = 1;  // any number that has companion records
  // Works on a copy, so the caller's definition is left as it was.
  ReportDefinition copy = definition;
  std::vector<StoredRecord> records;
  try {
    records = FormDefinitionRecords(copy, family, kCheckNumber, options, settings);
  } catch (const DefinitionError& e) {
    // A fault in forming the records is reported with its own message.
    return std::string(e.what());
  }
  try {
    ReadBackDefinitionRecords(records, copy, family, kCheckNumber, settings);
  } catch (const std::exception& e) {
    // A fault in reading the records back, including the field-count check, is prefixed with
    // kNotOpenedAgainText.
    return kNotOpenedAgainText + std::string(e.what());
  }
  // Nothing means the definition can be stored and read back.
  return std::nullopt;
}

}  // namespace vexo::store
