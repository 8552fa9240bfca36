#include "common/product_structures.h"

#include "common/constants.h"
#include "platform/ui/ui.h"

namespace vexo::common {

ProductLayouts::ProductLayouts(FormatSettings settings) : m_settings(std::move(settings)) {}

std::shared_ptr<TQCFileStructure> ProductLayouts::CreateFileStructure(int index) {
  const int kindIndex = ((index % 128) + 128) % 128;
  if (kindIndex >= static_cast<int>(FileKindTags().size())) return nullptr;
  const FileKind& kind = FileKindAt(kindIndex);
  if (!kind.HasFullLayout()) return nullptr;
  auto structure = std::make_shared<TQCFileStructure>();
  for (const LayoutField& f : kind.FullLayout) {
    switch (f.Class) {
      case FieldClass::Text: AddStringField(*structure, f.Name, f.Index, f.Width, f.Position, f.Kind); break;
      case FieldClass::Date:
        AddDateField(*structure, f.Name, f.Index, f.Width, f.Position, f.Kind, m_settings);
        break;
      case FieldClass::Packed:
        AddPacDecField(*structure, f.Name, f.Index, f.Width, f.Position, f.Decimals, f.Kind);
        break;
    }
  }
  structure->SetBufferLength(kind.BufferLength);
  m_built[static_cast<std::size_t>(kindIndex)] = structure;
  return structure;
}

std::shared_ptr<TQCFileStructure> ProductLayouts::Built(int kind) const {
  if (kind < 0 || kind >= static_cast<int>(m_built.size())) return nullptr;
  return m_built[static_cast<std::size_t>(kind)];
}

std::shared_ptr<TFieldInfo> ProductLayouts::Field(int kind, std::string_view name) const {
  auto structure = Built(kind);
  if (!structure) return nullptr;
  for (int i = 0; i < structure->GetFieldCount(); ++i) {
    auto field = structure->GetField(i);
    if (field && field->Name == name) return field;
  }
  return nullptr;
}

std::optional<int> ProductLayouts::findKind(const std::string& tag) const {
  const int kind = FindFileKind(tag);
  if (kind < 0) return std::nullopt;
  return kind;
}

int ProductLayouts::fixedRecordLength(int kind) const {
  const int length = FileKindAt(kind).FixedRecordLength;
  if (length == kLengthOfBuiltLayout) return FileKindLayouts::kReuseBuiltLayout;
  if (length == kNoFixedLength) return FileKindLayouts::kNoFixedLength;
  return length;
}

std::string UnableToOpenProductFileText(int code) {
  return "Unable to open " + std::string(ProductFileNames(code)) + "." + "\r\r" +
         "You will not be able to perform this operation at this time." + kContactWfdLine;
}

bool OpenProductFile(BtrFileTable& files, ProductLayouts& layouts, const std::string& dataFolder, int code) {
  if (code < kFirstProductFileCode || code > kProductTransactionDescription) return true;
  const ProductFile& entry = ProductFileEntry(code);
  if (!entry.OpenedByOpenProductFile()) return true;
  if (files.BtrIsOpen(code)) return true;
  files.SetFileKindLayouts(&layouts);
  std::string path = dataFolder + "/" + entry.Entry;
  if (code == kProductFeeHistory) path += ";HF";
  try {
    files.BtrOpenFile(code, path, 0);
    files.BtrSetIndex(code, entry.KeyNumber);
    // Unpacking needs a structure to unpack into: when the open left the
    // slot without one, a kind without a fixed length gets its full layout,
    // and a kind without a full layout (opened while layouts were being
    // built on open) an empty structure of its fixed length.
    auto structure = files.Structure(code);
    if (!structure) {
      const std::string_view tag = code == kProductFeeHistory ? std::string_view("HF") : entry.Tag();
      const int kind = FindFileKind(tag);
      structure = layouts.CreateFileStructure(kind);
      if (!structure) {
        structure = std::make_shared<TQCFileStructure>();
        structure->SetBufferLength(FileKindAt(kind).FixedRecordLength);
      }
      structure->FileNo = static_cast<std::uint8_t>(code);
      files.SetStructure(code, structure);
    }
    if (entry.AutoUnpack) structure->SetAutoUnpack(true);
    return true;
  } catch (const platform::ui::SilentAbort&) {
    // The engine's reason (a database server that does not answer, named by
    // host and port) follows the message, taken before the close below.
    const std::string reason = BtrReasonLines();
    if (files.BtrIsOpen(code)) {
      try {
        files.BtrCloseFile(code);
      } catch (const platform::ui::SilentAbort&) {
        // The run ends after the message below; a failed close adds nothing to it.
      }
    }
    platform::ui::showError(UnableToOpenProductFileText(code) + reason);
    return false;
  }
}

}  // namespace vexo::common
