// The client and case files and the files that hang off a case: description
// lines and notes, addresses, fee splits, client notes and the additional
// coordinating attorneys.
#include <cstdio>

#include "tools/demo-office/demo_model.h"
#include "tools/demo-office/file_out.h"

namespace demo_office {

namespace {

// Shifts ASCII a-z and the single-byte Latin-1 letters 0xE0-0xFE down by 32 to their capitals;
// 0xF7 is the division sign and is skipped, and 0xFF is left unchanged.
std::string Upper(std::string text) {
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) c = static_cast<char>(u - 32);
  }
  return text;
}

// A company client keeps its whole name in Last, so First is not used.
std::string ClientName(const Client& c) { return c.Company ? c.Last : c.First + " " + c.Last; }

const std::vector<std::string>& DescriptionLines() {
  static const std::vector<std::string> v = {
      "Court: Circuit Court of the county",  "Opposing party represented by counsel",
      "Client prefers e-mail correspondence", "+MTG client quarterly on status",
      "Statute of limitations calendared",   "Engagement letter signed and on file",
      "Conflict check completed, no conflicts", "Insurance carrier notified of claim",
      "Settlement authority: see client memo", "Documents stored in the main file room"};
  return v;
}

const std::vector<std::string>& NoteLines() {
  static const std::vector<std::string> v = {
      "Called client re overdue balance; promised payment by month end",
      "Sent second reminder letter on the past-due statement",
      "Client disputes invoice; partner to review time entries",
      "Payment plan agreed: monthly installments",
      "Client requested statements by e-mail only",
      "Account referred to responsible partner for follow-up"};
  return v;
}

// A note's sequence character: 0-9, then A-Z.
char Sequence(int n) { return n < 10 ? static_cast<char>('0' + n) : static_cast<char>('A' + (n - 10)); }

// Each Cities() entry is split at '|' into the city and the state with ZIP; an entry without '|'
// would go whole into both fields, as find gives npos and npos + 1 wraps to 0.
void WriteAddress(FileOut& out, const std::string& key, const char* type, const std::string& name,
                  const std::string& second, Prng& prng) {
  const std::string& city = prng.Pick(Cities());
  out.New()
      .Text("Code", key)
      .Text("AddressType", type)
      .Text("FullName", name)
      .Text("SecondNameLine", second)
      .Text("AddLine1", std::to_string(prng.Between(1, 9999)) + " " + prng.Pick(Streets()))
      .Text("AddLine2", prng.Chance(30) ? "Apt. " + std::to_string(prng.Between(1, 40)) : "")
      .Text("City", city.substr(0, city.find('|')))
      .Text("StateZip", city.substr(city.find('|') + 1))
      .Text("Phone1", "(" + std::to_string(prng.Between(201, 989)) + ") 555-" + std::to_string(prng.Between(1000, 9999)));
  out.Insert();
}

}  // namespace

