// The attendees of joined docket calendar entries and the attorney columns.
#include "kestrun/families/docket_attendees.h"

#include <algorithm>
#include <stdexcept>

#include "common/qc_file_structure.h"
#include "kestrun/families/record_loop.h"
#include "kestrun/families/transaction_walk.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/range_tests.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::families {

namespace {

using setup::RunState;
using setup::sources::kCalendarSlot;

// Calendar record fields (1-based position, length).
constexpr int kAttyPosition = 19;
constexpr int kAttyLength = 4;
constexpr int kJoinPrefixPosition = 33;
constexpr int kJoinPrefixLength = 8;
constexpr int kJoinSuffixPosition = 41;
constexpr int kJoinSuffixLength = 5;

constexpr int kCaseAttorneyKey = 3;
constexpr int kAttorneyKey = 4;
constexpr int kJoinPrefixKey = 5;
using vexo::common::find_mode::kGreaterOrEqual;
constexpr int kReadByCase = 1;
constexpr int kReadByAttorney = 15;
constexpr int kReadByDate = 19;

// Lookup kinds of the attorney columns.
constexpr int kPersonClass = 22;
constexpr int kPersonDepartment = 24;

const setup::TVEXODat& entryOf(const RunState& state, int index) {
  return state.Setup.RunFields.at(static_cast<std::size_t>(index));
}

std::shared_ptr<vexo::common::TQCFileStructure> calendarOf(RunState& state) {
  return OpenStructure(state, kCalendarSlot, "calendar");
}

std::string prefixOf(const vexo::common::TQCFileStructure& calendar) {
  return RecordText(calendar, kJoinPrefixPosition, kJoinPrefixLength);
}

std::string attorneyOf(const vexo::common::TQCFileStructure& calendar) {
  return RecordText(calendar, kAttyPosition, kAttyLength);
}

// The join's records on the join prefix key; the file's key path, record
// and field values are as before afterwards.
std::vector<std::string> readJoinByKey(RunState& state) {
  auto& files = state.Files;
  auto calendar = calendarOf(state);
  const std::string prefix = prefixOf(*calendar);
  // An entry without a join prefix stands alone.
  if (setup::IsBlank(prefix)) return {attorneyOf(*calendar)};

  const int savedKey = files.BtrGetIndex(kCalendarSlot);
  const bool savedUnpack = calendar->AutoUnpack;
  calendar->SavePosition(files);
  auto restore = [&] {
    calendar->SetAutoUnpack(false);
    files.BtrSetIndex(kCalendarSlot, savedKey);
    calendar->RestorePosition(files);
    calendar->Eof = false;
    calendar->SetAutoUnpack(savedUnpack);
  };
  std::vector<std::string> codes;
  try {
    // Unpacking stays off so that the report's fields keep the current record.
    calendar->SetAutoUnpack(false);
    files.BtrSetIndex(kCalendarSlot, kJoinPrefixKey);
    bool more = calendar->FindRecord(files, prefix, kGreaterOrEqual);
    while (more && !calendar->GetEof() && prefixOf(*calendar) == prefix) {
      codes.push_back(attorneyOf(*calendar));
      calendar->GetNext(files);
    }
  } catch (...) {
    try {
      restore();
    } catch (const std::exception&) {
      // The first failure is the one to report.
    }
    throw;
  }
  restore();
  // The attorney the entry is read under comes first, so that a report read
  // in attorney order shows (and groups) the entry under that attorney.
  const std::string own = attorneyOf(*calendar);
  const auto at = std::find(codes.begin(), codes.end(), own);
  if (at != codes.end()) std::rotate(codes.begin(), at, at + 1);
  return codes;
}

// The join's records in the current key order: as many as the join count
// says, as long as they belong to the join. The file stays on the last one.
std::vector<std::string> readJoinByCount(RunState& state) {
  auto& files = state.Files;
  auto calendar = calendarOf(state);
  const std::string prefix = prefixOf(*calendar);
  if (setup::IsBlank(prefix)) return {attorneyOf(*calendar)};
  const std::string countText = setup::CopyOf(calendar->GetBuffer(), kJoinSuffixPosition, kJoinSuffixLength);
  const std::optional<int> count = setup::ToInteger(countText);
  if (!count) {
    throw std::runtime_error("The join count \"" + setup::Trimmed(countText) + "\" of calendar entry " + prefix +
                             " is not a number.");
  }
  std::vector<std::string> codes;
  for (int j = 1; j <= *count; ++j) {
    if (j > 1) {
      calendar->SavePosition(files);
      calendar->GetNext(files);
      if (calendar->GetEof() || prefixOf(*calendar) != prefix) {
        // The join has fewer records here than its count: the record read
        // belongs to the next entry, which the loop reads in its turn.
        calendar->RestorePosition(files);
        calendar->Eof = false;
        if (calendar->AutoUnpack) calendar->UnpackRecord();
        break;
      }
    }
    codes.push_back(attorneyOf(*calendar));
  }
  return codes;
}

// The entry's attendees against the range of `fieldIndex`, as a group.
bool attendeesPass(const RunState& state, int fieldIndex, const std::vector<std::string>& codes) {
  if (fieldIndex < 0 || !setup::HasSimpleRange(state.Setup, fieldIndex)) return true;
  const bool exclude = entryOf(state, fieldIndex).RangeKind == 'E';
  for (const std::string& code : codes) {
    const bool passes = setup::TextRangePasses(state.Setup, fieldIndex, code);
    if (exclude && !passes) return false;
    if (!exclude && passes) return true;
  }
  return exclude;
}

bool testAndFill(const RunState& state, DocketAttendees& attendees, int fieldIndex) {
  if (!attendeesPass(state, fieldIndex, attendees.JoinCodes)) return false;
  const std::size_t count = std::min<std::size_t>(attendees.JoinCodes.size(), kAttendeeSlotCount);
  for (std::size_t i = 0; i < count; ++i) attendees.AttendeeCodes.at(i) = attendees.JoinCodes.at(i);
  return true;
}

// The print width of a column (0 when it has none).
int printWidth(const RunState& state, int column) {
  if (column < 1 || column > setup::kColumnCount) return 0;
  return state.Setup.ColumnWidths.at(static_cast<std::size_t>(column - 1));
}

int codesPerLine(const RunState& state) { return std::max(state.Setup.AttendeeCodesPerLine, 1); }

}  // namespace

