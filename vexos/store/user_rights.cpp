/*
 * Turns the two numeric rights words into the 36 Y/N flags and maps each report family to its
 * design and print right. DecodeAccessRights fills flags 1-18 from the first word and flags 19-36
 * from the second, both through decodeWord.
 */
#include "vexos/store/user_rights.h"

#include <cmath>
#include <stdexcept>

namespace vexo::store {
namespace {

// Each word carries 18 flags, so the second word starts at flag 19.
constexpr int kBitsPerWord = 18;

// Marks the flags first+0 .. first+17 from one rights word.
void decodeWord(double value, int first, UserRightFlags& flags) {
  if (std::isnan(value)) value = 0;  // a word that is no number grants nothing
  // Subtracts greedily from the highest weight down. For 5: bit 2 (weight 4) is set, leaving 1;
  // bit 1 (weight 2 > 1) is not; bit 0 (weight 1) is. With first 1, flags 3 and 1 are Y, and any
  // fraction left over is dropped.
  for (int bit = kBitsPerWord - 1; bit >= 0; --bit) {
    const double weight = static_cast<double>(1L << bit);
    if (weight > value) {
      flags.set(first + bit, false);
    } else {
      value -= weight;
      flags.set(first + bit, true);
    }
  }
}

}  // namespace

UserRightFlags DecodeAccessRights(double argRep1, double argRep2) {
  UserRightFlags flags;
  for (int n = 1; n <= kUserRightCount; ++n) flags.set(n, true);
  decodeWord(argRep1, 1, flags);
  decodeWord(argRep2, 1 + kBitsPerWord, flags);
  return flags;
}

// Cases and CaseManager share one right. A value outside the listed enumerators falls out of the
// switch and throws.
UserRight DesignRightOf(ReportFamily family) {
  switch (family) {
    case ReportFamily::Cases:
    case ReportFamily::CaseManager: return UserRight::DesignCases;
    case ReportFamily::Transactions: return UserRight::DesignTransactions;
    case ReportFamily::RevenueAllocation: return UserRight::DesignRevenueAllocation;
    case ReportFamily::DocketCalendar: return UserRight::DesignDocketCalendar;
  }
  throw std::invalid_argument("no such report family");
}

UserRight PrintRightOf(ReportFamily family) {
  switch (family) {
    case ReportFamily::Cases:
    case ReportFamily::CaseManager: return UserRight::PrintCases;
    case ReportFamily::Transactions: return UserRight::PrintTransactions;
    case ReportFamily::RevenueAllocation: return UserRight::PrintRevenueAllocation;
    case ReportFamily::DocketCalendar: return UserRight::PrintDocketCalendar;
  }
  throw std::invalid_argument("no such report family");
}

}  // namespace vexo::store
