// The printer as the print engines see it: the installed printers, the
// current printer's device capabilities, its canvas font and its print job.
// The Qt implementation (qt_printer_device.h) needs a display system (an
// offscreen one is enough); tests may use their own device.
#pragma once

#include <string>
#include <vector>

namespace platform::printer {

// Device capabilities of the current printer (pixels and pixels per inch).
struct DeviceCaps {
  int HorzRes = 0;          // printable width
  int VertRes = 0;          // printable height
  int LogPixelsX = 0;
  int LogPixelsY = 0;
  int PhysicalOffsetY = 0;  // unprintable margin at the top of the paper
};

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;

  // --- Choosing the printer ------------------------------------------------------------
  virtual std::vector<std::string> PrinterNames() = 0;
  virtual void SelectDefaultPrinter() = 0;
  virtual void SelectPrinter(const std::string& name) = 0;
  // Selects the current printer again with its default settings.
  virtual void ResetPrinter() = 0;
  virtual void SetOrientation(bool portrait) = 0;
  virtual DeviceCaps Caps() = 0;

  // --- The canvas font -----------------------------------------------------------------
  virtual void SetFontName(const std::string& name) = 0;
  virtual void SetFixedPitch() = 0;
  virtual void SetFontHeight(int pixels) = 0;  // cell height
  virtual int FontHeight() const = 0;
  virtual int TextWidth(const std::string& text) = 0;
  // Makes a TrueType file available to the process (false when refused).
  virtual bool AddFontFile(const std::string& path) = 0;

  // --- The print job -----------------------------------------------------------------------
  virtual bool Printing() const = 0;
  virtual void BeginDoc(const std::string& title) = 0;
  virtual void NewPage() = 0;
  virtual void EndDoc() = 0;
  virtual void Abort() = 0;
  // Draws the text with the top of its cell at (x, y) in device pixels.
  virtual void TextOut(int x, int y, const std::string& text) = 0;
};

}  // namespace platform::printer
