/*
 * Hands a finished report to outside programs and builds the user's completion message.
 * ShowInViewer and ShowPdf open a file in a named program or in the desktop's default one.
 * EmailReportFile runs the emailer with the file, subject and address as arguments, and waits
 * against a deadline while keeping the window responsive. Failures are shown to the user and
 * return false. A program named kNoProgram means nothing is shown, which counts as success.
 */
#include "vexos/casemanager/report_delivery.h"

#include "common/constants.h"
#include "platform/paths/paths.h"
#include "platform/process/process.h"
#include "platform/ui/ui.h"
#include "vexos/store/record_text.h"

namespace vexo::casemanager {
namespace {

std::string hostValue(const HostValueReader& read, const char* name) {
  // Without a reader every Host value is empty; values are trimmed.
  return read ? store::Trim(read(name)) : std::string();
}

}  // namespace

bool ShowInViewer(const std::string& file, const HostValueReader& readHostValue) {
  // The environment variable wins over the Host value.
  std::string program = store::Trim(platform::paths::environment(common::kViewerProgramVariable));
  if (program.empty()) program = hostValue(readHostValue, common::kViewerProgramValue);
  if (program == common::kNoProgram) return true;
  const std::string failure = platform::process::openInDefaultProgram(file, program);
  if (failure.empty()) return true;
  platform::ui::showError("The Quillcastor Report Viewer cannot be accessed at this time.\r\r" + failure);
  return false;
}

bool ShowPdf(const std::string& file) {
  const std::string program = store::Trim(platform::paths::environment(common::kPdfReaderProgramVariable));
  if (program == common::kNoProgram) return true;
  // The failure reporter is also handed to openInDefaultProgram. It names the chosen program or,
  // when none is named, the desktop's default opener.
  const auto say = [location = program.empty() ? std::string("xdg-open") : program, file](const std::string& why) {
    platform::ui::showError(common::PdfReaderFailureText(location, why, file));
  };
  const std::string failure = platform::process::openInDefaultProgram(file, program, say);
  if (failure.empty()) return true;
  say(failure);
  return false;
}

std::string ReportMadeText(int records, const std::string& place, bool printer, const std::string& emailedTo) {
  // One record sent to printer "LP1" reads "1 record printed on LP1.".
  std::string text = "Processing complete.\r\r" + std::to_string(records) + (records == 1 ? " record" : " records") +
                     (printer ? " printed on " : " written to ") + place + ".";
  if (!emailedTo.empty()) text += "\rE-mailed to " + emailedTo + ".";
  return text;
}

bool EmailReportFile(const std::string& file, const std::string& subject, const std::string& address,
                     const std::string& programFolder, const HostValueReader& readHostValue,
                     const std::function<void()>& pump, std::chrono::milliseconds wait) {
  std::string program = hostValue(readHostValue, common::kEmailerProgramValue);
  if (program.empty()) program = platform::paths::join(programFolder, common::kEmailerProgramName);
  platform::process::Command command;
  // The emailer reads its arguments by position: the file, the subject, the address.
  command.arguments = {program, file, subject, address.empty() ? std::string(" ") : address};
  command.captureStandardError = true;
  platform::process::Child emailer = platform::process::start(command);
  if (!emailer.started()) {
    platform::ui::showError(
        "Quillcastor is unable to email this report at this time.  Make sure the program 'EVexo.exe' is in your "
        "Quillcastor program directory.\r\r" +
        emailer.error());
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // The callback pumps the window and returns whether to keep waiting, so the deadline ends the
  // wait.
  std::optional<platform::process::ExitStatus> status = emailer.wait([&] {
    if (pump) pump();
    return std::chrono::steady_clock::now() < deadline;
  });
  // An emailer still running at the deadline is terminated. That counts as failure, since only
  // exit code 0 without a signal is success.
  if (!status) status = emailer.terminate();
  if (status && status->code == 0 && status->signal == 0) return true;
  const std::string said = store::Trim(emailer.standardError());
  platform::ui::showError("The report " + file + " was not e-mailed." +
                          (said.empty() ? std::string() : "\r\r" + said));
  return false;
}

}  // namespace vexo::casemanager
