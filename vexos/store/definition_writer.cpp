/*
 * Turns an in-memory report definition into the ordered records (key plus fixed-width rptdata
 * text) stored for one report number. A Writer built per call first gathers the date-range letters
 * that fields already hold, then writes the calculated-field pairs, then one record per field:
 * ranged fields first, then the rest. The record layout depends on the report family. A field's
 * payment date-range companion and the multiple-range companions are appended after its record.
 * The writer also updates the definition in place (codes, letters, RangeTo, widths, result
 * formats), and any piece that does not fit raises DefinitionError.
 */
#include "vexos/store/definition_writer.h"

#include <algorithm>
#include <optional>
#include <set>

#include "common/delphi_format.h"
#include "common/file_date.h"
#include "vexos/store/range_text.h"
#include "vexos/store/record_text.h"

namespace vexo::store {
namespace {

// Four three-character codes laid end to end; IsAllocationPaymentField compares the code against
// them in steps of three.
const std::string kPaymentFields = "X01X02X03X30";
// Stands for an absent date or day count in a six-character date piece.
const std::string kBlank6(6, ' ');

// The prefix of every DefinitionError message raised for this field.
std::string fieldName(const TFld& field, int slot) {
  return "The report field " + Trim(field.Code) + " (slot " + std::to_string(slot) + ")";
}

// A number right-aligned in `width` characters ("%Ns"); raises when it does
// not fit, so that a piece never spills into the next one.
std::string numberPiece(int value, std::size_t width, const std::string& what,
                        const std::string& owner) {
  // Example: 7 in width 2 gives " 7"; 123 in width 2 or -1 in any width raises instead.
  const std::string text = std::to_string(value);
  if (value < 0 || text.size() > width)
    throw DefinitionError(owner + " has " + what + " " + text + ", which its record cannot hold.");
  return common::padLeft(text, width);
}

// Column and line pieces: two blanks for 0.
std::string optionalNumberPiece(int value, std::size_t width, const std::string& what,
                                const std::string& owner) {
  // A zero never reaches numberPiece, so an absent column or line is stored as blanks, never as "
  // 0".
  return value == 0 ? std::string(width, ' ') : numberPiece(value, width, what, owner);
}

// Holds the state of one write of one report; FormDefinitionRecords builds it and calls run once.
class Writer {
 public:
  Writer(ReportDefinition& definition, ReportFamily family, int number,
         const WriteOptions& options, const common::FormatSettings& settings)
      : m_def(definition),
        m_family(family),
        m_number(number),
        m_options(options),
        m_settings(settings),
        m_width(static_cast<std::size_t>(RptDataWidth(family))),
        m_key(ReportNumberKey(number)) {}

  std::vector<StoredRecord> run() {
    // Checked before anything in the definition is changed.
    if (m_number < 1 || m_number > 999)
      throw DefinitionError("The report number " + std::to_string(m_number) +
                            " is outside 1-999.");
    // Must come before any field is written, so that a newly chosen letter also avoids letters of
    // fields written later.
    collectHeldLetters();
    // Calculated pairs always precede every other field record.
    writeCalculatedFields();
    // Fields with a range first, then the others from the slot after the last
    // ranged one, wrapping round.
    int lastRanged = 0;
    for (int slot = 1; slot <= ReportDefinition::kSlots; ++slot) {
      if (writable(slot) && ranged(slot)) {
        writeField(slot);
        lastRanged = slot;
      }
    }
    for (int k = 0; k < ReportDefinition::kSlots; ++k) {
      // With 26 slots and lastRanged 5, k = 0..20 gives slots 6..26 and k = 21..25 gives slots
      // 1..5; with no ranged field the order is simply 1..26.
      const int slot = (lastRanged + k) % ReportDefinition::kSlots + 1;
      if (writable(slot) && !ranged(slot)) writeField(slot);
    }
    return std::move(m_out);
  }

