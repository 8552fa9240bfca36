// What the print engine calls outside itself: the processor window (message
// pump, terminate, status label) and the parts of the run that fill or take a
// row (notes and rates, case addresses and labels, the second sort file, the
// delimited export). Each is a plain function the run wires up; an empty one
// takes the default named beside it, so the engine runs with fixtures alone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kestrun::output {

struct PrintContext;
class PageCursor;

// A case address record of the case address file (kinds S, A and H).
struct CaseAddressRecord {
  std::string FullName;
  std::string SecondNameLine;
  std::string AddLine1;
  std::string AddLine2;
  std::string City;
  std::string StateZip;
  std::string Phone1;
  std::string Phone2;
};

// The address choice of one row of an address pass.
struct AddressState {
  int Counter = 0;         // case address rows already produced in this pass
  bool Skip = false;       // the address was passed over
  bool More = false;       // further case addresses may follow in this pass
  bool Printable = false;  // the row shows an address
};

// A delimited export record's outcome, as the export branch reports it.
struct ExportOutcome {
  bool Rejected = false;
  bool Dropped = false;
  bool Printable = false;
};

struct EngineHooks {
  // --- The window ------------------------------------------------------------------------
  std::function<void()> Pump;               // default: nothing
  std::function<bool()> Terminating;        // default: false
  std::function<void()> Terminate;          // asks the application to end; default: nothing
  std::function<bool()> HasFailed;          // the run has failed or was stopped; default: false
  std::function<void(const std::string&)> SetDestination;  // the status label; default: nothing
  std::function<void(const std::string&)> SetProgress;     // the progress label; default: nothing

  // --- Notes and rates ------------------------------------------------------------------
  // Fill the notes column or the case notes column of the row; true rejects
  // the record. Default: the column stays as loaded, nothing is rejected.
  std::function<bool(PrintContext&)> LoadDelinquentNotes;
  std::function<bool(PrintContext&)> LoadCaseNotes;
  // The printed rate of a rate cell "^" + key. Default: 0.00 in the rate mask.
  std::function<std::string(PrintContext&, const std::string& cell)> FormatRateCell;
  // Revenue allocation: the employee rate at the row's rate key (the value
  // the per-cent rules divide by), nothing when the record is missing.
  std::function<std::optional<std::int64_t>(PrintContext&, const std::string& rateKey)> AllocationRate;

  // --- Addresses and labels ----------------------------------------------------------------
  // Address passes the report wants (at least 1). Default: 1.
  std::function<int(PrintContext&)> AddressPassCount;
  // Chooses the address of `pass` (1-based) and fills the row. Default: the
  // row as loaded is printable.
  std::function<void(PrintContext&, int pass, AddressState&)> SelectAddressForPass;
  // After the lines of a row: moves to the next case address of the pass and
  // fills the row; false when the pass has no further row. Default: false.
  std::function<bool(PrintContext&, AddressState&)> NextCaseAddress;
  // Prints the collected label row. Default: nothing.
  std::function<void(PrintContext&, PageCursor& cursor)> PrintPendingLabels;

  // --- Other outputs ---------------------------------------------------------------------
  // Writes the row into the second sort file (first pass of a report sorted
  // on totals).
  std::function<void(PrintContext&)> WriteSecondPassRecord;
  // The delimited export of one row of address pass `pass` (1-based; its
  // amount cells already converted). `further` is set for a further case
  // address of the pass, whose address NextCaseAddress has chosen; otherwise
  // the export chooses the pass's address into `address`. Not called for a
  // record that is already rejected.
  std::function<ExportOutcome(PrintContext&, PageCursor& cursor, int pass, bool further, AddressState& address)>
      ExportRecord;
  // Writes an export line that was built but not written. Default: nothing.
  std::function<void(PrintContext&, PageCursor& cursor)> FlushExportLine;
};

}  // namespace kestrun::output
