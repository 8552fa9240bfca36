// The record-file layer both programs share: a table of 256 numbered open-file
// slots over the record engine, the checks before each operation, the reads
// that turn engine statuses into flags or silent aborts, and lock retries
// with the user's consent. The processor's table (btr_file_table.h) and the
// report manager's (vexos/store) add their own operations on this core.
//
// A slot is free (no call object), or open (a call object with an open file);
// a failed open leaves it free. Every failure is a platform::ui::SilentAbort
// whose text is the layer's message; not found, end of file and a refused
// lock retry are told apart as the operations describe.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/recordengine/btrieve_call.h"
#include "platform/recordengine/extended_step.h"

namespace vexo::common {

class TQCFileStructure;

// A record buffer: the record's bytes. A buffer without storage (empty) is
// invalid for operations that move data.
using TDynCharArr = std::string;

// One input segment of BtrCreateFile.
struct BtrKeySegment {
  std::uint8_t KeyNumber = 0;
  std::uint16_t Position = 0;  // from 1
  std::uint16_t Length = 0;
  bool Duplicates = false;
  bool Modifiable = false;
  bool AutoIncrement = false;
};

// The layer's fixed settings; tests shorten the interval and drive the clock.
struct BtrLayerSettings {
  std::uint32_t LockRetryInterval = 3000;  // milliseconds between lock questions
  bool AskLockRetry = true;                // false: a lock that outlasts the interval is refused
  bool RaiseOnLockRefused = true;          // a refused record-lock retry raises
  // Milliseconds of a clock that wraps at 2^32 (default: the steady clock).
  std::function<std::uint32_t()> TickCount;
  // Runs between two attempts of a locked operation (default: 1 ms sleep, so
  // the retry does not spin a processor at full speed).
  std::function<void()> RetryPause;
  // The record engine's settings for the files this table opens.
  platform::recordengine::Settings Engine;
};

// The layer's own messages.
inline constexpr char kRecordLockQuestion[] = "A record lock was encountered.  Retry?";
inline constexpr char kFileLockQuestion[] = "A file lock was encountered.  Retry?";
inline constexpr char kRecordLockRefused[] = "A record lock was encountered.";
inline constexpr char kDllNotLoaded[] = "WBTRV32.DLL is not loaded!";
inline constexpr char kDatabufferInvalid[] = "Databuffer is invalid!";

// The engine's description of a status ("" for 0).
std::string BtrStatusText(int status);
// "Btrieve status n." + "\r" + the description: the tail of the failure texts.
std::string BtrStatusLines(int status);
// The engine's own reason for the failure just met (a database server that
// cannot be reached, a login it refuses...) as the closing lines of a
// message: "\r\r" + the reason, begun with a capital and ended with a full
// stop; "" when the engine gave none. Take it before any other engine call.
std::string BtrReasonLines();
std::string BtrReasonLines(const std::string& reason);

// Runs `attempt` (one engine operation, answering its status) again while it
// answers 85, a file that another writer holds: silently until the retry
// interval has passed, then asking "File:  " + `name` + "\r\r" + the file
// lock question. Yes goes on for another interval; No, the answer a program
// without a person gives, stops. Answers the last status. A writer's
// transaction of another process commonly lasts a moment, and the engine's
// own wait for it is shorter than the interval.
int RetryWhileFileLocked(const std::function<int()>& attempt, const std::string& name,
                         const BtrLayerSettings& settings = {});

class BtrFileLayer {
 public:
  static constexpr int kSlotCount = 256;

  // One slot of the table.
  struct TBtrFile {
    std::string Name;                           // the path as opened; empty when free
    std::array<std::uint8_t, 4> Position{};     // remembered record position; zero when none
    std::shared_ptr<TQCFileStructure> Structure;  // the processor's record layout; may be empty
    std::unique_ptr<platform::recordengine::BtrieveCall> Engine;  // present while open
  };

  BtrFileLayer(const BtrFileLayer&) = delete;
  BtrFileLayer& operator=(const BtrFileLayer&) = delete;
  // Frees every slot (closing its file) and unloads the engine library.
  virtual ~BtrFileLayer();

  // Loads the engine library: true when ready; else the status description
  // (cut to `maxLength`) in `errorText`.
  bool BtrLoadDll(std::string& errorText, std::size_t maxLength = 255);

