// The catalogue operations of the report manager on a report set: add, copy,
// delete, rename and annotate a report, with the check of the report
// stacker's stack files. The dialogs they show are callbacks, so a window, a
// test or an unattended caller answers them; messages go through the UI
// service.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "vexos/store/manager_file_table.h"
#include "vexos/store/report_definition.h"
#include "vexos/store/report_set.h"

namespace vexo::store {

struct NameAnswer {
  std::string name;             // 1-14 characters
  bool copyAnnotation = false;  // "Copy Annotation" was checked
};

struct NewReportAnswer {
  std::string name;
  int type = -1;  // transactions 0-7, revenue allocation 1-2
};

// The dialogs of the catalogue. Each answers nothing for Cancel.
struct CatalogueDialogs {
  // The name dialog ("enter report name"): its caption and whether its
  // "Copy Annotation" box is shown.
  std::function<std::optional<NameAnswer>(const std::string& caption, bool offerCopyAnnotation)>
      askReportName;
  // The "Add Report" dialog of families t and r: name and transaction type.
  std::function<std::optional<NewReportAnswer>(ReportFamily family)> askNewReport;
  // The designer, shown modally on the definition; true when it closed with
  // its changes kept.
  std::function<bool(ReportDefinition& definition, ReportSet& set)> showDesigner;
  // The annotation dialog: the edited text, or nothing for Cancel. One
  // Annotate asks it again with the typed text whenever that text was not
  // saved (the save failed, or the person went back to it), so a window may
  // keep one dialog open from the first call until endAnnotation.
  std::function<std::optional<std::string>(const std::string& caption, const std::string& text)>
      editAnnotation;
  // Called once as an Annotate that showed the annotation dialog ends.
  std::function<void()> endAnnotation;
  // The selected case manager category (family m).
  std::function<std::string()> selectedCategoryCode;
};

enum class CatalogueOutcome {
  Done,       // the set changed as asked
  Refused,    // a check failed; its message was shown; nothing changed
  Cancelled,  // a dialog or question was answered with Cancel or No
  NotKept,    // the designer closed without keeping its changes
  Failed,     // the file could not be changed; its message was shown; nothing changed
};

// The report that is selected in `set` is the one copied, deleted, renamed
// or annotated. After a change the set's lists are rebuilt and the changed
// report (the first for a delete) is selected. Another process may change
// the set while its list is shown: each change reads what it relies on (the
// report's slot and number, the used names, the free number) again inside
// its write transaction, and when that changed it is Refused with
// ChangedElsewhereText or AddedElsewhereText and the list is built again.
// Annotate starts from the annotation as stored when it is chosen (one
// that cannot be read then is never offered), and never loses the typed
// text: a save that fails says why and offers the text again for editing;
// over an annotation another process wrote meanwhile it asks
// (AnnotationConflictQuestion, whose Yes keeps the other text); for a
// report renamed meanwhile (its number and definition under another name)
// it asks (AnnotationRenamedQuestion) and saves the text for the report
// under its new name or offers it again; for one deleted or replaced
// meanwhile the refusal shows the text (AnnotationGoneText). Delete and
// rename read the stack files, and rename updates the directory, through
// the manager's record-file layer `files` (slots 224 and 213).
CatalogueOutcome AddReport(ReportSet& set, ReportDefinition& definition, const CatalogueDialogs& dialogs);
CatalogueOutcome CopyReport(ReportSet& set, ReportDefinition& definition, const CatalogueDialogs& dialogs);
CatalogueOutcome DeleteReport(ReportSet& set, ManagerFileTable& files);
CatalogueOutcome RenameReport(ReportSet& set, const CatalogueDialogs& dialogs, ManagerFileTable& files);
CatalogueOutcome AnnotateReport(ReportSet& set, const CatalogueDialogs& dialogs);

// Stores the definition of `report` (an entry of the list that Modify loaded
// it from with FileToFields) with the designer's `annotation`. When another
// process changed the report since it was loaded, or deleted or renamed it,
// nothing is written unseen: the user is told and chooses to save the design
// as a new report under another name (asked with askReportName), to replace
// the other change, or to go back to the design; a report gone from its
// name is offered as a new report under its own name instead of the
// replacing. Done: stored (as a new report: NewReportNumber, selected);
// Cancelled: the user went back, nothing was written and the definition
// holds the design; Refused and Failed: nothing written, the message shown.
CatalogueOutcome SaveModifiedReport(ReportSet& set, ReportDefinition& definition, const ReportEntry& report,
                                    const std::string& annotation, const CatalogueDialogs& dialogs);
// The question of a report changed or gone since it was loaded.
std::string SaveConflictQuestion(const std::string& reportName, SaveConflict conflict, bool nameFree);
// The question of an annotation changed since it was shown, with the text
// it holds now: Yes (the default) keeps that text and goes back to the
// typed one, No replaces it with the typed one.
std::string AnnotationConflictQuestion(const std::string& reportName, const std::string& storedText);
// The question of an annotation whose report another workstation renamed
// `newName` while it was typed, and the refusal for one it deleted or
// replaced (ChangedElsewhereText, then the text that was not saved).
std::string AnnotationRenamedQuestion(const std::string& reportName, const std::string& newName);
std::string AnnotationGoneText(const std::string& reportName, const std::string& text);

// The record-file slots of the catalogue.
inline constexpr int kRenameSlot = 213;
inline constexpr int kStackCheckSlot = 224;

// The stack file (<data folder>/*.x99, any case) one of whose records names
// the report (padded to 14, at data position 157) for the family's stack
// code, or nothing; every record of every stack file is read. A stack file that cannot be read shows "Unable to open the
// stack file " + its name, and the search goes on.
std::optional<std::string> CheckStacksForReportName(ManagerFileTable& files, const std::string& dataFolder,
                                                    ReportFamily family, const std::string& reportName);

}  // namespace vexo::store
