// The fee, cost and trust columns of one record.
#include "kestrun/families/fee_columns.h"

#include <algorithm>

#include "common/delphi_format.h"
#include "common/field_info.h"
#include "common/qc_file_structure.h"
#include "common/whole_division.h"
#include "kestrun/families/transaction_walk.h"
#include "kestrun/setup/code_lookups.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/range_tests.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::families {

namespace {

using setup::RunState;
using setup::TVEXODat;
using vexo::common::padLeft;
using vexo::common::padRight;

using vexo::common::find_mode::kEqual;
// Record positions, 1-based as text() and view() take them: the sequence read by F6, the entry
// date of F3 and, in the case record, the two-character billing-rate code.
constexpr int kSequence = 73;
constexpr int kEntryDate = 31;
constexpr int kCaseRateCode = 120;

// A negative width gives an empty string instead of being cast to a huge size.
std::string blanks(int width) { return std::string(static_cast<std::size_t>(std::max(width, 0)), ' '); }

}  // namespace

// Each amount is decoded in place when its packed field lies wholly inside the slot's record
// buffer; otherwise RecordAmount supplies it. The receptor copy runs after all four are read, so
// actual takes the final billable values.
FeeAmounts ReadFeeAmounts(const RunState& state, int slot) {
  const auto* structure = state.Files.StructureIn(slot);
  const std::string_view record = structure ? std::string_view(structure->GetBuffer()) : std::string_view();
  // In place where the record holds the amount; RecordAmount words what a
  // bad one lacks (or that the slot has no record structure).
  auto amount = [&](int position, int size) {
    // Positions are 1-based: an amount at position 10 starts at byte 9.
    const auto start = static_cast<std::size_t>(position - 1);
    if (start + static_cast<std::size_t>(size) <= record.size()) {
      if (const auto units = vexo::common::PackedUnits(record.substr(start, static_cast<std::size_t>(size)))) {
        return *units;
      }
    }
    return RecordAmount(state, slot, position, size);
  };
  FeeAmounts a;
  a.ActHrs = amount(fee::kActHrs, fee::kHoursSize);
  a.ActAmt = amount(fee::kActAmt, fee::kAmountSize);
  a.BilHrs = amount(fee::kBilHrs, fee::kHoursSize);
  a.BilAmt = amount(fee::kBilAmt, fee::kAmountSize);
  if (RecordChar(record, fee::kHndr) == 'R') {
    a.ActHrs = a.BilHrs;
    a.ActAmt = a.BilAmt;
  }
  return a;
}

// The difference columns clamp at zero: with billable hours 500 and actual 300, column 15 gives
// 200 and column 17 gives 0. Columns 43 and 44 count only items whose letter is 'N', and an
// unknown code gives 0.
std::int64_t FeeColumnAmount(int code, const FeeAmounts& a, char hndr) {
  switch (code) {
    case 11: return a.ActHrs;
    case 12: return a.ActAmt;
    case 13: return a.BilHrs;
    case 14: return a.BilAmt;
    case 15: return std::max<std::int64_t>(a.BilHrs - a.ActHrs, 0);
    case 16: return std::max<std::int64_t>(a.BilAmt - a.ActAmt, 0);
    case 17: return std::max<std::int64_t>(a.ActHrs - a.BilHrs, 0);
    case 18: return std::max<std::int64_t>(a.ActAmt - a.BilAmt, 0);
    case 43: return hndr == 'N' ? a.ActHrs : 0;
    case 44: return hndr == 'N' ? a.ActAmt : 0;
    default: return 0;
  }
}

// Code 41 divides by actual hours, any other code by billable hours. The amount is widened to 128
// bits before scaling by 100, so the product cannot overflow: amount 15000 over 125 hours gives
// 1500000 / 125 = 12000, that is 120.00 per hour.
std::int64_t FeeBillingRate(int code, const FeeAmounts& a) {
  const std::int64_t hours = code == 41 ? a.ActHrs : a.BilHrs;
  if (hours == 0) return 0;
  return static_cast<std::int64_t>(vexo::common::DivideHalfEven(static_cast<vexo::common::Int128>(a.BilAmt) * 100, hours));
}

