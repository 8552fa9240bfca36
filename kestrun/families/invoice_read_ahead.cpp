// The invoices of a revenue allocation read ahead.
#include "kestrun/families/invoice_read_ahead.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <climits>
#include <cstdint>
#include <exception>
#include <numeric>
#include <unordered_map>
#include <stdexcept>

#include "common/qc_file_structure.h"
#include "kestrun/families/extended_batches.h"
#include "kestrun/families/record_loop.h"
#include "kestrun/families/transaction_walk.h"
#include "kestrun/setup/setup_stages.h"
#include "kestrun/setup/source_files.h"
#include "platform/recordengine/extended_step.h"

namespace kestrun::families {

namespace {

using setup::RunState;

constexpr int kFeeInvoiceKey = 4;

// Record positions (from 1) of the billing files' client key: client code,
// case suffix, type and date.
constexpr std::size_t kClientKeyStart = 5;

InvoiceNumber invoiceAt(std::string_view record, std::size_t position) {
  return InvoiceNumber::Of(record.size() >= position ? record.substr(position - 1) : std::string_view());
}

int periodOf(const setup::PeriodDayList& list, std::string_view fileDate) {
  return static_cast<int>(
      std::lower_bound(list.begin(), list.end(), fileDate,
                       [](const std::string& day, std::string_view date) { return std::string_view(day) < date; }) -
      list.begin());
}


// The run stopped: the read-ahead gives up.
struct Stopped {};

}  // namespace

InvoiceNumber InvoiceNumber::Of(std::string_view text) {
  if (text.size() >= 8) {
    // The usual case, a whole number: its bytes read at once, the first the highest.
    std::uint64_t raw = 0;
    std::memcpy(&raw, text.data(), sizeof raw);
    if constexpr (std::endian::native == std::endian::little) raw = __builtin_bswap64(raw);
    return {raw};
  }
  unsigned char bytes[8];
  std::memset(bytes, ' ', sizeof bytes);
  if (!text.empty()) std::memcpy(bytes, text.data(), std::min(text.size(), sizeof bytes));
  std::uint64_t key = 0;
  for (const unsigned char byte : bytes) key = key << 8 | byte;
  return {key};
}

std::string InvoiceNumber::Text() const {
  std::string text(8, ' ');
  for (std::size_t i = 0; i < 8; ++i) text[i] = static_cast<char>(Key >> (8 * (7 - i)) & 0xFF);
  return text;
}

std::pair<const BillingTable::Billing*, const BillingTable::Billing*> BillingTable::BillingsOf(
    std::string_view clientOrCase) const {
  const std::size_t n = std::min(clientOrCase.size(), sizeof(Billing::Key));
  auto below = [n](const Billing& b, std::string_view key) { return std::memcmp(b.Key.data(), key.data(), n) < 0; };
  auto above = [n](std::string_view key, const Billing& b) { return std::memcmp(key.data(), b.Key.data(), n) < 0; };
  const Billing* first = std::lower_bound(m_billings.data(), m_billings.data() + m_billings.size(), clientOrCase, below);
  const Billing* last = std::upper_bound(first, m_billings.data() + m_billings.size(), clientOrCase, above);
  return {first, last};
}

void BillingTable::LinesOf(const InvoiceNumber& invoice, std::vector<BillingLine>& lines) const {
  lines.clear();
  auto at = std::lower_bound(m_entries.begin(), m_entries.end(), invoice,
                             [](const Entry& e, const InvoiceNumber& number) { return e.Invoice < number; });
  for (; at != m_entries.end() && at->Invoice == invoice; ++at) {
    BillingLine line;
    line.Type = at->Type;
    line.Phb = at->Phb;
    line.Period = at->Period;
    if (at->Type != 'B') line.Record = std::string_view(m_starts).substr(at->Start, kRecordStart);
    lines.push_back(line);
  }
}

bool FeeItemTable::ItemsOf(const InvoiceNumber& invoice, std::pair<std::size_t, std::size_t>& range) const {
  auto at = std::lower_bound(m_invoices.begin(), m_invoices.end(), invoice,
                             [](const Invoice& i, const InvoiceNumber& number) { return i.Number < number; });
  if (at == m_invoices.end() || at->Number != invoice) return false;
  range = {at->First, at->First + at->Count};
  return true;
}

class InvoiceReadAheadBuilder {
 public:
  InvoiceReadAheadBuilder(RunState& state, RunWindow& window, std::size_t boundBytes)
      : m_state(state), m_window(window), m_bound(boundBytes) {}

