// The record structure: the record buffer of one open file and the table of
// field descriptors that say where each field lies. Unpacking copies each
// field's bytes from the buffer into its descriptor; packing lays the values
// end to end into the buffer (the processor's work files).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/btr_file_layer.h"
#include "common/field_info.h"
#include "common/format_settings.h"

namespace vexo::common {

class BtrFileTable;

// The modes of TQCFileStructure::FindRecord.
namespace find_mode {
inline constexpr int kEqual = 0;
inline constexpr int kGreater = 1;
inline constexpr int kLess = 2;
inline constexpr int kGreaterOrEqual = 3;
inline constexpr int kLessOrEqual = 4;
}  // namespace find_mode

class TQCFileStructure {
 public:
  static constexpr int kMaxFields = 256;

  // A new structure has no fields, no buffer, FileNo 0 and both flags off.
  TQCFileStructure() = default;

  // The descriptor at `index` (0-255), or nullptr. An index outside 0-255
  // throws std::out_of_range, for every operation that takes an index.
  std::shared_ptr<TFieldInfo> GetField(int index) const;
  // Puts `field` at `index`, makes its value Size characters long and adds
  // Size to RecordLength. Descriptors are shared, never copied.
  void SetField(int index, std::shared_ptr<TFieldInfo> field);
  int GetFieldCount() const { return FieldCount; }
  int GetCurrentIndex() const { return CurrentIndex; }
  // Also raises FieldCount to index + 1 when that is larger.
  void SetCurrentIndex(int index);

  // The buffer itself (not a copy).
  TDynCharArr& GetBuffer() { return Buffer; }
  const TDynCharArr& GetBuffer() const { return Buffer; }
  // Sizes the buffer to RecordLength (new bytes are zero).
  void AllocateBuffer() { SetBufferLength(RecordLength); }
  // Sizes the buffer; 0 leaves no storage. A negative length counts as 0.
  void SetBufferLength(int length);
  bool GetEof() const { return Eof; }
  void SetAutoUnpack(bool on) { AutoUnpack = on; }
  bool GetAutoUnpack() const { return AutoUnpack; }

  // Copies every field's Size bytes, from byte Offset (counted from 1) of the
  // buffer, into its descriptor. A field that lies outside the buffer raises
  // a silent abort naming it, before any field is changed.
  void UnpackRecord();
  // Writes the values of the fields, in index order, end to end from the
  // buffer's first byte (Offset is not used). A value shorter than its Size is
  // padded with blanks, a longer one cut to Size. Fields that do not fit the
  // buffer raise a silent abort, before anything is written.
  void PackFields();

  // Reads of the file in slot FileNo of `files` into the buffer, no lock;
  // with AutoUnpack the fields are unpacked after every read (also at the end
  // of the file, when the buffer still holds the last record).
  void GetFirst(BtrFileTable& files);
  void GetNext(BtrFileTable& files);
  // Keyed read by mode (find_mode: equal, greater, less, greater or equal,
  // less or equal); true when a record was read.
  bool FindRecord(BtrFileTable& files, const std::string& key, int mode);
  // Remembers the current record's position in the file's slot / reads that
  // record again into the buffer (without unpacking).
  void SavePosition(BtrFileTable& files);
  void RestorePosition(BtrFileTable& files);

  TDynCharArr Buffer;
  int FieldCount = 0;
  int RecordLength = 0;
  int CurrentIndex = 0;
  std::array<std::shared_ptr<TFieldInfo>, kMaxFields> Fields;
  std::uint8_t FileNo = 0;
  bool Eof = false;
  bool AutoUnpack = false;
};

// Field-adding operations: each sets the descriptor's Name, Offset (from 1),
// Kind (and Decimals) and Size, then SetCurrentIndex(index) and
// SetField(index, descriptor), and returns the descriptor.
std::shared_ptr<TStringFieldInfo> AddStringField(TQCFileStructure& structure, const std::string& name, int index,
                                                 int size, int offset, std::uint8_t kind);
std::shared_ptr<TPacDecFieldInfo> AddPacDecField(TQCFileStructure& structure, const std::string& name, int index,
                                                 int size, int offset, int decimals, std::uint8_t kind);
// The date order and four-digit year come from `settings`' short date format.
std::shared_ptr<TDateFieldInfo> AddDateField(TQCFileStructure& structure, const std::string& name, int index,
                                             int size, int offset, std::uint8_t kind,
                                             const FormatSettings& settings);

// A new structure with a buffer of `bufferLength` bytes, the same descriptors
// at the same indexes as `source`, FileNo := fileNo, both flags off, and
// FieldCount and RecordLength copied; stored as the structure of slot
// `fileNo` of `files` and returned.
std::shared_ptr<TQCFileStructure> CloneFileStructure(BtrFileTable& files, const TQCFileStructure& source, int fileNo,
                                                     int bufferLength);

}  // namespace vexo::common
