// The financial parts of this build as the client and case loops take them:
// the period totals of the F and X columns of cases reports and the revenue
// allocation, bound to one run's tables.
#pragma once

#include "kestrun/families/loop_output.h"

namespace kestrun::families {

// Hooks that share one set of run tables (made here, kept by the hooks).
FinancialHooks DefaultFinancialHooks();

}  // namespace kestrun::families
