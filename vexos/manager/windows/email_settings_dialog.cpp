/*
 * Builds the email setup dialog over an EmailSettings model that the caller has loaded. Five
 * section builders create the widgets from the model's current values, and showMethods,
 * showSenderState and showMemoStates then bring the enabled and checked states in line with it.
 * Method toggles, row moves and radio choices write to the model as they happen. The texts, port
 * and log limit are copied only in saveClicked, after the port passes checkPort. EmailSetup loads
 * a fresh model, shows the dialog modally and reports whether Save closed it.
 */
#include "vexos/manager/windows/email_settings_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/text/cp1252.h"
#include "platform/ui/qt_ui.h"
#include "platform/ui/ui.h"

namespace vexo::manager::windows {

namespace {

// Shown in each memo while it is empty.
const char kMemoPlaceholder[] = "<Enter email text here>";

// shown and stored convert between the model's Windows-1252 strings and Qt's QString, stored
// passing through UTF-8 on the way back.
QString shown(const std::string& text) { return platform::ui::fromWindows1252(text); }
std::string stored(const QString& text) { return platform::text::utf8ToCp1252(text.toStdString()); }

// Memo texts keep the product's CR LF line breaks.
QString memoText(const std::string& text) {
  QString out = shown(text);
  // For example, a stored "a\r\nb" shows as two lines, and storedMemo turns the edit's "a\nb" back
  // into "a\r\nb".
  out.replace("\r\n", "\n");
  return out;
}
std::string storedMemo(const QString& text) {
  QString out = text;
  out.replace("\n", "\r\n");
  return stored(out);
}

QPlainTextEdit* memo(QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setPlaceholderText(kMemoPlaceholder);
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Text, QColor(0, 0, 128));  // navy
  edit->setPalette(palette);
  return edit;
}

}  // namespace

// Row 0 holds the method grid across both columns, rows 1 and 2 hold server and sender on the left
// with the body spanning both on the right, row 3 holds the statement box and row 4 the buttons.
EmailSettingsDialog::EmailSettingsDialog(EmailSettings& settings, store::WorkstationConfig& config, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_config(config) {
  setWindowTitle("Quillcastor Email Setup");
  auto* grid = new QGridLayout(this);
  grid->addWidget(buildMethods(), 0, 0, 1, 2);
  grid->addWidget(buildServer(), 1, 0);
  grid->addWidget(buildSender(), 2, 0);
  grid->addWidget(buildBody(), 1, 1, 2, 1);
  grid->addWidget(buildStatement(), 3, 0, 1, 2);
  m_save = new QPushButton("&Save", this);
  m_exit = new QPushButton("E&xit", this);
  connect(m_save, &QPushButton::clicked, this, &EmailSettingsDialog::saveClicked);
  connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_save);
  buttons->addWidget(m_exit);
  grid->addLayout(buttons, 4, 0, 1, 2);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  resize(752, 568);

  // The show functions dereference the widgets, so they may only run after every builder above has
  // created its controls.
  showMethods(0);
  showSenderState();
  showMemoStates();
}

QWidget* EmailSettingsDialog::buildMethods() {
  auto* box = new QWidget(this);
  // One row for each method; showMethods reads methods.at(0) to at(2), so the model must hold at
  // least three.
  m_grid = new QTableWidget(3, 1, box);
  m_grid->setHorizontalHeaderLabels({"Email VEXO Reports using:"});
  m_grid->horizontalHeader()->setStretchLastSection(true);
  m_grid->horizontalHeader()->setStyleSheet("QHeaderView::section { background: lime; color: black; font-weight: bold; }");
  m_grid->verticalHeader()->hide();
  m_grid->setWordWrap(false);
  m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->setStyleSheet("QTableWidget::item:selected { background: yellow; color: black; }");
  // Sized to the header plus three default-height rows, so all methods show without scrolling.
  m_grid->setFixedHeight(m_grid->horizontalHeader()->sizeHint().height() + 3 * m_grid->verticalHeader()->defaultSectionSize() + 4);
  connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (m_showing) return;
    const int row = item->row();
    const bool checked = item->checkState() == Qt::Checked;
    // The model is toggled only when the check differs from its state, so a signal with an
    // unchanged state does nothing. Rows and sender controls are then redrawn from the model
    // rather than left as the item shows them.
    if (checked != m_settings.methods.at(static_cast<std::size_t>(row)).enabled) m_settings.toggle(row);
    showMethods(m_grid->currentRow());
    showSenderState();
  });
  m_up = new QToolButton(box);
  m_up->setArrowType(Qt::UpArrow);
  m_down = new QToolButton(box);
  m_down->setArrowType(Qt::DownArrow);
  // The value returned by moveUp and moveDown becomes the selected row in showMethods; a negative
  // value falls back to row 0.
  connect(m_up, &QToolButton::clicked, this, [this] { showMethods(m_settings.moveUp(m_grid->currentRow())); });
  connect(m_down, &QToolButton::clicked, this, [this] { showMethods(m_settings.moveDown(m_grid->currentRow())); });
  auto* help = new QToolButton(box);
  help->setText("?");
  help->setToolTip("Help");
  connect(help, &QToolButton::clicked, this, [] { platform::ui::showInformation(EmailSetupHelpText()); });
  auto* arrows = new QVBoxLayout;
  arrows->addWidget(m_up);
  arrows->addWidget(m_down);
  arrows->addStretch();
  arrows->addWidget(help);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_grid, 1);
  layout->addLayout(arrows);
  return box;
}

