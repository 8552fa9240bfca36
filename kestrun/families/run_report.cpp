// Dispatches a run to its family's record loop.
#include "kestrun/families/run_report.h"

#include <stdexcept>
#include <string>

#include "common/qc_file_structure.h"
#include "kestrun/setup/source_files.h"

namespace kestrun::families {

namespace {

// The case file is open and its record structure has at least one field.
bool caseFileReady(setup::RunState& state) {
  using setup::sources::kCaseSlot;
  if (!state.Files.BtrIsOpen(kCaseSlot)) return false;
  auto structure = state.Files.Structure(kCaseSlot);
  return structure && structure->GetFieldCount() > 0;
}

}  // namespace

void RunReport(setup::RunState& state, RunWindow& window, const FamilyLoops& loops,
               const std::function<void(setup::RunState&)>& openNotes,
               const std::function<void(setup::RunState&)>& openCaseDescriptions) {
  const LoopFunction* loop = nullptr;
  std::string name;
  const int subtype = state.Comm.ReportSubtype;
  switch (state.Line.FamilyLetter) {
    case ReportFamily::Cases:
      if (state.Setup.NotesColumn > 0 && openNotes) openNotes(state);
      if (state.Setup.CaseDescriptionColumn > 0 && openCaseDescriptions) openCaseDescriptions(state);
      [[fallthrough]];
    case ReportFamily::RevenueAllocation:
      // Revenue allocation reads cases whenever the case file is open (set-up
      // opens it when the report names neither client nor case fields).
      if (state.Line.FamilyLetter == ReportFamily::RevenueAllocation ? state.Files.BtrIsOpen(2)
                                                                     : caseFileReady(state)) {
        loop = &loops.RunCaseLoop;
        name = "RunCaseLoop";
      } else {
        loop = &loops.RunClientLoop;
        name = "RunClientLoop";
      }
      break;
    case ReportFamily::DocketCalendar:
      loop = &loops.RunDocketLoop;
      name = "RunDocketLoop";
      break;
    case ReportFamily::Transactions:
      if (subtype >= 0 && subtype <= 3) {
        loop = &loops.RunFeeCostTrustLoop;
        name = "RunFeeCostTrustLoop";
      } else if (subtype >= 4 && subtype <= 7) {
        loop = &loops.RunBillingTransactionLoop;
        name = "RunBillingTransactionLoop";
      }
      break;
    default:
      break;
  }
  if (!loop || !*loop) {
    const char letter = vexo::common::RunLineLetter(state.Line.FamilyLetter).value_or('?');
    throw std::logic_error("No record loop runs family " + std::string(1, letter) + " type " + std::to_string(subtype) +
                           (name.empty() ? "" : " (" + name + ")") + ".");
  }
  (*loop)(state, window);
}

}  // namespace kestrun::families
