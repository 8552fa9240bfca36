/*
 * Implements the shared record-file layer: helpers for engine status texts and file-lock retries,
 * and the BtrFileLayer methods that load the engine, check slots, read, set keys, run read
 * transactions, close and open. Every read goes through positional() or keyed(). These return the
 * statuses worth handling and raise SilentAbort for the rest. A locked status sends the public
 * read into RetryLocked, which reruns the same operation under retryWhileLocked. Every deadline
 * uses the settings' tick clock with wrap-aware signed differences. An open is split into
 * prepareOpen and finishOpen, which callers run in that order.
 */
#include "common/btr_file_layer.h"

#include <chrono>
#include <thread>

#include "common/qc_file_structure.h"
#include "platform/ui/ui.h"

namespace vexo::common {

namespace re = platform::recordengine;
using platform::ui::SilentAbort;

namespace {

std::uint32_t steadyTicks() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(ms.count());
}

// Compares the operation with its hundreds removed, so a lock-biased get still counts as keyed.
// Next and previous inside the get range are positional. The same range shifted by kBiasKeyOnly
// counts as keyed too.
bool isKeyedOp(int op) {
  const int base = op % 100;
  return (base >= re::kOpGetEqual && base <= re::kOpGetLessOrEqual && base != re::kOpGetNext &&
          base != re::kOpGetPrevious) ||
         (base >= re::kOpGetEqual + re::kBiasKeyOnly && base <= re::kOpGetLessOrEqual + re::kBiasKeyOnly);
}

void shortPause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

}  // namespace

int RetryWhileFileLocked(const std::function<int()>& attempt, const std::string& name,
                         const BtrLayerSettings& settings) {
  // The default settings argument has no clock, so the steady clock is used then.
  const auto ticks = settings.TickCount ? settings.TickCount : steadyTicks;
  std::uint32_t deadline = ticks() + settings.LockRetryInterval;  // wraps at 2^32
  for (;;) {
    const int status = attempt();
    if (status != re::status::kFileLocked) return status;
    // The signed difference stays right across the wrap: with deadline 0xFFFFFF00 and ticks
    // 0x00000010 the difference is 0x110, which is positive, so the interval has passed.
    if (static_cast<std::int32_t>(ticks() - deadline) > 0) {
      if (!settings.AskLockRetry || !platform::ui::askYesNo("File:  " + name + "\r\r" + kFileLockQuestion)) {
        return status;
      }
      // A Yes starts a fresh interval counted from the answer, not from the first lock met.
      deadline = ticks() + settings.LockRetryInterval;
    }
    if (settings.RetryPause) {
      settings.RetryPause();
    } else {
      shortPause();
    }
  }
}

std::string BtrStatusText(int status) { return re::statusDescription(status); }

std::string BtrStatusLines(int status) {
  return "Btrieve status " + std::to_string(status) + "." + "\r" + BtrStatusText(status);
}

std::string BtrReasonLines() { return BtrReasonLines(re::lastFailureReason()); }

std::string BtrReasonLines(const std::string& reason) {
  if (reason.empty()) return {};
  std::string text = reason;
  // Only an ASCII lower-case first letter is raised, and a full stop is added unless the text ends
  // in '.' or '?': "server not found" becomes two carriage returns plus "Server not found.".
  if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  if (text.back() != '.' && text.back() != '?') text += '.';
  return "\r\r" + text;
}

BtrFileLayer::BtrFileLayer(Variant variant, BtrLayerSettings settings)
    : m_variant(variant), m_settings(std::move(settings)) {
  // Filling the clock and the pause here lets LockRetryDeadline, tickPassed and pause call them
  // without checking for empty functions.
  if (!m_settings.TickCount) m_settings.TickCount = steadyTicks;
  if (!m_settings.RetryPause) {
    m_settings.RetryPause = shortPause;
  }
}

BtrFileLayer::~BtrFileLayer() {
  FreeAllFiles();
  // The library is unloaded only if this layer loaded it, and only after every slot's call object
  // has gone.
  if (m_loaded) re::BtrieveCall::unloadLibrary();
}

// ---- library, slots, checks ---------------------------------------------------

bool BtrFileLayer::BtrLoadDll(std::string& errorText, std::size_t maxLength) {
  const int status = re::BtrieveCall::loadLibrary();
  if (status == re::status::kOk || status == re::status::kAlreadyInitialized) {
    m_loaded = true;
    return true;
  }
  // Statuses other than these two are failures; their description is cut to maxLength.
  errorText = BtrStatusText(status).substr(0, maxLength);
  return false;
}

