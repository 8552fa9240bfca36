/*
 * Draws one designer column box from the model's box and slot, and passes its focus, double-click
 * and left-release events to handlers the window sets. refresh() takes visibility and the tooltip
 * from the model, and place() sets the geometry from the box's column and line. paintEvent fills
 * the background, draws the six text rows, then icons at the right of rows 1 and 5 and the left of
 * row 4, and finally the border if the box is current. All icons are painted by DrawBoxIcon. The
 * view keeps a reference to the model, so the model must outlive it.
 */
#include "vexos/designer/windows/column_box_view.h"

#include <QPainter>
#include <QMouseEvent>
#include <QPainterPath>
#include <QTimer>

#include <exception>
#include <optional>
#include <string>

#include "platform/ui/qt_ui.h"
#include "platform/ui/ui.h"
#include "vexos/designer/column_text.h"
#include "vexos/store/record_text.h"

namespace vexo::designer::windows {
namespace {

const QColor kPurple(0x80, 0x00, 0x80);
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kBlue(0x00, 0x00, 0xff);
const QColor kSilver(0xc0, 0xc0, 0xc0);
const QColor kRed(0xc0, 0x00, 0x00);
const QColor kNavy(0x00, 0x00, 0x80);

// One pixel smaller than the room rowTextArea leaves. The range icon drawn at x=2 ends one pixel
// before row 4's shifted text begins, leaving a blank column between them.
constexpr int kIconSize = kRangeIconRoom - 1;

// Used for row text (bold on rows 0 and 1) and for icon letters, where badge and the sort icon
// replace the point size with a pixel size.
QFont boxFont(bool bold) {
  QFont font("Arial");
  font.setPointSizeF(7);
  font.setBold(bold);
  return font;
}

// The outline is drawn on r shrunk by one pixel on the right and bottom so a one-pixel pen stays
// inside r. The letter is sized to the icon: an 11-pixel icon gets 8-pixel text.
void badge(QPainter& p, const QRect& r, const QColor& fill, const QString& text, const QColor& ink = Qt::white) {
  p.setPen(fill.darker(130));
  p.setBrush(fill);
  p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 2, 2);
  QFont font = boxFont(true);
  font.setPixelSize(r.height() - 3);
  p.setFont(font);
  p.setPen(ink);
  p.drawText(r, Qt::AlignCenter, text);
}

}  // namespace

// save/restore keeps the pen, brush, font and antialiasing set here from leaking into paintBox's
// later drawing.
void DrawBoxIcon(QPainter& p, const QRect& r, BoxIcon icon) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  switch (icon) {
    case BoxIcon::Calc: {
      badge(p, r, QColor(0x60, 0x60, 0x60), "");
      p.setPen(Qt::white);
      const int x = r.left() + 3, y = r.top() + 3;
      p.drawLine(x, y + 2, x + 5, y + 2);  // "="
      p.drawLine(x, y + 5, x + 5, y + 5);
      break;
    }
    case BoxIcon::Invoiced: badge(p, r, kGreen, "$"); break;
    case BoxIcon::NotInvoiced:
      badge(p, r, QColor(0xff, 0xff, 0xff), "$", kRed);
      p.setPen(QPen(kRed, 1.5));
      // A red stroke from the top right to the bottom left, 2 pixels in from each corner, crosses
      // out the "$".
      p.drawLine(r.topRight() + QPoint(-2, 2), r.bottomLeft() + QPoint(2, -2));
      break;
    case BoxIcon::Include:
    case BoxIcon::IncludePlus:
    case BoxIcon::Exclude:
    case BoxIcon::ExcludePlus: {
      const bool include = icon == BoxIcon::Include || icon == BoxIcon::IncludePlus;
      const bool plus = icon == BoxIcon::IncludePlus || icon == BoxIcon::ExcludePlus;
      // The plus variants first draw a lighter badge shifted 2 right and 2 up, so the main badge
      // sits in front of it.
      if (plus) badge(p, r.translated(2, -2), (include ? kGreen : kRed).lighter(150), "");
      badge(p, r, include ? kGreen : kRed, include ? "+" : "-");
      break;
    }
    case BoxIcon::Sort1:
    case BoxIcon::Sort2:
    case BoxIcon::Sort3:
    case BoxIcon::Sort4:
    case BoxIcon::Sort5: {
      // Relies on Sort1 to Sort5 being consecutive in BoxIcon: Sort3 gives place 3.
      const int place = static_cast<int>(icon) - static_cast<int>(BoxIcon::Sort1) + 1;
      p.setPen(kPurple.darker(120));
      p.setBrush(kPurple);
      p.drawEllipse(r.adjusted(0, 0, -1, -1));
      QFont font = boxFont(true);
      font.setPixelSize(r.height() - 3);
      p.setFont(font);
      p.setPen(Qt::white);
      p.drawText(r, Qt::AlignCenter, QString::number(place));
      break;
    }
    case BoxIcon::Subtotal: badge(p, r, kNavy, "S"); break;
    case BoxIcon::SubtotalOnly: badge(p, r, kNavy, "O"); break;
    case BoxIcon::Paginate: {
      // A page with a folded corner.
      QPainterPath page;
      const QRectF f = QRectF(r).adjusted(2, 0.5, -2, -0.5);
      page.moveTo(f.topLeft());
      page.lineTo(f.right() - 3, f.top());
      page.lineTo(f.right(), f.top() + 3);
      page.lineTo(f.bottomRight());
      page.lineTo(f.bottomLeft());
      page.closeSubpath();
      p.setPen(kNavy);
      p.setBrush(Qt::white);
      p.drawPath(page);
      p.drawLine(QPointF(f.left() + 2, f.top() + 5), QPointF(f.right() - 2, f.top() + 5));
      p.drawLine(QPointF(f.left() + 2, f.top() + 8), QPointF(f.right() - 2, f.top() + 8));
      break;
    }
    case BoxIcon::Calendar: {
      const QRect f = r.adjusted(0, 1, -1, -1);
      p.setPen(kNavy);
      p.setBrush(Qt::white);
      p.drawRect(f);
      // The red band is one pixel wider than f because drawRect's pen reaches one pixel past
      // f.right(). The dots below it are on a 3-pixel grid starting 5 pixels down.
      p.fillRect(QRect(f.left(), f.top(), f.width() + 1, 3), kRed);
      for (int y = f.top() + 5; y < f.bottom(); y += 3)
        for (int x = f.left() + 2; x < f.right(); x += 3) p.fillRect(QRect(x, y, 1, 1), kNavy);
      break;
    }
  }
  p.restore();
}

