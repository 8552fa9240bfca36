#include "vexos/store/report_set.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>

#include "common/btr_file_layer.h"
#include "common/constants.h"
#include "common/run_files/prepared_definition.h"
#include "common/delphi_format.h"
#include "platform/paths/paths.h"
#include "platform/recordengine/record_engine.h"
#include "platform/recordengine/whole_files.h"
#include "platform/recordengine/server_location.h"
#include "platform/ui/ui.h"
#include "vexos/store/record_text.h"
#include "vexos/store/table_definition.h"
#include "vexos/store/workstation_config.h"

namespace vexo::store {
namespace {

const std::string kContact = common::kContactWfdLine;

bool lessCaseBlind(const std::string& a, const std::string& b) {
  const auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
  std::string la(a.size(), ' '), lb(b.size(), ' ');
  std::transform(a.begin(), a.end(), la.begin(), lower);
  std::transform(b.begin(), b.end(), lb.begin(), lower);
  return la != lb ? la < lb : a < b;
}

// True when anything stands under the name, also a link that leads nowhere.
bool nameTaken(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Moves `from` to `to` unless something stands there already (then `from`
// stays, and another process's set is kept).
bool moveIntoFreeName(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system that cannot refuse by itself: a hard link never replaces.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// Copies the template beside the set's name and moves it into place, so a
// copy cut short never passes for a set; the copy is writable even when the
// installed template is not. Never replaces anything under the set's name.
bool copyTemplate(const std::string& source, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const std::string partial = path + ".part";
  if (!platform::paths::exists(source) || !fs::copy_file(source, partial, fs::copy_options::overwrite_existing, error)) {
    fs::remove(partial, error);
    return false;
  }
  fs::permissions(partial, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
  if (!moveIntoFreeName(partial, path)) fs::remove(partial, error);
  return platform::paths::exists(path);
}

// A set on the office's database server: whether it stands there, and the
// template copied there whole (a set another process made meanwhile is kept).
bool onServer(const std::string& path) { return platform::recordengine::isServerLocation(path); }

bool setExists(const std::string& path) {
  return onServer(path) ? platform::recordengine::recordFileExists(path) : platform::paths::exists(path);
}

bool copyTemplateToServer(const std::string& source, const std::string& path) {
  namespace re = platform::recordengine;
  namespace fs = std::filesystem;
  // Read from a copy of its own: the installed template's folder may be
  // read-only, and reading the file there would leave files beside it.
  std::error_code error;
  std::string scratch = (fs::temp_directory_path(error) / "vexo-template-XXXXXX").string();
  if (error || ::mkdtemp(scratch.data()) == nullptr) return false;
  const std::string copy = scratch + "/" + platform::paths::fileName(source);
  int st = re::status::kFileNotFound;
  if (platform::paths::exists(source) && fs::copy_file(source, copy, error)) {
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
    st = re::copyRecordFile(copy, path);
  }
  fs::remove_all(scratch, error);
  return st == re::status::kOk || st == re::status::kFileExists;
}

// Why a save stores nothing: its outcome and what it says.
struct SaveRefusal {
  SaveOutcome outcome;
  std::string text;
  bool warning = false;
};

// What a save relies on, read again under its write transaction: a new
// report's name still as free as the list showed it and the number it takes
// (into `number`), or the modified report still standing under the name and
// `number` of the list.
std::optional<SaveRefusal> recheckSave(ReportSet& set, bool newReport, int& number) {
  const std::string& name = set.CurrentReportName;
  if (!newReport) {
    if (set.StillStored(name, number)) return std::nullopt;
    return SaveRefusal{SaveOutcome::Changed, ChangedElsewhereText(name), true};
  }
  switch (set.CheckNewReport(name, number)) {
    case NewReportCheck::Free: return std::nullopt;
    case NewReportCheck::NameUsed:
      // Only news counts: a name the list already showed was never taken
      // for free (the catalogue refuses it before the designer opens).
      if (set.NameInUse(name)) return std::nullopt;
      return SaveRefusal{SaveOutcome::Changed, AddedElsewhereText(name), true};
    case NewReportCheck::Full: break;
  }
  return SaveRefusal{SaveOutcome::Refused, "Maximum of " + std::to_string(kMaxReports) + " reports exceeded.", true};
}

}  // namespace

std::string ReportEntry::paddedName() const { return FitText(name, 14); }

std::string ChangedElsewhereText(const std::string& reportName) {
  return "The report " + TrimRight(reportName) + " was changed by another workstation; the list is shown again.";
}

std::string GoneElsewhereText(const std::string& reportName) {
  return "The report " + TrimRight(reportName) +
         " is no longer in this report set: another workstation renamed or deleted it.";
}

std::string UnreadableReportText(const std::string& reportName) {
  return "The report " + TrimRight(reportName) + " could not be read from its report set.";
}

std::string UnreadAnnotationText(const std::string& reportName) {
  return "The annotation of the report " + TrimRight(reportName) + " cannot be read at this time.";
}

std::string AddedElsewhereText(const std::string& reportName) {
  return "A report named " + TrimRight(reportName) +
         " was added by another workstation; the list is shown again.";
}

std::string ComparableReportName(const std::string& name) {
  std::string text = name;
  std::replace(text.begin(), text.end(), '\xA0', ' ');
  return TrimRight(text);
}

const char kReportNameRule[] =
    "Use only the letters A to Z (without accents), the digits 0 to 9, blanks and plain signs such as . - _ & in a "
    "report name.";

std::optional<std::string> ReportNameRefusal(const std::string& name) {
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) { return c >= ' ' && c <= '~'; });
  if (plain) return std::nullopt;
  return "The report name " + name + " is not valid.\r\r" + kReportNameRule;
}

WriteOptions ReadWriteOptions(WorkstationConfig& config) {
  WriteOptions options;
  options.OmitDblSlashText = config.ReadHostValue(common::kOmitDblSlashTextValue) == "Y";
  return options;
}

void CreateReportSetFile(const std::string& path, ReportFamily family, const std::string& programFolder) {
  const TableDefinition definition = LoadTableDefinition(programFolder, FamilyLayoutName(family));
  TitanTable::create(definition, path, true);
  TitanTable table(definition);
  table.open(path);
  table.insert({{"rptnum", kDirectoryKey}, {"rptdata", std::string(static_cast<std::size_t>(DirectoryRecordWidth(family)), ' ')}});
  table.close();
}

ReportSet::ReportSet(ReportFamily family, std::string dataFolder, std::string programFolder,
                     std::string wsid, common::FormatSettings settings)
    : m_family(family),
      m_dataFolder(std::move(dataFolder)),
      m_programFolder(std::move(programFolder)),
      m_wsid(std::move(wsid)),
      m_settings(std::move(settings)) {}

ReportSet::~ReportSet() = default;

std::string ReportSet::FilePath() const {
  return platform::paths::resolveCase(
      platform::paths::join(m_dataFolder, ReportSetFileName(m_family, m_wsid)));
}

std::string ReportSet::TemplatePath() const {
  return platform::paths::resolveCase(platform::paths::join(m_programFolder, TemplateFileName(m_family)));
}

// ---- Open and close -----------------------------------------------------------------

OpenResult ReportSet::Open() {
  Close();
  const std::string caption = FamilyCaption(m_family);
  const std::string path = FilePath();
  const std::string unreadable = unreadableText();
  if (!setExists(path)) {
    // A link that leads nowhere (a share not mounted just now, a loop) is a
    // set that cannot be read, never one to make anew.
    if (!onServer(path) && nameTaken(path)) {
      platform::ui::showError(unreadable);
      return OpenResult::Unopenable;
    }
    const std::string source = TemplatePath();
    if (!(onServer(path) ? copyTemplateToServer(source, path) : copyTemplate(source, path))) {
      const std::string reason = platform::recordengine::lastFailureReason();
      // A template that is there was not the cause: the engine says what was
      // (a database server that cannot be reached, a login it refuses).
      if (!reason.empty() && platform::paths::exists(source)) {
        platform::ui::showError(unreadable + common::BtrReasonLines(reason));
        return OpenResult::Unopenable;
      }
      platform::ui::showError("Quillcastor was unable to open the " + caption + "\r" +
                              " data file for Workstation " + m_wsid + "." + "\r\r" +
                              "The most likely cause is that the file " + source + " is missing." +
                              "\r" + kContact);
      return OpenResult::TemplateMissing;
    }
  }
  try {
    openTable(path);
  } catch (const TableDefinitionError& e) {
    // The installation lacks its table layouts: that, not the set, is what to mend.
    platform::ui::showError(e.what() + kContact);
    return OpenResult::Unopenable;
  } catch (const std::exception&) {
    platform::ui::showError(unreadable + common::BtrReasonLines());
    return OpenResult::Unopenable;
  }
  BuildLists();
  // The reports that can be read stay usable; the file is not touched.
  if (!m_listsComplete) platform::ui::showError(ListsProblemText());
  return OpenResult::Opened;
}

std::string ReportSet::unreadableText() const {
  return "The " + FamilyCaption(m_family) + " data file for Workstation " + m_wsid + "\r" +
         "exists, but Quillcastor was unable to open it at this time." + "\r" + kContact;
}

std::string ReportSet::ListsProblemText() const { return unreadableText() + common::BtrReasonLines(m_listsReason); }

OpenResult ReportSet::OpenExisting() {
  Close();
  const std::string path = FilePath();
  if (!setExists(path)) return OpenResult::Unopenable;
  try {
    openTable(path);
  } catch (const std::exception&) {
    return OpenResult::Unopenable;
  }
  BuildLists();
  return OpenResult::Opened;
}

void ReportSet::openTable(const std::string& path) {
  try {
    m_table = std::make_unique<TitanTable>(LoadTableDefinition(m_programFolder, FamilyLayoutName(m_family)));
    m_table->open(path);
    restrictToDirectory();
  } catch (...) {
    m_table.reset();
    throw;
  }
}

void ReportSet::Close() {
  if (m_table) m_table->close();
  m_table.reset();
}

bool ReportSet::IsOpen() const { return m_table && m_table->isOpen(); }

void ReportSet::restrictToDirectory() {
  m_table->setIndex("1");
  m_table->setRange(kDirectoryKey, kDirectoryKey);
}

// ---- The report list ------------------------------------------------------------------

ReportSet::Directory ReportSet::readDirectory() {
  Directory directory;
  const int width = DirectorySlotWidth(m_family);
  const int extraWidth = DirectoryExtraWidth(m_family);
  Table();
  restrictToDirectory();
  for (bool found = m_table->firstReadable(directory.unreadable); found;
       found = m_table->nextReadable(directory.unreadable)) {
    const std::string text = m_table->field("rptdata");
    for (int k = 0; k < 3; ++k) {
      const std::string slot = TextAt(text, k * width + 1, width);
      if (IsBlank(slot.substr(0, 14))) continue;
      ReportEntry entry;
      entry.name = TrimRight(slot.substr(0, 14));
      entry.extra = slot.substr(14, static_cast<std::size_t>(extraWidth));
      const auto number = NumberOfPiece(slot.substr(static_cast<std::size_t>(DirectoryNumberPosition(m_family) - 1), 3));
      if (!number || *number == 0) continue;  // no report can be loaded from such a slot
      entry.number = *number;
      entry.directoryAutoInc = m_table->autoIncOf("AutoInc");
      directory.entries.push_back(entry);
    }
  }
  restrictToDirectory();
  return directory;
}

bool ReportSet::listed(const ReportEntry& entry) const {
  return m_family != ReportFamily::CaseManager || entry.extra == FitText(CaseManagerTemplateId, 3);
}

void ReportSet::BuildLists() {
  const ReportEntry* before = m_listsUnread ? nullptr : Selected();
  const std::string selectedBefore = before ? before->name : std::string();
  m_reports.clear();
  m_reportCount = 0;
  m_listsComplete = true;
  m_listsUnread = false;
  m_listsReason.clear();
  if (!IsOpen()) return;
  Directory directory;
  try {
    directory = readDirectory();
  } catch (const std::exception&) {
    // Not even the readable records could be walked (the database server
    // gone, say): the list stays empty, and ListsProblemText() says why.
    m_listsReason = platform::recordengine::lastFailureReason();
    m_listsUnread = true;
    if (!selectedBefore.empty()) m_selectedBeforeUnread = selectedBefore;
    directory.unreadable = 1;
    restrictToDirectory();
  }
  m_listsComplete = directory.unreadable == 0;
  m_reportCount = static_cast<int>(directory.entries.size());
  for (const ReportEntry& entry : directory.entries)
    if (listed(entry)) m_reports.push_back(entry);
  std::stable_sort(m_reports.begin(), m_reports.end(), [&](const ReportEntry& a, const ReportEntry& b) {
    return lessCaseBlind(ListText(a), ListText(b));
  });
  if (m_selected >= static_cast<int>(m_reports.size())) m_selected = m_reports.empty() ? -1 : 0;
}

std::string ReportSet::ListText(const ReportEntry& entry) const {
  return (FamilyHasTypeDigit(m_family) ? entry.extra : std::string()) + entry.paddedName();
}

std::optional<std::size_t> ReportSet::FindReport(const std::string& name) const {
  const std::string wanted = ComparableReportName(name);
  for (std::size_t i = 0; i < m_reports.size(); ++i)
    if (ComparableReportName(m_reports[i].name) == wanted) return i;
  return std::nullopt;
}

std::optional<int> ReportSet::numberOfReport(const std::string& name) const {
  if (auto index = FindReport(name)) return m_reports[*index].number;
  return std::nullopt;
}

const ReportEntry* ReportSet::Selected() const {
  if (m_selected < 0 || m_selected >= static_cast<int>(m_reports.size())) return nullptr;
  return &m_reports[static_cast<std::size_t>(m_selected)];
}

void ReportSet::Select(int index) {
  m_selected = index >= 0 && index < static_cast<int>(m_reports.size()) ? index : -1;
  ReportAnnotation.clear();
  m_selectedDefinition.reset();
  m_annotationUnread = false;
  m_annotationReason.clear();
  if (const ReportEntry* entry = Selected(); entry && IsOpen()) {
    m_annotationUnread = true;
    try {
      // Inside a transaction of the caller's, that transaction's view.
      std::optional<TableSnapshot> snapshot;
      if (!m_table->inTransaction()) snapshot.emplace(*m_table);
      ReportAnnotation = ReadAnnotation(entry->number);
      m_annotationUnread = false;
      if (StoredNumberOf(*entry)) m_selectedDefinition = storedDefinitionRecords(entry->number);
    } catch (const std::exception&) {
      // An annotation that cannot be read is no empty one: it is said to be
      // unread until a selection reads it.
      if (m_annotationUnread) m_annotationReason = platform::recordengine::lastFailureReason();
      restrictToDirectory();
    }
  }
  // The designer starts from the stored text, so a save that did not touch
  // the annotation leaves it as it is.
  DesignAnnotation = ReportAnnotation;
}

std::optional<int> ReportSet::StoredNumberOf(const ReportEntry& entry) {
  // The directory record is read again: the report must still stand in it.
  // Its slot is the one with the entry's name and number, so a report of
  // another case manager category with the same name is never taken.
  Table();
  std::optional<int> number;
  if (m_table->findAutoInc(entry.directoryAutoInc)) {
    const std::string text = m_table->field("rptdata");
    const int width = DirectorySlotWidth(m_family);
    for (int k = 0; k < 3 && !number; ++k)
      if (TextAt(text, k * width + 1, 14) == entry.paddedName() &&
          NumberOfPiece(TextAt(text, k * width + DirectoryNumberPosition(m_family), 3)) == entry.number)
        number = entry.number;
  }
  restrictToDirectory();
  return number;
}

// ---- The set as the file holds it now ---------------------------------------------------

bool ReportSet::NameStored(const std::string& name) {
  const std::string wanted = ComparableReportName(name);
  for (const ReportEntry& entry : readDirectory().entries)
    if (listed(entry) && ComparableReportName(entry.name) == wanted) return true;
  return false;
}

bool ReportSet::StillStored(const std::string& name, int number) {
  const std::string wanted = ComparableReportName(name);
  for (const ReportEntry& entry : readDirectory().entries)
    if (entry.number == number && ComparableReportName(entry.name) == wanted) return true;
  return false;
}

std::optional<ReportEntry> ReportSet::StoredEntry(int number) {
  for (const ReportEntry& entry : readDirectory().entries)
    if (entry.number == number) return entry;
  return std::nullopt;
}

NewReportCheck ReportSet::CheckNewReport(const std::string& name, int& number) {
  const Directory directory = readDirectory();
  number = directory.entries.size() < static_cast<std::size_t>(kMaxReports) ? firstFreeNumber(directory) : 0;
  if (number == 0) return NewReportCheck::Full;
  const std::string wanted = ComparableReportName(name);
  for (const ReportEntry& entry : directory.entries)
    if (listed(entry) && ComparableReportName(entry.name) == wanted) return NewReportCheck::NameUsed;
  return NewReportCheck::Free;
}

// ---- Directory, numbers and annotations -------------------------------------------------

TitanTable& ReportSet::Table() {
  if (!IsOpen())
    throw TableError("The report set file " + FilePath() + " is not open.",
                     platform::recordengine::status::kNotOpen);
  return *m_table;
}

int ReportSet::FirstFreeReportNumber() { return firstFreeNumber(readDirectory()); }

int ReportSet::firstFreeNumber(const Directory& directory) {
  // A report saved without fields has no records of its own: the number its
  // directory slot holds is taken all the same, or two reports would share it.
  std::set<int> listedNumbers;
  for (const ReportEntry& entry : directory.entries) listedNumbers.insert(entry.number);
  Table().setIndex("1");
  int number = 1;
  while (number <= 999 && (listedNumbers.contains(number) || m_table->keyExists(ReportNumberKey(number)))) ++number;
  restrictToDirectory();
  return number <= 999 ? number : 0;
}

void ReportSet::WriteReportNameToFile(int number, const std::string& name, const std::string& extra) {
  Table();
  const int width = DirectorySlotWidth(m_family);
  const std::string slot =
      FitText(name, 14) + FitText(extra, static_cast<std::size_t>(DirectoryExtraWidth(m_family))) +
      common::padLeft(std::to_string(number), 3);
  restrictToDirectory();
  // A directory record that cannot be read is left as it is.
  int unreadable = 0;
  for (bool found = m_table->firstReadable(unreadable); found; found = m_table->nextReadable(unreadable)) {
    std::string text = FitText(m_table->field("rptdata"), static_cast<std::size_t>(DirectoryRecordWidth(m_family)));
    for (int k = 0; k < 3; ++k) {
      if (!IsBlank(text.substr(static_cast<std::size_t>(k * width), 14))) continue;
      text.replace(static_cast<std::size_t>(k * width), static_cast<std::size_t>(width), slot);
      m_table->post({{"rptdata", text}});
      restrictToDirectory();
      return;
    }
  }
  m_table->insert({{"rptnum", kDirectoryKey},
                   {"rptdata", FitText(slot, static_cast<std::size_t>(DirectoryRecordWidth(m_family)))}});
  restrictToDirectory();
}

std::string ReportSet::ReadAnnotation(int number) {
  if (number < 1 || number >= kFirstNumberWithoutCompanions || !IsOpen()) return {};
  const auto piece = static_cast<std::size_t>(CompanionTextWidth(m_family));
  std::string text;
  // Its pieces as they stood at one moment (another process may be writing
  // them); inside a transaction of the caller's, that transaction's view.
  std::optional<TableSnapshot> snapshot;
  if (!m_table->inTransaction()) snapshot.emplace(*m_table);
  m_table->setIndex("1");
  m_table->setRange(HexKey(number, 'A'), HexKey(number, 'J'));
  int unreadable = 0;  // a damaged piece is left out
  for (bool found = m_table->firstReadable(unreadable); found; found = m_table->nextReadable(unreadable))
    text += FitText(m_table->field("rptdata"), piece);
  restrictToDirectory();
  return TrimRight(text);
}

void ReportSet::WriteAnnotationRecords(const std::string& text, int number) {
  if (number < 1 || number >= kFirstNumberWithoutCompanions) return;
  const auto piece = static_cast<std::size_t>(CompanionTextWidth(m_family));
  Table().setIndex("1");
  m_table->deleteKeys(HexKey(number, 'A'), HexKey(number, 'J'));
  std::string rest = text;
  for (char letter = 'A'; letter <= 'J'; ++letter) {
    m_table->insert({{"rptnum", HexKey(number, letter)}, {"rptdata", FitText(rest.substr(0, piece), piece)}});
    rest.erase(0, std::min(rest.size(), piece));
    if (IsBlank(rest)) break;
  }
  restrictToDirectory();
}

// ---- Definitions ---------------------------------------------------------------------------

std::vector<std::string> ReportSet::readOwnRecords(int number) {
  std::vector<std::string> records;
  m_table->setIndex("1");
  m_table->setRange(ReportNumberKey(number), ReportNumberKey(number));
  for (bool found = m_table->first(); found; found = m_table->next())
    records.push_back(m_table->field("rptdata"));
  return records;
}

std::optional<std::string> ReportSet::readRecord(const std::string& key) {
  m_table->setIndex("1");
  if (!m_table->findKey(key)) return std::nullopt;
  return m_table->field("rptdata");
}

LoadOutcome ReportSet::FileToFields(ReportDefinition& definition, int index, const LoadOptions& options) {
  definition.Clear();
  m_loaded.reset();  // a report not loaded now has no version to be saved over
  m_foundChanged.reset();
  auto notFound = [] {
    platform::ui::showWarning("Unable to call up this report.  " + kContact);
    return LoadOutcome::NotFound;
  };
  if (!IsOpen() || index < 0 || index >= static_cast<int>(m_reports.size())) return notFound();
  const ReportEntry entry = m_reports[static_cast<std::size_t>(index)];
  try {
    // The directory, the report's records and its companions as they stood
    // at one moment: another process's save is read whole or not at all.
    // The records noted as loaded are the ones read, so a later save finds
    // any change made since.
    TableSnapshot snapshot(*m_table);
    const std::optional<int> number = StoredNumberOf(entry);
    if (!number || *number == 0) {
      // The list was read before another workstation renamed or deleted it.
      restrictToDirectory();
      platform::ui::showWarning(GoneElsewhereText(entry.name));
      return LoadOutcome::NotFound;
    }
    std::vector<std::string> whole;
    const std::string stored = storedDefinitionRecords(*number, &whole);
    const std::vector<std::string> records = readOwnRecords(*number);
    ReadDefinitionRecords(definition, m_family, *number, records,
                          [this](const std::string& key) { return readRecord(key); }, options, m_settings);
    // The annotation its selection could not read is read with the
    // definition: the designer and the run never take an empty one for it.
    if (m_annotationUnread && index == m_selected) {
      ReportAnnotation = DesignAnnotation = ReadAnnotation(*number);
      m_annotationUnread = false;
      m_annotationReason.clear();
    }
    m_loaded = LoadedReport{*number, entry.name, stored, std::nullopt, std::move(whole)};
    m_foundChanged.reset();
    restrictToDirectory();
    return LoadOutcome::Loaded;
  } catch (const DefinitionLayoutError&) {
    definition.Clear();
    if (IsOpen()) restrictToDirectory();
    platform::ui::showError("Quillcastor is unable to print this report." + kContact);
    return LoadOutcome::LayoutFault;
  } catch (const std::exception&) {
    const std::string reason = common::BtrReasonLines();  // a lost database server, say
    definition.Clear();
    if (IsOpen()) restrictToDirectory();
    platform::ui::showError(UnreadableReportText(entry.name) + reason + kContact);
    return LoadOutcome::Failed;
  }
}

std::string ReportSet::newReportExtra() const {
  if (FamilyHasTypeDigit(m_family)) return TransactionType >= 0 ? std::to_string(TransactionType) : " ";
  if (m_family == ReportFamily::CaseManager) return CaseManagerTemplateId;
  return {};
}

void ReportSet::deleteReportRecords(int number, bool companions) {
  m_table->setIndex("1");
  m_table->deleteKeys(ReportNumberKey(number), ReportNumberKey(number));
  if (companions && number < kFirstNumberWithoutCompanions)
    m_table->deleteKeys(HexKey(number, 'A'), HexKey(number, 't'));
}

std::string ReportSet::storedDefinitionRecords(int number, std::vector<std::string>* whole) {
  std::string stored;
  if (whole) whole->clear();
  // A damaged record is counted, not read: the loader and the save meet it
  // themselves where they need it.
  int unreadable = 0;
  Table();
  // The records a run takes (common/run_files/prepared_definition.h), in its order.
  for (const common::KeyRange& range : common::DefinitionKeyRanges(number)) {
    m_table->setIndex("1");
    m_table->setRange(range.first, range.last);
    for (bool found = m_table->firstReadable(unreadable); found; found = m_table->nextReadable(unreadable)) {
      stored += m_table->field("rptnum") + m_table->field("rptdata") + '\n';
      if (whole) whole->push_back(m_table->record());
    }
  }
  restrictToDirectory();
  return stored + std::to_string(unreadable);
}

bool ReportSet::changedSinceLoad(int number, bool writesAnnotation) {
  // A definition this set did not load (or loaded under another name) has
  // nothing to compare with; the name and number were checked already.
  if (!m_loaded || m_loaded->number != number ||
      ComparableReportName(m_loaded->name) != ComparableReportName(CurrentReportName))
    return false;
  std::vector<std::string> whole;
  std::string records = storedDefinitionRecords(number, &whole);
  LoadedReport now{number, m_loaded->name, std::move(records), ReadAnnotation(number), std::move(whole)};
  // An annotation this save leaves alone may have changed: it stays as the
  // other process wrote it, so nothing of it is lost.
  const bool changed =
      now.records != m_loaded->records ||
      (writesAnnotation && Trim(*now.annotation) != Trim(m_loaded->annotation.value_or(ReportAnnotation)));
  if (changed) m_foundChanged = std::move(now);
  return changed;
}

void ReportSet::TakeStoredAsLoaded() {
  if (!m_foundChanged) return;
  m_loaded = std::move(m_foundChanged);
  m_foundChanged.reset();
}

std::vector<std::string> ReportSet::RecordsAsSaved(const ReportDefinition& definition) {
  if (!m_loaded) throw std::logic_error("no report is loaded");
  ReportDefinition working = definition;
  const std::vector<StoredRecord> formed = FormDefinitionRecords(working, m_family, m_loaded->number, Options, m_settings);
  // In key order, as the file gives them back (records of one key in the
  // order they are written).
  std::vector<StoredRecord> taken;
  for (const common::KeyRange& range : common::DefinitionKeyRanges(m_loaded->number)) {
    const auto first = taken.size();
    for (const StoredRecord& record : formed) {
      if (record.rptnum >= range.first && record.rptnum <= range.last) taken.push_back(record);
    }
    std::stable_sort(taken.begin() + static_cast<std::ptrdiff_t>(first), taken.end(),
                     [](const StoredRecord& a, const StoredRecord& b) { return a.rptnum < b.rptnum; });
  }
  std::vector<std::string> whole;
  Table();
  for (const StoredRecord& record : taken)
    whole.push_back(m_table->newRecord({{"rptnum", record.rptnum}, {"rptdata", record.rptdata}}));
  return whole;
}

SaveOutcome ReportSet::FieldsToFile(ReportDefinition& definition) { return save(definition, nullptr); }

SaveOutcome ReportSet::FieldsToFile(ReportDefinition& definition, SaveConflict& conflict) {
  return save(definition, &conflict);
}

SaveOutcome ReportSet::save(ReportDefinition& definition, SaveConflict* conflict) {
  if (conflict) *conflict = SaveConflict::None;
  const bool newReport = AddingReport || CopyingReport;
  if (!IsOpen()) {
    try {
      openTable(FilePath());
    } catch (const std::exception&) {
      platform::ui::showError(std::string("Unable to open file.\r\r") + kContact + common::BtrReasonLines());
      return SaveOutcome::OpenFailed;
    }
  }
  // The report as the list the user started from holds it.
  std::optional<int> listedNumber;
  if (!newReport) {
    listedNumber = numberOfReport(CurrentReportName);
    if (!listedNumber) {
      platform::ui::showError("Quillcastor was unable to save the changes you made." + kContact);
      definition.ClearTexts();
      return SaveOutcome::NotFound;
    }
  }
  const bool writeAnnotation = newReport ? !IsBlank(DesignAnnotation)
                                         : Trim(DesignAnnotation) != Trim(ReportAnnotation);
  const std::string unableToSave = "Quillcastor was unable to save the changes you made.";

  // Everything is formed on a copy before anything is written: a refusal
  // leaves both the file and the user's definition as they were. A refusal
  // is shown once the transaction has ended, so no box keeps the set locked.
  ReportDefinition working = definition;
  int number = listedNumber.value_or(0);
  std::optional<SaveRefusal> refusal;
  SaveConflict found = SaveConflict::None;
  std::string storedRecords;
  std::vector<std::string> storedWhole;
  try {
    // Under the write lock nobody else changes the set: what the save relies
    // on is read again here, and holds until the commit.
    TableTransaction transaction(*m_table);
    refusal = recheckSave(*this, newReport, number);
    if (refusal && !newReport) found = SaveConflict::Gone;
    if (!refusal && !newReport && changedSinceLoad(number, writeAnnotation)) {
      refusal = SaveRefusal{SaveOutcome::Changed, ChangedElsewhereText(CurrentReportName), true};
      found = SaveConflict::Changed;
    }
    std::vector<StoredRecord> records;
    if (!refusal) {
      try {
        records = FormDefinitionRecords(working, m_family, number, Options, m_settings);
      } catch (const DefinitionError& e) {
        refusal = SaveRefusal{SaveOutcome::Refused, unableToSave + "\r\r" + e.what() + kContact};
      }
    }
    // A report that Modify and Print could not open again is never written:
    // the records are read back as the next load would read them first.
    if (!refusal) {
      try {
        ReadBackDefinitionRecords(records, working, m_family, number, m_settings);
      } catch (const std::exception& e) {
        refusal = SaveRefusal{SaveOutcome::Refused, unableToSave + "\r\r" + kNotOpenedAgainText + e.what() + kContact};
      }
    }
    if (!refusal && newReport) {
      try {
        WriteReportNameToFile(number, CurrentReportName, newReportExtra());
      } catch (const TableError&) {
        refusal = SaveRefusal{SaveOutcome::Failed, "Unable to write new report name to file." + kContact};
      }
    }
    if (!refusal) {
      // A new report's number may still carry records nobody owns; they go too.
      deleteReportRecords(number, false);
      if (number < kFirstNumberWithoutCompanions) {
        if (newReport) m_table->deleteKeys(HexKey(number, 'A'), HexKey(number, 'J'));
        m_table->deleteKeys(HexKey(number, 'K'), HexKey(number, 'Z'));
        m_table->deleteKeys(HexKey(number, 'a'), HexKey(number, 't'));
      }
      for (const StoredRecord& record : records)
        m_table->insert({{"rptnum", record.rptnum}, {"rptdata", record.rptdata}});
      if (writeAnnotation) WriteAnnotationRecords(DesignAnnotation, number);
      storedRecords = storedDefinitionRecords(number, &storedWhole);
      transaction.commit();
    }
  } catch (const std::exception& e) {
    refusal = SaveRefusal{SaveOutcome::Failed, unableToSave + "\r\r" + e.what() + kContact};
    found = SaveConflict::None;
  }
  if (IsOpen()) restrictToDirectory();
  if (refusal) {
    if (conflict && found != SaveConflict::None) {
      *conflict = found;
      return refusal->outcome;
    }
    if (refusal->warning) platform::ui::showWarning(refusal->text);
    else platform::ui::showError(refusal->text);
    return refusal->outcome;
  }
  // What was stored is what a further save of it from here starts from; an
  // annotation left alone keeps the text its editing started from.
  std::optional<std::string> annotationBase;
  if (writeAnnotation || newReport) annotationBase = writeAnnotation ? DesignAnnotation : std::string();
  else if (m_loaded && m_loaded->number == number) annotationBase = m_loaded->annotation;
  m_loaded = LoadedReport{number, CurrentReportName, std::move(storedRecords), std::move(annotationBase),
                          std::move(storedWhole)};
  m_foundChanged.reset();
  if (newReport) NewReportNumber = number;
  if (writeAnnotation) ReportAnnotation = DesignAnnotation;
  // The definition is left as stored, codes and all: saved again, it stores
  // the same report (a cleared one would store a report without fields).
  definition = std::move(working);
  return SaveOutcome::Saved;
}

}  // namespace vexo::store
