/*
 * Builds the term-less batch filter and fetches one batch of records after a slot's position.
 * NextBatch sizes the caller's string for the filter's record cap, fills it through the engine and
 * checks the answer before returning a batch that points into that string.
 */
#include "kestrun/families/extended_batches.h"

#include <stdexcept>

#include "kestrun/families/record_loop.h"

namespace kestrun::families {

platform::recordengine::ExtendedFilter BatchFilter() {
  platform::recordengine::ExtendedFilter filter;
  filter.MaxRecords = kBatchRecords;
  filter.MaxExamined = static_cast<std::uint32_t>(kRecordsBetweenPumps);
  return filter;
}

platform::recordengine::ExtendedBatch NextBatch(vexo::common::BtrFileTable& files, int slot,
                                                const platform::recordengine::ExtendedFilter& filter,
                                                std::size_t recordSize, std::string& batch, bool& eof) {
  // Room for 2 bytes plus, per record, 2 bytes and the record: 256 records of 100 bytes need 2 +
  // 256 * 102 = 26114 bytes.
  batch.resize(2 + std::size_t{filter.MaxRecords} * (2 + recordSize));
  files.BtrStepNextExtended(slot, filter, batch, eof);
  platform::recordengine::ExtendedBatch records(batch);
  if (!records.Sound()) throw std::runtime_error("The record engine returned a damaged batch of records.");
  return records;
}

}  // namespace kestrun::families
