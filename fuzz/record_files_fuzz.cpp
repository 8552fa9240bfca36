// Record files damaged behind the engine's back, read through the record-file
// layers as the programs read them: a report set (the report manager's
// table: lists, loads, a new number, a save; and for the processor's
// families the definition records by key) or a product file (opened by its
// code, every record read and unpacked).
//
// The input: its first byte picks the file (report sets of the five
// families, then the product files by code), then operations, each an
// operation letter, a two-byte length (little-endian) and that many bytes:
//   'r' a record inserted through the engine (its autoincrement key zeroed,
//       fitted to the record length)
// and, applied after the inserts with SQL on the file itself:
//   'd' pos data    the record's bytes replaced (shorter, longer, anything)
//   'k' n pos key   key column n of the record replaced
//   'x' pos         the record deleted without its locks and keys checked
//   's' spec        the stored layout replaced
//   'l' length      the stored record length (two bytes) replaced
//   'c' count       the stored number of keys replaced
// Failures the layers report (TableError, SilentAbort, std::runtime_error)
// are expected; nothing else may escape, and nothing may read or write
// outside a buffer.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/product_structures.h"
#include "fuzz/fuzz_support.h"
#include "kestrun/setup/definition_records.h"
#include "platform/paths/paths.h"
#include "platform/recordengine/btrieve_call.h"
#include "tools/demo-office/product_files.h"
#include "vexos/store/report_set.h"

