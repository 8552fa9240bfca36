#include "tools/run-report/run_front.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/constants.h"
#include "common/file_date.h"
#include "common/run_files/kept_main_report.h"
#include "common/run_files/prepared_definition.h"
#include "common/report_family.h"
#include "platform/paths/files.h"
#include "common/run_files/run_folder.h"
#include "platform/recordengine/server_location.h"
#include "platform/paths/paths.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tools/run-report/answered_choices.h"
#include "vexos/designer/design_model.h"
#include "vexos/designer/run_line.h"
#include "vexos/designer/run_preparation.h"
#include "vexos/designer/text_measure.h"
#include "vexos/manager/comm_file_fields.h"
#include "vexos/manager/delayed_run_files.h"
#include "vexos/manager/processor_launch.h"
#include "vexos/manager/report_manager.h"
#include "vexos/manager/run_dispatch.h"
#include "vexos/session/startup_settings.h"
#include "vexos/store/manager_file_table.h"
#include "vexos/session/system_options.h"
#include "vexos/store/record_text.h"
#include "vexos/store/report_set.h"

namespace vexo::runfront {
namespace {

using store::ReportFamily;

// Passes every question on; the messages that need no answer, any of which
// may be the reason the run front makes no run, are held and said once:
// in that reason (said()), or when the run goes on, at the end.
class RecordingUi : public platform::ui::Ui {
 public:
  RecordingUi(platform::ui::Ui& next, const RunRequest* request = nullptr) : m_next(next), m_request(request) {}
  ~RecordingUi() override {
    for (const Held& held : m_held) m_next.message(held.kind, held.text, platform::ui::Buttons::Ok);
  }
  RecordingUi(const RecordingUi&) = delete;
  RecordingUi& operator=(const RecordingUi&) = delete;
  bool errorShown() const { return m_errorShown; }
  // The messages held so far, each on lines of its own as a terminal shows
  // them; they are not passed on again.
  std::string said() {
    std::string text;
    for (const Held& held : m_held) text += "\n" + held.text;
    m_held.clear();
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
  }

 protected:
  platform::ui::Answer show(platform::ui::Kind kind, const std::string& text,
                            platform::ui::Buttons buttons) override {
    // The request answers the run dispatch's own questions: the addendum,
    // and the mailing labels that leave the report's other fields out.
    if (m_request && kind == platform::ui::Kind::Confirmation) {
      if (text.rfind(kAddendumQuestionStart, 0) == 0) return answer(m_request->Addendum);
      if (text.rfind(kMailLabelsQuestionStart, 0) == 0) return answer(m_request->MailLabels);
    }
    if (kind == platform::ui::Kind::Error) m_errorShown = true;
    if (kind != platform::ui::Kind::Confirmation && buttons == platform::ui::Buttons::Ok) {
      m_held.push_back({kind, text});
      return platform::ui::Answer::Ok;
    }
    return m_next.message(kind, text, buttons);
  }
  void showProgress(const std::string& text) override { m_next.progress(text); }

