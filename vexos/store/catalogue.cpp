#include "vexos/store/catalogue.h"

#include <algorithm>
#include <filesystem>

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

bool refuseUsedName(const ReportSet& set, const std::string& name) {
  if (!set.NameInUse(name)) return false;
  ui::showInformation(name + " already used");
  return true;
}

// Rebuilds the lists and selects the report with that number.
void rebuildAndSelect(ReportSet& set, int number) {
  set.BuildLists();
  int index = set.Reports().empty() ? -1 : 0;
  for (std::size_t i = 0; i < set.Reports().size(); ++i)
    if (set.Reports()[i].number == number) index = static_cast<int>(i);
  set.Select(index);
}

// Ends an add or copy, kept or not. The selection is read again, so the
// annotation held for it is its own, not the new report's draft that a later
// save or annotation would otherwise start from.
void endNewReport(ReportSet& set) {
  set.AddingReport = false;
  set.CopyingReport = false;
  set.Select(set.SelectedIndex());
}

// Saves a new report under the first free number.
CatalogueOutcome saveNewReport(ReportSet& set, ReportDefinition& definition) {
  set.NewReportNumber = set.FirstFreeReportNumber();
  if (set.NewReportNumber == 0) {
    ui::showInformation("Maximum of " + std::to_string(kMaxReports) + " reports exceeded.");
    endNewReport(set);
    return CatalogueOutcome::Refused;
  }
  const SaveOutcome saved = set.FieldsToFile(definition);
  const int number = set.NewReportNumber;
  endNewReport(set);
  if (saved != SaveOutcome::Saved) return CatalogueOutcome::Failed;
  rebuildAndSelect(set, number);
  return CatalogueOutcome::Done;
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
  if (refuseUsedName(set, *name)) return CatalogueOutcome::Refused;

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
  const auto answer = dialogs.askReportName("enter report name", !IsBlank(set.ReportAnnotation));
  const auto name = answer ? usableName(answer->name) : std::nullopt;
  if (!name) return CatalogueOutcome::Cancelled;
  if (refuseUsedName(set, *name)) return CatalogueOutcome::Refused;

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
  try {
    TableTransaction transaction(table);
    if (!table.findAutoInc(entry.directoryAutoInc)) return cannotDelete();
    const std::string text = FitText(table.field("rptdata"), recordWidth);
    std::string kept;
    bool removed = false;
    for (int k = 0; k < 3; ++k) {
      const std::string slot = text.substr(static_cast<std::size_t>(k * width), static_cast<std::size_t>(width));
      const bool isThis = !removed && slot.substr(0, 14) == entry.paddedName() &&
                          NumberOfPiece(TextAt(slot, DirectoryNumberPosition(set.family()), 3)) == entry.number;
      if (isThis) removed = true;
      else if (!IsBlank(slot.substr(0, 14))) kept += slot;
    }
    if (!removed) return cannotDelete();
    if (IsBlank(kept)) table.deleteCurrent();
    else table.post({{"rptdata", FitText(kept, recordWidth)}});
    table.setIndex("1");
    table.deleteKeys(ReportNumberKey(entry.number), ReportNumberKey(entry.number));
    if (entry.number < kFirstNumberWithoutCompanions)
      table.deleteKeys(HexKey(entry.number, 'A'), HexKey(entry.number, 't'));
    transaction.commit();
  } catch (const std::exception& e) {
    ui::showError(std::string("Unable to delete this report at this time.\r\r") + e.what() + kContact);
    set.BuildLists();
    return CatalogueOutcome::Failed;
  }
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
  const auto answer = dialogs.askReportName("Enter new name for '" + entry.paddedName() + "'", false);
  const auto name = answer ? usableName(answer->name) : std::nullopt;
  if (!name) return CatalogueOutcome::Cancelled;
  if (ComparableReportName(*name) != ComparableReportName(entry.name) && refuseUsedName(set, *name))
    return CatalogueOutcome::Refused;

  // The directory record is read and rewritten through the record-file
  // layer: its slot keeps the record's AutoInc, and only the slot that holds
  // this report (its name and its number) changes.
  const int width = DirectorySlotWidth(set.family());
  const int numberAt = DirectoryNumberPosition(set.family());
  const std::string path = set.FilePath();
  enum class Result { Updated, NotRead, NotUpdated } result = Result::NotRead;
  try {
    files.BtrOpenFile(kRenameSlot, path, 0);
    files.BtrSetIndex(kRenameSlot, 1);
    int length = 0;
    files.BtrBufferLength(kRenameSlot, length);
    TDynCharArr buffer(static_cast<std::size_t>(length), '\0');
    bool eof = false;
    for (files.BtrGetFirst(kRenameSlot, buffer, eof, false); !eof && result == Result::NotRead;
         files.BtrGetNext(kRenameSlot, buffer, eof, false)) {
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
        result = Result::Updated;
        break;
      }
    }
  } catch (const std::exception&) {
  }
  files.BtrCloseFile(kRenameSlot);
  if (result != Result::Updated) {
    ui::showError(result == Result::NotUpdated
                      ? "Unable to change the report name at this time." + kContact
                      : "Unable to the open or read the file " + path + kContact);
    set.BuildLists();
    return CatalogueOutcome::Failed;
  }
  rebuildAndSelect(set, entry.number);
  return CatalogueOutcome::Done;
}

// ---- Annotate -------------------------------------------------------------------------------

CatalogueOutcome AnnotateReport(ReportSet& set, const CatalogueDialogs& dialogs) {
  if (!isOpen(set)) return CatalogueOutcome::Failed;
  const ReportEntry* selected = set.Selected();
  if (!selected) return CatalogueOutcome::Refused;
  const ReportEntry entry = *selected;
  const auto text = dialogs.editAnnotation("Full description of " + entry.paddedName(), set.ReportAnnotation);
  if (!text) return CatalogueOutcome::Cancelled;
  try {
    TableTransaction transaction(set.Table());
    set.WriteAnnotationRecords(*text, entry.number);
    transaction.commit();
  } catch (const std::exception& e) {
    ui::showError(std::string("Unable to save the annotation at this time.\r\r") + e.what() + kContact);
    return CatalogueOutcome::Failed;
  }
  set.Select(set.SelectedIndex());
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