const BtrFileLayer::TBtrFile& BtrFileLayer::Slot(int n) const {
  if (n < 0 || n >= kSlotCount) raiseInvalidSlot(n);
  return m_slots[static_cast<std::size_t>(n)];
}

void BtrFileLayer::raiseNotLoaded() const { throw SilentAbort(kDllNotLoaded); }

void BtrFileLayer::raiseBufferInvalid() const { throw SilentAbort(kDatabufferInvalid); }

void BtrFileLayer::raiseInvalidSlot(int n) const {
  if (m_variant == Variant::Manager) throw SilentAbort("Filenumber " + std::to_string(n) + " is not valid!");
  throw SilentAbort("Filenumber is not valid!");
}

void BtrFileLayer::raiseReadFailure(int status) const {
  throw SilentAbort("A record could not be read from the file.\r\r" + BtrStatusLines(status) + BtrReasonLines());
}

void BtrFileLayer::raiseLocateFailure(int n, int op, const std::string& key, int status) const {
  if (m_variant == Variant::Manager) {
    throw SilentAbort("A record could not be located in the file. (filenum = " + std::to_string(n) + ")" +
                      "\r\r" + "Operation code is " + std::to_string(op) + ". " + "\r\r" + "Keybuffer is " + key +
                      ". " + "\r\r" + BtrStatusLines(status) + BtrReasonLines());
  }
  throw SilentAbort("A record could not be located in the file.\r\r" + BtrStatusLines(status) + BtrReasonLines());
}

bool BtrFileLayer::BtrIsOpen(int n) const {
  if (n < 0 || n >= kSlotCount) return false;
  const TBtrFile& slot = m_slots[static_cast<std::size_t>(n)];
  // A slot counts as open only with a call object whose file is open. Unlike Slot, a number out of
  // range answers false rather than raising.
  return slot.Engine && slot.Engine->isOpen();
}

void BtrFileLayer::FreeAllFiles() {
  for (TBtrFile& slot : m_slots) {
    slot.Engine.reset();  // closes an open file
    slot.Name.clear();
  }
}

// ---- lock retries ---------------------------------------------------------------

std::uint32_t BtrFileLayer::LockRetryDeadline() const {
  return m_settings.TickCount() + m_settings.LockRetryInterval;  // wraps at 2^32
}

bool BtrFileLayer::tickPassed(std::uint32_t deadline) const {
  // The difference read as signed: right across the wrap at 2^32.
  return static_cast<std::int32_t>(m_settings.TickCount() - deadline) > 0;
}

void BtrFileLayer::pause() const { m_settings.RetryPause(); }

void BtrFileLayer::retryWhileLocked(const std::function<bool()>& attempt) {
  std::uint32_t deadline = LockRetryDeadline();
  // `attempt` answers true while it meets a lock, so the loop ends at the first unlocked result.
  while (attempt()) {
    if (tickPassed(deadline)) {
      // With AskLockRetry off, no question is asked and the lock counts as refused once the
      // interval has passed.
      const bool again = m_settings.AskLockRetry && platform::ui::askYesNo(kRecordLockQuestion);
      if (!again) {
        if (m_settings.RaiseOnLockRefused) throw SilentAbort(kRecordLockRefused);
        // Without RaiseOnLockRefused the caller keeps the flags of the last locked attempt.
        return;
      }
      deadline = LockRetryDeadline();
    }
    pause();
  }
}

bool BtrFileLayer::RetryLocked(int n, TDynCharArr& buffer, const std::string& key, bool& eof, int op) {
  bool found = false;
  retryWhileLocked([&] {
    int status;
    if (isKeyedOp(op)) {
      // Base numbers above kOpGetLast get a null buffer, so keyed skips the buffer check and sends
      // length 0.
      status = keyed(n, key, op % 100 > re::kOpGetLast ? nullptr : &buffer, op, found, eof);
    } else {
      status = positional(n, buffer, eof, op);
      // For positional operations, found is just status 0. At end of file it stays false, with eof
      // set by positional.
      found = status == re::status::kOk;
    }
    return isLocked(status);
  });
  return found;
}

// ---- reads ----------------------------------------------------------------------

