#include "vexos/store/catalogue.h"

#include <algorithm>
#include <filesystem>

#include "common/btr_file_layer.h"
#include "common/constants.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "vexos/store/record_text.h"
#include "vexos/store/stack_file.h"

namespace vexo::store {
namespace {

namespace ui = platform::ui;

const std::string kContact = common::kContactWfdLine;

// The operations work on an open set; a closed one is reported, not touched.
bool isOpen(const ReportSet& set) {
  if (set.IsOpen()) return true;
  ui::showError("Unable to open the file " + set.FilePath() + kContact);
  return false;
}

bool checkRoom(const ReportSet& set) {
  if (set.ReportCount() < kMaxReports && set.Reports().size() < static_cast<std::size_t>(kMaxReports))
    return true;
  ui::showInformation("Maximum of " + std::to_string(kMaxReports) + " reports exceeded.");
  return false;
}

// 1-14 characters: longer names are cut as the slot holds them; a blank name
// would free the slot, so it counts as no answer.
std::optional<std::string> usableName(const std::string& name) {
  const std::string cut = TrimRight(FitText(name, 14));
  if (IsBlank(cut)) return std::nullopt;
  return cut;
}

// Builds the lists again from the file and selects the report numbered
// `number`, else the first.
void rebuildAndSelect(ReportSet& set, int number) {
  set.BuildLists();
  int index = set.Reports().empty() ? -1 : 0;
  for (std::size_t i = 0; i < set.Reports().size(); ++i)
    if (set.Reports()[i].number == number) index = static_cast<int>(i);
  set.Select(index);
}

// Shows the list as the file holds it now, after another process changed
// the set; the selected report stays selected while it is there.
void reshow(ReportSet& set) { rebuildAndSelect(set, set.Selected() ? set.Selected()->number : 0); }

// An annotation the selection could not read is said so: nothing may
// stand in for it. True when it was unread (and said so).
bool unreadAnnotationSaid(const ReportSet& set) {
  if (!set.AnnotationUnread()) return false;
  const ReportEntry* selected = set.Selected();
  ui::showError(UnreadAnnotationText(selected ? selected->name : std::string()) +
                common::BtrReasonLines(set.AnnotationReason()));
  return true;
}

// The selected report's annotation can be shown and edited: one its
// selection could not read is read again now (the server may answer again);
// else it is said so.
bool annotationRead(ReportSet& set) {
  if (set.AnnotationUnread()) set.Select(set.SelectedIndex());
  return !unreadAnnotationSaid(set);
}

// Tells the dialogs, however an Annotate ends, that its editing is over.
class AnnotationEnding {
 public:
  explicit AnnotationEnding(const CatalogueDialogs& dialogs) : m_dialogs(dialogs) {}
  ~AnnotationEnding() {
    if (m_dialogs.endAnnotation) m_dialogs.endAnnotation();
  }
  AnnotationEnding(const AnnotationEnding&) = delete;
  AnnotationEnding& operator=(const AnnotationEnding&) = delete;

