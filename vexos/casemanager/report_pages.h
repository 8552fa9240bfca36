// The pages of a case manager report: each record laid out by the line
// format of the report's columns, under a page header, the block of sort
// and range fields and the column headings, with page breaks by length and
// by the paginate field; or, for a data file, one delimited line per record.
//
// States: waiting (nothing written) -> started (by the first record: the
// output is open and its head written) -> ended (end(): the printed job or
// the PDF document finished, the text file closed).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/date.h"
#include "vexos/casemanager/line_writers.h"
#include "vexos/casemanager/print_choices.h"
#include "vexos/casemanager/report_layout.h"

namespace vexo::casemanager {

enum class OutputMode { Export, Printed, Text };

// What the pages draw on.
struct PageDevices {
  platform::printer::PrinterDevice* printer = nullptr;  // printer output and the page of PDF output
  std::function<PdfDocumentPtr()> createPdfDocument;
};

// The line of `cells` line `line` by the columns' printed widths: each
// column of width w above 0 as its text cut to w and one blank.
std::string CaseManagerLine(const CellGrid& cells, int line, const store::NumberedTable<int, 1, 21>& widths);

// The page header line (PrintCaseManagerPageHeader).
std::string CaseManagerPageHeaderLine(const std::string& title, int lineWidth, const std::string& date, int page);

class ReportPages {
 public:
  ReportPages(const CaseManagerReport& report, const ReportLayout& layout, const CaseManagerPrintChoices& choices,
              PageDevices devices, std::string todayText, std::string textFilePath,
              platform::text::TextEncoding textEncoding = platform::text::TextEncoding::Windows1252);

  OutputMode mode() const { return m_mode; }
  bool started() const { return m_started; }
  int pages() const { return m_pageCounter; }

  // PrintCaseManagerRecord; the first record starts the output.
  void printRecord(const CellGrid& cells);

  // The end of the output (J 1-2 without the delivery): the text file
  // closed, the PDF document saved to `pdfPath`, the print job ended.
  // Nothing when the output was never started. Raises on a failure.
  void end(const std::string& pdfPath);
  // After a failure: ends what was begun without raising (a begun PDF
  // document is saved, a running print job ended, the text file closed).
  void abandon(const std::string& pdfPath) noexcept;

 private:
  void start();
  void startPrinted();
  void startText();
  void write(const std::string& text, int extra = 0);
  void pageHeader();
  void headBlock();
  // The column headings; printed pages and text files leave an empty line
  // below them, a data export does not.
  void headings(bool emptyLine = true);
  void exportRecord(const CellGrid& cells);
  void checkPageBreak(const CellGrid& cells, int lines);
  void newPage();
  std::string paginateValue(const CellGrid& cells) const;

  const CaseManagerReport& m_report;
  const ReportLayout& m_layout;
  const CaseManagerPrintChoices& m_choices;
  PageDevices m_devices;
  std::string m_today;
  std::string m_textPath;
  platform::text::TextEncoding m_textEncoding;
  OutputMode m_mode;

  bool m_started = false;
  std::unique_ptr<LineWriter> m_writer;
  TextFileWriter* m_textFile = nullptr;
  PdfDocumentPtr m_pdf;
  bool m_printing = false;
  double m_lineHeight = 1.0;
  double m_y = 0;
  double m_pageLimit = 60;
  double m_topOffset = 0;
  double m_x = 0;
  int m_pageCounter = 0;
  int m_lineCounter = 0;
  std::optional<std::string> m_lastPaginate;
};

}  // namespace vexo::casemanager
