/*
 * Builds the report designer dialog and routes its widget events to the window's handlers and its
 * design model. The constructor assembles the menu, header, column area, buttons and catalogue
 * into one vertical layout, then refreshes the column area and ranges and installs an
 * application-wide event filter for keys. Each CatalogueLabel forwards its focus and mouse events
 * to the window, choosing between hover and drag handling by whether draggedEntry() is
 * non-negative. Column boxes and column number labels sit in vectors indexed by slot or number
 * minus one, and the accessors return null outside those ranges. Exit, Save, the close box and
 * Escape all end by setting m_closeDecided once the model agrees, and a close that finds it set
 * goes through without asking again.
 */
#include "vexos/designer/windows/designer_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QShowEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/qt_ui.h"
#include "vexos/designer/windows/column_box_view.h"
#include "vexos/designer/windows/design_dialog_windows.h"

namespace vexo::designer::windows {
namespace {

// Width of the four arrow buttons; it also sets the row-number panel width and the number row's
// left offset, and feeds the geometry computation.
constexpr int kSpeedButtonWidth = 20;
const QString kNavy = "#000080";

// Text from the core model is treated as Windows-1252 and converted to a QString.
QString fromCore(const std::string& text) { return platform::ui::fromWindows1252(text); }

// Each Options field left at 0 falls back to the primary screen, or to 1024 pixels and 96 dpi when
// there is no screen; e.g. Options{800, 0, 0} on a 120 dpi screen computes the geometry from 120
// dpi and width 800.
DesignerGeometry geometryFor(const TEditVEXOF::Options& options) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int screenWidth = options.screenWidth > 0 ? options.screenWidth
                          : screen                ? screen->availableGeometry().width()
                                                  : 1024;
  const double dpi = options.dotsPerInch > 0 ? options.dotsPerInch : screen ? screen->logicalDotsPerInch() : 96.0;
  return ComputeDesignerGeometry(dpi, screenWidth, kTemplateBoxWidth, kSpeedButtonWidth);
}

}  // namespace

// ---- Catalogue labels -------------------------------------------------------------------------

CatalogueLabel::CatalogueLabel(int index, QWidget* parent, TEditVEXOF* window)
    : QLabel(parent), m_index(index), m_window(window) {
  // The "StatText" + index name is what catalogueLabel(index) corresponds to.
  setObjectName(QString("StatText%1").arg(index));
  // Tab never lands on a label; a click gives it focus, and focusInEvent then makes it the
  // highlighted entry.
  setFocusPolicy(Qt::ClickFocus);
  // Mouse tracking delivers move events with no button held, which the hover handling relies on.
  setMouseTracking(true);
  QFont font("Arial");
  // Reads the window's geometry, which the window's constructor sets in its initializer list,
  // before any label can be built.
  font.setPixelSize(window->geometry().catalogueFontPixels);
  setFont(font);
  setHighlighted(false);
}

// The disabled rule keeps a disabled label gray whatever its highlight.
void CatalogueLabel::setHighlighted(bool highlighted) {
  setStyleSheet(QString("QLabel { color: %1; } QLabel:disabled { color: gray; }")
                    .arg(highlighted ? "red" : kNavy));
}

void CatalogueLabel::focusInEvent(QFocusEvent* event) {
  QLabel::focusInEvent(event);
  // The base handler runs first, then the window swaps the red highlight from the previous entry
  // to this one.
  m_window->ActiveCatalogueFieldChanged(m_index);
}

void CatalogueLabel::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) m_window->StaticText1MouseDown(this);
}

void CatalogueLabel::mouseMoveEvent(QMouseEvent* event) {
  QLabel::mouseMoveEvent(event);
  // During a drag the global position goes to the drag handler so it can find the box under the
  // cursor; otherwise the move counts as hover over this label.
  if (m_window->draggedEntry() >= 0) m_window->StaticText1Dragging(event->globalPosition().toPoint());
  else m_window->StaticText1MouseMove(this);
}

void CatalogueLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Only left-button releases end a press or drag; the global point locates the drop target.
  if (event->button() == Qt::LeftButton) m_window->StaticText1MouseUp(this, event->globalPosition().toPoint());
}