  std::optional<InvoiceReadAhead> Build() {
    InvoiceReadAhead tables;
    try {
      if (!readBillings(setup::sources::kBillFileSlot, tables.Billings[0]) ||
          !readBillings(setup::sources::kBillHistorySlot, tables.Billings[1])) {
        return std::nullopt;
      }
      std::array<std::vector<InvoiceNumber>, 2> wanted;
      for (int history = 0; history < 2; ++history) wantedItems(tables.Billings.at(history), history == 1, wanted);
      readItems(setup::sources::kFeeFileSlot, wanted[0], tables.Items[0]);
      m_used += bytesOf(tables.Items[0]);
      readItems(setup::sources::kFeeHistorySlot, wanted[1], tables.Items[1]);
    } catch (const Stopped&) {
      return std::nullopt;
    } catch (const setup::AlreadyReported&) {
      throw;
    } catch (const std::exception&) {
      // The keyed walk meets the failure again and reports it with its invoice.
      return std::nullopt;
    }
    return tables;
  }

 private:
  void pump() {
    if (++m_read % kRecordsBetweenPumps != 0) return;
    PumpWindow(m_window);
    if (WindowTerminating(m_window)) throw Stopped{};
  }

  // The memory a table holds, room kept for growth included.
  static std::size_t bytesOf(const FeeItemTable& table) {
    return table.m_invoices.capacity() * sizeof(FeeItemTable::Invoice) +
           table.m_items.size() * sizeof(FeeItemTable::Item);
  }

  static std::size_t bytesOf(const BillingTable& table) {
    return table.m_billings.capacity() * sizeof(BillingTable::Billing) +
           table.m_entries.capacity() * sizeof(BillingTable::Entry) + table.m_starts.capacity();
  }

  // Adjustments, payments and transfers count only in the periods their
  // flags name; the others are never booked and are not kept.
  bool counted(char type, int period) const {
    const int flag = type == 'A'   ? setup::kAllocFlagAdjustments
                     : type == 'P' ? setup::kAllocFlagPayments
                                   : setup::kAllocFlagRetainers;
    // A period past the table fails when the invoice is booked, as by key.
    if (period < 0 || static_cast<std::size_t>(period) >= m_state.Slots.PeriodKinds.size()) return true;
    return m_state.Slots.Kind(period, flag);
  }

  // A pass books items of this type: fees ("F") for the fee field, costs
  // ("C") for the others.
  bool booked(char type) const {
    const setup::AllocationAmount& amount = m_state.Slots.Allocation;
    for (int pass = 1; pass <= amount.Passes; ++pass) {
      const int field = pass == 1 ? amount.AmountField : setup::kBillFieldIndCst;
      if (type == (field == setup::kBillFieldFee ? 'F' : 'C')) return true;
    }
    return false;
  }

  // Takes one billing record (read `order`-th in stored order) into the
  // table. False when the file must be walked by key: the record is shorter
  // than the allocation reads, or the tables pass the bound.
  bool takeBilling(std::string_view record, std::uint32_t order, BillingTable& table) {
    const std::string& first = m_state.Periods.FirstBillingDate;
    const std::string& last = m_state.Periods.LastBillingDate;
    if (record.size() < bill::kInvoice + 7) return false;
    const char type = record[bill::kType - 1];
    const std::string_view date = record.substr(bill::kDate - 1, 6);
    BillingTable::Entry entry;
    entry.Invoice = invoiceAt(record, bill::kInvoice);
    entry.Order = order;
    entry.Type = type;
    if (type == 'B') {
      entry.Phb = record[bill::kPhb - 1];
      table.m_entries.push_back(entry);
      if (first <= date && date <= last) {
        BillingTable::Billing billing;
        std::memcpy(billing.Key.data(), record.data() + kClientKeyStart - 1, billing.Key.size());
        billing.Invoice = entry.Invoice;
        table.m_billings.push_back(billing);
      }
    } else if (type == 'A' || type == 'P' || type == 'R') {
      const int period = periodOf(m_state.Periods.PeriodList, date);
      if (counted(type, period)) {
        entry.Period = static_cast<std::int16_t>(period);
        entry.Start = static_cast<std::uint32_t>(table.m_starts.size());
        table.m_starts.append(record.substr(0, BillingTable::kRecordStart));
        table.m_entries.push_back(entry);
      }
    }
    return m_used + bytesOf(table) <= m_bound;
  }

