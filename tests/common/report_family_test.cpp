// The letters a report family goes by: the report manager's, the run line's,
// both ways, and letters that name no family.
#include "common/report_family.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vexo::common {
namespace {

struct FamilyNamesCase {
  ReportFamily Family;
  char Letter;
  std::optional<char> RunLine;
  const char* Stem;
};

const FamilyNamesCase kFamilies[] = {
    {ReportFamily::Cases, 'c', 'C', "vcsdat"},
    {ReportFamily::DocketCalendar, 'd', 'D', "vdcdat"},
    {ReportFamily::Transactions, 't', 'T', "vtrdat"},
    {ReportFamily::RevenueAllocation, 'r', 'W', "vradat"},
    {ReportFamily::CaseManager, 'm', std::nullopt, "vcmdat"},
};

TEST(ReportFamilyLetters, GoBothWays) {
  for (const FamilyNamesCase& c : kFamilies) {
    SCOPED_TRACE(c.Stem);
    EXPECT_EQ(FamilyLetter(c.Family), c.Letter);
    EXPECT_EQ(FamilyFromLetter(c.Letter), c.Family);
    EXPECT_EQ(RunLineLetter(c.Family), c.RunLine);
    if (c.RunLine) {
      EXPECT_EQ(FamilyFromRunLineLetter(*c.RunLine), c.Family);
    }
    EXPECT_EQ(FamilyStem(c.Family), c.Stem);
  }
}

TEST(ReportFamilyLetters, OtherLettersNameNoFamily) {
  // Each side knows only its own letters: case matters, and the revenue
  // allocation family is r to the report manager but W on the run line.
  for (char letter : {'C', 'D', 'T', 'W', 'R', 'M', 'x', ' ', '\0'}) {
    EXPECT_EQ(FamilyFromLetter(letter), std::nullopt) << "'" << letter << "'";
  }
  for (char letter : {'c', 'd', 't', 'r', 'm', 'w', 'R', 'M', 'X', ' ', '\0'}) {
    EXPECT_EQ(FamilyFromRunLineLetter(letter), std::nullopt) << "'" << letter << "'";
  }
}

}  // namespace
}  // namespace vexo::common
