/*
 * Draws the report lists and lets reports be dragged from one list to another list or onto
 * buttons. ReportDelegate paints each row from the item's roles: a background chosen by selection
 * and by the delayed flag, an optional type tag from TypeImage, then the name. ReportListView lays
 * rows out in a fixed grid whose cell width is the viewport width divided by the column count, and
 * starts drags that carry only its object name. It takes drops only through the ReportDrop
 * callbacks given to setDrop, and DropButton checks the same callbacks for buttons.
 */
#include "vexos/manager/windows/report_list_view.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPixmapCache>
#include <QStyledItemDelegate>

#include <array>

#include "platform/ui/qt_ui.h"
#include "vexos/manager/report_lists.h"

namespace vexo::manager::windows {
namespace {

// This height is shared by the delegate's sizeHint and the grid cell.
constexpr int kRowHeight = 16;
const QColor kSilver(192, 192, 192);  // 12632256
const QColor kGray(128, 128, 128);    // 8421504

struct TypeLook {
  const char* letters;
  QColor colour;
};

// Indexed by type digit 0-7; paint and TypeImage check the range before indexing.
const std::array<TypeLook, 8> kTypeLooks = {{
    {"FC", QColor(0, 110, 110)},
    {"F", QColor(0, 90, 170)},
    {"C", QColor(150, 90, 0)},
    {"T", QColor(0, 120, 40)},
    {"B", QColor(120, 0, 120)},
    {"P", QColor(0, 130, 90)},
    {"A", QColor(170, 40, 40)},
    {"R", QColor(90, 70, 150)},
}};

class ReportDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    const bool delayed = index.data(ReportListView::kDelayedRole).toBool();
    const bool selected = option.state & QStyle::State_Selected;
    // Selection wins over the delayed flag: a selected delayed row takes the highlight colour, an
    // unselected one gray, and every other row silver.
    painter->fillRect(option.rect, selected ? option.palette.highlight().color() : delayed ? kGray : kSilver);
    QRect text = option.rect.adjusted(2, 0, -2, 0);
    const int type = index.data(ReportListView::kTypeRole).toInt();
    // A digit of -1 (no type) draws no tag, and the text starts at the 2-pixel inset.
    if (type >= 0 && type <= 7) {
      const QPixmap image = TypeImage(type);
      // The tag is centred vertically: in a 16-pixel row a 13-pixel image is offset by (16-13)/2 =
      // 1.
      painter->drawPixmap(text.left(), text.top() + (text.height() - image.height()) / 2, image);
      // The text starts after the tag's 20 pixels plus a 3-pixel gap.
      text.setLeft(text.left() + image.width() + 3);
    }
    painter->setPen(selected ? option.palette.highlightedText().color() : Qt::black);
    painter->setFont(option.font);
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
    if (option.state & QStyle::State_HasFocus) {
      painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
      painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Only the height is fixed. The width comes from the base delegate, though the grid size set
    // by the view decides the cell.
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
  }
};

}  // namespace

QPixmap TypeImage(int typeDigit) {
  // Out-of-range digits give a null pixmap.
  if (typeDigit < 0 || typeDigit > 7) return {};
  // Qt's pixmap cache, not a static of ours: pixmaps must not outlive the application.
  const QString key = QString("vexo-type-%1").arg(typeDigit);
  QPixmap image;
  // The cache may evict entries, so a miss simply draws the tag again and reinserts it.
  if (QPixmapCache::find(key, &image)) return image;
  const TypeLook& look = kTypeLooks[static_cast<std::size_t>(typeDigit)];
  image = QPixmap(20, 13);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(look.colour);
  painter.setPen(look.colour.darker(140));
  // The half-pixel origin puts the 1-pixel outline on whole pixels inside the 20x13 image.
  painter.drawRoundedRect(QRectF(0.5, 0.5, 19, 12), 3, 3);
  QFont font = QApplication::font();
  font.setPixelSize(9);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 0, 20, 13), Qt::AlignCenter, look.letters);
  painter.end();
  QPixmapCache::insert(key, image);
  return image;
}

namespace {

// The source list of a report drag, or "" when the drag carries no report.
QString dragSource(const QMimeData* data) {
  // Null data or a drag of another format gives the empty string, which every caller treats as "no
  // report".
  return data && data->hasFormat(kReportDragType) ? QString::fromUtf8(data->data(kReportDragType)) : QString();
}

}  // namespace

