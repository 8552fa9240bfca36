// One column box of the designer: the six rows of its slot as the model
// holds them, drawn in the box's fonts and colours, with the icons of its
// calculation, invoice status, range and sort place. It tells the window
// when it is entered or double-clicked; the window decides what follows.
#pragma once

#include <QFont>
#include <QWidget>

#include <functional>

#include "vexos/designer/design_model.h"

namespace vexo::designer::windows {

class ColumnBoxView : public QWidget {
 public:
  using SlotHandler = std::function<void(int slot)>;

  ColumnBoxView(const DesignModel& model, int slot, int rowHeight, QWidget* parent);

  int slot() const { return m_slot; }
  // The current box is drawn with a single border.
  void setCurrent(bool current);
  bool isCurrent() const { return m_current; }
  // The box's place from its Tag: column and line in the column area.
  void place(int boxWidth, int boxHeight);
  // Shows or hides the box as the model says and takes its hint.
  void refresh();
  // A catalogue entry may be dropped here: the box is shown and empty.
  bool acceptsDrop() const;
  // While a dragged entry is over it.
  void setDropHighlight(bool on);
  // `released`: a mouse button let go over the box (ends a drag that
  // reaches it).
  void setHandlers(SlotHandler entered, SlotHandler doubleClicked, std::function<void(const QPoint&)> released);
  // Where the text of `row` (0-5) is drawn, and in which font: row 4 of an
  // include or exclude range begins after the range's icon.
  QRect rowTextArea(int row) const;
  static QFont rowFont(int row);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void paintBox(class QPainter& painter);
  bool hasRangeIcon() const;
  const DesignModel& m_model;
  int m_slot;
  int m_rowHeight;
  bool m_current = false;
  bool m_dropHighlight = false;
  bool m_drawFailed = false;  // the last paint failed and said so
  SlotHandler m_entered;
  SlotHandler m_doubleClicked;
  std::function<void(const QPoint&)> m_released;
};

// The icons of a column box, painted (no image files).
enum class BoxIcon {
  Calc, Invoiced, NotInvoiced, Include, Exclude, IncludePlus, ExcludePlus,
  Sort1, Sort2, Sort3, Sort4, Sort5, SubtotalOnly, Subtotal, Paginate, Calendar
};
void DrawBoxIcon(class QPainter& painter, const QRect& area, BoxIcon icon);

}  // namespace vexo::designer::windows
