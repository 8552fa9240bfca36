#include "vexos/manager/windows/transfer_strip.h"

#include <algorithm>

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "platform/ui/qt_ui.h"

namespace vexo::manager::windows {
namespace {

constexpr int kStripListHeight = 112;

struct StripButton {
  Command command;
  const char* text;
  const char* name;
  const char* acceptedSource;  // the list whose reports a drop on it takes
};

// Import and Export at the left, View and Print at the right.
const StripButton kStripButtons[] = {
    {Command::StripImport, "Impo&rt", "ImportBitBtn", kStripListSource},
    {Command::StripExport, "&Export", "ExportBitBtn", kReportListSource},
    {Command::StripView, "&View", "ViewBitBtn", kStripListSource},
    {Command::StripPrint, "Pri&nt", "PrintImpBitBtn", kStripListSource},
};

QString shown(const std::string& text) { return platform::ui::fromWindows1252(text); }

// The workstation items are widgets inside the menu (for its columns), so
// the menu's own key handling stops at them. This gives them the menu's
// ways, on a current item of its own rather than the focus (the menu bar
// takes the focus from a menu opened by Alt and a letter, and a key goes
// to whatever last had the focus inside the open menu): one item is
// highlighted at a time, the menu's or a workstation. The workstations
// become current where the menu makes its item of them the current one
// (opened by Alt+I with the items before them off, the mouse over them) and
// by Down from the last item before them; then Up and Down move within a
// column (Tab and Shift+Tab the same), Left and Right between columns,
// Enter chooses, and Up from the first goes back to the menu's own items
// while one of them can be chosen.
// Each opening starts with the menu's own items.
class WorkstationItemKeys : public QObject {
 public:
  WorkstationItemKeys(QMenu* menu, QWidgetAction* action, std::vector<QPushButton*> items)
      : QObject(menu), m_menu(menu), m_action(action), m_items(std::move(items)) {
    for (QPushButton* item : m_items) {
      item->setAttribute(Qt::WA_Hover);
      item->installEventFilter(this);
    }
    menu->installEventFilter(this);
    QObject::connect(menu, &QMenu::aboutToShow, this, [this] { setCurrent(-1); });
    QObject::connect(menu, &QMenu::hovered, this, [this](QAction* hovered) {
      if (hovered != m_action) setCurrent(-1);
      else if (m_current < 0) setCurrent(0);
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto at = std::find(m_items.begin(), m_items.end(), watched);
    // The mouse moved over an item (not one the menu opened under it).
    if (at != m_items.end() && event->type() == QEvent::HoverMove) {
      if (m_current != at - m_items.begin()) setCurrent(static_cast<int>(at - m_items.begin()));
      return false;
    }
    if (event->type() != QEvent::KeyPress || (watched != m_menu && at == m_items.end())) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (m_current < 0) return downIntoItems(key);
    int down = 0, across = 0;
    switch (key) {
      case Qt::Key_Return:
      case Qt::Key_Enter: m_items[static_cast<std::size_t>(m_current)]->click(); return true;
      case Qt::Key_Down:
      case Qt::Key_Tab: down = 1; break;
      case Qt::Key_Up:
      case Qt::Key_Backtab: down = -1; break;
      case Qt::Key_Right: across = 1; break;
      case Qt::Key_Left: across = -1; break;
      default: return false;
    }
    const auto index = static_cast<std::size_t>(m_current);
    if (const auto next = store::ImportMenuItemAfterKey(index, m_items.size(), down, across)) {
      setCurrent(static_cast<int>(*next));
      return true;
    }
    // Up from the first goes back to the menu's own items when one of them
    // can be chosen; with all of them off (no workstation open) it stays,
    // so that Enter still chooses what is highlighted.
    if (down < 0 && index == 0) {
      if (lastOwnItem()) backToMenu();
      return true;
    }
    // Left and Right with no column there go on to the menu bar's
    // neighbours, as from any item of the menu.
    if (across != 0) {
      setCurrent(-1);
      QCoreApplication::sendEvent(m_menu, event);
    }
    return true;
  }

 private:
  // The highlighted workstation (-1: none, the keys are the menu's). The
  // item takes the focus too, so the keys come to it while the menu is open.
  void setCurrent(int index) {
    m_current = index;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
      QPushButton* item = m_items[i];
      const bool current = static_cast<int>(i) == index;
      if (item->property("current").toBool() == current) continue;
      item->setProperty("current", current);
      item->style()->unpolish(item);
      item->style()->polish(item);
    }
    if (index >= 0) {
      if (m_menu->activeAction() != m_action) m_menu->setActiveAction(m_action);
      m_items[static_cast<std::size_t>(index)]->setFocus(Qt::TabFocusReason);
    } else {
      for (QPushButton* item : m_items) item->clearFocus();
    }
  }

  // Down (or Tab) from the menu's last own item, or from none, comes to the
  // first workstation, which the menu itself would pass over.
  bool downIntoItems(int key) {
    if ((key != Qt::Key_Down && key != Qt::Key_Tab) || m_menu->activeAction() != lastOwnItem()) return false;
    setCurrent(0);
    return true;
  }

  // The menu's last item before the workstations that can be chosen.
  QAction* lastOwnItem() const {
    QAction* before = nullptr;
    for (QAction* action : m_menu->actions()) {
      if (action == m_action) break;
      if (!action->isSeparator() && action->isEnabled() && action->isVisible()) before = action;
    }
    return before;
  }

  void backToMenu() {
    setCurrent(-1);
    m_menu->setFocus();
    m_menu->setActiveAction(lastOwnItem());
  }

  QMenu* m_menu;
  QWidgetAction* m_action;
  std::vector<QPushButton*> m_items;
  int m_current = -1;
};

}  // namespace

TransferStrip::TransferStrip(std::function<void(Command)> run, std::function<void(int)> select, QWidget* parent)
    : QFrame(parent), m_select(std::move(select)) {
  setObjectName("Panel2");
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->setSpacing(2);
  auto* labels = new QHBoxLayout;
  m_title = new QLabel(this);
  m_workstation = new QLabel(this);
  QFont bold = m_workstation->font();
  bold.setBold(true);
  m_workstation->setFont(bold);
  labels->addWidget(m_title);
  labels->addWidget(m_workstation, 1);
  layout->addLayout(labels);

  m_list = new ReportListView(this, kStripListSource);
  m_list->setFixedHeight(kStripListHeight);
  // A report of the own list dropped here is exported.
  m_list->setDrop({[](const QString& source) { return source == kReportListSource; },
                   [run] { run(Command::StripExport); }});
  layout->addWidget(m_list);
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!m_syncing) m_select(row);
  });

  auto* buttons = new QHBoxLayout;
  for (const StripButton& spec : kStripButtons) {
    auto* button = new DropButton(spec.text, this);
    button->setObjectName(spec.name);
    button->setMinimumWidth(110);
    const Command command = spec.command;
    const QString source = spec.acceptedSource;
    connect(button, &QPushButton::clicked, this, [run, command] { run(command); });
    button->drop = {[source](const QString& from) { return from == source; }, [run, command] { run(command); }};
    m_buttons.emplace(command, button);
    if (command == Command::StripView) buttons->addStretch(1);
    buttons->addWidget(button);
  }
  // Tab in the strip's list goes on to Import.
  setTabOrder(m_list, m_buttons.at(Command::StripImport));
  layout->addLayout(buttons);
}

