/*
 * Checks a report definition against the design rules in two steps: GatherDesignFacts makes one
 * pass over the definition's slots and sets plain flags, columns and counts in a DesignFacts, and
 * FirstFailingRule reads only those facts against an ordered rule table. Printed slots feed every
 * fact, while slots numbered above the printed range feed only the few facts about ranges. The
 * rules are checked in table order, and the first one that fails is the only one reported, with
 * its position, its message kind and its text.
 */
#include "vexos/designer/design_rules.h"

#include <initializer_list>

#include "vexos/designer/field_codes.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using platform::ui::Kind;
using store::ReportFamily;
using store::TFld;
using store::Trim;

// Slots numbered above this are range-only slots: they print no column, so column, sort and most
// field facts ignore them.
constexpr int kPrinted = store::ReportDefinition::kPrintedSlots;

// Only the first character is checked, and an empty code never matches; e.g. letters "XF" match
// "X07" and "F31" but not "A01".
bool firstLetterIn(const std::string& code, const char* letters) {
  return !code.empty() && std::string(letters).find(code[0]) != std::string::npos;
}

// The code's first two characters are one of the pairs of `pairs` ("F1F4...").
bool headIn(const std::string& code, const std::string& pairs) {
  // A code shorter than two characters never matches. The pairs string is stepped two characters
  // at a time, so an odd trailing character is never compared; e.g. "X31" against "F1F4X2X3X4"
  // fails at offsets 0, 2 and 4 and matches "X3" at offset 6.
  if (code.size() < 2) return false;
  for (std::size_t at = 0; at + 2 <= pairs.size(); at += 2)
    if (code.compare(0, 2, pairs, at, 2) == 0) return true;
  return false;
}

// Cases and docket calendar reports count every printed field as financial, and case manager
// reports count none. Transactions and revenue allocation reports decide by the code's first two
// characters.
bool financialOf(ReportFamily family, const std::string& code) {
  switch (family) {
    case ReportFamily::Cases:
    case ReportFamily::DocketCalendar: return true;
    case ReportFamily::Transactions: return headIn(code, "F1F4X2X3X4");
    case ReportFamily::RevenueAllocation: return headIn(code, "F1F3X0X1X2X3");
    case ReportFamily::CaseManager: return false;
  }
  // Reached only for a family value outside the listed enumerators.
  return false;
}

// A code starting with A, B, C or D, or exactly E01, counts as non-financial.
bool nonFinancial(const std::string& code) { return firstLetterIn(code, "ABCD") || code == "E01"; }

}  // namespace

