// One pass over a billing file in stored order, sorted in memory.
#include "kestrun/families/file_order_walk.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/qc_file_structure.h"
#include "platform/recordengine/extended_step.h"
#include "kestrun/families/extended_batches.h"
#include "kestrun/families/record_loop.h"
#include "kestrun/families/transaction_walk.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::families {

namespace {

using setup::RunState;

// The client key path (key 1): client code, case suffix, type and date,
// characters 5-25 of the record.
constexpr int kClientKeyPath = 1;
constexpr std::size_t kKeyStart = 4;
constexpr std::size_t kKeyLength = 21;

bool unnarrowed(RunState& state, int slot) {
  const setup::TransactionKeyState& t = state.Transactions;
  return setup::IsBlank(t.StartKey) && !t.HasEndKey && t.BillKeyKind == setup::kFeeKeyClientCase &&
         state.Files.BtrGetIndex(slot) == kClientKeyPath;
}

// The billing date of a payment (2) and the invoice totals (31-38) read
// other records of the walked file while the walk stands on one.
bool columnsReadWalkedFile(const RunState& state) {
  for (int index : state.Sources.TotalFieldIndex) {
    const int n = state.Setup.RunFields.at(static_cast<std::size_t>(index)).FieldNumber;
    if (n == 2 || (n >= 31 && n <= 38)) return true;
  }
  return false;
}

// The columns read a walked record's own bytes, never the file's field
// values: those are unpacked only for a field of another kind bound to them
// (a case's last billing date), whose loader may read them.
bool fieldValuesRead(const RunState& state, const vexo::common::TQCFileStructure& file) {
  const std::vector<int>& columns = state.Sources.TotalFieldIndex;
  const auto& runFields = state.Setup.RunFields;
  for (std::size_t i = 0; i < runFields.size(); ++i) {
    const auto& source = runFields[i].SourceField;
    if (!source || std::find(columns.begin(), columns.end(), static_cast<int>(i)) != columns.end()) continue;
    if (std::find(file.Fields.begin(), file.Fields.end(), source) != file.Fields.end()) return true;
  }
  return false;
}

// The record is one the keyed walk's skip-ahead stops on.
bool qualifies(const RunState& state, std::string_view record, char wanted) {
  const setup::TransactionKeyState& t = state.Transactions;
  if (RecordChar(record, bill::kType) != wanted) return false;
  // In place: the date ends the key, which every record walked holds.
  const std::string_view date = record.substr(static_cast<std::size_t>(bill::kDate - 1), 6);
  if (date > t.PeriodTo || date < t.PeriodFrom) return false;
  if (t.DateSlot < 0 && -t.DateSlot <= setup::kRangeSlotCount) {
    const setup::RangeSlot& excluded = state.Comm.RangeSlots.at(static_cast<std::size_t>(-t.DateSlot - 1));
    if (excluded.FromText <= date && date <= excluded.ToText) return false;
  }
  return true;
}

// The kept records end to end, each with its place.
struct KeptRecords {
  std::string Bytes;
  struct Place {
    std::uint32_t Offset, Length;
  };
  std::vector<Place> Places;
};

}  // namespace

std::optional<WalkEnd> WalkBillingFileInFileOrder(RunState& state, RunWindow& window, int slot, char wanted,
                                                  const std::function<void()>& record) {
  if (!unnarrowed(state, slot) || columnsReadWalkedFile(state)) return std::nullopt;
  auto file = OpenStructure(state, slot, "billing");
  auto& files = state.Files;
  KeptRecords kept;
  const std::size_t recordSize = file->GetBuffer().size();
  std::string buffer(recordSize, '\0');
  // Each record is taken as the record buffer holds it after a single step:
  // over the start of the buffer, what lies past a short one as it was. A
  // record longer than the buffer leaves the report to the keyed walk, which
  // reports it; false then, and at the bound.
  std::string taken(recordSize, '\0');
  auto keep = [&](std::string_view record) -> bool {
    if (record.size() > recordSize) return false;
    std::memcpy(taken.data(), record.data(), record.size());
    if (recordSize < kKeyStart + kKeyLength || !qualifies(state, taken, wanted)) return true;
    if (kept.Bytes.size() + recordSize > kFileOrderWalkBytes) return false;
    kept.Places.push_back({static_cast<std::uint32_t>(kept.Bytes.size()), static_cast<std::uint32_t>(recordSize)});
    kept.Bytes += taken;
    return true;
  };
  bool eof = false;
  files.BtrStepFirst(slot, buffer, eof);
  if (!eof && !keep(buffer)) return std::nullopt;
  // The rest in batches: the engine hands back only the records of the
  // wanted type in the period, which the checks above then take as before.
  platform::recordengine::ExtendedFilter filter = BatchFilter();
  const std::string from(state.Transactions.PeriodFrom), to(state.Transactions.PeriodTo);
  using Compare = platform::recordengine::ExtendedCompare;
  filter.Terms.push_back({static_cast<std::uint16_t>(bill::kType), Compare::Equal, std::string(1, wanted)});
  if (from.size() == 6) filter.Terms.push_back({static_cast<std::uint16_t>(bill::kDate), Compare::GreaterOrEqual, from});
  if (to.size() == 6) filter.Terms.push_back({static_cast<std::uint16_t>(bill::kDate), Compare::LessOrEqual, to});
  std::string batch;
  while (!eof) {
    const platform::recordengine::ExtendedBatch records = NextBatch(files, slot, filter, recordSize, batch, eof);
    for (std::string_view record : records.Records()) {
      if (!keep(record)) return std::nullopt;
    }
    PumpWindow(window);
    if (WindowTerminating(window)) return WalkEnd::Stopped;
  }
  const char* bytes = kept.Bytes.data();
  auto keyLess = [bytes](const KeptRecords::Place& a, const KeptRecords::Place& b) {
    return std::memcmp(bytes + a.Offset + kKeyStart, bytes + b.Offset + kKeyStart, kKeyLength) < 0;
  };
  // A file written in key order comes back in key order: one look at each
  // neighbour then spares the sort.
  if (!std::is_sorted(kept.Places.begin(), kept.Places.end(), keyLess)) {
    std::stable_sort(kept.Places.begin(), kept.Places.end(), keyLess);
  }
  std::string& current = file->GetBuffer();
  const bool unpack = file->GetAutoUnpack() && fieldValuesRead(state, *file);
  for (const KeptRecords::Place& place : kept.Places) {
    current.assign(kept.Bytes, place.Offset, place.Length);
    if (unpack) file->UnpackRecord();
    record();
    PumpWindow(window);
    if (WindowTerminating(window)) return WalkEnd::Stopped;
  }
  return WalkEnd::EndOfWalk;
}

}  // namespace kestrun::families