void WriteCaseFiles(const std::string& folder, const Office& office, Prng& prng, const OfficeDates&,
                    Summary& summary) {
  // The four files stay open through the case loop, each case adding to any of them, and are
  // closed together after the client notes.
  FileOut descriptions(folder, "Cdesc.qf", summary);
  FileOut addresses(folder, "CaseAddr.qf", summary);
  FileOut splits(folder, "FSplit.qf", summary);
  FileOut notes(folder, "Note.qf", summary);
  for (const Case& c : office.Cases) {
    const Client& client = office.Clients[static_cast<std::size_t>(c.ClientIndex)];
    const std::string key = CaseKey(office, c);
    // Description lines 02 onwards, then the case notes from line 31.
    const int lines = static_cast<int>(prng.Between(1, 5));
    for (int line = 2; line < 2 + lines; ++line) {
      char number[3];
      std::snprintf(number, sizeof number, "%02d", line);
      descriptions.New()
          .Text("ClientCode", client.Code)
          .RightText("CaseSuffix", c.Suffix)
          .Text("LineNumber", number)
          .Text("DescLine", prng.Pick(DescriptionLines()));
      descriptions.Insert();
    }
    const int noteLines = prng.Chance(40) ? static_cast<int>(prng.Between(1, 4)) : 0;
    for (int line = 31; line < 31 + noteLines; ++line) {
      descriptions.New()
          .Text("ClientCode", client.Code)
          .RightText("CaseSuffix", c.Suffix)
          .Text("LineNumber", std::to_string(line))
          .Text("DescLine", prng.Pick(NoteLines()));
      descriptions.Insert();
    }
    // Addresses: a statement address for many cases, alternate and home
    // addresses for some ("S", "X" and "Z").
    if (prng.Chance(40)) WriteAddress(addresses, key, "S", ClientName(client), "Accounts payable", prng);
    if (prng.Chance(10)) WriteAddress(addresses, key, "X", ClientName(client), "c/o " + prng.Pick(LastNames()), prng);
    if (!client.Company && prng.Chance(10)) WriteAddress(addresses, key, "Z", ClientName(client), "", prng);
    // Between(20, 60) times 10000 stores the per cent with four decimals: 35 becomes 350000,
    // 35.0000 per cent; the cost share is either the same or zero.
    if (c.ReceptorSplit) {
      const std::int64_t fee = prng.Between(20, 60) * 10000;  // per cent, four decimals
      splits.New()
          .Text("Dummy", "DUMMY " + c.RespAtty[0])
          .Text("ClientCode", client.Code)
          .RightText("CaseSuffix", c.Suffix)
          .Packed("FeePerCent", fee)
          .Packed("CostPerCent", prng.Chance(50) ? fee : 0);
      splits.Insert();
    }
    // One to three notes per chosen case, sequenced '0', '1', '2'.
    if (prng.Chance(10)) {
      const int count = static_cast<int>(prng.Between(1, 3));
      for (int n = 0; n < count; ++n) {
        notes.New()
            .Text("ClientCode", client.Code)
            .Text("CaseCode", c.Suffix)
            .Text("Sequence", std::string(1, Sequence(n)))
            .Text("NoteText", prng.Pick(NoteLines()));
        notes.Insert();
      }
    }
  }
  // Client notes (delinquent accounts): the case part stays blank.
  for (const Client& client : office.Clients) {
    if (!prng.Chance(15)) continue;
    const int count = static_cast<int>(prng.Between(1, 3));
    for (int n = 0; n < count; ++n) {
      notes.New()
          .Text("ClientCode", client.Code)
          .Text("CaseCode", "")
          .Text("Sequence", std::string(1, Sequence(n)))
          .Text("NoteText", prng.Pick(NoteLines()));
      notes.Insert();
    }
  }
  descriptions.Close();
  addresses.Close();
  splits.Close();
  notes.Close();

  // Additional coordinating attorneys of some clients, with shares that add
  // up to 100 per cent.
  FileOut cca(folder, vexo::common::kCoordinatingAttorneyFileName, summary);
  // Only employees of class "PA" or "AS" are drawn as coordinating attorneys.
  std::vector<const Employee*> partners;
  for (const auto& e : office.Employees)
    if (e.Class == "PA" || e.Class == "AS") partners.push_back(&e);
  static const char* kAttyFields[] = {"Atty1", "Atty2", "Atty3"};
  static const char* kPctFields[] = {"Pct1", "Pct2", "Pct3"};
  // Each row adds up to 100.00; an empty third share ends the loop at two attorneys.
  static const char* kShares[][3] = {{"50.00", "50.00", ""}, {"60.00", "40.00", ""}, {"50.00", "30.00", "20.00"}};
  for (const Client& client : office.Clients) {
    if (!prng.Chance(10)) continue;
    const auto& shares = kShares[prng.Below(3)];
    // The record filled is the one New opened; it is kept until Insert writes it.
    auto& record = cca.New().Text("ClientCode", client.Code);
    for (int i = 0; i < 3 && shares[i][0] != '\0'; ++i)
      record.Text(kAttyFields[i], prng.Pick(partners)->Code).Text(kPctFields[i], shares[i]);
    cca.Insert();
  }
  cca.Close();
}

