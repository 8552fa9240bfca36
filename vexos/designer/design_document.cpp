/*
 * Implements the shared document operations: finding highest columns and per-cent pairs, resetting
 * slots, and filling column-box rows with captions, ranges and component text. DocumentView works
 * on a DesignDocument that it does not own, reading family, catalogue, format and text measure
 * from its DesignContext. The box-Tag helpers work together: placement gives field boxes Tags of
 * 100 and up, settleEmptyBoxes numbers every empty box after the highest column, revealNextColumn
 * shows the empty box that follows a given Tag, and boxWithTag finds a box back. recalcReportWidth
 * derives per-column and total widths from the same slots.
 */
#include "vexos/designer/design_document.h"

#include <algorithm>

#include "vexos/designer/captions.h"
#include "vexos/designer/column_text.h"
#include "vexos/designer/shown_failure.h"
#include "common/file_date.h"
#include "vexos/designer/time_text.h"
#include "vexos/store/definition_writer.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {

DesignEnvironment DesignEnvironment::FromSession(const session::Session& session) {
  DesignEnvironment environment;
  environment.workingDate = session.workingDate.fileDate;
  environment.workingDateDisplay = session.workingDate.display;
  environment.monthFirst = session.systemOptions.monthFirst;
  // Matches only an exact "Y"; any other text, including lower case or padded text, gives false.
  environment.altIdCap = session.systemOptions.altIdCap == "Y";
  environment.format = session.format;
  environment.developerTrace = session.startup.developerTrace;
  return environment;
}

int HighestColumn(const store::ReportDefinition& definition) {
  int highest = 0;
  for (int n = 1; n <= kColumnBoxes; ++n) {
    const store::TFld& f = definition.ReportFields[n];
    // Only in-use slots count; when none is in use the result is 0.
    if (f.inUse()) highest = std::max(highest, f.Column);
  }
  return highest;
}

int PerCentColumnOf(const store::ReportDefinition& definition, int base) {
  const store::TFld& b = definition.ReportFields[base];
  // The base must be in use and carry a positive MatchColumn; the first other in-use per-cent slot
  // standing at that column and line is returned.
  if (!b.inUse() || b.MatchColumn <= 0) return 0;
  for (int n = 1; n <= kColumnBoxes; ++n) {
    const store::TFld& f = definition.ReportFields[n];
    if (n != base && f.inUse() && f.PerCent && f.Column == b.MatchColumn && f.Line == b.MatchLine) return n;
  }
  return 0;
}

int BaseOfPerCent(const store::ReportDefinition& definition, int perCent) {
  const store::TFld& p = definition.ReportFields[perCent];
  // The reverse lookup: the first other in-use slot whose Match column and line point at this
  // per-cent slot's place; it need not be a per-cent slot itself.
  if (!p.inUse() || !p.PerCent || p.Column <= 0) return 0;
  for (int n = 1; n <= kColumnBoxes; ++n) {
    const store::TFld& f = definition.ReportFields[n];
    if (n != perCent && f.inUse() && f.MatchColumn == p.Column && f.MatchLine == p.Line) return n;
  }
  return 0;
}

void DocumentView::clearFieldSlot(int number) {
  store::TFld& f = slot(number);
  // A default TFld is the start, so every field not copied below goes back to its default value.
  store::TFld cleared;
  cleared.Code = f.Code;
  cleared.WorkFrom = f.WorkFrom;
  cleared.WorkTo = f.WorkTo;
  cleared.CmFileCode = f.CmFileCode;
  cleared.CmFieldCode = f.CmFieldCode;
  cleared.WrappedText = f.WrappedText;
  cleared.UseAddlCcas = f.UseAddlCcas;
  cleared.DateRangeLetter = f.DateRangeLetter;
  // These three are set explicitly rather than left at the TFld defaults.
  cleared.CatalogueIndex = -1;
  cleared.InvoiceStatus = 3;
  cleared.ColumnVisible = true;
  f = cleared;
}

void DocumentView::fitCaptionToColumn(int number, int index, const std::string& caption) {
  const std::vector<std::string> rows =
      FitCaptionToColumn(family(), index, caption, *m_ctx.measure, m_ctx.columnTextWidth);
  ColumnBox& b = box(number);
  // at() throws std::out_of_range if the fitted caption has more rows than the box; rows not
  // returned keep their previous text.
  for (std::size_t r = 0; r < rows.size(); ++r) b.rows.at(r) = rows[r];
}

void DocumentView::setColumnRangeText(int number, const std::string& designation, const std::string& from,
                                      const std::string& to) {
  const auto rows = ColumnRangeText(designation, from, to, *m_ctx.measure, m_ctx.columnTextWidth);
  box(number).rows[4] = rows[0];
  box(number).rows[5] = rows[1];
}

std::string DocumentView::shownRangeValue(const store::TFld& f, const std::string& value) const {
  // Blank values show with trailing blanks removed; dates and times are trimmed before conversion.
  if (store::IsBlank(value)) return store::TrimRight(value);
  const std::string kind = store::Trim(f.Kind);
  const common::FormatSettings& format = m_ctx.environment->format;
  if (kind == "D" || kind == "DT") return common::FileDateToDisplay(store::Trim(value), true, format);
  if (kind == "T") return FileTimeToDisplay(value, format);
  return value;
}

