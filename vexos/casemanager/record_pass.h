// The records of a case manager report: the template's data file read in
// its key order (or in physical order into the sort file), each record's
// cells filled from the template, its secondary files and the product's
// files, range-tested, and handed to the pages; with the sort file, the
// sort pass hands them over in the sort order.
//
// States: made -> openFiles() (data files, product files, sort file) ->
// run() (records handed over) -> the caller closes every slot of the table.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/format_settings.h"
#include "vexos/casemanager/product_files.h"
#include "vexos/casemanager/report_layout.h"

namespace vexo::casemanager {

// Slots of the engine's own files.
inline constexpr int kSortFileSlot = 99;
inline constexpr int kTemplateDataSlot = 100;  // + k for secondary file k

// Where the run's files are.
struct RunFolders {
  std::string dataFolder;
  std::string caseManagerFolder;
  std::string workstationId;
};

// A failure of the run whose message has been shown (the run ends).
struct RunStopped {};

// The sort file of a workstation: <data folder>/RVCM1 + WSID + ".SRT".
std::string CaseManagerSortFilePath(const RunFolders& folders);

class RecordPass {
 public:
  // Receives each record to print: its cells by column and line.
  using PrintRecord = std::function<void(const CellGrid& cells)>;

  RecordPass(const CaseManagerReport& report, const ReportLayout& layout, ProductFiles& files, RunFolders folders,
             common::FormatSettings format);

  // Opens what the report reads. A file that cannot be opened or created
  // shows its message and raises RunStopped.
  void openFiles();
  // Reads every record; returns the number handed to `print`. Record-file
  // failures raise the layer's exception.
  int run(const PrintRecord& print);
  // Records the sort pass skipped for a date range (tests look at the count).
  int inserted() const { return m_inserted; }

 private:
  void openDataFile(int slot, const std::string& code);
  void openProductFiles();
  void createSortFile();
  bool buildRecord(const std::string& record);
  void readProductRecords(const std::string& record, bool& clientFound, bool& caseFound);
  bool descriptionCells(bool caseFound);
  bool statementCells(bool caseFound);
  bool secondaryCells(int k, const std::string& record);
  bool formatSlotValue(int s, const std::string& record);
  bool passes(int s, const std::string& value);
  std::vector<std::string> cellsOf(int s, const std::string& text) const;
  void placeCells(int s, const std::vector<std::string>& cells);
  // The text into the slot's cells, spread over the lines below when it wraps.
  void placeText(int s, const std::string& text);
  bool anyCell() const;
  std::string payload() const;
  int sortPass(const PrintRecord& print);

  const CaseManagerReport& m_report;
  const ReportLayout& m_layout;
  ProductFiles& m_files;
  store::ManagerFileTable& m_table;
  RunFolders m_folders;
  common::FormatSettings m_format;
  CellGrid m_cells;
  store::NumberedTable<std::string, 1, 26> m_values;  // each slot's value as the sort record keeps it
  std::string m_template, m_secondary, m_sortRecord;
  int m_inserted = 0;
};

}  // namespace vexo::casemanager