 private:
  // Calculated fields are left out because writeCalculatedFields has already stored them as pairs.
  bool writable(int slot) const {
    const TFld& field = m_def.ReportFields[slot];
    return field.inUse() && !field.Calculated;
  }
  bool ranged(int slot) const {
    const std::string type = Trim(m_def.ReportFields[slot].RangeType);
    // A range type of "X" counts as no range, the same as blank.
    return !type.empty() && type != "X";
  }
  bool revenue() const { return m_family == ReportFamily::RevenueAllocation; }
  bool revenueOrCaseManager() const {
    return revenue() || m_family == ReportFamily::CaseManager;
  }

  void add(std::string rptnum, const std::string& text) {
    // Every record text is cut or padded to the family's rptdata width.
    m_out.push_back({std::move(rptnum), FitText(text, m_width)});
  }

  std::string fileDate(DateValue value) const {
    return common::DateToFileDate(false, FromDateValue(value), m_settings);
  }

  // Letters already held by fields of this report: a new payment range takes
  // a letter none of them holds, whatever the pool's flags say.
  void collectHeldLetters() {
    for (const TFld& field : m_def.ReportFields)
      if (field.inUse())
        if (auto letter = DateRangeLetterPool::letterOf(field.DateRangeLetter))
          m_heldLetters.insert(*letter);
  }

  std::string companionKey(char letter, const std::string& owner) const {
    // Companion keys combine the report number in hex with a letter, so numbers from
    // kFirstNumberWithoutCompanions up cannot carry them.
    if (m_number >= kFirstNumberWithoutCompanions)
      throw DefinitionError(owner + " needs a companion record, which report number " +
                            std::to_string(m_number) + " cannot have.");
    return HexKey(m_number, letter);
  }

  // ---- Calculated fields -----------------------------------------------------

  void writeCalculatedFields() {
    std::vector<int> slots;
    for (int slot = 1; slot <= ReportDefinition::kSlots; ++slot) {
      const TFld& field = m_def.ReportFields[slot];
      if (field.inUse() && field.Calculated) slots.push_back(slot);
    }
    if (slots.empty()) return;
    // Only the Cases and revenue allocation families store calculated fields; the error names the
    // first such field in slot order.
    if (m_family != ReportFamily::Cases && !revenue())
      throw DefinitionError(fieldName(m_def.ReportFields[slots.front()], slots.front()) +
                            " is a calculated field, which this report family cannot store.");
    if (slots.size() > static_cast<std::size_t>(ReportDefinition::kMaxCalcFields))
      throw DefinitionError("The report has " + std::to_string(slots.size()) +
                            " calculated fields; at most 12 can be stored.");
    // n counts calculated fields in slot order, so the codes are z00/z01, z02/z03 and so on,
    // whatever each field's catalogue entry is.
    int n = 0;
    for (int slot : slots) writeCalculatedPair(slot, n++);
  }

