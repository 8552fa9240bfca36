// Record structures of the product's file kinds: the full layout of a kind
// built as a record structure, the layouts kept per kind for the programs to
// read fields by name, and the opening of the product files by their code.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/btr_file_table.h"
#include "common/format_settings.h"
#include "common/product_layouts.h"
#include "common/qc_file_structure.h"

namespace vexo::common {

// The file-kind tags and layouts as the record-file table applies them on
// open, and the layout state: each kind with a full layout keeps the
// structure built last, whose descriptors stay reachable by kind and name.
class ProductLayouts : public FileKindLayouts {
 public:
  // Date fields take their display order from `settings`.
  explicit ProductLayouts(FormatSettings settings = {});

  // `CreateFileStructure`: the full layout of kind `index` (taken modulo
  // 128) as a new structure with its buffer (the sum of the field widths,
  // except VT 71 bytes, DI none and TD 91); it replaces the kind's kept
  // structure. A kind without a full layout gives nullptr.
  std::shared_ptr<TQCFileStructure> CreateFileStructure(int index);
  // The kind's structure as last built, or nullptr.
  std::shared_ptr<TQCFileStructure> Built(int kind) const;
  // The descriptor named `name` of the kind's last built structure (the
  // first of that name), or nullptr.
  std::shared_ptr<TFieldInfo> Field(int kind, std::string_view name) const;

  // FileKindLayouts.
  std::optional<int> findKind(const std::string& tag) const override;
  std::shared_ptr<TQCFileStructure> createFileStructure(int kind) override { return CreateFileStructure(kind); }
  int fixedRecordLength(int kind) const override;
  std::shared_ptr<TQCFileStructure> builtLayout(int kind) const override { return Built(kind); }

  const FormatSettings& Settings() const { return m_settings; }

 private:
  FormatSettings m_settings;
  std::array<std::shared_ptr<TQCFileStructure>, 29> m_built;
};

// The message when a product file cannot be opened.
std::string UnableToOpenProductFileText(int code);

// `OpenProductFile`: opens product file `code` (1-15) of `dataFolder` into
// slot `code` with its tag, selects its key and switches automatic unpacking
// on (not for the case description and system options files); the slot then
// always has a record structure (a kind without a fixed length gets its full
// layout). Installs `layouts` in `files`. Nothing happens when the slot is
// already open, nor for code 13 or codes outside 1-15. A failure shows the
// error box "Unable to open ..." and answers false: the caller ends the run.
bool OpenProductFile(BtrFileTable& files, ProductLayouts& layouts, const std::string& dataFolder, int code);

}  // namespace vexo::common