void CatalogueLabel::contextMenuEvent(QContextMenuEvent* event) {
  // The base handler is not called; the window builds and shows the entry's popup at the global
  // position.
  m_window->PopupMenu1Popup(this, event->globalPos());
}

void CatalogueLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  QLabel::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) m_window->StaticText1DblClick(this);
}

// ---- The window ----------------------------------------------------------------------------------

TEditVEXOF::TEditVEXOF(DesignModel& model, Options options, QWidget* parent)
    : QDialog(parent), m_model(model), m_geometry(geometryFor(options)) {
  setObjectName("EditVEXOF");
  setWindowTitle("Quillcastor VEXO Report Designer");
  setModal(true);
  // Boxes are 4 pixels shorter than the scroll box; e.g. a scrollBoxHeight of 100 gives boxes of
  // 96 and a Panel2 height of 3 * 97 = 291.
  m_boxHeight = m_geometry.scrollBoxHeight - 4;
  // The field edit dialogs open as children of this window.
  m_dialogs.parent = this;
  Timer1 = new QTimer(this);
  // Single-shot, so each start fires once; 500 ms is the press-and-hold delay.
  Timer1->setSingleShot(true);
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer2 = new QTimer(this);
  Timer2->setSingleShot(true);
  // The 250 ms single-shot hover delay.
  Timer2->setInterval(250);
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 4);
  layout->setSpacing(2);
  buildMenu();
  layout->setMenuBar(MainMenu);
  layout->addWidget(buildHeader());
  layout->addWidget(buildColumnArea());
  layout->addWidget(buildButtons());
  layout->addWidget(buildCatalogue());
  // Runs after every build step so the buttons and grid it disables exist; any still null are
  // skipped.
  if (m_model.flags().DesignViewOnly) applyViewOnly();
  refreshColumnArea();
  refreshRanges();
  // The page in front is recorded before currentChanged is connected, so pageChanged can compare
  // against it for its veto.
  m_page = PageControl1->currentIndex();
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) { pageChanged(index); });
  // The designer's key rules see every key of its controls first.
  qApp->installEventFilter(this);
  // Every focus change in the application is passed on so the window can track which area holds
  // the focus.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });

  const QScreen* screen = QGuiApplication::primaryScreen();
  const int desktopHeight = options.desktopHeight > 0 ? options.desktopHeight
                            : screen                  ? screen->availableGeometry().height()
                                                      : 768;
  // The width is fixed to the computed window width; the height is the layout's natural height,
  // capped at the desktop height minus 10, e.g. 758 on a 768-pixel work area.
  setFixedWidth(m_geometry.windowWidth);
  adjustSize();
  resize(m_geometry.windowWidth, std::min(sizeHint().height(), desktopHeight - 10));
}

// The last step of showing: column box 1 takes the focus.
void TEditVEXOF::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The window is activated first so the focus set next lands in this window.
  activateWindow();
  if (ColumnBoxView* first = columnBox(1)) first->setFocus();
}

// The filter must be removed because qApp would otherwise keep calling eventFilter on a destroyed
// window.
TEditVEXOF::~TEditVEXOF() { qApp->removeEventFilter(this); }

ColumnBoxView* TEditVEXOF::columnBox(int slot) const {
  // Slots are 1-based; slot 0 or past the last box gives null.
  if (slot < 1 || slot > static_cast<int>(m_boxes.size())) return nullptr;
  return m_boxes[static_cast<std::size_t>(slot - 1)];
}

CatalogueLabel* TEditVEXOF::catalogueLabel(int index) const {
  // Indexes are 0-based, so -1 (no entry) gives null.
  if (index < 0 || index >= static_cast<int>(m_labels.size())) return nullptr;
  return m_labels[static_cast<std::size_t>(index)];
}

QLabel* TEditVEXOF::columnNumberLabel(int number) const {
  if (number < 1 || number > static_cast<int>(m_columnNumbers.size())) return nullptr;
  return m_columnNumbers[static_cast<std::size_t>(number - 1)];
}

// ---- Menu, header and buttons -----------------------------------------------------------------------