  void writeCalculatedPair(int slot, int n) {
    TFld& field = m_def.ReportFields[slot];
    const std::string owner = fieldName(field, slot);
    if (field.CatalogueIndex < 1 || field.CatalogueIndex > ReportDefinition::kMaxCalcFields)
      throw DefinitionError(owner + " names no calculated field (entry " +
                            std::to_string(field.CatalogueIndex) + ").");
    TCalcFld& calc = m_def.CalcFields[field.CatalogueIndex];
    // The result format is kept only for actions 5 and 6; this also clears it in the definition
    // itself.
    if (calc.Action != 5 && calc.Action != 6) calc.ResultFormat = 0;

    const std::string evenCode = CalculatedFieldCode(2 * n);
    const std::string odd = CalculatedFieldCode(2 * n + 1);
    // The field takes the even code of its pair, so its code follows its place among the
    // calculated fields.
    field.Code = evenCode;

    const std::string caption = field.Caption;
    // The caption is split: its first 36 characters go into the second record and characters 37 to
    // 48 into the first. Example: a 40-character caption leaves 4 characters, padded to 12.
    const std::string tail = caption.size() > 36 ? caption.substr(36, 12) : std::string();
    std::string first = evenCode + "N" +
                        optionalNumberPiece(field.Column, 2, "column", owner) +
                        optionalNumberPiece(field.Line, 2, "line", owner) + FitText(tail, 12);
    // Revenue allocation records carry twelve extra '~' characters at this point.
    if (revenue()) first += std::string(12, '~');
    first += " " + numberPiece(calc.SortOrder, 1, "sort order", owner) + " " +
             FitText(calc.RangeKind, 1) + FitText(calc.RangeFrom, 20) +
             FitText(calc.RangeTo, 20);
    add(m_key, first);

    // The second record holds the odd code, the 36-character caption, then decimals, action,
    // result format, 18 characters of components and a two-digit width.
    const std::string second =
        odd + FitText(caption, 36) + numberPiece(calc.Decimals, 1, "decimals", owner) +
        numberPiece(calc.Action, 1, "action", owner) +
        numberPiece(calc.ResultFormat, 1, "result format", owner) +
        FitText(calc.Components, 18) + numberPiece(calc.Width, 2, "width", owner) + "  ";
    add(m_key, second);
  }

  // ---- Field records -----------------------------------------------------------

  void writeField(int slot) {
    TFld& field = m_def.ReportFields[slot];
    const std::string owner = fieldName(field, slot);
    const std::string code = FitText(Trim(field.Code), 3);

    // For day-count fields a RangeFrom of "Y" becomes "31" for B20 and "7" for A16 and B12; any
    // other value becomes "0". RangeTo is set to the same text.
    if (IsDayCountField(code)) {
      const bool on = Trim(field.RangeFrom) == "Y";
      field.RangeFrom = on ? (code == "B20" ? "31" : "7") : "0";
      field.RangeTo = field.RangeFrom;
    }

    // The field's old date-range record goes; the letter is taken again below
    // when the field still has a payment date range.
    if (auto letter = DateRangeLetterPool::letterOf(field.DateRangeLetter))
      m_def.DateRangeLetters.release(*letter);

    std::optional<char> taken;
    // A per-cent payment field of a revenue allocation report that has no letter of its own takes
    // its companion's letter, which is also written into its RangeTo.
    if (IsAllocationPaymentField(m_family, code) && field.PerCent &&
        !DateRangeLetterPool::letterOf(field.DateRangeLetter)) {
      taken = companionLetter(slot);
      if (taken) field.RangeTo = WithWorkLetter(field.RangeTo, *taken);
    }

    std::optional<StoredRecord> dateRange;
    // Only revenue allocation and case manager fields with a WorkFrom date get a date-range
    // companion.
    if (revenueOrCaseManager() && field.WorkFrom != kNoDate)
      dateRange = paymentDateRange(field, taken, owner);

    std::string record;
    switch (m_family) {
      case ReportFamily::Cases: record = casesRecord(field, code, owner); break;
      case ReportFamily::DocketCalendar:
      case ReportFamily::Transactions: record = docketTransactionRecord(field, code, owner); break;
      case ReportFamily::RevenueAllocation:
      case ReportFamily::CaseManager: record = revenueRecord(slot, field, code, owner); break;
    }
    add(m_key, record);

    // The report has one set of MultipleRanges, so only the first multiple-range field writes the
    // W and X companion records.
    if (field.MultiRange && !m_multipleRangesWritten) {
      WriteMultipleRanges(field, owner);
      m_multipleRangesWritten = true;
    }
    // The date-range companion goes after the field's own record.
    if (dateRange) WriteFieldDateRange(dateRange->rptnum, dateRange->rptdata);
  }

  void WriteFieldDateRange(const std::string& key, const std::string& text) {
    // A companion that shares its base field's letter replaces the record
    // the base wrote, as deleting the key before each record would.
    std::erase_if(m_out, [&](const StoredRecord& r) { return r.rptnum == key; });
    add(key, text);
  }

