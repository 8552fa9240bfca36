#include "vexos/designer/windows/column_box_view.h"

#include <QPainter>

#include "platform/ui/qt_ui.h"
#include "vexos/store/record_text.h"

namespace vexo::designer::windows {
namespace {

const QColor kPurple(0x80, 0x00, 0x80);
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kBlue(0x00, 0x00, 0xff);
const QColor kSilver(0xc0, 0xc0, 0xc0);

QFont boxFont(bool bold) {
  QFont font("Arial");
  font.setPointSizeF(7);
  font.setBold(bold);
  return font;
}

}  // namespace

ColumnBoxView::ColumnBoxView(const DesignModel& model, int slot, int rowHeight, QWidget* parent)
    : QWidget(parent), m_model(model), m_slot(slot), m_rowHeight(rowHeight) {
  setObjectName(QString("ListBox%1").arg(slot));
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(false);
}

void ColumnBoxView::setCurrent(bool current) {
  m_current = current;
  update();
}

void ColumnBoxView::place(int boxWidth, int boxHeight) {
  const ColumnBox& box = m_model.box(m_slot);
  const int column = std::max(box.column(), 1);
  const int line = std::max(box.line(), 1);
  setGeometry((boxWidth + 1) * (column - 1) + 2, (line - 1) * (boxHeight + 1), boxWidth, boxHeight);
}

void ColumnBoxView::refresh() {
  const ColumnBox& box = m_model.box(m_slot);
  setVisible(box.visible);
  setToolTip(platform::ui::messageText(box.hint));
  update();
}

void ColumnBoxView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void ColumnBoxView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void ColumnBoxView::drawMark(QPainter& painter, const QRect& area, const QString& text, const QColor& colour) const {
  painter.save();
  painter.setPen(colour);
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(area.adjusted(0, 0, -1, -1), 2, 2);
  QFont font = boxFont(true);
  font.setPointSizeF(6);
  painter.setFont(font);
  painter.drawText(area, Qt::AlignCenter, text);
  painter.restore();
}

void ColumnBoxView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const ColumnBox& box = m_model.box(m_slot);
  const store::TFld& field = m_model.slot(m_slot);
  painter.fillRect(rect(), Qt::white);
  if (hasFocus()) painter.fillRect(QRect(0, 0, width(), 2 * m_rowHeight), kSilver);
  const bool numericAllocation =
      m_model.family() == store::ReportFamily::RevenueAllocation && store::Trim(field.Kind) == "N";
  for (int row = 0; row < kBoxRows; ++row) {
    const QRect area(2, row * m_rowHeight, width() - 4, m_rowHeight);
    QColor colour = kBlue;
    if (row <= 1) colour = kPurple;
    else if (row == 2 || (row == 3 && !numericAllocation)) colour = kGreen;
    painter.setFont(boxFont(row <= 1));
    painter.setPen(colour);
    const QString text = platform::ui::fromWindows1252(store::TrimRight(box.rows[static_cast<std::size_t>(row)]));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  }
  // The range's mark beside its first row: green to include, red to
  // exclude, doubled for multiple ranges.
  const std::string designation = store::Trim(field.RangeType);
  if (field.inUse() && !store::IsBlank(box.rows[4]) && (designation == "I" || designation == "E")) {
    const QColor colour = designation == "I" ? kGreen : Qt::red;
    painter.fillRect(QRect(1, 4 * m_rowHeight + 1, 2, m_rowHeight - 2), colour);
    if (field.MultiRange) painter.fillRect(QRect(1, 5 * m_rowHeight + 1, 2, m_rowHeight - 2), colour);
  }
  if (field.inUse() && field.SortOrder >= 1 && field.SortOrder <= kSortPlaces && !field.PerCent) {
    const QString option = QString::fromStdString(store::Trim(field.SortType));
    const QString mark = QString::number(field.SortOrder) + option;
    const int w = option.isEmpty() ? 11 : 17;
    drawMark(painter, QRect(width() - w - 1, 5 * m_rowHeight, w, m_rowHeight), mark, kPurple);
  }
  painter.setPen(m_current ? Qt::black : QColor(0x80, 0x00, 0x00));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vexo::designer::windows
