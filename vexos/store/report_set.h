// One workstation's report set file of one family: opening it (from its
// template when it is missing), its directory of reports with the manager's
// name lists, report numbers, annotations, and the load and save of a
// report's definition records.
//
// States: closed --Open()--> open (the table on index "1", restricted to the
// directory records, the lists built) --Close()--> closed. FieldsToFile opens
// a closed set again by itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/format_settings.h"
#include "vexos/store/definition_reader.h"
#include "vexos/store/definition_writer.h"
#include "vexos/store/report_definition.h"
#include "vexos/store/report_family.h"
#include "vexos/store/titan_table.h"

namespace vexo::store {

inline constexpr int kMaxReports = 250;
inline constexpr const char* kDirectoryKey = "  0";

// One report of the directory: a used slot of a directory record.
struct ReportEntry {
  std::string name;   // characters 1-14 of the slot, trailing blanks removed
  std::string extra;  // the type digit (t, r) or the category code (m); "" otherwise
  int number = 0;
  std::int32_t directoryAutoInc = 0;  // the AutoInc of the directory record that holds it

  // The name padded to 14 characters, as a slot holds it.
  std::string paddedName() const;
  bool operator==(const ReportEntry&) const = default;
};

// The name as the manager compares it: trailing blanks removed and every byte
// 0xA0 (a blank as the list may show it) read as a blank.
std::string ComparableReportName(const std::string& name);

// The rule a new report name keeps, said when a name breaks it. The run line
// carries the name in plain ASCII (each byte above 127 becomes a blank), so
// a name of other letters would head its report and be logged otherwise than
// it was typed.
extern const char kReportNameRule[];
// Nothing when `name` (Windows-1252) keeps the rule; else the message.
std::optional<std::string> ReportNameRefusal(const std::string& name);

enum class OpenResult { Opened, TemplateMissing, Unopenable };
enum class LoadOutcome { Loaded, NotFound, LayoutFault, Failed };
// Changed: another process changed what the save relied on (the report, or
// the new report's name); its message was shown.
enum class SaveOutcome { Saved, NotFound, OpenFailed, Refused, Changed, Failed };

// Why a save of an existing report found it no more as it was loaded: its
// definition records (or, when the save writes it, its annotation) were
// changed by another process since, or it no longer stands under its name and
// number (deleted or renamed).
enum class SaveConflict { None, Changed, Gone };

// What a new report finds when the set is read again under a write
// transaction: room and a free number, or why it cannot be added now.
enum class NewReportCheck { Free, NameUsed, Full };

// The refusals of a change that found the set changed by another process
// since its list was read: the report it relied on is gone or holds another
// number, or a report of the new name was added meanwhile.
std::string ChangedElsewhereText(const std::string& reportName);
std::string AddedElsewhereText(const std::string& reportName);
// A load of a listed report that another workstation has renamed or deleted
// since the list was read, and of one whose records cannot be read.
std::string GoneElsewhereText(const std::string& reportName);
std::string UnreadableReportText(const std::string& reportName);
// The selected report's annotation could not be read (its database server
// gone, say): what the status line says, and what Annotate says.
std::string UnreadAnnotationText(const std::string& reportName);

class WorkstationConfig;

// The manager's save options from the Host key: "Omit text between double
// slashes" is on when OmitDblSlashText is "Y".
WriteOptions ReadWriteOptions(WorkstationConfig& config);

// Creates an empty report set file of the family at `path` (replacing an
// existing one): the table of the family's layout with one directory record of
// three free slots, as a fresh workstation's set holds. The layout comes from
// the program's resources. Raises TableError or TableDefinitionError.
void CreateReportSetFile(const std::string& path, ReportFamily family, const std::string& programFolder);

class ReportSet {
 public:
  ReportSet(ReportFamily family, std::string dataFolder, std::string programFolder,
            std::string wsid, common::FormatSettings settings = {});
  ~ReportSet();
  ReportSet(const ReportSet&) = delete;
  ReportSet& operator=(const ReportSet&) = delete;

