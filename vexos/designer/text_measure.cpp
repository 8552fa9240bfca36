/*
 * Measures column-box text with the installed Arial faces. The constructor converts points to
 * pixels and opens the bold face for captions and the regular face for plain rows. width sums the
 * chosen face's per-character advances.
 */
#include "vexos/designer/text_measure.h"

#include <cmath>

#include "platform/fonts/fonts.h"
#include "platform/text/cp1252.h"

namespace vexo::designer {
namespace {

namespace fonts = platform::fonts;

// A face that cannot be found or fails to open gives null, and width then counts kFallbackAdvance
// for each character.
std::unique_ptr<fonts::FontFile> openFace(fonts::Style style) {
  try {
    if (auto path = fonts::findFace("Arial", style)) return fonts::FontFile::open(*path);
  } catch (const fonts::FontError&) {
  }
  return nullptr;
}

// The average character of a sans-serif face, in thousandths of an em.
constexpr int kFallbackAdvance = 556;

}  // namespace

FontTextMeasure::FontTextMeasure(double points, double dotsPerInch)
    : m_pixelSize(points * dotsPerInch / 72.0),
      m_bold(openFace(fonts::Style::Bold)),
      m_regular(openFace(fonts::Style::Regular)) {}

FontTextMeasure::~FontTextMeasure() = default;

int FontTextMeasure::width(std::string_view text, TextStyle style) const {
  const fonts::FontFile* font = style == TextStyle::Caption ? m_bold.get() : m_regular.get();
  long thousandths = 0;
  for (char c : text) {
    const char32_t code = platform::text::cp1252ToUnicode(static_cast<unsigned char>(c));
    thousandths += font ? font->advance(code) : kFallbackAdvance;
  }
  // The sum is in thousandths of an em, scaled by pixels per em. At 7 points and 96 dpi the size
  // is 9.33 px, so three fallback characters (1668) measure 16.
  return static_cast<int>(std::lround(static_cast<double>(thousandths) * m_pixelSize / 1000.0));
}

}  // namespace vexo::designer
