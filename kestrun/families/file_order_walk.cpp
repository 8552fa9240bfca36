// One pass over a billing file in stored order, sorted in memory.
#include "kestrun/families/file_order_walk.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/qc_file_structure.h"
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
  std::string buffer(file->GetBuffer().size(), '\0');
  bool eof = false;
  files.BtrStepFirst(slot, buffer, eof);
  for (std::size_t scanned = 1; !eof; ++scanned) {
    if (buffer.size() >= kKeyStart + kKeyLength && qualifies(state, buffer, wanted)) {
      if (kept.Bytes.size() + buffer.size() > kFileOrderWalkBytes) return std::nullopt;
      kept.Places.push_back({static_cast<std::uint32_t>(kept.Bytes.size()), static_cast<std::uint32_t>(buffer.size())});
      kept.Bytes += buffer;
    }
    if (scanned % kRecordsBetweenPumps == 0) {
      PumpWindow(window);
      if (WindowTerminating(window)) return WalkEnd::Stopped;
    }
    files.BtrStepNext(slot, buffer, eof);
  }
  const char* bytes = kept.Bytes.data();
  std::stable_sort(kept.Places.begin(), kept.Places.end(), [bytes](const KeptRecords::Place& a, const KeptRecords::Place& b) {
    return std::memcmp(bytes + a.Offset + kKeyStart, bytes + b.Offset + kKeyStart, kKeyLength) < 0;
  });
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