void DocketAttendees::ResetAttendeeCodes() {
  AttendeeCodes.fill(kBlankAttendee);
  JoinCodes.clear();
  JoinRead = false;
  ClassText = " ";
  DepartmentText = " ";
  ClassTextSet = false;
  DepartmentTextSet = false;
}

std::string DocketAttendees::Slot(int n) const {
  if (n < 1 || n > kAttendeeSlotCount) return kBlankAttendee;
  return AttendeeCodes.at(static_cast<std::size_t>(n - 1));
}

bool CollectAttendeesByJoinKey(RunState& state, DocketAttendees& attendees, int fieldIndex) {
  if (!attendees.JoinRead) {
    attendees.JoinCodes = readJoinByKey(state);
    attendees.JoinRead = true;
  }
  return testAndFill(state, attendees, fieldIndex);
}

bool CollectAttendeesByCount(RunState& state, DocketAttendees& attendees, int fieldIndex) {
  if (!attendees.JoinRead) {
    attendees.JoinCodes = readJoinByCount(state);
    attendees.JoinRead = true;
  }
  return testAndFill(state, attendees, fieldIndex);
}

bool CollectAttendees(RunState& state, DocketAttendees& attendees, int fieldIndex) {
  const int keyPath = state.Files.BtrGetIndex(kCalendarSlot);
  bool byJoinKey = false;
  switch (state.Sources.CalendarKeyStart) {
    case kReadByAttorney: byJoinKey = true; break;
    case kReadByDate: byJoinKey = false; break;
    case kReadByCase: byJoinKey = keyPath == kCaseAttorneyKey; break;
    default: byJoinKey = keyPath == kCaseAttorneyKey || keyPath == kAttorneyKey; break;
  }
  return byJoinKey ? CollectAttendeesByJoinKey(state, attendees, fieldIndex)
                   : CollectAttendeesByCount(state, attendees, fieldIndex);
}

