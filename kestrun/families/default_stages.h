// The set-up steps of this build that other parts of the processor provide,
// assembled for the run controller.
#pragma once

#include "kestrun/setup/setup_stages.h"

namespace kestrun::families {

// The steps that are part of this build; the others stay empty.
setup::SetupStages DefaultSetupStages();

}  // namespace kestrun::families
