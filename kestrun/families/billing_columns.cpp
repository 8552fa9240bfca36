// The billing, payment, adjustment and retainer-transfer columns of one record.
#include "kestrun/families/billing_columns.h"

#include <optional>

#include "common/field_info.h"
#include "kestrun/families/transaction_support.h"
#include "kestrun/families/transaction_walk.h"
#include "kestrun/setup/range_tests.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/text_columns.h"
#include "kestrun/setup/transaction_keys.h"

namespace kestrun::families {

namespace {

using setup::RunState;
using setup::TVEXODat;

// kEntryDate, kGroup and kSequence are 1-based record positions read through text();
// kRetainerTransfers and kBillings are report subtypes compared with m_subtype.
constexpr int kEntryDate = 26;
constexpr int kGroup = 33;
constexpr int kSequence = 79;
constexpr int kRetainerTransfers = 7;
constexpr int kBillings = 4;
// Indexes into BillAmounts in the order the six amounts lie in the record; column codes 21-26 map
// onto them as code - 21.
enum Component { kFee, kDirCst, kIndCst, kFinChg, kSalesTax, kRet };

}  // namespace

BillAmounts ReadBillAmounts(const RunState& state, int slot) {
  return ReadBillAmounts(StructureOf(state, slot)->GetBuffer(), slot);
}

BillAmounts ReadBillAmounts(std::string_view record, int slot) {
  BillAmounts amounts{};
  // The six lie end to end: one test that the record holds them all, then
  // each decoded in place; RecordAmount words what a bad one lacks.
  constexpr auto first = static_cast<std::size_t>(bill::AmountPosition(8) - 1);
  constexpr auto size = static_cast<std::size_t>(bill::kAmountSize);
  // One length test covers all six amounts; when it fails, or one does not decode, RecordAmount
  // reads that amount at the same position 8 + k.
  const bool held = record.size() >= first + amounts.size() * size;
  for (std::size_t k = 0; k < amounts.size(); ++k) {
    const std::optional<std::int64_t> units =
        held ? vexo::common::PackedUnits(record.substr(first + k * size, size)) : std::nullopt;
    amounts[k] = units ? *units
                       : RecordAmount(record, slot, bill::AmountPosition(8 + static_cast<int>(k)), bill::kAmountSize);
  }
  return amounts;
}

// Subtypes 5 and 7 have their amounts negated; every other subtype keeps the sign.
int AmountSign(int subtype) { return subtype == 5 || subtype == 7 ? -1 : 1; }

// For example, with subtype 7 (a transfer, sign -1) and an invoice, fee 100, direct costs 20,
// sales tax 5 and retainer 50, code 28 gives -125 because the retainer is left out. Without an
// invoice it gives -50, and code 26 gives 0 either way.
std::int64_t OwnAmount(int code, int subtype, const BillAmounts& a, bool hasInvoice) {
  const int sign = AmountSign(subtype);
  const bool transfer = subtype == kRetainerTransfers;
  const std::int64_t withoutRetainer = a[kFee] + a[kDirCst] + a[kIndCst] + a[kFinChg] + a[kSalesTax];
  switch (code) {
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
      if (!hasInvoice || (code == 26 && transfer)) return 0;
      return sign * a.at(static_cast<std::size_t>(code - 21));
    case 27: return sign * (a[kDirCst] + a[kIndCst]);
    case 28:
      if (!hasInvoice) return sign * a[kRet];
      return sign * (transfer ? withoutRetainer : withoutRetainer + a[kRet]);
    case 40: return hasInvoice ? 0 : sign * a[kRet];
    default: return 0;
  }
}

std::int64_t InvoiceTotal(int code, const InvoiceSums& sums) {
  // Codes 31-36 read sums[1] to sums[6], so sums[0] is never used here. Code 37 adds sums 2 and 3,
  // and code 38 adds sums 1 through 6.
  if (code >= 31 && code <= 36) return sums.at(static_cast<std::size_t>(code - 30));
  if (code == 37) return sums[2] + sums[3];
  if (code == 38) return sums[1] + sums[2] + sums[3] + sums[4] + sums[5] + sums[6];
  return 0;
}

// Resolves each total column's entry, range flag and work target once, so Fields does no lookups
// per record.
BillingColumns::BillingColumns(RunState& state, TransactionRowOutput& rows)
    : m_state(state),
      m_out(state, rows),
      m_subtype(state.Comm.ReportSubtype),
      m_type(setup::TransactionTypeLetter(state.Comm.ReportSubtype)) {
  const setup::ReportSetup& s = state.Setup;
  for (int index : state.Sources.TotalFieldIndex) {
    Column column;
    column.Index = index;
    column.Entry = &m_out.Entry(index);
    column.Number = column.Entry->FieldNumber;
    column.Ranged = setup::HasSimpleRange(s, index);
    column.Grouped = index == s.DateGroupEntry && s.HideDetailGrouping;
    column.Work = m_out.ResolveWork(*column.Entry);
    m_columns.push_back(column);
  }
}

// Returns a view into the live record buffer when the span fits. Otherwise RecordText's result is
// copied into m_padded, which the next fallback overwrites. For example, position 33 with length 2
// on a 30-byte record takes the fallback.
std::string_view BillingColumns::text(int position, int length) {
  const auto* structure = m_state.Files.StructureIn(m_slot);
  if (structure) {
    const std::string_view record = structure->GetBuffer();
    if (position >= 1 && length > 0 && static_cast<std::size_t>(position - 1 + length) <= record.size()) {
      return record.substr(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(length));
    }
  }
  m_padded = RecordText(m_state, m_slot, position, length);
  return m_padded;
}

// Call once per record. It resets m_totalsLoaded so the invoice totals are summed again, and it
// stops at the first column that rejects the record.
bool BillingColumns::Fields(int slot) {
  m_slot = slot;
  m_invoice.assign(text(bill::kInvoice, 8));
  m_hasInvoice = !setup::IsBlank(m_invoice);
  m_amounts = ReadBillAmounts(StructureOf(m_state, slot)->GetBuffer(), slot);
  m_totalsLoaded = false;
  for (const Column& column : m_columns) {
    if (!field(column)) return false;
  }
  return true;
}

// The invoice's transactions are summed at most once per record, and only when a column 31-38 asks
// for them.
const InvoiceSums& BillingColumns::invoiceTotals() {
  if (!m_totalsLoaded) {
    m_totals = InvoiceSums{};
    // A transaction without an invoice has no invoice totals (the records
    // without an invoice are no invoice of their own).
    if (m_hasInvoice) SumInvoiceTransactions(m_state, m_slot, m_totals, m_state.Transactions.BillKeyKind);
    m_totalsLoaded = true;
  }
  return m_totals;
}

bool BillingColumns::field(const Column& c) {
  const TVEXODat& e = *c.Entry;
  const setup::ReportSetup& s = m_state.Setup;
  // A sorted run writes the work columns it resolved; a direct one its row.
  const bool sorted = m_out.Sorted();
  switch (c.Number) {
    case 1:
    case 3: {
      // Column 1 reads the bill date and column 3 the entry date, both six characters wide.
      const std::string_view date = text(c.Number == 1 ? bill::kDate : kEntryDate, 6);
      if (!sorted) return m_out.DateColumn(c.Index, e, std::string(date));
      return PutWorkDate(s, c, date);
    }
    case 2: m_out.ClearWork(e); return billingDate(c);
    case 4:
    case 7:
    case 9: {
      // Column 7 is the invoice number; columns 4 and 9 are the two-character group code.
      const std::string_view value = c.Number == 7 ? std::string_view(m_invoice) : text(kGroup, 2);
      if (c.Ranged && !setup::TextRangePasses(s, c.Index, value)) return RejectColumn(c);
      if (sorted) {
        ColumnWriter::PutWork(c.Work, value);
      } else {
        const std::string cell(value);
        m_out.Store(e, cell, cell);
      }
      return true;
    }
    case 5: {
      m_out.ClearWork(e);
      const std::string code(text(kGroup, 2));
      // The type letter prefixed to the code gives, for example, a two-letter code of "AB" the key
      // of the letter followed by "AB".
      m_out.GroupDescriptionColumn(e, code, std::string(1, m_type) + code);
      return true;
    }
    case 6: m_out.ClearWork(e); return m_out.DescriptionColumn(e, std::string(text(kSequence, 8)));
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 40:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38: {
      const std::int64_t value = c.Number >= 31 && c.Number <= 38
                                     ? InvoiceTotal(c.Number, invoiceTotals())
                                     : OwnAmount(c.Number, m_subtype, m_amounts, m_hasInvoice);
      return m_out.PutAmountColumn(s, c, value);
    }
    default: m_out.ClearWork(e); return true;  // no value, no range test
  }
}

bool BillingColumns::billingDate(const Column& c) {
  const setup::ReportSetup& s = m_state.Setup;
  const bool grouped = m_out.Sorted() && c.Index == s.DateGroupEntry;
  if (m_subtype == kBillings) {
    // A billing is its own billing record: no value, no test.
    return !grouped;
  }
  // With no invoice, the date column gets an empty date.
  const std::string date = m_hasInvoice ? InvoiceBillingDateKeepingPosition(m_state, m_slot, m_invoice) : std::string();
  return m_out.BillingDateColumn(c.Index, *c.Entry, date);
}

}  // namespace kestrun::families
