// Fee, cost and trust transactions of every case with their descriptions,
// and the billings, payments, adjustments and retainer transfers that refer
// to them; an invoice settled before the history cutoff goes to the history
// files together with all of its transactions, as the product moves it.
// Money is in cents, hours in hundredths, all of it whole numbers.
#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

#include "tools/demo-office/demo_model.h"
#include "tools/demo-office/file_out.h"

namespace demo_office {

namespace {

// One fee, cost or trust transaction of a case. MakeItems creates it, Bill attaches it to an
// invoice and WriteItem writes it out.
struct Item {
  Day Date = 0;
  // The entry day, 0–5 days after Date but never past AsOf.
  Day Entered = 0;
  char Type = 'F';  // F fee, C cost, T trust
  char SubType = ' ';
  const Employee* Emp = nullptr;
  const Employee* BilEmp = nullptr;
  // Blank, D, R, H or N. Bill never bills H, N or D items.
  char Hndr = ' ';
  std::string Group;
  // Hours are in hundredths and amounts in cents; the Act fields hold what was worked and the Bil
  // fields what goes on the invoice.
  std::int64_t ActHrs = 0, ActAmt = 0, BilHrs = 0, BilAmt = 0;
  // 0 until Bill puts the item on an invoice.
  long Invoice = 0;
  Day Billed = 0;  // the invoice's date
  // An index into the description pool for the item's type.
  int Description = 0;
};

// kComponents is the count of parts and sizes Amounts.
enum Component { kFee, kDirCst, kIndCst, kFinChg, kSalesTax, kRet, kComponents };
using Amounts = std::array<std::int64_t, kComponents>;
// Same order as Component; WriteBilling writes Parts[k] under kComponentFields[k].
constexpr const char* kComponentFields[kComponents] = {"Fee", "DirCst", "IndCst", "FinChg", "SalesTax", "Ret"};

// One billing-file record: B is a bill, P a payment, R a retainer transfer and A a write-off.
struct BillingRecord {
  Day Date = 0;
  Day Entered = 0;
  char Type = 'B';
  long Invoice = 0;  // 0: unapplied
  Day InvoiceDate = 0;
  // Bills store positive parts and settlements negative ones, as Settle does.
  Amounts Parts{};
};

struct Invoice {
  long Number = 0;
  Day Date = 0;
  Amounts Open{};  // still owed
  // Set to the day a payment cleared the invoice, or to its own date when a retainer covered it; a
  // write-off leaves it at 0.
  Day PaidInFull = 0;
};

// Invoice 0 gives an empty field; 10001 gives "   10001".
std::string InvoiceText(long number) { return number ? RightAligned(std::to_string(number), 8) : std::string(); }

// Eight digits, zero-padded: 42 gives "00000042". The same text ties a fee record to its
// description lines.
std::string SequenceText(long sequence) {
  char text[24];
  std::snprintf(text, sizeof text, "%08ld", sequence);
  return text;
}

// Rounds half up: 25 hundredths at 35,000 cents gives (875,000 + 50) / 100 = 8,750 cents.
std::int64_t Cents(std::int64_t hundredthHours, std::int64_t rateCents) { return (hundredthHours * rateCents + 50) / 100; }

// The second argument is in tenths of a percent: Percent(100000, 60) = 6,000, which is 6.0%, and
// 15 means 1.5%. Rounds half up for non-negative amounts.
std::int64_t Percent(std::int64_t amount, std::int64_t percentTimes10) { return (amount * percentTimes10 + 500) / 1000; }

std::int64_t Sum(const Amounts& a) {
  std::int64_t s = 0;
  for (auto v : a) s += v;
  return s;
}

// Keeps the five output files open across all cases. Invoice numbers and sequence numbers run
// across the whole office.
class CaseWriter {
 public:
  CaseWriter(const std::string& folder, Office& office, Summary& summary, const OfficeDates& dates)
      : m_office(office),
        m_dates(dates),
        m_fee(folder, "Fee.qf", summary),
        m_historyFee(folder, "HFee.qf", summary),
        m_bill(folder, "Bill.qf", summary),
        m_historyBill(folder, "HBill.qf", summary),
        m_descriptions(folder, "TrDesc.qf", summary) {
    for (const auto& e : office.Employees)
      if (e.Class == "PA") m_partners.push_back(&e);
  }

