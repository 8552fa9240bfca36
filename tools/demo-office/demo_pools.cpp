// The demo office's fixed pieces: its calendar, the size plans, the code
// table and the pools of names and texts it draws from.
#include <stdexcept>

#include "tools/demo-office/demo_model.h"

namespace demo_office {

// Counts days from the std::chrono::sys_days epoch, so consecutive calendar days differ by one;
// DateOf reverses it.
Day DayOf(const vexo::common::Date& date) {
  return static_cast<Day>(std::chrono::sys_days(date.toChrono()).time_since_epoch().count());
}

// Inverse of DayOf: DateOf(DayOf(d)) gives d back.
vexo::common::Date DateOf(Day day) {
  return vexo::common::Date::fromChrono(std::chrono::year_month_day(std::chrono::sys_days(std::chrono::days(day))));
}

// Returns the last day of the month that lies `months` after day's month. 0 gives the end of the
// same month and -1 the end of the one before. year_month arithmetic carries across year
// boundaries, and year_month_day_last handles month lengths and leap years.
Day AddMonthsEnd(Day day, int months) {
  auto ymd = DateOf(day).toChrono();
  auto month = std::chrono::year_month(ymd.year(), ymd.month()) + std::chrono::months(months);
  return static_cast<Day>(
      std::chrono::sys_days(std::chrono::year_month_day_last(month.year(), std::chrono::month_day_last(month.month())))
          .time_since_epoch()
          .count());
}

// Three fixed days, so every seed shares one calendar.
OfficeDates DemoDates() {
  return {DayOf({2021, 1, 4}), DayOf({2024, 12, 31}), DayOf({2023, 7, 1})};
}

// Each enumerator returns its own plan; the throw is reached only for a value outside the three.
SizePlan PlanFor(OfficeSize size) {
  switch (size) {
    case OfficeSize::Small: return {10, 30, 1500, 30, 70, 5};
    case OfficeSize::Medium: return {30, 1800, 90000, 35, 65, 5};
    case OfficeSize::Large: return {150, 20500, 1000000, 30, 72, 3};
  }
  throw std::logic_error("Unknown office size.");
}

// Text that is too long keeps its rightmost characters ("12345" at width 3 gives "345"); text that
// is too short is padded on the left ("7" gives "  7").
std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text.substr(text.size() - width) : std::string(width - text.size(), ' ') + text;
}

// Cuts the text to `width` characters or pads it with spaces on the right: "1001" at width 7 gives
// "1001   ".
std::string LeftAligned(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, std::min(text.size(), width));
  out.resize(width, ' ');
  return out;
}

// Always 14 characters: the client code left-aligned in 7, then the suffix right-aligned in 7.
// Client 1001 with case 10001 gives "1001     10001".
std::string CaseKey(const Office& office, const Case& c) {
  return LeftAligned(office.Clients[static_cast<std::size_t>(c.ClientIndex)].Code, 7) + RightAligned(c.Suffix, 7);
}

// Each pool is a function-local static, built on the first call and shared afterwards. Prng::Pick
// indexes into these pools, so their order and size decide what a given seed produces.
const std::vector<std::string>& FirstNames() {
  static const std::vector<std::string> v = {
      "James",  "Mary",    "Robert", "Patricia", "John",     "Jennifer", "Michael", "Linda",   "David",
      "Susan",  "William", "Karen",  "Richard",  "Nancy",    "Joseph",   "Lisa",    "Thomas",  "Betty",
      "Daniel", "Sandra",  "Paul",   "Ashley",   "Mark",     "Donna",    "Steven",  "Carol",   "Andrew",
      "Emily",  "Kenneth", "Helen",  "Brian",    "Michelle", "George",   "Laura",   "Edward",  "Rachel",
      "Ronald", "Janet",   "Gary",   "Maria",    "Jos\xE9",  "Ren\xE9",  "Zo\xEB",  "Bj\xF6rn", "Fran\xE7oise"};
  return v;
}

