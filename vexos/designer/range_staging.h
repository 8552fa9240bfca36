// The Ranges tab's editing: cell edits, "only" boxes and removed rows are
// staged in the range rows and reach the report's fields only when "D&one
// with Ranges" passes its checks; "&Undo Changes" puts the rows back
// exactly as they stood before the first staged edit. Also the "Select as
// range only" entry of the catalogue, up to the field property editor.
//
// States: clean --first edit (beginEdit)--> pending --done() passing or
// undo()--> clean. A failing done() stays pending with the rows unchanged.
#pragma once

#include <optional>
#include <string>

#include "vexos/designer/design_dialogs.h"
#include "vexos/designer/design_document.h"
#include "vexos/designer/prompter.h"

namespace vexo::designer {

// The grid's columns that hold values.
enum RangeColumn { kRangeDesignation = 1, kRangeFrom = 2, kRangeTo = 3, kRangeOnlyBox = 4 };

// A check of Done with Ranges that failed: the cell to select again.
struct RangeCell {
  int row = 0;
  int column = 0;
};

// The catalogue entries' popup menu: which of its range-only items are
// enabled for the entry under the mouse (its label text).
struct RangeOnlyMenu {
  bool selectAsRangeOnly = true;        // "&Select As Range Only"
  bool allResponsibleAttorneys = false; // "Check &All Responsible Attorneys (inclusive, range only)"
};
RangeOnlyMenu RangeOnlyMenuFor(store::ReportFamily family, const std::string& labelText, bool respAttyRangeExists);

// What a click on a cell of the grid does (rows 1..rangeCount).
struct RangeCellEdit {
  enum class Kind {
    Ignored,         // nothing happens: view only, or no range on the row
    SelectOnly,      // the cell is selected, nothing opens (the caption, a time's from/to)
    OnlyBox,         // the row's "only" box takes the focus
    MultipleRanges,  // the row's pairs open in the multiple-ranges dialog
    Text,            // the cell editor opens on `text`, at most `maxLength` characters
  };
  Kind kind = Kind::Ignored;
  int maxLength = 0;
  std::string text{};
};
// The designation takes one letter; from and to the field's display width, at least 20.
RangeCellEdit RangeCellEditFor(const DesignDocument& document, bool viewOnly, int row, int column);

class RangeStaging : public DocumentView {
 public:
  RangeStaging(DesignDocument& document, const DesignContext& context, Prompter& prompter)
      : DocumentView(document, context), m_prompter(prompter) {}

  bool pending() const { return m_doc.rangeStage.pending; }
  // The data kind of a row's field ("N" for a calculated field).
  std::string kindOf(int row) const;
  // The pseudo range "Resp Atty 1, 2 or 3" is the row's field.
  bool isRespAttyRow(int row) const;
  // Whether any row is the pseudo range (RespAttyRangeFlag).
  bool anyRespAttyRow() const;

  // ---- Staged edits -------------------------------------------------------------------------------
  // The rows are kept as they stand, once, before the first staged edit.
  void beginEdit();
  // A key typed in the cell editor of `column`: true when it is taken.
  // Refusals of the designation column show their message first.
  bool acceptKey(int row, int column, char key) const;
  // The cell's text replaced (designation upper-cased).
  void setCell(int row, int column, const std::string& text);
  // The row's "only" box ticked or unticked: false (after its message) when
  // the field may not change that way.
  bool setRangeOnly(int row, bool on, store::ReportFamily family, int transactionType);
  // The multiple-ranges dialog of a row with multiple ranges, filled from
  // the report's pairs; a confirmed one staged (the row shows pair 1).
  MultipleRangeForm multipleRangeForm(int row) const;
  void setMultipleRanges(int row, const MultipleRangeForm& form);
  // Remo&ve Range on `row`, after "Are you sure ...". True when removed.
  bool removeRow(int row);
  // Undo Changes: the rows as they stood before the first staged edit.
  void undo();

  // ---- Done with Ranges ---------------------------------------------------------------------------
  // Checks every row (nothing changes when one fails: its cell is given),
  // then applies the rows to the fields: ranges, range-only moves both ways,
  // the ranges of removed rows cleared. Nothing pending: nothing to do.
  std::optional<RangeCell> done();

  // ---- Select as range only ------------------------------------------------------------------------
  // The first steps of "Select as range only" for catalogue entry `index`
  // (`respAtty`: "Check All Responsible Attorneys"): the limit of five
  // ranges, the duplicate rule, the data kind; then the first free slot
  // 22-26 prepared for the field property editor. The slot, or nothing
  // after the refusal's message.
  std::optional<int> prepareRangeOnly(int index, bool respAtty);
  // The editor left the new range-only slot unchanged: the slot is free again.
  void dropRangeOnly(int slot);
  // The editor saved it: its row is ticked "only"; the pseudo range keeps
  // its caption and the sort number 9 that marks it.
  void finishRangeOnly(int slot, bool respAtty);

 private:
  std::optional<RangeCell> check(int row);
  void applyRow(int row);
  void moveToRangeOnly(int row);
  void moveToReport(int row);
  int findNextFreeColumnSlot() const;
  void clearRemoved(int slot);
  Prompter& m_prompter;
};

}  // namespace vexo::designer