void DocumentView::showFieldRange(int number, const store::TFld& f) {
  // This code shows only a Y-or-blank designation, never from or to text.
  if (f.Code == "H01") {
    setColumnRangeText(number, store::Trim(f.RangeType) == "Y" ? "Y" : " ", "", "");
    return;
  }
  const std::string kind = store::Trim(f.Kind);
  const common::FormatSettings& format = m_ctx.environment->format;
  std::string from = store::TrimRight(f.RangeFrom), to = store::TrimRight(f.RangeTo);
  if (kind == "T") {
    from = FileTimeToDisplay(f.RangeFrom, format);
    to = FileTimeToDisplay(f.RangeTo, format);
  } else if (kind == "D") {
    from = common::FileDateToDisplay(store::Trim(f.RangeFrom), true, format);
    to = common::FileDateToDisplay(store::Trim(f.RangeTo), true, format);
  } else if (store::IsAllocationPaymentField(family(), f.Code) && store::Trim(f.RangeType) != "X") {
    // For allocation-payment fields whose range type is not X, the To value is cut to its first 18
    // characters and trimmed.
    to = store::Trim(f.RangeTo.substr(0, std::min<std::size_t>(f.RangeTo.size(), 18)));
  }
  setColumnRangeText(number, f.RangeType, from, to);
}

void DocumentView::showComponentColumns(int number, const store::TCalcFld& calc) {
  ColumnBox& b = box(number);
  const auto rows = ComponentColumnsInfo(calc.Components, calc.Action, calc.ResultFormat);
  b.rows[2] = rows[0];
  b.rows[3] = rows[1];
  // The hint joins the two rows trimmed with "\r", omitting the second when it is blank.
  b.hint = store::Trim(rows[0]) + (store::IsBlank(rows[1]) ? "" : "\r" + store::Trim(rows[1]));
}

void DocumentView::revealNextColumn(int tag) {
  const int wanted = tag % 100 + 101;
  for (ColumnBox& b : m_doc.boxes) {
    // Only the first hidden box with that Tag is shown; when none matches, nothing changes.
    if (b.tag == wanted && !b.visible) {
      b.visible = true;
      return;
    }
  }
}

void DocumentView::settleEmptyBoxes(bool showWaiting, int removed) {
  // With a highest column of 3 the empty boxes are numbered from 104; numbering never goes above
  // kParkedTag.
  const int first = std::min(101 + highestColumn(), kParkedTag);
  int next = first;
  // The shown ones, the hidden ones, the parked ones, and the one just
  // removed: a box parked earlier counts on with the others, so every free
  // slot keeps a column of its own to be revealed in (a report of f fields
  // reaches column f at most, so its 21 - f empty boxes fit up to 121).
  enum class Kind { Shown, Hidden, Parked, Removed };
  const auto kindOf = [removed](int n, const ColumnBox& b) {
    if (n == removed) return Kind::Removed;
    return b.visible ? Kind::Shown : b.tag == kParkedTag ? Kind::Parked : Kind::Hidden;
  };
  for (const Kind kind : {Kind::Shown, Kind::Hidden, Kind::Parked, Kind::Removed}) {
    for (int n = 1; n <= kColumnBoxes; ++n) {
      ColumnBox& b = box(n);
      if (slot(n).inUse() || kindOf(n, b) != kind) continue;
      // Numbers run on across the four passes; once they pass kParkedTag, every later box shares
      // kParkedTag.
      b.tag = std::min(next++, kParkedTag);
    }
  }
  if (!showWaiting) return;
  int waiting = 0;
  for (int n = 1; n <= kColumnBoxes; ++n) {
    if (slot(n).inUse()) continue;
    // An empty box already on show means nothing more is needed.
    if (box(n).visible) return;
    // The first empty box is taken unless a later one already holds the first free Tag.
    if (waiting == 0 || (box(n).tag == first && box(waiting).tag != first)) waiting = n;
  }
  if (waiting == 0) return;
  box(waiting).tag = first;
  box(waiting).visible = true;
}

void DocumentView::recalcReportWidth() {
  RunShowingFailure("Unknown error in width recalculation routine.", [this] {
    // Widths of columns no longer used must not survive from an earlier pass.
    for (int& width : m_doc.columnWidths) width = 0;
    const bool byWidth = !rowLayout();
    bool used[kColumnBoxes + 1] = {};
    for (int n = 1; n <= kColumnBoxes; ++n) {
      store::TFld& f = slot(n);
      if (!f.inUse() || f.RangeOnly || f.Column < 1 || f.Column > kColumnBoxes) continue;
      // Without a row layout, a slot's effective width is its declared width.
      if (byWidth) f.EffectiveWidth = f.Width;
      // A column is as wide as its widest printed slot.
      m_doc.columnWidths[f.Column] = std::max(m_doc.columnWidths[f.Column], f.EffectiveWidth);
      used[f.Column] = true;
    }
    // Starting at -1 and adding one per used column leaves one separator between columns: widths
    // 10 and 8 total 19.
    int total = -1;
    bool any = false;
    for (int column = 1; column <= kColumnBoxes; ++column) {
      if (!used[column]) continue;
      any = true;
      total += m_doc.columnWidths[column] + 1;
    }
    m_doc.reportWidth = any ? total : 0;
  });
}

int DocumentView::boxWithTag(int tag) const {
  for (int n = 1; n <= kColumnBoxes; ++n)
    if (m_doc.boxes[n].tag == tag) return n;
  // No box holds the Tag.
  return 0;
}

}  // namespace vexo::designer
