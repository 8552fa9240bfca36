// The end of a report's output and its delivery.
#include "kestrun/output/report_delivery.h"

#include <stdexcept>

#include "kestrun/output/addendum_main_report.h"
#include "kestrun/output/device_sinks.h"
#include "kestrun/output/output_file.h"
#include "platform/printer/printer_device.h"
#include "kestrun/output/text_sink.h"
#include "kestrun/setup/text_columns.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "platform/process/process.h"
#include "platform/ui/ui.h"

namespace kestrun::output {

namespace {

constexpr const char* kCloseFailureText =
    "The following error was encountered in attempting to close a temporary file:  \r\r";
constexpr const char* kViewerFailureText =
    "The following error was encountered in attempting to run the Report Viewer:  \r\r";
constexpr const char* kReaderFailureText =
    "The following error was encountered in attempting to launch Adobe Reader:  \r\r";

std::string programOf(const char* variable, const std::string& configured) {
  const std::string fromEnvironment = setup::Trimmed(platform::paths::environment(variable));
  if (!fromEnvironment.empty()) return fromEnvironment;
  return setup::Trimmed(configured);
}

// The command as the messages show it.
std::string commandText(const std::string& program, const std::string& file) {
  return (program.empty() ? std::string("xdg-open") : program) + " " + file;
}

void pump(PrintContext& ctx) {
  if (ctx.Hooks.Pump) ctx.Hooks.Pump();
}

bool terminating(PrintContext& ctx) { return ctx.Hooks.Terminating && ctx.Hooks.Terminating(); }

}  // namespace

ViewerPrograms LoadViewerPrograms(const setup::SettingReader& readSetting, const setup::RunState& state) {
  ViewerPrograms programs;
  programs.Viewer = programOf(kViewerProgramVariable, readSetting ? readSetting(kViewerProgramValue, false) : "");
  programs.PdfReader = programOf(kPdfReaderProgramVariable, state.Program.PdfReaderPath);
  // Nobody watches an unattended or a delayed run: nothing is opened for them.
  programs.Start = !state.Line.UnattendedRun && !state.Line.DelayedRun;
  return programs;
}

void AbandonTextOutput(PrintContext& ctx) {
  ctx.OutputFailed = true;
  if (!ctx.TextOutputOpen) return;
  ctx.TextOutputOpen = false;
  if (auto* text = dynamic_cast<TextSink*>(ctx.Sink.get())) text->Abandon();
}

void CloseTextOutput(PrintContext& ctx, Delivery& delivery, PageCursor& cursor) {
  if (!ctx.TextOutputOpen) return;
  // The report of a failed run, or of one the user stopped, is not put in
  // place: the file keeps what it held, never a report cut short.
  if (ctx.OutputFailed || (ctx.Hooks.HasFailed && ctx.Hooks.HasFailed())) {
    AbandonTextOutput(ctx);
    return;
  }
  const bool pageCountPass = ctx.Run.Line.PageCountPass;
  try {
    // The addendum begins on a page of its own; a data file has no pages, and
    // empty lines there would be empty records between its two parts.
    if (pageCountPass && !ctx.Run.Line.DelimitedExport) {
      while (cursor.Y() < ctx.Page.PageLength) EmitLine(ctx, cursor, "", 0);
    }
    ctx.TextOutputOpen = false;
    if (auto* text = dynamic_cast<TextSink*>(ctx.Sink.get())) text->Close();
  } catch (const std::exception& e) {
    // The file keeps what it held before; the run is no success.
    AbandonTextOutput(ctx);
    platform::ui::showError(kCloseFailureText + std::string(e.what()));
    if (ctx.Hooks.Terminate) ctx.Hooks.Terminate();
    return;
  }
  // The report manager starts the second run with this run's last page.
  if (pageCountPass && delivery.FinishAndClose) delivery.FinishAndClose();
}

std::string ViewerFailureAdvice(const std::string& file) {
  return "The report was made and is kept in the file " + file +
         ".\r\rYou can open that file with any text editor, or print the report to a text or PDF file "
         "instead. To have Screen open the report by itself, ask whoever looks after this computer to install a "
         "viewer or to name one in the setting " +
         std::string(kViewerProgramValue) + ".";
}

void OpenReportViewer(PrintContext& ctx, Delivery& delivery, PageCursor& cursor) {
  try {
    CloseTextOutput(ctx, delivery, cursor);
    pump(ctx);
    if (terminating(ctx)) return;
    const std::string file = ctx.ReportTextPath.empty() ? ctx.Run.Line.OutputFileName : ctx.ReportTextPath;
    const std::string& program = delivery.Programs.Viewer;
    if (!delivery.Programs.Start || program == kNoProgram) return;
    // A viewer that starts and then fails (the desktop's opener finds no
    // program for the file) is said once it has ended, as one that cannot
    // be started is at once.
    const auto say = [command = commandText(program, file), file](const std::string& failure) {
      platform::ui::showError(
          "The Quillcastor Report Viewer cannot be accessed at this time. \r\rThe command to launch the required "
          "program was: \r\r" +
          command + "\r\r" + "and the error returned was '" + failure + "'" + "\r\r" + ViewerFailureAdvice(file));
    };
    const std::string failure = platform::process::openInDefaultProgram(file, program, say);
    if (!failure.empty()) say(failure);
  } catch (const std::exception& e) {
    platform::ui::showError(kViewerFailureText + std::string(e.what()));
  }
}

void LaunchPdfReader(PrintContext& ctx, Delivery& delivery) {
  try {
    const std::string& program = delivery.Programs.PdfReader;
    if (!delivery.Programs.Start || program == kNoProgram) return;
    const std::string file = ctx.Run.Line.OutputFileName;
    const auto say = [location = program.empty() ? std::string("xdg-open") : program, file](const std::string& why) {
      platform::ui::showError(vexo::common::PdfReaderFailureText(location, why, file));
    };
    const std::string failure = platform::process::openInDefaultProgram(file, program, say);
    if (!failure.empty()) say(failure);
  } catch (const std::exception& e) {
    platform::ui::showError(kReaderFailureText + std::string(e.what()));
  }
}

bool KeepsPdfForAddendum(const setup::RunLineResults& line) {
  return line.DeviceOutput && line.PdfOutput && line.PageCountPass;
}

bool PlaceMainReportAlone(PrintContext& ctx) {
  const setup::RunLineResults& line = ctx.Run.Line;
  if (!FollowsKeptMainReport(line)) return false;
  const std::optional<std::string> kept = KeptMainReportBytes(ctx.Run);
  if (!kept) return false;
  const std::string& main = *kept;
  if (line.PdfOutput) {
    WriteRunOutputFile(ctx, line.OutputFileName, main);
  } else {
    // Replaced or appended to as the addendum's report would have been.
    OutputFileWait wait;
    wait.Pump = ctx.Hooks.Pump;
    wait.Terminating = ctx.Hooks.Terminating;
    const bool replace = line.DelayedRun || line.ReplaceOutput;
    OutputFile file(line.OutputFileName, replace ? OutputFile::Start::Empty : OutputFile::Start::Append, wait,
                    RunOutputJudge(ctx.Run));
    file.Write(main);
    file.Commit();
    ctx.ReportTextPath = line.OutputFileName;
    ctx.Run.Control.MainReportRecords = LastPrintedCountOf(main);
  }
  return true;
}

std::string CountLine(const PrintContext& ctx, int count) {
  const setup::RunLineResults& line = ctx.Run.Line;
  const bool excluded = !line.DeviceOutput && line.ExcludedValuesPass;
  return std::to_string(count) + (excluded ? " records excluded." : " records printed.");
}

void EndReportOutput(PrintContext& ctx, Delivery& delivery, int count, PageCursor& cursor, PdfReaderStart reader) {
  const setup::RunLineResults& line = ctx.Run.Line;
  const bool labels = ctx.Run.Comm.MailLabels;
  ctx.Run.Control.RecordsCounted = count;
  if (line.DeviceOutput) {
    if (!labels && ctx.Sink) EmitLine(ctx, cursor, CountLine(ctx, count), 0);
    if (KeepsPdfForAddendum(line)) {
      KeepPdfDocument(ctx, MainReportPlace(ctx.Run));
      pump(ctx);
      return;
    }
    if (line.PdfOutput) {
      // The addendum's document went on from the main report's (page set-up):
      // the output takes both.
      SavePdfDocument(ctx, line.OutputFileName);
      pump(ctx);
      if (reader == PdfReaderStart::Start) LaunchPdfReader(ctx, delivery);
    } else if (ctx.Device && ctx.Device->Printing()) {
      ctx.Device->EndDoc();
    }
    return;
  }
  if (!labels && ctx.Sink) EmitLine(ctx, cursor, CountLine(ctx, count), 0);
}

}  // namespace kestrun::output
