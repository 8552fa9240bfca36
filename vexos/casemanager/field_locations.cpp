/*
 * Maps a product field number to where its value lies (file, offset, length) and to up to two
 * lookups that turn that raw value into display text, with one table for client-based reports and
 * one for case-based reports. Case-based numbers 1 to 21 reuse the client table, reaching the
 * client record through the case's client code at offset 5. Other helpers split a display code
 * into entry and column, reorder a two-part name into last-comma-first form, and test a trimmed
 * value against a range cell or the multiple-range pairs, as decimal numbers when both sides
 * parse.
 */
#include "vexos/casemanager/field_locations.h"

#include <algorithm>
#include <optional>

#include "common/delphi_format.h"
#include "vexos/store/record_text.h"

namespace vexo::casemanager {
namespace {

using store::Trim;

// TableTypeLetter reads this with index - 1, so type 1 gives the first letter and type 7 the last.
constexpr char kTableTypes[] = "OLDASDM";
constexpr int kNamePosition = 12;   // an employee's name: first 15, last 20
constexpr int kNameLength = 35;
// Offset of a table record's description, used by every table lookup.
constexpr int kTableDescription = 12;

FieldLocation valueAt(int file, int position, int length) {
  FieldLocation l;
  l.ValueFile = file;
  l.ValueOffset = position;
  l.ValueLength = length;
  return l;
}

FieldLocation withLookup(FieldLocation l, int file, int offset, int length) {
  l.LookupFile = file;
  l.LookupOffset = offset;
  l.LookupLength = length;
  return l;
}

// A table lookup keeps the table type index in LookupLength, not a length.
FieldLocation withTable(FieldLocation l, int type) { return withLookup(l, kTableFile, kTableDescription, type); }
FieldLocation withEmployeeName(FieldLocation l) { return withLookup(l, kEmployeeFile, kNamePosition, kNameLength); }

// The client record's fields by number (the client-based table).
std::optional<FieldLocation> clientBased(int n) {
  auto c = [](int position, int length) { return valueAt(kClientFile, position, length); };
  switch (n) {
    case 0: return c(5, 7);
    case 1: return c(18, 70);
    // Three consecutive 60-character fields: n = 4 gives 88 + 60 * 2 = 208.
    case 2: case 3: case 4: return c(88 + 60 * (n - 2), 60);
    case 5: case 6: return c(268 + 30 * (n - 5), 30);
    case 7: case 8: return c(328 + 20 * (n - 7), 20);
    case 9: return c(368, 2);
    case 10: return withTable(c(368, 2), 1);
    case 11: return c(370, 4);
    case 12: return withEmployeeName(c(370, 4));
    case 13: return c(374, 2);
    case 14: return withTable(c(374, 2), 2);
    case 15: return c(376, 2);
    case 16: return withTable(c(376, 2), 2);
    case 17: return c(378, 2);
    case 18: case 19: return c(380 + (n - 18), 1);
    case 20: return c(382, 3);
    case 21: return c(391, 3);
    default: return std::nullopt;
  }
}

std::optional<FieldLocation> caseBased(int n) {
  auto c = [](int position, int length) { return valueAt(kCaseFile, position, length); };
  auto e = [](int position, int length) { return valueAt(kEmployeeFile, position, length); };
  // Precondition: clientBased lists every number from 1 to 21, so the dereference below cannot
  // fail; renumbering the client table would break it.
  if (n >= 1 && n <= 21) {
    // The client's field through the case's client code: the client record
    // first, then the client field's own lookup second.
    const FieldLocation client = *clientBased(n);
    // Example: n = 10 reads the client code at case offset 5, looks up client offset 368 length 2,
    // then sends that through table type 1 as the second lookup.
    FieldLocation l = withLookup(c(5, 7), kClientFile, client.ValueOffset, client.ValueLength);
    l.SecondLookupFile = client.LookupFile;
    l.SecondLookupOffset = client.LookupOffset;
    l.SecondLookupLength = client.LookupLength;
    return l;
  }
  if (n >= 44 && n <= 47) return c(116 + (n - 44), 1);
  // All of 81 to 99 read the code at 123 through file 5 at offset 21; LookupLength is n - 79, so n
  // = 81 gives 2.
  if (n >= 81 && n <= 99) return withLookup(c(123, 7), kFileLookup5, 21, n - 79);
  switch (n) {
    case 0: return c(5, 7);
    case 22: return c(123, 7);
    case 23: return c(19, 20);
    case 24: return c(39, 3);
    case 25: case 80: return c(42, 50);
    // n - 26 steps by 2, so 26, 28, 30 give offsets 92, 96, 100; 27, 29, 31 read the same codes
    // and add the employee name.
    case 26: case 28: case 30: return c(92 + 2 * (n - 26), 4);
    case 27: case 29: case 31: return withEmployeeName(c(92 + 2 * (n - 27), 4));
    case 32: return c(104, 2);
    case 33: return withTable(c(104, 2), 3);
    // Same pairing: 34, 36, 38 give 106, 108, 110, and 35, 37, 39 look those codes up in table
    // type 4.
    case 34: case 36: case 38: return c(106 + (n - 34), 2);
    case 35: case 37: case 39: return withTable(c(106 + (n - 35), 2), 4);
    case 40: case 41: return c(112 + (n - 40), 1);
    case 42: return c(114, 2);
    case 43: return withTable(c(114, 2), 5);
    case 48: case 49: return c(120 + (n - 48), 2);
    case 50: return c(144, 3);
    case 51: case 52: return c(147 + 6 * (n - 51), 6);
    case 53: return c(159, 4);
    case 54: return c(163, 6);
    case 56: return c(169, 6);
    case 57: return c(175, 6);
    case 55: return c(181, 6);
    // File 4 lookups are left to the caller to resolve.
    case 59: return withLookup(c(123, 7), kFileLookup4, 5, 14);
    case 60: return withLookup(c(123, 7), kFileLookup4, 33, 4);
    case 61: return withLookup(c(123, 7), kFileLookup4, 37, 4);
    case 62: return e(5, 4);
    case 63: return e(12, 35);
    case 64: return e(49, 2);
    case 66: return e(47, 2);
    case 65: return withTable(e(49, 2), 7);
    case 67: return withTable(e(47, 2), 6);
    default: return std::nullopt;
  }
}

// A limit or value as a decimal number (thousands separators allowed).
std::optional<std::int64_t> numberOf(const std::string& text) {
  std::string digits = text;
  // Every comma is removed first so that thousands separators do not stop the parse.
  digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
  return common::ParseScaled(digits, 6, '.');
}

// -1, 0, 1 as `value` lies below, at or above `limit`.
int compare(const std::string& value, const std::string& limit, bool numeric) {
  if (numeric) {
    const auto v = numberOf(value), l = numberOf(limit);
    // If either side fails to parse, control falls through to the byte-wise text comparison.
    if (v && l) return *v < *l ? -1 : *v > *l ? 1 : 0;
  }
  const int order = value.compare(limit);
  // Normalizes std::string::compare's sign to -1, 0 or 1.
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool inside(const std::string& value, const std::string& from, const std::string& to, bool numeric) {
  // Limits are trimmed here and the value by the caller, so padding does not change the order;
  // both ends are inclusive.
  return compare(value, Trim(from), numeric) >= 0 && compare(value, Trim(to), numeric) <= 0;
}

}  // namespace

// Outside 1 to 7 a blank is returned instead of reading past the array.
char TableTypeLetter(int index) { return index >= 1 && index <= 7 ? kTableTypes[index - 1] : ' '; }

std::optional<FieldLocation> LocationOfField(int number, bool clientBasedLocation) {
  return clientBasedLocation ? clientBased(number) : caseBased(number);
}

void SplitReportCode(int code, int& entry, int& column) {
  // Example: 1507 gives entry 7 and column 15; 2230 gives entry 30 and column 22, both reset to 1.
  entry = code % 100;
  column = code / 100;
  if (entry < 1 || entry > 26) entry = 1;
  if (column < 1 || column > 21) column = 1;
}

std::string FormatLastFirstName(const std::string& text, int first, int second) {
  const std::string firstPart = Trim(store::TextAt(text, 1, first));
  // Text no longer than first gives an empty second part rather than a substr past the end.
  const std::string secondRaw = text.size() > static_cast<std::size_t>(first)
                                    ? text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(second))
                                    : std::string();
  const std::string secondPart = Trim(secondRaw);
  // An empty first part returns the second untrimmed, keeping its padding.
  if (firstPart.empty()) return secondRaw;
  if (secondPart.empty()) return firstPart;
  return secondPart + ", " + firstPart;
}

bool ValueInRanges(const std::string& value, const RangeCell& cell,
                   const store::NumberedTable<store::RangePair, 1, store::ReportDefinition::kRangePairs>& pairs) {
  // Kind 0 or any other value sets no range, so every value passes.
  if (cell.kind != 1 && cell.kind != 2) return true;
  const std::string v = Trim(value);
  bool within = false;
  if (cell.multiple) {
    for (const store::RangePair& pair : pairs) {
      if (store::IsBlank(pair.From) && store::IsBlank(pair.To)) break;
      // Pairs combine by OR: any one pair containing the value sets within.
      if (inside(v, pair.From, pair.To, cell.numeric)) within = true;
    }
  } else {
    within = inside(v, cell.from, cell.to, cell.numeric);
  }
  // Example: an exclude cell 100 to 200, numeric, with value 150 is within, so the result is
  // false.
  return cell.kind == 1 ? within : !within;
}

}  // namespace vexo::casemanager
