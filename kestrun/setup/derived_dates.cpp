// The dates of a case's latest fee, payment and billing: the last
// transaction of the type in the live file and in its history. The search
// reads into a buffer of its own and puts the file back on its key path and
// record afterwards, so that a loop walking the same file goes on from where
// it stood and its unpacked fields keep the walked record's values.
#include <optional>

#include "common/product_layouts.h"
#include "kestrun/setup/field_loaders.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"
#include "platform/ui/ui.h"

namespace kestrun::setup {

namespace {

using sources::kBillFileSlot;
using sources::kBillHistorySlot;
using sources::kFeeFileSlot;
using sources::kFeeHistorySlot;
constexpr int kSearchKey = 1;  // client code, case suffix, type, date
constexpr int kLessThan = 2;

// Where the searched fields lie in a fee or billing record (both formats
// place them alike).
struct TransactionFields {
  const vexo::common::LayoutField* Client;
  const vexo::common::LayoutField* Suffix;
  const vexo::common::LayoutField* Type;
  const vexo::common::LayoutField* Date;
};

TransactionFields fieldsOf(int kind) {
  const auto* format = vexo::common::RecordFormatOfKind(kind);
  if (!format) throw std::logic_error("No record format of kind " + std::to_string(kind));
  TransactionFields fields{vexo::common::FindLayoutField(format->Fields, "ClientCode"),
                           vexo::common::FindLayoutField(format->Fields, "CaseSuffix"),
                           vexo::common::FindLayoutField(format->Fields, "TrType"),
                           vexo::common::FindLayoutField(format->Fields, "TrDate")};
  if (!fields.Client || !fields.Suffix || !fields.Type || !fields.Date)
    throw std::logic_error("The transaction record format lacks a key field");
  return fields;
}

std::string part(const std::string& record, const vexo::common::LayoutField* field) {
  return FitLeft(CopyOf(record, field->Position, field->Width), field->Width);
}

// Keeps a file's key path and current record across a search.
class KeptPosition {
 public:
  KeptPosition(vexo::common::BtrFileTable& files, int slot, std::size_t recordLength)
      : m_files(files), m_slot(slot), m_scratch(std::max<std::size_t>(recordLength, 4), ' ') {
    m_key = files.BtrGetIndex(slot);
    try {
      m_files.BtrGetPosition(slot, m_scratch);
      m_hasRecord = true;
    } catch (const platform::ui::SilentAbort&) {
      m_hasRecord = false;  // the file stands on no record yet
    }
  }
  void Restore() {
    if (m_files.BtrGetIndex(m_slot) != m_key) m_files.BtrSetIndex(m_slot, m_key);
    if (m_hasRecord) m_files.BtrGetDirect(m_slot, m_scratch);
  }

 private:
  vexo::common::BtrFileTable& m_files;
  int m_slot;
  std::string m_scratch;
  int m_key = 0;
  bool m_hasRecord = false;
};

// The latest date of `type` for the case of `key` in the file of `slot`.
std::optional<std::string> latestIn(RunState& state, int slot, const TransactionFields& fields,
                                    const std::string& key, char type) {
  auto& files = state.Files;
  if (!files.BtrIsOpen(slot)) return std::nullopt;
  const auto& engine = files.Slot(slot).Engine;
  const std::size_t length = static_cast<std::size_t>(engine ? std::max(engine->recordLength(), 1) : 1);
  KeptPosition kept(files, slot, length);
  std::optional<std::string> date;
  try {
    if (files.BtrGetIndex(slot) != kSearchKey) files.BtrSetIndex(slot, kSearchKey);
    std::string record(length, ' ');
    bool eof = false;
    if (files.BtrGetByKey(slot, key, record, eof, kLessThan) && part(record, fields.Type) == std::string(1, type) &&
        part(record, fields.Suffix) == FitLeft(CopyOf(key, 8, 7), 7) &&
        part(record, fields.Client) == FitLeft(CopyOf(key, 1, 7), 7)) {
      date = part(record, fields.Date);
    }
  } catch (...) {
    kept.Restore();
    throw;
  }
  kept.Restore();
  return date;
}

std::string latestDate(RunState& state, bool fees, const std::string& key, char type) {
  const TransactionFields fields = fieldsOf(fees ? vexo::common::kKindFee : vexo::common::kKindBilling);
  std::string result(6, ' ');
  if (auto live = latestIn(state, fees ? kFeeFileSlot : kBillFileSlot, fields, key, type)) result = *live;
  if (auto history = latestIn(state, fees ? kFeeHistorySlot : kBillHistorySlot, fields, key, type)) {
    if (*history > result) result = *history;
  }
  return result;
}

}  // namespace

std::string LastFeeDate(RunState& state, const std::string& key) { return latestDate(state, true, key, 'F'); }
std::string LastPaymentDate(RunState& state, const std::string& key) { return latestDate(state, false, key, 'P'); }
std::string LastBillingDate(RunState& state, const std::string& key) { return latestDate(state, false, key, 'B'); }

}  // namespace kestrun::setup
