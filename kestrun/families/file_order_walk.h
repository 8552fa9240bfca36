// The billing walk over a whole file in the order the file stores it. When
// nothing narrows the walk (no client range: no start or end key on the
// client key path), the keyed walk jumps once or twice per case and type to
// reach the records of the wanted type and dates; one pass in stored order,
// the records that qualify kept in memory and sorted by the key path's key
// (equal keys in stored order, as the file's key orders them), gives the
// record step the same records in the same order for a fraction of the reads.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "kestrun/families/run_report.h"
#include "kestrun/families/transaction_frame.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::families {

// The records a pass keeps at most (their bytes); above it the walk goes by key.
inline constexpr std::size_t kFileOrderWalkBytes = 24u << 20;

// WalkBillingFileInFileOrder: runs `record` on each qualifying record of the
// billing file in `slot` (type `wanted`, dated in the walk's window, not in
// its excluded dates) in key order, the slot's structure holding the record.
// Nothing when the walk must go by key instead: the walk is narrowed, a
// column reads the walked file itself (the billing date of a payment, the
// invoice totals), or the qualifying records pass kFileOrderWalkBytes.
// Failures raise, as the keyed walk's do.
std::optional<WalkEnd> WalkBillingFileInFileOrder(setup::RunState& state, RunWindow& window, int slot, char wanted,
                                                  const std::function<void()>& record);

}  // namespace kestrun::families
