// Reads the Communication file and derives the used-code list, the title
// line and the mailing-label format from it.
#include "kestrun/setup/comm_file.h"

#include <algorithm>
#include <vector>

#include "common/text_lines.h"
#include "kestrun/setup/financial_index.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::setup {

namespace {

constexpr int kFieldLinesEnd = 55;  // the last line of the printed columns
// A range slot with this caption gets code B05, and it is added to the used list even when B05 is
// already there.
constexpr char kRespAttorneysCaption[] = "Resp attorneys 1, 2 or 3";

// The shown message is always the fixed read-failure text, two CRs, then the specific reason.
[[noreturn]] void readFault(const std::string& why) {
  throw CommFileError(std::string(kReadFailureText) + "\r\r" + why);
}

class Lines {
 public:
  explicit Lines(const std::string& bytes) : m_lines(vexo::common::SplitLines(bytes)) {}
  int count() const { return static_cast<int>(m_lines.size()); }
  // Line n (from 1); a line past the end of the file reads as empty.
  std::string at(int n) const {
    // A line past the end reads as empty, so missing option lines after the required ones read as
    // blank or 0 and raise no fault.
    if (n < 1 || n > count()) return {};
    return m_lines[static_cast<std::size_t>(n - 1)];
  }
  // A line that holds a whole number (a missing or blank line reads as 0).
  int number(int n, const char* what) const {
    std::string text = Trimmed(at(n));
    if (text.empty()) return 0;
    // Only the number's own characters count; the rest of the line is skipped.
    std::size_t end = text.find_first_of(" \t");
    std::string token = text.substr(0, end);
    auto value = ToInteger(token);
    if (!value) readFault("Line " + std::to_string(n) + " (" + what + ") is not a number: \"" + text + "\".");
    return *value;
  }

 private:
  std::vector<std::string> m_lines;
};

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that itself contains `from` is
  // never rescanned.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The short date format follows the product's date order.
void adjustDateFormat(bool monthFirst, vexo::common::FormatSettings& format) {
  // An empty format reads as ' ', so neither rewrite below applies.
  char first = format.shortDateFormat.empty() ? ' ' : UpperAscii(format.shortDateFormat.substr(0, 1))[0];
  // The format is replaced only when its first letter contradicts the date order. A format
  // starting with another letter (such as 'Y') is kept.
  if (!monthFirst && first == 'M') format.shortDateFormat = "dd/mm/yy";
  if (monthFirst && first == 'D') format.shortDateFormat = "mm/dd/yy";
}

// The sort and search key ignores ASCII case, so "a01" and "A01" are equal keys.
std::string lessCaseKey(const std::string& code) { return UpperAscii(code); }

}  // namespace

