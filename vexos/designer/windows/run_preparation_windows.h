// The run preparation of a print from the windows: the printers Qt Print
// Support knows, the header comment dialog and the printing choices dialog
// behind the preparation's interfaces, and the hook the designer's loading
// calls for a print.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "vexos/designer/run_preparation.h"
#include "vexos/designer/windows/print_choices_dialog.h"
#include "vexos/session/session.h"
#include "vexos/store/workstation_config.h"

namespace vexo::designer::windows {

// The printers of the print system (CUPS underneath), by Qt Print Support.
class QtPrinterSource : public store::PrinterSource {
 public:
  std::vector<std::string> printerNames() override;
};

// "Enter report header comment:" (THdrCommF) as the preparation asks it.
class HeaderCommentDialog : public HeaderCommentSource {
 public:
  explicit HeaderCommentDialog(QWidget* parent) : m_parent(parent) {}
  HeaderCommentAnswer ask(const std::string& preset) override;
  // Tests drive the dialog from here instead of a modal loop.
  void setDriver(std::function<void(class THdrCommF&)> driver) { m_driver = std::move(driver); }

 private:
  QWidget* m_parent;
  std::function<void(THdrCommF&)> m_driver;
};

// Everything a print from the windows needs for the program run: the two
// dialogs, the state kept between runs, and the preparer.
class WindowRunPreparation {
 public:
  WindowRunPreparation(QWidget* parent, const session::Session& session, store::WorkstationConfig& config,
                       store::PrinterSource& printers);

  // For DesignerHooks::prepareRun: each print's prepared run lands in prepared().
  RunPreparation hook() { return m_preparer.hook(m_prepared); }
  const std::optional<PreparedRun>& prepared() const { return m_prepared; }
  RunProgramState& state() { return m_state; }
  TPrntDefF& printChoicesDialog() { return m_choicesDialog; }
  HeaderCommentDialog& headerCommentDialog() { return m_headerDialog; }

 private:
  printing::SystemNameClock m_clock;
  RunProgramState m_state;
  TPrntDefF m_choicesDialog;
  HeaderCommentDialog m_headerDialog;
  RunPreparer m_preparer;
  std::optional<PreparedRun> m_prepared;
};

}  // namespace vexo::designer::windows
