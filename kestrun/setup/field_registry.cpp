/*
 * Adds field descriptors to the record structures of open product files, at most once for each
 * pair of product file and field name, and keeps every one it adds in m_added so that later
 * lookups return the same descriptor. RegisterReportField turns a catalogue entry into its list of
 * sources through RegistrationFor, using the current Context, then adds each source and binds the
 * report field to one of them. A field with no fixed index takes the next free index of its file,
 * tracked per file in m_next. CurrentValue reads through a registered descriptor, or otherwise
 * straight from the file's record buffer.
 */
#include "kestrun/setup/field_registry.h"

#include "common/product_layouts.h"
#include "common/qc_file_structure.h"
#include "platform/ui/ui.h"

namespace kestrun::setup {

using vexo::common::FieldClass;
using vexo::common::TFieldInfo;

FieldRegistry::FieldRegistry(vexo::common::BtrFileTable& files, vexo::common::FormatSettings settings)
    : m_files(files), m_settings(std::move(settings)) {}

void FieldRegistry::RegisterReportField(FieldBinding& entry, int index) {
  // RegistrationFor reads Context, so callers set the family and case flag first. Bound indexes
  // the descriptors added, in the order of registration.Fields. A negative Bound leaves
  // entry.SourceField unchanged, and DisplayWidth is touched only when DisplayWidth8 is set.
  const Registration registration = RegistrationFor(index, Context);
  std::vector<std::shared_ptr<TFieldInfo>> added;
  for (const FieldSource& source : registration.Fields) added.push_back(AddField(source));
  if (registration.Bound >= 0) entry.SourceField = added[static_cast<std::size_t>(registration.Bound)];
  if (registration.DisplayWidth8) entry.DisplayWidth = 8;
}

std::shared_ptr<TFieldInfo> FieldRegistry::AddField(const FieldSource& source) {
  const auto key = std::make_pair(source.ProductFile, std::string(source.Name));
  // A cache hit returns the same descriptor, so a source needed by several report fields is added
  // only once.
  if (auto it = m_added.find(key); it != m_added.end()) return it->second;
  const int slot = vexo::common::ProductFileNumbers(source.ProductFile);
  auto structure = m_files.Structure(slot);
  if (!structure)
    throw platform::ui::SilentAbort("The field " + std::string(source.Name) + " needs the file " +
                                    std::string(vexo::common::ProductFileEntry(source.ProductFile).FileName()) +
                                    ", which is not open.");
  // When the fixed index is already taken in the structure, that existing descriptor is cached and
  // returned, and no field is added.
  if (source.FixedIndex >= 0) {
    if (auto existing = structure->GetField(source.FixedIndex)) return m_added[key] = existing;
  }
  int index = source.FixedIndex;
  if (index < 0) {
    // The counter starts at 0 the first time a file is used. It skips indices already held in the
    // structure and throws SilentAbort when it reaches kMaxFields. After use it moves one past the
    // taken index.
    int& next = m_next[source.ProductFile];
    while (next < vexo::common::TQCFileStructure::kMaxFields && structure->GetField(next)) ++next;
    if (next >= vexo::common::TQCFileStructure::kMaxFields)
      throw platform::ui::SilentAbort("The record structure of " +
                                      std::string(vexo::common::ProductFileEntry(source.ProductFile).FileName()) +
                                      " has no room for the field " + source.Name + ".");
    index = next++;
  }
  std::shared_ptr<TFieldInfo> field;
  // The class selects the add function and its kind constant. Packed fields also take Decimals,
  // and date fields take the format settings.
  switch (source.Class) {
    case FieldClass::Text:
      field = vexo::common::AddStringField(*structure, source.Name, index, source.Width, source.Position,
                                           vexo::common::kKindText);
      break;
    case FieldClass::Date:
      field = vexo::common::AddDateField(*structure, source.Name, index, source.Width, source.Position,
                                         vexo::common::kKindDate, m_settings);
      break;
    case FieldClass::Packed:
      field = vexo::common::AddPacDecField(*structure, source.Name, index, source.Width, source.Position,
                                           source.Decimals, vexo::common::kKindPacked);
      break;
  }
  return m_added[key] = field;
}

std::shared_ptr<TFieldInfo> FieldRegistry::Registered(int productFile, std::string_view name) const {
  auto it = m_added.find(std::make_pair(productFile, std::string(name)));
  return it == m_added.end() ? nullptr : it->second;
}

// A registered descriptor's raw value is returned as it is. Otherwise, position 5 with width 7
// gives buffer bytes 5 to 11. A position below 1, or one past the buffer, yields blanks, and the
// result is padded or cut to width.
std::string FieldRegistry::CurrentValue(int productFile, std::string_view name, int position, int width) const {
  if (auto field = Registered(productFile, name)) return field->GetRawValue();
  std::string value;
  if (auto structure = m_files.Structure(vexo::common::ProductFileNumbers(productFile))) {
    const auto& buffer = structure->GetBuffer();
    const auto start = static_cast<std::size_t>(position - 1);
    if (position >= 1 && start < buffer.size()) value = buffer.substr(start, static_cast<std::size_t>(width));
  }
  value.resize(static_cast<std::size_t>(width), ' ');
  return value;
}

// The result is 0 until a field with no fixed index has been added to that file.
int FieldRegistry::NextFreeIndex(int productFile) const {
  auto it = m_next.find(productFile);
  return it == m_next.end() ? 0 : it->second;
}

}  // namespace kestrun::setup
