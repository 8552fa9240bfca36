// The case file's key path and start, and the upper bound of positioned walks.
#include <algorithm>

#include "common/qc_file_structure.h"
#include "kestrun/families/client_case_loops.h"
#include "kestrun/families/transaction_walk.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::families {

namespace {

using setup::sources::kCalendarSlot;
using setup::sources::kCaseSlot;

using vexo::common::find_mode::kGreaterOrEqual;
// Case file key paths: client (positions 5-11), suffix (12-18) and alternate id (19-38), matching
// the text KeyPastUpperBound compares.
constexpr int kClientKey = 1;
constexpr int kSuffixKey = 2;
constexpr int kAltIdKey = 3;
// Appended to the to value of a suffix range when that value becomes UpperBoundKey.
constexpr char kSuffixBoundTail[] = "ZZZZZZZ";

// Returns an empty code when there is no sort field, when the first slot's caption is "z", or when
// its field index is out of range.
std::string firstSortCode(const setup::RunState& state) {
  const setup::ReportSetup& s = state.Setup;
  if (s.SortFieldCount < 1) return "";
  const setup::SortSlot& slot = s.SortSlots.at(0);
  if (slot.Caption == "z" || slot.FieldIndex < 0 || slot.FieldIndex >= setup::kRunFieldCount) return "";
  return s.RunFields.at(static_cast<std::size_t>(slot.FieldIndex)).Code;
}

bool listHas(const setup::RunState& state, const std::vector<int>& list, const char* code) {
  return std::any_of(list.begin(), list.end(), [&](int index) {
    return state.Setup.RunFields.at(static_cast<std::size_t>(index)).Code == code;
  });
}

bool reportHas(const setup::RunState& state, const char* code) {
  return std::any_of(state.Setup.RunFields.begin(), state.Setup.RunFields.end(),
                     [&](const setup::TVEXODat& field) { return field.Code == code; });
}

// A list of values (multiple ranges) gives no start: its field's test picks
// the records.
bool valueList(const setup::RangeSlot& slot) {
  return slot.FromText.find("mult") != std::string::npos || slot.ToText.find("mult") != std::string::npos;
}

}  // namespace

// The text is fitted with FitLeft to the bound's length before the text comparison, so only as
// many characters as the bound has are compared.
bool TextPastBound(const std::string& text, const std::string& bound) {
  return setup::FitLeft(text, static_cast<int>(bound.size())) > bound;
}

// Returns true only when the file was positioned at a range start. In every other case the caller
// reads from the first record on whatever key path was set. key is reset to its default and
// becomes {19, 20} when reading by alternate id.
bool PositionCaseFile(setup::RunState& state, CaseKeyText& key) {
  key = CaseKeyText{};
  auto& files = state.Files;
  auto cases = files.Structure(kCaseSlot);
  if (!files.BtrIsOpen(kCaseSlot) || !cases) return false;
  setup::DataSourceState& sources = state.Sources;
  const std::string firstSort = firstSortCode(state);

  auto positionAt = [&](const std::string& text) { cases->FindRecord(files, text, kGreaterOrEqual); };
  // A slot whose own code is the key field: include ranges start at the
  // from value and stop after the to value; an exclude range with a blank
  // from value starts at its to value.
  auto startFrom = [&](const setup::RangeSlot& slot, const std::string& boundTail) {
    // An include range also sets the upper bound that the loop's next step checks. An exclude
    // range positions without a bound.
    if (valueList(slot)) return false;
    if (slot.Kind == 'I') {
      positionAt(slot.FromText);
      sources.UpperBoundActive = true;
      sources.UpperBoundKey = slot.ToText + boundTail;
      return true;
    }
    if (slot.Kind == 'E' && setup::IsBlank(slot.FromText)) {
      positionAt(slot.ToText);
      return true;
    }
    return false;
  };

  // First pass: a client code range reads in client order.
  bool settled = false;
  for (const setup::RangeSlot& slot : state.Comm.RangeSlots) {
    // Only the first A01 slot counts, and only when B02 is not the first sort. It settles the key
    // even when it gives no start, which skips the second pass.
    if (slot.Code != "A01" || firstSort == "B02") continue;
    settled = true;
    files.BtrSetIndex(kCaseSlot, kClientKey);
    if (startFrom(slot, "")) return true;
    break;
  }

  // Second pass: the case suffix or the alternate id as the key.
  if (!settled) {
    // The loop does not stop at a match, so a later slot can switch the key path again. A start is
    // taken only from a slot whose own code is B01 or B02.
    for (const setup::RangeSlot& slot : state.Comm.RangeSlots) {
      if (!slot.InUse()) continue;
      if (slot.Code == "B01" || firstSort == "B01") {
        settled = true;
        files.BtrSetIndex(kCaseSlot, kSuffixKey);
        if (slot.Code == "B01" && startFrom(slot, kSuffixBoundTail)) return true;
      } else if (slot.Code == "B02" || firstSort == "B02") {
        settled = true;
        files.BtrSetIndex(kCaseSlot, kAltIdKey);
        key = CaseKeyText{19, 20};
        if (slot.Code == "B02" && startFrom(slot, "")) return true;
      }
    }
  }
  if (settled) return false;

  const auto& client = sources.ClientFieldIndex;
  // With no range settling the key, a report listing the case suffix but no client code or A03
  // field reads by suffix. A report with only the alternate id reads by that id.
  if (!state.Comm.ClientCodeOnly && listHas(state, sources.CaseFieldIndex, "B01") &&
      !listHas(state, client, "A01") && !listHas(state, client, "A03")) {
    files.BtrSetIndex(kCaseSlot, kSuffixKey);
    return false;
  }
  if (reportHas(state, "B02") && !reportHas(state, "A01") && !reportHas(state, "B01")) {
    files.BtrSetIndex(kCaseSlot, kAltIdKey);
    key = CaseKeyText{19, 20};
  }
  return false;
}

bool KeyPastUpperBound(setup::RunState& state) {
  const std::string& bound = state.Sources.UpperBoundKey;
  const ReportFamily family = state.Line.FamilyLetter;
  // Only the cases, revenue allocation and docket calendar families have bounds. A closed file,
  // any other family or any other key path never ends the walk.
  if (family == ReportFamily::Cases || family == ReportFamily::RevenueAllocation) {
    if (!state.Files.BtrIsOpen(kCaseSlot)) return false;
    switch (state.Files.BtrGetIndex(kCaseSlot)) {
      case kClientKey: return TextPastBound(RecordText(state, kCaseSlot, 5, 7), bound);
      case kSuffixKey: return TextPastBound(RecordText(state, kCaseSlot, 12, 7), bound);
      case kAltIdKey: return TextPastBound(RecordText(state, kCaseSlot, 19, 20), bound);
      default: return false;
    }
  }
  if (family == ReportFamily::DocketCalendar) {
    if (!state.Files.BtrIsOpen(kCalendarSlot)) return false;
    auto text = [&](int position, int length) { return RecordText(state, kCalendarSlot, position, length); };
    switch (state.Files.BtrGetIndex(kCalendarSlot)) {
      // For each calendar key path, the compared text is the concatenation of that path's key
      // fields.
      case 1: return TextPastBound(text(23, 6), bound);
      case 2: return TextPastBound(text(5, 14) + text(23, 6), bound);
      case 3: return TextPastBound(text(5, 14) + text(19, 4), bound);
      case 4: return TextPastBound(text(19, 10), bound);
      default: return false;
    }
  }
  return false;
}

}  // namespace kestrun::families
