// The client file's start at a client range, and the run's fields as the
// case description, caption and fee split loaders see them.
#include <algorithm>

#include "common/qc_file_structure.h"
#include "kestrun/setup/field_loaders.h"
#include "kestrun/setup/range_tests.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::setup {

namespace {

using sources::kClientSlot;
// The client file's key path used whenever the clients are to be read in last-name order: for A03
// ranges, and for a run sorted first by last name.
constexpr int kNameKey = 3;
using vexo::common::find_mode::kGreaterOrEqual;
// Compared exactly with the first sort slot's caption, so any change in its wording stops a direct
// run from switching to name order.
constexpr char kClientLastNameCaption[] = "Client last name";

}  // namespace

// Answers true only when the client file was positioned at a start key. False means the loop reads
// from wherever the file stands, possibly on the name key. A closed file or a missing structure
// answers false with nothing changed. The range slots are scanned in order, and the first A01 or
// A03 slot that yields a start ends the scan.
bool PositionClientFile(RunState& state) {
  auto& files = state.Files;
  DataSourceState& sources = state.Sources;
  auto client = files.Structure(kClientSlot);
  if (!files.BtrIsOpen(kClientSlot) || !client) return false;
  const ReportSetup& setup = state.Setup;
  auto positionAt = [&](const std::string& key) { client->FindRecord(files, key, kGreaterOrEqual); };

  bool clientCodeSlot = false;
  for (const RangeSlot& slot : state.Comm.RangeSlots) {
    // A list of values gives no start; its field's test picks the clients.
    const bool list = slot.FromText.find("mult") != std::string::npos;
    if (slot.Code == "A01") {
      clientCodeSlot = true;
      // A direct run sorted by the client's last name reads the name order.
      if (!state.Work.SortToWorkFile && setup.SortFieldCount > 0 &&
          setup.SortSlots.at(0).Caption == kClientLastNameCaption) {
        files.BtrSetIndex(kClientSlot, kNameKey);
        return false;
      }
      // A list still leaves clientCodeSlot true, so the last-name sort switch after the loop no
      // longer applies.
      if (list) continue;
      // An include range starts at its low limit, and the upper bound stops the reading after its
      // high limit.
      if (slot.Kind == 'I') {
        positionAt(slot.FromText);
        sources.UpperBoundActive = true;
        sources.UpperBoundKey = slot.ToText;
        return true;
      }
      // An exclude range with a blank low limit shuts out everything below its high limit, so
      // reading can start at the high limit. No upper bound is set.
      if (slot.Kind == 'E' && IsBlank(slot.FromText)) {
        positionAt(slot.ToText);
        return true;
      }
    } else if (slot.Code == "A03" && !list) {
      if (slot.Kind == 'I') {
        files.BtrSetIndex(kClientSlot, kNameKey);
        positionAt(slot.FromText);
        sources.UpperBoundActive = true;
        sources.UpperBoundKey = slot.ToText;
        return true;
      }
      if (slot.Kind == 'E' && IsBlank(slot.FromText)) {
        files.BtrSetIndex(kClientSlot, kNameKey);
        positionAt(slot.ToText);
        return true;
      }
    }
  }
  // Sorted first by last name: read the clients in that order.
  if (!clientCodeSlot && setup.SortFieldCount > 0) {
    const SortSlot& first = setup.SortSlots.at(0);
    if (first.Caption != "z" && first.FieldNumber == 3 && first.FieldIndex >= 0 && first.FieldIndex < kRunFieldCount &&
        setup.RunFields.at(static_cast<std::size_t>(first.FieldIndex)).Code == "A03") {
      files.BtrSetIndex(kClientSlot, kNameKey);
    }
  }
  return false;
}

// --- RunCaseFields --------------------------------------------------------------------------------

std::vector<int> RunCaseFields::GroupFields(char group) const {
  const DataSourceState& sources = m_state.Sources;
  switch (group) {
    case 'C': return sources.CaseDescFieldIndex;
    case 'D': return sources.CaptionFieldIndex;
    case 'E': return sources.FeeSplitFieldIndex;
    default: return {};
  }
}

// These accessors all use at(), so an entry outside RunFields throws std::out_of_range.
std::string RunCaseFields::Code(int entry) const { return m_state.Setup.RunFields.at(static_cast<std::size_t>(entry)).Code; }
int RunCaseFields::Width(int entry) const { return m_state.Setup.RunFields.at(static_cast<std::size_t>(entry)).Width; }
bool RunCaseFields::HasSimpleRange(int entry) const { return setup::HasSimpleRange(m_state.Setup, entry); }
bool RunCaseFields::TextRangePasses(int entry, const std::string& value) const {
  return setup::TextRangePasses(m_state.Setup, entry, value);
}
char RunCaseFields::RangeKind(int entry) const {
  return m_state.Setup.RunFields.at(static_cast<std::size_t>(entry)).RangeKind;
}
std::string RunCaseFields::RangeFrom(int entry) const {
  return m_state.Setup.RunFields.at(static_cast<std::size_t>(entry)).RangeFrom;
}
std::string RunCaseFields::RangeTo(int entry) const {
  return m_state.Setup.RunFields.at(static_cast<std::size_t>(entry)).RangeTo;
}
bool RunCaseFields::FieldNotPrinted(int entry) const { return setup::FieldNotPrinted(m_state.Setup, entry); }

std::optional<bool> RunCaseFields::LineTermsPass(int line, const std::string& text) const {
  const auto& filters = m_state.Terms.FieldFilters;
  const bool any = std::any_of(filters.begin(), filters.end(), [line](const TermFilter& f) { return f.Key == line; });
  if (!any || line == 0) return std::nullopt;
  return MatchesFieldTerms(m_state.Terms, text, line);
}

void RunCaseFields::Store(int entry, const std::string& value) { StoreFieldValue(m_state, entry, value, value); }

}  // namespace kestrun::setup