const std::vector<std::string>& LastNames() {
  // "Nu\xF1" "ez" is split into two literals because a hex escape keeps consuming hex digits, and
  // 'e' is one.
  static const std::vector<std::string> v = {
      "Smith",    "Johnson",  "Williams", "Brown",    "Jones",    "Garcia",    "Miller",  "Davis",
      "Rodriguez", "Martinez", "Hernandez", "Lopez",  "Gonzalez", "Wilson",    "Anderson", "Thomas",
      "Taylor",   "Moore",    "Jackson",  "Martin",   "Lee",      "Perez",     "Thompson", "White",
      "Harris",   "Sanchez",  "Clark",    "Ramirez",  "Lewis",    "Robinson",  "Walker",  "Young",
      "Allen",    "King",     "Wright",   "Scott",    "Torres",   "Nguyen",    "Hill",    "Flores",
      "O'Brien",  "McAllister", "Van der Berg", "M\xFCller", "Nu\xF1" "ez"};
  return v;
}

const std::vector<std::string>& Streets() {
  static const std::vector<std::string> v = {"Main Street", "Oak Avenue",  "Maple Drive",   "Cedar Lane",
                                             "Elm Street",  "Park Place",  "Lakeview Road", "Hillcrest Court",
                                             "River Road",  "Washington Blvd", "Market Street", "Church Street"};
  return v;
}

// Uses the "city|state zip" form that BuildClientsAndCases splits at the '|'.
const std::vector<std::string>& Cities() {
  static const std::vector<std::string> v = {"Springfield|IL 62701", "Riverton|WY 82501", "Fairview|OR 97024",
                                             "Madison|WI 53703",     "Franklin|TN 37064", "Greenville|SC 29601",
                                             "Salem|MA 01970",       "Clinton|IA 52732",  "Georgetown|TX 78626",
                                             "Arlington|VA 22201"};
  return v;
}

const std::vector<std::string>& CompanyWords() {
  static const std::vector<std::string> v = {"Acme",      "Summit",   "Pioneer", "Northwind", "Bluewater",
                                             "Granite",   "Keystone", "Liberty", "Redwood",   "Silverline",
                                             "Harborview", "Meridian", "Oakridge", "Sterling", "Trident"};
  return v;
}

// For company clients, BuildClientsAndCases appends " - " and the company name.
const std::vector<std::string>& MatterSubjects() {
  static const std::vector<std::string> v = {
      "Breach of contract",        "Purchase of office building", "Estate administration",
      "Custody and support",       "Wrongful termination claim",  "Trademark registration",
      "Tax audit defense",         "Personal injury claim",       "Lease negotiation",
      "Business formation",        "Collection action",           "Zoning variance",
      "Partnership dissolution",   "Will and trust planning",     "Construction lien dispute",
      "Insurance coverage dispute"};
  return v;
}

// Entries beginning with "+" carry a three-letter code from NarrativeCodes, and one entry holds
// text between double slashes. WriteItem adds a second line to entries 0, 4, 8 and 12.
const std::vector<std::string>& FeeDescriptions() {
  static const std::vector<std::string> v = {
      "+TCW client re: status of matter and next steps",
      "Review and revise draft agreement; +LTR opposing counsel",
      "+RES on limitation period and tolling provisions",
      "Prepare for and attend deposition of witness",
      "+MTG client to review settlement options",
      "Draft motion for summary judgment",
      "Review discovery responses and prepare deficiency letter",
      "+CRT on motion hearing; report to client",
      "Prepare closing documents and settlement statement",
      "Revise estate plan documents per client comments",
      "Analyze lease terms and prepare comments",
      "Prepare interrogatories and requests for production",
      "+TCW opposing counsel re: scheduling. //Internal: check conflicts//",
      "Draft and file complaint; arrange service of process",
      "Review title commitment and survey"};
  return v;
}

const std::vector<std::string>& CostDescriptions() {
  static const std::vector<std::string> v = {"Court filing fee", "Photocopies",       "Courier delivery",
                                             "Deposition transcript", "Postage",       "Expert witness retainer",
                                             "Travel - mileage", "Recording fee",      "Long distance charges",
                                             "Process server"};
  return v;
}

// These descriptions also use the "+" narrative codes.
const std::vector<std::string>& DocketDescriptions() {
  static const std::vector<std::string> v = {
      "Hearing on motion to dismiss",      "Deposition of plaintiff",        "Status conference with the court",
      "Deadline: discovery responses due", "Settlement conference",          "+MTG client to prepare testimony",
      "Mediation session",                 "Trial preparation meeting",      "Closing of real estate transaction",
      "Deadline: file answer to complaint", "Probate court hearing",         "+TCW expert witness"};
  return v;
}

