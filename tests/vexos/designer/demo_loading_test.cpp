// Every sample report of every family, loaded from its report set as the
// manager loads it and shown in the design model: its columns and captions,
// ranges, sorts and calculated fields.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/vexos/designer/designer_test_support.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using namespace testing;
using store::ReportFamily;
using F = ReportFamily;

// Expected contents of one range row. In the table, ranges marked rangeOnly sit in slots 22 and
// 23, past the printed columns, while the others name a printed slot. Captions of date-based
// ranges carry the dates in parentheses.
struct ExpectedRange {
  std::string caption;
  std::string designation;
  std::string from, to;
  bool rangeOnly;
  int slot;
};

struct ExpectedReport {
  F family;
  std::string name;
  std::vector<std::string> captions;          // printed slots 1.., in slot order
  // Keyed by sort place from 1. The option is the one-letter value that the model's sort table
  // holds for that place.
  std::map<int, std::pair<int, std::string>> sorts;  // place -> slot, option
  std::vector<ExpectedRange> ranges;
  std::vector<std::string> calculated;
  // A value of -1 skips the width check; the CaseManager entries use it.
  int reportWidth;
};

// Captions are laid out with every character 6 pixels wide in boxes 96
// pixels wide: 15 characters fit a row.
const std::vector<ExpectedReport> kReports = {
    {F::Cases, "Client List",
     {"Client code", "Client last name", "Client first name", "Client city", "Client state/zip/country",
      "Client phone 1"},
     {{1, {2, " "}}},
     {{" Active", "I", "Y", "Y", true, 22}},
     {},
     100},
    {F::Cases, "Cases by Atty",
     {"Resp attorney 1 code", "Resp attorney 1 name", "Client code", "Case suffix", "Case description 1",
      "Date case opened"},
     {{1, {1, "S"}}},
     {{" Case billing status 1", "I", "A", "A", true, 22}, {" Case department code", "I", "ES", "ES", true, 23}},
     {},
     109},
    {F::Cases, "Fees by Atty",
     {"Resp attorney 1 code", "Client code", "Case suffix", "Actual fee hours", "Actual fee $", "Billable fee $",
      "Write Up/Down"},
     {{1, {1, "S"}}},
     {{" Billable fee $ (01/01/24-12/31/24)", "I", "1", "999999", false, 6}},
     {"Write Up/Down"},
     61},
    {F::Cases, "Receivables",
     {"Client code", "Client last name", "Fee A/R $", "Total A/R $"},
     {{1, {1, " "}}},
     {{" Total A/R $ (01/01/90-12/31/24)", "E", "0", "0", false, 4},
      {" Client office code", "I", "01", "02", true, 22}},
     {},
     80},
    {F::Cases, "Share of Owed",
     {"Client code", "Client last name", "Total A/R $", "Total A/R $ (%)"},
     {{1, {1, " "}}},
     {{" Total A/R $ (01/01/90-12/31/24)", "E", "0", "5000", false, 3}},
     {},
     80},
    {F::Cases, "Mail Labels",
     {"Client first name", "Client address line 1", "Client address line 2", "Client last name", "Client city",
      "Client state/zip/country"},
     {{1, {4, " "}}},
     {{" Address type", "I", "C", "C", true, 22}, {" Active", "I", "Y", "Y", true, 23}},
     {},
     101},
    {F::DocketCalendar, "Week Calendar",
     {"Date", "Time", "Attorney code", "Client code", "Item description"},
     {{1, {1, "S"}}, {2, {2, " "}}},
     {{" Item code 1", "I", "HR", "HR", true, 22}},
     {},
     71},
    {F::DocketCalendar, "Atty Calendar",
     {"Attorney code", "Attorney name", "Date", "Time", "Place name", "Case suffix"},
     {{1, {1, "P"}}, {2, {3, " "}}},
     {},
     {},
     92},
    {F::Transactions, "Fee Journal",
     {"Transaction date", "Client code", "Case suffix", "Actual employee code", "Actual hours", "Actual $",
      "Transaction description"},
     {{1, {4, "S"}}, {2, {1, "M"}}},
     {{" Transaction date", "I", "01/01/24", "12/31/24", false, 1}},
     {},
     100},
    {F::Transactions, "Cost Detail",
     {"Transaction date", "Grouping code", "Grouping code description", "Client code", "Actual $"},
     {{1, {2, "S"}}},
     {{" Direct/Indirect", "I", "D", "D", true, 22}},
     {},
     67},
    {F::Transactions, "Trust Activity",
     {"Transaction date", "Client code", "Client last name", "Debit/Credit", "Transaction description", "Actual $"},
     {{1, {1, " "}}},
     {},
     {},
     102},
    {F::Transactions, "Billing List",
     {"Billing date", "Invoice number", "Client code", "Fee billing $", "Total cost billing $", "Total billing $"},
     {{1, {2, " "}}},
     {{" Billing date", "I", "01/01/24", "12/31/24", false, 1}},
     {},
     73},
    {F::Transactions, "Payments",
     {"Payment date", "Invoice number", "Client code", "Fee payment $", "Total cost payment $", "Total payment $"},
     {{1, {1, "m"}}},
     {},
     {},
     73},
    {F::RevenueAllocation, "Fee Revenue",
     {"Working atty code", "Working atty name", "Billed actual fee $", "Fee payments", "Billing rate",
      "Collected %"},
     {{1, {1, "S"}}},
     {},
     {"Collected %"},
     75},
    {F::RevenueAllocation, "Cost Revenue",
     {"Cost group code", "Billed billable cost", "Cost payments", "Cost payments", "A/R"},
     {{1, {1, "O"}}},
     {},
     {},
     66},
    {F::CaseManager, "Intake Summary",
     {"Client code", "Case suffix", "Matter", "Stage", "Intake date", "Estimated value", "Client Full Name"},
     {{1, {4, " "}}, {2, {5, " "}}},
     {{" Stage", "I", "A", "M", false, 4}},
     {},
     -1},
    {F::CaseManager, "Intake Sources",
     {"Referral source", "Estimated value", "Client code", "Matter", "Opposing party", "Counsel", "Notes"},
     {{1, {1, "P"}}, {2, {2, " "}}},
     {},
     {},
     -1},
    {F::CaseManager, "Trial Docket",
     {"Court", "Docket number", "Client code", "Case suffix", "Judge", "Filing date", "Trial date", "Damages claimed",
      "Status"},
     {{1, {1, "P"}}, {2, {2, " "}}},
     {{" Status", "E", "Closed", "Closed", false, 9}},
     {},
     -1},
};

