// The report manager window `TVEXOF`: the report list of one family with the
// case manager's category list, the annotation memo, the button panel, the
// menus and the status bar. It shows the ReportManager's state and sends the
// user's actions to it; nothing here decides anything.
#pragma once

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>

#include <map>
#include <memory>

#include "vexos/manager/report_manager.h"
#include "vexos/manager/windows/choice_dialogs.h"
#include "vexos/manager/windows/report_dialogs.h"
#include "vexos/manager/windows/report_list_view.h"
#include "vexos/manager/windows/transfer_strip.h"

namespace vexo::manager::windows {

class ReportManagerWindow : public QDialog {
 public:
  // `manager` has been shown (ReportManager::Show answered Shown).
  explicit ReportManagerWindow(ReportManager& manager, QWidget* parent = nullptr);

  ReportManager& manager() { return m_manager; }
  // Brings every control in line with the manager's state.
  void sync();

  // ---- The controls (for the window tests) ----------------------------------------------------
  ReportListView* reportList() const { return m_list; }
  QListWidget* categoryList() const { return m_categories; }
  QPlainTextEdit* memo() const { return m_memo; }
  DropButton* button(Command command) const;
  QAction* action(Command command) const;
  QAction* fontAction(ReportFont font) const;
  QAction* goToAction(int tag) const;
  QMenu* popupMenu() const { return m_popup; }
  // The popup's items: Modify, Delayed execution, Turn off delayed printing,
  // Enable/Disable execution from the main menu.
  QAction* popupAction(Command command) const;
  // Brings the popup's captions and states in line with the selection.
  void updatePopup();
  // Opens the popup at `at` of the list's viewport (the mouse's right
  // button, the Menu key, Shift+F10), while a report is selected.
  void showPopup(const QPoint& at);
  QLabel* statusPanel(int index) const;
  QMenu* transferMenu() const { return m_transferMenu; }
  TransferStrip* strip() const { return m_strip; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenus(QMenuBar* bar);
  void buildButtons(QWidget* panel);
  QAction* addCommand(QMenu* menu, const QString& text, Command command);
  void run(Command command);
  // Runs `step` as a command of the window, then shows the model again;
  // inside a server wait, once the wait is over.
  void runThen(const std::function<void()>& step);
  void runStep(const std::function<void()>& step);
  void fillList();
  void layoutButtons();
  void updateTransferMenu();
  void installDialogs();
  void openWorkstation(std::size_t index);
  void setSide(bool own);
  // A delayed-run program started from here has ended: the list and status
  // bar show the schedule as it now stands.
  void watchDelayedRun();
  // A list that could not be read (its database server gone) is read again
  // now and then while no command runs, and shown once it can be; not while
  // a try takes long (the next command then reads it).
  void retryUnreadList();

  ReportManager& m_manager;
  ReportListView* m_list = nullptr;
  QListWidget* m_categories = nullptr;
  QPlainTextEdit* m_memo = nullptr;
  QWidget* m_buttonPanel = nullptr;
  QStatusBar* m_status = nullptr;
  std::vector<QLabel*> m_panels;
  QMenu* m_popup = nullptr;
  std::map<Command, QAction*> m_popupActions;
  QMenu* m_transferMenu = nullptr;
  TransferStrip* m_strip = nullptr;
  TimedRunPrompter m_runTimePrompter{this};
  // The annotation dialog of the Annotate that runs, open until it ends.
  std::unique_ptr<AnnotationDialog> m_annotationDialog;
  std::map<Command, DropButton*> m_buttons;
  std::map<Command, QAction*> m_actions;
  std::map<ReportFont, QAction*> m_fonts;
  std::map<int, QAction*> m_goTo;
  bool m_syncing = false;
  int m_steps = 0;  // commands running (a dialog of one may be open)
  bool m_quietRetries = true;
  bool m_retryDue = false;  // a retry waits for the end of a server wait
  bool m_minimumFixed = false;
  bool m_ownSide = false;  // the own list, not the strip's, had the focus last
};

}  // namespace vexo::manager::windows
