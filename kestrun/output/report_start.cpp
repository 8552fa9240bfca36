// The start of a report's output.
#include "kestrun/output/report_start.h"

#include <filesystem>

#include <stdexcept>

#include "common/report_file_encoding.h"
#include "kestrun/output/addendum_main_report.h"
#include "kestrun/output/device_sinks.h"
#include "kestrun/output/heading_blocks.h"
#include "kestrun/output/line_format.h"
#include "kestrun/output/page_layout.h"
#include "kestrun/output/page_setup.h"
#include "platform/printer/printer_device.h"
#include "kestrun/output/text_sink.h"
#include "kestrun/setup/comm_file.h"

namespace kestrun::output {
namespace {

constexpr const char* kBreakdownLine = "   Breakdown by additional coordinating attorneys";

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string baseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void printCommentAndBlocks(PrintContext& ctx, PageCursor& cursor, bool breakdownBlank) {
  const HeaderTexts header = ReportHeaderTexts(ctx);
  EmitLine(ctx, cursor, header.Comment, 1);
  if (!header.Annotation.empty()) PrintWrapped(ctx, header.Annotation, cursor);
  PrintSortsBlock(ctx, cursor);
  PrintRangesBlock(ctx, cursor);
  if (ctx.Setup().CoordAttyBreakdown) EmitLine(ctx, cursor, kBreakdownLine, breakdownBlank ? 1 : 0);
}

}  // namespace

void SplitHeaderComment(std::string& comment, std::string& annotation) {
  const auto marker = comment.find("!@#");
  if (marker == std::string::npos) {
    annotation.clear();
    return;
  }
  annotation.clear();
  for (char c : comment.substr(marker + 3)) {
    if (c == '`') {
      annotation += "\r\n";
    } else {
      annotation += c;
    }
  }
  comment.erase(marker);
}

HeaderTexts ReportHeaderTexts(const PrintContext& ctx) {
  HeaderTexts texts;
  texts.Comment = ctx.Run.Comm.HeaderComment;
  // The labels marker tells the kind of run; it is no text of the heading.
  const std::string marker = setup::kMailLabelsMarker;
  if (ctx.Run.Comm.MailLabels && texts.Comment.rfind(marker, 0) == 0) texts.Comment.erase(0, marker.size());
  SplitHeaderComment(texts.Comment, texts.Annotation);
  return texts;
}

void PrintWrapped(PrintContext& ctx, const std::string& source, PageCursor& cursor) {
  std::string text = source;
  // A remark between two "//" markers is the writer's own note.
  const auto first = text.find("//");
  if (first != std::string::npos) {
    const auto second = text.find("//", first + 2);
    if (second != std::string::npos) text.erase(first, second + 2 - first);
  }
  const auto width = static_cast<std::size_t>(std::max(ctx.Layout.LineWidth, 1));
  while (!text.empty()) {
    const std::string chunk = text.substr(0, width);
    const std::size_t lead = chunk.find_first_not_of(' ') == std::string::npos ? chunk.size() : chunk.find_first_not_of(' ');
    std::string piece = chunk.substr(lead);
    const auto cr = piece.find('\r');
    bool atBreak = false;
    bool emptyParagraph = false;
    if (cr != std::string::npos) {
      const std::size_t at = lead + cr;
      emptyParagraph = text.compare(at, 3, "\r\n\r") == 0;
      piece = piece.substr(0, cr) + " ";
      atBreak = true;
    }
    if (trimmed(piece).empty()) {
      // Only blanks and line breaks left: the text has ended. A line break
      // with text after it is an empty line of the annotation; what follows
      // it is still printed.
      if (!atBreak || text.find_first_not_of(" \r\n", lead + cr) == std::string::npos) break;
      EmitLine(ctx, cursor, " ", 0);
      text.erase(0, lead + cr + (text.compare(lead + cr, 2, "\r\n") == 0 ? 2 : 1));
      continue;
    }
    std::size_t consumed = 0;  // characters of `piece` written
    if (piece.find(' ') == std::string::npos || piece.size() < width) {
      EmitLine(ctx, cursor, piece, 0);
      consumed = atBreak ? cr : piece.size();
    } else {
      const auto lastBlank = piece.find_last_of(' ');
      const std::string line = trimmed(piece.substr(0, lastBlank + 1));
      if (line.empty()) break;
      EmitLine(ctx, cursor, line, 0);
      consumed = atBreak && lastBlank + 1 >= piece.size() ? cr : lastBlank + 1;
    }
    if (emptyParagraph) EmitLine(ctx, cursor, " ", 0);
    std::size_t drop = lead + consumed;
    if (atBreak && drop == lead + cr && text.compare(drop, 2, "\r\n") == 0) drop += 2;
    text.erase(0, std::min(drop, text.size()));
    for (int pair = 0; pair < 2 && text.rfind("\r\n", 0) == 0; ++pair) text.erase(0, 2);
  }
  EmitLine(ctx, cursor, "", 0);
}

void SelectPrinterByName(PrintContext& ctx) {
  if (!ctx.Device) throw std::runtime_error("No printer is available for this report.");
  PrinterDevice& device = *ctx.Device;
  try {
    const std::vector<std::string> names = device.PrinterNames();
    device.SelectDefaultPrinter();
    for (const std::string& name : names) {
      if (name == ctx.Run.Line.PrinterName) {
        device.SelectPrinter(name);
        break;
      }
    }
  } catch (const std::exception&) {
    // The default printer stays current.
    try {
      device.SelectDefaultPrinter();
    } catch (const std::exception&) {
    }
  }
}

void StartDeviceReport(PrintContext& ctx, PageCursor& cursor) {
  SelectPrinterByName(ctx);
  PrinterDevice& device = *ctx.Device;
  device.ResetPrinter();
  setup::RunLineResults& line = ctx.Run.Line;
  if (ctx.Run.Comm.MailLabels) line.OrientationCode = 'R';
  const bool portrait = line.OrientationCode == 'R';
  const std::string orientation = portrait ? "  (Portrait)" : "  (Landscape)";
  const bool pdf = line.PdfOutput;
  device.SetOrientation(portrait);
  if (!pdf) {
    ctx.Sink = std::make_unique<PrinterSink>(device, ctx.Metrics);
    if (ctx.Hooks.SetDestination) ctx.Hooks.SetDestination(line.DestinationText + orientation);
    device.BeginDoc(ctx.Run.Comm.ReportTitle);
  } else {
    ctx.Sink = std::make_unique<PdfSink>(ctx.PdfDocument, ctx.Metrics);
    if (ctx.Hooks.SetDestination) ctx.Hooks.SetDestination("Printing to " + line.OutputFileName + orientation);
  }
  ctx.DeviceOutputOpen = true;
  SetupPageMetrics(ctx, portrait, pdf, cursor);
  ProvideReportFont(ctx);
  if (!line.ExcludedValuesPass) ctx.Page.PageNumber = 0;
  cursor.MoveTo(ctx.Metrics.TopMargin);
  PrintPageHeader(ctx, cursor);
  printCommentAndBlocks(ctx, cursor, true);
}

void StartTextReport(PrintContext& ctx, PageCursor& cursor, bool& opened) {
  const setup::RunLineResults& line = ctx.Run.Line;
  cursor.MoveTo(0);
  const std::string path = line.OutputFileName;
  if (line.ScreenOutput != 0) {
    ctx.ViewerArgument = std::filesystem::path(path).parent_path().string() + "/ " + baseName(path) + " 10 W";
  }
  // The screen file goes to the desktop's viewer; a text or data file keeps
  // the office's encoding. An unknown one stops the run before the file.
  const platform::text::TextEncoding encoding =
      vexo::common::ReportFileEncoding(line.ScreenOutput != 0, ctx.Run.Program.TextFileEncoding);
  opened = true;
  ctx.ReportTextPath = path;
  // Another run writing the same file is waited for, window events handled.
  OutputFileWait wait;
  wait.Pump = ctx.Hooks.Pump;
  wait.Terminating = ctx.Hooks.Terminating;
  // A delayed run, and a run told to, replace the file's content.
  const bool replace = line.DelayedRun || line.ReplaceOutput;
  // An appended report's preview lines start at the file's end.
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  const std::uint64_t previewFrom = ec || replace ? 0 : static_cast<std::uint64_t>(size);
  if (KeepsMainReportForAddendum(line)) {
    // The first run of two keeps the main report for the second, which
    // writes both into the file.
    ctx.Sink = std::make_unique<TextSink>(MainReportPlace(ctx.Run), ctx.Preview, encoding);
    ctx.ReportTextPath.clear();
    ctx.Page.PageNumber = 0;
  } else if (line.ExcludedValuesPass) {
    // The main report the first run kept, then this run's pages, go into the
    // file in one step: it holds what it held, or both whole.
    const std::string main = KeptMainReportBytes(ctx.Run).value_or(std::string());
    auto sink = std::make_unique<TextSink>(path, ctx.Preview, replace, wait, encoding, RunOutputJudge(ctx.Run));
    sink->WriteBytes(main);
    ctx.Sink = std::move(sink);
    // The end of the run names the main report's count beside this one's.
    ctx.Run.Control.MainReportRecords = LastPrintedCountOf(main);
    if (ctx.Preview) {
      ctx.Preview->LoadLines(ReportLinesOf(main, encoding));
      ctx.Preview->SetItalic();
      ctx.Preview->SetFile(path, previewFrom, encoding);
    }
  } else {
    ctx.Sink = std::make_unique<TextSink>(path, ctx.Preview, replace, wait, encoding, RunOutputJudge(ctx.Run));
    ctx.Page.PageNumber = 0;
    if (ctx.Preview) ctx.Preview->SetFile(path, previewFrom, encoding);
  }
  ctx.TextOutputOpen = true;
  if (line.DelimitedExport) return;
  ctx.Metrics.LineHeight = 1;
  if (!ctx.Run.Comm.MailLabels && !line.ExcludedValuesPass) {
    PrintPageHeader(ctx, cursor);
    printCommentAndBlocks(ctx, cursor, false);
  } else if (!ctx.Run.Comm.MailLabels) {
    PrintPageHeader(ctx, cursor);
  }
  EmitLine(ctx, cursor, "", 0);
}

void PrintReportHeading(PrintContext& ctx, PageCursor& cursor) {
  if (!ctx.Prepared()) ctx.PrepareForRun();
  ctx.HeadingPrinted = true;
  const bool labels = ctx.Run.Comm.MailLabels;
  if (!labels) BuildLineFormat(ctx);
  if (ctx.Run.Line.DeviceOutput) {
    if (!ctx.DeviceOutputOpen) StartDeviceReport(ctx, cursor);
  } else if (!ctx.TextOutputOpen) {
    bool opened = false;
    StartTextReport(ctx, cursor, opened);
  }
  if (!labels) PrintColumnHeadings(ctx, cursor);
}

}  // namespace kestrun::output
