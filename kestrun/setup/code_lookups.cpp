/*
 * Resolves report-column values from the product files. A kind table gives each code-description
 * kind its code field and code-table type. Find reads a product file by exact key on a chosen key
 * path and puts the previous key path back afterwards, even when the read throws.
 * LookupCodeDescription and LookupPerson build a key from a code (the given text or a field of the
 * current record), find it, and replace the text with a registered field of the found record or
 * with blanks. The three case loaders walk the run's C, D and E fields through CaseFieldRun, test
 * ranges, store printed values, and answer false as soon as one field excludes the case.
 */
#include "kestrun/setup/code_lookups.h"

#include <cstdio>

#include "common/delphi_format.h"
#include "common/product_layouts.h"
#include "common/qc_file_structure.h"
#include "kestrun/setup/registry_settings.h"
#include "platform/ui/ui.h"

namespace kestrun::setup {

namespace pf = vexo::common;  // the product file codes

namespace {

using vexo::common::padLeft;
using vexo::common::padRight;

// Key numbers passed to Find: code table by type and code, employee by code, case description by
// case key and line, statement characteristics by format, fee split by case key.
constexpr int kCodeTableKey = 3;
constexpr int kEmployeeKey = 1;
constexpr int kCaseDescriptionKey = 1;
constexpr int kStatementKey = 1;
constexpr int kFeeSplitKey = 2;

// Where a lookup kind takes its code and which description it gives.
struct DescriptionLookup {
  int ProductFile;  // of the code; 0: the given text
  const char* CodeField;
  int CodePosition;
  // Type is the code-table letter that begins the key. Description and Width name the code-table
  // field that is read at position 12.
  char Type;
  const char* Description;
  int Width;
};

// Kinds 23/29 and 25/31 share entries. Example: kind 33 reads the case's 2-character DeptCode at
// 104 and looks up "D " plus that code padded to 4.
std::optional<DescriptionLookup> DescriptionFor(int kind) {
  switch (kind) {
    case 20: return DescriptionLookup{pf::kProductClient, "OfficeCode", 368, 'O', "Office", 60};
    case 21: return DescriptionLookup{pf::kProductClient, "Type1Code", 374, 'L', "ClType", 60};
    case 22: return DescriptionLookup{pf::kProductClient, "Type2Code", 376, 'L', "ClType", 60};
    case 23:
    case 29: return DescriptionLookup{0, "", 0, 'M', "ClassDesc", 30};
    case 25:
    case 31: return DescriptionLookup{0, "", 0, 'D', "DeptName", 30};
    case 26: return DescriptionLookup{pf::kProductCalendar, "ItemCode1", 46, 'I', "CalendarItem", 30};
    case 27: return DescriptionLookup{pf::kProductCalendar, "ItemCode2", 48, 'I', "CalendarItem", 30};
    case 28: return DescriptionLookup{pf::kProductCalendar, "PlaceCode", 50, 'P', "CalendarPlace", 30};
    case 33: return DescriptionLookup{pf::kProductCase, "DeptCode", 104, 'D', "Dept", 60};
    case 34: return DescriptionLookup{pf::kProductCase, "Type1Code", 106, 'A', "CaType", 60};
    case 35: return DescriptionLookup{pf::kProductCase, "Type2Code", 108, 'A', "CaType", 60};
    case 36: return DescriptionLookup{pf::kProductCase, "Type3Code", 110, 'A', "CaType", 60};
    case 37: return DescriptionLookup{pf::kProductCase, "MsgCode", 114, 'S', "StmtMsg", 120};
    default: return std::nullopt;
  }
}

// Only spaces are trimmed. An empty or all-blank text gives an empty string.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The code's number: its last two digits ("C07" gives 7).
int NumberOf(const std::string& code) {
  // A code shorter than two characters, or one that does not end in two digits, gives 0. The
  // loaders treat 0 as no line or caption number.
  if (code.size() < 2) return 0;
  const char a = code[code.size() - 2];
  const char b = code[code.size() - 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
  return (a - '0') * 10 + (b - '0');
}

}  // namespace

CodeLookups::CodeLookups(FieldRegistry& fields) : m_fields(fields) {}

bool CodeLookups::Find(int productFile, int keyNumber, const std::string& key) {
  auto& files = m_fields.Files();
  const int slot = vexo::common::ProductFileNumbers(productFile);
  auto structure = files.Structure(slot);
  if (!structure || !files.BtrIsOpen(slot)) return false;
  const int previous = files.BtrGetIndex(slot);
  // The key path is changed only when it differs, so a lookup on the file's current key does no
  // switching.
  if (previous != keyNumber) files.BtrSetIndex(slot, keyNumber);
  bool found = false;
  // The catch puts the previous key path back before rethrowing. Without it, an exception would
  // leave the file on keyNumber for every later reader.
  try {
    found = structure->FindRecord(files, key, vexo::common::find_mode::kEqual);
  } catch (...) {
    if (previous != keyNumber) files.BtrSetIndex(slot, previous);
    throw;
  }
  if (previous != keyNumber) files.BtrSetIndex(slot, previous);
  return found;
}

void CodeLookups::LookupCodeDescription(int kind, std::string& text) {
  const auto lookup = DescriptionFor(kind);
  if (!lookup) return;
  // Kinds with a product file take the current record's 2-character code field. The others take
  // the incoming text.
  const std::string code = lookup->ProductFile == 0
                               ? text
                               : m_fields.CurrentValue(lookup->ProductFile, lookup->CodeField, lookup->CodePosition, 2);
  // Key layout: the type letter, a space, then the code's first four characters padded with
  // blanks. For example, kind 20 with office "NY" gives "O NY  ".
  const std::string key = std::string(1, lookup->Type) + " " + padRight(code.substr(0, std::min<std::size_t>(code.size(), 4)), 4);
  if (Find(pf::kProductCodeTable, kCodeTableKey, key)) {
    text = m_fields.CurrentValue(pf::kProductCodeTable, lookup->Description, 12, lookup->Width);
  } else {
    // When the code is not found, kind 37 becomes 60 blanks and every other kind becomes 30,
    // whatever Width the table gives.
    text = std::string(kind == 37 ? 60 : 30, ' ');
  }
}

// A blank text means the code comes from the current record where the kind names a field. An
// unlisted kind pads the text to 36 and answers false without reading the employee file.
bool CodeLookups::LookupPerson(int kind, std::string& text) {
  const bool given = !IsBlank(text);
  std::string code = text;
  // The employee field the kind gives: kinds 1-3 read the record's
  // characters as they stand, the others the fields their columns registered.
  const char* field = "FullName";
  int position = 12;
  int width = 35;
  switch (kind) {
    case 1: field = ""; break;
    case 2: field = ""; position = 49; width = 2; break;
    case 3: field = ""; position = 47; width = 2; break;
    case 21:
    case 27:
      if (!given) code = m_fields.CurrentValue(pf::kProductCalendar, "Atty", 19, 4);
      break;
    case 22:
    case 28:
      if (!given) code = m_fields.CurrentValue(pf::kProductCalendar, "Atty", 19, 4);
      field = "ClassCode";
      position = 49;
      width = 2;
      break;
    // Kinds 23, 31 and 32 always take the code from the record and ignore any given text.
    case 23: code = m_fields.CurrentValue(pf::kProductClient, "CCACode", 370, 4); break;
    case 24:
    case 30:
      // Kinds 24 and 30 without a text give the case's first responsible attorney's full name.
      // With a text they give that employee's 2-wide DeptCode.
      if (!given) {
        code = m_fields.CurrentValue(pf::kProductCase, "RespAtty1", 92, 4);
      } else {
        field = "DeptCode";
        position = 47;
        width = 2;
      }
      break;
    case 31: code = m_fields.CurrentValue(pf::kProductCase, "RespAtty2", 96, 4); break;
    case 32: code = m_fields.CurrentValue(pf::kProductCase, "RespAtty3", 100, 4); break;
    default: text = padRight(text, 36); return false;
  }
  // fallback is both the width of the blank answer and the pad width of a found value: 2 for kinds
  // 2, 3, 22 and 24, and 36 for the rest.
  const bool narrow = kind == 2 || kind == 3 || kind == 22 || kind == 24;
  const std::size_t fallback = narrow ? 2 : 36;
  // Kinds 1-3 have no record field to fall back on, so without a given code there is nothing to
  // look up.
  if (kind <= 3 && !given) {
    text = std::string(fallback, ' ');
    return false;
  }
  if (!Find(pf::kProductEmployee, kEmployeeKey, padRight(code.substr(0, std::min<std::size_t>(code.size(), 4)), 4))) {
    text = std::string(fallback, ' ');
    return false;
  }
  text = padRight(m_fields.CurrentValue(pf::kProductEmployee, field, position, width), fallback);
  return true;
}

const std::string* CodeLookups::PersonRecord(const std::string& code) {
  if (!Find(pf::kProductEmployee, kEmployeeKey, padRight(code.substr(0, std::min<std::size_t>(code.size(), 4)), 4))) {
    return nullptr;
  }
  return LastPersonRecord();
}

const std::string* CodeLookups::LastPersonRecord() {
  const auto structure = m_fields.Files().Structure(vexo::common::ProductFileNumbers(pf::kProductEmployee));
  // Points into the structure's record buffer, not a copy, so any later read of the employee file
  // changes the bytes seen through it.
  return structure ? &structure->GetBuffer() : nullptr;
}

// Each C field's code number picks its description line. The key is the case key padded to 14,
// followed by the line as two digits; for example, code "C07" appends "07".
bool CodeLookups::LoadCaseDescriptionLines(const std::string& caseKey, CaseFieldRun& run) {
  auto& files = m_fields.Files();
  for (int entry : run.GroupFields('C')) {
    const int line = NumberOf(run.Code(entry));
    char lineText[4];
    // line % 100 keeps the number to two digits, which fits the 4-byte buffer with its terminator.
    std::snprintf(lineText, sizeof lineText, "%02d", line % 100);
    // A missing line stays 50 blanks, so the term filter and the range test still see a value.
    std::string text(50, ' ');
    if (Find(pf::kProductCaseDescription, kCaseDescriptionKey, padRight(caseKey, 14) + lineText)) {
      const auto& buffer = files.Structure(vexo::common::ProductFileNumbers(pf::kProductCaseDescription))->GetBuffer();
      // The narrative is the 50 bytes from offset 20. A record of 20 bytes or fewer gives an empty
      // text before code expansion.
      const std::string stored = buffer.size() > 20 ? buffer.substr(20, 50) : std::string();
      text = ExpandNarrativeCodes(stored, NarrativeCodes, false);
    }
    // Only a failing filter excludes the case. The filter sees the full expanded text, before it
    // is cut to the field's width.
    if (auto passes = run.LineTermsPass(line, text); passes && !*passes) return false;
    const int width = run.Width(entry);
    // A negative width leaves the text uncut.
    if (width >= 0 && text.size() > static_cast<std::size_t>(width)) text.resize(static_cast<std::size_t>(width));
    if (run.HasSimpleRange(entry) && !run.TextRangePasses(entry, text)) return false;
    if (!run.FieldNotPrinted(entry)) run.Store(entry, text);
  }
  return true;
}

bool CodeLookups::LoadDescriptionCaptions(CaseFieldRun& run) {
  // A blank AltFmt selects the "###1" characteristics record. Otherwise the format is padded to 3
  // and followed by "1", so "AB" gives "AB 1".
  const std::string format = Trim(m_fields.CurrentValue(pf::kProductCase, "AltFmt", 39, 3));
  const std::string key = format.empty() ? std::string("###1") : padRight(format, 3) + "1";
  const bool found = Find(pf::kProductStatementCharacteristics, kStatementKey, key);
  for (int entry : run.GroupFields('D')) {
    const int n = NumberOf(run.Code(entry));
    // These blanks are stored without a range test, so a missing record never excludes the case
    // here.
    if (!found || n < 1 || n > 20) {  // captions 1-20 only
      if (!run.FieldNotPrinted(entry)) run.Store(entry, std::string(25, ' '));
      continue;
    }
    const std::string name = "DescCap" + std::to_string(n);
    // Caption n is the 25-byte field at 1854 + 25(n-1); for example, caption 3 is at 1904.
    const std::string value = m_fields.CurrentValue(pf::kProductStatementCharacteristics, name, 1854 + 25 * (n - 1), 25);
    if (run.HasSimpleRange(entry) && !run.TextRangePasses(entry, value)) return false;
    if (!run.FieldNotPrinted(entry)) run.Store(entry, value);
  }
  return true;
}

bool CodeLookups::LoadFeeSplitFields(const std::string& caseKey, CaseFieldRun& run) {
  // A split exists only when the case's byte at 119 is "R" and a fee split record is found.
  // Because of the &&, Find is not called unless the byte is "R".
  const bool split = m_fields.CurrentValue(pf::kProductCase, "", 119, 1) == "R" &&
                     Find(pf::kProductFeeSplit, kFeeSplitKey, padRight(caseKey, 14));
  for (int entry : run.GroupFields('E')) {
    const std::string code = run.Code(entry);
    const int n = NumberOf(code);
    if (!split) {
      // Without a split, any E field with a simple range excludes the case, since there is no
      // value to test. Printed fields get "< unassigned >" for field 1 and a right-aligned 0 for
      // the others.
      if (run.HasSimpleRange(entry)) return false;
      if (!run.FieldNotPrinted(entry)) run.Store(entry, n == 1 ? "< unassigned >" : "        0");
      continue;
    }
    std::string value;
    if (n == 5 || n == 6) {
      // Fields 5 and 6 are integers with four decimals, formatted "###.0000" and right-aligned in
      // 9. Their ranges are tested as numbers, not as text. A field that is not registered counts
      // as zero.
      auto field = m_fields.Registered(pf::kProductFeeSplit, n == 5 ? "FeePerCent" : "CostPerCent");
      const std::int64_t units = field ? field->GetAsInt64() : 0;
      value = padLeft(vexo::common::FormatDecimal("###.0000", units, 4, m_fields.Settings()), 9);
      if (run.HasSimpleRange(entry) &&
          !FeeSplitRangePasses(Trim(value), run.RangeKind(entry), run.RangeFrom(entry), run.RangeTo(entry)))
        return false;
    } else {
      // Every other E field reads the same 14 characters at position 5 of the fee split record.
      value = m_fields.CurrentValue(pf::kProductFeeSplit, "Dummy", 5, 14);
      if (run.HasSimpleRange(entry) && !run.TextRangePasses(entry, value)) return false;
    }
    if (!run.FieldNotPrinted(entry)) run.Store(entry, value);
  }
  return true;
}

bool FeeSplitRangePasses(const std::string& value, char rangeKind, const std::string& from, const std::string& to) {
  // Tenths of ten-thousandths: the half-step margin is exact at this scale.
  constexpr int kScale = 5;
  constexpr std::int64_t kMargin = 5;
  const auto v = vexo::common::ParseScaled(value, kScale, '.');
  const auto low = vexo::common::ParseScaled(from, kScale, '.');
  const auto high = vexo::common::ParseScaled(to, kScale, '.');
  if (!v || !low || !high) return false;
  if (rangeKind == 'I') return *low - kMargin < *v && *v < *high + kMargin;
  if (rangeKind == 'E') return *v < *low - kMargin || *v > *high + kMargin;
  return true;
}

}  // namespace kestrun::setup