// Each financial field is resolved once here: whether it has a simple range, whether it is the
// hidden date-group field, and its work column. The table-rate field (99) is only remembered by
// index and kept out of m_columns, since Fields computes it after the others have gathered their
// keys.
FeeColumns::FeeColumns(RunState& state, TransactionRowOutput& rows, const TableRatePlan* plan)
    : m_state(state), m_rows(rows), m_out(state, rows), m_plan(plan) {
  const setup::ReportSetup& s = state.Setup;
  for (int index : state.Sources.FinancialFieldIndex) {
    Column column;
    column.Index = index;
    column.Entry = &m_out.Entry(index);
    column.Number = column.Entry->FieldNumber;
    if (column.Number == 99) {
      // The table rate takes the keys of every other column of the record.
      m_tableRateIndex = index;
      continue;
    }
    column.Ranged = setup::HasSimpleRange(s, index);
    column.Grouped = index == s.DateGroupEntry && s.HideDetailGrouping;
    column.Work = m_out.ResolveWork(*column.Entry);
    m_columns.push_back(column);
  }
}

std::string FeeColumns::text(int position, int length) const { return RecordText(m_state, m_slot, position, length); }

// The result points into the record buffer when the whole span lies inside it; otherwise it points
// into m_padded, so it lasts only until the next call.
std::string_view FeeColumns::view(int position, int length) {
  if (const auto* structure = m_state.Files.StructureIn(m_slot)) {
    const std::string_view record = structure->GetBuffer();
    if (position >= 1 && length > 0 && static_cast<std::size_t>(position - 1 + length) <= record.size()) {
      return record.substr(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(length));
    }
  }
  m_padded = text(position, length);
  return m_padded;
}

// The per-record state is reset first: the one-blank markers tell employeeDescription that no
// earlier field found a class or department, and the table-rate keys and case rate start empty.
// The case rate is read only with a plan, by finding the case whose key equals characters 5-18 of
// the record. Columns run in m_columns order and the first rejection stops the loop, so the table
// rate is computed only for records that passed every column.
bool FeeColumns::Fields(int slot, char type, bool history) {
  m_slot = slot;
  m_type = type;
  m_history = history;
  m_amounts = ReadFeeAmounts(m_state, slot);
  m_activityClass = m_activityDepartment = m_billableClass = m_billableDepartment = " ";
  m_keys = TableRateKeys{};
  m_caseRate.clear();
  if (m_plan) {
    // The case's billing-rate code selects the rate table.
    auto cases = m_state.Files.Structure(setup::sources::kCaseSlot);
    if (cases && m_state.Files.BtrIsOpen(setup::sources::kCaseSlot) &&
        cases->FindRecord(m_state.Files, text(5, 14), kEqual)) {
      m_caseRate = RecordText(m_state, setup::sources::kCaseSlot, kCaseRateCode, 2);
    }
  }
  for (const Column& column : m_columns) {
    if (!field(column)) return false;
  }
  if (m_tableRateIndex >= 0) tableRate(m_out.Entry(m_tableRateIndex));
  return true;
}

bool FeeColumns::field(const Column& c) {
  const TVEXODat& e = *c.Entry;
  const setup::ReportSetup& s = m_state.Setup;
  // A sorted run writes the work columns it resolved; a direct one its row.
  const bool sorted = m_out.Sorted();
  const int n = c.Number;
  switch (n) {
    case 1:
    case 3: {
      // F1 reads the record's own date, F3 the entry date; a direct run formats the date column, a
      // sorted one writes the six raw characters.
      const std::string_view date = view(n == 1 ? fee::kDate : kEntryDate, 6);
      if (!sorted) return m_out.DateColumn(c.Index, e, std::string(date));
      return PutWorkDate(s, c, date);
    }
    case 4:
    case 7:
    case 8:
    case 9:
    case 20:
    case 26: {
      std::string_view value;
      switch (n) {
        case 4: value = view(fee::kGroup, 2); break;
        case 7: value = view(fee::kInvoice, 8); break;
        case 8: value = view(fee::kHndr, 1); break;
        case 9: value = view(fee::kSubType, 1); break;
        case 20: value = view(fee::kEmployee, 4); break;
        default: value = view(fee::kBillingEmployee, 4); break;
      }
      // The range test runs before anything is written, so a rejected record leaves no value
      // behind.
      if (c.Ranged && !setup::TextRangePasses(s, c.Index, value)) return RejectColumn(c);
      if (sorted && !m_plan) {
        ColumnWriter::PutWork(c.Work, value);
        return true;
      }
      const std::string kept(value);
      // The same text goes in both as the value and as the raw code.
      if (m_plan) CollectTableRateKeys(m_state, *m_plan, kept, kept, n, m_keys);
      if (sorted) {
        ColumnWriter::PutWork(c.Work, kept);
      } else {
        // A blank sub-type (F9) shows as "F" in the row, while the second value keeps the record's
        // blank.
        m_out.Store(e, n == 9 && setup::IsBlank(kept) ? "F" : kept, kept);
      }
      return true;
    }
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 43:
    case 44: {
      // The hold letter selects whether columns 43 and 44 count the item.
      const char hndr = view(fee::kHndr, 1).front();
      const std::int64_t value = FeeColumnAmount(n, m_amounts, hndr);
      return m_out.PutAmountColumn(s, c, value);
    }
    // Columns handled elsewhere first clear their work column; a field number otherField does not
    // know passes with nothing stored.
    default: m_out.ClearWork(e); return otherField(c.Index);
  }
}