void ReadCommunicationFile(const std::string& bytes, ReportFamily family, CommFileResults& comm,
                           vexo::common::FormatSettings& format) {
  Lines lines(bytes);
  // Only these two families have a subtype line at 56, which moves every later option line down by
  // one.
  bool hasSubtype = family == ReportFamily::Transactions || family == ReportFamily::RevenueAllocation;
  int lastRequired = kFieldLinesEnd + (hasSubtype ? 1 : 0);
  if (lines.count() < lastRequired) {
    readFault("The file ends after line " + std::to_string(lines.count()) + "; the report's fields need " +
              std::to_string(lastRequired) + " lines.");
  }

  comm.ReportTitle = lines.at(1);
  if (family == ReportFamily::RevenueAllocation) {
    // For revenue allocation, character 18 of the title line flags billing-employee allocation.
    // The title itself is the first 17 characters, trimmed.
    comm.BillingEmployeeAllocation = CharAt(comm.ReportTitle, 18) == 'B';
    comm.ReportTitle = Trimmed(CopyOf(comm.ReportTitle, 1, 17));
  }
  comm.HeaderComment = lines.at(2);
  comm.ReportNumber = lines.number(3, "report number");
  if (comm.ReportNumber < 1 || comm.ReportNumber > 999) {
    readFault("Line 3 holds the report number " + std::to_string(comm.ReportNumber) +
              ", which is not a report number (1-999).");
  }

  for (int k = 0; k < kRangeSlotCount; ++k) {
    RangeSlot& slot = comm.RangeSlots.at(static_cast<std::size_t>(k));
    std::string codeLine = lines.at(4 + 2 * k);
    // The slot is reset first, so nothing from an earlier read survives in it.
    slot = RangeSlot{};
    slot.Code = CopyOf(codeLine, 1, 3);
    slot.DataLetter = CharAt(codeLine, 4);
    slot.Caption = lines.at(5 + 2 * k);
    if (slot.Code == "A00") slot.Code = "A99";
    if (slot.Code == "G01") comm.G01InRanges = true;
    if (slot.Code == "H01") comm.H01InRanges = true;
    if (slot.Caption == kRespAttorneysCaption) slot.Code = "B05";
  }
  for (int k = 0; k < kPrintedFieldCount; ++k) {
    PrintedField& field = comm.PrintedFieldCodes.at(static_cast<std::size_t>(k));
    field.Code = CopyOf(lines.at(14 + 2 * k), 1, 3);
    field.Caption = lines.at(15 + 2 * k);
    if (field.Code == "A00") field.Code = "A99";
    replaceAll(field.Caption, "coordinat- ing", "coordinating");
  }

  int n = kFieldLinesEnd + 1;
  if (hasSubtype) {
    comm.ReportSubtype = lines.number(n, "report type");
    // A transactions subtype (0-7) later indexes the title prefixes. Revenue allocation has only
    // subtypes 1 (fee) and 2 (cost).
    bool valid = family == ReportFamily::Transactions ? comm.ReportSubtype >= 0 && comm.ReportSubtype <= 7
                                                      : comm.ReportSubtype == 1 || comm.ReportSubtype == 2;
    if (!valid) {
      readFault("Line " + std::to_string(n) + " holds the report type " + std::to_string(comm.ReportSubtype) +
                ", which this report family does not have.");
    }
    ++n;
  }
  // Only this flag is trimmed before it is compared. The "M" and "Y" lines must match exactly.
  comm.UniqueCaseSuffix = Trimmed(lines.at(n++)) == "1";
  comm.MonthFirstDates = lines.at(n++) == "M";
  adjustDateFormat(comm.MonthFirstDates, format);
  comm.ExcludeZero = lines.at(n++) == "Y";
  for (int t = 0; t < 3; ++t) {
    // A blank tab line reads as 0, and a 0 tab drops a label column in
    // SetMailLabelsTitleAndParseFFields.
    comm.LabelTabs.at(static_cast<std::size_t>(t)) = lines.number(n++, "label tab");
  }
  comm.ExportHeaders = lines.at(n) == "Y";
}

void AddUsedCode(UsedCodeList& list, const std::string& code) {
  // upper_bound places a new code after equal keys, so duplicates keep their insertion order. The
  // list must already be sorted by this key.
  auto at = std::upper_bound(list.begin(), list.end(), code, [](const std::string& a, const std::string& b) {
    return lessCaseKey(a) < lessCaseKey(b);
  });
  list.insert(at, code);
}

int FindUsedCode(const UsedCodeList& list, const std::string& code) {
  auto at = std::lower_bound(list.begin(), list.end(), code, [](const std::string& a, const std::string& b) {
    return lessCaseKey(a) < lessCaseKey(b);
  });
  // lower_bound plus this equality check gives the first occurrence. Any other result is -1.
  if (at == list.end() || lessCaseKey(*at) != lessCaseKey(code)) return -1;
  return static_cast<int>(at - list.begin());
}

void CollectUsedFieldCodes(CommFileResults& comm, UsedCodeList& list) {
  for (const PrintedField& field : comm.PrintedFieldCodes) {
    // Printed column codes are all added, duplicates included, before the range slots are read.
    if (!Trimmed(field.Code).empty()) AddUsedCode(list, field.Code);
  }
  for (const RangeSlot& slot : comm.RangeSlots) {
    if (Trimmed(slot.Code).empty()) continue;
    std::string code = CopyOf(slot.Code, 1, 3);
    // A range slot's code is added only when absent, except for the responsible-attorneys slot,
    // which is added again.
    if (FindUsedCode(list, code) < 0 || slot.Caption == kRespAttorneysCaption) AddUsedCode(list, code);
  }
  // Unlike the sort, this test is case-sensitive. For example, {"A01", "B02", ...} sets it.
  comm.ClientCodeOnly = list.size() >= 2 && list[0] == "A01" && StartsWith(list[1], "B");
}

