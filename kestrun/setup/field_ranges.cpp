// Per-field set-up of ranges: range kinds and values, the range slots of the
// Ranges block, description-term filters, the multi-value list and the
// coordinating-attorney table.
#include <algorithm>
#include <stdexcept>

#include "common/constants.h"
#include "common/delphi_format.h"
#include "common/product_layouts.h"
#include "kestrun/setup/column_setup.h"
#include "kestrun/setup/field_catalogue.h"
#include "kestrun/setup/report_setup.h"
#include "kestrun/setup/text_columns.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"

namespace kestrun::setup {

namespace {

// Caption that replaces a multi-value slot's caption when the multi-value field is also the
// setup's RespAttorneysEntry.
constexpr char kRespAttorneysSlotCaption[] = "Resp Attorneys 1, 2 or 3";

// The first range slot of the field's code that no field has taken yet.
RangeSlot* rangeSlotOf(RunState& state, const std::string& code) {
  // A slot counts as free while its FieldIndexText is empty, and ApplyRangeAndCaption fills that
  // text when it writes a slot. A second field with the same code therefore takes the next free
  // slot. When no slot is free the result is nullptr, and the range is kept on the field only.
  for (RangeSlot& slot : state.Comm.RangeSlots) {
    if (slot.Code == code && slot.FieldIndexText.empty()) return &slot;
  }
  return nullptr;
}

// A range value as hundredths: the text with "00" appended, or the digits
// before a point and the first two after it.
std::int64_t rangeCents(const std::string& raw, const std::string& code) {
  // Worked values: "12.5" becomes "12" + "50" = 1250; "7" becomes "700"; ".5" becomes "50". Digits
  // past the second decimal are dropped, not rounded: "3.456" becomes 345. Text that ToInteger64
  // rejects throws, naming the field code.
  std::string text = Trimmed(raw);
  std::string digits = text + "00";
  std::size_t point = text.find('.');
  if (point != std::string::npos) digits = text.substr(0, point) + (text.substr(point + 1) + "00").substr(0, 2);
  auto value = ToInteger64(digits);
  if (!value) {
    throw std::runtime_error("The range value \"" + text + "\" of field " + code + " is not a number.");
  }
  return *value;
}

std::string centsText(std::int64_t cents) {
  const bool negative = cents < 0;
  // The magnitude is negated in unsigned arithmetic, so even the most negative int64 value has a
  // magnitude that can be represented.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::string digits = std::to_string(magnitude);
  // Padding to three digits leaves at least one digit before the point: 5 becomes "0.05", 1250
  // becomes "12.50" and -7 becomes "-0.07".
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  digits.insert(digits.size() - 2, ".");
  return (negative ? "-" : "") + digits;
}

void setTerms(TermFilter& filter, const std::string& rangeStart, const std::string& rangeEnd) {
  // Characters 1 to 18 of rangeStart hold the first term and character 19 holds the mode flag.
  // kModeBoth is chosen only when that flag is '+' and a second term exists; otherwise the mode is
  // kModeEither. Upper-case copies of both terms are stored next to the terms.
  filter.Term1 = Trimmed(CopyOf(rangeStart, 1, 18));
  filter.Term2 = Trimmed(rangeEnd);
  filter.Term1Upper = UpperAscii(filter.Term1);
  filter.Term2Upper = UpperAscii(filter.Term2);
  filter.Mode = CharAt(rangeStart, 19) == '+' && !filter.Term2.empty() ? kModeBoth : kModeEither;
}

void descriptionTermFilter(RunState& state, const TVEXODat& field, const std::string& rangeStart,
                           const std::string& rangeEnd) {
  TermFilters& terms = state.Terms;
  // In the transactions family, B04 and every C field claim their own entry in FieldFilters. The
  // first entry with Key 0 is free; the key is 1 for B04 and the field number otherwise. When no
  // entry is free, the setup throws. Every other field overwrites the single Global filter, so the
  // last such field wins.
  if (state.Line.FamilyLetter == ReportFamily::Transactions && (field.Code == "B04" || StartsWith(field.Code, "C"))) {
    for (TermFilter& filter : terms.FieldFilters) {
      if (filter.Key != 0) continue;
      filter.Key = field.Code == "B04" ? 1 : field.FieldNumber;
      setTerms(filter, rangeStart, rangeEnd);
      terms.FieldTermFilter = true;
      return;
    }
    throw std::runtime_error("The report holds more than five description fields with search terms.");
  }
  setTerms(terms.Global, rangeStart, rangeEnd);
  terms.GlobalTermFilter = true;
}

void splitMultiValues(ReportSetup& setup, std::string text, int width) {
  const std::size_t w = static_cast<std::size_t>(width);
  // Text is read as pairs of width-sized chunks, from and then to. Reading stops when the rest is
  // blank, when eight pairs are held, or when a to half is blank; a lone from is dropped. With
  // width 3, "AAABBBCCCDDD" gives (AAA,BBB) and (CCC,DDD).
  while (!Trimmed(text).empty() && setup.MultiValuePairs.size() < 8) {
    std::string from = FitLeft(CopyOf(text, 1, width), width);
    std::string to = FitLeft(CopyOf(text, width + 1, width), width);
    if (Trimmed(to).empty()) break;
    setup.MultiValuePairs.emplace_back(from, to);
    text.erase(0, std::min(text.size(), 2 * w));
  }
}

void readMultiValueList(RunState& state, DefinitionSource& source, const std::string& rangeStart, int width) {
  ReportSetup& setup = state.Setup;
  const int number = state.Comm.ReportNumber;
  // Character 3 of rangeStart, which follows the "]|" marker, picks the companion record keyed
  // with the report number. When that record is missing, MultiValueEntry is set to -1, which
  // undoes the index the caller has just set, and the list is not read.
  const char letter = CharAt(rangeStart, 3);
  auto first = source.Companion(CompanionKey(number, letter));
  if (!first) {
    setup.MultiValueEntry = -1;
    return;
  }
  std::string text = CopyOf(*first, 8, 64);
  // When a second companion exists under the next letter, only the first 8*width characters of the
  // first record are kept before it is appended. With width 5 that is 40 characters, which is four
  // pairs.
  if (auto second = source.Companion(CompanionKey(number, static_cast<char>(letter + 1)))) {
    text = CopyOf(*first, 8, 8 * width) + CopyOf(*second, 8, 64);
  }
  // The list is cleared first, so it holds only the pairs of this field's companion records.
  setup.MultiValuePairs.clear();
  splitMultiValues(setup, text, width);
}

}  // namespace

// Sets the range of run field `index` from the definition record: its kind, data letter, values
// and its slot in the Ranges block. ApplyHeadingAndWidth then runs at the end for every field,
// whether or not it has a range.
void ApplyRangeAndCaption(RunState& state, int index, const DefinitionRecord& record, DefinitionSource& source,
                          int place, int maskWidth) {
  ReportSetup& setup = state.Setup;
  TVEXODat& field = setup.RunFields.at(static_cast<std::size_t>(index));
  const ReportFamily family = state.Line.FamilyLetter;
  const std::string rangeStart = record.Field("RangeStart");
  const std::string rangeEnd = record.Field("RangeEnd");
  const char letter = CharAt(record.Field("RangeType"), 1);
  const bool isAmount = field.ValueKind == kValueAmount;

  // 1-2. Range kind (and, for cases, the invoice basis).
  field.RangeKind = ' ';
  bool wanted = true;
  if (family == ReportFamily::Cases) {
    switch (letter) {
      case 'i': field.InvoiceBasis = 0; break;
      case 'n': field.InvoiceBasis = 1; field.HasFinancialRange = false; break;
      case 'o': field.InvoiceBasis = 2; break;
      case 'J': field.InvoiceBasis = 0; field.RangeKind = 'I'; break;
      case 'K': field.InvoiceBasis = 1; field.RangeKind = 'I'; break;
      case 'I': field.InvoiceBasis = isAmount ? 2 : 1; field.RangeKind = 'I'; break;
      case 'F': field.InvoiceBasis = 0; field.RangeKind = 'E'; break;
      case 'G': field.InvoiceBasis = 1; field.RangeKind = 'E'; break;
      case 'E': field.InvoiceBasis = isAmount ? 2 : 1; field.RangeKind = 'E'; break;
      case ' ':
        if (isAmount) field.InvoiceBasis = StartsWith(field.Code, "F") ? 2 : 3;
        break;
      default: break;
    }
  } else if (letter == 'X') {
    descriptionTermFilter(state, field, rangeStart, rangeEnd);
    wanted = false;
  } else if (letter == 'I' || letter == 'E') {
    field.RangeKind = letter;
  }
  // A range on the percentages stands in the base field's range end (the
  // per-cent column's tie), in every family that has one: the Ranges block
  // shows its kind.
  if (field.HasFinancialRange) {
    const char kind = CharAt(rangeEnd, 16);
    field.RangeKind = kind == 'I' || kind == 'E' ? kind : ' ';
  }

  // 3. The range data letter.
  const std::string placeCode = PlaceCode(place);
  // Places E05 and E06 keep the data letter already on the field. F07 and X07 are forced to 'C',
  // which sends them down the text branch.
  if (placeCode != "E05" && placeCode != "E06") field.RangeDataLetter = CharAt(record.Field("RangeDataType"), 1);
  if (field.Code == "F07" || field.Code == "X07") field.RangeDataLetter = 'C';
  const bool hasKind = field.RangeKind == 'I' || field.RangeKind == 'E';

  // Slots are filled only for include or exclude ranges and per-cent ranges. X search terms are
  // skipped because wanted is false.
  if (wanted && (hasKind || field.HasFinancialRange)) {
    RangeSlot* slot = rangeSlotOf(state, field.Code);
    if (field.RangeDataLetter == 'N') {
      // 4. Numeric ranges, in hundredths.
      if (state.Line.ExcludedValuesPass && hasKind) field.RangeKind = field.RangeKind == 'I' ? 'E' : 'I';
      field.RangeFromCents = rangeCents(rangeStart, field.Code);
      // Example: from "10" and to "99.5" give 1000 and 9950, and the slot shows "10.00" and
      // "99.50", followed by " %" for a per-cent column.
      field.RangeToCents = rangeCents(CopyOf(rangeEnd, 1, 15), field.Code);
      if (slot) {
        const bool perCent = field.HasFinancialRange;
        slot->Kind = field.RangeKind;
        slot->FromText = centsText(field.RangeFromCents);
        slot->ToText = centsText(field.RangeToCents) + (perCent ? " %" : "");
        // The designer's caption of a per-cent column may carry the mark already.
        if (perCent && slot->Caption.find("(%)") == std::string::npos) slot->Caption += "(%)";
        // The column number is appended with a trailing space, for example " (column 3) ".
        if (field.PrintColumn > 0) slot->Caption += " (column " + std::to_string(field.PrintColumn) + ") ";
        slot->FieldIndexText = std::to_string(index);
      }
    } else {
      // 5. Text ranges.
      const int catalogueWidth = place > 0 ? FieldCatalogue(place).Width : 20;
      field.RangeWidth = std::min(catalogueWidth, 20);
      field.RangeTo = FitLeft(CopyOf(rangeEnd, 1, field.RangeWidth), field.RangeWidth);
      const bool multiValue = StartsWith(rangeStart, "]|");
      if (!multiValue) field.RangeFrom = FitLeft(CopyOf(rangeStart, 1, field.RangeWidth), field.RangeWidth);
      if (slot) {
        slot->Kind = field.RangeKind;
        slot->FromText = field.RangeFrom;
        slot->ToText = field.RangeTo;
        slot->FieldIndexText = std::to_string(index);
      }
      // Excluding returned items, F08 excluded with both limits "R", is counted in the setup.
      if (field.Code == "F08" && field.RangeKind == 'E' && Trimmed(field.RangeFrom) == "R" &&
          Trimmed(field.RangeTo) == "R") {
        ++setup.ExcludedReturnedItems;
      }
      if (family == ReportFamily::RevenueAllocation && field.Code == "F06") {
        const char value = CharAt(field.RangeFrom, 1);
        // An include range keeps the first letter of the from value. An exclude range inverts it:
        // 'D' gives 'I', and any other letter gives 'D'.
        setup.AllocationRangeLetter = field.RangeKind == 'I' ? value : (value == 'D' ? 'I' : 'D');
      }
      // 6. The one multi-value list.
      if (multiValue) {
        // The fourth character of the start gives the pair width: "]|A5" means width 5, read from
        // companion records under letter 'A'. A later multi-value field overwrites
        // MultiValueEntry, the width and the pairs.
        const char digit = CharAt(rangeStart, 4);
        if (digit < '1' || digit > '9') {
          throw std::runtime_error("The multiple ranges of field " + field.Code + " have no width (\"" +
                                   Trimmed(rangeStart) + "\").");
        }
        setup.MultiValueEntry = index;
        setup.MultiValueWidth = digit - '0';
        if (slot) {
          // The slot shows "mult" instead of limits, because the values sit in MultiValuePairs.
          slot->FromText = "mult";
          slot->ToText.clear();
          if (setup.RespAttorneysEntry == index) slot->Caption = kRespAttorneysSlotCaption;
        }
        readMultiValueList(state, source, rangeStart, setup.MultiValueWidth);
      }
    }
  }

  ApplyHeadingAndWidth(state, index, place, maskWidth);
}

// Loads the coordinating-attorney table from the data folder. The result is true only when at
// least one record was read. Any failure inside the try block closes the file, empties the table,
// shows the message and returns false, so the run goes on without attorney splits.
bool OpenCoordinatingAttorneyFile(RunState& state) {
  ReportSetup& setup = state.Setup;
  const std::string& dataFolder = state.Program.DataFolder;
  const std::string shown = dataFolder + "/" + vexo::common::kCoordinatingAttorneyFileName;
  setup.CoordinatingAttorneyTable.clear();
  auto& files = state.Files;
  try {
    // A path that insideFolder rejects becomes an exception, which the catch below handles like a
    // failed open.
    auto inside = platform::paths::insideFolder(dataFolder, vexo::common::kCoordinatingAttorneyFileName);
    if (!inside.ok()) throw std::runtime_error(inside.error);
    files.BtrOpenFile(kCoordinatingAttorneySlot, inside.path, 0);
    const auto& slot = files.Slot(kCoordinatingAttorneySlot);
    // The record buffer is sized to the engine's record length, with a minimum of 1, and is 1
    // character when the slot has no engine.
    const int length = slot.Engine ? std::max(slot.Engine->recordLength(), 1) : 1;
    std::string record(static_cast<std::size_t>(length), ' ');
    bool eof = false;
    files.BtrGetFirst(kCoordinatingAttorneySlot, record, eof, false);
    while (!eof) {
      CoordinatingAttorneys client;
      // The client code is characters 5 to 11. Pairs are read until kCoordinatingAttorneyPairs is
      // reached or a blank code stops the loop. Each percentage is parsed with two decimals; one
      // bad value throws, and the catch then discards the whole table.
      client.ClientCode = FitLeft(CopyOf(record, 5, 7), 7);
      for (int i = 1; i <= vexo::common::kCoordinatingAttorneyPairs; ++i) {
        std::string code = CopyOf(record, vexo::common::CoordinatingAttorneyCodePosition(i), 4);
        if (Trimmed(code).empty()) break;
        std::string percent = Trimmed(CopyOf(record, vexo::common::CoordinatingAttorneyPercentPosition(i), 5));
        auto hundredths = vexo::common::ParseScaled(percent, 2, '.');
        if (!hundredths) throw std::runtime_error("The percentage \"" + percent + "\" is not a number.");
        client.Shares.push_back({FitLeft(code, 4), *hundredths});
      }
      setup.CoordinatingAttorneyTable.push_back(std::move(client));
      files.BtrGetNext(kCoordinatingAttorneySlot, record, eof, false);
    }
    files.BtrCloseFile(kCoordinatingAttorneySlot);
  } catch (const std::exception&) {
    // This close also runs when the open or the path check was what failed.
    files.BtrCloseFile(kCoordinatingAttorneySlot);
    setup.CoordinatingAttorneyTable.clear();
    platform::ui::showError("Unable to open the file " + shown + "." + " It may be locked or damaged." + "\r\r" +
                            "This VEXO for Cases report will execute, but financial data " +
                            "will not be split among additional coordinating attorneys at this time." + "\r\r" +
                            "Please contact WFD,Inc. for assistance in rectifying this problem.");
    return false;
  }
  return !setup.CoordinatingAttorneyTable.empty();
}

}  // namespace kestrun::setup
