// The lower half of the designer: the catalogue's tab sheets with a label
// per entry (the Ranges and Calculated Fields tabs have files of their own).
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

// Captions, hints and label texts come from the core in Windows-1252 and are converted here before
// Qt shows them.
QString fromCore(const std::string& text) { return platform::ui::fromWindows1252(text); }

// A caption without its underlined letter ("&&" stays a shown "&"): a hidden
// tab's letter would still take Alt and that letter from a visible tab's.
std::string withoutMnemonic(const std::string& caption) {
  // "A&&B &Cd" becomes "A&&B Cd": a lone '&' is dropped, a doubled one is kept doubled, and a
  // trailing '&' vanishes.
  std::string text;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      text += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
      text += "&&";
      ++i;
    }
  }
  return text;
}

// Object names of the tab sheets, as the form names them.
QString sheetName(const PageInfo& page) {
  // Other code finds the Ranges and Calculated Fields sheets by these names; a secondary case
  // manager sheet takes its section number, so section 2 is "TabSheetCaseManager2".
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
  // Secondary case manager pages share one page kind, so their entries must also match the
  // section.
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
  // One slot per catalogue entry, indexed by entry number; entries that get no label, such as
  // those on the Ranges or Calculated Fields tabs, stay null.
  m_labels.assign(static_cast<std::size_t>(catalogue.last() + 1), nullptr);
  for (const PageInfo& page : catalogue.pages()) {
    // The Ranges and Calculated Fields sheets are built by their own functions; every other page
    // gets a label per entry.
    QWidget* sheet = page.page == CataloguePage::Ranges       ? buildRangesPage()
                     : page.page == CataloguePage::Calculated ? buildCalculatedPage()
                                                              : buildCataloguePage(page);
    sheet->setObjectName(sheetName(page));
    // A hidden tab gets its caption without the underlined letter.
    const int at = PageControl1->addTab(sheet, fromCore(page.visible ? page.caption : withoutMnemonic(page.caption)));
    PageControl1->setTabVisible(at, page.visible);
    PageControl1->setTabEnabled(at, page.enabled);
    if (!page.hint.empty()) PageControl1->setTabToolTip(at, fromCore(page.hint));
  }
  // The Client tab in front (a case manager report: its template's tab),
  // entry 0 highlighted.
  PageControl1->setCurrentIndex(0);
  // When several visible pages match the active page, the last one wins; with none, the first tab
  // stays in front.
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
    // Each label is placed by absolute, scaled coordinates rather than by a layout, and it
    // remembers its entry index.
    auto* label = new CatalogueLabel(i, content, this);
    label->setText(fromCore(entry.labelText));
    label->setAlignment((entry.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    label->setGeometry(m_geometry.catalogueScaled(entry.labelLeft), m_geometry.catalogueScaled(entry.labelTop),
                       m_geometry.catalogueScaled(entry.labelWidth), m_geometry.labelHeight + 1);
    // Only Enabled entries take the focus; Hidden ones are not shown, and any other state shows
    // the label greyed.
    label->setEnabled(entry.state == EntryState::Enabled);
    label->setVisible(entry.state != EntryState::Hidden);
    m_labels[static_cast<std::size_t>(i)] = label;
    right = std::max(right, label->geometry().right());
    bottom = std::max(bottom, label->geometry().bottom());
  }
  // The content is sized to the labels' furthest edges plus 4 pixels, so the scroll area can reach
  // the last label.
  content->setFixedSize(right + 4, bottom + 4);
  scroll->setWidget(content);
  return scroll;
}

}  // namespace vexo::designer::windows
