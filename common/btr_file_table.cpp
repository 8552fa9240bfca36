/*
 * Implements the processor's record-file table on top of the shared file layer. Most methods find
 * slot n through checked, slotFor or Slot, make one record-engine call, and turn any status other
 * than kOk into a SilentAbort that carries the status and reason lines. BtrOpenFile splits an
 * optional ";tag" off the name so that applyTag can give the slot a record structure from the
 * installed FileKindLayouts before finishOpen runs. BtrGetPosition stores the engine's four-byte
 * position in the slot, and BtrGetDirect later copies it into the front of the buffer to read that
 * record again. Keyed reads that come back locked are retried through RetryLocked.
 */
#include "common/btr_file_table.h"

#include "common/qc_file_structure.h"
#include "platform/ui/ui.h"

namespace vexo::common {

namespace re = platform::recordengine;
using platform::ui::SilentAbort;

BtrFileTable::BtrFileTable(BtrLayerSettings settings) : BtrFileLayer(Variant::Processor, std::move(settings)) {}

bool BtrFileTable::BtrCreateFile(const std::string& path, int recordLength, const std::vector<BtrKeySegment>& segments,
                                 bool failIfExists, std::string& errorText, std::size_t maxLength, bool workFile) {
  return createFile(path, recordLength, segments, failIfExists, errorText, maxLength, workFile);
}

void BtrFileTable::BtrCloneFile(int n, const std::string& path) {
  re::BtrieveCall& call = checked(n);
  // Passing failIfExists as false lets an existing file at path be replaced instead of failing the
  // clone.
  const int status = call.createLike(path, /*failIfExists=*/false);
  if (status != re::status::kOk) {
    throw SilentAbort("The file " + path + " could not be created as a clone." + "\r\r" +
        BtrStatusLines(status) + BtrReasonLines());
  }
}

void BtrFileTable::SetStructure(int n, std::shared_ptr<TQCFileStructure> structure) {
  slotFor(n).Structure = std::move(structure);
}

void BtrFileTable::applyTag(int n, const std::string& tag) {
  // Without installed layouts no tag is looked up, so kind stays empty.
  const std::optional<int> kind = m_layouts ? m_layouts->findKind(tag) : std::nullopt;
  if (!kind) return;  // not in the list: the slot keeps its structure
  TBtrFile& slot = slotFor(n);
  // With BuildLayoutOnOpen set, the kind's full layout is built anew. Otherwise only a bare buffer
  // of the fixed length, or the layout built last, is attached.
  if (BuildLayoutOnOpen) {
    slot.Structure = m_layouts->createFileStructure(*kind);
  } else {
    const int length = m_layouts->fixedRecordLength(*kind);
    // kReuseBuiltLayout (-2) takes the last built layout when there is one. kNoFixedLength (-1)
    // fails both tests, so the slot keeps the structure it had.
    if (length == FileKindLayouts::kReuseBuiltLayout) {
      if (auto built = m_layouts->builtLayout(*kind)) slot.Structure = std::move(built);
    } else if (length >= 0) {
      auto structure = std::make_shared<TQCFileStructure>();
      structure->SetBufferLength(length);
      slot.Structure = std::move(structure);
    }
  }
  // The structure records, as one byte, which slot it serves.
  if (slot.Structure) slot.Structure->FileNo = static_cast<std::uint8_t>(n);
}

void BtrFileTable::BtrOpenFile(int n, const std::string& name, int mode) {
  // When prepareOpen answers false, the method returns before the slot's structure is touched.
  if (!prepareOpen(n)) return;
  std::string path = name;
  const std::size_t semicolon = name.find(';');
  // A name without ';' drops the slot's previous structure. For "data.btr;CL" the path becomes
  // "data.btr" and "CL" goes to applyTag. finishOpen receives both the full name and the path.
  if (semicolon == std::string::npos) {
    slotFor(n).Structure.reset();
  } else {
    path = name.substr(0, semicolon);
    applyTag(n, name.substr(semicolon + 1));
  }
  finishOpen(n, name, path, mode);
}

bool BtrFileTable::BtrKeyExists(int n, const std::string& key) {
  bool found = false;
  bool eof = false;
  const int op = re::kOpGetKeyEqual;
  // keyed gets no buffer here, so only existence is tested. A locked answer is retried with an
  // empty buffer, and RetryLocked's result replaces found.
  if (isLocked(keyed(n, key, nullptr, op, found, eof))) {
    TDynCharArr none;
    found = RetryLocked(n, none, key, eof, op);
  }
  return found;
}

bool BtrFileTable::BtrGetByKey(int n, const std::string& key, TDynCharArr& buffer, bool& eof, int mode) {
  static constexpr int kOps[] = {re::kOpGetEqual, re::kOpGetGreater, re::kOpGetLess, re::kOpGetGreaterOrEqual,
                                 re::kOpGetLessOrEqual};
  // mode indexes kOps, so a value outside 0-4 must be refused before kOps[mode] is read; mode 3,
  // for example, becomes kOpGetGreaterOrEqual.
  if (mode < 0 || mode > 4) return false;
  const int op = kOps[mode];
  bool found = false;
  if (isLocked(keyed(n, key, &buffer, op, found, eof))) found = RetryLocked(n, buffer, key, eof, op);
  return found;
}

void BtrFileTable::BtrInsertText(int n, const std::string& text) {
  re::BtrieveCall& call = checked(n, &text);
  // A copy, since the engine writes an assigned autoincrement number back;
  // kept between inserts so a run's many work rows reuse its storage.
  std::string& record = m_insertRecord;
  record.assign(text);
  std::uint32_t length = static_cast<std::uint32_t>(record.size());
  const int status = call.execute(re::kOpInsert, record.data(), length);
  // The record is written through m_insertRecord, so the caller's text never receives the number
  // the engine writes back.
  if (status != re::status::kOk) throw SilentAbort("This record could not be written.\r" +
      BtrStatusLines(status) + BtrReasonLines());
}

std::array<std::uint8_t, 4> BtrFileTable::BtrGetPosition(int n, TDynCharArr& buffer) {
  re::BtrieveCall& call = checked(n, &buffer);
  TBtrFile& slot = slotFor(n);
  // For a slot whose file is not open, the last remembered position is returned and no engine call
  // is made.
  if (!call.isOpen()) return slot.Position;
  // The position comes in a buffer of its own; the caller's record stays as it is.
  char position[4] = {};
  std::uint32_t length = sizeof position;
  const int status = call.execute(re::kOpGetPosition, position, length);
  if (status != re::status::kOk) throw SilentAbort("A bookmark could not be established.\r" +
      BtrStatusLines(status) + BtrReasonLines());
  // The position is kept in the slot, where BtrGetDirect reads it back.
  for (std::size_t i = 0; i < 4; ++i) slot.Position[i] = static_cast<std::uint8_t>(position[i]);
  return slot.Position;
}

void BtrFileTable::BtrGetDirect(int n, TDynCharArr& buffer) {
  re::BtrieveCall& call = checked(n, &buffer);
  const TBtrFile& slot = Slot(n);
  // The engine takes the position in the first four bytes of the data buffer, so a shorter buffer
  // cannot carry it.
  if (buffer.size() < 4) throw SilentAbort(kDatabufferInvalid);
  for (std::size_t i = 0; i < 4; ++i) buffer[i] = static_cast<char>(slot.Position[i]);
  std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
  const int status = call.execute(re::kOpGetDirect, buffer.data(), length);
  if (status == re::status::kOk) return;
  // When the slot's Position still equals a value-initialized array, the failure is reported as a
  // bookmark that was never set.
  if (slot.Position == std::array<std::uint8_t, 4>{}) throw SilentAbort("No bookmark was set for this file.");
  throw SilentAbort("Unable to return to bookmark.\r" + BtrStatusLines(status) + BtrReasonLines());
}

// The key number is read from slot n's engine call after checked.
int BtrFileTable::BtrGetIndex(int n) { return checked(n).keyNumber(); }

}  // namespace vexo::common
