// The per-field preparation after the work files exist: the narrative code
// list, the mailing-label address types, the name join, the files and
// run-time fields behind derived dates, financial columns and billing dates.
#include <algorithm>

#include "common/constants.h"
#include "common/delphi_format.h"
#include "common/product_layouts.h"
#include "common/qc_file_structure.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/range_tests.h"
#include "kestrun/setup/setup_stages.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"
#include "platform/ui/ui.h"

namespace kestrun::setup {

namespace {

using namespace sources;
using vexo::common::FieldClass;
namespace pf = vexo::common;

// The key path the narrative code list reads the code table by; BuildNarrativeCodeList switches to
// it only when the table is on another key, and puts the earlier key back afterwards.
constexpr int kCodeTableKey = 3;
// Every history file opened in this file uses this key path, except the billing history that
// billingDateFiles opens by invoice.
constexpr int kHistoryKey = 1;
constexpr int kInvoiceKey = 3;  // billing files: invoice and type

// Run-time fields for the fee file slot, added with the fee history slot beside them. kHndr and
// kFeeInvoice come with the first fee column; kActAmt, kBilAmt and kHndr come when realization
// fees are needed.
constexpr RunTimeField kHndr{"HNDR", 8, 37, 1, FieldClass::Text};
constexpr RunTimeField kFeeInvoice{"Invoice", 16, 65, 8, FieldClass::Text};
constexpr RunTimeField kActAmt{"ActAmt", 12, 45, 6, FieldClass::Packed};
constexpr RunTimeField kBilAmt{"BilAmt", 14, 59, 6, FieldClass::Packed};

// Adds the fields one by one in the order listed, each on the fee file slot with the fee history
// slot passed beside it.
void addFeeFields(RunState& state, std::initializer_list<RunTimeField> fields) {
  for (const RunTimeField& field : fields) AddRunTimeField(state, kFeeFileSlot, field, kFeeHistorySlot);
}

// The first fee column of a cases report: the fee key fields, HNDR and
// Invoice on the fee file, and the fee history beside it.
void prepareFirstFeeColumn(RunState& state) {
  // The fee file is opened first, then its key fields and run-time fields are defined on that
  // slot, and the history file is opened last.
  OpenSourceFile(state, pf::kProductFee);
  DefineFeeKeyFields(state);
  addFeeFields(state, {kHndr, kFeeInvoice});
  OpenHistoryFile(state, kFeeHistorySlot, kHistoryKey);
}

// The first billing column of a cases report: the billing fields its
// periods read, and the billing history beside it.
void prepareFirstBillingColumn(RunState& state) {
  OpenSourceFile(state, pf::kProductBilling);
  DefineBillKeyFields(state);
  // The four billing fields are added in this order, each on the billing slot with the billing
  // history slot beside it.
  for (const RunTimeField& field : {RunTimeField{"EntryDate", 5, 26, 6, FieldClass::Text},
                                    RunTimeField{"PHB", 6, 32, 1, FieldClass::Text},
                                    RunTimeField{"GroupCode", 7, 33, 2, FieldClass::Text},
                                    RunTimeField{"Invoice", 16, 71, 8, FieldClass::Text}}) {
    AddRunTimeField(state, kBillFileSlot, field, kBillHistorySlot);
  }
  OpenHistoryFile(state, kBillHistorySlot, kHistoryKey);
}

// Maps a transactions report subtype to its total source letter: 4 gives B, 5 gives P, 6 gives A
// and 7 gives R. Any other subtype gives a blank.
char sourceOfSubtype(int subtype) {
  switch (subtype) {
    case 4: return 'B';
    case 5: return 'P';
    case 6: return 'A';
    case 7: return 'R';
    default: return ' ';
  }
}

// The address type field: which addresses a mailing-label run prints.
void addressTypes(RunState& state, const TVEXODat& field) {
  LabelAddressTypes& labels = state.Sources.Labels;
  // Whether any case fields were listed at the moment the address type field is met; without them,
  // an include range leaves the three case address types as they were.
  const bool caseFields = !state.Sources.CaseFieldIndex.empty();
  labels.AddressTypePresent = true;
  // Compares only the first character of each bound, as one-character strings. For example, with a
  // range from "A" to "C", the letters C and A are inside and H and S are not. An empty From bound
  // admits every letter; an empty To bound admits none.
  auto inside = [&field](char letter) {
    const std::string text(1, letter);
    return field.RangeFrom.substr(0, 1) <= text && text <= field.RangeTo.substr(0, 1);
  };
  // An exclude range rewrites all four types, whether or not there are case fields. For example,
  // an exclude range from C to C gives Client false and Statement, Alternate and Home true.
  if (field.RangeKind == 'E') {
    labels.Client = !inside('C');
    labels.Statement = !inside('S');
    labels.Alternate = !inside('A');
    labels.Home = !inside('H');
  } else if (field.RangeKind == 'I') {
    if (!inside('C')) labels.Client = false;
    if (caseFields) {
      labels.Statement = inside('S');
      labels.Alternate = inside('A');
      labels.Home = inside('H');
    }
  } else if (caseFields) {
    labels.Statement = labels.Alternate = labels.Home = true;
  }
}

// The print cell of the first field `code` (column -1 when the report does
// not print it).
CellPosition cellOf(const ReportSetup& setup, const std::string& code) {
  // Only the first field with this code and a positive print column counts. Later fields with the
  // same code are ignored.
  for (const TVEXODat& field : setup.RunFields) {
    if (field.Code == code && field.PrintColumn > 0) return CellPosition{field.PrintColumn, field.PrintLine};
  }
  return CellPosition{};
}

void labelFieldPositions(RunState& state) {
  LabelFieldCells& cells = state.Sources.LabelFieldPositions;
  // Slots 1-10 get A01-A09 and A10 (n below 10 gives "A0" plus the digit); slot 0 is left as it
  // was.
  for (int n = 1; n <= 10; ++n) {
    const std::string code = n < 10 ? "A0" + std::to_string(n) : "A10";
    cells.at(static_cast<std::size_t>(n)) = cellOf(state.Setup, code);
  }
  cells.at(11) = cellOf(state.Setup, "B01");
  cells.at(12) = cellOf(state.Setup, "T01");
}

void casesCompletion(RunState& state, const PeriodSetupHooks& hooks, bool feeFields, bool billingFields) {
  DataSourceState& sources = state.Sources;
  const CellPosition first = sources.FirstNameCell;
  const CellPosition last = sources.LastNameCell;
  sources.JoinClientNames = !state.Line.DelimitedExport && first.Column > 0 && last.Column == first.Column + 1 &&
                            last.Line == first.Line;
  // With fee columns, the fee file is already open from the first fee column, which added Invoice.
  // Realization fees then add the amounts and HNDR.
  if (feeFields) {
    if (hooks.CompleteFeeColumns) hooks.CompleteFeeColumns(state);
    if (sources.RealizationFeesNeeded) addFeeFields(state, {kActAmt, kBilAmt, kHndr});
  } else if (sources.LastFeeDateWanted || sources.RealizationFeesNeeded) {
    OpenSourceFile(state, pf::kProductFee);
    DefineFeeKeyFields(state);
    if (sources.RealizationFeesNeeded) addFeeFields(state, {kActAmt, kBilAmt, kHndr, kFeeInvoice});
    OpenHistoryFile(state, kFeeHistorySlot, kHistoryKey);
  }
  if (billingFields) {
    if (hooks.CompleteBillingColumns) hooks.CompleteBillingColumns(state);
  } else if (sources.LastPaymentDateWanted || sources.LastBillingDateWanted) {
    OpenSourceFile(state, pf::kProductBilling);
    DefineBillKeyFields(state);
    OpenHistoryFile(state, kBillHistorySlot, kHistoryKey);
  }
  LabelAddressTypes& labels = sources.Labels;
  if (labels.AddressTypePresent) {
    // Number of address types printed, from 0 to 4. For example, Client and Home give 2.
    labels.Count = (labels.Client ? 1 : 0) + (labels.Statement ? 1 : 0) + (labels.Alternate ? 1 : 0) +
                   (labels.Home ? 1 : 0);
    // The case address file is opened only when a statement, alternate or home address is printed.
    if (labels.CaseAddresses()) OpenSourceFile(state, pf::kProductCaseAddress, true);
    labelFieldPositions(state);
  }
}

// Transactions with a billing-date field read the billing files by invoice.
void billingDateFiles(RunState& state) {
  auto& files = state.Files;
  if (!files.BtrIsOpen(kBillFileSlot)) {
    // A fee report's own lookup of the billing date: no unpacking into the
    // billing fields, key path 3. A billing report walks this file itself
    // and keeps its key and unpacking.
    OpenSourceFile(state, pf::kProductBilling);
    if (auto bill = files.Structure(kBillFileSlot)) bill->SetAutoUnpack(false);
    files.BtrSetIndex(kBillFileSlot, kInvoiceKey);
  }
  // The billing history is opened by invoice only when it is not open yet; one that is already
  // open keeps its key.
  if (!files.BtrIsOpen(kBillHistorySlot)) OpenHistoryFile(state, kBillHistorySlot, kInvoiceKey);
}

// The last fee, payment and billing dates of a case in a docket or
// transactions report: the live and history files the searches read, when
// the family's own set-up has not opened them (a cases report opens them
// with its financial columns). Without them the dates would print blank.
void derivedDateFiles(RunState& state) {
  const DataSourceState& sources = state.Sources;
  if (sources.LastFeeDateWanted) {
    OpenSourceFile(state, pf::kProductFee);
    OpenHistoryFile(state, kFeeHistorySlot, kHistoryKey);
  }
  // Either date needs both the live and the history billing files.
  if (sources.LastPaymentDateWanted || sources.LastBillingDateWanted) {
    OpenSourceFile(state, pf::kProductBilling);
    OpenHistoryFile(state, kBillHistorySlot, kHistoryKey);
  }
}

}  // namespace

// The list is built at most once per run, because many field kinds call this and
// NarrativeCodesBuilt stops the repeats.
void BuildNarrativeCodeList(RunState& state) {
  DataSourceState& sources = state.Sources;
  if (sources.NarrativeCodesBuilt) return;
  CodeLookups& lookups = SourceLookups(state);
  auto& files = state.Files;
  // Records whether the table was closed before this call, so that on success and on error only a
  // table this call opened is closed again.
  const bool openedHere = !files.BtrIsOpen(kCodeTableSlot);
  OpenSourceFile(state, pf::kProductCodeTable);
  NarrativeCodeList list;
  int previousKey = -1;
  try {
    auto table = files.Structure(kCodeTableSlot);
    // A missing structure is thrown into the catch below, so it ends in the same abort message as
    // a database error.
    if (!table) throw std::runtime_error("The code table has no record structure.");
    previousKey = files.BtrGetIndex(kCodeTableSlot);
    if (previousKey != kCodeTableKey) files.BtrSetIndex(kCodeTableSlot, kCodeTableKey);
    // Positions at the first record at or after "N" padded to 6. The walk then stops at end of
    // file or at the first record whose fifth column is not 'N'.
    bool found =
        table->FindRecord(files, vexo::common::padRight("N", 6), vexo::common::find_mode::kGreaterOrEqual);
    while (found && !table->GetEof() && CharAt(table->GetBuffer(), 5) == 'N') {
      const std::string& record = table->GetBuffer();
      // Each entry is the 3 columns from column 7, fitted to 3, followed by the 120 columns from
      // column 12, fitted to 120. That gives the 123-character layout the text lookups search.
      list.push_back(FitLeft(CopyOf(record, 7, 3), 3) + FitLeft(CopyOf(record, 12, 120), 120));
      table->GetNext(files);
    }
    if (previousKey != kCodeTableKey) files.BtrSetIndex(kCodeTableSlot, previousKey);
  } catch (const std::exception&) {
    if (openedHere) files.BtrCloseFile(kCodeTableSlot);
    throw platform::ui::SilentAbort(std::string("A database error was encountered while attempting to\rcreate a "
                                                "narrative code list. ") +
                                    vexo::common::kContactWfdLine);
  }
  if (openedHere) files.BtrCloseFile(kCodeTableSlot);
  // Sorting the whole strings orders the entries by code, which the binary search in the text
  // lookups relies on.
  std::sort(list.begin(), list.end());
  lookups.NarrativeCodes = std::move(list);
  // The flag is set only after a successful build; a failed build throws before reaching it.
  sources.NarrativeCodesBuilt = true;
}

void PrepareDataSources(RunState& state, const PeriodSetupHooks& hooks) {
  DataSourceState& sources = state.Sources;
  const ReportFamily family = state.Line.FamilyLetter;
  const int subtype = state.Comm.ReportSubtype;
  // The labels are reset on every call with Client on; addressTypes can only narrow that default.
  sources.Labels = LabelAddressTypes{};
  sources.Labels.Client = true;
  bool feeFields = false;
  bool billingFields = false;

  // Each run field with a non-blank code is dispatched on the first letter of its code, using its
  // field number n.
  for (int i = 0; i < kRunFieldCount; ++i) {
    const TVEXODat& field = state.Setup.RunFields.at(static_cast<std::size_t>(i));
    if (Trimmed(field.Code).empty()) continue;
    const int n = field.FieldNumber;
    switch (field.Code[0]) {
      case 'A':
        // A later A02 or A03 overwrites the cell recorded for an earlier one.
        if (n == 2) sources.FirstNameCell = CellPosition{field.PrintColumn, field.PrintLine};
        if (n == 3) sources.LastNameCell = CellPosition{field.PrintColumn, field.PrintLine};
        break;
      case 'B':
        // B18 counts as ranged only with an include or exclude range.
        if (n == 18 && (field.RangeKind == 'I' || field.RangeKind == 'E')) sources.BillingStatusRanged = true;
        if (n == 28) sources.LastPaymentDateWanted = true;
        if (n == 29) sources.LastFeeDateWanted = true;
        if (n == 40) sources.LastBillingDateWanted = true;
        if (n == 4) BuildNarrativeCodeList(state);
        break;
      case 'C': BuildNarrativeCodeList(state); break;
      case 'F':
        if (family == ReportFamily::Cases) {
          // The counter makes the fee files open once, at the first F column; every F column still
          // marks its total source and calls the hook.
          if (sources.FeeColumnsPrepared == 0) prepareFirstFeeColumn(state);
          ++sources.FeeColumnsPrepared;
          sources.TotalSource.at(static_cast<std::size_t>(i)) = 'F';
          if (hooks.PrepareFeeColumn) hooks.PrepareFeeColumn(state, i);
          feeFields = true;
        } else if (family == ReportFamily::DocketCalendar) {
          if (n == 31) BuildNarrativeCodeList(state);
        } else if (family == ReportFamily::Transactions) {
          if (n == 5 || n == 6) BuildNarrativeCodeList(state);
          // In a transactions report, every F field adds BilAmt to the fee file, once per field.
          addFeeFields(state, {kBilAmt});
        }
        break;
      case 'X':
        if (family == ReportFamily::Cases) {
          if (sources.BillingColumnsPrepared == 0) prepareFirstBillingColumn(state);
          ++sources.BillingColumnsPrepared;
          // The flag stays on once set, so the hook receives it as set so far. Columns before the
          // first X71-X78 see false.
          if (n >= 71 && n <= 78) sources.RealizationFeesNeeded = true;
          if (hooks.PrepareBillingColumn) hooks.PrepareBillingColumn(state, i, sources.RealizationFeesNeeded);
          billingFields = true;
        } else if (family == ReportFamily::Transactions) {
          // Every X field of a transactions report gets the same source letter, taken from the
          // report subtype; X31-X38 are marked as payment columns.
          sources.TotalSource.at(static_cast<std::size_t>(i)) = sourceOfSubtype(subtype);
          sources.PaymentColumn.at(static_cast<std::size_t>(i)) = n >= 31 && n <= 38;
          if (n == 6) BuildNarrativeCodeList(state);
        }
        break;
      case 'T': addressTypes(state, field); break;
      default: break;
    }
  }

  // A mailing-label run without the address type field shows the error and then throws
  // AlreadyReported, so none of the completion steps below run.
  if (state.Comm.MailLabels && !sources.Labels.AddressTypePresent) {
    const std::string text =
        "The Address Type field is required in order to print mailing labels.\r\rPlease add it to your report and "
        "try again.";
    platform::ui::showError(text);
    throw AlreadyReported(text);
  }
  if (family == ReportFamily::Cases) casesCompletion(state, hooks, feeFields, billingFields);
  // For a transactions report, the billing files by invoice are opened before derivedDateFiles, so
  // the latter finds the billing slot already open.
  if (family == ReportFamily::Transactions && sources.BillingDateUsed) billingDateFiles(state);
  if (family != ReportFamily::Cases) derivedDateFiles(state);
}

void PrepareAllocationFields(RunState& state, const PeriodSetupHooks& hooks) {
  DataSourceState& sources = state.Sources;
  // The labels are reset the same way as in PrepareDataSources, before the allocation periods hook
  // runs.
  sources.Labels = LabelAddressTypes{};
  sources.Labels.Client = true;
  if (hooks.PrepareAllocationPeriods) hooks.PrepareAllocationPeriods(state);
  for (const TVEXODat& field : state.Setup.RunFields) {
    if (Trimmed(field.Code).empty() || field.ValueKind == kValueAmount) continue;
    // Amount fields are skipped. Any other field numbered 5, B04, or any C field builds the
    // narrative list, which is built only once.
    if (field.FieldNumber == 5 || field.Code == "B04" || field.Code[0] == 'C') BuildNarrativeCodeList(state);
  }
}

}  // namespace kestrun::setup
