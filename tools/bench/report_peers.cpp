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

#include "tools/bench/processor_run.h"

namespace bench {
namespace {

// A record file opened read-only, with the record engine's page cache size,
// so that only the work itself is compared.
class Db {
 public:
  // sqlite3_open_v2 can leave a handle behind even when it fails, so the handle is closed before
  // throwing; the destructor then closes it a second time, which SQLite accepts for a handle it
  // has already released only when sqlite3_close was given the same pointer, so m_db must not be
  // reused after a throw.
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

  // Throws with the connection's error text when the SQL does not compile; on success the caller
  // owns the statement and must finalize it.
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(m_db));
    return s;
  }
  // Calls `f(bytes, size)` for every record.
  template <class F>
  void eachRecord(F f) {
    // Only the `data` column is read, so every record's fixed layout is decoded by the callers
    // from raw bytes; the pointer handed to `f` stays valid only until the next step, so callers
    // copy what they keep.
    sqlite3_stmt* s = prepare("SELECT data FROM records");
    while (sqlite3_step(s) == SQLITE_ROW) {
      f(static_cast<const unsigned char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0));
    }
    sqlite3_finalize(s);
  }

 private:
  sqlite3* m_db = nullptr;
};

// Positions are 1-based, as in the record layouts: text(r, 5, 7) copies the seven bytes
// r[4]..r[10].
std::string text(const unsigned char* record, int position, int length) {
  return std::string(reinterpret_cast<const char*>(record) + position - 1, static_cast<std::size_t>(length));
}

// Same 1-based position as text(); the decoding itself is left to PackedValue.
std::int64_t packed(const unsigned char* record, int position, int size) {
  return PackedValue(record + position - 1, size);
}

// Compares six bytes at the 1-based position against both bounds, inclusive at each end; `from`
// and `to` must hold at least six bytes. Because the date digits run year, month, day (see
// appendDate), byte order is date order.
bool inRange(const unsigned char* record, int position, const std::string& from, const std::string& to) {
  const char* date = reinterpret_cast<const char*>(record) + position - 1;
  return std::memcmp(date, from.data(), 6) >= 0 && std::memcmp(date, to.data(), 6) <= 0;
}

// `cents` appended to `out` as "-1,234.56", right-aligned in `width`.
void appendMoney(std::string& out, std::int64_t cents, int width) {
  // Digits are written backwards and reversed at the end. The sign is at most 1 byte, the digits
  // at most 20, the commas 6 and the point 1, so 40 bytes is enough.
  char digits[40];
  int n = 0;
  const bool negative = cents < 0;
  // Negating in unsigned arithmetic also covers the most negative int64, whose magnitude does not
  // fit a signed value.
  std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  // The two cent digits and the point always come first, so zero prints as "0.00" and 5 as "0.05".
  digits[n++] = static_cast<char>('0' + v % 10);
  v /= 10;
  digits[n++] = static_cast<char>('0' + v % 10);
  v /= 10;
  digits[n++] = '.';
  int group = 0;
  // A do-while emits at least one whole-units digit, with a comma before each further group of
  // three. For -123456: "65." then "432", then ",1", then "-", which reversed gives "-1,234.56".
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
  // Pads on the left only; a value wider than `width` is written in full, which shifts the columns
  // after it.
  if (width > n) out.append(static_cast<std::size_t>(width - n), ' ');
  for (int i = n - 1; i >= 0; --i) out += digits[i];
}

// A file date (6 bytes) appended as the reports show it: MM/DD/YY.
void appendDate(std::string& out, const char* fileDate) {
  // The first two digits count years from 1980, and only the last two digits of the sum are shown:
  // "300415" gives 1980 + 30 = 2010, so the output is "04/15/10".
  const int year = (1980 + (fileDate[0] - '0') * 10 + (fileDate[1] - '0')) % 100;
  const char text[8] = {fileDate[2], fileDate[3], '/', fileDate[4], fileDate[5], '/',
                        static_cast<char>('0' + year / 10), static_cast<char>('0' + year % 10)};
  out.append(text, sizeof text);
}

