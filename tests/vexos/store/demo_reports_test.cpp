// The demo office's sample reports: every one loads back as it was written,
// and holds what the designer would store.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/ui/ui.h"
#include "store_test_support.h"
#include "vexos/store/demo_reports.h"
#include "vexos/store/report_set.h"

namespace vexo::store {
namespace {

TEST(DemoReports, EveryFamilyHasSamplesThatLoadBackEqual) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scope(ui);
  testing::TempFolder data;
  const common::Date workingDate{2024, 5, 17};
  WriteDemoReportSets(data.path(), testing::ProgramFolder(), "01", workingDate);

  const std::vector<DemoReport> reports = DemoReports(workingDate);
  EXPECT_GE(reports.size(), 12u);
  std::map<ReportFamily, int> perFamily;
  for (const DemoReport& report : reports) {
    ++perFamily[report.family];
    ReportSet set(report.family, data.path(), testing::ProgramFolder(), "01");
    set.CaseManagerTemplateId = report.category;
    ASSERT_EQ(set.Open(), OpenResult::Opened);
    const auto index = set.FindReport(report.name);
    ASSERT_TRUE(index.has_value()) << report.name << ": " << ui.lastText();
    ReportDefinition loaded;
    ASSERT_EQ(set.FileToFields(loaded, static_cast<int>(*index), {}), LoadOutcome::Loaded) << report.name;
    EXPECT_EQ(loaded, report.definition) << report.name;
    set.Select(static_cast<int>(*index));
    EXPECT_EQ(set.ReportAnnotation, report.annotation) << report.name;
    if (FamilyHasTypeDigit(report.family)) {
      EXPECT_EQ(set.Reports()[*index].extra, std::to_string(report.type)) << report.name;
    }
  }
  for (ReportFamily family : kAllFamilies) EXPECT_GE(perFamily[family], 1) << FamilyLetter(family);
  EXPECT_TRUE(ui.shown().empty()) << ui.lastText();
}

TEST(DemoReports, WritingAgainReplacesTheSets) {
  testing::TempFolder data;
  const common::Date workingDate{2030, 1, 2};
  WriteDemoReportSets(data.path(), testing::ProgramFolder(), "02", workingDate);
  WriteDemoReportSets(data.path(), testing::ProgramFolder(), "02", workingDate);
  ReportSet set(ReportFamily::Transactions, data.path(), testing::ProgramFolder(), "02");
  ASSERT_EQ(set.Open(), OpenResult::Opened);
  int expected = 0;
  for (const DemoReport& report : DemoReports(workingDate))
    if (report.family == ReportFamily::Transactions) ++expected;
  EXPECT_EQ(static_cast<int>(set.Reports().size()), expected);
}

// What the designer stores: codes of its catalogue ("Active" is A00, never
// the processor's own A99), a transaction date range on every amount
// column of a cases report (without one the column covers a single day), and
// a base column for every per-cent column (without one it prints nothing).
TEST(DemoReports, SamplesHoldWhatTheDesignerStores) {
  for (const DemoReport& report : DemoReports({2024, 12, 31})) {
    for (const TFld& f : report.definition.ReportFields) {
      if (!f.inUse()) continue;
      EXPECT_NE(f.Code, "A99") << report.name;
      if (f.PerCent) {
        const auto& fields = report.definition.ReportFields;
        EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [&](const TFld& base) {
          return base.inUse() && !base.PerCent && base.Code == f.Code && base.MatchColumn == f.Column &&
                 base.MatchLine == f.Line;
        })) << report.name << " " << f.Code;
      }
      const bool amount = f.Kind == "N" && (f.Code[0] == 'F' || f.Code[0] == 'X');
      if (report.family == ReportFamily::Cases && amount) {
        EXPECT_NE(f.TransFrom, kNoDate) << report.name << " " << f.Code;
        EXPECT_NE(f.TransTo, kNoDate) << report.name << " " << f.Code;
      }
    }
  }
}

}  // namespace
}  // namespace vexo::store