DropButton* TransferStrip::button(Command command) const {
  const auto found = m_buttons.find(command);
  return found == m_buttons.end() ? nullptr : found->second;
}

void TransferStrip::sync(ReportManager& manager, bool ownSide) {
  m_syncing = true;
  const TransferCaptions captions = manager.transferCaptions();
  m_title->setText(shown(captions.stripTitle));
  m_workstation->setText(shown(captions.workstation));
  m_list->showTexts(manager.otherListTexts(), manager.family());
  m_list->setCurrentRow(manager.otherSelectedIndex());
  for (auto& [command, button] : m_buttons) {
    const bool side = command == Command::StripExport ? ownSide : !ownSide;
    button->setEnabled(side && manager.state(command).enabled);
  }
  m_syncing = false;
}

void AddWorkstationItems(QMenu* menu, const std::vector<store::WorkstationItem>& items,
                         const std::function<void(std::size_t index)>& open) {
  if (items.empty()) {
    menu->addAction("No other workstation has reports of this family")->setEnabled(false);
    return;
  }
  // Qt menus have no column breaks of their own: the items are a grid of
  // flat buttons inside the menu.
  auto* grid = new QWidget(menu);
  grid->setObjectName("ImportMenuItems");
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  int column = 0;
  int row = 0;
  std::vector<QPushButton*> buttons;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0 && store::StartsImportMenuColumn(i)) {
      ++column;
      row = 0;
    }
    auto* item = new QPushButton(shown(items[i].Caption()), grid);
    item->setObjectName(QString("ImportMenuItem%1").arg(i));
    item->setFlat(true);
    item->setStyleSheet(
        "QPushButton { text-align: left; padding: 3px 18px; border: none; }"
        "QPushButton[current=\"true\"] { background: palette(highlight); color: palette(highlighted-text); }");
    QObject::connect(item, &QPushButton::clicked, menu, [menu, open, i] {
      menu->close();
      open(i);
    });
    layout->addWidget(item, row++, column);
    buttons.push_back(item);
  }
  auto* action = new QWidgetAction(menu);
  action->setDefaultWidget(grid);
  menu->addAction(action);
  new WorkstationItemKeys(menu, action, std::move(buttons));
}

}  // namespace vexo::manager::windows