// Cents as "-1,234.56", right-aligned in `width`.
std::string money(std::int64_t cents, int width) {
  std::string out;
  appendMoney(out, cents, width);
  return out;
}

// Removes trailing blanks only; leading blanks stay.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string padded(std::string s, std::size_t width) {
  // resize both pads with blanks and cuts to `width`, so the column never grows.
  s.resize(width, ' ');
  return s;
}

// `text` spread by words over `lines` lines of `width`.
std::vector<std::string> wrapped(const std::string& text, std::size_t width, int lines) {
  // Exactly `lines` strings are returned; lines the text does not reach stay empty, and text
  // beyond the last line is dropped.
  std::vector<std::string> out(static_cast<std::size_t>(lines));
  std::size_t at = 0;
  for (std::string& line : out) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size()) break;
    // When the cut falls inside a word, the line backs up to the last blank before the cut. With
    // no such blank after `at`, the word is cut hard. For "alpha beta gamma" at width 8: the cut
    // at index 8 lands on 't', so the line ends at the blank at 5, giving "alpha". The next line
    // starts at 6, its cut at 14 lands on 'm' and backs up to 10, giving "beta".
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
    // Binary mode keeps the "\r\n" written by put() as is on every platform; a 64 KiB buffer
    // batches the many small writes.
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr) throw std::runtime_error("cannot write " + path);
    std::setvbuf(m_file, nullptr, _IOFBF, 1 << 16);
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
    // The first page has nothing before it to pad.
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
  // The client code is the seven bytes from position 5; a fee's client is kept only when its code
  // is in this set.
  Db(office + "/YClient.qf").eachRecord([&](const unsigned char* r, int) { codes.insert(text(r, 5, 7)); });
  return codes;
}

// ---- fees -----------------------------------------------------------------------------------

// Fixed-size rows: the codes as bytes, the amounts decoded once.
struct FeeRow {
  // The arrays hold raw record bytes with no terminating NUL and are always appended with explicit
  // sizes.
  char Employee[4], Date[6], Client[7], Case[7], Sequence[8];
  std::int64_t Hours = 0, Actual = 0, Billable = 0;
};

// The narrative phrases of the code table ("N" records: the code in 7-9,
// the phrase from 12), and a description with its "+CODE"s written out as
// the reports write them: a phrase at a sentence start takes a capital, and
// stands apart from the words around it by blanks.
class Narratives {
 public:
  explicit Narratives(const std::string& office) {
    Db(office + "/YTable.qf").eachRecord([&](const unsigned char* r, int size) {
      // 131 bytes is the last byte of the 120-byte phrase that starts at position 12. A later
      // record with the same code replaces the earlier phrase.
      if (size < 131 || r[4] != 'N') return;
      m_phrases[codeOf(reinterpret_cast<const char*>(r) + 6, 3)] = trimmed(text(r, 12, 120));
    });
  }
  void expand(std::string_view text, std::string& out) const {
    out.clear();
    bool sentenceEnded = true;
    const std::size_t length = text.size();
    // `sentenceEnded` stays true across blanks and '+' signs, so a phrase after ". " still counts
    // as starting a sentence.
    for (std::size_t i = 0; i < length;) {
      const char c = text[i];
      const std::string* phrase = nullptr;
      if (c == '+') {
        // Near the end of the text fewer than three code bytes may follow the '+'; codeOf pads
        // them with blanks. An unknown code leaves the '+' and its letters to be copied one by
        // one.
        const auto it = m_phrases.find(codeOf(text.data() + i + 1, std::min<std::size_t>(3, length - i - 1)));
        if (it != m_phrases.end()) phrase = &it->second;
      }
      if (phrase == nullptr) {
        out += c;
        if (c == '.' || c == '!' || c == '?') sentenceEnded = true;
        else if (c != ' ' && c != '+') sentenceEnded = false;
        ++i;
        continue;
      }
      const bool atStart = i == 0;
      const std::size_t start = out.size();
      if (sentenceEnded || atStart) {
        // The blank is added even when the output already ends in one.
        if (!atStart) out += ' ';
        out += *phrase;
        const std::size_t first = out.size() - phrase->size();
        if (!phrase->empty()) out[first] = upper(out[first]);
      } else {
        // A blank separates the phrase from a preceding word only when neither the source byte
        // before the '+' nor the output so far ends in a blank, and the phrase does not itself
        // begin with one.
        if (text[i - 1] != ' ' && start > 0 && out.back() != ' ' && (phrase->empty() || (*phrase)[0] != ' ')) out += ' ';
        out += *phrase;
      }
      const std::size_t after = i + 4;
      // The "+CODE" is taken as four bytes wide. A blank after the phrase is added unless the next
      // byte is already a blank or a punctuation mark. For "met.+ABC, then", the phrase follows
      // "met." with a blank and a capital, and the comma follows it directly.
      const bool stopFollows = after < length && std::string_view(" ',;:.!?").find(text[after]) != std::string_view::npos;
      if (i + 1 != length && !stopFollows) out += ' ';
      sentenceEnded = false;
      i = std::min(after, length);
    }
  }

