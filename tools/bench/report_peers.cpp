// The report peers: SQLite reads, plain decoding, std::sort and stdio.
#include "tools/bench/report_peers.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kestrun/families/allocation_lines.h"
#include "tools/bench/processor_run.h"

namespace bench {
namespace {

// A record file opened read-only, with the record engine's page cache size,
// so that only the work itself is compared.
class Db {
 public:
  explicit Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(m_db);
      throw std::runtime_error("cannot open " + path);
    }
    sqlite3_exec(m_db, "PRAGMA cache_size=-8192", nullptr, nullptr, nullptr);
  }
  ~Db() { sqlite3_close(m_db); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(m_db));
    return s;
  }
  // Calls `f(bytes, size)` for every record.
  template <class F>
  void eachRecord(F f) {
    sqlite3_stmt* s = prepare("SELECT data FROM records");
    while (sqlite3_step(s) == SQLITE_ROW) {
      f(static_cast<const unsigned char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0));
    }
    sqlite3_finalize(s);
  }

 private:
  sqlite3* m_db = nullptr;
};

std::string text(const unsigned char* record, int position, int length) {
  return std::string(reinterpret_cast<const char*>(record) + position - 1, static_cast<std::size_t>(length));
}

std::int64_t packed(const unsigned char* record, int position, int size) {
  return PackedValue(record + position - 1, size);
}

bool inRange(const unsigned char* record, int position, const std::string& from, const std::string& to) {
  const char* date = reinterpret_cast<const char*>(record) + position - 1;
  return std::memcmp(date, from.data(), 6) >= 0 && std::memcmp(date, to.data(), 6) <= 0;
}

// A file date (YYMMDD, YY = year - 1980) as the reports show it: MM/DD/YY.
std::string displayDate(const std::string& fileDate) {
  const int year = 1980 + std::atoi(fileDate.substr(0, 2).c_str());
  char out[16];
  std::snprintf(out, sizeof out, "%.2s/%.2s/%02d", fileDate.c_str() + 2, fileDate.c_str() + 4, year % 100);
  return out;
}

// Cents as "-1,234.56", right-aligned in `width`.
std::string money(std::int64_t cents, int width) {
  const bool negative = cents < 0;
  std::uint64_t v = negative ? static_cast<std::uint64_t>(-cents) : static_cast<std::uint64_t>(cents);
  char digits[40];
  int n = 0;
  digits[n++] = static_cast<char>('0' + v % 10);
  v /= 10;
  digits[n++] = static_cast<char>('0' + v % 10);
  v /= 10;
  digits[n++] = '.';
  int group = 0;
  do {
    if (group == 3) {
      digits[n++] = ',';
      group = 0;
    }
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
    ++group;
  } while (v != 0);
  if (negative) digits[n++] = '-';
  std::string out(static_cast<std::size_t>(std::max(width - n, 0)), ' ');
  for (int i = n - 1; i >= 0; --i) out += digits[i];
  return out;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// `text` spread by words over `lines` lines of `width`.
std::vector<std::string> wrapped(const std::string& text, std::size_t width, int lines) {
  std::vector<std::string> out(static_cast<std::size_t>(lines));
  std::size_t at = 0;
  for (std::string& line : out) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size()) break;
    std::size_t end = std::min(text.size(), at + width);
    if (end < text.size() && text[end] != ' ') {
      const std::size_t space = text.rfind(' ', end);
      if (space != std::string::npos && space > at) end = space;
    }
    line = text.substr(at, end - at);
    at = end;
  }
  return out;
}

// The report's pages: a header on each page, 66 lines a page, CR LF ends.
class PageText {
 public:
  PageText(const std::string& path, std::string title, std::vector<std::string> headings)
      : m_title(std::move(title)), m_headings(std::move(headings)) {
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr) throw std::runtime_error("cannot write " + path);
  }
  ~PageText() {
    if (m_file) std::fclose(m_file);
  }
  void line(const std::string& text) {
    if (m_lineOnPage == 0 || m_lineOnPage >= kBodyEnd) newPage();
    put(text);
  }

 private:
  static constexpr int kPageLines = 66;
  static constexpr int kBodyEnd = 60;

  void put(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), m_file);
    std::fwrite("\r\n", 1, 2, m_file);
    ++m_lineOnPage;
  }
  void newPage() {
    if (m_page > 0) {
      while (m_lineOnPage < kPageLines) put("");
    }
    m_lineOnPage = 0;
    ++m_page;
    put(m_title + "  Pg " + std::to_string(m_page));
    put("");
    for (const std::string& heading : m_headings) put(heading);
    put("");
  }

  std::FILE* m_file = nullptr;
  std::string m_title;
  std::vector<std::string> m_headings;
  int m_page = 0;
  int m_lineOnPage = 0;
};

