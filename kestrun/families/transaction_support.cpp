// Progress key, end of range, skip-ahead, billing dates and table-rate keys
// of the transaction walks.
#include "kestrun/families/transaction_support.h"

#include <array>
#include <stdexcept>

#include "common/delphi_format.h"
#include "common/product_layouts.h"
#include "common/qc_file_structure.h"
#include "kestrun/families/progress_text.h"
#include "kestrun/families/record_loop.h"
#include "kestrun/families/transaction_walk.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::families {

namespace {

using setup::RunState;
using setup::sources::kBillFileSlot;
using setup::sources::kBillHistorySlot;
using setup::sources::kFeeFileSlot;
using setup::sources::kFeeHistorySlot;

using vexo::common::find_mode::kEqual;
// The key number of the invoice key path on the billing files, used by the invoice date lookups.
constexpr int kBillInvoiceKey = 3;
// The field number under which BilAmt must be registered in the fee file before the dummy-fee test
// reads it.
constexpr int kBilAmtField = 14;

// The key part of the walked record that the key kind bounds.
std::string keyPart(const RunState& state, int slot, int kind, bool fee) {
  // For an employee kind a fee record gives its employee then its date (4 and 6 characters) and a
  // billing record its invoice; the invoice kind yields nothing on a billing record, and unknown
  // kinds give an empty string.
  switch (kind) {
    case setup::kFeeKeyClient: return RecordText(state, slot, 5, 7);
    case setup::kFeeKeyClientCase: return RecordText(state, slot, 5, 21);
    case setup::kFeeKeyCase: return RecordText(state, slot, 12, 14);
    case setup::kFeeKeyEmployee:
      return fee ? RecordText(state, slot, fee::kEmployee, 4) + RecordText(state, slot, fee::kDate, 6)
                 : RecordText(state, slot, bill::kInvoice, 8);
    case setup::kFeeKeyInvoice: return fee ? RecordText(state, slot, fee::kInvoice, 8) : std::string();
    default: return std::string();
  }
}

// Fee and billing kinds have different upper bounds; any other kind never ends the walk. The
// comparison is plain text: with end key ABC1234 a client part ABC1235 is past it, ABC1234 is not.
bool pastEnd(const RunState& state, int slot, int kind, bool fee) {
  const bool known = kind >= setup::kFeeKeyClient && kind <= (fee ? setup::kFeeKeyInvoice : setup::kBillKeyInvoice);
  if (!known) return false;
  return keyPart(state, slot, kind, fee) > state.Transactions.EndKey;
}

// `length` characters from `position` of the slot's current record: in
// place, or blank-padded into `padded` when the record is too short.
std::string_view recordPart(const RunState& state, int slot, int position, int length, std::string& padded) {
  // The returned view points into the record buffer and goes stale once the file moves; the padded
  // copy lives in the caller's string.
  if (const auto* structure = state.Files.StructureIn(slot)) {
    const std::string_view record = structure->GetBuffer();
    if (static_cast<std::size_t>(position - 1 + length) <= record.size()) {
      return record.substr(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(length));
    }
  }
  padded = RecordText(state, slot, position, length);
  return padded;
}

// The skip-ahead of both walks.
bool skipAhead(RunState& state, int slot, char wanted, bool fee) {
  // Returns true when it moved the file, by a keyed jump or a single step, because the current
  // record is not wanted; the walk then tests end of file again without reading on.
  const setup::TransactionKeyState& t = state.Transactions;
  const int kind = fee ? t.FeeKeyKind : t.BillKeyKind;
  // Letters compare as bytes, as the key orders them.
  const auto type = static_cast<unsigned char>(RecordChar(state, slot, fee::kType));
  const auto wantedByte = static_cast<unsigned char>(wanted);
  // In place: read before the file moves, never after.
  std::string padded;
  // The date and whether it lies in the period are taken now, since the view would show another
  // record once the file moves.
  const std::string_view date = recordPart(state, slot, fee::kDate, 6, padded);
  const bool inWindow = date >= t.PeriodFrom && date <= t.PeriodTo;
  const char want = wanted;
  // Past every type of the key's group: a keyed jump to "Z", or a step for
  // a letter from "Z" on, which such a jump would not pass.
  const bool stepPastType = type >= 'Z';
  std::string key;
  bool moved = false;

  // On the client, client-and-case and case keys the type letter and date follow the group part,
  // so unwanted records are passed by jumping within the key.
  if (kind == setup::kFeeKeyClient || kind == setup::kFeeKeyClientCase || kind == setup::kFeeKeyCase) {
    std::string groupPadded;
    const std::string_view group = kind == setup::kFeeKeyCase ? recordPart(state, slot, 12, 7, groupPadded)
                                                              : recordPart(state, slot, 5, 14, groupPadded);
    // Example: wanted C, record type B: the key is the group, C and the period start, landing on
    // the group's first wanted record inside the period.
    if (type < wantedByte) {
      key.assign(group).append(1, want).append(t.PeriodFrom);
    } else if (type > wantedByte) {
      if (stepPastType) {
        ReadNext(state, slot);
        moved = true;
      } else {
        key.assign(group).append(1, 'Z');
      }
    } else if (date > t.PeriodTo) {
      key.assign(group).append(1, 'Z');
    } else if (date < t.PeriodFrom) {
      key.assign(group).append(1, want).append(t.PeriodFrom);
    }
  } else if (!fee && kind == setup::kBillKeyInvoice) {
    const std::string invoice = RecordText(state, slot, bill::kInvoice, 8);
    if (type < wantedByte) {
      key = invoice + want;
    } else if (type > wantedByte) {
      if (stepPastType) {
        ReadNext(state, slot);
        moved = true;
      } else {
        key = invoice + "Z";
      }
    } else if (!inWindow) {
      ReadNext(state, slot);
      moved = true;
    }
  } else if (fee && (kind == setup::kFeeKeyEmployee || kind == setup::kFeeKeyInvoice)) {
    // Employee and invoice keys give no jump target, so each unwanted record costs one step.
    if (type != wantedByte || !inWindow) {
      ReadNext(state, slot);
      moved = true;
    }
  }
  // Any key built above positions the file at or after it and counts as a move.
  if (!key.empty()) {
    PositionAtOrAfter(state, slot, key);
    moved = true;
  }

  // The excluded dates, one record at a time.
  if (!moved && t.DateSlot < 0 && -t.DateSlot <= setup::kRangeSlotCount) {
    const setup::RangeSlot& excluded = state.Comm.RangeSlots.at(static_cast<std::size_t>(-t.DateSlot - 1));
    if (excluded.FromText <= date && date <= excluded.ToText) {
      ReadNext(state, slot);
      moved = true;
    }
  }

  // A dummy fee without a billable amount is not reported, unless the report
  // excludes receptor items itself.
  if (fee && !moved && RecordChar(state, slot, fee::kHndr) == 'D' && state.Setup.ExcludedReturnedItems == 0 &&
      FieldRegistered(state, kFeeFileSlot, kBilAmtField, "BilAmt") &&
      RecordAmount(state, slot, fee::kBilAmt, fee::kAmountSize) == 0) {
    ReadNext(state, slot);
    moved = true;
  }
  return moved;
}

// The invoice left-padded to 8 characters with B after it: 1234 becomes a 9-character key ending
// in 1234B.
std::string billingKey(const std::string& invoice) { return vexo::common::padLeft(invoice, 8) + "B"; }

// The date of the invoice's billing record in `slot`, read on the invoice key.
bool findBillingDate(RunState& state, int slot, const std::string& key, std::string& date) {
  auto structure = StructureOf(state, slot);
  if (!structure->FindRecord(state.Files, key, kEqual)) return false;
  date = RecordText(state, slot, bill::kDate, 6);
  return true;
}

// Only an open file on a different key path is switched, so repeating the call does nothing.
void setKey(RunState& state, int slot, int key) {
  if (state.Files.BtrIsOpen(slot) && state.Files.BtrGetIndex(slot) != key) state.Files.BtrSetIndex(slot, key);
}

}  // namespace

