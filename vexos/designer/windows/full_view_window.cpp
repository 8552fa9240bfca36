// View All (TFullViewF): the layout as a read-only grid of 21 columns, its
// cells coloured by their place in a line's block of six rows.
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/ui/qt_ui.h"
#include "vexos/designer/design_types.h"
#include "vexos/designer/windows/design_dialog_windows.h"
#include "vexos/store/record_text.h"

namespace vexo::designer::windows {
namespace {

// Core strings are Windows-1252 bytes, and every text this window puts on screen passes through
// here.
QString fromCore(const std::string& text) { return platform::ui::fromWindows1252(text); }

// A value that matches none of the listed cases falls out of the switch and is drawn white.
QColor colourOf(ViewColour colour) {
  switch (colour) {
    case ViewColour::Black: return Qt::black;
    case ViewColour::Blue: return Qt::blue;
    case ViewColour::White: return Qt::white;
    case ViewColour::Lime: return QColor(0x00, 0xff, 0x00);
    case ViewColour::Yellow: return Qt::yellow;
  }
  return Qt::white;
}

// Paints every cell itself, so the base delegate's text and selection drawing never runs. It keeps
// a reference to the content, so the content passed to TFullViewF must outlive the dialog.
class FullViewDelegate : public QStyledItemDelegate {
 public:
  FullViewDelegate(const FullViewContent& content, QObject* parent)
      : QStyledItemDelegate(parent), m_content(content) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Each return path pairs save() with restore(), so the font and pen set for one cell do not
    // carry over to the next.
    painter->save();
    const int row = index.row();
    const int column = index.column();
    const QString text = index.data().toString();
    // Grid row 0 is no layout line. With the table's own headers hidden, this painted row is the
    // column header.
    if (row == 0) {
      painter->fillRect(option.rect, QColor(0xc0, 0xc0, 0xc0));
      // A column past the end of headers gets an empty header rather than an out-of-range read.
      const std::string header = m_content.headers.size() > static_cast<std::size_t>(column)
                                     ? m_content.headers[static_cast<std::size_t>(column)]
                                     : std::string();
      // The column's number above its width, each line centred and whole.
      const auto lines = FullViewHeaderLines(header);
      // The cell is split at its middle: the upper half bottom-aligned, the lower half
      // top-aligned. For a rect at top 0 with height 40, first spans 0..19 and second starts at
      // 20, because QRect::bottom() is inclusive.
      QRect first = option.rect;
      first.setHeight(option.rect.height() / 2);
      painter->drawText(first, Qt::AlignHCenter | Qt::AlignBottom, fromCore(store::Trim(lines[0])));
      QRect second = option.rect;
      second.setTop(first.bottom() + 1);
      painter->drawText(second, Qt::AlignHCenter | Qt::AlignTop, fromCore(store::Trim(lines[1])));
      painter->restore();
      return;
    }
    // Layout lines start at grid row 1 in blocks of six rows. blockFirst is the first grid row of
    // this row's block: row 8 gives (7/6)*6+1 = 7, and row 6 gives 1. The blankness of that
    // block's first cell feeds the style.
    const int blockFirst = ((row - 1) / 6) * 6 + 1;
    const std::string first = cell(blockFirst, column);
    // Same choice as in the constructor (the per-row height when given, else the common one), so
    // the style sees the height the row was actually given.
    const int height = static_cast<std::size_t>(row - 1) < m_content.rowHeights.size()
                           ? m_content.rowHeights[static_cast<std::size_t>(row - 1)]
                           : m_content.rowHeight;
    // Selection is passed to FullViewCellStyle instead of being drawn by the base class, so
    // selected cells take their colours from the style too.
    const bool selected = option.state & QStyle::State_Selected;
    const ViewCellStyle style =
        FullViewCellStyle(row, column, cell(row, column), store::IsBlank(first), selected, height);
    painter->fillRect(option.rect, colourOf(style.background));
    QFont font = option.font;
    font.setUnderline(style.underline);
    painter->setFont(font);
    painter->setPen(colourOf(style.text));
    // The text is inset by kFullViewTextMargin and trimmed, so leading blanks held in the cell do
    // not push it right.
    painter->drawText(option.rect.adjusted(kFullViewTextMargin, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      text.trimmed());
    painter->restore();
  }

