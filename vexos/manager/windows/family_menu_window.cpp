/*
 * Main window holding the report-family menu; both its menu actions and the start-up dispatch go
 * through FamilyMenu, which calls back into showManager to run one family. showManager builds a
 * ReportManager, joins the designer and the shared run dispatch to it, then runs the manager
 * window modally. While it runs, m_managerWindow points at it so designer windows open over it.
 * end marks the program as ended and closes the window.
 */
#include "vexos/manager/windows/family_menu_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>

#include "platform/ui/server_wait_pump.h"
#include "vexos/manager/windows/designer_link.h"
#include "vexos/manager/windows/report_dialogs.h"

namespace vexo::manager::windows {

FamilyMenuWindow::FamilyMenuWindow(session::Session& session, store::WorkstationConfig& config,
                                   store::ManagerFileTable& files, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_config(config), m_files(files), m_menu(session) {
  setObjectName("RPMENUTEMP");
  setWindowTitle("QUILLCASTOR '38 VEXO");
  // Each tag is what openFamily receives from its menu item, and it is also the key in
  // m_familyActions.
  const std::pair<int, const char*> items[] = {{1, "VEXO &Cases"},
                                               {2, "VEXO &Transactions"},
                                               {3, "VEXO &Revenue Allocation"},
                                               {4, "VEXO &Docket Calendar"},
                                               {5, "VEXO Case &Manager"}};
  for (const auto& [tag, text] : items) {
    // The lambda captures a plain int copy of the tag.
    const int family = tag;
    m_familyActions.emplace(tag, menuBar()->addAction(text, this, [this, family] { openFamily(family); }));
  }
  menuBar()->addAction("E&xit", this, [this] { end(); });
  auto* body = new QLabel(this);
  body->setText(QString("Working date %1    Workstation %2\n\nChoose a report family from the menu.")
                    .arg(toWindowText(m_session.workingDate.display), toWindowText(m_session.startup.workstationId)));
  body->setAlignment(Qt::AlignCenter);
  setCentralWidget(body);
  resize(820, 200);  // the whole family menu in one row
  // On a screen narrower than the window, the width becomes the screen's minus 6; an 800-wide
  // screen gives 794.
  if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->size().width() < width())
    resize(screen->size().width() - 6, height());
}

void FamilyMenuWindow::start() {
  // The start is posted: one let through inside a server wait runs once
  // the wait is over.
  platform::ui::AfterServerWait(this, [this] { dispatch(); });
}

void FamilyMenuWindow::dispatch() {
  switch (m_menu.Dispatch()) {
    case FamilyMenu::Start::EndProgram: end(); return;
    case FamilyMenu::Start::WaitInMenu: return;
    case FamilyMenu::Start::OpenFamily: openFamily(0); return;
  }
}

void FamilyMenuWindow::openFamily(int menuTag) {
  const auto outcome = m_menu.OpenFamily(
      menuTag, [this](store::ReportFamily family, const OpeningMode& mode) { return showManager(family, mode); });
  if (outcome == FamilyMenu::Outcome::EndProgram) end();
}

FamilyMenu::Closed FamilyMenuWindow::showManager(store::ReportFamily family, const OpeningMode& mode) {
  // The manager lives only for this call; a new one is built each time a family is opened.
  ReportManager manager(m_session, m_config, m_files, family, mode);
  // The parent answers the manager window while one is shown, and this menu window otherwise.
  JoinDesigner(manager, [this]() -> QWidget* { return m_managerWindow ? static_cast<QWidget*>(m_managerWindow) : this; },
               designerHooks);
  // The run dispatch lasts the program run: its header prompt and printing choices carry over.
  if (!m_runs) {
    // Made only for the first manager shown, and prepareRuns runs only then; later managers join
    // the same dispatch.
    m_runs = std::make_unique<WindowRunDispatch>(this, m_session, m_config, printers);
    if (prepareRuns) prepareRuns(*m_runs);
  }
  m_runs->Join(manager);
  if (prepareManager) prepareManager(manager);
  switch (manager.Show()) {
    case ReportManager::ShowOutcome::EndProgram: return {true, 0};
    case ReportManager::ShowOutcome::NotShown: return {false, 0, true};
    case ReportManager::ShowOutcome::Shown: break;
  }
  ReportManagerWindow window(manager, this);
  // m_managerWindow points at a local window and is cleared after exec, so the designer's parent
  // lambda never answers a destroyed window.
  m_managerWindow = &window;
  if (managerShown) managerShown(window);
  window.exec();
  m_managerWindow = nullptr;
  // The end request and the family to go to are read from the manager after its window has closed.
  return {manager.endProgramRequested(), manager.exitChoice().goToFamily};
}

void FamilyMenuWindow::end() {
  m_ended = true;
  close();
}

}  // namespace vexo::manager::windows