const std::vector<std::string>& OpposingCounsel() {
  static const std::vector<std::string> v = {"Harold Greene, Greene & Lowe",    "Maria Castillo, Castillo Law",
                                             "Peter Osei, Osei Partners",        "Lena Fischer, Fischer Kane LLP",
                                             "Tom Bradley, City Attorney Office", "Grace Kim, Kim & Associates"};
  return v;
}

const std::vector<std::string>& CourtPlaces() {
  static const std::vector<std::string> v = {"County Courthouse, Room 204",   "Federal Building, Courtroom 3",
                                             "Conference Room A",              "Mediation Center, Suite 500",
                                             "Probate Court, 2nd Floor",       "Client's offices"};
  return v;
}

// Each entry is a type letter, a second letter (blank except under "G"), a code and a description.
// CodesOfType returns codes in the order they appear here, and BuildPeople relies on the D order.
const std::vector<CodeEntry>& CodeTableEntries() {
  static const std::vector<CodeEntry> v = {
      {"O", " ", "01", "Main Office"},
      {"O", " ", "02", "Downtown Office"},
      {"O", " ", "03", "North County Office"},
      {"L", " ", "IN", "Individual"},
      {"L", " ", "CO", "Corporation"},
      {"L", " ", "ES", "Estate or trust"},
      {"L", " ", "GV", "Government agency"},
      {"L", " ", "NP", "Non-profit organization"},
      {"A", " ", "LT", "Litigation"},
      {"A", " ", "RE", "Real estate"},
      {"A", " ", "PR", "Probate and estates"},
      {"A", " ", "FA", "Family law"},
      {"A", " ", "EM", "Employment"},
      {"A", " ", "IP", "Intellectual property"},
      {"A", " ", "TX", "Tax"},
      {"A", " ", "CO", "Corporate"},
      {"D", " ", "LI", "Litigation Department"},
      {"D", " ", "TR", "Transactions Department"},
      {"D", " ", "ES", "Estates Department"},
      {"D", " ", "AD", "Administration"},
      {"M", " ", "PA", "Partner"},
      {"M", " ", "AS", "Associate"},
      {"M", " ", "PL", "Paralegal"},
      {"M", " ", "CL", "Law clerk"},
      {"S", " ", "01", "Thank you for your business. Payment is due within 30 days of the statement date."},
      {"S", " ", "02",
       "Your account is past due. Please remit the balance shown promptly to avoid a finance charge on the "
       "unpaid amount."},
      {"S", " ", "03", "Please note our new address for payments: 100 Main Street, Suite 400."},
      {"S", " ", "04", "Season's greetings from all of us at the firm."},
      {"I", " ", "HR", "Hearing"},
      {"I", " ", "DP", "Deposition"},
      {"I", " ", "MT", "Meeting"},
      {"I", " ", "DL", "Deadline"},
      {"I", " ", "TR", "Trial"},
      {"I", " ", "CF", "Conference"},
      {"P", " ", "CH", "Courthouse"},
      {"P", " ", "OF", "Our office"},
      {"P", " ", "CL", "Client site"},
      {"P", " ", "PH", "By telephone"},
      {"G", "F", "01", "Professional services"},
      {"G", "F", "02", "Court appearances"},
      {"G", "F", "03", "Research and writing"},
      {"G", "F", "04", "Travel time"},
      {"G", "D", "01", "Filing and court fees"},
      {"G", "D", "02", "Outside services"},
      {"G", "D", "03", "Travel expenses"},
      {"G", "I", "01", "Copies and postage"},
      {"G", "I", "02", "Telephone and fax"},
      {"G", "T", "01", "Trust deposits and disbursements"},
      {"G", "X", "05", "Miscellaneous"},
  };
  return v;
}

// Compares the type only, so a code that appears under several types ("CO", "ES", "01") is
// returned separately for each. A type with no entries gives an empty vector.
std::vector<std::string> CodesOfType(const char* type) {
  std::vector<std::string> codes;
  for (const auto& e : CodeTableEntries())
    if (std::string_view(e.Type) == type) codes.push_back(e.Code);
  return codes;
}

// Expansions of the three-letter codes that follow "+" in the description pools.
const std::vector<Narrative>& NarrativeCodes() {
  static const std::vector<Narrative> v = {
      {"TCW", "telephone conference with"},
      {"LTR", "letter to"},
      {"RES", "legal research"},
      {"MTG", "meeting with"},
      {"CRT", "court appearance"},
      {"DRF", "drafted"},
      {"RVW", "reviewed and analyzed"},
  };
  return v;
}

}  // namespace demo_office
