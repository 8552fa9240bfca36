/*
 * Connects the run preparation of a print to Qt. Printer names come from Qt Print Support
 * converted to Windows-1252, the header comment is asked through THdrCommF, and
 * WindowRunPreparation builds the printing choices dialog and the preparer from the session. The
 * preparer gets both dialogs, the RunProgramState kept between runs, and the shared clock.
 */
#include "vexos/designer/windows/run_preparation_windows.h"

#include <QPrinterInfo>

#include "platform/text/cp1252.h"
#include "platform/ui/qt_ui.h"
#include "vexos/designer/windows/design_dialog_windows.h"

namespace vexo::designer::windows {
namespace {

// stackerManager holds only when started on the Stacker form; traceCreation needs the developer
// trace and argument "D" together.
printing::PrintChoicesEnvironment choicesEnvironment(const session::Session& session) {
  printing::PrintChoicesEnvironment environment;
  environment.dataFolder = session.startup.dataFolder;
  environment.programFolder = session.startup.programFolder;
  environment.wsid = session.startup.workstationId;
  environment.workingDate = session.workingDate.value;
  environment.format = session.format;
  environment.stackerManager = session.commandLine.form == session::StartForm::Stacker;
  environment.traceCreation = session.startup.developerTrace && session.commandLine.argument1 == "D";
  return environment;
}

}  // namespace

std::vector<std::string> QtPrinterSource::printerNames() {
  std::vector<std::string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames())
    names.push_back(platform::text::utf8ToCp1252(name.toStdString()));
  return names;
}

HeaderCommentAnswer HeaderCommentDialog::ask(const std::string& preset) {
  HeaderCommentForm form;
  form.comment = preset;
  {
    // Scoped so the dialog is gone before the answer is read from the form it filled.
    THdrCommF dialog(form, m_parent);
    // Over the window the print came from, not the family menu behind it.
    platform::ui::CentreWhenShown(dialog, platform::ui::WorkingWindow(&dialog, m_parent));
    platform::ui::QtUi ui(&dialog);
    // With a driver the current Ui stays in use; otherwise the dialog's own QtUi does.
    platform::ui::ScopedUi scoped(m_driver ? platform::ui::current() : static_cast<platform::ui::Ui&>(ui));
    if (m_driver) {
      dialog.show();
      m_driver(dialog);
      // A dialog the driver leaves open is closed as if cancelled.
      if (dialog.isVisible()) dialog.reject();
    } else {
      dialog.exec();
    }
  }
  return {form.comment, form.dontAsk, form.printCancelled};
}

WindowRunPreparation::WindowRunPreparation(QWidget* parent, const session::Session& session,
                                           store::WorkstationConfig& config, store::PrinterSource& printers)
    : m_choicesDialog(choicesEnvironment(session), config, printers, m_clock, parent),
      m_headerDialog(parent),
      m_preparer(RunPreparationContext::FromSession(session), m_headerDialog, m_choicesDialog, m_state, m_clock) {
  m_state.suppressHeaderPrompt = session.startup.suppressHeaderPrompt;
}

}  // namespace vexo::designer::windows
