// The lower half of the designer: the catalogue's tab sheets with a label
// per entry, the Ranges tab's grid and the Calculated Fields tab.
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/ui/qt_ui.h"
#include "vexos/designer/windows/designer_window.h"
#include "vexos/store/record_text.h"

namespace vexo::designer::windows {
namespace {

QString fromCore(const std::string& text) { return platform::ui::fromWindows1252(text); }

// Object names of the tab sheets, as the form names them.
QString sheetName(const PageInfo& page) {
  switch (page.page) {
    case CataloguePage::Client: return "TabSheetClient";
    case CataloguePage::Case: return "TabSheetCase";
    case CataloguePage::CaseDescription: return "TabSheetCaseDesc";
    case CataloguePage::Split: return "TabSheetFeeSplit";
    case CataloguePage::Fee: return "TabSheetFee";
    case CataloguePage::Receivables: return "TabSheetAR";
    case CataloguePage::Realization: return "TabSheetReal";
    case CataloguePage::EmployeeDateDescription: return "TabSheetEmpDateDesc";
    case CataloguePage::Financial: return "TabSheetVEXOFees";
    case CataloguePage::Allocation: return "TabSheetAllocation";
    case CataloguePage::Calendar: return "TabSheetCalendar";
    case CataloguePage::CaseManager: return "TabSheetCaseManager";
    case CataloguePage::SecondaryCaseManager: return QString("TabSheetCaseManager%1").arg(page.section);
    case CataloguePage::Ranges: return "TabSheetRangeOnly";
    case CataloguePage::Calculated: return "TabSheetCalculated";
  }
  return {};
}

bool onPage(const CatalogueEntry& entry, const PageInfo& page) {
  return entry.page == page.page && (page.page != CataloguePage::SecondaryCaseManager || entry.section == page.section);
}

}  // namespace

QWidget* TEditVEXOF::buildCatalogue() {
  auto* panel = new QWidget(this);
  panel->setObjectName("PanelBottom");
  // Qt's tab bar, grid rows and buttons stand taller than the form's.
  constexpr int kTallerControls = 32;
  panel->setFixedHeight(m_geometry.panelBottomHeight + kTallerControls);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  PageControl1 = new QTabWidget(panel);
  PageControl1->setObjectName("PageControl1");
  PageControl1->setUsesScrollButtons(true);
  layout->addWidget(PageControl1);

  const FieldCatalogue& catalogue = m_model.catalogue();
  m_labels.assign(static_cast<std::size_t>(catalogue.last() + 1), nullptr);
  for (const PageInfo& page : catalogue.pages()) {
    QWidget* sheet = page.page == CataloguePage::Ranges       ? buildRangesPage()
                     : page.page == CataloguePage::Calculated ? buildCalculatedPage()
                                                              : buildCataloguePage(page);
    sheet->setObjectName(sheetName(page));
    const int at = PageControl1->addTab(sheet, fromCore(page.caption));
    PageControl1->setTabVisible(at, page.visible);
    PageControl1->setTabEnabled(at, page.enabled);
    if (!page.hint.empty()) PageControl1->setTabToolTip(at, fromCore(page.hint));
  }
  // The Client tab in front (a case manager report: its template's tab),
  // entry 0 highlighted.
  PageControl1->setCurrentIndex(0);
  const auto& pages = catalogue.pages();
  for (std::size_t at = 0; at < pages.size(); ++at)
    if (pages[at].page == catalogue.activePage() && pages[at].visible) PageControl1->setCurrentIndex(static_cast<int>(at));
  if (CatalogueLabel* first = catalogueLabel(m_model.highlightedEntry())) first->setHighlighted(true);
  return panel;
}

QWidget* TEditVEXOF::buildCataloguePage(const PageInfo& page) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  const FieldCatalogue& catalogue = m_model.catalogue();
  int right = 0, bottom = 0;
  for (int i = 0; i <= catalogue.last(); ++i) {
    const CatalogueEntry& entry = catalogue.entry(i);
    if (!onPage(entry, page)) continue;
    auto* label = new CatalogueLabel(i, content, this);
    label->setText(fromCore(entry.labelText));
    label->setAlignment((entry.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    label->setGeometry(m_geometry.scaled(entry.labelLeft), m_geometry.scaled(entry.labelTop),
                       m_geometry.scaled(entry.labelWidth), m_geometry.labelHeight + 1);
    label->setEnabled(entry.state == EntryState::Enabled);
    label->setVisible(entry.state != EntryState::Hidden);
    m_labels[static_cast<std::size_t>(i)] = label;
    right = std::max(right, label->geometry().right());
    bottom = std::max(bottom, label->geometry().bottom());
  }
  content->setFixedSize(right + 4, bottom + 4);
  scroll->setWidget(content);
  return scroll;
}

// ---- Ranges ---------------------------------------------------------------------------------------

QWidget* TEditVEXOF::buildRangesPage() {
  auto* sheet = new QWidget;
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(2);
  StringGridRO = new QTableWidget(kMaxRanges, 5, sheet);
  StringGridRO->setObjectName("StringGridRO");
  StringGridRO->setHorizontalHeaderLabels({" Range field name", " I/E", " from", " to", "only"});
  StringGridRO->horizontalHeader()->setStyleSheet("QHeaderView::section { background: navy; color: white; }");
  StringGridRO->verticalHeader()->hide();
  StringGridRO->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGridRO->setSelectionMode(QAbstractItemView::SingleSelection);
  const int widths[] = {231, 22, 128, 128, 35};
  int total = 2;
  for (int c = 0; c < 5; ++c) {
    const int width = widths[c] + (c == 1 ? 8 : 0);
    StringGridRO->setColumnWidth(c, width);
    total += width;
  }
  // Six rows in all, the heading 2 pixels shorter than the others.
  const int rowHeight = m_geometry.scaled(16) + 5;
  StringGridRO->verticalHeader()->setMinimumSectionSize(rowHeight);
  StringGridRO->verticalHeader()->setDefaultSectionSize(rowHeight);
  StringGridRO->horizontalHeader()->setFixedHeight(rowHeight - 2);
  StringGridRO->setFixedHeight(rowHeight - 2 + kMaxRanges * rowHeight + 2);
  StringGridRO->setFixedWidth(total);
  StringGridRO->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGridRO->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* grid = new QHBoxLayout;
  grid->addStretch(1);
  grid->addWidget(StringGridRO);
  grid->addStretch(1);
  layout->addLayout(grid, 1);

  auto* buttons = new QHBoxLayout;
  DelRngBitBtn = new QPushButton("Remo&ve Range", sheet);
  UndoBitBtn = new QPushButton("&Undo Changes", sheet);
  KeepBitBtn = new QPushButton("D&one with Ranges", sheet);
  UndoBitBtn->setEnabled(false);
  buttons->addStretch(1);
  buttons->addWidget(DelRngBitBtn);
  buttons->addStretch(1);
  buttons->addWidget(UndoBitBtn);
  buttons->addStretch(1);
  buttons->addWidget(KeepBitBtn);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  connect(KeepBitBtn, &QPushButton::clicked, this, [this] {
    if (!UndoBitBtn->isEnabled()) GetFieldBitBtn->setFocus();
  });
  return sheet;
}

void TEditVEXOF::refreshRanges() {
  // The boxes in the grid go with their cells; the others are deleted here.
  for (QCheckBox* box : RangeCheckBoxes)
    if (box->parent() == StringGridRO) delete box;
  RangeCheckBoxes.clear();
  for (int r = 0; r < kMaxRanges; ++r) StringGridRO->removeCellWidget(r, 4);
  StringGridRO->clearContents();
  for (int r = 0; r < kMaxRanges; ++r) {
    // Each range row has its "only" box; rows not in use show none.
    auto* box = new QCheckBox;
    box->setObjectName(QString("CheckBox%1").arg(r + 1));
    box->setEnabled(false);
    RangeCheckBoxes.push_back(box);
    if (r >= m_model.rangeCount()) {
      box->setParent(StringGridRO);
      box->hide();
      continue;
    }
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setAlignment(Qt::AlignCenter);
    centre->addWidget(box);
    StringGridRO->setCellWidget(r, 4, holder);
    const RangeRow& row = m_model.rangeRows()[r + 1];
    const QString caption = fromCore(row.caption) + (row.multiple ? "  (+)" : "");
    StringGridRO->setItem(r, 0, new QTableWidgetItem(caption));
    StringGridRO->setItem(r, 1, new QTableWidgetItem(fromCore(row.designation)));
    StringGridRO->setItem(r, 2, new QTableWidgetItem(fromCore(row.from)));
    StringGridRO->setItem(r, 3, new QTableWidgetItem(fromCore(row.to)));
    box->setChecked(row.rangeOnly);
  }
  if (m_model.rangeCount() == 0) {
    StringGridRO->setItem(0, 0, new QTableWidgetItem("No ranges specified"));
    DelRngBitBtn->setEnabled(false);
  }
  for (int r = 0; r < m_model.rangeCount(); ++r)
    if (QTableWidgetItem* item = StringGridRO->item(r, 0)) item->setForeground(Qt::blue);
}

// ---- Calculated fields --------------------------------------------------------------------------------

QWidget* TEditVEXOF::buildCalculatedPage() {
  auto* sheet = new QWidget;
  auto* layout = new QHBoxLayout(sheet);
  layout->setContentsMargins(m_geometry.calcPanelLeft, 4, 4, 4);
  auto* left = new QVBoxLayout;
  CBCalcFields = new QComboBox(sheet);
  CBCalcFields->setObjectName("CBCalcFields");
  CBCalcFields->addItem("< existing calculated fields >");
  for (const std::string& name : m_model.calcFieldNames()) CBCalcFields->addItem(fromCore(store::TrimRight(name)));
  CBCalcFields->setToolTip("Shows list of calculated fields that have been created previously.");
  auto* create = new QPushButton("Create a new field", sheet);
  create->setObjectName("BitBtnAddCalc");
  create->setEnabled(false);
  left->addWidget(CBCalcFields);
  left->addWidget(create);
  left->addStretch(1);
  layout->addLayout(left);

  StringGridSelected = new QTableWidget(static_cast<int>(m_model.componentRows().size()), 4, sheet);
  StringGridSelected->setObjectName("StringGridSelected");
  StringGridSelected->setHorizontalHeaderLabels({"Col", "Column title", "", "Hide"});
  StringGridSelected->verticalHeader()->hide();
  StringGridSelected->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGridSelected->verticalHeader()->setDefaultSectionSize(m_geometry.itemHeight + 4);
  StringGridSelected->setColumnWidth(0, 34);
  StringGridSelected->setColumnWidth(1, 220);
  StringGridSelected->setColumnWidth(2, 150);
  StringGridSelected->setColumnWidth(3, 40);
  refreshComponents();
  layout->addWidget(StringGridSelected, 1);
  return sheet;
}

void TEditVEXOF::refreshComponents() {
  StringGridSelected->clearContents();
  StringGridSelected->setRowCount(static_cast<int>(m_model.componentRows().size()));
  int row = 0;
  for (const ComponentRow& component : m_model.componentRows()) {
    StringGridSelected->setItem(row, 0, new QTableWidgetItem(QString::number(component.column)));
    StringGridSelected->setItem(row, 1, new QTableWidgetItem(fromCore(component.caption)));
    StringGridSelected->setItem(row, 2, new QTableWidgetItem(fromCore(component.text)));
    ++row;
  }
}

}  // namespace vexo::designer::windows
