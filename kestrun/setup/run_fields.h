// The report's working tables that set-up fills from the stored definition:
// one run-time entry per report field, the sort slots, the column tables,
// the financial periods, the calculated fields, the financial column index
// and the description-term filters. Read-only for the record loops, apart
// from the working fields their own parts name.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/field_info.h"

namespace kestrun::setup {

inline constexpr int kRunFieldCount = 26;   // RunFields entries 0-25
inline constexpr int kColumnCount = 26;     // print columns 1-26
inline constexpr int kSortSlotCount = 5;
inline constexpr int kMaxCalcFields = 12;
inline constexpr int kPeriodBoundaryCount = 41;
inline constexpr int kAmountKindCount = 7;  // F C T A B P R

// Value kinds of a run field.
inline constexpr std::uint8_t kValueAmount = 1;
inline constexpr std::uint8_t kValueText = 2;
inline constexpr std::uint8_t kValueDate = 3;
inline constexpr std::uint8_t kValueTime = 4;

// One report field at run time.
struct TVEXODat {
  std::string Code;
  std::string Caption;
  std::string Heading;
  std::uint8_t ValueKind = 0;
  int Width = 0;
  std::uint8_t InvoiceBasis = 0;  // 0 invoiced, 1 non-invoiced, 2 total, 3 none
  int FieldNumber = 0;
  int PrintColumn = 0;  // 1-26; 0 = range-only
  int PrintLine = 0;
  int Lines = 1;
  std::string DisplayMask;
  std::string FinDateFrom, FinDateTo;
  std::string TransDateFrom, TransDateTo;
  std::string BillDateFrom, BillDateTo;
  std::string PayDateFrom, PayDateTo;
  int SortOrder = 0;
  char SortLetter = ' ';
  char RangeKind = ' ';  // ' ' none, 'I' include, 'E' exclude
  char RangeDataLetter = ' ';
  int RangeWidth = 0;
  bool DateGrouping = false;
  bool Totalled = false;
  std::string RangeFrom, RangeTo;
  std::int64_t RangeFromCents = 0;
  std::int64_t RangeToCents = 0;
  bool HasFinancialRange = false;
  std::array<bool, 6> PairedAmountFlags{};  // flags 1-6 at 0-5
  bool TwoPart = false;
  bool PlainAmount = false;
  int RequestedWidth = 0;  // the definition's own width of a text field (0 none)
  // Bound by the field catalogue's registration; read by the loops.
  std::shared_ptr<vexo::common::TFieldInfo> SourceField;
  // The field's column in the sort work record (none when not sorted or printed).
  std::shared_ptr<vexo::common::TFieldInfo> WorkField;

  bool InUse() const { return !Code.empty(); }
};

struct SortSlot {
  std::string Caption;  // "z" for a calculated field
  int FieldIndex = -1;  // RunFields index, or the calculated field's number
  int FieldNumber = 0;
  char BreakLetter = ' ';
};

struct FinancialRangeSlot {
  int PrintColumn = -1;
  int FieldIndex = -1;
  int Mode = -1;  // 1 include, 2 exclude; -1 the per-cent column has no range
  bool InUse() const { return FieldIndex >= 0; }
  bool HasRange() const { return InUse() && (Mode == 1 || Mode == 2); }
};

struct CoordinatingAttorneyShare {
  std::string AttorneyCode;       // 4 characters
  std::int64_t PercentHundredths;  // the percentage in hundredths (33.33 % = 3333)
};

struct CoordinatingAttorneys {
  std::string ClientCode;  // 7 characters
  std::vector<CoordinatingAttorneyShare> Shares;  // at most 10
};

struct CellPosition {
  int Column = -1;
  int Line = -1;
};

// Amounts a revenue allocation report shows (AmountsShown and
// UnbilledAmountsShown), in this order.
enum AmountShown {
  kActualHours, kActualAmount, kBilledHours, kBilledAmount,
  kAmountWrittenUp, kAmountWrittenDown, kHoursWrittenUp, kHoursWrittenDown
};

struct ReportSetup {
  std::array<TVEXODat, kRunFieldCount> RunFields;
  int LastFieldIndex = 0;

  std::array<SortSlot, kSortSlotCount> SortSlots;  // slots 1-5 at 0-4
  int SortFieldCount = 0;

  std::array<FinancialRangeSlot, kColumnCount> FinancialRangeSlots;  // slot n at n-1
  bool HasFinancialRanges = false;

  // Per print column 1-26 at index 0-25.
  std::array<int, kColumnCount> ColumnWidths{};
  std::array<int, kColumnCount> ColumnLines{};
  std::array<bool, kColumnCount> TotalledColumns{};
  std::array<bool, kColumnCount> TwoPartColumns{};
  std::array<int, kColumnCount> ColumnXField{};
  std::array<int, kColumnCount> PrintColumnTable{};  // the print engine's per-column table

  std::array<bool, 8> AmountsShown{};
  std::array<bool, 8> UnbilledAmountsShown{};

