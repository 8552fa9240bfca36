// Stored-order walks that ask the record engine for the records passing a
// filter a batch at a time: one call per batch instead of one per record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/btr_file_table.h"
#include "platform/recordengine/extended_step.h"

namespace kestrun::families {

// The records of one engine call at most: the batch's buffer stays small.
inline constexpr std::uint16_t kBatchRecords = 256;

// A filter without terms that hands back at most kBatchRecords records per
// call and examines at most kRecordsBetweenPumps, so that the walk pumps the
// window between calls.
platform::recordengine::ExtendedFilter BatchFilter();

// The next batch of `slot` after its position, the records at most
// `recordSize` bytes each; `eof` once the file ends. `batch` holds the
// records the answer points into. A damaged batch raises.
platform::recordengine::ExtendedBatch NextBatch(vexo::common::BtrFileTable& files, int slot,
                                                const platform::recordengine::ExtendedFilter& filter,
                                                std::size_t recordSize, std::string& batch, bool& eof);

}  // namespace kestrun::families