std::unordered_set<std::string> clientCodes(const std::string& office) {
  std::unordered_set<std::string> codes;
  Db(office + "/YClient.qf").eachRecord([&](const unsigned char* r, int) { codes.insert(text(r, 5, 7)); });
  return codes;
}

// ---- fees -----------------------------------------------------------------------------------

struct FeeRow {
  std::string Employee, Date, Client, Case, Sequence;
  std::int64_t Hours = 0, Actual = 0, Billable = 0;
};

// The description lines of a sequence, joined.
class Descriptions {
 public:
  explicit Descriptions(const std::string& office) : m_db(office + "/TrDesc.qf") {
    m_lines = m_db.prepare("SELECT substr(data,14,78) FROM records WHERE k1 >= ?1 AND k1 <= ?2 ORDER BY k1");
  }
  ~Descriptions() { sqlite3_finalize(m_lines); }
  std::string of(const std::string& sequence) {
    const std::string low = sequence + '\0', high = sequence + '\xff';
    sqlite3_bind_blob(m_lines, 1, low.data(), static_cast<int>(low.size()), SQLITE_STATIC);
    sqlite3_bind_blob(m_lines, 2, high.data(), static_cast<int>(high.size()), SQLITE_STATIC);
    std::string out;
    while (sqlite3_step(m_lines) == SQLITE_ROW) {
      out.append(static_cast<const char*>(sqlite3_column_blob(m_lines, 0)),
                 static_cast<std::size_t>(sqlite3_column_bytes(m_lines, 0)));
    }
    sqlite3_reset(m_lines);
    return out;
  }

 private:
  Db m_db;
  sqlite3_stmt* m_lines = nullptr;
};

std::vector<FeeRow> selectedFees(const std::string& office, const FeeListing& listing) {
  const auto clients = clientCodes(office);
  std::vector<FeeRow> rows;
  for (const char* file : {"/Fee.qf", "/HFee.qf"}) {
    Db(office + file).eachRecord([&](const unsigned char* r, int size) {
      if (size < 80 || r[18] != 'F' || !inRange(r, 20, listing.From, listing.To)) return;
      const char handling = static_cast<char>(r[36]);
      const std::int64_t billable = packed(r, 59, 6);
      if (handling == 'D' && billable == 0) return;
      FeeRow row;
      row.Client = text(r, 5, 7);
      if (!clients.count(row.Client)) return;
      row.Employee = text(r, 27, 4);
      row.Date = text(r, 20, 6);
      row.Case = text(r, 12, 7);
      row.Sequence = text(r, 73, 8);
      row.Hours = packed(r, handling == 'R' ? 55 : 41, 4);
      row.Actual = packed(r, handling == 'R' ? 59 : 45, 6);
      row.Billable = billable;
      rows.push_back(std::move(row));
    });
  }
  return rows;
}

// Subtotal lines of a group: a rule, the sums, a rule.
struct Sums {
  std::int64_t Hours = 0, Actual = 0, Billable = 0;
  void add(const FeeRow& row) {
    Hours += row.Hours;
    Actual += row.Actual;
    Billable += row.Billable;
  }
};

}  // namespace