int BtrFileLayer::positionalEnd(int status, bool& eof) const {
  if (status == re::status::kEndOfFile) {
    eof = true;
    return status;
  }
  // raiseReadFailure never returns, so no return statement follows it.
  raiseReadFailure(status);
}

int BtrFileLayer::keyed(int n, const std::string& key, TDynCharArr* buffer, int op, bool& found, bool& eof) {
  re::BtrieveCall& call = checked(n, buffer);
  found = false;
  eof = false;
  // A key longer than the key buffer cannot be looked for.
  if (!call.setKey(key)) raiseLocateFailure(n, op, key, re::status::kKeyBufferTooShort);
  // The buffer's whole size is the room offered to the engine.
  std::uint32_t length = buffer ? static_cast<std::uint32_t>(buffer->size()) : 0;
  const int status = call.execute(op, buffer ? buffer->data() : nullptr, length);
  // Lock statuses come back with found false, so callers retry them rather than take them for "not
  // found".
  switch (status) {
    case re::status::kOk:
      found = true;
      return status;
    case re::status::kKeyNotFound:
    case re::status::kRecordLocked:
    case re::status::kFileLocked:
      return status;
    case re::status::kEndOfFile:
      eof = true;
      return status;
    default:
      // raiseLocateFailure never returns, which is why the switch ends without a return.
      raiseLocateFailure(n, op, key, status);
  }
}

// A locked record is never taken for "not found", "end of file" or the
// record read before: with the lock flag or without, it is retried and, when
// the user gives up, reported.
void BtrFileLayer::BtrGetFirst(int n, TDynCharArr& buffer, bool& eof, bool lock) {
  const int op = re::kOpGetFirst + (lock ? re::kBiasLockNoWait : 0);
  // The first attempt runs outside RetryLocked. Only a locked status starts the loop, which reruns
  // the same operation with an empty key.
  if (isLocked(positional(n, buffer, eof, op))) RetryLocked(n, buffer, "", eof, op);
}

void BtrFileLayer::BtrGetNext(int n, TDynCharArr& buffer, bool& eof, bool lock) {
  const int op = re::kOpGetNext + (lock ? re::kBiasLockNoWait : 0);
  if (isLocked(positional(n, buffer, eof, op))) RetryLocked(n, buffer, "", eof, op);
}

void BtrFileLayer::BtrStepFirst(int n, TDynCharArr& buffer, bool& eof) {
  // Step reads have no lock bias here; a lock they meet is still retried.
  if (isLocked(positional(n, buffer, eof, re::kOpStepFirst))) RetryLocked(n, buffer, "", eof, re::kOpStepFirst);
}

void BtrFileLayer::BtrStepNext(int n, TDynCharArr& buffer, bool& eof) {
  if (isLocked(positional(n, buffer, eof, re::kOpStepNext))) RetryLocked(n, buffer, "", eof, re::kOpStepNext);
}

void BtrFileLayer::BtrStepNextExtended(int n, const re::ExtendedFilter& filter, TDynCharArr& batch, bool& eof) {
  // Checked with the batch, so an empty batch raises before the descriptor is written.
  re::BtrieveCall& call = checked(n, &batch);
  eof = false;
  const std::string descriptor = re::EncodeExtendedFilter(filter);
  // The filter descriptor overwrites the start of the batch. Room smaller than the descriptor is
  // grown to exactly its size.
  if (batch.size() < descriptor.size()) batch.resize(descriptor.size());
  batch.replace(0, descriptor.size(), descriptor);
  std::uint32_t length = static_cast<std::uint32_t>(batch.size());
  const int status = call.execute(re::kOpStepNextExtended, batch.data(), length);
  if (status != re::status::kOk && status != re::status::kEndOfFile) raiseReadFailure(status);
  eof = status == re::status::kEndOfFile;
  // The batch is resized to the length the engine wrote back, so the caller sees only the bytes
  // returned.
  batch.resize(length);
}

bool BtrFileLayer::BtrGetEqual(int n, const std::string& key, TDynCharArr& buffer, bool lock) {
  const int op = re::kOpGetEqual + (lock ? re::kBiasLockNoWait : 0);
  bool found = false;
  bool eof = false;
  // After a lock, the retry's found flag replaces the first one; eof is not passed back to the
  // caller.
  if (isLocked(keyed(n, key, &buffer, op, found, eof))) found = RetryLocked(n, buffer, key, eof, op);
  return found;
}

// ---- index, close ---------------------------------------------------------------

