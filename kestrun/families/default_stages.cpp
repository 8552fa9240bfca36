// Assembles the set-up steps of this build.
#include "kestrun/families/default_stages.h"

#include "common/product_structures.h"

namespace kestrun::families {

setup::SetupStages DefaultSetupStages() {
  setup::SetupStages stages;
  stages.OpenProductFile = [](setup::RunState& state, int code) {
    // A failure has shown its message already.
    if (!vexo::common::OpenProductFile(state.Files, state.Layouts, state.Program.DataFolder, code)) {
      throw setup::AlreadyReported(vexo::common::UnableToOpenProductFileText(code));
    }
  };
  // The field sources, work files, transaction keys and column headings join
  // here as they are built.
  return stages;
}

}  // namespace kestrun::families
