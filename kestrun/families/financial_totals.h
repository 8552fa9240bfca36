// The run tables of the financial columns of a cases report: period totals
// of the fee, cost and trust columns and of the billing columns, the side
// tables of receivables and realization bases, and the invoices already
// taken into those bases. Cleared at the start of every client or case.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "kestrun/setup/period_slot_state.h"

namespace kestrun::families {

using FeeSlotRow = std::array<std::int64_t, setup::kFeeSlotCount>;
using BillingSlotRow = std::array<std::int64_t, setup::kBillingSlotCount>;
using ComponentRow = std::array<std::int64_t, setup::kBillComponentCount + 1>;  // [1..6]

struct FinancialTotals {
  // [period 0-39][slot]: money in hundredths, hours in hundredths of an hour.
  std::array<FeeSlotRow, setup::kPeriodTableSize> FeePeriodTotals{};
  std::array<BillingSlotRow, setup::kPeriodTableSize> BillingPeriodTotals{};
  // [period][component 1-6]: invoice balances (receivable columns), and the
  // worked value and billed amounts behind the realization columns (1-3).
  std::array<ComponentRow, setup::kPeriodTableSize> ReceivableTotals{};
  std::array<ComponentRow, setup::kPeriodTableSize> RealizationBase{};
  std::array<ComponentRow, setup::kPeriodTableSize> CollectionBase{};
  // Invoices already in RealizationBase / CollectionBase for this client or case.
  std::set<std::string> RealizationInvoiceList;
  std::set<std::string> CollectionInvoiceList;
};

}  // namespace kestrun::families
