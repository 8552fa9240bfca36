/*
 * Copies one report between this workstation's report set and another workstation's set of the
 * same family, and loads the other workstation's reports for viewing or printing.
 * WorkstationTransfer keeps the chosen workstation in m_other and its open set in m_otherSet:
 * ImportMenuClick sets both through LoadWorkstationReports, and Clear drops both. Import and
 * Export each run their own checks, then pass a source, a destination and a Direction to
 * copyReport. copyReport reads and checks everything first and writes in one transaction of the
 * destination. Every path shows its own message box and returns a TransferOutcome or LoadOutcome.
 */
#include "vexos/store/workstation_transfer.h"

#include <algorithm>
#include <map>

#include "common/constants.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "vexos/store/definition_reader.h"
#include "vexos/store/definition_writer.h"
#include "vexos/store/record_text.h"

namespace vexo::store {
namespace {

namespace ui = platform::ui;

// Appended to the end of every error message below.
const std::string kContact = common::kContactWfdLine;
// Shared by checkDesignRight and PrintOtherReport, both of which show it as an information box.
const char kNoRight[] = "Your security rights do not allow you to perform this function.";

// What differs between the two directions of a copy.
struct Direction {
  std::string verb;           // "import" or "export"
  std::string destinationId;  // the workstation whose set receives the report
  std::string fullAdvice;     // the second paragraph of the "maximum" message
};

// A report's records as stored: its own (keyed by its number) and its
// companions (annotation, multiple ranges, field date ranges).
struct ReportRecords {
  // The rptdata fields of the records keyed exactly ReportNumberKey(number), in index "1" order.
  std::vector<std::string> own;
  // The full rptnum is kept because copyReport reuses its third character as the suffix of the new
  // key.
  std::vector<StoredRecord> companions;
};

// Companion records exist only below kFirstNumberWithoutCompanions; their keys run from
// HexKey(number, 'A') to HexKey(number, 't'). The table's index and range are left as set here,
// and copyReport rebuilds the source's lists right after this call.
ReportRecords readReportRecords(TitanTable& table, int number) {
  ReportRecords records;
  table.setIndex("1");
  table.setRange(ReportNumberKey(number), ReportNumberKey(number));
  for (bool found = table.first(); found; found = table.next()) records.own.push_back(table.field("rptdata"));
  if (number < kFirstNumberWithoutCompanions) {
    table.setRange(HexKey(number, 'A'), HexKey(number, 't'));
    for (bool found = table.first(); found; found = table.next())
      records.companions.push_back({table.field("rptnum"), table.field("rptdata")});
  }
  return records;
}

// The definition must load from the records read, or the copy would carry
// a report nobody can open.
void checkReadable(const ReportRecords& records, ReportFamily family, int number,
                   const common::FormatSettings& settings) {
  // try_emplace keeps the first record of a key that occurs twice.
  std::map<std::string, std::string> companions;
  for (const StoredRecord& record : records.companions) companions.try_emplace(record.rptnum, record.rptdata);
  // The loaded definition is thrown away. Only the load itself matters, and copyReport's catch
  // around this call reports anything it throws.
  ReportDefinition scratch;
  ReadDefinitionRecords(
      scratch, family, number, records.own,
      [&](const std::string& key) -> std::optional<std::string> {
        const auto found = companions.find(key);
        if (found == companions.end()) return std::nullopt;
        return found->second;
      },
      LoadOptions{}, settings);
}

// The name the copy takes: the source's, or what the prompt gives while the
// destination holds it already (read from its file: another workstation may
// have added it since its list was read). Nothing for Cancel.
std::optional<std::string> destinationName(ReportSet& destination, std::string name,
                                           const AskImportExportName& askName) {
  // Both the listed names and the names stored in the file are checked. The loop ends only with a
  // free name, or with nullopt for Cancel or a missing callback.
  while (destination.NameInUse(name) || destination.NameStored(name)) {
    if (!askName) return std::nullopt;
    const DuplicateNamePrompt prompt{
        "VEXO Import & Export",
        "'" + name + "'" + " already exists in the destination VEXO set.  Please rename it to complete the operation.",
        "New Name for " + std::string("'") + name + "' :"};
    const auto answer = askName(prompt);
    if (!answer) return std::nullopt;
    // Trailing blanks are dropped: "Sales2   " becomes "Sales2". If "Sales2" is free, the next
    // check of the loop ends it.
    const std::string candidate = TrimRight(*answer);
    // A refused answer keeps the old name, so the next pass asks again.
    if (candidate.size() > 14) {
      ui::showInformation("The name " + candidate + " is longer than the 14 characters a report name may have.");
      continue;
    }
    if (const auto refusal = ReportNameRefusal(candidate)) {
      ui::showError(*refusal);
      continue;
    }
    // A blank answer also keeps the old name, which is still in use, so the prompt comes back.
    if (!IsBlank(candidate)) name = candidate;
  }
  return name;
}

// Copies `entry` of `source` into `destination`. Everything is checked and
// read before the first write; the writes are one transaction, inside which
// the name, the room and the free number are read again.
TransferOutcome copyReport(ReportSet& source, const ReportEntry* selected, ReportSet& destination,
                           const Direction& direction, const AskImportExportName& askName,
                           const common::FormatSettings& settings, int& newNumber) {
  const std::string notFound =
      "Quillcastor was unable to find the report you are attempting to " + direction.verb + "." + kContact;
  const std::string full = "Maximum of " + std::to_string(kMaxReports) + " reports exceeded.";
  // Turns an exception into an error box naming the direction, and returns Failed.
  auto fail = [&](const std::exception& e) {
    ui::showError("Unable to " + direction.verb + " this report at this time.\r\r" + e.what() + kContact);
    return TransferOutcome::Failed;
  };
  try {
    // The free number comes first. A full set is refused before the user is asked for any name.
    newNumber = destination.FirstFreeReportNumber();
  } catch (const std::exception& e) {
    return fail(e);
  }
  // 0 means the destination has no free report number.
  if (newNumber == 0) {
    ui::showInformation(full);
    return TransferOutcome::Refused;
  }
  if (!selected) {
    ui::showError(notFound);
    return TransferOutcome::Failed;
  }
  // A copy: the source's lists are rebuilt below.
  const ReportEntry entry = *selected;
  std::string sourceName = entry.name;
  // 0xA0 bytes are read as blanks before trailing blanks are trimmed, as SelectedOtherName does.
  std::replace(sourceName.begin(), sourceName.end(), '\xA0', ' ');
  std::optional<std::string> name;
  try {
    name = destinationName(destination, TrimRight(sourceName), askName);
  } catch (const std::exception& e) {
    return fail(e);
  }
  if (!name) return TransferOutcome::Cancelled;

  ReportRecords records;
  try {
    // A report with no stored number, or number 0, is treated as gone from the source.
    const std::optional<int> stored = source.StoredNumberOf(entry);
    if (!stored || *stored == 0) {
      ui::showError(notFound);
      return TransferOutcome::Failed;
    }
    records = readReportRecords(source.Table(), *stored);
    // The lists are rebuilt after the read, and also in the catch below while the set is still
    // open.
    source.BuildLists();
    // Runs before the transaction, so an unreadable report never reaches the destination.
    checkReadable(records, source.family(), *stored, settings);
  } catch (const std::exception& e) {
    if (source.IsOpen()) source.BuildLists();
    ui::showError("Quillcastor was unable to read the report you are attempting to " + direction.verb + ".\r\r" +
                  e.what() + kContact);
    return TransferOutcome::Failed;
  }

  TitanTable& table = destination.Table();
  std::optional<std::string> refusal;  // shown once the transaction has ended
  // Chooses an error box rather than a warning box for the refusal.
  bool refusalIsError = false;
  try {
    // Under the destination's write lock: another process may have taken the
    // name or the number, or filled the set, since they were read above.
    TableTransaction transaction(table);
    // CheckNewReport repeats, inside the transaction, the name and room checks made before it.
    switch (destination.CheckNewReport(*name, newNumber)) {
      case NewReportCheck::NameUsed: refusal = AddedElsewhereText(*name); break;
      case NewReportCheck::Full: refusal = full; break;
      case NewReportCheck::Free: break;
    }
    // Companions can only be copied to a number below kFirstNumberWithoutCompanions. A source with
    // an annotation record and a free destination number at or above that limit is refused as an
    // error.
    if (!refusal && !records.companions.empty() && newNumber >= kFirstNumberWithoutCompanions) {
      refusalIsError = true;
      refusal = "Unable to " + direction.verb + " this report: its annotation and ranges need companion " +
                "records, which report number " + std::to_string(newNumber) + " of the destination cannot have." +
                kContact;
    }
    if (!refusal) {
      // The category of a case manager report goes with it, and the type digit of
      // a transactions or revenue allocation report.
      destination.WriteReportNameToFile(newNumber, *name, entry.extra);
      table.setIndex("1");
      // Companions nobody owns may remain from an earlier report of this number.
      if (newNumber < kFirstNumberWithoutCompanions)
        table.deleteKeys(HexKey(newNumber, 'A'), HexKey(newNumber, 't'));
      // The own records are inserted in the order they were read.
      for (const std::string& data : records.own)
        table.insert({{"rptnum", ReportNumberKey(newNumber)}, {"rptdata", data}});
      for (const StoredRecord& record : records.companions)
        table.insert({{"rptnum", HexKey(newNumber, record.rptnum.at(2))}, {"rptdata", record.rptdata}});
      // commit() is reached only when nothing was refused and no write threw.
      transaction.commit();
    }
  } catch (const std::exception& e) {
    // The lists are rebuilt on a throw as well, so they match the file.
    destination.BuildLists();
    return fail(e);
  }
  // The lists are rebuilt before any message box is shown.
  destination.BuildLists();
  if (refusal) {
    if (refusalIsError) ui::showError(*refusal);
    else ui::showWarning(*refusal);
    return TransferOutcome::Refused;
  }
  return TransferOutcome::Done;
}

// Import and Export both call this before copyReport. copyReport checks the room again through
// FirstFreeReportNumber and CheckNewReport.
bool checkRoom(const ReportSet& destination, const Direction& direction) {
  if (destination.ReportCount() < kMaxReports) return true;
  ui::showInformation(FamilyCaption(destination.family()) + " for workstation " + direction.destinationId +
                      " already meets or exceeds the maximum " + "of " + std::to_string(kMaxReports) +
                      " reports allowed." + "\r\r" + direction.fullAdvice);
  return false;
}

// The right checked is the design right of the family, not the print right.
bool checkDesignRight(ReportFamily family, const UserRightFlags& rights) {
  if (rights.granted(DesignRightOf(family))) return true;
  ui::showInformation(kNoRight);
  return false;
}

}  // namespace

// Only stores the settings; no set is opened until a workstation is chosen.
WorkstationTransfer::WorkstationTransfer(ReportFamily family, std::string dataFolder, std::string programFolder,
                                         std::string ownWsid, common::FormatSettings settings)
    : m_family(family),
      m_dataFolder(std::move(dataFolder)),
      m_programFolder(std::move(programFolder)),
      m_ownWsid(std::move(ownWsid)),
      m_settings(std::move(settings)) {}

WorkstationTransfer::~WorkstationTransfer() = default;

// ---- The other workstation ---------------------------------------------------------------------

bool WorkstationTransfer::ImportMenuClick(const std::string& itemCaption, const std::string& categoryCode) {
  // Clearing first means a click on a blank item or on the own id leaves no workstation chosen.
  Clear();
  const WorkstationItem item = WorkstationOfCaption(itemCaption);
  // Only another workstation: a copy within one set would read and write one file twice.
  if (IsBlank(item.wsid) || item.wsid == m_ownWsid) return false;
  // Stored before the load, so HasWorkstation stays true even when the set cannot be opened;
  // OtherSet then gives nullptr.
  m_other = item;
  return LoadWorkstationReports(categoryCode);
}

bool WorkstationTransfer::LoadWorkstationReports(const std::string& categoryCode) {
  // Any earlier set is dropped first, so a failed open leaves no set behind.
  m_otherSet.reset();
  if (!HasWorkstation()) return false;
  auto set = std::make_unique<ReportSet>(m_family, m_dataFolder, m_programFolder, m_other.wsid, m_settings);
  // The category is set before OpenExisting, so the open can use it when it lists the reports.
  set->CaseManagerTemplateId = categoryCode;
  if (set->OpenExisting() != OpenResult::Opened) {
    ui::showInformation(platform::paths::join(m_dataFolder, ReportSetFileName(m_family, m_other.wsid)) +
                        ";RES:" + FamilyLayoutName(m_family) + " not found." + "\r" +
                        "You will not be able to Import VEXO Reports for Workstation " + m_other.wsid + "\r" +
                        "at this time.");
    return false;
  }
  m_otherSet = std::move(set);
  // Selects the first report, or -1 for an empty set.
  SelectOther(m_otherSet->Reports().empty() ? -1 : 0);
  return true;
}

void WorkstationTransfer::Clear() {
  m_otherSet.reset();
  m_other = {};
}

// nullptr as well when the set exists but is no longer open.
ReportSet* WorkstationTransfer::OtherSet() { return m_otherSet && m_otherSet->IsOpen() ? m_otherSet.get() : nullptr; }

// ---- The strip's selection and captions ----------------------------------------------------------

void WorkstationTransfer::SelectOther(int index) {
  // Does nothing while no set is loaded.
  if (m_otherSet) m_otherSet->Select(index);
}

const ReportEntry* WorkstationTransfer::SelectedOther() const { return m_otherSet ? m_otherSet->Selected() : nullptr; }

std::string WorkstationTransfer::SelectedOtherName() const {
  const ReportEntry* entry = SelectedOther();
  // An empty string when nothing is selected.
  return entry ? ComparableReportName(entry->name) : std::string();
}

int WorkstationTransfer::SelectedOtherType() const {
  const ReportEntry* entry = SelectedOther();
  if (!entry || !FamilyHasTypeDigit(m_family)) return -1;
  // -1 also when the entry's extra text holds no number.
  return NumberOfPiece(entry->extra).value_or(-1);
}

std::string WorkstationTransfer::StripCaption(const std::string& windowCaption) { return windowCaption + " reports for"; }

std::string WorkstationTransfer::ImportCaption() const {
  return "&Import '" + SelectedOtherName() + "'" + " from " + m_other.wsid + "  " + m_other.name;
}

std::string WorkstationTransfer::ViewCaption() const { return "&View '" + SelectedOtherName() + "'"; }

std::string WorkstationTransfer::PrintCaption() const { return "&Print '" + SelectedOtherName() + "'"; }

std::string WorkstationTransfer::ExportCaption(const std::string& ownReportName) const {
  // The own name is trimmed on both sides, unlike SelectedOtherName.
  return "&Export '" + Trim(ownReportName) + "'" + " to " + m_other.wsid + "  " + m_other.name;
}

std::string WorkstationTransfer::ViewTitle() const {
  return SelectedOtherName() + "  (" + m_other.wsid + "  " + m_other.name + ")";
}

// ---- Import and export ------------------------------------------------------------------------------

TransferOutcome WorkstationTransfer::Import(ReportSet& own, const UserRightFlags& rights,
                                            const AskImportExportName& askName) {
  // The own set receives the report. The order of checks is: own set open, room, design right,
  // then the other set.
  const Direction direction{"import", own.wsid(), "Please delete reports you are no longer using to enable importing."};
  if (!own.IsOpen()) {
    ui::showError("Unable to open the file " + own.FilePath() + kContact);
    return TransferOutcome::Failed;
  }
  if (!checkRoom(own, direction)) return TransferOutcome::Refused;
  if (!checkDesignRight(m_family, rights)) return TransferOutcome::Refused;
  ReportSet* other = OtherSet();
  if (!other) {
    ui::showError("Quillcastor was unable to find the report you are attempting to import." + kContact);
    return TransferOutcome::Failed;
  }
  // copyReport rebuilds the source's lists, so the strip's selection is saved here and restored
  // after the copy.
  const int keptSelection = other->SelectedIndex();
  int number = 0;
  const TransferOutcome outcome =
      copyReport(*other, other->Selected(), own, direction, askName, m_settings, number);
  other->Select(keptSelection);
  if (outcome != TransferOutcome::Done) return outcome;
  // The imported report is found by its new number and selected in the own list.
  for (std::size_t i = 0; i < own.Reports().size(); ++i)
    if (own.Reports()[i].number == number) own.Select(static_cast<int>(i));
  return outcome;
}

TransferOutcome WorkstationTransfer::Export(ReportSet& own, const UserRightFlags& rights,
                                            const AskImportExportName& askName) {
  // The design right is checked before the workstation. A set not yet loaded is opened here, and
  // Failed is returned if it cannot be opened.
  if (!checkDesignRight(m_family, rights)) return TransferOutcome::Refused;
  if (!HasWorkstation()) return TransferOutcome::Refused;  // no workstation to export to
  if (!OtherSet() && !LoadWorkstationReports(own.CaseManagerTemplateId)) return TransferOutcome::Failed;
  ReportSet* other = OtherSet();
  const Direction direction{"export", m_other.wsid,
                            "Please have that user delete reports they are no longer using to enable exporting."};
  // On export, the room checked is the other workstation's.
  if (!checkRoom(*other, direction)) return TransferOutcome::Refused;
  if (!own.IsOpen()) {
    ui::showError("Unable to open the file " + own.FilePath() + kContact);
    return TransferOutcome::Failed;
  }
  // Both selections are restored after the copy, so the exported report is not selected in the
  // other list.
  const int keptSelection = own.SelectedIndex();
  const int otherSelection = other->SelectedIndex();
  int number = 0;
  const TransferOutcome outcome = copyReport(own, own.Selected(), *other, direction, askName, m_settings, number);
  own.Select(keptSelection);
  other->Select(otherSelection);
  return outcome;
}

// ---- View and print ---------------------------------------------------------------------------------

LoadOutcome WorkstationTransfer::loadOther(ReportDefinition& definition, const LoadOptions& options) {
  // Shared by View and Print; only the load options differ.
  ReportSet* other = OtherSet();
  if (!other) {
    definition.Clear();
    ui::showWarning("Unable to call up this report.  " + kContact);
    return LoadOutcome::NotFound;
  }
  // Without a selection the load reports the report as not found.
  return other->FileToFields(definition, other->SelectedIndex(), options);
}

LoadOutcome WorkstationTransfer::ViewOtherReport(ReportDefinition& definition, OtherWorkstationFlags& flags) {
  // Cleared first, so a failed load leaves no flag set.
  flags.Clear();
  const LoadOutcome outcome = loadOther(definition, LoadOptions{});
  if (outcome == LoadOutcome::Loaded) flags.DesignViewOnly = true;
  return outcome;
}

LoadOutcome WorkstationTransfer::PrintOtherReport(ReportDefinition& definition, OtherWorkstationFlags& flags,
                                                  const UserRightFlags& rights) {
  flags.Clear();
  // Refused before any load, with NotFound as the result.
  if (!rights.granted(PrintRightOf(m_family))) {
    ui::showInformation(kNoRight);
    return LoadOutcome::NotFound;
  }
  LoadOptions options;
  // Loads the report for a run rather than for the designer.
  options.ForRun = true;
  const LoadOutcome outcome = loadOther(definition, options);
  if (outcome == LoadOutcome::Loaded) {
    flags.OtherWorkstationRun = true;
    flags.OtherWorkstationId = m_other.wsid;
  }
  return outcome;
}

}  // namespace vexo::store
