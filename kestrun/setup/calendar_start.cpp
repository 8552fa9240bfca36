// The docket calendar's key path and start: the include ranges on the key
// fields F01 (date), F03 (client), F04 (case) and F20 (attorney) give a
// start key and an upper bound; without them the sort fields choose the key
// path whose order the report wants.
#include <optional>
#include <string>
#include <vector>

#include "common/delphi_format.h"
#include "common/product_layouts.h"
#include "common/qc_file_structure.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::setup {

namespace {

using vexo::common::padLeft;
using vexo::common::padRight;

// Calendar key paths (Cal.qf): 1 date, 2 client and case then date,
// 3 client, case and attorney, 4 attorney then date.
constexpr int kDateKey = 1;
constexpr int kCaseKey = 2;
constexpr int kCaseAttorneyKey = 3;
constexpr int kAttorneyKey = 4;
// The values the docket loop tells its reading order by.
constexpr int kStartByCase = 1;
constexpr int kStartByAttorney = 15;
constexpr int kStartByDate = 19;

struct IncludeRange {
  std::string From;
  std::string To;
  bool Multiple = false;  // a list of values: no start key can be formed
};

std::optional<IncludeRange> includeRangeOf(const RunState& state, const char* code) {
  for (const RangeSlot& slot : state.Comm.RangeSlots) {
    if (slot.Code != code || slot.Kind != 'I') continue;
    IncludeRange range{slot.FromText, slot.ToText, false};
    range.Multiple = slot.FromText.find("mult") != std::string::npos || slot.ToText.find("mult") != std::string::npos;
    return range;
  }
  return std::nullopt;
}

struct KeyChoice {
  int Key = kCaseKey;
  int KeyStart = kStartByCase;
  std::optional<std::string> Start;  // a start key was formed
  std::string UpperBound;
};

// Rules 1-3: the include ranges.
std::optional<KeyChoice> byRanges(const RunState& state) {
  const auto f01 = includeRangeOf(state, "F01");
  const auto f03 = includeRangeOf(state, "F03");
  const auto f04 = includeRangeOf(state, "F04");
  const auto f20 = includeRangeOf(state, "F20");
  KeyChoice choice;
  if (f03) {
    choice.KeyStart = kStartByCase;
    if (!f04) {
      choice.Key = kCaseKey;
      if (!f03->Multiple) {
        choice.Start = f03->From;
        choice.UpperBound = padRight(f03->To, 7) + "ZZZZZZZZZZZZZ";
      }
    } else if (f01) {
      choice.Key = kCaseKey;
      // A list of dates cannot be part of a start key either.
      if (!f03->Multiple && !f04->Multiple && !f01->Multiple) {
        choice.Start = padRight(f03->From, 7) + padLeft(Trimmed(f04->From), 7) + padRight(f01->From, 6);
        choice.UpperBound = padRight(f03->To, 7) + padLeft(Trimmed(f04->To), 7) + padRight(f01->To, 6);
      }
    } else if (f20) {
      choice.Key = kCaseAttorneyKey;
      if (!f03->Multiple && !f04->Multiple && !f20->Multiple) {
        choice.Start = padRight(f03->From, 7) + padLeft(Trimmed(f04->From), 7) + padRight(f20->From, 4);
        choice.UpperBound = padRight(f03->To, 7) + padLeft(Trimmed(f04->To), 7) + padRight(f20->To, 4);
      }
    } else {
      choice.Key = kCaseKey;
      if (!f03->Multiple && !f04->Multiple) {
        choice.Start = padRight(f03->From, 7) + padLeft(Trimmed(f04->From), 7);
        choice.UpperBound = padRight(f03->To, 7) + padLeft(Trimmed(f04->To), 7);
      }
    }
    return choice;
  }
  if (f20) {
    choice.Key = kAttorneyKey;
    choice.KeyStart = kStartByAttorney;
    if (!f20->Multiple) {
      if (f01 && !f01->Multiple) {
        choice.Start = padRight(f20->From, 4) + padLeft(f01->From, 6);
        choice.UpperBound = padRight(f20->To, 4) + padLeft(f01->To, 6);
      } else {
        choice.Start = padRight(f20->From, 4);
        choice.UpperBound = padRight(f20->To, 4) + "999999";
      }
    }
    return choice;
  }
  if (f01) {
    choice.Key = kDateKey;
    choice.KeyStart = kStartByDate;
    // A list of dates gives no start key either.
    if (!f01->Multiple) {
      choice.Start = padRight(f01->From, 6);
      choice.UpperBound = f01->To;
    }
    return choice;
  }
  return std::nullopt;
}

// Rule 4: every sort field is a calendar key field.
KeyChoice bySortFields(const RunState& state) {
  KeyChoice choice;
  const ReportSetup& setup = state.Setup;
  const int count = setup.SortFieldCount;
  if (count < 1 || count > kSortSlotCount || count != setup.CalendarKeyFieldCount) return choice;
  std::vector<int> numbers;
  for (int s = 0; s < count; ++s) numbers.push_back(setup.SortSlots.at(static_cast<std::size_t>(s)).FieldNumber);
  const bool caseFirst = count >= 2 && numbers[0] == 3 && numbers[1] == 4;
  if (numbers[0] == 1) {
    choice.Key = kDateKey;
    choice.KeyStart = kStartByDate;
  } else if (count == 1 && numbers[0] == 3) {
    choice.Key = kCaseKey;
  } else if (caseFirst && count == 2) {
    choice.Key = kCaseKey;
  } else if (caseFirst) {
    choice.Key = numbers[2] == 1 ? kCaseKey : kCaseAttorneyKey;
  } else if ((count == 1 && numbers[0] == 20) || (count == 2 && numbers[0] == 20 && numbers[1] == 1)) {
    choice.Key = kAttorneyKey;
    choice.KeyStart = kStartByAttorney;
  }
  return choice;
}

}  // namespace

void ChooseCalendarStartKey(RunState& state) {
  using namespace sources;
  OpenSourceFile(state, vexo::common::kProductCalendar);
  DataSourceState& sources = state.Sources;
  const KeyChoice choice = byRanges(state).value_or(bySortFields(state));

  auto& files = state.Files;
  files.BtrSetIndex(kCalendarSlot, choice.Key);
  sources.CalendarKeyNumber = choice.Key;
  sources.CalendarKeyStart = choice.KeyStart;
  sources.CalendarStartKeyUsed = false;
  if (choice.Start) {
    sources.UpperBoundActive = true;
    sources.UpperBoundKey = choice.UpperBound;
  }
  auto calendar = files.Structure(kCalendarSlot);
  if (!calendar) return;
  if (choice.Start && !Trimmed(*choice.Start).empty()) {
    // The first key at or after the start.
    calendar->FindRecord(files, *choice.Start, vexo::common::find_mode::kGreaterOrEqual);
    sources.CalendarStartKeyUsed = true;
  } else {
    // The loop starts with the first record in key order.
    calendar->GetFirst(files);
  }
}

}  // namespace kestrun::setup
