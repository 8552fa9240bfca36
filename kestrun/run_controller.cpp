// The run controller: program settings, the set-up sequence, the start of
// the run, the closing rules, the clean-up and the exit code.
#include "kestrun/run_controller.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/constants.h"
#include "common/run_files/kept_main_report.h"
#include "common/run_files/prepared_definition.h"
#include "common/report_file_encoding.h"
#include "kestrun/exit_codes.h"
#include "kestrun/run_end_text.h"
#include "kestrun/setup/comm_file.h"
#include "kestrun/setup/definition_records.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/report_setup.h"
#include "kestrun/setup/runtime_fields.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"
#include "platform/paths/file_in_use.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "platform/paths/staged_file.h"
#include "platform/ui/ui.h"

namespace kestrun {

namespace {

using setup::RunPhase;
constexpr char kSetupFailurePrefix[] = "Unable to print this report at this time:  ";
constexpr int kNotesSlot = 19;
constexpr int kCaseDescriptionCode = 5;

std::string captionOf(ReportFamily family) { return "QUILLCASTOR " + vexo::common::FamilyCaption(family); }

void removeIfThere(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    if (!std::filesystem::remove(path, ec) || ec) {
      throw std::runtime_error("Unable to delete " + path + ": " + ec.message());
    }
  }
}

}  // namespace

void LoadProgramSettings(setup::ProgramSettings& program, const setup::SettingReader& readSetting,
                         const std::string& programFolder) {
  const std::string data = setup::DataFolderOf(readSetting(vexo::common::kPhysicalNameValue, true));
  program.DataFolder = data;
  program.CaseManagerFolder.clear();
  if (!data.empty()) {
    const std::string cmdata = platform::paths::join(data, "cmdata");
    if (platform::paths::isFolder(cmdata)) program.CaseManagerFolder = platform::paths::resolveCase(cmdata);
  }
  program.ProgramFolder = programFolder;
  program.PdfReaderPath = readSetting("Adobe", false);
  program.TextFileEncoding = setup::Trimmed(readSetting(vexo::common::kTextFileEncodingValue, false));
  program.DeveloperTestFile = setup::Trimmed(platform::paths::environment("KESTRUN_DEVELOPER_TEST_FILE"));
}

setup::ReportFontKind ReportFontOf(const std::string& vexoFont) {
  if (vexoFont.size() < 4) return setup::ReportFontKind::CourierNew;
  switch (vexoFont[3]) {
    case 'n': return setup::ReportFontKind::UbuntuMono;
    case 's': return setup::ReportFontKind::Consolas;
    default: return setup::ReportFontKind::CourierNew;
  }
}

RunController::RunController(setup::RunState& state, RunView& view, setup::SettingReader readSetting,
                             setup::SetupStages stages, families::FamilyLoops loops, std::function<void()> pump,
                             ControllerOptions options)
    : m_state(state),
      m_view(view),
      m_readSetting(std::move(readSetting)),
      m_stages(std::move(stages)),
      m_loops(std::move(loops)),
      m_pump(std::move(pump)),
      m_options(std::move(options)) {
  // The loops say "Processing complete." before the finisher saves, prints
  // or mails the report; the window says it only once that has succeeded.
  m_window.SetProgress = [this](const std::string& text) {
    if (text != kProcessingComplete) m_view.SetProgress(text);
  };
  m_window.SetDestination = [this](const std::string& text) { m_view.SetDestination(text); };
  if (m_view.KeepsPreview()) {
    m_window.AppendPreview = [this](const std::string& text) { m_view.AppendPreview(text); };
  }
  m_window.SetPreviewFile = [this](const std::string& path, std::uint64_t offset,
                                   platform::text::TextEncoding encoding) {
    m_view.SetPreviewFile(path, offset, encoding);
  };
  m_window.Pump = [this] {
    if (m_pumping || !m_pump) return;
    m_pumping = true;
    m_pump();
    m_pumping = false;
  };
  // Exit stops the run after its current record; the window closes once the
  // run has said so.
  m_window.Terminating = [this] { return m_terminating || m_stoppedByUser; };
  // A run that failed, or that the user stopped before its end, puts no
  // half-made report in place of the file; one that was made but not
  // e-mailed keeps its file.
  m_window.HasFailed = [this] { return (m_failure != 0 && m_failure != kExitNotDelivered) || m_stoppedByUser; };
  m_window.FinishAndClose = [this] { FinishAndClose(); };
  m_window.Fail = [this](families::RunFailure failure) {
    if (failure == families::RunFailure::NotDelivered) {
      fail(kExitNotDelivered);
      return;
    }
    fail(kExitRunFailed);
    showEnd();
    terminate();
  };
}