  // Order matters. Bill tags items with invoice numbers and fills m_historyInvoices, and WriteItem
  // and WriteBilling both read these, so writing before billing would put everything in the
  // current files.
  void Write(Case& c, int count, Prng& prng) {
    std::vector<Item> items = MakeItems(c, count, prng);
    std::vector<BillingRecord> billing = Bill(c, items, prng);
    for (const Item& item : items) WriteItem(c, item);
    // The sort is stable, so records dated the same day keep the order they were created in.
    std::stable_sort(billing.begin(), billing.end(),
                     [](const BillingRecord& a, const BillingRecord& b) { return a.Date < b.Date; });
    for (const BillingRecord& record : billing) WriteBilling(c, record);
    // Raises LastPosting to the latest entry day among this case's items.
    for (const Item& item : items) c.LastPosting = std::max(c.LastPosting, item.Entered);
  }

  // Call once, after every case has been written.
  void Close() {
    m_fee.Close();
    m_historyFee.Close();
    m_bill.Close();
    m_historyBill.Close();
    m_descriptions.Close();
  }

 private:
  // The last day a case can have activity: its closing day, or AsOf for an open case.
  Day End(const Case& c) const { return c.Closed ? c.Closed : m_dates.AsOf; }

  std::vector<Item> MakeItems(const Case& c, int count, Prng& prng) {
    const Day first = c.Opened;
    const Day last = End(c);
    std::vector<Day> days;
    // Days are drawn uniformly over [first, last] and then sorted, so items come out in date
    // order.
    for (int i = 0; i < count; ++i) days.push_back(first + static_cast<Day>(prng.Below(last - first + 1)));
    std::sort(days.begin(), days.end());
    std::vector<const Employee*> attorneys;
    // Matches each non-empty RespAtty code. A code listed twice adds that attorney twice, which
    // doubles their chance of being picked.
    for (const auto& code : c.RespAtty)
      for (const auto& e : m_office.Employees)
        if (!code.empty() && e.Code == code) attorneys.push_back(&e);
    std::vector<Item> items;
    for (Day day : days) {
      Item item;
      item.Date = day;
      item.Entered = std::min<Day>(day + static_cast<Day>(prng.Between(0, 5)), m_dates.AsOf);
      // 0–69 gives a fee, 70–91 a cost and 92–99 a trust item.
      const int kind = static_cast<int>(prng.Below(100));
      // 60% of the time one of the case's attorneys, if it has any; otherwise any employee.
      item.Emp = prng.Chance(60) && !attorneys.empty() ? prng.Pick(attorneys) : &prng.Pick(m_office.Employees);
      // 90% of the time the worker also bills; otherwise a partner bills. With no partners, the
      // worker always bills.
      item.BilEmp = prng.Chance(90) || m_partners.empty() ? item.Emp : prng.Pick(m_partners);
      if (kind < 70) {
        item.Type = 'F';
        item.Group = "0" + std::to_string(prng.Between(1, 4));
        const std::int64_t rate = RateFor(*item.Emp, c.BillRate);
        // 10–600 hundredths, which is 0.1–6.0 hours in tenths.
        item.ActHrs = prng.Between(1, 60) * 10;
        item.BilHrs = item.ActHrs;
        const int adjust = static_cast<int>(prng.Below(100));
        // For 250 hundredths: 250 × 8 / 100 = 20, × 10 = 200, which is 80% rounded down to a tenth
        // and at least 0.1 h. A write-up gives 250 × 12 / 100 × 10 = 300, which is 120%.
        if (adjust < 8) item.BilHrs = std::max<std::int64_t>(10, item.ActHrs * 8 / 100 * 10);  // written down
        else if (adjust < 11) item.BilHrs = item.ActHrs * 12 / 100 * 10;                      // written up
        item.ActAmt = Cents(item.ActHrs, rate);
        item.BilAmt = Cents(item.BilHrs, rate);
        const int flag = static_cast<int>(prng.Below(100));
        // On a receptor-split case, flags 0–9 give D and 10–19 give R, which covers every flag the
        // H and N branches test. Other cases get H for flags 0–2 and N for 3–4.
        if (c.ReceptorSplit && flag < 10) {
          item.Hndr = 'D';  // dummy: worked, nothing billable
          item.BilHrs = 0;
          item.BilAmt = 0;
        } else if (c.ReceptorSplit && flag < 20) {
          item.Hndr = 'R';
        } else if (flag < 3) {
          item.Hndr = 'H';
        } else if (flag < 5) {
          item.Hndr = 'N';
        }
        item.Description = static_cast<int>(prng.Below(static_cast<std::int64_t>(FeeDescriptions().size())));
      } else if (kind < 92) {
        item.Type = 'C';
        item.SubType = prng.Chance(70) ? 'D' : 'I';
        item.Group = item.SubType == 'D' ? "0" + std::to_string(prng.Between(1, 3)) : "0" + std::to_string(prng.Between(1, 2));
        // Direct costs are $5–$800 and indirect costs $0.25–$150, billed exactly as spent.
        item.ActAmt = item.SubType == 'D' ? prng.Between(500, 80000) : prng.Between(25, 15000);
        item.BilAmt = item.ActAmt;
        item.Description = static_cast<int>(prng.Below(static_cast<std::int64_t>(CostDescriptions().size())));
      } else {
        item.Type = 'T';
        item.SubType = prng.Chance(50) ? 'C' : 'D';
        item.Group = "01";
        // $100–$5,000 in whole dollars. Trust items keep a billed amount of 0, and Bill skips
        // them.
        item.ActAmt = prng.Between(100, 5000) * 100;
      }
      items.push_back(item);
    }
    return items;
  }

