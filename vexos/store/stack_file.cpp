/*
 * Turns the stacker's command argument into a StackerRequest, builds the three fixed-width records
 * ("_1" run, "_2" PDF path, "_3" e-mail recipient) that make up one stack entry, and reads or
 * writes them through a ManagerFileTable slot. ParseStackerArgument checks the argument and finds
 * the stack file's folder, and ConfirmStackAdd asks the user. CheckStackFile and
 * WriteModifyStackRecord then open the named file in kStackSlot and close it again before
 * returning. Layout problems raise StackFieldError while the records are being built. Other
 * failures show a message and return false or nothing.
 */
#include "vexos/store/stack_file.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "common/constants.h"
#include "platform/paths/paths.h"
#include "vexos/store/record_text.h"

namespace vexo::store {
namespace {

namespace ui = platform::ui;
namespace paths = platform::paths;

const std::string kContact = common::kContactWfdLine;

std::string upper(std::string text) {
  // The cast to unsigned char keeps std::toupper defined for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The one place a stored piece is checked against its field: a value that
// does not fit is refused, never cut.
std::string field(const std::string& value, std::size_t width, const std::string& what) {
  // A value of exactly `width` characters passes; one more raises, so a stored piece is never
  // silently cut.
  if (value.size() > width)
    throw StackFieldError(what + " '" + value + "' is longer than the " + std::to_string(width) +
                          " characters a stack entry holds for it.");
  return FitText(value, width);
}

std::string entryField(const std::string& entry) {
  // The entry number must be exactly two characters, or every later field in the record would
  // move.
  if (entry.size() != 2) throw StackFieldError("The stack entry number '" + entry + "' is not two characters.");
  return entry;
}

// For example, entry "07" and mark '2' give the key "07_2".
std::string stackKey(const std::string& entry, char mark) { return entry + "_" + mark; }

void refuseArgument(const std::string& argument, const std::string& reason = {}) {
  ui::showError("Unable to Add/Modify a stacked VEXO report at this time.\rPassed value is: " + argument +
                (reason.empty() ? std::string() : "\r\r" + reason) + kContact);
}

bool hasControlCharacter(const std::string& text) {
  // Bytes below 0x20 and DEL count as control characters.
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// The stack file the stacker names, in whichever folder it keeps its stacks
// (a name without a folder, or a relative one, from the data folder): the
// folder as found (with a trailing "/") and the name as found there (any
// case), or nothing after the refusal. Its folder must be one the user can
// read; the file itself is opened (or created by the stacker) later.
std::optional<std::pair<std::string, std::string>> stackFile(const std::string& argument, const std::string& stackPath,
                                                             const std::string& dataFolder) {
  const std::string converted = paths::fromWindows(stackPath);
  const std::string name = paths::fileName(converted);
  // The name needs more than the four characters its extension takes.
  if (hasControlCharacter(stackPath) || name.size() <= 4) {
    refuseArgument(argument, "The stack file name " + stackPath + " is not a file name.");
    return std::nullopt;
  }
  std::string folder = paths::parentFolder(converted);
  // A relative folder, or no folder at all, is read from the data folder.
  if (folder.empty() || folder.front() != '/') folder = paths::join(dataFolder, folder);
  const std::optional<std::string> found = paths::findExisting(folder);
  // The folder must exist, be a folder, and be both readable and searchable (R_OK | X_OK).
  if (!found || !paths::isFolder(*found) || ::access(found->c_str(), R_OK | X_OK) != 0) {
    refuseArgument(argument, "The folder of the stack file " + stackPath + " cannot be read.");
    return std::nullopt;
  }
  std::string shown = *found;
  if (shown.back() != '/') shown += '/';
  // resolveCase finds the name under whatever case the folder holds it.
  return std::make_pair(shown, paths::fileName(paths::resolveCase(shown + name)));
}

}  // namespace

// ---- The stacker's request ----------------------------------------------------------------

std::optional<StackerRequest> ParseStackerArgument(const std::string& argument, const std::string& dataFolder) {
  // The first character is the family digit 1-5 and the second the action: A add, M modify, X
  // execute.
  const std::string digits = "12345", actions = "AMX";
  if (argument.size() < 2 || digits.find(argument[0]) == std::string::npos ||
      actions.find(argument[1]) == std::string::npos) {
    refuseArgument(argument);
    return std::nullopt;
  }
  // The path runs to the first ".X99"; two characters of entry number and
  // the report name follow it.
  const std::string rest = argument.substr(2);
  // The extension is looked for in the uppercased text, so any case matches. The check at + 6
  // needs the four extension characters and the two entry characters, but the report name may be
  // empty. For example, rest "/s/A.x9907Sales" gives the path "/s/A.x99", the entry "07" and the
  // name "Sales".
  const auto at = upper(rest).find(kStackExtension);
  if (at == std::string::npos || rest.size() < at + 6) {
    refuseArgument(argument);
    return std::nullopt;
  }
  StackerRequest request;
  request.familyDigit = argument[0];
  request.action = argument[1] == 'A' ? StackAction::Add : argument[1] == 'M' ? StackAction::Modify : StackAction::Execute;
  const std::string stackPath = rest.substr(0, at + 4);
  request.stackEntry = rest.substr(at + 4, 2);
  request.stackReportName = rest.substr(at + 6);
  // A 0xA0 byte in the name is read as a blank, as ComparableReportName does.
  std::replace(request.stackReportName.begin(), request.stackReportName.end(), '\xA0', ' ');

  const auto file = stackFile(argument, stackPath, dataFolder);
  if (!file) return std::nullopt;
  request.stackFolder = file->first;
  request.stackFileName = file->second;
  // Only Modify needs the file to exist already.
  if (request.action == StackAction::Modify && !paths::exists(request.StackPath())) {
    ui::showError("Unable to locate " + request.StackPath() + "." + kContact);
    return std::nullopt;
  }
  // Family 5 is turned away only after the file checks have passed.
  if (request.familyDigit == '5') {
    ui::showInformation("Case Manager VEXO reports do not function in the report stacker.");
    return std::nullopt;
  }
  return request;
}

bool ConfirmStackAdd(const StackerRequest& request, const std::string& reportName) {
  std::string stack = request.stackFileName;
  // The extension is dropped from the name, in any case, before it is shown.
  if (stack.size() >= 4 && upper(stack.substr(stack.size() - 4)) == kStackExtension) stack.resize(stack.size() - 4);
  switch (request.action) {
    case StackAction::Add:
      return ui::askOkCancel("Add the report   '" + reportName + "'" + "\r\r" + "to the stack named   " + stack + "?");
    case StackAction::Modify:
      return ui::askOkCancel("Update changes to the report   '" + reportName + "'" + "\r\r" +
                             "in the stack named   " + stack + "?");
    case StackAction::Execute:
      // Execute asks nothing and returns false.
      break;
  }
  return false;
}

// ---- The records of an entry --------------------------------------------------------------

std::string CreateRDRecAsString(const StackedRun& run, const std::string& entry) {
  // Record layout: code (2), output kind (1), three run-line characters from 16, entry (2) at 7,
  // 118 run-line characters from 21, 30 blanks, name (15) at 157, 335 blanks and the mark at 507.
  // That is 508 characters, which match the accessors below.
  const std::string name = field(TrimRight(run.reportName), kStackNameLength, "The report name");
  return field(StackReportCode(run.family), 2, "The report code") + std::string(1, run.outputKind) +
         TextAt(run.runLine, 16, 3) + entryField(entry) + TextAt(run.runLine, 21, 118) + std::string(30, ' ') +
         FitText(name, 15) + std::string(4 + 331, ' ') + "_1";
}

std::string FormStackPathRecord(const StackedRun& run, const std::string& entry) {
  // A PDF path is stored only for PDF output whose path contains ".PDF" in any case; otherwise the
  // path field is left empty.
  const bool pdfFile = run.pdfOutput && upper(run.pdfPath).find(".PDF") != std::string::npos;
  return std::string(6, ' ') + entryField(entry) +
         field(pdfFile ? run.pdfPath : std::string(), kStackPathLength, "The PDF file name") + "_2";
}

std::string FormStackRecipientRecord(const std::string& recipient, const std::string& entry) {
  // The leading "1" and five blanks put the entry at 7 and the recipient at 9, where
  // StackRecipientOf reads it.
  return "1" + std::string(5, ' ') + entryField(entry) +
         field(recipient, kStackPathLength, "The e-mail recipient") + "_3";
}

std::string StackRecordMark(const std::string& data) { return TextAt(data, 507, 2); }
std::string StackRecordEntry(const std::string& data) { return TextAt(data, 7, 2); }
std::string StackReportCodeOf(const std::string& data) { return TextAt(data, 1, 2); }
std::string StackReportNameOf(const std::string& first) { return TrimRight(TextAt(first, 157, 15)); }
std::string StackPathOf(const std::string& second) { return TrimRight(TextAt(second, 9, kStackPathLength)); }
std::string StackRecipientOf(const std::string& third) { return TrimRight(TextAt(third, 9, kStackPathLength)); }

// ---- Reading ----------------------------------------------------------------------------------

namespace {

// Reads the entry's three records on the open slot (key 1); nothing when one
// is missing.
std::optional<StackEntryRecords> readEntry(ManagerFileTable& files, int slot, const std::string& entry) {
  // Each record is looked up by an "entry_mark" key on index 1. Its text is taken after the
  // buffer's first four bytes, as ReadStackFile does too.
  files.BtrSetIndex(slot, 1);
  StackEntryRecords records;
  for (auto [mark, data] : {std::pair{'1', &records.first}, std::pair{'2', &records.second},
                            std::pair{'3', &records.third}}) {
    TDynCharArr buffer(kStackRecordLength, '\0');
    // A missing record ends the read with nothing, even if earlier records were found.
    if (!files.BtrGetEqual(slot, stackKey(entry, mark), buffer, false)) return std::nullopt;
    *data = buffer.substr(4);
  }
  return records;
}

}  // namespace

std::vector<std::string> ReadStackFile(ManagerFileTable& files, const std::string& path, int slot) {
  std::vector<std::string> records;
  try {
    files.BtrOpenFile(slot, path, 0);
    TDynCharArr buffer(kStackRecordLength, '\0');
    bool eof = false;
    // Records are collected in the order GetFirst/GetNext walk them; a buffer of four bytes or
    // fewer gives an empty record.
    for (files.BtrGetFirst(slot, buffer, eof, false); !eof; files.BtrGetNext(slot, buffer, eof, false))
      records.push_back(buffer.size() > 4 ? buffer.substr(4) : std::string());
  } catch (...) {
    // The slot is closed before the error is raised again, so a failed read does not leave it
    // open.
    files.BtrCloseFile(slot);
    throw;
  }
  files.BtrCloseFile(slot);
  return records;
}

// ---- Writing ----------------------------------------------------------------------------------

namespace {

// Opens the stack file in its slot, or says it cannot.
bool openStackFile(ManagerFileTable& files, const std::string& path) {
  try {
    files.BtrOpenFile(kStackSlot, path, 0);
    return true;
  } catch (const std::exception&) {
    // The slot is closed even when the open failed.
    files.BtrCloseFile(kStackSlot);
    ui::showError("Unable to open the file " + path + ".    " + kContact);
    return false;
  }
}

}  // namespace

bool CheckStackFile(ManagerFileTable& files, const StackerRequest& request) {
  const std::string path = request.StackPath();
  if (!openStackFile(files, path)) return false;
  bool readable = true;
  if (request.action == StackAction::Modify) {
    try {
      // Only Modify reads the entry; a missing record and a raised error both count as unreadable.
      readable = readEntry(files, kStackSlot, request.stackEntry).has_value();
    } catch (const std::exception&) {
      readable = false;
    }
  }
  files.BtrCloseFile(kStackSlot);
  if (!readable) ui::showError("Unable to read the file " + path + ".    " + kContact);
  return readable;
}

bool WriteModifyStackRecord(ManagerFileTable& files, const StackerRequest& request, const StackedRun& run,
                            const RecipientChooser& chooseRecipient) {
  const std::string& entry = request.stackEntry;
  const std::string path = request.StackPath();
  std::string first, second;
  try {
    // Both records are built before the file is opened, so a field that does not fit is refused
    // without touching the file.
    first = CreateRDRecAsString(run, entry);
    second = FormStackPathRecord(run, entry);
  } catch (const StackFieldError& e) {
    ui::showError(std::string("Unable to store this report in the stack.\r\r") + e.what());
    return false;
  }
  const bool modify = request.action == StackAction::Modify;
  // Execute returns false without a message.
  if (!modify && request.action != StackAction::Add) return false;

  if (!openStackFile(files, path)) return false;
  bool written = false;
  try {
    std::string recipient;
    if (modify) {
      std::optional<StackEntryRecords> stored;
      // A read error is treated like a missing entry.
      try {
        stored = readEntry(files, kStackSlot, entry);
      } catch (const std::exception&) {
      }
      if (!stored) {
        files.BtrCloseFile(kStackSlot);
        ui::showError("Unable to read the file " + path + ".    " + kContact);
        return false;
      }
      // Modify offers the stored recipient to the chooser as its starting value; Add starts with
      // an empty one.
      recipient = Trim(StackRecipientOf(stored->third));
    }
    if (run.emailed && chooseRecipient) chooseRecipient(recipient);
    // A run that is not e-mailed stores an empty recipient field.
    const std::string third = FormStackRecipientRecord(run.emailed ? recipient : std::string(), entry);

    // All three records go in one transaction: Add inserts each, Modify rewrites each in place.
    files.BtrBeginTransaction(kStackSlot);
    for (const auto& [mark, data] : {std::pair<char, const std::string*>{'1', &first}, {'2', &second}, {'3', &third}}) {
      if (!modify) {
        files.BtrInsert(kStackSlot, *data);
        continue;
      }
      // The update rewrites the record the last read made current.
      TDynCharArr buffer(kStackRecordLength, '\0');
      // A record that vanished since the read raises, ending the loop before BtrEndTransaction.
      if (!files.BtrGetEqual(kStackSlot, stackKey(entry, mark), buffer, false))
        throw ui::SilentAbort("The record " + stackKey(entry, mark) + " is no longer in the file.");
      files.BtrUpdate(kStackSlot, *data, buffer);
    }
    files.BtrEndTransaction(kStackSlot);
    written = true;
  } catch (const StackFieldError& e) {
    ui::showError(std::string("Unable to store this report in the stack.\r\r") + e.what());
  } catch (const std::exception& e) {
    // Any other failure aborts the transaction, so a partial entry is not kept.
    files.BtrAbortTransaction(kStackSlot);
    ui::showError("Unable to write the file " + path + ".\r\r" + e.what() + kContact);
  }
  files.BtrCloseFile(kStackSlot);
  return written;
}

}  // namespace vexo::store