// Unused slots are skipped entirely. A flag that one slot sets stays set, so each fact means "some
// slot", except the column and sort values, which keep the highest value seen.
DesignFacts GatherDesignFacts(const store::ReportDefinition& definition, ReportFamily family) {
  DesignFacts f;
  const bool cases = family == ReportFamily::Cases;
  const bool casesOrManager = cases || family == ReportFamily::CaseManager;
  const bool transactions = family == ReportFamily::Transactions;
  const bool allocation = family == ReportFamily::RevenueAllocation;
  for (int n = 1; n <= store::ReportDefinition::kSlots; ++n) {
    const TFld& s = definition.ReportFields[n];
    if (!s.inUse()) continue;
    const std::string& code = s.Code;
    const std::string option = Trim(s.SortType);
    const bool ranged = HasDesignation(s);
    // Range-only slots count toward the billing date or invoice range facts without the
    // HasDesignation check that printed slots need.
    if (n > kPrinted) {
      // Range-only slots.
      if (CodeIn(code, {"X02", "X07"}) && transactions) f.billingDateOrInvoiceRange = true;
      // The trimmed RangeType must begin with 'I' for the invoice range to count as inclusive.
      if (code == "F07" && Trim(s.RangeType).rfind('I', 0) == 0) f.inclusiveInvoiceRange = true;
      if (CodeIn(code, {"A01", "B01"})) f.clientOrCaseCodeRangeOnly = true;
      if (cases && nonFinancial(code)) f.nonFinancialField = true;
      continue;
    }
    // Only printed slots set the rightmost column, which the count and delinquent-notes rules
    // compare against.
    f.highestColumn = std::max(f.highestColumn, s.Column);
    // The comparison is strict, so when two slots share the highest sort order, the lower-numbered
    // slot is kept; e.g. sort 2 on slots 3 and 7 gives highestSortSlot 3.
    if (s.SortOrder > f.highestSort) {
      f.highestSort = s.SortOrder;
      f.highestSortSlot = n;
    }
    // A SortOrder above zero marks the slot as sorted; options on unsorted slots are ignored.
    if (s.SortOrder > 0) {
      f.anySort = true;
      if (option == "O") {
        // The first slot with option "O" is remembered, and any later one only sets
        // moreThanOneSubtotalOnly.
        if (f.subtotalOnlySlot == 0) f.subtotalOnlySlot = n;
        else f.moreThanOneSubtotalOnly = true;
      }
      // The option must be exactly one character from the listed set, so a longer or empty option
      // never counts as billing date grouping.
      if (code == "F02" && option.size() == 1 && std::string("MmonQquaYyer").find(option) != std::string::npos)
        f.billingDateGrouping = true;
      // Only cases reports count financial sorts, and per-cent slots are left out of the count.
      if (cases && firstLetterIn(code, "XF") && !s.PerCent) ++f.financialSorts;
      if (family == ReportFamily::DocketCalendar && code == "F31") {
        f.sortedItemDescription = true;
        // The size is width times lines, e.g. width 30 on 3 lines gives 90, over the limit of 60
        // that rule 7 allows when there is more than one sort.
        f.itemDescriptionSize = s.Width * s.Lines;
      }
    }
    // When several slots hold Z99, the last one scanned sets the column. A column of 0 is what the
    // rules read as no count field.
    if (code == "Z99") f.countColumn = s.Column;
    if (code == "H01") f.caseNotes = true;
    if (s.UseAddlCcas) f.additionalAttorneys = true;
    if (s.Calculated) f.calculatedField = true;
    if (financialOf(family, code)) f.financialField = true;
    if (transactions) {
      if (headIn(code, "X3")) f.receivableField = true;
      if (code == "X07") f.invoiceNumber = true;
      if (code == "X40") f.unapplied = true;
      if (CodeIn(code, {"B01", "B02"})) f.caseIdentifier = true;
      if (code == "F99") f.tableRate = true;
      // Any three-character F code whose last two characters compare between "20" and "32" as text
      // counts, e.g. F25, but not F33 or F19.
      if (code.size() == 3 && code[0] == 'F' && code.compare(1, 2, "20") >= 0 && code.compare(1, 2, "32") <= 0)
        f.employeeField = true;
      if (CodeIn(code, {"F04", "F05"})) f.groupingField = true;
      if (ranged && CodeIn(code, {"X02", "X07"})) f.billingDateOrInvoiceRange = true;
      if (ranged && code == "F07" && Trim(s.RangeType).rfind('I', 0) == 0) f.inclusiveInvoiceRange = true;
    }
    if (allocation) {
      if (CodeIn(code, {"F20", "F21"})) f.workingAttorney = true;
      if (CodeIn(code, {"F22", "F23"})) f.attorneyClass = true;
      if (CodeIn(code, {"F24", "F25"})) f.attorneyDepartment = true;
      if (code == "F04") f.groupCode = true;
      if (code == "F26") f.standardRate = true;
      if (CodeIn(code, {"X21", "X22"})) f.variance = true;
    }
    if (casesOrManager) {
      if (CodeIn(code, {"A01", "B01"})) f.clientOrCaseCode = true;
      if (CodeIn(code, {"B01", "B02"})) f.caseIdentifier = true;
      // Only the first G01 slot in slot order sets delinquentNotesColumn; later ones leave it
      // unchanged.
      if (code == "G01" && !f.delinquentNotes) {
        f.delinquentNotes = true;
        f.delinquentNotesColumn = s.Column;
      }
      if (firstLetterIn(code, "XF")) f.financialXF = true;
      if (nonFinancial(code)) f.nonFinancialField = true;
      const std::string to = Trim(s.RangeTo);
      const std::string designation = Trim(s.RangeType);
      // Address type T01 sets this fact with designation "E" when RangeTo is "C", or with
      // designation "I" when RangeTo is anything other than "C". Both values are trimmed before
      // the comparison.
      if (code == "T01" && ((designation == "E" && to == "C") || (designation == "I" && to != "C")))
        f.addressTypeExcludesClients = true;
    }
  }
  return f;
}