 private:
  // Grid row r reads content.cells[r-1]. Rows below 1, rows past the data and short rows all give
  // an empty string, never an out-of-range read.
  std::string cell(int row, int column) const {
    if (row < 1 || static_cast<std::size_t>(row - 1) >= m_content.cells.size()) return "";
    const auto& cells = m_content.cells[static_cast<std::size_t>(row - 1)];
    return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)] : "";
  }
  const FullViewContent& m_content;
};

}  // namespace

// The grid has one row more than content.cells, for the painted header row. Heights, visibility,
// widths and the starting column all come from the content.
TFullViewF::TFullViewF(const FullViewContent& content, int visibleColumns, QWidget* parent) : QDialog(parent) {
  setWindowTitle(fromCore(content.caption));
  auto* layout = new QVBoxLayout(this);
  const int rows = static_cast<int>(content.cells.size()) + 1;
  StringGrid1 = new QTableWidget(rows, kColumnBoxes, this);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // No scroll bars: the minimum height set at the end fits every shown row, and every column is
  // sized to its text.
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  StringGrid1->setItemDelegate(new FullViewDelegate(content, StringGrid1));
  StringGrid1->setToolTip(fromCore(FullViewHint(visibleColumns, content.highestUsedColumn)));
  const QFontMetrics metrics(StringGrid1->font());
  StringGrid1->setRowHeight(0, FullViewHeaderHeight(metrics.height()));
  for (int r = 1; r < rows; ++r) {
    const auto& cells = content.cells[static_cast<std::size_t>(r - 1)];
    // Only existing cells get an item. Columns past a short row stay item-less, and the delegate
    // paints them with empty text.
    for (int c = 0; c < kColumnBoxes && static_cast<std::size_t>(c) < cells.size(); ++c)
      StringGrid1->setItem(r, c, new QTableWidgetItem(fromCore(cells[static_cast<std::size_t>(c)])));
    const int height = static_cast<std::size_t>(r - 1) < content.rowHeights.size()
                           ? content.rowHeights[static_cast<std::size_t>(r - 1)]
                           : content.rowHeight;
    StringGrid1->setRowHeight(r, height);
    // A zero-height row is also hidden, so the height sum below skips it.
    StringGrid1->setRowHidden(r, height == 0);
  }
  // Every column as wide as its widest text, so that none is cut.
  const std::vector<int> widths = FullViewColumnWidths(
      content, [&metrics](const std::string& text) { return metrics.horizontalAdvance(fromCore(text)); });
  // The loop reads kColumnBoxes entries from widths, so FullViewColumnWidths must return at least
  // that many.
  for (int c = 0; c < kColumnBoxes; ++c) StringGrid1->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
  const int start = FullViewStartColumn(visibleColumns, content.highestUsedColumn);
  // The start column is 1-based and clamped into the grid: a start of 5 selects column 4. The
  // current row is the first layout line, or the header when there are no lines.
  StringGrid1->setCurrentCell(rows > 1 ? 1 : 0, std::clamp(start - 1, 0, kColumnBoxes - 1));
  layout->addWidget(StringGrid1, 1);
  SaveBitBtn = new QPushButton("&OK", this);
  SaveBitBtn->setDefault(true);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(SaveBitBtn);
  row->addStretch(1);
  layout->addLayout(row);
  // OK closes through reject(), as Escape does. The view is read-only and returns nothing.
  connect(SaveBitBtn, &QPushButton::clicked, this, [this] { reject(); });
  int height = 0;
  // The minimum height is the sum of the shown rows' heights plus 4, so every shown line fits
  // without scrolling.
  for (int r = 0; r < rows; ++r) height += StringGrid1->isRowHidden(r) ? 0 : StringGrid1->rowHeight(r);
  StringGrid1->setMinimumHeight(height + 4);
}

// Escape, Return and Enter all close the dialog the same way. Other keys get QDialog's default
// handling.
void TFullViewF::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace vexo::designer::windows
