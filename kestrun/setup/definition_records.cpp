// Reads the definition records of the report being run.
#include "kestrun/setup/definition_records.h"

#include <stdexcept>

#include "common/constants.h"
#include "common/delphi_format.h"
#include "kestrun/setup/text_columns.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"

namespace kestrun::setup {

using vexo::common::ReportFamily;

namespace {

// ReportRecords gathers every record with the same report number through this key.
constexpr int kKeyNumber = 1;  // key 1: the report number (with duplicates)

}  // namespace

std::string DefinitionRecord::Field(std::string_view name) const {
  const vexo::common::LayoutField* field = vexo::common::FindLayoutField(m_layout, name);
  if (!field) return {};
  // A record shorter than the field is padded to the field's width.
  return FitLeft(CopyOf(m_bytes, field->Position, field->Width), field->Width);
}

bool DefinitionRecord::Has(std::string_view name) const {
  return vexo::common::FindLayoutField(m_layout, name) != nullptr;
}

vexo::common::Layout DefinitionLayout(ReportFamily family) {
  using namespace vexo::common;
  switch (family) {
    case ReportFamily::Cases: return FileKindAt(kKindCaseReports).FullLayout;
    case ReportFamily::RevenueAllocation: return FileKindAt(kKindAllocationReports).FullLayout;
    // Cases and revenue allocation have their own layouts. Every other family uses the list
    // reports layout.
    default: return FileKindAt(kKindListReports).FullLayout;
  }
}

std::string ReportSetFileName(ReportFamily family, const std::string& setNumber) {
  // The case manager's set is the report manager's alone: no run line names it.
  if (!vexo::common::RunLineLetter(family)) throw std::invalid_argument("no report set file for the case manager");
  // The name is the upper-case stem, then the set number, then ".QF".
  return UpperAscii(vexo::common::FamilyStem(family)) + setNumber + ".QF";
}

std::string ReportSetFileTag(ReportFamily family) {
  switch (family) {
    case ReportFamily::Cases: return "VC";
    case ReportFamily::RevenueAllocation: return "VR";
    default: return "VT";
  }
}

std::string ReportKey(int reportNumber) { return vexo::common::formatInt(reportNumber, 3); }

std::string CompanionKey(int reportNumber, char letter) {
  // The key is two hex digits of the report number, then the letter. For example, 26 and 'R' give
  // "1AR".
  return vexo::common::IntToHex(static_cast<std::int32_t>(reportNumber), 2) + letter;
}

ReportSetFile::ReportSetFile(vexo::common::BtrFileTable& files, const std::string& dataFolder, ReportFamily family,
                             const std::string& setNumber)
    : m_files(files) {
  const std::string name = ReportSetFileName(family, setNumber);
  const std::string shown = dataFolder + "/" + name + ";" + ReportSetFileTag(family);
  auto failure = [&](const std::string& why) {
    return std::runtime_error("Unable to open " + shown + "." + vexo::common::kContactWfdLine +
                              (why.empty() ? "" : "\r\r" + why));
  };
  // The name is resolved through insideFolder. A failure there raises the open message with its
  // error.
  auto inside = platform::paths::insideFolder(dataFolder, name);
  if (!inside.ok()) throw failure(inside.error);
  // The report set file opens with its full record layout.
  m_files.BuildLayoutOnOpen = true;
  try {
    // Slot 99 is closed first, so any file left open there is replaced.
    m_files.BtrCloseFile(kReportSetSlot);
    m_files.BtrOpenFile(kReportSetSlot, inside.path + ";" + ReportSetFileTag(family), 0);
    m_files.BtrSetIndex(kReportSetSlot, kKeyNumber);
    // The report's records and its companions are read as one: a save of
    // another process (the manager's write-back on every Print of some
    // reports) is seen whole or not at all, never half old, half new.
    m_files.BtrBeginReadTransaction(kReportSetSlot);
  } catch (const std::exception& e) {
    // On failure the flag is reset and the slot closed before the message is raised.
    m_files.BuildLayoutOnOpen = false;
    m_files.BtrCloseFile(kReportSetSlot);
    throw failure(e.what());
  }
}

ReportSetFile::~ReportSetFile() {
  m_files.BuildLayoutOnOpen = false;
  // The read transaction ends before the close.
  m_files.BtrEndReadTransaction(kReportSetSlot);
  try {
    m_files.BtrCloseFile(kReportSetSlot);
  } catch (const std::exception&) {
    // Closing a file that was only read loses nothing.
  }
}

std::string ReportSetFile::buffer() const {
  const auto& slot = m_files.Slot(kReportSetSlot);
  int length = slot.Engine ? slot.Engine->recordLength() : 0;
  // The buffer is as long as the record, filled with blanks. It is one blank when there is no
  // engine or the length is 0.
  return std::string(static_cast<std::size_t>(length > 0 ? length : 1), ' ');
}

std::vector<std::string> ReportSetFile::ReportRecords(const std::string& key) {
  std::vector<std::string> records;
  std::string record = buffer();
  bool eof = false;
  bool found = m_files.BtrGetByKey(kReportSetSlot, key, record, eof, 3);
  // Reading stops at end of file or at the first record whose characters 5-7 differ from the key.
  while (found && !eof && CopyOf(record, 5, 3) == key) {
    records.push_back(record);
    record = buffer();
    m_files.BtrGetNext(kReportSetSlot, record, eof, false);
    found = true;
  }
  return records;
}

std::optional<std::string> ReportSetFile::Companion(const std::string& key) {
  std::string record = buffer();
  // A companion needs an exact key match. Otherwise there is nothing.
  if (!m_files.BtrGetEqual(kReportSetSlot, key, record, false)) return std::nullopt;
  return record;
}

std::vector<std::string> MemoryDefinition::ReportRecords(const std::string& key) {
  std::vector<std::string> records;
  for (const std::string& record : m_records) {
    // A linear scan that keeps the stored order and compares characters 5-7, as the file's key
    // does.
    if (CopyOf(record, 5, 3) == key) records.push_back(record);
  }
  return records;
}

std::optional<std::string> MemoryDefinition::Companion(const std::string& key) {
  for (const std::string& record : m_records) {
    // The first record in stored order whose characters 5-7 equal the key is the companion.
    if (CopyOf(record, 5, 3) == key) return record;
  }
  return std::nullopt;
}

}  // namespace kestrun::setup