  ReportFamily family() const { return m_family; }
  const std::string& wsid() const { return m_wsid; }
  const std::string& dataFolder() const { return m_dataFolder; }
  const common::FormatSettings& settings() const { return m_settings; }
  // The set's file (data folder + stem + WSID + ".qf", found whatever its
  // case) and the template it is first copied from.
  std::string FilePath() const;
  std::string TemplatePath() const;

  // ---- Open and close -----------------------------------------------------------
  // Copies the template when the set is missing (never over an existing file
  // or a link, also one that leads nowhere) and opens the set; builds the
  // lists. TemplateMissing and Unopenable have shown their error box; the
  // manager abandons its window, or ends the program for Unopenable. A set
  // with records that cannot be read is Opened after the same box as
  // Unopenable: it lists the reports it can read and is left as it is.
  OpenResult Open();
  // Opens the set only when its file exists (another workstation's set is
  // never made from the template) and builds the lists; shows nothing.
  // Unopenable when it is missing or cannot be opened.
  OpenResult OpenExisting();
  void Close();
  bool IsOpen() const;
  // The open table; raises TableError when the set is closed.
  TitanTable& Table();

  // ---- The report list ---------------------------------------------------------------
  // Reads the directory records into Reports(), sorted as the report list
  // shows them (type digit and name, case-insensitively). Family m lists only
  // the reports of CaseManagerTemplateId. Keeps the selection's index.
  // Never raises: a directory record that cannot be read is left out, and
  // ListsComplete() tells.
  void BuildLists();
  // False when the last BuildLists could not read every directory record.
  bool ListsComplete() const { return m_listsComplete; }
  // What to tell the person when the lists are not complete: the set could
  // not be read just now, and the engine's reason where it gave one (a
  // database server that cannot be reached).
  std::string ListsProblemText() const;
  // True when the last BuildLists could not read the set at all (its
  // database server gone, say), as against records that cannot be read: a
  // later BuildLists may read it whole. The engine's reason, "" when none.
  bool ListsUnread() const { return m_listsUnread; }
  const std::string& ListsReason() const { return m_listsReason; }
  // The name of the report that was selected when a BuildLists that could
  // read the set was followed by one that could not ("" when none was):
  // the report to select again once the set can be read. Taking it forgets it.
  std::string TakeSelectedBeforeUnread() { return std::exchange(m_selectedBeforeUnread, std::string()); }
  const std::vector<ReportEntry>& Reports() const { return m_reports; }
  // The text the report list shows for an entry: the type digit in front for t and r.
  std::string ListText(const ReportEntry& entry) const;
  // The index of the first report with that name (compared as
  // ComparableReportName), or nothing.
  std::optional<std::size_t> FindReport(const std::string& name) const;
  bool NameInUse(const std::string& name) const { return FindReport(name).has_value(); }

  // The selected report (-1: none); selecting reads its annotation into
  // ReportAnnotation and DesignAnnotation. An annotation that cannot be read
  // (its database server gone, say) leaves them empty and AnnotationUnread()
  // true, with the engine's reason, until a selection reads it: it is never
  // offered for editing, and never saved over.
  int SelectedIndex() const { return m_selected; }
  const ReportEntry* Selected() const;
  void Select(int index);
  bool AnnotationUnread() const { return m_annotationUnread; }
  const std::string& AnnotationReason() const { return m_annotationReason; }
  // The selected report's definition records (as StoredDefinition) as they
  // stood when it was selected, while it stood under its listed name and
  // number; nothing otherwise. What another workstation's rename keeps.
  const std::optional<std::string>& SelectedDefinition() const { return m_selectedDefinition; }
  // The entry's number when its directory record still holds it (the slot
  // with its name and number), or nothing. Raises TableError.
  std::optional<int> StoredNumberOf(const ReportEntry& entry);

