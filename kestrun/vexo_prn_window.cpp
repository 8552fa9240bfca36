// The processor's window.
#include "kestrun/vexo_prn_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

#include "kestrun/run_controller.h"
#include "platform/process/process.h"
#include "platform/recordengine/record_engine.h"
#include "platform/ui/qt_ui.h"

namespace kestrun {

namespace {

// How often the preview takes the lines written since (milliseconds): often
// enough to watch, seldom enough that repainting it never holds up the run.
constexpr int kPreviewInterval = 100;
// How often the progress line is repainted at most.
constexpr std::chrono::milliseconds kProgressInterval{200};
// The newest lines kept in memory (more than the preview shows at once, so
// that paging back never needs a line the report file has not got yet).
constexpr std::size_t kPreviewKeptLines = 8000;
// How often the window looks whether an opener it started has failed (ms).
constexpr int kOpenerWatchInterval = 500;
// The height of a one-line label.
constexpr int kLabelHeight = 20;

QString fromCore(const std::string& text) { return platform::ui::fromWindows1252(text); }

}  // namespace

TVexoPrnF::TVexoPrnF()
    : Label1(new QLabel(this)),
      Label2(new QLabel(this)),
      RichEdit1(new QPlainTextEdit(this)),
      Button1(new QPushButton("Exit", this)),
      Label3(new QLabel(this)),
      m_progressGate(kProgressInterval),
      m_pages(kPreviewKeptLines) {
  setWindowTitle(kFirstCaption);
  resize(kWindowWidth, kWindowHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kWindowWidth / 2, kWindowHeight / 2));
  }
  QFont courier("Courier New");
  courier.setStyleHint(QFont::TypeWriter);
  RichEdit1->setFont(courier);
  RichEdit1->setReadOnly(true);
  RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QObject::connect(RichEdit1->verticalScrollBar(), &QScrollBar::valueChanged, this,
                   [this](int value) { previewScrolled(value); });
  Label3->setAlignment(Qt::AlignHCenter);
  QObject::connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  // Exit is the window's only command: Enter, Escape and Alt+X press it
  // wherever the focus is (the preview takes no typing).
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter),
                                   QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_X)}) {
    auto* shortcut = new QShortcut(keys, this);
    QObject::connect(shortcut, &QShortcut::activated, Button1, &QPushButton::click);
  }
  Button1->setDefault(true);
  Button1->setFocus();
  // A PDF reader's opener that found nothing to open the report with says
  // so once it has ended, while the window stays for Exit.
  auto* openerWatch = new QTimer(this);
  openerWatch->setInterval(kOpenerWatchInterval);
  QObject::connect(openerWatch, &QTimer::timeout, this, [] { platform::process::reportFailedOpens(); });
  openerWatch->start();
  placeControls();
}

void TVexoPrnF::placeControls() {
  const int w = width();
  // A title of several lines takes the room it needs; the rows below move down.
  const int titleHeight = std::max(kLabelHeight, Label1->sizeHint().height());
  const int below = titleHeight - kLabelHeight;
  Label1->setGeometry(8, 8, w - 16, titleHeight);
  Label2->setGeometry(8, 30 + below, w - 16, kLabelHeight);
  Label3->setGeometry(5, 52 + below, w - 10, kLabelHeight);
  const int buttonTop = height() - 34;
  Button1->setGeometry((w - 75) / 2, buttonTop, 75, 25);
  const int previewTop = 76 + below;
  RichEdit1->setGeometry(8, previewTop, w - 16, std::max(0, buttonTop - 8 - previewTop));
}

void TVexoPrnF::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeControls();
}

void TVexoPrnF::SetCaption(const std::string& text) { setWindowTitle(fromCore(text)); }
void TVexoPrnF::SetTitleLine(const std::string& text) {
  Label1->setText(fromCore(text));
  placeControls();
}

void TVexoPrnF::SetProgress(const std::string& text) {
  m_progress = text;
  if (m_progressGate.Due()) {
    paintProgress();
  } else if (!m_progressPending) {
    m_progressPending = true;
    QTimer::singleShot(kProgressInterval, this, [this] { paintProgress(); });
  }
}

void TVexoPrnF::paintProgress() const {
  m_progressPending = false;
  const QString text = fromCore(m_progress);
  if (Label2->text() == text) return;
  Label2->setText(text);
  Label2->repaint();
}

void TVexoPrnF::SetDestination(const std::string& text) {
  Label3->setText(fromCore(text));
  Label3->repaint();
}

void TVexoPrnF::AppendPreview(const std::string& text) {
  m_pages.Append(text);
  if (!m_following) return;  // the user reads older lines: the new ones wait in m_pages
  m_pendingPreview.append(fromCore(text));
  // Lines beyond the window would only be dropped again.
  if (static_cast<std::size_t>(m_pendingPreview.size()) > kPreviewWindowLines) m_pendingPreview.removeFirst();
  if (m_pendingPreview.size() == 1) QTimer::singleShot(kPreviewInterval, this, [this] { flushPreview(); });
}

