// The demo office in memory while it is written: its people, clients and
// cases, and the shared pieces of the generator (dates, sizes, text pools).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/date.h"
#include "tools/demo-office/demo_office.h"
#include "tools/demo-office/demo_prng.h"

namespace demo_office {

// Days as day numbers, for arithmetic.
using Day = std::int32_t;
Day DayOf(const vexo::common::Date& date);
vexo::common::Date DateOf(Day day);
Day AddMonthsEnd(Day day, int months);  // the last day of the month `months` later

// The office's calendar: activity from the first day to the as-of day; the
// history files hold what was settled before the cutoff.
struct OfficeDates {
  Day First;
  Day AsOf;
  Day HistoryCutoff;
};
OfficeDates DemoDates();

struct SizePlan {
  int Employees;
  int MinCases;               // clients are added until the cases reach this
  long MinFeeTransactions;    // the fee and history fee files together hold at least this
  int MinFeesPerCase;
  int MaxFeesPerCase;
  int DocketEntriesPerCase;   // at most
};
SizePlan PlanFor(OfficeSize size);

struct Employee {
  std::string Code;  // four characters, left-aligned
  std::string First;
  std::string Last;
  std::string Initials;
  std::string Dept;   // code table "D"
  std::string Class;  // code table "M": PA, AS, PL, CL
  std::string RateClass;
  std::int64_t RateCents;  // standard hourly rate
  Day Hired;
};

struct Client {
  std::string Code;  // left-aligned in 7
  bool Company = false;
  std::string First, Last, SecondLine, Addr1, Addr2, City, StateZip, Phone1, Phone2;
  std::string Office, Cca, Type1, Type2, BillRate, AltBillFmt;
  bool SalesTax = false;
  bool FinanceCharge = false;
  bool Active = true;
  std::int64_t Threshold = 0;
  std::vector<int> Cases;  // indexes into the case list
};

struct Case {
  int ClientIndex = 0;
  std::string Suffix;  // digits, right-aligned in 7 when written
  std::string AltId, AltFmt, Desc1;
  std::array<std::string, 3> RespAtty;
  std::string Dept;
  std::array<std::string, 3> Types;
  std::string MsgCode, BillRate;
  bool SalesTax = false;
  bool FinanceCharge = false;
  bool ReceptorSplit = false;  // Status2 "R": fee split with a dummy timekeeper
  std::int64_t Threshold = 0;
  std::int64_t FeeBudgetCents = 0;
  std::int64_t CostBudgetCents = 0;
  std::int64_t RetainerMin = 0;  // whole dollars
  Day Opened = 0;
  Day Closed = 0;  // 0: open
  // Filled while its transactions are written.
  Day LastPosting = 0;
  Day LastPayment = 0;
};

struct Office {
  std::vector<Employee> Employees;
  std::vector<Client> Clients;
  std::vector<Case> Cases;
};

// The key of a case in the product files: client code left-aligned in 7 and
// the case suffix right-aligned in 7.
std::string CaseKey(const Office& office, const Case& c);
std::string RightAligned(const std::string& text, std::size_t width);
std::string LeftAligned(const std::string& text, std::size_t width);

// Text pools.
const std::vector<std::string>& FirstNames();
const std::vector<std::string>& LastNames();
const std::vector<std::string>& Streets();
const std::vector<std::string>& Cities();  // "City|ST 12345"
const std::vector<std::string>& CompanyWords();
const std::vector<std::string>& MatterSubjects();
const std::vector<std::string>& FeeDescriptions();   // may hold narrative codes
const std::vector<std::string>& CostDescriptions();
const std::vector<std::string>& DocketDescriptions();
const std::vector<std::string>& OpposingCounsel();
const std::vector<std::string>& CourtPlaces();

// Code table contents the generator draws from.
struct CodeEntry {
  const char* Type;     // table type letter
  const char* SubType;  // second letter (group codes: the transaction type)
  const char* Code;
  const char* Description;
};
const std::vector<CodeEntry>& CodeTableEntries();
// The codes of one table type, in table order.
std::vector<std::string> CodesOfType(const char* type);

// Narrative codes: three letters and their phrase.
struct Narrative {
  const char* Code;
  const char* Text;
};
const std::vector<Narrative>& NarrativeCodes();

// Parts of the generator, in the order they run.
void BuildPeople(Office& office, Prng& prng, const SizePlan& plan);
void BuildClientsAndCases(Office& office, Prng& prng, const SizePlan& plan, const OfficeDates& dates);
void WriteMasterFiles(const std::string& folder, const Office& office, Summary& summary);
void WriteCaseFiles(const std::string& folder, const Office& office, Prng& prng, const OfficeDates& dates,
                    Summary& summary);
void WriteTransactions(const std::string& folder, Office& office, Prng& prng, const SizePlan& plan,
                       const OfficeDates& dates, Summary& summary);
void WriteDocket(const std::string& folder, const Office& office, Prng& prng, const SizePlan& plan,
                 const OfficeDates& dates, Summary& summary);
void WriteClientAndCaseFiles(const std::string& folder, const Office& office, const OfficeDates& dates,
                             Summary& summary);
// The settings files in `folder`; `dataFolder` is the office's data folder
// setting (the folder itself, or a server location).
void WriteSettings(const std::string& folder, const std::string& dataFolder, Summary& summary);
// The case manager's files in folder/cmdata: the category list MASTER.DSC,
// the templates' description files and their data files.
void WriteCaseManagerCategories(const std::string& folder);
void WriteCaseManagerFiles(const std::string& folder, const Office& office, Prng& prng, const OfficeDates& dates,
                           Summary& summary);

}  // namespace demo_office