  // "02" bills at 90% and "03" at 110% of the employee's rate, truncated to cents, so 35,000
  // becomes 31,500 or 38,500. "", "01" and any other value leave the rate unchanged.
  static std::int64_t RateFor(const Employee& e, const std::string& billRate) {
    if (billRate == "02") return e.RateCents * 90 / 100;
    if (billRate == "03") return e.RateCents * 110 / 100;
    return e.RateCents;
  }

  // Bills the case's work at each month end (every third one for quarterly
  // cases) and lets the client pay, or not, afterwards.
  std::vector<BillingRecord> Bill(Case& c, std::vector<Item>& items, Prng& prng) {
    std::vector<BillingRecord> records;
    std::vector<Invoice> invoices;
    // Drawn once per case.
    const bool quarterly = prng.Chance(50);
    std::int64_t retainer = 0;
    // A closed case bills through the end of its closing month; an open case bills through the end
    // of the month before AsOf. Either way it is capped at AsOf.
    Day lastBill = c.Closed ? AddMonthsEnd(c.Closed, 0) : AddMonthsEnd(m_dates.AsOf, -1);
    lastBill = std::min(lastBill, m_dates.AsOf);
    int month = 0;
    // Walks month ends starting from the opening month; `month` counts them from 0.
    for (Day billDay = AddMonthsEnd(c.Opened, 0); billDay <= lastBill; billDay = AddMonthsEnd(billDay, 1), ++month) {
      // Quarterly cases bill at the 3rd, 6th and later every-third month ends, and always at the
      // last one, so no work is left unbilled.
      if (quarterly && month % 3 != 2 && billDay != lastBill) continue;
      Amounts parts{};
      bool any = false;
      for (Item& item : items) {
        // An item goes on the first bill made on or after its date, and only once.
        if (item.Invoice || item.Date > billDay || item.Type == 'T' || item.Hndr == 'H' || item.Hndr == 'N' ||
            item.Hndr == 'D')
          continue;
        // Items take the next number before it is known whether a bill will be made. If no item
        // qualifies, none was tagged, and the number is not used up.
        item.Invoice = m_nextInvoice;
        item.Billed = billDay;
        any = true;
        if (item.Type == 'F') parts[kFee] += item.BilAmt;
        else parts[item.SubType == 'D' ? kDirCst : kIndCst] += item.BilAmt;
      }
      // A period with nothing to bill gets no bill and no invoice number.
      if (!any) continue;
      // 6.0% of fees only.
      if (c.SalesTax) parts[kSalesTax] = Percent(parts[kFee], 60);
      if (c.FinanceCharge && !invoices.empty()) {
        const Invoice& previous = invoices.back();
        // 1.5% of what the previous invoice still owes, unless it was paid in full by this bill
        // day.
        if (!previous.PaidInFull || previous.PaidInFull > billDay) parts[kFinChg] = Percent(Sum(previous.Open), 15);
      }
      // First invoice only: RetainerMin in dollars times 100 gives cents, so 1,000 becomes
      // 100,000.
      if (invoices.empty() && c.RetainerMin > 0) parts[kRet] = c.RetainerMin * 100;
      BillingRecord bill;
      bill.Date = billDay;
      bill.Entered = std::min<Day>(billDay + static_cast<Day>(prng.Between(1, 3)), m_dates.AsOf);
      bill.Type = 'B';
      bill.Invoice = m_nextInvoice++;
      bill.InvoiceDate = billDay;
      bill.Parts = parts;
      records.push_back(bill);
      // Open starts as the billed parts, and Settle reduces it.
      Invoice invoice{bill.Invoice, billDay, parts, 0};
      Settle(c, invoice, retainer, records, prng);
      invoices.push_back(invoice);
    }
    // An invoice settled before the cutoff is moved to history with every
    // one of its transactions, so that its sums read one file.
    m_historyInvoices.clear();
    for (const Invoice& invoice : invoices) {
      // The latest record day of this invoice, starting from its own date.
      Day last = invoice.Date;
      for (const BillingRecord& record : records)
        if (record.Invoice == invoice.Number) last = std::max(last, record.Date);
      // An invoice moves to history only if nothing is left open and all of its records fall
      // before the cutoff.
      if (Sum(invoice.Open) == 0 && last < m_dates.HistoryCutoff) m_historyInvoices.insert(invoice.Number);
    }
    // Now and then a payment that no invoice has claimed yet. The product
    // keeps such cash in the payment's retainer part until an invoice takes
    // it: that is the amount its reports print for it.
    if (prng.Chance(3)) {
      BillingRecord unapplied;
      // Any day within the case's span. With Invoice 0, this record never goes to history.
      unapplied.Date = c.Opened + static_cast<Day>(prng.Below(End(c) - c.Opened + 1));
      unapplied.Entered = unapplied.Date;
      unapplied.Type = 'P';
      unapplied.Parts[kRet] = -prng.Between(100, 2000) * 100;
      records.push_back(unapplied);
      c.LastPayment = std::max(c.LastPayment, unapplied.Date);
    }
    return records;
  }