ColumnBoxView::ColumnBoxView(const DesignModel& model, int slot, int rowHeight, QWidget* parent)
    : QWidget(parent), m_model(model), m_slot(slot), m_rowHeight(rowHeight) {
  setObjectName(QString("ListBox%1").arg(slot));
  // Strong focus lets a click or Tab focus the box, and focusInEvent turns that into the entered
  // handler.
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(false);
}

void ColumnBoxView::setHandlers(SlotHandler entered, SlotHandler doubleClicked,
                                std::function<void(const QPoint&)> released) {
  m_entered = std::move(entered);
  m_doubleClicked = std::move(doubleClicked);
  m_released = std::move(released);
}

void ColumnBoxView::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // Only left-button releases are passed on, in global coordinates, so the window can hit-test
  // them against every box.
  if (m_released && event->button() == Qt::LeftButton) m_released(event->globalPosition().toPoint());
}

void ColumnBoxView::setCurrent(bool current) {
  m_current = current;
  update();
}

void ColumnBoxView::setDropHighlight(bool on) {
  // Skips the repaint when nothing changes, since a drag calls this on every mouse move.
  if (m_dropHighlight == on) return;
  m_dropHighlight = on;
  update();
}

bool ColumnBoxView::acceptsDrop() const {
  const ColumnBox& box = m_model.box(m_slot);
  return box.visible && box.captionBlank();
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
  QString hint = platform::ui::messageText(box.hint);
  const store::TFld& field = m_model.slot(m_slot);
  // The sort notice is added only when the slot is in use with sort order 1. A newline separates
  // it from the hint only if a hint exists.
  if (field.inUse() && field.SortOrder == 1) hint += (hint.isEmpty() ? "" : "\n") + QString("This field will be sorted first.");
  setToolTip(hint);
  update();
}

void ColumnBoxView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
  // update() comes first so the silver focus band is scheduled before the window reacts to the
  // entered slot.
  if (m_entered) m_entered(m_slot);
}

void ColumnBoxView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void ColumnBoxView::mouseDoubleClickEvent(QMouseEvent* event) {
  QWidget::mouseDoubleClickEvent(event);
  // A double-click on a box whose caption is blank is not passed on.
  if (m_doubleClicked && !m_model.box(m_slot).captionBlank()) m_doubleClicked(m_slot);
}

void ColumnBoxView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  try {
    paintBox(painter);
    // Cleared on success so a later failure is reported again; repeated failures in a row stay
    // silent.
    m_drawFailed = false;
  } catch (const std::exception& e) {
    // Said once until the box draws again, after the paint: a message box
    // shown from inside a paint would paint the box again.
    if (m_drawFailed) return;
    m_drawFailed = true;
    const std::string text = std::string("Unknown error drawing.\r") + e.what();
    QTimer::singleShot(0, this, [text] { platform::ui::showInformation(text); });
  }
}

