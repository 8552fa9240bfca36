// Revenue allocation of invoices and unbilled items.
#include "kestrun/families/revenue_allocation.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/delphi_format.h"
#include "common/qc_file_structure.h"
#include "kestrun/families/allocation_lines.h"
#include "kestrun/families/transaction_walk.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/period_slots.h"
#include "kestrun/setup/range_tests.h"
#include "kestrun/setup/setup_stages.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"
#include "kestrun/setup/text_lookups.h"
#include "platform/ui/ui.h"

namespace kestrun::families {

namespace {

using setup::RunState;
using setup::sources::kBillHistorySlot;
using setup::sources::kCaseSlot;
using setup::sources::kClientSlot;
using setup::sources::kFeeFileSlot;
using setup::sources::kFeeHistorySlot;
using vexo::common::padRight;

constexpr int kClientKey = 1;
constexpr int kInvoiceKey = 3;
constexpr int kFeeInvoiceKey = 4;
using vexo::common::find_mode::kEqual;
using vexo::common::find_mode::kGreaterOrEqual;
// The second handles on the billing files that read an invoice's records.
constexpr int kInvoiceLookupSlot = 246;
constexpr int kHistoryInvoiceLookupSlot = 247;

// Subtype 1 makes a fee report; every other subtype is treated as a cost report, which changes the
// pass amounts, the line mode and which fee items belong to a pass.
bool feeReport(const RunState& state) { return state.Comm.ReportSubtype == 1; }

constexpr std::size_t kInvoiceLength = 8;

// Fee reports always write their lines in mode 0; cost reports write each pass in the mode of its
// pass number, so pass 2 writes in mode 2.
int lineMode(const RunState& state, int pass) { return feeReport(state) ? 0 : pass; }

int passField(const RunState& state, int pass) {
  // Pass 1 books the setup's allocation amount field; every later pass books the indirect cost
  // field.
  return pass == 1 ? state.Slots.Allocation.AmountField : setup::kBillFieldIndCst;
}

// `length` characters from `position` (from 1) of a record, blank-padded as
// RecordText gives them: a view into the record when it holds them all, else
// the padded copy made in `spare`.
std::string_view fieldOf(std::string_view record, int position, int length, std::string& spare) {
  // Example: on a 10-character record, position 1 length 4 (0 + 4 <= 10) is a view into the
  // record, while position 9 length 4 (8 + 4 > 10) is the padded copy held in `spare`.
  if (position >= 1 && static_cast<std::size_t>(position - 1 + length) <= record.size()) {
    return record.substr(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(length));
  }
  // The result then lives in `spare`, so it is only good until the caller passes the same `spare`
  // to another call.
  spare = RecordText(record, position, length);
  return spare;
}

// The current record of a slot (empty when it has none: its fields read as
// blanks). Valid until the slot's next read.
std::string_view currentRecord(const RunState& state, int slot) {
  const auto structure = state.Files.Structure(slot);
  return structure ? std::string_view(structure->GetBuffer()) : std::string_view();
}

// PeriodPosition of a file date given as a view.
int periodOf(const setup::PeriodDayList& list, std::string_view fileDate) {
  // Returns the index of the first day in the list that is not before the date, so the list must
  // be sorted. Example: with days {"240131","240229"}, "240215" gives 1, and any date after
  // "240229" gives 2, the list's size.
  return static_cast<int>(
      std::lower_bound(list.begin(), list.end(), fileDate,
                       [](const std::string& day, std::string_view date) { return std::string_view(day) < date; }) -
      list.begin());
}

std::int64_t billAmount(std::string_view record, int slot, int field) {
  // The amount of a bill record lies at the position its field number maps to, in kAmountSize
  // characters.
  return RecordAmount(record, slot, bill::AmountPosition(field), bill::kAmountSize);
}

// The amount a payment, adjustment or transfer record gives a pass: the pass
// field, or direct and indirect costs together in a combined cost report.
std::int64_t passAmount(const RunState& state, std::string_view record, int slot, int field) {
  // In a combined cost report (allocation kind 0) a pass takes direct plus indirect cost, whatever
  // field the pass names; fee reports and split cost reports take just that field.
  if (!feeReport(state) && state.Comm.AllocationKind == 0) {
    return billAmount(record, slot, setup::kBillFieldDirCst) + billAmount(record, slot, setup::kBillFieldIndCst);
  }
  return billAmount(record, slot, field);
}

// The fee item `item` belongs to the pass: its type and cost subtype are
// the pass field's, and it is not marked "D".
bool itemOfPass(const RunState& state, std::string_view item, int field) {
  const char type = RecordChar(item, fee::kType);
  const char subType = RecordChar(item, fee::kSubType);
  // A fee pass takes only type 'F' items. A cost pass takes type 'C' items, and when the
  // allocation kind is not 0 it also needs subtype 'D' for the direct cost field or 'I' otherwise.
  if (field == setup::kBillFieldFee) {
    if (type != 'F') return false;
  } else {
    if (type != 'C') return false;
    const char wanted = field == setup::kBillFieldDirCst ? 'D' : 'I';
    if (state.Comm.AllocationKind != 0 && subType != wanted) return false;
  }
  // Items whose kHndr mark is 'D' never belong to any pass.
  return RecordChar(item, fee::kHndr) != 'D';
}

// The amounts of a fee item (of the fee file in `slot`), each read from the
// record once: a malformed amount still fails at its first read.
class ItemAmounts {
 public:
  ItemAmounts(std::string_view item, int slot) : m_item(item), m_slot(slot) {}
  std::int64_t Get(int position, int size) {
    // A linear search over at most four cached reads, each keyed by its record position.
    for (std::size_t i = 0; i < m_count; ++i) {
      if (m_read.at(i).Position == position) return m_read.at(i).Value;
    }
    const std::int64_t value = RecordAmount(m_item, m_slot, position, size);
    // Only the first four distinct positions are cached; a fifth is read again on every call.
    // bookItem reads exactly four, and AllocateBilledItems reads its positions first, so bookItem
    // reuses them.
    if (m_count < m_read.size()) m_read.at(m_count++) = {position, value};
    return value;
  }