// Every rule's condition is worked out when the table is built, before any rule is checked. Each
// rule's number is its 1-based place in the table, so inserting or moving a rule changes the
// numbers of the rules after it and can change which message wins.
std::optional<DesignRuleFailure> FirstFailingRule(const DesignFacts& f, ReportFamily family) {
  const bool cases = family == ReportFamily::Cases;
  const bool transactions = family == ReportFamily::Transactions;
  const bool allocation = family == ReportFamily::RevenueAllocation;
  const struct {
    bool fails;
    Kind kind;
    const char* message;
  } rules[] = {
      {f.additionalAttorneys && !f.anySort, Kind::Information,
       "Your report must include at least one sort field in order to take advantage of the Additional Coordinating "
       "Attorneys feature.\r\rPlease redesign your report."},
      {f.additionalAttorneys && f.calculatedField, Kind::Information,
       "Your report cannot request Additional Coordinating Attorneys if it also includes one or more Calculated "
       "fields.Please redesign your report."},
      {f.additionalAttorneys && f.delinquentNotes, Kind::Information,
       "Your report includes both Additional Coordinating Attorneys and Delinquent Account Notes.\r\rThis is not "
       "permissible. Please redesign your report."},
      {f.additionalAttorneys && f.caseNotes, Kind::Information,
       "Your report includes both Additional Coordinating Attorneys and Case Notes.\r\rThis is not permissible. "
       "Please redesign your report."},
      {f.additionalAttorneys && f.financialSorts > 0, Kind::Information,
       "A VEXO for Cases report cannot request Additional Coordinating Attorneys if it also requires sorting by a "
       "financial field.\r\rPlease redesign your report."},
      {cases && f.financialField && !f.nonFinancialField, Kind::Information,
       "You report must include at least one non-financial field. It may have a Range Only designation.\r\rPlease "
       "redesign your report."},
      {family == ReportFamily::DocketCalendar && f.sortedItemDescription && f.highestSort > 1 &&
           f.itemDescriptionSize > 60,
       Kind::Error,
       "If Item Description is included as a sort field on the report, then: \r\r1)  It must be the only sort field "
       "on the report            OR \r\r2)  A maximum of 60 characters of the item description may be included \r"
       "       on the report (width of field times the number of lines).\r\rPlease redesign your report to meet "
       "these requirements."},
      {allocation && f.standardRate && !f.workingAttorney, Kind::Error,
       "Inclusion of the Standard Rate field on the report requires that you also\rinclude the Employee name or "
       "code field.  Please redesign your report."},
      {allocation && f.variance && !f.workingAttorney && !f.groupCode, Kind::Error,
       "Inclusion of a Variance field on the report requires that you also\rinclude the Employee name or "
       "code.\rPlease redesign your report."},
      {transactions && f.tableRate &&
           ((!f.employeeField && !(f.groupingField && f.caseIdentifier)) ||
            (f.employeeField && !f.groupingField && !f.caseIdentifier)),
       Kind::Error,
       "One of two circumstances must be met in order to have the Table Rate appear on a report:\r\rIf there is an "
       "Employee field on the report there must be EITHER a Case Identifier OR a Grouping Code field on the "
       "report.\r\rIf there is no Employee field on the report there must be BOTH a Case Identifier AND a Grouping "
       "Code field on the report.\r\rPlease redesign your report to meet these requirements."},
      {allocation && f.attorneyClass && f.attorneyDepartment && !f.workingAttorney, Kind::Error,
       "When there is no Working Attorney Code or Name on a report, you may include Working Attorney Class fields "
       "or Working Attorney Department fields, but not both.  Please redesign your report."},
      {!f.financialField && family != ReportFamily::CaseManager, Kind::Error,
       "This report requires at least one financial field to process correctly.\rPlease redesign your report."},
      {transactions && f.receivableField && !f.invoiceNumber, Kind::Error,
       "Your report includes at least one A/R field, but does not include the\rInvoice Number field.  This is not "
       "permitted. Please redesign your report."},
      {f.receivableField && f.subtotalOnlySlot != 0, Kind::Error,
       "'Subtotal only' sorts have no meaning on an A/R report.\rPlease redesign your report."},
      {f.unapplied && f.billingDateOrInvoiceRange, Kind::Error,
       "You have included the 'Unapplied' field on your report, but the range(s)\ryou specified would prevent any "
       "unapplied transactions from appearing.\rPlease redesign your report."},
      {f.moreThanOneSubtotalOnly, Kind::Error,
       "Your report includes more than one 'subtotal only' field.\rThis is not permitted. Please redesign your "
       "report."},
      {f.subtotalOnlySlot != 0 && f.subtotalOnlySlot != f.highestSortSlot, Kind::Error,
       "The 'subtotal only' option must be assigned to the highest numbered sort.\rPlease redesign your report."},
      {cases && f.countColumn != 0 && f.countColumn != f.highestColumn, Kind::Information,
       "The 'Count' field must be in the rightmost column on your report\rin order to be effective.  Please move it "
       "there or remove the field from the report."},
      {f.addressTypeExcludesClients && f.financialXF, Kind::Information,
       "Financial fields may not be included on a VEXO for Cases report\rif the Address Type field is included and "
       "a range control excludes\rClient Addresses from appearing on the report."},
      {cases && f.financialSorts > 1, Kind::Information,
       "A report may not have more than 1 financial sort.\rPlease redesign your report."},
      {f.billingDateGrouping && !f.inclusiveInvoiceRange, Kind::Information,
       "Advanced date options not available with billing date unless\ran inclusive range on invoice number is also "
       "included.\r\rPlease redesign your report."},
      {f.delinquentNotes && !f.clientOrCaseCode, Kind::Information,
       "Delinquent account notes are not available unless at least one of the following fields are also included:  "
       "client code or case suffix.\r\rPlease redesign your report."},
      {f.caseNotes && !f.caseIdentifier, Kind::Information,
       "You must include the case suffix or alternate identifier field on your report in order to view case "
       "notes.\r\rPlease redesign your report."},
      {f.delinquentNotes && f.delinquentNotesColumn != f.highestColumn, Kind::Information,
       "Delinquent account notes must be the rightmost column on your report. Please redesign your report."},
      {f.delinquentNotes && f.countColumn != 0, Kind::Information,
       "Delinquent account notes and the 'Count' field may not appear on the same report. Please redesign your "
       "report."},
      {f.delinquentNotes && f.clientOrCaseCodeRangeOnly, Kind::Information,
       "The Client or Matter fields cannot be specified as Range Only on a report that includes delinquent account "
       "notes."},
  };
  // For example, facts with Additional Coordinating Attorneys, no sort and a calculated field fail
  // both rules 1 and 2, but only rule 1 is returned.
  int number = 0;
  for (const auto& rule : rules) {
    ++number;
    if (rule.fails) return DesignRuleFailure{number, rule.kind, rule.message};
  }
  // No value means every rule passed.
  return std::nullopt;
}

}  // namespace vexo::designer
