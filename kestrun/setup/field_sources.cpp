// The files each report field needs, its binding, and the order in which the
// client and case loaders test the fields of a group.
#include <algorithm>
#include <stdexcept>

#include "common/delphi_format.h"
#include "common/product_layouts.h"
#include "common/qc_file_structure.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/field_catalogue.h"
#include "kestrun/setup/range_tests.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::setup {

namespace {

using namespace sources;
using vexo::common::FieldClass;
namespace pf = vexo::common;

// The loaders stop at the first field that fails, so ranged fields go
// first: a ranged field of the group's own record before everything, a
// ranged lookup field right after the own-record fields placed so far, and
// the rest (and the group's first field) at the end.
class TestOrder {
 public:
  // Example: placing own-record 5 unranged gives [5]. A ranged lookup 7 then goes to position
  // m_ownPlaced = 1, giving [5,7]. A ranged own-record 9 then goes to the front, giving [9,5,7].
  // The first field placed is appended whatever its flags.
  explicit TestOrder(std::vector<int>& list) : m_list(list) {}
  void Place(int index, bool ranged, bool ownRecord) {
    if (!ranged || m_list.empty()) {
      m_list.push_back(index);
    } else if (ownRecord) {
      m_list.insert(m_list.begin(), index);
    } else {
      // m_ownPlaced counts every own-record field placed, ranged or not, and is capped at the list
      // size.
      const auto at = std::min<std::size_t>(static_cast<std::size_t>(m_ownPlaced), m_list.size());
      m_list.insert(m_list.begin() + static_cast<std::ptrdiff_t>(at), index);
    }
    if (ownRecord) ++m_ownPlaced;
  }

 private:
  std::vector<int>& m_list;
  int m_ownPlaced = 0;
};

class SourceOpener {
 public:
  // Members are initialised in declaration order. The four TestOrder members wrap lists inside
  // m_sources, which is declared before them. Context takes the family and takes CaseBasedReport
  // from ClientCodeOnly.
  explicit SourceOpener(RunState& state)
      : m_state(state),
        m_sources(state.Sources),
        m_registry(SourceRegistry(state)),
        m_family(state.Line.FamilyLetter),
        m_client(m_sources.ClientFieldIndex),
        m_case(m_sources.CaseFieldIndex),
        m_financial(m_sources.FinancialFieldIndex),
        m_total(m_sources.TotalFieldIndex) {
    m_registry.Context.Family = m_family;
    m_registry.Context.CaseBasedReport = state.Comm.ClientCodeOnly;
  }

  void Run() {
    // Walks every run field, skips blank codes and dispatches on the first letter of the code.
    // afterTheFields runs last because it relies on flags and lists gathered in this loop.
    for (int i = 0; i < kRunFieldCount; ++i) {
      TVEXODat& field = m_state.Setup.RunFields.at(static_cast<std::size_t>(i));
      if (Trimmed(field.Code).empty()) continue;
      switch (field.Code[0]) {
        case 'A': clientField(i, field); break;
        case 'B': caseField(i, field); break;
        // C and D fields skip TestOrder; they are appended to their lists in field order.
        case 'C':
          open(pf::kProductCase);
          open(pf::kProductCaseDescription);
          bindByCode(field);
          m_sources.CaseDescFieldIndex.push_back(i);
          m_caseGroups = true;
          break;
        case 'D':
          open(pf::kProductCase);
          open(pf::kProductStatementCharacteristics);
          bindByCode(field);
          m_sources.CaptionFieldIndex.push_back(i);
          break;
        case 'E': feeSplitField(i, field); break;
        // F and X fields are handled per family; a family with no branch here opens and binds
        // nothing for them.
        case 'F':
          if (m_family == ReportFamily::Cases) casesFeeField(i, field);
          if (m_family == ReportFamily::DocketCalendar) docketField(i, field);
          if (m_family == ReportFamily::Transactions) transactionFeeField(i, field);
          if (m_family == ReportFamily::RevenueAllocation) allocationFeeField(i, field);
          break;
        case 'X':
          if (m_family == ReportFamily::Cases) casesBillingField(i, field);
          if (m_family == ReportFamily::Transactions) transactionBillingField(i, field);
          if (m_family == ReportFamily::RevenueAllocation) allocationBillingField(i, field);
          break;
        default: break;  // T01 and the computed columns read nothing here
      }
    }
    afterTheFields();
  }

