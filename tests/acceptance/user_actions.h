// What a user does with VEXOS's windows, as the acceptance tests do it under
// a real window system: answer the next modal dialog or message box by its
// buttons, type a report's name, and place catalogue fields in the designer
// with the mouse (press and hold, drop on a column) or the keyboard.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/qt_eventually.h"
#include "tests/vexos/manager/windows/window_test_support.h"
#include "vexos/designer/windows/column_box_view.h"
#include "vexos/designer/windows/designer_window.h"
#include "vexos/designer/windows/field_edit_window.h"
#include "vexos/manager/windows/report_dialogs.h"

namespace vexo::acceptance {

using manager::windows::testing::AnswerNextDialog;
using manager::windows::testing::SaveScreenshot;

// The text of a button as shown, without its accelerator mark.
inline QString ShownText(const QAbstractButton& button) {
  QString text = button.text();
  return text.remove('&');
}

// Clicks `button` in the next message box; `text` receives its text.
inline void AnswerNextMessage(const QString& button, std::string* text = nullptr) {
  AnswerNextDialog<QMessageBox>([button, text](QMessageBox& box) {
    if (text) *text = box.text().toStdString();
    for (QAbstractButton* candidate : box.buttons()) {
      if (ShownText(*candidate) != button) continue;
      candidate->click();
      return;
    }
    ADD_FAILURE() << "no button " << button.toStdString() << " in: " << box.text().toStdString();
    box.reject();
  });
}

// A message box that nothing in the test answers fails the test with its
// text and is closed, so the session goes on instead of waiting forever.
class UnexpectedMessages {
 public:
  UnexpectedMessages() {
    m_timer.setInterval(1000);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box && box == m_seen) {
        ADD_FAILURE() << "an unexpected message: " << box->text().toStdString();
        box->reject();
        box = nullptr;
      }
      m_seen = box;
    });
    m_timer.start();
  }

 private:
  QTimer m_timer;
  QMessageBox* m_seen = nullptr;
};

// Types `name` in the next report name dialog and saves it.
inline void TypeReportName(const QString& name, const std::string& shot) {
  AnswerNextDialog<manager::windows::ReportNameDialog>([name, shot](manager::windows::ReportNameDialog& dialog) {
    dialog.nameEdit()->setText(name);
    SaveScreenshot(dialog, shot);
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
      if (ShownText(*button) == "Save") button->click();
  });
}

// The catalogue entry of `code` ("cA01") in the designer's catalogue.
inline int CatalogueIndex(designer::windows::TEditVEXOF& window, const std::string& code) {
  const auto index = window.model().catalogue().find(code);
  EXPECT_TRUE(index.has_value()) << code;
  return index.value_or(0);
}

// Shows the catalogue page that holds `label`.
inline void ShowPageOf(designer::windows::TEditVEXOF& window, QWidget* label) {
  for (int i = 0; i < window.PageControl1->count(); ++i)
    if (window.PageControl1->widget(i)->isAncestorOf(label)) window.PageControl1->setCurrentIndex(i);
}

// Picks up the catalogue field `code` by holding the button on it and lets
// go over the box of `slot`.
inline void DragFieldToColumn(designer::windows::TEditVEXOF& window, const std::string& code, int slot) {
  auto* label = window.catalogueLabel(CatalogueIndex(window, code));
  ASSERT_NE(label, nullptr) << code;
  ShowPageOf(window, label);
  QTest::mousePress(label, Qt::LeftButton);
  ASSERT_EVENTUALLY_WITH_EVENTS(window.draggedEntry() == CatalogueIndex(window, code)) << code;
  auto* box = window.columnBox(slot);
  QTest::mouseMove(box, box->rect().center());
  QTest::mouseRelease(box, Qt::LeftButton, {}, box->rect().center());
}

// Runs `edit` on the next field property editor once the window system has
// made it the active window, with the focus in its first control, as a user
// finds it. It is the modal widget a moment earlier: a focus moved before
// then leaves no control, so a control's rules on leaving it would run on a
// loaded machine and not on an idle one.
inline void AnswerNextFieldEditor(std::function<void(designer::windows::TFieldEditF&)> edit) {
  AnswerNextDialog<designer::windows::TFieldEditF>([edit = std::move(edit)](designer::windows::TFieldEditF& editor) {
    if (!vexo::testsupport::EventuallyWithEvents([&editor] { return QApplication::activeWindow() == &editor; })) {
      ADD_FAILURE() << "the field property editor never became the active window";
      editor.reject();
      return;
    }
    edit(editor);
  });
}

// Selects the catalogue field `code` from the keyboard and presses Enter;
// `edit` answers the field property editor that opens.
inline void PlaceFieldByKeyboard(designer::windows::TEditVEXOF& window, const std::string& code,
                                 std::function<void(designer::windows::TFieldEditF&)> edit) {
  auto* label = window.catalogueLabel(CatalogueIndex(window, code));
  ASSERT_NE(label, nullptr) << code;
  ShowPageOf(window, label);
  window.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window, vexo::testsupport::kEventualLimitMs));
  label->setFocus();
  QApplication::processEvents();
  AnswerNextFieldEditor(std::move(edit));
  QTest::keyClick(label, Qt::Key_Return);
}

// Types `text` into a cell of the Ranges tab's grid.
inline void TypeInRangeCell(designer::windows::TEditVEXOF& window, int row, int column, const char* text) {
  window.StringGridROClick(row, column);
  ASSERT_TRUE(window.Edit1->isVisible());
  window.Edit1->selectAll();
  QTest::keyClicks(window.Edit1, text);
}

// Shows the designer's tab sheet `name`.
inline void ShowDesignerPage(designer::windows::TEditVEXOF& window, const QString& name) {
  for (int i = 0; i < window.PageControl1->count(); ++i)
    if (window.PageControl1->widget(i)->objectName() == name) window.PageControl1->setCurrentIndex(i);
}

}  // namespace vexo::acceptance
