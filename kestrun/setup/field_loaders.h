// The client and case field loaders: while a record loop stands on a client
// record and, for case-based runs, on a case record, they answer for each
// client field (A) and case field (B) whether it passes its range, and load
// its value on the way: into the field's work column when the run sorts,
// else into its cell of the row being printed (state.Sources.WriteRowCell).
// Values the records do not hold are derived here: the dates of a case's
// last fee, payment and billing, code descriptions, attorney names and
// yes/no flags. Also the positioning of the client file at a client range.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kestrun/setup/code_lookups.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::setup {

// --- The loaders -----------------------------------------------------------------------------

// The field at position i (1 to ClientFieldCount / CaseFieldCount) of the
// group's test list: true when it passes. A position outside the list
// raises std::out_of_range. Record-file failures raise from the layer.
bool ClientFieldPasses(RunState& state, int i);
bool CaseFieldPasses(RunState& state, int i);

// --- Derived dates ------------------------------------------------------------------------------

// The file date of the case's latest transaction of one type in the live
// file and its history (the later of the two), or six blanks. `key` is the
// client code (7), the case suffix (7) and the letter after the type: "G"
// for fees, "Q" for payments, "C" for billings. The walked file keeps its
// key path and its current record.
std::string LastFeeDate(RunState& state, const std::string& key);
std::string LastPaymentDate(RunState& state, const std::string& key);
std::string LastBillingDate(RunState& state, const std::string& key);

// --- Positioning ----------------------------------------------------------------------------------

// Positions the client file at the client range of the report (A01 or A03
// include range, or an exclude range from blank) and sets the upper bound;
// may switch the client file to its name key (3). True when positioned: the
// file then stands on the first record of the pass.
bool PositionClientFile(RunState& state);

// --- The run's fields as the case loaders of code_lookups.h see them ----------------------------

class RunCaseFields : public CaseFieldRun {
 public:
  explicit RunCaseFields(RunState& state) : m_state(state) {}

  std::vector<int> GroupFields(char group) const override;
  std::string Code(int entry) const override;
  int Width(int entry) const override;
  bool HasSimpleRange(int entry) const override;
  bool TextRangePasses(int entry, const std::string& value) const override;
  char RangeKind(int entry) const override;
  std::string RangeFrom(int entry) const override;
  std::string RangeTo(int entry) const override;
  bool FieldNotPrinted(int entry) const override;
  std::optional<bool> LineTermsPass(int line, const std::string& text) const override;
  void Store(int entry, const std::string& value) override;

 private:
  RunState& m_state;
};

// Puts a loaded value where the run keeps it: the field's work column when
// the run sorts (cut to the column), else its cell of the printed row (a
// field without a print column gets none).
void StoreFieldValue(RunState& state, int entry, const std::string& printValue, const std::string& sortValue);

}  // namespace kestrun::setup