 private:
  // buildLayout is passed as true only for the transaction description file.
  void open(int code, bool buildLayout = false) { OpenSourceFile(m_state, code, buildLayout); }

  // Binds the field to catalogue entry `index` (nothing for 0).
  void bind(TVEXODat& field, int index) {
    // Catalogue index 0 and indices above kCatalogueSize are ignored. The binding starts from the
    // field's current SourceField, so a registration with no Bound keeps it.
    if (index < 1 || index > kCatalogueSize) return;
    FieldBinding binding{field.SourceField, 0};
    m_registry.RegisterReportField(binding, index);
    field.SourceField = binding.SourceField;
    // A date column holds its display form (eight characters), not the
    // six of the file date.
    if (binding.DisplayWidth > 0) field.Width = binding.DisplayWidth;
  }
  void bindByCode(TVEXODat& field) { bind(field, FindCatalogueIndex(field.Code)); }
  void bindAs(TVEXODat& field, const std::string& code) { bind(field, FindCatalogueIndex(code)); }

  bool ranged(int index) const { return HasSimpleRange(m_state.Setup, index); }

  void clientField(int i, TVEXODat& field) {
    const int n = field.FieldNumber;
    // With ClientCodeOnly set, the client field is bound to catalogue entry 1 from the case record
    // and placed as an own-record case field. CountFieldsBySource reserves one extra case entry
    // for it.
    if (m_state.Comm.ClientCodeOnly) {
      // The client code is read from the case record, with the case fields.
      open(pf::kProductCase);
      bind(field, 1);
      m_case.Place(i, ranged(i), true);
      return;
    }
    open(pf::kProductClient);
    if (m_family != ReportFamily::RevenueAllocation) open(pf::kProductCase);
    if (n >= 20 && n <= 22) open(pf::kProductCodeTable);
    if (n == 23) open(pf::kProductEmployee);
    if (m_family == ReportFamily::DocketCalendar && (n == 3 || n == 4)) {
      // The client's own name fields, not the calendar's client and case.
      m_registry.Context.Family = ReportFamily::Cases;
      bindByCode(field);
      m_registry.Context.Family = m_family;
    } else {
      bindByCode(field);
    }
    m_clientFields = true;
    // Client fields 1 to 19 and 99 count as own-record fields; the others are lookups through the
    // code table or employee file.
    const bool own = (n >= 1 && n <= 19) || n == 99;
    m_client.Place(i, ranged(i), own);
  }

  void caseField(int i, TVEXODat& field) {
    const int n = field.FieldNumber;
    open(pf::kProductCase);
    if (n >= 30 && n <= 32) open(pf::kProductEmployee);
    if (n >= 33 && n <= 37) open(pf::kProductCodeTable);
    if (n == 40) open(pf::kProductBilling);
    bindByCode(field);
    m_caseGroups = true;
    // B30 to B37 read the employee or code-table files, so they are placed as lookups after the
    // own-record case fields.
    const bool lookup = n >= 30 && n <= 37;
    m_case.Place(i, ranged(i), !lookup);
  }

  void feeSplitField(int i, TVEXODat& field) {
    open(pf::kProductCase);
    open(pf::kProductFeeSplit);
    bindByCode(field);
    // Relies on RangeKind, RangeFrom and RangeTo being set already. Fee-split fields above number
    // 1 with an include or exclude range get four-decimal, 8-character limits: "12.5" becomes "
    // 12.5000".
    if ((field.RangeKind == 'I' || field.RangeKind == 'E') && field.FieldNumber > 1) {
      field.RangeFrom = percentText(field.RangeFrom, field.Code);
      field.RangeTo = percentText(field.RangeTo, field.Code);
    }
    m_sources.FeeSplitFieldIndex.push_back(i);
    m_caseGroups = true;
  }

  // A fee split range limit as Format("%8s", FormatFloat("###.0000", value)).
  std::string percentText(const std::string& text, const std::string& code) const {
    const auto units = vexo::common::ParseScaled(Trimmed(text), 4, '.');
    if (!units) throw std::runtime_error("The range value \"" + Trimmed(text) + "\" of field " + code + " is not a number.");
    return vexo::common::padLeft(vexo::common::FormatDecimal("###.0000", *units, 4, m_state.Format), 8);
  }