  // ---- The set as the file holds it now --------------------------------------------------
  // Each reads the directory records again, whatever Reports() holds: another
  // process may have changed the set since the list was built. Inside a
  // write transaction the answer holds until it ends. Raise TableError.
  // A report the list would show (family m: of CaseManagerTemplateId) is
  // named `name` (compared as ComparableReportName).
  bool NameStored(const std::string& name);
  // A report named `name` stands in the directory with `number`.
  bool StillStored(const std::string& name, int number);
  // The report that stands in the directory with `number`, listed or not
  // (another workstation may have renamed it), or nothing.
  std::optional<ReportEntry> StoredEntry(int number);
  // The definition records of report `number` (its own and the companions a
  // save writes) as the file holds them, keys and texts in key order: a
  // report renamed elsewhere keeps them, one put in its number's place has
  // its own.
  std::string StoredDefinition(int number) { return storedDefinitionRecords(number); }
  // Whether a report named `name` can be added now, and the number it takes
  // (the first free one; also told with NameUsed, 0 when Full).
  NewReportCheck CheckNewReport(const std::string& name, int& number);

  // ---- Directory, numbers and annotations -----------------------------------------------
  // Every report of the set, listed or not (family m lists one category).
  int ReportCount() const { return m_reportCount; }

  // The first number 1-999 that no record of the set is keyed with and no
  // directory slot holds; 0 when there is none.
  int FirstFreeReportNumber();
  // Registers a report in the first free directory slot, or in a new
  // directory record. Raises TableError.
  void WriteReportNameToFile(int number, const std::string& name, const std::string& extra);
  // The annotation of report `number`: records hex + "A".."J", each taken as
  // the first (rptdata width - 7) characters, trailing blanks removed, read
  // as they stood at one moment.
  std::string ReadAnnotation(int number);
  // Replaces the annotation records of report `number` by `text` cut in
  // pieces (at most ten records; blank rest not stored; the first record is
  // always written). Raises TableError.
  void WriteAnnotationRecords(const std::string& text, int number);

  // ---- Definitions ---------------------------------------------------------------------------
  // Loads report `index` of Reports() into `definition`, and notes its
  // definition records as stored, which a later save of it checks. The
  // definition is emptied first, so a report that is not found leaves none loaded. Failures
  // show their message: NotFound "Unable to call up this report.  " (no such
  // entry), or GoneElsewhereText for an entry no longer stored under its
  // name; LayoutFault "Quillcastor is unable to print this report.", Failed
  // UnreadableReportText with the engine's reason. The selected report's
  // annotation, when it could not be read at its selection, is read with
  // the definition (else the load fails).
  LoadOutcome FileToFields(ReportDefinition& definition, int index, const LoadOptions& options);

  // Stores `definition` as the current report (CurrentReportName; a new one
  // when AddingReport or CopyingReport, with the type TransactionType or the
  // category CaseManagerTemplateId), in one write transaction: the old
  // records are replaced, the annotation written when it changed. What the
  // save relies on is read again inside it, so another process's change is
  // never overwritten: an existing report must still stand under the name
  // and number of Reports() and, when FileToFields loaded it, still hold the
  // definition records it was loaded from and, when this save writes the
  // annotation, the annotation ReportAnnotation holds (else Changed, told
  // as ChangedElsewhereText); a new report's name must be as
  // free as Reports() showed it (else Changed), and it takes the first free
  // number then, which NewReportNumber tells afterwards (a full set:
  // Refused). Saved: the definition holds the report as stored (with what
  // the writer gave it, such as the calculated fields' codes), so saving it
  // again stores the same report; a report that would be read back with
  // fewer fields than the definition shows is Refused. Any failure shows its
  // message and changes nothing in the file; the definition keeps the
  // user's edits, except NotFound, which clears its texts (the report has no
  // number to be saved under). The lists are left for the caller to rebuild.
  SaveOutcome FieldsToFile(ReportDefinition& definition);
  // The same, except that an existing report changed or gone since it was
  // loaded shows nothing: `conflict` tells which, for the caller to ask
  // the user what to do (Changed; otherwise None).
  SaveOutcome FieldsToFile(ReportDefinition& definition, SaveConflict& conflict);
  // After a save found the report Changed: the report as that save found it
  // counts as the one loaded, so the next save replaces it (the user chose
  // to overwrite the other change knowingly); any later change is found again.
  void TakeStoredAsLoaded();
  // The definition records (whole, as the file holds them, in the order of
  // common/run_files/prepared_definition.h) that FileToFields loaded, or that the last
  // save stored, as read in the same read or write transaction: what a run
  // prepared from the loaded definition takes. Empty when none is loaded.
  std::vector<std::string> LoadedDefinitionRecords() const {
    return m_loaded ? m_loaded->whole : std::vector<std::string>{};
  }
  // The definition records a save of `definition` as the loaded report would
  // store now, with this workstation's Options (whole records, in that
  // order), without storing them. Raises DefinitionError when it cannot be
  // stored; std::logic_error when no report is loaded.
  std::vector<std::string> RecordsAsSaved(const ReportDefinition& definition);

