// The coordinating-attorney split of work records.
#include "kestrun/families/coord_attorneys.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "common/delphi_format.h"
#include "common/qc_file_structure.h"
#include "kestrun/families/column_values.h"
#include "kestrun/families/record_loop.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::families {

namespace {

using Int128 = __int128;
// At most this many shares of an entry are used: the loop over the entry's shares stops at the
// tenth attorney or at the first blank attorney code, whichever comes first.
constexpr int kMaxAttorneys = 10;
// The employee file is searched on this key path. AttorneyBreakdownName puts the caller's key path
// back afterwards, also when the search throws.
constexpr int kEmployeeKey = 1;
using vexo::common::find_mode::kEqual;
// A share is amount × percent / 10000. For example, 100 cents at 3333 gives an exact product of
// 333300, which is 33.33 cents before truncation.
constexpr Int128 kPercentUnits = 10000;  // hundredths of a per cent

// The cell is trimmed first, and a blank cell counts as zero cents. If stoll throws (not a number,
// or out of range), used is set to 0. Any characters left unparsed also leave used short of the
// length. For example, "12.5" stops at the dot with used 2 of 4, so it raises with the column
// position.
std::int64_t cellCents(const std::string& text, const setup::WorkColumnSpan& span) {
  const std::string value = setup::Trimmed(text);
  if (value.empty()) return 0;
  std::size_t used = 0;
  std::int64_t cents = 0;
  try {
    cents = std::stoll(value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != value.size()) {
    throw std::runtime_error("The amount \"" + value + "\" at position " + std::to_string(span.Position) +
                             " of the sort record is not a whole number of cents.");
  }
  return cents;
}

// A span with a position or width below 1 counts as absent and is skipped. A span reaching past
// the record's end raises instead of growing the record. Callers pass text already fitted to the
// width, so the record keeps its length.
void replaceSpan(std::string& record, const setup::WorkColumnSpan& span, const std::string& text) {
  if (span.Position < 1 || span.Width < 1) return;
  const auto at = static_cast<std::size_t>(span.Position - 1);
  const auto width = static_cast<std::size_t>(span.Width);
  if (at + width > record.size()) {
    throw std::out_of_range("The column at position " + std::to_string(span.Position) + " (width " +
                            std::to_string(span.Width) + ") lies outside the sort record of " +
                            std::to_string(record.size()) + " bytes.");
  }
  record.replace(at, width, text);
}

// The client codes are compared fitted to 7 characters. The first blank client code ends the
// table, so entries after it are never matched.
const setup::CoordinatingAttorneys* entryOf(const setup::RunState& state, const std::string& clientCode) {
  const std::string wanted = setup::FitLeft(clientCode, 7);
  for (const setup::CoordinatingAttorneys& entry : state.Setup.CoordinatingAttorneyTable) {
    if (setup::IsBlank(entry.ClientCode)) return nullptr;
    if (setup::FitLeft(entry.ClientCode, 7) == wanted) return &entry;
  }
  return nullptr;
}

}  // namespace

// The split works on the magnitude and puts the sign back at the end, so -100 splits as the mirror
// of 100.
std::vector<std::int64_t> SplitCents(std::int64_t cents, const std::vector<std::int64_t>& percentHundredths) {
  const std::size_t n = percentHundredths.size();
  std::vector<std::int64_t> shares(n, 0);
  if (n == 0) return shares;
  const bool negative = cents < 0;
  // The 128-bit type lets the negation of the smallest int64 and the product with a percentage
  // hold without overflow.
  const Int128 amount = negative ? -static_cast<Int128>(cents) : static_cast<Int128>(cents);
  Int128 percentSum = 0;
  std::vector<Int128> dropped(n, 0);
  Int128 given = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // For example, 100 cents at 3333, 3333 and 3334 gives exact products 333300, 333300 and
    // 333400. Those truncate to 33, 33 and 33 (given is 99), with dropped remainders 3300, 3300
    // and 3400.
    const Int128 exact = amount * percentHundredths[i];
    const Int128 share = exact / kPercentUnits;  // toward zero
    dropped[i] = exact % kPercentUnits;
    shares[i] = static_cast<std::int64_t>(share);
    given += share;
    percentSum += percentHundredths[i];
  }
  // The amount's part for the percentages' sum, rounded half away from zero.
  const Int128 whole = amount * percentSum;
  Int128 target = whole / kPercentUnits;
  // A remainder of at least half of 10000 rounds up. For example, 1 cent at 5000: whole is 5000,
  // target is 0, and 5000 × 2 ≥ 10000 lifts the target to 1.
  if ((whole % kPercentUnits) * 2 >= kPercentUnits) ++target;
  // Cents still to hand out. In the 3333/3333/3334 example the target is 100 and given is 99, so
  // one cent is left.
  Int128 left = target - given;
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The stable sort keeps index order among equal remainders, so ties go to the earlier attorney.
  // In the example, index 2 (remainder 3400) gets the cent, giving 33, 33, 34.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return dropped[a] > dropped[b]; });
  // Each pass gives one cent to the next share in order; the k < n guard stops after one cent per
  // share.
  for (std::size_t k = 0; left > 0 && k < n; ++k, --left) ++shares[order[k]];
  if (negative) {
    for (std::int64_t& share : shares) share = -share;
  }
  return shares;
}