  // One pass over the billing file in stored order, the records after the
  // first asked of the engine in batches (one call per batch instead of one
  // per record). False when it must be walked by key.
  bool readBillings(int slot, BillingTable& table) {
    auto& files = m_state.Files;
    const std::string& first = m_state.Periods.FirstBillingDate;
    const std::string& last = m_state.Periods.LastBillingDate;
    if (!files.BtrIsOpen(slot) || first.empty() || last.empty()) return true;
    const auto structure = StructureOf(m_state, slot);
    // Each record lands in the buffer as a single step would leave it: over
    // the start of the buffer, what lies past the record as it was.
    std::string buffer(structure->GetBuffer().size(), '\0');
    bool eof = false;
    std::uint32_t order = 0;
    files.BtrStepFirst(slot, buffer, eof);
    if (!eof && !takeBilling(buffer, order++, table)) return false;
    const platform::recordengine::ExtendedFilter every = BatchFilter();
    std::string batch;
    while (!eof) {
      const platform::recordengine::ExtendedBatch records = NextBatch(files, slot, every, buffer.size(), batch, eof);
      for (const std::string_view record : records.Records()) {
        if (record.size() > buffer.size()) return false;
        std::memcpy(buffer.data(), record.data(), record.size());
        if (!takeBilling(buffer, order++, table)) return false;
      }
      PumpWindow(m_window);
      if (WindowTerminating(m_window)) throw Stopped{};
    }
    keepAllocatedInvoices(table);
    // The client key's order, equal keys as stored; the invoice key's
    // (invoice number and type), equal ones as stored.
    std::stable_sort(table.m_billings.begin(), table.m_billings.end(),
                     [](const BillingTable::Billing& a, const BillingTable::Billing& b) {
                       return std::memcmp(a.Key.data(), b.Key.data(), a.Key.size()) < 0;
                     });
    std::sort(table.m_entries.begin(), table.m_entries.end(),
              [](const BillingTable::Entry& a, const BillingTable::Entry& b) {
                if (a.Invoice != b.Invoice) return a.Invoice < b.Invoice;
                if (a.Type != b.Type) return static_cast<unsigned char>(a.Type) < static_cast<unsigned char>(b.Type);
                return a.Order < b.Order;
              });
    m_used += bytesOf(table);
    return true;
  }

  // Only the invoices the walk allocates (billed in a reported billing
  // period) keep their records.
  void keepAllocatedInvoices(BillingTable& table) const {
    std::vector<InvoiceNumber> allocated;
    for (const BillingTable::Billing& billing : table.m_billings) {
      const int b = periodOf(m_state.Periods.BillingPeriodList, billing.Date());
      if (b <= setup::kMaxPeriods && m_state.Slots.Kind(b, setup::kAllocFlagBillingDates)) {
        allocated.push_back(billing.Invoice);
      }
    }
    std::sort(allocated.begin(), allocated.end());
    allocated.erase(std::unique(allocated.begin(), allocated.end()), allocated.end());
    auto unwanted = [&](const BillingTable::Entry& e) {
      return !std::binary_search(allocated.begin(), allocated.end(), e.Invoice);
    };
    table.m_entries.erase(std::remove_if(table.m_entries.begin(), table.m_entries.end(), unwanted),
                          table.m_entries.end());
    table.m_entries.shrink_to_fit();
    table.m_billings.shrink_to_fit();
    std::string starts;
    for (BillingTable::Entry& entry : table.m_entries) {
      if (entry.Type == 'B') continue;
      const std::size_t at = starts.size();
      starts.append(table.m_starts, entry.Start, BillingTable::kRecordStart);
      entry.Start = static_cast<std::uint32_t>(at);
    }
    table.m_starts.swap(starts);
    table.m_starts.shrink_to_fit();
  }

  // The invoices whose items an allocation reads from the current
  // (wanted[0]) or the history fee file (wanted[1]): each billing record
  // of an allocated invoice reads them from the history file when the
  // billing file is the history's or the record's PHB is "H" or "B".
  static void wantedItems(const BillingTable& table, bool historyFile, std::array<std::vector<InvoiceNumber>, 2>& wanted) {
    for (const BillingTable::Entry& entry : table.m_entries) {
      if (entry.Type != 'B') continue;
      const bool history = historyFile || entry.Phb == 'H' || entry.Phb == 'B';
      std::vector<InvoiceNumber>& list = wanted[history ? 1 : 0];
      if (list.empty() || list.back() != entry.Invoice) list.push_back(entry.Invoice);
    }
    for (auto& list : wanted) {
      std::sort(list.begin(), list.end());
      list.erase(std::unique(list.begin(), list.end()), list.end());
    }
  }

  // The items of the wanted invoices: from one pass in stored order, or
  // when that gives up, along the invoice key.
  void readItems(int slot, const std::vector<InvoiceNumber>& wanted, FeeItemTable& table) {
    if (wanted.empty() || !m_state.Files.BtrIsOpen(slot)) return;
    if (readItemsInStoredOrder(slot, wanted, table)) return;
    table = FeeItemTable();
    readItemsByKey(slot, wanted, table);
  }

