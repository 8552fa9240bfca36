// The stored definition of the report being run: its records in the
// family's report set file, read by field name through the family's record
// layout, and the companion records (multiple ranges, field date ranges)
// found by their keys.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/btr_file_table.h"
#include "common/product_layouts.h"
#include "common/report_family.h"

namespace kestrun::setup {

// File slots of the processor that set-up opens.
inline constexpr int kReportSetSlot = 99;
inline constexpr int kCoordinatingAttorneySlot = 98;

// One record of a report set file (the whole record: Auto 1-4, ReportNumber
// 5-7, then the family's pieces), read by the names of its layout.
class DefinitionRecord {
 public:
  DefinitionRecord(std::string bytes, vexo::common::Layout layout) : m_bytes(std::move(bytes)), m_layout(layout) {}
  // The field's characters (blank-padded where the record is short); "" for
  // a name the layout does not have.
  std::string Field(std::string_view name) const;
  bool Has(std::string_view name) const;
  const std::string& Bytes() const { return m_bytes; }

 private:
  std::string m_bytes;
  vexo::common::Layout m_layout;
};

// The record layout of the report set file of a family the processor runs.
vexo::common::Layout DefinitionLayout(vexo::common::ReportFamily family);
// The report set file's name in the data folder and its file-kind tag:
// "VCSDAT" + set + ".QF" and "VC" for cases, and so on.
std::string ReportSetFileName(vexo::common::ReportFamily family, const std::string& setNumber);
std::string ReportSetFileTag(vexo::common::ReportFamily family);

// The key of a report's definition records ("%3d") and of its companion
// records (two upper-case hex digits and a letter).
std::string ReportKey(int reportNumber);
std::string CompanionKey(int reportNumber, char letter);

// Where set-up reads the definition from.
class DefinitionSource {
 public:
  virtual ~DefinitionSource() = default;
  // Every record keyed `key`, in key order (whole records).
  virtual std::vector<std::string> ReportRecords(const std::string& key) = 0;
  // The record with a companion key, or nothing.
  virtual std::optional<std::string> Companion(const std::string& key) = 0;
};

// The report set file in slot 99 of the run's record-file table, read in
// one read transaction from its opening to its end: what it gives is the set
// as it stood at one moment. Opening raises std::runtime_error with the
// set-up message ("Unable to open " ...).
class ReportSetFile : public DefinitionSource {
 public:
  ReportSetFile(vexo::common::BtrFileTable& files, const std::string& dataFolder, vexo::common::ReportFamily family,
                const std::string& setNumber);
  ~ReportSetFile() override;
  std::vector<std::string> ReportRecords(const std::string& key) override;
  std::optional<std::string> Companion(const std::string& key) override;

 private:
  std::string buffer() const;
  vexo::common::BtrFileTable& m_files;
};

// A definition held in memory: the one the launcher prepared the run from
// (common/run_files/prepared_definition.h), and tests.
class MemoryDefinition : public DefinitionSource {
 public:
  // Records in key order, each a whole record with its key at 5-7.
  explicit MemoryDefinition(std::vector<std::string> records) : m_records(std::move(records)) {}
  std::vector<std::string> ReportRecords(const std::string& key) override;
  std::optional<std::string> Companion(const std::string& key) override;

 private:
  std::vector<std::string> m_records;
};

}  // namespace kestrun::setup
