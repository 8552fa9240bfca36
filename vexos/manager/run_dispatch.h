// The run dispatch (`BitBtn7DragDrop` for Print, Mail Labels, Legacy Print,
// another workstation's Print, Add to Stack, and the stacker's and main
// menu's runs): the selected report is loaded for a run, checked, prepared
// by the designer's run preparation (which opens no window for a run) and
// handed to the processor launch. The questions of the preparation and the
// launch's services come from the front (the windows, or a headless run), so
// every front runs this same code. The report is read once: the run takes
// the definition as read with it (processor_launch.h).
#pragma once

#include <functional>

#include "vexos/casemanager/print_choices.h"
#include "vexos/designer/run_preparation.h"
#include "vexos/manager/processor_launch.h"
#include "vexos/manager/report_manager.h"
#include "vexos/store/stack_file.h"

namespace vexo::manager {

struct RunDispatchServices {
  designer::HeaderCommentSource* header = nullptr;
  printing::PrintChoicesSource* choices = nullptr;
  printing::NameClock* clock = nullptr;
  // What lasts between the runs of one program run (the header prompt, the choices).
  designer::RunProgramState* state = nullptr;
  // Start, wait and case manager output; writeStackEntry and legacyProgram
  // are filled in by the dispatch.
  LaunchServices launch;
  // The e-mail recipient of a stacked run.
  store::RecipientChooser chooseRecipient;
  // Told of every launch (the headless front waits for the runs it started).
  std::function<void(LaunchResult&)> launched;
};

// The printing choices of a case manager run.
casemanager::CaseManagerPrintChoices CaseManagerChoicesOf(const printing::PrintChoices& choices,
                                                          const std::string& emailAddress);

class RunDispatcher {
 public:
  explicit RunDispatcher(RunDispatchServices services) : m_services(std::move(services)) {}

  // The dispatch of one run on the manager's selection.
  void Dispatch(ReportManager& manager, const RunRequest& request);
  // Installs Dispatch as the manager's run dispatch (the dispatcher outlives the manager).
  void Join(ReportManager& manager);

  RunDispatchServices& services() { return m_services; }

 private:
  RunDispatchServices m_services;
};

}  // namespace vexo::manager
