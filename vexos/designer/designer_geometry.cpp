/*
 * Computes the designer window's measures for one screen from its dots per inch, screen width and
 * template box and button widths. Form places scale by dpi/120, while catalogue places scale by
 * how much larger the 9-point catalogue font is than the form's Arial 7 at 120 dpi. The helpers
 * below size the scrolled column view and cap the client height.
 */
#include "vexos/designer/designer_geometry.h"

#include <algorithm>
#include <cmath>

namespace vexo::designer {

namespace {

// The form's catalogue font, Arial 7 at 120 dots per inch, in pixels.
constexpr double kFormCataloguePixels = 7.0 * 120.0 / 72.0;

}  // namespace

int DesignerGeometry::scaled(int value) const { return static_cast<int>(std::lround(value * scale)); }

int DesignerGeometry::catalogueScaled(int value) const {
  return static_cast<int>(std::lround(value * catalogueScale));
}

DesignerGeometry ComputeDesignerGeometry(double dotsPerInch, int screenWidth, int boxWidth, int speedButtonWidth) {
  DesignerGeometry g;
  g.scale = dotsPerInch / 120.0;
  g.itemHeight = static_cast<int>(std::lround(14 * g.scale));
  g.catalogueFontPixels = static_cast<int>(std::lround(kCatalogueFontPoints * dotsPerInch / 72.0));
  // At 120 dpi the font is 15 pixels against the form's 11.67, so catalogue places grow by about
  // 1.29.
  g.catalogueScale = g.catalogueFontPixels / kFormCataloguePixels;
  g.labelHeight = g.catalogueScaled(14);
  g.scrollBoxHeight = static_cast<int>(std::lround(g.itemHeight * 7.3));
  // Counts boxes (each plus a 2-pixel gap) while a further box still fits with 9 pixels spare;
  // screen 1000, box 100, buttons 20: x runs 54, 156, ... 972, giving 9 columns and width 972.
  int x = 2 * speedButtonWidth + 14;
  while (x < screenWidth - boxWidth - 9) {
    ++g.visibleColumnCount;
    x += boxWidth + 2;
  }
  g.windowWidth = x;
  if (g.visibleColumnCount == 7) g.calcPanelLeft = boxWidth / 3;
  else if (g.visibleColumnCount >= 8 && g.visibleColumnCount <= 20) g.calcPanelLeft = boxWidth * 2 / 3;
  g.panelBottomHeight = g.catalogueScaled(155) + 30;
  return g;
}

int ColumnBoxesInView(int viewportWidth, int boxWidth) {
  // Both max calls keep the result at least 1 and avoid dividing by zero.
  return std::max(1, viewportWidth / std::max(1, boxWidth + 1));
}

int DesignerClientHeight(int scrollBoxTop, int scrollBoxHeight, int pageControlHeight, int desktopHeight) {
  return std::min(scrollBoxTop + scrollBoxHeight + pageControlHeight + 45, desktopHeight - 10);
}

}  // namespace vexo::designer