  // The letter of a per-cent companion of a payment field: position 19 of its
  // own RangeTo, else of the RangeTo of the field it is the companion of.
  std::optional<char> companionLetter(int slot) const {
    const TFld& field = m_def.ReportFields[slot];
    // A RangeTo longer than 18 characters carries its own letter at position 19; otherwise the
    // letter comes from the field whose MatchColumn equals this field's column, searching the
    // printed slots only.
    if (field.RangeTo.size() > 18) return WorkLetterOf(field.RangeTo);
    if (field.Column <= 0) return std::nullopt;
    for (int other = 1; other <= ReportDefinition::kPrintedSlots; ++other) {
      const TFld& base = m_def.ReportFields[other];
      if (other != slot && base.inUse() && base.MatchColumn == field.Column)
        return WorkLetterOf(base.RangeTo);
    }
    return std::nullopt;
  }

  StoredRecord paymentDateRange(TFld& field, std::optional<char> taken, const std::string& owner) {
    // The letter is chosen in order: the field's own, then the one taken from its companion, then
    // the first pool letter that is neither marked used nor held by a field.
    std::optional<char> letter = DateRangeLetterPool::letterOf(field.DateRangeLetter);
    if (!letter) letter = taken;
    if (!letter) {
      for (int i = 0; i < DateRangeLetterPool::kCount && !letter; ++i) {
        const char candidate = DateRangeLetterPool::kLetters[i];
        if (!m_def.DateRangeLetters.isUsed(candidate) && !m_heldLetters.contains(candidate))
          letter = candidate;
      }
      if (!letter)
        throw DefinitionError(owner + " needs a payment date range, but all 20 date-range "
                              "letters of the report are in use.");
    }
    // The letter is marked in the pool, held for later fields, and recorded on the field and in
    // its RangeTo.
    m_def.DateRangeLetters.markUsed(*letter);
    m_heldLetters.insert(*letter);
    field.DateRangeLetter = std::string(1, *letter);
    field.RangeTo = WithWorkLetter(field.RangeTo, *letter);
    const std::string text =
        fileDate(field.WorkFrom) + (field.WorkTo == kNoDate ? kBlank6 : fileDate(field.WorkTo));
    return {companionKey(*letter, owner), FitText(text, m_width)};
  }

  // ---- Pieces shared by the layouts ----------------------------------------------

  std::string codeAndKind(const TFld& field, std::string code) const {
    if (m_family == ReportFamily::DocketCalendar) {
      // Docket calendar reports store A01 as F03 and B01 as F04.
      if (code == "A01") code = "F03";
      else if (code == "B01") code = "F04";
    }
    // A kind of "a" is stored as a blank.
    const std::string kind = Trim(field.Kind) == "a" ? " " : FitText(field.Kind, 1);
    return code + kind;
  }

  std::string startDatePiece(const TFld& field, const std::string& owner) const {
    // Above kDayCountMarker is a real date; equal to it means a day count; below it means no date.
    if (field.TransFrom > kDayCountMarker) return fileDate(field.TransFrom);
    if (field.TransFrom == kDayCountMarker) return dayPiece(field.TransFromDays, owner);
    return kBlank6;
  }

  std::string dayPiece(int days, const std::string& owner) const {
    const std::string digits = std::to_string(days);
    if (days < 0 || digits.size() > 5)
      throw DefinitionError(owner + " has the day count " + digits +
                            ", which its record cannot hold.");
    // Example: 30 days gives "d30   "; at most five digits fit after the "d".
    return FitText("d" + digits, 6);
  }

  std::string endDatePiece(const TFld& field, const std::string& owner) const {
    if (field.TransTo > kDayCountMarker) return fileDate(field.TransTo);
    if (field.TransTo == kDayCountMarker) return dayPiece(field.TransToDays, owner);
    // Fields of kind N store no width. Otherwise width 12 gives "   x12" with UseAddlCcas and "
    // 12" without it.
    if (Trim(field.Kind) == "N") return kBlank6;
    if (field.UseAddlCcas)
      return "   x" + numberPiece(field.EffectiveWidth, 2, "width", owner);
    return "   " + numberPiece(field.EffectiveWidth, 3, "width", owner);
  }

