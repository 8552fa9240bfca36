// vexo-emailer: sends one report file through the office's mail server (see
// emailer.h). Messages go to standard error; the exit status tells whether
// the server accepted the message.
#include <iostream>
#include <string>
#include <vector>

#include "common/constants.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "tools/emailer/emailer.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const platform::registry::Registry registry = platform::registry::Registry::openDefault();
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
