// Run-time record fields of the fee and billing files.
#include "kestrun/setup/runtime_fields.h"

#include "common/qc_file_structure.h"
#include "kestrun/setup/source_files.h"

namespace kestrun::setup {

namespace {

struct RunTimeField {
  const char* Name;
  int Index;
  int Offset;
  int Size;
  bool FileDate;
};

// Adds each listed field to the record structure of `slot` at its index, as a date field
// (formatted with the run's locale settings) when `FileDate` is set, else as a text field. A slot
// without a structure gets nothing. With `always` false, an index that already holds a field keeps
// it. With `always` true, every listed field is added whatever its index holds.
void addFields(RunState& state, int slot, std::initializer_list<RunTimeField> fields, bool always) {
  auto structure = state.Files.Structure(slot);
  if (!structure) return;
  for (const RunTimeField& f : fields) {
    if (!always && structure->GetField(f.Index)) continue;
    if (f.FileDate) {
      vexo::common::AddDateField(*structure, f.Name, f.Index, f.Size, f.Offset, vexo::common::kKindDate, state.Format);
    } else {
      vexo::common::AddStringField(*structure, f.Name, f.Index, f.Size, f.Offset, vexo::common::kKindText);
    }
  }
}

// Opens product file `code` only when this build has the opening step; a failure raises from that
// step.
void open(RunState& state, const SetupStages& stages, int code) {
  if (stages.OpenProductFile) stages.OpenProductFile(state, code);
}

}  // namespace

// Only transaction and revenue allocation runs get fields here; every other family passes through
// unchanged.
void AddRunTimeRecordFields(RunState& state, const SetupStages& stages) {
  const int subtype = state.Comm.ReportSubtype;
  switch (state.Line.FamilyLetter) {
    case ReportFamily::Transactions:
      // Subtypes 0-3 read the fee file and any other subtype reads the billing file. The invoice
      // number lies at offset 65 in a fee record but at 71 in a billing record.
      if (subtype >= 0 && subtype <= 3) {
        SetupStages::Run(stages.DefineFeeKeyFields, state);
        addFields(state, sources::kFeeFileSlot,
                  {{"HNDR", 8, 37, 1, false}, {"BilEmp", 15, 51, 4, false}, {"Invoice", 16, 65, 8, false}}, false);
      } else {
        SetupStages::Run(stages.DefineBillKeyFields, state);
        addFields(state, sources::kBillFileSlot, {{"Invoice", 16, 71, 8, false}}, false);
      }
      break;
    case ReportFamily::RevenueAllocation: {
      open(state, stages, sources::kFeeFileSlot);
      // A billing-employee allocation reads the employee from offset 51, the same place as the
      // transaction run's BilEmp field; otherwise it reads from offset 27.
      const int employeeOffset = state.Comm.BillingEmployeeAllocation ? 51 : 27;
      addFields(state, sources::kFeeFileSlot,
                {{"ClientCode", 1, 5, 7, false},
                 {"CaseSuffix", 2, 12, 7, false},
                 {"TrType", 3, 19, 1, false},
                 {"TrDate", 4, 20, 6, true},
                 {"SubType", 5, 26, 1, false},
                 {"Emp", 6, employeeOffset, 4, false},
                 {"HNDR", 8, 37, 1, false},
                 {"Grp", 9, 38, 2, false},
                 {"Invoice", 16, 65, 8, false}},
                true);
      open(state, stages, sources::kBillFileSlot);
      // The opening step may be absent from the build, so key 1 is set only when the billing file
      // really opened.
      if (state.Files.BtrIsOpen(sources::kBillFileSlot)) state.Files.BtrSetIndex(sources::kBillFileSlot, 1);
      // The key fields are defined after the opening, so the billing structure exists when they
      // are added.
      SetupStages::Run(stages.DefineBillKeyFields, state);
      addFields(state, sources::kBillFileSlot,
                {{"PHB", 6, 32, 1, false}, {"Invoice", 16, 71, 8, false}, {"CutDate", 14, 26, 6, false}}, true);
      break;
    }
    default:
      break;
  }
}

}  // namespace kestrun::setup
