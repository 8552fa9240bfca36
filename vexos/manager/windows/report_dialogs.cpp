/*
 * Builds the small modal dialogs of the report catalogue and converts text between the core's
 * Windows-1252 strings and Qt's Unicode strings. The name dialog and the Add Report dialog share a
 * label, a limited name edit with its note, and a Save/Cancel row whose Save handler accepts only
 * a name that is not blank and that store::ReportNameRefusal lets through. Each static ask() runs
 * exec() on a dialog on the stack and reads answer() only when it returns Accepted.
 * AnnotationDialog instead runs its own event loop inside edit() and overrides done(), so OK and
 * Cancel only end that loop. After OK the dialog stays on screen, read-only, while its owner
 * saves.
 */
#include "vexos/manager/windows/report_dialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/text/cp1252.h"
#include "platform/ui/ui.h"
#include "vexos/designer/windows/design_dialog_windows.h"
#include "vexos/manager/choice_dialogs.h"

namespace vexo::manager::windows {
namespace {

constexpr char kNameLengthMessage[] = "Report Name must be 1 to 14 characters in length.";

// A name made only of spaces or tabs counts as blank, because trimmed() leaves it empty.
bool blank(const QString& text) { return text.trimmed().isEmpty(); }

// The label, the name edit (at most 14 characters) and its note of a name dialog.
QLineEdit* addNameEdit(QDialog* dialog, QVBoxLayout* layout, const char* label, const char* objectName) {
  layout->addWidget(new QLabel(label, dialog));
  auto* edit = new QLineEdit(dialog);
  edit->setObjectName(objectName);
  layout->addWidget(edit);
  // The note label goes right under the edit; LimitReportNameEdit shows it and hides it as the
  // person types.
  layout->addWidget(LimitReportNameEdit(edit, dialog));
  return edit;
}

// "&Save" (default) and "&Cancel"; Save refuses a name that is blank and
// keeps the focus on it.
void addSaveAndCancel(QDialog* dialog, QVBoxLayout* layout, QLineEdit* name) {
  auto* buttons = new QDialogButtonBox(dialog);
  auto* save = buttons->addButton("&Save", QDialogButtonBox::AcceptRole);
  save->setDefault(true);
  buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  // Only a name that passes both checks reaches accept(); either refusal falls through to put the
  // focus back on the edit, so the dialog stays open for a correction.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, name] {
    if (blank(name->text())) {
      platform::ui::showInformation(kNameLengthMessage);
    } else if (const auto refusal = store::ReportNameRefusal(fromWindowText(name->text()))) {
      platform::ui::showError(*refusal);  // the name stays to be corrected
    } else {
      // Returning here skips setFocus on a dialog that is closing.
      dialog->accept();
      return;
    }
    name->setFocus();
  });
  layout->addWidget(buttons);
  dialog->setMinimumWidth(360);
}

}  // namespace

QString toWindowText(const std::string& text) {
  return QString::fromStdString(platform::text::cp1252ToUtf8(text));
}

std::string fromWindowText(const QString& text) { return platform::text::utf8ToCp1252(text.toStdString()); }

QLabel* LimitReportNameEdit(QLineEdit* edit, QWidget* parent) {
  auto* note = new QLabel(parent);
  note->setObjectName("nameNote");
  note->setWordWrap(true);
  note->setStyleSheet("color: #a00000");
  note->hide();
  QObject::connect(edit, &QLineEdit::textEdited, note, [edit, note](const QString& text) {
    // The cursor is turned into an offset in the converted text by converting only the part left
    // of it. For "abc|de" that gives 3, which LimitTypedReportName gets together with the whole
    // typed name.
    const std::string typed = fromWindowText(text);
    const std::size_t cursor = fromWindowText(text.left(edit->cursorPosition())).size();
    const TypedReportName limited = LimitTypedReportName(typed, cursor);
    // The text is rewritten only when limiting changed it: setText moves the cursor to the end, so
    // the limited cursor is mapped back afterwards. setText does not emit textEdited, so this
    // handler does not run again.
    if (limited.kept != typed) {
      edit->setText(toWindowText(limited.kept));
      edit->setCursorPosition(static_cast<int>(toWindowText(limited.kept.substr(0, limited.cursor)).size()));
    }
    note->setText(toWindowText(limited.note));
    const bool shown = !limited.note.empty();
    // True only when the note's state differs from the wanted one: hidden and shown wanted, or
    // visible and hidden wanted. The window is resized only on such a change, not on every key.
    if (note->isHidden() == shown) {
      note->setVisible(shown);
      note->window()->adjustSize();  // room for the note's lines, or none
    }
  });
  return note;
}

// ---- Report name ---------------------------------------------------------------------------

ReportNameDialog::ReportNameDialog(const QString& caption, bool offerCopyAnnotation, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(caption);
  setObjectName("getrptnamef");
  auto* layout = new QVBoxLayout(this);
  m_name = addNameEdit(this, layout, "Enter New Report Name:", "CopyEdit");
  m_copyAnnotation = new QCheckBox("Copy Annotation", this);
  m_copyAnnotation->setObjectName("CopyAnnotationCB");
  // When the copy box is not offered it stays hidden, and the layout closes up around it.
  m_copyAnnotation->setVisible(offerCopyAnnotation);
  layout->addWidget(m_copyAnnotation);
  addSaveAndCancel(this, layout, m_name);
}


