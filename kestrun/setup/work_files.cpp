// Creation of the run's work files.
#include "kestrun/setup/work_files.h"

#include <filesystem>
#include <system_error>

#include "common/run_files/left_run_files.h"
#include "common/constants.h"
#include "common/qc_file_structure.h"
#include "kestrun/setup/setup_stages.h"
#include "kestrun/setup/text_columns.h"
#include "common/run_files/run_folder.h"
#include "platform/paths/file_in_use.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"

namespace kestrun::setup {

namespace {

using vexo::common::kContactWfdLine;

// Marks a new work file as in use by this run (see WorkFileState::InUse). A
// lock that cannot be taken only loses that protection: the run goes on.
void holdInUse(RunState& state, const std::string& path) {
  auto lock = std::make_shared<platform::paths::InUseLock>(path);
  if (lock->held()) state.Work.InUse.push_back(std::move(lock));
}

// Key number 255 asks the layer for a key 0 that is no autoincrement key.
constexpr std::uint8_t kPlainKeyZero = 255;

[[noreturn]] void reported(const std::string& text) {
  platform::ui::showError(text);
  throw AlreadyReported(text);
}

// A file of the same name that a running report still holds is that run's,
// not an earlier one's: deleting it would spoil the other report.
void removeEarlierFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  if (platform::paths::isInUse(path)) throw std::runtime_error("The file " + path + " is in use by another report run.");
  if (!std::filesystem::remove(path, ec) || ec)
    throw std::runtime_error("The file " + path + " of an earlier run could not be deleted: " + ec.message());
}

// Opens `path` in `slot` with the layouts off (a work file's structure is
// built here, not taken from a product layout).
void openWorkFile(RunState& state, int slot, const std::string& name, bool buildLayout) {
  auto& files = state.Files;
  const bool saved = files.BuildLayoutOnOpen;
  files.BuildLayoutOnOpen = buildLayout;
  try {
    files.BtrOpenFile(slot, name, 0);
  } catch (...) {
    files.BuildLayoutOnOpen = saved;
    throw;
  }
  files.BuildLayoutOnOpen = saved;
}

void createDocketIndex(RunState& state) {
  const std::string name = WorkFileName(state, kDocketIndexExtension);
  std::string error = "KeyOnly";  // asks the layer for a key-only file
  const vexo::common::BtrKeySegment key{kPlainKeyZero, 1, kDocketIndexKeyLength, false, false, false};
  if (!state.Files.BtrCreateFile(name, kDocketIndexKeyLength, {key}, false, error, 255, /*workFile=*/true)) {
    reported("Unable to create outputfile " + name + "." + "\r\r" + error + kContactWfdLine);
  }
  state.Work.DocketIndexFileName = name;
  holdInUse(state, name);
  openWorkFile(state, kDocketIndexSlot, name + ";DI", true);
}

void createSortFile(RunState& state, const std::string& name) {
  const WorkFileLayout& layout = state.Work.Layout;
  removeEarlierFile(name);
  std::string error;
  const vexo::common::BtrKeySegment key{kPlainKeyZero, 1, static_cast<std::uint16_t>(layout.KeyLength), true, false,
                                        false};
  if (!state.Files.BtrCreateFile(name, layout.RecordLength, {key}, false, error, 255, /*workFile=*/true)) {
    reported("Unable to create outputfile.\r\r" + error + kContactWfdLine);
  }
  state.Work.SortFileName = name;
  holdInUse(state, name);
  openWorkFile(state, kSortWorkSlot, name + ";VO", false);
  auto structure = state.Files.Structure(kSortWorkSlot);
  if (!structure) {
    structure = std::make_shared<vexo::common::TQCFileStructure>();
    structure->FileNo = static_cast<std::uint8_t>(kSortWorkSlot);
    state.Files.SetStructure(kSortWorkSlot, structure);
  }
  structure->SetBufferLength(layout.RecordLength);
  for (std::size_t k = 0; k < layout.Columns.size(); ++k) {
    const WorkColumn& column = layout.Columns[k];
    auto field = vexo::common::AddStringField(*structure, WorkColumnName(static_cast<int>(k)), static_cast<int>(k),
                                              column.Width, column.Position, vexo::common::kKindRaw);
    field->SetTag(column.Tag);
    const bool holdsRunField = column.Kind == WorkColumnKind::SortField ||
                               column.Kind == WorkColumnKind::AllocationKey ||
                               column.Kind == WorkColumnKind::PrintedField ||
                               (column.Kind == WorkColumnKind::TotalSortValue && IsRunFieldTag(column.Tag));
    if (holdsRunField) state.Setup.RunFields.at(static_cast<std::size_t>(column.Tag)).WorkField = field;
  }
}

void createSecondSortFile(RunState& state, const std::string& name) {
  removeEarlierFile(name);
  auto& files = state.Files;
  files.BtrCloneFile(kSortWorkSlot, name);
  state.Work.SecondSortFileName = name;
  holdInUse(state, name);
  openWorkFile(state, kSecondSortSlot, name, false);
  files.BtrSetIndex(kSecondSortSlot, 0);
  auto copy = vexo::common::CloneFileStructure(files, *files.Structure(kSortWorkSlot), kSecondSortSlot,
                                               state.Work.Layout.RecordLength);
  copy->SetAutoUnpack(true);
}

}  // namespace