  // Closes slot n's file and frees the slot; an empty slot is ignored.
  void BtrCloseFile(int n);
  // Reads the first / next record by the current key into `buffer`.
  // `eof` is set at the end of the file. A locked record is retried
  // (RetryLocked), with the lock flag or without.
  void BtrGetFirst(int n, TDynCharArr& buffer, bool& eof, bool lock);
  void BtrGetNext(int n, TDynCharArr& buffer, bool& eof, bool lock);
  // Reads in the order the file stores its records, whatever the key path.
  void BtrStepFirst(int n, TDynCharArr& buffer, bool& eof);
  void BtrStepNext(int n, TDynCharArr& buffer, bool& eof);
  // Reads on in stored order from the current record and keeps the records
  // that pass `filter` (platform/recordengine/extended_step.h): `batch`, whose
  // size on entry is the room given, comes back as the engine's batch. `eof`
  // is set once the end of the file is reached (the batch may hold records).
  void BtrStepNextExtended(int n, const platform::recordengine::ExtendedFilter& filter, TDynCharArr& batch,
                           bool& eof);
  // True when a record with `key` was read (the key text is zero-filled to
  // the 256-byte key buffer).
  bool BtrGetEqual(int n, const std::string& key, TDynCharArr& buffer, bool lock);
  // Repeats `op` (keyed or positional as the operation is) while it meets a
  // locked record, asking the lock question whenever the interval has run
  // out; a No raises "A record lock was encountered.". Answers the last found flag.
  bool RetryLocked(int n, TDynCharArr& buffer, const std::string& key, bool& eof, int op);
  // Sets the current key number; keys run from 0 to the number of keys - 1.
  void BtrSetIndex(int n, int key);
  // One read transaction on slot n's file: every read until its end sees
  // the file as it stood at its beginning, so records that another process
  // saves together are read all before or all after that save. Begin
  // raises SilentAbort; end never raises (it only ends reads).
  void BtrBeginReadTransaction(int n);
  void BtrEndReadTransaction(int n);
  bool BtrIsOpen(int n) const;
  // Frees the call object of every slot, closing open files.
  void FreeAllFiles();
  // The tick count at which the next lock question is due.
  std::uint32_t LockRetryDeadline() const;

  // `LockRetryPrompt`: the question asked when a file stays locked past the
  // retry interval while it is being opened. A caller that opens a file many
  // users share sets a longer explanation around the open.
  std::string LockRetryPrompt = kFileLockQuestion;

  // Slot n (checked: a number outside 0-255 raises the invalid-slot abort).
  const TBtrFile& Slot(int n) const;
  const BtrLayerSettings& Settings() const { return m_settings; }

 protected:
  enum class Variant { Processor, Manager };
  BtrFileLayer(Variant variant, BtrLayerSettings settings);

  // Inline: both come before every record read.
  TBtrFile& slotFor(int n) {
    if (n < 0 || n >= kSlotCount) raiseInvalidSlot(n);
    return m_slots[static_cast<std::size_t>(n)];
  }
  // The checks before a record operation: library loaded, slot in use, and
  // (when `buffer`) a buffer with storage. Answer the slot's call object.
  platform::recordengine::BtrieveCall& checked(int n, const TDynCharArr* buffer = nullptr) {
    if (!m_loaded) raiseNotLoaded();
    TBtrFile& slot = slotFor(n);
    if (!slot.Engine) raiseInvalidSlot(n);
    if (buffer != nullptr && buffer->empty()) raiseBufferInvalid();
    return *slot.Engine;
  }

  // Runs a positional operation: 0 or 9 (sets `eof`) or 84/85 come back;
  // other statuses raise the read failure.
  // Inline: a walk runs one for every record.
  int positional(int n, TDynCharArr& buffer, bool& eof, int op) {
    platform::recordengine::BtrieveCall& call = checked(n, &buffer);
    eof = false;
    std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
    const int status = call.execute(op, buffer.data(), length);
    if (status == platform::recordengine::status::kOk || isLocked(status)) return status;
    return positionalEnd(status, eof);
  }
  // The end of the file (sets `eof`) or the read failure.
  int positionalEnd(int status, bool& eof) const;
  // Runs a keyed operation with `key` in the key buffer: 0 (sets `found`), 4,
  // 9 (sets `eof`) or 84/85 come back; others raise the locate failure.
  // `buffer` may be null for key-only operations.
  int keyed(int n, const std::string& key, TDynCharArr* buffer, int op, bool& found, bool& eof);
  // Repeats `attempt` (true while it meets a lock) with the lock question
  // whenever the interval runs out; a No raises kRecordLockRefused.
  void retryWhileLocked(const std::function<bool()>& attempt);

  // Steps 1-3 of an open: loads the library (false: return without opening),
  // refuses a slot in use, makes the slot's call object.
  bool prepareOpen(int n);
  // Steps 5-8: opens `path`, retries a locked file (asking with `name`),
  // frees the slot and raises on failure; on success Name := path.
  void finishOpen(int n, const std::string& name, const std::string& path, int mode);

  // Creates a file from key segments under the rules of the variant; the
  // answer and errorText as BtrCreateFile gives them.
  bool createFile(const std::string& path, int recordLength, const std::vector<BtrKeySegment>& segments,
                  bool failIfExists, std::string& errorText, std::size_t maxLength, bool workFile);

  [[noreturn]] void raiseReadFailure(int status) const;
  [[noreturn]] void raiseLocateFailure(int n, int op, const std::string& key, int status) const;
  [[noreturn]] void raiseInvalidSlot(int n) const;
  [[noreturn]] void raiseNotLoaded() const;
  [[noreturn]] void raiseBufferInvalid() const;
  bool tickPassed(std::uint32_t deadline) const;
  void pause() const;
  static bool isLocked(int status) {
    return status == platform::recordengine::status::kRecordLocked ||
           status == platform::recordengine::status::kFileLocked;
  }

  Variant m_variant;
  BtrLayerSettings m_settings;
  bool m_loaded = false;
  std::array<TBtrFile, kSlotCount> m_slots;
};

}  // namespace vexo::common
