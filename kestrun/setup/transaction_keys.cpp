// The key choice, start and end keys and date window of a transactions walk.
#include "kestrun/setup/transaction_keys.h"

#include <array>
#include <cstdio>
#include <stdexcept>

#include "common/constants.h"
#include "common/delphi_format.h"
#include "kestrun/setup/setup_stages.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/text_columns.h"
#include "platform/ui/ui.h"

namespace kestrun::setup {

namespace {

using sources::kBillFileSlot;
using sources::kBillHistorySlot;
using sources::kFeeFileSlot;
using sources::kFeeHistorySlot;

constexpr char kPrepareFailureText[] =
    "The following error was encountered when attempting to prepare the transaction file for access:\r\r";
constexpr int kMostInvoicesByKey = 100;

// Key paths of the fee files and of the billing files.
constexpr int kClientKey = 1;
constexpr int kCaseKey = 2;
constexpr int kFeeInvoiceKey = 4;
constexpr int kEmployeeKey = 6;
constexpr int kBillInvoiceKey = 3;

bool feeRun(const RunState& state) { return state.Comm.ReportSubtype <= 3; }

const RangeSlot& slotAt(const RunState& state, int slot) {
  return state.Comm.RangeSlots.at(static_cast<std::size_t>(slot - 1));
}

// The slot's field is the report's multiple-value list.
bool listSlot(const RunState& state, const RangeSlot& slot) {
  const auto index = ToInteger(slot.FieldIndexText);
  return index && state.Setup.MultiValueEntry >= 0 && *index == state.Setup.MultiValueEntry;
}

// Switches off the range of the field behind range slot `slot` (1-5).
void clearRange(RunState& state, int slot) {
  if (slot < 1 || slot > kRangeSlotCount) return;
  const auto index = ToInteger(slotAt(state, slot).FieldIndexText);
  if (!index || *index < 0 || *index >= kRunFieldCount) return;
  state.Setup.RunFields.at(static_cast<std::size_t>(*index)).RangeKind = ' ';
}

std::int64_t wholeNumber(const std::string& text, const char* what) {
  const auto value = ToInteger64(Trimmed(text));
  if (!value) throw std::runtime_error("The " + std::string(what) + " \"" + Trimmed(text) + "\" is not a whole number.");
  return *value;
}

std::string sixDigits(std::int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(value));
  return text;
}

// Key parts in the form the records hold them: client codes left-aligned in
// 7, case suffixes and invoices right-aligned (the texts trimmed first, so
// that the start and the end of a range are compared alike).
std::string clientPart(const std::string& text) { return FitLeft(text, 7); }
std::string rightPart(const std::string& text, std::size_t width) {
  std::string trimmed = Trimmed(text);
  if (trimmed.size() > width) trimmed = trimmed.substr(trimmed.size() - width);
  return vexo::common::padLeft(trimmed, width);
}

void setKeyPath(RunState& state, int feeKey, int billKey) {
  const bool fee = feeRun(state);
  const int key = fee ? feeKey : billKey;
  const std::array<int, 2> slots = fee ? std::array<int, 2>{kFeeFileSlot, kFeeHistorySlot}
                                       : std::array<int, 2>{kBillFileSlot, kBillHistorySlot};
  for (int slot : slots) {
    state.Files.BtrSetIndex(slot, key);
  }
}

void setKind(RunState& state, int kind) {
  if (feeRun(state)) {
    state.Transactions.FeeKeyKind = kind;
  } else {
    state.Transactions.BillKeyKind = kind;
  }
}

// The date bounds of a key: the window when the date slot is an include.
std::string dateFrom(const RunState& state, int dateSlot) {
  return dateSlot > 0 ? FitLeft(state.Transactions.PeriodFrom, 6) : std::string(kFirstFileDate);
}
std::string dateTo(const RunState& state, int dateSlot) {
  return dateSlot > 0 ? FitLeft(state.Transactions.PeriodTo, 6) : std::string(kLastFileDate);
}

std::string typeLetter(const RunState& state) { return std::string(1, TransactionTypeLetter(state.Comm.ReportSubtype)); }

void prepare(RunState& state) {
  state.Transactions = TransactionKeyState{};
  const KeyRanges ranges = FindKeyRanges(state);
  TransactionKeyState& t = state.Transactions;
  const bool fee = feeRun(state);
  if (state.Setup.MultiValueEntry < 0) {
    if (fee && ranges.Employee) {
      BuildEmployeeKey(state, t.EmployeeKeySlot, t.DateSlot);
    } else if (ranges.Client) {
      BuildClientKey(state, t.ClientKeySlot, t.DateSlot);
    } else if (ranges.Case) {
      BuildCaseKey(state, t.CaseKeySlot, t.DateSlot);
    } else if (ranges.InvoiceSlot != -1) {
      BuildInvoiceKey(state, ranges.InvoiceSlot);
    } else {
      BuildClientKey(state, 0, t.DateSlot);
    }
  } else if (ranges.InvoiceSlot != -1) {
    BuildInvoiceKey(state, ranges.InvoiceSlot);
  } else {
    BuildClientKey(state, t.ClientKeySlot, t.DateSlot);
  }
  // The window, or the exclusion, is kept by the skip-ahead.
  if (t.DateSlot != 0) clearRange(state, t.DateSlot < 0 ? -t.DateSlot : t.DateSlot);
}

void prepareShowingFailure(RunState& state) {
  try {
    prepare(state);
  } catch (const std::exception& e) {
    const std::string text = kPrepareFailureText + std::string(e.what()) + vexo::common::kContactWfdLine;
    platform::ui::showError(text);
    throw AlreadyReported(text);
  }
}

}  // namespace

