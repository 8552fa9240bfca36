/*
 * Answers the printing choices from a run request by driving a PrintChoicesModel through a user's
 * steps: orientation, then destination (printer, screen or file), then the header and e-mail
 * boxes, then the file-exists question if the model raises it. Each failed step shows its reason
 * through refuse and returns false, and GetPrinterInfo then cancels the model. After a full
 * answer, a few choices the model filled from the printing defaults are overwritten from the
 * request.
 */
#include "tools/run-report/answered_choices.h"

#include <filesystem>

#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "vexos/store/record_text.h"

namespace vexo::runfront {
namespace {

using printing::Destination;
using printing::FileFormat;

namespace ui = platform::ui;

// Only file outputs reach here, and any kind other than Pdf or Delimited is written as text.
FileFormat formatOf(OutputKind kind) {
  switch (kind) {
    case OutputKind::Pdf: return FileFormat::Pdf;
    case OutputKind::Delimited: return FileFormat::Data;
    default: return FileFormat::Text;
  }
}

bool refuse(const std::string& why) {
  ui::showError(why);
  return false;
}

}  // namespace

void AnsweredPrintChoices::GetPrinterInfo(int mode, int reportClass, printing::PrintChoices& choices) {
  printing::PrintChoicesModel model(m_env, m_config, m_printers, m_clock, choices);
  if (!model.open(mode, reportClass, printing::ChoicesPreset::BuiltInDefaults)) return;
  if (!answer(model)) {
    model.cancel();
    return;
  }
  // What the window takes from the printing defaults, the request gives.
  choices.PageLen = std::to_string(m_request.PageLength);
  if (m_request.Orientation == 'D') choices.PrintSize = "D";
  if (m_request.Unattended) choices.PrinterNumber = "##";
}

bool AnsweredPrintChoices::answer(printing::PrintChoicesModel& model) {
  // 'C' picks the second orientation. 'R' and 'D' both pick the first, and 'D' is marked
  // afterwards through PrintSize.
  model.chooseOrientation(m_request.Orientation == 'C' ? 1 : 0);
  switch (m_request.Output) {
    case OutputKind::Printer:
      if (!answerPrinter(model)) return false;
      break;
    case OutputKind::Screen:
      model.chooseDestination(Destination::Screen);
      break;
    default:
      if (!answerFile(model)) return false;
      break;
  }
  if (model.ok()) return true;
  // A model that is not ok without the exists question showing failed for another reason, which no
  // request answer can settle.
  if (!model.view().existsQuestionShown) return false;
  switch (m_request.Existing) {
    case ExistingFile::Refuse:
      return refuse("The print file " + model.choices().PrintFile +
                    " already exists; the run may replace it or append to it.");
    case ExistingFile::Replace: model.chooseExistingFileAnswer(printing::ExistingFileAnswer::Delete); break;
    case ExistingFile::Append:
      model.chooseExistingFileAnswer(printing::ExistingFileAnswer::Append);
      // The Append answer sets the header and e-mail boxes afresh, as the
      // window does: the request's own answers are given again.
      if (!answerBoxes(model)) return false;
      break;
  }
  return model.ok();
}

bool AnsweredPrintChoices::answerPrinter(printing::PrintChoicesModel& model) {
  model.chooseDestination(Destination::Printer);
  // With no printer installed, choosing Printer leaves the model on another destination, which is
  // how the lack is detected.
  if (model.view().destination != Destination::Printer) return refuse("No printer is installed.");
  const std::string wanted = store::Trim(m_request.OutputPath);
  if (wanted.empty()) return true;
  const std::vector<std::string>& printers = model.view().printers;
  for (std::size_t i = 0; i < printers.size(); ++i) {
    // Names are compared after trimming both, so padding does not matter; the first match wins.
    if (store::Trim(printers[i]) != wanted) continue;
    model.choosePrinter(static_cast<int>(i));
    return true;
  }
  return refuse("The printer " + wanted + " is not installed.");
}

bool AnsweredPrintChoices::answerFile(printing::PrintChoicesModel& model) {
  const FileFormat format = formatOf(m_request.Output);
  if (m_request.OutputPath.empty()) return refuse("The run names no output file.");
  // The path is made absolute against the current folder and normalised, so "out/../r.txt" run
  // from /home/u gives folder /home/u and name r.txt.
  const std::filesystem::path path = std::filesystem::absolute(m_request.OutputPath).lexically_normal();
  model.chooseDestination(Destination::File);
  model.chooseFormat(format);
  model.setFolder(path.parent_path().string());
  model.setName(path.filename().string());
  model.expandStarPlus();
  return answerBoxes(model);
}

bool AnsweredPrintChoices::answerBoxes(printing::PrintChoicesModel& model) {
  if (!model.setColumnHeaders(m_request.ExportHeaders)) {
    return refuse(m_request.ExportHeaders ? "Column headers lead a data file only, of a report whose fields lie on "
                                            "one line."
                                          : "The column headers could not be left out.");
  }
  // Only the literal "@" ticks the Email box; any other address is left alone here.
  const bool emailBox = m_request.EmailAddress == "@";
  if (emailBox && !model.setEmail(true)) return refuse("The Email option is only available for text or PDF format.");
  return true;
}

}  // namespace vexo::runfront
