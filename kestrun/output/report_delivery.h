// The end of a report's output and its delivery: the report text file
// closed (padded to a page boundary in a page-count pass), the text shown in
// the report viewer, the saved PDF file opened in the PDF reader, and the
// e-mail hand-over. The viewer and the reader are programs of the
// workstation, started from argument vectors and never waited for.
#pragma once

#include <functional>
#include <string>

#include "common/constants.h"
#include "kestrun/output/email_delivery.h"
#include "kestrun/output/print_context.h"
#include "kestrun/setup/run_line.h"

namespace kestrun::output {

// --- Programs ------------------------------------------------------------------------------

// The viewer's Host value and environment variable, and "none", are the
// shared ones (common/constants.h). The PDF reader's variable works alike.
using vexo::common::kNoProgram;
using vexo::common::kViewerProgramValue;
using vexo::common::kViewerProgramVariable;
using vexo::common::kPdfReaderProgramVariable;

struct ViewerPrograms {
  // A program path or name given the file as its one argument; "" opens the
  // file in its default program (xdg-open); "none" starts nothing.
  std::string Viewer;
  std::string PdfReader;
  // False in unattended and delayed runs: nobody is there to look, nothing
  // is started.
  bool Start = true;
};

// The programs by the environment variables, else the Host value (viewer)
// and the PDF reader path read at start (registry value "Adobe"), else the
// default program.
ViewerPrograms LoadViewerPrograms(const setup::SettingReader& readSetting, const setup::RunState& state);

// --- What the end of a report reaches outside the print engine ---------------------------------

struct Delivery {
  ViewerPrograms Programs;
  // Closes the window and ends the application as a finished run (a delayed
  // run; a page-count pass to a text file, whose exit code is its last page).
  std::function<void()> FinishAndClose;
  // EmailReport of the run (default: no e-mail method, the run is told so).
  std::function<EmailResult()> Email;
  // The report was made but not delivered by e-mail.
  std::function<void()> NotDelivered;
};

// --- Steps -----------------------------------------------------------------------------------

// CloseTextOutput: ends the report text file when it is open and puts it in
// place; in a page-count pass pads it to the end of its page first and then
// ends the run. A failure shows "The following error was encountered in
// attempting to close a temporary file:  ..." and fails the run (the file
// keeps what it held before). A run that has failed drops its file instead.
void CloseTextOutput(PrintContext& ctx, Delivery& delivery, PageCursor& cursor);
// Drops the report text file when it is open (a failed run): the file keeps
// what it held before the run.
void AbandonTextOutput(PrintContext& ctx);

// What a person can do when the viewer cannot be started: the report is
// in `file` (the end of the message that says so).
std::string ViewerFailureAdvice(const std::string& file);
// OpenReportViewer: closes the text file if still open and starts the viewer
// on it. A start failure shows the viewer message with the reason.
void OpenReportViewer(PrintContext& ctx, Delivery& delivery, PageCursor& cursor);

// LaunchPdfReader: starts the PDF reader on the saved PDF file. A start
// failure shows "Could not launch Acrobat Reader at this time ..." with the
// reader's name.
void LaunchPdfReader(PrintContext& ctx, Delivery& delivery);

// The count line of a report: "<n> records printed." (or "excluded." in the
// excluded-values pass of text output).
std::string CountLine(const PrintContext& ctx, int count);

// Whether EndReportOutput starts the PDF reader on a saved PDF file.
enum class PdfReaderStart { Start, LeaveClosed };

// The end of the output after the totals: the count line (not for mailing
// labels), then for PDF the saved file (and its reader when `reader` says
// so), for the printer the end of the document. Text output is closed by the
// caller. The first run of a PDF report with an addendum keeps its document
// in the user's private run folder for the second run
// (common/run_files/kept_main_report.h), which saves both reports into the output.
void EndReportOutput(PrintContext& ctx, Delivery& delivery, int count, PageCursor& cursor, PdfReaderStart reader);

// True in the first run of a PDF report with an addendum: its document waits
// for the addendum's run, which writes the output and delivers it.
bool KeepsPdfForAddendum(const setup::RunLineResults& line);

// The second run of a report with an addendum (to a PDF, text, data or
// screen file) that prints nothing: the main report, which its first run
// kept, is the whole report and goes into the output as the addendum's run
// would have put both (a text file replaced or appended to). False when this
// is no such run or the main report kept nothing; raises
// std::runtime_error when it cannot be put there (the output keeps what it
// held).
bool PlaceMainReportAlone(PrintContext& ctx);

}  // namespace kestrun::output
