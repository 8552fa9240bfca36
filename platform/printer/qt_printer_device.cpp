// The Qt printer device.
#include "platform/printer/qt_printer_device.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>
#include <stdexcept>

#include "platform/text/cp1252.h"

namespace platform::printer {
namespace {

// Core strings are CP1252 bytes and Qt works in UTF-16, so every name or text passed to Qt is
// converted here, and names coming back from Qt go through toCore.
QString fromCore(const std::string& text) {
  return QString::fromStdU16String(platform::text::cp1252ToUtf16(text));
}

std::string toCore(const QString& text) { return platform::text::utf16ToCp1252(text.toStdU16String()); }

}  // namespace

// Holds the printer, its painter, the canvas font and the chosen orientation. Each makePrinter
// call replaces the QPrinter, so the settings kept here (PDF path, orientation) are applied again
// to every new one.
struct QtPrinterDevice::Impl {
  std::string pdfPath;
  std::unique_ptr<QPrinter> printer;
  QPainter painter;
  QFont font;
  bool portrait = true;

  void makePrinter(const QPrinterInfo& info) {
    // An active painter is bound to the old QPrinter, so it is ended before the reset below
    // destroys that printer.
    if (painter.isActive()) painter.end();
    printer = info.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                            : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // With a PDF path, output goes to that file whichever printer info was given.
    if (!pdfPath.empty()) {
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(QString::fromStdString(pdfPath));
    }
    // A fresh QPrinter would fall back to its default orientation and lose an earlier
    // SetOrientation.
    printer->setPageOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
  }
};

QtPrinterDevice::QtPrinterDevice(const std::string& pdfOutputPath) : m(std::make_unique<Impl>()) {
  m->pdfPath = pdfOutputPath;
  m->font.setFamily(QStringLiteral("Courier New"));
  // Creates the first QPrinter, so m->printer is set before any other method dereferences it.
  SelectDefaultPrinter();
}

QtPrinterDevice::~QtPrinterDevice() {
  if (m->painter.isActive()) m->painter.end();
}

std::vector<std::string> QtPrinterDevice::PrinterNames() {
  std::vector<std::string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(toCore(name));
  return names;
}

void QtPrinterDevice::SelectDefaultPrinter() {
  // In PDF mode a null QPrinterInfo is passed, so the installed default printer is never
  // consulted.
  m->makePrinter(m->pdfPath.empty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo());
}

void QtPrinterDevice::SelectPrinter(const std::string& name) {
  if (!m->pdfPath.empty()) return;  // the PDF file stays the device
  const QPrinterInfo info = QPrinterInfo::printerInfo(fromCore(name));
  // An unknown name throws before makePrinter runs, so the current printer stays in place and
  // usable.
  if (info.isNull()) throw std::runtime_error("The printer " + name + " is not installed.");
  m->makePrinter(info);
}

// Page settings changed on the printer are dropped, but the orientation comes back from
// m->portrait.
void QtPrinterDevice::ResetPrinter() {
  // A fresh QPrinter on the same printer loads its default settings.
  m->makePrinter(m->pdfPath.empty() ? QPrinterInfo(*m->printer) : QPrinterInfo());
}

void QtPrinterDevice::SetOrientation(bool portrait) {
  m->portrait = portrait;
  // The flag is stored as well, so a later makePrinter keeps this orientation.
  m->printer->setPageOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
}

DeviceCaps QtPrinterDevice::Caps() {
  const QPageLayout layout = m->printer->pageLayout();
  const int dpi = m->printer->resolution();
  const QRect paint = layout.paintRectPixels(dpi);
  const QRect full = layout.fullRectPixels(dpi);
  DeviceCaps caps;
  caps.HorzRes = paint.width();
  caps.VertRes = paint.height();
  caps.LogPixelsX = dpi;
  caps.LogPixelsY = dpi;
  // Distance of the printable area below the paper's top edge, in printer pixels. For example, a
  // paint rect with top 118 inside a full rect with top 0 gives 118.
  caps.PhysicalOffsetY = paint.top() - full.top();
  return caps;
}

void QtPrinterDevice::SetFontName(const std::string& name) { m->font.setFamily(fromCore(name)); }

void QtPrinterDevice::SetFixedPitch() {
  m->font.setFixedPitch(true);
  m->font.setStyleHint(QFont::TypeWriter);
}

// Sizes below 1 are clamped, so 0 or -5 both become 1.
void QtPrinterDevice::SetFontHeight(int pixels) { m->font.setPixelSize(pixels < 1 ? 1 : pixels); }

int QtPrinterDevice::FontHeight() const { return m->font.pixelSize(); }

int QtPrinterDevice::TextWidth(const std::string& text) {
  // Metrics are taken against the printer device, so widths are in the same pixels as Caps and
  // TextOut.
  const QFontMetrics metrics(m->font, m->printer.get());
  return metrics.horizontalAdvance(fromCore(text));
}

bool QtPrinterDevice::AddFontFile(const std::string& path) {
  // addApplicationFont returns -1 on failure and an id of 0 or more on success.
  return QFontDatabase::addApplicationFont(QString::fromStdString(path)) >= 0;
}

bool QtPrinterDevice::Printing() const { return m->painter.isActive(); }

void QtPrinterDevice::BeginDoc(const std::string& title) {
  m->printer->setDocName(fromCore(title));
  // If begin fails, the painter stays inactive and Printing() stays false.
  if (!m->painter.begin(m->printer.get())) {
    throw std::runtime_error("The print job cannot be started on " + toCore(m->printer->printerName()) + ".");
  }
  // The painter takes the font current at BeginDoc. Later changes are picked up by TextOut.
  m->painter.setFont(m->font);
}

void QtPrinterDevice::NewPage() {
  if (!m->printer->newPage()) throw std::runtime_error("The printer cannot start a new page.");
}

void QtPrinterDevice::EndDoc() {
  if (m->painter.isActive()) m->painter.end();
}

void QtPrinterDevice::Abort() {
  // The printer is told to abort first, then an active painter is ended as in EndDoc.
  m->printer->abort();
  if (m->painter.isActive()) m->painter.end();
}

void QtPrinterDevice::TextOut(int x, int y, const std::string& text) {
  if (!m->painter.isActive()) throw std::runtime_error("The printer is not printing.");
  // Applies font changes made after BeginDoc.
  if (m->painter.font() != m->font) m->painter.setFont(m->font);
  // The position names the top of the text cell; QPainter draws on the baseline.
  const QFontMetrics metrics(m->font, m->printer.get());
  // With an ascent of 40 pixels, a call at y=100 draws on baseline 140, so the top of the cell
  // lands at 100.
  m->painter.drawText(x, y + metrics.ascent(), fromCore(text));
}

}  // namespace platform::printer