void RunController::terminate() {
  if (m_terminating) return;
  m_terminating = true;
  m_state.Control.Phase = RunPhase::Closing;
  m_view.CloseWindow();
}

void RunController::fail(std::int32_t code) {
  if (m_failure == 0) m_failure = code;
}

void RunController::progress(const std::string& dots) { m_view.SetProgress(dots); }

void RunController::showEnd() {
  RunEnd end = RunEnd::Completed;
  if (m_stoppedByUser || m_failure == kExitStopped) {
    end = RunEnd::Stopped;
  } else if (m_failure == kExitNotDelivered) {
    end = RunEnd::NotDelivered;
  } else if (m_failure != 0) {
    end = RunEnd::Failed;
  }
  const RunEndText text = EndOfRunText(m_state, end);
  m_view.SetProgress(text.Progress);
  m_view.SetDestination(text.Destination);
}

// The print or PDF file of a run that ended without its report: "" when
// the run writes none (the printer, the screen).
std::string RunController::unmadeReportFile() const {
  const setup::RunState& s = m_state;
  const std::string& file = s.Line.OutputFileName;
  const bool fileOutput = !file.empty() && s.Line.ScreenOutput == 0 && (!s.Line.DeviceOutput || s.Line.PdfOutput);
  return fileOutput ? file : std::string();
}

// A run that ends without its report removes the empty file the printing
// choices made for it, so that no empty report seems to stand there: only
// that very file, as the launcher saw it at the report's name when the run
// began (its device and inode), while it is still empty and no run writes
// it. Any other file there, an empty one too, is the user's and stays. True
// when no file stands under the name afterwards.
bool RunController::dropMadeReportFile(const std::string& file) const {
  const std::optional<platform::paths::PlaceSeen>& seen = m_state.Line.PrintOutputSeen;
  if (seen && seen->made && seen->path == file) {
    const platform::paths::FileId made{seen->device, seen->inode};
    return platform::paths::removeIfEmpty(file, &made);
  }
  struct stat st;
  return ::lstat(file.c_str(), &st) != 0 && errno == ENOENT;
}

// Exit ends a run without its report: a box says so over the window, which
// closes after it, and what became of the report file.
void RunController::sayStopped() {
  std::string text = "The run was stopped before its end: the report is not complete.";
  if (const std::string file = unmadeReportFile(); !file.empty()) {
    text += dropMadeReportFile(file) ? "\r\rNo file " + file + " was made."
                                     : "\r\rThe file " + file + " keeps what it held before the run.";
  }
  platform::ui::showInformation(text);
}

void RunController::FormShow() {
  setup::RunState& s = m_state;
  s.Control.Phase = RunPhase::SettingUp;

  // F1-F4.
  s.Files.BuildLayoutOnOpen = false;
  s.Control.SavedDecimalSeparator = s.Format.decimalSeparator;
  s.Control.SavedThousandSeparator = s.Format.thousandSeparator;
  s.Control.SeparatorsSaved = true;
  s.Format.decimalSeparator = '.';
  s.Format.thousandSeparator = ',';
  progress(".");
  for (auto& filter : s.Terms.FieldFilters) filter.Key = 0;
  s.Control.ReportFont = ReportFontOf(m_readSetting(vexo::common::kVexoFontValue, false));

  // F5. The run line. A run line that cannot be run leaves the window open
  // for Exit, unless nobody is there to press it (no display, an unattended
  // run line).
  auto noRun = [&](std::int32_t code) {
    s.Control.Phase = RunPhase::NoRun;
    fail(code);
    if (m_options.CloseWhenDone || code == kExitRefused || setup::IsUnattendedRunLine(s.Arguments.Parameter1)) {
      terminate();
    }
  };
  try {
    if (!s.Program.MissingRegistry.empty()) throw setup::RunLineError(s.Program.MissingRegistry);
    if (s.Program.DataFolder.empty()) {
      throw setup::RunLineError(
          "Unable to run this report.  The product's data folder is not configured (value \"PhysicalName\" of the "
          "data alias QCWIN in the registry)." +
          std::string(vexo::common::kContactWfdLine));
    }
    const vexo::common::Date today = m_options.Today ? m_options.Today() : vexo::common::Date::today();
    switch (setup::ParseRunLine(s, m_readSetting, today)) {
      case setup::ParseOutcome::Run: break;
      case setup::ParseOutcome::NoRunLine: noRun(kExitNoRun); return;
      case setup::ParseOutcome::Refused:
        noRun(kExitRefused);
        dropRefusedRunsCommunicationFile();
        return;
    }
  } catch (const std::exception& e) {
    platform::ui::showError(e.what());
    noRun(kExitNoRun);
    dropRefusedRunsCommunicationFile();
    return;
  }
  m_view.SetDestination(s.Line.DestinationText);
  holdRunFiles();
  progress("..");

  // F6.
  if (s.Line.DeviceOutput) m_view.HidePreview();

  // F7-F17.
  if (!setUpFromCommunicationFile()) return;
  s.Control.RunPending = true;
  s.Control.Phase = RunPhase::Pending;
}

