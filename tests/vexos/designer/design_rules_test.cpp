// The design rules a report must pass before Save: each rule with a
// design that fails it (and only the rules before it pass), its box and its
// message; designs of every family that pass; the per-cent ties a passing
// save leaves; Save in the model refusing and passing.
#include "vexos/designer/design_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/vexos/designer/design_fixture.h"
#include "vexos/store/per_cent_ties.h"
#include "vexos/store/range_text.h"

namespace vexo::designer {
namespace {

using F = store::ReportFamily;
using store::ReportDefinition;
using store::TFld;
using Kind = platform::ui::Kind;

// Builds report definitions slot by slot with chaining helpers, then runs them through
// GatherDesignFacts and FirstFailingRule. Each numbered rule must report its number, message kind
// and exact text, and the passing designs must report nothing. FirstFailingRule stops at the first
// rule that fails, so each failing design is built to trip only its own rule. The per-cent tests
// call store::ApplyPerCentTies directly on a definition. The SaveRules tests go through the
// DesignFixture model: refusal and a failed store both leave the model's design as it was, and
// success keeps what the store wrote.
TFld& put(ReportDefinition& d, int slot, const std::string& code, int column, int line = 1) {
  TFld& f = d.ReportFields[slot];
  f.Code = code;
  f.Column = column;
  f.Line = line;
  f.Width = 10;
  f.Lines = 1;
  return f;
}
// Sets SortOrder and SortType and returns the same field for chaining. The type defaults to one
// space; the cases below use "O" for subtotal-only, "M" in the billing-date grouping cases and "S"
// on a per-cent base.
TFld& sorted(TFld& f, int order, const std::string& option = " ") {
  f.SortOrder = order;
  f.SortType = option;
  return f;
}
// Sets designation and bounds and returns the field; the cases use "I" for inclusive and "E" for
// exclusive ranges.
TFld& ranged(TFld& f, const std::string& designation, const std::string& from, const std::string& to) {
  f.RangeType = designation;
  f.RangeFrom = from;
  f.RangeTo = to;
  return f;
}
// A range-only field in slot 22 on.
TFld& rangeOnly(ReportDefinition& d, int slot, const std::string& code, const std::string& designation = "I") {
  TFld& f = put(d, slot, code, 0, 0);
  f.RangeOnly = true;
  return ranged(f, designation, "A", "Z");
}

struct RuleCase {
  const char* name;
  F family;
  int rule;  // 0: passes
  Kind kind;
  const char* message;
  // Fills a blank definition with the case's design.
  std::function<void(ReportDefinition&)> build;
};

const char* const kAddlSort =
    "Your report must include at least one sort field in order to take advantage of the Additional Coordinating "
    "Attorneys feature.\r\rPlease redesign your report.";

// Failing cases come in rule order, each keeping the earlier rules satisfied so that only its own
// rule fires; for example, rules 2 to 4 add a sort so rule 1 is met. Passing designs follow,
// covering every family.
const RuleCase kCases[] = {
    {"1 additional attorneys without a sort", F::Cases, 1, Kind::Information, kAddlSort,
     [](ReportDefinition& d) { put(d, 1, "A12", 1).UseAddlCcas = true; }},
    {"2 additional attorneys and a calculated field", F::Cases, 2, Kind::Information,
     "Your report cannot request Additional Coordinating Attorneys if it also includes one or more Calculated "
     "fields.Please redesign your report.",
     [](ReportDefinition& d) {
       sorted(put(d, 1, "A12", 1), 1).UseAddlCcas = true;
       put(d, 2, "z00", 2).Calculated = true;
     }},
    {"3 additional attorneys and delinquent notes", F::Cases, 3, Kind::Information,
     "Your report includes both Additional Coordinating Attorneys and Delinquent Account Notes.\r\rThis is not "
     "permissible. Please redesign your report.",
     [](ReportDefinition& d) {
       sorted(put(d, 1, "A12", 1), 1).UseAddlCcas = true;
       // The sort on slot 1 meets rule 1, so G01, which rule 3 counts as delinquent account notes,
       // is the first thing to fail.
       put(d, 2, "G01", 2);
     }},
    {"4 additional attorneys and case notes", F::Cases, 4, Kind::Information,
     "Your report includes both Additional Coordinating Attorneys and Case Notes.\r\rThis is not permissible. "
     "Please redesign your report.",
     [](ReportDefinition& d) {
       sorted(put(d, 1, "A12", 1), 1).UseAddlCcas = true;
       put(d, 2, "H01", 2);
     }},
    {"5 additional attorneys and a financial sort", F::Cases, 5, Kind::Information,
     "A VEXO for Cases report cannot request Additional Coordinating Attorneys if it also requires sorting by a "
     "financial field.\r\rPlease redesign your report.",
     [](ReportDefinition& d) {
       // The only sort is on X58, which meets rule 1's need for a sort while rule 5 finds that
       // sort financial.
       put(d, 1, "A12", 1).UseAddlCcas = true;
       sorted(put(d, 2, "X58", 2), 1);
     }},
    {"6 only financial fields", F::Cases, 6, Kind::Information,
     "You report must include at least one non-financial field. It may have a Range Only designation.\r\rPlease "
     "redesign your report.",
     [](ReportDefinition& d) {
       // Both codes count as financial on a cases report, so nothing non-financial remains.
       put(d, 1, "X58", 1);
       put(d, 2, "F10", 2);
     }},
    {"7 item description sorted with another sort and too long", F::DocketCalendar, 7, Kind::Error,
     "If Item Description is included as a sort field on the report, then: \r\r1)  It must be the only sort field "
     "on the report            OR \r\r2)  A maximum of 60 characters of the item description may be included \r"
     "       on the report (width of field times the number of lines).\r\rPlease redesign your report to meet "
     "these requirements.",
     [](ReportDefinition& d) {
       // 40 wide by 2 lines is 80 characters, over 60, and F01 is a second sort, so neither way
       // out of rule 7 holds.
       TFld& f = sorted(put(d, 1, "F31", 1), 1);
       f.Width = 40;
       f.Lines = 2;
       sorted(put(d, 2, "F01", 2), 2);
     }},
    {"8 standard rate without the working attorney", F::RevenueAllocation, 8, Kind::Error,
     "Inclusion of the Standard Rate field on the report requires that you also\rinclude the Employee name or "
     "code field.  Please redesign your report.",
     [](ReportDefinition& d) {
       // Rule 8 fails with F26 and X10 alone; the passing revenue-allocation design below adds
       // F20.
       put(d, 1, "F26", 1);
       put(d, 2, "X10", 2);
     }},
    {"9 a variance without attorney or group code", F::RevenueAllocation, 9, Kind::Error,
     "Inclusion of a Variance field on the report requires that you also\rinclude the Employee name or "
     "code.\rPlease redesign your report.",
     [](ReportDefinition& d) { put(d, 1, "X21", 1); }},
    {"10 table rate with neither case identifier nor grouping", F::Transactions, 10, Kind::Error,
     "One of two circumstances must be met in order to have the Table Rate appear on a report:\r\rIf there is an "
     "Employee field on the report there must be EITHER a Case Identifier OR a Grouping Code field on the "
     "report.\r\rIf there is no Employee field on the report there must be BOTH a Case Identifier AND a Grouping "
     "Code field on the report.\r\rPlease redesign your report to meet these requirements.",
     [](ReportDefinition& d) {
       // The passing transactions design below is this one with F04 added.
       put(d, 1, "F99", 1);
       put(d, 2, "F20", 2);
       put(d, 3, "F10", 3);
     }},
    {"11 class and department without the working attorney", F::RevenueAllocation, 11, Kind::Error,
     "When there is no Working Attorney Code or Name on a report, you may include Working Attorney Class fields "
     "or Working Attorney Department fields, but not both.  Please redesign your report.",
     [](ReportDefinition& d) {
       put(d, 1, "F22", 1);
       put(d, 2, "F24", 2);
       put(d, 3, "X10", 3);
     }},
    {"12 no financial field", F::Transactions, 12, Kind::Error,
     "This report requires at least one financial field to process correctly.\rPlease redesign your report.",
     [](ReportDefinition& d) {
       // B01 and F02 give a transactions report no financial field; in rule 21's design, F10 plays
       // that part.
       put(d, 1, "B01", 1);
       put(d, 2, "F02", 2);
     }},
    {"13 an A/R field without the invoice number", F::Transactions, 13, Kind::Error,
     "Your report includes at least one A/R field, but does not include the\rInvoice Number field.  This is not "
     "permitted. Please redesign your report.",
     [](ReportDefinition& d) { put(d, 1, "X30", 1); }},
    {"14 an A/R field and a subtotal-only sort", F::Transactions, 14, Kind::Error,
     "'Subtotal only' sorts have no meaning on an A/R report.\rPlease redesign your report.",
     [](ReportDefinition& d) {
       // X30 alone trips rule 13; X07, the invoice number, meets it, leaving the "O" sort for rule
       // 14.
       put(d, 1, "X30", 1);
       sorted(put(d, 2, "X07", 2), 1, "O");
     }},
    {"15 unapplied with a billing-date range", F::Transactions, 15, Kind::Error,
     "You have included the 'Unapplied' field on your report, but the range(s)\ryou specified would prevent any "
     "unapplied transactions from appearing.\rPlease redesign your report.",
     [](ReportDefinition& d) {
       put(d, 1, "X40", 1);
       // The range-only X02 sits in slot 22 with an inclusive range from "A" to "Z".
       rangeOnly(d, 22, "X02");
     }},
    {"16 two subtotal-only sorts (not 17)", F::Cases, 16, Kind::Error,
     "Your report includes more than one 'subtotal only' field.\rThis is not permitted. Please redesign your "
     "report.",
     [](ReportDefinition& d) {
       // Both sorts are subtotal-only, so rule 16 fires before rule 17 would notice that sort 1 is
       // not the highest.
       sorted(put(d, 1, "A01", 1), 1, "O");
       sorted(put(d, 2, "A03", 2), 2, "O");
     }},
    {"17 subtotal only below the highest sort", F::Cases, 17, Kind::Error,
     "The 'subtotal only' option must be assigned to the highest numbered sort.\rPlease redesign your report.",
     [](ReportDefinition& d) {
       // Sort 1 is subtotal-only while sort 2 is the higher one.
       sorted(put(d, 1, "A01", 1), 1, "O");
       sorted(put(d, 2, "A03", 2), 2);
     }},
    {"18 Count not in the rightmost column", F::Cases, 18, Kind::Information,
     "The 'Count' field must be in the rightmost column on your report\rin order to be effective.  Please move it "
     "there or remove the field from the report.",
     [](ReportDefinition& d) {
       // Z99 at column 1 leaves A01 to its right.
       put(d, 1, "Z99", 1);
       put(d, 2, "A01", 2);
     }},
    {"19 address type excluding clients with a financial field", F::Cases, 19, Kind::Information,
     "Financial fields may not be included on a VEXO for Cases report\rif the Address Type field is included and "
     "a range control excludes\rClient Addresses from appearing on the report.",
     [](ReportDefinition& d) {
       put(d, 1, "A01", 1);
       // Per rule 19's message, this "E" range from "C" to "C" is the one that keeps client
       // addresses off the report.
       ranged(put(d, 2, "T01", 2), "E", "C", "C");
       put(d, 3, "X58", 3);
     }},
    {"20 two financial sorts", F::Cases, 20, Kind::Information,
     "A report may not have more than 1 financial sort.\rPlease redesign your report.",
     [](ReportDefinition& d) {
       // A01 keeps rule 6 met, while both X58 and F10 are sorted.
       put(d, 1, "A01", 1);
       sorted(put(d, 2, "X58", 2), 1);
       sorted(put(d, 3, "F10", 3), 2);
     }},
    {"21 billing date grouped without an inclusive invoice range", F::Transactions, 21, Kind::Information,
     "Advanced date options not available with billing date unless\ran inclusive range on invoice number is also "
     "included.\r\rPlease redesign your report.",
     [](ReportDefinition& d) {
       // F02 is sorted with "M" and there is no inclusive F07 range; the passing design below adds
       // one.
       sorted(put(d, 1, "F02", 1), 1, "M");
       put(d, 2, "F10", 2);
     }},
    {"22 delinquent notes without client or case code", F::Cases, 22, Kind::Information,
     "Delinquent account notes are not available unless at least one of the following fields are also included:  "
     "client code or case suffix.\r\rPlease redesign your report.",
     [](ReportDefinition& d) {
       // A03 is neither the client code nor the case suffix, so G01 lacks what rule 22 asks for.
       put(d, 1, "A03", 1);
       put(d, 2, "G01", 2);
     }},
    {"23 case notes without the case identifier", F::Cases, 23, Kind::Information,
     "You must include the case suffix or alternate identifier field on your report in order to view case "
     "notes.\r\rPlease redesign your report.",
     [](ReportDefinition& d) {
       put(d, 1, "A01", 1);
       put(d, 2, "H01", 2);
     }},
    {"24 delinquent notes not rightmost", F::Cases, 24, Kind::Information,
     "Delinquent account notes must be the rightmost column on your report. Please redesign your report.",
     [](ReportDefinition& d) {
       // G01 at column 1 has A01 to its right.
       put(d, 1, "G01", 1);
       put(d, 2, "A01", 2);
     }},
    {"25 delinquent notes and Count", F::Cases, 25, Kind::Information,
     "Delinquent account notes and the 'Count' field may not appear on the same report. Please redesign your "
     "report.",
     [](ReportDefinition& d) {
       put(d, 1, "A01", 1);
       put(d, 2, "G01", 2, 1);
       put(d, 3, "Z99", 2, 2);
     }},
    {"26 delinquent notes and the case code as range only", F::Cases, 26, Kind::Information,
     "The Client or Matter fields cannot be specified as Range Only on a report that includes delinquent account "
     "notes.",
     [](ReportDefinition& d) {
       put(d, 1, "A01", 1);
       put(d, 2, "G01", 2);
       // The range-only B01 beside G01 is what rule 26 refuses.
       rangeOnly(d, 22, "B01");
     }},
    // Designs that pass.
    {"cases: financial columns with the client code as range only", F::Cases, 0, Kind::Information, "",
     [](ReportDefinition& d) {
       // Rule 6's message lets the non-financial field be range only, as A01 is here.
       put(d, 1, "X58", 1);
       rangeOnly(d, 22, "A01");
     }},
    {"cases: one subtotal-only sort on the highest sort", F::Cases, 0, Kind::Information, "",
     [](ReportDefinition& d) {
       // "O" sits on sort 2, the highest, and Z99 is in the rightmost column, 3.
       sorted(put(d, 1, "A01", 1), 1);
       sorted(put(d, 2, "A03", 2), 2, "O");
       put(d, 3, "Z99", 3);
     }},
    {"transactions: table rate with employee and grouping", F::Transactions, 0, Kind::Information, "",
     [](ReportDefinition& d) {
       put(d, 1, "F99", 1);
       put(d, 2, "F20", 2);
       put(d, 3, "F04", 3);
       put(d, 4, "F10", 4);
     }},
    {"transactions: billing date grouped with an inclusive invoice range", F::Transactions, 0, Kind::Information, "",
     [](ReportDefinition& d) {
       sorted(put(d, 1, "F02", 1), 1, "M");
       put(d, 2, "F10", 2);
       // The inclusive F07 range is what rule 21 asks for alongside the "M" sort.
       rangeOnly(d, 22, "F07", "I");
     }},
    {"revenue allocation: standard rate with the attorney", F::RevenueAllocation, 0, Kind::Information, "",
     [](ReportDefinition& d) {
       put(d, 1, "F20", 1);
       put(d, 2, "F26", 2);
       put(d, 3, "X10", 3);
     }},
    {"docket calendar: item description the only sort", F::DocketCalendar, 0, Kind::Information, "",
     [](ReportDefinition& d) {
       // 60 wide by 3 lines is 180 characters, yet as the only sort F31 passes rule 7.
       TFld& f = sorted(put(d, 1, "F31", 1), 1);
       f.Width = 60;
       f.Lines = 3;
     }},
    {"case manager: no financial field needed", F::CaseManager, 0, Kind::Information, "",
     [](ReportDefinition& d) { put(d, 1, "001", 1); }},
};

TEST(DesignRules, EachRuleStopsSaveWithItsMessageAndTheRestPass) {
  for (const RuleCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ReportDefinition d;
    c.build(d);
    // Facts are gathered from the definition for the family, then the rules run on those facts in
    // order.
    const auto failure = FirstFailingRule(GatherDesignFacts(d, c.family), c.family);
    if (c.rule == 0) {
      // On an unexpected failure, the message is printed to show which rule fired.
      EXPECT_FALSE(failure.has_value()) << (failure ? failure->message : "");
      continue;
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->rule, c.rule);
    EXPECT_EQ(failure->kind, c.kind);
    EXPECT_EQ(failure->message, c.message);
  }
}

// ---- Per-cent ties ------------------------------------------------------------------------------------

TEST(DesignRules, APerCentColumnTiesItsBaseByRangeAndSort) {
  ReportDefinition d;
  put(d, 1, "A01", 1);
  TFld& base = sorted(put(d, 2, "X58", 2), 2, "S");
  base.MatchColumn = 5;
  base.MatchLine = 1;
  TFld& perCent = ranged(put(d, 3, "X58", 5), "E", "100", "250");
  perCent.PerCent = true;
  perCent.Kind = "N";
  perCent.DisplayWidth = 12;
  // The base takes the per-cent column's Kind, DisplayWidth and bounds, and its own designation is
  // blanked. RangeTo holds the upper bound padded to 15 characters, then designation, column and
  // line: "250", twelve spaces, then "E 5 1".
  store::ApplyPerCentTies(d);
  const TFld& b = d.ReportFields[2];
  EXPECT_EQ(store::Trim(b.RangeType), "");
  EXPECT_EQ(b.Kind, "N");
  EXPECT_EQ(b.DisplayWidth, 12);
  EXPECT_EQ(b.RangeFrom, "100");
  EXPECT_EQ(b.RangeTo, std::string("250") + std::string(12, ' ') + "E 5 1");
  // TiedRangeValue reads the bound back out of that padded text.
  EXPECT_EQ(store::TiedRangeValue(b.RangeTo), "250");
  // The base's sort goes to the per-cent column.
  EXPECT_EQ(d.ReportFields[3].SortOrder, 2);
  EXPECT_EQ(d.ReportFields[3].SortType, "S");
  // Tying again changes nothing.
  const ReportDefinition once = d;
  store::ApplyPerCentTies(d);
  EXPECT_EQ(d, once);
}

TEST(DesignRules, ABaseWithItsOwnRangeKeepsItAndTakesThePerCentSort) {
  ReportDefinition d;
  put(d, 1, "A01", 1);
  TFld& base = ranged(put(d, 2, "X58", 2), "I", "1", "9");
  base.MatchColumn = 3;
  base.MatchLine = 1;
  TFld& perCent = sorted(ranged(put(d, 3, "X58", 3), "I", "5", "7"), 1, "O");
  perCent.PerCent = true;
  // The base keeps its own "I" range from 1 to 9 rather than taking 5 to 7, its tie text ending "I
  // 3 1" after the 15-character bound. Here the sort moves the other way: the per-cent column's
  // sort 1 with "O" passes to the base.
  store::ApplyPerCentTies(d);
  EXPECT_EQ(store::Trim(d.ReportFields[2].RangeType), "I");
  EXPECT_EQ(d.ReportFields[2].RangeFrom, "1");
  EXPECT_EQ(store::TiedRangeValue(d.ReportFields[2].RangeTo), "9");
  EXPECT_EQ(d.ReportFields[2].RangeTo.substr(15), "I 3 1");
  EXPECT_EQ(d.ReportFields[2].SortOrder, 1);
  EXPECT_EQ(d.ReportFields[2].SortType, "O");
}

// ---- Save in the model ----------------------------------------------------------------------------------

class SaveRules : public testing::DesignFixture {};

TEST_F(SaveRules, ARefusedSaveChangesNothingAndAPassingOneTies) {
  // X58 is the only field, so Save is refused by rule 6.
  field(1, "X58", 1);
  show(F::Cases);
  const store::ReportDefinition before = m_model->definition();
  // The refusal shows rule 6's message, leaves DesignSaved and CloseGuard unset, and keeps the
  // definition as it was.
  EXPECT_FALSE(m_model->saveRequested());
  EXPECT_EQ(m_ui.lastText().substr(0, 30), "You report must include at lea");
  EXPECT_EQ(m_ui.shown().back().kind, Kind::Information);
  EXPECT_FALSE(m_model->flags().DesignSaved);
  EXPECT_FALSE(m_model->flags().CloseGuard);
  EXPECT_EQ(m_model->definition(), before);

  // A fresh design with a per-cent pair that passes every rule.
  m_definition = store::ReportDefinition{};
  field(1, "A01", 1);
  store::TFld& base = field(2, "X58", 2);
  base.MatchColumn = 3;
  base.MatchLine = 1;
  store::TFld& perCent = field(3, "X58", 3);
  perCent.PerCent = true;
  show(F::Cases);
  m_ui.clear();
  EXPECT_TRUE(m_model->saveRequested());
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  EXPECT_TRUE(m_model->flags().DesignSaved);
  EXPECT_EQ(m_model->slot(2).RangeTo.substr(15), "  3 1");
  EXPECT_TRUE(m_model->closeRequested());

  // An unticked per-cent column goes away with its tie.
  m_doc = m_model->document();
  // Removing the per-cent column clears the base's MatchColumn and RangeTo and frees slot 3.
  ASSERT_TRUE(layout().removeFieldFromColumn(3));
  EXPECT_EQ(slot(2).MatchColumn, 0);
  EXPECT_EQ(slot(2).RangeTo, "");
  EXPECT_FALSE(slot(3).inUse());
}

// A design that could not be stored, or not opened again once stored (two
// fields in one column of a transactions report), is refused by Save with
// the reason: the window stays open with every edit, the store is never
// reached (a new report is stored only after the window closes).
TEST_F(SaveRules, ADesignThatWouldNotOpenAgainIsRefusedAndKept) {
  struct Case {
    const char* name;
    F family;
    int secondColumn;
    const char* reason;
  };
  // The second case gives no reason text, so for it only the message's opening is checked.
  const Case cases[] = {
      {"two fields in one column", F::Transactions, 1,
       "The report as designed could not be opened again: The report's fields do not fit its 26 field slots."},
      {"a column no record holds", F::Cases, 123, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_definition = store::ReportDefinition{};
    m_ui.clear();
    field(1, "A01", 1);
    field(2, "F12", 2);
    // Transactions reports are shown with transaction type 1, the others with -1.
    show(c.family, c.family == F::Transactions ? 1 : -1);
    // The second field moves after show(), so the problem lies in the model's working design, not
    // the loaded one.
    m_model->slot(2).Column = c.secondColumn;
    const store::ReportDefinition edits = m_model->definition();
    bool reached = false;
    // The store callback records whether it ran; Refused with reached still false shows the check
    // happens before any store.
    EXPECT_EQ(m_model->save([&](store::ReportDefinition&) { return reached = true; }), SaveOutcome::Refused);
    EXPECT_FALSE(reached);
    ASSERT_FALSE(m_ui.shown().empty());
    EXPECT_EQ(m_ui.shown().back().kind, Kind::Error);
    const std::string lead = "Quillcastor was unable to save the changes you made.\r\r";
    EXPECT_EQ(m_ui.lastText().substr(0, lead.size()), lead);
    if (c.reason) {
      // The full text is the opening, the reason and a closing line.
      EXPECT_EQ(m_ui.lastText(), lead + c.reason + "\r\rPlease contact WFD, Inc. for assistance.");
    }
    // The refused Save keeps the moved column and sets neither flag.
    EXPECT_EQ(m_model->definition(), edits);
    EXPECT_FALSE(m_model->flags().DesignSaved);
    EXPECT_FALSE(m_model->flags().CloseGuard);
  }
}

// Save with the store: what the store wrote is kept; a failed store leaves
// the design untied and unsaved as before Save, so Save can be tried again;
// a refused Save never reaches the store.
TEST_F(SaveRules, SaveStoresTheTiedDefinitionAndAFailedStoreRestoresTheDesign) {
  field(1, "A01", 1);
  store::TFld& base = field(2, "X58", 2);
  base.MatchColumn = 3;
  base.MatchLine = 1;
  store::TFld& perCent = field(3, "X58", 3);
  perCent.PerCent = true;
  show(F::Cases);
  const store::ReportDefinition untied = m_model->definition();
  std::vector<store::ReportDefinition> offered;
  bool fail = true;
  // Keeps a copy of each definition offered. While fail is set it reports failure; otherwise it
  // writes a report number into the definition and succeeds.
  const DefinitionStore storeIt = [&](store::ReportDefinition& d) {
    offered.push_back(d);
    if (fail) return false;
    d.LoadedReportNumber = "  7";
    return true;
  };
  // The store saw the tied definition, but after its failure the model is back to the untied
  // design and not saved.
  EXPECT_EQ(m_model->save(storeIt), SaveOutcome::StoreFailed);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].ReportFields[2].RangeTo.substr(15), "  3 1") << "the store gets the tied definition";
  EXPECT_EQ(m_model->definition(), untied);
  EXPECT_FALSE(m_model->flags().DesignSaved);
  fail = false;
  // On success the model keeps what the store wrote, here LoadedReportNumber "  7".
  EXPECT_EQ(m_model->save(storeIt), SaveOutcome::Saved);
  EXPECT_TRUE(m_model->flags().DesignSaved);
  EXPECT_EQ(m_model->definition().LoadedReportNumber, "  7");
  // An empty store function on the already saved design still gives Saved.
  EXPECT_EQ(m_model->save({}), SaveOutcome::Saved);

  // A design failing rule 6 is refused before the store is ever called.
  m_definition = store::ReportDefinition{};
  field(1, "X58", 1);
  show(F::Cases);
  offered.clear();
  EXPECT_EQ(m_model->save(storeIt), SaveOutcome::Refused);
  EXPECT_TRUE(offered.empty());
}

}  // namespace
}  // namespace vexo::designer