  std::string sortPieces(const TFld& field, const std::string& code, const std::string& owner) const {
    const std::string order =
        field.SortOrder == 0 ? " " : numberPiece(field.SortOrder, 1, "sort order", owner);
    std::string type = FitText(field.SortType, 1);
    // For transactions reports with OmitDblSlashText, F06 and X06 store "/" as their sort type.
    if (m_family == ReportFamily::Transactions && m_options.OmitDblSlashText &&
        (code == "F06" || code == "X06"))
      type = "/";
    return order + type;
  }

  // RangeStart of a multiple-range field, else RangeFrom.
  std::string rangeStartPiece(TFld& field, const std::string& code, const std::string& owner) {
    if (!field.MultiRange) return FitText(field.RangeFrom, 20);
    // Outside docket and transactions reports, a display width of 3 is stored as 2 except for A18
    // and B03; the definition itself is changed.
    if (m_family != ReportFamily::DocketCalendar && m_family != ReportFamily::Transactions &&
        field.DisplayWidth == 3 && code != "A18" && code != "B03")
      field.DisplayWidth = 2;
    if (field.DisplayWidth < 1 || field.DisplayWidth > 9)
      throw DefinitionError(owner + " has multiple ranges with a display width of " +
                            std::to_string(field.DisplayWidth) + "; it must be 1 to 9.");
    // The first multiple-range field written gets W and any later one X. Example: width 2 gives
    // "]|W2" padded to 20.
    const char key = m_multipleRangeKeyUsed ? 'X' : 'W';
    m_multipleRangeKeyUsed = true;
    return FitText(std::string("]|") + key + std::to_string(field.DisplayWidth), 20);
  }

  // ---- The three layouts --------------------------------------------------------------

  std::string casesRecord(TFld& field, const std::string& code, const std::string& owner) {
    std::string rangeType = FitText(field.RangeType, 1);
    // Numeric F fields whose third character is not 9, and that are not per-cent, fold the invoice
    // status into the range type. The row comes from the range type (blank, E, I) and the column
    // from the status capped at 3. E with status 1 gives kFolded[1][1], 'G'; blank with status 3
    // gives a blank. Other range types are kept.
    if (Trim(field.Kind) == "N" && code[0] == 'F' && code[2] != '9' && !field.PerCent) {
      static const char* const kFolded[3] = {"inoo", "FGEE", "JKII"};
      const std::string type = Trim(field.RangeType);
      const int row = type.empty() ? 0 : type == "E" ? 1 : type == "I" ? 2 : -1;
      const int status = std::min<int>(field.InvoiceStatus, 3);
      if (row == 0) rangeType = status == 3 ? " " : std::string(1, kFolded[0][status]);
      else if (row > 0) rangeType = std::string(1, kFolded[row][status]);
    }
    return codeAndKind(field, code) + optionalNumberPiece(field.Column, 2, "column", owner) +
           optionalNumberPiece(field.Line, 2, "line", owner) + startDatePiece(field, owner) +
           endDatePiece(field, owner) + (field.PerCent ? "%" : " ") +
           sortPieces(field, code, owner) + rangeType + rangeStartPiece(field, code, owner) +
           FitText(field.RangeTo, 20);
  }

  std::string docketTransactionRecord(TFld& field, const std::string& code,
                                      const std::string& owner) {
    // When Width is 3 and a display width is set, the display width is stored in place of it.
    const int width = field.Width == 3 && field.DisplayWidth != 0 ? field.DisplayWidth : field.Width;
    return codeAndKind(field, code) + optionalNumberPiece(field.Column, 2, "column", owner) +
           numberPiece(width, 2, "width", owner) +
           optionalNumberPiece(field.Lines, 2, "line count", owner) +
           sortPieces(field, code, owner) + FitText(field.RangeType, 1) +
           rangeStartPiece(field, code, owner) + FitText(field.RangeTo, 20);
  }

