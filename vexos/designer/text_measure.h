// How wide a text of the column boxes is drawn: a small interface, so the
// caption wrapping and the "..." cuts are the same in the window, in a print
// run without a window and in tests (which use a fixed width per character).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform::fonts {
class FontFile;
}

namespace vexo::designer {

// The two fonts of a column box: the caption rows' bold font and the plain
// font of the date, width and range rows (Arial 7 both).
enum class TextStyle { Caption, Plain };

class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // Width in pixels of `text` (Windows-1252 bytes) in `style`.
  virtual int width(std::string_view text, TextStyle style) const = 0;
};

// Every character `charWidth` pixels wide, in both styles.
class FixedWidthMeasure : public TextMeasure {
 public:
  explicit FixedWidthMeasure(int charWidth) : m_charWidth(charWidth) {}
  int width(std::string_view text, TextStyle) const override {
    return static_cast<int>(text.size()) * m_charWidth;
  }

 private:
  int m_charWidth;
};

// The box font's own advance widths: Arial (or its metric-compatible
// stand-in) at `points` on a screen of `dotsPerInch`. Where no such font is
// installed, every character measures as an average character of that size.
class FontTextMeasure : public TextMeasure {
 public:
  explicit FontTextMeasure(double points = 7.0, double dotsPerInch = 96.0);
  ~FontTextMeasure() override;
  int width(std::string_view text, TextStyle style) const override;
  double pixelSize() const { return m_pixelSize; }

 private:
  double m_pixelSize;
  std::unique_ptr<platform::fonts::FontFile> m_bold;
  std::unique_ptr<platform::fonts::FontFile> m_regular;
};

}  // namespace vexo::designer