PeerResult RunFeeListingPeer(const std::string& office, const FeeListing& listing, const std::string& outPath) {
  std::vector<FeeRow> rows = selectedFees(office, listing);
  if (listing.Journal) {
    std::stable_sort(rows.begin(), rows.end(), [](const FeeRow& a, const FeeRow& b) {
      return a.Employee != b.Employee ? a.Employee < b.Employee : a.Date < b.Date;
    });
  } else {
    std::stable_sort(rows.begin(), rows.end(), [](const FeeRow& a, const FeeRow& b) { return a.Client < b.Client; });
  }
  const std::string rule(13, '-'), wide(15, '-');
  PeerResult result;
  Sums total, outer, inner;
  if (listing.Journal) {
    Descriptions descriptions(office);
    PageText out(outPath, "Fee Journal", {"Trans                    Act         Actual           Actual",
                                          "Date     Cl Code Ca sfx  Emp          Hours          Dollars  Trans Desc"});
    const std::string indent(36, ' ');
    auto sums = [&](const Sums& s) {
      out.line(indent + rule + "  " + wide);
      out.line(indent + money(s.Hours, 13) + "  " + money(s.Actual, 15));
      out.line(indent + rule + "  " + wide);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const FeeRow& row = rows[i];
      const auto lines = wrapped(trimmed(descriptions.of(row.Sequence)), 40, 2);
      out.line(displayDate(row.Date) + " " + row.Client + " " + row.Case + " " + row.Employee + money(row.Hours, 15) +
               money(row.Actual, 17) + "  " + padded(lines[0], 40));
      if (!lines[1].empty()) out.line(std::string(62, ' ') + padded(lines[1], 40));
      out.line("");
      inner.add(row);
      outer.add(row);
      total.add(row);
      ++result.Records;
      const bool last = i + 1 == rows.size();
      const bool employeeEnds = last || rows[i + 1].Employee != row.Employee;
      if (employeeEnds || rows[i + 1].Date.compare(0, 4, row.Date, 0, 4) != 0) {
        sums(inner);
        inner = {};
      }
      if (employeeEnds) {
        sums(outer);
        outer = {};
      }
    }
    out.line(indent + money(total.Hours, 13) + "  " + money(total.Actual, 15));
    out.line("");
    out.line(std::to_string(result.Records) + " records printed.");
  } else {
    PageText out(outPath, "Fee Transactions",
                 {"Cl Code Date              Hours          Actual        Billable"});
    const std::string indent(17, ' ');
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const FeeRow& row = rows[i];
      out.line(row.Client + " " + displayDate(row.Date) + money(row.Hours, 14) + money(row.Actual, 16) +
               money(row.Billable, 16));
      outer.add(row);
      total.add(row);
      ++result.Records;
      if (i + 1 == rows.size() || rows[i + 1].Client != row.Client) {
        out.line(indent + rule + "  " + wide + " " + wide);
        out.line(indent + money(outer.Hours, 13) + money(outer.Actual, 16) + money(outer.Billable, 16));
        out.line("");
        outer = {};
      }
    }
    out.line(indent + money(total.Hours, 13) + money(total.Actual, 16) + money(total.Billable, 16));
    out.line("");
    out.line(std::to_string(result.Records) + " records printed.");
  }
  result.Totals = {total.Hours, total.Actual, total.Billable};
  return result;
}

// ---- cases ----------------------------------------------------------------------------------

PeerResult RunCaseBudgetsPeer(const std::string& office, const std::string& outPath) {
  struct CaseRow {
    std::string Attorney, Client, Case;
    std::int64_t Fees = 0, Costs = 0;
  };
  std::vector<CaseRow> rows;
  Db(office + "/YCase.qf").eachRecord([&](const unsigned char* r, int size) {
    if (size < 158) return;
    rows.push_back({text(r, 92, 4), text(r, 5, 7), text(r, 12, 7), packed(r, 147, 6), packed(r, 153, 6)});
  });
  std::stable_sort(rows.begin(), rows.end(), [](const CaseRow& a, const CaseRow& b) {
    if (a.Attorney != b.Attorney) return a.Attorney < b.Attorney;
    return a.Client != b.Client ? a.Client < b.Client : a.Case < b.Case;
  });
  PageText out(outPath, "Bench Budgets", {"Resp Cl Code Ca sfx      Fee Budget     Cost Budget"});
  PeerResult result;
  std::int64_t fees = 0, costs = 0, groupFees = 0, groupCosts = 0;
  const std::string indent(21, ' '), rule(15, '-');
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CaseRow& row = rows[i];
    out.line(row.Attorney + " " + row.Client + " " + row.Case + money(row.Fees, 16) + money(row.Costs, 16));
    groupFees += row.Fees;
    groupCosts += row.Costs;
    fees += row.Fees;
    costs += row.Costs;
    ++result.Records;
    if (i + 1 == rows.size() || rows[i + 1].Attorney != row.Attorney) {
      out.line(indent + rule + " " + rule);
      out.line(indent + money(groupFees, 15) + money(groupCosts, 16));
      out.line("");
      groupFees = groupCosts = 0;
    }
  }
  out.line(indent + money(fees, 15) + money(costs, 16));
  out.line("");
  out.line(std::to_string(result.Records) + " records printed.");
  result.Totals = {fees, costs};
  return result;
}

