/*
 * Wraps one record-engine file handle as a table of named fields, keeping the current index, an
 * optional key range, the current record's bytes and a flag for a position reached by key alone.
 * open checks the file's record length against the definition and selects the first index. first
 * and next read through walk, which drops a record whose key lies past the range's end; the
 * Readable variants and passByKey step over records the engine reports as not a record. Every
 * write goes through write, which consults the test fault hook and waits out locks, and
 * m_inTransaction lets close abort an unfinished transaction.
 */
#include "vexos/store/titan_table.h"

#include <cstring>

#include "common/btr_file_layer.h"

namespace vexo::store {
namespace re = platform::recordengine;
namespace {

// The status lines of a failure, and the engine's reason where it gave one
// (a server that cannot be reached, a lost connection).
std::string statusText(int status) {
  return "Btrieve status " + std::to_string(status) + ".\r" + re::statusDescription(status) +
         common::BtrReasonLines();
}

}  // namespace

// Least significant byte first: 258 (0x00000102) gives the bytes 02 01 00 00. Converting to
// unsigned first makes the shifts well defined for negative values.
std::string AutoIncBytes(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return bytes;
}

// The parser refuses a definition without indexes, so front() exists; m_index points into m_def,
// which this object owns and which copying cannot duplicate.
TitanTable::TitanTable(TableDefinition definition) : m_def(std::move(definition)) {
  m_indexName = m_def.indexes.front().name;
  m_index = &m_def.indexes.front();
}

TitanTable::~TitanTable() { close(); }

// Each index adds its segments in order, so the engine's key numbers follow the index positions
// that keyNumber answers. Every segment but an index's last carries the segmented flag, marking
// that the next segment continues the same key.
void TitanTable::create(const TableDefinition& definition, const std::string& path, bool replace) {
  re::FileSpec spec;
  spec.recordLength = static_cast<std::uint16_t>(definition.recordLength);
  for (const TableIndex& index : definition.indexes) {
    for (std::size_t s = 0; s < index.segments.size(); ++s) {
      const TableField* field = definition.field(index.segments[s]);
      re::KeySegmentSpec segment;
      segment.position = static_cast<std::uint16_t>(field->offset);
      segment.length = static_cast<std::uint16_t>(field->length);
      // Autoincrement segments take only the extended type; the duplicates and modifiable options
      // apply to string segments.
      if (field->type == TableField::Type::AutoIncrement) {
        segment.flags = re::kKeyFlagExtendedType;
        segment.type = re::kKeyTypeAutoIncrement;
      } else {
        segment.flags = re::kKeyFlagExtendedType;
        if (index.duplicates) segment.flags |= re::kKeyFlagDuplicates;
        if (index.modifiable) segment.flags |= re::kKeyFlagModifiable;
      }
      if (s + 1 < index.segments.size()) segment.flags |= re::kKeyFlagSegmented;
      spec.segments.push_back(segment);
    }
  }
  std::string bytes = re::encodeSpec(spec);
  std::string name = path;
  // A file another process holds (or, on a server, the catalog another
  // process is changing) is waited for as every write waits for it.
  const int status = common::RetryWhileFileLocked(
      [&] {
        std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
        re::PositionBlock block;
        return re::btrv(re::kOpCreate, block, bytes.data(), length, name.data(),
                        static_cast<std::uint32_t>(name.size()), replace ? 0 : -1);
      },
      path);
  if (status != re::status::kOk)
    throw TableError("The file " + path + " could not be created.\r\r" + statusText(status), status);
}

// Closing first means reopening drops the previous file's current record, range and any unfinished
// transaction.
void TitanTable::open(const std::string& path) {
  close();
  int status = m_call.open(path);
  // A file whose record length differs from the definition is closed again and reported with the
  // invalid record length status, so field offsets never reach past a record of another layout.
  if (status == re::status::kOk && m_call.recordLength() != m_def.recordLength) {
    m_call.close();
    status = re::status::kInvalidRecordLength;
  }
  if (status != re::status::kOk)
    throw TableError("The file " + path + " could not be opened.\r\r" + statusText(status), status);
  m_path = path;
  setIndex(m_def.indexes.front().name);
}

void TitanTable::close() {
  if (!m_call.isOpen()) return;
  if (m_inTransaction) abortTransaction();
  m_call.close();
  m_current.reset();
  m_passed = false;
  m_range.reset();
}

// The range and the current record are dropped because both are stated in keys of the index being
// left.
void TitanTable::setIndex(const std::string& indexName) {
  const int number = m_def.keyNumber(indexName);
  if (number < 0)
    throw TableError("The table " + m_def.name + " has no index \"" + indexName + "\".",
                     re::status::kInvalidKeyNumber);
  m_indexName = indexName;
  m_index = m_def.index(indexName);
  m_call.setKeyNumber(number);
  m_range.reset();
  m_current.reset();
  m_passed = false;
}

// Cuts or pads with blanks to the current index's key length: for a 6-byte key, "AB" becomes "AB
// " and "ABCDEFGH" becomes "ABCDEF".
std::string TitanTable::paddedKey(const std::string& key) const {
  std::string padded = key.substr(0, static_cast<std::size_t>(m_def.keyLength(*m_index)));
  padded.resize(static_cast<std::size_t>(m_def.keyLength(*m_index)), ' ');
  return padded;
}

// Joins the record's bytes of each segment in key order, the same layout paddedKey gives, so
// inRange and deleteKeys can compare the two byte by byte.
std::string TitanTable::keyOf(const std::string& record) const {
  std::string key;
  for (const std::string& name : m_index->segments) {
    const TableField& f = requireField(name);
    key += record.substr(static_cast<std::size_t>(f.offset - 1), static_cast<std::size_t>(f.length));
  }
  return key;
}

void TitanTable::setRange(const std::string& from, const std::string& to) {
  m_range = std::make_pair(paddedKey(from), paddedKey(to));
  m_current.reset();
  m_passed = false;
}

void TitanTable::cancelRange() {
  m_range.reset();
  m_current.reset();
  m_passed = false;
}

// End of file and key not found are ordinary misses that clear the current record; any other
// status raises TableError. The buffer is cut to the length the engine answered.
bool TitanTable::read(int op, const std::string* key) {
  if (!isOpen()) fail("read", re::status::kNotOpen);
  if (key && !m_call.setKey(*key)) fail("read", re::status::kKeyBufferTooShort);
  std::string buffer(static_cast<std::size_t>(m_def.recordLength), '\0');
  std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
  const int status = m_call.execute(op, buffer.data(), length);
  if (status == re::status::kEndOfFile || status == re::status::kKeyNotFound) {
    m_current.reset();
    m_passed = false;
    return false;
  }
  if (status != re::status::kOk) fail("read", status);
  buffer.resize(length);
  m_current = std::move(buffer);
  m_passed = false;
  return true;
}

// The key-only bias moves the engine's position without returning the record; the key it reached
// is read back from the key buffer and compared with `last`. No record is current afterwards, but
// m_passed lets next() continue from that position.
bool TitanTable::passByKey(int op, const std::string* key, const std::string* last) {
  if (!isOpen()) fail("read", re::status::kNotOpen);
  if (key && !m_call.setKey(*key)) fail("read", re::status::kKeyBufferTooShort);
  std::string buffer(static_cast<std::size_t>(m_def.recordLength), '\0');
  std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
  const int status = m_call.execute(op + re::kBiasKeyOnly, buffer.data(), length);
  m_current.reset();
  m_passed = false;
  if (status == re::status::kEndOfFile || status == re::status::kKeyNotFound) return false;
  if (status != re::status::kOk) fail("read", status);
  const std::string passed(m_call.keyBuffer().data(), static_cast<std::size_t>(m_def.keyLength(*m_index)));
  if (last && passed > *last) return false;
  m_passed = true;
  return true;
}

// Only the range's upper end is tested here; the lower end is applied by the greater-or-equal seek
// in first().
bool TitanTable::inRange() {
  if (m_current && m_range && keyOf(*m_current) > m_range->second) m_current.reset();
  return m_current.has_value();
}

bool TitanTable::walk(int op, const std::string* key) {
  try {
    return read(op, key) && inRange();
  } catch (const TableError& e) {
    // Only the not-a-record-file status is handled; every other failure goes to the caller
    // unchanged.
    if (e.status() != re::status::kNotARecordFile) throw;
    // A record that cannot be read: its key alone tells whether it still
    // lies in the range. One beyond it ends the walk like any other; one in
    // it raises, with the handle on it, so a walk may go on after it.
    if (passByKey(op, key, m_range ? &m_range->second : nullptr)) throw;
    return false;
  }
}

bool TitanTable::first() {
  if (m_range) return walk(re::kOpGetGreaterOrEqual, &m_range->first);
  return walk(re::kOpGetFirst, nullptr);
}

bool TitanTable::next() {
  // With neither a current record nor a passed position, such as after the end or after
  // deleteCurrent, there is nothing to go on from, so the engine is not called.
  if (!m_current && !m_passed) return false;
  return walk(re::kOpGetNext, nullptr);
}

bool TitanTable::firstReadable(int& unreadable) {
  try {
    return first();
  } catch (const TableError& e) {
    if (e.status() != re::status::kNotARecordFile) throw;
  }
  // Reaching here means the first record in range was unreadable and passByKey left the position
  // on it, so nextReadable continues after it.
  ++unreadable;
  return nextReadable(unreadable);
}

// Each unreadable record in range adds one and the loop tries again; one beyond the range ends the
// walk with false instead of raising, so the loop stops there.
bool TitanTable::nextReadable(int& unreadable) {
  for (;;) {
    try {
      return next();
    } catch (const TableError& e) {
      if (e.status() != re::status::kNotARecordFile) throw;
    }
    ++unreadable;
  }
}

bool TitanTable::keyExists(const std::string& key) {
  const std::string padded = paddedKey(key);
  const bool found = passByKey(re::kOpGetEqual, &padded, nullptr);
  // Cleared so that a following next() does not continue from the key just found.
  m_passed = false;
  return found;
}

bool TitanTable::findKey(const std::string& key) {
  const std::string padded = paddedKey(key);
  // Reads directly rather than through walk, so the range is not applied.
  return read(re::kOpGetEqual, &padded);
}

bool TitanTable::findAutoInc(std::int32_t value) {
  // Switching to the first index also drops any range and current record, as setIndex always does.
  if (m_indexName != m_def.indexes.front().name) setIndex(m_def.indexes.front().name);
  const std::string bytes = AutoIncBytes(value);
  return read(re::kOpGetEqual, &bytes);
}

const std::string& TitanTable::record() const {
  if (!m_current) throw TableError("The table " + m_def.name + " has no current record.", re::status::kInvalidPositioning);
  return *m_current;
}

const TableField& TitanTable::requireField(const std::string& name) const {
  const TableField* f = m_def.field(name);
  if (!f) throw TableError("The table " + m_def.name + " has no field " + name + ".", re::status::kInvalidOperation);
  return *f;
}

std::string TitanTable::field(const std::string& name) const {
  const TableField& f = requireField(name);
  return record().substr(static_cast<std::size_t>(f.offset - 1), static_cast<std::size_t>(f.length));
}

// Reverses AutoIncBytes: the bytes 02 01 00 00 give 258.
std::int32_t TitanTable::autoIncOf(const std::string& name) const {
  const std::string bytes = field(name);
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes.at(static_cast<std::size_t>(i)));
  return static_cast<std::int32_t>(value);
}