  // Payments, retainer transfers and write-offs of one invoice. Stored
  // amounts reduce what is owed, so they are negative.
  void Settle(Case& c, Invoice& invoice, std::int64_t& retainer, std::vector<BillingRecord>& records, Prng& prng) {
    // Stores the amounts negated. When the day falls after AsOf, it records nothing and returns
    // false, and each caller then leaves the invoice unchanged.
    auto book = [&](char type, Day day, const Amounts& paid) {
      if (day > m_dates.AsOf) return false;
      BillingRecord r;
      r.Date = day;
      r.Entered = day;
      r.Type = type;
      r.Invoice = invoice.Number;
      r.InvoiceDate = invoice.Date;
      for (int k = 0; k < kComponents; ++k) r.Parts[static_cast<std::size_t>(k)] = -paid[static_cast<std::size_t>(k)];
      records.push_back(r);
      return true;
    };
    // retainer holds retainer parts paid on this case's earlier invoices; it is applied to this
    // invoice's open fees first.
    if (retainer > 0 && invoice.Open[kFee] > 0) {
      const std::int64_t applied = std::min(retainer, invoice.Open[kFee]);
      Amounts transfer{};
      transfer[kFee] = applied;
      if (book('R', invoice.Date + static_cast<Day>(prng.Between(3, 10)), transfer)) {
        // book stored a zero retainer part; the transfer draws on the retainer, so the record
        // carries the amount in both the fee part and the retainer part.
        records.back().Parts[kRet] = -applied;  // the retainer it came from
        retainer -= applied;
        invoice.Open[kFee] -= applied;
      }
    }
    // A retainer that covers everything settles the invoice on its own date.
    if (Sum(invoice.Open) == 0) {
      invoice.PaidInFull = invoice.Date;
      return;
    }
    Day day = invoice.Date + static_cast<Day>(prng.Between(15, 75));
    if (prng.Chance(85)) {
      Amounts paid = invoice.Open;
      const bool partial = prng.Chance(12);
      // A partial payment is half the fee plus every other part in full: an open fee of 10,001
      // pays 5,000 and leaves 5,001.
      if (partial) paid[kFee] = invoice.Open[kFee] / 2;
      if (book('P', day, paid)) {
        for (int k = 0; k < kComponents; ++k) invoice.Open[static_cast<std::size_t>(k)] -= paid[static_cast<std::size_t>(k)];
        // The retainer part that was paid becomes balance for the fees of later invoices.
        retainer += paid[kRet];
        c.LastPayment = std::max(c.LastPayment, day);
        if (!partial) invoice.PaidInFull = day;
        // 60% of partial payers pay the rest 30–60 days later.
        if (partial && prng.Chance(60)) {
          day += static_cast<Day>(prng.Between(30, 60));
          Amounts rest = invoice.Open;
          if (book('P', day, rest)) {
            invoice.Open = Amounts{};
            invoice.PaidInFull = day;
            c.LastPayment = std::max(c.LastPayment, day);
          }
        }
      }
    }
    // For 30% of invoices not paid in full, the remaining fee is written off 180 days after the
    // invoice date. The other parts stay open, and PaidInFull stays 0.
    if (!invoice.PaidInFull && invoice.Open[kFee] > 0 && prng.Chance(30)) {
      Amounts writeOff{};
      writeOff[kFee] = invoice.Open[kFee];
      if (book('A', invoice.Date + 180, writeOff)) invoice.Open[kFee] = 0;
    }
  }

