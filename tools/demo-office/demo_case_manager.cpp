// The case manager of the demo office, in its folder cmdata: the category
// list MASTER.DSC (37-byte records of name (30) and category code (3)), the
// description files of the Intake (001) and Litigation (002) templates with
// the Intake template's secondary file of opposing parties (MNGROPP.DSC),
// and their data files MGRDT<code>.QCM with one record per case the
// template follows.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "tools/demo-office/demo_model.h"
#include "vexos/designer/case_manager_description.h"
#include "vexos/store/manager_file_table.h"
#include "vexos/store/record_text.h"

namespace demo_office {
namespace {

using vexo::designer::DescriptionField;
using vexo::store::BtrKeySegment;
using vexo::store::FitText;
using vexo::store::ManagerFileTable;

constexpr int kWriteSlot = 1;

// Returns folder/cmdata, creating it and any missing parents; create_directories leaves an
// existing folder alone, so every writer below calls this rather than relying on call order.
std::string CaseManagerFolder(const std::string& folder) {
  const std::filesystem::path cmdata = std::filesystem::path(folder) / "cmdata";
  std::filesystem::create_directories(cmdata);
  return cmdata.string();
}

// ---- The templates -----------------------------------------------------------------------------

DescriptionField Field(const char* name, char kind, int number, int width, const char* code, bool keepsCode = false) {
  DescriptionField f;
  f.name = name;
  f.kind = kind;
  f.number = number;
  f.width = width;
  f.code = code;
  f.keepsCode = keepsCode;
  return f;
}

// Takes the field by value and returns the copy marked 'L' with its link target; both templates
// link Client to 'A' and Case to 'B'.
DescriptionField Link(DescriptionField f, char target) {
  f.marker = 'L';
  f.linkTarget = target;
  return f;
}

// Intake (001): a record of 300 bytes; the opposing party's record number
// follows the party's name (bytes 269-272).
constexpr int kIntakeLength = 300;
// Built once, on the first call, by the lambda; the numbers are 1-based starting bytes, as
// DataRecord::put takes them: Client 5-11, Case 12-18, Notes 119-238, Opposing party 239-268, then
// the party's record number in 269-272 and the Intake attorney in 273-276, leaving the rest of the
// 300 bytes blank.
const std::vector<DescriptionField>& IntakeFields() {
  static const std::vector<DescriptionField> fields = [] {
    // Marked 'M', the party field names the secondary description MNGROPP.DSC and the code "OP" of
    // that file's link record.
    DescriptionField party = Field("Opposing party", 'C', 239, 30, "09");
    party.marker = 'M';
    party.secondaryName = "MNGROPP.DSC";
    party.secondaryId = "OP";
    return std::vector<DescriptionField>{
        Link(Field("Client", 'C', 5, 7, "01", true), 'A'),
        Link(Field("Case", 'C', 12, 7, "02", true), 'B'),
        Field("Matter", 'C', 19, 30, "03"),
        Field("Stage", 'C', 49, 20, "04"),
        Field("Referral source", 'C', 69, 30, "05"),
        Field("Intake date", 'D', 99, 8, "06"),
        Field("Estimated value", 'N', 107, 12, "07"),
        Field("Notes", 'C', 119, 120, "08"),
        party,
        Field("Intake attorney", 'C', 273, 4, "10", true),
    };
  }();
  return fields;
}

// The opposing parties (secondary file OPP), 110 bytes: name, counsel and
// counsel's telephone. The record of code "OP" is the file's link record.
constexpr int kPartyLength = 110;
// Party name 5-44, Counsel 45-84, Counsel phone 85-104; bytes 105-110 stay blank.
const std::vector<DescriptionField>& PartyFields() {
  static const std::vector<DescriptionField> fields = {
      Field("Party name", 'C', 5, 40, "01"),
      Field("Counsel", 'C', 45, 40, "02"),
      Field("Counsel phone", 'C', 85, 20, "03"),
  };
  return fields;
}

// Litigation (002), 200 bytes.
constexpr int kLitigationLength = 200;
// Same Client and Case layout as Intake, so both data files are keyed on bytes 5-18; Status at
// 129-148 is the last field used.
const std::vector<DescriptionField>& LitigationFields() {
  static const std::vector<DescriptionField> fields = {
      Link(Field("Client", 'C', 5, 7, "01", true), 'A'),
      Link(Field("Case", 'C', 12, 7, "02", true), 'B'),
      Field("Court", 'C', 19, 30, "03"),
      Field("Docket number", 'C', 49, 20, "04", true),
      Field("Judge", 'C', 69, 30, "05"),
      Field("Filing date", 'D', 99, 8, "06"),
      Field("Trial date", 'D', 107, 8, "07"),
      Field("Damages claimed", 'N', 115, 14, "08"),
      Field("Status", 'C', 129, 20, "09"),
  };
  return fields;
}

// The order matters: the `before` records, one encoded record per field in template order, then
// the `after` records, as MNGROPP.DSC needs its link record first and its caption last.
std::vector<std::string> Records(const std::vector<std::string>& before, const std::vector<DescriptionField>& fields,
                                 const std::vector<std::string>& after = {}) {
  std::vector<std::string> records = before;
  for (const DescriptionField& f : fields) records.push_back(vexo::designer::DescriptionFieldRecord(f));
  records.insert(records.end(), after.begin(), after.end());
  return records;
}

// ---- The data ----------------------------------------------------------------------------------

// A data record being filled: fields placed at their field numbers.
class DataRecord {
 public:
  // Spaces throughout except bytes 1-4, which are zeroed: they are the span of key 0, which
  // WriteRecordFile strips before inserting.
  explicit DataRecord(int length) : m_bytes(static_cast<std::size_t>(length), ' ') { m_bytes.replace(0, 4, 4, '\0'); }
  // Replaces exactly `width` bytes at the 1-based `position` with the fitted text; should the
  // record's length change, WriteRecordFile throws std::logic_error when it checks the length.
  DataRecord& put(int position, const std::string& text, int width) {
    m_bytes.replace(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(width),
                    FitText(text, static_cast<std::size_t>(width)));
    return *this;
  }
  // A record number of another file, as its key 0 holds it.
  DataRecord& putNumber(int position, std::uint32_t number) {
    // Least significant byte first, with no bounds check: record number 3 at position 269 writes
    // bytes 03 00 00 00 into 269-272.
    for (int i = 0; i < 4; ++i)
      m_bytes[static_cast<std::size_t>(position - 1 + i)] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return *this;
  }
  const std::string& bytes() const { return m_bytes; }

