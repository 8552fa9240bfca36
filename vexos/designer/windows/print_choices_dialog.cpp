/*
 * A Qt dialog over printing::PrintChoicesModel. GetPrinterInfo builds a model for one print, runs
 * the dialog modally (or hands it to a driver callback), then destroys the model; between prints
 * every handler returns early. Each control change calls one model method, after which sync()
 * rewrites every control from the model's view while m_syncing mutes the signals that rewriting
 * raises. The name and folder are checked on leaving, with m_checkingName keeping a check from
 * running inside another. OK checks the typed name once more, and the model's ok() decides whether
 * the dialog closes.
 */
#include "vexos/designer/windows/print_choices_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/text/cp1252.h"
#include "platform/ui/qt_ui.h"

namespace vexo::designer::windows {
namespace {

using printing::Destination;
using printing::ExistingFileAnswer;
using printing::FileFormat;

QString fromCore(const std::string& text) { return platform::ui::fromWindows1252(text); }
// QString gives UTF-8, which is then narrowed to the CP1252 bytes the model holds.
std::string toCore(const QString& text) { return platform::text::utf8ToCp1252(text.toStdString()); }
// Folders and paths are the file system's names, in its own encoding.
QString fromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string toPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Each button's id is the item's id, and buttons are placed row by row across `columns`. With 3
// columns, item n=4 goes to row 1, column 1. The group is created inside the box and returned
// through the reference.
QGroupBox* radioGroup(const QString& title, QButtonGroup*& group, const std::vector<std::pair<QString, int>>& items,
                      QWidget* parent, int columns = 1) {
  auto* box = new QGroupBox(title, parent);
  auto* grid = new QGridLayout(box);
  group = new QButtonGroup(box);
  int n = 0;
  for (const auto& [text, id] : items) {
    auto* radio = new QRadioButton(text, box);
    group->addButton(radio, id);
    grid->addWidget(radio, n / columns, n % columns);
    ++n;
  }
  return box;
}

// A push button that shows its keyboard focus by a frame inside its edge, in
// every style: the default OK button otherwise looks the same focused or not.
class FocusFramedButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  // The base button is painted first and the frame on top of it, in the highlight colour, only
  // while the button has focus.
  void paintEvent(QPaintEvent* event) override {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight), 2);
    painter.setPen(pen);
    painter.drawRect(rect().adjusted(4, 4, -5, -5));
  }
};

// The next enabled and shown button of `group` from `from` in its order
// (`step` +1 or -1, round the end), or nothing.
QAbstractButton* nextChoice(QButtonGroup* group, QAbstractButton* from, int step) {
  // Tries at most count-1 other buttons, never `from` itself, wrapping at both ends. The double
  // modulo keeps the index non-negative: at 0 with step -1 and count 4, ((0-1)%4+4)%4 = 3. Returns
  // nullptr when `from` is not in the group or no other button is enabled and visible.
  const QList<QAbstractButton*> buttons = group->buttons();
  const int count = static_cast<int>(buttons.size());
  const int at = static_cast<int>(buttons.indexOf(from));
  for (int i = 1; at >= 0 && i < count; ++i) {
    QAbstractButton* candidate = buttons.at(((at + step * i) % count + count) % count);
    if (candidate->isEnabled() && candidate->isVisibleTo(from->window())) return candidate;
  }
  return nullptr;
}

// Checks the button of `id` in `group`, or none.
void checkOnly(QButtonGroup* group, int id) {
  // An exclusive group will not uncheck its last checked button. Turning exclusivity off lets an
  // id that matches no button leave all of them unchecked.
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(group->id(button) == id);
  group->setExclusive(true);
}

}  // namespace

// The environment is moved in. Config, printers and clock are held by reference and must outlive
// the dialog. build() must come before connectHandlers(), which connects to the widgets it
// creates.
TPrntDefF::TPrntDefF(printing::PrintChoicesEnvironment environment, store::WorkstationConfig& config,
                     store::PrinterSource& printers, printing::NameClock& clock, QWidget* parent)
    : QDialog(parent), m_environment(std::move(environment)), m_config(config), m_printers(printers), m_clock(clock) {
  setWindowTitle("Printing Choices");
  setObjectName("PrntDefF");
  build();
  connectHandlers();
}

TPrntDefF::~TPrntDefF() = default;

