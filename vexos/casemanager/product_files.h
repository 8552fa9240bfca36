// The product's files as the case manager engine reads them: the client,
// case, employee, case description, table, case address and statement
// characteristics files in their fixed slots of the report manager's
// record-file table, their record buffers, the field locations of the
// report's client and case display fields, and the display texts of one
// record built from them (with the report's range tests).
//
// A file is opened once, when first needed, and stays open until
// closeAll(); CloseProductFiles() closes slots 11-17 and forgets the
// locations, as a new run starts.
#pragma once

#include <string>

#include "common/format_settings.h"
#include "platform/ui/ui.h"
#include "vexos/casemanager/field_locations.h"
#include "vexos/store/manager_file_table.h"

namespace vexo::casemanager {

// Slots of the product files.
inline constexpr int kClientSlot = 11;
inline constexpr int kCaseSlot = 12;
inline constexpr int kEmployeeSlot = 13;
inline constexpr int kCaseDescriptionSlot = 15;
inline constexpr int kTableSlot = 16;
inline constexpr int kCaseAddressSlot = 17;
inline constexpr int kStatementSlot = 30;

// A failure whose message has been shown already: the run ends without
// another message.
class ReportedFailure : public platform::ui::SilentAbort {
 public:
  using SilentAbort::SilentAbort;
};

class ProductFiles {
 public:
  ProductFiles(store::ManagerFileTable& files, std::string dataFolder, common::FormatSettings format);

  // ---- Opening and closing ------------------------------------------------------------------
  // Each returns at once when its file is open, else opens it, sets its key
  // and sizes its buffer; a failure raises SilentAbort "Unable to open ...".
  void OpenClientFile();
  void OpenCaseFile(int key);
  void OpenEmployeeFile();
  void OpenTableFile();
  void OpenCaseDescFile();
  void OpenCaseAddrFile();
  // On an open file only resets its key and buffer.
  void OpenStatementCharFile();
  // Closes slots 11-17, clears the file-needed flags, the locations, the
  // range and display tables, the buffers and the two flags.
  void CloseProductFiles();

  // ---- Field locations ----------------------------------------------------------------------
  // DefineFieldLocation: the location of product field `number` for report
  // slot `slot` (1-26) placed at `displayCode`, client-based or case-based;
  // marks the files it reads as needed. Numbers the tables do not list leave
  // the slot's location unchanged.
  void DefineFieldLocation(int number, int slot, int displayCode, bool clientBased);
  const FieldLocation& location(int slot) const { return m_locations[slot]; }
  // File numbers 1-7 the locations read.
  bool needed(int file) const { return m_needed[file]; }

  // ---- One record ------------------------------------------------------------------------------
  // The record buffers the engine reads into.
  std::string& clientRecord() { return m_client; }
  std::string& caseRecord() { return m_case; }
  std::string& caseDescriptionRecord() { return m_caseDescription; }
  std::string& statementRecord() { return m_statement; }
  RangeTable& ranges() { return m_ranges; }
  // The display-text table: [entry 1-26][column 1-21].
  const std::string& displayText(int entry, int column) const { return m_display[entry][column]; }
  void clearDisplayTexts();

  // Where the template's records hold a client and a case code (0 none).
  int clientPosition = 0;
  int casePosition = 0;
  // Case dates stay in their stored form (a sorted run converts them later).
  bool dateFlag = false;
  // The pairs of the report's multiple-range field.
  store::NumberedTable<store::RangePair, 1, store::ReportDefinition::kRangePairs> multipleRanges;

  // LookupDisplayField: the display texts of locations 1..`count` from the
  // buffers (client and case records as found), each range-tested. True
  // when the record is excluded. An unexpected failure shows its message and
  // raises ReportedFailure.
  bool LookupDisplayField(bool clientFound, bool caseFound, int count);

  store::ManagerFileTable& table() { return m_files; }

 private:
  void open(int slot, const char* fileName, int key, int bufferLength, std::string& buffer, const char* failure);
  bool lookupOne(int slot, bool clientFound, bool caseFound);
  std::string employeeText(const std::string& code, int offset, int length);
  std::string tableText(char type, const std::string& value, int offset);
  std::string caseAddressText(int offset, int length);
  std::string storedValue(const FieldLocation& l, bool clientFound, bool caseFound, bool& dateValue);

  store::ManagerFileTable& m_files;
  std::string m_dataFolder;
  common::FormatSettings m_format;
  store::NumberedTable<FieldLocation, 1, 26> m_locations;
  store::NumberedTable<bool, 1, 7> m_needed;
  RangeTable m_ranges;
  store::NumberedTable<store::NumberedTable<std::string, 1, 21>, 1, 26> m_display;
  std::string m_client, m_case, m_employee, m_caseDescription, m_table, m_caseAddress, m_statement;
  store::NumberedTable<std::string, 1, 4> m_employeeCodes;
};

}  // namespace vexo::casemanager
