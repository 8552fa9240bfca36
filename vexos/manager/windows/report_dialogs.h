// The small dialogs of the catalogue commands: the report name dialog
// ("enter report name"), the Add Report dialog with the transaction type, and
// the annotation memo. Each is shown modally and read afterwards.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <optional>
#include <string>
#include <vector>

#include "vexos/store/catalogue.h"
#include "vexos/store/report_family.h"

namespace vexo::manager::windows {

// `Tgetrptnamef`: "Enter New Report Name:" (at most 14 characters) and, when
// offered, "Copy Annotation". Save refuses a blank name.
class ReportNameDialog : public QDialog {
 public:
  ReportNameDialog(const QString& caption, bool offerCopyAnnotation, QWidget* parent = nullptr);
  QLineEdit* nameEdit() const { return m_name; }
  QCheckBox* copyAnnotationBox() const { return m_copyAnnotation; }
  // The answer after exec() returned Accepted.
  store::NameAnswer answer() const;

  // Shows the dialog; nothing for Cancel.
  static std::optional<store::NameAnswer> ask(QWidget* parent, const std::string& caption, bool offer);

 private:
  QLineEdit* m_name;
  QCheckBox* m_copyAnnotation;
};

// `Taddrptf`: "Add Report" with the name and, for transactions and revenue
// allocation, "Select Transaction Type".
class AddReportDialog : public QDialog {
 public:
  AddReportDialog(store::ReportFamily family, QWidget* parent = nullptr);
  QLineEdit* nameEdit() const { return m_name; }
  // The type buttons in their order on the window, with their type digits.
  const std::vector<std::pair<QRadioButton*, int>>& typeButtons() const { return m_types; }
  store::NewReportAnswer answer() const;

  static std::optional<store::NewReportAnswer> ask(QWidget* parent, store::ReportFamily family);

 private:
  QLineEdit* m_name;
  std::vector<std::pair<QRadioButton*, int>> m_types;
};

// `TAnnoF`: the report's full description. It stays open while its text
// is saved (the buttons waiting, "Saving the annotation ..." shown), so a
// text that could not be saved is offered again where it was typed; its
// owner closes it once the annotation is done with.
class AnnotationDialog : public QDialog {
 public:
  explicit AnnotationDialog(QWidget* parent = nullptr);
  QPlainTextEdit* memo() const { return m_memo; }
  QLabel* savingNote() const { return m_saving; }

  // Shows the dialog (modal) with `caption` and `text` (Windows-1252, line
  // breaks CR LF) and waits for the person: the typed text for OK (CR LF
  // line breaks, as the product's memos store them), nothing for Cancel. A
  // text the dialog shows already stays as it is, cursor and all. After OK
  // the dialog waits as the save runs.
  std::optional<std::string> edit(const std::string& caption, const std::string& text);

  // OK, Cancel, Escape and the close box end the wait for the person; the
  // dialog never closes itself (while the text is saved none of them does
  // anything).
  void done(int result) override;

 private:
  QPlainTextEdit* m_memo;
  QLabel* m_saving;
  QWidget* m_buttons;
  QEventLoop* m_answer = nullptr;  // the wait for the person, while it runs
};

// Keeps a report name edit to 14 characters and says so on the note label it
// returns (hidden while there is nothing to say) as soon as a key or a paste
// would go beyond; the caller places the label beside the edit.
QLabel* LimitReportNameEdit(QLineEdit* edit, QWidget* parent);

// Windows-1252 texts of the core and Unicode texts of the window.
QString toWindowText(const std::string& text);
std::string fromWindowText(const QString& text);

}  // namespace vexo::manager::windows