 private:
  // Packs up to three code bytes, padded with blanks, into one 24-bit map key, so lookups build no
  // strings.
  static std::uint32_t codeOf(const char* code, std::size_t size) {
    char padded[3] = {' ', ' ', ' '};
    std::memcpy(padded, code, size);
    return static_cast<std::uint32_t>(static_cast<unsigned char>(padded[0])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(padded[1])) << 8 |
           static_cast<unsigned char>(padded[2]);
  }
  static char upper(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Uppercases ASCII letters and the Latin-1 lowercase range 0xE0–0xFE, skipping 0xF7, the
    // division sign, which has no capital.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) return static_cast<char>(u - 32);
    return c;
  }
  std::unordered_map<std::uint32_t, std::string> m_phrases;
};

// The description lines of a sequence, joined into `out`.
class Descriptions {
 public:
  explicit Descriptions(const std::string& office) : m_db(office + "/TrDesc.qf") {
    // Prepared once and reused by each of() call. Each row contributes the 78 bytes from position
    // 14, in key order.
    m_lines = m_db.prepare("SELECT substr(data,14,78) FROM records WHERE k1 >= ?1 AND k1 <= ?2 ORDER BY k1");
  }
  ~Descriptions() { sqlite3_finalize(m_lines); }
  void of(const char (&sequence)[8], std::string& out) {
    char low[9], high[9];
    std::memcpy(low, sequence, 8);
    std::memcpy(high, sequence, 8);
    low[8] = '\0';
    // The bounds are the sequence followed by 0x00 and by 0xFF. A blob key between them must begin
    // with the same eight bytes, so the query fetches that sequence's lines. The arrays outlive
    // the steps, so SQLITE_STATIC does not copy them.
    high[8] = '\xff';
    sqlite3_bind_blob(m_lines, 1, low, sizeof low, SQLITE_STATIC);
    sqlite3_bind_blob(m_lines, 2, high, sizeof high, SQLITE_STATIC);
    out.clear();
    while (sqlite3_step(m_lines) == SQLITE_ROW) {
      // The lines are joined with no separator; their own blank padding keeps the words apart.
      out.append(static_cast<const char*>(sqlite3_column_blob(m_lines, 0)),
                 static_cast<std::size_t>(sqlite3_column_bytes(m_lines, 0)));
    }
    // Resetting lets the next call rebind the same statement; the bindings are replaced there.
    sqlite3_reset(m_lines);
  }

 private:
  Db m_db;
  sqlite3_stmt* m_lines = nullptr;
};