bool RunController::setUpFromCommunicationFile() {
  setup::RunState& s = m_state;
  // F7. Open (read) the Communication file.
  platform::paths::FileRead file = platform::paths::readWholeFile(s.Line.CommFileName);
  if (!file.ok()) {
    std::string why = file.status == platform::paths::FileRead::Status::Missing ? "The file does not exist."
                                                                                 : file.error;
    platform::ui::showError("Communication file " + s.Line.CommFileName + " is invalid." + "\r\r" + why +
                            vexo::common::kContactWfdLine);
    s.Control.Phase = RunPhase::NoRun;
    fail(kExitCommFile);
    terminate();
    return false;
  }
  progress("...");
  // The definition the launcher read, in the run's own file beside it.
  const vexo::common::PreparedDefinition prepared =
      vexo::common::ReadPreparedDefinition(s.Line.CommFileName, file.bytes);
  if (!prepared.outputAtStart.empty()) s.Line.PrintOutputSeen = platform::paths::placeFromText(prepared.outputAtStart);

  bool ok = false;
  try {
    // A text or data file in an encoding this program cannot write: the
    // report is refused before it reads a record.
    if (!s.Line.DeviceOutput) {
      try {
        vexo::common::ReportFileEncoding(s.Line.ScreenOutput != 0, s.Program.TextFileEncoding);
      } catch (const std::runtime_error& e) {
        throw setup::ReportSetupError(e.what());
      }
    }

    // F8.
    progress("....");
    setup::ReadCommunicationFile(file.bytes, s.Line.FamilyLetter, s.Comm, s.Format);
    // Date fields of the record layouts follow the run's date order.
    s.Layouts = vexo::common::ProductLayouts(s.Format);
    s.Files.SetFileKindLayouts(&s.Layouts);
    if (s.Line.EmailOn && s.Email.EmailBodyMode == 0) {
      const std::size_t marker = s.Comm.HeaderComment.find("!@#");
      s.Email.EmailBody = s.Comm.HeaderComment.substr(0, marker);
    }

    // F9. Caption, subtitle, the transaction file.
    const ReportFamily family = s.Line.FamilyLetter;
    const int subtype = s.Comm.ReportSubtype;
    m_view.SetCaption(captionOf(family));
    if (family == ReportFamily::Transactions) {
      static const char* const kSubtitles[] = {"-Fees and Costs-", "-Fees-",     "-Costs-",       "-Trust Activity-",
                                               "-Billings-",       "-Payments-", "-Adjustments-", "-Retainer Transfers-"};
      if (subtype >= 0 && subtype <= 7) s.Control.SubtitleText = kSubtitles[subtype];
      if (m_stages.OpenProductFile) {
        m_stages.OpenProductFile(s, subtype <= 3 ? setup::sources::kFeeFileSlot : setup::sources::kBillFileSlot);
      }
      const std::string format = setup::UpperAscii(s.Format.shortDateFormat.substr(0, 1));
      s.Control.MonthPosition = format == "D" ? 4 : 1;
    } else if (family == ReportFamily::RevenueAllocation) {
      if (subtype == 1) s.Control.SubtitleText = "-Fees-";
      if (subtype == 2) s.Control.SubtitleText = "-Costs-";
    }

    // F10. The used codes and the definition.
    s.UsedCodes.clear();
    setup::CollectUsedFieldCodes(s.Comm, s.UsedCodes);
    setup::SetupStages::Run(m_stages.CountFieldsBySource, s);
    // The report as the launcher read it when it prepared the run, whatever
    // was saved since; without its file (a Communication file of another
    // program's), as the report set holds it now.
    if (prepared.status == vexo::common::PreparedDefinition::Status::Damaged) {
      throw setup::ReportSetupError(prepared.error + "  Please print the report again." +
                                    std::string(vexo::common::kContactWfdLine));
    }
    if (prepared.status == vexo::common::PreparedDefinition::Status::Read) {
      setup::MemoryDefinition definition(prepared.records);
      setup::LoadReportSetup(s, definition);
    } else {
      setup::ReportSetFile definition(s.Files, s.Program.DataFolder, family, s.Line.SetNumber);
      setup::LoadReportSetup(s, definition);
    }
    // The main report the first run kept is taken while the run's files
    // still hold the print's name.
    takeKeptMainReport();
    progress(".....");

    // F11. Run-time record fields.
    setup::AddRunTimeRecordFields(s, m_stages);

    // F12.
    progress("......");
    setup::SetMailLabelsTitleAndParseFFields(s);
    if (!s.Comm.TitleLine.empty()) m_view.SetTitleLine(s.Comm.TitleLine);
    setup::SetupStages::Run(m_stages.OpenFieldSources, s);
    progress(".......");

    // F13. History files and keys.
    if (family == ReportFamily::Transactions && subtype <= 3) {
      setup::SetupStages::Run(m_stages.OpenHistoryFeeFile, s);
      setup::SetupStages::Run(m_stages.PrepareFeeTransactionKeys, s);
    } else if (family == ReportFamily::Transactions) {
      setup::SetupStages::Run(m_stages.OpenHistoryBillingFile, s);
      setup::SetupStages::Run(m_stages.PrepareBillingTransactionKeys, s);
    } else if (family == ReportFamily::RevenueAllocation) {
      setup::SetupStages::Run(m_stages.OpenHistoryFeeFile, s);
      setup::SetupStages::Run(m_stages.OpenHistoryBillingFile, s);
      setup::SetupStages::Run(m_stages.SelectAllocationKeys, s);
    }

    // F14-F15.
    setup::SetupStages::Run(m_stages.CreateWorkFiles, s);
    setup::SetupStages::Run(
        family == ReportFamily::RevenueAllocation ? m_stages.PrepareAllocationFields : m_stages.PrepareDataSources, s);
    setup::SetupStages::Run(m_stages.BuildColumnHeadings, s);
    if (family == ReportFamily::RevenueAllocation) setup::SetupStages::Run(m_stages.ChooseAllocationKey, s);
    ok = true;
  } catch (const setup::AlreadyReported&) {
    fail(kExitSetupFailed);
  } catch (const setup::CommFileError& e) {
    platform::ui::showError(e.what());
    fail(kExitCommFile);
  } catch (const setup::ReportSetupError& e) {
    platform::ui::showError(e.what());
    fail(kExitSetupFailed);
  } catch (const std::exception& e) {
    platform::ui::showError(std::string(kSetupFailurePrefix) + e.what());
    fail(kExitSetupFailed);
  }

  // F17. The Communication file goes, also after a failed set-up.
  try {
    deleteCommunicationFile();
  } catch (const std::exception& e) {
    platform::ui::showError(std::string(kSetupFailurePrefix) + e.what());
    fail(kExitSetupFailed);
    ok = false;
  }
  if (!ok) {
    s.Control.Phase = RunPhase::NoRun;
    terminate();
  }
  return ok;
}

