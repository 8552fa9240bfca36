// The billing, payment, adjustment and retainer-transfer columns of one record.
#include "kestrun/families/billing_columns.h"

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

constexpr int kEntryDate = 26;
constexpr int kGroup = 33;
constexpr int kSequence = 79;
constexpr int kRetainerTransfers = 7;
constexpr int kBillings = 4;
enum Component { kFee, kDirCst, kIndCst, kFinChg, kSalesTax, kRet };

}  // namespace

BillAmounts ReadBillAmounts(const RunState& state, int slot) {
  const auto structure = StructureOf(state, slot);
  const std::string_view record = structure->GetBuffer();
  BillAmounts amounts{};
  for (int k = 0; k < 6; ++k) {
    amounts.at(static_cast<std::size_t>(k)) = RecordAmount(record, slot, bill::AmountPosition(8 + k), bill::kAmountSize);
  }
  return amounts;
}

int AmountSign(int subtype) { return subtype == 5 || subtype == 7 ? -1 : 1; }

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
  if (code >= 31 && code <= 36) return sums.at(static_cast<std::size_t>(code - 30));
  if (code == 37) return sums[2] + sums[3];
  if (code == 38) return sums[1] + sums[2] + sums[3] + sums[4] + sums[5] + sums[6];
  return 0;
}

BillingColumns::BillingColumns(RunState& state, TransactionRowOutput& rows)
    : m_state(state),
      m_out(state, rows),
      m_subtype(state.Comm.ReportSubtype),
      m_type(setup::TransactionTypeLetter(state.Comm.ReportSubtype)) {}

std::string BillingColumns::text(int position, int length) const { return RecordText(m_state, m_slot, position, length); }

bool BillingColumns::Fields(int slot) {
  m_slot = slot;
  m_invoice = text(bill::kInvoice, 8);
  m_amounts = ReadBillAmounts(m_state, slot);
  m_totalsLoaded = false;
  for (int index : m_state.Sources.TotalFieldIndex) {
    m_out.ClearWork(m_out.Entry(index));
    if (!field(index)) return false;
  }
  return true;
}

const InvoiceSums& BillingColumns::invoiceTotals() {
  if (!m_totalsLoaded) {
    m_totals = InvoiceSums{};
    // A transaction without an invoice has no invoice totals (the records
    // without an invoice are no invoice of their own).
    if (!setup::IsBlank(m_invoice)) {
      SumInvoiceTransactions(m_state, m_slot, m_totals, m_state.Transactions.BillKeyKind);
    }
    m_totalsLoaded = true;
  }
  return m_totals;
}

bool BillingColumns::field(int index) {
  const TVEXODat& e = m_out.Entry(index);
  const setup::ReportSetup& s = m_state.Setup;
  const bool ranged = setup::HasSimpleRange(s, index);
  const int n = e.FieldNumber;
  const bool hasInvoice = !setup::IsBlank(m_invoice);
  switch (n) {
    case 1:
    case 3: return m_out.DateColumn(index, e, text(n == 1 ? bill::kDate : kEntryDate, 6));
    case 2: return billingDate(index, e);
    case 4:
    case 7:
    case 9: {
      const std::string value = n == 7 ? m_invoice : text(kGroup, 2);
      if (ranged && !setup::TextRangePasses(s, index, value)) return false;
      m_out.Store(e, value, value);
      return true;
    }
    case 5: {
      const std::string code = text(kGroup, 2);
      m_out.GroupDescriptionColumn(e, code, std::string(1, m_type) + code);
      return true;
    }
    case 6: return m_out.DescriptionColumn(e, text(kSequence, 8));
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 40: return m_out.AmountColumn(index, e, OwnAmount(n, m_subtype, m_amounts, hasInvoice));
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38: return m_out.AmountColumn(index, e, InvoiceTotal(n, invoiceTotals()));
    default: return true;  // no value, no range test
  }
}

bool BillingColumns::billingDate(int index, const TVEXODat& e) {
  const setup::ReportSetup& s = m_state.Setup;
  const bool grouped = m_out.Sorted() && index == s.DateGroupEntry;
  if (m_subtype == kBillings) {
    // A billing is its own billing record: no value, no test.
    return !grouped;
  }
  const std::string date = setup::IsBlank(m_invoice) ? std::string()
                                                       : InvoiceBillingDateKeepingPosition(m_state, m_slot, m_invoice);
  return m_out.BillingDateColumn(index, e, date);
}

}  // namespace kestrun::families