// The demo report sets are built once in SetUpTestSuite and shared by every test. Each test gets
// its own 6-pixel measure and a scripted UI that catches any message raised while loading.
class DemoLoading : public ::testing::Test {
 protected:
  struct Shown {
    LoadResult result;
    std::unique_ptr<DesignModel> model;
  };

  // Opens the family's report set, finds the report by name and reads its definition. It then
  // builds a DesignRequest from the report entry, constructs a DesignModel and shows it with the
  // demo CaseManager fields. The model is returned with the result so that a caller can inspect
  // the boxes even when loading fails.
  Shown showReport(F family, const std::string& name) {
    store::ReportSet set(family, s_sets->folder(), VEXO_BIN_DIR, kWorkstation);
    // A CaseManager set needs its template chosen before Open. Trial Docket belongs to template
    // "002", and every other CaseManager sample to "001".
    if (family == F::CaseManager) set.CaseManagerTemplateId = name == "Trial Docket" ? "002" : "001";
    EXPECT_EQ(set.Open(), store::OpenResult::Opened);
    const auto index = set.FindReport(name);
    EXPECT_TRUE(index.has_value()) << name;
    store::ReportDefinition definition;
    // value_or(0) keeps the call defined when the name is not found, and the EXPECT above already
    // records that failure.
    EXPECT_EQ(set.FileToFields(definition, static_cast<int>(index.value_or(0)), {}), store::LoadOutcome::Loaded);
    const store::ReportEntry& entry = set.Reports()[*index];
    DesignRequest request;
    request.family = family;
    request.reportName = entry.name;
    // The first character of the entry's extra text is read as a digit, so '3' gives 3. The value
    // is -1 when there is no extra text or the family is CaseManager.
    request.transactionType = entry.extra.empty() || family == F::CaseManager ? -1 : entry.extra[0] - '0';
    request.caseManagerTemplateId = set.CaseManagerTemplateId;
    auto model = std::make_unique<DesignModel>(request, DesignEnvironment::FromSession(DemoSession()),
                                               definition, m_measure);
    const LoadResult result = model->show(DemoCaseManagerFields(s_sets->folder()));
    return {result, std::move(model)};
  }