store::NameAnswer ReportNameDialog::answer() const {
  return {fromWindowText(m_name->text()), m_copyAnnotation->isVisible() && m_copyAnnotation->isChecked()};
}

std::optional<store::NameAnswer> ReportNameDialog::ask(QWidget* parent, const std::string& caption, bool offer) {
  ReportNameDialog dialog(toWindowText(caption), offer, parent);
  // The dialog lives on the stack, so answer() is read before the dialog is destroyed.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.answer();
}

// ---- Add report ------------------------------------------------------------------------------

AddReportDialog::AddReportDialog(store::ReportFamily family, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Add Report");
  setObjectName("addrptf");
  auto* layout = new QVBoxLayout(this);
  m_name = addNameEdit(this, layout, "Enter new report name", "Edit1");

  // Each pair is a button's text and its type digit. The screen order is not the digit order:
  // "Fees and Costs" is third on screen but digit 0. Families other than these two get no group.
  std::vector<std::pair<const char*, int>> types;
  if (family == store::ReportFamily::Transactions)
    types = {{"Fees", 1},     {"Costs", 2},    {"Fees and Costs", 0}, {"Trust Activity", 3},
             {"Billings", 4}, {"Payments", 5}, {"Adjustments", 6},    {"Retainer Transfers", 7}};
  else if (family == store::ReportFamily::RevenueAllocation)
    types = {{"Fees", 1}, {"Costs", 2}};
  if (!types.empty()) {
    auto* group = new QGroupBox("Select Transaction Type", this);
    auto* grid = new QGridLayout(group);
    // The buttons fill two columns top to bottom, with rows = ceil(n/2). For 8 types rows is 4, so
    // "Payments" (i=5) lands at row 1, column 1. For 2 types rows is 1, so Fees and Costs sit side
    // by side.
    const int rows = static_cast<int>((types.size() + 1) / 2);
    for (std::size_t i = 0; i < types.size(); ++i) {
      auto* button = new QRadioButton(types[i].first, group);
      grid->addWidget(button, static_cast<int>(i) % rows, static_cast<int>(i) / rows);
      m_types.emplace_back(button, types[i].second);
    }
    // types is not empty here, so front() exists. Checking the first button means a type is always
    // chosen when the group is shown.
    m_types.front().first->setChecked(true);
    layout->addWidget(group);
  }
  addSaveAndCancel(this, layout, m_name);
}


store::NewReportAnswer AddReportDialog::answer() const {
  // -1 stays the type when no button exists (families without a group).
  store::NewReportAnswer result{fromWindowText(m_name->text()), -1};
  // The radio buttons share one parent group and are auto-exclusive, so at most one is checked.
  for (const auto& [button, digit] : m_types)
    if (button->isChecked()) result.type = digit;
  return result;
}

std::optional<store::NewReportAnswer> AddReportDialog::ask(QWidget* parent, store::ReportFamily family) {
  AddReportDialog dialog(family, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.answer();
}

// ---- Annotation ---------------------------------------------------------------------------------

AnnotationDialog::AnnotationDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("AnnoF");
  // The dialog is opened with show() and its own loop, not exec(), so the modality is set here.
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  m_memo = new QPlainTextEdit(this);
  m_memo->setObjectName("Memo1");
  layout->addWidget(m_memo);
  // Reached by keys: Tab or Ctrl+Tab from the text, or Alt and the letter.
  designer::windows::TabLeavesText(m_memo);
  m_saving = new QLabel("Saving the annotation ...", this);
  m_saving->setObjectName("savingNote");
  m_saving->hide();
  layout->addWidget(m_saving);
  auto* buttons = new QDialogButtonBox(this);
  m_buttons = buttons;
  auto* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  auto* cancel = buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  setTabOrder(m_memo, ok);
  setTabOrder(ok, cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(520, 260);
}

std::optional<std::string> AnnotationDialog::edit(const std::string& caption, const std::string& text) {
  setWindowTitle(toWindowText(caption));
  // The editor works with bare LF line breaks. CRs are dropped here, and the CR LF pairs are
  // restored when the typed text is returned.
  const QString shown = toWindowText(text).remove('\r');
  // Replacing equal text would reset the cursor and the undo history. A text offered again after a
  // failed save therefore keeps both.
  if (m_memo->toPlainText() != shown) m_memo->setPlainText(shown);
  // This undoes the waiting state left by the previous OK.
  m_saving->hide();
  m_buttons->setEnabled(true);
  m_memo->setReadOnly(false);
  if (!isVisible()) show();
  raise();
  activateWindow();
  m_memo->setFocus();
  // The wait runs in a local loop; m_answer lets done() end it with the result code.
  QEventLoop answer;
  m_answer = &answer;
  const int result = answer.exec(QEventLoop::DialogExec);
  // Cleared so that a done() outside a wait only records the result.
  m_answer = nullptr;
  if (result != QDialog::Accepted) return std::nullopt;
  // After OK the dialog stays shown, its buttons disabled and the memo read-only, until edit() is
  // called again or the owner destroys it.
  m_saving->show();
  m_buttons->setEnabled(false);
  m_memo->setReadOnly(true);
  QString typed = m_memo->toPlainText();
  typed.replace("\n", "\r\n");
  return fromWindowText(typed);
}

// Replaces QDialog::done, which would hide the dialog. setResult keeps result() right, and the
// loop exits only while edit() waits.
void AnnotationDialog::done(int result) {
  setResult(result);
  if (m_answer) m_answer->exit(result);
}

}  // namespace vexo::manager::windows