 private:
  std::string m_bytes;
};

// Eight digits YYYYMMDD, the width of every 'D' field: a day in July 4, 2023 gives "20230704".
std::string StoredDate(Day day) {
  const vexo::common::Date d = DateOf(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", d.year, d.month, d.day);
  return text;
}

// Cents split into whole units and two decimals, then right-aligned: 123456 cents gives "1234.56"
// padded on the left to `width`; the callers only pass positive amounts.
std::string Amount(std::int64_t cents, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100), static_cast<long long>(cents % 100));
  return RightAligned(text, static_cast<std::size_t>(width));
}

// "Engaged" fills two of the six entries.
const std::vector<std::string>& IntakeStages() {
  static const std::vector<std::string> v = {"Engaged", "Engaged", "Conflict check", "Awaiting retainer",
                                             "Referred out", "Declined"};
  return v;
}

const std::vector<std::string>& ReferralSources() {
  static const std::vector<std::string> v = {"Existing client", "Bar referral service", "Firm web site",
                                             "Another attorney", "Newspaper advertisement", "Friend or family"};
  return v;
}

// The last entry is empty, so some intakes get a blank Notes field.
const std::vector<std::string>& IntakeNotes() {
  static const std::vector<std::string> v = {
      "Client called after receiving a demand letter; wants a quick assessment of exposure.",
      "Referred by a former client. Needs advice before the end of the quarter, deadline noted on the calendar.",
      "Initial consultation held in our office; engagement letter and fee agreement sent for signature.",
      "Conflict check pending on the opposing party's parent company.",
      "Prior counsel withdrew; file to be transferred. Review the statute of limitations at once.",
      ""};
  return v;
}

const std::vector<std::string>& Courts() {
  static const std::vector<std::string> v = {"Superior Court, Dept. 12", "Superior Court, Dept. 4",
                                             "U.S. District Court", "Court of Appeal, 2nd Dist.",
                                             "Probate Court", "Family Court, Dept. 7"};
  return v;
}

const std::vector<std::string>& LitigationStatuses() {
  static const std::vector<std::string> v = {"Pleadings", "Discovery", "Discovery", "Mediation", "Trial set",
                                             "Settled"};
  return v;
}

// A case counts as litigation when its department is "LI" or any of its type codes is "LT".
bool IsLitigation(const Case& c) {
  return c.Dept == "LI" || std::find(c.Types.begin(), c.Types.end(), "LT") != c.Types.end();
}

void WriteIntakeData(const std::string& cmdata, const Office& office, Prng& prng, const OfficeDates& dates,
                     Summary& summary) {
  std::vector<std::string> intakes, parties;
  for (const Case& c : office.Cases) {
    // The matters taken in during the office's last two years.
    if (c.Opened < dates.AsOf - 730) continue;
    const Client& client = office.Clients[static_cast<std::size_t>(c.ClientIndex)];
    DataRecord r(kIntakeLength);
    r.put(5, client.Code, 7).put(12, RightAligned(c.Suffix, 7), 7).put(19, c.Desc1, 30);
    r.put(49, prng.Pick(IntakeStages()), 20).put(69, prng.Pick(ReferralSources()), 30);
    // Some intakes were never dated or valued.
    if (!prng.Chance(12)) r.put(99, StoredDate(c.Opened - prng.Between(0, 20)), 8);
    // Between 1,500 and 250,000 whole units, times 100, plus Below(100) extra cents.
    if (!prng.Chance(10)) r.put(107, Amount(prng.Between(1500, 250000) * 100 + prng.Below(100), 12), 12);
    r.put(119, prng.Pick(IntakeNotes()), 120);
    // Each opposing party becomes a record of MGRDTOPP.QCM; the intake holds a copy of the name
    // truncated to its 30 bytes.
    if (prng.Chance(45)) {
      DataRecord party(kPartyLength);
      const std::string name = prng.Chance(50) ? prng.Pick(FirstNames()) + " " + prng.Pick(LastNames())
                                               : prng.Pick(LastNames()) + " " + prng.Pick(CompanyWords());
      const std::string& counsel = prng.Pick(OpposingCounsel());
      party.put(5, name, 40).put(45, counsel, 40);
      party.put(85, "(" + std::to_string(prng.Between(201, 989)) + ") 555-" + std::to_string(prng.Between(1000, 9999)), 20);
      parties.push_back(party.bytes());
      // The number stored is the party's 1-based position in `parties`, read after push_back,
      // which is also the order in which the party records are inserted into MGRDTOPP.QCM.
      r.put(239, name, 30).putNumber(269, static_cast<std::uint32_t>(parties.size()));
    }
    r.put(273, c.RespAtty[0], 4);
    intakes.push_back(r.bytes());
  }
  // The party file has no key beyond key 0.
  WriteRecordFile(cmdata, "MGRDTOPP.QCM", kPartyLength, {}, parties);
  // Each segment gives a key number, a byte position and a length matching the fields: key 1 joins
  // Client (5, 7) and Case (12, 7), key 2 joins Stage (49, 20) and Intake date (99, 8), and key 3
  // is Referral source (69, 30).
  WriteRecordFile(cmdata, "MGRDT001.QCM", kIntakeLength,
                  {{1, 5, 7, true, true, false}, {1, 12, 7, true, true, false},
                   {2, 49, 20, true, true, false}, {2, 99, 8, true, true, false},
                   {3, 69, 30, true, true, false}},
                  intakes);
  summary.Records["cmdata/MGRDT001.QCM"] = static_cast<long>(intakes.size());
  summary.Records["cmdata/MGRDTOPP.QCM"] = static_cast<long>(parties.size());
}

void WriteLitigationData(const std::string& cmdata, const Office& office, Prng& prng, const OfficeDates& dates,
                         Summary& summary) {
  std::vector<std::string> matters;
  for (const Case& c : office.Cases) {
    if (!IsLitigation(c)) continue;
    const Client& client = office.Clients[static_cast<std::size_t>(c.ClientIndex)];
    DataRecord r(kLitigationLength);
    // Filing is 5 to 60 days after opening, held back to AsOf so no filing date lies past it.
    const Day filed = std::min<Day>(c.Opened + static_cast<Day>(prng.Between(5, 60)), dates.AsOf);
    r.put(5, client.Code, 7).put(12, RightAligned(c.Suffix, 7), 7).put(19, prng.Pick(Courts()), 30);
    char docket[24];
    // Two-digit filing year and a five-digit number: 2023 and 1234 give "CV-23-01234", eleven
    // characters inside the 24-byte buffer.
    std::snprintf(docket, sizeof docket, "CV-%02d-%05d", DateOf(filed).year % 100, static_cast<int>(prng.Between(100, 99999)));
    r.put(49, docket, 20).put(69, "Hon. " + prng.Pick(LastNames()), 30).put(99, StoredDate(filed), 8);
    // A trial date once one is set.
    if (prng.Chance(60)) r.put(107, StoredDate(filed + static_cast<Day>(prng.Between(200, 500))), 8);
    r.put(115, Amount(prng.Between(10000, 2500000) * 100, 14), 14);
    // A closed case always reads "Closed"; otherwise a status is drawn.
    r.put(129, c.Closed != 0 ? "Closed" : prng.Pick(LitigationStatuses()), 20);
    matters.push_back(r.bytes());
  }
  // Key 1 joins Client and Case as in the Intake file; key 2 joins Court (19, 30) and Docket
  // number (49, 20).
  WriteRecordFile(cmdata, "MGRDT002.QCM", kLitigationLength,
                  {{1, 5, 7, true, true, false}, {1, 12, 7, true, true, false},
                   {2, 19, 30, true, true, false}, {2, 49, 20, true, true, false}},
                  matters);
  summary.Records["cmdata/MGRDT002.QCM"] = static_cast<long>(matters.size());
}

}  // namespace

