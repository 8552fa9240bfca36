// One entry of a stack file as the tests check it: its three records picked
// from the whole file by the entry number (data columns 7-8) and the mark
// that ends each record ("_1", "_2", "_3").
#pragma once

#include <optional>
#include <string>

#include "vexos/store/stack_file.h"

namespace testing_support {

inline std::optional<vexo::store::StackEntryRecords> ReadStackEntry(vexo::store::ManagerFileTable& files,
                                                                  const std::string& path, const std::string& entry) {
  vexo::store::StackEntryRecords records;
  int found = 0;
  for (const std::string& data : vexo::store::ReadStackFile(files, path, vexo::store::kStackSlot)) {
    if (data.size() < 8 || data.compare(6, 2, entry) != 0) continue;
    const std::string mark = data.substr(data.size() - 2);
    std::string* record = mark == "_1" ? &records.first : mark == "_2" ? &records.second
                        : mark == "_3" ? &records.third : nullptr;
    if (record) {
      *record = data;
      ++found;
    }
  }
  if (found != 3) return std::nullopt;
  return records;
}

}  // namespace testing_support
