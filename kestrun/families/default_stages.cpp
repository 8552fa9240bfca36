// Assembles the set-up steps of this build.
#include "kestrun/families/default_stages.h"

namespace kestrun::families {

setup::SetupStages DefaultSetupStages() {
  setup::SetupStages stages;
  // The field sources, work files, transaction keys and column headings join
  // here as they are built.
  return stages;
}

}  // namespace kestrun::families