// Key 0 on bytes 1-4 is put ahead of the caller's keys, so every file is keyed first on the span
// DataRecord zeroes. A file that cannot be created throws std::runtime_error; a record of the
// wrong length throws std::logic_error. Each insert passes the record without those four bytes.
void WriteRecordFile(const std::string& folder, const std::string& name, int recordLength,
                     const std::vector<vexo::store::BtrKeySegment>& keys, const std::vector<std::string>& records) {
  const std::string path = (std::filesystem::path(folder) / name).string();
  std::vector<BtrKeySegment> segments{{0, 1, 4, false, false, true}};
  segments.insert(segments.end(), keys.begin(), keys.end());
  ManagerFileTable files;
  std::string error;
  if (!files.BtrCreateFile(path, recordLength, segments, false, error))
    throw std::runtime_error("The file " + path + " could not be created: " + error);
  files.BtrOpenFile(kWriteSlot, path, 0);
  for (const std::string& record : records) {
    if (static_cast<int>(record.size()) != recordLength)
      throw std::logic_error("A record of " + name + " is not " + std::to_string(recordLength) + " bytes long.");
    files.BtrInsert(kWriteSlot, record.substr(4));
  }
  files.BtrCloseFile(kWriteSlot);
}

// Each category record is 4 zero bytes, the name fitted to 30 bytes and the 3-digit code, 37 bytes
// in all, so key 1 at position 35 with length 3 is the code.
void WriteCaseManagerCategories(const std::string& folder) {
  const std::string cmdata = CaseManagerFolder(folder);
  // The codes of the sample case manager reports (Intake is "001").
  const std::pair<const char*, const char*> categories[] = {
      {"Intake", "001"}, {"Litigation", "002"}, {"Estate Planning", "003"},
      {"Client e-mail", "010"}, {"Matter e-mail", "011"}};
  std::vector<std::string> records;
  for (const auto& [name, number] : categories)
    records.push_back(std::string(4, '\0') + FitText(name, 30) + number);
  WriteRecordFile(cmdata, "MASTER.DSC", 37, {{1, 35, 3, true, true, false}}, records);
}