// ---- billings -------------------------------------------------------------------------------

namespace {

// The six amount components of a billing record, from position 35 on.
std::int64_t component(const unsigned char* r, int n) { return packed(r, 35 + 6 * n, 6); }

}  // namespace

PeerResult RunBillingListPeer(const std::string& office, const std::string& from, const std::string& to,
                              const std::string& outPath) {
  struct BillRow {
    std::string Invoice, Date, Client;
    std::int64_t Fee = 0, Cost = 0, Total = 0;
  };
  std::vector<BillRow> rows;
  for (const char* file : {"/Bill.qf", "/HBill.qf"}) {
    Db(office + file).eachRecord([&](const unsigned char* r, int size) {
      if (size < 86 || r[18] != 'B' || !inRange(r, 20, from, to)) return;
      BillRow row{text(r, 71, 8), text(r, 20, 6), text(r, 5, 7), component(r, 0),
                  component(r, 1) + component(r, 2), 0};
      for (int n = 0; n < 6; ++n) row.Total += component(r, n);
      rows.push_back(std::move(row));
    });
  }
  std::stable_sort(rows.begin(), rows.end(), [](const BillRow& a, const BillRow& b) { return a.Invoice < b.Invoice; });
  PageText out(outPath, "Billing List", {"                                      Fee       Total Cost",
                                         "Date     Invoice  Cl Code        Billings         Billings     Total Bill $"});
  PeerResult result;
  std::int64_t fees = 0, costs = 0, totals = 0;
  for (const BillRow& row : rows) {
    out.line(displayDate(row.Date) + " " + row.Invoice + " " + row.Client + money(row.Fee, 17) + money(row.Cost, 17) +
             money(row.Total, 17));
    fees += row.Fee;
    costs += row.Cost;
    totals += row.Total;
    if (++result.Records % 5 == 0) out.line("");
  }
  const std::string indent(26, ' ');
  out.line(indent + std::string(15, '-') + "   " + std::string(14, '-') + "  " + std::string(15, '-'));
  out.line(indent + money(fees, 15) + money(costs, 17) + money(totals, 17));
  out.line("");
  out.line(std::to_string(result.Records) + " records printed.");
  result.Totals = {fees, costs, totals};
  return result;
}

// ---- revenue allocation ---------------------------------------------------------------------