void SetMailLabelsTitleAndParseFFields(RunState& state) {
  CommFileResults& comm = state.Comm;
  const ReportFamily family = state.Line.FamilyLetter;
  // Labels only exist for the cases family, when the header comment begins with the marker.
  // ParseFFields runs for every cases run either way.
  comm.MailLabels = family == ReportFamily::Cases && StartsWith(comm.HeaderComment, kMailLabelsMarker);
  if (family == ReportFamily::Cases) ParseFFields(state);

  if (!comm.MailLabels) {
    static const char* const kTransactionPrefixes[] = {
        "VEXO Fee and Cost Transactions Report:  ", "VEXO Fee Transactions Report:  ",
        "VEXO Cost Transactions Report:  ",         "VEXO Trust Activity Report:  ",
        "VEXO Billing Transactions Report:  ",      "VEXO Payment Transactions Report:  ",
        "VEXO Adjustment Transactions Report:  ",   "VEXO Retainer Transfer Transactions Report:  "};
    const int subtype = comm.ReportSubtype;
    if (family == ReportFamily::Cases) {
      comm.TitleLine = "VEXO Clients/Cases Report:  " + comm.ReportTitle;
    } else if (family == ReportFamily::DocketCalendar) {
      comm.TitleLine = "VEXO Docket Calendar Report:  " + comm.ReportTitle;
    } else if (family == ReportFamily::Transactions && subtype >= 0 && subtype <= 7) {
      // The subtype was checked as 0-7 above, so it indexes the eight prefixes directly.
      comm.TitleLine = kTransactionPrefixes[subtype] + comm.ReportTitle;
    } else if (family == ReportFamily::RevenueAllocation && subtype == 1) {
      comm.TitleLine = "VEXO Fee Revenue Allocation Report:  " + comm.ReportTitle;
      // Fee allocation is kind 4. Cost allocation is 1, 2 or 3 for range letter N, D or I, and 0
      // otherwise. Any other family or subtype leaves TitleLine and AllocationKind as they were.
      comm.AllocationKind = 4;
    } else if (family == ReportFamily::RevenueAllocation && subtype == 2) {
      comm.TitleLine = "VEXO Cost Revenue Allocation Report:  " + comm.ReportTitle;
      const ReportSetup& setup = state.Setup;
      comm.AllocationKind = 0;
      if (setup.AllocationRange) {
        switch (setup.AllocationRangeLetter) {
          case 'N': comm.AllocationKind = 1; break;
          case 'D': comm.AllocationKind = 2; break;
          case 'I': comm.AllocationKind = 3; break;
          default: break;
        }
      }
    }
    return;
  }

  comm.TitleLine = "VEXO For Clients/Cases Labels:  " + comm.ReportTitle;
  const int t1 = comm.LabelTabs[0], t2 = comm.LabelTabs[1], t3 = comm.LabelTabs[2];
  // Each zero among t2 and t3 drops one column. For example, tabs 10, 40, 0 give 2 columns.
  comm.LabelColumns = 3 - (t3 == 0 ? 1 : 0) - (t2 == 0 ? 1 : 0);
  // Device output stops here, leaving the widths and the format unset.
  if (state.Line.DeviceOutput) return;
  std::vector<int> widths;
  switch (comm.LabelColumns) {
    case 1: widths = {t1 - 1, 72}; break;
    // Tabs 10 and 40 give {9, 30, 30}. The last column repeats the previous column's width.
    case 2: widths = {t1 - 1, t2 - t1, t2 - t1}; break;
    default: widths = {t1 - 1, t2 - t1, t3 - t2, t3 - t2}; break;
  }
  for (int w : widths) {
    // A negative width means the tabs are not ascending, for example tabs 40 and 10.
    if (w < 0) {
      throw std::runtime_error("The label tabs of the system options (" + std::to_string(t1) + ", " +
                               std::to_string(t2) + ", " + std::to_string(t3) +
                               ") do not make label columns from left to right.");
    }
  }
  comm.LabelFieldWidths = widths;
  comm.LabelFormat.clear();
  // For example, {9, 30, 30} becomes "%-9s%-30s%-30s".
  for (int w : widths) comm.LabelFormat += "%-" + std::to_string(w) + "s";
}

}  // namespace kestrun::setup
