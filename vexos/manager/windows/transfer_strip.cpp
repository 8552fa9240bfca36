#include "vexos/manager/windows/transfer_strip.h"

#include <algorithm>

#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QHBoxLayout>
#include <QPushButton>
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
    {Command::StripImport, "&Import", "ImportBitBtn", kStripListSource},
    {Command::StripExport, "&Export", "ExportBitBtn", kReportListSource},
    {Command::StripView, "&View", "ViewBitBtn", kStripListSource},
    {Command::StripPrint, "&Print", "PrintImpBitBtn", kStripListSource},
};

QString shown(const std::string& text) { return platform::ui::fromWindows1252(text); }

// The arrow keys, Tab and Enter on the workstation items, which as widgets
// inside the menu get none of the menu's own key handling: Up and Down
// within a column (Tab and Shift+Tab the same), Left and Right between
// columns, Enter chooses; Up from the first item goes back to the menu's
// own items.
class WorkstationItemKeys : public QObject {
 public:
  WorkstationItemKeys(QMenu* menu, std::vector<QPushButton*> items) : QObject(menu), m_menu(menu), m_items(std::move(items)) {
    for (QPushButton* item : m_items) item->installEventFilter(this);
    menu->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    if (watched == m_menu) return downIntoItems(static_cast<QKeyEvent*>(event)->key());
    const auto at = std::find(m_items.begin(), m_items.end(), watched);
    if (at == m_items.end()) return false;
    const std::size_t index = static_cast<std::size_t>(at - m_items.begin());
    int down = 0, across = 0;
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: (*at)->click(); return true;
      case Qt::Key_Down:
      case Qt::Key_Tab: down = 1; break;
      case Qt::Key_Up:
      case Qt::Key_Backtab: down = -1; break;
      case Qt::Key_Right: across = 1; break;
      case Qt::Key_Left: across = -1; break;
      default: return false;
    }
    if (const auto next = store::ImportMenuItemAfterKey(index, m_items.size(), down, across)) {
      m_items[*next]->setFocus(Qt::TabFocusReason);
    } else if (down < 0 && index == 0) {
      backToMenu();
    }
    return true;
  }

 private:
  // Down (or Tab) from the menu's last own item comes to the first
  // workstation, which the menu itself would pass over.
  bool downIntoItems(int key) {
    // (All of them off, as before a workstation is chosen: the first Down.)
    if ((key != Qt::Key_Down && key != Qt::Key_Tab) || m_menu->activeAction() != lastOwnItem()) return false;
    m_items.front()->setFocus(Qt::TabFocusReason);
    return true;
  }

  // The menu's last own item before the workstations.
  QAction* lastOwnItem() const {
    QAction* before = nullptr;
    for (QAction* action : m_menu->actions()) {
      if (qobject_cast<QWidgetAction*>(action)) break;
      if (!action->isSeparator() && action->isEnabled() && action->isVisible()) before = action;
    }
    return before;
  }

  void backToMenu() {
    QAction* before = lastOwnItem();
    m_menu->setFocus();
    if (before) m_menu->setActiveAction(before);
  }

  QMenu* m_menu;
  std::vector<QPushButton*> m_items;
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
        "QPushButton:hover, QPushButton:focus { background: palette(highlight); color: palette(highlighted-text); }");
    QObject::connect(item, &QPushButton::clicked, menu, [menu, open, i] {
      menu->close();
      open(i);
    });
    layout->addWidget(item, row++, column);
    buttons.push_back(item);
  }
  // The menu's arrow keys come to the items through the grid: it passes the
  // focus on to the first of them.
  grid->setFocusPolicy(Qt::StrongFocus);
  grid->setFocusProxy(buttons.front());
  new WorkstationItemKeys(menu, std::move(buttons));
  auto* action = new QWidgetAction(menu);
  action->setDefaultWidget(grid);
  menu->addAction(action);
}

}  // namespace vexo::manager::windows
