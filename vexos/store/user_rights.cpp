#include "vexos/store/user_rights.h"

#include <cmath>

namespace vexo::store {
namespace {

constexpr int kBitsPerWord = 18;

// Marks the flags first+0 .. first+17 from one rights word.
void decodeWord(double value, int first, UserRightFlags& flags) {
  if (std::isnan(value)) value = 0;  // a word that is no number grants nothing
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

std::optional<UserRight> DesignRightOf(char family) {
  switch (family) {
    case 'c':
    case 'm': return UserRight::DesignCases;
    case 't': return UserRight::DesignTransactions;
    case 'r': return UserRight::DesignRevenueAllocation;
    case 'd': return UserRight::DesignDocketCalendar;
    default: return std::nullopt;
  }
}

std::optional<UserRight> PrintRightOf(char family) {
  switch (family) {
    case 'c':
    case 'm': return UserRight::PrintCases;
    case 't': return UserRight::PrintTransactions;
    case 'r': return UserRight::PrintRevenueAllocation;
    case 'd': return UserRight::PrintDocketCalendar;
    default: return std::nullopt;
  }
}

}  // namespace vexo::store