QWidget* EmailSettingsDialog::buildServer() {
  auto* box = new QWidget(this);
  m_host = new QLineEdit(shown(m_settings.host), box);
  m_port = new QLineEdit(shown(m_settings.port), box);
  m_port->setMaxLength(5);
  m_port->setMaximumWidth(80);
  // The filter lets a focus-out from the port run checkPort.
  m_port->installEventFilter(this);
  auto* form = new QFormLayout(box);
  form->setContentsMargins(0, 0, 0, 0);
  form->addRow("Host ISP name", m_host);
  form->addRow("Port", m_port);
  return box;
}

QWidget* EmailSettingsDialog::buildSender() {
  auto* box = new QGroupBox("  Quillcastor Emailer sender address  ", this);
  m_senderFrom = new QRadioButton("From:", box);
  m_senderPrompt = new QRadioButton("Prompt me when needed", box);
  m_sender = new QLineEdit(shown(m_settings.senderAddress), box);
  (m_settings.senderFrom ? m_senderFrom : m_senderPrompt)->setChecked(true);
  connect(m_senderFrom, &QRadioButton::toggled, this, [this](bool on) {
    // Choosing Prompt unchecks From, which emits toggled(false), so senderFrom follows whichever
    // radio is chosen.
    m_settings.senderFrom = on;
    showSenderState();
  });
  auto* from = new QHBoxLayout;
  from->addWidget(m_senderFrom);
  from->addWidget(m_sender, 1);
  auto* layout = new QVBoxLayout(box);
  layout->addLayout(from);
  layout->addWidget(m_senderPrompt);
  return box;
}

QWidget* EmailSettingsDialog::buildBody() {
  auto* box = new QGroupBox("           Text portion of VEXO email       ", this);
  m_bodyModes = new QButtonGroup(box);
  auto* layout = new QVBoxLayout(box);
  const char* choices[] = {"Use the report header comment", "Prompt me for each report",
                           "Insert custom text as indicated below"};
  // Button ids 0 to 2 are the bodyMode values, and showMemoStates enables the memo only for id 2.
  for (int mode = 0; mode < 3; ++mode) {
    auto* button = new QRadioButton(choices[mode], box);
    m_bodyModes->addButton(button, mode);
    layout->addWidget(button);
  }
  m_bodyModes->button(m_settings.bodyMode)->setChecked(true);
  m_body = memo(box);
  m_body->setPlainText(memoText(m_settings.bodyText));
  layout->addWidget(m_body, 1);
  connect(m_bodyModes, &QButtonGroup::idClicked, this, [this](int mode) {
    m_settings.bodyMode = mode;
    showMemoStates();
  });
  return box;
}

