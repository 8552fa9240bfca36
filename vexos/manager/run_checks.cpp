/*
 * Checks a report definition before it runs. The field slots are scanned once into a Scan record:
 * the fee transaction field, whether financial and non-financial codes are present, the first
 * "T01" address slot, and the sort levels of "A01", "B01" and "T01". CheckRun then picks the
 * checks the request needs. A mail-label print only asks the mail-label question, and any other
 * print applies the case, address-sort and financial-sort rules. A print without the report
 * processor must also pass the legacy limits, and a request that is not a print passes every
 * check.
 */
#include "vexos/manager/run_checks.h"

#include <string>

#include "platform/ui/ui.h"
#include "vexos/store/record_text.h"

namespace vexo::manager {
namespace {

namespace ui = platform::ui;
using store::ReportFamily;
using store::TFld;

constexpr char kMailLabelsQuestion[] =
    "Since you have requested Mailing Labels, the non-address fields\ron this report will be ignored.\r\r"
    "Continue with this print job?";
constexpr char kCasesNeedNonFinancial[] =
    "You VEXO for Cases report must include at least one non-financial field. It may have a 'Range Only' "
    "designation.\r\rPlease redesign your report.";
constexpr char kClientAndCaseSortRequired[] =
    "A Client Code and Case Suffix sort is required on any report that requests\r\"Additional Addresses\" or both "
    "Client and Case level addresses.\r\rPlease redesign your report to meet this requirement.";
constexpr char kCaseSortRequired[] =
    "A Case Suffix sort is required on any report that requests\r\"Additional Addresses\" or both Client and Case "
    "level addresses.\r\rPlease redesign your report to meet this requirement.";
constexpr char kLegacyCalculated[] =
    "The report you are attempting to print contains a calculated field.  Quillcastor cannot print it in legacy "
    "mode because legacy versions are unable to handle the calculated fields feature.\r\rYou may remove the "
    "calculated field(s) from the report and try this operation again or contact WFD, Inc. for assistance.";
constexpr char kLegacyUnbilled[] =
    "The Revenue Allocation report you are attempting to print contains an unbilled field. Quillcastor cannot "
    "print it in legacy mode because legacy versions are unable to handle this new Quillcastor '45 feature.\r\r"
    "You may remove the unbilled field(s) from the report and try this operation again or contact WFD, Inc. for "
    "assistance.";

// rfind from position 0 can only match at the start, so this tests for a prefix without searching
// the rest of the string.
bool startsWith(const std::string& code, const char* prefix) { return code.rfind(prefix, 0) == 0; }
bool financial(const std::string& code) { return startsWith(code, "F") || startsWith(code, "X"); }
bool nonFinancial(const std::string& code) {
  return startsWith(code, "A") || startsWith(code, "B") || startsWith(code, "C") || startsWith(code, "D") ||
         code == "E01";
}
// This compares strings, not numbers: "A05" counts, while "A01" and "A11" do not.
bool clientField(const std::string& code) {
  return code.size() == 3 && code[0] == 'A' && code >= "A02" && code <= "A10";
}

std::string codeOf(const TFld& slot) { return store::Trim(slot.Code); }

// What the scan of the slots found.
struct Scan {
  bool feeTransactionField = false;
  bool hasFinancial = false;
  bool hasNonFinancial = false;
  // This points into the scanned definition, so a Scan must not outlive that definition.
  const TFld* address = nullptr;  // the first "T01"
  // Each level is taken from the first matching slot whose SortOrder is above zero. A smaller
  // number is a higher sort level.
  int a = -1, b = -1, t = -1;     // sort levels of "A01", "B01", "T01" (-1: not sorted)
};

void scanSlot(const TFld& slot, ReportFamily family, Scan& scan) {
  const std::string code = codeOf(slot);
  if (family == ReportFamily::Transactions && (code == "F06" || code == "X06")) scan.feeTransactionField = true;
  // An address slot returns early, so it never counts as financial or non-financial. Only the
  // first "T01" sets the address level.
  if (code == "T01") {
    if (!scan.address) {
      scan.address = &slot;
      if (slot.SortOrder > 0) scan.t = slot.SortOrder;
    }
    return;
  }
  if (financial(code)) scan.hasFinancial = true;
  if (nonFinancial(code)) scan.hasNonFinancial = true;
  if (code == "A01" && scan.a < 0 && slot.SortOrder > 0) scan.a = slot.SortOrder;
  if (code == "B01" && scan.b < 0 && slot.SortOrder > 0) scan.b = slot.SortOrder;
}

Scan scanSlots(const store::ReportDefinition& definition, ReportFamily family) {
  Scan scan;
  // The main slots are numbered from 1, and the scan stops at the first unused slot.
  for (int n = 1; n <= store::ReportDefinition::kSlots; ++n) {
    const TFld& slot = definition.ReportFields[n];
    if (!slot.inUse()) break;
    scanSlot(slot, family, scan);
  }
  // The range-only slots may follow a gap.
  for (int n = store::ReportDefinition::kFirstRangeOnlySlot; n <= store::ReportDefinition::kSlots; ++n) {
    const TFld& slot = definition.ReportFields[n];
    if (!slot.inUse()) break;
    const std::string code = codeOf(slot);
    // Range-only slots can add only a non-financial code or the address. Their financial codes and
    // their "A01"/"B01" sorts are not counted.
    if (nonFinancial(code)) scan.hasNonFinancial = true;
    if (code == "T01" && !scan.address) {
      scan.address = &slot;
      if (slot.SortOrder > 0) scan.t = slot.SortOrder;
    }
  }
  return scan;
}

// An address type ranged to the client level alone ("I" from a value other
// than "A") asks for no sorts.
bool addressesNeedSorts(const TFld* address) {
  if (!address) return false;
  // For example, RangeType "I" with RangeFrom "B" needs no sorts. "I" from "A", or any other range
  // type, does.
  return !(store::Trim(address->RangeType) == "I" && store::Trim(address->RangeFrom) != "A");
}

bool mailLabelsAccepted(const store::ReportDefinition& definition) {
  bool address = false, client = false;
  // Unlike the scan, this looks at every slot and skips unused ones instead of stopping.
  for (const TFld& slot : definition.ReportFields) {
    if (!slot.inUse()) continue;
    const std::string code = codeOf(slot);
    address = address || code == "T01";
    client = client || clientField(code);
  }
  // The question is asked only when the report has both an address and a client field.
  return !(address && client) || ui::askYesNo(kMailLabelsQuestion);
}

// The financial warning of the sort table; true when the print goes on.
bool financialSortsAccepted(const Scan& s, bool unique) {
  const bool sorted = s.t >= 0;
  std::string text;
  // For example, with no address sort and no unique suffix, a=2 and b=1 gives a > b, so the first
  // warning is shown. A missing level (-1) also triggers it.
  if (!sorted && !unique && (s.a < 0 || s.b < 0 || s.a > s.b)) {
    text = "Financial information on this report may be inaccurate or\rmisleading unless Client Code and Case "
           "Suffix sorts are\radded to the report.\r\rPrint this report anyway?";
  } else if (!sorted && unique && s.b < 0) {
    text = "Financial information on this report may be inaccurate or\rmisleading unless a Case Suffix sort is "
           "added to the report.\r\rPrint this report anyway?";
  } else if (sorted && !unique && (s.a < 0 || s.b < 0 || s.a > s.b || s.b > s.t)) {
    text = "Financial information on this report may be inaccurate or misleading\runless Client Code and Case "
           "Suffix sorts are added to the report.\rThese sorts must be at a higher level than the Address Type "
           "sort.\r\rPrint this report anyway?";
  } else if (sorted && unique && (s.b < 0 || s.b > s.t)) {
    text = "Financial information on this report may be inaccurate or\rmisleading unless a Case Suffix sort is "
           "added to the report.\rThis sort must be at a higher level than the Address Type sort.\r\rPrint this "
           "report anyway?";
  }
  // No text means nothing was found to warn about, so the print goes on without a question.
  return text.empty() || ui::askYesNo(text);
}

bool printAccepted(const Scan& scan, const RunCheckRequest& request) {
  // A Cases report made only of financial fields is refused outright, with no option to print
  // anyway.
  if (request.family == ReportFamily::Cases && scan.hasFinancial && !scan.hasNonFinancial) {
    ui::showInformation(kCasesNeedNonFinancial);
    return false;
  }
  // Without an address that needs sorts, none of the sort rules below apply.
  if (!addressesNeedSorts(scan.address)) return true;
  if (!request.uniqueCaseSuffix && (scan.a < 0 || scan.b < 0)) {
    ui::showError(kClientAndCaseSortRequired);
    return false;
  }
  if (request.uniqueCaseSuffix && scan.b < 0) {
    ui::showError(kCaseSortRequired);
    return false;
  }
  // The financial warning is only asked for when the report has financial fields.
  return !scan.hasFinancial || financialSortsAccepted(scan, request.uniqueCaseSuffix);
}

bool legacyAccepted(const store::ReportDefinition& definition, ReportFamily family) {
  for (const TFld& slot : definition.ReportFields) {
    // Like the main scan, this stops at the first unused slot. Either matching code refuses the
    // print before any other slot is looked at.
    if (!slot.inUse()) break;
    const std::string code = codeOf(slot);
    if (startsWith(code, "z")) {
      ui::showInformation(kLegacyCalculated);
      return false;
    }
    if (family == ReportFamily::RevenueAllocation && startsWith(code, "F3")) {
      ui::showInformation(kLegacyUnbilled);
      return false;
    }
  }
  return true;
}

}  // namespace

RunCheckResult CheckRun(const store::ReportDefinition& definition, const RunCheckRequest& request) {
  RunCheckResult result;
  // The scan runs for every request, so feeTransactionField is reported even when no print is
  // checked.
  const Scan scan = scanSlots(definition, request.family);
  result.feeTransactionField = scan.feeTransactionField;
  if (request.print && request.mailLabels) {
    result.proceed = mailLabelsAccepted(definition);
  } else if (request.print) {
    result.proceed = printAccepted(scan, request);
  }
  // The legacy limits are checked only after the earlier checks have let the print go on.
  if (result.proceed && request.print && !request.useReportProcessor)
    result.proceed = legacyAccepted(definition, request.family);
  return result;
}

}  // namespace vexo::manager
