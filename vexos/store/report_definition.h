// The in-memory report definition: the 26 field slots of a report, its
// calculated fields, the pairs of its one multiple-range field and the
// companion state the loader and the saver keep beside them. One object holds
// one report at a time; the designer edits it between a load and a save.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/date.h"

namespace vexo::store {

// ---- Date values ----------------------------------------------------------------
// The designer's dates: days since 30 December 1899 as a double. 0 means no
// date; exactly 1.0 in a "from" date marks a range given as day counts.
using DateValue = double;
inline constexpr DateValue kNoDate = 0.0;
inline constexpr DateValue kDayCountMarker = 1.0;

DateValue ToDateValue(const common::Date& date);
common::Date FromDateValue(DateValue value);

// ---- Numbered tables ------------------------------------------------------------
// A fixed table numbered First..Last, as the definition numbers its slots.
// Every access is checked: a number outside the table raises std::out_of_range.
template <typename T, int First, int Last>
class NumberedTable {
 public:
  static constexpr int kFirst = First;
  static constexpr int kLast = Last;

  T& operator[](int number) { return m_items.at(indexOf(number)); }
  const T& operator[](int number) const { return m_items.at(indexOf(number)); }
  auto begin() { return m_items.begin(); }
  auto end() { return m_items.end(); }
  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }
  bool operator==(const NumberedTable&) const = default;

 private:
  static std::size_t indexOf(int number) {
    if (number < First || number > Last)
      throw std::out_of_range("entry " + std::to_string(number) + " is outside " +
                              std::to_string(First) + "-" + std::to_string(Last));
    return static_cast<std::size_t>(number - First);
  }
  std::array<T, Last - First + 1> m_items{};
};

// ---- Field slot -----------------------------------------------------------------
// One field of a report. Single-letter texts hold " " when blank, as they are
// read from the records.
struct TFld {
  std::string Code;           // group letter and two digits; "z" + 2 digits when calculated; "" = unused
  std::string Caption;        // column caption
  int Column = 0;             // printed column 1-21; 0 = range only
  int Line = 0;               // stacked line 1-3 (c, r, m); 1 for d and t
  int Width = 0;              // column width (d, t)
  int Lines = 0;              // lines per entry (d, t)
  int SortOrder = 0;          // 0 none, 1-5, 9 the responsible-attorneys pseudo sort
  std::string SortType = " "; // "O", "S", "P" or a date-grouping letter
  bool DateGrouped = false;   // transactions: SortType is a date grouping
  DateValue TransFrom = kNoDate, TransTo = kNoDate;  // first date range; 1.0 = day counts
  DateValue BillFrom = kNoDate, BillTo = kNoDate;    // billing-date range (r, m)
  DateValue WorkFrom = kNoDate, WorkTo = kNoDate;    // payment-date range (r)
  std::string DateRangeLetter = " ";  // a-t keying the field date-range record
  int TransFromDays = 0, TransToDays = 0;
  std::string RangeType = " ";  // blank or "N" none, "I", "E", "X", "Y"
  std::string Kind = " ";       // data kind letter ("N" numeric)
  int DisplayWidth = 0;
  std::string RangeFrom, RangeTo;  // up to 20 characters each
  bool PerCent = false;            // per-cent companion of a financial column
  int MatchColumn = 0, MatchLine = 0;  // the per-cent companion of a dollar or hour field
  bool RangeOnly = false;
  bool MultiRange = false;
  std::string CmFileCode;          // case manager description file code
  std::string CmFieldCode = "0";   // case manager field code
  bool RightAligned = false;
  int CatalogueIndex = -1;         // catalogue entry; the CalcFields entry of a calculated field
  int EffectiveWidth = 0;
  bool WrappedText = false;        // kept for the designer
  bool Calculated = false;
  std::uint8_t InvoiceStatus = 3;  // 0 invoiced, 1 non-invoiced, 2 all, 3 not chosen
  bool ColumnVisible = false;      // kept for the designer
  bool UseAddlCcas = false;        // additional coordinating attorneys