// A refused run line ends the run before the set-up that deletes the
// Communication file: it goes here, unless a delayed run's program may start
// the run again (that program removes it when it is done with the schedule).
void RunController::dropRefusedRunsCommunicationFile() {
  const setup::RunState& s = m_state;
  const bool delayed = s.Line.DelayedRun || s.Line.RunLine.rfind("DELAYD", 0) == 0;
  if (s.Line.CommFileName.empty() || delayed || setup::IsDeveloperFile(s.Program, s.Line.CommFileName)) return;
  try {
    // What the launcher saw at the print file's name tells the empty file
    // the printing choices made, which the run's end removes (FormDestroy).
    if (const platform::paths::FileRead comm = platform::paths::readOwnFile(s.Line.CommFileName); comm.ok()) {
      const std::string seen = vexo::common::ReadPreparedDefinition(s.Line.CommFileName, comm.bytes).outputAtStart;
      if (!seen.empty()) m_state.Line.PrintOutputSeen = platform::paths::placeFromText(seen);
    }
    vexo::common::RemoveRunFiles(s.Line.CommFileName);
  } catch (const std::exception&) {
    // Left for the next run's clean-up and the report manager's Delete All
    // Temporary Files.
  }
}

// The run's Communication file, the definition beside it and its screen file
// are held from here to the end of the run, whoever started it: a clean-up
// meanwhile leaves them alone, and the run removes exactly those files.
void RunController::holdRunFiles() {
  setup::RunState& s = m_state;
  if (s.Line.CommFileName.empty()) return;
  s.Control.CommFileHold = platform::paths::InUseLock(s.Line.CommFileName);
  s.Control.DefinitionHold =
      platform::paths::InUseLock(vexo::common::PreparedDefinitionPath(s.Line.CommFileName));
  if (s.Line.ScreenOutput != 0) s.Control.ScreenFileHold = platform::paths::InUseLock(s.Line.OutputFileName);
}