bool ColumnBoxView::hasRangeIcon() const {
  const store::TFld& field = m_model.slot(m_slot);
  const std::string designation = store::Trim(field.RangeType);
  // All three must hold: the slot is in use, row 4 of the box has text, and the trimmed RangeType
  // is "I" or "E".
  return field.inUse() && !store::IsBlank(m_model.box(m_slot).rows[4]) && (designation == "I" || designation == "E");
}

QRect ColumnBoxView::rowTextArea(int row) const {
  // Each row is a band rowHeight high at row * rowHeight, with 2 pixels spare on each side.
  QRect area(2, row * m_rowHeight, width() - 4, m_rowHeight);
  if (row == 4 && hasRangeIcon()) area.setLeft(area.left() + kRangeIconRoom);
  return area;
}

QFont ColumnBoxView::rowFont(int row) { return boxFont(row <= 1); }

void ColumnBoxView::paintBox(QPainter& painter) {
  const ColumnBox& box = m_model.box(m_slot);
  const store::TFld& field = m_model.slot(m_slot);
  // Pale yellow marks a drop target. The focused box also gets a silver band behind its first two
  // rows.
  painter.fillRect(rect(), m_dropHighlight ? QColor(0xff, 0xff, 0xc0) : QColor(Qt::white));
  if (hasFocus()) painter.fillRect(QRect(0, 0, width(), 2 * m_rowHeight), kSilver);
  const bool numericAllocation =
      m_model.family() == store::ReportFamily::RevenueAllocation && store::Trim(field.Kind) == "N";
  const std::string designation = store::Trim(field.RangeType);
  const bool rangeIcon = hasRangeIcon();
  for (int row = 0; row < kBoxRows; ++row) {
    QColor colour = kBlue;
    // Rows 0 and 1 are purple and row 2 is green. Row 3 is green except for numeric fields of a
    // revenue allocation report, where it joins rows 4 and 5 in blue.
    if (row <= 1) colour = kPurple;
    else if (row == 2 || (row == 3 && !numericAllocation)) colour = kGreen;
    painter.setFont(rowFont(row));
    painter.setPen(colour);
    const QString text = platform::ui::fromWindows1252(store::TrimRight(box.rows[static_cast<std::size_t>(row)]));
    painter.drawText(rowTextArea(row), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  }
  const auto iconAt = [this](int row, int fromRight) {
    // Icons count leftward from the right edge, with a 2-pixel margin and 1 pixel between them,
    // centred in the row's height. With width 100, icon size 11 and fromRight 1, x = 100 - 2 - 12
    // - 11 = 75.
    return QRect(width() - 2 - fromRight * (kIconSize + 1) - kIconSize, row * m_rowHeight + (m_rowHeight - kIconSize) / 2,
                 kIconSize, kIconSize);
  };
  if (field.inUse()) {
    // Row 1 shows at most one icon. A calculated field wins, and an InvoiceStatus other than 0 or
    // 1 shows nothing.
    if (field.Calculated) DrawBoxIcon(painter, iconAt(1, 0), BoxIcon::Calc);
    else if (field.InvoiceStatus == 0) DrawBoxIcon(painter, iconAt(1, 0), BoxIcon::Invoiced);
    else if (field.InvoiceStatus == 1) DrawBoxIcon(painter, iconAt(1, 0), BoxIcon::NotInvoiced);
  }
  if (rangeIcon) {
    const BoxIcon icon = designation == "I" ? (field.MultiRange ? BoxIcon::IncludePlus : BoxIcon::Include)
                                            : (field.MultiRange ? BoxIcon::ExcludePlus : BoxIcon::Exclude);
    DrawBoxIcon(painter, QRect(2, 4 * m_rowHeight + (m_rowHeight - kIconSize) / 2, kIconSize, kIconSize), icon);
  }
  // Sort icons go on row 5, and only for sort places 1 to kSortPlaces. A one-letter sort option
  // puts its icon rightmost and the sort place to its left; otherwise the sort place is rightmost.
  if (field.inUse() && field.SortOrder >= 1 && field.SortOrder <= kSortPlaces) {
    const std::string option = store::Trim(field.SortType);
    int at = 0;
    if (option.size() == 1) {
      const char o = option[0];
      std::optional<BoxIcon> optionIcon;
      if (o == 'O') optionIcon = BoxIcon::SubtotalOnly;
      else if (o == 'S') optionIcon = BoxIcon::Subtotal;
      else if (o == 'P') optionIcon = BoxIcon::Paginate;
      else if (std::string("MQYmqyouenar").find(o) != std::string::npos) optionIcon = BoxIcon::Calendar;
      if (optionIcon) DrawBoxIcon(painter, iconAt(5, at++), *optionIcon);
    }
    DrawBoxIcon(painter, iconAt(5, at),
                static_cast<BoxIcon>(static_cast<int>(BoxIcon::Sort1) + field.SortOrder - 1));
  }
  if (m_current) {
    // The border is drawn last so nothing painted earlier covers it.
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

}  // namespace vexo::designer::windows
