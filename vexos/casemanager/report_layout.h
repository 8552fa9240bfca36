// The set-up of a case manager report: where each report slot's value comes
// from (a product file, the template's data file or a secondary one), its
// length and place in the sort record, its heading and range texts, the sort
// levels and whether the template's data file is read in a key order of its
// own or through the sort file.
#pragma once

#include <string>
#include <vector>

#include "vexos/casemanager/product_files.h"
#include "vexos/designer/case_manager_description.h"
#include "vexos/designer/field_catalogue.h"
#include "vexos/store/report_definition.h"

namespace vexo::casemanager {

// ---- What a run is given --------------------------------------------------------------------
// The report as the designer loaded it: the definition with each slot's
// catalogue entry, the catalogue with the template's fields, what the
// description files said, the layout's printed column widths and its line
// width, and the report's title (its name in the manager's list, trimmed).
struct CaseManagerReport {
  store::ReportDefinition definition;
  const designer::FieldCatalogue* catalogue = nullptr;
  designer::CaseManagerDescription description;
  store::NumberedTable<int, 1, 21> columnWidths;
  int lineWidth = 0;
  std::string title;
};

// ---- Grids ---------------------------------------------------------------------------------------
inline constexpr int kGridColumns = 26;
inline constexpr int kGridLines = 26;
// Texts by [column 1-26][line 1-26].
using CellGrid = store::NumberedTable<store::NumberedTable<std::string, 1, kGridLines>, 1, kGridColumns>;
void ClearGrid(CellGrid& grid);

// ---- Slots -------------------------------------------------------------------------------------
// Sources of a slot's value.
inline constexpr int kSourceNone = -1;
inline constexpr int kSourceClient = 11;
inline constexpr int kSourceCase = 12;
inline constexpr int kSourceCaseDescription = 15;
inline constexpr int kSourceStatement = 30;
inline constexpr int kSourceTemplate = 100;  // 101-150: secondary data file 1-50

// CaseManagerSlot: one per report slot; -1 where unused.
struct CaseManagerSlot {
  int source = kSourceNone;
  int fieldNumber = -1;   // template fields: the start position in their record
  int linkNumber = -1;    // secondary fields: the linking template field's start position
  int linkLength = 0;     // and its length
  int length = -1;        // the field's width
  int column = -1, line = -1;  // its cell (range-only slots: column = slot number, line 1)
  int sortPosition = -1;  // 1-based in the sort record
  bool date = false;      // data kind "D"
  char kind = ' ';        // "N" numbers, "D" dates, other text
  bool wrap = false;      // spread over the lines below
  int effectiveWidth = 0;
  bool used() const { return source != kSourceNone; }
};

struct SortLevel {
  int slot = 0;
  int position = 0;
  int width = 0;
  int fieldNumber = -2;  // template fields only: matched against the key paths
};

struct ReportLayout {
  store::NumberedTable<CaseManagerSlot, 1, 26> slotPlans;
  int highestColumn = 0;
  int highestLine = 0;
  bool wrap = false;
  int payloadLength = 0;

  std::vector<SortLevel> levels;  // in level order
  bool sorting = false;
  bool useSortFile = false;
  int dataKey = 0;  // the template file's key when read in key order; 0: physical order

  CellGrid headings;
  std::vector<std::string> sortHeadings;   // at most five
  std::vector<std::string> rangeHeadings;  // at most five
  int multipleRangeHeading = -1;           // index in rangeHeadings, -1 none
  int paginateColumn = 0, paginateLine = 0;  // the paginate field's cell, 0 none

  // What the record pass reads.
  bool clientFields = false, caseFields = false, descriptionFields = false, statementFields = false;
  bool templateFields = false;
  std::vector<int> secondaryFiles;  // secondary file numbers (1..) the report uses
};

// Plans the report (set-up steps A, B and D): fills `files`' field
// locations and range table. Raises std::runtime_error on a definition the
// catalogue cannot explain.
ReportLayout PlanReport(const CaseManagerReport& report, ProductFiles& files, const common::FormatSettings& format);

// The heading text of a caption (the replacements of the report's
// headings), and the heading of the line below it, if any.
std::string HeadingOfCaption(const std::string& caption, std::string& lineBelow);

}  // namespace vexo::casemanager