// Reads the current file before the history file. A record is kept only if it is a fee ('F' at
// position 19), dated in range at position 20, not a 'D' item with zero billable amount, and for a
// client the client file holds.
std::vector<FeeRow> selectedFees(const std::string& office, const FeeListing& listing) {
  const auto clients = clientCodes(office);
  std::vector<FeeRow> rows;
  std::string client;
  for (const char* file : {"/Fee.qf", "/HFee.qf"}) {
    Db(office + file).eachRecord([&](const unsigned char* r, int size) {
      if (size < 80 || r[18] != 'F' || !inRange(r, 20, listing.From, listing.To)) return;
      const char handling = static_cast<char>(r[36]);
      const std::int64_t billable = packed(r, 59, 6);
      if (handling == 'D' && billable == 0) return;
      client.assign(reinterpret_cast<const char*>(r) + 4, 7);
      if (!clients.count(client)) return;
      FeeRow row;
      std::memcpy(row.Employee, r + 26, sizeof row.Employee);
      std::memcpy(row.Date, r + 19, sizeof row.Date);
      std::memcpy(row.Client, r + 4, sizeof row.Client);
      std::memcpy(row.Case, r + 11, sizeof row.Case);
      std::memcpy(row.Sequence, r + 72, sizeof row.Sequence);
      // For an 'R' item the hours come from 55 and the actual amount from 59, which is also the
      // billable amount, so such an item shows its billable values as actual.
      row.Hours = packed(r, handling == 'R' ? 55 : 41, 4);
      row.Actual = packed(r, handling == 'R' ? 59 : 45, 6);
      row.Billable = billable;
      rows.push_back(row);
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

template <std::size_t N>
int compare(const char (&a)[N], const char (&b)[N]) {
  return std::memcmp(a, b, N);
}

}  // namespace

PeerResult RunFeeListingPeer(const std::string& office, const FeeListing& listing, const std::string& outPath) {
  std::vector<FeeRow> rows = selectedFees(office, listing);
  if (listing.Journal) {
    // stable_sort keeps records with equal keys in read order: current file first, then history.
    std::stable_sort(rows.begin(), rows.end(), [](const FeeRow& a, const FeeRow& b) {
      const int employee = compare(a.Employee, b.Employee);
      return employee != 0 ? employee < 0 : compare(a.Date, b.Date) < 0;
    });
  } else {
    std::stable_sort(rows.begin(), rows.end(), [](const FeeRow& a, const FeeRow& b) { return compare(a.Client, b.Client) < 0; });
  }
  const std::string rule(13, '-'), wide(15, '-');
  PeerResult result;
  Sums total, outer, inner;
  std::string line, description;
  if (listing.Journal) {
    Descriptions descriptions(office);
    const Narratives narratives(office);
    std::string expanded;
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
      descriptions.of(row.Sequence, description);
      narratives.expand(description, expanded);
      const auto lines = wrapped(trimmed(expanded), 40, 2);
      line.clear();
      appendDate(line, row.Date);
      line += ' ';
      line.append(row.Client, sizeof row.Client);
      line += ' ';
      line.append(row.Case, sizeof row.Case);
      line += ' ';
      line.append(row.Employee, sizeof row.Employee);
      appendMoney(line, row.Hours, 15);
      appendMoney(line, row.Actual, 17);
      line += "  ";
      line += padded(lines[0], 40);
      out.line(line);
      if (!lines[1].empty()) out.line(std::string(62, ' ') + padded(lines[1], 40));
      out.line("");
      inner.add(row);
      outer.add(row);
      total.add(row);
      ++result.Records;
      const bool last = i + 1 == rows.size();
      // Evaluating `last` first stops rows[i + 1] from being read past the end.
      const bool employeeEnds = last || compare(rows[i + 1].Employee, row.Employee) != 0;
      // The first four date bytes are year and month, so the inner subtotal closes at each month
      // change and always at an employee change, and it is printed before the employee's subtotal.
      if (employeeEnds || std::memcmp(rows[i + 1].Date, row.Date, 4) != 0) {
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
    // The journal reports only hours and actual amounts, so its totals hold two values; the other
    // listing adds billable amounts as a third.
    result.Totals = {total.Hours, total.Actual};
  } else {
    PageText out(outPath, "Fee Transactions",
                 {"Cl Code Date              Hours          Actual        Billable"});
    const std::string indent(17, ' ');
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const FeeRow& row = rows[i];
      line.clear();
      line.append(row.Client, sizeof row.Client);
      line += ' ';
      appendDate(line, row.Date);
      appendMoney(line, row.Hours, 14);
      appendMoney(line, row.Actual, 16);
      appendMoney(line, row.Billable, 16);
      out.line(line);
      outer.add(row);
      total.add(row);
      ++result.Records;
      // Rows are sorted by client, so one subtotal closes each run of equal client codes.
      if (i + 1 == rows.size() || compare(rows[i + 1].Client, row.Client) != 0) {
        out.line(indent + rule + "  " + wide + " " + wide);
        out.line(indent + money(outer.Hours, 13) + money(outer.Actual, 16) + money(outer.Billable, 16));
        out.line("");
        outer = {};
      }
    }
    out.line(indent + money(total.Hours, 13) + money(total.Actual, 16) + money(total.Billable, 16));
    out.line("");
    out.line(std::to_string(result.Records) + " records printed.");
    result.Totals = {total.Hours, total.Actual, total.Billable};
  }
  return result;
}

// ---- cases ----------------------------------------------------------------------------------

PeerResult RunCaseBudgetsPeer(const std::string& office, const std::string& outPath) {
  struct CaseRow {
    char Attorney[4], Client[7], Case[7];
    std::int64_t Fees = 0, Costs = 0;
  };
  std::vector<CaseRow> rows;
  Db(office + "/YCase.qf").eachRecord([&](const unsigned char* r, int size) {
    // 158 is the last byte of the cost budget, six bytes from position 153. Shorter records are
    // skipped without being counted.
    if (size < 158) return;
    CaseRow row;
    std::memcpy(row.Attorney, r + 91, sizeof row.Attorney);
    std::memcpy(row.Client, r + 4, sizeof row.Client);
    std::memcpy(row.Case, r + 11, sizeof row.Case);
    row.Fees = packed(r, 147, 6);
    row.Costs = packed(r, 153, 6);
    rows.push_back(row);
  });
  std::stable_sort(rows.begin(), rows.end(), [](const CaseRow& a, const CaseRow& b) {
    if (const int attorney = compare(a.Attorney, b.Attorney)) return attorney < 0;
    if (const int client = compare(a.Client, b.Client)) return client < 0;
    return compare(a.Case, b.Case) < 0;
  });
  PageText out(outPath, "Bench Budgets", {"Resp Cl Code Ca sfx      Fee Budget     Cost Budget"});
  PeerResult result;
  std::int64_t fees = 0, costs = 0, groupFees = 0, groupCosts = 0;
  const std::string indent(21, ' '), rule(15, '-');
  std::string line;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CaseRow& row = rows[i];
    line.clear();
    line.append(row.Attorney, sizeof row.Attorney);
    line += ' ';
    line.append(row.Client, sizeof row.Client);
    line += ' ';
    line.append(row.Case, sizeof row.Case);
    appendMoney(line, row.Fees, 16);
    appendMoney(line, row.Costs, 16);
    out.line(line);
    groupFees += row.Fees;
    groupCosts += row.Costs;
    fees += row.Fees;
    costs += row.Costs;
    ++result.Records;
    // Rows are grouped by the attorney code at position 92, the first sort key, so each attorney
    // gets one subtotal.
    if (i + 1 == rows.size() || compare(rows[i + 1].Attorney, row.Attorney) != 0) {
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
  // Fixed-size rows: the codes as bytes, the amounts decoded once.
  struct BillRow {
    char Invoice[8], Date[6], Client[7];
    std::int64_t Fee, Cost, Total;
  };
  std::vector<BillRow> rows;
  for (const char* file : {"/Bill.qf", "/HBill.qf"}) {
    Db(office + file).eachRecord([&](const unsigned char* r, int size) {
      // 86 bytes covers the invoice number at positions 71–78 and the six components. Only 'B'
      // records dated in range are listed, from both files.
      if (size < 86 || r[18] != 'B' || !inRange(r, 20, from, to)) return;
      BillRow row;
      std::memcpy(row.Invoice, r + 70, sizeof row.Invoice);
      std::memcpy(row.Date, r + 19, sizeof row.Date);
      std::memcpy(row.Client, r + 4, sizeof row.Client);
      std::int64_t parts[6];
      for (int n = 0; n < 6; ++n) parts[n] = component(r, n);
      row.Fee = parts[0];
      // The cost column is components 1 and 2; the total adds all six, so components 3–5 appear
      // only in the total.
      row.Cost = parts[1] + parts[2];
      row.Total = parts[0] + parts[1] + parts[2] + parts[3] + parts[4] + parts[5];
      rows.push_back(row);
    });
  }
  std::stable_sort(rows.begin(), rows.end(), [](const BillRow& a, const BillRow& b) {
    return std::memcmp(a.Invoice, b.Invoice, sizeof a.Invoice) < 0;
  });
  PageText out(outPath, "Billing List", {"                                      Fee       Total Cost",
                                         "Date     Invoice  Cl Code        Billings         Billings     Total Bill $"});
  PeerResult result;
  std::int64_t fees = 0, costs = 0, totals = 0;
  std::string line;
  for (const BillRow& row : rows) {
    line.clear();
    appendDate(line, row.Date);
    line += ' ';
    line.append(row.Invoice, sizeof row.Invoice);
    line += ' ';
    line.append(row.Client, sizeof row.Client);
    appendMoney(line, row.Fee, 17);
    appendMoney(line, row.Cost, 17);
    appendMoney(line, row.Total, 17);
    out.line(line);
    fees += row.Fee;
    costs += row.Cost;
    totals += row.Total;
    // A blank line follows every fifth record, counted over the whole list rather than per page.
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

namespace {

// `amount` shared out in proportion to `weights` of `divisor` (the part the
// weights leave out takes its own share, not returned), exact to the cent:
// each share rounded down, the cents left over going to the largest
// remainders, the earlier share first among equal ones.
std::vector<std::int64_t> sharesOf(std::int64_t amount, const std::vector<std::int64_t>& weights,
                                   std::int64_t divisor) {
  using Wide = __int128;
  // A zero divisor or amount gives all-zero shares; otherwise every share is floored, so the
  // shares plus the rest add up exactly to `amount`.
  std::vector<std::int64_t> parts(weights.size(), 0);
  if (divisor == 0 || amount == 0) return parts;
  // A negative divisor is handled by flipping the signs of the divisor and of every weight, which
  // leaves each ratio unchanged while keeping `d` positive.
  const Wide sign = divisor < 0 ? -1 : 1;
  const Wide d = sign * divisor;
  struct Share {
    Wide Floor, Remainder;
  };
  std::vector<Share> shares;
  Wide covered = 0, assigned = 0;
  auto add = [&](Wide weight) {
    // The product is taken in 128 bits so amount × weight cannot overflow. The quotient is
    // corrected to a floor, which keeps every remainder in 0..d-1, even for negative amounts.
    const Wide num = static_cast<Wide>(amount) * weight;
    Wide q = num / d, r = num % d;
    if (r < 0) {
      q -= 1;
      r += d;
    }
    shares.push_back({q, r});
    assigned += q;
  };
  for (std::int64_t w : weights) {
    add(sign * w);
    covered += sign * w;
  }
  // The rest of the divisor gets its own share, so all shares add up to `d` and the cents left
  // over are fewer than the number of shares.
  add(d - covered);
  std::vector<std::size_t> order(shares.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return shares[a].Remainder > shares[b].Remainder; });
  Wide left = static_cast<Wide>(amount) - assigned;
  // Example with amount 100, weights {1, 1} and divisor 3: the floors are 33, 33 and 33, with
  // remainder 1 each and 1 cent left, so the first share gets it and {34, 33} is returned. With
  // -100 the floors are -34 each, 2 cents are left, and the result is {-33, -33}.
  for (std::size_t i = 0; i < order.size() && left > 0; ++i, --left) shares[order[i]].Floor += 1;
  for (std::size_t i = 0; i < parts.size(); ++i) parts[i] = static_cast<std::int64_t>(shares[i].Floor);
  return parts;
}

}  // namespace

PeerResult RunFeeRevenuePeer(const std::string& office, const std::string& from, const std::string& to,
                             const std::string& outPath) {
  // Per invoice and worker, the worker's fees on it (in the order the
  // workers first appear): worked in the range they are shown and weigh in
  // the payments' shares; the rest of the invoice's billed amount takes a
  // share that is not shown. The billing rate is the worker's billed amount
  // over the hours worked of all the worker's fees on the invoice, whenever
  // they were worked.
  struct Worker {
    char Code[4];
    std::int64_t Actual = 0, Billed = 0, RateBilled = 0, RateHours = 0;
  };
  // The invoices billed in the range (once per billing record in it, by the
  // file that holds the billing record) and the payments of the range on them.
  struct Invoice {
    int Allocations[2] = {0, 0};
    std::int64_t Payments[2] = {0, 0};
    std::int64_t BilledSum = 0;
    std::vector<Worker> Workers;
  };
  // The eight invoice bytes at position 71 serve only as a hash key; their numeric value is never
  // used.
  auto invoiceKey = [](const unsigned char* r) {
    std::uint64_t key;
    std::memcpy(&key, r + 70, sizeof key);
    return key;
  };
  std::unordered_map<std::uint64_t, Invoice> invoices;
  for (int history = 0; history < 2; ++history) {
    Db(office + (history ? "/HBill.qf" : "/Bill.qf")).eachRecord([&](const unsigned char* r, int size) {
      if (size < 86) return;
      const char type = static_cast<char>(r[18]);
      if (type == 'B' && inRange(r, 20, from, to)) {
        // An invoice counts once per billing record in range in each file, and the later totals
        // are multiplied by that count.
        ++invoices[invoiceKey(r)].Allocations[history];
      } else if (type == 'P' && inRange(r, 20, from, to)) {
        // The sign of the payment's first component is flipped. A payment on an invoice with no
        // billing record in range still creates an entry, but its zero count skips it later.
        invoices[invoiceKey(r)].Payments[history] -= component(r, 0);
      }
    });
  }
  // Their fees, summed as they come, a dummy item left out; an item billed
  // as worked counts its billed hours and amount as its actual ones.
  long records = 0;
  for (const char* file : {"/Fee.qf", "/HFee.qf"}) {
    Db(office + file).eachRecord([&](const unsigned char* r, int size) {
      // Unlike the fee listing, every 'D' item is left out here, whatever its billable amount.
      if (size < 80 || r[18] != 'F' || r[36] == 'D') return;
      std::uint64_t key;
      // A fee names its invoice by the eight bytes at position 65, matched against the billing
      // key.
      std::memcpy(&key, r + 64, sizeof key);
      const auto it = invoices.find(key);
      if (it == invoices.end() || it->second.Allocations[0] + it->second.Allocations[1] == 0) return;
      Invoice& invoice = it->second;
      const bool asWorked = r[36] == 'R';
      const std::int64_t billed = packed(r, 59, 6);
      // BilledSum and the rate figures take every fee on the invoice, whatever its date. The
      // in-range figures below take only fees worked between `from` and `to`.
      invoice.BilledSum += billed;
      auto w = std::find_if(invoice.Workers.begin(), invoice.Workers.end(),
                            [&](const Worker& x) { return std::memcmp(x.Code, r + 26, 4) == 0; });
      if (w == invoice.Workers.end()) {
        // The linear search keeps workers in order of first appearance, which fixes the order of
        // the shares and so who gets left-over cents.
        w = invoice.Workers.emplace(invoice.Workers.end());
        std::memcpy(w->Code, r + 26, 4);
      }
      w->RateBilled += billed;
      w->RateHours += packed(r, asWorked ? 55 : 41, 4);
      if (!inRange(r, 20, from, to)) return;
      w->Actual += asWorked ? billed : packed(r, 45, 6);
      w->Billed += billed;
      ++records;
    });
  }
  // The payments shared out by the workers' billed amounts, each invoice's
  // lines added to their worker's once per billing record.
  // A worker is shown when one of its invoice lines has an amount.
  struct Sums {
    std::int64_t Actual = 0, Paid = 0, RateBilled = 0, RateHours = 0;
    bool Shown = false;
  };
  std::map<std::string, Sums> workers;
  std::vector<std::int64_t> weights;
  // Each invoice's contribution is only added to per-worker sums, so the unordered iteration does
  // not change the results; the std::map prints workers by code.
  for (const auto& [number, invoice] : invoices) {
    weights.clear();
    // The weights are the in-range billed amounts over all billed amounts of the invoice, so
    // out-of-range fees take the unshown rest share.
    for (const Worker& w : invoice.Workers) weights.push_back(w.Billed);
    for (int history = 0; history < 2; ++history) {
      const int times = invoice.Allocations[history];
      if (times == 0) continue;
      const std::int64_t payments = invoice.Payments[history];
      if (invoice.Workers.empty()) {
        if (payments != 0) {
          // Payments on an invoice with no fees go to a worker with a blank code, which has no
          // name in the employee file.
          Sums& sums = workers["    "];
          sums.Paid += payments * times;
          sums.Shown = true;
        }
        continue;
      }
      // When BilledSum is zero, sharesOf returns zeros and the rate line below is zeroed as well.
      const std::vector<std::int64_t> parts = sharesOf(payments, weights, invoice.BilledSum);
      for (std::size_t g = 0; g < invoice.Workers.size(); ++g) {
        const Worker& w = invoice.Workers[g];
        Sums& sums = workers[std::string(w.Code, 4)];
        // An invoice whose billed amounts come to nothing gives no rate.
        const std::int64_t rateBilled = invoice.BilledSum == 0 ? 0 : w.RateBilled;
        sums.Actual += w.Actual * times;
        sums.Paid += parts[g] * times;
        sums.RateBilled += rateBilled * times;
        sums.RateHours += w.RateHours * times;
        sums.Shown = sums.Shown || w.Actual != 0 || parts[g] != 0 || rateBilled != 0 || w.RateHours != 0;
      }
    }
  }

  std::unordered_map<std::string, std::string> names;
  Db(office + "/YEmpl.qf").eachRecord([&](const unsigned char* r, int size) {
    if (size < 47) return;
    // The name is the 20 bytes from position 27, a comma, then the 15 bytes from position 12, each
    // trimmed. Records shorter than 47 bytes are skipped.
    names[text(r, 5, 4)] = trimmed(text(r, 27, 20)) + ", " + trimmed(text(r, 12, 15));
  });
  PageText out(outPath, "Fee Revenue", {"Act                                                                     Collected",
                                        "Emp  Act emp name                            Billed Act $    Fee Payment $      Bill Rate            %"});
  PeerResult result;
  Sums total;
  // Quotients rounded half away from zero, as the report shows them.
  auto rounded = [](std::int64_t n, std::int64_t d) {
    // Doubling the numerator and adding half the divisor away from zero rounds halves outward for
    // a positive divisor: 7/2 gives 4 and -7/2 gives -4.
    const std::int64_t q = (2 * n + (n < 0 ? -d : d)) / (2 * d);
    return d < 0 ? -q : q;
  };
  // A worker with no hours gets a rate of zero instead of a division by zero.
  auto rateOf = [&](const Sums& w) { return w.RateHours != 0 ? rounded(w.RateBilled * 100, w.RateHours) : 0; };
  // Scaled by 10,000 so that money() prints a percentage with two decimals: paid 50 of an actual
  // 200 gives 2500, printed as "25.00".
  auto collectedOf = [&](const Sums& w) { return w.Actual != 0 ? rounded(w.Paid * 10000, w.Actual) : 0; };
  auto print = [&](const std::string& head, const Sums& w) {
    out.line(head + money(w.Actual, 16) + money(w.Paid, 17) + money(rateOf(w), 15) + money(collectedOf(w), 12));
  };
  for (const auto& [code, worker] : workers) {
    // The totals take every worker, shown or not.
    total.Actual += worker.Actual;
    total.Paid += worker.Paid;
    total.RateBilled += worker.RateBilled;
    total.RateHours += worker.RateHours;
    if (!worker.Shown) continue;
    // operator[] inserts an empty name for a code the employee file lacks, which prints as blanks.
    print(code + " " + padded(names[code], 36), worker);
    ++result.Records;
    out.line("");
  }
  print(std::string(41, ' '), total);
  out.line("");
  out.line(std::to_string(result.Records) + " records printed (" + std::to_string(records) + " fees).");
  // The rate and percentage in the totals are worked out from the summed figures, not added up
  // from the printed lines.
  result.Totals = {total.Actual, total.Paid, rateOf(total), collectedOf(total)};
  return result;
}

}  // namespace bench