bool IsFeeSlot(int slot) { return slot == kFeeFileSlot || slot == kFeeHistorySlot; }

// The key place follows FeeKeyKind for fee and billing slots alike; only the invoice position
// depends on the file. Any other kind shows no progress.
void ShowProgressKey(const RunState& state, RunWindow& window, int slot) {
  const bool fee = IsFeeSlot(slot);
  struct KeyPlace {
    ProgressKey Kind;
    int Position, Length;
  };
  KeyPlace place{};
  switch (state.Transactions.FeeKeyKind) {
    case setup::kFeeKeyClient: place = {ProgressKey::Client, 5, 7}; break;
    case setup::kFeeKeyClientCase: place = {ProgressKey::ClientAndCase, 5, 14}; break;
    case setup::kFeeKeyCase: place = {ProgressKey::Case, 12, 7}; break;
    case setup::kFeeKeyEmployee: place = {ProgressKey::Employee, fee::kEmployee, 4}; break;
    case setup::kFeeKeyInvoice: place = {ProgressKey::Invoice, fee ? fee::kInvoice : bill::kInvoice, 8}; break;
    default: return;
  }
  const ProgressKey kind = place.Kind;
  const int position = place.Position, length = place.Length;
  // Shown for every record, made again only when the key changes: the
  // text's storage and the key it was made of are kept between records.
  thread_local std::string text, madeOf;
  thread_local ProgressKey madeFor = ProgressKey::Client;
  const auto* structure = state.Files.StructureIn(slot);
  const std::string_view record = structure ? std::string_view(structure->GetBuffer()) : std::string_view();
  // The key is viewed in the buffer when the record is long enough, otherwise taken blank-padded
  // into a copy.
  const bool inside = static_cast<std::size_t>(position - 1 + length) <= record.size();
  const std::string padded = inside ? std::string() : RecordText(state, slot, position, length);
  const std::string_view key =
      inside ? record.substr(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(length)) : padded;
  if (text.empty() || madeFor != kind || std::string_view(madeOf) != key) {
    ProgressTextInto(text, kind, key);
    madeOf.assign(key);
    madeFor = kind;
  }
  ShowProgress(window, text);
}