  // The report sets are written once for all the tests.
  static void SetUpTestSuite() { s_sets = new DemoReportSets; }
  // The pointer is reset after deletion so that a later run of the suite starts from null again.
  static void TearDownTestSuite() {
    delete s_sets;
    s_sets = nullptr;
  }
  static DemoReportSets* s_sets;
  // m_ui is declared before m_scoped, which refers to it. Members are built in declaration order
  // and destroyed in reverse, so the scope is released before the UI it points at.
  FixedWidthMeasure m_measure{6};
  platform::ui::ScriptedUi m_ui;
  platform::ui::ScopedUi m_scoped{m_ui};
};

DemoReportSets* DemoLoading::s_sets = nullptr;

// Each demo report must have a matching entry in kReports. Since the counts must also agree, the
// table cannot hold entries for reports that no longer exist.
TEST_F(DemoLoading, EverySampleReportIsInTheTable) {
  std::size_t samples = 0;
  for (const store::DemoReport& report : store::DemoReports(kWorkingDate)) {
    ++samples;
    bool listed = false;
    for (const ExpectedReport& expected : kReports) listed |= expected.name == report.name;
    EXPECT_TRUE(listed) << report.name;
  }
  EXPECT_EQ(samples, kReports.size());
}

TEST_F(DemoLoading, ShowsColumnsCaptionsRangesSortsAndCalculatedFields) {
  for (const ExpectedReport& expected : kReports) {
    SCOPED_TRACE(expected.name);
    Shown shown = showReport(expected.family, expected.name);
    // The ASSERT stops at the first report that fails to show and prints the last UI message,
    // since the later checks would read an unloaded model.
    ASSERT_EQ(shown.result, LoadResult::Shown) << m_ui.lastText();
    const DesignModel& m = *shown.model;
    // A successful load must not have shown the user anything.
    EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();

    // Columns: one visible box per printed field, each with its caption and
    // the catalogue entry it was matched with, then one empty box waiting.
    std::vector<std::string> captions;
    // lastUsed ends as the highest slot in use. After it, exactly one blank box must be visible,
    // numbered one past highestColumn(), and every later box must be hidden.
    int lastUsed = 0;
    for (int s = 1; s <= kColumnBoxes; ++s) {
      const store::TFld& f = m.slot(s);
      if (!f.inUse()) continue;
      lastUsed = s;
      captions.push_back(f.Caption);
      EXPECT_TRUE(m.box(s).visible) << "slot " << s;
      EXPECT_FALSE(m.box(s).captionBlank()) << "slot " << s;
      EXPECT_EQ(m.box(s).column(), f.Column) << "slot " << s;
      // Calculated fields are not matched against the catalogue, so only the other fields must
      // have an index of 0 or more.
      if (!f.Calculated) {
        EXPECT_GE(f.CatalogueIndex, 0) << "slot " << s;
      }
      EXPECT_TRUE(f.ColumnVisible) << "slot " << s;
    }
    EXPECT_EQ(captions, expected.captions);
    // The ASSERT guarantees that lastUsed + 1 is a valid box before it is read.
    ASSERT_LT(lastUsed, kColumnBoxes);
    EXPECT_TRUE(m.box(lastUsed + 1).visible);
    EXPECT_TRUE(m.box(lastUsed + 1).captionBlank());
    EXPECT_EQ(m.box(lastUsed + 1).column(), m.highestColumn() + 1);
    for (int s = lastUsed + 2; s <= kColumnBoxes; ++s) EXPECT_FALSE(m.box(s).visible) << "slot " << s;

    std::map<int, std::pair<int, std::string>> sorts;
    for (int place = 1; place <= kSortPlaces; ++place)
      if (m.sortTable()[place].slot != 0) sorts[place] = {m.sortTable()[place].slot, m.sortTable()[place].option};
    EXPECT_EQ(sorts, expected.sorts);

    // The count is ASSERTed before indexing expected.ranges. Range rows are numbered from 1 in the
    // model but from 0 in the table, hence r - 1.
    ASSERT_EQ(m.rangeCount(), static_cast<int>(expected.ranges.size()));
    for (int r = 1; r <= m.rangeCount(); ++r) {
      const RangeRow& row = m.rangeRows()[r];
      const ExpectedRange& e = expected.ranges[static_cast<std::size_t>(r - 1)];
      EXPECT_EQ(row.caption, e.caption);
      EXPECT_EQ(row.designation, e.designation);
      EXPECT_EQ(row.from, e.from);
      EXPECT_EQ(row.to, e.to);
      EXPECT_EQ(row.rangeOnly, e.rangeOnly);
      EXPECT_EQ(row.slot, e.slot);
    }
    EXPECT_EQ(m.calcFieldNames(), expected.calculated);
    if (expected.reportWidth >= 0) {
      EXPECT_EQ(m.reportWidth(), expected.reportWidth);
    }
    // A freshly shown report has no highlighted entry and is not marked as changed.
    EXPECT_EQ(m.highlightedEntry(), 0);
    EXPECT_FALSE(m.flags().DesignChanged);
  }
}