  bool inUse() const { return !Code.empty() && Code.find_first_not_of(' ') != std::string::npos; }
  bool operator==(const TFld&) const = default;
};

// ---- Calculated field -----------------------------------------------------------
// A new entry is a cleared one (ClearCalcFieldSlot).
struct TCalcFld {
  std::string Name;        // at most 36 characters; also the column caption
  int Column = 0;
  std::string Components;  // up to six: 2-digit column + flag letter ("N" hidden)
  int Width = 15;
  int Slot = 0;            // the ReportFields slot that shows it
  int Decimals = 2;
  int SortOrder = 0;
  std::string RangeKind;   // "", "I" or "E"
  std::string RangeFrom, RangeTo;
  int Action = 0;          // 0-6
  int ResultFormat = 0;    // 0 decimal, 1 per cent, 2 per cent change (actions 5, 6)
  int ComboIndex = -1;

  bool operator==(const TCalcFld&) const = default;
};

struct RangePair {
  std::string From, To;
  bool blank() const;
  bool operator==(const RangePair&) const = default;
};

// ---- Field date-range letters -----------------------------------------------------
// The pool "abcdefghijklmnopqrst" with one used-flag per letter.
class DateRangeLetterPool {
 public:
  static constexpr char kLetters[] = "abcdefghijklmnopqrst";
  static constexpr int kCount = 20;

  static bool isPoolLetter(char letter);
  // The letter of a field's DateRangeLetter text, when it is one of the pool.
  static std::optional<char> letterOf(const std::string& text);

  bool isUsed(char letter) const;
  void markUsed(char letter);
  void release(char letter);
  // The first letter whose flag is clear, or nothing when all 20 are used.
  std::optional<char> firstUnused() const;
  void clear() { m_used.fill(false); }
  bool operator==(const DateRangeLetterPool&) const = default;

 private:
  std::array<bool, kCount> m_used{};
};

// ---- The definition ----------------------------------------------------------------
class ReportDefinition {
 public:
  static constexpr int kSlots = 26;
  static constexpr int kPrintedSlots = 21;
  static constexpr int kFirstRangeOnlySlot = 22;
  static constexpr int kMaxCalcFields = 12;
  static constexpr int kRangePairs = 8;

  NumberedTable<TFld, 1, kSlots> ReportFields;
  // Entry 0 is the designer's working copy; 1..CalcFieldCount are in use.
  NumberedTable<TCalcFld, 0, kMaxCalcFields> CalcFields;
  int CalcFieldCount = 0;
  int CurrentCalcField = -1;
  // The pairs of the report's one multiple-range field, packed from the first.
  NumberedTable<RangePair, 1, kRangePairs> MultipleRanges;
  DateRangeLetterPool DateRangeLetters;

  // Left by a load for a run or for the report stacker: one entry per field
  // record (code 3, column and line or width 4, kind letter 1) and the
  // report's number as keyed ("%3s").
  std::vector<std::string> PrintFieldList;
  std::string LoadedReportNumber;
  // Left by a load from the manager's own report list: the display forms
  // (two 8-character dates) of the complete transaction-, billing- and
  // payment-date ranges of the report.
  std::vector<std::string> TDatesList, BDatesList, WDatesList;

  // Resets one calculated-field entry (0-12) to its cleared values.
  void ClearCalcFieldSlot(int entry);
  // The codes and captions of all slots and the pairs emptied (a save that
  // finds its report gone leaves the definition so).
  void ClearTexts();
  // An empty definition: every slot, entry, pair, letter flag and list as new.
  void Clear();

  // The number of slots whose Code is set.
  int usedSlotCount() const;

  bool operator==(const ReportDefinition&) const = default;
};

}  // namespace vexo::store