char TransactionTypeLetter(int subtype) {
  static constexpr char kLetters[] = "CFCTBPAR";
  if (subtype < 0 || subtype > 7) throw std::out_of_range("The transactions subtype " + std::to_string(subtype) + " is not 0-7.");
  return kLetters[subtype];
}

KeyRanges FindKeyRanges(RunState& state) {
  TransactionKeyState& t = state.Transactions;
  KeyRanges ranges;
  t.DateSlot = 0;
  t.EmployeeKeySlot = 0;
  t.CaseKeySlot = 0;
  t.ClientKeySlot = 0;
  for (int s = 1; s <= kRangeSlotCount; ++s) {
    const RangeSlot& slot = slotAt(state, s);
    if (!slot.InUse() || listSlot(state, slot)) continue;
    const std::string& code = slot.Code;
    const bool date = code == "F01" || code == "X01";
    if (slot.Kind == 'I') {
      if (date) {
        t.DateSlot = s;
      } else if (code == "B01") {
        ranges.Case = true;
        t.CaseKeySlot = s;
      } else if (code == "A01") {
        ranges.Client = true;
        t.ClientKeySlot = s;
      } else if (code == "F20") {
        ranges.Employee = true;
        t.EmployeeKeySlot = s;
      } else if (code == "F07" || code == "X07") {
        // A band of invoices is read by the invoice key; a wide one is not.
        const std::int64_t span = wholeNumber(slot.ToText, "invoice") - wholeNumber(slot.FromText, "invoice");
        ranges.InvoiceSlot = span > kMostInvoicesByKey ? -1 : s;
      }
      // The employee name's range compares last names: it is tested per
      // record and never read as employee codes of the key.
    } else if (date) {
      t.DateSlot = -s;
    }
  }

  // The employee key gives way to one client, one case, or a wide band of employees.
  if (ranges.Employee && (ranges.Client || ranges.Case)) {
    auto first = [](const std::string& text) { return static_cast<unsigned char>(text.empty() ? ' ' : text[0]); };
    if (ranges.Client && slotAt(state, t.ClientKeySlot).FromText == slotAt(state, t.ClientKeySlot).ToText) {
      ranges.Employee = false;
    } else if (ranges.Case && slotAt(state, t.CaseKeySlot).FromText == slotAt(state, t.CaseKeySlot).ToText) {
      ranges.Employee = false;
    } else {
      const RangeSlot& employee = slotAt(state, t.EmployeeKeySlot);
      if ((IsBlank(employee.FromText) && first(employee.ToText) > 'F') ||
          static_cast<int>(first(employee.ToText)) - static_cast<int>(first(employee.FromText)) > 6) {
        ranges.Employee = false;
      }
    }
  }

  // The window of transaction dates.
  t.PeriodFrom = kFirstFileDate;
  t.PeriodTo = kLastFileDate;
  if (t.DateSlot > 0) {
    t.PeriodFrom = slotAt(state, t.DateSlot).FromText;
    t.PeriodTo = slotAt(state, t.DateSlot).ToText;
  } else if (t.DateSlot < 0) {
    const RangeSlot& slot = slotAt(state, -t.DateSlot);
    if (Trimmed(slot.FromText) == kFirstFileDate) {
      t.PeriodFrom = sixDigits(wholeNumber(slot.ToText, "date") + 1);
      t.DateSlot = -t.DateSlot;
    } else if (Trimmed(slot.ToText) == kLastFileDate) {
      t.PeriodTo = sixDigits(wholeNumber(slot.FromText, "date") - 1);
      t.DateSlot = -t.DateSlot;
    }
  }
  return ranges;
}