void TPrntDefF::build() {
  auto* layout = new QGridLayout(this);
  // The ids are the printing enums cast to int, so idClicked and checkOnly map straight back to
  // model values.
  PrinterFileScreenRG = radioGroup(" Print report to ", destinations,
                                   {{"&Printer", int(Destination::Printer)},
                                    {"&File", int(Destination::File)},
                                    {"&Screen", int(Destination::Screen)},
                                    {"E&xit without printing", int(Destination::Exit)}},
                                   this);
  DelAppPrintFileExitRG = radioGroup(" Print file already exists - choose one: ", existsAnswers,
                                     {{"Delete the existing &file", int(ExistingFileAnswer::Delete)},
                                      {"Append to the existin&g file", int(ExistingFileAnswer::Append)},
                                      {"Change print file na&me", int(ExistingFileAnswer::ChangeName)},
                                      {"&Print report to a printer", int(ExistingFileAnswer::Printer)},
                                      {"Display report on &Screen", int(ExistingFileAnswer::Screen)},
                                      {"E&xit without printing report", int(ExistingFileAnswer::Exit)}},
                                     this);
  auto* choices = new QVBoxLayout;
  choices->addWidget(PrinterFileScreenRG);
  choices->addWidget(DelAppPrintFileExitRG);
  layout->addLayout(choices, 0, 0);

  // In a Qt title, "&&" shows a single ampersand rather than marking a shortcut.
  PrintFileGB = new QGroupBox(" Path && filename  for print file ", this);
  auto* file = new QGridLayout(PrintFileGB);
  PrintFileL = new QLabel(PrintFileGB);
  PrintFileL->setMinimumWidth(380);
  PrintFileL->setWordWrap(true);
  file->addWidget(PrintFileL, 0, 0, 1, 3);
  auto* folderLabel = new QLabel("Folde&r:", PrintFileGB);
  file->addWidget(folderLabel, 1, 0);
  PrintFilePathDLB = new QLineEdit(PrintFileGB);
  folderLabel->setBuddy(PrintFilePathDLB);
  PrintFilePathDLB->setToolTip("Double-click to choose a directory path");
  PrintFilePathDLB->setMinimumWidth(300);
  file->addWidget(PrintFilePathDLB, 1, 1);
  browseButton = new QPushButton("&Browse...", PrintFileGB);
  browseButton->setAutoDefault(false);
  file->addWidget(browseButton, 1, 2);
  auto* nameLabel = new QLabel("File &name:", PrintFileGB);
  file->addWidget(nameLabel, 2, 0);
  PrintFileNameEB = new QLineEdit(PrintFileGB);
  nameLabel->setBuddy(PrintFileNameEB);
  PrintFileNameEB->setMaxLength(13);
  PrintFileNameEB->setToolTip("Enter the print-to-file name ");
  file->addWidget(PrintFileNameEB, 2, 1, 1, 2);
  fileNoteLabel = new QLabel(PrintFileGB);
  fileNoteLabel->setObjectName("fileNote");
  fileNoteLabel->setWordWrap(true);
  fileNoteLabel->setStyleSheet("color: #a00000");
  file->addWidget(fileNoteLabel, 3, 0, 1, 3);
  file->setRowStretch(4, 1);
  layout->addWidget(PrintFileGB, 0, 1);

  PrinterGB = new QGroupBox(" A&vailable printers ", this);
  auto* printers = new QVBoxLayout(PrinterGB);
  AvailPrintersCB = new QComboBox(PrinterGB);
  AvailPrintersCB->setMinimumWidth(220);
  printers->addWidget(AvailPrintersCB);
  noPrinterLabel = new QLabel(PrinterGB);
  noPrinterLabel->setWordWrap(true);
  printers->addWidget(noPrinterLabel);
  printers->addStretch(1);
  layout->addWidget(PrinterGB, 1, 0);

  auto* right = new QVBoxLayout;
  // Orientation ids 0 and 1 go straight to chooseOrientation and are compared with the view's
  // orientation in sync.
  PrintOrientationRG = radioGroup(" Printer orientation ", orientations, {{"Portra&it", 0}, {"&Landscape", 1}}, this, 2);
  PrintOrientationRG->setToolTip("Orientation of printing on the page");
  right->addWidget(PrintOrientationRG);
  right->addSpacing(2);
  DataOrTextRG = radioGroup(" Print to file format ", formats,
                            {{"&Text", int(FileFormat::Text)}, {"D&ata", int(FileFormat::Data)}, {"P&DF", int(FileFormat::Pdf)}},
                            this, 3);
  right->addWidget(DataOrTextRG);
  auto* boxes = new QHBoxLayout;
  CBLabels = new QCheckBox("Col &headers", this);
  CBEmail = new QCheckBox("&Email", this);
  boxes->addWidget(CBLabels);
  boxes->addWidget(CBEmail);
  boxes->addStretch(1);
  right->addLayout(boxes);
  layout->addLayout(right, 1, 1);

  OKBB = new FocusFramedButton("&OK", this);
  OKBB->setDefault(true);
  OKBB->setToolTip("Print this report  - or - run this program");
  // Enter on the focused Cancel cancels: the focus it shows is what Enter does.
  CancelBB = new FocusFramedButton("&Cancel", this);
  CancelBB->setAutoDefault(true);
  CancelBB->setToolTip("Exit without printing");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBB);
  buttons->addWidget(CancelBB);
  buttons->addStretch(1);
  layout->addLayout(buttons, 2, 0, 1, 2);

  // The mouse wheel changes no choice.
  AvailPrintersCB->installEventFilter(this);
  // The name edit's filter also drops typed characters the model refuses as name characters.
  PrintFileNameEB->installEventFilter(this);
  // The arrow keys choose as they move among a group's choices.
  for (QButtonGroup* group : {destinations, existsAnswers, orientations, formats})
    for (QAbstractButton* button : group->buttons()) button->installEventFilter(this);
}