bool FeeKeyPastEnd(const RunState& state, int slot) {
  return pastEnd(state, slot, state.Transactions.FeeKeyKind, true);
}

bool BillKeyPastEnd(const RunState& state, int slot) {
  return pastEnd(state, slot, state.Transactions.BillKeyKind, false);
}

bool SkipToWantedFeeRecord(RunState& state, int slot, char wanted) { return skipAhead(state, slot, wanted, true); }

bool SkipToWantedBillRecord(RunState& state, int slot, char wanted) { return skipAhead(state, slot, wanted, false); }

// Tries the billing file and its history in the order asked, skipping a file that is not open or
// has no structure; returns an empty string when neither holds the invoice.
std::string InvoiceBillingDate(RunState& state, const std::string& invoice, bool historyFirst) {
  const std::string key = billingKey(invoice);
  std::string date;
  const std::array<int, 2> order = historyFirst ? std::array<int, 2>{kBillHistorySlot, kBillFileSlot}
                                                : std::array<int, 2>{kBillFileSlot, kBillHistorySlot};
  for (int slot : order) {
    if (!state.Files.BtrIsOpen(slot) || !state.Files.Structure(slot)) continue;
    // Puts the slot on the invoice key path for this lookup's scope.
    KeyPathScope byInvoice(state, slot, kBillInvoiceKey);
    if (findBillingDate(state, slot, key, date)) return date;
  }
  return std::string();
}

// Looks the invoice up in the walked file, then in the other billing file, without losing the
// walk: the position is saved first and restored on the way out.
std::string InvoiceBillingDateKeepingPosition(RunState& state, int walkedSlot, const std::string& invoice) {
  const int kind = state.Transactions.BillKeyKind;
  const int other = walkedSlot == kBillFileSlot ? kBillHistorySlot : kBillFileSlot;
  auto walked = StructureOf(state, walkedSlot);
  walked->SavePosition(state.Files);
  // The path the walk goes back to: 2 under a case key, 1 otherwise; on the invoice key the paths
  // are never changed.
  const int walkKey = kind == setup::kFeeKeyCase ? 2 : 1;
  auto restore = [&] {
    if (kind != setup::kBillKeyInvoice) {
      setKey(state, walkedSlot, walkKey);
      setKey(state, other, walkKey);
    }
    walked->RestorePosition(state.Files);
    // Unpacked again so fields read from the buffer are the walked record's, not the looked-up
    // billing record's.
    walked->UnpackRecord();
  };
  const std::string key = billingKey(invoice);
  std::string date;
  try {
    if (kind != setup::kBillKeyInvoice) setKey(state, walkedSlot, kBillInvoiceKey);
    if (!findBillingDate(state, walkedSlot, key, date) && state.Files.BtrIsOpen(other) && state.Files.Structure(other)) {
      if (kind != setup::kBillKeyInvoice) setKey(state, other, kBillInvoiceKey);
      findBillingDate(state, other, key, date);
    }
  } catch (...) {
    try {
      restore();
    } catch (const std::exception&) {
      // The lookup's own failure is the one to report.
    }
    throw;
  }
  restore();
  return date;
}

