// Lookups in the product files for the report columns: code descriptions
// from the code table, employee names, classes and departments, and the
// loaders of the case's description lines (C fields), statement captions (D
// fields) and fee split (E fields). A record that is not found gives the
// column's blank text; the loaders answer false to exclude the case.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kestrun/setup/field_registry.h"
#include "kestrun/setup/text_lookups.h"

namespace kestrun::setup {

// What the case loaders need of the run's report fields (the run-time
// entries and the range tests of the run, and where a loaded value goes).
class CaseFieldRun {
 public:
  virtual ~CaseFieldRun() = default;
  // The run-field indexes of the report's fields of group 'C', 'D' or 'E', in
  // report order.
  virtual std::vector<int> GroupFields(char group) const = 0;
  virtual std::string Code(int entry) const = 0;
  virtual int Width(int entry) const = 0;
  // An include or exclude range without a multiple-value list.
  virtual bool HasSimpleRange(int entry) const = 0;
  virtual bool TextRangePasses(int entry, const std::string& value) const = 0;
  // 'I' include, 'E' exclude; the range limits as texts.
  virtual char RangeKind(int entry) const = 0;
  virtual std::string RangeFrom(int entry) const = 0;
  virtual std::string RangeTo(int entry) const = 0;
  virtual bool FieldNotPrinted(int entry) const = 0;
  // The description-term filter of description line `line`: nothing when no
  // filter applies to it, else whether `text` passes it.
  virtual std::optional<bool> LineTermsPass(int line, const std::string& text) const = 0;
  // Puts the value of a printed field where the run keeps it (its column of
  // the sort work record, or its cell of the print row).
  virtual void Store(int entry, const std::string& value) = 0;
};

class CodeLookups {
 public:
  explicit CodeLookups(FieldRegistry& fields);

  // The run's narrative code list (sorted), used by the description lines.
  NarrativeCodeList NarrativeCodes;

  // `LookupCodeDescription`: for kinds 20-23, 25-29, 31 and 33-37 the text
  // becomes the description of the kind's code (30 blanks when the code table
  // has none; 60 for kind 37). Other kinds leave the text unchanged.
  void LookupCodeDescription(int kind, std::string& text);
  // `LookupPerson`: the text (a code, or blank for the record's own) becomes
  // the employee's name, class or department code as the kind says,
  // formatted "%-36s" or "%-2s"; blanks when the employee is not found.
  // Answers whether the employee was found.
  bool LookupPerson(int kind, std::string& text);
  // The employee record of `code` (its first four characters), read afresh
  // on every call; nullptr when the file is not open or has no such
  // employee. A caller that keeps texts made from an employee's record
  // reuses them while this reads the same bytes.
  const std::string* PersonRecord(const std::string& code);
  // The record the last read of the employee file left: the one a
  // LookupPerson that answered true made its text from.
  const std::string* LastPersonRecord();

  // The case loaders; `caseKey` is the client code and case suffix (14).
  bool LoadCaseDescriptionLines(const std::string& caseKey, CaseFieldRun& run);
  bool LoadDescriptionCaptions(CaseFieldRun& run);
  bool LoadFeeSplitFields(const std::string& caseKey, CaseFieldRun& run);

 private:
  // Reads product file `productFile` by `key` (exact) on key `keyNumber`,
  // restoring the file's key afterwards; false when the file is not open or
  // holds no such record.
  bool Find(int productFile, int keyNumber, const std::string& key);

  FieldRegistry& m_fields;
};

// `FeeSplitRangePasses`: an include range passes from - 0.00005 < value <
// to + 0.00005, an exclude range value < from - 0.00005 or value > to +
// 0.00005; the value and the limits are decimal texts. A text that is no
// number fails.
bool FeeSplitRangePasses(const std::string& value, char rangeKind, const std::string& from,
                         const std::string& to);

}  // namespace kestrun::setup