  void casesFeeField(int i, TVEXODat& field) {
    open(pf::kProductFee);
    // Fee and billing fields of the cases family are placed unranged, so they are appended in
    // field order.
    m_financial.Place(i, false, true);
    bindByCode(field);
  }

  void casesBillingField(int i, TVEXODat& field) {
    const int n = field.FieldNumber;
    open(pf::kProductBilling);
    if (n >= 71 && n <= 78) open(pf::kProductFee);
    m_total.Place(i, false, true);
    // These flags make afterTheFields add FeeBudget and CostBudget to the case record, only in the
    // cases family.
    if (n == 91 || n == 92) m_sources.FeeBudgetWanted = true;
    if (n == 93 || n == 94) m_sources.CostBudgetWanted = true;
    bindByCode(field);
  }

  void docketField(int i, TVEXODat& field) {
    const int n = field.FieldNumber;
    if (n == 21 || n == 22 || n == 24) open(pf::kProductEmployee);
    if (n == 23 || n == 25) {
      open(pf::kProductCodeTable);
      open(pf::kProductEmployee);
    }
    if (n >= 26 && n <= 28) open(pf::kProductCodeTable);
    open(pf::kProductCalendar);
    // F03 and F04 use catalogue entries 3 and 4 directly. Other docket fields use the "d"-prefixed
    // code, so F10 looks up "dF10".
    if (field.Code == "F03" || field.Code == "F04") {
      bind(field, n);  // the calendar's client and case (catalogue entries 3 and 4)
    } else {
      bindAs(field, "d" + field.Code);
    }
    m_sources.DocketFieldIndex.push_back(i);
  }

  // Billing-date fields (F02, X02) of the transactions family.
  void noteBillingDate(int i, const TVEXODat& field) {
    m_sources.BillingDateUsed = true;
    // When both F02 and X02 are present, the field handled later sets these values.
    m_sources.BillingDateRanged = ranged(i);
    m_sources.BillingDateExcluded = field.RangeKind == 'E';
  }

  void transactionFeeField(int i, TVEXODat& field) {
    const int n = field.FieldNumber;
    if (n == 2) noteBillingDate(i, field);
    if (n == 5) open(pf::kProductCodeTable);
    if (n == 6) open(pf::kProductTransactionDescription, true);
    if (n == 21 || n == 22 || n == 24 || n == 27 || n == 28 || n == 30) open(pf::kProductEmployee);
    if (n == 23 || n == 25 || n == 29 || n == 31) {
      open(pf::kProductCodeTable);
      open(pf::kProductEmployee);
    }
    if (n == 99) {
      open(pf::kProductCodeTable);
      OpenEmployeeRateFile(m_state);
      OpenGroupRateFile(m_state);
      open(pf::kProductCase);
      // Field 99 adds BillRateCode to the case record, which is opened just before.
      AddRunTimeField(m_state, kCaseSlot, {"BillRateCode", 20, 120, 2, FieldClass::Text});
    }
    if (field.Code == "F43") {
      field.Heading = "Non-Billable*Hours";
      bind(field, 107);
    } else if (field.Code == "F44") {
      field.Heading = "Non-Billable*Dollars";
      bind(field, 103);
    } else if (n > 42) {
      bind(field, 256);
    } else if (StartsWith(field.Code, "F1")) {
      bindByCode(field);
    } else {
      bindAs(field, "t" + field.Code);
    }
    m_financial.Place(i, ranged(i), true);
  }

