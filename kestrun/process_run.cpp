// One report's run in the processor, shared by its two programs.
#include "kestrun/process_run.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

#include "common/registry_file.h"
#include "kestrun/exit_codes.h"
#include "kestrun/families/default_stages.h"
#include "kestrun/families/financial_hooks.h"
#include "kestrun/rate_gate.h"
#include "kestrun/setup/registry_settings.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "platform/process/process.h"
#include "platform/recordengine/record_engine.h"
#include "platform/recordengine/server_waits.h"
#include "platform/registry/registry.h"

namespace kestrun {
namespace {

// The page caches of all the record files a run reads, together: the run's
// peak memory stays the same whatever the size of the office.
constexpr std::int64_t kRecordCacheBytes = 24 << 20;

// How often the window's events are handled while records are processed.
constexpr std::chrono::milliseconds kPumpInterval{100};

}  // namespace

bool StateLinesAsked() { return !platform::paths::environment(kWindowStateVariable).empty(); }

struct ProcessRun::Parts {
  std::optional<platform::registry::Registry> Registry;
  setup::SettingReader ReadSetting;
  std::unique_ptr<output::ReportRun> Report;
  std::unique_ptr<RunController> Controller;
};

ProcessRun::EngineSettings::EngineSettings() {
  // The run reads its files in long runs of reads; it gives the shared read
  // transactions up whenever it handles events and when the run is over.
  platform::recordengine::limitCacheMemory(kRecordCacheBytes);
  platform::recordengine::setReadsHeld(true);
  // The programs of one print tell each other of a server that fell silent:
  // the print waits for it once.
  platform::process::setProcessNotes(platform::recordengine::silentServersNote,
                                     platform::recordengine::takeSilentServers);
  platform::recordengine::setSilentServerHook([] { platform::process::tellStarter(); });
}

ProcessRun::ProcessRun(int argc, char** argv) : m(std::make_unique<Parts>()) {
  if (argc > 1) m_state.Arguments.Parameter1 = argv[1];
  if (argc > 2) m_state.Arguments.Parameter2 = argv[2];
  if (argc > 3) m_state.Arguments.Parameter3 = argv[3];
}

ProcessRun::~ProcessRun() = default;

RunController& ProcessRun::Start(RunView& view, std::function<void()> handleEvents, bool closeWhenDone,
                                 output::ReportRun::Options reportOptions) {
  m->Registry = platform::registry::Registry::openDefault();
  // Without its file every value would be missing, each said in a box of its
  // own: the run says once that the file is missing, and makes no run.
  const auto missing = vexo::common::MissingRegistryText(m->Registry->filePath());
  m->ReadSetting = [registry = &*m->Registry, quiet = missing.has_value()](const std::string& name, bool fromAlias) {
    return quiet ? std::string() : setup::ReadRegistrySetting(*registry, name, fromAlias);
  };
  LoadProgramSettings(m_state.Program, m->ReadSetting, platform::paths::programFolder());
  m_state.Program.MissingRegistry = missing.value_or(std::string());

  ControllerOptions options;
  options.CloseWhenDone = closeWhenDone;
  // The print engine, its devices and the delivery of this run; the
  // financial columns and revenue allocation join through the loops' hooks.
  m->Report = std::make_unique<output::ReportRun>(m_state, m->ReadSetting, std::move(reportOptions));
  m->Controller = std::make_unique<RunController>(
      m_state, view, m->ReadSetting, m->Report->WithOutputStages(families::DefaultSetupStages()),
      m->Report->Loops(families::DefaultFinancialHooks()),
      [gate = RateGate(kPumpInterval), handleEvents = std::move(handleEvents)]() mutable {
        // The loops pump after every record: the events are handled a few
        // times a second, enough for the window and Exit, without slowing
        // the run.
        if (!gate.Due()) return;
        platform::recordengine::releaseHeldReads();
        if (handleEvents) handleEvents();
      },
      options);
  return *m->Controller;
}

int ProcessRun::Finish(const std::function<std::string()>& windowState) {
  const std::int32_t code = m->Controller ? m->Controller->ExitCode() : kExitUnexpected;
  const std::string stateFile = platform::paths::environment(kWindowStateVariable);
  if (!stateFile.empty()) {
    std::string error;
    platform::paths::writeFileAtomically(stateFile, windowState() + "exit-code=" + std::to_string(code) + "\n",
                                         error);
  }
  platform::process::reportExitCode(code);
  // The run's printing device goes before the program's toolkit does.
  m->Controller.reset();
  m->Report.reset();
  return ProcessStatus(code);
}

}  // namespace kestrun
