// Where the print engine stands in a report: the position on the page, the
// rows printed since the last separator line, and whether records are still
// printing or the report is ending. One cursor per run, beside its print
// context; the print engine moves it, nothing else keeps a position.
//
// Stages: Records (from the start: each record call prints a record at Y) ->
// Ending (BeginReportEnd: the next call of the print engine is the end of the
// report, which prints the last subtotals and the totals instead of a record)
// -> Ended (ReportEnded: those lines are out, or the report has none; the
// count line and the end of the output follow). An end call that finds no
// record printed, or a stopped run, leaves the cursor Ending.
#pragma once

namespace kestrun::output {

class PageCursor {
 public:
  enum class Stage { Records, Ending, Ended };

  // --- The position ---------------------------------------------------------------------
  // Y runs down the page (text lines, printer pixels or PDF millimetres); X
  // is where a line starts (the left margin, or a label's column).
  double Y() const { return m_y; }
  double X() const { return m_x; }
  // To `y`: the top of a new page, or a position kept from earlier.
  void MoveTo(double y) { m_y = y; }
  void SetX(double x) { m_x = x; }
  // Down (or up) by `distance`, in one step: a sink adds each line's height
  // on its own, so that device pages keep their exact line positions.
  void Down(double distance) { m_y += distance; }
  void Up(double distance) { m_y -= distance; }

  // --- Rows since the last separator ---------------------------------------------------------
  // One-line records get an empty line after every fifth row; a page break,
  // a group's start and a separator line start the count again.
  int RowsSinceSeparator() const { return m_rowsSinceSeparator; }
  void SetRowsSinceSeparator(int rows) { m_rowsSinceSeparator = rows; }
  void CountRow() { ++m_rowsSinceSeparator; }
  void SeparatorPrinted() { m_rowsSinceSeparator = 0; }

  // --- The stage of the report ------------------------------------------------------------
  Stage CurrentStage() const { return m_stage; }
  // The next call of the print engine ends the report (Records -> Ending).
  void BeginReportEnd();
  // True while the end of the report is due and its totals are not out.
  bool Ending() const { return m_stage == Stage::Ending; }
  // The end of the report has printed what it prints (Ending -> Ended).
  void ReportEnded();

 private:
  double m_y = 0;
  double m_x = 0;
  int m_rowsSinceSeparator = 0;
  Stage m_stage = Stage::Records;
};

}  // namespace kestrun::output
