// Opening the data-source files and adding their run-time fields.
#include "kestrun/setup/source_files.h"

#include "common/product_structures.h"
#include "common/qc_file_structure.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/setup_stages.h"
#include "platform/paths/paths.h"

namespace kestrun::setup {

namespace {

using vexo::common::FieldClass;

// Record lengths given to the history structures, which are cloned from the live fee and billing
// structures.
constexpr int kFeeRecordLength = 80;
constexpr int kBillRecordLength = 86;

// Opens `name` (with ";" and its tag) of the data folder in `slot` on `key`.
void openByName(RunState& state, int slot, const char* name, const char* tag, int key) {
  auto& files = state.Files;
  // An open slot is left as it stands, including its current key.
  if (files.BtrIsOpen(slot)) return;
  files.SetFileKindLayouts(&state.Layouts);
  const std::string path = platform::paths::join(state.Program.DataFolder, name);
  // A tag is appended after ";", for example "Yemrt.qf;YE". Without a tag the bare path is opened.
  files.BtrOpenFile(slot, tag ? path + ";" + tag : path, 0);
  files.BtrSetIndex(slot, key);
  // The structure is stamped with its slot number.
  if (auto structure = files.Structure(slot)) structure->FileNo = static_cast<std::uint8_t>(slot);
}

// The same shared descriptor goes into this structure, so both structures point at one field
// object rather than a copy.
void addDescriptor(vexo::common::TQCFileStructure& structure, int index,
                   std::shared_ptr<vexo::common::TFieldInfo> field) {
  structure.SetCurrentIndex(index);
  structure.SetField(index, std::move(field));
}

}  // namespace

// The registry is created on first use over the run's file table and locale settings. Later calls
// reuse that one instance.
FieldRegistry& SourceRegistry(RunState& state) {
  DataSourceState& sources = state.Sources;
  if (!sources.Registry) sources.Registry = std::make_unique<FieldRegistry>(state.Files, state.Format);
  return *sources.Registry;
}

// The lookups are built over the registry, which creates the registry first when it is missing.
CodeLookups& SourceLookups(RunState& state) {
  DataSourceState& sources = state.Sources;
  if (!sources.Lookups) sources.Lookups = std::make_unique<CodeLookups>(SourceRegistry(state));
  return *sources.Lookups;
}

void OpenSourceFile(RunState& state, int code, bool buildLayout) {
  auto& files = state.Files;
  if (files.BtrIsOpen(code)) return;
  // The table's BuildLayoutOnOpen is switched only for this open. It is restored before a failure
  // is thrown, so later opens see the old setting.
  const bool saved = files.BuildLayoutOnOpen;
  files.BuildLayoutOnOpen = buildLayout;
  const bool opened = vexo::common::OpenProductFile(files, state.Layouts, state.Program.DataFolder, code);
  files.BuildLayoutOnOpen = saved;
  // The message has been shown by the opening.
  if (!opened) throw AlreadyReported(vexo::common::UnableToOpenProductFileText(code));
}

// The fee history slot pairs with the live fee file and "HFee.qf". Any other slot is treated as
// billing, pairing with the live billing file and "HBill.qf". The live file opens first (raising
// on failure). Its structure is then cloned into the history slot with record length 80 or 86 and
// auto-unpacking on. When the live file has no structure, the history file stays open without one.
void OpenHistoryFile(RunState& state, int slot, int key) {
  using namespace sources;
  const bool fee = slot == kFeeHistorySlot;
  const int live = fee ? kFeeFileSlot : kBillFileSlot;
  auto& files = state.Files;
  if (files.BtrIsOpen(slot)) return;
  OpenSourceFile(state, live);
  openByName(state, slot, fee ? "HFee.qf" : "HBill.qf", nullptr, key);
  auto source = files.Structure(live);
  if (!source) return;
  auto copy = vexo::common::CloneFileStructure(files, *source, slot, fee ? kFeeRecordLength : kBillRecordLength);
  copy->SetAutoUnpack(true);
}

// Adds the fee file's five key fields and shares them with the fee history structure when that
// file is open. The billing version below adds the same fields except SubType.
void DefineFeeKeyFields(RunState& state) {
  using namespace sources;
  for (const RunTimeField& field : {RunTimeField{"ClientCode", 1, 5, 7, FieldClass::Text},
                                    RunTimeField{"CaseSuffix", 2, 12, 7, FieldClass::Text},
                                    RunTimeField{"TrType", 3, 19, 1, FieldClass::Text},
                                    RunTimeField{"TrDate", 4, 20, 6, FieldClass::Date},
                                    RunTimeField{"SubType", 5, 26, 1, FieldClass::Text}}) {
    AddRunTimeField(state, kFeeFileSlot, field, kFeeHistorySlot);
  }
}

void DefineBillKeyFields(RunState& state) {
  using namespace sources;
  for (const RunTimeField& field : {RunTimeField{"ClientCode", 1, 5, 7, FieldClass::Text},
                                    RunTimeField{"CaseSuffix", 2, 12, 7, FieldClass::Text},
                                    RunTimeField{"TrType", 3, 19, 1, FieldClass::Text},
                                    RunTimeField{"TrDate", 4, 20, 6, FieldClass::Date}}) {
    AddRunTimeField(state, kBillFileSlot, field, kBillHistorySlot);
  }
}

namespace sources {

std::shared_ptr<vexo::common::TFieldInfo> AddRunTimeField(RunState& state, int slot, const RunTimeField& field,
                                                         int historySlot) {
  auto structure = state.Files.Structure(slot);
  if (!structure) return nullptr;
  auto descriptor = structure->GetField(field.Index);
  // An index that already holds a descriptor keeps it and that descriptor is returned, so repeated
  // calls add nothing.
  if (!descriptor) {
    switch (field.Class) {
      case FieldClass::Text:
        descriptor = vexo::common::AddStringField(*structure, field.Name, field.Index, field.Size, field.Position,
                                                  vexo::common::kKindText);
        break;
      case FieldClass::Date:
        descriptor = vexo::common::AddDateField(*structure, field.Name, field.Index, field.Size, field.Position,
                                                vexo::common::kKindDate, state.Format);
        break;
      case FieldClass::Packed:
        descriptor = vexo::common::AddPacDecField(*structure, field.Name, field.Index, field.Size, field.Position,
                                                  field.Decimals, vexo::common::kKindPacked);
        break;
    }
  }
  // The history copy is skipped when the history slot is closed or resolves to the same structure.
  // It is also skipped when the history index is taken, so the history keeps any field it has.
  if (historySlot >= 0 && state.Files.BtrIsOpen(historySlot)) {
    auto history = state.Files.Structure(historySlot);
    if (history && history != structure && !history->GetField(field.Index))
      addDescriptor(*history, field.Index, descriptor);
  }
  return descriptor;
}

void OpenEmployeeRateFile(RunState& state) {
  openByName(state, vexo::common::kSlotEmployeeRates, "Yemrt.qf", "YE", 1);
}

void OpenGroupRateFile(RunState& state) { openByName(state, vexo::common::kSlotGroupRates, "YGrate.qf", "YG", 1); }

// Nothing is registered unless the product file's slot has a structure. The registry itself places
// the field.
void AddNamedField(RunState& state, int productFile, const char* name, int position, int size, FieldClass kind,
                   int decimals) {
  if (!state.Files.Structure(vexo::common::ProductFileNumbers(productFile))) return;
  SourceRegistry(state).AddField(FieldSource{productFile, name, position, size, kind, decimals, -1});
}

}  // namespace sources

}  // namespace kestrun::setup