  void WriteItem(const Case& c, const Item& item) {
    const Client& client = m_office.Clients[static_cast<std::size_t>(c.ClientIndex)];
    // Billed items follow their invoice. Unbilled trust items go to history when dated before the
    // cutoff, and every other unbilled item stays current.
    const bool history = item.Invoice ? m_historyInvoices.count(item.Invoice) > 0
                                      : item.Type == 'T' && item.Date < m_dates.HistoryCutoff;
    // One counter serves both the current and history files, so each sequence number appears only
    // once.
    const long sequence = m_nextSequence++;
    FileOut& out = history ? m_historyFee : m_fee;
    out.New()
        .Text("ClientCode", client.Code)
        .RightText("CaseSuffix", c.Suffix)
        .Text("TrType", std::string(1, item.Type))
        .FileDate("TrDate", DateOf(item.Date))
        .Text("SubType", std::string(1, item.SubType))
        .Text("ActEmp", item.Emp->Code)
        .FileDate("EntryDate", DateOf(item.Entered))
        .Text("HNDR", std::string(1, item.Hndr))
        .Text("GroupCode", item.Group)
        .Text("FixedFee", "N")
        .Packed("ActHrs", item.ActHrs)
        .Packed("ActAmt", item.ActAmt)
        .Text("BilEmp", item.BilEmp->Code)
        .Packed("BilHrs", item.BilHrs)
        .Packed("BilAmt", item.BilAmt)
        .RightText("Invoice", InvoiceText(item.Invoice))
        .Text("Sequence", SequenceText(sequence));
    out.Insert();
    std::vector<std::string> lines;
    if (item.Type == 'F') {
      const std::string& text = FeeDescriptions()[static_cast<std::size_t>(item.Description)];
      lines.push_back(text);
      // Entries 0, 4, 8 and 12 get this second line.
      if (item.Description % 4 == 0) lines.push_back("Continued: see correspondence file.");
    } else if (item.Type == 'C') {
      lines.push_back(CostDescriptions()[static_cast<std::size_t>(item.Description)]);
    } else {
      lines.push_back(item.SubType == 'C' ? "Deposit to trust account" : "Disbursement from trust account");
    }
    // Suffixes 1 and 2 number the lines under one sequence.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      m_descriptions.New()
          .Text("SequenceNumber", SequenceText(sequence))
          .Text("SequenceSuffix", std::to_string(i + 1))
          .Text("Description", lines[i]);
      m_descriptions.Insert();
    }
  }

