// The search for the report the stacker or the main menu names.
#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "store_test_support.h"
#include "vexos/store/report_search.h"

namespace vexo::store {
namespace {

// Names match after trimming blanks, and a listed hard blank also matches a plain blank, with the
// first match winning: "Client List" finds index 1 before index 2. Requested text past the
// 14-character name is ignored, and comparison keeps case. With typeDigit, each listed name's
// leading digit is skipped, but a digit in the request stays part of the name.
TEST(FindNamedReport, ComparesTrimmedNamesAsListedOrWithHardBlanks) {
  const std::vector<std::string> plain = {"Case List     ", "Client\xA0List   ", "Client List   "};
  const std::vector<std::string> typed = {"3Trust Ledger  ", "0Fee Journal   ", "5Fee Journal   "};
  struct Case {
    const char* name;
    const std::vector<std::string>& list;
    bool typeDigit;
    std::string requested;
    std::optional<std::size_t> found;
  };
  const Case cases[] = {
      {"exact", plain, false, "Case List", 0},
      {"first of two equal after the hard blank", plain, false, "Client List", 1},
      {"requested as listed", plain, false, "Client\xA0List", 1},
      {"blanks around and beyond 14 characters", plain, false, "  Case List     and more", 0},
      {"type digit skipped", typed, true, "Fee Journal", 1},
      {"type digit is no part of the name", typed, true, "0Fee Journal", std::nullopt},
      {"case matters", plain, false, "case list", std::nullopt},
      {"missing", typed, true, "Payments", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FindNamedReport(c.list, c.typeDigit, c.requested), c.found) << c.name;
}

// The type digit is written with each name, and BuildLists fills Reports() before the search. The
// index found points into Reports(), so it gives back report number 2.
TEST(FindNamedReport, SearchesTheSetsListAsShown) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scope(ui);
  testing::TempFolder data;
  ReportSet set(ReportFamily::Transactions, data.path(), testing::ProgramFolder(), "04");
  ASSERT_EQ(set.Open(), OpenResult::Opened);
  set.WriteReportNameToFile(1, "Trust Ledger", "3");
  set.WriteReportNameToFile(2, "Fee Journal", "1");
  set.BuildLists();
  const auto index = FindAndHighLightReport(set, "Fee Journal");
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(set.Reports()[*index].number, 2);
  EXPECT_FALSE(FindAndHighLightReport(set, "Payments").has_value());
}

TEST(FindNamedReport, MissesAreWordedWithTheNameAsSearched) {
  // The worded name is trimmed and cut like the search. " Old\xFFReport     ignored" appears as
  // "Old Report", with the \xFF byte shown as a blank.
  EXPECT_EQ(StackReportNotFoundText(" Old\xFFReport     ignored"), "Unable to find the stack report Old Report.");
  EXPECT_EQ(MainMenuReportNotFoundText("Payments      "), "Unable to find the report Payments.");
}

}  // namespace
}  // namespace vexo::store
