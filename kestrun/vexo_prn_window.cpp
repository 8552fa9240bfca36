// The processor's window.
#include "kestrun/vexo_prn_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "kestrun/run_controller.h"
#include "platform/ui/qt_ui.h"

namespace kestrun {

namespace {

constexpr int kWidth = 1013;
constexpr int kHeight = 618;
constexpr int kLowHeight = 110;
// How often the preview takes the lines written since (milliseconds): often
// enough to watch, seldom enough that repainting it never holds up the run.
constexpr int kPreviewInterval = 100;

QString fromCore(const std::string& text) { return platform::ui::fromWindows1252(text); }

std::string oneLine(const QString& text) {
  QString flat = text;
  flat.replace('\n', "\\n");
  return flat.toStdString();
}

}  // namespace

TVexoPrnF::TVexoPrnF()
    : Label1(new QLabel(this)),
      Label2(new QLabel(this)),
      RichEdit1(new QPlainTextEdit(this)),
      Button1(new QPushButton("Exit", this)),
      Label3(new QLabel(this)) {
  setWindowTitle("Quillcastor VEXO for Cases");
  resize(kWidth, kHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kWidth / 2, kHeight / 2));
  }
  QFont courier("Courier New");
  courier.setStyleHint(QFont::TypeWriter);
  RichEdit1->setFont(courier);
  RichEdit1->setReadOnly(true);
  RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Label3->setAlignment(Qt::AlignHCenter);
  QObject::connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  placeControls();
}

void TVexoPrnF::placeControls() {
  const int w = width();
  Label1->setGeometry(8, 8, w - 16, 20);
  Label2->setGeometry(8, 30, w - 16, 20);
  Label3->setGeometry(5, 52, w - 10, 20);
  const int buttonTop = height() - 34;
  Button1->setGeometry((w - 75) / 2, buttonTop, 75, 25);
  RichEdit1->setGeometry(8, 76, w - 16, std::max(0, buttonTop - 84));
}

void TVexoPrnF::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeControls();
}

void TVexoPrnF::SetCaption(const std::string& text) { setWindowTitle(fromCore(text)); }
void TVexoPrnF::SetTitleLine(const std::string& text) { Label1->setText(fromCore(text)); }

void TVexoPrnF::SetProgress(const std::string& text) {
  Label2->setText(fromCore(text));
  Label2->repaint();
}

void TVexoPrnF::SetDestination(const std::string& text) {
  Label3->setText(fromCore(text));
  Label3->repaint();
}

void TVexoPrnF::AppendPreview(const std::string& text) {
  m_pendingPreview.append(fromCore(text));
  if (m_pendingPreview.size() == 1) QTimer::singleShot(kPreviewInterval, this, [this] { flushPreview(); });
}

void TVexoPrnF::flushPreview() const {
  if (m_pendingPreview.isEmpty()) return;
  RichEdit1->appendPlainText(m_pendingPreview.join('\n'));
  m_pendingPreview.clear();
}

void TVexoPrnF::HidePreview() {
  RichEdit1->hide();
  resize(width(), kLowHeight);
}

void TVexoPrnF::CloseWindow() {
  flushPreview();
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
  // Closing the window by its frame is the Exit button.
  if (!m_closing && m_controller) m_controller->Button1Click();
  event->accept();
}

std::string TVexoPrnF::StateText() const {
  flushPreview();
  std::string out;
  out += "caption=" + oneLine(windowTitle()) + "\n";
  out += "title=" + oneLine(Label1->text()) + "\n";
  out += "progress=" + oneLine(Label2->text()) + "\n";
  out += "destination=" + oneLine(Label3->text()) + "\n";
  out += std::string("preview-visible=") + (RichEdit1->isHidden() ? "no" : "yes") + "\n";
  out += "height=" + std::to_string(height()) + "\n";
  out += "preview=" + oneLine(RichEdit1->toPlainText()) + "\n";
  return out;
}

}  // namespace kestrun
