/*
 * Plans a case manager report once. For each in-use slot of the definition, in slot order, it
 * decides where the slot prints, which file its value comes from, its place in the sort payload,
 * and any sort level, range and heading. Client and case field locations and ranges are registered
 * with ProductFiles along the way. After the slots, chooseOrder picks a template key path whose
 * leading fields are the sort levels, or the sort file when none fits. PlanReport checks the
 * catalogue and runs a fresh Planner, whose run moves its layout out.
 */
#include "vexos/casemanager/report_layout.h"

#include <algorithm>
#include <stdexcept>

#include "common/delphi_format.h"
#include "common/file_date.h"
#include "vexos/store/record_text.h"

namespace vexo::casemanager {
namespace {

using store::TextAt;
using store::TFld;
using store::Trim;

constexpr int kMaxHeadingLines = 5;

bool hasRange(const TFld& f) {
  const std::string designation = Trim(f.RangeType);
  return designation == "I" || designation == "E";
}

class Planner {
 public:
  Planner(const CaseManagerReport& report, ProductFiles& files, const common::FormatSettings& format)
      : m_report(report), m_catalogue(*report.catalogue), m_files(files), m_format(format) {
    // Every key path starts out of the running; the first sort level makes the existing ones
    // candidates.
    for (int path = 1; path <= 5; ++path) m_candidates[path] = false;
  }

  ReportLayout run() {
    const store::ReportDefinition& d = m_report.definition;
    m_files.multipleRanges = d.MultipleRanges;
    m_files.clientPosition = m_report.description.clientLinkField;
    m_files.casePosition = m_report.description.caseLinkField;
    // Slot order matters, since m_running gives each planned slot the next payload offset.
    for (int s = 1; s <= store::ReportDefinition::kSlots; ++s)
      if (d.ReportFields[s].inUse()) planSlot(s, d.ReportFields[s]);
    chooseOrder();
    return std::move(m_layout);
  }

 private:
  // ---- Step A ---------------------------------------------------------------------------------
  void planSlot(int s, const TFld& f) {
    CaseManagerSlot& slot = m_layout.slotPlans[s];
    const int index = f.CatalogueIndex;
    if (index < 0 || index > m_catalogue.last())
      throw std::runtime_error("The field " + f.Code + " in slot " + std::to_string(s) +
                               " is not in the field catalogue of this report.");
    // Only printed slots raise highestColumn, but every planned slot raises highestLine.
    if (s <= store::ReportDefinition::kPrintedSlots) m_layout.highestColumn = std::max(m_layout.highestColumn, f.Column);
    m_layout.highestLine = std::max(m_layout.highestLine, f.Line);
    const bool printed = f.Column >= 1 && f.Column <= 21;
    slot.column = printed ? f.Column : s;
    slot.line = printed ? std::max(f.Line, 1) : 1;
    slot.kind = Trim(f.Kind).empty() ? ' ' : Trim(f.Kind)[0];
    slot.date = Trim(f.Kind) == "D";
    slot.length = m_catalogue.layoutWidth(index);
    slot.effectiveWidth = f.EffectiveWidth;
    slot.source = sourceOf(s, f, slot);
    // The level is added before m_running advances, so its position equals this slot's
    // sortPosition.
    if (f.SortOrder >= 1 && f.SortOrder <= 5) addSortLevel(s, f, slot);
    // Values start at position 5: a first slot of length 8 gets 5, and the next gets 13.
    slot.sortPosition = m_running + 5;
    m_running += slot.length;
    m_layout.payloadLength = m_running;
    if (hasRange(f)) addRange(s, f, slot);
    // Only a printed line-1 field wider than 72 with a smaller effective width wraps.
    slot.wrap = f.Width > 72 && f.Line == 1 && f.EffectiveWidth < f.Width && printed;
    m_layout.wrap = m_layout.wrap || slot.wrap;
    if (printed) addHeading(slot, f);
  }

  int sourceOf(int s, const TFld& f, CaseManagerSlot& slot) {
    const int index = f.CatalogueIndex;
    const int displayCode = slot.line * 100 + slot.column;
    switch (f.Code[0]) {
      case 'A': {
        m_layout.clientFields = true;
        // Client catalogue index 0 stays 0, 1 and 2 give 1, and 5 gives 4. Indexes above 21 get no
        // location.
        const int number = index == 0 ? 0 : index <= 2 ? 1 : index - 1;
        if (index <= 21) m_files.DefineFieldLocation(number, s, displayCode, true);
        return kSourceClient;
      }
      case 'B': {
        m_layout.caseFields = true;
        // Case indexes above 65 move down 39 (70 becomes 31). Numbers below 60 get a location: 1
        // and 2 map to 1, others drop by 2, so 10 becomes 8.
        const int number = index > 65 ? index - 39 : index;
        if (number < 60) m_files.DefineFieldLocation(number <= 0 ? 0 : number <= 2 ? 1 : number - 2, s, displayCode, false);
        slot.fieldNumber = number;
        return kSourceCase;
      }
      case 'C':
        m_layout.descriptionFields = true;
        // The two characters after the letter give the field number, or 0 when they are not a
        // number.
        slot.fieldNumber = store::NumberOfPiece(f.Code.substr(1, 2)).value_or(0);
        return kSourceCaseDescription;
      case 'D':
        m_layout.statementFields = true;
        slot.fieldNumber = store::NumberOfPiece(f.Code.substr(1, 2)).value_or(0);
        return kSourceStatement;
      default:
        return templateSource(f, slot);
    }
  }

