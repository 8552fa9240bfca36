#include "platform/process/file_opener.h"

#include <utility>

namespace platform::process {
namespace {

FileOpener* g_opener = nullptr;

// The last line the opener wrote, without its line break.
std::string lastLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  const std::size_t cut = text.find_last_of('\n');
  return cut == std::string::npos ? text : text.substr(cut + 1);
}

}  // namespace

std::string OpenerFailureText(const std::string& file, const std::string& program, const ExitStatus& status,
                              const std::string& standardError) {
  std::string said = lastLine(standardError);
  if (said.empty())
    said = (status.signal ? program + " was ended by signal " + std::to_string(status.signal)
                          : program + " ended with status " + std::to_string(status.code));
  return "Nothing on this computer could open the file " + file + " (" + said + ").";
}

std::string DesktopOpener::open(const std::string& file, const std::string& program, OpenFailed failedLater) {
  Command command;
  command.arguments = {program.empty() ? std::string("xdg-open") : program, file};
  if (!failedLater) return startDetached(command);
  command.ownSession = true;
  command.captureStandardError = true;
  // The opener and the program it starts are no programs of ours: they
  // report no exit code, and may still run when we end.
  command.reportsExitCode = false;
  Child child = start(command);
  if (!child.started()) return child.error();
  m_watched.push_back({file, command.arguments[0], std::move(child), std::move(failedLater)});
  return {};
}

void DesktopOpener::reportFailures() {
  // Taken out of the list before anyone hears of them: saying so may run
  // events, and with them this call again.
  std::vector<std::pair<OpenFailed, std::string>> failures;
  for (auto it = m_watched.begin(); it != m_watched.end();) {
    if (!it->child.finished()) {
      ++it;
      continue;
    }
    const ExitStatus status = it->child.status().value_or(ExitStatus{});
    if (status.code != 0)
      failures.emplace_back(std::move(it->failedLater),
                            OpenerFailureText(it->file, it->program, status, it->child.standardError()));
    it = m_watched.erase(it);
  }
  for (auto& [failed, why] : failures) failed(why);
}

FileOpener& currentOpener() {
  static DesktopOpener desktop;
  return g_opener ? *g_opener : desktop;
}

ScopedOpener::ScopedOpener(FileOpener& opener) : m_previous(g_opener) { g_opener = &opener; }

ScopedOpener::~ScopedOpener() { g_opener = m_previous; }

}  // namespace platform::process