void TPrntDefF::connectHandlers() {
  // Wraps a handler so it does nothing while sync() writes the controls or while no model is open.
  // Otherwise the action runs and sync() redraws everything. Without the m_syncing check,
  // AvailPrintersCB->clear() in sync would emit currentIndexChanged(-1) and choose printer -1.
  auto handle = [this](auto&& action) {
    return [this, action](auto&&... args) {
      if (m_syncing || !m_model) return;
      action(args...);
      sync();
    };
  };
  connect(destinations, &QButtonGroup::idClicked, this,
          handle([this](int id) { m_model->chooseDestination(static_cast<Destination>(id)); }));
  connect(existsAnswers, &QButtonGroup::idClicked, this,
          handle([this](int id) { m_model->chooseExistingFileAnswer(static_cast<ExistingFileAnswer>(id)); }));
  connect(formats, &QButtonGroup::idClicked, this,
          handle([this](int id) { m_model->chooseFormat(static_cast<FileFormat>(id)); }));
  connect(orientations, &QButtonGroup::idClicked, this, handle([this](int id) { m_model->chooseOrientation(id); }));
  connect(AvailPrintersCB, &QComboBox::currentIndexChanged, this,
          handle([this](int index) { m_model->choosePrinter(index); }));
  connect(CBEmail, &QCheckBox::clicked, this, handle([this](bool checked) { m_model->setEmail(checked); }));
  connect(CBLabels, &QCheckBox::clicked, this, handle([this](bool checked) { m_model->setColumnHeaders(checked); }));
  // Not wrapped by handle: this handler must refuse some text and restore the cursor after sync().
  connect(PrintFileNameEB, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (m_syncing || !m_model) return;
    // A letter outside ASCII that came without a key press (pasted, or from
    // an input method) is refused as a typed one is; the edit keeps its name.
    for (const QChar c : text) {
      // Characters up to 0x7E are not checked here; typed ones were already filtered by
      // eventFilter. On a refusal, sync() writes the model's unchanged name back over the edited
      // text.
      if (c.unicode() > 0x7E && !m_model->typeNameChar(c.unicode())) {
        sync();
        return;
      }
    }
    // The edit takes its text in capitals.
    const int cursor = PrintFileNameEB->cursorPosition();
    m_model->setName(toCore(text.toUpper()));
    sync();
    PrintFileNameEB->setCursorPosition(cursor);
  });
  connect(PrintFileNameEB, &QLineEdit::editingFinished, this, [this] { leaveNameEdit(); });
  connect(PrintFilePathDLB, &QLineEdit::textEdited, this,
          handle([this](const QString& text) { m_model->setFolder(toPath(text)); }));
  connect(PrintFilePathDLB, &QLineEdit::editingFinished, this, [this] { leaveFolder(); });
  // An empty result means the chooser was cancelled, and the model is left as it was. A chosen
  // folder is then checked through leaveFolder, as if the user had left the folder edit.
  connect(browseButton, &QPushButton::clicked, this, [this] {
    if (!m_model) return;
    const QString folder = QFileDialog::getExistingDirectory(this, "Folder for the print file", PrintFilePathDLB->text());
    if (folder.isEmpty()) return;
    m_model->setFolder(toPath(folder));
    sync();
    leaveFolder();
  });
  connect(OKBB, &QPushButton::clicked, this, [this] { OKBBClick(); });
  connect(CancelBB, &QPushButton::clicked, this, [this] { CancelBBClick(); });
}

