// Wires the notes columns, billing rates, case address rows, mailing labels
// and the delimited export into a print context's hooks; the state they keep
// from record to record lives in the object it returns.
#pragma once

#include <memory>

#include "kestrun/output/case_address_rows.h"
#include "kestrun/output/mailing_labels.h"
#include "kestrun/output/note_columns.h"
#include "kestrun/output/print_context.h"

namespace kestrun::output {

struct RecordExtras {
  NoteColumnState Notes;
  CaseAddressState Addresses;
  LabelPrintState Labels;
};

// Sets the hooks LoadDelinquentNotes, LoadCaseNotes, FormatRateCell,
// AllocationRate, AddressPassCount, SelectAddressForPass, NextCaseAddress,
// PrintPendingLabels and ExportRecord of `ctx` (the window hooks and the
// second sort file stay as they are), and takes the label field cells of
// the run's data sources. Call it once the run's set-up is complete. The
// record loops may set NotesOfCase on the returned state.
std::shared_ptr<RecordExtras> InstallRecordExtras(PrintContext& ctx);

}  // namespace kestrun::output