void BtrFileLayer::BtrSetIndex(int n, int key) {
  re::BtrieveCall& call = checked(n);
  int status = re::status::kOk;
  // checked only rejects a slot without a call object, so a call object whose file is closed is
  // reported here as not open.
  if (!call.isOpen()) {
    status = re::status::kNotOpen;
  } else if (key < 0 || key >= call.numberOfKeys()) {
    status = re::status::kInvalidKeyNumber;
  }
  if (status != re::status::kOk) {
    throw SilentAbort("Unable to set an index for file #" + std::to_string(n) + "." + "\r\r" + BtrStatusLines(status));
  }
  call.setKeyNumber(key);
}

void BtrFileLayer::BtrBeginReadTransaction(int n) {
  re::BtrieveCall& call = checked(n);
  std::uint32_t length = 0;
  // The transaction carries no data: a null buffer of length 0.
  const int status = call.execute(re::kOpBeginReadTransaction, nullptr, length);
  if (status != re::status::kOk) {
    throw SilentAbort("Unable to read the file " + Slot(n).Name + " as one." + "\r\r" + BtrStatusLines(status) +
                      BtrReasonLines());
  }
}

void BtrFileLayer::BtrEndReadTransaction(int n) {
  // A free or closed slot is skipped silently, so ending never raises.
  if (!BtrIsOpen(n)) return;
  // Abort ends a read transaction as end does, and leaves the engine's
  // reason for a failure met inside for its message.
  std::uint32_t length = 0;
  // The status is ignored; a failure reason stays with the engine for the message that follows.
  Slot(n).Engine->execute(re::kOpAbortTransaction, nullptr, length);
}

void BtrFileLayer::BtrCloseFile(int n) {
  // Here a number out of range is ignored rather than raised, like a free slot.
  if (n < 0 || n >= kSlotCount) return;
  TBtrFile& slot = m_slots[static_cast<std::size_t>(n)];
  if (!slot.Engine) return;
  // The name is copied because the slot is cleared before the failure message is built.
  const std::string name = slot.Name;
  const int status = slot.Engine->isOpen() ? slot.Engine->close() : re::status::kOk;
  // The engine lets go of the file even when its close reports a failure, so
  // the slot is free either way.
  slot.Engine.reset();
  slot.Name.clear();
  if (status != re::status::kOk) {
    throw SilentAbort("The file " + name + " could not be closed." + "\r\r" +
        BtrStatusLines(status) + BtrReasonLines());
  }
}

// ---- open -------------------------------------------------------------------------

bool BtrFileLayer::prepareOpen(int n) {
  if (!m_loaded) {
    std::string error;
    // The load error is dropped; false tells the caller that nothing was opened.
    if (!BtrLoadDll(error)) return false;
  }
  TBtrFile& slot = slotFor(n);
  if (slot.Engine) {
    throw SilentAbort("File already opened as number " + std::to_string(n) + ":" + "\r" + slot.Name);
  }
  // From here the slot holds a call object, so another open of it is refused until finishOpen
  // succeeds or frees it.
  slot.Engine = std::make_unique<re::BtrieveCall>(m_settings.Engine);
  return true;
}

void BtrFileLayer::finishOpen(int n, const std::string& name, const std::string& path, int mode) {
  TBtrFile& slot = slotFor(n);
  std::uint32_t deadline = LockRetryDeadline();
  for (;;) {
    const int status = slot.Engine->open(path, "", mode);
    if (status == re::status::kOk) break;
    // A locked file or an incompatible mode is retried silently until the deadline. After that the
    // user is asked with LockRetryPrompt, and each Yes gives another interval.
    if (status == re::status::kFileLocked || status == re::status::kIncompatibleMode) {
      if (!tickPassed(deadline)) {
        pause();
        continue;
      }
      if (platform::ui::askYesNo("File:  " + name + "\r\r" + LockRetryPrompt)) {
        deadline = LockRetryDeadline();
        continue;
      }
    }
    // The reason is taken before the reset, as any later engine call may replace it. The reset
    // frees the slot, so a failed open leaves it free.
    const std::string reason = BtrReasonLines();
    slot.Engine.reset();
    throw SilentAbort("The file " + name + " could not be opened." + "\r\r" + BtrStatusLines(status) + "." + reason);
  }
  // The slot records the path opened, not the display name, and starts with no remembered
  // position.
  slot.Name = path;
  slot.Position.fill(0);
}

}  // namespace vexo::common
