// A design model made from a few field slots, for the tests of the editing
// operations: the slots are given, the model shown as the designer shows
// it, and the operations run on copies of its document as the window runs
// them, with scripted questions.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/vexos/designer/designer_test_support.h"
#include "vexos/designer/column_layout.h"
#include "vexos/designer/design_model.h"
#include "vexos/designer/field_edit_apply.h"
#include "vexos/designer/field_edit_form.h"
#include "vexos/designer/prompter.h"
#include "vexos/designer/sort_places.h"
#include "vexos/store/record_text.h"

namespace vexo::designer::testing {

// The editor's small dialogs, answered by the test.
class ScriptedDialogs : public FieldEditDialogs {
 public:
  std::function<void(MultipleRangeForm&)> onMultipleRanges = [](MultipleRangeForm&) {};
  std::function<void(DateOptionsForm&)> onDateOptions = [](DateOptionsForm&) {};
  int addressChoice = 0;
  int shown = 0;
  void multipleRanges(MultipleRangeForm& form) override {
    ++shown;
    onMultipleRanges(form);
  }
  void dateOptions(DateOptionsForm& form) override {
    ++shown;
    onDateOptions(form);
  }
  int addressSort() override {
    ++shown;
    return addressChoice;
  }
};

class DesignFixture : public ::testing::Test {
 protected:
  using F = store::ReportFamily;

  store::TFld& field(int slot, const std::string& code, int column, int line = 1, int width = 0) {
    store::TFld& f = m_definition.ReportFields[slot];
    f.Code = code;
    f.Column = column;
    f.Line = line;
    f.Width = width;
    return f;
  }

  // Fields of one line in columns 1..n (the codes in order).
  void columns(const std::vector<std::string>& codes) {
    int column = 0;
    for (const std::string& code : codes) {
      ++column;
      field(column, code, column);
    }
  }

  DesignModel& show(F family, int type = -1) {
    DesignRequest request;
    request.family = family;
    request.transactionType = type;
    if (family == F::CaseManager) request.caseManagerTemplateId = "001";
    m_model = std::make_unique<DesignModel>(request, DesignEnvironment::FromSession(DemoSession()), m_definition,
                                            m_measure);
    EXPECT_EQ(m_model->show(DemoCaseManagerFields(DemoCaseManagerFolder())), LoadResult::Shown) << m_ui.lastText();
    m_doc = m_model->document();
    m_context = m_model->context();
    return *m_model;
  }

  // The catalogue index of a code of the report's family (codes of the
  // client and case pages are "c" codes in every family).
  int entry(const std::string& code) const {
    const char letter = std::string("ABCDE").find(code[0]) != std::string::npos
                            ? 'c'
                            : store::FamilyLetter(m_model->family());
    const auto index = m_model->catalogue().find(std::string(1, letter) + code);
    EXPECT_TRUE(index.has_value()) << code;
    return index.value_or(-1);
  }

  ColumnLayout layout() { return ColumnLayout(m_doc, m_context, m_prompter); }
  SortPlaces sorts() { return SortPlaces(m_doc, m_context, m_prompter); }
  store::TFld& slot(int n) { return m_doc.definition.ReportFields[n]; }

  // The slot holding `code` in the working copy (0 when none).
  int slotOf(const std::string& code) const {
    for (int n = 1; n <= store::ReportDefinition::kSlots; ++n)
      if (m_doc.definition.ReportFields[n].Code == code) return n;
    return 0;
  }

  // The printed fields as "code@column.line", by column and line.
  std::string layoutText() const { return layoutText(m_doc.definition); }
  static std::string layoutText(const store::ReportDefinition& definition) {
    std::vector<std::tuple<int, int, std::string>> fields;
    for (int n = 1; n <= kColumnBoxes; ++n) {
      const store::TFld& f = definition.ReportFields[n];
      if (f.inUse()) fields.emplace_back(f.Column, f.Line, f.Code);
    }
    std::sort(fields.begin(), fields.end());
    std::string text;
    for (const auto& [column, line, code] : fields)
      text += (text.empty() ? "" : " ") + code + "@" + std::to_string(column) + "." + std::to_string(line);
    return text;
  }

  // Every box's Tag agrees with its slot's column and line.
  void expectTagsFollowSlots() const {
    for (int n = 1; n <= kColumnBoxes; ++n) {
      const store::TFld& f = m_doc.definition.ReportFields[n];
      if (!f.inUse()) continue;
      const int line = store::FamilyHasRowLayout(m_model->family()) ? f.Line : 1;
      EXPECT_EQ(m_doc.boxes[n].tag, line * 100 + f.Column) << f.Code;
      EXPECT_TRUE(m_doc.boxes[n].visible) << f.Code;
    }
  }

  void expectSortsHold() const { EXPECT_EQ(SortInvariantFault(m_doc), ""); }

  // The field property editor shown on slot `n` of the working copy.
  FieldEditForm& openEditor(int n, bool newField = false) {
    m_form = std::make_unique<FieldEditForm>(m_doc, m_context, PrepareFieldEdit(m_doc, m_context, n, newField),
                                             m_dialogs, m_prompter);
    m_form->show();
    return *m_form;
  }
  // Save pressed, then the outcome applied to the copy.
  FieldEditResult saveAndApply(int n) {
    EXPECT_TRUE(m_form->save()) << m_ui.lastText();
    return FieldEditApplier(m_doc, m_context, m_prompter).apply(n, *m_form);
  }

  store::ReportDefinition m_definition;
  std::unique_ptr<DesignModel> m_model;
  DesignDocument m_doc;
  DesignContext m_context;
  FixedWidthMeasure m_measure{6};
  ScriptedDialogs m_dialogs;
  std::unique_ptr<FieldEditForm> m_form;
  ScriptedPrompter m_prompter;
  platform::ui::ScriptedUi m_ui;
  platform::ui::ScopedUi m_scoped{m_ui};
};

}  // namespace vexo::designer::testing
