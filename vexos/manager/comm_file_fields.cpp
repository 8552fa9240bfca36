/*
 * Builds the lines that a run's Communication file gets appended to it. CommFileFieldLines writes
 * the report number; then FieldLineWriter matches each field entry to a spec by fixed character
 * positions and sorts it into range pairs and printed pairs. It writes a block of 5 range slots
 * and a block of 21 printed slots, padding unused slots with empty pairs. The report type
 * (transactions and revenue allocation only) and the option lines follow. AppendCommFileLines
 * appends the lines with CR LF endings.
 */
#include "vexos/manager/comm_file_fields.h"

#include <cerrno>
#include <fstream>
#include <stdexcept>

#include "platform/paths/files.h"
#include "vexos/store/record_text.h"

namespace vexo::manager {
namespace {

using store::ReportFamily;

constexpr std::size_t kRangeSlots = 5;
constexpr std::size_t kPrintedFields = 21;
// A caption is characters 9 through 52 of a spec.
constexpr std::size_t kCaptionWidth = 44;

// Characters `from`..`to` (from 1) of `text`, as far as it goes.
std::string characters(const std::string& text, std::size_t from, std::size_t to) {
  // Positions count from 1. A start past the end gives "", and substr clips a range that runs past
  // the end.
  return from - 1 < text.size() ? text.substr(from - 1, to - from + 1) : std::string();
}

std::string captionOf(const std::string& spec) { return characters(spec, 9, 8 + kCaptionWidth); }

using Pair = std::pair<std::string, std::string>;  // code line, caption line

// The range block (five pairs), then the printed block (21 pairs) that
// begins with the printed range fields. Each block is gathered apart, so a
// range field stored after a printed one still lands among the ranges.
class FieldLineWriter {
 public:
  FieldLineWriter(const CommFileFieldsInput& input, CommFileFields& out) : m_in(input), m_out(out) {}

  void write() {
    // Entries are taken in record order; an entry matching no spec is dropped. A spec starting
    // with 'R' makes the entry a range field; blank entries that are not range fields are dropped
    // too.
    for (const std::string& entry : m_in.fieldEntries) {
      const std::string* spec = matchOf(entry);
      if (!spec) continue;
      if (!spec->empty() && (*spec)[0] == 'R') rangeField(entry, *spec);
      else if (!store::IsBlank(entry)) m_printed.push_back({characters(entry, 1, 3), captionOf(*spec)});
    }
    // Range fields that have a column open the printed block, ahead of the other printed fields,
    // in the order they were met.
    m_printed.insert(m_printed.begin(), m_printedRanges.begin(), m_printedRanges.end());
    // Both limits are checked before any field pair is written, so an oversized report yields no
    // lines at all.
    if (m_ranges.size() > kRangeSlots) throw std::runtime_error(tooMany("range", kRangeSlots));
    if (m_printed.size() > kPrintedFields) throw std::runtime_error(tooMany("printed", kPrintedFields));
    writeBlock(m_ranges, kRangeSlots);
    writeBlock(m_printed, kPrintedFields);
    // A caption containing "(%)" marks per-cent columns, unless its code starts with 'z'.
    for (const auto& [code, caption] : m_printed)
      if (caption.find("(%)") != std::string::npos && code[0] != 'z') m_out.perCentColumns = true;
  }

 private:
  bool columnsAndWidths() const {
    return m_in.family == ReportFamily::Transactions || m_in.family == ReportFamily::DocketCalendar;
  }

  // The first spec that names the entry's field, column and line (or width);
  // in transactions and docket calendars a range-only entry takes the first
  // spec of its code.
  const std::string* matchOf(const std::string& entry) const {
    // The entry's characters 1-7 (code, column and line or width) are compared trimmed with the
    // spec's characters 2-8; the code alone is the entry's characters 1-3 against the spec's 2-4.
    const std::string key = store::Trim(characters(entry, 1, 7));
    const std::string code = characters(entry, 1, 3);
    const bool rangeOnly = store::IsBlank(characters(entry, 4, 5));
    for (const std::string& spec : m_in.fieldSpecs) {
      if (store::Trim(characters(spec, 2, 8)) == key) return &spec;
      // The specs are tested in table order. So an earlier spec that matches by code alone wins
      // over a later spec that matches the whole key.
      if (columnsAndWidths() && rangeOnly && characters(spec, 2, 4) == code) return &spec;
    }
    return nullptr;
  }

  void rangeField(const std::string& entry, const std::string& spec) {
    const std::string code = characters(entry, 1, 3);
    // The range's code line is the three-character code plus the entry's character 8.
    m_ranges.push_back({code + characters(entry, 8, 8), captionOf(spec)});
    // A financial range is a Cases code starting with F or X, or a revenue allocation code
    // starting with F1 or F3.
    if (m_in.family == ReportFamily::Cases && (code[0] == 'F' || code[0] == 'X')) m_out.financialRange = true;
    if (m_in.family == ReportFamily::RevenueAllocation && (code.rfind("F1", 0) == 0 || code.rfind("F3", 0) == 0))
      m_out.financialRange = true;
    // A range field with a column is printed too.
    if (!store::IsBlank(characters(spec, 5, 6))) m_printedRanges.push_back({code, captionOf(spec)});
  }

  // Each pair takes two lines and each unused slot two empty lines, so the range block is always
  // 10 lines and the printed block 42.
  void writeBlock(const std::vector<Pair>& pairs, std::size_t size) {
    for (const auto& [code, caption] : pairs) {
      m_out.lines.push_back(code);
      m_out.lines.push_back(caption);
    }
    for (std::size_t n = pairs.size(); n < size; ++n) {
      m_out.lines.emplace_back();
      m_out.lines.emplace_back();
    }
  }

  std::string tooMany(const char* what, std::size_t most) const {
    return "The report has more " + std::string(what) + " fields than the " + std::to_string(most) +
           " a run carries.";
  }

  const CommFileFieldsInput& m_in;
  CommFileFields& m_out;
  std::vector<Pair> m_ranges, m_printedRanges, m_printed;
};

}  // namespace

CommFileFields CommFileFieldLines(const CommFileFieldsInput& input) {
  CommFileFields out;
  out.lines.push_back(input.reportNumber);
  FieldLineWriter(input, out).write();
  // Only these two families carry the type line; for the others the option lines follow the
  // printed block directly.
  if (input.family == ReportFamily::Transactions || input.family == ReportFamily::RevenueAllocation)
    out.lines.push_back(std::to_string(input.reportType));
  const session::SystemOptions& options = input.options;
  out.lines.push_back(options.uniqueCaseSuffix ? "1" : "0");
  out.lines.push_back(options.monthFirst ? "M" : "D");
  out.lines.push_back(options.excludeZero);
  out.lines.push_back(options.labelTab1);
  out.lines.push_back(options.labelTab2);
  out.lines.push_back(options.labelTab3);
  out.lines.push_back(input.columnHeaders ? "Y" : "N");
  return out;
}

bool AppendCommFileLines(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  // Binary mode writes the CR LF endings unchanged; append mode keeps the existing content and
  // creates the file if it is missing.
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // close flushes the stream, so a write failure that only shows at the flush is caught by the
  // check below.
  if (out) out.close();
  if (!out) {
    error = "Cannot write " + path + ": " + platform::paths::errnoText(errno) + ".";
    return false;
  }
  return true;
}

}  // namespace vexo::manager