void TitanTable::setFieldIn(std::string& record, const std::string& name, const std::string& value) const {
  const TableField& f = requireField(name);
  std::string bytes = value.substr(0, static_cast<std::size_t>(f.length));
  // A short value is padded with blanks in a string field and zero bytes in an autoincrement
  // field; a long one is cut, so "ABCDEF" in a 4-byte field becomes "ABCD".
  bytes.resize(static_cast<std::size_t>(f.length), f.type == TableField::Type::AutoIncrement ? '\0' : ' ');
  record.replace(static_cast<std::size_t>(f.offset - 1), bytes.size(), bytes);
}

// Statuses are returned rather than raised, so insert, post and deleteCurrent each raise with
// their own message. A non-zero status from the fault hook stands for the write, and the engine is
// not called.
int TitanTable::write(int op, std::string& record) {
  if (!isOpen()) return re::status::kNotOpen;
  if (m_faultHook)
    if (const int injected = m_faultHook(op); injected != re::status::kOk) return injected;
  // A write outside a transaction waits for another process's writer as
  // beginTransaction() does.
  return common::RetryWhileFileLocked(
      [&] {
        std::uint32_t length = static_cast<std::uint32_t>(record.size());
        return m_call.execute(op, record.data(), length);
      },
      m_path);
}