  std::string revenueRecord(int slot, TFld& field, const std::string& code,
                            const std::string& owner) {
    // The range width piece is filled only when a range type is set and the display width, with
    // negatives taken as 0, is not zero.
    std::string rangeWidth = "  ";
    if (!IsBlank(field.RangeType)) {
      const std::string width = numberPiece(std::max(field.DisplayWidth, 0), 2, "display width", owner);
      if (width != " 0") rangeWidth = width;
    }
    std::string datePieces;
    if (revenue()) {
      datePieces = startDatePiece(field, owner) + endDatePiece(field, owner);
    } else {
      // Case manager records store the file code (3), the field code right-aligned and cut to 2,
      // four blanks and a three-digit width in place of the date pieces.
      datePieces = FitText(field.CmFileCode, 3) + common::padLeft(Trim(field.CmFieldCode), 2).substr(0, 2) +
                   "    " + numberPiece(field.EffectiveWidth, 3, "width", owner);
    }
    const std::string billing =
        (field.BillFrom == kNoDate ? kBlank6 : fileDate(field.BillFrom)) +
        (field.BillTo == kNoDate ? kBlank6 : fileDate(field.BillTo));
    const std::string perCent = field.PerCent ? "%" : field.RightAligned ? "R" : " ";

    std::string rangeType = FitText(field.RangeType, 1);
    // A per-cent field with a blank RangeFrom, or a blank in the first 15 characters of RangeTo,
    // stores no range type.
    if (field.PerCent && (IsBlank(field.RangeFrom) || IsBlank(field.RangeTo.substr(0, 15))))
      rangeType = " ";

    std::string rangeStart = rangeStartPiece(field, code, owner);
    std::string rangeEnd = FitText(field.RangeTo, 20);
    // Only non-per-cent, single-range fields of revenue allocation reports take their range from a
    // companion.
    if (revenue() && !field.PerCent && !field.MultiRange) financialTail(slot, field, rangeStart, rangeEnd);

    return codeAndKind(field, code) + optionalNumberPiece(field.Column, 2, "column", owner) +
           optionalNumberPiece(field.Line, 2, "line", owner) + rangeWidth + datePieces + billing +
           perCent + sortPieces(field, code, owner) + rangeType + rangeStart + rangeEnd;
  }

  // A dollar or hour field of a revenue allocation report keeps its range on
  // its per-cent companion: the range values come from there, the tail (kind,
  // companion column, letter, line) from its own RangeTo.
  void financialTail(int slot, const TFld& field, std::string& rangeStart, std::string& rangeEnd) const {
    if (field.MatchColumn <= 0) return;
    if (field.RangeTo.size() <= 15 || (field.RangeTo[15] != 'I' && field.RangeTo[15] != 'E')) return;
    for (int other = 1; other <= ReportDefinition::kSlots; ++other) {
      const TFld& companion = m_def.ReportFields[other];
      if (other == slot || companion.Column != field.MatchColumn) continue;
      // The field's own RangeFrom wins unless it is blank. RangeTo becomes the companion's first
      // 15 characters plus the field's own 5-character tail. Only the first field found in that
      // column is used.
      rangeStart = FitText(IsBlank(field.RangeFrom) ? companion.RangeFrom : field.RangeFrom, 20);
      if (companion.RangeTo.size() >= 15)
        rangeEnd = FitText(companion.RangeTo.substr(0, 15), 15) + FitText(field.RangeTo.substr(15), 5);
      return;
    }
  }

  // ---- Multiple ranges -------------------------------------------------------------------