void TVexoPrnF::SetPreviewFile(const std::string& path, std::uint64_t offset, platform::text::TextEncoding encoding) {
  m_pages.SetFile(path, offset, encoding);
}

void TVexoPrnF::flushPreview() const {
  if (m_pendingPreview.isEmpty()) return;
  const auto shown = static_cast<std::size_t>(RichEdit1->document()->blockCount());
  if (shown + static_cast<std::size_t>(m_pendingPreview.size()) <= 2 * kPreviewWindowLines) {
    RichEdit1->appendPlainText(m_pendingPreview.join('\n'));
  } else {
    // Dropping lines from the top one by one costs a layout each: the
    // preview starts again from the newest window of lines instead.
    const std::size_t total = m_pages.LineCount();
    QStringList lines;
    for (const std::string& line : m_pages.Lines(total - std::min(total, kPreviewWindowLines), kPreviewWindowLines)) {
      lines.append(fromCore(line));
    }
    m_loadingPreview = true;
    RichEdit1->setPlainText(lines.join('\n'));
    QScrollBar* bar = RichEdit1->verticalScrollBar();
    bar->setValue(bar->maximum());
    m_loadingPreview = false;
  }
  m_pendingPreview.clear();
}

void TVexoPrnF::previewScrolled(int value) {
  if (m_loadingPreview) return;
  const QScrollBar* bar = RichEdit1->verticalScrollBar();
  const std::size_t shown = static_cast<std::size_t>(RichEdit1->document()->blockCount());
  const std::size_t total = m_pages.LineCount();
  const std::size_t first =
      m_following ? total - std::min(total, shown + static_cast<std::size_t>(m_pendingPreview.size())) : m_firstShown;
  const std::size_t half = kPreviewWindowLines / 2;
  if (value == bar->minimum() && first > 0) {
    // Page back: the earlier half window before the line now at the top.
    showPreviewLines(first > half ? first - half : 0, first);
  } else if (value == bar->maximum() && !m_following) {
    if (first + shown >= total || first + half + kPreviewWindowLines >= total) {
      followPreview();
    } else {
      showPreviewLines(first + half, first + shown - 1);
    }
  }
}

void TVexoPrnF::showPreviewLines(std::size_t first, std::size_t keepInView) {
  flushPreview();
  m_loadingPreview = true;
  QStringList lines;
  for (const std::string& line : m_pages.Lines(first, kPreviewWindowLines)) lines.append(fromCore(line));
  m_following = false;
  m_firstShown = first;
  RichEdit1->setPlainText(lines.join('\n'));
  // Without word wrap the scroll bar counts lines: the line the user was at stays in view.
  RichEdit1->verticalScrollBar()->setValue(static_cast<int>(keepInView - first));
  m_loadingPreview = false;
}

void TVexoPrnF::followPreview() {
  m_loadingPreview = true;
  const std::size_t total = m_pages.LineCount();
  const std::size_t first = total - std::min(total, kPreviewWindowLines);
  QStringList lines;
  for (const std::string& line : m_pages.Lines(first, kPreviewWindowLines)) lines.append(fromCore(line));
  m_pendingPreview.clear();
  m_following = true;
  RichEdit1->setPlainText(lines.join('\n'));
  QScrollBar* bar = RichEdit1->verticalScrollBar();
  bar->setValue(bar->maximum());
  m_loadingPreview = false;
}

void TVexoPrnF::HidePreview() {
  RichEdit1->hide();
  resize(width(), kLowWindowHeight);
}

void TVexoPrnF::CloseWindow() {
  flushPreview();
  if (m_progressPending) paintProgress();
  m_closing = true;
  close();
  QCoreApplication::quit();
}

void TVexoPrnF::Button1Click() {
  if (m_controller) {
    m_controller->Button1Click();
  } else {
    CloseWindow();
  }
}

void TVexoPrnF::closeEvent(QCloseEvent* event) {
  // Closing the window by its frame is the Exit button. A running report
  // stops after its current record and says so over this window, which
  // closes after that.
  if (!m_closing && m_controller) {
    m_controller->Button1Click();
    if (!m_closing) {
      event->ignore();
      return;
    }
  }
  event->accept();
}

std::string TVexoPrnF::StateText() const {
  flushPreview();
  if (m_progressPending) paintProgress();
  WindowState state;
  state.Caption = windowTitle().toStdString();
  state.Title = Label1->text().toStdString();
  state.Progress = Label2->text().toStdString();
  state.Destination = Label3->text().toStdString();
  state.PreviewVisible = !RichEdit1->isHidden();
  state.Height = height();
  state.Preview = RichEdit1->toPlainText().toStdString();
  return WindowStateText(state);
}

void RunOnEventLoop(RunController& controller, TVexoPrnF* window, bool minimised) {
  if (window) {
    window->SetController(&controller);
    if (minimised) window->showMinimized();
    else window->show();
  }
  controller.FormShow();
  if (!controller.Terminating()) {
    QTimer::singleShot(0, QCoreApplication::instance(), [&controller] {
      controller.StartRunWhenIdle();
      platform::recordengine::releaseHeldReads();
    });
    QCoreApplication::exec();
  }
  controller.FormDestroy();
}

}  // namespace kestrun
