// The owner-drawn report list: several columns of 16-pixel rows on silver,
// the delayed report on gray, the type image in front of each transactions
// and revenue allocation report; reports are dragged from it onto the
// manager's buttons. Also the buttons that take such a drop.
#pragma once

#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

#include "vexos/store/report_family.h"

class QMimeData;

namespace vexo::manager::windows {

// The drag data of a report from a list: the source list's name ("ListBox1"
// for the report list, "ListBox2" for the import strip's list).
inline constexpr char kReportDragType[] = "application/x-vexo-report";
inline constexpr char kReportListSource[] = "ListBox1";
inline constexpr char kStripListSource[] = "ListBox2";

// Whether a control takes a report dragged from `source`, and what a drop does.
struct ReportDrop {
  std::function<bool(const QString& source)> accepts;
  std::function<void()> dropped;
};

// The image of a type digit 0-7 (fees and costs, fees, costs, trust,
// billings, payments, adjustments, retainer transfers): a small coloured tag
// with its letters, drawn here.
QPixmap TypeImage(int typeDigit);

class ReportListView : public QListWidget {
 public:
  // `name` is the list's object name, which its drags carry.
  explicit ReportListView(QWidget* parent = nullptr, const QString& name = kReportListSource);
  // Reports dropped on the list from another list.
  void setDrop(ReportDrop drop);
  // Shows the list texts of `family` (a type digit in front for t and r),
  // refilling the list only when they changed; true when refilled.
  bool showTexts(const std::vector<std::string>& listTexts, store::ReportFamily family);
  // Columns the rows flow into (5, or 4 for the case manager).
  void setColumns(int columns);
  // Items carry their type digit (-1 none) and whether they wait for a
  // delayed run under these roles.
  static constexpr int kTypeRole = Qt::UserRole + 1;
  static constexpr int kDelayedRole = Qt::UserRole + 2;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void startDrag(Qt::DropActions actions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void updateGrid();
  bool takes(const QMimeData* data) const;
  int m_columns = 5;
  ReportDrop m_drop;
  std::vector<std::string> m_texts;
};

// A button that takes a report dropped onto it when its drop accepts the
// drag's source, showing the wait cursor while a drop is possible.
class DropButton : public QPushButton {
 public:
  DropButton(const QString& text, QWidget* parent = nullptr);
  ReportDrop drop;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

}  // namespace vexo::manager::windows
