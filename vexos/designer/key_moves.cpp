#include "vexos/designer/key_moves.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "vexos/designer/range_staging.h"

namespace vexo::designer {
namespace {

// Page Down and Page Up go round the three areas: columns, catalogue, buttons.
struct PageKeys {
  FocusArea from;
  KeyMove down;
  KeyMove up;
};
constexpr std::array<PageKeys, 3> kPageKeys = {{
    {FocusArea::Columns, KeyMove::FocusCatalogue, KeyMove::FocusButtons},
    {FocusArea::Catalogue, KeyMove::FocusButtons, KeyMove::FocusCurrentBox},
    {FocusArea::Buttons, KeyMove::FocusCurrentBox, KeyMove::FocusCatalogue},
}};

KeyMove tabMove(const KeyPlace& place, bool shift) {
  if (place.onColumnBox) return shift ? KeyMove::FocusExit : KeyMove::FocusCatalogue;
  // Tab from Exit comes round to the column boxes, when there is one to come to.
  if (place.onExit && !shift) return place.hasCurrentBox ? KeyMove::FocusCurrentBox : KeyMove::NotHandled;
  if (!place.inCatalogue) return KeyMove::NotHandled;
  // Outside its editor the Calculated Fields tab is a page like the others.
  if (place.inCalcEditor) return KeyMove::CalcEditorTab;
  if (place.onRangesTab) return KeyMove::RangesTab;
  if (shift && place.onFirstPage) return place.hasCurrentBox ? KeyMove::FocusCurrentBox : KeyMove::NotHandled;
  return shift ? KeyMove::PreviousPage : KeyMove::NextPage;
}

}  // namespace

KeyMove MoveForKey(const KeyPlace& place, DesignerKey key, bool shift) {
  switch (key) {
    case DesignerKey::Tab: return tabMove(place, shift);
    case DesignerKey::PageDown:
    case DesignerKey::PageUp:
      for (const PageKeys& keys : kPageKeys)
        if (keys.from == place.area) return key == DesignerKey::PageDown ? keys.down : keys.up;
      return KeyMove::NotHandled;
    case DesignerKey::Left:
    case DesignerKey::Right:
      if (place.inCatalogue) return KeyMove::CatalogueArrow;
      if (place.onColumnBox) return key == DesignerKey::Left ? KeyMove::BoxLeft : KeyMove::BoxRight;
      return KeyMove::NotHandled;
    case DesignerKey::Up:
    case DesignerKey::Down:
      if (place.onColumnBox) return key == DesignerKey::Up ? KeyMove::BoxUp : KeyMove::BoxDown;
      // Up and Down reach the catalogue's other rows, which Left and Right never leave.
      if (place.inCatalogue && !place.inCalcEditor && !place.onRangesTab) return KeyMove::CatalogueArrow;
      return KeyMove::NotHandled;
  }
  return KeyMove::NotHandled;
}

int BoxTagStep(KeyMove move) {
  // A box's Tag is line * 100 + column.
  switch (move) {
    case KeyMove::BoxLeft: return -1;
    case KeyMove::BoxRight: return +1;
    case KeyMove::BoxUp: return -100;
    case KeyMove::BoxDown: return +100;
    default: return 0;
  }
}

// ---- The Ranges tab ------------------------------------------------------------------------------------

std::optional<RangesStop> NextRangesStop(const RangesStop& from, bool backwards, int count) {
  using K = RangesStop::Kind;
  const int row = from.row;
  switch (from.kind) {
    case K::Done:
      if (backwards) return std::nullopt;
      return RangesStop{K::Buttons};
    // Rows go designation, from, to, "only"; the last row's box comes round to the first row.
    case K::OnlyBox:
      if (!backwards) return RangesStop{K::Editor, row < count ? row + 1 : 1, kRangeDesignation};
      if (count == 0) return std::nullopt;
      return RangesStop{K::Editor, row, kRangeTo};
    case K::Editor:
      if (!backwards) {
        if (from.column < kRangeTo) return RangesStop{K::Editor, row, from.column + 1};
        return RangesStop{K::OnlyBox, row};
      }
      if (count == 0) return std::nullopt;
      if (from.column > kRangeDesignation) return RangesStop{K::Editor, row, from.column - 1};
      return RangesStop{K::OnlyBox, row > 1 ? row - 1 : count};
    case K::Grid:
      if (!backwards && from.column == kRangeOnlyBox) return RangesStop{K::Editor, row, kRangeDesignation};
      return std::nullopt;
    case K::Other:
    case K::Buttons:
    case K::Stay: return std::nullopt;
  }
  return std::nullopt;
}

RangesStop RangesArrow(int row, bool left) {
  if (left) return {RangesStop::Kind::Grid, row, kRangeTo};
  return {RangesStop::Kind::Stay};
}

// ---- The arrow search among catalogue entries ---------------------------------------------------------

int ArrowReach(CataloguePage page) {
  switch (page) {
    case CataloguePage::Realization:
    case CataloguePage::Financial:
    case CataloguePage::EmployeeDateDescription:
    case CataloguePage::Allocation: return 250;
    default: return 200;
  }
}

std::optional<std::size_t> LabelBeside(const LabelSpot& from, const std::vector<LabelSpot>& labels, bool left,
                                       int reach) {
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const LabelSpot& label = labels[i];
    if (!label.candidate || std::abs(label.top - from.top) >= 6) continue;
    const bool match = left ? label.left > from.left - reach && label.left < from.left
                            : label.left > from.left && label.left < from.left + reach;
    if (match) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> LabelAboveOrBelow(const LabelSpot& from, const std::vector<LabelSpot>& labels, bool up) {
  // The entries in column order: columns are entries whose lefts lie within
  // kColumnSpread of the column's leftmost one; down each column, then on
  // to the next. Going along that order reaches every entry of a page.
  constexpr int kColumnSpread = 40;
  constexpr std::size_t kFrom = static_cast<std::size_t>(-1);
  struct Spot {
    std::size_t index;
    int left, top, column = 0;
  };
  std::vector<Spot> spots;
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (labels[i].candidate && (labels[i].left != from.left || labels[i].top != from.top))
      spots.push_back({i, labels[i].left, labels[i].top});
  spots.push_back({kFrom, from.left, from.top});
  std::stable_sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) { return a.left < b.left; });
  int columnLeft = spots.front().left, column = 0;
  for (Spot& spot : spots) {
    if (spot.left - columnLeft > kColumnSpread) {
      ++column;
      columnLeft = spot.left;
    }
    spot.column = column;
  }
  std::stable_sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) {
    return a.column != b.column ? a.column < b.column : a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  const auto at = std::find_if(spots.begin(), spots.end(), [](const Spot& spot) { return spot.index == kFrom; });
  if (up) {
    if (at == spots.begin()) return std::nullopt;
    return std::prev(at)->index;
  }
  if (std::next(at) == spots.end()) return std::nullopt;
  return std::next(at)->index;
}

}  // namespace vexo::designer