void TEditVEXOF::buildMenu() {
  // m_editingActions collects every action applyViewOnly disables, including the two submenu
  // actions, which disable the whole menus.
  MainMenu = new QMenuBar(this);
  QMenu* move = MainMenu->addMenu("&Move Field to Report");
  QAction* select = move->addAction("&Select highlighted field");
  m_editingActions.push_back(select);
  QAction* rangeOnly = move->addAction("Select as &range only");
  m_editingActions.push_back(rangeOnly);
  // false: the plain range-only selection, not the responsible-attorney variant.
  connect(rangeOnly, &QAction::triggered, this, [this] { Selectasrangeonly1Click(false); });
  EditWhenSelected = move->addAction("Edit when selected");
  // Checkable with no handler connected here; only its checked state changes.
  EditWhenSelected->setCheckable(true);
  QMenu* edit = MainMenu->addMenu("&Edit Field On Report");
  QAction* editField = edit->addAction("&Edit highlighted field");
  QAction* deleteField = edit->addAction("&Delete highlighted field");
  m_editingActions.push_back(editField);
  m_editingActions.push_back(deleteField);
  connect(select, &QAction::triggered, this, [this] { GetFieldBitBtnClick(); });
  connect(editField, &QAction::triggered, this, [this] { Edithighlightedfield1Click(); });
  connect(deleteField, &QAction::triggered, this, [this] { DeleteFieldBtnClick(); });
  m_editingActions.push_back(move->menuAction());
  m_editingActions.push_back(edit->menuAction());
  QAction* annotation = MainMenu->addAction("Modif&y Annotation");
  m_editingActions.push_back(annotation);
  connect(annotation, &QAction::triggered, this, [this] { ModifyAnnotation1Click(); });
  // Ranges and Exit are kept out of m_editingActions, so they stay usable in view-only mode.
  connect(MainMenu->addAction("Ra&nges"), &QAction::triggered, this, [this] { Ranges1Click(); });
  connect(MainMenu->addAction("E&xit"), &QAction::triggered, this, [this] { ExitBitBtnClick(); });
}

QWidget* TEditVEXOF::buildHeader() {
  auto* panel = new QFrame(this);
  panel->setObjectName("Panel4");
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(6, 2, 6, 2);
  Label1 = new QLabel(panel);
  // The working date is shown with two trailing spaces as padding before the frame edge.
  LabelSysDate = new QLabel(fromCore(m_model.environment().workingDateDisplay + "  "), panel);
  Panel4Caption = new QLabel(fromCore(m_model.request().reportName), panel);
  QFont bold = Panel4Caption->font();
  bold.setBold(true);
  Panel4Caption->setFont(bold);
  BitBtnRestoreAll = new QPushButton("Rest&ore defaults", panel);
  // Sized to one template box; with the spacing of box width minus 60 after Label1, the button
  // roughly lines up over the columns.
  BitBtnRestoreAll->setFixedWidth(kTemplateBoxWidth);
  BitBtnRestoreAll->setAutoDefault(false);
  connect(BitBtnRestoreAll, &QPushButton::clicked, this, [this] { BitBtnRestoreAllClick(); });
  for (QLabel* label : {Label1, LabelSysDate, Panel4Caption}) label->setStyleSheet("color: " + kNavy);
  row->addWidget(Label1);
  row->addSpacing(kTemplateBoxWidth - 60);
  row->addWidget(BitBtnRestoreAll);
  // The stretches on both sides centre the report name between the restore button and the date.
  row->addStretch(1);
  row->addWidget(Panel4Caption);
  row->addStretch(1);
  row->addWidget(LabelSysDate);
  return panel;
}

