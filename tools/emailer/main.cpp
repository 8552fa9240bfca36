// vexo-emailer: sends one report file through the office's mail server (see
// emailer.h). Messages go to standard error; the exit status tells whether
// the server accepted the message.
#include <iostream>
#include <string>
#include <vector>

#include "common/constants.h"
#include "common/registry_file.h"
#include "common/usage.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tools/emailer/emailer.h"

int main(int argc, char** argv) {
  if (const auto status = vexo::common::AnswerUsage(argc, argv, "vexo-emailer", emailer::kUsage,
                                                    emailer::kEmailerUsage)) {
    return *status;
  }
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The words first: a command line that cannot be sent is told so whatever
  // the settings are.
  if (const auto refused = emailer::RefuseCommandLine(arguments, std::cerr)) {
    platform::process::reportExitCode(*refused);
    return *refused;
  }
  const platform::registry::Registry registry = platform::registry::Registry::openDefault();
  // Without the settings file no mail server can be named: a set-up to mend.
  if (const auto missing = vexo::common::MissingRegistryText(registry.filePath())) {
    platform::ui::showError(*missing + "\r\rThe report was not sent.");
    platform::process::reportExitCode(emailer::kEmailerSettings);
    return emailer::kEmailerSettings;
  }
  if (!registry.available()) {
    std::cerr << "The workstation's settings cannot be read: " << registry.lastError() << " The report was not sent.\n";
    platform::process::reportExitCode(emailer::kEmailerSettings);
    return emailer::kEmailerSettings;
  }
  const emailer::HostValueReader readHostValue = [&registry](const std::string& name) {
    return registry.readString(vexo::common::kHostKey, name).value_or(std::string());
  };
  const int status = emailer::RunEmailer(arguments, readHostValue, std::cerr);
  platform::process::reportExitCode(status);
  return status;
}