ReportListView::ReportListView(QWidget* parent, const QString& name) : QListWidget(parent) {
  setObjectName(name);
  setItemDelegate(new ReportDelegate(this));
  setViewMode(QListView::ListMode);
  setFlow(QListView::TopToBottom);
  // Wrapping a top-to-bottom flow builds columns, so the list scrolls sideways and never
  // vertically.
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setDragEnabled(true);
  // Drops stay off until setDrop installs the callbacks.
  setDragDropMode(QAbstractItemView::DragOnly);
  QPalette colours = palette();
  colours.setColor(QPalette::Base, kSilver);
  setPalette(colours);
}

void ReportListView::setColumns(int columns) {
  // Zero or negative counts become 1, which keeps the division in updateGrid defined.
  m_columns = columns > 0 ? columns : 1;
  updateGrid();
}

void ReportListView::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  updateGrid();
}

void ReportListView::updateGrid() {
  // For example, an 800-pixel viewport with 5 columns gives 160-pixel cells. A width below the
  // column count divides to 0 and is raised to 1.
  const int width = viewport()->width() / m_columns;
  setGridSize(QSize(width > 0 ? width : 1, kRowHeight));
}

void ReportListView::startDrag(Qt::DropActions actions) {
  // Without a current item there is nothing to drag.
  if (!currentItem()) return;
  auto* data = new QMimeData;
  // The drag carries only the list's object name, not the report itself.
  data->setData(kReportDragType, objectName().toUtf8());
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->exec(actions == Qt::IgnoreAction ? Qt::CopyAction : actions);
}

bool ReportListView::showTexts(const std::vector<std::string>& listTexts, store::ReportFamily family) {
  // With equal texts and an unchanged item count nothing is touched, so the selection and scroll
  // position stay. The count check refills the list if items were removed some other way.
  if (listTexts == m_texts && count() == static_cast<int>(listTexts.size())) return false;
  clear();
  for (const std::string& text : listTexts) {
    auto* item = new QListWidgetItem(platform::ui::fromWindows1252(EntryName(text, family)), this);
    // Only the type is stored here; the delayed role is left to the caller.
    item->setData(kTypeRole, EntryTypeDigit(text, family));
  }
  m_texts = listTexts;
  return true;
}

void ReportListView::setDrop(ReportDrop drop) {
  m_drop = std::move(drop);
  // Item views take drops on their viewport, so both the widget and the viewport must accept them.
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
}

// Only reports from another list are taken; the list never rearranges itself.
bool ReportListView::takes(const QMimeData* data) const {
  const QString source = dragSource(data);
  // A drag from this same list is refused, as is any drag when no accepts callback is set.
  return isEnabled() && m_drop.accepts && !source.isEmpty() && source != objectName() && m_drop.accepts(source);
}

void ReportListView::dragEnterEvent(QDragEnterEvent* event) {
  if (takes(event->mimeData())) event->acceptProposedAction();
  else event->ignore();
}

void ReportListView::dragMoveEvent(QDragMoveEvent* event) {
  // Each move is checked again; ignoring a move refuses a drop at that position.
  if (takes(event->mimeData())) event->acceptProposedAction();
  else event->ignore();
}

void ReportListView::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  // The drop carries nothing further to the callback, which is called only if set.
  if (m_drop.dropped) m_drop.dropped();
}

DropButton::DropButton(const QString& text, QWidget* parent) : QPushButton(text, parent) { setAcceptDrops(true); }

void DropButton::dragEnterEvent(QDragEnterEvent* event) {
  const QString source = dragSource(event->mimeData());
  // Unlike the list, the button does not refuse its own source, because a button never starts a
  // drag.
  if (isEnabled() && drop.accepts && !source.isEmpty() && drop.accepts(source)) {
    // The busy cursor lasts while the drag is over the button and is cleared on leave or drop.
    setCursor(Qt::BusyCursor);
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void DropButton::dragLeaveEvent(QDragLeaveEvent* event) {
  unsetCursor();
  QPushButton::dragLeaveEvent(event);
}

void DropButton::dropEvent(QDropEvent* event) {
  unsetCursor();
  event->acceptProposedAction();
  if (drop.dropped) drop.dropped();
}

}  // namespace vexo::manager::windows
