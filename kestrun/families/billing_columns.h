// The columns of a billing, payment, adjustment or retainer-transfer record
// (X codes): dates, codes and descriptions of the walked record, its own
// amounts signed by the report's type, the totals of its invoice and the
// unapplied retainer. Amounts are whole numbers of hundredths.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kestrun/families/billing_totals.h"
#include "kestrun/families/transaction_frame.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::families {

// The record's six amount components: fee, direct cost, indirect cost,
// finance charge, sales tax, retainer (at 0-5).
using BillAmounts = std::array<std::int64_t, 6>;
BillAmounts ReadBillAmounts(const setup::RunState& state, int slot);
// The same of a record of the file in `slot`.
BillAmounts ReadBillAmounts(std::string_view record, int slot);

// AmountSign of a subtype: -1 for payments (5) and retainer transfers (7),
// else +1 (the records store what reduces an invoice as negative amounts).
int AmountSign(int subtype);

// The record's own amount of column `code` (21-28, 40) in a report of
// `subtype`: X21-X26 the components (0 without an invoice, X26 0 in a
// retainer-transfer report), X27 the costs, X28 the total, X40 the retainer
// of a transaction without an invoice; all times AmountSign.
std::int64_t OwnAmount(int code, int subtype, const BillAmounts& amounts, bool hasInvoice);

// The invoice totals column `code` (31-38) takes of the six totals at [1..6].
std::int64_t InvoiceTotal(int code, const InvoiceSums& sums);

class BillingColumns {
 public:
  BillingColumns(setup::RunState& state, TransactionRowOutput& rows);

  // The field loop of the walked record of `slot`. False rejects it.
  bool Fields(int slot);

 private:
  using Column = ResolvedColumn;

  bool field(const Column& column);
  bool billingDate(const Column& column);
  const InvoiceSums& invoiceTotals();
  // `length` characters from `position` of the walked record, in place when
  // it holds them; valid until the next call.
  std::string_view text(int position, int length);

  setup::RunState& m_state;
  ColumnWriter m_out;
  int m_subtype;
  char m_type;
  std::vector<Column> m_columns;
  int m_slot = 0;
  std::string m_padded;  // a text the walked record is too short to hold
  std::string m_invoice;
  bool m_hasInvoice = false;
  BillAmounts m_amounts{};
  bool m_totalsLoaded = false;
  InvoiceSums m_totals{};
};

}  // namespace kestrun::families
