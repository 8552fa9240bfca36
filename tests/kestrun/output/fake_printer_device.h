// A printer for tests: fixed device capabilities (US Letter at 600 dots per
// inch unless told otherwise), a fixed-pitch font whose characters are 0.6 of
// its height wide, and every call and drawn text recorded.
#pragma once

#include <string>
#include <vector>

#include "platform/printer/printer_device.h"

namespace kestrun::output::testing {

// Stands in for a PrinterDevice: each override stores what it is given in a public field or
// returns one, so a test can set the conditions (installed names, failSelect, caps) and read back
// what the code under test did (selected printer, resets, font settings, title, page count, drawn
// text with positions). SelectPrinter throws std::runtime_error while failSelect is set. Landscape
// swaps HorzRes and VertRes only while the width is the smaller, so a second landscape call leaves
// them alone. TextWidth counts every character as fontHeight * 6 / 10 in integer arithmetic: at
// the default height 100, "ABC" measures 180.
class FakePrinterDevice : public PrinterDevice {
 public:
  struct Drawn {
    int X;
    int Y;
    std::string Text;
  };

  FakePrinterDevice() {
    caps.HorzRes = 4800;  // 8 inches printable
    caps.VertRes = 6300;  // 10.5 inches printable
    caps.LogPixelsX = 600;
    caps.LogPixelsY = 600;
    caps.PhysicalOffsetY = 150;
  }

  std::vector<std::string> PrinterNames() override { return installed; }
  void SelectDefaultPrinter() override { current = "Default"; }
  void SelectPrinter(const std::string& name) override {
    if (failSelect) throw std::runtime_error("printer refused");
    current = name;
  }
  void ResetPrinter() override { ++resets; }
  void SetOrientation(bool isPortrait) override {
    portrait = isPortrait;
    if (!isPortrait && caps.HorzRes < caps.VertRes) std::swap(caps.HorzRes, caps.VertRes);
  }
  DeviceCaps Caps() override { return caps; }
  void SetFontName(const std::string& name) override { fontName = name; }
  void SetFixedPitch() override { fixedPitch = true; }
  void SetFontHeight(int pixels) override { fontHeight = pixels; }
  int FontHeight() const override { return fontHeight; }
  int TextWidth(const std::string& text) override { return static_cast<int>(text.size()) * (fontHeight * 6 / 10); }
  bool AddFontFile(const std::string& path) override {
    addedFonts.push_back(path);
    return true;
  }
  bool Printing() const override { return printing; }
  void BeginDoc(const std::string& title) override {
    printing = true;
    docTitle = title;
    pages = 1;
  }
  // Pages counts on from the 1 that BeginDoc sets, so a two-page document reads 2 after one
  // NewPage call.
  void NewPage() override { ++pages; }
  void EndDoc() override { printing = false; }
  void Abort() override { printing = false; }
  void TextOut(int x, int y, const std::string& text) override { drawn.push_back({x, y, text}); }

  DeviceCaps caps;
  std::vector<std::string> installed{"Default", "Front Desk"};
  std::string current;
  bool failSelect = false;
  int resets = 0;
  bool portrait = true;
  std::string fontName;
  bool fixedPitch = false;
  int fontHeight = 100;
  std::vector<std::string> addedFonts;
  bool printing = false;
  std::string docTitle;
  int pages = 0;
  std::vector<Drawn> drawn;
};

}  // namespace kestrun::output::testing