std::string TitanTable::newRecord(const FieldValues& values) const {
  std::string record(static_cast<std::size_t>(m_def.recordLength), ' ');
  for (const TableField& f : m_def.fields)
    if (f.type == TableField::Type::AutoIncrement)
      record.replace(static_cast<std::size_t>(f.offset - 1), 4, std::string(4, '\0'));
  for (const auto& [name, value] : values) setFieldIn(record, name, value);
  return record;
}

std::int32_t TitanTable::insert(const FieldValues& values) {
  std::string record = newRecord(values);
  const int status = write(re::kOpInsert, record);
  if (status != re::status::kOk)
    throw TableError("This record could not be written to " + m_path + ".\r" + statusText(status), status);
  // The answered number is read from the buffer the insert call was given, and only the first
  // autoincrement field in definition order is answered.
  m_current = record;
  for (const TableField& f : m_def.fields)
    if (f.type == TableField::Type::AutoIncrement) return autoIncOf(f.name);
  return 0;
}

void TitanTable::post(const FieldValues& values) {
  // Starts from the current record's bytes so fields not named keep their values; record() raises
  // when none is current.
  std::string record = this->record();
  for (const auto& [name, value] : values) setFieldIn(record, name, value);
  const int status = write(re::kOpUpdate, record);
  if (status != re::status::kOk)
    throw TableError("This record could not be updated in " + m_path + ".\r" + statusText(status), status);
  m_current = record;
}

