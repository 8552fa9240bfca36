// Joins the report designer to a report manager: Modify opens the selected
// report in it, Add and Copy the new report, and the import strip's View
// another workstation's report read-only, each under the manager's caption.
#pragma once

#include <QWidget>

#include <functional>

#include "vexos/designer/windows/open_designer.h"
#include "vexos/manager/report_manager.h"

namespace vexo::manager::windows {

// Installs the designer hooks on `manager`. `parent` answers the window the
// designer opens over (the manager window once it exists); `hooks` carry the
// screen it is laid out for and, in tests, what drives the shown window.
void JoinDesigner(ReportManager& manager, std::function<QWidget*()> parent,
                  const designer::windows::DesignerHooks& hooks = {});

}  // namespace vexo::manager::windows