 private:
  struct Held {
    platform::ui::Kind kind;
    std::string text;
  };
  static platform::ui::Answer answer(bool yes) { return yes ? platform::ui::Answer::Yes : platform::ui::Answer::No; }
  static constexpr char kAddendumQuestionStart[] = "Percentage calculations on this report";
  static constexpr char kMailLabelsQuestionStart[] = "Since you have requested Mailing Labels";
  platform::ui::Ui& m_next;
  const RunRequest* m_request;
  std::vector<Held> m_held;
  bool m_errorShown = false;
};

[[noreturn]] void fault(const std::string& why) { throw RunFrontError(why); }

// The report manager goes on after an error of its start-up (Sysop.qc that
// cannot be read leaves the office's system options empty) once its user
// has seen the box. Here nobody sees it, and the run would not be the one
// the office's settings ask for: it is not made.
void refuseAfterStartUpErrors(RecordingUi& ui) {
  if (ui.errorShown()) fault("The run cannot be prepared as the report manager would prepare it." + ui.said());
}

// Either program's letter names the family (and w as W); the case manager
// family is no run the processor makes.
ReportFamily familyOf(char letter) {
  std::optional<ReportFamily> family = vexo::common::FamilyFromRunLineLetter(letter == 'w' ? 'W' : letter);
  if (!family) family = vexo::common::FamilyFromLetter(letter);
  if (!family || *family == ReportFamily::CaseManager) {
    fault(std::string("Unknown report family ") + letter + " (C, D, T or W).");
  }
  return *family;
}

std::string normalFolder(const std::string& folder) {
  // The office's database server is named as it stands.
  if (platform::recordengine::isServerLocation(folder)) return folder;
  std::string normal = std::filesystem::absolute(folder).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

// The start-up of VEXOS for this run: the office's settings, its system
// options (with the request's in their place) and the working date.
session::Session startSession(const RunRequest& request, store::WorkstationConfig& config,
                              const std::string& dataFolder, const std::string& programFolder) {
  session::Session s;
  s.startup.dataFolder = dataFolder;
  s.startup.programFolder = programFolder;
  s.startup.workstationId = request.SetNumber;
  // A missing registry file is said as such, once, and nothing else is read
  // (its values would only say each of them cannot be); the start-up's
  // errors refuse the run.
  if (auto missingRegistry = session::MissingRegistryText(config)) {
    std::replace(missingRegistry->begin(), missingRegistry->end(), '\r', '\n');
    fault(*missingRegistry);
  }
  s.startup.useBillingEmployee = config.ReadConfigValue(common::kUseBEmpForRevDistrValue) == "Y";
  s.systemOptions = session::ReadSystemOptions(dataFolder, programFolder);
  s.format = session::FixFormats(s.systemOptions, common::FormatSettings{});
  if (request.MonthFirstDates) s.systemOptions.monthFirst = *request.MonthFirstDates;
  if (request.LabelTabs) {
    s.systemOptions.labelTab1 = std::to_string(request.LabelTabs->at(0));
    s.systemOptions.labelTab2 = std::to_string(request.LabelTabs->at(1));
    s.systemOptions.labelTab3 = std::to_string(request.LabelTabs->at(2));
  }
  const std::string workDate = request.WorkDate.empty() ? TodayFileDate() : request.WorkDate;
  const auto working = session::MakeWorkingDate(workDate, s.format);
  if (!working) fault("The working date " + workDate + " is not a file date (YYMMDD, YY = year - 1980).");
  s.workingDate = *working;
  s.commandLine.argument1 = workDate;
  s.commandLine.form = session::StartForm::OpenFamily;
  if (request.EmailAddress != "@") s.commandLine.argument4 = request.EmailAddress;
  return s;
}

// The report of that number in the set, selected; its index.
int selectReport(store::ReportSet& set, int number) {
  const std::vector<store::ReportEntry>& reports = set.Reports();
  for (std::size_t i = 0; i < reports.size(); ++i) {
    if (reports[i].number != number) continue;
    set.Select(static_cast<int>(i));
    return static_cast<int>(i);
  }
  fault("Report " + std::to_string(number) + " is not in " + set.FilePath() + ".");
}

int typeOf(const store::ReportEntry& entry) {
  const char digit = entry.extra.empty() ? ' ' : entry.extra[0];
  return digit >= '0' && digit <= '9' ? digit - '0' : -1;
}

}  // namespace

std::string TodayFileDate() {
  return common::DateToFileDate(true, common::Date::today(), common::FormatSettings{});
}

static void checkRequest(const RunRequest& request) {
  familyOf(request.Family);
  if (request.SetNumber.size() != 2) fault("The report set needs two characters.");
  if (request.ReportNumber < 1 || request.ReportNumber > 999) fault("Report numbers run 1-999.");
  // A server location is reached when its files are opened.
  if (!platform::recordengine::isServerLocation(request.DataFolder) && !platform::paths::isFolder(request.DataFolder))
    fault("The data folder " + request.DataFolder + " does not exist.");
}

namespace {

// The data folder the run is prepared in: the report processor reads the
// Communication file and the report where the registry names the office's
// data (PhysicalName of the data alias), so --data must name that office.
// The same folder spelled otherwise (relative, through a link, with a
// trailing slash) is taken as the registry spells it; another folder or
// another spelling of a server location is refused, saying what differs.
// Without a registry's data folder the processor says so itself.
std::string officeFolder(const std::string& given, store::WorkstationConfig& config) {
  using platform::recordengine::describeServer;
  using platform::recordengine::isServerLocation;
  std::string office = store::Trim(
      config.registry().readString(common::kDataAliasKey, common::kPhysicalNameValue).value_or(std::string()));
  if (!isServerLocation(office)) office = platform::paths::fromWindows(office);
  while (office.size() > 1 && office.back() == '/') office.pop_back();
  if (office.empty() || office == given) return given;
  if (!isServerLocation(given) && !isServerLocation(office) && platform::paths::sameFolder(given, office))
    return office;
  const std::string where = " (PhysicalName of the data alias in the registry), where the report processor "
                            "reads the report and the files of its run";
  if (isServerLocation(given) && isServerLocation(office)) {
    fault("The server location given with --data is not the office's data location " + describeServer(office) +
          where + ". Give it as the registry does; the two may differ in what a message does not show (the "
          "user or options).");
  }
  const std::string named = isServerLocation(office)      ? "the server location " + describeServer(office)
                            : platform::paths::isFolder(office) ? "the folder " + office
                                                                : "a folder that does not exist";
  fault("The data folder given with --data, " +
        (isServerLocation(given) ? describeServer(given) : given) + ", is not the office's: the registry names " +
        named + where + ".");
}

// What both fronts start from: the folders, the office's settings, the
// session of VEXOS's start-up, and the request's answers to the dialogs.
struct FrontStart {
  FrontStart(const RunRequest& request, store::PrinterSource* printers)
      : config(request.RegistryFile.empty() ? platform::registry::Registry::openDefault()
                                            : platform::registry::Registry(request.RegistryFile)),
        dataFolder(officeFolder(normalFolder(request.DataFolder), config)),
        programFolder(
            normalFolder(request.ProgramFolder.empty() ? platform::paths::programFolder() : request.ProgramFolder)),
        session(startSession(request, config, dataFolder, programFolder)),
        fixed(request.Printers.value_or(std::vector<std::string>{})),
        choices(request,
                printing::PrintChoicesEnvironment{dataFolder, programFolder, request.SetNumber,
                                                  session.workingDate.value, session.format, false},
                config, request.Printers || !printers ? fixed : *printers, clock),
        header(request.HeaderComment) {}