void BuildEmployeeKey(RunState& state, int employeeSlot, int dateSlot) {
  setKeyPath(state, kEmployeeKey, kClientKey);
  TransactionKeyState& t = state.Transactions;
  t.FeeKeyKind = kFeeKeyEmployee;
  const RangeSlot& slot = slotAt(state, employeeSlot);
  t.EndKey = FitLeft(slot.ToText, 4) + dateTo(state, dateSlot);
  t.StartKey = FitLeft(slot.FromText, 4) + dateFrom(state, dateSlot);
  t.HasEndKey = true;
  clearRange(state, employeeSlot);
}

void BuildClientKey(RunState& state, int clientSlot, int dateSlot) {
  setKeyPath(state, kClientKey, kClientKey);
  TransactionKeyState& t = state.Transactions;
  const std::string type = typeLetter(state);
  if (clientSlot > 0 && t.CaseKeySlot > 0) {
    setKind(state, kFeeKeyClientCase);
    const RangeSlot& client = slotAt(state, clientSlot);
    const RangeSlot& cases = slotAt(state, t.CaseKeySlot);
    t.EndKey = clientPart(client.ToText) + rightPart(cases.ToText, 7) + type + dateTo(state, dateSlot);
    t.StartKey = clientPart(client.FromText) + rightPart(cases.FromText, 7) + type +
                 (dateSlot > 0 ? dateFrom(state, dateSlot) : std::string());
    t.HasEndKey = true;
    // The key holds the walk to the clients of the range; the case range
    // stays in force, since the clients between the first and the last have
    // cases outside it.
    clearRange(state, clientSlot);
  } else if (clientSlot > 0) {
    setKind(state, kFeeKeyClient);
    const RangeSlot& client = slotAt(state, clientSlot);
    t.EndKey = clientPart(client.ToText) + std::string(8, ' ');
    t.StartKey = clientPart(client.FromText) + std::string(8, ' ');
    t.HasEndKey = true;
    clearRange(state, clientSlot);
  } else {
    // The whole file; an exclusion of the clients up to a code starts after them.
    setKind(state, kFeeKeyClientCase);
    for (int s = 1; s <= kRangeSlotCount; ++s) {
      const RangeSlot& slot = slotAt(state, s);
      if (slot.Code != "A01") continue;
      if (IsBlank(slot.FromText)) t.StartKey = clientPart(slot.ToText) + "ZZZZZZZZ";
      break;
    }
  }
}

void BuildCaseKey(RunState& state, int caseSlot, int dateSlot) {
  setKeyPath(state, kCaseKey, kCaseKey);
  TransactionKeyState& t = state.Transactions;
  t.FeeKeyKind = kFeeKeyCase;
  if (!feeRun(state)) t.BillKeyKind = kFeeKeyCase;
  const RangeSlot& slot = slotAt(state, caseSlot);
  const std::string type = typeLetter(state);
  t.EndKey = rightPart(slot.ToText, 7) + type + dateTo(state, dateSlot);
  t.StartKey = rightPart(slot.FromText, 7) + type + (dateSlot > 0 ? dateFrom(state, dateSlot) : std::string());
  t.HasEndKey = true;
  clearRange(state, caseSlot);
}

void BuildInvoiceKey(RunState& state, int invoiceSlot) {
  setKeyPath(state, kFeeInvoiceKey, kBillInvoiceKey);
  TransactionKeyState& t = state.Transactions;
  setKind(state, feeRun(state) ? kFeeKeyInvoice : kBillKeyInvoice);
  const RangeSlot& slot = slotAt(state, invoiceSlot);
  t.EndKey = rightPart(slot.ToText, 8);
  t.StartKey = rightPart(slot.FromText, 8);
  t.HasEndKey = true;
  clearRange(state, invoiceSlot);
}

void PrepareFeeTransactionKeys(RunState& state) { prepareShowingFailure(state); }

void PrepareBillingTransactionKeys(RunState& state) { prepareShowingFailure(state); }

}  // namespace kestrun::setup