 private:
  struct Read {
    int Position = 0;
    std::int64_t Value = 0;
  };
  std::string_view m_item;
  int m_slot;
  std::array<Read, 4> m_read{};
  std::size_t m_count = 0;
};

// Books fee item `item` into rows base..base+7 of group k and period p.
void bookItem(const RunState& state, std::string_view item, ItemAmounts& amounts, AllocationPass& pass, int rowBase,
              int k, int p, int secondPeriod) {
  // Rows from 0 are the billed invoice's rows and follow AmountsShown; any other base is the
  // unbilled rows and follows UnbilledAmountsShown.
  const auto& shown = rowBase == 0 ? state.Setup.AmountsShown : state.Setup.UnbilledAmountsShown;
  using setup::AmountShown;
  const std::int64_t actHrs = amounts.Get(fee::kActHrs, fee::kHoursSize);
  const std::int64_t actAmt = amounts.Get(fee::kActAmt, fee::kAmountSize);
  const std::int64_t bilHrs = amounts.Get(fee::kBilHrs, fee::kHoursSize);
  const std::int64_t bilAmt = amounts.Get(fee::kBilAmt, fee::kAmountSize);
  AllocationMatrix& m = pass.Matrix;
  auto book = [&](int row, std::int64_t amount) { m.Add(p, rowBase + row, k, amount); };
  if (shown[setup::kBilledHours]) book(kRowBilledHours, bilHrs);
  // The billed amount makes the shares: it is booked whether or not a
  // column shows it.
  if (rowBase == 0 || shown[setup::kBilledAmount]) book(kRowBilledAmount, bilAmt);
  // Only billed items with a payment period (secondPeriod >= 0) add their billed amount into the
  // second table.
  if (rowBase == 0 && secondPeriod >= 0) m.AddSecond(secondPeriod, k, bilAmt);
  // For items marked 'R', the billed hours and amount stand as the actual ones, so no write-down
  // or write-up can come out of them.
  if (RecordChar(item, fee::kHndr) == 'R') {
    if (shown[setup::kActualHours]) book(kRowActualHours, bilHrs);
    if (shown[setup::kActualAmount]) book(kRowActualAmount, bilAmt);
    return;
  }
  if (shown[setup::kActualHours]) book(kRowActualHours, actHrs);
  if (shown[setup::kActualAmount]) book(kRowActualAmount, actAmt);
  // Only the excess is booked. Example: actual amount 500 and billed 400 books 100 written down
  // and no write-up; equal values book neither.
  if (shown[setup::kHoursWrittenDown] && actHrs > bilHrs) book(kRowHoursWrittenDown, actHrs - bilHrs);
  if (shown[setup::kHoursWrittenUp] && actHrs < bilHrs) book(kRowHoursWrittenUp, bilHrs - actHrs);
  if (shown[setup::kAmountWrittenDown] && actAmt > bilAmt) book(kRowAmountWrittenDown, actAmt - bilAmt);
  if (shown[setup::kAmountWrittenUp] && actAmt < bilAmt) book(kRowAmountWrittenUp, bilAmt - actAmt);
}

// Counts and books fee item `item` when the worker and group ranges let it
// through.
void countItem(RunState& state, AllocationCache& cache, std::string_view item, ItemAmounts& amounts,
               AllocationPass& pass, bool unbilled) {
  // The worker code comes from the billing employee field or the employee field, as the run's
  // setting picks.
  const int employeePosition = state.Comm.BillingEmployeeAllocation ? fee::kBillingEmployee : fee::kEmployee;
  std::string& spare = cache.Spare;
  std::string& worker = cache.Worker;
  std::string& group = cache.Group;
  // The codes are copied into the cache strings because `spare` is reused by the next fieldOf
  // call.
  worker.assign(fieldOf(item, employeePosition, 4, spare));
  group.assign(fieldOf(item, fee::kGroup, 2, spare));
  // Items the ranges reject are neither counted nor booked, although callers may already have
  // added their billed amount to the pass sums.
  if (!WorkerRangesPass(state, cache, worker, group)) return;
  ++pass.ItemCount;
  // The group index k comes from the pass's group for the item's allocation group key.
  const int k = pass.GroupOf(AllocationGroupKey(state, worker, group));
  const std::string_view date = fieldOf(item, fee::kDate, 6, spare);
  const int p = periodOf(state.Periods.PeriodList, date);
  const auto& payments = state.Periods.PaymentPeriodList;
  // -1 means there is no second period, either for unbilled items or when the payment period list
  // is empty.
  const int second = payments.empty() || unbilled ? -1 : periodOf(payments, date);
  bookItem(state, item, amounts, pass, unbilled ? kRowUnbilled : 0, k, p, second);
}

// Reads the records of file `slot` from the first whose key on the slot's
// current key path is at or after `key`, while `belongs` accepts them, into
// `list` (buffers of the slot's record length, kept for the next read). The
// slot's record structure is left as it is.
template <typename Belongs>
void readRecords(RunState& state, int slot, int bufferSlot, const std::string& key, RecordList& list,
                 Belongs belongs) {
  auto& files = state.Files;
  // The buffer length comes from `bufferSlot`'s structure, so records read through a second handle
  // are sized like those of the file it shares.
  const std::size_t length = StructureOf(state, bufferSlot)->GetBuffer().size();
  list.Count = 0;
  auto buffer = [&]() -> std::string& {
    // This adds one buffer for the record about to be read, past the ones already counted; buffers
    // from earlier reads are reused and resized, not freed.
    if (list.Buffers.size() <= list.Count) list.Buffers.emplace_back();
    std::string& record = list.Buffers[list.Count];
    record.resize(length);
    return record;
  };
  bool eof = false;
  // If the first read fails or reaches the end, Count stays 0. The last record read that `belongs`
  // rejects stays in Buffers[Count] without being counted.
  bool more = files.BtrGetByKey(slot, key, buffer(), eof, kGreaterOrEqual) && !eof;
  while (more && belongs(std::string_view(list.Buffers[list.Count]))) {
    ++list.Count;
    files.BtrGetNext(slot, buffer(), eof, false);
    more = !eof;
  }
}

// The exception's what() text goes straight into the error messages.
std::string describe(const std::exception& e) { return e.what(); }

const AllocationColumns& columnsOf(const RunState& state, AllocationCache& cache) {
  // The columns are worked out from the setup once per cache and reused for every later line.
  if (!cache.Columns) cache.Columns = AllocationColumnsOf(state);
  return *cache.Columns;
}

// The invoice's billing records as the allocation books them: from the
// invoices read ahead, or read once for all its passes through a second
// handle on the billing file (the walk over the client's billings stays
// where it stands).
void invoiceLines(RunState& state, AllocationCache& cache, int slot, const std::string& invoice) {
  std::vector<BillingLine>& lines = cache.Lines;
  // Read-ahead tables are indexed by 8-character invoice numbers; any other length falls back to
  // reading by key. Index 1 is the history billing table and index 0 the current one.
  if (cache.ReadAhead && invoice.size() == kInvoiceLength) {
    cache.ReadAhead->Billings.at(slot == kBillHistorySlot ? 1 : 0).LinesOf(InvoiceNumber::Of(invoice), lines);
    return;
  }
  const int lookup = slot == kBillHistorySlot ? kHistoryInvoiceLookupSlot : kInvoiceLookupSlot;
  auto& files = state.Files;
  // The lookup handle is opened on the billing file's name on first use, set to the invoice key,
  // and left open for later invoices.
  if (!files.BtrIsOpen(lookup)) {
    files.BtrOpenFile(lookup, files.Slot(slot).Name, 0);
    files.BtrSetIndex(lookup, kInvoiceKey);
  }
  RecordList& billings = cache.Billings;
  std::string spare;
  // This reads every billing record whose invoice field equals `invoice`, starting at the first
  // key at or after it.
  readRecords(state, lookup, slot, invoice, billings,
              [&](std::string_view billing) { return fieldOf(billing, bill::kInvoice, 8, spare) == invoice; });
  lines.clear();
  for (std::size_t i = 0; i < billings.Count; ++i) {
    const std::string_view record = billings.Buffers[i];
    BillingLine line;
    line.Type = RecordChar(record, bill::kType);
    line.Phb = RecordChar(record, bill::kPhb);
    line.Period = periodOf(state.Periods.PeriodList, fieldOf(record, bill::kDate, 6, spare));
    // The line holds a view into cache.Billings, good until that list is read into again.
    line.Record = record;
    lines.push_back(line);
  }
}

// The invoice billed on `invoiceDate`, when the date lies in a column's
// billing-date range.
void allocateInvoice(LoopRun& run, AllocationCache& cache, int slot, const std::string& invoiceDate,
                     const std::string& invoice) {
  RunState& state = run.State;
  const setup::PeriodSlotTables& slots = state.Slots;
  const int b = periodOf(state.Periods.BillingPeriodList, invoiceDate);
  // `b` is the invoice date's index in the billing period list. An index past kMaxPeriods, or a
  // period without the billing-dates flag, skips the invoice entirely.
  if (b > setup::kMaxPeriods || !slots.Kind(b, setup::kAllocFlagBillingDates)) return;
  invoiceLines(state, cache, slot, invoice);
  // Marking the item lists unloaded makes each invoice's fee items read afresh at its first pass,
  // even if the same invoice number came before; later passes then reuse them.
  for (RecordList& items : cache.Items) items.Loaded = false;
  const bool historyFile = slot == kBillHistorySlot;
  for (int passNumber = 1; passNumber <= slots.Allocation.Passes; ++passNumber) {
    const int field = passField(state, passNumber);
    AllocationPass& pass = cache.Pass;
    pass.Reset();
    bool nothingBilled = false;
    for (const BillingLine& line : cache.Lines) {
      const std::string_view record = line.Record;
      const int p = line.Period;
      switch (line.Type) {
        case 'A':
          if (!slots.Kind(p, setup::kAllocFlagAdjustments)) break;
          // In fee reports, adjustments are booked as they are and subtracted from AdjustmentSum,
          // which the payments-only test below uses.
          if (feeReport(state)) {
            const std::int64_t amount = billAmount(record, slot, field);
            pass.Matrix.Add(p, kRowAdjustments, 0, amount);
            pass.AdjustmentSum -= amount;
          } else {
            pass.Matrix.Add(p, kRowAdjustments, 0, passAmount(state, record, slot, field));
          }
          break;
        case 'B': {
          const char phb = line.Phb;
          const int before = pass.ItemCount;
          const std::int64_t billedBefore = pass.BilledSum;
          // Items come from the history fee file when the invoice is in the history billing file
          // or its line is marked 'H' or 'B'.
          AllocateBilledItems(state, cache, historyFile || phb == 'H' || phb == 'B', invoice, field, pass);
          // Both sums unchanged means the invoice had no item of this pass at all, since BilledSum
          // grows even for items the ranges later drop.
          if (pass.ItemCount == before && pass.BilledSum == billedBefore) nothingBilled = true;
          break;
        }
        case 'P':
          if (!slots.Kind(p, setup::kAllocFlagPayments)) break;
          if (feeReport(state)) {
            const std::int64_t amount = billAmount(record, slot, field);
            // Payments and retainer transfers are booked as negative amounts; in fee reports
            // PaymentSum also drops by the payment.
            pass.Matrix.Add(p, kRowPayments, 0, -amount);
            pass.PaymentSum -= amount;
          } else {
            pass.Matrix.Add(p, kRowPayments, 0, -passAmount(state, record, slot, field));
          }
          break;
        case 'R':
          if (!slots.Kind(p, setup::kAllocFlagRetainers)) break;
          pass.Matrix.Add(p, kRowRetainerTransfers, 0,
                          -(feeReport(state) ? billAmount(record, slot, field) : passAmount(state, record, slot, field)));
          break;
        default: break;
      }
    }
    const int mode = lineMode(state, passNumber);
    if (pass.ItemCount > 0) {
      // Shares are based on the billed sum of the pass's items.
      WriteAllocationLines(run, columnsOf(state, cache), cache.WorkerTexts, pass, invoiceDate, mode, pass.HoursSum,
                           pass.BilledSum);
    } else if (nothingBilled && pass.PaymentSum != 0 && pass.PaymentSum + pass.AdjustmentSum != 0) {
      // Registers a group under six blanks so the payments-only line has a group. Its date carries
      // an "X" prefix and its shares are based on the payment sum.
      pass.GroupOf(std::string(6, ' '));
      WriteAllocationLines(run, columnsOf(state, cache), cache.WorkerTexts, pass, "X" + invoiceDate, mode,
                           pass.HoursSum, pass.PaymentSum);
    }
  }
}

// The invoices of the current client or case in one billing file.
class InvoiceWalk {
 public:
  InvoiceWalk(LoopRun& run, AllocationCache& cache, int slot) : m_run(run), m_cache(cache), m_slot(slot) {}