  int fieldNumberOfEntry(int index) const {
    // The field number is the 4 characters at position 32 of the catalogue caption, or -1 when
    // they are not a number.
    return store::NumberOfPiece(TextAt(m_catalogue.caption(index), 32, 4)).value_or(-1);
  }

  int templateSource(const TFld& f, CaseManagerSlot& slot) {
    const designer::CaseManagerDescription& description = m_report.description;
    slot.fieldNumber = fieldNumberOfEntry(f.CatalogueIndex);
    if (slot.fieldNumber <= 0)
      throw std::runtime_error("The case manager field " + Trim(f.Caption) + " has no field number.");
    const std::string code = store::FitText(f.CmFileCode, 3);
    // File codes are compared fitted to 3 characters.
    if (code == store::FitText(description.templateId, 3)) {
      m_layout.templateFields = true;
      return kSourceTemplate;
    }
    for (int k = 1; k <= static_cast<int>(description.secondaryFiles.size()); ++k) {
      if (description.secondaryCode(k) != code) continue;
      if (std::find(m_layout.secondaryFiles.begin(), m_layout.secondaryFiles.end(), k) == m_layout.secondaryFiles.end())
        m_layout.secondaryFiles.push_back(k);
      // The slot that holds the file's linking field gives the key's place.
      const int linkEntry = description.secondaryLinkEntry(k);
      // The last in-use field at the link entry sets the link. With none, secondaryCells leaves
      // this file's slots empty.
      for (const TFld& other : m_report.definition.ReportFields) {
        if (!other.inUse() || linkEntry < 0 || other.CatalogueIndex != linkEntry) continue;
        slot.linkNumber = fieldNumberOfEntry(linkEntry);
        slot.linkLength = m_catalogue.layoutWidth(linkEntry);
      }
      return kSourceTemplate + k;
    }
    throw std::runtime_error("The case manager field " + Trim(f.Caption) + " belongs to the description file " + code +
                             ", which template " + description.templateId + " does not name.");
  }

  // ---- Step B: sort levels ----------------------------------------------------------------------
  void addSortLevel(int s, const TFld& f, const CaseManagerSlot& slot) {
    if (!m_layout.sorting) {
      m_layout.sorting = true;
      // Only key paths that exist (keyPath(1, path) not -1) become candidates.
      for (int path = 1; path <= 5; ++path) m_candidates[path] = m_report.description.keyPath(1, path) != -1;
    }
    SortLevel level;
    level.slot = s;
    level.position = m_running + 5;
    level.width = slot.length;
    if (slot.source == kSourceTemplate) level.fieldNumber = slot.fieldNumber;
    const int n = f.SortOrder;
    // A path stays a candidate only while its nth segment is this level's field, and level 4 or 5
    // rules out every path. For level 2 on field 7, path 3 stays only if keyPath(2, 3) is 7.
    for (int path = 1; path <= 5; ++path)
      if (n > 3 || m_report.description.keyPath(n, path) != level.fieldNumber) m_candidates[path] = false;
    // A second field with the same sort order replaces the first.
    m_levels[n] = level;
    std::string heading = TextAt(m_catalogue.caption(f.CatalogueIndex), 1, 26);
    // Only level 1 with sort type "P" paginates, which marks its heading and records the slot's
    // place.
    if (n == 1 && Trim(f.SortType) == "P") {
      heading = common::padRight(heading, 26) + "   (Paginate)";
      m_layout.paginateColumn = slot.column;
      m_layout.paginateLine = slot.line;
    }
    m_sortHeadings[n] = heading;
  }

  void chooseOrder() {
    for (int n = 1; n <= 5; ++n) {
      if (m_levels[n].slot != 0) m_layout.levels.push_back(m_levels[n]);
      if (!Trim(m_sortHeadings[n]).empty()) m_layout.sortHeadings.push_back(m_sortHeadings[n]);
    }
    const designer::CaseManagerDescription& description = m_report.description;
    if (!m_layout.sorting) {
      // Without sorting, key path 1 is used when it exists, else physical order (0).
      m_layout.dataKey = description.keyPath(1, 1) != -1 ? 1 : 0;
      return;
    }
    // A key path whose first segments are the sort levels gives their order
    // itself; otherwise the records go through the sort file.
    for (int path = 1; path <= 5; ++path) {
      if (!m_candidates[path]) continue;
      m_layout.dataKey = path;
      return;
    }
    // With the sort file, the template is read in physical order.
    m_layout.useSortFile = true;
    m_layout.dataKey = 0;
  }