  void transactionBillingField(int i, TVEXODat& field) {
    const int n = field.FieldNumber;
    // A fee report's billing fields read the billing file too.
    if (m_state.Comm.ReportSubtype <= 3) open(pf::kProductBilling);
    if (n == 5) open(pf::kProductCodeTable);
    if (n == 6) open(pf::kProductTransactionDescription, true);
    if (n == 2) {
      noteBillingDate(i, field);
      // Billings: period totals take transactions up to the billing date range's end.
      if (m_state.Comm.ReportSubtype == 4 && field.RangeKind == 'I') m_state.Line.WorkDateLimit = field.RangeTo;
    }
    if ((n >= 1 && n <= 9) || n == 39) {
      bindAs(field, "t" + field.Code);
    } else if (n >= 21 && n <= 28) {
      bindByCode(field);
    } else if (n >= 31 && n <= 38) {
      // X31 to X38 bind to the catalogue entry 26 places past their own entry. A code that is not
      // found gets no binding, and the numbers not listed here are never bound.
      const int own = FindCatalogueIndex(field.Code);
      if (own > 0) bind(field, own + 26);
    }
    m_total.Place(i, ranged(i), true);
  }

  void allocationFeeField(int i, TVEXODat& field) {
    const int n = field.FieldNumber;
    const std::string& code = field.Code;
    m_financial.Place(i, false, true);
    if (code == "F04") {
      bindAs(field, "tF04");
      if (m_state.Comm.ReportSubtype == 2) field.Heading = "C*Gp";
    } else if (code == "F05") {
      open(pf::kProductCodeTable);
      bindAs(field, "tF05");
    } else if (code == "F06") {
      bind(field, 210);
    } else if (n >= 11 && n <= 18) {
      bindByCode(field);
    } else if (n >= 20 && n <= 25) {
      // The first F20 or F21 seen while RateLookupWanted is set records RateFieldNumber; -1 means
      // it is not yet set.
      if ((n == 20 || n == 21) && m_state.Setup.RateLookupWanted && m_sources.RateFieldNumber == -1)
        m_sources.RateFieldNumber = n;
      if (n == 21 || n == 22 || n == 24) open(pf::kProductEmployee);
      if (n == 23 || n == 25) {
        open(pf::kProductCodeTable);
        open(pf::kProductEmployee);
      }
      bindAs(field, "t" + code);
    } else if (code == "F26") {
      // The rate lookups read the employee of the fee record ("Emp").
      if (auto fee = m_state.Files.Structure(kFeeFileSlot)) field.SourceField = fee->GetField(6);
      OpenEmployeeRateFile(m_state);
    } else if (n >= 31 && n <= 38) {
      bindByCode(field);
    }
  }

  void allocationBillingField(int i, TVEXODat& field) {
    const int n = field.FieldNumber;
    const int subtype = m_state.Comm.ReportSubtype;
    m_total.Place(i, false, true);
    if (n == 21 || n == 22) OpenEmployeeRateFile(m_state);
    // The entry depends on the subtype: 119 + 1 = 120 for subtype 1, 123 for subtype 2 and 128 for
    // subtype 3. The same entry is used for every listed field number.
    if (n == 1 || n == 2 || n == 3 || n == 12 || n == 22 || n == 23 || n == 28) bind(field, 119 + subtype * subtype);
  }

  void afterTheFields() {
    // Named fields are added once after the loop: AltFmt when caption fields exist, CaseSuffix for
    // B, C or E fields, and the client Code when fields are read from the client file.
    if (!m_sources.CaptionFieldIndex.empty()) AddNamedField(m_state, pf::kProductCase, "AltFmt", 39, 3, FieldClass::Text);
    if (m_caseGroups) AddNamedField(m_state, pf::kProductCase, "CaseSuffix", 12, 7, FieldClass::Text);
    if (m_clientFields) AddNamedField(m_state, pf::kProductClient, "Code", 5, 7, FieldClass::Text);
    if (m_family == ReportFamily::Cases && m_sources.FeeBudgetWanted)
      AddNamedField(m_state, pf::kProductCase, "FeeBudget", 147, 6, FieldClass::Packed, 2);
    if (m_family == ReportFamily::Cases && m_sources.CostBudgetWanted)
      AddNamedField(m_state, pf::kProductCase, "CostBudget", 153, 6, FieldClass::Packed, 2);
    if (m_family == ReportFamily::DocketCalendar) ChooseCalendarStartKey(m_state);
    if (m_family == ReportFamily::RevenueAllocation) {
      auto& files = m_state.Files;
      // Revenue allocation opens the case file when neither the client nor the case file is open.
      // ActAmt and BilAmt are always added; the hours fields are added only when shown in either
      // amounts array.
      if (!files.BtrIsOpen(kClientSlot) && !files.BtrIsOpen(kCaseSlot)) open(pf::kProductCase);
      const auto& shown = m_state.Setup.AmountsShown;
      const auto& unbilled = m_state.Setup.UnbilledAmountsShown;
      if (shown[kActualHours] || unbilled[kActualHours])
        AddRunTimeField(m_state, kFeeFileSlot, {"ActHrs", 11, 41, 4, FieldClass::Packed}, kFeeHistorySlot);
      AddRunTimeField(m_state, kFeeFileSlot, {"ActAmt", 12, 45, 6, FieldClass::Packed}, kFeeHistorySlot);
      if (shown[kBilledHours] || unbilled[kBilledHours])
        AddRunTimeField(m_state, kFeeFileSlot, {"BilHrs", 13, 55, 4, FieldClass::Packed}, kFeeHistorySlot);
      AddRunTimeField(m_state, kFeeFileSlot, {"BilAmt", 14, 59, 6, FieldClass::Packed}, kFeeHistorySlot);
    }
  }

