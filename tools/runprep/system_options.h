// The product's system options that every run carries in its Communication
// file, read from the office's Sysop.qc as the report manager reads them at
// its start.
#pragma once

#include <array>
#include <string>

namespace vexo::runprep {

// Held as read; the values of a file that cannot be read stay as here.
struct SystemOptions {
  bool UniqueCaseSuffix = false;  // the stored value is "P"
  bool MonthFirstDates = true;    // DateFmt begins with "M"
  std::string ExcludeZero = "N";  // as stored
  std::array<std::string, 3> LabelTabs{"0", "0", "0"};  // as stored, in characters
};

// Reads the first record of `dataFolder`/Sysop.qc. Returns false, with
// `error` naming the file and the fault, when the file cannot be opened or
// read; `options` then keeps what it held.
bool ReadSystemOptions(const std::string& dataFolder, SystemOptions& options, std::string& error);

}  // namespace vexo::runprep