 private:
  const CatalogueDialogs& m_dialogs;
};

// A change refused because another process changed the set: says so and
// shows the list as it is now.
CatalogueOutcome refuseChanged(ReportSet& set, const std::string& text) {
  ui::showWarning(text);
  reshow(set);
  return CatalogueOutcome::Refused;
}

// Refuses a name the set holds. The file is read, not only the list: a
// name another workstation added since the list was read is said to be
// that, and the list is shown again with it.
bool refuseUsedName(ReportSet& set, const std::string& name) {
  if (set.NameInUse(name)) {
    ui::showInformation(name + " already used");
    return true;
  }
  bool addedElsewhere = false;
  try {
    addedElsewhere = set.NameStored(name);
  } catch (const std::exception&) {
    // Unknown for now: the save reads the names again before it writes.
  }
  if (addedElsewhere) refuseChanged(set, AddedElsewhereText(name));
  return addedElsewhere;
}

// Refuses a name of letters outside plain ASCII, with the rule.
bool refuseUnplainName(const std::string& name) {
  const auto refusal = ReportNameRefusal(name);
  if (refusal) ui::showError(*refusal);
  return refusal.has_value();
}

// Ends an add or copy, kept or not. The selection is read again, so the
// annotation held for it is its own, not the new report's draft that a later
// save or annotation would otherwise start from.
void endNewReport(ReportSet& set) {
  set.AddingReport = false;
  set.CopyingReport = false;
  set.Select(set.SelectedIndex());
}

// Saves a new report; the save takes the first free number under its write
// transaction. A save refused because the set changed shows the list anew.
CatalogueOutcome saveNewReport(ReportSet& set, ReportDefinition& definition) {
  const SaveOutcome saved = set.FieldsToFile(definition);
  endNewReport(set);
  switch (saved) {
    case SaveOutcome::Saved: rebuildAndSelect(set, set.NewReportNumber); return CatalogueOutcome::Done;
    case SaveOutcome::Changed:
    case SaveOutcome::Refused: reshow(set); return CatalogueOutcome::Refused;
    default: reshow(set); return CatalogueOutcome::Failed;
  }
}

// The stack question of delete and rename; true to go on.
bool stackQuestion(ManagerFileTable& files, const ReportSet& set, const ReportEntry& entry,
                   const std::string& consequence, const std::string& question, bool& asked) {
  asked = false;
  const auto stack = CheckStacksForReportName(files, set.dataFolder(), set.family(), entry.paddedName());
  if (!stack) return true;
  asked = true;
  return ui::askYesNo("The VEXO report " + entry.name + " appears in the stack " + *stack + "." +
                      "\r\r" + consequence + "\r\r" + question);
}

}  // namespace

// ---- Add ------------------------------------------------------------------------------

CatalogueOutcome AddReport(ReportSet& set, ReportDefinition& definition, const CatalogueDialogs& dialogs) {
  if (!isOpen(set)) return CatalogueOutcome::Failed;
  if (!checkRoom(set)) return CatalogueOutcome::Refused;
  std::optional<std::string> name;
  int type = -1;
  if (FamilyHasTypeDigit(set.family())) {
    const auto answer = dialogs.askNewReport(set.family());
    if (answer) {
      name = usableName(answer->name);
      type = answer->type;
    }
  } else {
    const auto answer = dialogs.askReportName("enter report name", false);
    if (answer) name = usableName(answer->name);
  }
  if (!name) return CatalogueOutcome::Cancelled;
  if (refuseUnplainName(*name) || refuseUsedName(set, *name)) return CatalogueOutcome::Refused;

  definition.Clear();
  set.AddingReport = true;
  set.CopyingReport = false;
  set.CurrentReportName = *name;
  set.TransactionType = type;
  set.ReportAnnotation.clear();
  set.DesignAnnotation.clear();
  if (set.family() == ReportFamily::CaseManager && dialogs.selectedCategoryCode)
    set.CaseManagerTemplateId = dialogs.selectedCategoryCode();
  if (!dialogs.showDesigner(definition, set)) {
    endNewReport(set);
    return CatalogueOutcome::NotKept;
  }
  return saveNewReport(set, definition);
}

// ---- Copy -----------------------------------------------------------------------------

CatalogueOutcome CopyReport(ReportSet& set, ReportDefinition& definition, const CatalogueDialogs& dialogs) {
  if (!isOpen(set)) return CatalogueOutcome::Failed;
  if (!checkRoom(set)) return CatalogueOutcome::Refused;
  const ReportEntry* selected = set.Selected();
  if (!selected) {
    ui::showInformation("No report name selected");
    return CatalogueOutcome::Refused;
  }
  const ReportEntry original = *selected;
  // Whether it has an annotation to copy must be known.
  if (!annotationRead(set)) return CatalogueOutcome::Failed;
  const auto answer = dialogs.askReportName("enter report name", !IsBlank(set.ReportAnnotation));
  const auto name = answer ? usableName(answer->name) : std::nullopt;
  if (!name) return CatalogueOutcome::Cancelled;
  if (refuseUnplainName(*name) || refuseUsedName(set, *name)) return CatalogueOutcome::Refused;

  if (set.FileToFields(definition, set.SelectedIndex(), LoadOptions{}) != LoadOutcome::Loaded)
    return CatalogueOutcome::Failed;
  set.CopyingReport = true;
  set.AddingReport = false;
  set.CurrentReportName = *name;
  set.TransactionType = FamilyHasTypeDigit(set.family()) ? NumberOfPiece(original.extra).value_or(-1) : -1;
  if (set.family() == ReportFamily::CaseManager) set.CaseManagerTemplateId = original.extra;
  set.DesignAnnotation = answer->copyAnnotation ? set.ReportAnnotation : std::string();
  if (!dialogs.showDesigner(definition, set)) {
    endNewReport(set);
    return CatalogueOutcome::NotKept;
  }
  return saveNewReport(set, definition);
}

// ---- Delete ------------------------------------------------------------------------------

CatalogueOutcome DeleteReport(ReportSet& set, ManagerFileTable& files) {
  if (!isOpen(set)) return CatalogueOutcome::Failed;
  const ReportEntry* selected = set.Selected();
  if (!selected) {
    ui::showInformation("No report name selected.");
    return CatalogueOutcome::Refused;
  }
  const ReportEntry entry = *selected;
  bool stackAsked = false;
  if (!stackQuestion(files, set, entry,
                     "If you continue with deleting this report, you should also remove this "
                     "report from the stack.",
                     "Continue with deleting this report?", stackAsked))
    return CatalogueOutcome::Cancelled;
  auto cannotDelete = [] {
    ui::showWarning("Unable to delete this report at this time.  Please close this\rscreen and "
                    "re-enter the program to delete this report.");
    return CatalogueOutcome::Refused;
  };
  if (entry.directoryAutoInc == 0) return cannotDelete();
  if (!stackAsked && !ui::askOkCancel("Delete " + entry.name + "?")) return CatalogueOutcome::Cancelled;

  TitanTable& table = set.Table();
  const int width = DirectorySlotWidth(set.family());
  const auto recordWidth = static_cast<std::size_t>(DirectoryRecordWidth(set.family()));
  // The directory record without the report's slot (the used slots packed),
  // or nothing when it holds the report no more.
  auto without = [&](const std::string& text) -> std::optional<std::string> {
    std::string kept;
    bool removed = false;
    for (int k = 0; k < 3; ++k) {
      const std::string slot = text.substr(static_cast<std::size_t>(k * width), static_cast<std::size_t>(width));
      const bool isThis = !removed && slot.substr(0, 14) == entry.paddedName() &&
                          NumberOfPiece(TextAt(slot, DirectoryNumberPosition(set.family()), 3)) == entry.number;
      if (isThis) removed = true;
      else if (!IsBlank(slot.substr(0, 14))) kept += slot;
    }
    if (!removed) return std::nullopt;
    return kept;
  };
  bool gone = false;  // another process deleted or replaced the report since the list was read
  try {
    // The directory record is read under the write lock: the slot deleted,
    // and the number whose records go with it, are the file's own now.
    TableTransaction transaction(table);
    const std::optional<std::string> kept =
        table.findAutoInc(entry.directoryAutoInc) ? without(FitText(table.field("rptdata"), recordWidth))
                                                  : std::nullopt;
    gone = !kept;
    if (kept) {
      if (IsBlank(*kept)) table.deleteCurrent();
      else table.post({{"rptdata", FitText(*kept, recordWidth)}});
      table.setIndex("1");
      table.deleteKeys(ReportNumberKey(entry.number), ReportNumberKey(entry.number));
      if (entry.number < kFirstNumberWithoutCompanions)
        table.deleteKeys(HexKey(entry.number, 'A'), HexKey(entry.number, 't'));
      transaction.commit();
    }
  } catch (const std::exception& e) {
    ui::showError(std::string("Unable to delete this report at this time.\r\r") + e.what() + kContact);
    set.BuildLists();
    return CatalogueOutcome::Failed;
  }
  if (gone) return refuseChanged(set, ChangedElsewhereText(entry.name));
  set.ReportAnnotation.clear();
  set.BuildLists();
  set.Select(set.Reports().empty() ? -1 : 0);
  return CatalogueOutcome::Done;
}

// ---- Rename -------------------------------------------------------------------------------

CatalogueOutcome RenameReport(ReportSet& set, const CatalogueDialogs& dialogs, ManagerFileTable& files) {
  if (!isOpen(set)) return CatalogueOutcome::Failed;
  const ReportEntry* selected = set.Selected();
  if (!selected) {
    ui::showInformation("Please select the report whose name you wish to change.");
    return CatalogueOutcome::Refused;
  }
  const ReportEntry entry = *selected;
  bool stackAsked = false;
  if (!stackQuestion(files, set, entry,
                     "If you continue with changing the report name, the stack will not run "
                     "properly until you make the desired corrections to the report stack.",
                     "Continue with this operation?", stackAsked))
    return CatalogueOutcome::Cancelled;
  const auto answer = dialogs.askReportName("Enter new name for '" + TrimRight(entry.name) + "'", false);
  const auto name = answer ? usableName(answer->name) : std::nullopt;
  if (!name) return CatalogueOutcome::Cancelled;
  if (refuseUnplainName(*name)) return CatalogueOutcome::Refused;
  const bool newName = ComparableReportName(*name) != ComparableReportName(entry.name);
  if (newName && refuseUsedName(set, *name)) return CatalogueOutcome::Refused;

  // The directory record is read and rewritten through the record-file
  // layer: its slot keeps the record's AutoInc, and only the slot that holds
  // this report (its name and its number) changes. All of it happens in one
  // write transaction, so the slot and the free name are the file's own now.
  const int width = DirectorySlotWidth(set.family());
  const int numberAt = DirectoryNumberPosition(set.family());
  const std::string path = set.FilePath();
  enum class Result { Updated, NotRead, NotUpdated, Gone, NameTaken } result = Result::NotRead;
  std::string reason;  // the engine's, where it gave one
  try {
    files.BtrOpenFile(kRenameSlot, path, 0);
    files.BtrSetIndex(kRenameSlot, 1);
    int length = 0;
    files.BtrBufferLength(kRenameSlot, length);
    TDynCharArr buffer(static_cast<std::size_t>(length), '\0');
    files.BtrBeginTransaction(kRenameSlot);
    if (newName && set.NameStored(*name)) result = Result::NameTaken;
    bool eof = result != Result::NotRead;
    if (!eof) files.BtrGetFirst(kRenameSlot, buffer, eof, false);
    for (; !eof && result == Result::NotRead; files.BtrGetNext(kRenameSlot, buffer, eof, false)) {
      if (buffer.substr(4, 3) != kDirectoryKey) break;
      std::string text = buffer.substr(4);  // rptnum and rptdata
      for (int k = 0; k < 3; ++k) {
        const auto at = static_cast<std::size_t>(3 + k * width);  // the slot in the text
        if (TextAt(text, static_cast<int>(at) + 1, 14) != entry.paddedName() ||
            NumberOfPiece(TextAt(text, static_cast<int>(at) + numberAt, 3)) != entry.number)
          continue;
        text.replace(at, 14, FitText(*name, 14));
        result = Result::NotUpdated;
        files.BtrUpdate(kRenameSlot, text, buffer);
        files.BtrEndTransaction(kRenameSlot);
        result = Result::Updated;
        break;
      }
    }
    // Every directory record was read, and none holds the report now.
    if (result == Result::NotRead) result = Result::Gone;
  } catch (const std::exception&) {
    reason = common::BtrReasonLines();
  }
  // A connection to the database server lost on the way fails these as
  // well: the failure is reported below, and the slot is free either way.
  try {
    files.BtrAbortTransaction(kRenameSlot);  // undoes what was not kept
    files.BtrCloseFile(kRenameSlot);
  } catch (const std::exception&) {
    if (reason.empty()) reason = common::BtrReasonLines();
  }
  switch (result) {
    case Result::Updated: rebuildAndSelect(set, entry.number); return CatalogueOutcome::Done;
    case Result::Gone: return refuseChanged(set, ChangedElsewhereText(entry.name));
    case Result::NameTaken: return refuseChanged(set, AddedElsewhereText(*name));
    case Result::NotRead:
    case Result::NotUpdated: break;
  }
  ui::showError((result == Result::NotUpdated ? "Unable to change the report name at this time." + kContact
                                              : "Unable to the open or read the file " + path) +
                reason);
  set.BuildLists();
  return CatalogueOutcome::Failed;
}

// ---- Annotate -------------------------------------------------------------------------------

CatalogueOutcome AnnotateReport(ReportSet& set, const CatalogueDialogs& dialogs) {
  if (!isOpen(set)) return CatalogueOutcome::Failed;
  if (!set.Selected()) return CatalogueOutcome::Refused;
  ReportEntry entry = *set.Selected();
  // A report no longer under its listed name (renamed or replaced since it
  // was selected) is known by its definition as it stood then.
  std::optional<std::string> definition = set.SelectedDefinition();
  // The annotation as stored now, not as it was when the report was
  // selected: another workstation may have written it since. Selecting it
  // again reads it, and the report's definition as it stands now (a report
  // that another workstation renames keeps it, one put in its number's
  // place has its own); if it is gone after the editing without a known
  // definition, it counts as replaced.
  set.Select(set.SelectedIndex());
  if (set.SelectedDefinition()) definition = set.SelectedDefinition();
  if (unreadAnnotationSaid(set)) return CatalogueOutcome::Failed;
  const auto caption = [&entry] { return "Full description of " + entry.paddedName(); };
  const AnnotationEnding ending(dialogs);
  auto text = dialogs.editAnnotation(caption(), set.ReportAnnotation);
  if (!text) return CatalogueOutcome::Cancelled;
  // The annotation the text was edited from: one another process wrote
  // since is replaced only once the user has seen it.
  std::string editedFrom = set.ReportAnnotation;
  for (;;) {
    bool gone = false;
    std::optional<ReportEntry> renamed;  // the report under its new name, when it is gone
    std::optional<std::string> changed;
    try {
      TableTransaction transaction(set.Table());
      // The number is the report's own only while its slot still holds it.
      gone = !set.StoredNumberOf(entry);
      if (gone) {
        renamed = set.StoredEntry(entry.number);
        if (renamed && (!definition || set.StoredDefinition(entry.number) != *definition)) renamed.reset();
      } else if (std::string stored = set.ReadAnnotation(entry.number); Trim(stored) != Trim(editedFrom)) {
        changed = std::move(stored);
      } else {
        set.WriteAnnotationRecords(*text, entry.number);
        transaction.commit();
      }
    } catch (const std::exception& e) {
      // Not saved (the server silent, a lock the user would not wait for):
      // the typed words go back to the user, to save again or to copy.
      ui::showError(std::string("Unable to save the annotation at this time.\r\r") + e.what() + kContact);
      text = dialogs.editAnnotation(caption(), *text);
      if (!text) return CatalogueOutcome::Cancelled;
      continue;
    }
    if (gone && !renamed) {
      // Deleted (or replaced) meanwhile: nothing to keep the text with, so
      // the refusal shows it.
      ui::showWarning(AnnotationGoneText(entry.name, *text));
      reshow(set);
      return CatalogueOutcome::Refused;
    }
    if (gone) {
      // Renamed meanwhile (its number and definition under another name):
      // the text goes with the report under its new name once the user has
      // seen the name, or back to the user. Either way it is kept.
      const std::string oldName = entry.name;
      entry = *renamed;
      rebuildAndSelect(set, entry.number);
      if (!ui::askYesNo(AnnotationRenamedQuestion(oldName, entry.name))) {
        text = dialogs.editAnnotation(caption(), *text);
        if (!text) return CatalogueOutcome::Cancelled;
      }
      continue;
    }
    if (!changed) break;
    // The question is answered with the transaction ended. Either way the
    // other text has been seen: its default, Yes, keeps it and edits the
    // typed text again; No writes over it.
    editedFrom = *changed;
    if (ui::askYesNo(AnnotationConflictQuestion(entry.name, *changed))) {
      text = dialogs.editAnnotation(caption(), *text);
      if (!text) {
        reshow(set);  // the annotation as the other process left it
        return CatalogueOutcome::Cancelled;
      }
    }
  }
  rebuildAndSelect(set, entry.number);
  return CatalogueOutcome::Done;
}

// ---- Save of a modified report ------------------------------------------------------------------

std::string SaveConflictQuestion(const std::string& reportName, SaveConflict conflict, bool nameFree) {
  const std::string told = "The report " + TrimRight(reportName) + " was changed by another workstation since you opened it";
  if (conflict != SaveConflict::Gone)
    return told + ".\r\rYes saves your design as a new report under another name, No replaces the other "
                  "workstation's changes with your design, Cancel goes back to your design.";
  if (nameFree)
    return told + ": it was deleted or renamed.\r\rYes saves your design as a new report named " +
           TrimRight(reportName) + ", No saves it under another name, Cancel goes back to your design.";
  return told + ": it was deleted or renamed, and another report has its name now.\r\rYes saves your design "
                "under another name, No goes back to your design.";
}

std::string AnnotationRenamedQuestion(const std::string& reportName, const std::string& newName) {
  return "The report " + TrimRight(reportName) + " was renamed " + TrimRight(newName) +
         " by another workstation since you began its annotation.\r\rYes saves your annotation for " +
         TrimRight(newName) + ", No goes back to your text.";
}

std::string AnnotationGoneText(const std::string& reportName, const std::string& text) {
  return ChangedElsewhereText(reportName) + "\r\rYour annotation was not saved. It read:\r\r" + text;
}

std::string AnnotationConflictQuestion(const std::string& reportName, const std::string& storedText) {
  return "The annotation of the report " + TrimRight(reportName) +
         " was changed by another workstation since you opened it. It reads now:\r\r" + storedText +
         "\r\rKeep it? Yes keeps it and goes back to yours, No replaces it with yours.";
}

namespace {

enum class ConflictChoice { SaveAsNamed, SaveUnderAnotherName, Overwrite, GoBack };

ConflictChoice askAboutConflict(ReportSet& set, const std::string& name, SaveConflict conflict) {
  bool nameFree = true;
  if (conflict == SaveConflict::Gone) {
    try {
      nameFree = !set.NameStored(name);
    } catch (const std::exception&) {
      nameFree = false;  // only another name is offered; the save checks it again
    }
  }
  const std::string question = SaveConflictQuestion(name, conflict, nameFree);
  if (conflict == SaveConflict::Gone && !nameFree)
    return ui::askYesNo(question) ? ConflictChoice::SaveUnderAnotherName : ConflictChoice::GoBack;
  switch (ui::current().message(ui::Kind::Warning, question, ui::Buttons::YesNoCancel)) {
    case ui::Answer::Yes:
      return conflict == SaveConflict::Gone ? ConflictChoice::SaveAsNamed : ConflictChoice::SaveUnderAnotherName;
    case ui::Answer::No:
      return conflict == SaveConflict::Gone ? ConflictChoice::SaveUnderAnotherName : ConflictChoice::Overwrite;
    default: return ConflictChoice::GoBack;
  }
}

// Stores the design as a new report `name` of the original's type or
// category, as Copy does; true when stored. A name in use is refused with
// its message, and so is one another process takes meanwhile.
bool saveAsNewReport(ReportSet& set, ReportDefinition& definition, const ReportEntry& report,
                     const std::string& name, const std::string& annotation) {
  set.BuildLists();  // the names as the file holds them now
  if (refuseUsedName(set, name)) return false;
  set.CopyingReport = true;
  set.AddingReport = false;
  set.CurrentReportName = name;
  set.TransactionType = FamilyHasTypeDigit(set.family()) ? NumberOfPiece(report.extra).value_or(-1) : -1;
  if (set.family() == ReportFamily::CaseManager) set.CaseManagerTemplateId = report.extra;
  set.DesignAnnotation = annotation;
  const bool saved = set.FieldsToFile(definition) == SaveOutcome::Saved;
  set.CopyingReport = false;
  if (saved) {
    rebuildAndSelect(set, set.NewReportNumber);
  } else {
    set.CurrentReportName = report.name;
  }
  return saved;
}

}  // namespace

CatalogueOutcome SaveModifiedReport(ReportSet& set, ReportDefinition& definition, const ReportEntry& report,
                                    const std::string& annotation, const CatalogueDialogs& dialogs) {
  // The annotation the design started from decides whether the save writes
  // it; a list shown again meanwhile must not change that.
  const std::string startedFrom = set.ReportAnnotation;
  auto saveOver = [&](SaveConflict& conflict) {
    set.AddingReport = set.CopyingReport = false;
    set.CurrentReportName = report.name;
    set.ReportAnnotation = startedFrom;
    set.DesignAnnotation = annotation;
    return set.FieldsToFile(definition, conflict);
  };
  SaveConflict conflict = SaveConflict::None;
  SaveOutcome saved = saveOver(conflict);
  while (saved != SaveOutcome::Saved) {
    if (conflict == SaveConflict::None)
      return saved == SaveOutcome::Refused || saved == SaveOutcome::Changed ? CatalogueOutcome::Refused
                                                                            : CatalogueOutcome::Failed;
    std::optional<std::string> name;
    switch (askAboutConflict(set, report.name, conflict)) {
      case ConflictChoice::GoBack: return CatalogueOutcome::Cancelled;
      case ConflictChoice::Overwrite:
        set.TakeStoredAsLoaded();
        saved = saveOver(conflict);
        continue;
      case ConflictChoice::SaveAsNamed: name = report.name; break;
      case ConflictChoice::SaveUnderAnotherName:
        if (dialogs.askReportName)
          if (const auto answer = dialogs.askReportName("enter report name", false)) name = usableName(answer->name);
        break;
    }
    // Without a usable name, or refused under it, the question comes again.
    if (name && saveAsNewReport(set, definition, report, *name, annotation)) return CatalogueOutcome::Done;
  }
  return CatalogueOutcome::Done;
}

// ---- Stack files --------------------------------------------------------------------------------

std::optional<std::string> CheckStacksForReportName(ManagerFileTable& files, const std::string& dataFolder,
                                                    ReportFamily family, const std::string& reportName) {
  std::vector<std::string> stacks;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(dataFolder, error)) {
    const std::string name = item.path().filename().string();
    if (name.size() > 4 && platform::paths::equalsIgnoreCase(name.substr(name.size() - 4), ".x99"))
      stacks.push_back(item.path().string());
  }
  std::sort(stacks.begin(), stacks.end());
  const std::string wanted = FitText(reportName, 14);
  const std::string code = StackReportCode(family);
  for (const std::string& path : stacks) {
    // Every entry of a stack is read: the report may be stacked in any of them.
    std::vector<std::string> records;
    try {
      records = ReadStackFile(files, path, kStackCheckSlot);
    } catch (const std::exception&) {
      ui::showError("Unable to open the stack file " + path);
      continue;
    }
    for (const std::string& data : records)
      if (StackReportCodeOf(data) == code && TextAt(data, 157, 14) == wanted) return path;
  }
  return std::nullopt;
}

}  // namespace vexo::store