  // The items of the wanted invoices from one pass over the file in stored
  // order, the engine handing back in batches only the records in the
  // wanted invoices' span of the booked type and not marked "D" (the items
  // of the invoices a year bills are a third of the file, and a step costs
  // a third of a read along the key). The items are then put in the invoice
  // key's order: invoice, type and date, equal ones as stored. False (the
  // table half made) when the file's records are shorter than the
  // allocation reads or the items pass the bound.
  bool readItemsInStoredOrder(int slot, const std::vector<InvoiceNumber>& wanted, FeeItemTable& table) {
    auto& files = m_state.Files;
    const auto structure = StructureOf(m_state, slot);
    const std::size_t recordSize = structure->GetBuffer().size();
    if (recordSize < fee::kInvoice + 7) return false;
    // The place in `wanted` of each item's invoice, in stored order (in
    // blocks: no copy as it grows).
    std::deque<std::uint32_t> invoices;
    // The place of each wanted invoice, by its number: one look-up per record.
    std::unordered_map<std::uint64_t, std::uint32_t> places;
    places.reserve(wanted.size());
    for (std::size_t w = 0; w < wanted.size(); ++w) places.emplace(wanted[w].Key, static_cast<std::uint32_t>(w));
    // Keeps the record when a pass books it and its invoice is wanted;
    // false at the bound.
    auto keep = [&](std::string_view record) {
      if (!booked(record[fee::kType - 1]) || record[fee::kHndr - 1] == 'D') return true;
      const InvoiceNumber invoice = invoiceAt(record, fee::kInvoice);
      const auto at = places.find(invoice.Key);
      if (at == places.end()) return true;
      if (m_used + bytesOf(table) + invoices.size() * sizeof(std::uint32_t) + sizeof(FeeItemTable::Item) > m_bound) {
        return false;
      }
      FeeItemTable::Item item;
      std::memcpy(item.data(), record.data() + FeeItemTable::kFirst - 1, item.size());
      table.m_items.push_back(item);
      invoices.push_back(at->second);
      return true;
    };
    std::string buffer(recordSize, '\0');
    bool eof = false;
    files.BtrStepFirst(slot, buffer, eof);
    if (!eof && !keep(buffer)) return false;
    platform::recordengine::ExtendedFilter filter = BatchFilter();
    using Compare = platform::recordengine::ExtendedCompare;
    const auto invoicePosition = static_cast<std::uint16_t>(fee::kInvoice);
    filter.Terms.push_back({invoicePosition, Compare::GreaterOrEqual, wanted.front().Text()});
    filter.Terms.push_back({invoicePosition, Compare::LessOrEqual, wanted.back().Text()});
    if (booked('F') != booked('C')) {
      filter.Terms.push_back({static_cast<std::uint16_t>(fee::kType), Compare::Equal, booked('F') ? "F" : "C"});
    }
    filter.Terms.push_back({static_cast<std::uint16_t>(fee::kHndr), Compare::NotEqual, "D"});
    std::string batch;
    while (!eof) {
      const platform::recordengine::ExtendedBatch records = NextBatch(files, slot, filter, recordSize, batch, eof);
      for (const std::string_view record : records.Records()) {
        // As a single step leaves it: over the start of the buffer.
        if (record.size() > recordSize) return false;
        std::memcpy(buffer.data(), record.data(), record.size());
        if (!keep(buffer)) return false;
      }
      PumpWindow(m_window);
      if (WindowTerminating(m_window)) throw Stopped{};
    }
    putInKeyOrder(wanted, invoices, table);
    return true;
  }

