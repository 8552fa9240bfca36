// Editing a report field, the designer's side: what it hands the field
// property editor, and how it applies the editor's outcome to the slot, the
// column boxes, the Ranges grid, the sort places and the field's per-cent
// column. Both work on the document copy the editor was given, so the
// window commits the whole edit at once or drops it.
#pragma once

#include "vexos/designer/column_layout.h"
#include "vexos/designer/design_document.h"
#include "vexos/designer/field_edit_form.h"
#include "vexos/designer/prompter.h"

namespace vexo::designer {

// The editor's inputs for slot `number`: the record, the and/or choice of
// its search terms, the full sort table, the invoice status of a new cases
// amount, range-only rules of G01 and billing X02, the coordinating
// attorneys box of A12 and A23.
FieldEditInput PrepareFieldEdit(DesignDocument& document, const DesignContext& context, int number,
                                bool newFieldEdit);

enum class FieldEditResult {
  Unchanged,      // the editor reported no change: nothing to apply
  Applied,        // the copy holds the whole edit
  NoPerCentRoom,  // applied, but the per-cent column found no free column
  Failed,         // a message was shown; drop the copy
};

class FieldEditApplier : public DocumentView {
 public:
  FieldEditApplier(DesignDocument& document, const DesignContext& context, Prompter& prompter)
      : DocumentView(document, context), m_prompter(prompter) {}

  // Applies the outcome of `form` (closed) to slot `number`.
  FieldEditResult apply(int number, const FieldEditForm& form);

  // "Use for all ... date ranges": the edited record's range copied to every
  // field that has such a range.
  void applyTransactionDatesToAll(const store::TFld& edited);
  void applyBillingDatesToAll(const store::TFld& edited);
  void applyWorkDatesToAll(const store::TFld& edited);

 private:
  void applyDatesToAll(const store::TFld& edited, store::DateValue store::TFld::*from,
                       store::DateValue store::TFld::*to, std::size_t row);
  FieldEditResult applyRangeOnly(int number, const FieldEditForm& form);
  FieldEditResult applyPrinted(int number, const FieldEditForm& form);
  FieldEditResult removePerCentColumn(int number);
  void showDateRows(int number, const store::TFld& edited, const FieldEditForm& form);
  void showRanges(int number, store::TFld& edited, const FieldEditForm& form);
  void updateRangeRow(int number, const store::TFld& edited);
  void linkPerCentColumns(int number, const FieldEditForm& form);
  enum class PerCentAdd { Added, NoRoom, Failed };
  PerCentAdd addPerCentColumn(int number, const FieldEditForm& form);
  std::string rangeRowCaption(const store::TFld& field) const;
  std::string dateRangeText(const store::TFld& field) const;
  void appendPerCentMark(int number, bool rowZeroAnyway);
  int rowOf(int number) const;
  ColumnLayout layout() { return ColumnLayout(m_doc, m_ctx, m_prompter); }

  Prompter& m_prompter;
};

}  // namespace vexo::designer
