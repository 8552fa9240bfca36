// The sort places of a report (SortTable, places 1-5) and the one rule that
// moves a field between them (CheckSortChange). After every change: a
// sorted slot's sort number is its place, the places are filled from 1 with
// no gap, only place 1 may paginate ("P"), and a base column and its
// per-cent column carry the same sort number.
#pragma once

#include <string>

#include "vexos/designer/design_document.h"
#include "vexos/designer/prompter.h"

namespace vexo::designer {

class SortPlaces : public DocumentView {
 public:
  SortPlaces(DesignDocument& document, const DesignContext& context, Prompter& prompter)
      : DocumentView(document, context), m_prompter(prompter) {}

  // CheckSortChange: puts `slot` at the place its edited record's sort
  // number asks for (0: no place). `moving`: the field leaves its column,
  // so it only loses its place. False when the user kept pagination by
  // answering No: the edited record's sort number and option are set back
  // from the slot and nothing else changes.
  bool checkSortChange(int slot, bool moving, store::TFld& edited);

  // Whether the place table is full (a sixth sort would be refused).
  bool full() const;

 private:
  void leave(int slot);
  void place(int slot, int wanted, const std::string& option);
  void setSortNumber(int slot, int number);
  Prompter& m_prompter;
};

// The first broken sort invariant of `document`, or "" when all hold.
std::string SortInvariantFault(const DesignDocument& document);

}  // namespace vexo::designer