  // ---- The manager's state that the catalogue and the save read ---------------------------------
  WriteOptions Options;                 // OmitDblSlashText from the Host key
  std::string CaseManagerTemplateId;    // family m: the selected category (3 characters)
  std::string CurrentReportName;        // the report being designed
  bool AddingReport = false;
  bool CopyingReport = false;
  int NewReportNumber = 0;             // the number the last new report was saved under
  int TransactionType = -1;             // the type digit of a new t or r report
  std::string ReportAnnotation;         // the selected report's stored annotation
  // The annotation as the designer leaves it; a save of an existing report
  // rewrites the stored one only when the two differ.
  std::string DesignAnnotation;

 private:
  // The directory as the file holds it now: every report of every category,
  // and how many directory records could not be read (left out).
  struct Directory {
    std::vector<ReportEntry> entries;
    int unreadable = 0;
  };
  Directory readDirectory();
  bool listed(const ReportEntry& entry) const;
  int firstFreeNumber(const Directory& directory);
  // Restricts the table to the directory records again.
  void restrictToDirectory();
  // "The ... data file for Workstation n exists, but ... unable to open it at this time."
  std::string unreadableText() const;
  // Makes the table of the family's layout and opens the file; raises.
  void openTable(const std::string& path);
  std::vector<std::string> readOwnRecords(int number);
  std::optional<std::string> readRecord(const std::string& key);
  void deleteReportRecords(int number, bool companions);
  std::string newReportExtra() const;
  std::optional<int> numberOfReport(const std::string& name) const;

  // A report as this set loaded (or last stored) it: its definition records
  // as stored, and the annotation its editing started from (nothing:
  // ReportAnnotation).
  struct LoadedReport {
    int number = 0;
    std::string name;
    std::string records;
    std::optional<std::string> annotation;
    std::vector<std::string> whole;  // the records themselves, whole
  };
  // The definition records of report `number` (its own and the companions a
  // save rewrites) as the file holds them, keys and texts in key order; the
  // whole records in `whole` when given.
  std::string storedDefinitionRecords(int number, std::vector<std::string>* whole = nullptr);
  // Whether the report a save of `number` is about to replace is no more the
  // one loaded: its records, or (`writesAnnotation`) its annotation, differ.
  // What it found is kept for TakeStoredAsLoaded.
  bool changedSinceLoad(int number, bool writesAnnotation);
  SaveOutcome save(ReportDefinition& definition, SaveConflict* conflict);

  ReportFamily m_family;
  std::string m_dataFolder;
  std::string m_programFolder;
  std::string m_wsid;
  common::FormatSettings m_settings;
  std::unique_ptr<TitanTable> m_table;
  std::vector<ReportEntry> m_reports;
  int m_selected = -1;
  int m_reportCount = 0;
  bool m_listsComplete = true;
  bool m_listsUnread = false;
  std::string m_listsReason;  // the engine's reason why the last BuildLists could not read the set
  std::string m_selectedBeforeUnread;
  std::optional<std::string> m_selectedDefinition;
  bool m_annotationUnread = false;
  std::string m_annotationReason;  // the engine's reason why the selection could not read it
  std::optional<LoadedReport> m_loaded;
  std::optional<LoadedReport> m_foundChanged;  // the report as the last conflicting save found it
};

}  // namespace vexo::store
