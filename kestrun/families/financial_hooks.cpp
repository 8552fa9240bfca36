// The financial parts of this build, bound to one run's tables.
#include "kestrun/families/financial_hooks.h"

#include <memory>

#include "kestrun/families/billing_totals.h"
#include "kestrun/families/period_totals.h"
#include "kestrun/families/revenue_allocation.h"

namespace kestrun::families {

// Builds hooks that share one Tables object. Each lambda holds a copy of the shared_ptr, so the
// tables live as long as any copy of any hook does. Hooks from one call share state; a second call
// makes fresh tables.
FinancialHooks DefaultFinancialHooks() {
  struct Tables {
    FinancialTotals Totals;
    AllocationCache Allocation;
  };
  auto tables = std::make_shared<Tables>();
  FinancialHooks hooks;
  // The two summing hooks write into the same Totals; byCase and nonZero pass straight through.
  hooks.SumFeeCostTrustColumns = [tables](LoopRun& run, const std::string& client, const std::string& suffix,
                                          bool byCase, bool& nonZero) {
    return SumFeeCostTrustColumns(run, tables->Totals, client, suffix, byCase, nonZero);
  };
  hooks.SumBillingColumns = [tables](LoopRun& run, const std::string& client, const std::string& suffix, bool byCase,
                                     bool& nonZero) {
    return SumBillingColumns(run, tables->Totals, client, suffix, byCase, nonZero);
  };
  hooks.AllocateUnbilledTransactions = [tables](LoopRun& run, const std::string& key) {
    AllocateUnbilledTransactions(run, tables->Allocation, key);
  };
  hooks.AllocateInvoices = [tables](LoopRun& run, int billingSlot) {
    AllocateInvoices(run, tables->Allocation, billingSlot);
  };
  // Works on the same Allocation cache that the two allocation hooks above use.
  hooks.ReadInvoicesAhead = [tables](LoopRun& run, RunWindow& window, bool positioned) {
    ReadAllocationInvoicesAhead(run, tables->Allocation, window, positioned);
  };
  return hooks;
}

}  // namespace kestrun::families
