// The Communication file: the second channel from the report manager to the
// processor (report title, header comment, report number, the codes and
// captions of the range slots and printed columns, the subtype and the run
// options), and the two set-up steps that work on what it holds.
#pragma once

#include <stdexcept>
#include <string>

#include "common/format_settings.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::setup {

// The file cannot be read as a Communication file (too short, a number line
// that is not a number). Its text is the message to show, in full.
class CommFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The header comment of a mailing-labels run.
inline constexpr char kMailLabelsMarker[] = "\xFE\xFD\xFE\xFD";
inline constexpr char kReadFailureText[] =
    "Unable to read a file required to run this report.  Try again or contact WFD, Inc. for assistance.";

// Reads the Communication file's bytes (lines ended by CR LF or LF) into
// `comm` for a run of `family`, and adjusts the short date format of
// `format` to the product's date order. Raises CommFileError; `comm` then
// holds what was read before the fault.
void ReadCommunicationFile(const std::string& bytes, ReportFamily family, CommFileResults& comm,
                           vexo::common::FormatSettings& format);

// Fills the sorted list of the report's field codes from the printed columns
// and the range slots, and sets comm.ClientCodeOnly.
void CollectUsedFieldCodes(CommFileResults& comm, UsedCodeList& list);
// Adds `code` at its sorted place (after equal codes).
void AddUsedCode(UsedCodeList& list, const std::string& code);
// The index of the first occurrence of `code`, or -1.
int FindUsedCode(const UsedCodeList& list, const std::string& code);

// After the report set-up: mailing labels or the title line (comm.TitleLine)
// by family and subtype, the label format, the allocation kind, and for
// cases the financial column index. Raises std::runtime_error for label tabs
// that make no columns.
void SetMailLabelsTitleAndParseFFields(RunState& state);

}  // namespace kestrun::setup
