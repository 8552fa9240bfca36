// The report stacker's stack files as VEXOS uses them: the stacker's request
// on VEXOS's command line, the three records of a stack entry (formed, read,
// written and updated through the manager's record-file layer), and the read
// of every record of a stack file.
//
// A stack file (<stack folder>/<name>.X99) has 512-byte records: a four-byte
// autoincrement key 0 and 508 data characters. Key 1 is the entry number
// (data 7-8) followed by the record mark "_1", "_2" or "_3" (data 507-508).
// The stacker creates the files; VEXOS only adds and changes entries.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "vexos/store/manager_file_table.h"
#include "vexos/store/report_family.h"

namespace vexo::store {

inline constexpr int kStackSlot = 11;
inline constexpr int kStackRecordLength = 512;
inline constexpr int kStackDataLength = 508;
inline constexpr int kStackNameLength = 14;      // the report name of the first record
inline constexpr int kStackPathLength = 498;     // the PDF path and the recipient (data 9-506)
inline constexpr char kStackExtension[] = ".X99";

// ---- The stacker's request -------------------------------------------------------

enum class StackAction { Add, Modify, Execute };

// What the stacker asks for on VEXOS's command line (argument 2: family digit,
// action letter, stack path ending in ".X99", entry number, report name).
struct StackerRequest {
  char familyDigit = '1';   // "ctrdm" order: 1 cases ... 4 docket calendar
  StackAction action = StackAction::Add;
  std::string stackFolder;  // the folder the stacker named (a bare name: the data folder), with a trailing "/"
  std::string stackFileName;
  std::string stackEntry;       // two characters
  std::string stackReportName;  // bytes A0 hex sent for blanks turned back into blanks

  std::string StackPath() const { return stackFolder + stackFileName; }
};

// Reads argument 2 of a stacker call. The stack file may lie in any folder
// the user can read (a name without a folder lies in the data folder); its
// path must end in ".X99" after a name and hold no control characters, and
// a modify call needs the file to exist. A refusal shows its error box (the
// case manager family an information box) and gives nothing; the program
// then ends.
std::optional<StackerRequest> ParseStackerArgument(const std::string& argument, const std::string& dataFolder);

// The question of Add to Stack (OK/Cancel) for the stack named without its
// extension; true for OK. An execute call stores nothing: false, unasked.
bool ConfirmStackAdd(const StackerRequest& request, const std::string& reportName);

// ---- The records of an entry -----------------------------------------------------

// The prepared run that a stack entry stores.
struct StackedRun {
  ReportFamily family = ReportFamily::Cases;
  char outputKind = 'N';  // the output kind letter of the printing choices
  std::string runLine;    // as prepared for the stacker (blanks kept)
  std::string reportName;
  bool pdfOutput = false;
  std::string pdfPath;    // stored when pdfOutput and it names a ".PDF" file
  bool emailed = false;
};

// A value longer than its field of the stack record. Raised before anything
// is written; the text names the value and the field.
class StackFieldError : public platform::ui::SilentAbort {
 public:
  using SilentAbort::SilentAbort;
};

// `CreateRDRecAsString`: the first record's 508 data characters: stack report
// code, output kind, run-line columns 16-18, entry, run-line columns 21-138,
// the report name (at most 14 characters) and "_1". Raises StackFieldError.
std::string CreateRDRecAsString(const StackedRun& run, const std::string& entry);
// The second record: the PDF path in data 9-506 (blank unless a PDF run to a
// ".PDF" file), "_2". Raises StackFieldError.
std::string FormStackPathRecord(const StackedRun& run, const std::string& entry);
// The third record: "1", the recipient in data 9-506, "_3". Raises StackFieldError.
std::string FormStackRecipientRecord(const std::string& recipient, const std::string& entry);

// The fields of stored records (data characters, trailing blanks removed).
std::string StackRecordMark(const std::string& data);  // "_1", "_2", "_3"
std::string StackRecordEntry(const std::string& data);
std::string StackReportCodeOf(const std::string& data);
std::string StackReportNameOf(const std::string& first);
std::string StackPathOf(const std::string& second);
std::string StackRecipientOf(const std::string& third);

// ---- Reading and writing ----------------------------------------------------------

// The three records of an entry (their data characters).
struct StackEntryRecords {
  std::string first, second, third;
};

// Answers the recipient for an e-mailed entry, starting from `recipient`
// (ChooseEmailRecipient); false leaves it as it was.
using RecipientChooser = std::function<bool(std::string& recipient)>;

// `WriteModifyStackRecord`: add mode inserts the entry's three records, modify
// mode updates them (the recipient starting from the stored one). Every
// record is formed and, in modify mode, every record read before anything is
// written, and the writes are one transaction: a refusal or a failure shows
// its message and leaves the stack file as it was. The file is closed in
// every case. True when the entry was written.
bool WriteModifyStackRecord(ManagerFileTable& files, const StackerRequest& request, const StackedRun& run,
                            const RecipientChooser& chooseRecipient);

// Whether the stack file can take the entry, asked before Add to Stack asks
// anything: it opens, and in modify mode the entry's records are there. A
// refusal shows the error WriteModifyStackRecord would show after the
// designer and the printing choices. The file is closed again.
bool CheckStackFile(ManagerFileTable& files, const StackerRequest& request);

// The data characters of every record of the stack file in key 0 order.
// Raises SilentAbort when the file cannot be opened or read; the slot is closed.
std::vector<std::string> ReadStackFile(ManagerFileTable& files, const std::string& path, int slot);

}  // namespace vexo::store