  bool CountColumn = false;
  int NotesColumn = -1;
  int CaseDescriptionColumn = -1;
  CellPosition NotesAnchor;
  CellPosition DescriptionAnchor;
  int NotesRangeSlot = -1;  // the range slot (0-4) that holds G01
  int RespAttorneysEntry = -1;
  int MultiValueEntry = -1;
  std::vector<std::pair<std::string, std::string>> MultiValuePairs;  // at most 8
  int MultiValueWidth = 0;
  bool SubtotalOnly = false;
  bool AnySortOption = false;
  int SubtotalLevelCount = 0;
  bool PaginateOnBreak = false;
  CellPosition PaginateCell;
  std::string CurrentGroupValue;
  int GroupPeriod = 0;  // 0 month, 1 quarter, 2 year
  int DateGroupEntry = -1;
  bool HideDetailGrouping = false;
  bool OmitSlashText = false;
  int CalendarKeyFieldCount = 0;
  int DaySeparatorColumn = 0;
  int TwoDigitYearWindow = -1;  // set by a docket report sorted by date first
  bool RateLookupWanted = false;
  bool HasWorkerField = false;
  bool HasGroupField = false;
  bool AllocationRange = false;
  char AllocationRangeLetter = ' ';
  bool TableRateWanted = false;
  bool CoordAttyBreakdown = false;
  std::vector<CoordinatingAttorneys> CoordinatingAttorneyTable;
  int MaxColumn = 0;
  int LinesPerRecord = 0;
  int MaxLines = 0;
  bool AnyTotals = false;
  int ExcludedReturnedItems = 0;  // exclude ranges R-R on F08

  // Docket attendees (code field F20, name field F21).
  int AttendeeSlots = -1;
  int AttendeeCodesPerLine = -1;
  int AttendeeNameSlots = -1;

  // Lines of the print engine's row tables (three tables of 27 columns).
  int RowBufferLines = 0;
  bool RowBufferThirdTableOnly = false;  // docket calendar: first and third table only
};

// --- Financial periods ------------------------------------------------------------------------------

struct PeriodBoundary {
  std::int32_t Day = 0;     // days from 30 December 1899; 0 = free
  std::uint32_t Kinds = 0;  // amount-kind bits F1 C2 T4 A8 B16 P32 R64
};

// A sorted list of decimal day numbers without duplicates.
using PeriodDayList = std::vector<std::string>;

struct PeriodTables {
  std::array<PeriodBoundary, kPeriodBoundaryCount> PeriodBoundaries{};
  std::array<PeriodBoundary, kPeriodBoundaryCount> PaymentBoundaries{};
  PeriodDayList PeriodList;
  PeriodDayList BillingPeriodList;
  PeriodDayList PaymentPeriodList;
  std::array<std::string, kAmountKindCount> PeriodStart;
  std::array<std::string, kAmountKindCount> PeriodEnd;
  int PeriodCount = 0;
  bool AnyBoundary = false;
  std::array<std::pair<int, int>, kColumnCount> RelativeRanges{};
  bool BillingRangesEqual = true;
  bool PaymentRangesEqual = true;
  bool BillingRangeSeen = false;
  bool PaymentRangeSeen = false;
  std::string FirstBillingRange, FirstPaymentRange;  // from + to of the first field
  std::string FirstBillingDate, LastBillingDate;
  int BillingBoundaryCount = 0;
};

// --- Calculated fields -----------------------------------------------------------------------------

struct TCalcFld {
  std::string Name;
  int Column = 0;
  int Width = 0;
  std::vector<int> Operands;  // print columns, at most 40
  std::string Code;
  int SortOrder = 0;
  char SortLetter = ' ';
  std::string RangeFrom, RangeTo;
  int Decimals = 0;
  std::uint8_t ResultKind = 0;
  std::uint8_t ResultFlag = 0;
  char Option = ' ';
  std::string Mask = "###,###,##0.00 ;###,###,##0.00-";
  std::string FormatShort, FormatLong;
  std::array<std::string, 2> HeadingLines;  // heading lines 1 and 2
};

struct CalcColumn {
  int Column = 0;  // the column, or minus it for a calculated column
  int Order = 0;   // evaluation order entry
};

struct CalcFieldTable {
  std::vector<TCalcFld> Fields;  // entries 1.. at 0..
  bool HasCalcFields = false;
  std::array<CalcColumn, kColumnCount> ColumnTable{};
  std::array<bool, kColumnCount> HiddenOperand{};  // the "N" flag per column
  std::vector<int> EvaluationOrder;               // calculated field numbers (1-based)
  int CalcFieldCount() const { return static_cast<int>(Fields.size()); }
};

// --- Financial column index --------------------------------------------------------------------------

struct ColumnGroup {
  int First = 0;
  int Last = 0;
};

struct FinancialColumnIndex {
  std::vector<int> FIndex;  // 1-based: FIndex[0] unused; empty when no F code
  std::vector<int> XIndex;
  ColumnGroup F1, F2, F3, F4, F49, F7;
  ColumnGroup X1, X2, X3, X4;
};

// --- Description-term filters ---------------------------------------------------------------------------

inline constexpr int kModeBoth = 0;
inline constexpr int kModeEither = 1;

struct TermFilter {
  int Key = 0;  // 1 for B04, else the field number of a C field; 0 free
  std::string Term1, Term1Upper, Term2, Term2Upper;
  int Mode = kModeEither;
};

struct TermFilters {
  std::array<TermFilter, 5> FieldFilters{};
  TermFilter Global;
  bool GlobalTermFilter = false;
  bool FieldTermFilter = false;
};

}  // namespace kestrun::setup
