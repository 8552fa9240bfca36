#include "vexos/manager/windows/transfer_strip.h"

#include <QGridLayout>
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
  }
  auto* action = new QWidgetAction(menu);
  action->setDefaultWidget(grid);
  menu->addAction(action);
}

}  // namespace vexo::manager::windows
