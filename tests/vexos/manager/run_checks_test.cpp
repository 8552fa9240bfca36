// The checks before a run: mailing labels with client fields, a cases report
// of financial fields only, the sorts an address type needs, the warning that
// protects financial figures, and the legacy engine's limits.
#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "vexos/manager/run_checks.h"

namespace vexo::manager {
namespace {

using platform::ui::Answer;
using store::ReportFamily;

// A slot: code, sort level, and for the address type its range.
struct Slot {
  int number;
  const char* code;
  int sort = 0;
  const char* rangeType = " ";
  const char* rangeFrom = "";
};

// Each slot writes into ReportFields at its own number, so the slot numbers need not be
// consecutive (e.g. 1 and 22). If two slots share a number, the later slot's values overwrite the
// earlier one's.
store::ReportDefinition Definition(std::initializer_list<Slot> slots) {
  store::ReportDefinition d;
  for (const Slot& s : slots) {
    store::TFld& f = d.ReportFields[s.number];
    f.Code = s.code;
    f.SortOrder = s.sort;
    f.RangeType = s.rangeType;
    f.RangeFrom = s.rangeFrom;
  }
  return d;
}

// One table row: the definition and request passed to CheckRun, the scripted reply, and what the
// run and the dialog should show.
struct Case {
  const char* name;
  store::ReportDefinition definition;
  RunCheckRequest request;
  // It is queued before CheckRun runs, so a case with a question but no answer here has nothing
  // scripted to reply with.
  std::optional<Answer> answer;  // to the question asked, if any
  bool proceeds;
  // Matched as a prefix of the last text shown, so long messages need only their opening words
  // here.
  const char* says;  // the start of what was shown ("" nothing)
};

// Makes gtest name a failing row by its name instead of dumping the whole struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Base request: the Cases family by default, with the unique case suffix flag off unless asked
// for. Labels and Legacy start from this.
RunCheckRequest Print(ReportFamily family = ReportFamily::Cases, bool unique = false) {
  RunCheckRequest r;
  r.family = family;
  r.uniqueCaseSuffix = unique;
  return r;
}
RunCheckRequest Labels() {
  RunCheckRequest r = Print();
  r.mailLabels = true;
  return r;
}
// Turns off useReportProcessor, which the legacy-engine rows below rely on to reach their
// refusals.
RunCheckRequest Legacy(ReportFamily family) {
  RunCheckRequest r = Print(family);
  r.useReportProcessor = false;
  return r;
}

class RunChecks : public ::testing::TestWithParam<Case> {};

// ScopedUi installs the scripted UI for this test only, so dialogs raised inside CheckRun are
// recorded rather than shown.
TEST_P(RunChecks, ProceedOrStopAsTheRulesSay) {
  const Case& c = GetParam();
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  if (c.answer) ui.queueAnswer(*c.answer);
  EXPECT_EQ(CheckRun(c.definition, c.request).proceed, c.proceeds);
  // rfind(says, 0) returns 0 only when lastText begins with says. An empty says always matches, so
  // the next line is what proves no dialog appeared.
  EXPECT_EQ(ui.lastText().rfind(c.says, 0), 0u) << ui.lastText();
  // Exactly one dialog is allowed when a message is expected. This catches a check that asks twice
  // or falls through to a second warning.
  EXPECT_EQ(ui.shown().size(), std::string(c.says).empty() ? 0u : 1u);
}

// The last argument names each generated test after its row, e.g.
// RunChecks/Dispatch/CaseAboveClientWarns. The two financial warnings put the \r at different
// places, so each row pins its own wording.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, RunChecks,
    ::testing::Values(
        Case{"EmptyReportPassesEverything", Definition({}), Print(), {}, true, ""},
        Case{"LabelsWithClientFieldsAsk", Definition({{1, "A02"}, {22, "T01"}}), Labels(), Answer::No, false,
             "Since you have requested Mailing Labels"},
        Case{"LabelsAnsweredYesGoOn", Definition({{1, "A02"}, {22, "T01"}}), Labels(), Answer::Yes, true,
             "Since you have requested Mailing Labels"},
        Case{"LabelsWithoutAddressTypeAreNotAsked", Definition({{1, "A02"}}), Labels(), {}, true, ""},
        Case{"CasesOfFinancialFieldsOnlyAreRefused", Definition({{1, "F14"}}), Print(), {}, false,
             "You VEXO for Cases report must include at least one non-financial field."},
        Case{"ARangeOnlyClientFieldCounts", Definition({{1, "F14"}, {22, "A11"}}), Print(), {}, true, ""},
        Case{"AddressTypeNeedsClientAndCaseSorts", Definition({{1, "A01", 1}, {2, "T01"}}), Print(), {}, false,
             "A Client Code and Case Suffix sort is required"},
        Case{"UniqueSuffixNeedsTheCaseSortAlone", Definition({{1, "B01", 1}, {2, "T01"}}),
             Print(ReportFamily::Cases, true), {}, true, ""},
        Case{"UniqueSuffixWithoutCaseSortIsRefused", Definition({{1, "A01", 1}, {2, "T01"}}),
             Print(ReportFamily::Cases, true), {}, false, "A Case Suffix sort is required"},
        Case{"ClientLevelAddressesNeedNoSorts", Definition({{1, "F14"}, {2, "A03"}, {22, "T01", 0, "I", "C"}}),
             Print(), {}, true, ""},
        Case{"CaseAboveClientWarns", Definition({{1, "B01", 1}, {2, "A01", 2}, {3, "F14"}, {4, "T01"}}), Print(),
             Answer::No, false, "Financial information on this report may be inaccurate or\rmisleading unless "
                                "Client Code"},
        Case{"WarningAnsweredYesPrints", Definition({{1, "B01", 1}, {2, "A01", 2}, {3, "F14"}, {4, "T01"}}),
             Print(), Answer::Yes, true, "Financial information"},
        Case{"SortedAddressAboveTheCaseSortWarns",
             Definition({{1, "A01", 1}, {2, "T01", 2}, {3, "B01", 3}, {4, "F14"}}), Print(), Answer::No, false,
             "Financial information on this report may be inaccurate or misleading\runless"},
        Case{"SortsInOrderPassQuietly", Definition({{1, "A01", 1}, {2, "B01", 2}, {3, "T01", 3}, {4, "F14"}}),
             Print(), {}, true, ""},
        Case{"LegacyRefusesCalculatedFields", Definition({{1, "A01"}, {2, "z01"}}),
             Legacy(ReportFamily::Cases), {}, false, "The report you are attempting to print contains a calculated"},
        Case{"LegacyRefusesUnbilledAllocation", Definition({{1, "A01"}, {2, "F31"}}),
             Legacy(ReportFamily::RevenueAllocation), {}, false, "The Revenue Allocation report"},
        Case{"PrintOfACalculatedFieldGoesOn", Definition({{1, "A01"}, {2, "z01"}}), Print(), {}, true, ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// F06 sets the flag in a Transactions run. A Cases run with A01 and F06 leaves it false.
TEST(RunChecks, AFeeTransactionFieldIsNotedForTransactions) {
  EXPECT_TRUE(CheckRun(Definition({{1, "F06"}}), Print(ReportFamily::Transactions)).feeTransactionField);
  EXPECT_FALSE(CheckRun(Definition({{1, "A01"}, {2, "F06"}}), Print(ReportFamily::Cases)).feeTransactionField);
}

}  // namespace
}  // namespace vexo::manager
