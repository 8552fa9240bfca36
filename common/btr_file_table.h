// The processor's record-file table: the shared layer plus file-kind tags on
// open (";CL" and the like pick the slot's record structure), positions,
// keyed reads by mode, raw inserts and clones.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/btr_file_layer.h"

namespace vexo::common {

// The product's file kinds and record layouts, as the table needs them on
// open. Installed by whoever builds the layouts; without it no tag is known.
class FileKindLayouts {
 public:
  // fixedRecordLength: the kind reuses the layout already built, if any.
  static constexpr int kReuseBuiltLayout = -2;
  // fixedRecordLength: the kind has no fixed length (the slot keeps its structure).
  static constexpr int kNoFixedLength = -1;

  virtual ~FileKindLayouts() = default;
  // The kind's number for a two-letter tag, or nothing when it is not in the list.
  virtual std::optional<int> findKind(const std::string& tag) const = 0;
  // The kind's full layout (built anew).
  virtual std::shared_ptr<TQCFileStructure> createFileStructure(int kind) = 0;
  // The buffer length of an open without layouts, or one of the values above.
  virtual int fixedRecordLength(int kind) const = 0;
  // The kind's layout as last built, or nullptr.
  virtual std::shared_ptr<TQCFileStructure> builtLayout(int kind) const = 0;
};

class BtrFileTable : public BtrFileLayer {
 public:
  explicit BtrFileTable(BtrLayerSettings settings = {});

  // Set by the callers that want full layouts, for the duration of their open.
  bool BuildLayoutOnOpen = false;
  // The layouts used for tags; the caller keeps ownership (nullptr: none).
  void SetFileKindLayouts(FileKindLayouts* layouts) { m_layouts = layouts; }

  // Creates a file. An errorText of "KeyOnly" on entry asks for a key-only
  // file; on return it holds the failure text ("" on success). `workFile`
  // marks a temporary work file (sort and index files), which the engine
  // keeps without syncing to disk.
  bool BtrCreateFile(const std::string& path, int recordLength, const std::vector<BtrKeySegment>& segments,
                     bool failIfExists, std::string& errorText, std::size_t maxLength = 255, bool workFile = false);
  // Creates `path` empty with the record and key layout of slot n's file (an
  // existing file is replaced).
  void BtrCloneFile(int n, const std::string& path);
  // Opens `name` (a path, optionally followed by ";" and a file-kind tag)
  // into slot n.
  void BtrOpenFile(int n, const std::string& name, int mode);

  // True when a record with `key` exists (no data read).
  bool BtrKeyExists(int n, const std::string& key);
  // Keyed read by mode: 0 equal, 1 greater, 2 less, 3 greater or equal,
  // 4 less or equal; another mode answers false without reading.
  bool BtrGetByKey(int n, const std::string& key, TDynCharArr& buffer, bool& eof, int mode);
  // Inserts a record whose bytes are `text`.
  void BtrInsertText(int n, const std::string& text);
  // Remembers and returns the current record's position.
  std::array<std::uint8_t, 4> BtrGetPosition(int n, TDynCharArr& buffer);
  // Reads the remembered record again into `buffer`.
  void BtrGetDirect(int n, TDynCharArr& buffer);
  int BtrGetIndex(int n);

  // The record structure of slot n (may be empty); it stays after a close.
  std::shared_ptr<TQCFileStructure> Structure(int n) const { return Slot(n).Structure; }
  // The same without sharing ownership, for reads of the current record
  // (nullptr when the slot has none).
  TQCFileStructure* StructureIn(int n) const { return Slot(n).Structure.get(); }
  void SetStructure(int n, std::shared_ptr<TQCFileStructure> structure);

 private:
  void applyTag(int n, const std::string& tag);

  FileKindLayouts* m_layouts = nullptr;
  std::string m_insertRecord;  // BtrInsertText's copy of the record
};

}  // namespace vexo::common
