#include "platform/process/file_opener.h"

#include "platform/process/process.h"

namespace platform::process {
namespace {

FileOpener* g_opener = nullptr;

}  // namespace

std::string DesktopOpener::open(const std::string& file, const std::string& program) {
  Command command;
  command.arguments = {program.empty() ? std::string("xdg-open") : program, file};
  return startDetached(command);
}

FileOpener& currentOpener() {
  static DesktopOpener desktop;
  return g_opener ? *g_opener : desktop;
}

ScopedOpener::ScopedOpener(FileOpener& opener) : m_previous(g_opener) { g_opener = &opener; }

ScopedOpener::~ScopedOpener() { g_opener = m_previous; }

}  // namespace platform::process
