// The product's system options (first record of Sysop.qc).
#include "tools/runprep/system_options.h"

#include <algorithm>
#include <stdexcept>

#include "common/btr_file_table.h"
#include "common/product_layouts.h"
#include "kestrun/setup/text_columns.h"
#include "platform/paths/paths.h"
#include "platform/recordengine/record_engine.h"

namespace vexo::runprep {

namespace {

constexpr char kSystemOptionsFile[] = "Sysop.qc";
// The BtrFileTable slot used for Sysop.qc; it is the only file this reader opens.
constexpr int kSlot = 0;

// The field `name` of the record, by the product's record format.
std::string fieldOf(const std::string& record, const char* name) {
  // The layout is looked up again for each field. A missing format or field is a logic_error, but
  // the catch below still takes it as a std::exception, so it comes back as "Unable to read" with
  // a false return.
  const vexo::common::RecordFormat* format = vexo::common::FindRecordFormat(kSystemOptionsFile);
  const vexo::common::LayoutField* field = format ? vexo::common::FindLayoutField(format->Fields, name) : nullptr;
  if (!field) throw std::logic_error(std::string("Sysop.qc has no field ") + name + ".");
  return kestrun::setup::CopyOf(record, field->Position, field->Width);
}

}  // namespace

bool ReadSystemOptions(const std::string& dataFolder, SystemOptions& options, std::string& error) {
  const std::string shown = platform::paths::join(dataFolder, kSystemOptionsFile);
  vexo::common::BtrFileTable files;
  try {
    // A path that does not resolve inside the data folder is turned into an exception, so it takes
    // the same error path as a failed open.
    auto inside = platform::paths::insideFolder(dataFolder, kSystemOptionsFile);
    if (!inside.ok()) throw std::runtime_error(inside.error);
    files.BtrOpenFile(kSlot, inside.path, platform::recordengine::kModeReadOnly);
    const auto& slot = files.Slot(kSlot);
    // The buffer is filled with blanks and sized to the engine's record length, with at least one
    // byte even when no engine is attached.
    std::string record(static_cast<std::size_t>(slot.Engine ? std::max(slot.Engine->recordLength(), 1) : 1), ' ');
    bool eof = false;
    files.BtrGetFirst(kSlot, record, eof, false);
    // The file is closed before the end-of-file test, so an empty file is not left open when false
    // is returned.
    files.BtrCloseFile(kSlot);
    if (eof) {
      error = "Unable to read " + shown + ": it holds no record.";
      return false;
    }
    // Each option is stored as it is read. If a later field throws, the earlier ones have already
    // been changed.
    options.UniqueCaseSuffix = fieldOf(record, "UniqueCaseSuffix") == "P";
    options.MonthFirstDates = kestrun::setup::UpperAscii(fieldOf(record, "DateFmt")) == "M";
    options.ExcludeZero = fieldOf(record, "ExcludeZero");
    options.LabelTabs = {fieldOf(record, "LabelTab1"), fieldOf(record, "LabelTab2"), fieldOf(record, "LabelTab3")};
    return true;
  } catch (const std::exception& e) {
    // This closes again after a failure, which may be after the file was already closed above. Any
    // fault from it is swallowed so that the first error is the one reported.
    try {
      files.BtrCloseFile(kSlot);
    } catch (const std::exception&) {
      // Closing a file that was only read loses nothing.
    }
    error = "Unable to read " + shown + ": " + e.what();
    return false;
  }
}

}  // namespace vexo::runprep
