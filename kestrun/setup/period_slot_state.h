// What the financial columns of a run need at set-up and while their totals
// are taken: for each column the periods its range covers and the slot of
// each amount, for each period the transaction kinds to read and the slots
// that are combinations of others, and the revenue allocation's amount and
// passes. Filled once by the period set-up (period_slots.h), read-only for
// the record loops.
#pragma once

#include <array>
#include <cstdint>

#include "kestrun/setup/run_fields.h"

namespace kestrun::setup {

// Periods 1-39 are used; every period table holds 0-39 so that a period
// index is checked once, where it is found.
inline constexpr int kMaxPeriods = 39;
inline constexpr int kPeriodTableSize = kMaxPeriods + 1;

// Slots of the fee, cost and trust period totals (0-55) and of the billing
// period totals (0-32).
inline constexpr int kFeeSlotCount = 56;
inline constexpr int kBillingSlotCount = 33;

// Flags of PeriodKinds. Cases: 0-7; revenue allocation: 0-9 with its own
// meaning (6 payments, 7 adjustments, 8 retainer transfers, 9 billing dates).
inline constexpr int kPeriodKindCount = 10;
inline constexpr int kKindFlagFees = 0;
inline constexpr int kKindFlagDirectCosts = 1;
inline constexpr int kKindFlagIndirectCosts = 2;
inline constexpr int kKindFlagTrust = 3;
inline constexpr int kKindFlagAdjustments = 4;
inline constexpr int kKindFlagBillings = 5;
inline constexpr int kKindFlagPayments = 6;
inline constexpr int kKindFlagRetainers = 7;
inline constexpr int kAllocFlagPayments = 6;
inline constexpr int kAllocFlagAdjustments = 7;
inline constexpr int kAllocFlagRetainers = 8;
inline constexpr int kAllocFlagBillingDates = 9;

// Billing-record amount fields (field numbers of the billing structure):
// component c (1 fee ... 6 retainer) is field c + 7.
inline constexpr int kBillFieldFee = 8;
inline constexpr int kBillFieldDirCst = 9;
inline constexpr int kBillFieldIndCst = 10;
inline constexpr int kBillComponentCount = 6;

// One financial column (an F or X run field) after its preparation.
struct FinancialColumnSlots {
  bool Prepared = false;
  std::array<bool, kPeriodTableSize> PeriodUsed{};         // [1..39]
  std::array<bool, kPeriodTableSize> PaymentPeriodUsed{};  // [1..39], allocation payment fields
  // F columns: the quantity and billing status totalled (1-55, 0 never
  // counted); its remainder by 3: 1 billed only, 2 unbilled only, 0 both.
  int Selector = 0;
  // F columns: the slot per period, 0 not covered, minus the slot where it
  // is a combination of other slots.
  std::array<int, kPeriodTableSize> PeriodBucket{};
  // X columns: the billing-record fields added (bit n for field n, 8-13),
  // the components summed and the slot of each component (0 none).
  std::uint32_t AmountFields = 0;
  int ComponentFrom = 1;
  int ComponentTo = 0;
  std::array<int, kBillComponentCount + 1> ComponentBucket{};  // [1..6]
  bool ReceivableColumn = false;
  bool BillingRealization = false;
  bool CollectionRealization = false;
  bool BudgetPercent = false;
};

// The revenue allocation's amount: the billing field of the first pass and
// the number of passes (a second pass always takes the indirect costs).
struct AllocationAmount {
  int AmountField = kBillFieldFee;
  int Passes = 1;
};

struct PeriodSlotTables {
  // The period lists hold file dates (they hold day numbers until the first
  // financial column is prepared).
  bool ListsConverted = false;
  std::array<std::array<bool, kPeriodKindCount>, kPeriodTableSize> PeriodKinds{};
  // Slots 0-55 per period: set means the slot is a combination whose
  // transactions are not counted directly.
  std::array<std::array<bool, kFeeSlotCount>, kPeriodTableSize> PeriodPremarks{};
  std::array<FinancialColumnSlots, kRunFieldCount> Columns{};
  // The totals keep invoice lists for these columns (cases).
  bool CollectionInvoiceListWanted = false;
  bool RealizationInvoiceListWanted = false;
  AllocationAmount Allocation;

  FinancialColumnSlots& Column(int index) { return Columns.at(static_cast<std::size_t>(index)); }
  const FinancialColumnSlots& Column(int index) const { return Columns.at(static_cast<std::size_t>(index)); }
  bool Kind(int period, int flag) const {
    return PeriodKinds.at(static_cast<std::size_t>(period)).at(static_cast<std::size_t>(flag));
  }
};

}  // namespace kestrun::setup
