// The record engine: files of fixed-length records with keys, reached by
// operation codes and statuses in the manner of the Btrieve interface. Each
// record file is one SQLite database at the path named (see record_file.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::recordengine {

// ---- Operation codes --------------------------------------------------------
enum Op : int {
  kOpOpen = 0,
  kOpClose = 1,
  kOpInsert = 2,
  kOpUpdate = 3,
  kOpDelete = 4,
  kOpGetEqual = 5,
  kOpGetNext = 6,
  kOpGetPrevious = 7,
  kOpGetGreater = 8,
  kOpGetGreaterOrEqual = 9,
  kOpGetLess = 10,
  kOpGetLessOrEqual = 11,
  kOpGetFirst = 12,
  kOpGetLast = 13,
  kOpCreate = 14,
  kOpStat = 15,
  kOpBeginTransaction = 19,
  kOpEndTransaction = 20,
  kOpAbortTransaction = 21,
  kOpGetPosition = 22,
  kOpGetDirect = 23,
  kOpStepNext = 24,
  kOpUnlock = 27,
  kOpStepFirst = 33,
  kOpStepLast = 34,
  kOpStepPrevious = 35,
  kOpStepNextExtended = 38,  // see extended_step.h
  kOpGetKeyEqual = 55,  // kOpGetEqual + kBiasKeyOnly
  // Ours: a read transaction (see btrv below).
  kOpBeginReadTransaction = 90,
};

// Added to a get operation (5-13): position and return the key only.
inline constexpr int kBiasKeyOnly = 50;
// Added to a get or step operation: take a single-record lock, no wait.
inline constexpr int kBiasLockNoWait = 200;

// ---- Statuses ---------------------------------------------------------------
namespace status {
inline constexpr int kOk = 0;
inline constexpr int kInvalidOperation = 1;
inline constexpr int kIoError = 2;
inline constexpr int kNotOpen = 3;
inline constexpr int kKeyNotFound = 4;
inline constexpr int kDuplicateKey = 5;
inline constexpr int kInvalidKeyNumber = 6;
inline constexpr int kDifferentKeyNumber = 7;
inline constexpr int kInvalidPositioning = 8;
inline constexpr int kEndOfFile = 9;
inline constexpr int kKeyNotModifiable = 10;
inline constexpr int kInvalidFileName = 11;
inline constexpr int kFileNotFound = 12;
inline constexpr int kDiskFull = 18;
inline constexpr int kKeyBufferTooShort = 21;
inline constexpr int kDataBufferTooShort = 22;
inline constexpr int kPageSizeError = 24;
inline constexpr int kCreateError = 25;
inline constexpr int kInvalidKeyCount = 26;
inline constexpr int kInvalidKeyPosition = 27;
inline constexpr int kInvalidRecordLength = 28;
inline constexpr int kInvalidKeyLength = 29;
inline constexpr int kNotARecordFile = 30;
inline constexpr int kTransactionActive = 37;
inline constexpr int kNoTransaction = 39;
inline constexpr int kOperationNotAllowed = 41;
inline constexpr int kInvalidRecordAddress = 43;
inline constexpr int kAccessDenied = 46;
inline constexpr int kInvalidKeyType = 49;
inline constexpr int kFileExists = 59;
inline constexpr int kIncorrectDescriptor = 62;
inline constexpr int kConflict = 80;
inline constexpr int kRecordLocked = 84;
inline constexpr int kFileLocked = 85;
inline constexpr int kIncompatibleMode = 88;
inline constexpr int kPermissionError = 94;
inline constexpr int kAlreadyInitialized = 1016;
}  // namespace status

// The published description of a status, without a closing full stop
// ("The file is not open" for 3); "" for 0. Unknown statuses get a generic text.
std::string statusDescription(int status);

// The engine's own account of why the last call on this thread failed, where
// its status alone does not say (a database server that cannot be reached, a
// login or database the server refuses, a lost connection): "" when there is
// none. A close or an abort made after that call leaves it. Messages show it
// after their own text; it never holds a password nor the whole text of a
// server's location.
std::string lastFailureReason();

// ---- Open modes (the key number of an open) ---------------------------------
enum OpenMode : int {
  kModeNormal = 0,
  kModeAccelerated = -1,  // same as normal here
  kModeReadOnly = -2,     // insert, update and delete answer 46
  kModeExclusive = -4,    // no other handle may have the file open (85/88)
};