TEST_F(DemoLoading, DrawsDatesRangesAndWidthsInTheBoxes) {
  {
    Shown shown = showReport(F::Cases, "Fees by Atty");
    const DesignModel& m = *shown.model;
    // Box 4 shows a day count in place of a date range; the box 5 dates are 01/01/24 to 12/31/24.
    EXPECT_EQ(store::TrimRight(m.box(4).rows[2]), "  365 - 0 days");
    EXPECT_EQ(store::TrimRight(m.box(5).rows[2]), " 01/01/24-12/31/24");
    // The same split as the "beside its icon" case: " I 1 to 999999" would fit 96 pixels but not
    // the room left beside the icon.
    EXPECT_EQ(store::TrimRight(m.box(6).rows[4]), " I 1 to");  // beside its icon
    EXPECT_EQ(store::TrimRight(m.box(6).rows[5]), " 999999");
    // Box 7 is the calculated field "Write Up/Down", shown as subtracting column 4 from column 5.
    EXPECT_EQ(store::TrimRight(m.box(7).rows[2]), " Subtract 4 from 5");
    // The calculated field's components are the columns with dates and itself.
    std::vector<int> columns;
    for (const ComponentRow& row : m.componentRows()) columns.push_back(row.column);
    EXPECT_EQ(columns, (std::vector<int>{3, 4, 5, 6}));
  }
  {
    Shown shown = showReport(F::Transactions, "Fee Journal");
    const DesignModel& m = *shown.model;
    // Width 8 with no line count, so no "lines:" part. The description column in box 7 has two
    // lines.
    EXPECT_EQ(store::TrimRight(m.box(1).rows[3]), " width: 8");
    EXPECT_EQ(store::TrimRight(m.box(7).rows[3]), " width: 40    lines: 2");
    // Too wide for one row: the range goes on two.
    EXPECT_EQ(store::TrimRight(m.box(1).rows[4]), " I  01/01/24");
    EXPECT_EQ(store::TrimRight(m.box(1).rows[5]), " to 12/31/24");
  }
  {
    Shown shown = showReport(F::RevenueAllocation, "Cost Revenue");
    const DesignModel& m = *shown.model;
    // Work dates on row 1, transaction dates on row 2, billing dates on row 3.
    EXPECT_EQ(store::TrimRight(m.box(3).rows[1]), " 01/01/24-06/30/24");
    EXPECT_EQ(store::TrimRight(m.box(4).rows[1]), " 07/01/24-12/31/24");
    EXPECT_EQ(store::TrimRight(m.box(3).rows[2]), " 01/01/24-12/31/24");
    EXPECT_EQ(store::TrimRight(m.box(3).rows[3]), " 01/01/24-12/31/24");
    // Box 3 is marked as an allocation payment column and box 2 is not.
    EXPECT_TRUE(m.box(3).allocationPayment);
    EXPECT_FALSE(m.box(2).allocationPayment);
  }
  {
    Shown shown = showReport(F::Cases, "Mail Labels");
    const DesignModel& m = *shown.model;
    // Slots 2 and 3 hold the two address lines in kReports; their boxes carry tags 201 and 301,
    // and the highest line in use is 3.
    EXPECT_EQ(m.box(2).tag, 201);
    EXPECT_EQ(m.box(3).tag, 301);
    EXPECT_EQ(m.highestLineInUse(), 3);
  }
}