std::string WorkFileName(const RunState& state, const std::string& extension) {
  const std::string name = ColumnsOf(state.Line.RunLine, 139, 144) + state.Line.SetNumber + extension;
  auto inside = platform::paths::insideFolder(vexo::common::RunFolder(state.Program.DataFolder), name);
  if (!inside.ok()) throw std::runtime_error(inside.error);
  return inside.path;
}

void CreateWorkFiles(RunState& state) {
  WorkFileState& work = state.Work;
  // What gone runs left in the run folder goes first: a run's file that
  // nothing holds is nobody's any more.
  try {
    vexo::common::RemoveLeftRunFiles(vexo::common::RunFolder(state.Program.DataFolder));
  } catch (const std::runtime_error&) {
    // No run folder: nothing was left in it; WorkFileName says why below.
  }
  for (TVEXODat& field : state.Setup.RunFields) field.WorkField.reset();

  WorkFilePlan plan;
  try {
    plan = PlanWorkFiles(state);
  } catch (const std::exception&) {
    reported(std::string("Unable to determine output file structure in preparation for processing your report.") +
             kContactWfdLine);
  }
  work.SortToWorkFile = plan.SortToWorkFile;
  work.CreateDocketIndex = plan.CreateDocketIndex;
  work.SecondPass = plan.SecondPass;
  work.Layout = plan.Layout;
  work.AllocationKeyFields = plan.AllocationKeyFields;
  work.AllocationGroupBy = plan.AllocationGroupBy;
  work.CoordAtty = plan.CoordAtty;

  if (plan.CreateDocketIndex) createDocketIndex(state);
  if (!plan.SortToWorkFile) return;

  // Each name is checked against the data folder before anything of that
  // name is deleted.
  const std::string stem = ColumnsOf(state.Line.RunLine, 139, 144) + state.Line.SetNumber;
  std::string name = stem + kSortFileExtension;
  try {
    name = WorkFileName(state, kSortFileExtension);
    createSortFile(state, name);
    if (plan.SecondPass) {
      name = stem + kSecondSortFileExtension;
      name = WorkFileName(state, kSecondSortFileExtension);
      createSecondSortFile(state, name);
    }
  } catch (const AlreadyReported&) {
    throw;
  } catch (const std::exception& e) {
    reported("An error was encountered while trying to create the sort file " + name + "." + "\r\r" + e.what() +
             "\r\r" + "Your report cannot be processed at this time." + kContactWfdLine);
  }
}

}  // namespace kestrun::setup