  store::WorkstationConfig config;
  std::string dataFolder, programFolder;
  session::Session session;
  store::FixedPrinterSource fixed;
  printing::SystemNameClock clock;
  AnsweredPrintChoices choices;
  AnsweredHeaderComment header;
  designer::RunProgramState state;
};

}  // namespace

PreparedRun PrepareRun(const RunRequest& request, store::PrinterSource* printers) {
  checkRequest(request);
  const ReportFamily family = familyOf(request.Family);
  RecordingUi ui(platform::ui::current());
  platform::ui::ScopedUi scoped(ui);
  FrontStart start(request, printers);
  refuseAfterStartUpErrors(ui);
  const std::string& dataFolder = start.dataFolder;
  const std::string& programFolder = start.programFolder;
  const session::Session& session = start.session;

  // The report, loaded as for a Print.
  store::ReportSet set(family, dataFolder, programFolder, request.SetNumber, session.format);
  if (set.OpenExisting() != store::OpenResult::Opened) fault("The report set " + set.FilePath() + " cannot be opened.");
  const int index = selectReport(set, request.ReportNumber);
  const store::ReportEntry entry = set.Reports().at(static_cast<std::size_t>(index));
  store::ReportDefinition definition;
  store::LoadOptions load;
  load.ForRun = true;
  if (set.FileToFields(definition, index, load) != store::LoadOutcome::Loaded)
    fault("Report " + std::to_string(request.ReportNumber) + " cannot be loaded." + ui.said());
  designer::DesignRequest design;
  design.family = family;
  design.transactionType = store::FamilyHasTypeDigit(family) ? typeOf(entry) : -1;
  design.reportName = request.Title ? *request.Title : store::Trim(entry.name);
  design.annotation = store::Trim(set.ReportAnnotation);
  design.use = designer::DesignUse::Print;
  design.mailLabels = request.MailLabels;
  // The report is read once: the processor takes it as read from here.
  const std::vector<std::string> records = set.LoadedDefinitionRecords();
  set.Close();
  if (store::FamilyHasTypeDigit(family) && design.transactionType < 0)
    fault("The report's type is not known (its directory entry has no type digit).");

  // The preparation, the request answering its dialogs.
  designer::RunPreparationContext context = designer::RunPreparationContext::FromSession(session);
  designer::RunPreparer preparer(context, start.header, start.choices, start.state, start.clock);
  const designer::RunProgramState& state = start.state;
  std::optional<designer::PreparedRun> prepared;
  const designer::FontTextMeasure measure;
  designer::DesignModel model(design, designer::DesignEnvironment::FromSession(session), definition, measure);
  if (model.show({}, preparer.hook(prepared)) != designer::LoadResult::Shown)
    fault("Report " + std::to_string(request.ReportNumber) + " cannot be shown as the designer loads it." + ui.said());
  // A preparation that fails from here on leaves no empty print file.
  struct UnmadeFile {
    const designer::RunProgramState& state;
    bool kept = false;
    ~UnmadeFile() {
      if (!kept) manager::RemoveUnmadeReportFile(state.choices);
    }
  } unmade{state};
  if (!prepared) fault("The run was not prepared." + ui.said());

  // The launcher's part: the rest of the Communication file and the command.
  PreparedRun run;
  run.CommFilePath = platform::paths::join(vexo::common::RunFolder(dataFolder), prepared->commFileName);
  run.DataFolder = dataFolder;
  run.ReportName = prepared->reportName;
  run.Choices = state.choices;
  for (const auto& hold : {prepared->commHold, prepared->definitionHold, state.choices.ScreenFileHold})
    if (hold && hold->held()) run.Holds.push_back(hold);
  manager::LaunchInput launch;
  launch.family = family;
  launch.prepared = *prepared;
  launch.reportNumber = model.definition().LoadedReportNumber;
  launch.fieldEntries = model.definition().PrintFieldList;
  launch.reportType = design.transactionType;
  launch.choices = state.choices;
  launch.processor = request.Processor;
  try {
    std::string error;
    if (!manager::AppendCommFileLines(run.CommFilePath, manager::CompleteCommFileLines(session, launch).lines, error))
      fault(error);
    const platform::paths::FileRead written = platform::paths::readWholeFile(run.CommFilePath);
    if (!written.ok()) fault("The Communication file " + run.CommFilePath + " cannot be read back.");
    run.CommFileText = written.bytes;
    run.CommFileStamp = written.stamp;
    // A run the processor takes up now holds its print file to what stands
    // at its name (the empty file the printing choices made, marked so).
    const std::string outputAtStart =
        request.Delayed || request.PrepareOnly ? std::string() : manager::PrintFileAtStart(state.choices);
    // A run prepared for its caller, or for a schedule, is kept for it when
    // nothing holds it meanwhile.
    const vexo::common::KeptFor kept = request.PrepareOnly ? vexo::common::KeptFor::Caller
                                       : request.Delayed   ? vexo::common::KeptFor::Schedule
                                                           : vexo::common::KeptFor::None;
    if (!vexo::common::WritePreparedDefinition(run.CommFilePath, run.CommFileText, records, error, outputAtStart,
                                               kept, prepared->definitionHold.get()))
      fault(error);
  } catch (const std::exception& e) {
    vexo::common::RemoveRunFiles(run.CommFilePath);
    fault(e.what());
  }

  manager::RunLineMarks marks;
  marks.delayed = request.Delayed;
  if (request.PageCountPass) marks.mark = manager::PageCountMark::FirstRun;
  if (request.ExcludedValuesStartPage) {
    marks.mark = manager::PageCountMark::SecondRun;
    marks.pageNumber = *request.ExcludedValuesStartPage;
  }
  const manager::ProcessorCommand built = manager::ProcessorCommandOf(session, launch, marks);
  run.Program = built.arguments.front();
  run.Arguments.assign(built.arguments.begin() + 1, built.arguments.end());
  run.CommandText = built.text;
  run.RunLine = run.Arguments.front();
  std::replace(run.RunLine.begin(), run.RunLine.end(), designer::kRunLineBlank, ' ');
  unmade.kept = true;
  return run;
}

std::int32_t StartProcessor(const std::string& kestrun, const PreparedRun& run,
                            const std::vector<std::pair<std::string, std::string>>& environment) {
  platform::process::Command command;
  command.arguments.push_back(kestrun);
  command.arguments.insert(command.arguments.end(), run.Arguments.begin(), run.Arguments.end());
  command.environment = environment;
  for (const auto& hold : run.Holds)
    if (hold->held()) command.heldFiles.push_back(hold->descriptor());
  platform::process::Child child = platform::process::start(command);
  if (!child.started()) throw RunFrontError(child.error());
  auto status = child.wait();
  if (!status) throw RunFrontError("The processor did not end.");
  return status->code;
}

void DropRunFiles(const PreparedRun& run) {
  // Only while the Communication file is the very file written here: a name
  // the processor freed may hold another run's by now.
  if (!run.CommFilePath.empty() && platform::paths::unchangedSince(run.CommFilePath, run.CommFileStamp)) {
    vexo::common::DropKeptMainReport(run.DataFolder, run.CommFilePath);
    vexo::common::RemoveRunFiles(run.CommFilePath);
  }
  manager::RemoveUnmadeReportFile(run.Choices);
}

LaunchedRun LaunchRun(const RunRequest& request, store::PrinterSource* printers) {
  checkRequest(request);
  const ReportFamily family = familyOf(request.Family);
  if (request.Delayed || request.PageCountPass || request.ExcludedValuesStartPage)
    fault("A run through the report manager's Print sets its own marks (no delayed or page-count passes).");
  RecordingUi ui(platform::ui::current(), &request);
  platform::ui::ScopedUi scoped(ui);
  FrontStart start(request, printers);
  refuseAfterStartUpErrors(ui);
  session::Session& session = start.session;
  const auto rights = session::LoadReportRights(start.config);
  if (!rights) fault("The user's rights cannot be read." + ui.said());
  session.rights = *rights;

  // The report manager of the family, the report selected as a user would.
  store::ManagerFileTable files;
  manager::ReportManager reports(session, start.config, files, family, manager::OpeningMode{});
  if (reports.Show() != manager::ReportManager::ShowOutcome::Shown)
    fault("The report manager cannot show the report set of workstation " + request.SetNumber + "." + ui.said());
  const std::vector<store::ReportEntry>& entries = reports.reportSet().Reports();
  int index = -1;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].number == request.ReportNumber) index = static_cast<int>(i);
  if (index < 0)
    fault("Report " + std::to_string(request.ReportNumber) + " is not in " + reports.reportSet().FilePath() + ".");
  reports.Select(index);

  // Its run dispatch, the request answering the dialogs.
  std::optional<manager::LaunchResult> launched;
  manager::RunDispatchServices services;
  services.header = &start.header;
  services.choices = &start.choices;
  services.clock = &start.clock;
  services.state = &start.state;
  if (!request.Processor.empty()) {
    services.launch.start = [&request](platform::process::Command command) {
      command.arguments.front() = request.Processor;
      return platform::process::start(command);
    };
  }
  services.launched = [&launched](manager::LaunchResult& result) { launched = std::move(result); };
  manager::RunDispatcher dispatcher(std::move(services));
  dispatcher.Join(reports);
  reports.Run(request.MailLabels ? manager::Command::MailLabels : manager::Command::Print);

  if (!launched) fault("The report was not run." + ui.said());
  if (launched->outcome == manager::LaunchOutcome::Failed) fault("The report could not be run." + ui.said());
  LaunchedRun run;
  run.PageCount = launched->pageCount;
  run.Commands = launched->commands;
  if (launched->lastRun.started()) {
    const auto status = launched->lastRun.wait();
    if (!status) fault("The processor did not end.");
    run.ExitCode = status->code;
  }
  return run;
}

}  // namespace vexo::runfront