std::string AttorneyBreakdownName(setup::RunState& state, const std::string& employeeCode, int width) {
  using setup::sources::kEmployeeSlot;
  std::string name = "Name not found.";
  setup::OpenSourceFile(state, kEmployeeSlot);
  auto& files = state.Files;
  auto employee = files.Structure(kEmployeeSlot);
  if (employee && files.BtrIsOpen(kEmployeeSlot)) {
    const int savedKey = files.BtrGetIndex(kEmployeeSlot);
    files.BtrSetIndex(kEmployeeSlot, kEmployeeKey);
    bool found = false;
    try {
      found = employee->FindRecord(files, setup::FitLeft(employeeCode, 4), kEqual);
    } catch (...) {
      files.BtrSetIndex(kEmployeeSlot, savedKey);
      throw;
    }
    files.BtrSetIndex(kEmployeeSlot, savedKey);
    if (found) {
      const std::string& record = employee->GetBuffer();
      const std::string first = setup::Trimmed(setup::CopyOf(record, 12, 15));
      const std::string last = setup::Trimmed(setup::CopyOf(record, 27, 20));
      name = first.empty() ? last : last + ", " + first;
    }
  }
  return setup::FitLeft(name, std::max(width, 0));
}

bool AddCoordinatingAttorneyBreakdown(LoopRun& run, const std::string& clientCode) {
  setup::RunState& state = run.State;
  const setup::CoordAttyColumns& columns = state.Work.CoordAtty;
  const setup::CoordinatingAttorneys* entry = entryOf(state, clientCode);
  if (!entry) return false;
  std::vector<std::string> codes;
  std::vector<std::int64_t> percents;
  for (const setup::CoordinatingAttorneyShare& share : entry->Shares) {
    // The tenth attorney or the first blank code ends the list, so codes and percents stay
    // index-aligned.
    if (static_cast<int>(codes.size()) >= kMaxAttorneys || setup::IsBlank(share.AttorneyCode)) break;
    codes.push_back(setup::FitLeft(share.AttorneyCode, 4));
    percents.push_back(share.PercentHundredths);
  }
  // Without a money column there is nothing to share: the record stays whole.
  if (codes.empty() || columns.Money.empty()) return false;

  auto work = SortWorkStructure(state);
  // The buffer is copied before any split record is inserted. Every attorney's record starts from
  // this copy, so one attorney's code, name and amounts never leak into the next.
  const std::string unsplit = work->GetBuffer();
  std::vector<std::vector<std::int64_t>> shares;  // per money column, per attorney
  // Every totalled column the layout lists (up to 21) is shared: a column
  // left whole would count its amount once for every attorney.
  const std::size_t moneyCount = columns.Money.size();
  for (std::size_t m = 0; m < moneyCount; ++m) {
    const setup::WorkColumnSpan& span = columns.Money[m];
    const std::string text = setup::CopyOf(unsplit, span.Position, span.Width);
    const std::int64_t stored = cellCents(text, span);
    // A complemented column stores the base minus the amount. The stored value is turned back into
    // the amount before splitting and complemented again on writing, so the shares add up to the
    // real amount.
    shares.push_back(SplitCents(span.Complement ? kDescendingAmountBase - stored : stored, percents));
  }
  for (std::size_t a = 0; a < codes.size(); ++a) {
    std::string record = unsplit;
    // The code is fitted to the column width so that replaceSpan keeps the record's length.
    replaceSpan(record, columns.Code, setup::FitLeft(codes[a], std::max(columns.Code.Width, 0)));
    // The employee file is searched once for each attorney.
    replaceSpan(record, columns.Name, AttorneyBreakdownName(state, codes[a], columns.Name.Width));
    for (std::size_t m = 0; m < moneyCount; ++m) {
      const setup::WorkColumnSpan& span = columns.Money[m];
      const std::int64_t share = shares[m][a];
      const std::string text = std::to_string(span.Complement ? kDescendingAmountBase - share : share);
      // A share wider than its column raises instead of being cut, because dropping digits would
      // change the amount.
      if (static_cast<int>(text.size()) > span.Width) {
        throw std::runtime_error("The share " + text + " does not fit its column of " + std::to_string(span.Width) +
                                 " characters.");
      }
      // The digits are padded on the left to the column width.
      replaceSpan(record, span, vexo::common::padLeft(text, static_cast<std::size_t>(span.Width)));
    }
    // Each attorney's record goes into the sort work file as its own record and counts as one
    // record of the run.
    state.Files.BtrInsertText(setup::kSortWorkSlot, record);
    ++run.Loop.RecordsCounted;
  }
  return true;
}

}  // namespace kestrun::families
