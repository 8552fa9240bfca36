// Billing rates of the rate files YGrate.qf and Yemrt.qf: the table rate of
// a transaction, the rate keys a sorted run keeps until it prints, and the
// employee rate that revenue allocation divides by.
#pragma once

// A rate is stored as nine packed digits of cents: two digits in each of
// bytes 1-4 and one in the high half of byte 5 (the low half is not read).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kestrun/output/print_context.h"

namespace kestrun::output {

// The mask of a printed rate (a trailing blank, or a trailing minus).
inline constexpr const char* kRateMask = "#,###,##0.00 ;#,###,##0.00-";
// The rate text when no rate applies.
inline constexpr const char* kNoRate = "000";

// UnpackRateDigits: the nine digits of a 5-byte rate with leading zeros
// removed (at least one kept), right-aligned in 12. Fewer than 5 bytes, or a
// half-byte that is no digit, raise std::runtime_error naming `where`.
std::string UnpackRateDigits(std::string_view bytes, const std::string& where = "a rate record");

// LookupBillingRate: the rate of an employee under the case's rate table,
// tried in this order (equal keys, the first found wins):
//   group rate file: rateTable "G" employee "E", rateTable "G" dCode "D",
//                    rateTable "G" mCode "M" (each when its parts are not blank);
//   employee rate file: employee + rateClass;
//   group rate file: rateClass "R" dCode "D", rateClass "R" mCode "M".
// The codes are padded as the files key them (employee, dCode and mCode to
// 4, rateTable and rateClass to 2). Result: the digits of cents right-aligned
// in 12, or "000" when no rate applies; while records go to the sort work
// file (Work.SortToWorkFile) the key that was found instead ("x" + employee
// + class for the employee rate file), which FormatRateCell turns into the
// rate when the row is printed. The rate files are opened when needed.
void LookupBillingRate(setup::RunState& state, const std::string& employee, const std::string& rateTable,
                       const std::string& rateClass, std::string& result, const std::string& dCode,
                       const std::string& mCode);

// LookupTableRate: the transaction columns' table rate by the key parts they
// collect: the case's billing-rate code selects the rate table, the group
// code is the rate class, the department is the D code and the employee
// class the M code.
void LookupTableRate(setup::RunState& state, const std::string& employee, const std::string& groupCode,
                     const std::string& caseRateCode, const std::string& classCode, const std::string& department,
                     std::string& result);

// FormatRateCell: the printed rate of a cell "^" + key (the key a sorted run
// stored; "^0" when no rate applied): cents / 100 in the rate mask,
// right-aligned in 15. A key whose record is gone prints 0.00.
std::string FormatRateCell(setup::RunState& state, const std::string& cell);

// The employee rate at a revenue allocation row's rate key (worker code in 4
// and "+ "): the rate's packed value in cents, nothing when the record is
// missing.
std::optional<std::int64_t> AllocationRate(setup::RunState& state, const std::string& rateKey);

}  // namespace kestrun::output
