// One column box of the designer: the six rows of its slot as the model
// holds them, drawn in the box's fonts and colours, with the marks of its
// range and sort place.
#pragma once

#include <QWidget>

#include "vexos/designer/design_model.h"

namespace vexo::designer::windows {

class ColumnBoxView : public QWidget {
 public:
  ColumnBoxView(const DesignModel& model, int slot, int rowHeight, QWidget* parent);

  int slot() const { return m_slot; }
  // The current box is drawn with a single border.
  void setCurrent(bool current);
  bool isCurrent() const { return m_current; }
  // The box's place from its Tag: column and line in the column area.
  void place(int boxWidth, int boxHeight);
  // Shows or hides the box as the model says and takes its hint.
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void drawMark(class QPainter& painter, const QRect& area, const QString& text, const QColor& colour) const;

  const DesignModel& m_model;
  int m_slot;
  int m_rowHeight;
  bool m_current = false;
};

}  // namespace vexo::designer::windows