  void Run() {
    RunState& state = m_run.State;
    const std::string& first = state.Periods.FirstBillingDate;
    const std::string& last = state.Periods.LastBillingDate;
    // Without the open billing file or both billing dates there is nothing to walk.
    if (!state.Files.BtrIsOpen(m_slot) || first.empty() || last.empty()) return;
    // The fields of the billing record the walk stands on, read in place:
    // each view holds until the next read.
    std::string spare;
    auto field = [&](int position, int length) {
      return fieldOf(currentRecord(state, m_slot), position, length, spare);
    };
    if (m_run.Loop.ByCase) {
      const std::string caseKey = RecordText(state, kCaseSlot, 5, 14);
      // The key starts at the case's first 'B' record on or after the first billing date. The walk
      // stops at the first record of another case, another type, or a date after the last billing
      // date.
      bool more = find(caseKey + "B" + first);
      while (more && field(5, 14) == caseKey && RecordChar(state, m_slot, bill::kType) == 'B' &&
             field(bill::kDate, 6) <= last) {
        allocate();
        more = ReadNext(state, m_slot);
      }
      return;
    }
    const std::string client = RecordText(state, kClientSlot, 5, 7);
    bool more = find(client);
    while (more && field(5, 7) == client) {
      const char type = RecordChar(state, m_slot, bill::kType);
      const std::string_view date = field(bill::kDate, 6);
      // For a type before 'B', or a 'B' before the first date, the walk jumps to that case's 'B'
      // records from the first billing date.
      if (type < 'B' || (type == 'B' && date < first)) {
        more = find(std::string(field(5, 14)) + "B" + first);
      } else if (type == 'B' && date <= last) {
        allocate();
        more = ReadNext(state, m_slot);
      } else if (static_cast<unsigned char>(type) >= 'Z') {
        more = ReadNext(state, m_slot);
      } else {
        // A 'B' after the last date, or a type between 'B' and 'Z', skips straight to the case's
        // "Z" key.
        more = find(std::string(field(5, 14)) + "Z");
      }
    }
  }

