// Joins the run dispatch to a report manager in the windows: the header
// comment and printing choices dialogs answer the run preparation, and the
// wait for an addendum's first run keeps the windows alive behind a small
// progress window whose Stop ends the wait.
#pragma once

#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

#include <memory>

#include "vexos/designer/windows/run_preparation_windows.h"
#include "vexos/manager/run_dispatch.h"

namespace vexo::manager::windows {

// Pumps the window events while the first run counts its pages.
class WindowLaunchWaiter : public LaunchWaiter {
 public:
  explicit WindowLaunchWaiter(QWidget* parent) : m_parent(parent) {}
  ~WindowLaunchWaiter() override { done(); }
  bool keepWaiting() override;
  // The wait is over: the progress window goes.
  void done();
  QProgressDialog* progress() const { return m_progress; }

 private:
  QWidget* m_parent;
  QPointer<QProgressDialog> m_progress;
};

class WindowRunDispatch {
 public:
  // `printers`: the installed printers (Qt Print Support's when null).
  WindowRunDispatch(QWidget* parent, const session::Session& session, store::WorkstationConfig& config,
                    store::PrinterSource* printers = nullptr);

  // Installs the dispatch on `manager`; the wait's progress window goes when it returns.
  void Join(ReportManager& manager);
  designer::windows::WindowRunPreparation& preparation() { return *m_preparation; }
  RunDispatcher& dispatcher() { return m_dispatcher; }
  WindowLaunchWaiter& waiter() { return m_waiter; }

 private:
  designer::windows::QtPrinterSource m_qtPrinters;
  printing::SystemNameClock m_clock;
  std::unique_ptr<designer::windows::WindowRunPreparation> m_preparation;
  WindowLaunchWaiter m_waiter;
  RunDispatcher m_dispatcher;
};

}  // namespace vexo::manager::windows
