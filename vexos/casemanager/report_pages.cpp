/*
 * Lays out case manager report records on printed pages, in a PDF document, in a text file, or as
 * one delimited line per record for a data export. A ReportPages writes nothing until its first
 * printRecord, which calls start to open the chosen output and write the page header, the sort and
 * range block and the column headings; an export writes only the headings. Before each printed
 * line, checkPageBreak starts a new page when the record would not fit above the page limit or the
 * paginate value has changed. Every line goes through write to the one LineWriter at the running
 * position m_y, and end or abandon then finish whatever start opened.
 */
#include "vexos/casemanager/report_pages.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/delimited_line.h"
#include "platform/com/bstr.h"
#include "vexos/store/record_text.h"

namespace vexo::casemanager {
namespace {

using store::Trim;
using store::TrimRight;

// Grid lines printed for a record that does not wrap; also the cap used when a wrapped record is
// raised towards the layout's highest line.
constexpr int kStackedLines = 3;  // the last line a field may be stacked on
// On single-line reports, an empty line follows every fifth record.
constexpr int kSingleLineGroup = 5;

// A data file exports, printer and PDF output are printed pages, and every other destination
// writes plain text.
OutputMode modeOf(Destination destination) {
  switch (destination) {
    case Destination::DataFile: return OutputMode::Export;
    case Destination::Printer:
    case Destination::Pdf: return OutputMode::Printed;
    default: return OutputMode::Text;
  }
}

}  // namespace

// Only columns 1-21 of the 26-column grid take part. Example: a width of 5 and a cell "ABCDEFG"
// give "ABCDE" and then a blank, six characters.
std::string CaseManagerLine(const CellGrid& cells, int line, const store::NumberedTable<int, 1, 21>& widths) {
  std::string text;
  for (int column = 1; column <= 21; ++column) {
    const int w = widths[column];
    // The value cut to the column, then its separating blank: a long value
    // never runs into the next column.
    if (w > 0) text += store::FitText(store::FitText(cells[column][line], static_cast<std::size_t>(w)), static_cast<std::size_t>(w + 1));
  }
  return text;
}

std::string CaseManagerPageHeaderLine(const std::string& title, int lineWidth, const std::string& date, int page) {
  const int length = static_cast<int>(title.size());
  // Example: a 10-character title and a line width of 80 give w = max(80, 73) + 2 = 82, so each
  // gap is (82 - 10 - 55) / 2 = 8 blanks; the gap never falls below 3.
  const int w = std::max(lineWidth, length + 63) + 2;
  const std::string gap(static_cast<std::size_t>(std::max((w - length - 55) / 2, 3)), ' ');
  return title + gap + "Quillcastor Case Manager VEXO Report" + gap + date + "  Page " + std::to_string(page);
}

// The mode is fixed here from the destination; report, layout and choices are held by reference,
// so they must outlive this object.
ReportPages::ReportPages(const CaseManagerReport& report, const ReportLayout& layout,
                         const CaseManagerPrintChoices& choices, PageDevices devices, std::string todayText,
                         std::string textFilePath, platform::text::TextEncoding textEncoding)
    : m_report(report),
      m_layout(layout),
      m_choices(choices),
      m_devices(std::move(devices)),
      m_today(std::move(todayText)),
      m_textPath(std::move(textFilePath)),
      m_textEncoding(textEncoding),
      m_mode(modeOf(choices.destination)) {}

// ---- Start -----------------------------------------------------------------------------------------

void ReportPages::start() {
  // Set before anything can throw, so end and abandon still close a partly opened output.
  m_started = true;
  if (m_mode == OutputMode::Printed) {
    startPrinted();
  } else {
    // Text and export output both go through a TextFileWriter; m_writer owns it, while m_textFile
    // keeps the pointer that end and abandon use to close it.
    auto file = std::make_unique<TextFileWriter>(m_textPath, m_choices.append, m_textEncoding);
    m_textFile = file.get();
    m_writer = std::move(file);
    // An export gets no page header, no sort or range block and no page count.
    if (m_mode == OutputMode::Export) {
      headings(false);
      return;
    }
    startText();
  }
  // The counter is reset so the first pageHeader prints page 1; m_y starts at the top offset,
  // which is 0 for text.
  m_pageCounter = 0;
  m_y = m_topOffset;
  pageHeader();
  write("", 1);
  headBlock();
  headings();
}

// StartCaseManagerPrint: the chosen printer (else the default one) with its
// default settings, in the chosen orientation; the PDF document made on its
// page, or the print job begun.
void ReportPages::startPrinted() {
  platform::printer::PrinterDevice* printer = m_devices.printer;
  // The chosen printer is selected only when its name is in the printer list; otherwise the
  // default printer is used.
  if (!printer) throw std::runtime_error("No printer is available for this report.");
  const auto names = printer->PrinterNames();
  if (std::find(names.begin(), names.end(), m_choices.printerName) != names.end())
    printer->SelectPrinter(m_choices.printerName);
  else
    printer->SelectDefaultPrinter();
  printer->ResetPrinter();
  printer->SetOrientation(m_choices.portrait);
  const int lineWidth = m_report.lineWidth;
  PrintedPage page;
  if (m_choices.destination == Destination::Pdf) {
    // The PDF page is set up on the printer, so PDF output also needs a printer.
    if (!m_devices.createPdfDocument) throw std::runtime_error("The PDF writer is not available.");
    m_pdf = m_devices.createPdfDocument();
    if (!m_pdf) throw std::runtime_error("The PDF writer could not be created.");
    page = SetUpPdfPage(*printer, *m_pdf.get(), m_report.title, m_choices.portrait, m_choices.pageLength, lineWidth);
    m_writer = std::make_unique<PdfWriter>(*m_pdf.get(), page.lineHeight);
  } else {
    printer->BeginDoc(m_report.title);
    // Set only after BeginDoc has returned, so end and abandon call EndDoc only for a job that was
    // begun.
    m_printing = true;
    page = SetUpPrinterPage(*printer, m_choices.portrait, m_choices.pageLength, lineWidth);
    m_writer = std::make_unique<PrinterWriter>(*printer, page.lineHeight);
  }
  // These page metrics drive the fit arithmetic in checkPageBreak.
  m_lineHeight = page.lineHeight;
  m_pageLimit = page.pageLimit;
  m_topOffset = page.topOffset;
  m_x = page.x;
}

// StartCaseManagerText: lines of one unit; PageLen lines a page (60 when it
// is not a number).
void ReportPages::startText() {
  m_lineHeight = 1.0;
  m_topOffset = 0;
  m_x = 0;
  m_pageLimit = PageLengthLines(m_choices.pageLength).value_or(60);
}

void ReportPages::write(const std::string& text, int extra) { m_writer->write(extra, m_x, m_y, text); }

// ---- The head of the report and of each page ------------------------------------------------------------

void ReportPages::pageHeader() {
  // Incremented before the header line is built, so the first page reads Page 1.
  ++m_pageCounter;
  write("");
  write(CaseManagerPageHeaderLine(m_report.title, m_report.lineWidth, m_today, m_pageCounter));
}

void ReportPages::headBlock() {
  // 24 blanks, the width of both labels below, so continuation lines line up under the first
  // heading.
  const std::string indent(24, ' ');
  for (std::size_t i = 0; i < m_layout.sortHeadings.size(); ++i)
    write((i == 0 ? "          Sort Fields:  " : indent) + m_layout.sortHeadings[i]);
  if (!m_layout.sortHeadings.empty()) write("");
  for (std::size_t i = 0; i < m_layout.rangeHeadings.size(); ++i) {
    write((i == 0 ? "         Range Fields:  " : indent) + m_layout.rangeHeadings[i]);
    // Only the heading at multipleRangeHeading lists the multiple ranges, indented by 55 blanks;
    // the list stops at the first pair with a blank end.
    if (static_cast<int>(i) != m_layout.multipleRangeHeading) continue;
    for (const store::RangePair& pair : m_report.definition.MultipleRanges) {
      if (store::IsBlank(pair.From) || store::IsBlank(pair.To)) break;
      write(std::string(55, ' ') + Trim(pair.From) + " - " + Trim(pair.To));
    }
  }
  if (!m_layout.rangeHeadings.empty()) write("");
}

void ReportPages::headings(bool emptyLine) {
  for (int line = 1; line <= kGridLines; ++line) {
    const std::string text = CaseManagerLine(m_layout.headings, line, m_report.columnWidths);
    // The first blank heading line ends the block, so heading lines below it are never printed.
    if (TrimRight(text).empty()) break;
    write(text);
  }
  if (emptyLine) write("");
}

// ---- Records ----------------------------------------------------------------------------------------------

void ReportPages::printRecord(const CellGrid& cells) {
  if (!m_started) start();
  if (m_mode == OutputMode::Export) {
    exportRecord(cells);
    return;
  }
  int lines = kStackedLines;
  if (m_layout.wrap) {
    lines = 1;
    while (lines < kGridLines && !TrimRight(CaseManagerLine(cells, lines + 1, m_report.columnWidths)).empty()) ++lines;
    lines = std::max(lines, std::min(m_layout.highestLine, kStackedLines));
  }
  // What must fit on the page: the report's highest line, or all of a wrapped record.
  const int recordLines = std::max(m_layout.wrap ? lines : 1, m_layout.highestLine);
  for (int line = 1; line <= lines; ++line) {
    const std::string text = CaseManagerLine(cells, line, m_report.columnWidths);
    if (TrimRight(text).empty()) break;
    // The fit is checked again before every line, against the whole record's line count.
    checkPageBreak(cells, recordLines);
    write(text);
    // Updated after each written line, so it stays unset until the first record is printed and no
    // paginate break can come before it.
    if (m_layout.paginateColumn > 0) m_lastPaginate = paginateValue(cells);
  }
  // Multi-line and wrapped records are each followed by an empty line; that line is skipped when
  // m_y has reached the page limit.
  if (m_layout.highestLine > 1 || m_layout.wrap) {
    if (m_y < m_pageLimit) write("");
  } else if (++m_lineCounter >= kSingleLineGroup) {
    if (m_y < m_pageLimit) write("");
    m_lineCounter = 0;
  }
}

std::string ReportPages::paginateValue(const CellGrid& cells) const {
  return Trim(cells[m_layout.paginateColumn][m_layout.paginateLine]);
}

// CheckPageBreak: a new page when the record does not fit, or when the
// paginate field's value changes (not before the first record printed).
void ReportPages::checkPageBreak(const CellGrid& cells, int lines) {
  const double h = m_lineHeight, p = m_pageLimit;
  // A record fits when it ends at least two lines above the limit. Example: h = 1, p = 60, m_y =
  // 50 and 3 lines give 58 >= 53, which fits.
  const bool fits = p - 2 * h >= lines * h + m_y;
  const bool paginate = m_layout.paginateColumn > 0 && m_lastPaginate && paginateValue(cells) != *m_lastPaginate;
  if (fits && !paginate) return;
  if (m_mode == OutputMode::Text) {
    // A text page is filled out: when the record would still fit within a four-line margin, blank
    // lines are written until m_y reaches p - 7h, otherwise a single write carries the remaining
    // count as its extra. Each empty write must move m_y on for this loop to end.
    if (p - 4 * h >= lines * h + m_y) {
      while (p - 7 * h > m_y) write("");
    } else {
      write("", std::max(static_cast<int>(p - std::round(m_y) - 1), 0));
    }
  }
  newPage();
}

void ReportPages::newPage() {
  // Later pages repeat the page header and headings but not the sort and range block, and the
  // five-record grouping restarts.
  m_y = m_topOffset;
  if (m_mode == OutputMode::Printed) m_writer->newPage();
  pageHeader();
  write("", 1);
  headings();
  m_lineCounter = 0;
}

// ---- Data files ---------------------------------------------------------------------------------------

// A printed slot's whole text: its cell and the lines it wrapped onto.
namespace {
std::string slotText(const CellGrid& cells, const CaseManagerSlot& slot) {
  std::string text = Trim(cells[slot.column][slot.line]);
  // A wrapped slot takes the cells below it up to the first blank one, joined by single blanks.
  if (!slot.wrap) return text;
  for (int line = slot.line + 1; line <= kGridLines && !Trim(cells[slot.column][line]).empty(); ++line)
    text += " " + Trim(cells[slot.column][line]);
  return text;
}
}  // namespace

void ReportPages::exportRecord(const CellGrid& cells) {
  std::vector<std::string> fields;
  // Fields follow slot order, not column order; unused, range-only and column-less slots are left
  // out.
  for (int s = 1; s <= store::ReportDefinition::kPrintedSlots; ++s) {
    const store::TFld& f = m_report.definition.ReportFields[s];
    const CaseManagerSlot& slot = m_layout.slotPlans[s];
    if (!slot.used() || f.Column <= 0 || f.RangeOnly) continue;
    fields.push_back(slotText(cells, slot));
  }
  write(common::DelimitedLine(fields, common::kQuotedCommaDelimiter));
}

// ---- End ------------------------------------------------------------------------------------------------

void ReportPages::end(const std::string& pdfPath) {
  // A run that printed no record never started, so no file or job was opened.
  if (!m_started) return;
  if (m_textFile) m_textFile->close();
  if (m_pdf) {
    platform::com::Bstr file(platform::com::utf8ToUtf16(pdfPath));
    CheckPdfResult(m_pdf->SavePDF(file.in()));
  }
  // Cleared before EndDoc, so a second end does not end the job again.
  if (m_printing && m_devices.printer && m_devices.printer->Printing()) {
    m_printing = false;
    m_devices.printer->EndDoc();
  }
}

void ReportPages::abandon(const std::string& pdfPath) noexcept {
  // Each step has its own try, so one failure does not skip the rest; the PDF save result is not
  // checked here.
  try {
    if (m_textFile) m_textFile->close();
  } catch (...) {
  }
  try {
    if (m_pdf) {
      platform::com::Bstr file(platform::com::utf8ToUtf16(pdfPath));
      m_pdf->SavePDF(file.in());
    }
  } catch (...) {
  }
  try {
    if (m_printing && m_devices.printer && m_devices.printer->Printing()) m_devices.printer->EndDoc();
    m_printing = false;
  } catch (...) {
  }
}

}  // namespace vexo::casemanager