QWidget* EmailSettingsDialog::buildStatement() {
  auto* box = new QGroupBox("Statement email", this);
  m_subject = new QLineEdit(shown(m_settings.statementSubject), box);
  m_statementModes = new QButtonGroup(box);
  auto* prompt = new QRadioButton("Prompt me for each statement", box);
  auto* custom = new QRadioButton("Insert custom text as indicated below", box);
  // Ids 0 and 1 are the statementMode values; the statement memo is editable only for 1.
  m_statementModes->addButton(prompt, 0);
  m_statementModes->addButton(custom, 1);
  m_statementModes->button(m_settings.statementMode)->setChecked(true);
  m_statementBody = memo(box);
  m_statementBody->setPlainText(memoText(m_settings.statementText));
  m_statementBody->setMaximumHeight(70);
  m_logLimit = new QSpinBox(box);
  // QSpinBox clamps the stored limit into 1 to 9999, so a loaded 0 shows as 1, and Save writes it
  // back that way.
  m_logLimit->setRange(1, 9999);
  m_logLimit->setValue(m_settings.logLimit);
  m_logLimit->setMaximumWidth(90);
  connect(m_statementModes, &QButtonGroup::idClicked, this, [this](int mode) {
    m_settings.statementMode = mode;
    showMemoStates();
  });
  auto* form = new QFormLayout;
  form->addRow("Subject line:", m_subject);
  form->addRow("Number of entries to save:", m_logLimit);
  auto* modes = new QHBoxLayout;
  modes->addWidget(prompt);
  modes->addWidget(custom);
  modes->addStretch();
  auto* layout = new QVBoxLayout(box);
  layout->addLayout(form);
  layout->addLayout(modes);
  layout->addWidget(m_statementBody);
  return box;
}

void EmailSettingsDialog::showMethods(int selectedRow) {
  // Every call replaces all three items, and setItem and setCheckState emit itemChanged; m_showing
  // makes the handler ignore those emissions.
  m_showing = true;
  for (int row = 0; row < 3; ++row) {
    const EmailMethodRow& method = m_settings.methods.at(static_cast<std::size_t>(row));
    auto* item = new QTableWidgetItem(shown(EmailMethodCaption(method.letter)));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(method.enabled ? Qt::Checked : Qt::Unchecked);
    m_grid->setItem(row, 0, item);
  }
  // A negative row, such as currentRow's -1 when nothing is current, selects row 0.
  m_grid->setCurrentCell(selectedRow < 0 ? 0 : selectedRow, 0);
  m_showing = false;
}

void EmailSettingsDialog::showSenderState() {
  const bool enabled = m_settings.senderChoiceEnabled();
  m_senderFrom->setEnabled(enabled);
  m_senderPrompt->setEnabled(enabled);
  if (!m_settings.senderFrom && m_senderFrom->isChecked()) {
    // The model cleared the choice (the emailer was unchecked).
    m_senderPrompt->setChecked(true);
    m_sender->clear();
  }
  // The address edit follows its own model rule, separate from whether the radios are enabled.
  m_sender->setEnabled(m_settings.senderAddressEnabled());
}

void EmailSettingsDialog::showMemoStates() {
  m_body->setEnabled(m_settings.bodyMode == 2);
  m_statementBody->setEnabled(m_settings.statementMode == 1);
}

bool EmailSettingsDialog::checkPort() {
  if (IsValidEmailPort(stored(m_port->text()))) return true;
  platform::ui::showError(kEmailPortRefused);
  // The focus is put back from a zero-delay timer so that it runs after the focus change which
  // triggered this check has finished.
  QTimer::singleShot(0, m_port, [port = m_port] { port->setFocus(); });
  return false;
}

bool EmailSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the port edit is checked, except for the Exit button.
  if (watched == m_port && event->type() == QEvent::FocusOut && QApplication::focusWidget() != m_exit) checkPort();
  // The event is always passed on, so the focus does leave; the posted setFocus then brings it
  // back.
  return QDialog::eventFilter(watched, event);
}

void EmailSettingsDialog::saveClicked() {
  // Nothing is copied or written unless the port passes. The port is stored trimmed and the other
  // texts as typed.
  if (!checkPort()) return;
  m_settings.host = stored(m_host->text());
  m_settings.port = stored(m_port->text().trimmed());
  m_settings.senderAddress = stored(m_sender->text());
  m_settings.bodyText = storedMemo(m_body->toPlainText());
  m_settings.statementSubject = stored(m_subject->text());
  m_settings.statementText = storedMemo(m_statementBody->toPlainText());
  m_settings.logLimit = m_logLimit->value();
  // Writing through the config happens before accept, so EmailSetup returns true only after the
  // save has been issued.
  m_settings.save(m_config);
  accept();
}

bool EmailSettingsDialog::EmailSetup(store::WorkstationConfig& config, QWidget* parent) {
  // Each call starts from a freshly loaded model, so after Exit nothing changed in the dialog
  // remains.
  EmailSettings settings;
  settings.load(config);
  EmailSettingsDialog dialog(settings, config, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vexo::manager::windows
