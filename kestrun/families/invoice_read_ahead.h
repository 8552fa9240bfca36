// The invoices of a revenue allocation read ahead. The keyed walk reads, per
// client or case, its billing records on the client key, and per invoice the
// invoice's billing records and its fee items by two more key searches: most
// of a whole-office run. When nothing narrows the loop, each billing file is
// read once in stored order and the fee items of the invoices it allocates
// once along the invoice key, and the allocation takes the same records, in
// the same order, from memory. What passes the bound is read by key, as
// before.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrun/families/run_report.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::families {

// One billing record of an invoice as the allocation books it: its type,
// its PHB mark (billings), the period of its date, and (adjustments,
// payments, transfers) the record up to its last amount.
struct BillingLine {
  char Type = ' ';
  char Phb = ' ';
  int Period = 0;
  std::string_view Record;
};

// An invoice number, its 8 characters held as one number that orders as
// the text does.
struct InvoiceNumber {
  std::uint64_t Key = 0;
  // The 8 characters from `text` (blanks for those it lacks).
  static InvoiceNumber Of(std::string_view text);
  std::string Text() const;
  auto operator<=>(const InvoiceNumber&) const = default;
};

// The records of one billing file that an allocation reads.
class BillingTable {
 public:
  // The characters of a record the allocation books: up to the last amount.
  static constexpr std::size_t kRecordStart = 70;
  // A billing record dated from the first to the last billing date: the
  // walk over a client's or case's invoices stops on it.
  struct Billing {
    std::array<char, 21> Key;  // client code, case suffix, type and date (the client key)
    InvoiceNumber Invoice;
    std::string_view Date() const { return std::string_view(Key.data() + 15, 6); }
  };

  // The billings of the client (7 characters) or case (14), in key order.
  std::pair<const Billing*, const Billing*> BillingsOf(std::string_view clientOrCase) const;
  // The records of an invoice the allocation books, in invoice key order.
  void LinesOf(const InvoiceNumber& invoice, std::vector<BillingLine>& lines) const;

 private:
  friend class InvoiceReadAheadBuilder;
  struct Entry {
    InvoiceNumber Invoice;
    std::uint32_t Order = 0;  // the stored position
    char Type = ' ';
    char Phb = ' ';
    std::int16_t Period = 0;
    std::uint32_t Start = 0;  // adjustments, payments, transfers: where the record lies in Starts
  };
  std::vector<Billing> m_billings;  // by key; equal keys in stored order
  std::vector<Entry> m_entries;     // by invoice and type; equal ones in stored order
  std::string m_starts;             // the records' first kRecordStart bytes, end to end
};

// The fee items of the invoices an allocation books from one fee file.
class FeeItemTable {
 public:
  // The positions of an item the allocation reads: type to billed amount.
  static constexpr std::size_t kFirst = 19, kLast = 64;
  using Item = std::array<char, kLast - kFirst + 1>;

  // The items of the invoice, in invoice key order; false when the invoice
  // was not read ahead (its items are read by key).
  bool ItemsOf(const InvoiceNumber& invoice, std::pair<std::size_t, std::size_t>& range) const;
  const Item& At(std::size_t i) const { return m_items[i]; }

 private:
  friend class InvoiceReadAheadBuilder;
  struct Invoice {
    InvoiceNumber Number;
    std::uint32_t First = 0, Count = 0;
  };
  std::vector<Invoice> m_invoices;  // ascending
  std::deque<Item> m_items;
};

struct InvoiceReadAhead {
  std::array<BillingTable, 2> Billings;  // the current and the history billing file
  std::array<FeeItemTable, 2> Items;     // the current and the history fee file
};

// The bytes the tables keep at most, together: billing records past it leave
// the whole run to the keyed walk; fee items past it are read by key per
// invoice.
inline constexpr std::size_t kInvoiceReadAheadBytes = 40u << 20;

// ReadInvoicesAhead: the tables of a run's allocation, or nothing when the
// keyed walk must do it (the billing records pass the bound, a record is
// shorter than the allocation reads, a read fails: the keyed walk then
// meets the failure where it reports it; or the run is stopped).
std::optional<InvoiceReadAhead> ReadInvoicesAhead(setup::RunState& state, RunWindow& window,
                                                  std::size_t boundBytes = kInvoiceReadAheadBytes);

}  // namespace kestrun::families