  void WriteBilling(const Case& c, const BillingRecord& r) {
    const Client& client = m_office.Clients[static_cast<std::size_t>(c.ClientIndex)];
    // Unapplied cash stays in the current file until an invoice claims it.
    const bool history = r.Invoice && m_historyInvoices.count(r.Invoice) > 0;
    FileOut& out = history ? m_historyBill : m_bill;
    auto& b = out.New()
                  .Text("ClientCode", client.Code)
                  .RightText("CaseSuffix", c.Suffix)
                  .Text("TrType", std::string(1, r.Type))
                  .FileDate("TrDate", DateOf(r.Date))
                  .FileDate("EntryDate", DateOf(r.Entered))
                  // The billed items of an invoice lie in the history fee file
                  // exactly when its billing record lies in the history file.
                  .Text("PHB", r.Type == 'B' && history ? "H" : "")
                  .RightText("Invoice", InvoiceText(r.Invoice));
    // Writes the parts in Component order under their field names.
    for (int k = 0; k < kComponents; ++k) b.Packed(kComponentFields[k], r.Parts[static_cast<std::size_t>(k)]);
    out.Insert();
  }

  Office& m_office;
  OfficeDates m_dates;
  FileOut m_fee, m_historyFee, m_bill, m_historyBill, m_descriptions;
  std::vector<const Employee*> m_partners;
  std::set<long> m_historyInvoices;  // of the case being written
  // Runs across all cases, so invoice numbers are unique across the office.
  long m_nextInvoice = 10001;
  long m_nextSequence = 1;
};

// Transactions per case: drawn between the plan's bounds, then raised evenly
// until the office holds at least the planned number.
std::vector<int> TransactionCounts(std::size_t cases, Prng& prng, const SizePlan& plan) {
  // For example, 100 cases totaling 1,200 against a minimum of 1,500: missing is 300, each is 300
  // / 100 + 1 = 4, and the new total is 1,600. The +1 covers the remainder lost to truncation, at
  // the cost of up to one extra per case.
  std::vector<int> counts(cases);
  long total = 0;
  for (auto& n : counts) {
    n = static_cast<int>(prng.Between(plan.MinFeesPerCase, plan.MaxFeesPerCase));
    total += n;
  }
  // With no cases, nothing is raised.
  if (total < plan.MinFeeTransactions && !counts.empty()) {
    const long missing = plan.MinFeeTransactions - total;
    const int each = static_cast<int>(missing / static_cast<long>(counts.size())) + 1;
    for (auto& n : counts) n += each;
  }
  return counts;
}

}  // namespace

void WriteTransactions(const std::string& folder, Office& office, Prng& prng, const SizePlan& plan,
                       const OfficeDates& dates, Summary& summary) {
  // The counts are drawn from the same prng before the writer uses it case by case, so the case
  // order fixes the output for a given seed.
  const std::vector<int> counts = TransactionCounts(office.Cases.size(), prng, plan);
  CaseWriter writer(folder, office, summary, dates);
  // counts has one entry per case, in the same order.
  for (std::size_t i = 0; i < office.Cases.size(); ++i) writer.Write(office.Cases[i], counts[i], prng);
  writer.Close();
}

}  // namespace demo_office
