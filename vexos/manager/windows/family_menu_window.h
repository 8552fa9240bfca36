// The start-up window `TRPMENUTEMP`: the program's main window with the
// family menu. It carries out the start-up's dispatch and shows the report
// manager of each family opened, modally, until the user leaves.
#pragma once

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>

#include "vexos/designer/windows/open_designer.h"
#include "vexos/manager/family_menu.h"
#include "vexos/manager/report_manager.h"
#include "vexos/manager/windows/report_manager_window.h"
#include "vexos/manager/windows/run_link.h"
#include "vexos/session/session.h"
#include "vexos/store/manager_file_table.h"
#include "vexos/store/workstation_config.h"

namespace vexo::manager::windows {

class FamilyMenuWindow : public QMainWindow {
 public:
  FamilyMenuWindow(session::Session& session, store::WorkstationConfig& config, store::ManagerFileTable& files,
                   QWidget* parent = nullptr);

  // What the start-up asked for: opens the family, waits in the menu, or ends.
  void start();
  // Opens the family of a menu item (tag 1-5), as the family menu does.
  void openFamily(int menuTag);
  // True once the program is to end (the window has closed itself).
  bool ended() const { return m_ended; }

  // Called for every manager before it is shown, after the designer joined
  // it (tests put their own hooks in here).
  std::function<void(ReportManager&)> prepareManager;
  // What the designer is opened with (tests drive its window through `shown`).
  designer::windows::DesignerHooks designerHooks;
  // Called with every manager window just before it runs modally (tests
  // drive the window from here).
  std::function<void(ReportManagerWindow&)> managerShown;
  // The installed printers (Qt Print Support's when null), and a call with
  // the run dispatch once it is made (tests drive its dialogs from here).
  store::PrinterSource* printers = nullptr;
  std::function<void(WindowRunDispatch&)> prepareRuns;
  WindowRunDispatch* runDispatch() const { return m_runs.get(); }

  QAction* familyAction(int tag) const { return m_familyActions.at(tag); }

 private:
  void dispatch();
  FamilyMenu::Closed showManager(store::ReportFamily family, const OpeningMode& mode);
  void end();

  session::Session& m_session;
  store::WorkstationConfig& m_config;
  store::ManagerFileTable& m_files;
  FamilyMenu m_menu;
  ReportManagerWindow* m_managerWindow = nullptr;  // while one is shown
  std::map<int, QAction*> m_familyActions;
  std::unique_ptr<WindowRunDispatch> m_runs;
  bool m_ended = false;
};

}  // namespace vexo::manager::windows
