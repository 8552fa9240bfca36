// Period totals of the billing, payment, adjustment and retainer-transfer
// columns of a cases report (X codes): per client or case, the records of
// the billing file and its history add their amount components into period
// slots, with side tables for receivables (invoice balances) and for the
// bases of the realization columns; each column then takes its value over
// the periods its range covers. Also the balance of one invoice, which the
// transactions family's billing loop uses too.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kestrun/families/financial_totals.h"
#include "kestrun/families/loop_output.h"
#include "kestrun/families/transaction_walk.h"

namespace kestrun::families {

// SumBillingColumns: the X columns of the client (byCase false) or the case.
ColumnActivity SumBillingColumns(LoopRun& run, FinancialTotals& totals, const std::string& clientCode,
                                 const std::string& caseSuffix, bool byCase, bool& nonZero);

// ResetBillingTotals: zero tables, empty invoice lists, "0" into the work
// column of every X column when the run sorts.
void ResetBillingTotals(setup::RunState& state, FinancialTotals& totals, bool& activity);

// The six amount components (fee, direct cost, indirect cost, finance
// charge, sales tax, retainer) of an invoice, at [1..6].
using InvoiceSums = std::array<std::int64_t, 7>;

// How the billing file is read while an invoice's records are summed: the
// cases and revenue allocation families read it by client (key 1); the
// transactions family's billing reports pass their key choice (0-3, 3: the
// file already reads in invoice order).
inline constexpr int kBillingKeyByClient = -1;

// SumInvoiceTransactions: the balance of the invoice of the billing file's
// current record (positions 71-78): every record of that invoice in the same
// file dated up to WorkDateLimit adds its registered amount fields 8-13; a
// retainer transfer's retainer component does not count. `sums` receives
// them (added). The file's key path, position and record are restored.
void SumInvoiceTransactions(setup::RunState& state, int billingSlot, InvoiceSums& sums,
                            int billingKeyChoice = kBillingKeyByClient);
// The cases form: the balance goes to ReceivableTotals of period `period`.
void SumInvoiceTransactions(setup::RunState& state, FinancialTotals& totals, int billingSlot, int period);

// AddRealizationBase: the worked value (actual amounts, billed amounts of
// items marked "R") of the fee items of the billing record's invoice, once
// per invoice, into RealizationBase of `period`.
void AddRealizationBase(setup::RunState& state, FinancialTotals& totals, int billingSlot, int period);
// AddCollectionBase: the billed fee and costs of the invoice's billing record
// in the same file, once per invoice, into CollectionBase of `period`. Only a
// billing record of that invoice counts.
void AddCollectionBase(setup::RunState& state, FinancialTotals& totals, int billingSlot, int period);

// StoreBillingColumns: each X column's value into the row or the work record.
void StoreBillingColumns(setup::RunState& state, const FinancialTotals& totals, bool& activity, bool& nonZero,
                         bool& excluded);

// A ratio in hundredths of a per cent (a / base x 10000), rounded to the
// nearest with ties to even; 0 for a zero base.
std::int64_t RatioHundredthsOfPercent(std::int64_t amount, std::int64_t base);

}  // namespace kestrun::families