// Fields are taken in run order and activity choices win: F26 then F20 ends with the activity
// employee only, while F20 then F26 ignores F26. Activity class and department fields clear the
// billable choices the same way.
TableRatePlan PlanTableRateKeys(RunState& state) {
  TableRatePlan p;
  auto pair = [](const std::string& code, const char* a, const char* b) { return code == a || code == b; };
  for (const setup::TVEXODat& field : state.Setup.RunFields) {
    if (!field.InUse()) continue;
    const std::string& code = field.Code;
    if (pair(code, "F20", "F21")) {
      p.UseActivityEmployee = p.ActivityClass = p.ActivityDepartment = true;
      p.UseBillableEmployee = p.BillableClass = p.BillableDepartment = false;
    } else if (pair(code, "F26", "F27")) {
      if (!p.UseActivityEmployee) p.UseBillableEmployee = p.BillableClass = p.BillableDepartment = true;
    } else if (pair(code, "F22", "F23")) {
      p.ActivityClass = true;
      p.UseBillableEmployee = p.BillableClass = p.BillableDepartment = false;
    } else if (pair(code, "F28", "F29")) {
      if (!p.UseActivityEmployee && !p.ActivityClass && !p.ActivityDepartment) p.BillableClass = true;
    } else if (pair(code, "F24", "F25")) {
      p.ActivityDepartment = true;
      p.UseBillableEmployee = p.BillableClass = p.BillableDepartment = false;
    } else if (pair(code, "F30", "F31")) {
      if (!p.UseActivityEmployee && !p.ActivityDepartment && !p.ActivityClass) p.BillableDepartment = true;
    } else if (pair(code, "F04", "F05")) {
      p.GroupKey = true;
    } else if (pair(code, "B01", "B02")) {
      p.CaseKey = true;
    }
  }
  p.AnyEmployee = p.UseActivityEmployee || p.UseBillableEmployee;
  // The employee file is opened whatever the fields chose.
  setup::OpenSourceFile(state, vexo::common::kProductEmployee);
  return p;
}

// Fills the key part a field code stands for; a code whose part the plan did not choose leaves the
// keys unchanged.
void CollectTableRateKeys(RunState& state, const TableRatePlan& plan, const std::string& value,
                          const std::string& alternative, int code, TableRateKeys& keys) {
  // Codes 21 and 27 take the alternative value instead. A blank employee is stored but looks
  // nothing up, so class and department keep what they held.
  auto employee = [&](bool use, bool withClass, bool withDepartment, bool name) {
    if (!use) return;
    const std::string e = name ? alternative : value;
    keys.Employee = e;
    if (setup::IsBlank(e)) return;
    setup::CodeLookups& lookups = setup::SourceLookups(state);
    if (withClass) {
      std::string text = setup::Trimmed(e);
      lookups.LookupPerson(22, text);
      keys.Class = text;
    }
    if (withDepartment) {
      std::string text = setup::Trimmed(e);
      lookups.LookupPerson(24, text);
      keys.Department = text;
    }
  };
  // Codes outside this list leave the keys as they were; a later explicit class or department
  // field overwrites what an employee lookup set.
  switch (code) {
    case 4: keys.Group = value; break;
    case 20:
    case 21: employee(plan.UseActivityEmployee, plan.ActivityClass, plan.ActivityDepartment, code == 21); break;
    case 22:
      if (plan.ActivityClass) keys.Class = value;
      break;
    case 24:
      if (plan.ActivityDepartment) keys.Department = value;
      break;
    case 26:
    case 27: employee(plan.UseBillableEmployee, plan.BillableClass, plan.BillableDepartment, code == 27); break;
    case 28:
      if (plan.BillableClass) keys.Class = value;
      break;
    case 30:
      if (plan.BillableDepartment) keys.Department = value;
      break;
    default: break;
  }
}

}  // namespace kestrun::families
