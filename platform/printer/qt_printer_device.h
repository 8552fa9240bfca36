// The printer through Qt Print Support: the installed printers by name, the
// device capabilities from QPrinter's page layout, the canvas font and the
// print job drawn with QPainter. It needs a QGuiApplication (offscreen is
// enough).
#pragma once

#include <memory>
#include <string>

#include "platform/printer/printer_device.h"

namespace platform::printer {

class QtPrinterDevice : public PrinterDevice {
 public:
  // Prints on the chosen printer, or, when `pdfOutputPath` is given, into
  // that PDF file through QPrinter's own PDF output (tests, and offices
  // without a printer).
  explicit QtPrinterDevice(const std::string& pdfOutputPath = {});
  ~QtPrinterDevice() override;

  std::vector<std::string> PrinterNames() override;
  void SelectDefaultPrinter() override;
  void SelectPrinter(const std::string& name) override;
  void ResetPrinter() override;
  void SetOrientation(bool portrait) override;
  DeviceCaps Caps() override;

  void SetFontName(const std::string& name) override;
  void SetFixedPitch() override;
  void SetFontHeight(int pixels) override;
  int FontHeight() const override;
  int TextWidth(const std::string& text) override;
  bool AddFontFile(const std::string& path) override;

  bool Printing() const override;
  void BeginDoc(const std::string& title) override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  void TextOut(int x, int y, const std::string& text) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> m;
};

}  // namespace platform::printer