  // Puts the items read in stored order (the places of their invoices in
  // `wanted` in `invoices`) in the invoice key's order: grouped by invoice
  // as stored, then each invoice's by type and date, equal ones as stored;
  // and lists each wanted invoice with its items (none for an invoice
  // without any). `invoices` is used up.
  static void putInKeyOrder(const std::vector<InvoiceNumber>& wanted, std::deque<std::uint32_t>& invoices,
                            FeeItemTable& table) {
    const auto n = static_cast<std::uint32_t>(invoices.size());
    std::vector<std::uint32_t> next(wanted.size(), 0);  // per invoice: its count, then its next place
    for (const std::uint32_t w : invoices) ++next[w];
    std::uint32_t first = 0;
    for (std::size_t w = 0; w < wanted.size(); ++w) {
      table.m_invoices.push_back({wanted[w], first, next[w]});
      const std::uint32_t count = next[w];
      next[w] = first;
      first += count;
    }
    // Each item's place, then the items moved there along the cycles.
    std::deque<std::uint32_t>& place = invoices;
    for (std::uint32_t i = 0; i < n; ++i) place[i] = next[place[i]]++;
    for (std::uint32_t i = 0; i < n; ++i) {
      while (place[i] != i) {
        const std::uint32_t to = place[i];
        std::swap(table.m_items[i], table.m_items[to]);
        std::swap(place[i], place[to]);
      }
    }
    // Type and date: the item's first characters.
    constexpr std::size_t kTypeAndDate = 7;
    for (const FeeItemTable::Invoice& invoice : table.m_invoices) {
      const auto begin = table.m_items.begin() + invoice.First;
      std::stable_sort(begin, begin + invoice.Count, [](const FeeItemTable::Item& a, const FeeItemTable::Item& b) {
        return std::memcmp(a.data(), b.data(), kTypeAndDate) < 0;
      });
    }
  }

  // The items of the wanted invoices along the invoice key: a search for
  // each run of wanted invoices, the next record while they follow one
  // another. Stops at the bound: the invoices not read are read by key.
  void readItemsByKey(int slot, const std::vector<InvoiceNumber>& wanted, FeeItemTable& table) {
    auto& files = m_state.Files;
    KeyPathScope path(m_state, slot, kFeeInvoiceKey);
    const auto structure = StructureOf(m_state, slot);
    std::string buffer(structure->GetBuffer().size(), '\0');
    bool eof = false;
    auto seek = [&](const InvoiceNumber& number) {
      return files.BtrGetByKey(slot, number.Text(), buffer, eof,
                               vexo::common::find_mode::kGreaterOrEqual) &&
             !eof;
    };
    auto next = [&] {
      files.BtrGetNext(slot, buffer, eof, false);
      return !eof;
    };
    std::size_t w = 0;
    bool open = false;  // the last invoice of the table is wanted[w], its items being read
    auto add = [&](const InvoiceNumber& number) {
      table.m_invoices.push_back({number, static_cast<std::uint32_t>(table.m_items.size()), 0});
    };
    // The invoice being read is left to the keyed reads.
    auto dropOpen = [&] {
      if (!open) return;
      while (table.m_items.size() > table.m_invoices.back().First) table.m_items.pop_back();
      table.m_invoices.pop_back();
    };
    InvoiceNumber target = wanted[0], previous = wanted[0];
    bool sought = true;
    bool more = seek(target);
    while (more) {
      pump();
      // A record shorter than the allocation reads: its invoice and the
      // rest are read by key.
      if (buffer.size() < fee::kInvoice + 7) return dropOpen();
      const InvoiceNumber invoice = invoiceAt(buffer, fee::kInvoice);
      // A record before the one sought or before the last one read: the key
      // does not order as the table does; the rest is read by key.
      if (invoice < (sought ? target : previous)) return dropOpen();
      previous = invoice;
      sought = false;
      while (w < wanted.size() && wanted[w] < invoice) {
        if (!open) add(wanted[w]);
        open = false;
        ++w;
      }
      if (w == wanted.size()) return;
      if (invoice != wanted[w]) {
        // An item of an invoice not wanted: on to the next wanted one.
        target = wanted[w];
        sought = true;
        more = seek(target);
        continue;
      }
      if (!open) add(invoice);
      open = true;
      // Items no pass books (of the other kind, or marked "D") are not kept.
      if (!booked(buffer[fee::kType - 1]) || buffer[fee::kHndr - 1] == 'D') {
        more = next();
        continue;
      }
      if (m_used + bytesOf(table) + sizeof(FeeItemTable::Item) > m_bound) return dropOpen();
      FeeItemTable::Item item;
      std::memcpy(item.data(), buffer.data() + FeeItemTable::kFirst - 1, item.size());
      table.m_items.push_back(item);
      ++table.m_invoices.back().Count;
      more = next();
    }
    // The file's end: the wanted invoices left have no (more) items.
    for (; w < wanted.size(); ++w, open = false) {
      if (!open) add(wanted[w]);
    }
  }

  RunState& m_state;
  RunWindow& m_window;
  std::size_t m_bound;

  std::size_t m_read = 0;
  std::size_t m_used = 0;  // the bytes of the tables made so far
};

std::optional<InvoiceReadAhead> ReadInvoicesAhead(RunState& state, RunWindow& window, std::size_t boundBytes) {
  return InvoiceReadAheadBuilder(state, window, boundBytes).Build();
}

}  // namespace kestrun::families