// ---- File layout (the data buffer of create and stat) -----------------------
// Binary form, little-endian, 16 bytes of file layout followed by 16
// bytes per key segment:
//   file: 0-1 record length, 2-3 page size, 4 number of keys, 5 reserved,
//         6-9 record count (stat only), 10-11 file flags, 12-15 reserved;
//   segment: 0-1 position (from 1), 2-3 length, 4-5 key flags,
//         6-9 reserved, 10 extended key type, 11-15 reserved.
// Reserved bytes are ignored on create and written as 0 by stat.
inline constexpr std::size_t kFileSpecSize = 16;
inline constexpr std::size_t kKeySpecSize = 16;

inline constexpr uint16_t kFileFlagKeyOnly = 16;
// Ours: a temporary work file (sort and index files). It trades durability for
// speed: no syncing, the journal in memory, inserts committed in batches.
inline constexpr uint16_t kFileFlagWorkFile = 0x4000;

inline constexpr uint16_t kKeyFlagDuplicates = 1;
inline constexpr uint16_t kKeyFlagModifiable = 2;
inline constexpr uint16_t kKeyFlagBinary = 4;
inline constexpr uint16_t kKeyFlagSegmented = 16;  // the next segment belongs to the same key
inline constexpr uint16_t kKeyFlagExtendedType = 256;

inline constexpr uint8_t kKeyTypeString = 0;
inline constexpr uint8_t kKeyTypeAutoIncrement = 15;

inline constexpr int kMaxKeyLength = 255;
inline constexpr int kMaxKeys = 119;
inline constexpr int kMaxRecordLength = 65535;

struct KeySegmentSpec {
  uint16_t position = 1;  // first byte of the segment in the record, from 1
  uint16_t length = 0;
  uint16_t flags = 0;
  uint8_t type = kKeyTypeString;
};

struct FileSpec {
  uint16_t recordLength = 0;
  uint16_t pageSize = 4096;
  uint16_t fileFlags = 0;
  std::vector<KeySegmentSpec> segments;
};

// One key of a file: its segments in order and its properties. Key bytes are
// the concatenation of the segments' bytes and compare unsigned (memcmp). An
// autoincrement key is one signed integer of 2 or 4 bytes, little-endian in
// the record, compared as a number.
struct KeyDef {
  std::vector<KeySegmentSpec> segments;
  int length = 0;
  bool duplicates = false;
  bool modifiable = false;
  bool autoIncrement = false;
};

// Checks `spec` and splits it into keys. Answers 0 or the status that names
// the first fault (24, 26, 27, 28, 29, 49).
int validateSpec(const FileSpec& spec, std::vector<KeyDef>* keys = nullptr);
// The binary form of `spec` (record count written into bytes 6-9).
std::string encodeSpec(const FileSpec& spec, uint32_t recordCount = 0);
// Reads the binary form; answers 0, 22 when `size` cannot hold what the file
// layout announces, or the status of validateSpec.
int decodeSpec(const void* data, std::size_t size, FileSpec& spec);

// ---- Engine settings (per handle, fixed at open) ------------------------------
// Whether files created and opened from now on by this process wait for the
// disk at each commit (true unless changed). Only a program writing scratch
// data that it can write again (a test's demo office) turns it off, and only
// while it writes that data: see WritesSyncedScope.
bool writesSynced();
void setWritesSynced(bool synced);

// Turns synced writes off (or on) for its lifetime, then back as they were.
class WritesSyncedScope {
 public:
  explicit WritesSyncedScope(bool synced) : m_before(writesSynced()) { setWritesSynced(synced); }
  ~WritesSyncedScope() { setWritesSynced(m_before); }
  WritesSyncedScope(const WritesSyncedScope&) = delete;
  WritesSyncedScope& operator=(const WritesSyncedScope&) = delete;

 private:
  bool m_before;
};

// Whether handles opened from now on by this process keep one read
// transaction for a run of reads of a WAL product file (false unless
// changed): reads are served from it while the file stays unchanged, which
// saves the locking system calls of a transaction per read. A held
// transaction keeps other processes from taking the file exclusively, so a
// program that turns this on calls releaseHeldReads() whenever it pauses
// (handles events, waits for the user) and the holder gives it up by itself
// after a fraction of a second of reading.
void setReadsHeld(bool held);
bool readsHeld();
// Ends every read transaction held by a handle of this process.
void releaseHeldReads();

// Bounds the memory the page caches of all files open in this process take
// together (SQLite frees cached pages beyond it), so that a program reading
// many large files keeps a flat peak memory. 0: no bound.
void limitCacheMemory(int64_t bytes);

