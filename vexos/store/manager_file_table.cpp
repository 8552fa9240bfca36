/*
 * Adds the report manager's record operations on top of BtrFileLayer's numbered slots, using the
 * layer's helpers to check the slot, read by position, detect locks and retry. Each record starts
 * with a four-byte key before the caller's text. Inserts send zeros there, and updates copy the
 * key from a buffer filled by an earlier step read on the same slot. Failures raise SilentAbort
 * carrying the engine's status and reason lines. Writes may be grouped between BtrBeginTransaction
 * and BtrEndTransaction, and BtrAbortTransaction undoes them without raising.
 */
#include "vexos/store/manager_file_table.h"

#include "platform/recordengine/btrieve_call.h"
#include "platform/ui/ui.h"

namespace vexo::store {

namespace re = platform::recordengine;
using platform::ui::SilentAbort;
using vexo::common::BtrReasonLines;
using vexo::common::BtrStatusLines;

ManagerFileTable::ManagerFileTable(BtrLayerSettings settings) : BtrFileLayer(Variant::Manager, std::move(settings)) {}

bool ManagerFileTable::BtrCreateFile(const std::string& path, int recordLength,
                                     const std::vector<BtrKeySegment>& segments, bool failIfExists,
                                     std::string& errorText, std::size_t maxLength) {
  return createFile(path, recordLength, segments, failIfExists, errorText, maxLength, /*workFile=*/false);
}

void ManagerFileTable::BtrOpenFile(int n, const std::string& path, int mode) {
  // When prepareOpen returns false for slot n, the open stops here with nothing else done.
  if (!prepareOpen(n)) return;
  finishOpen(n, path, path, mode);
}

void ManagerFileTable::BtrStepFirst(int n, TDynCharArr& buffer, bool& eof) {
  // Only a lock status raises here; any other status positional returns is not checked.
  const int status = positional(n, buffer, eof, re::kOpStepFirst);
  if (isLocked(status)) raiseReadFailure(status);
}

void ManagerFileTable::BtrStepNext(int n, TDynCharArr& buffer, bool& eof) {
  const int status = positional(n, buffer, eof, re::kOpStepNext);
  if (isLocked(status)) raiseReadFailure(status);
}

void ManagerFileTable::BtrInsert(int n, const std::string& text) {
  re::BtrieveCall& call = checked(n, &text);
  // For example, 96 bytes of text go out as a 100-byte record whose first four bytes are zero.
  std::string record = std::string(4, '\0') + text;
  std::uint32_t length = static_cast<std::uint32_t>(record.size());
  const int status = call.execute(re::kOpInsert, record.data(), length);
  if (status != re::status::kOk) throw SilentAbort("This record could not be written.\r" +
      BtrStatusLines(status) + BtrReasonLines());
}

void ManagerFileTable::BtrUpdate(int n, const std::string& text, const TDynCharArr& buffer) {
  re::BtrieveCall& call = checked(n, &buffer);
  // The record's own key (the first four bytes of the last read) is kept.
  if (buffer.size() < 4) throw SilentAbort(vexo::common::kDatabufferInvalid);
  // The key comes from bytes 0 to 3 of the last read, and everything after it is replaced by
  // `text`.
  const std::string record = buffer.substr(0, 4) + text;
  retryWhileLocked([&] {
    // Each attempt gets a fresh copy because execute takes a writable buffer, so a retry always
    // sends the original record.
    std::string bytes = record;
    std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    const int status = call.execute(re::kOpUpdate, bytes.data(), length);
    // Returning true asks retryWhileLocked for another attempt; false ends the loop.
    if (status == re::status::kOk) return false;
    if (isLocked(status)) return true;
    throw SilentAbort("This record could not be updated.\r" + BtrStatusLines(status) + BtrReasonLines());
  });
}

void ManagerFileTable::BtrBufferLength(int n, int& length) { length = checked(n).recordLength(); }

void ManagerFileTable::transactionStep(int n, int op, const std::string& failure) {
  re::BtrieveCall& call = checked(n);
  const auto run = [&] {
    // Transaction operations carry no data, so an empty buffer of length 0 is passed.
    std::uint32_t length = 0;
    return call.execute(op, nullptr, length);
  };
  // A transaction begun while another process's writer holds the file waits
  // for it, then asks whether to go on waiting.
  const int status =
      op == re::kOpBeginTransaction ? vexo::common::RetryWhileFileLocked(run, Slot(n).Name, Settings()) : run();
  // For example: "The changes could not be kept in the file" + " " + the slot's name + ".",
  // followed by the status and reason lines.
  if (status != re::status::kOk) throw SilentAbort(failure + " " + Slot(n).Name + ".\r" +
      BtrStatusLines(status) + BtrReasonLines());
}

void ManagerFileTable::BtrBeginTransaction(int n) {
  transactionStep(n, re::kOpBeginTransaction, "A transaction could not be started on the file");
}

void ManagerFileTable::BtrEndTransaction(int n) {
  transactionStep(n, re::kOpEndTransaction, "The changes could not be kept in the file");
}

void ManagerFileTable::BtrAbortTransaction(int n) {
  // A closed slot is skipped and the engine's status is ignored, so abort can run during cleanup
  // after another failure.
  if (!BtrIsOpen(n)) return;
  std::uint32_t length = 0;
  Slot(n).Engine->execute(re::kOpAbortTransaction, nullptr, length);
}

}  // namespace vexo::store
