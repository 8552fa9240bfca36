// The import and export strip (`Panel2`) of the report manager window: the
// other workstation's reports below the own list, Import and Export at the
// left and View and Print at the right. And the workstation items of the
// Import and Export menu, fifteen to a column.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vexos/manager/report_manager.h"
#include "vexos/manager/windows/report_list_view.h"

namespace vexo::manager::windows {

class TransferStrip : public QFrame {
 public:
  // `run` carries out the strip's commands (StripImport, StripExport,
  // StripView, StripPrint); `select` takes the list's selection.
  TransferStrip(std::function<void(Command)> run, std::function<void(int)> select, QWidget* parent = nullptr);

  ReportListView* list() const { return m_list; }
  DropButton* button(Command command) const;
  QLabel* title() const { return m_title; }
  QLabel* workstation() const { return m_workstation; }

  // Shows the manager's strip. `ownSide`: the own list had the focus last,
  // so only Export is offered; otherwise Import, View and Print.
  void sync(ReportManager& manager, bool ownSide);

 private:
  std::function<void(int)> m_select;
  ReportListView* m_list = nullptr;
  QLabel* m_title = nullptr;
  QLabel* m_workstation = nullptr;
  std::map<Command, DropButton*> m_buttons;
  std::vector<std::string> m_shownTexts;
  bool m_syncing = false;
};

// Fills `menu` (after its fixed items) with one item per other workstation,
// a new column after every fifteenth, or a disabled line saying there is
// none. `open` opens the strip on item `index`.
void AddWorkstationItems(QMenu* menu, const std::vector<store::WorkstationItem>& items,
                         const std::function<void(std::size_t index)>& open);

}  // namespace vexo::manager::windows
