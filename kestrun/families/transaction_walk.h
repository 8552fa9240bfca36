// Reading the fee and billing files for the financial columns: the record's
// fixed fields and packed amounts, keyed positioning, and the walk over one
// client's or case's transactions of one type within a date window, which
// the period totals of fee, cost and trust columns and of billing columns
// share.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kestrun/setup/run_state.h"

namespace kestrun::families {

// --- The current record of a file ---------------------------------------------------------

// The slot's record structure; raises std::runtime_error when it has none.
std::shared_ptr<vexo::common::TQCFileStructure> StructureOf(const setup::RunState& state, int slot);
// `length` characters from `position` (from 1) of the slot's current record,
// blank-padded; blanks when the slot has no structure.
std::string RecordText(const setup::RunState& state, int slot, int position, int length);
// The same of the record a structure holds, or of a record read into a
// buffer of its own.
std::string RecordText(const vexo::common::TQCFileStructure& structure, int position, int length);
std::string RecordText(std::string_view record, int position, int length);
// RecordText of the slot's current record into `text`, whose storage the
// caller keeps between records.
void RecordTextInto(std::string& text, const setup::RunState& state, int slot, int position, int length);
char RecordChar(const setup::RunState& state, int slot, int position);
char RecordChar(std::string_view record, int position);
// The packed decimal at `position`, `size` bytes, as a whole number of its
// smallest unit (hundredths for money and hours). A malformed digit raises
// the descriptor's silent abort.
std::int64_t RecordAmount(const setup::RunState& state, int slot, int position, int size);
// The same of a record of the file in `slot` (named by a failure).
std::int64_t RecordAmount(std::string_view record, int slot, int position, int size);
// The slot's structure has a descriptor named `name` at `index` (the field
// was registered for this run).
bool FieldRegistered(const setup::RunState& state, int slot, int index, std::string_view name);

// Record positions of the fee files (Fee.qf, HFee.qf).
namespace fee {
inline constexpr int kType = 19, kDate = 20, kSubType = 26, kEmployee = 27, kBillingEmployee = 51, kHndr = 37,
                     kGroup = 38, kInvoice = 65;
inline constexpr int kActHrs = 41, kActAmt = 45, kBilHrs = 55, kBilAmt = 59;
inline constexpr int kHoursSize = 4, kAmountSize = 6;
// Field numbers of the run-time fee structure.
inline constexpr int kBilAmtField = 14;
}  // namespace fee

// Record positions of the billing files (Bill.qf, HBill.qf).
namespace bill {
inline constexpr int kType = 19, kDate = 20, kPhb = 32, kInvoice = 71;
inline constexpr int kAmountSize = 6;
// The position of billing field `field` (8 fee ... 13 retainer).
inline constexpr int AmountPosition(int field) { return 35 + 6 * (field - 8); }
}  // namespace bill

// --- Positioning ----------------------------------------------------------------------------

// PositionAtOrAfter: reads the first record whose key is greater than or
// equal to `key` on the file's current key path; false at the end of the
// file or when nothing is found.
bool PositionAtOrAfter(setup::RunState& state, int slot, const std::string& key);
// Reads the first record whose key is greater than `key`.
bool PositionAfter(setup::RunState& state, int slot, const std::string& key);
// Reads the next record; false at the end of the file.
bool ReadNext(setup::RunState& state, int slot);

// Switches the slot to `key` for the life of the object, and back to the key
// path it had (or to `restoreTo` when given) at the end.
class KeyPathScope {
 public:
  KeyPathScope(setup::RunState& state, int slot, int key, int restoreTo = -1);
  ~KeyPathScope();
  KeyPathScope(const KeyPathScope&) = delete;
  KeyPathScope& operator=(const KeyPathScope&) = delete;

 private:
  setup::RunState& m_state;
  int m_slot;
  int m_restore;
};

// --- The walk over one client's or case's transactions of one type -----------------

// What the walk does after a record.
enum class WalkStep {
  Next,      // read the next record
  Jumped,    // the file stands on a later record already: take it next
  EndRun,    // nothing more of this type is needed in this case
  EndWalk,   // the file is at its end
};

struct TypeWindow {
  int Slot = 0;
  char Letter = ' ';
  std::string Start, End;  // file dates, both included
};

// Visits the transactions of type `window.Letter` dated from Start to End of
// the case (`byCase`: client code and case suffix) or, case after case, of
// the client, in key order (key path 1: client code, case suffix, type,
// date), calling `handle` with the file on each. By client a case missing
// from the case file contributes nothing.
void WalkTransactions(setup::RunState& state, const TypeWindow& window, const std::string& clientCode,
                      const std::string& caseSuffix, bool byCase, const std::function<WalkStep()>& handle);

// The 21-character key of a transaction of the current record dated
// `date`: record characters 5-19 (client, case, type) and the date.
std::string DateKey(const setup::RunState& state, int slot, const std::string& date);

// The period jump: moves the file from the current record to the first
// record of its client, case and type dated after `boundary`, or on to the
// records that follow them. Records dated on the boundary are always passed,
// also where the file's key runs on past the date, so a jump never lands
// where it started. Jumped, or EndWalk at the end of the file.
WalkStep JumpPastDate(setup::RunState& state, int slot, const std::string& boundary);

}  // namespace kestrun::families
