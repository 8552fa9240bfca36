/*
 * Checks how the two numeric rights words turn into 36 Y/N flags, the bounds of the flag set, and
 * which design and print right each report family needs.
 */
#include "vexos/store/user_rights.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace vexo::store {
namespace {

TEST(DecodeAccessRights, WordsBecomeFlags) {
  struct Case {
    const char* label;
    double rep1;
    double rep2;
    const char* flags;  // flags 1-36
  };
  // Word one fills flags 1-18 from bits 0-17, and word two fills flags 19-36: 255 gives flags
  // 19-26, and 131072 (bit 17) gives flags 18 and 36. A word above 262143 grants all its eighteen
  // flags, a negative or NaN word grants none, and a fraction is dropped, so 3.5 acts as 3 and
  // 1.25 as 1.
  const Case cases[] = {
      {"bits 0 and 1 of the first word", 3, 0, "YYNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"},
      {"nothing", 0, 0, "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"},
      {"the eight report rights", 0, 255, "NNNNNNNNNNNNNNNNNNYYYYYYYYNNNNNNNNNN"},
      {"top bit of each word", 131072, 131072, "NNNNNNNNNNNNNNNNNYNNNNNNNNNNNNNNNNNY"},
      {"all eighteen bits", 262143, 262143, "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY"},
      {"beyond eighteen bits grants all", 1e9, 262144, "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY"},
      {"negative grants nothing", -5, -1, "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"},
      {"a fraction is left over", 3.5, 1.25, "YYNNNNNNNNNNNNNNNNYNNNNNNNNNNNNNNNNN"},
      {"not a number grants nothing", std::numeric_limits<double>::quiet_NaN(), 1,
       "NNNNNNNNNNNNNNNNNNYNNNNNNNNNNNNNNNNN"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeAccessRights(c.rep1, c.rep2).text(), c.flags) << c.label;
}

TEST(UserRightFlags, NoRightBeforeLoadingAndNumbersAreChecked) {
  // Flags are numbered 1 to 36 and start as all N; 0, 37 and -1 are out of range.
  UserRightFlags flags;
  EXPECT_EQ(flags.text(), std::string(36, 'N'));
  EXPECT_FALSE(flags.granted(UserRight::PrintCases));
  flags.set(23, true);
  EXPECT_TRUE(flags.granted(UserRight::PrintCases));
  EXPECT_EQ(flags.flag(23), 'Y');
  EXPECT_THROW(flags.flag(0), std::out_of_range);
  EXPECT_THROW(flags.flag(37), std::out_of_range);
  EXPECT_THROW(flags.set(-1, true), std::out_of_range);
}

TEST(UserRightFlags, FamiliesAndTheirRights) {
  struct Case {
    ReportFamily family;
    UserRight design;
    UserRight print;
  };
  // Case Manager reports use the Cases rights.
  const Case cases[] = {
      {ReportFamily::Cases, UserRight::DesignCases, UserRight::PrintCases},
      {ReportFamily::CaseManager, UserRight::DesignCases, UserRight::PrintCases},
      {ReportFamily::Transactions, UserRight::DesignTransactions, UserRight::PrintTransactions},
      {ReportFamily::RevenueAllocation, UserRight::DesignRevenueAllocation, UserRight::PrintRevenueAllocation},
      {ReportFamily::DocketCalendar, UserRight::DesignDocketCalendar, UserRight::PrintDocketCalendar},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DesignRightOf(c.family), c.design) << FamilyLetter(c.family);
    EXPECT_EQ(PrintRightOf(c.family), c.print) << FamilyLetter(c.family);
  }
}

}  // namespace
}  // namespace vexo::store