  // ---- Step D: ranges --------------------------------------------------------------------------------
  void addRange(int s, const TFld& f, const CaseManagerSlot& slot) {
    const std::string designation = Trim(f.RangeType);
    RangeCell& cell = m_files.ranges().at(slot.column, std::min(slot.line, 21));
    cell.kind = designation == "I" ? 1 : 2;
    cell.from = Trim(f.RangeFrom);
    cell.to = Trim(f.RangeTo);
    cell.slot = s;
    cell.multiple = f.MultiRange;
    cell.numeric = slot.kind == 'N';
    // Every range is recorded, but only the first five get heading lines.
    if (static_cast<int>(m_layout.rangeHeadings.size()) >= kMaxHeadingLines) return;
    const std::string caption = TextAt(m_catalogue.caption(f.CatalogueIndex), 1, 26);
    const std::size_t width = static_cast<std::size_t>(std::max(slot.length, 0));
    std::string from, to;
    if (slot.date) {
      // Blank date bounds show as 8 blanks. Numbers are right-aligned and texts left-aligned to
      // the slot's length.
      from = store::IsBlank(f.RangeFrom) ? std::string(8, ' ') : common::FileDateToDisplay(Trim(f.RangeFrom), true, m_format);
      to = store::IsBlank(f.RangeTo) ? std::string(8, ' ') : common::FileDateToDisplay(Trim(f.RangeTo), true, m_format);
    } else if (slot.kind == 'N') {
      from = common::padLeft(Trim(f.RangeFrom), width);
      to = common::padLeft(Trim(f.RangeTo), width);
    } else {
      from = common::padRight(Trim(f.RangeFrom), width);
      to = common::padRight(Trim(f.RangeTo), width);
    }
    // Only the index of the last multiple-range heading is kept.
    if (f.MultiRange) m_layout.multipleRangeHeading = static_cast<int>(m_layout.rangeHeadings.size());
    m_layout.rangeHeadings.push_back(caption + "  " + designation + "  " + from + " - " + to);
  }

  // ---- Headings ----------------------------------------------------------------------------------------
  void addHeading(const CaseManagerSlot& slot, const TFld& f) {
    // Headings are cut to the column's width, and a second line goes below only when a grid line
    // is left.
    const std::size_t width = static_cast<std::size_t>(std::max(m_report.columnWidths[slot.column], 0));
    std::string below;
    const std::string heading = HeadingOfCaption(Trim(f.Caption), below);
    m_layout.headings[slot.column][slot.line] = heading.substr(0, std::min(width, heading.size()));
    if (!below.empty() && slot.line < kGridLines)
      m_layout.headings[slot.column][slot.line + 1] = below.substr(0, std::min(width, below.size()));
  }

  const CaseManagerReport& m_report;
  const designer::FieldCatalogue& m_catalogue;
  ProductFiles& m_files;
  const common::FormatSettings& m_format;
  ReportLayout m_layout;
  int m_running = 0;
  store::NumberedTable<bool, 1, 5> m_candidates;
  store::NumberedTable<SortLevel, 1, 5> m_levels;
  store::NumberedTable<std::string, 1, 5> m_sortHeadings;
};

}  // namespace

void ClearGrid(CellGrid& grid) {
  for (auto& column : grid)
    for (std::string& cell : column) cell.clear();
}

std::string HeadingOfCaption(const std::string& caption, std::string& lineBelow) {
  lineBelow.clear();
  struct Replacement {
    const char* start;
    const char* heading;
  };
  static const Replacement kReplacements[] = {{"Resp attorney ", "RA"}, {"Client coord", "CCA "},
                                              {"Case suffix", "Ca Sfx "}, {"Case department", "Dpt"},
                                              {"Client office", "Off"}};
  std::string heading = caption;
  // Only the first matching prefix is replaced: "Case department name" becomes "Dpt name".
  for (const Replacement& r : kReplacements) {
    const std::string start = r.start;
    if (heading.rfind(start, 0) == 0) {
      heading = r.heading + heading.substr(start.size());
      break;
    }
  }
  // Type captions put "Tp" plus their 13th (or 11th) character on the line below: "Client type 3"
  // gives "Tp3".
  if (caption.rfind("Client type", 0) == 0 && caption.size() >= 13) lineBelow = "Tp" + caption.substr(12, 1);
  if (caption.rfind("Case type", 0) == 0 && caption.size() >= 11) lineBelow = "Tp" + caption.substr(10, 1);
  return heading;
}

ReportLayout PlanReport(const CaseManagerReport& report, ProductFiles& files, const common::FormatSettings& format) {
  // Planner dereferences the catalogue, so a missing one stops here.
  if (!report.catalogue) throw std::logic_error("A case manager report is planned without its field catalogue.");
  return Planner(report, files, format).run();
}

}  // namespace vexo::casemanager