std::vector<std::string> AttendeeCodeLines(const RunState& state, const DocketAttendees& attendees, int fieldIndex) {
  const setup::TVEXODat& e = entryOf(state, fieldIndex);
  const int width = printWidth(state, e.PrintColumn);
  auto fitted = [width](const std::string& text) { return width > 0 ? setup::FitLeft(text, width) : text; };
  if (state.Setup.AttendeeSlots == 1) return {fitted(attendees.Slot(1))};
  const int perLine = codesPerLine(state);
  std::vector<std::string> lines;
  for (int line = 0; line < std::max(e.Lines, 1); ++line) {
    std::string text;
    for (int j = 1; j <= perLine; ++j) {
      if (j > 1) text += ' ';
      text += attendees.Slot(line * perLine + j);
    }
    lines.push_back(fitted(text));
  }
  return lines;
}

std::string AttendeeCodeSortValue(const RunState& state, const DocketAttendees& attendees, int fieldIndex) {
  const setup::TVEXODat& e = entryOf(state, fieldIndex);
  const int width = std::max(e.Width, 0);
  if (state.Setup.AttendeeSlots == 1) return setup::FitLeft(attendees.Slot(1), width);
  const int count = std::max(e.Lines, 1) * codesPerLine(state);
  std::string text;
  for (int n = 1; n <= count; ++n) text += attendees.Slot(n);
  return setup::FitLeft(text, width);
}

AttendeeValues AttendeePersonValues(RunState& state, DocketAttendees& attendees, int fieldIndex) {
  const setup::ReportSetup& s = state.Setup;
  const setup::TVEXODat& e = entryOf(state, fieldIndex);
  const int n = e.FieldNumber;
  const bool noCodeField = s.AttendeeCodesPerLine == -1;
  // Without a code field the attendees are gathered here; the field's own
  // range is a name, class or department range, tested below.
  if (noCodeField) CollectAttendees(state, attendees, -1);

  AttendeeValues values;
  const bool ranged = setup::HasSimpleRange(s, fieldIndex);
  const int lines = state.Work.SortToWorkFile ? 1 : std::max(e.Lines, 1);
  auto& lookups = setup::SourceLookups(state);
  for (int j = 1; j <= lines; ++j) {
    const int slot = noCodeField ? j : 1 + (j - 1) * codesPerLine(state);
    // An empty slot looks up the code "none", which no employee has: blanks.
    std::string text = attendees.Slot(slot);
    if (setup::IsBlank(text)) text = "none";
    lookups.LookupPerson(n, text);
    if (ranged && j == 1) {
      if (setup::IsBlank(text)) text = std::string(static_cast<std::size_t>(std::max(e.RangeWidth, 0)), ' ');
      // The name is tested by its last name (characters 16-35).
      const std::string tested = n == 21 ? setup::CopyOf(text, 16, 20) : text;
      if (!setup::TextRangePasses(s, fieldIndex, tested)) return AttendeeValues{false, {}};
      if (n == kPersonClass) {
        attendees.ClassText = text;
        attendees.ClassTextSet = true;
      } else if (n == kPersonDepartment) {
        attendees.DepartmentText = text;
        attendees.DepartmentTextSet = true;
      }
    }
    values.Lines.push_back(text);
  }
  return values;
}

AttendeeValues AttendeeDescriptionValue(RunState& state, DocketAttendees& attendees, int fieldIndex) {
  const setup::ReportSetup& s = state.Setup;
  const setup::TVEXODat& e = entryOf(state, fieldIndex);
  const bool classes = e.FieldNumber == 23;
  auto& lookups = setup::SourceLookups(state);
  std::string code;
  if (classes ? attendees.ClassTextSet : attendees.DepartmentTextSet) {
    code = classes ? attendees.ClassText : attendees.DepartmentText;
  } else {
    std::string attorney = attendees.Slot(1);
    if (setup::IsBlank(attorney)) attorney = attorneyOf(*calendarOf(state));
    if (setup::IsBlank(attorney)) {
      code = "  ";
    } else {
      code = attorney;
      lookups.LookupPerson(classes ? kPersonClass : kPersonDepartment, code);
    }
  }
  std::string text = code;
  lookups.LookupCodeDescription(e.FieldNumber, text);
  if (setup::HasSimpleRange(s, fieldIndex)) {
    if (setup::IsBlank(text)) text = std::string(static_cast<std::size_t>(std::max(e.RangeWidth, 0)), ' ');
    if (!setup::TextRangePasses(s, fieldIndex, text)) return AttendeeValues{false, {}};
  }
  return AttendeeValues{true, {text}};
}

}  // namespace kestrun::families