bool FeeColumns::otherField(int index) {
  const TVEXODat& e = m_out.Entry(index);
  const int n = e.FieldNumber;
  switch (n) {
    case 2: return billingDate(index, e);
    case 5: return groupDescription(e);
    case 6: return m_out.DescriptionColumn(e, text(kSequence, 8));
    case 21:
    case 22:
    case 24:
    case 27:
    case 28:
    case 30: return employeeField(index, e);
    case 23:
    case 25:
    case 29:
    case 31: return employeeDescription(index, e);
    case 41:
    case 42: return rate(index, e);
    default: return true;  // no value, no range test
  }
}

// A blank invoice gives an empty date without a lookup; otherwise InvoiceBillingDate finds it,
// told whether this is the history pass.
bool FeeColumns::billingDate(int index, const TVEXODat& e) {
  const std::string invoice = text(fee::kInvoice, 8);
  const std::string date = setup::IsBlank(invoice) ? std::string() : InvoiceBillingDate(m_state, invoice, m_history);
  return m_out.BillingDateColumn(index, e, date);
}

// The description key puts a letter before the group code: a 'C' record uses its own sub-type
// letter, a 'T' record "T", and any other type "F". For example, type 'C' with sub-type 'X' and
// group "07" gives "X07". There is no range test, so this field always passes.
bool FeeColumns::groupDescription(const TVEXODat& e) {
  const std::string code = text(fee::kGroup, 2);
  if (m_plan) m_keys.Group = code;
  std::string key;
  switch (m_type) {
    case 'C': key = text(fee::kSubType, 1) + code; break;
    case 'T': key = "T" + code; break;
    default: key = "F" + code; break;
  }
  // The row's lines are emptied also when there is no description.
  m_out.ClearLines(e);
  m_out.GroupDescriptionColumn(e, code, key);
  return true;
}

// Fields up to 25 read the activity employee, later ones the billing employee. A non-blank code is
// trimmed and replaced by what LookupPerson gives for this field number.
bool FeeColumns::employeeField(int index, const TVEXODat& e) {
  const setup::ReportSetup& s = m_state.Setup;
  const int n = e.FieldNumber;
  const std::string employee = text(n <= 25 ? fee::kEmployee : fee::kBillingEmployee, 4);
  std::string value = employee;
  if (!setup::IsBlank(employee)) {
    value = setup::Trimmed(employee);
    setup::SourceLookups(m_state).LookupPerson(n, value);
  }
  if (m_plan) CollectTableRateKeys(m_state, *m_plan, value, employee, n, m_keys);
  const bool name = n == 21 || n == 27;
  // Without a range the field only stores: a name shows first-last in the row, and its second
  // value is last-first padded to 36.
  if (!setup::HasSimpleRange(s, index)) {
    if (setup::IsBlank(value)) value = blanks(e.Width);
    if (name) {
      m_out.Store(e, setup::NameFirstLast(value), padRight(setup::NameLastFirst(value), 36));
    } else {
      m_out.Store(e, value, value);
    }
    return true;
  }
  if (setup::IsBlank(value)) value = blanks(e.RangeWidth);
  if (name) {
    // A ranged name is tested on the part of the value CopyOf takes, and stores its last-first
    // form as both values.
    if (!setup::TextRangePasses(s, index, setup::CopyOf(value, 16, 20))) return false;
    const std::string shown = padRight(setup::NameLastFirst(value), 36);
    m_out.Store(e, shown, shown);
    return true;
  }
  // The class or department found is kept for its description field (23, 25, 29, 31) so that field
  // need not look it up again.
  switch (n) {
    case 22: m_activityClass = value; break;
    case 24: m_activityDepartment = value; break;
    case 28: m_billableClass = value; break;
    default: m_billableDepartment = value; break;
  }
  if (!setup::TextRangePasses(s, index, value)) return false;
  m_out.Store(e, value, value);
  return true;
}

