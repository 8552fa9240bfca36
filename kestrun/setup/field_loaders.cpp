// The client and case field loaders.
#include "kestrun/setup/field_loaders.h"

#include <algorithm>
#include <cstdint>

#include "common/delphi_format.h"
#include "common/file_date.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/range_tests.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"
#include "kestrun/setup/text_lookups.h"
#include "kestrun/setup/work_file_layout.h"

namespace kestrun::setup {

namespace {

using sources::kCaseSlot;
constexpr int kNameWidth = 36;

// The case record's key (client code and case suffix) and attorneys 2 and 3.
constexpr int kCaseKeyPosition = 5;
constexpr int kCaseKeyLength = 14;
constexpr int kAttorney2Position = 96;
constexpr int kAttorney3Position = 100;
constexpr int kAttorneyLength = 4;

TVEXODat& entryOf(RunState& state, int index) { return state.Setup.RunFields.at(static_cast<std::size_t>(index)); }

int listEntry(const std::vector<int>& list, int i, const char* group) {
  if (i < 1 || i > static_cast<int>(list.size()))
    throw std::out_of_range(std::string(group) + " field " + std::to_string(i) + " is outside 1-" +
                            std::to_string(list.size()) + ".");
  return list[static_cast<std::size_t>(i - 1)];
}

// The field's characters in the record just read, read in place: every
// loader call of every record starts here.
const std::string& rawOf(const TVEXODat& field) {
  static const std::string kNone;
  return field.SourceField ? field.SourceField->GetRawValue() : kNone;
}
std::int64_t numberOf(const TVEXODat& field) { return field.SourceField ? field.SourceField->GetAsInt64() : 0; }

std::string wholeText(std::int64_t value, const char* mask, const RunState& state) {
  return vexo::common::FormatDecimal(mask, value, 0, state.Format);
}

// Ranges are kept in hundredths; the whole-number fields (thresholds,
// retainer minimum) are compared in the same unit.
std::int64_t asHundredths(std::int64_t whole) {
  constexpr std::int64_t kLimit = INT64_MAX / 100;
  return std::clamp(whole, -kLimit, kLimit) * 100;
}

bool printed(const TVEXODat& field) { return field.PrintColumn > 0; }

// A looked-up text that a range is to test: missing gives the range's blank.
std::string rangedLookup(const TVEXODat& field, const std::string& text, bool found) {
  return found ? text : std::string(static_cast<std::size_t>(std::max(field.RangeWidth, 0)), ' ');
}

std::string displayDate(const RunState& state, const std::string& fileDate) {
  if (IsBlank(fileDate)) return fileDate;
  return vexo::common::FileDateToDisplay(fileDate, /*quiet=*/true, state.Format);
}

// A case field's cell when printing directly: no trailing blanks, no wider
// than its print column.
std::string fittedCell(const RunState& state, const TVEXODat& field, const std::string& text) {
  std::string cell = TrimmedRight(text);
  const int width = field.PrintColumn >= 1 && field.PrintColumn <= kColumnCount
                        ? state.Setup.ColumnWidths.at(static_cast<std::size_t>(field.PrintColumn - 1))
                        : 0;
  if (width >= 0 && cell.size() > static_cast<std::size_t>(width)) cell.resize(static_cast<std::size_t>(width));
  return cell;
}

// A person lookup (names of the coordinating and responsible attorneys).
struct PersonValue {
  std::string Name;  // 36 characters: first name 1-15, last name 16-35
  bool Found = false;
};

PersonValue lookupPerson(RunState& state, int kind) {
  PersonValue person;
  std::string text;
  person.Found = SourceLookups(state).LookupPerson(kind, text);
  person.Name = text;
  return person;
}

// The value loaded for one field: its printed form and its sort form. A
// value that is the record's own characters points at them instead of
// copying them (most fields of every record are).
struct Loaded {
  std::string Print;
  std::string Sort;
  bool Load = true;          // false: the field's code is not loaded by this loader
  bool SortIsPrint = false;  // one text for both forms, kept in Print
  const std::string* Raw = nullptr;
  const std::string& print() const { return Raw ? *Raw : Print; }
  const std::string& sort() const { return Raw ? *Raw : SortIsPrint ? Print : Sort; }
};

Loaded same(std::string text) {
  Loaded value;
  value.Print = std::move(text);
  value.SortIsPrint = true;
  return value;
}

Loaded sameAsRecord(const std::string& raw) {
  Loaded value;
  value.Raw = &raw;
  return value;
}

// --- Client fields ---------------------------------------------------------------------------------

bool clientField(RunState& state, int index) {
  const ReportSetup& setup = state.Setup;
  TVEXODat& field = entryOf(state, index);
  const int n = field.FieldNumber;
  const std::string& raw = rawOf(field);
  const bool ranged = HasSimpleRange(setup, index);
  bool passes = true;

  // Early test on the stored value. The addresses are not tested when the
  // labels print case addresses instead of the client's own.
  bool early = ranged && n < 20;
  if (n >= 4 && n <= 10 && state.Sources.Labels.CaseAddresses()) early = false;
  if (early) {
    passes = n == 19 ? NumericRangePasses(setup, index, asHundredths(numberOf(field)), true)
                     : TextRangePasses(setup, index, raw);
    if (!printed(field) && !field.WorkField) return passes;
  }

  Loaded value;
  if ((n >= 1 && n <= 15) || n == 17 || n == 18) {
    value = sameAsRecord(raw);
  } else if (n == 16) {
    value = same(Trimmed(raw) == "0" ? "N" : "Y");
  } else if (n == 19) {
    value = same(wholeText(numberOf(field), "#####0", state));
  } else if (n >= 20 && n <= 22) {
    std::string text;
    SourceLookups(state).LookupCodeDescription(n, text);
    if (ranged) {
      text = rangedLookup(field, text, !IsBlank(text));
      if (!TextRangePasses(setup, index, text)) passes = false;
    }
    value = same(text);
  } else if (n == 23) {
    PersonValue person = lookupPerson(state, 23);
    if (ranged) {
      person.Name = rangedLookup(field, person.Name, person.Found);
      if (!TextRangePasses(setup, index, CopyOf(person.Name, 16, 20))) passes = false;
    }
    value = Loaded{NameFirstLast(person.Name), vexo::common::padRight(NameLastFirst(person.Name), kNameWidth), true};
  } else if (n == 99) {
    value = same(!raw.empty() && raw[0] < '8' ? "Y" : "N");
    if (ranged && !TextRangePasses(setup, index, value.Print)) passes = false;
  } else {
    value.Load = false;
  }
  if (value.Load) StoreFieldValue(state, index, value.print(), value.sort());
  return passes;
}

// --- Case fields -------------------------------------------------------------------------------------

std::string caseRecordText(const RunState& state, int position, int length) {
  auto structure = state.Files.Structure(kCaseSlot);
  return structure ? FitLeft(CopyOf(structure->GetBuffer(), position, length), length) : std::string(length, ' ');
}

// The responsible-attorneys range passes on attorney 2 or 3 too.
bool otherAttorneyPasses(const RunState& state, int index) {
  return TextRangePasses(state.Setup, index, caseRecordText(state, kAttorney2Position, kAttorneyLength)) ||
         TextRangePasses(state.Setup, index, caseRecordText(state, kAttorney3Position, kAttorneyLength));
}

// B04: the first description line with its narrative codes written out, cut
// to the field's width and written back into the record field.
bool descriptionLine(RunState& state, int index, Loaded& value) {
  TVEXODat& field = entryOf(state, index);
  std::string text = ExpandNarrativeCodes(rawOf(field), SourceLookups(state).NarrativeCodes, state.Setup.OmitSlashText);
  bool passes = true;
  const bool filtered = std::any_of(state.Terms.FieldFilters.begin(), state.Terms.FieldFilters.end(),
                                    [](const TermFilter& filter) { return filter.Key == 1; });
  if (filtered && !MatchesFieldTerms(state.Terms, text, 1)) passes = false;
  std::size_t width = static_cast<std::size_t>(std::max(field.Width, 0));
  if (field.SourceField) width = std::min(width, static_cast<std::size_t>(std::max(field.SourceField->GetSize(), 0)));
  if (text.size() > width) text.resize(width);
  if (field.SourceField) field.SourceField->SetRawValue(text);
  if (HasSimpleRange(state.Setup, index) && !TextRangePasses(state.Setup, index, text)) passes = false;
  value = same(text);
  return passes;
}

bool caseField(RunState& state, int index) {
  const ReportSetup& setup = state.Setup;
  TVEXODat& field = entryOf(state, index);
  // The client code of a report that reads it from the case record loads as
  // the case's own first field.
  const bool clientCode = !field.Code.empty() && field.Code[0] == 'A';
  const int n = clientCode ? 1 : field.FieldNumber;
  // In place: the description line (n 4) writes the field back, after the
  // last use of `raw`.
  const std::string& raw = rawOf(field);
  const bool ranged = HasSimpleRange(setup, index);
  bool passes = true;

  if (ranged && n < 28 && n != 4) {
    if (n >= 21 && n <= 24) {
      const std::int64_t value = n == 22 || n == 23 ? numberOf(field) : asHundredths(numberOf(field));
      passes = NumericRangePasses(setup, index, value, true);
    } else {
      passes = TextRangePasses(setup, index, raw);
      if (!passes && index == setup.RespAttorneysEntry) passes = otherAttorneyPasses(state, index);
    }
    if (!printed(field) && !field.WorkField) return passes;
  }

  // The case's key, for the dates looked up in the transaction files.
  auto caseKey = [&] { return caseRecordText(state, kCaseKeyPosition, kCaseKeyLength); };
  auto derivedDate = [&](const std::string& date) {
    if (ranged && !TextRangePasses(setup, index, date)) passes = false;
    return Loaded{IsBlank(date) ? std::string() : displayDate(state, date), date, true};
  };

  Loaded value;
  if ((n >= 1 && n <= 3) || (n >= 5 && n <= 11) || (n >= 14 && n <= 20)) {
    value = sameAsRecord(raw);
  } else if (n == 4) {
    if (!descriptionLine(state, index, value)) passes = false;
  } else if (n == 12) {
    value = same(Trimmed(raw) == "0" ? "N" : "Y");
  } else if (n == 13) {
    const std::string flag = Trimmed(raw);
    const bool no = flag == "N" || (flag.size() == 1 && flag[0] >= '0' && flag[0] <= '7');
    value = same(no ? "N" : "Y");
  } else if (n == 21) {
    value = same(vexo::common::padLeft(wholeText(numberOf(field), "#####0", state), 6));
  } else if (n == 22 || n == 23) {
    const std::int64_t cents = numberOf(field);
    const bool complement = WorkColumnHoldsComplement(field, state.Work.SecondPass);
    const std::int64_t sorted = complement ? kDescendingAmountBase - cents : cents;
    // A sorted run keeps the sort form alone, a row printed directly the printed one.
    if (state.Work.SortToWorkFile) {
      value.Sort = vexo::common::padLeft(std::to_string(sorted), 12);
    } else {
      value.Print = std::to_string(cents);
    }
  } else if (n == 24) {
    value = same(vexo::common::padLeft(wholeText(numberOf(field), "######0", state), 7));
  } else if (n >= 25 && n <= 27) {
    // The display form is for a row printed directly; a sorted run keeps the file date alone.
    value.Sort = raw;
    if (!state.Work.SortToWorkFile) value.Print = IsBlank(raw) ? raw : displayDate(state, raw);
  } else if (n == 28) {
    value = derivedDate(LastPaymentDate(state, caseKey() + "Q"));
  } else if (n == 29) {
    value = derivedDate(LastFeeDate(state, caseKey() + "G"));
  } else if (n == 40) {
    value = derivedDate(LastBillingDate(state, caseKey() + "C"));
  } else if (n >= 30 && n <= 32) {
    PersonValue person = lookupPerson(state, n);
    if (ranged) {
      person.Name = rangedLookup(field, person.Name, person.Found);
      if (!TextRangePasses(setup, index, CopyOf(person.Name, 16, 20))) passes = false;
    }
    value = Loaded{NameFirstLast(person.Name), vexo::common::padRight(NameLastFirst(person.Name), kNameWidth), true};
  } else if (n >= 33 && n <= 37) {
    std::string text;
    SourceLookups(state).LookupCodeDescription(n, text);
    if (ranged) {
      text = rangedLookup(field, text, !IsBlank(text));
      if (!TextRangePasses(setup, index, text)) passes = false;
    }
    value = same(text);
  } else {
    value.Load = false;
  }
  if (value.Load) {
    if (state.Work.SortToWorkFile) {
      StoreFieldValue(state, index, value.print(), value.sort());
    } else {
      StoreFieldValue(state, index, fittedCell(state, field, value.print()), value.sort());
    }
  }
  return passes;
}

}  // namespace

void StoreFieldValue(RunState& state, int entry, const std::string& printValue, const std::string& sortValue) {
  TVEXODat& field = entryOf(state, entry);
  if (state.Work.SortToWorkFile) {
    if (!field.WorkField) return;
    const std::size_t size = static_cast<std::size_t>(std::max(field.WorkField->GetSize(), 0));
    // The value itself where it fits: no copy of every stored value.
    if (sortValue.size() > size) {
      field.WorkField->SetAsString(sortValue.substr(0, size));
    } else {
      field.WorkField->SetAsString(sortValue);
    }
    return;
  }
  if (printed(field) && state.Sources.WriteRowCell) state.Sources.WriteRowCell(field.PrintColumn, field.PrintLine, printValue);
}

bool ClientFieldPasses(RunState& state, int i) {
  return clientField(state, listEntry(state.Sources.ClientFieldIndex, i, "Client"));
}

bool CaseFieldPasses(RunState& state, int i) {
  return caseField(state, listEntry(state.Sources.CaseFieldIndex, i, "Case"));
}

}  // namespace kestrun::setup