QWidget* TEditVEXOF::buildButtons() {
  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  GetFieldBitBtn = new QPushButton("&Get Field", panel);
  FullViewBitBtn = new QPushButton("Vie&w All", panel);
  DeleteFieldBitBtn = new QPushButton("De&lete Field", panel);
  EditFieldBitBtn = new QPushButton("Ed&it Field", panel);
  SaveBitBtn = new QPushButton("&Save", panel);
  ExitBitBtn = new QPushButton("E&xit", panel);
  for (QPushButton* button :
       {GetFieldBitBtn, FullViewBitBtn, DeleteFieldBitBtn, EditFieldBitBtn, SaveBitBtn, ExitBitBtn}) {
    // Without auto-default a focused button ignores Enter, which then reaches keyPressEvent and
    // places the highlighted entry.
    button->setAutoDefault(false);
    row->addWidget(button, 1);
  }
  // The menu bar's E&xit answers Alt+X: the button keeps its underline but
  // not the key, as two owners of one mnemonic leave it doing nothing.
  ExitBitBtn->setShortcut(QKeySequence());
  // Save starts enabled only as the model's flags allow; later edits such as the annotation enable
  // it.
  SaveBitBtn->setEnabled(m_model.flags().SaveEnabled);
  connect(GetFieldBitBtn, &QPushButton::clicked, this, [this] { GetFieldBitBtnClick(); });
  connect(FullViewBitBtn, &QPushButton::clicked, this, [this] { FullViewBitBtnClick(); });
  connect(DeleteFieldBitBtn, &QPushButton::clicked, this, [this] { DeleteFieldBtnClick(); });
  // The button and the "Edit highlighted field" menu item share one handler.
  connect(EditFieldBitBtn, &QPushButton::clicked, this, [this] { Edithighlightedfield1Click(); });
  connect(SaveBitBtn, &QPushButton::clicked, this, [this] { SaveBitBtnClick(); });
  connect(ExitBitBtn, &QPushButton::clicked, this, [this] { ExitBitBtnClick(); });
  return panel;
}

// ---- The column area ------------------------------------------------------------------------------------

