// The e-mail settings window ("Quillcastor Email Setup"): a thin view of
// EmailSettings. Toggles and moves of the method rows go to the model at
// once; the texts are taken when Save is pressed, which writes the settings
// and closes the window. Exit closes it without writing.
#pragma once

#include <QDialog>

#include "vexos/manager/email_settings.h"

class QButtonGroup;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QToolButton;

namespace vexo::manager::windows {

class EmailSettingsDialog : public QDialog {
 public:
  // Shows `settings` (loaded by the caller); Save writes them through `config`.
  EmailSettingsDialog(EmailSettings& settings, store::WorkstationConfig& config, QWidget* parent = nullptr);

  // `TPrntDefF.EmailSetup`: loads the settings, shows the window modally;
  // true when Save was pressed.
  static bool EmailSetup(store::WorkstationConfig& config, QWidget* parent = nullptr);

  // For tests and the keyboard: the controls.
  QTableWidget* methodGrid() const { return m_grid; }
  QToolButton* upButton() const { return m_up; }
  QToolButton* downButton() const { return m_down; }
  QLineEdit* portEdit() const { return m_port; }
  QLineEdit* senderEdit() const { return m_sender; }
  QPlainTextEdit* bodyMemo() const { return m_body; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* exitButton() const { return m_exit; }
  QButtonGroup* bodyModes() const { return m_bodyModes; }
  QRadioButton* senderFromChoice() const { return m_senderFrom; }

  // Leaving the port edit with a port that is not a number: the message and
  // the focus back. False when refused.
  bool checkPort();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildMethods();
  QWidget* buildServer();
  QWidget* buildSender();
  QWidget* buildBody();
  QWidget* buildStatement();
  // Shows the model's rows, the sender choice and the memos' states.
  void showMethods(int selectedRow);
  void showSenderState();
  void showMemoStates();
  void saveClicked();

  EmailSettings& m_settings;
  store::WorkstationConfig& m_config;
  QTableWidget* m_grid = nullptr;
  QToolButton* m_up = nullptr;
  QToolButton* m_down = nullptr;
  QLineEdit* m_host = nullptr;
  QLineEdit* m_port = nullptr;
  QRadioButton* m_senderFrom = nullptr;
  QRadioButton* m_senderPrompt = nullptr;
  QLineEdit* m_sender = nullptr;
  QButtonGroup* m_bodyModes = nullptr;
  QPlainTextEdit* m_body = nullptr;
  QLineEdit* m_subject = nullptr;
  QButtonGroup* m_statementModes = nullptr;
  QPlainTextEdit* m_statementBody = nullptr;
  QSpinBox* m_logLimit = nullptr;
  QPushButton* m_save = nullptr;
  QPushButton* m_exit = nullptr;
  bool m_showing = false;  // rows are being filled: item changes are not the user's
};

}  // namespace vexo::manager::windows
