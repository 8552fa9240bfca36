// The processor's bindings of report fields to product records: each field a
// report needs is added once to the record structure of the product file that
// holds it, and the report field's run-time entry keeps the descriptor it
// reads its value from.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/btr_file_table.h"
#include "common/field_info.h"
#include "common/format_settings.h"
#include "kestrun/setup/field_catalogue.h"

namespace kestrun::setup {

// What registration sets in a report field's run-time entry.
struct FieldBinding {
  std::shared_ptr<vexo::common::TFieldInfo> SourceField;  // the field its value is read from
  int DisplayWidth = 0;                                    // 8 for the date columns, else unchanged
};

// The field unit's state for one run: which descriptors were added to which
// product file, and the next free index of the files whose fields are added
// as reports need them. The product files are opened by the caller first.
class FieldRegistry {
 public:
  explicit FieldRegistry(vexo::common::BtrFileTable& files, vexo::common::FormatSettings settings = {});

  RegistrationContext Context;

  // `RegisterReportField`: adds the descriptors that catalogue entry `index`
  // (1-257) needs and binds `entry` to the one its value is read from. A file
  // that is not open raises platform::ui::SilentAbort naming it.
  void RegisterReportField(FieldBinding& entry, int index);

  // Adds `source` to its file's record structure unless it is there already
  // (by name, or at its fixed index); answers the descriptor either way.
  std::shared_ptr<vexo::common::TFieldInfo> AddField(const FieldSource& source);
  // The descriptor added for `name` to product file `productFile`, or nullptr.
  std::shared_ptr<vexo::common::TFieldInfo> Registered(int productFile, std::string_view name) const;
  // The raw value of a field of the file's current record: the added
  // descriptor's value when there is one, else the record buffer's bytes at
  // `position` (from 1), blank-padded to `width`.
  std::string CurrentValue(int productFile, std::string_view name, int position, int width) const;
  // The index the next field added to `productFile` takes, when it has no fixed one.
  int NextFreeIndex(int productFile) const;

  vexo::common::BtrFileTable& Files() { return m_files; }
  const vexo::common::FormatSettings& Settings() const { return m_settings; }

 private:
  vexo::common::BtrFileTable& m_files;
  vexo::common::FormatSettings m_settings;
  std::map<std::pair<int, std::string>, std::shared_ptr<vexo::common::TFieldInfo>, std::less<>> m_added;
  std::map<int, int> m_next;
};

}  // namespace kestrun::setup