QWidget* TEditVEXOF::buildColumnArea() {
  auto* area = new QWidget(this);
  auto* grid = new QVBoxLayout(area);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);

  // The column numbers above the boxes.
  auto* numbersRow = new QHBoxLayout;
  numbersRow->setContentsMargins(0, 0, 0, 0);
  SpeedButtonUp = new QToolButton(area);
  SpeedButtonUp->setArrowType(Qt::UpArrow);
  SpeedButtonUp->setFixedSize(kSpeedButtonWidth, 14);
  // Hidden until more than one line of boxes is in view (see showMoreLines).
  SpeedButtonUp->hide();
  m_columnNumberPanel = new QWidget(area);
  m_columnNumberPanel->setObjectName("PanelColumns");
  m_columnNumberPanel->setFixedHeight(15);
  // One number for each box the area can show, however wide the screen.
  for (int number = 1; number <= kColumnBoxes; ++number) {
    auto* label = new QLabel(m_columnNumberPanel);
    label->setObjectName(QString("LC%1").arg(number));
    label->setAlignment(Qt::AlignCenter);
    // Labels step by one box plus its 1-pixel gap, starting 2 pixels in; with a box width of 60,
    // LC3 sits at x = 2 * 61 + 2 = 124.
    label->setGeometry((number - 1) * (kTemplateBoxWidth + 1) + 2, 1, kTemplateBoxWidth + 1, 13);
    m_columnNumbers.push_back(label);
  }
  // The offset equals the rows panel width (button width + 2) plus the middle row's 2-pixel
  // spacing, so each number sits above its box.
  numbersRow->addSpacing(kSpeedButtonWidth + 4);
  numbersRow->addWidget(m_columnNumberPanel, 1);
  numbersRow->addWidget(SpeedButtonUp);
  grid->addLayout(numbersRow);

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(2);
  auto* rows = new QWidget(area);
  rows->setObjectName("PanelRows");
  rows->setFixedWidth(kSpeedButtonWidth + 2);
  auto* rowsLayout = new QVBoxLayout(rows);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  for (int line = 1; line <= 3; ++line) {
    auto* label = new QLabel(QString::number(line), rows);
    label->setObjectName(QString("LR%1").arg(line));
    label->setAlignment(Qt::AlignCenter);
    label->setVisible(line == 1 && m_model.linesPerColumn() > 1);
    rowsLayout->addWidget(label);
    m_lineNumbers.push_back(label);
  }
  SpeedButtonLeft = new QToolButton(rows);
  SpeedButtonLeft->setArrowType(Qt::LeftArrow);
  SpeedButtonLeft->setFixedWidth(kSpeedButtonWidth);
  rowsLayout->addWidget(SpeedButtonLeft);
  middle->addWidget(rows);

  ScrollBox1 = new QScrollArea(area);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setFixedHeight(m_geometry.scrollBoxHeight);
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The column scroll buttons move the view; the area has no scroll bars.
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Panel2 = new QWidget;
  Panel2->setObjectName("Panel2");
  Panel2->setFixedSize(kColumnBoxes * kTemplateBoxWidth + kColumnBoxes + 4,
                       3 * (m_boxHeight + 1));
  Panel2->setStyleSheet("#Panel2 { background: #c0c0c0; }");
  for (int slot = 1; slot <= kColumnBoxes; ++slot) {
    auto* box = new ColumnBoxView(m_model, slot, m_geometry.itemHeight, Panel2);
    box->place(kTemplateBoxWidth, m_boxHeight);
    // Handlers for entering a box, double-clicking it, and releasing over it; a release drops the
    // dragged entry only while a drag is in progress, with no label.
    box->setHandlers([this](int n) { ListBox0Enter(n); }, [this](int n) { ListBox0DblClick(n); },
                     [this](const QPoint& global) {
                       if (m_dragging >= 0) StaticText1MouseUp(nullptr, global);
                     });
    m_boxes.push_back(box);
  }
  ScrollBox1->setWidget(Panel2);
  middle->addWidget(ScrollBox1, 1);

  auto* right = new QVBoxLayout;
  SpeedButtonRight = new QToolButton(area);
  SpeedButtonRight->setArrowType(Qt::RightArrow);
  SpeedButtonRight->setFixedWidth(kSpeedButtonWidth);
  SpeedButtonDown = new QToolButton(area);
  SpeedButtonDown->setArrowType(Qt::DownArrow);
  SpeedButtonDown->setFixedWidth(kSpeedButtonWidth);
  right->addWidget(SpeedButtonDown);
  right->addStretch(1);
  right->addWidget(SpeedButtonRight);
  middle->addLayout(right);
  grid->addLayout(middle);

  // Up and down change how many lines are in view; left and right scroll by one column each.
  connect(SpeedButtonDown, &QToolButton::clicked, this, [this] { showMoreLines(+1); });
  connect(SpeedButtonUp, &QToolButton::clicked, this, [this] { showMoreLines(-1); });
  connect(SpeedButtonLeft, &QToolButton::clicked, this, [this] { SpeedButtonLeftClick(-1); });
  connect(SpeedButtonRight, &QToolButton::clicked, this, [this] { SpeedButtonLeftClick(+1); });

  // Revenue allocation: which date range each colour of a column shows.
  if (m_model.family() == store::ReportFamily::RevenueAllocation) {
    auto* legends = new QHBoxLayout;
    legends->setContentsMargins(kSpeedButtonWidth + 6, 0, 0, 0);
    const std::pair<const char*, const char*> kLegends[] = {{"Transaction date range in GREEN", "green"},
                                                            {"Billing date range in BLUE", "blue"},
                                                            {"Work date range in PURPLE", "purple"}};
    for (const auto& [text, colour] : kLegends) {
      auto* label = new QLabel(text, area);
      label->setStyleSheet(QString("color: %1;").arg(colour));
      legends->addWidget(label);
      legends->addSpacing(24);
    }
    legends->addStretch(1);
    grid->addLayout(legends);
  }
  return area;
}

// Stacked lines: the column area grows or shrinks by one line of boxes.
void TEditVEXOF::showMoreLines(int change) {
  // Clamped to 1 through the highest line in use (at least 1); e.g. one line in view and -1 stays
  // 1 and returns early.
  const int lines = std::clamp(m_linesInView + change, 1, std::max(1, m_model.highestLineInUse()));
  if (lines == m_linesInView) return;
  m_linesInView = lines;
  // Each extra line adds one box height plus one pixel, the same pitch as the rows of Panel2.
  ScrollBox1->setFixedHeight(m_geometry.scrollBoxHeight + (lines - 1) * (m_boxHeight + 1));
  for (std::size_t i = 0; i < m_lineNumbers.size(); ++i)
    m_lineNumbers[i]->setVisible(static_cast<int>(i) < lines && m_model.linesPerColumn() > 1);
  SpeedButtonUp->setVisible(lines > 1);
  SpeedButtonDown->setVisible(lines < m_model.highestLineInUse());
  // The width is fixed, so this only refits the dialog's height to the new column area.
  adjustSize();
}

