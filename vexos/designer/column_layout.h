// The column layout editor's model: placing a catalogue entry in a column
// box, the repositioning of every field when one moves, stacks or leaves
// (InsertFieldIntoColumn), removing a field, the column widths and the
// report width. It works on a document copy (design_document.h): an
// operation that is refused, declined or fails leaves the caller's copy to
// be dropped, so the model never holds a half-moved field.
#pragma once

#include <optional>
#include <string>

#include "vexos/designer/design_document.h"
#include "vexos/designer/prompter.h"

namespace vexo::designer {

// What De&lete Field came to.
enum class DeleteOutcome {
  NoField,     // the box shows no field: "Please highlight ..."
  Calculated,  // a calculated field: deleted on the Calculated Fields tab
  Referenced,  // a calculated field uses its column
  Declined,    // the user answered No
  Deleted,
};

class ColumnLayout : public DocumentView {
 public:
  ColumnLayout(DesignDocument& document, const DesignContext& context, Prompter& prompter)
      : DocumentView(document, context), m_prompter(prompter) {}

  // ---- Placing --------------------------------------------------------------------------------
  // IsDuplicateField: true (after its error message) when the report holds
  // the entry's code already and the family does not let it repeat.
  bool isDuplicateField(int index);
  // Get Field: the entry goes to the first visible empty box (slot order).
  // `entryInFront`: the entry is on the catalogue page in front. The slot
  // placed, or nothing after the refusal's message.
  std::optional<int> getField(int index, bool entryInFront);
  // A drop of catalogue entry `index` on box `number` (visible, empty):
  // the field placed with its caption. False when the duplicate rule refuses it.
  bool dropField(int number, int index);
  // PlaceCatalogueField and SetDefaultWidth: the box's slot from the entry.
  void placeCatalogueField(int number, int index);
  void setDefaultWidth(int index, int number);
  // Row 0 (and its caption) from the entry's label text.
  void captionFromCatalogue(int number, int index);

  // ---- Repositioning --------------------------------------------------------------------------
  // InsertFieldIntoColumn: every field renumbered into columns and lines,
  // `number` removed (`removing`) or placed at the column and line its
  // edited record asks for (may ask whether to open a new column). The
  // edited record takes the column and line it ends in. False after the
  // failure's message.
  bool insertFieldIntoColumn(int number, bool removing, store::TFld* edited = nullptr);
  // RemoveFieldFromColumn: the field and its per-cent column leave the layout.
  bool removeFieldFromColumn(int number);
  // De&lete Field on box `number` (questions through the prompter).
  DeleteOutcome deleteField(int number);
  // A range row of the Ranges tab leaves (the rows after it move up).
  void removeRangeRowOf(int number);

  // ---- Widths ---------------------------------------------------------------------------------
  // Restore defaults: each column as wide as its widest field, for every column.
  void restoreDefaultWidths();
  // FillComponentGrid: the component rows of the calculated-field tab.
  void fillComponentGrid();

 private:
  struct PerCentLink {
    int base;
    int perCent;
  };
  enum class Placement { NewColumn, Stack, Ask };
  Placement placementOf(const store::TFld& edited, int requestedColumn, int highest) const;
  void renumberCalculatedReferences(const int (&newColumn)[kColumnBoxes + 1]);
  Prompter& m_prompter;
};

}  // namespace vexo::designer