void RunController::deleteCommunicationFile() {
  setup::RunState& s = m_state;
  if (s.Line.PageCountPass || s.Line.DelayedRun) return;  // the second run and the delayed program read it again
  if (setup::IsDeveloperFile(s.Program, s.Line.CommFileName)) return;
  if (s.Control.CommFileHold.held()) {
    vexo::common::RemoveHeldRunFiles(s.Control.CommFileHold, s.Control.DefinitionHold);
  } else {
    // A Communication file this run could not hold (a peer's on a file
    // system without locks): by its name, as the launcher's are removed.
    vexo::common::RemovePreparedDefinition(s.Line.CommFileName);
    removeIfThere(s.Line.CommFileName);
  }
}

// The second run of a print with an addendum to a file or the screen takes
// the main report its first run kept, or fails here, before any record is
// read, saying why. A main report that printed no page may have kept none.
// The first run begins with nothing under the print's names: what stands
// there is a leftover of a print killed before it ended (the print's
// Communication file name was free when it was claimed).
void RunController::takeKeptMainReport() {
  setup::RunState& s = m_state;
  const setup::RunLineResults& line = s.Line;
  if (line.DeviceOutput && !line.PdfOutput) return;
  if (line.PageCountPass) vexo::common::DropKeptMainReport(s.Program.DataFolder, line.CommFileName);
  if (!line.ExcludedValuesPass) return;
  try {
    s.Control.KeptMainReport =
        vexo::common::KeptMainReport::Take(vexo::common::KeptMainReportFor(s.Program.DataFolder, line.CommFileName));
  } catch (const std::runtime_error& e) {
    throw setup::ReportSetupError(e.what());
  }
  if (!s.Control.KeptMainReport && s.Page.PageNumber > 0) {
    throw setup::ReportSetupError("The main report, which its first run keeps for the addendum, is not there."
                                  "  Please print the report again.");
  }
}

void RunController::StartRunWhenIdle() {
  setup::RunState& s = m_state;
  if (!s.Control.RunPending) return;
  s.Control.RunPending = false;
  s.Control.Phase = RunPhase::Running;
  try {
    auto openNotes = [](setup::RunState& run) {
      auto notes = platform::paths::insideFolder(run.Program.DataFolder, "Note.qf");
      if (!notes.ok()) throw std::runtime_error(notes.error);
      const bool saved = run.Files.BuildLayoutOnOpen;
      run.Files.BuildLayoutOnOpen = false;
      try {
        run.Files.BtrOpenFile(kNotesSlot, notes.path + ";NT", 0);
        run.Files.BtrSetIndex(kNotesSlot, 1);
      } catch (...) {
        run.Files.BuildLayoutOnOpen = saved;
        throw;
      }
      run.Files.BuildLayoutOnOpen = saved;
    };
    auto openDescriptions = [this](setup::RunState& run) {
      if (run.Files.BtrIsOpen(kCaseDescriptionCode) || !m_stages.OpenProductFile) return;
      const bool saved = run.Files.BuildLayoutOnOpen;
      run.Files.BuildLayoutOnOpen = false;
      try {
        m_stages.OpenProductFile(run, kCaseDescriptionCode);
      } catch (...) {
        run.Files.BuildLayoutOnOpen = saved;
        throw;
      }
      run.Files.BuildLayoutOnOpen = saved;
    };
    families::RunReport(s, m_window, m_loops, openNotes, openDescriptions);
  } catch (const std::exception& e) {
    if (m_stoppedByUser) {
      // What gave way was the stop itself (a wait for the output file ends
      // with it): the run was stopped, not failed.
      stopped();
      return;
    }
    // The window behind the message already says that the run failed.
    fail(kExitRunFailed);
    showEnd();
    platform::ui::showError(std::string(kSetupFailurePrefix) + e.what());
    terminate();
    return;
  }
  if (m_stoppedByUser) {
    stopped();
    return;
  }
  m_ranToEnd = true;
  if (!m_terminating) s.Control.Phase = RunPhase::Finished;
  if (!m_closedByFinisher) showEnd();
  if (s.Line.UnattendedRun || m_options.CloseWhenDone) terminate();
}

