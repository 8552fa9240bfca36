// The keys of the product files. The programs read most keys by the start
// text they build or by the fields they compare as they walk; where they leave
// a key's segments open, the tables below say what was chosen and why.
#include "tools/demo-office/product_files.h"

#include <stdexcept>

#include "common/btr_file_layer.h"

namespace demo_office {

namespace re = platform::recordengine;
using vexo::common::FindRecordFormat;

namespace {

const vexo::common::RecordFormat* Format(const char* name) {
  const auto* format = FindRecordFormat(name);
  if (format == nullptr) throw std::logic_error(std::string("No record format for ") + name);
  return format;
}

// Fee.qf and HFee.qf (and their billing twins below) share their keys.
//   key  segments                                  dup  read by
//   1    ClientCode 5/7 CaseSuffix 12/7            yes  client- and case-ordered walks, period totals
//        TrType 19/1 TrDate 20/6                        ("%-7s%7s%1s%6s"); exactly 21 bytes, so a
//                                                       "greater than" read past a date lands after it
//   2    CaseSuffix 12/7 TrType 19/1 TrDate 20/6   yes  case-ordered walks ("%7s%1s%6s")
//   3    Sequence 73/8                             yes  open: the transaction's description lines
//   4    Invoice 65/8 TrType 19/1 TrDate 20/6      yes  an invoice's items ("begins with the invoice")
//   5    BilEmp 51/4 TrDate 20/6                   yes  open: the billable employee's work by date
//   6    ActEmp 27/4 TrDate 20/6                   yes  employee-ordered walks ("%-4s%6s")
const std::vector<KeyDef> kFeeKeys = {
    {{{5, 7}, {12, 7}, {19, 1}, {20, 6}}, true}, {{{12, 7}, {19, 1}, {20, 6}}, true}, {{{73, 8}}, true},
    {{{65, 8}, {19, 1}, {20, 6}}, true},        {{{51, 4}, {20, 6}}, true},          {{{27, 4}, {20, 6}}, true},
};

// Bill.qf and HBill.qf.
//   1    ClientCode 5/7 CaseSuffix 12/7 TrType 19/1 TrDate 20/6   yes  as the fee file's key 1
//   2    CaseSuffix 12/7 TrType 19/1 TrDate 20/6                  yes  case-ordered walks
//   3    Invoice 71/8 TrType 19/1                                 yes  invoice walks ("%8s%1s"); read
//                                                                      "equal" for an invoice's billing
//                                                                      record, so it ends after TrType
//   4    Sequence 79/8                                            yes  open: description lines
const std::vector<KeyDef> kBillingKeys = {
    {{{5, 7}, {12, 7}, {19, 1}, {20, 6}}, true},
    {{{12, 7}, {19, 1}, {20, 6}}, true},
    {{{71, 8}, {19, 1}}, true},
    {{{79, 8}}, true},
};

std::vector<ProductFileDef> MakeDefinitions() {
  std::vector<ProductFileDef> defs;
  // YClient.qf
  //   1    Code 5/7                unique  the client key; client-ordered passes
  //   2    CapLastName 12/6        yes     open: the upper-case name index
  //   3    LastName 48/40          yes     the name key (last-name order and A03 ranges)
  defs.push_back({"YClient.qf", Format("YClient.qf"), {{{{5, 7}}, false}, {{{12, 6}}, true}, {{{48, 40}}, true}}});
  // YCase.qf
  //   1    ClientCode 5/7 CaseSuffix 12/7   unique  the case key (14 bytes from 5)
  //   2    CaseSuffix 12/7                  yes     the case-suffix order; a suffix may repeat
  //                                                 across clients unless the office keeps them unique
  //   3    AltID 19/20                      yes     the alternative id order
  defs.push_back({"YCase.qf",
                  Format("YCase.qf"),
                  {{{{5, 7}, {12, 7}}, false}, {{{12, 7}}, true}, {{{19, 20}}, true}}});
  // YEmpl.qf
  //   1    Code 5/4                unique  "%-4s" lookups
  //   2    last name 27/20         yes     open: name order
  defs.push_back({"YEmpl.qf", Format("YEmpl.qf"), {{{{5, 4}}, false}, {{{27, 20}}, true}}});
  // FSplit.qf
  //   1    Dummy 5/14 case key 19/14   unique  open: split code order
  //   2    case key 19/14              yes     a case's split, read "equal" by the 14-byte case key
  defs.push_back({"FSplit.qf", Format("FSplit.qf"), {{{{5, 14}, {19, 14}}, false}, {{{19, 14}}, true}}});
  // Cdesc.qf
  //   1    case key 5/14 LineNumber 19/2   unique  "%-14s%-2s"; lines of a case in order
  defs.push_back({"Cdesc.qf", Format("Cdesc.qf"), {{{{5, 14}, {19, 2}}, false}}});
  // YTable.qf
  //   1    TableType 5/1 SubType 6/1 Code 7/4   unique  "G" + "%-3s" + two blanks (group codes)
  //   2    Description 12/30                    yes     open: description order
  //   3    TableType 5/1 SubType 6/1 Code 7/4   unique  "O %-4s" and its siblings, read "equal";
  //                                                      "N" narrative codes walked from "%-6s"
  // Keys 1 and 3 are read "equal" with six-byte texts, so both are exactly
  // the type, second letter and code.
  defs.push_back({"YTable.qf",
                  Format("YTable.qf"),
                  {{{{5, 1}, {6, 1}, {7, 4}}, false}, {{{12, 30}}, true}, {{{5, 1}, {6, 1}, {7, 4}}, false}}});
  // CaseAddr.qf
  //   1    Code 5/14 AddressType 19/1   yes  a case's addresses by kind; several of one kind allowed
  defs.push_back({"CaseAddr.qf", Format("CaseAddr.qf"), {{{{5, 14}, {19, 1}}, true}}});
  // TSC.qc
  //   1    FmtCode 5/3 PageNumber 8/1   unique  "%-3s1" ("###1" for the default format)
  defs.push_back({"TSC.qc", Format("TSC.qc"), {{{{5, 3}, {8, 1}}, false}}});
  // Sysop.qc: read by its first record on key 0 only.
  defs.push_back({"Sysop.qc", Format("Sysop.qc"), {}});
  defs.push_back({"Fee.qf", Format("Fee.qf"), kFeeKeys});
  defs.push_back({"HFee.qf", Format("HFee.qf"), kFeeKeys});
  defs.push_back({"Bill.qf", Format("Bill.qf"), kBillingKeys});
  defs.push_back({"HBill.qf", Format("HBill.qf"), kBillingKeys});
  // Cal.qf. A joined entry is one record per attendee sharing JoinPrefix;
  // the keys that read a join's records one after the other (1 and 2) end in
  // the join prefix so that they stay together.
  //   1    Date 23/6 Time 29/4 JoinPrefix 33/8                 yes  date order ("%-6s")
  //   2    Client 5/7 Case 12/7 Date 23/6 Time 29/4 JoinPrefix yes  client and case, then date
  //                                                                ("%-7s%7s%-6s", bound 5-18 + 23-28)
  //   3    Client 5/7 Case 12/7 Atty 19/4 Date 23/6 Time 29/4  yes  client, case, attorney ("%-7s%7s%-4s")
  //   4    Atty 19/4 Date 23/6 Time 29/4                       yes  attorney order ("%-4s%6s", bound 19-28)
  //   5    JoinPrefix 33/8                                     yes  the records of a join
  defs.push_back({"Cal.qf",
                  Format("Cal.qf"),
                  {{{{23, 6}, {29, 4}, {33, 8}}, true},
                   {{{5, 14}, {23, 6}, {29, 4}, {33, 8}}, true},
                   {{{5, 18}, {23, 6}, {29, 4}}, true},
                   {{{19, 4}, {23, 6}, {29, 4}}, true},
                   {{{33, 8}}, true}}});
  // TrDesc.qf
  //   1    SequenceNumber 5/8 SequenceSuffix 13/1   unique  a sequence's lines in order
  defs.push_back({"TrDesc.qf", Format("TrDesc.qf"), {{{{5, 8}, {13, 1}}, false}}});
  // Yemrt.qf
  //   1    EmpCode 5/4 RateClass 9/2   unique  "%-4s%-2s"; "+ " is the standard rate
  defs.push_back({"Yemrt.qf", Format("Yemrt.qf"), {{{{5, 4}, {9, 2}}, false}}});
  // Note.qf
  //   1    ClientCode 5/7 CaseCode 12/7 Sequence 19/1   unique  "%-7s%-7s%1s" from sequence "0"
  defs.push_back({"Note.qf", Format("Note.qf"), {{{{5, 7}, {12, 7}, {19, 1}}, false}}});
  // YGrate.qf
  //   1    RateTable 5/2 RateKind 7/1 RateCode 8/4 CodeKind 12/1   unique  8-byte rate keys, read "equal"
  defs.push_back({"YGrate.qf", Format("YGrate.qf"), {{{{5, 8}}, false}}});
  // MultCCA.QF: read whole, from its first record.
  //   1    ClientCode 5/7   unique
  defs.push_back({"MultCCA.QF", Format("MultCCA.QF"), {{{{5, 7}}, false}}});
  return defs;
}

}  // namespace

int KeyDef::Length() const {
  int length = 0;
  for (const auto& part : Parts) length += part.Length;
  return length;
}

const std::vector<ProductFileDef>& DemoProductFiles() {
  static const std::vector<ProductFileDef> defs = MakeDefinitions();
  return defs;
}

const ProductFileDef& DemoProductFile(const std::string& fileName) {
  for (const auto& def : DemoProductFiles())
    if (def.FileName == fileName) return def;
  throw std::out_of_range("No product file named " + fileName + ".");
}

re::KeySegmentSpec RecordNumberKey() {
  re::KeySegmentSpec number;
  number.position = 1;
  number.length = 4;
  number.flags = re::kKeyFlagExtendedType;
  number.type = re::kKeyTypeAutoIncrement;
  return number;
}

re::FileSpec SpecOf(const ProductFileDef& def) {
  re::FileSpec spec;
  spec.recordLength = static_cast<uint16_t>(def.Format->RecordLength);
  spec.segments.push_back(RecordNumberKey());
  for (const KeyDef& key : def.Keys) {
    for (std::size_t i = 0; i < key.Parts.size(); ++i) {
      re::KeySegmentSpec segment;
      segment.position = static_cast<uint16_t>(key.Parts[i].Position);
      segment.length = static_cast<uint16_t>(key.Parts[i].Length);
      segment.flags = static_cast<uint16_t>((key.Duplicates ? re::kKeyFlagDuplicates : 0) |
                                            (i + 1 < key.Parts.size() ? re::kKeyFlagSegmented : 0));
      spec.segments.push_back(segment);
    }
  }
  return spec;
}

ProductFileWriter::ProductFileWriter(const std::string& folder, const ProductFileDef& def)
    : m_def(def), m_path(folder + "/" + def.FileName) {
  std::string spec = re::encodeSpec(SpecOf(def));
  std::string name = m_path;
  // Another office made on the same server at once may be changing its
  // catalog: waited for as the programs wait for any write.
  check(vexo::common::RetryWhileFileLocked(
            [&] {
              uint32_t length = static_cast<uint32_t>(spec.size());
              re::PositionBlock creator;
              return re::btrv(re::kOpCreate, creator, spec.data(), length, name.data(),
                              static_cast<uint32_t>(name.size()), 0);
            },
            m_path),
        "created");
  m_file = std::make_unique<re::BtrieveCall>();
  check(m_file->open(m_path), "opened");
  m_open = true;
  uint32_t none = 0;
  check(m_file->execute(re::kOpBeginTransaction, nullptr, none), "written");
}

ProductFileWriter::~ProductFileWriter() {
  if (!m_open) return;
  try {
    Close();
  } catch (...) {
    // A destructor must not throw; Close() reports failures to callers that call it.
  }
}

void ProductFileWriter::Insert(const std::string& record) {
  if (static_cast<int>(record.size()) != m_def.Format->RecordLength)
    throw std::logic_error(m_def.FileName + ": a record of " + std::to_string(record.size()) +
                           " bytes does not fit its record length.");
  m_buffer = record;
  uint32_t length = static_cast<uint32_t>(m_buffer.size());
  check(m_file->execute(re::kOpInsert, m_buffer.data(), length), "written");
  ++m_count;
}

void ProductFileWriter::Close() {
  if (!m_open) return;
  m_open = false;
  uint32_t none = 0;
  check(m_file->execute(re::kOpEndTransaction, nullptr, none), "written");
  check(m_file->close(), "closed");
}

void ProductFileWriter::check(int status, const char* what) const {
  if (status != 0)
    throw std::runtime_error("The file " + m_path + " could not be " + what + ": status " + std::to_string(status) +
                             " (" + re::statusDescription(status) + ").");
}

}  // namespace demo_office
