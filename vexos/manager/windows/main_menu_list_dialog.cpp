/*
 * Dialog over a loaded MainMenuListEditor: each button calls one editor operation, then redraws
 * the list from the editor's Items and Selected. The user's selection changes go to the editor's
 * Select. m_showing keeps the list rebuild in showEntries from echoing back as selections. Save
 * and Cancel close the dialog only when the editor's Save or Cancel returns true.
 */
#include "vexos/manager/windows/main_menu_list_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/qt_ui.h"

namespace vexo::manager::windows {

MainMenuListDialog::MainMenuListDialog(store::MainMenuListEditor& editor, QWidget* parent)
    : QDialog(parent), m_editor(editor) {
  setObjectName("MMExecF");
  setWindowTitle("Reports Executable from the Main Menu");
  m_list = new QListWidget(this);
  m_list->setMinimumSize(380, 200);
  m_remove = new QPushButton("&Remove Item", this);
  m_up = new QPushButton("Move Item &Up", this);
  m_down = new QPushButton("Move Item &Down", this);
  m_save = new QPushButton("&Save", this);
  m_cancel = new QPushButton("&Cancel", this);
  m_save->setDefault(true);

  auto* side = new QVBoxLayout;
  for (QPushButton* button : {m_remove, m_up, m_down}) side->addWidget(button);
  side->addStretch(1);
  auto* body = new QHBoxLayout;
  body->addWidget(m_list, 1);
  body->addLayout(side);
  auto* foot = new QHBoxLayout;
  foot->addStretch(1);
  foot->addWidget(m_save);
  foot->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("The main menu can run these reports directly, in this order:", this));
  layout->addLayout(body);
  layout->addLayout(foot);

  // clear and setCurrentRow during showEntries emit currentRowChanged; the guard keeps those from
  // reaching the editor.
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
    if (m_showing) return;
    m_editor.Select(row);
    showButtons();
  });
  connect(m_remove, &QPushButton::clicked, this, [this] {
    m_editor.Remove();
    showEntries();
  });
  connect(m_up, &QPushButton::clicked, this, [this] {
    m_editor.MoveUp();
    showEntries();
  });
  connect(m_down, &QPushButton::clicked, this, [this] {
    m_editor.MoveDown();
    showEntries();
  });
  connect(m_save, &QPushButton::clicked, this, [this] {
    // If Save returns false the dialog stays open with the list unchanged.
    if (m_editor.Save()) accept();
  });
  connect(m_cancel, &QPushButton::clicked, this, &MainMenuListDialog::reject);
  showEntries();
}

void MainMenuListDialog::showEntries() {
  m_showing = true;
  m_list->clear();
  for (const std::string& item : m_editor.Items()) m_list->addItem(platform::ui::fromWindows1252(item));
  // A selection of -1 leaves no row current, and showButtons then disables all three side buttons.
  m_list->setCurrentRow(m_editor.Selected());
  showButtons();
  m_showing = false;
}

// Each button only where it can act on the selected entry.
void MainMenuListDialog::showButtons() {
  const int selected = m_editor.Selected();
  m_remove->setEnabled(selected >= 0);
  m_up->setEnabled(selected > 0);
  // With 3 entries and entry 2 selected, Up is enabled and Down is not, since 2 + 1 < 3 is false.
  m_down->setEnabled(selected >= 0 && selected + 1 < m_list->count());
}

void MainMenuListDialog::reject() {
  // The Cancel button, Escape and the close box all come here; when the editor's Cancel returns
  // false the dialog stays open.
  if (m_editor.Cancel()) QDialog::reject();
}

void MainMenuListDialog::Edit(store::MainMenuListEditor& editor, QWidget* parent) {
  MainMenuListDialog dialog(editor, parent);
  dialog.exec();
}

}  // namespace vexo::manager::windows