void TEditVEXOF::refreshColumnArea() {
  for (ColumnBoxView* box : m_boxes) {
    box->place(kTemplateBoxWidth, m_boxHeight);
    // m_currentSlot 0 leaves every box not current.
    box->setCurrent(box->slot() == m_currentSlot);
    box->refresh();
  }
  Label1->setText(fromCore(m_model.reportWidthText()));
  SpeedButtonDown->setVisible(m_model.linesPerColumn() > 1 && m_model.highestLineInUse() > m_linesInView);
  const int visible = m_geometry.visibleColumnCount;
  // Right shows while more columns lie past the view; if there were 21 boxes with 8 visible, it
  // shows for first columns 1 through 13, while left shows from column 2 on.
  SpeedButtonRight->setVisible(m_firstColumn <= kColumnBoxes - visible);
  SpeedButtonLeft->setVisible(m_firstColumn > 1);
  showColumnNumbers();
}

// The number labels from the first column in view on, one over each box
// the area shows; the current column's bold on purple.
void TEditVEXOF::showColumnNumbers() {
  // kColumnBoxes + 1 labels are fetched, so indexing by number - 1 with number at most
  // kColumnBoxes stays in range.
  const auto labels = m_model.columnNumberLabels(kColumnBoxes + 1);
  // With no current slot, current is 0 and no label is marked.
  const int current = m_currentSlot > 0 ? m_model.box(m_currentSlot).column() : 0;
  // Counts the boxes that fit in the viewport's present width, so labels past its right edge are
  // hidden.
  const int inView = ColumnBoxesInView(ScrollBox1->viewport()->width(), kTemplateBoxWidth);
  for (std::size_t i = 0; i < m_columnNumbers.size(); ++i) {
    const int number = m_firstColumn + static_cast<int>(i);
    QLabel* label = m_columnNumbers[i];
    // A label shows only for a real column number and a box position actually in view.
    const bool shown = number <= kColumnBoxes && static_cast<int>(i) < inView;
    label->setVisible(shown);
    if (!shown) continue;
    label->setText(QString::fromStdString(labels[static_cast<std::size_t>(number - 1)].text));
    // MarkCurrentColumnLabel: purple while the column area holds the focus.
    const bool marked = number == current && (m_area == FocusArea::Columns || m_area == FocusArea::None);
    label->setStyleSheet(marked ? "QLabel { color: white; background: purple; font-weight: bold; }" : "");
  }
}

// ---- Handlers -------------------------------------------------------------------------------------------

void TEditVEXOF::ActiveCatalogueFieldChanged(int index) {
  // The previous entry is unhighlighted before the model moves the highlight; when there was none,
  // catalogueLabel returns null and nothing changes.
  const int previous = m_model.highlightedEntry();
  if (CatalogueLabel* label = catalogueLabel(previous)) label->setHighlighted(false);
  m_model.highlight(index);
  if (CatalogueLabel* label = catalogueLabel(index)) label->setHighlighted(true);
}

void TEditVEXOF::ModifyAnnotation1Click() {
  // View-only designs cannot change the annotation.
  if (m_model.flags().DesignViewOnly) return;
  AnnotationForm form;
  form.caption = AnnotationForm::Caption(m_model.request().reportName);
  form.text = m_model.annotation();
  TAnnoF dialog(form, this);
  dialog.exec();
  // A cancelled dialog leaves the annotation as it was; a confirmed one marks the design changed
  // and enables Save.
  if (!form.confirmed) return;
  m_model.setAnnotation(form.text);
  m_model.markChanged();
  SaveBitBtn->setEnabled(true);
}

