// The current user's rights: 36 flags "Y"/"N" decoded from the two rights
// words the product's security administration keeps in the Host key.
#pragma once

#include <array>
#include <string>

#include "vexos/store/report_family.h"

namespace vexo::store {

inline constexpr int kUserRightCount = 36;

// The flags the report module uses (numbered 1-36 like all the flags).
enum class UserRight {
  DesignCases = 19,  // also case manager reports
  DesignTransactions = 20,
  DesignRevenueAllocation = 21,
  DesignDocketCalendar = 22,
  PrintCases = 23,  // also case manager reports
  PrintTransactions = 24,
  PrintRevenueAllocation = 25,
  PrintDocketCalendar = 26,
};

// `UserRightFlags`: flag n (1-36) is "Y" or "N". Until rights are loaded every
// flag is "N": nobody gets a right by accident.
class UserRightFlags {
 public:
  UserRightFlags() { m_flags.fill('N'); }

  // 'Y' or 'N'. Flag numbers outside 1-36 throw std::out_of_range.
  char flag(int number) const { return m_flags.at(index(number)); }
  bool granted(int number) const { return flag(number) == 'Y'; }
  bool granted(UserRight right) const { return granted(static_cast<int>(right)); }
  void set(int number, bool granted) { m_flags.at(index(number)) = granted ? 'Y' : 'N'; }
  // All 36 flags in order ("YYNN..."), for logs and tests.
  std::string text() const { return std::string(m_flags.begin(), m_flags.end()); }

  bool operator==(const UserRightFlags&) const = default;

 private:
  static size_t index(int number) { return static_cast<size_t>(number - 1); }
  std::array<char, kUserRightCount> m_flags;
};

// `DecodeAccessRights`: flags 1-18 from `argRep1` (flag n is bit n - 1),
// flags 19-36 from `argRep2` (flag 18 + n is bit n - 1). Each word is taken
// apart from bit 17 down to bit 0: a bit whose value exceeds what is left is
// "N", otherwise it is "Y" and its value is taken off. So a word above 2^18 - 1
// grants all 18 flags and a negative word none.
UserRightFlags DecodeAccessRights(double argRep1, double argRep2);

// The design and print rights of a report family (case manager reports use
// the cases rights).
UserRight DesignRightOf(ReportFamily family);
UserRight PrintRightOf(ReportFamily family);

}  // namespace vexo::store