bool TPrntDefF::eventFilter(QObject* watched, QEvent* event) {
  // Wheel events on every watched control are swallowed: the printer list, the name edit and the
  // radio buttons.
  if (event->type() == QEvent::Wheel) return true;
  if (event->type() == QEvent::KeyPress && m_model) {
    auto* radio = qobject_cast<QRadioButton*>(watched);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Down and Right step forward, Up and Left step back. Any other key gives step 0 and passes
    // on.
    const int step = key == Qt::Key_Down || key == Qt::Key_Right ? 1 : key == Qt::Key_Up || key == Qt::Key_Left ? -1 : 0;
    if (radio && radio->group() && step != 0) {
      if (QAbstractButton* next = nextChoice(radio->group(), radio, step)) {
        next->setFocus(Qt::TabFocusReason);
        next->click();  // the group's handler, as a click on it
      }
      // The event is consumed even when no next choice exists, so Qt's own arrow navigation never
      // moves focus without choosing.
      return true;
    }
  }
  if (watched == PrintFileNameEB && event->type() == QEvent::KeyPress && m_model) {
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // A single printable character the model refuses is dropped. Keys with empty or non-printable
    // text, such as Backspace, still reach the edit.
    if (text.size() == 1 && text[0].isPrint() && !m_model->typeNameChar(text[0].unicode())) return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TPrntDefF::GetPrinterInfo(int mode, int reportClass, printing::PrintChoices& choices) {
  // A fresh model for each call, over the choices passed in. It is reset at the end, so signals
  // arriving between prints are ignored.
  m_model = std::make_unique<printing::PrintChoicesModel>(m_environment, m_config, m_printers, m_clock, choices);
  platform::ui::QtUi ui(this);
  // Messages during the dialog go through a QtUi over this dialog. With a driver set, the Ui
  // already current is kept instead.
  platform::ui::ScopedUi scoped(m_driver ? platform::ui::current() : static_cast<platform::ui::Ui&>(ui));
  if (m_model->open(mode, reportClass)) {
    sync();
    placeOverOwner();
    // If open() refuses, no window is shown. With a driver, the dialog is shown modeless and, if
    // the driver leaves it visible, closed through reject() so the model's closeOtherwise runs.
    if (m_driver) {
      show();
      m_driver(*this);
      if (isVisible()) reject();
    } else {
      exec();
    }
  }
  m_model.reset();
}

void TPrntDefF::placeOverOwner() {
  // The form's own size, or what the fullest content has needed: it never
  // shrinks again, so the window opens alike each time.
  m_size = m_size.expandedTo(QSize(666, 415)).expandedTo(minimumSizeHint());
  resize(m_size);
  // The dialog lives as long as the program, owned by the family menu; it
  // opens over the window the print came from.
  platform::ui::CentreWhenShown(*this, platform::ui::WorkingWindow(this, parentWidget()));
}

void TPrntDefF::sync() {
  if (!m_model) return;
  m_syncing = true;
  const printing::PrintChoicesView& v = m_model->view();
  PrinterFileScreenRG->setVisible(v.destinationShown);
  checkOnly(destinations, int(v.destination));
  destinations->button(int(Destination::Printer))->setEnabled(v.printerDestinationEnabled);
  destinations->button(int(Destination::Screen))->setEnabled(v.screenDestinationEnabled);
  DelAppPrintFileExitRG->setVisible(v.existsQuestionShown);
  checkOnly(existsAnswers, int(v.existsAnswer));

  PrinterGB->setEnabled(v.printerGroupEnabled);
  // The printer list is rebuilt on every sync. The signals from clear() and addItem() fall inside
  // m_syncing and are ignored.
  AvailPrintersCB->clear();
  for (const std::string& name : v.printers) AvailPrintersCB->addItem(fromCore(name));
  AvailPrintersCB->setCurrentIndex(v.selectedPrinter);
  AvailPrintersCB->setEnabled(v.printerListEnabled);
  noPrinterLabel->setText(fromCore(v.noPrinterNote));
  noPrinterLabel->setVisible(!v.noPrinterNote.empty());

  checkOnly(orientations, v.orientation);
  PrintOrientationRG->setEnabled(v.orientationEnabled);
  DataOrTextRG->setVisible(v.formatShown);
  DataOrTextRG->setEnabled(v.formatEnabled);
  checkOnly(formats, int(v.format));
  formats->button(int(FileFormat::Pdf))->setEnabled(v.pdfChoiceEnabled);
  CBLabels->setChecked(v.columnHeadersChecked);
  CBLabels->setEnabled(v.columnHeadersEnabled);
  CBEmail->setChecked(v.emailChecked);
  CBEmail->setEnabled(v.emailEnabled);

  PrintFileL->setText(fromPath(v.pathLabel));
  // Texts are written only when they differ. While the user types, textEdited leads to sync with
  // equal text, so the cursor is not moved.
  if (PrintFilePathDLB->text() != fromPath(v.folder)) PrintFilePathDLB->setText(fromPath(v.folder));
  PrintFilePathDLB->setEnabled(v.folderEnabled);
  browseButton->setEnabled(v.folderEnabled);
  if (PrintFileNameEB->text() != fromCore(v.name)) PrintFileNameEB->setText(fromCore(v.name));
  PrintFileNameEB->setEnabled(v.nameEnabled);
  fileNoteLabel->setText(fromCore(v.fileNote));
  fileNoteLabel->setVisible(!v.fileNote.empty());
  m_syncing = false;
}

void TPrntDefF::leaveNameEdit() {
  // m_checkingName makes any editingFinished raised during a running check return here without
  // checking again.
  if (m_syncing || !m_model || m_checkingName || !PrintFileNameEB->isEnabled()) return;
  // Enter in the edit: OK, which follows, checks the name as leaving does.
  if (focusWidget() == PrintFileNameEB) return;
  m_checkingName = true;
  const bool ok = m_model->leaveName();
  sync();
  // A refused name puts the focus back in the edit, so the user cannot leave it with that name.
  if (!ok) PrintFileNameEB->setFocus();
  m_checkingName = false;
}

void TPrntDefF::leaveFolder() {
  if (m_syncing || !m_model || m_checkingName) return;
  // Leaving for Cancel or a destination runs no check.
  QWidget* next = QApplication::focusWidget();
  // Moving to Cancel or to a destination leaves a bad folder unchecked, so the user can still
  // cancel or switch away from File.
  if (next == CancelBB || (next && destinations->buttons().contains(qobject_cast<QAbstractButton*>(next)))) return;
  m_checkingName = true;
  const bool ok = m_model->leaveFolder();
  sync();
  if (!ok) PrintFilePathDLB->setFocus();
  m_checkingName = false;
}

void TPrntDefF::OKBBClick() {
  if (!m_model) return;
  // The typed name is checked again, however OK was reached.
  m_checkingName = true;
  const bool named = m_model->confirmTypedName();
  m_checkingName = false;
  if (!named) {
    sync();
    PrintFileNameEB->setFocus();
    return;
  }
  // sync() runs whether or not the dialog closes, so a refused OK shows the model's new state.
  const bool closes = m_model->ok();
  sync();
  if (closes) accept();
}

void TPrntDefF::CancelBBClick() {
  if (!m_model) return;
  m_model->cancel();
  // Calls QDialog::reject directly, bypassing this class's override, so closeOtherwise is not
  // called after cancel().
  QDialog::reject();
}

// Escape and the window's close button reach this override through QDialog, as does the driver
// path, so the model always hears of a close that came from neither OK nor Cancel.
void TPrntDefF::reject() {
  if (m_model) m_model->closeOtherwise();
  QDialog::reject();
}

}  // namespace vexo::designer::windows