void TEditVEXOF::Ranges1Click() {
  // Finds the Ranges tab by object name; if none matches, the page stays.
  for (int i = 0; i < PageControl1->count(); ++i)
    if (PageControl1->widget(i)->objectName() == "TabSheetRangeOnly") PageControl1->setCurrentIndex(i);
}

void TEditVEXOF::ExitBitBtnClick() {
  // Refused before its question is asked: the answer could not be acted on.
  if (closeRefusedOnDoneWithRanges()) return;
  // The model decides from whether the calculated field is saved and whether edits are pending;
  // false keeps the window.
  if (!m_model.exitRequested(DesignModel::calcFieldSaved(), pendingEdits())) return;
  // Set before done() so closeEvent and reject, if reached during this close, accept without
  // asking again.
  m_closeDecided = true;
  done(QDialog::Rejected);
}

// Save: pending edits settled first, then the design rules; the report is
// stored before the window closes, so a failed store keeps the window and
// every edit (and the stored report as it was).
void TEditVEXOF::SaveBitBtnClick() {
  // In view-only mode, or when pending edits cannot be settled, nothing is saved.
  if (m_model.flags().DesignViewOnly || !settlePendingEdits()) return;
  // Any outcome other than Saved keeps the window and its edits.
  if (m_model.save(m_store) != SaveOutcome::Saved) return;
  // Records whether the store converts to true.
  m_stored = static_cast<bool>(m_store);
  // Even after a successful save, the Done-with-Ranges refusal or the model's answer can keep the
  // window open.
  if (closeRefusedOnDoneWithRanges() || !m_model.closeRequested()) return;
  m_closeDecided = true;
  done(QDialog::Accepted);
}

// Enter outside the Ranges tab places the highlighted entry (Get Field).
void TEditVEXOF::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // True only when a page is in front and it is the tab named "TabSheetRangeOnly".
  const bool ranges = PageControl1->currentWidget() && PageControl1->currentWidget()->objectName() == "TabSheetRangeOnly";
  if (enter && !ranges) {
    // Enter is consumed even when Get Field is disabled, so it never reaches the dialog's default
    // handling.
    if (GetFieldBitBtn->isEnabled()) GetFieldBitBtnClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TEditVEXOF::closeEvent(QCloseEvent* event) {
  // A close already agreed to by Exit, Save or reject is accepted without questions.
  if (m_closeDecided) {
    event->accept();
    return;
  }
  // The model's close question weighs pending edits; ignoring the event keeps the window open.
  if (closeRefusedOnDoneWithRanges() || !m_model.closeRequested(pendingEdits())) {
    event->ignore();
    return;
  }
  m_closeDecided = true;
  event->accept();
  QDialog::closeEvent(event);
}

// Every close (Exit, Save, the close box, Escape) is refused while "D&one
// with Ranges" holds the focus; the focus goes back to the buttons.
bool TEditVEXOF::closeRefusedOnDoneWithRanges() {
  // Nothing is refused once a close is decided, when the Done-with-Ranges button does not exist,
  // or when it lacks the focus.
  if (m_closeDecided || !KeepBitBtn || !KeepBitBtn->hasFocus()) return false;
  (GetFieldBitBtn->isEnabled() ? GetFieldBitBtn : ExitBitBtn)->setFocus();
  return true;
}

void TEditVEXOF::reject() {
  // reject() also receives Escape; a decided close passes straight to the dialog.
  if (m_closeDecided) {
    QDialog::reject();
    return;
  }
  if (closeRefusedOnDoneWithRanges()) return;
  // m_closeDecided is set only when the model agrees; otherwise the window stays open.
  if (m_model.closeRequested(pendingEdits())) {
    m_closeDecided = true;
    QDialog::reject();
  }
}

void TEditVEXOF::applyViewOnly() {
  // Disables every editing menu action, including both editing menus.
  for (QAction* action : m_editingActions) action->setEnabled(false);
  for (QPushButton* button : {EditFieldBitBtn, GetFieldBitBtn, DeleteFieldBitBtn, DelRngBitBtn, BitBtnRestoreAll})
    if (button) button->setEnabled(false);
  // The Ranges grid is disabled too, when it exists.
  if (StringGridRO) StringGridRO->setEnabled(false);
}

}  // namespace vexo::designer::windows
