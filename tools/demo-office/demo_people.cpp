// The office's employees, clients and cases.
#include <algorithm>
#include <set>

#include "tools/demo-office/demo_model.h"

namespace demo_office {

namespace {

// One staff class: its class code, the rate class it is given, its share of new hires in percent
// and the range its hourly rate is drawn from.
struct ClassPlan {
  const char* Class;
  const char* RateClass;
  // The four shares add up to 100, so the cumulative scan in BuildPeople always lands on a class.
  int Percent;
  std::int64_t MinRate;  // dollars per hour
  std::int64_t MaxRate;
};

// The cumulative bounds are 20, 55, 85 and 100, so a draw of 0–19 gives PA, 20–54 AS, 55–84 PL and
// 85–99 CL. These class codes are the "M" entries of the code table.
constexpr ClassPlan kClasses[] = {
    {"PA", "P1", 20, 350, 550}, {"AS", "A1", 35, 200, 325}, {"PL", "L1", 30, 95, 160}, {"CL", "C1", 15, 60, 90}};

std::string Phone(Prng& prng) {
  return "(" + std::to_string(prng.Between(201, 989)) + ") " + std::to_string(prng.Between(200, 999)) + "-" +
         std::to_string(prng.Between(1000, 9999));
}

// The employees whose class is one of `classes`.
std::vector<const Employee*> OfClass(const Office& office, std::initializer_list<const char*> classes) {
  // Employees form the outer loop, so the result keeps the office's employee order, and with
  // distinct class names each employee appears at most once. The pointers stay valid only while
  // office.Employees is not reallocated.
  std::vector<const Employee*> out;
  for (const auto& e : office.Employees)
    for (const char* c : classes)
      if (e.Class == c) out.push_back(&e);
  return out;
}

}  // namespace

// BuildClientsAndCases picks partners and lawyers from the employees made here, so this must run
// first.
void BuildPeople(Office& office, Prng& prng, const SizePlan& plan) {
  // Codes handed out so far, used to catch repeated initials.
  std::set<std::string> codes;
  // In table order the "D" codes are LI, TR, ES and AD; only the first three are drawn below, and
  // AD is kept for clerks.
  const auto depts = CodesOfType("D");
  const OfficeDates dates = DemoDates();
  for (int i = 0; i < plan.Employees; ++i) {
    Employee e;
    e.First = prng.Pick(FirstNames());
    e.Last = prng.Pick(LastNames());
    // First-name initial, a random capital A–Z, then last-name initial.
    e.Initials = std::string(1, e.First[0]) + std::string(1, static_cast<char>('A' + prng.Below(26))) +
                 std::string(1, e.Last[0]);
    std::string code = e.Initials;
    // A taken code gets the first initial and the employee's number instead.
    if (codes.count(code)) code = e.Initials.substr(0, 1) + RightAligned(std::to_string(i), 3);
    // The loop starts at 1, so only the padding turns into zeros: employee 7 with taken initials
    // gets "J  7", which becomes "J007". A number above 999 keeps only its last three digits.
    for (std::size_t p = 1; p < code.size(); ++p)
      if (code[p] == ' ') code[p] = '0';
    codes.insert(code);
    e.Code = code;
    // The first employees are the partners, so every size has some.
    const int draw = i < 2 ? 0 : static_cast<int>(prng.Below(100));
    // This default is never used in the end, because the shares sum to 100 and a draw is at most
    // 99.
    const ClassPlan* cls = &kClasses[0];
    for (int sum = 0; const auto& c : kClasses) {
      sum += c.Percent;
      if (draw < sum) {
        cls = &c;
        break;
      }
    }
    e.Class = cls->Class;
    e.RateClass = cls->RateClass;
    // For PA this is Between(70, 110) × 500, which gives 35,000–55,000 cents, that is $350–$550 in
    // $5 steps.
    e.RateCents = prng.Between(cls->MinRate / 5, cls->MaxRate / 5) * 500;  // whole five dollars
    // Clerks go to AD half the time; everyone else gets LI, TR or ES.
    e.Dept = e.Class == std::string("CL") && prng.Chance(50) ? "AD" : depts[static_cast<std::size_t>(prng.Below(3))];
    // Hired between 30 and 6000 days before the office's first day.
    e.Hired = dates.First - static_cast<Day>(prng.Between(30, 6000));
    office.Employees.push_back(e);
  }
}

// Adds whole clients until the case count reaches plan.MinCases. Each client takes 1–5 cases, so
// the total can pass the target by up to 4.
void BuildClientsAndCases(Office& office, Prng& prng, const SizePlan& plan, const OfficeDates& dates) {
  const auto lawyers = OfClass(office, {"PA", "AS"});
  // Cca picks from this list, so it must not be empty; BuildPeople makes the first two employees
  // partners.
  const auto partners = OfClass(office, {"PA"});
  const auto offices = CodesOfType("O");
  const auto clientTypes = CodesOfType("L");
  const auto caseTypes = CodesOfType("A");
  const auto messages = CodesOfType("S");
  const std::vector<std::string> formats = {"STD", "LIT", "EST", ""};
  // Client codes and case suffixes count up across the whole office, so each one is unique.
  int nextClient = 1001;
  int nextCase = 10001;
  while (static_cast<int>(office.Cases.size()) < plan.MinCases) {
    Client cl;
    cl.Code = std::to_string(nextClient++);
    cl.Company = prng.Chance(35);
    if (cl.Company) {
      cl.Last = prng.Pick(CompanyWords()) + " " + prng.Pick(std::vector<std::string>{"Industries", "Holdings", "LLC",
                                                                                      "Partners", "Inc.", "Group"});
      cl.SecondLine = "Attn: " + prng.Pick(FirstNames()) + " " + prng.Pick(LastNames());
      // Companies are CO 80% of the time, otherwise GV or NP.
      cl.Type1 = prng.Chance(80) ? "CO" : prng.Pick(std::vector<std::string>{"GV", "NP"});
    } else {
      cl.First = prng.Pick(FirstNames());
      cl.Last = prng.Pick(LastNames());
      cl.Type1 = prng.Chance(85) ? "IN" : "ES";
    }
    cl.Type2 = prng.Chance(30) ? prng.Pick(clientTypes) : "";
    cl.Addr1 = std::to_string(prng.Between(1, 9999)) + " " + prng.Pick(Streets());
    cl.Addr2 = prng.Chance(25) ? "Suite " + std::to_string(prng.Between(100, 900)) : "";
    const std::string& city = prng.Pick(Cities());
    // Each Cities entry is "city|state zip": "Springfield|IL 62701" gives City "Springfield" and
    // StateZip "IL 62701".
    cl.City = city.substr(0, city.find('|'));
    cl.StateZip = city.substr(city.find('|') + 1);
    cl.Phone1 = Phone(prng);
    cl.Phone2 = prng.Chance(40) ? Phone(prng) : "";
    cl.Office = prng.Pick(offices);
    cl.Cca = prng.Pick(partners)->Code;
    cl.BillRate = prng.Chance(60) ? "" : prng.Pick(std::vector<std::string>{"01", "02", "03"});
    cl.AltBillFmt = prng.Pick(formats);
    cl.SalesTax = prng.Chance(15);
    cl.FinanceCharge = prng.Chance(30);
    cl.Active = prng.Chance(92);
    // 25 to 500 in steps of 25, or 0 for none.
    cl.Threshold = prng.Chance(20) ? prng.Between(1, 20) * 25 : 0;
    const int cases = static_cast<int>(prng.Between(1, 5));
    for (int k = 0; k < cases; ++k) {
      Case c;
      // The client is pushed only after its cases, so its future index is the current client
      // count.
      c.ClientIndex = static_cast<int>(office.Clients.size());
      c.Suffix = std::to_string(nextCase++);
      const std::string type = prng.Pick(caseTypes);
      c.Types = {type, prng.Chance(30) ? prng.Pick(caseTypes) : "", prng.Chance(10) ? prng.Pick(caseTypes) : ""};
      // LT, EM and FA go to LI, PR goes to ES, and every other type goes to TR.
      c.Dept = type == "LT" || type == "EM" || type == "FA" ? "LI" : type == "PR" ? "ES" : "TR";
      // Opened falls in [First, AsOf - 91], which leaves each case at least 90 days of activity.
      // AsOf must lie more than 90 days after First.
      c.Opened = dates.First + static_cast<Day>(prng.Below(dates.AsOf - dates.First - 90));
      c.Closed = prng.Chance(35) ? c.Opened + static_cast<Day>(prng.Between(90, 720)) : 0;
      // A closing on or after AsOf has not happened yet, so the case stays open (0).
      if (c.Closed >= dates.AsOf) c.Closed = 0;
      // For example, litigation case 10001 gets "CV-", the opening year, "-10001".
      c.AltId = (type == "LT" ? "CV-" : "M-") + std::to_string(DateOf(c.Opened).year) + "-" + c.Suffix;
      c.AltFmt = prng.Chance(70) ? cl.AltBillFmt : "";
      c.Desc1 = prng.Pick(MatterSubjects()) + (cl.Company ? " - " + cl.Last : "");
      c.RespAtty[0] = prng.Pick(lawyers)->Code;
      c.RespAtty[1] = prng.Chance(50) ? prng.Pick(lawyers)->Code : "";
      c.RespAtty[2] = prng.Chance(20) ? prng.Pick(lawyers)->Code : "";
      c.MsgCode = prng.Chance(50) ? prng.Pick(messages) : "";
      c.BillRate = prng.Chance(70) ? cl.BillRate : prng.Pick(std::vector<std::string>{"", "01", "02", "03"});
      c.SalesTax = cl.SalesTax;
      c.FinanceCharge = cl.FinanceCharge;
      c.ReceptorSplit = prng.Chance(10);
      c.Threshold = prng.Chance(15) ? prng.Between(1, 10) * 50 : 0;
      // $2,000–$40,000 in $1,000 steps; the cost budget is a tenth of it.
      c.FeeBudgetCents = prng.Chance(40) ? prng.Between(20, 400) * 100000 : 0;
      c.CostBudgetCents = c.FeeBudgetCents > 0 ? c.FeeBudgetCents / 10 : 0;
      // 1,000–10,000 in steps of 500; Bill multiplies this by 100 to get the retainer part in
      // cents.
      c.RetainerMin = prng.Chance(25) ? prng.Between(2, 20) * 500 : 0;
      // Taken before the push, so it is the case's position in office.Cases.
      cl.Cases.push_back(static_cast<int>(office.Cases.size()));
      office.Cases.push_back(c);
    }
    office.Clients.push_back(cl);
  }
}

}  // namespace demo_office