struct Settings {
  // How long an operation waits for a file held by another writer before it
  // answers 85.
  int busyTimeoutMs = 1000;
  // Sequential reads (next, previous, step) are served from rows fetched
  // ahead in one read, by them or by the read that positioned the handle.
  // Rows are dropped as soon as the file has changed, through any handle of
  // any process, so a commit is seen at once. false fetches every time.
  bool readAhead = true;
  // Commits of a product file wait for the disk (work files never do).
  bool syncWrites = writesSynced();
  // See setReadsHeld.
  bool holdReads = readsHeld();
  // A work file whose keys all allow duplicates gathers this many bytes of
  // inserted records and writes them in key order (equal keys in the order
  // they came), which keeps its index growing at one end; 0 writes each
  // insert at once. Other operations, and close, write the gathered records
  // first, so every read sees them (reads in key order may be served from
  // them instead, see readGatheredInMemory). A write that fails then answers
  // that operation's status.
  std::size_t workInsertBytes = std::size_t{8} << 20;
  // A work file whose records are all still gathered (nothing of it written)
  // and that is read from its first record on along key 0 serves those reads
  // from the gathered records, in the order writing them would give. Any
  // other operation writes them first and goes on from the same record;
  // close drops them unwritten once they were read. false writes them at the
  // first read.
  bool readGatheredInMemory = true;
};

// ---- The entry point ----------------------------------------------------------
class OpenFile;

// The state of one open handle (Btrieve's position block): the open file, its
// currency, its prepared statements and its lock. Movable, not copyable.
class PositionBlock {
 public:
  PositionBlock();
  ~PositionBlock();
  PositionBlock(PositionBlock&&) noexcept;
  PositionBlock& operator=(PositionBlock&&) noexcept;

  Settings settings;  // used by the next open
  bool isOpen() const { return m_file != nullptr; }
  // The open file's layout, or nullptr.
  const FileSpec* spec() const;

 private:
  friend int btrv(int, PositionBlock&, void*, uint32_t&, void*, uint32_t, int);
  std::unique_ptr<OpenFile> m_file;
};

// Runs operation `op` on the handle `block`.
// Paths are matched case-insensitively as platform::paths::resolveCase does
// ("vcsdat01.qf" opens "VCSDAT01.QF"; create replaces an existing file of
// another case rather than adding a second one).
//   open (0):   key = path (up to a zero byte or keyLength), data = owner name
//               (accepted, not enforced), keyNumber = open mode.
//   close (1).
//   create (14): key = path, data = the binary file layout,
//               keyNumber -1 (or 255) refuses an existing file (59), else an
//               existing file is replaced. `block` need not be open.
//   stat (15):  data := the binary layout with the record count.
//   record operations: data and dataLength as the record buffer (in: its
//               capacity; out: bytes written), key = the key buffer of
//               keyLength bytes, keyNumber = the key to use.
// Answers the status (0 on success).
//
// Semantics worth knowing:
//   - Gets return the record and, in the key buffer, its key on the key used.
//     Equal, greater and greater-or-equal give the first of equal keys, less
//     and less-or-equal the last; equal keys come in insertion order.
//   - A handle's currency is its key number, key bytes and position; next and
//     previous go on from it whatever other handles inserted or deleted.
//     Next on another key number than the currency's answers 7. Running off
//     an end leaves the handle before the first or after the last record.
//   - Insert sets currency on `keyNumber` (-1: none). An autoincrement key
//     given as 0 gets the highest value + 1, written back into `data`.
//   - Update and delete work on the record last read with its data (8
//     otherwise); 80 when another handle changed or deleted it since; 10 when
//     a key that is not modifiable would change; 84 when another handle holds
//     its lock.
//   - A +200 read locks the record it reads (84 when another handle holds
//     it; the handle then stays where it was, so a retry meets the same
//     record). Plain reads are not held up by record locks. A file that a
//     writer of another process holds answers 85 after the busy timeout.
//   - Begin transaction (19) opens a write transaction, which holds the
//     file's writer lock until end (20) or abort (21); writers of a file
//     take turns in the order they began to wait (folder files: among the
//     processes of one user).
//   - Begin read transaction (90) opens a read transaction: every read of
//     the handle sees the file as it stood when it began, whatever other
//     handles commit meanwhile, until end (20) or abort (21) ends it. It
//     holds up no writer. Inside it insert, update, delete and +200 reads
//     answer 41; a transaction already open answers 37.
int btrv(int op, PositionBlock& block, void* data, uint32_t& dataLength, void* key,
         uint32_t keyLength, int keyNumber);

}  // namespace platform::recordengine