// The control records list the key positions of the matching data file: for Intake, 1 with {5,
// 12}, 2 with {49, 99} and 3 with {69}, as MGRDT001.QCM is keyed; for Litigation, 1 with {5, 12}
// and 2 with {19, 49}, as MGRDT002.QCM is.
void WriteCaseManagerDescriptions(const std::string& folder) {
  using vexo::designer::DescriptionControlRecord;
  const std::string cmdata = CaseManagerFolder(folder);
  constexpr int kLength = vexo::designer::description_columns::kRecordLength;
  WriteRecordFile(cmdata, "MNGR001.DSC", kLength, {},
                  Records({DescriptionControlRecord(1, {5, 12}, "Intake"), DescriptionControlRecord(2, {49, 99}),
                           DescriptionControlRecord(3, {69})},
                          IntakeFields()));
  // The link record first, the tab's caption last: a secondary file is read
  // up to its K1 record.
  DescriptionField link = Field("Intake opposing party", 'C', 239, 30, "OP");
  // The link field sits on the Opposing party's bytes 239-268 and carries the code "OP" that
  // IntakeFields names as its secondary id.
  WriteRecordFile(cmdata, "MNGROPP.DSC", kLength, {},
                  Records({vexo::designer::DescriptionFieldRecord(link)}, PartyFields(),
                          {DescriptionControlRecord(1, {}, "Opposing Parties")}));
  WriteRecordFile(cmdata, "MNGR002.DSC", kLength, {},
                  Records({DescriptionControlRecord(1, {5, 12}, "Litigation"), DescriptionControlRecord(2, {19, 49})},
                          LitigationFields()));
}

void WriteCaseManagerFiles(const std::string& folder, const Office& office, Prng& prng, const OfficeDates& dates,
                           Summary& summary) {
  // Categories and descriptions first, then the data; calling CaseManagerFolder again is harmless,
  // as it only creates what is missing.
  WriteCaseManagerCategories(folder);
  WriteCaseManagerDescriptions(folder);
  const std::string cmdata = CaseManagerFolder(folder);
  // Each data writer draws from its own Prng forked from `prng` with a distinct number, rather
  // than from one shared stream.
  Prng intake = prng.Fork(1);
  Prng litigation = prng.Fork(2);
  WriteIntakeData(cmdata, office, intake, dates, summary);
  WriteLitigationData(cmdata, office, litigation, dates, summary);
}

}  // namespace demo_office