  RunState& m_state;
  DataSourceState& m_sources;
  FieldRegistry& m_registry;
  ReportFamily m_family;
  TestOrder m_client;
  TestOrder m_case;
  TestOrder m_financial;
  TestOrder m_total;
  // Set only when an A field is read from the client file itself, not when ClientCodeOnly sends it
  // to the case record.
  bool m_clientFields = false;  // A fields read from the client file
  bool m_caseGroups = false;    // B, C or E fields
};

std::size_t countOf(const UsedCodeList& codes, char letter) {
  // Counts used codes by first letter, and empty codes are skipped; for example, A01, A05 and B02
  // give 2 for 'A'.
  return static_cast<std::size_t>(
      std::count_if(codes.begin(), codes.end(), [letter](const std::string& c) { return !c.empty() && c[0] == letter; }));
}

}  // namespace

// Clears the eight index lists and reserves room for them; no entries are added here. Docket lists
// are sized only in the docket family, and financial and total lists only in the other three
// families.
void CountFieldsBySource(RunState& state) {
  DataSourceState& sources = state.Sources;
  const UsedCodeList& codes = state.UsedCodes;
  const ReportFamily family = state.Line.FamilyLetter;
  const bool clientFromCase = state.Comm.ClientCodeOnly;
  for (auto* list : {&sources.ClientFieldIndex, &sources.CaseFieldIndex, &sources.CaseDescFieldIndex,
                     &sources.CaptionFieldIndex, &sources.FeeSplitFieldIndex, &sources.DocketFieldIndex,
                     &sources.FinancialFieldIndex, &sources.TotalFieldIndex}) {
    list->clear();
  }
  if (!clientFromCase) sources.ClientFieldIndex.reserve(countOf(codes, 'A'));
  sources.CaseFieldIndex.reserve(countOf(codes, 'B') + (clientFromCase ? 1 : 0));
  sources.CaseDescFieldIndex.reserve(countOf(codes, 'C'));
  sources.CaptionFieldIndex.reserve(countOf(codes, 'D'));
  sources.FeeSplitFieldIndex.reserve(countOf(codes, 'E'));
  if (family == ReportFamily::DocketCalendar) sources.DocketFieldIndex.reserve(countOf(codes, 'F'));
  if (family == ReportFamily::Transactions || family == ReportFamily::RevenueAllocation ||
      family == ReportFamily::Cases) {
    sources.FinancialFieldIndex.reserve(countOf(codes, 'F'));
    sources.TotalFieldIndex.reserve(countOf(codes, 'X'));
  }
}

// The lists are cleared before SourceOpener refills them, because Place inserts into what is there
// and a second run would otherwise add every field again.
void OpenFieldSources(RunState& state) {
  DataSourceState& sources = state.Sources;
  for (auto* list : {&sources.ClientFieldIndex, &sources.CaseFieldIndex, &sources.CaseDescFieldIndex,
                     &sources.CaptionFieldIndex, &sources.FeeSplitFieldIndex, &sources.DocketFieldIndex,
                     &sources.FinancialFieldIndex, &sources.TotalFieldIndex}) {
    list->clear();
  }
  SourceOpener(state).Run();
}

}  // namespace kestrun::setup