namespace {

namespace re = platform::recordengine;
namespace store = vexo::store;

struct Operation {
  char letter;
  std::string bytes;
};

std::vector<Operation> operationsOf(const std::uint8_t* data, std::size_t size) {
  std::vector<Operation> operations;
  std::size_t at = 0;
  while (at + 3 <= size) {
    const std::size_t length = data[at + 1] | (static_cast<std::size_t>(data[at + 2]) << 8);
    const std::size_t start = at + 3;
    const std::size_t end = std::min(size, start + length);
    operations.push_back({static_cast<char>(data[at]), std::string(reinterpret_cast<const char*>(data + start),
                                                                   end - start)});
    at = end;
  }
  return operations;
}

void insertRecords(const std::string& path, const std::vector<Operation>& operations) {
  re::BtrieveCall file;
  if (file.open(path) != re::status::kOk) return;
  const auto length = static_cast<std::size_t>(file.recordLength());
  std::uint32_t none = 0;
  file.execute(re::kOpBeginTransaction, nullptr, none);  // one commit, not one per record
  for (const Operation& op : operations) {
    if (op.letter != 'r') continue;
    std::string record = op.bytes;
    record.resize(length, ' ');
    record.replace(0, std::min<std::size_t>(4, length), std::min<std::size_t>(4, length), '\0');
    std::uint32_t size = static_cast<std::uint32_t>(record.size());
    file.execute(re::kOpInsert, record.data(), size);
  }
  file.execute(re::kOpEndTransaction, nullptr, none);
}

int byteAt(const std::string& bytes, std::size_t at) {
  return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
}

void bindBlob(sqlite3_stmt* s, int index, const std::string& bytes) {
  sqlite3_bind_blob(s, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// The damage, done with SQL as a damaged disk or a careless hand would.
void damage(const std::string& path, const std::vector<Operation>& operations) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return;
  }
  for (const Operation& op : operations) {
    std::string sql;
    switch (op.letter) {
      case 'd': sql = "UPDATE records SET data = ?2 WHERE pos = ?1"; break;
      case 'k': sql = "UPDATE records SET k" + std::to_string(byteAt(op.bytes, 0) % 4) + " = ?2 WHERE pos = ?1"; break;
      case 'x': sql = "DELETE FROM records WHERE pos = ?1"; break;
      case 's': sql = "UPDATE spec SET create_spec = ?2"; break;
      case 'l': sql = "UPDATE spec SET record_length = ?1"; break;
      case 'c': sql = "UPDATE spec SET key_count = ?1"; break;
      default: continue;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      sqlite3_finalize(s);
      continue;
    }
    const std::size_t skip = op.letter == 'k' ? 1 : 0;
    if (op.letter == 'l') sqlite3_bind_int(s, 1, byteAt(op.bytes, 0) | (byteAt(op.bytes, 1) << 8));
    else if (op.letter == 'c') sqlite3_bind_int(s, 1, byteAt(op.bytes, 0));
    else sqlite3_bind_int(s, 1, byteAt(op.bytes, skip) + 1);
    if (op.letter == 'd' || op.letter == 'k')
      bindBlob(s, 2, op.bytes.size() > skip + 1 ? op.bytes.substr(skip + 1) : std::string());
    if (op.letter == 's') bindBlob(s, 2, op.bytes);
    sqlite3_step(s);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
}

// The file of the last input, with the side files SQLite keeps beside it.
void removeFile(const std::string& path) {
  std::error_code error;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix, error);
}

template <typename Read>
void expectingFailures(Read read) {
  try {
    read();
  } catch (const std::runtime_error&) {
    // TableError and SilentAbort are runtime errors: what a damaged file may give.
  }
}

// The files of each input live in memory where the machine offers it: the
// engine's commits wait for the disk otherwise.
const std::string& scratchFolder() {
  struct InMemory {
    std::string folder;
    InMemory() {
      std::string pattern = "/dev/shm/vexo-fuzz-XXXXXX";
      if (::mkdtemp(pattern.data())) folder = pattern;
    }
    ~InMemory() {
      std::error_code error;
      if (!folder.empty()) std::filesystem::remove_all(folder, error);
    }
  };
  static const InMemory memory;
  return memory.folder.empty() ? vexo::fuzz::ScratchFolder() : memory.folder;
}

const std::string& programFolder() {
  static const std::string folder = platform::paths::programFolder() + "/../bin";
  return folder;
}

void readReportSet(store::ReportFamily family, const std::vector<Operation>& operations) {
  const std::string& folder = scratchFolder();
  const std::string path = folder + "/" + store::ReportSetFileName(family, "01");
  removeFile(path);
  store::CreateReportSetFile(path, family, programFolder());
  insertRecords(path, operations);
  damage(path, operations);

  // The report manager.
  {
    store::ReportSet set(family, folder, programFolder(), "01");
    if (set.OpenExisting() == store::OpenResult::Opened) {
      for (std::size_t i = 0; i < set.Reports().size(); ++i) {
        set.Select(static_cast<int>(i));
        store::ReportDefinition definition;
        set.FileToFields(definition, static_cast<int>(i), store::LoadOptions{});
      }
      expectingFailures([&] { (void)set.FirstFreeReportNumber(); });
      store::ReportDefinition added;
      set.AddingReport = true;
      set.CurrentReportName = "Fuzzed";
      set.FieldsToFile(added);
    }
  }
  // The processor, which never runs the case manager family.
  if (!vexo::common::RunLineLetter(family)) return;
  vexo::common::BtrFileTable files;
  vexo::common::ProductLayouts layouts;
  files.SetFileKindLayouts(&layouts);
  expectingFailures([&] {
    kestrun::setup::ReportSetFile set(files, folder, family, "01");
    for (int number = 1; number <= 3; ++number) {
      (void)set.ReportRecords(kestrun::setup::ReportKey(number));
      (void)set.Companion(kestrun::setup::CompanionKey(number, 'W'));
    }
  });
}

void readProductFile(int code, const std::vector<Operation>& operations) {
  using namespace vexo::common;
  const ProductFile& entry = ProductFileEntry(code);
  if (!entry.OpenedByOpenProductFile()) return;
  const std::string name(entry.FileName());
  const demo_office::ProductFileDef* def = nullptr;
  for (const auto& candidate : demo_office::DemoProductFiles())
    if (platform::paths::equalsIgnoreCase(candidate.FileName, name)) def = &candidate;
  if (def == nullptr) return;
  const std::string& folder = scratchFolder();
  removeFile(folder + "/" + def->FileName);
  { demo_office::ProductFileWriter writer(folder, *def); }
  insertRecords(folder + "/" + def->FileName, operations);
  damage(folder + "/" + def->FileName, operations);

  BtrFileTable files;
  ProductLayouts layouts;
  if (!OpenProductFile(files, layouts, folder, code)) return;
  const int slot = ProductFileNumbers(code);
  expectingFailures([&] {
    auto structure = files.Structure(slot);
    TDynCharArr buffer(static_cast<std::size_t>(files.Slot(slot).Engine->recordLength()), '\0');
    bool eof = false;
    int records = 0;
    for (files.BtrGetFirst(slot, buffer, eof, false); !eof && records < 1000;
         files.BtrGetNext(slot, buffer, eof, false), ++records) {
      if (!structure) continue;
      structure->GetBuffer() = buffer;
      expectingFailures([&] { structure->UnpackRecord(); });
      for (int index = 0; index < structure->GetFieldCount(); ++index)
        if (auto field = structure->GetField(index)) expectingFailures([&] { (void)field->GetAsString(); });
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (vexo::fuzz::InstallQuietUi(), true);
  (void)ready;
  if (size < 1) return 0;
  const std::vector<Operation> operations = operationsOf(data + 1, size - 1);
  const int target = data[0] % (5 + vexo::common::kProductTransactionDescription);
  try {
    if (target < 5) readReportSet(static_cast<store::ReportFamily>(target), operations);
    else readProductFile(target - 5 + vexo::common::kFirstProductFileCode, operations);
  } catch (const std::runtime_error&) {
    // A file the layers refuse as a whole (an open or a create that fails).
  }
  return 0;
}
