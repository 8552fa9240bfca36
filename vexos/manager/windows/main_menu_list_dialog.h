// `TMMExecF` ("Reports Executable from the Main Menu"): the main-menu report
// list in its order, with Remove Item, Move Item Up, Move Item Down, Save and
// Cancel. A thin view of MainMenuListEditor: nothing reaches the file before
// Save, and Cancel after changes asks first.
#pragma once

#include <QDialog>

#include "vexos/store/main_menu_list.h"

class QListWidget;
class QPushButton;

namespace vexo::manager::windows {

class MainMenuListDialog : public QDialog {
 public:
  // `editor` has been loaded.
  explicit MainMenuListDialog(store::MainMenuListEditor& editor, QWidget* parent = nullptr);

  QListWidget* list() const { return m_list; }
  QPushButton* removeButton() const { return m_remove; }
  QPushButton* upButton() const { return m_up; }
  QPushButton* downButton() const { return m_down; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* cancelButton() const { return m_cancel; }

  // The editor shown modally until Save or Cancel closes it.
  static void Edit(store::MainMenuListEditor& editor, QWidget* parent);

 protected:
  // Escape and the close box count as Cancel.
  void reject() override;

 private:
  void showEntries();
  void showButtons();

  store::MainMenuListEditor& m_editor;
  QListWidget* m_list = nullptr;
  QPushButton* m_remove = nullptr;
  QPushButton* m_up = nullptr;
  QPushButton* m_down = nullptr;
  QPushButton* m_save = nullptr;
  QPushButton* m_cancel = nullptr;
  bool m_showing = false;
};

}  // namespace vexo::manager::windows