void WriteClientAndCaseFiles(const std::string& folder, const Office& office, const OfficeDates&,
                             Summary& summary) {
  FileOut clients(folder, "YClient.qf", summary);
  for (const Client& c : office.Clients) {
    clients.New()
        .Text("Code", c.Code)
        .Text("CapLastName", Upper(c.Last))
        .Text("FirstName", c.First)
        .Text("LastName", c.Last)
        .Text("SecondNameLine", c.SecondLine)
        .Text("AddLine1", c.Addr1)
        .Text("AddLine2", c.Addr2)
        .Text("City", c.City)
        .Text("StateZip", c.StateZip)
        .Text("Phone1", c.Phone1)
        .Text("Phone2", c.Phone2)
        .Text("OfficeCode", c.Office)
        .Text("CCACode", c.Cca)
        .Text("Type1Code", c.Type1)
        .Text("Type2Code", c.Type2)
        .Text("BillRateCode", c.BillRate)
        .Text("SalesTax", c.SalesTax ? "1" : "0")
        .Text("FinanceCharge", c.FinanceCharge ? "Y" : "N")
        .Text("AltBillFmtCode", c.AltBillFmt)
        .Text("Active", c.Active ? "0" : "9")
        .Packed("Threshhold", c.Threshold);
    clients.Insert();
  }
  clients.Close();

  FileOut cases(folder, "YCase.qf", summary);
  for (const Case& c : office.Cases) {
    const Client& client = office.Clients[static_cast<std::size_t>(c.ClientIndex)];
    // Both Case Suffix forms are written, right-aligned in CaseSuffix and as given in
    // LeftJustCaseSfx, and the two combined keys join a 7-byte suffix with the 7-byte client code.
    auto& r = cases.New()
                  .Text("ClientCode", client.Code)
                  .RightText("CaseSuffix", c.Suffix)
                  .Text("AltID", c.AltId)
                  .Text("AltFmt", c.AltFmt)
                  .Text("DescLine1", c.Desc1)
                  .Text("RespAtty1", c.RespAtty[0])
                  .Text("RespAtty2", c.RespAtty[1])
                  .Text("RespAtty3", c.RespAtty[2])
                  .Text("DeptCode", c.Dept)
                  .Text("Type1Code", c.Types[0])
                  .Text("Type2Code", c.Types[1])
                  .Text("Type3Code", c.Types[2])
                  .Text("SalesTax", c.SalesTax ? "1" : "0")
                  .Text("FinanceCharge", c.FinanceCharge ? "Y" : "N")
                  .Text("MsgCode", c.MsgCode)
                  .Text("FeeBCC", "M")
                  .Text("CostBCC", "M")
                  .Text("Status1", c.Closed ? "C" : "A")
                  .Text("Status2", c.ReceptorSplit ? "R" : "")
                  .Text("BillRateCode", c.BillRate)
                  .Text("RTCode", c.RetainerMin > 0 ? "R" : "")
                  .Text("LeftJustCaseSfx", c.Suffix)
                  .Text("First10LastName", client.Last)
                  .Text("CCACode", client.Cca)
                  .Packed("Threshhold", c.Threshold)
                  .Packed("FeeBudget", c.FeeBudgetCents)
                  .Packed("CostBudget", c.CostBudgetCents)
                  .Packed("RetainerMin", c.RetainerMin)
                  .FileDate("DateOpened", DateOf(c.Opened))
                  .FileDate("DateLastUpdate", DateOf(c.LastPosting ? c.LastPosting : c.Opened))
                  // Case suffix and client code, the suffix left- and right-aligned.
                  .Text("LeftCaseClient", LeftAligned(c.Suffix, 7) + LeftAligned(client.Code, 7))
                  .Text("RightCaseClient", RightAligned(c.Suffix, 7) + LeftAligned(client.Code, 7));
    // The last-payment and closing dates are written only when set, so a zero day never becomes a
    // date.
    if (c.LastPayment) r.FileDate("DateLastPmt", DateOf(c.LastPayment));
    if (c.Closed) r.FileDate("DateClosed", DateOf(c.Closed));
    cases.Insert();
  }
  cases.Close();
}

}  // namespace demo_office