void TitanTable::deleteCurrent() {
  std::string record = this->record();
  const int status = write(re::kOpDelete, record);
  if (status != re::status::kOk)
    throw TableError("This record could not be deleted from " + m_path + ".\r" + statusText(status), status);
  m_current.reset();
  m_passed = false;
}

int TitanTable::deleteKeys(const std::string& from, const std::string& to) {
  const std::string low = paddedKey(from), high = paddedKey(to);
  int count = 0;
  // Each delete loses the position, so every round seeks the lowest key again.
  const auto nextToDelete = [&] {
    try {
      return read(re::kOpGetGreaterOrEqual, &low) && keyOf(*m_current) <= high;
    } catch (const TableError& e) {
      // A damaged record beyond the keys is none of theirs; one among them cannot be deleted.
      if (e.status() != re::status::kNotARecordFile || passByKey(re::kOpGetGreaterOrEqual, &low, &high)) throw;
      return false;
    }
  };
  while (nextToDelete()) {
    deleteCurrent();
    ++count;
  }
  // The last seek may have left a record beyond `high` current, so no record is left current
  // afterwards.
  m_current.reset();
  m_passed = false;
  return count;
}

void TitanTable::beginTransaction() {
  if (!isOpen()) fail("begin a transaction on", re::status::kNotOpen);
  // Another process's writer holds the file: waited for, then the person
  // is asked whether to go on waiting.
  const int status = common::RetryWhileFileLocked(
      [&] {
        std::uint32_t length = 0;
        return m_call.execute(re::kOpBeginTransaction, nullptr, length);
      },
      m_path);
  if (status != re::status::kOk) fail("begin a transaction on", status);
  m_inTransaction = true;
}

// A failed commit raises and leaves m_inTransaction set, so a later abortTransaction or close
// still ends the transaction.
void TitanTable::commitTransaction() {
  std::uint32_t length = 0;
  const int status = m_call.execute(re::kOpEndTransaction, nullptr, length);
  if (status != re::status::kOk) fail("commit the changes to", status);
  m_inTransaction = false;
}

// The engine's status is ignored, so abort never raises; the current record is dropped because the
// rolled-back changes may no longer match it.
void TitanTable::abortTransaction() {
  if (!m_inTransaction) return;
  std::uint32_t length = 0;
  m_call.execute(re::kOpAbortTransaction, nullptr, length);
  m_inTransaction = false;
  m_current.reset();
  m_passed = false;
}

void TitanTable::beginReadTransaction() {
  if (!isOpen()) fail("read", re::status::kNotOpen);
  std::uint32_t length = 0;
  // Unlike beginTransaction, a read transaction is begun without waiting out another process's
  // lock.
  const int status = m_call.execute(re::kOpBeginReadTransaction, nullptr, length);
  if (status != re::status::kOk) fail("read", status);
  m_inTransaction = true;
}

void TitanTable::endReadTransaction() {
  if (!m_inTransaction) return;
  // Abort ends a read transaction as end does, and leaves the engine's
  // reason for a failure met inside for its message.
  std::uint32_t length = 0;
  m_call.execute(re::kOpAbortTransaction, nullptr, length);
  m_inTransaction = false;
}

// Always throws, so a caller such as read goes no further after calling it.
void TitanTable::fail(const std::string& what, int status) const {
  throw TableError("Unable to " + what + " the file " + m_path + ".\r\r" + statusText(status), status);
}

}  // namespace vexo::store
