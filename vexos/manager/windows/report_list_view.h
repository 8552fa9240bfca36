// The owner-drawn report list: several columns of 16-pixel rows on silver,
// the delayed report on gray, the type image in front of each transactions
// and revenue allocation report; reports are dragged from it onto the
// manager's buttons. Also the buttons that take such a drop.
#pragma once

#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include <functional>

namespace vexo::manager::windows {

// The drag data of a report from the list: the source's name ("ListBox1"
// for the report list).
inline constexpr char kReportDragType[] = "application/x-vexo-report";
inline constexpr char kReportListSource[] = "ListBox1";

// The image of a type digit 0-7 (fees and costs, fees, costs, trust,
// billings, payments, adjustments, retainer transfers): a small coloured tag
// with its letters, drawn here.
QPixmap TypeImage(int typeDigit);

class ReportListView : public QListWidget {
 public:
  explicit ReportListView(QWidget* parent = nullptr);
  // Columns the rows flow into (5, or 4 for the case manager).
  void setColumns(int columns);
  // Items carry their type digit (-1 none) and whether they wait for a
  // delayed run under these roles.
  static constexpr int kTypeRole = Qt::UserRole + 1;
  static constexpr int kDelayedRole = Qt::UserRole + 2;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void startDrag(Qt::DropActions actions) override;

 private:
  void updateGrid();
  int m_columns = 5;
};

// A button that takes a report dropped onto it when `accepts` says so for
// the drag's source, showing the wait cursor while a drop is possible.
class DropButton : public QPushButton {
 public:
  DropButton(const QString& text, QWidget* parent = nullptr);
  std::function<bool(bool fromReportList)> accepts;
  std::function<void()> dropped;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

}  // namespace vexo::manager::windows
