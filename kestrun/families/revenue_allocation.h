// Revenue allocation: for each invoice of the current client or case, the
// fees or costs billed on it, and what was paid, adjusted and transferred
// against it, are booked per period and allocation group (worker, group, or
// the invoice as a whole) into the allocation matrix, which the line writers
// (allocation_lines.h) turn into sort work records; the unbilled items of
// the client or case are booked and written the same way.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kestrun/families/allocation_lines.h"
#include "kestrun/families/allocation_matrix.h"
#include "kestrun/families/invoice_read_ahead.h"
#include "kestrun/families/loop_output.h"

namespace kestrun::families {

// Records read into buffers of their own, kept for the next read.
struct RecordList {
  std::vector<std::string> Buffers;
  std::size_t Count = 0;  // the first Count buffers hold the records read
  std::string Invoice;    // fee items: the invoice they were read for
  bool Loaded = false;
};

// What an allocation run keeps between clients and cases: the answers of
// the worker and group ranges per worker, and the buffers of the current
// invoice's billing records and of its items in the fee and the history fee
// file.
struct AllocationCache {
  std::map<std::string, bool> WorkerPasses;
  std::optional<std::vector<int>> RangeFields;  // the F fields with a range
  // The columns of the lines, taken from the report's setup at the first line.
  std::optional<AllocationColumns> Columns;
  WorkerTextMemory WorkerTexts;
  // The pass being booked, reused from pass to pass.
  AllocationPass Pass;
  // Reused by each item: its worker and group codes, and a field's padded copy.
  std::string Worker, Group, Spare;
  RecordList Billings;
  std::array<RecordList, 2> Items;
  // The run's invoices read ahead (nothing: every read goes by key), the
  // records of the invoice being booked, and an item rebuilt from its table.
  std::optional<InvoiceReadAhead> ReadAhead;
  std::vector<BillingLine> Lines;
  std::string Item;
};

// ReadAllocationInvoicesAhead: at the start of a client or case loop that
// starts at the first record (`positioned` false), when no range on a client
// or case field narrows it either, the invoices are read ahead
// (invoice_read_ahead.h); the loop then takes them from memory.
void ReadAllocationInvoicesAhead(LoopRun& run, AllocationCache& cache, RunWindow& window, bool positioned);

// AllocateInvoices: the invoices of the current client (client loop) or
// case (case loop) in the history billing file (slot 13) or the current one
// (slot 11), billed from the first to the last billing date. A failure shows
// its message and raises setup::AlreadyReported: the run ends.
void AllocateInvoices(LoopRun& run, AllocationCache& cache, int billingSlot);

// AllocateInvoice: the invoice of the billing record the file stands on,
// when its date lies in a column's billing-date range. Its records are read
// through a second handle on the billing file (or taken from the invoices
// read ahead): the file's key path, position and record stay as they are.
void AllocateInvoice(LoopRun& run, AllocationCache& cache, int billingSlot);

// AllocateBilledItems: books the invoice's items of the fee file (or with
// `history` the history fee file) that the pass amount field allocates into
// rows 0-7; counts them and sums their billed amounts and hours.
void AllocateBilledItems(setup::RunState& state, AllocationCache& cache, bool history, const std::string& invoice,
                         int passField, AllocationPass& pass);

// AllocateUnbilledTransactions: the unbilled items of the client code (7) or
// case key (14) within the unbilled date range, booked into rows 8-15 and
// written per group. Failures as for AllocateInvoices.
void AllocateUnbilledTransactions(LoopRun& run, AllocationCache& cache, const std::string& key);

// WorkerRangesPass: the report's ranges on the worker fields (F20-F26) and
// the group code (F04) let the item of `worker` and `group` through.
bool WorkerRangesPass(setup::RunState& state, AllocationCache& cache, const std::string& worker,
                      const std::string& group);

// The allocation group key of an item by the report's grouping: worker code
// in characters 1-4 and group code in 5-6 ("W", "N"), or the group code in
// 1-2 and the worker code in 3-6 ("G"); empty when the report groups by
// neither.
std::string AllocationGroupKey(const setup::RunState& state, const std::string& worker, const std::string& group);

}  // namespace kestrun::families
