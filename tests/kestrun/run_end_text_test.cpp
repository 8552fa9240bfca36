// The lines the processor's window ends a run with: whether the report was
// made, how many records it holds, where it went and to whom it was mailed.
#include "kestrun/run_end_text.h"

#include <gtest/gtest.h>

namespace kestrun {
namespace {

// One row of the end-of-run table. The run's output mode, record count, how it ended and its mail
// state go in, and the two lines the window should show come out. The name becomes the test's
// suffix, so it must stay unique and hold only letters, digits or underscores.
struct EndCase {
  const char* name;
  setup::OutputMode mode;
  // A count of 0 expects the "ranges left none" wording; -1 (the NoCountLine and Stopped cases)
  // expects a sentence with no count in it.
  int counted;
  RunEnd end;
  bool emailed;
  // The address the message went to. When it is empty and composed is set, the expected text says
  // the mail program asks for the recipient.
  const char* emailedTo;
  bool composed;  // a mail program composed the message
  const char* progress;
  const char* destination;
};

// Turns one output mode into the run line's flags, name and file. Printer and Pdf both set
// DeviceOutput, Pdf also sets PdfOutput, Delimited sets only DelimitedExport and Screen only
// ScreenOutput, so TextFile is the case with every flag off.
void SetMode(setup::RunState& s, setup::OutputMode mode) {
  s.Line.DeviceOutput = mode == setup::OutputMode::Printer || mode == setup::OutputMode::Pdf;
  s.Line.PdfOutput = mode == setup::OutputMode::Pdf;
  s.Line.DelimitedExport = mode == setup::OutputMode::Delimited;
  s.Line.ScreenOutput = mode == setup::OutputMode::Screen ? 1 : 0;
  s.Line.PrinterName = "Front Desk";
  // Only Pdf writes to out.pdf; every other mode, Screen included, names out.txt, which the Screen
  // case shows in parentheses.
  s.Line.OutputFileName = mode == setup::OutputMode::Pdf ? "/office/out.pdf" : "/office/out.txt";
  // A failed or stopped run expects this text unchanged as its destination; for example, Pdf gives
  // "Printing to file /office/out.pdf".
  s.Line.DestinationText = "Printing to file " + s.Line.OutputFileName;
}

class EndOfRun : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfRun, SaysWhatBecameOfTheReport) {
  const EndCase& c = GetParam();
  setup::RunState state;
  SetMode(state, c.mode);
  state.Control.RecordsCounted = c.counted;
  // Mail is on when the message went out or when the run ends NotDelivered, so that case has mail
  // switched on yet nothing sent.
  state.Line.EmailOn = c.emailed || c.end == RunEnd::NotDelivered;
  state.Control.Emailed = c.emailed;
  state.Control.EmailedTo = c.emailedTo;
  state.Control.EmailComposed = c.composed;
  // This matches EmailedToTheSender's address, which is what makes that case add the
  // sender-address wording.
  state.Email.DefaultEmailAddress = "desk@office.example";
  const RunEndText text = EndOfRunText(state, c.end);
  EXPECT_EQ(text.Progress, c.progress);
  EXPECT_EQ(text.Destination, c.destination);
}

using setup::OutputMode;
// Shared by every completed case, whereas a failure and a stop each expect a sentence of their
// own.
constexpr char kComplete[] = "Processing complete.";
constexpr char kFailed[] = "Processing failed: the report is not complete.";

INSTANTIATE_TEST_SUITE_P(
    Runs, EndOfRun,
    ::testing::Values(
        EndCase{"TextFile", OutputMode::TextFile, 12, RunEnd::Completed, false, "", false, kComplete,
                "12 records written to /office/out.txt."},
        EndCase{"DataFile", OutputMode::Delimited, 1, RunEnd::Completed, false, "", false, kComplete,
                "1 record written to /office/out.txt."},
        EndCase{"Pdf", OutputMode::Pdf, 40, RunEnd::Completed, false, "", false, kComplete,
                "40 records written to /office/out.pdf."},
        EndCase{"Printer", OutputMode::Printer, 3, RunEnd::Completed, false, "", false, kComplete,
                "3 records printed on Front Desk."},
        EndCase{"Screen", OutputMode::Screen, 3, RunEnd::Completed, false, "", false, kComplete,
                "3 records shown on the screen (/office/out.txt)."},
        EndCase{"NothingSelected", OutputMode::TextFile, 0, RunEnd::Completed, false, "", false, kComplete,
                "No records were printed: the report's ranges left none."},
        EndCase{"NoCountLine", OutputMode::TextFile, -1, RunEnd::Completed, false, "", false, kComplete,
                "The report was written to /office/out.txt."},
        EndCase{"EmailedToSomeone", OutputMode::TextFile, 5, RunEnd::Completed, true, "ann@office.example", false,
                kComplete, "5 records written to /office/out.txt.  E-mailed to ann@office.example."},
        EndCase{"EmailedToTheSender", OutputMode::Pdf, 5, RunEnd::Completed, true, "desk@office.example", false,
                kComplete,
                "5 records written to /office/out.pdf.  E-mailed to desk@office.example (this workstation's sender "
                "address)."},
        EndCase{"ComposedForSomeone", OutputMode::TextFile, 5, RunEnd::Completed, true, "ann@office.example", true,
                kComplete, "5 records written to /office/out.txt.  Handed to the mail program, addressed to "
                "ann@office.example."},
        EndCase{"EmailedToNobodyYet", OutputMode::TextFile, 5, RunEnd::Completed, true, "", true, kComplete,
                "5 records written to /office/out.txt.  Handed to the mail program, which asks for the recipient."},
        EndCase{"NotEmailed", OutputMode::TextFile, 5, RunEnd::NotDelivered, false, "", false,
                "The report was made but could not be e-mailed.", "5 records written to /office/out.txt."},
        // A failure never says "Processing complete.", even when the count line was printed before it.
        EndCase{"PdfNotSaved", OutputMode::Pdf, 40, RunEnd::Failed, false, "", false, kFailed,
                "Printing to file /office/out.pdf"},
        EndCase{"Stopped", OutputMode::TextFile, -1, RunEnd::Stopped, false, "", false,
                "Processing stopped: the report is not complete.", "Printing to file /office/out.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// The addendum of excluded values names its own count beside the main
// report's, which the report file both write shows (-1: not known).
struct AddendumCase {
  const char* name;
  OutputMode mode;
  // The main report's count, or -1 when it is not known; the Printer and NothingKnown cases use
  // -1.
  int main;
  int excluded;
  const char* destination;
};

// The same check for the excluded-values addendum pass, on the destination line only.
class AddendumEnd : public ::testing::TestWithParam<AddendumCase> {};

TEST_P(AddendumEnd, NamesThePrintedAndTheExcludedRecords) {
  const AddendumCase& c = GetParam();
  setup::RunState state;
  SetMode(state, c.mode);
  // Marks the run as the addendum pass, which switches on the combined printed-and-excluded
  // wording.
  state.Line.ExcludedValuesPass = true;
  state.Control.MainReportRecords = c.main;
  // In this pass RecordsCounted holds the excluded records, while the main report's count sits in
  // MainReportRecords.
  state.Control.RecordsCounted = c.excluded;
  EXPECT_EQ(EndOfRunText(state, RunEnd::Completed).Destination, c.destination);
}

// With the main count known, the line names both counts, and with none excluded it names only the
// printed ones. With -1 it gives only the excluded count, or says the ranges excluded no records.
INSTANTIATE_TEST_SUITE_P(
    Addenda, AddendumEnd,
    ::testing::Values(
        AddendumCase{"TextFile", OutputMode::TextFile, 9, 5,
                     "9 records printed and 5 excluded records written to /office/out.txt."},
        AddendumCase{"OneOfEach", OutputMode::Screen, 1, 1,
                     "1 record printed and 1 excluded record shown on the screen (/office/out.txt)."},
        AddendumCase{"NoneExcluded", OutputMode::TextFile, 9, 0, "9 records printed; the ranges excluded none."},
        // A printed or PDF main report's window says its own count.
        AddendumCase{"Printer", OutputMode::Printer, -1, 5, "5 excluded records printed on Front Desk."},
        AddendumCase{"NothingKnown", OutputMode::Pdf, -1, 0, "The ranges excluded no records."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrun
