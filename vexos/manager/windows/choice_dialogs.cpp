/*
 * The report manager's three small modal dialogs. Each holds its choice model by reference, shows
 * the model's Windows-1252 text through Qt, and on OK writes the user's entry back into the model
 * before closing. The recipient dialog calls the model's show() when built and accept() on OK. The
 * timed-run dialog sets the model's accepted flag on OK and clears it on rejection, and
 * TimedRunPrompter reads that flag after exec(). The duplicate-name dialog stays open for as long
 * as the model refuses the name.
 */
#include "vexos/manager/windows/choice_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/text/cp1252.h"
#include "platform/ui/qt_ui.h"
#include "vexos/manager/windows/report_dialogs.h"

namespace vexo::manager::windows {

namespace {

// Stored text is Windows-1252; shown() turns it into a QString, and stored() turns an edit's text
// back through UTF-8, so a name typed by the user returns in the stored coding.
QString shown(const std::string& text) { return platform::ui::fromWindows1252(text); }
std::string stored(const QString& text) { return platform::text::utf8ToCp1252(text.toStdString()); }

// OK (the default button) and Cancel at the foot of a dialog.
QDialogButtonBox* okCancel(QDialog* dialog, const QString& ok, const QString& cancel) {
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* okButton = buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  okButton->setDefault(true);
  // Only rejection is wired here; each dialog connects accepted itself, so the choice is written
  // before the dialog closes.
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// At least as wide as the window manager needs to show the whole title, as
// far as Qt can tell: the title bar's font is the desktop's, taken here as
// the dialog's own in bold.
void fitTitle(QDialog* dialog) {
  QFont bold = dialog->font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  // The height allowance is one and a half line heights in integer arithmetic: a line height of 15
  // gives 22.
  const int width = WindowWidthForTitle(metrics.horizontalAdvance(dialog->windowTitle()), metrics.height() * 3 / 2);
  // Raises the minimum width and never lowers it, so the 320 that TimedRunDialog sets before
  // calling this still holds.
  dialog->setMinimumWidth(std::max(dialog->minimumWidth(), width));
}

}  // namespace

EmailRecipientDialog::EmailRecipientDialog(EmailRecipientChoice& choice, QWidget* parent)
    : QDialog(parent), m_choice(choice), m_combo(new QComboBox(this)) {
  setWindowTitle("Please select an email recipient for this report");
  // show() runs before the combo is filled, so the list and the starting text are read as show()
  // left them.
  m_choice.show();
  m_combo->setEditable(true);
  for (const std::string& recipient : m_choice.recipients()) m_combo->addItem(shown(recipient));
  m_combo->setCurrentText(shown(m_choice.text));
  m_combo->setMinimumWidth(360);
  auto* buttons = okCancel(this, "&OK", "&Cancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &EmailRecipientDialog::okClicked);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_combo);
  layout->addWidget(buttons);
}

void EmailRecipientDialog::okClicked() {
  // The combo is editable, so this may be a recipient typed by the user rather than one of the
  // listed items.
  m_choice.text = stored(m_combo->currentText());
  m_choice.accept();
  accept();
}

TimedRunDialog::TimedRunDialog(TimedRunChoice& choice, QWidget* parent)
    : QDialog(parent), m_choice(choice), m_time(new QTimeEdit(this)) {
  setWindowTitle("Quillcastor Timed Stack Execution");
  setMinimumWidth(320);
  fitTitle(this);
  m_time->setDisplayFormat("h:mm:ss AP");
  m_time->setTime(QTime(choice.time.hour, choice.time.minute, choice.time.second));
  auto* form = new QFormLayout;
  form->addRow("Name of Report:", new QLabel(shown(choice.reportName), this));
  form->addRow("Run at:", m_time);
  auto* buttons = okCancel(this, "&OK", "&Cancel");
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    const QTime time = m_time->time();
    m_choice.time = {time.hour(), time.minute(), time.second()};
    m_choice.accepted = true;
    accept();
  });
  // Cancel, Escape and closing the window all emit rejected, so each leaves accepted false.
  connect(this, &QDialog::rejected, this, [this] { m_choice.accepted = false; });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

std::optional<TimeOfDay> TimedRunPrompter::askRunTime(const std::string& reportName, const TimeOfDay& initial) {
  TimedRunChoice choice{reportName, initial, false};
  TimedRunDialog dialog(choice, m_parent);
  // The return value of exec() is not used; the choice's accepted flag decides the result.
  dialog.exec();
  if (!choice.accepted) return std::nullopt;
  return choice.time;
}

DuplicateNameDialog::DuplicateNameDialog(DuplicateNameChoice& choice, QWidget* parent)
    : QDialog(parent), m_choice(choice), m_edit(new QLineEdit(this)) {
  setWindowTitle("VEXO Import & Export");
  auto* explanation = new QLabel(shown(choice.explanation()), this);
  explanation->setWordWrap(true);
  auto* separator = new QFrame(this);
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);
  auto* form = new QFormLayout;
  form->addRow(shown(choice.prompt()), m_edit);
  form->addRow(QString(), LimitReportNameEdit(m_edit, this));
  auto* buttons = okCancel(this, "&OK", "&Cancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &DuplicateNameDialog::okClicked);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(explanation);
  layout->addLayout(form);
  layout->addWidget(separator);
  layout->addWidget(buttons);
  setMinimumWidth(460);
}

void DuplicateNameDialog::okClicked() {
  // When the model refuses the name, the dialog stays open with the focus back in the edit, so the
  // user can type another name.
  if (!m_choice.accept(stored(m_edit->text()))) {
    m_edit->setFocus();
    return;
  }
  accept();
}

}  // namespace vexo::manager::windows
