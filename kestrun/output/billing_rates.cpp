// Billing rates of the product's rate files.
#include "kestrun/output/billing_rates.h"

#include <stdexcept>

#include "common/delphi_format.h"
#include "common/product_layouts.h"
#include "kestrun/output/lookup_records.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::output {
namespace {

using vexo::common::padLeft;
using vexo::common::padRight;

constexpr int kEmployeeRateSlot = vexo::common::kSlotEmployeeRates;
constexpr int kGroupRateSlot = vexo::common::kSlotGroupRates;
// Where each file keeps its rate.
constexpr int kEmployeeRateAt = 11;
constexpr int kGroupRateAt = 16;
constexpr int kRateBytes = 5;

// Each kind's fixed record length comes from the product's file kind table.
int recordLength(int kind) { return vexo::common::FileKindAt(kind).FixedRecordLength; }

// The rate file is opened again for each lookup, and each call gives a fresh walk.
RecordWalk employeeRates(setup::RunState& state) {
  setup::sources::OpenEmployeeRateFile(state);
  return RecordWalk(state, kEmployeeRateSlot, recordLength(vexo::common::kKindEmployeeRates), "Yemrt.qf");
}

RecordWalk groupRates(setup::RunState& state) {
  setup::sources::OpenGroupRateFile(state);
  return RecordWalk(state, kGroupRateSlot, recordLength(vexo::common::kKindGroupRates), "YGrate.qf");
}

// An error names the file and the key that was looked up.
std::string rateOf(const RecordWalk& walk, int at, const std::string& key) {
  return UnpackRateDigits(walk.Bytes(at, kRateBytes), walk.FileName() + " at key \"" + key + "\"");
}

bool blank(const std::string& text) { return setup::Trimmed(text).empty(); }

// One try in the group rate file: true when `key` has a rate.
bool tryGroupRate(setup::RunState& state, const std::string& key, std::string& result) {
  RecordWalk walk = groupRates(state);
  if (!walk.Find(key, 0)) return false;
  // While records go to the sort work file, the key itself is stored. It does not start with 'x',
  // so FormatRateCell looks it up in the group rate file.
  result = state.Work.SortToWorkFile ? key : rateOf(walk, kGroupRateAt, key);
  return true;
}

// The rate's digit text is parsed as cents; kNoRate "000" gives 0.
std::int64_t centsOf(const std::string& digits) {
  const auto value = setup::ToInteger64(digits);
  if (!value) throw std::runtime_error("The rate \"" + setup::Trimmed(digits) + "\" is not a number.");
  return *value;
}

}  // namespace

std::string UnpackRateDigits(std::string_view bytes, const std::string& where) {
  if (bytes.size() < kRateBytes) throw std::runtime_error("The rate of " + where + " is shorter than 5 bytes.");
  std::string digits;
  for (int i = 0; i < kRateBytes; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    const int high = byte >> 4;
    const int low = byte & 0x0F;
    // Every high half must be a digit, and so must the low half of bytes 1-4. The low half of byte
    // 5 is never checked.
    if (high > 9 || (i < kRateBytes - 1 && low > 9)) {
      throw std::runtime_error("The rate of " + where + " is not a packed number.");
    }
    // For example, the bytes 00 00 12 34 5F give "000012345", which becomes "12345" right-aligned
    // in 12.
    digits += static_cast<char>('0' + high);
    if (i < kRateBytes - 1) digits += static_cast<char>('0' + low);
  }
  const auto first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? "0" : digits.substr(first);
  return padLeft(digits, 12);
}

void LookupBillingRate(setup::RunState& state, const std::string& employee, const std::string& rateTable,
                       const std::string& rateClass, std::string& result, const std::string& dCode,
                       const std::string& mCode) {
  result = kNoRate;
  // Each part in the width its key segment has (a caller's wider padding is dropped).
  auto part = [](const std::string& code, std::size_t width) { return padRight(setup::TrimmedRight(code), width); };
  const std::string emp = part(employee, 4);
  const std::string table = part(rateTable, 2);
  const std::string cls = part(rateClass, 2);
  const std::string d = part(dCode, 4);
  const std::string m = part(mCode, 4);

  if (!blank(rateTable)) {
    if (!blank(employee) && tryGroupRate(state, table + "G" + emp + "E", result)) return;
    if (!blank(dCode) && tryGroupRate(state, table + "G" + d + "D", result)) return;
    if (!blank(mCode) && tryGroupRate(state, table + "G" + m + "M", result)) return;
  }
  // A blank rate class ends the search before the employee file and the "R" keys are tried,
  // leaving "000" or a table match.
  if (blank(rateClass)) return;
  if (!blank(employee)) {
    RecordWalk walk = employeeRates(state);
    const std::string key = emp + cls;
    if (walk.Find(key, 0)) {
      // The key is 4 employee characters plus 2 class characters; the "x" tells FormatRateCell to
      // search the employee rate file.
      result = state.Work.SortToWorkFile ? "x" + key : rateOf(walk, kEmployeeRateAt, key);
      return;
    }
  }
  if (!blank(dCode) && tryGroupRate(state, cls + "R" + d + "D", result)) return;
  // If this last try fails, `result` keeps the "000" set at the start.
  if (!blank(mCode)) tryGroupRate(state, cls + "R" + m + "M", result);
}

void LookupTableRate(setup::RunState& state, const std::string& employee, const std::string& groupCode,
                     const std::string& caseRateCode, const std::string& classCode, const std::string& department,
                     std::string& result) {
  // The arguments are reordered to match LookupBillingRate's roles.
  LookupBillingRate(state, employee, caseRateCode, groupCode, result, department, classCode);
}

std::string FormatRateCell(setup::RunState& state, const std::string& cell) {
  std::string digits = kNoRate;
  // The key is the text after the '^', up to 13 characters; "0" or nothing leaves the digits at
  // "000" and prints 0.00.
  const std::string key = setup::CopyOf(cell, 2, 13);
  if (key != "0" && !key.empty()) {
    if (key.front() == 'x') {
      RecordWalk walk = employeeRates(state);
      // This drops the 'x' and keeps the 6-character employee and class key.
      const std::string employeeKey = padRight(setup::CopyOf(key, 2, 6), 6);
      if (walk.Find(employeeKey, 0)) digits = rateOf(walk, kEmployeeRateAt, employeeKey);
    } else {
      RecordWalk walk = groupRates(state);
      if (walk.Find(key, 0)) digits = rateOf(walk, kGroupRateAt, key);
    }
  }
  // For example, digits "12345" are 12345 cents and print as 123.45 followed by the mask's
  // trailing blank, padded to 15.
  return padLeft(vexo::common::FormatCents(kRateMask, centsOf(digits), state.Format), 15);
}

std::optional<std::int64_t> AllocationRate(setup::RunState& state, const std::string& rateKey) {
  RecordWalk walk = employeeRates(state);
  if (!walk.Find(rateKey, 0)) return std::nullopt;
  // The rate is read as packed decimal with no decimals here. The caller treats a missing rate and
  // a zero rate alike.
  const std::string text = setup::PackedDecimalToText(walk.Bytes(kEmployeeRateAt, kRateBytes), 0);
  const auto value = setup::ToInteger64(text);
  if (!value) throw std::runtime_error("The rate of Yemrt.qf at key \"" + rateKey + "\" is not a number.");
  return *value;
}

}  // namespace kestrun::output