  void WriteMultipleRanges(const TFld& field, const std::string& owner) {
    // Pairs 1-4 go under key W and pairs 5-8 under X. Blank pairs are skipped and an all-blank
    // part writes no record. Example: with width 5 each pair takes 10 characters, so a record
    // width of 80 would hold 8 pairs.
    const auto width = static_cast<std::size_t>(field.DisplayWidth);
    for (int part = 0; part < 2; ++part) {
      std::string text;
      for (int pair = 1 + 4 * part; pair <= 4 + 4 * part; ++pair) {
        const RangePair& range = m_def.MultipleRanges[pair];
        if (!range.blank()) text += FitText(range.From, width) + FitText(range.To, width);
      }
      if (IsBlank(text)) continue;
      if (text.size() > m_width)
        throw DefinitionError(owner + " has multiple ranges that do not fit their record: " +
                              "at most " + std::to_string(m_width / (2 * width)) +
                              " pairs of this width can be kept in each of pairs 1-4 and 5-8.");
      add(companionKey(part == 0 ? 'W' : 'X', owner), text);
    }
  }

  ReportDefinition& m_def;
  ReportFamily m_family;
  int m_number;
  WriteOptions m_options;
  const common::FormatSettings& m_settings;
  std::size_t m_width;
  std::string m_key;
  // Letters held by fields of this report, plus each letter taken during this write.
  std::set<char> m_heldLetters;
  // Set by the first multiple-range field, so later ones are keyed X.
  bool m_multipleRangeKeyUsed = false;
  // Keeps the W and X records to one set per report.
  bool m_multipleRangesWritten = false;
  // Records in write order; run moves them out to the caller.
  std::vector<StoredRecord> m_out;
};

}  // namespace

bool IsAllocationPaymentField(ReportFamily family, const std::string& code) {
  // Only revenue allocation reports have payment fields, and only three-character codes can match.
  if (family != ReportFamily::RevenueAllocation || code.size() != 3) return false;
  for (std::size_t at = 0; at < kPaymentFields.size(); at += 3)
    if (kPaymentFields.compare(at, 3, code) == 0) return true;
  return false;
}

std::string CalculatedFieldCode(int n) {
  const std::string digits = std::to_string(n);
  // Pads to at least two digits: 4 gives "z04", 12 gives "z12", 100 gives "z100".
  return "z" + std::string(digits.size() < 2 ? 2 - digits.size() : 0, '0') + digits;
}

TCalcFld& AddCalculatedColumn(ReportDefinition& definition, int slot, int column, const std::string& name,
                              const std::string& components, int action, int width) {
  // CalcFieldCount caps the catalogue at kMaxCalcFields; catalogue entries are numbered from 1.
  if (definition.CalcFieldCount >= ReportDefinition::kMaxCalcFields) {
    throw DefinitionError("The report already has " + std::to_string(ReportDefinition::kMaxCalcFields) +
                          " calculated fields.");
  }
  const int entry = ++definition.CalcFieldCount;
  TFld& f = definition.ReportFields[slot];
  // Entry 1 gets z00. The writer later renumbers codes by slot order, so this code can change when
  // the report is stored.
  f.Code = CalculatedFieldCode(2 * (entry - 1));
  f.Kind = "N";
  f.Column = column;
  f.Line = 1;
  f.Calculated = true;
  f.CatalogueIndex = entry;
  f.Caption = name;
  f.Width = width;
  TCalcFld& c = definition.CalcFields[entry];
  c.Name = name;
  c.Column = column;
  c.Slot = slot;
  c.Components = components;
  c.Action = action;
  c.Width = width;
  return c;
}

bool IsDayCountField(const std::string& code) {
  // The three codes whose RangeFrom "Y" the writer turns into a day count.
  return code == "A16" || code == "B12" || code == "B20";
}

// Changes `definition` as it writes and returns the records in the order they are to be stored.
std::vector<StoredRecord> FormDefinitionRecords(ReportDefinition& definition, ReportFamily family,
                                                int number, const WriteOptions& options,
                                                const common::FormatSettings& settings) {
  return Writer(definition, family, number, options, settings).run();
}

}  // namespace vexo::store