  // The same invoices taken from the billing file's table read ahead.
  void RunReadAhead(const BillingTable& table) {
    RunState& state = m_run.State;
    if (state.Periods.FirstBillingDate.empty() || state.Periods.LastBillingDate.empty()) return;
    // The key the walk by key searches first names the invoice's place in a
    // failure's message.
    const std::string key =
        m_run.Loop.ByCase ? RecordText(state, kCaseSlot, 5, 14) : RecordText(state, kClientSlot, 5, 7);
    // The search key is set as the key walk's first search would set it, so failure messages read
    // the same whichever walk ran.
    m_searchKey = m_run.Loop.ByCase ? key + "B" + state.Periods.FirstBillingDate : key;
    const auto [first, last] = table.BillingsOf(key);
    for (auto billing = first; billing != last; ++billing) {
      // The invoice is stored before booking so that a failure while booking names it.
      m_invoice = billing->Invoice.Text();
      allocateInvoice(m_run, m_cache, m_slot, std::string(billing->Date()), m_invoice);
    }
  }

  const std::string& Invoice() const { return m_invoice; }
  const std::string& SearchKey() const { return m_searchKey; }

 private:
  bool find(const std::string& key) {
    // The key is kept for the failure message before the search runs.
    m_searchKey = key;
    return PositionAtOrAfter(m_run.State, m_slot, key);
  }
  void allocate() {
    std::string spare;
    // The invoice is taken from the current billing record before it is booked, so a failure while
    // booking names it.
    m_invoice.assign(fieldOf(currentRecord(m_run.State, m_slot), bill::kInvoice, 8, spare));
    AllocateInvoice(m_run, m_cache, m_slot);
  }

