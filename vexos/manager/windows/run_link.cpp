/*
 * Gives the run dispatch its windows: WindowLaunchWaiter keeps events flowing behind a busy
 * progress window during a launch wait, and WindowRunDispatch puts the preparation's dialogs, its
 * state, the clock and that waiter into the dispatcher's services. Join then hands the manager a
 * callback that dispatches each request and closes the progress window afterwards.
 */
#include "vexos/manager/windows/run_link.h"

#include <QApplication>

#include "vexos/manager/windows/choice_dialogs.h"
#include "vexos/store/recipient_list.h"

namespace vexo::manager::windows {

bool WindowLaunchWaiter::keepWaiting() {
  // The progress window is made on the first poll only, so a wait that never polls shows none.
  if (!m_progress) {
    m_progress = new QProgressDialog(QObject::tr("The report counts its pages for the addendum..."),
                                     QObject::tr("&Stop"), 0, 0, m_parent);
    m_progress->setWindowTitle(QObject::tr("VEXO Processing"));
    m_progress->setMinimumDuration(0);
    m_progress->setAutoClose(false);
    m_progress->show();
  }
  // Each poll handles events for up to 50 ms; the wait ends on Stop or when the application is
  // closing.
  QApplication::processEvents(QEventLoop::AllEvents, 50);
  return !m_progress->wasCanceled() && !QApplication::closingDown();
}

void WindowLaunchWaiter::done() {
  if (m_progress) m_progress->deleteLater();
  m_progress = nullptr;
}

WindowRunDispatch::WindowRunDispatch(QWidget* parent, const session::Session& session,
                                     store::WorkstationConfig& config, store::PrinterSource* printers)
    : m_preparation(std::make_unique<designer::windows::WindowRunPreparation>(
          parent, session, config, printers ? *printers : static_cast<store::PrinterSource&>(m_qtPrinters))),
      m_waiter(parent),
      m_dispatcher(RunDispatchServices{}) {
  RunDispatchServices& services = m_dispatcher.services();
  services.header = &m_preparation->headerCommentDialog();
  services.choices = &m_preparation->printChoicesDialog();
  services.clock = &m_clock;
  services.state = &m_preparation->state();
  services.launch.waiter = &m_waiter;
  services.chooseRecipient = [parent, &session](std::string& recipient) {
    const store::RecipientDialog dialog = [parent](const std::vector<std::string>& list,
                                                   std::optional<std::size_t> selected) -> std::optional<std::string> {
      // A selected index outside the list starts the dialog with empty text.
      EmailRecipientChoice choice(list, selected && *selected < list.size() ? list[*selected] : std::string());
      EmailRecipientDialog window(choice, parent);
      window.exec();
      if (choice.cancelled()) return std::nullopt;
      return choice.text;
    };
    return store::ChooseEmailRecipient(session.startup.dataFolder, session.startup.workstationId, recipient, dialog);
  };
}

void WindowRunDispatch::Join(ReportManager& manager) {
  manager.setRunDispatch([this](ReportManager& m, const RunRequest& request) {
    m_dispatcher.Dispatch(m, request);
    // Closes the progress window once the dispatch returns, whether or not a wait opened one.
    m_waiter.done();
  });
}

}  // namespace vexo::manager::windows
