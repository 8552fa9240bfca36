/*
 * Holds the record buffer of one open file and an array of up to 256 shared field descriptors.
 * Reads through BtrFileTable fill the buffer, and UnpackRecord copies each field's bytes into its
 * descriptor using the field's Offset, counted from 1. PackFields writes the descriptors' values
 * back, end to end from the buffer's start. The field-adding helpers set a descriptor's size
 * before registering it, so RecordLength grows by that size; AllocateBuffer then sizes the buffer
 * to RecordLength. CloneFileStructure makes a second structure for another file slot that shares
 * the same descriptor objects.
 */
#include "common/qc_file_structure.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "common/btr_file_table.h"
#include "platform/ui/ui.h"

namespace vexo::common {

using platform::ui::SilentAbort;

namespace {

// Valid indexes are 0 to kMaxFields - 1, the 256 slots of Fields. Each indexed member calls this
// first, so a bad index throws std::out_of_range before any state changes.
void checkIndex(int index) {
  if (index < 0 || index >= TQCFileStructure::kMaxFields) {
    throw std::out_of_range("Record structure: field index " + std::to_string(index) + " is outside 0-255.");
  }
}

}  // namespace

std::shared_ptr<TFieldInfo> TQCFileStructure::GetField(int index) const {
  checkIndex(index);
  return Fields[static_cast<std::size_t>(index)];
}

void TQCFileStructure::SetField(int index, std::shared_ptr<TFieldInfo> field) {
  checkIndex(index);
  if (field) {
    // SetSize is called again with the field's own size, and only when the value's length differs
    // from that size.
    if (field->GetRawValue().size() != static_cast<std::size_t>(field->GetSize())) field->SetSize(field->GetSize());
    // RecordLength grows by the Size of each field set here, so Size must be final before the
    // call. A null field adds nothing and only empties the slot.
    RecordLength += field->GetSize();
  }
  Fields[static_cast<std::size_t>(index)] = std::move(field);
}

void TQCFileStructure::SetCurrentIndex(int index) {
  checkIndex(index);
  CurrentIndex = index;
  // FieldCount is the highest index used plus one and is never lowered. Setting index 5 on an
  // empty structure makes it 6, with slots 0-4 left null; the loops over fields skip null slots.
  if (index + 1 > FieldCount) FieldCount = index + 1;
}

void TQCFileStructure::SetBufferLength(int length) {
  // resize keeps the bytes that still fit and fills any new ones with zero bytes.
  Buffer.resize(static_cast<std::size_t>(length < 0 ? 0 : length), '\0');
}

void TQCFileStructure::UnpackRecord() {
  // This first pass checks every field, so a bad one aborts before any descriptor changes.
  // Example: with a 10-byte buffer, a field at Offset 8 of Size 4 spans bytes 8 to 11, and 11 > 10
  // aborts; at Offset 7 it ends at 10 and passes. A field of Size 0 at Offset 1 ends at 0 and gets
  // an empty value.
  for (int i = 0; i < FieldCount; ++i) {
    const TFieldInfo* field = Fields[static_cast<std::size_t>(i)].get();
    if (!field) continue;
    const long first = field->Offset;
    const long last = first + field->GetSize() - 1;
    if (first < 1 || field->GetSize() < 0 || last > static_cast<long>(Buffer.size())) {
      throw SilentAbort("The field " + field->Name + " (bytes " + std::to_string(first) + " to " +
                        std::to_string(last) + ") lies outside the record buffer of " +
                        std::to_string(Buffer.size()) + " bytes.");
    }
  }
  for (int i = 0; i < FieldCount; ++i) {
    TFieldInfo* field = Fields[static_cast<std::size_t>(i)].get();
    if (!field) continue;
    // Fields may overlap: each gets its own copy of its bytes.
    field->AssignRawValue(std::string_view(Buffer).substr(static_cast<std::size_t>(field->Offset - 1),
                                                          static_cast<std::size_t>(field->GetSize())));
  }
}

void TQCFileStructure::PackFields() {
  // Sizes are summed before anything is written, with negative sizes counted as 0, so a record
  // that does not fit aborts with the buffer untouched.
  std::size_t total = 0;
  for (int i = 0; i < FieldCount; ++i) {
    if (const TFieldInfo* field = Fields[static_cast<std::size_t>(i)].get()) {
      total += static_cast<std::size_t>(std::max(field->GetSize(), 0));
    }
  }
  if (total > Buffer.size()) {
    throw SilentAbort("The fields of the record (" + std::to_string(total) + " bytes) do not fit its buffer of " +
                      std::to_string(Buffer.size()) + " bytes.");
  }
  // at starts at buffer byte 0, and each field takes the next Size bytes whatever its Offset.
  // Example: sizes 3 and 5 in a 10-byte buffer fill bytes 0-2 and 3-7, a value "AB" of Size 3 is
  // written as "AB ", and bytes 8-9 keep what they held.
  std::size_t at = 0;
  for (int i = 0; i < FieldCount; ++i) {
    const TFieldInfo* field = Fields[static_cast<std::size_t>(i)].get();
    if (!field) continue;
    const std::size_t size = static_cast<std::size_t>(std::max(field->GetSize(), 0));
    // Written in place: the value's first Size characters, then blanks.
    const std::string& value = field->GetRawValue();
    const std::size_t copied = std::min(size, value.size());
    const auto start = Buffer.begin() + static_cast<std::ptrdiff_t>(at);
    std::copy_n(value.begin(), copied, start);
    std::fill_n(start + static_cast<std::ptrdiff_t>(copied), size - copied, ' ');
    at += size;
  }
}

void TQCFileStructure::GetFirst(BtrFileTable& files) {
  files.BtrGetFirst(FileNo, Buffer, Eof, false);
  if (AutoUnpack) UnpackRecord();
}

void TQCFileStructure::GetNext(BtrFileTable& files) {
  files.BtrGetNext(FileNo, Buffer, Eof, false);
  if (AutoUnpack) UnpackRecord();
}

bool TQCFileStructure::FindRecord(BtrFileTable& files, const std::string& key, int mode) {
  // Unlike GetFirst and GetNext, this refreshes the descriptors only when a record was found.
  const bool found = files.BtrGetByKey(FileNo, key, Buffer, Eof, mode);
  if (found && AutoUnpack) UnpackRecord();
  return found;
}

void TQCFileStructure::SavePosition(BtrFileTable& files) { files.BtrGetPosition(FileNo, Buffer); }

void TQCFileStructure::RestorePosition(BtrFileTable& files) { files.BtrGetDirect(FileNo, Buffer); }

// ---- field-adding operations ----------------------------------------------------------

namespace {

// Size is set before SetField, which adds it to RecordLength. SetCurrentIndex runs first, so an
// index outside 0-255 throws before the structure changes.
template <typename Field>
std::shared_ptr<Field> addField(TQCFileStructure& structure, std::shared_ptr<Field> field, const std::string& name,
                                int index, int size, int offset, std::uint8_t kind) {
  field->Name = name;
  field->Offset = offset;
  field->Kind = kind;
  field->SetSize(size);
  structure.SetCurrentIndex(index);
  structure.SetField(index, field);
  return field;
}

}  // namespace

std::shared_ptr<TStringFieldInfo> AddStringField(TQCFileStructure& structure, const std::string& name, int index,
                                                 int size, int offset, std::uint8_t kind) {
  return addField(structure, std::make_shared<TStringFieldInfo>(), name, index, size, offset, kind);
}

std::shared_ptr<TPacDecFieldInfo> AddPacDecField(TQCFileStructure& structure, const std::string& name, int index,
                                                 int size, int offset, int decimals, std::uint8_t kind) {
  return addField(structure, std::make_shared<TPacDecFieldInfo>(decimals), name, index, size, offset, kind);
}

std::shared_ptr<TDateFieldInfo> AddDateField(TQCFileStructure& structure, const std::string& name, int index,
                                             int size, int offset, std::uint8_t kind,
                                             const FormatSettings& settings) {
  return addField(structure, std::make_shared<TDateFieldInfo>(settings), name, index, size, offset, kind);
}

std::shared_ptr<TQCFileStructure> CloneFileStructure(BtrFileTable& files, const TQCFileStructure& source, int fileNo,
                                                     int bufferLength) {
  auto clone = std::make_shared<TQCFileStructure>();
  clone->SetBufferLength(bufferLength);
  // Because the descriptors are shared, unpacking either structure overwrites the values the other
  // one sees. The buffer is the clone's own, sized to bufferLength rather than RecordLength.
  clone->Fields = source.Fields;  // the same descriptor objects
  clone->FileNo = static_cast<std::uint8_t>(fileNo);
  clone->FieldCount = source.FieldCount;
  clone->RecordLength = source.RecordLength;
  files.SetStructure(fileNo, clone);
  return clone;
}

}  // namespace vexo::common