TEST_F(DemoLoading, MatchesCaseManagerFieldsByTheirDescriptionFileCodes) {
  Shown shown = showReport(F::CaseManager, "Intake Summary");
  ASSERT_EQ(shown.result, LoadResult::Shown);
  const DesignModel& m = *shown.model;
  // The fields take the codes of the catalogue entries they match: the
  // template's third and fourth fields.
  EXPECT_EQ(m.slot(3).Code, "003");
  EXPECT_EQ(m.slot(3).CatalogueIndex, 305);
  EXPECT_EQ(m.slot(4).Code, "004");
  // The range on slot 4 from the table, " I A to M", fits one row beside its icon.
  EXPECT_EQ(store::TrimRight(m.box(4).rows[4]), " I A to M");
  // A field of the secondary file of opposing parties.
  Shown sources = showReport(F::CaseManager, "Intake Sources");
  ASSERT_EQ(sources.result, LoadResult::Shown);
  // Slot 6 is "Counsel" in the table. Its code is "00c", and its catalogue entry lies in section
  // 1, not section 0.
  EXPECT_EQ(sources.model->slot(6).Code, "00c");
  EXPECT_EQ(sources.model->catalogue().entry(sources.model->slot(6).CatalogueIndex).section, 1);
}

// Loads the first report of template "001" but calls show() with no argument. showReport, by
// contrast, passes DemoCaseManagerFields, so here the field lookup fails.
TEST_F(DemoLoading, ACaseManagerReportWithoutItsDescriptionOpensNothing) {
  store::ReportSet set(F::CaseManager, s_sets->folder(), VEXO_BIN_DIR, kWorkstation);
  set.CaseManagerTemplateId = "001";
  ASSERT_EQ(set.Open(), store::OpenResult::Opened);
  store::ReportDefinition definition;
  ASSERT_EQ(set.FileToFields(definition, 0, {}), store::LoadOutcome::Loaded);
  DesignRequest request;
  request.family = F::CaseManager;
  request.caseManagerTemplateId = "001";
  DesignModel model(request, DesignEnvironment::FromSession(DemoSession()), definition, m_measure);
  // The load stops with FieldNotFound, and the message names the field code that could not be
  // matched.
  EXPECT_EQ(model.show(), LoadResult::FieldNotFound);
  EXPECT_EQ(m_ui.lastText(), "Field name not found.  Field code is m005");
  // After a failed load, no column box is left visible, not even the empty box that a successful
  // load adds.
  for (int s = 1; s <= kColumnBoxes; ++s) EXPECT_FALSE(model.box(s).visible) << "slot " << s;
}

}  // namespace
}  // namespace vexo::designer
