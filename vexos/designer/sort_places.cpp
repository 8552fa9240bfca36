/*
 * Keeps the sort table's places 1 to kSortPlaces and the slots' SortOrder in step. An edited slot
 * first leaves the table, closing its gap, and is then placed at the order it asked for, pushing
 * later entries down. setSortNumber carries each number to the slot's per-cent column too. Only
 * place 1 may keep the paginating option "P". SortInvariantFault checks these rules and names the
 * first one broken, or gives an empty string.
 */
#include "vexos/designer/sort_places.h"

#include <vector>

#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

constexpr char kPaginationQuestion[] =
    "Making this change to the sorting of your report will result in\rthe report no longer paginating by a sort "
    "field.   Continue?";

bool paginates(const std::string& option) { return store::Trim(option) == "P"; }

}  // namespace

bool SortPlaces::full() const {
  // leave and place fill places from 1 without gaps, so a slot in the last place means every place
  // is taken.
  return m_doc.sortTable[kSortPlaces].slot != 0;
}

bool SortPlaces::checkSortChange(int number, bool moving, store::TFld& edited) {
  // Only another slot's paginating entry counts. Putting the edited slot first would push that
  // entry off place 1, where place() blanks its option.
  bool paginating = false;
  for (const SortInfo& entry : m_doc.sortTable)
    if (entry.slot != 0 && entry.slot != number && paginates(entry.option)) paginating = true;
  if (!moving && edited.SortOrder == 1 && paginating &&
      !m_prompter.ask(kPaginationQuestion, platform::ui::Kind::Information)) {
    // Declining puts the edited field back to the slot's stored order and type and leaves the
    // table untouched.
    edited.SortOrder = slot(number).SortOrder;
    edited.SortType = slot(number).SortType;
    return false;
  }
  leave(number);
  // A move only takes the slot out of the table.
  if (moving) return true;
  if (edited.SortOrder >= 1 && edited.SortOrder <= kSortPlaces) {
    place(number, edited.SortOrder, edited.SortType);
    // This is read back because gaps close: wanting place 4 with two other entries left puts the
    // slot at place 3.
    edited.SortOrder = slot(number).SortOrder;
    // A paginating type survives only at place 1.
    if (edited.SortOrder != 1 && paginates(edited.SortType)) edited.SortType = " ";
  } else {
    // Orders outside 1..kSortPlaces mean no sort.
    setSortNumber(number, 0);
    edited.SortOrder = 0;
  }
  return true;
}

// The slot's entry leaves the table; the entries after it move up a place.
void SortPlaces::leave(int number) {
  std::vector<SortInfo> kept;
  for (const SortInfo& entry : m_doc.sortTable)
    if (entry.slot != 0 && entry.slot != number) kept.push_back(entry);
  for (int p = 1; p <= kSortPlaces; ++p) {
    const std::size_t at = static_cast<std::size_t>(p - 1);
    m_doc.sortTable[p] = at < kept.size() ? kept[at] : SortInfo{};
    if (at < kept.size()) setSortNumber(kept[at].slot, p);
  }
}

// The table rebuilt with the slot at `wanted`: the entries before that
// place, the slot, then the rest one place later; what falls beyond place 5
// loses its sort.
void SortPlaces::place(int number, int wanted, const std::string& option) {
  std::vector<SortInfo> entries;
  for (int p = 1; p < wanted; ++p)
    if (m_doc.sortTable[p].slot != 0) entries.push_back(m_doc.sortTable[p]);
  entries.push_back(SortInfo{number, option});
  for (int p = wanted; p <= kSortPlaces; ++p)
    if (m_doc.sortTable[p].slot != 0) entries.push_back(m_doc.sortTable[p]);
  // With a full table the rebuild holds one entry too many; the one pushed past the last place
  // gets sort 0.
  for (std::size_t at = kSortPlaces; at < entries.size(); ++at) setSortNumber(entries[at].slot, 0);
  for (int p = 1; p <= kSortPlaces; ++p) {
    const std::size_t at = static_cast<std::size_t>(p - 1);
    if (at >= entries.size()) {
      m_doc.sortTable[p] = SortInfo{};
      continue;
    }
    SortInfo entry = entries[at];
    if (p != 1 && paginates(entry.option)) {
      entry.option = " ";
      // checkSortChange sets the edited slot's own type; other demoted slots are set here.
      if (entry.slot != number) slot(entry.slot).SortType = " ";
    }
    m_doc.sortTable[p] = entry;
    setSortNumber(entry.slot, p);
  }
}

void SortPlaces::setSortNumber(int number, int sortNumber) {
  slot(number).SortOrder = sortNumber;
  // A per-cent column, when the slot has one, sorts with its base.
  if (const int perCent = perCentColumnOf(number)) slot(perCent).SortOrder = sortNumber;
}

std::string SortInvariantFault(const DesignDocument& document) {
  const store::ReportDefinition& d = document.definition;
  bool gap = false;
  for (int p = 1; p <= kSortPlaces; ++p) {
    const SortInfo& entry = document.sortTable[p];
    const std::string at = "place " + std::to_string(p);
    if (entry.slot == 0) {
      gap = true;
      continue;
    }
    // Places fill from 1, so an entry after an empty place is a fault.
    if (gap) return at + " follows an empty place";
    if (entry.slot < 1 || entry.slot > kColumnBoxes || !d.ReportFields[entry.slot].inUse())
      return at + " names slot " + std::to_string(entry.slot) + ", which holds no printed field";
    const store::TFld& f = d.ReportFields[entry.slot];
    if (f.SortOrder != p) return at + ": slot " + std::to_string(entry.slot) + " has sort " + std::to_string(f.SortOrder);
    if (p != 1 && paginates(entry.option)) return at + " paginates";
    if (store::Trim(entry.option) != store::Trim(f.SortType)) return at + ": the slot's option differs";
  }
  for (int n = 1; n <= kColumnBoxes; ++n) {
    const store::TFld& f = d.ReportFields[n];
    if (!f.inUse()) continue;
    const std::string which = "slot " + std::to_string(n);
    if (paginates(f.SortType) && f.SortOrder != 1) return which + " paginates at sort " + std::to_string(f.SortOrder);
    // Per-cent slots are checked against their base only, not against the table.
    if (f.PerCent) {
      const int base = BaseOfPerCent(d, n);
      if (base && d.ReportFields[base].SortOrder != f.SortOrder) return which + " sorts apart from its base";
      continue;
    }
    if (f.SortOrder >= 1 && f.SortOrder <= kSortPlaces && document.sortTable[f.SortOrder].slot != n)
      return which + " has sort " + std::to_string(f.SortOrder) + " but not that place";
  }
  // An empty string means every rule holds.
  return "";
}

}  // namespace vexo::designer
