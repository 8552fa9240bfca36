// Where the financial columns put their values.
#include "kestrun/families/column_values.h"

#include <algorithm>
#include <stdexcept>

#include "common/delphi_format.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::families {

namespace {

// at() throws std::out_of_range for an index outside RunFields, so every helper below fails on a
// bad index instead of reading past the table.
const setup::TVEXODat& fieldAt(const setup::RunState& state, int index) {
  return state.Setup.RunFields.at(static_cast<std::size_t>(index));
}

void toCell(setup::RunState& state, const setup::TVEXODat& field, const std::string& text) {
  if (field.PrintColumn < 1 || !state.Sources.WriteRowCell) return;
  state.Sources.WriteRowCell(field.PrintColumn, std::max(field.PrintLine, 1), text);
}

}  // namespace

// Print columns are numbered from 1 while ColumnWidths is 0-based, hence column - 1. A column
// outside 1..kColumnCount, such as a range-only field's, gives width 0.
int PrintWidth(const setup::RunState& state, int index) {
  const setup::TVEXODat& field = fieldAt(state, index);
  if (field.PrintColumn < 1 || field.PrintColumn > setup::kColumnCount) return 0;
  return state.Setup.ColumnWidths.at(static_cast<std::size_t>(field.PrintColumn - 1));
}

// In sort mode the text is padded on the left to the work field's size, so "1234" in an 8-wide
// column is stored as four blanks then 1234. A field without a work column stores nothing, and a
// text too wide throws rather than being cut.
void StoreAmountText(setup::RunState& state, int index, const std::string& text, int width) {
  const setup::TVEXODat& field = fieldAt(state, index);
  if (state.Work.SortToWorkFile) {
    if (!field.WorkField) return;
    const int size = std::max(field.WorkField->GetSize(), 0);
    if (static_cast<int>(text.size()) > size) {
      throw std::runtime_error("The amount " + setup::Trimmed(text) + " of field " + field.Code + " is wider than its " +
                               std::to_string(size) + " characters.");
    }
    field.WorkField->SetAsString(vexo::common::padLeft(text, static_cast<std::size_t>(size)));
    return;
  }
  // A width of 0 or less falls back to the column's print width; a negative result is clamped to 0
  // before padding.
  const int cell = width > 0 ? width : PrintWidth(state, index);
  toCell(state, field, vexo::common::padLeft(text, static_cast<std::size_t>(std::max(cell, 0))));
}

void StoreText(setup::RunState& state, int index, const std::string& text) {
  const setup::TVEXODat& field = fieldAt(state, index);
  if (state.Work.SortToWorkFile) {
    // Unlike StoreAmountText and StoreExactText, a text wider than the work column is cut to fit
    // here, not rejected.
    if (field.WorkField) field.WorkField->SetAsString(setup::FitLeft(text, std::max(field.WorkField->GetSize(), 0)));
    return;
  }
  toCell(state, field, text);
}

// Same size check as StoreAmountText, but the text is fitted on the left, so its own leading and
// trailing characters stay where they are.
void StoreExactText(setup::RunState& state, int index, const std::string& text) {
  const setup::TVEXODat& field = fieldAt(state, index);
  if (state.Work.SortToWorkFile) {
    if (!field.WorkField) return;
    const int size = std::max(field.WorkField->GetSize(), 0);
    if (static_cast<int>(text.size()) > size) {
      throw std::runtime_error("The value \"" + text + "\" of field " + field.Code + " is wider than its " +
                               std::to_string(size) + " characters.");
    }
    field.WorkField->SetAsString(setup::FitLeft(text, size));
    return;
  }
  toCell(state, field, text);
}

// False when there are no sort fields, when the first slot's caption is "z", or when its field
// index lies outside the run fields; otherwise only the first character of the field's code is
// compared.
bool FirstSortFieldIs(const setup::RunState& state, char letter) {
  if (state.Setup.SortFieldCount < 1) return false;
  const setup::SortSlot& first = state.Setup.SortSlots.at(0);
  if (first.Caption == "z" || first.FieldIndex < 0 || first.FieldIndex >= setup::kRunFieldCount) return false;
  const std::string& code = fieldAt(state, first.FieldIndex).Code;
  return !code.empty() && code[0] == letter;
}

// A column outside 1..kColumnCount is never hidden; the flag table is 0-based like ColumnWidths.
bool HiddenOperand(const setup::RunState& state, int index) {
  const int column = fieldAt(state, index).PrintColumn;
  if (column < 1 || column > setup::kColumnCount) return false;
  return state.Calc.HiddenOperand.at(static_cast<std::size_t>(column - 1));
}

}  // namespace kestrun::families
