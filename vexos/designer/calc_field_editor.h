// The Calculated Fields tab's editing: creating, naming, opening, changing,
// confirming (OK), cancelling and deleting a calculated field. A field
// lives as a CalcFields entry and a report-field slot "z.." with its column
// box; OK checks the entry (action, components, circular references of any
// length, range) before it places or updates the column.
//
// States: none open --create()/open()--> open (OK disabled until the entry
// differs from its snapshot) --ok() passing / cancel() / deleteField()-->
// none open. A field created and cancelled before its first OK leaves
// nothing behind.
#pragma once

#include <string>

#include "vexos/designer/design_document.h"
#include "vexos/designer/prompter.h"

namespace vexo::designer {

inline constexpr int kMaxCalcComponents = 6;

// What OK came to; the control to focus after a refusal.
enum class CalcControl { None, Action, Components, Range };

// The component grid's columns: the "Hide" column flags a selected
// component, a click elsewhere selects or deselects it.
enum CalcComponentColumn { kComponentBox = 0, kComponentColumn = 1, kComponentText = 2, kComponentHide = 3 };

class CalcFieldEditor : public DocumentView {
 public:
  // Only the divisions (actions 5 and 6) show their result as decimal, % or % increase/decrease.
  static bool HasResultFormat(int action) { return action == 5 || action == 6; }
  // The range box's choices (0 none, 1 incl., 2 exc.) and the entry's RangeKind ("", "I", "E").
  static std::string RangeKindOfChoice(int choice);
  static int RangeChoiceOf(const std::string& kind);

  CalcFieldEditor(DesignDocument& document, const DesignContext& context, Prompter& prompter)
      : DocumentView(document, context), m_prompter(prompter) {}

  const CalcEdit& state() const { return m_doc.calcEdit; }
  bool isOpen() const { return m_doc.calcEdit.entry >= 1; }
  // The open entry (only while isOpen()).
  store::TCalcFld& entry() { return m_doc.definition.CalcFields[m_doc.calcEdit.entry]; }

  // ---- Opening -------------------------------------------------------------------------------------
  // Create: refused at twelve calculated fields and at 21 printed fields.
  bool canCreate() const;
  // A new entry named `name` (padded to 36), open, OK enabled.
  void create(const std::string& name);
  // Edit name on the open entry: its slot and column box follow.
  void rename(const std::string& name);
  // The field of list item `item` (1 = first entry) opened; false after its
  // message when the entry was deleted.
  bool open(int item);

  // ---- Changing the open entry ----------------------------------------------------------------------
  // Component row `row` (0-based in componentRows) selected or deselected.
  // False after "A calculated field cannot refer to itself!." for its own column.
  bool toggleComponent(int row);
  // The "Hide" flag of a selected component row.
  void toggleHidden(int row);
  // A click on cell `row`, `column` of the component grid.
  void componentCellClicked(int row, int column);
  bool componentSelected(int row) const;
  bool componentHidden(int row) const;
  int selectedCount() const;
  // The action list's texts as the selection makes them (items 0-6).
  std::vector<std::string> actionTexts() const;
  // An action chosen: false after "Not a valid choice." (or, with no
  // component, "Please select 1 or more component fields first.").
  bool setAction(int action);
  void setColumn(int column);
  void setWidth(int width);
  void setDecimals(int decimals);
  void setSort(int sort);
  void setFormat(int format);
  // What the open entry lets the user change: the result format (a
  // division), the range's from and to (a range chosen).
  bool resultFormatEditable() const;
  bool rangeTextsEditable() const;
  // Range "", "I" or "E" with its from and to texts.
  void setRange(const std::string& kind, const std::string& from, const std::string& to);

  // ---- Ending -------------------------------------------------------------------------------------------
  // OK: the checks (the first failing one shows its message; nothing
  // changes) and then the column placed or updated. True when confirmed.
  bool ok(CalcControl* failedAt = nullptr);
  // Cancel: a field being created is dropped, an open one takes its snapshot back.
  void cancel();
  // Delete on the open entry (after "Are you sure ..."). True when deleted.
  bool deleteField();

 private:
  void changed();
  // Sets a number of the open entry, kept within low..high.
  void setClamped(int store::TCalcFld::*member, int value, int low, int high);
  void close();
  void rebuildComponentText(int row, bool selected, bool hidden);
  bool circularReference(std::string& other) const;
  void hideComponentColumns();
  bool placeNew();
  bool update();
  void syncRangeRow(int s);
  int calcSlotOfColumn(int column) const;
  Prompter& m_prompter;
};

}  // namespace vexo::designer