  LoopRun& m_run;
  AllocationCache& m_cache;
  int m_slot;
  std::string m_invoice;
  std::string m_searchKey;
};

}  // namespace

std::string AllocationGroupKey(const RunState& state, const std::string& worker, const std::string& group) {
  const bool workerField = state.Setup.HasWorkerField;
  const bool groupField = state.Setup.HasGroupField;
  switch (state.Work.AllocationGroupBy) {
    // Example: grouping 'G' with a worker field, group "A" and worker "JD" give "A JD  ". Without
    // a worker field, the group alone is padded to six characters.
    case 'G': return workerField ? padRight(group, 2) + padRight(worker, 4) : padRight(group, 6);
    case 'W': return groupField ? padRight(worker, 4) + padRight(group, 2) : padRight(worker, 6);
    // Any grouping other than 'G' or 'W' is keyed by the worker when the setup has a worker field,
    // by worker and group when it has only a group field, and is empty otherwise.
    default:
      if (workerField) return padRight(worker, 6);
      if (groupField) return padRight(worker, 4) + padRight(group, 2);
      return {};
  }
}

bool WorkerRangesPass(RunState& state, AllocationCache& cache, const std::string& worker, const std::string& group) {
  const setup::ReportSetup& s = state.Setup;
  // The range fields are collected once per cache: three-character codes starting with 'F' that
  // have a simple range.
  if (!cache.RangeFields) {
    // The F fields with a range, taken from the setup once per run.
    cache.RangeFields.emplace();
    for (int i = 0; i < setup::kRunFieldCount; ++i) {
      const setup::TVEXODat& field = s.RunFields.at(static_cast<std::size_t>(i));
      if (field.Code.size() == 3 && field.Code[0] == 'F' && setup::HasSimpleRange(s, i)) cache.RangeFields->push_back(i);
    }
  }
  // With no such ranges every item passes, and nothing is cached.
  if (cache.RangeFields->empty()) return true;
  auto cached = cache.WorkerPasses.find(worker);
  bool workerPasses = true;
  const bool known = cached != cache.WorkerPasses.end();
  // A worker's answer, once stored, stands for the worker fields (20-26); the group range still
  // runs for every item, since each item carries its own group.
  if (known) workerPasses = cached->second;
  for (int i : *cache.RangeFields) {
    const setup::TVEXODat& field = s.RunFields.at(static_cast<std::size_t>(i));
    const int n = field.FieldNumber;
    if (n == 4) {
      // A group failure returns before the worker's answer is stored, so the next item of that
      // worker works it out again.
      if (!setup::TextRangePasses(s, i, group)) return false;
      continue;
    }
    // Field numbers other than 4 and 20-26 are ignored.
    if (n < 20 || n > 26 || known) continue;
    bool passes = true;
    setup::CodeLookups& lookups = setup::SourceLookups(state);
    // `text` starts as the worker code and is handed to the lookups by reference, and the range is
    // then tested on the resulting text.
    std::string text = worker;
    switch (n) {
      case 20: passes = setup::TextRangePasses(s, i, worker); break;
      case 21:
        lookups.LookupPerson(1, text);
        passes = setup::TextRangePasses(s, i, setup::NameLastFirst(text));
        break;
      case 22:
      case 24:
        lookups.LookupPerson(n == 22 ? 2 : 3, text);
        passes = setup::TextRangePasses(s, i, text);
        break;
      case 23:
      case 25:
        lookups.LookupPerson(n == 23 ? 2 : 3, text);
        lookups.LookupCodeDescription(n, text);
        passes = setup::TextRangePasses(s, i, text);
        break;
      case 26: {
        std::int64_t rate = 0;
        auto& files = state.Files;
        if (files.BtrIsOpen(vexo::common::kSlotEmployeeRates)) {
          auto rates = StructureOf(state, vexo::common::kSlotEmployeeRates);
          // The rate record is found by the worker code padded to 4, followed by "+ ", as an exact
          // match. The rate is 0 when the rates file is closed or no record matches.
          if (rates->FindRecord(files, padRight(worker, 4) + "+ ", kEqual)) {
            rate = RecordAmount(state, vexo::common::kSlotEmployeeRates, 11, 5);
          }
        }
        passes = setup::NumericRangePasses(s, i, rate, true);
        break;
      }
      default: break;
    }
    // The worker passes only if every worker-field range passes.
    workerPasses = workerPasses && passes;
  }
  if (!known) cache.WorkerPasses[worker] = workerPasses;
  return workerPasses;
}

void AllocateBilledItems(RunState& state, AllocationCache& cache, bool history, const std::string& invoice,
                         int field, AllocationPass& pass) {
  const int slot = history ? kFeeHistorySlot : kFeeFileSlot;
  // When the fee file is closed, the pass gets no items from it.
  if (!state.Files.BtrIsOpen(slot)) return;
  auto book = [&](std::string_view item) {
    if (!itemOfPass(state, item, field)) return;
    const bool billedAsWorked = RecordChar(item, fee::kHndr) == 'R';
    ItemAmounts amounts(item, slot);
    if (state.Setup.AmountsShown[setup::kActualHours]) {
      // Hours are summed only when actual hours are shown; items marked 'R' contribute their
      // billed hours.
      pass.HoursSum += amounts.Get(billedAsWorked ? fee::kBilHrs : fee::kActHrs, fee::kHoursSize);
    }
    // The billed sum takes every item of the pass, including those the worker and group ranges
    // then drop in countItem.
    pass.BilledSum += amounts.Get(fee::kBilAmt, fee::kAmountSize);
    countItem(state, cache, item, amounts, pass, false);
  };
  std::pair<std::size_t, std::size_t> range;
  const FeeItemTable* table = cache.ReadAhead ? &cache.ReadAhead->Items.at(history ? 1 : 0) : nullptr;
  // The read-ahead table is used only for 8-character invoices that it holds items for; otherwise
  // the items are read from the file by key.
  if (table && invoice.size() == kInvoiceLength && table->ItemsOf(InvoiceNumber::Of(invoice), range)) {
    // Each item rebuilt at its record positions, the rest blank.
    std::string& item = cache.Item;
    // The buffer is kLast blanks, and each item's bytes are copied from position kFirst on, so the
    // fields before kFirst read as blanks.
    item.assign(FeeItemTable::kLast, ' ');
    for (std::size_t i = range.first; i < range.second; ++i) {
      const FeeItemTable::Item& bytes = table->At(i);
      item.replace(FeeItemTable::kFirst - 1, bytes.size(), bytes.data(), bytes.size());
      book(item);
    }
    return;
  }
  // The invoice's items of the file, read once for all passes of the invoice.
  RecordList& items = cache.Items.at(history ? 1 : 0);
  // Items are read again only for a different invoice or after allocateInvoice marked them
  // unloaded, so later passes of an invoice reuse the first read.
  if (!items.Loaded || items.Invoice != invoice) {
    // The read goes by the fee file's invoice key path.
    KeyPathScope key(state, slot, kFeeInvoiceKey);
    std::string spare;
    readRecords(state, slot, slot, invoice, items,
                [&](std::string_view item) { return fieldOf(item, fee::kInvoice, 8, spare) == invoice; });
    items.Invoice = invoice;
    items.Loaded = true;
  }
  for (std::size_t i = 0; i < items.Count; ++i) book(items.Buffers[i]);
}

void AllocateInvoice(LoopRun& run, AllocationCache& cache, int slot) {
  std::string spare;
  const std::string_view current = currentRecord(run.State, slot);
  // The date is copied out before the invoice is read, because the second fieldOf call may
  // overwrite `spare`, which a padded date view would point into.
  const std::string date(fieldOf(current, bill::kDate, 6, spare));
  allocateInvoice(run, cache, slot, date, std::string(fieldOf(current, bill::kInvoice, 8, spare)));
}

void AllocateInvoices(LoopRun& run, AllocationCache& cache, int billingSlot) {
  InvoiceWalk walk(run, cache, billingSlot);
  try {
    if (cache.ReadAhead) {
      walk.RunReadAhead(cache.ReadAhead->Billings.at(billingSlot == kBillHistorySlot ? 1 : 0));
    } else {
      walk.Run();
    }
  } catch (const setup::AlreadyReported&) {
    throw;
  } catch (const std::exception& e) {
    // The message names the invoice, the error text, and then, after a carriage return, the file
    // ("History " or "CP ") and the key last searched.
    const std::string label = billingSlot == kBillHistorySlot ? "History " : "CP ";
    const std::string text = "An error was encountered processing invoice " + walk.Invoice() + "." + describe(e) +
                             "\r" + label + walk.SearchKey() + " ";
    platform::ui::showError(text);
    throw setup::AlreadyReported(text);
  }
}

void ReadAllocationInvoicesAhead(LoopRun& run, AllocationCache& cache, RunWindow& window, bool positioned) {
  // The previous read-ahead is always dropped, so the key walk is used unless this call reads the
  // invoices again.
  cache.ReadAhead.reset();
  if (positioned) return;
  // A range on a client or case field leaves few clients or cases to read.
  for (const setup::RangeSlot& slot : run.State.Comm.RangeSlots) {
    // Any range slot in use whose code does not start with 'F' or 'X' narrows the clients or
    // cases, and key reads are then used instead.
    if (slot.InUse() && slot.Code[0] != 'F' && slot.Code[0] != 'X') return;
  }
  cache.ReadAhead = ReadInvoicesAhead(run.State, window);
}

void AllocateUnbilledTransactions(LoopRun& run, AllocationCache& cache, const std::string& key) {
  RunState& state = run.State;
  try {
    const int kind = feeReport(state) ? 0 : 1;  // the amount kinds F and C of PeriodStart
    const std::string& start = state.Periods.PeriodStart.at(static_cast<std::size_t>(kind));
    const std::string& end = state.Periods.PeriodEnd.at(static_cast<std::size_t>(kind));
    // A closed fee file, or an empty unbilled date range for the report's amount kind, means
    // nothing is booked.
    if (!state.Files.BtrIsOpen(kFeeFileSlot) || start.empty() || end.empty()) return;
    KeyPathScope path(state, kFeeFileSlot, kClientKey);
    const TypeWindow window{kFeeFileSlot, feeReport(state) ? 'F' : 'C', start, end};
    const bool byCase = run.Loop.ByCase;
    // Characters 1-7 of the key are the client; in a case loop, characters 8-14 are the case part
    // the walk also matches.
    const std::string client = setup::CopyOf(key, 1, 7);
    const std::string suffix = byCase ? setup::CopyOf(key, 8, 7) : std::string();
    for (int passNumber = 1; passNumber <= state.Slots.Allocation.Passes; ++passNumber) {
      const int field = passField(state, passNumber);
      AllocationPass& pass = cache.Pass;
      pass.Reset();
      // The structure is fetched once per pass; its buffer holds whatever fee record the walk
      // currently stands on when the callback runs.
      const auto fees = StructureOf(state, kFeeFileSlot);
      WalkTransactions(state, window, client, suffix, byCase, [&] {
        const std::string_view item = fees->GetBuffer();
        // An item is unbilled when its invoice field is blank after trimming.
        const bool unbilled = setup::Trimmed(RecordText(item, fee::kInvoice, 8)).empty();
        if (unbilled && itemOfPass(state, item, field)) {
          ItemAmounts amounts(item, kFeeFileSlot);
          countItem(state, cache, item, amounts, pass, true);
        }
        // Every record goes on to the next; the walk itself decides where it ends.
        return WalkStep::Next;
      });
      // A breakdown is printed only for passes that counted at least one unbilled item.
      if (pass.ItemCount > 0) {
        PrintAttorneyBreakdown(run, columnsOf(state, cache), cache.WorkerTexts, pass, lineMode(state, passNumber));
      }
    }
  } catch (const setup::AlreadyReported&) {
    throw;
  } catch (const std::exception& e) {
    // The message names the client or case key, then two carriage returns and the error text; it
    // is shown once and raised as already reported.
    const std::string text = "An error was encountered processing unbilled transactions for " + key + "." + "\r\r" +
                             describe(e);
    platform::ui::showError(text);
    throw setup::AlreadyReported(text);
  }
}

}  // namespace kestrun::families