PeerResult RunFeeRevenuePeer(const std::string& office, const std::string& from, const std::string& to,
                             const std::string& outPath) {
  // The invoices billed in the range (once per billing record in it) and
  // the payments of the range on them.
  struct Item {
    std::string Worker;
    std::int64_t Actual, Hours, Billed;
    // Worked in the range: shown, and a weight of the payments' shares. The
    // rest of an invoice's billed amount takes a share that is not shown.
    bool Worked;
  };
  // An invoice's billing records are read from the file that holds its
  // billing record: the current or the history billing file.
  struct Invoice {
    int Allocations[2] = {0, 0};
    std::int64_t Payments[2] = {0, 0};
    std::vector<Item> Items;
  };
  std::unordered_map<std::string, Invoice> invoices;
  for (int history = 0; history < 2; ++history) {
    Db(office + (history ? "/HBill.qf" : "/Bill.qf")).eachRecord([&](const unsigned char* r, int size) {
      if (size < 86) return;
      const char type = static_cast<char>(r[18]);
      if (type == 'B' && inRange(r, 20, from, to)) {
        ++invoices[text(r, 71, 8)].Allocations[history];
      } else if (type == 'P' && inRange(r, 20, from, to)) {
        invoices[text(r, 71, 8)].Payments[history] -= component(r, 0);
      }
    });
  }
  // Their fees, a dummy item left out; an item billed as worked counts its
  // billed hours and amount as its actual ones.
  long records = 0;
  for (const char* file : {"/Fee.qf", "/HFee.qf"}) {
    Db(office + file).eachRecord([&](const unsigned char* r, int size) {
      if (size < 80 || r[18] != 'F' || r[36] == 'D') return;
      const auto it = invoices.find(text(r, 65, 8));
      if (it == invoices.end() || it->second.Allocations[0] + it->second.Allocations[1] == 0) return;
      const bool asWorked = r[36] == 'R';
      const std::int64_t billed = packed(r, 59, 6);
      const bool worked = inRange(r, 20, from, to);
      it->second.Items.push_back(Item{text(r, 27, 4), asWorked ? billed : packed(r, 45, 6),
                                      packed(r, asWorked ? 55 : 41, 4), billed, worked});
      if (worked) ++records;
    });
  }
  // One line per invoice and worker: the worker's items, and the payments
  // shared out by the workers' billed amounts; then sorted by worker.
  struct Line {
    std::string Worker;
    std::int64_t Actual = 0, Paid = 0, Hours = 0, Billed = 0;
    std::int64_t Weight = 0;
  };
  std::vector<Line> lines;
  for (const auto& [number, invoice] : invoices) {
    std::vector<Line> groups;
    std::int64_t billedSum = 0;
    for (const Item& item : invoice.Items) {
      auto g = std::find_if(groups.begin(), groups.end(), [&](const Line& l) { return l.Worker == item.Worker; });
      if (g == groups.end()) g = groups.insert(groups.end(), Line{item.Worker});
      if (item.Worked) {
        g->Actual += item.Actual;
        g->Hours += item.Hours;
        g->Billed += item.Billed;
        g->Weight += item.Billed;
      }
      billedSum += item.Billed;
    }
    std::vector<std::int64_t> weights;
    for (const Line& g : groups) weights.push_back(g.Weight);
    for (int history = 0; history < 2; ++history) {
      const std::int64_t payments = invoice.Payments[history];
      std::vector<Line> shared = groups;
      if (shared.empty() && payments != 0) shared.push_back(Line{"    "});
      const std::vector<std::int64_t> parts = groups.empty()
                                                  ? std::vector<std::int64_t>(shared.size(), payments)
                                                  : kestrun::families::SplitByWeights(payments, weights, billedSum);
      for (std::size_t g = 0; g < shared.size(); ++g) shared[g].Paid = parts[g];
      for (int n = 0; n < invoice.Allocations[history]; ++n) lines.insert(lines.end(), shared.begin(), shared.end());
    }
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.Worker < b.Worker; });

  std::map<std::string, std::string> names;
  Db(office + "/YEmpl.qf").eachRecord([&](const unsigned char* r, int size) {
    if (size < 47) return;
    names[text(r, 5, 4)] = trimmed(text(r, 27, 20)) + ", " + trimmed(text(r, 12, 15));
  });
  PageText out(outPath, "Fee Revenue", {"Act                                                                     Collected",
                                        "Emp  Act emp name                            Billed Act $    Fee Payment $      Bill Rate            %"});
  PeerResult result;
  Line total;
  auto print = [&](const std::string& head, const Line& w) {
    const std::int64_t rate = w.Hours != 0 ? w.Billed * 100 / w.Hours : 0;
    const std::int64_t collected = w.Actual != 0 ? w.Paid * 10000 / w.Actual : 0;
    out.line(head + money(w.Actual, 16) + money(w.Paid, 17) + money(rate, 15) + money(collected, 12));
  };
  for (std::size_t i = 0; i < lines.size();) {
    Line worker{lines[i].Worker};
    for (; i < lines.size() && lines[i].Worker == worker.Worker; ++i) {
      worker.Actual += lines[i].Actual;
      worker.Paid += lines[i].Paid;
      worker.Hours += lines[i].Hours;
      worker.Billed += lines[i].Billed;
    }
    total.Actual += worker.Actual;
    total.Paid += worker.Paid;
    total.Hours += worker.Hours;
    total.Billed += worker.Billed;
    if (worker.Actual == 0 && worker.Paid == 0) continue;
    print(worker.Worker + " " + padded(names[worker.Worker], 36), worker);
    ++result.Records;
    out.line("");
  }
  print(std::string(41, ' '), total);
  out.line("");
  out.line(std::to_string(result.Records) + " records printed (" + std::to_string(records) + " fees).");
  result.Totals = {total.Actual, total.Paid};
  return result;
}

}  // namespace bench