// The code is the one the matching employee field kept earlier in this record. When that field has
// not run (one blank), the code is looked up from the employee under field number n - 1; for
// example, 23 asks LookupPerson for 22, the class. A blank employee leaves the code empty.
bool FeeColumns::employeeDescription(int index, const TVEXODat& e) {
  const setup::ReportSetup& s = m_state.Setup;
  const int n = e.FieldNumber;
  const std::string employee = text(n <= 25 ? fee::kEmployee : fee::kBillingEmployee, 4);
  const bool isClass = n == 23 || n == 29;
  const std::string& remembered = n == 23   ? m_activityClass
                                  : n == 25 ? m_activityDepartment
                                  : n == 29 ? m_billableClass
                                            : m_billableDepartment;
  std::string code = remembered;
  if (code == " ") {
    code.clear();
    if (!setup::IsBlank(employee)) {
      // The employee's class (22, 28) or department (24, 30).
      code = setup::Trimmed(employee);
      setup::SourceLookups(m_state).LookupPerson(n - 1, code);
    }
  }
  // Only the parts the plan enables feed the keys: the class from 23 or 29, the department from 25
  // or 31.
  if (m_plan) {
    const bool classPart = n == 23 ? m_plan->ActivityClass : n == 29 ? m_plan->BillableClass : false;
    const bool departmentPart = n == 25 ? m_plan->ActivityDepartment : n == 31 ? m_plan->BillableDepartment : false;
    if (isClass && classPart) m_keys.Class = code;
    if (!isClass && departmentPart) m_keys.Department = code;
  }
  std::string value = setup::Trimmed(code);
  // The description replaces the trimmed code, and the range test, when present, applies to the
  // description.
  setup::SourceLookups(m_state).LookupCodeDescription(n, value);
  if (setup::HasSimpleRange(s, index)) {
    if (setup::IsBlank(value)) value = blanks(e.RangeWidth);
    if (!setup::TextRangePasses(s, index, value)) return false;
  }
  m_out.Store(e, value, value);
  return true;
}

bool FeeColumns::rate(int index, const TVEXODat& e) {
  const setup::ReportSetup& s = m_state.Setup;
  const int n = e.FieldNumber;
  if (m_out.Sorted() && s.SubtotalOnly) {
    // The rows of a subtotal only report add up amount and hours; the rate
    // is taken from the sums when the row prints.
    const std::int64_t hours = n == 41 ? m_amounts.ActHrs : m_amounts.BilHrs;
    // Two numbers, each right-aligned in 15 characters, the billable amount then the hours: amount
    // 15000 and hours 125 give ten blanks and "15000", then twelve blanks and "125".
    m_out.Store(e, "", padLeft(std::to_string(m_amounts.BilAmt), 15) + padLeft(std::to_string(hours), 15));
    return true;
  }
  // Otherwise the rate of this record alone, from FeeBillingRate.
  return m_out.AmountColumn(index, e, FeeBillingRate(n, m_amounts));
}

// It runs after every other column, so m_keys holds all they collected. Each key is padded to its
// fixed width: employee, group, class and department 4, case rate 2. Class or department go in as
// four blanks when the plan uses neither of them. A sorted run stores the rate after '^', with a
// trimmed "000" reduced to "^0"; a direct run right-aligns it to the print width.
void FeeColumns::tableRate(const TVEXODat& e) {
  if (!m_plan) return;
  const bool classes = m_plan->ActivityClass || m_plan->BillableClass;
  const bool departments = m_plan->ActivityDepartment || m_plan->BillableDepartment;
  const std::string rate = m_rows.TableRate(padRight(m_keys.Employee, 4), padRight(m_keys.Group, 4),
                                            padRight(m_caseRate, 2), classes ? padRight(m_keys.Class, 4) : blanks(4),
                                            departments ? padRight(m_keys.Department, 4) : blanks(4));
  if (m_out.Sorted()) {
    m_out.Store(e, "", setup::Trimmed(rate) == "000" ? "^0" : "^" + rate);
  } else {
    m_out.Store(e, padLeft(rate, static_cast<std::size_t>(std::max(m_out.PrintWidth(e), 0))), "");
  }
}

}  // namespace kestrun::families
