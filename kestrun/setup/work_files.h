// The run's work files: the sort work file (slot 101), the second sort file
// (slot 102) and the docket index file (slot 103), created in the data
// folder under names made from the run line, as the plan of
// work_file_layout.h decides.
#pragma once

#include <string>

#include "kestrun/setup/run_state.h"

namespace kestrun::setup {

inline constexpr char kSortFileExtension[] = ".SRT";
inline constexpr char kSecondSortFileExtension[] = ".SR2";
inline constexpr char kDocketIndexExtension[] = ".IDX";
inline constexpr int kDocketIndexKeyLength = 8;

// The path of a work file: the data folder, run line columns 139-144, the
// set number and `extension`, checked to stay inside the data folder.
// Raises std::runtime_error naming the name when it does not.
std::string WorkFileName(const RunState& state, const std::string& extension);

// `CreateWorkFiles`: decides direct printing or the sort work file, creates
// the docket index, sort work and second sort files the plan asks for (an
// earlier run's file of the same name is deleted first) and points each run
// field's WorkField at its column. Sets state.Work. A failure shows its
// message and raises AlreadyReported.
void CreateWorkFiles(RunState& state);

}  // namespace kestrun::setup
