// The design rules a report must pass before it is saved: the facts read
// from its field slots, the rules checked in their fixed order (the first
// that fails names its message), and the per-cent ties a passing design
// gets before it is stored.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/ui.h"
#include "vexos/store/report_definition.h"
#include "vexos/store/report_family.h"

namespace vexo::designer {

// ---- Facts ---------------------------------------------------------------------------------------
// What the rules read of a definition; slots 1-21 are the printed ones,
// 22-26 the range-only ones (empty slots are skipped).
struct DesignFacts {
  int highestColumn = 0;
  int highestSort = 0;
  int highestSortSlot = 0;       // the first slot holding the highest sort
  bool anySort = false;
  int subtotalOnlySlot = 0;      // the first sorted slot with option "O"
  bool moreThanOneSubtotalOnly = false;
  bool billingDateGrouping = false;
  int countColumn = 0;           // the column of Z99 (0: none)
  bool caseNotes = false;
  bool additionalAttorneys = false;
  bool calculatedField = false;
  bool financialField = false;   // by the family's own test
  int financialSorts = 0;        // cases
  bool sortedItemDescription = false;
  int itemDescriptionSize = 0;   // its width x lines (docket calendar)
  // Transactions.
  bool receivableField = false, invoiceNumber = false, unapplied = false, caseIdentifier = false;
  bool tableRate = false, employeeField = false, groupingField = false;
  bool billingDateOrInvoiceRange = false;
  bool inclusiveInvoiceRange = false;
  // Revenue allocation.
  bool workingAttorney = false, attorneyClass = false, attorneyDepartment = false, groupCode = false;
  bool standardRate = false, variance = false;
  // Cases and case manager.
  bool clientOrCaseCode = false;
  bool delinquentNotes = false;
  int delinquentNotesColumn = 0;
  bool financialXF = false;
  bool nonFinancialField = false;  // printed, or range only (cases)
  bool addressTypeExcludesClients = false;
  bool clientOrCaseCodeRangeOnly = false;
};

DesignFacts GatherDesignFacts(const store::ReportDefinition& definition, store::ReportFamily family);

// ---- Rules ---------------------------------------------------------------------------------------
struct DesignRuleFailure {
  int rule = 0;  // 1-26, in checking order
  platform::ui::Kind kind = platform::ui::Kind::Information;
  std::string message;
};

// The first rule the facts fail, or nothing when the design passes.
std::optional<DesignRuleFailure> FirstFailingRule(const DesignFacts& facts, store::ReportFamily family);

}  // namespace vexo::designer
