/*
 * Reads the template's case manager data file record by record and builds, for each, a grid of
 * printable cells from the template, its secondary files and the client, case, case description
 * and statement records it links to. A record is dropped when a value falls outside the report's
 * ranges or when all its cells are blank. openFiles must run before run. It opens the data files
 * at slot 100 and 100 + k, the product files the layout needs and, when the layout chose it, the
 * sort file at slot 99. run prints each kept record at once, or stores its payload in the sort
 * file for sortPass to print in sort order.
 */
#include "vexos/casemanager/record_pass.h"

#include <algorithm>
#include <cstdlib>

#include "common/constants.h"
#include "common/delphi_format.h"
#include "common/product_layouts.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "vexos/casemanager/slot_values.h"
#include "vexos/store/record_text.h"

namespace vexo::casemanager {
namespace {

using store::FitText;
using store::TextAt;
using store::Trim;

// Position of the description text in a case description record; a case with no description record
// gets kDescriptionLength blanks instead.
constexpr int kDescriptionText = 21;  // the description line of a case description record
constexpr int kDescriptionLength = 50;
constexpr int kCaptionLength = 25;    // a statement characteristics caption

// The message is shown here, so whoever catches RunStopped only has to end the run.
[[noreturn]] void stop(const std::string& text) {
  platform::ui::showError(text);
  throw RunStopped{};
}

// Where caption n (1-20) of a statement characteristics record lies.
int statementCaptionPosition(int n) {
  // The caption's position comes from the "DescCap<n>" field of the TSC.qc layout, so caption 3 is
  // wherever "DescCap3" lies. A result of 0 (format or field not found) makes statementCells leave
  // the caption blank.
  const common::RecordFormat* format = common::FindRecordFormat("TSC.qc");
  const common::LayoutField* field =
      format ? common::FindLayoutField(format->Fields, "DescCap" + std::to_string(n)) : nullptr;
  return field ? field->Position : 0;
}

}  // namespace

std::string CaseManagerSortFilePath(const RunFolders& folders) {
  // There is one sort file per workstation: workstation id "07" gives RVCM107.SRT in the data
  // folder.
  return platform::paths::join(folders.dataFolder, "RVCM1" + folders.workstationId + ".SRT");
}

// The table comes from the product files, so this pass and ProductFiles work on the same slots.
// The report, layout and files are held by reference and must outlive the pass.
RecordPass::RecordPass(const CaseManagerReport& report, const ReportLayout& layout, ProductFiles& files,
                       RunFolders folders, common::FormatSettings format)
    : m_report(report),
      m_layout(layout),
      m_files(files),
      m_table(files.table()),
      m_folders(std::move(folders)),
      m_format(std::move(format)) {}

// ---- Opening ------------------------------------------------------------------------------------

void RecordPass::openFiles() {
  const designer::CaseManagerDescription& description = m_report.description;
  openDataFile(kTemplateDataSlot, description.templateId);
  // With the sort file the index is 0, since run then reads in physical order anyway; otherwise it
  // is the key path the layout chose.
  m_table.BtrSetIndex(kTemplateDataSlot, m_layout.useSortFile ? 0 : m_layout.dataKey);
  for (int k : m_layout.secondaryFiles) openDataFile(kTemplateDataSlot + k, description.secondaryCode(k));
  openProductFiles();
  // The sort file is created last, and only when no key path gives the sort order.
  if (m_layout.useSortFile) createSortFile();
}

void RecordPass::openDataFile(int slot, const std::string& code) {
  // The trimmed code names the file: code " AB " opens MGRDTAB.QCM.
  const std::string name = "MGRDT" + Trim(code) + ".QCM";
  const std::string shown = m_folders.caseManagerFolder + "/" + name;
  std::string error;
  const platform::paths::Checked path = platform::paths::insideFolder(m_folders.caseManagerFolder, name);
  // The checks run in order: no folder, then a path insideFolder rejects or a name holding a slash
  // or backslash, then the open itself. The first failure found becomes the message.
  if (m_folders.caseManagerFolder.empty()) {
    error = "No case manager folder is set up for this data folder.";
  } else if (!path.ok() || name.find_first_of("/\\") != std::string::npos) {
    error = path.ok() ? "The file code " + code + " is not a plain file name." : path.error;
  } else {
    try {
      m_table.BtrOpenFile(slot, path.path, 0);
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (error.empty()) {
    int length = 0;
    // The buffer takes the record length the table reports, at least 1 byte. The template fills
    // m_template, and every secondary file reuses m_secondary.
    m_table.BtrBufferLength(slot, length);
    (slot == kTemplateDataSlot ? m_template : m_secondary).assign(static_cast<std::size_t>(std::max(length, 1)), ' ');
    if (slot != kTemplateDataSlot) m_table.BtrSetIndex(slot, 0);
    return;
  }
  stop("Error:  " + error + "\r\r" + "Unable to open Case Manager data file " + shown + ". " +
       "The Case Manager VEXO functions will not be available until this is corrected." + common::kContactWfdLine);
}

void RecordPass::openProductFiles() {
  // The client file serves client and description fields and a client link in the template. The
  // case file also serves description and statement fields, which take their keys from the case
  // record, and any nonzero case position, since a negative one still links by case code.
  const bool client = m_layout.clientFields || m_layout.descriptionFields || m_files.clientPosition > 0;
  const bool caseFile = m_layout.caseFields || m_layout.descriptionFields || m_layout.statementFields ||
                        m_files.casePosition != 0;
  try {
    if (client) m_files.OpenClientFile();
    // By client and case code when the template holds the client's code, else by the case code alone.
    if (caseFile) m_files.OpenCaseFile(m_files.clientPosition > 0 ? 1 : 2);
    if (m_files.needed(kEmployeeFile)) m_files.OpenEmployeeFile();
    if (m_layout.descriptionFields) m_files.OpenCaseDescFile();
    if (m_files.needed(kTableFile)) m_files.OpenTableFile();
    if (m_files.needed(kCaseAddressFile)) m_files.OpenCaseAddrFile();
    if (m_layout.statementFields) m_files.OpenStatementCharFile();
  } catch (const std::exception& e) {
    stop("Unable to open a file required for this VEXO report.\r\r" + std::string(e.what()) + common::kContactWfdLine);
  }
}

void RecordPass::createSortFile() {
  const std::string path = CaseManagerSortFilePath(m_folders);
  // Records are payloadLength + 4 bytes long, and slot values start at position 5, so the first
  // segment covers the four bytes before them. Each sort level then adds a segment at its payload
  // position and width (at least 1), in level order.
  std::vector<store::BtrKeySegment> segments{{0, 1, 4, false, false, true}};
  for (const SortLevel& level : m_layout.levels)
    segments.push_back({1, static_cast<std::uint16_t>(level.position), static_cast<std::uint16_t>(std::max(level.width, 1)),
                        true, true, false});
  std::string error;
  if (!m_table.BtrCreateFile(path, m_layout.payloadLength + 4, segments, false, error))
    stop("Unable to create the sort file " + path + " for this VEXO report.\r\r" + error);
  try {
    m_table.BtrOpenFile(kSortFileSlot, path, 0);
    // Index 1 is the one sortPass reads, so records come back in sort-level order.
    m_table.BtrSetIndex(kSortFileSlot, 1);
  } catch (const std::exception& e) {
    stop("Unable to open the sort file " + path + " for this VEXO report.\r\r" + std::string(e.what()));
  }
  m_sortRecord.assign(static_cast<std::size_t>(m_layout.payloadLength + 4), ' ');
}

// ---- The record pass -----------------------------------------------------------------------------

int RecordPass::run(const PrintRecord& print) {
  int printed = 0;
  bool eof = false;
  // Physical order is used when the sort file will reorder the records anyway, or when no key path
  // was chosen (dataKey 0).
  const bool physical = m_layout.useSortFile || m_layout.dataKey == 0;
  auto first = [&] {
    physical ? m_table.BtrStepFirst(kTemplateDataSlot, m_template, eof)
             : m_table.BtrGetFirst(kTemplateDataSlot, m_template, eof, false);
    return eof;
  };
  auto next = [&] {
    physical ? m_table.BtrStepNext(kTemplateDataSlot, m_template, eof)
             : m_table.BtrGetNext(kTemplateDataSlot, m_template, eof, false);
    return eof;
  };
  for (bool end = first(); !end; end = next()) {
    // A record is skipped when a slot's range excludes it or when all its cells are blank.
    if (!buildRecord(m_template) || !anyCell()) continue;
    if (m_layout.useSortFile) {
      m_table.BtrInsert(kSortFileSlot, payload());
      ++m_inserted;
    } else {
      print(m_cells);
      ++printed;
    }
  }
  // The count is what was printed, by sortPass when the sort file is used.
  return m_layout.useSortFile ? sortPass(print) : printed;
}

// Step C for one record: false when it is excluded.
bool RecordPass::buildRecord(const std::string& record) {
  // Cells, stored values and looked-up display texts are cleared so nothing carries over from the
  // previous record.
  ClearGrid(m_cells);
  for (std::string& value : m_values) value.clear();
  m_files.clearDisplayTexts();
  bool clientFound = false, caseFound = false;
  readProductRecords(record, clientFound, caseFound);
  bool descriptionsDone = false, statementsDone = false;
  std::vector<int> secondariesDone;
  // The first description or statement slot fills every slot of its kind at once, and each
  // secondary file is read once for all its slots. Template slots are formatted one by one, and
  // any exclusion ends the record.
  for (int s = 1; s <= 26; ++s) {
    const CaseManagerSlot& slot = m_layout.slotPlans[s];
    if (slot.source == kSourceCaseDescription && !descriptionsDone) {
      descriptionsDone = true;
      if (!descriptionCells(caseFound)) return false;
    } else if (slot.source == kSourceStatement && !statementsDone) {
      statementsDone = true;
      if (!statementCells(caseFound)) return false;
    } else if (slot.source == kSourceTemplate) {
      if (!formatSlotValue(s, record)) return false;
    } else if (slot.source > kSourceTemplate) {
      const int k = slot.source - kSourceTemplate;
      if (std::find(secondariesDone.begin(), secondariesDone.end(), k) != secondariesDone.end()) continue;
      secondariesDone.push_back(k);
      if (!secondaryCells(k, record)) return false;
    }
  }
  if (m_layout.clientFields || m_layout.caseFields) {
    // Client and case fields come last; a true result from LookupDisplayField drops the record.
    if (m_files.LookupDisplayField(clientFound, caseFound, 26)) return false;
    for (int s = 1; s <= 26; ++s) {
      const CaseManagerSlot& slot = m_layout.slotPlans[s];
      if (slot.source != kSourceClient && slot.source != kSourceCase) continue;
      placeText(s, m_files.displayText(slot.column, std::min(slot.line, 21)));
    }
  }
  return true;
}

// The client and the case the record links to, read once for all its slots.
void RecordPass::readProductRecords(const std::string& record, bool& clientFound, bool& caseFound) {
  const int clientAt = m_files.clientPosition, caseAt = m_files.casePosition;
  const std::string clientKey = clientAt > 0 ? TextAt(record, clientAt, 7) : std::string();
  if (clientAt > 0 && m_table.BtrIsOpen(kClientSlot))
    clientFound = m_table.BtrGetEqual(kClientSlot, clientKey, m_files.clientRecord(), false);
  if (caseAt == 0 || !m_table.BtrIsOpen(kCaseSlot)) return;
  // With both link positions positive, the case is found by client code padded right to 7 plus
  // case code padded left to 7. Client "AB" and case "12" give "AB" + 10 blanks + "12".
  if (caseAt > 0 && clientAt > 0) {
    const std::string key = common::padRight(Trim(clientKey), 7) + common::padLeft(Trim(TextAt(record, caseAt, 7)), 7);
    caseFound = m_table.BtrGetEqual(kCaseSlot, key, m_files.caseRecord(), false);
    return;
  }
  // Otherwise the case is found by its code alone at the absolute case position. The client is
  // then the one named at position 5 of the case record.
  const std::string key = common::padLeft(Trim(TextAt(record, std::abs(caseAt), 7)), 7);
  caseFound = m_table.BtrGetEqual(kCaseSlot, key, m_files.caseRecord(), false);
  if (caseFound && m_table.BtrIsOpen(kClientSlot))
    clientFound = m_table.BtrGetEqual(kClientSlot, TextAt(m_files.caseRecord(), 5, 7), m_files.clientRecord(), false);
}

bool RecordPass::descriptionCells(bool caseFound) {
  const std::string& found = m_files.caseRecord();
  for (int s = 1; s <= 26; ++s) {
    if (m_layout.slotPlans[s].source != kSourceCaseDescription) continue;
    std::string text(kDescriptionLength, ' ');
    // The description file numbers its lines as the code does ("02"), not as numbers.
    const std::string key = common::padRight(Trim(TextAt(found, 5, 7)), 7) +
                            common::padLeft(Trim(TextAt(found, 12, 7)), 7) +
                            TextAt(m_report.definition.ReportFields[s].Code, 2, 2);
    // A missing description leaves 50 blanks, which are still range-tested.
    if (caseFound && m_table.BtrGetEqual(kCaseDescriptionSlot, FitText(key, 16), m_files.caseDescriptionRecord(), false))
      text = TextAt(m_files.caseDescriptionRecord(), kDescriptionText, kDescriptionLength);
    if (!passes(s, text)) return false;
    placeText(s, Trim(text));
  }
  return true;
}

bool RecordPass::statementCells(bool caseFound) {
  bool found = false;
  if (caseFound) {
    // The key is the case record's 3 characters at position 39, padded to 3, plus "1": "AB" gives
    // "AB 1", and a blank code becomes "###1".
    std::string key = common::padRight(TextAt(m_files.caseRecord(), 39, 3), 3) + "1";
    if (key == "   1") key = "###1";
    found = m_table.BtrGetEqual(kStatementSlot, key, m_files.statementRecord(), false);
  }
  for (int s = 1; s <= 26; ++s) {
    const CaseManagerSlot& slot = m_layout.slotPlans[s];
    if (slot.source != kSourceStatement) continue;
    const int position = statementCaptionPosition(slot.fieldNumber);
    std::string text(kCaptionLength, ' ');
    // Without a statement record or caption position the caption stays 25 blanks and is still
    // range-tested.
    if (found && position > 0) text = Trim(TextAt(m_files.statementRecord(), position, kCaptionLength));
    if (!passes(s, text)) return false;
    placeText(s, text);
  }
  return true;
}

// A secondary file's fields: its record keyed by the four bytes that follow
// the linking field in the template record. Without the linking field on
// the report (or its record) the fields stay empty.
bool RecordPass::secondaryCells(int k, const std::string& record) {
  const int source = kSourceTemplate + k;
  int linkNumber = -1, linkLength = 0;
  // The last slot of this file with a link number gives the link. With link field 10 of length 6,
  // the key is the 4 bytes at position 16.
  for (const CaseManagerSlot& slot : m_layout.slotPlans)
    if (slot.source == source && slot.linkNumber > 0) linkNumber = slot.linkNumber, linkLength = slot.linkLength;
  if (linkNumber <= 0) return true;
  const std::string key = TextAt(record, linkNumber + linkLength, 4);
  // An unfound secondary record keeps the main record, with this file's slots empty.
  if (!m_table.BtrGetEqual(kTemplateDataSlot + k, key, m_secondary, false)) return true;
  for (int s = 1; s <= 26; ++s)
    if (m_layout.slotPlans[s].source == source && !formatSlotValue(s, m_secondary)) return false;
  return true;
}

// FormatSlotValue: the slot's value at its field number, range-tested and
// made printable by its kind. False when the record is excluded.
bool RecordPass::formatSlotValue(int s, const std::string& record) {
  const CaseManagerSlot& slot = m_layout.slotPlans[s];
  const std::string value = Trim(TextAt(record, slot.fieldNumber, slot.length));
  if (slot.kind == 'N') {
    if (!passes(s, value)) return false;
    // Numbers are stored right-aligned so the sort file orders them by value: "42" with length 5
    // becomes "   42".
    m_values[s] = common::padLeft(value, static_cast<std::size_t>(slot.length));
    m_cells[slot.column][slot.line] = GroupDigits(value);
    return true;
  }
  if (slot.date) {
    m_values[s] = value;
    // The raw date goes into the payload, and sortPass converts and range-tests it.
    if (m_layout.useSortFile) return true;  // tested in the sort pass
    // A date that is neither empty nor 8 characters long drops the record.
    if (!value.empty() && value.size() != 8) return false;
    const std::string fileDate = DateToFileDateText(value);
    if (!passes(s, fileDate)) return false;
    m_cells[slot.column][slot.line] = FileDateCell(fileDate, m_format);
    return true;
  }
  // A wrapped text is range-tested by its first line, as it prints.
  const std::vector<std::string> cells = cellsOf(s, value);
  if (!passes(s, cells.empty() ? value : cells.front())) return false;
  m_values[s] = value;
  placeCells(s, cells);
  return true;
}

bool RecordPass::passes(int s, const std::string& value) {
  const CaseManagerSlot& slot = m_layout.slotPlans[s];
  return ValueInRanges(value, m_files.ranges().at(slot.column, std::min(slot.line, 21)), m_files.multipleRanges);
}

// The slot's cells for a text: spread over the lines below when the slot
// wraps and the text fills its width, else the text in one cell.
std::vector<std::string> RecordPass::cellsOf(int s, const std::string& text) const {
  const CaseManagerSlot& slot = m_layout.slotPlans[s];
  // Only a wrapping slot whose text reaches its effective width is spread, over at most the lines
  // from its own line to the last grid line.
  if (!slot.wrap || static_cast<int>(text.size()) < slot.effectiveWidth) return {text};
  return WrapCellText(text, slot.effectiveWidth, kGridLines - slot.line + 1);
}

void RecordPass::placeCells(int s, const std::vector<std::string>& cells) {
  const CaseManagerSlot& slot = m_layout.slotPlans[s];
  for (std::size_t i = 0; i < cells.size(); ++i) m_cells[slot.column][slot.line + static_cast<int>(i)] = cells[i];
}

void RecordPass::placeText(int s, const std::string& text) {
  // The first text placed for a slot is the one kept for its sort payload.
  if (m_values[s].empty()) m_values[s] = text;
  placeCells(s, cellsOf(s, text));
}

bool RecordPass::anyCell() const {
  for (const auto& column : m_cells)
    for (const std::string& cell : column)
      if (!store::IsBlank(cell)) return true;
  return false;
}

// The sort record's payload: every used slot's value in slot order, each
// cut or padded to its length.
std::string RecordPass::payload() const {
  std::string text;
  text.reserve(static_cast<std::size_t>(m_layout.payloadLength));
  for (int s = 1; s <= 26; ++s) {
    const CaseManagerSlot& slot = m_layout.slotPlans[s];
    // Each value is cut or padded to the slot's length, so it sits at the sortPosition sortPass
    // reads it from.
    if (slot.used()) text += FitText(m_values[s], static_cast<std::size_t>(std::max(slot.length, 0)));
  }
  return text;
}

// Step E: the sort file in its key order, each record's cells made again
// from its payload (dates tested and shown, numbers grouped, texts wrapped).
int RecordPass::sortPass(const PrintRecord& print) {
  int printed = 0;
  bool eof = false;
  for (m_table.BtrGetFirst(kSortFileSlot, m_sortRecord, eof, false); !eof;
       m_table.BtrGetNext(kSortFileSlot, m_sortRecord, eof, false)) {
    ClearGrid(m_cells);
    bool excluded = false;
    for (int s = 1; s <= 26 && !excluded; ++s) {
      const CaseManagerSlot& slot = m_layout.slotPlans[s];
      if (!slot.used()) continue;
      // The stored value is cleared so that placeText keeps the text read back.
      std::string value = Trim(TextAt(m_sortRecord, slot.sortPosition, slot.length));
      m_values[s].clear();
      if (slot.date) {
        // Only a full stored date (YYYYMMDD) becomes a file date; any other
        // value is tested as it stands and shows as not a date.
        const bool stored = slot.source >= kSourceTemplate && value.size() == 8;
        const std::string fileDate = stored ? DateToFileDateText(value) : value;
        // Dates are range-tested here, template ones for the first time. A failing date ends the
        // slot loop and drops the record.
        excluded = !passes(s, fileDate);
        m_cells[slot.column][slot.line] = FileDateCell(fileDate, m_format);
      } else if (slot.kind == 'N' && slot.source >= kSourceTemplate) {
        // Template numbers are only grouped here, since they were range-tested before insertion.
        m_cells[slot.column][slot.line] = GroupDigits(value);
      } else {
        placeText(s, value);
      }
    }
    if (excluded || !anyCell()) continue;
    print(m_cells);
    ++printed;
  }
  return printed;
}

}  // namespace vexo::casemanager