// The run the user stopped has ended: the window says so, the box over it
// too, and the window closes once the box is answered, as Exit asked.
void RunController::stopped() {
  fail(kExitStopped);
  showEnd();
  sayStopped();
  terminate();
}

void RunController::Button1Click() {
  const RunPhase phase = m_state.Control.Phase;
  if (phase == RunPhase::Running) {
    // The run stops after its current record and then says so (StartRunWhenIdle).
    m_stoppedByUser = true;
    return;
  }
  if (phase == RunPhase::Pending) {
    fail(kExitStopped);  // closed before the run could start
    sayStopped();
  }
  terminate();
  m_window.Pump();
}

void RunController::FinishAndClose() {
  // A stopped run closes after its box (stopped()).
  if (m_stoppedByUser) return;
  if (m_state.Control.Phase == RunPhase::Running) m_ranToEnd = true;
  if (!m_terminating) {
    showEnd();
    m_closedByFinisher = true;
  }
  terminate();
}

void RunController::cleanUpWorkFiles() {
  setup::RunState& s = m_state;
  if (!s.Work.SortToWorkFile) {
    // A docket run printed directly still made its index file.
    if (s.Line.FamilyLetter != ReportFamily::DocketCalendar || !s.Work.CreateDocketIndex) return;
    s.Files.BtrCloseFile(setup::kDocketIndexSlot);
    try {
      const std::string path = platform::paths::resolveCase(s.Line.WorkFileStem + ".IDX");
      if (!setup::IsDeveloperFile(s.Program, path)) removeIfThere(path);
    } catch (const std::exception&) {
    }
    return;
  }
  for (int slot : {setup::kSortWorkSlot, setup::kSecondSortSlot, setup::kDocketIndexSlot}) s.Files.BtrCloseFile(slot);
  for (int slot = 0; slot <= 26; ++slot) s.Files.BtrCloseFile(slot);
  // A deletion that fails ends the clean-up quietly: the report manager's
  // Delete All Temporary Files removes what is left.
  try {
    const std::string& stem = s.Line.WorkFileStem;
    auto remove = [&](const char* extension) {
      const std::string path = platform::paths::resolveCase(stem + extension);
      if (!setup::IsDeveloperFile(s.Program, path)) removeIfThere(path);
    };
    if (s.Line.FamilyLetter == ReportFamily::DocketCalendar) remove(".IDX");
    remove(".SRT");
    remove(".SR2");
  } catch (const std::exception&) {
  }
}

void RunController::FormDestroy() {
  if (m_destroyed) return;
  m_destroyed = true;
  setup::RunState& s = m_state;
  // A run that failed made no report: the empty file the printing choices
  // made for it goes, as after Exit (sayStopped).
  if (m_failure != 0 && m_failure != kExitStopped && m_failure != kExitNotDelivered) {
    if (const std::string file = unmadeReportFile(); !file.empty()) dropMadeReportFile(file);
  }
  try {
    if (!s.Line.PageCountPass) s.Page.PageNumber = 0;
    cleanUpWorkFiles();
    // The kept main report has served: it is in the output, or the run
    // failed and the output keeps what it held.
    s.Control.KeptMainReport.reset();
    if (s.Control.SeparatorsSaved) {
      s.Format.decimalSeparator = s.Control.SavedDecimalSeparator;
      s.Format.thousandSeparator = s.Control.SavedThousandSeparator;
    }
  } catch (const std::exception& e) {
    platform::ui::showError(std::string("Error closing program.") + "\r\r" + e.what());
    fail(kExitCleanupFailed);
  }
}

std::int32_t RunController::ExitCode() const {
  if (m_failure != 0) return m_failure;
  if (!m_ranToEnd) return m_state.Control.Phase == RunPhase::Created ? kExitUnexpected : kExitStopped;
  return m_state.Line.PageCountPass ? m_state.Page.PageNumber : kExitOk;
}

}  // namespace kestrun
