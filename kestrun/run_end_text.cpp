#include "kestrun/run_end_text.h"

namespace kestrun {
namespace {

// "12 records" / "1 record".
std::string records(int count) { return std::to_string(count) + (count == 1 ? " record" : " records"); }

// What the addendum of excluded values holds, beside the main report's count
// where the report file shows it.
std::string addendumCount(const setup::RunState& state, int count) {
  const int main = state.Control.MainReportRecords;
  const std::string printed = main >= 0 ? records(main) + " printed" : std::string();
  if (count == 0) return main >= 0 ? printed + "; the ranges excluded none." : "The ranges excluded no records.";
  const std::string excluded = std::to_string(count) + (count == 1 ? " excluded record" : " excluded records");
  return main >= 0 ? printed + " and " + excluded : excluded;
}

// Where a made report is: the count, then the place it went to.
std::string whereItWent(const setup::RunState& state) {
  const setup::RunLineResults& line = state.Line;
  const int count = state.Control.RecordsCounted;
  if (line.ExcludedValuesPass && count == 0) return addendumCount(state, count);
  if (count == 0) return "No records were printed: the report's ranges left none.";
  std::string counted = count < 0 ? std::string("The report was") : records(count);
  if (count > 0 && line.ExcludedValuesPass) counted = addendumCount(state, count);
  switch (line.Mode()) {
    case setup::OutputMode::Printer: return counted + " printed on " + line.PrinterName + ".";
    case setup::OutputMode::Screen: return counted + " shown on the screen (" + line.OutputFileName + ").";
    case setup::OutputMode::Pdf:
    case setup::OutputMode::Delimited:
    case setup::OutputMode::TextFile:
      // The first run of a report with an addendum keeps its report for the second.
      if (line.PageCountPass) {
        return counted + " kept for the addendum, whose run writes them to " + line.OutputFileName + " with its own.";
      }
      break;
  }
  return counted + " written to " + line.OutputFileName + ".";
}

std::string mailLine(const setup::RunState& state) {
  if (!state.Line.EmailOn || !state.Control.Emailed) return {};
  const std::string& to = state.Control.EmailedTo;
  if (to.empty()) return "  Handed to the mail program, which asks for the recipient.";
  // Without a recipient the sender's own address takes the report: say so.
  const std::string whose = to == state.Email.DefaultEmailAddress ? " (this workstation's sender address)." : ".";
  if (state.Control.EmailComposed) return "  Handed to the mail program, addressed to " + to + whose;
  return "  E-mailed to " + to + whose;
}

}  // namespace

RunEndText EndOfRunText(const setup::RunState& state, RunEnd end) {
  switch (end) {
    case RunEnd::Completed: return {kProcessingComplete, whereItWent(state) + mailLine(state)};
    case RunEnd::NotDelivered:
      return {"The report was made but could not be e-mailed.", whereItWent(state)};
    case RunEnd::Failed:
      return {"Processing failed: the report is not complete.", state.Line.DestinationText};
    case RunEnd::Stopped:
      return {"Processing stopped: the report is not complete.", state.Line.DestinationText};
  }
  return {};
}

}  // namespace kestrun
