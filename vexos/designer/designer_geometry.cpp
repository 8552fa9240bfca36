#include "vexos/designer/designer_geometry.h"

#include <algorithm>
#include <cmath>

namespace vexo::designer {

int DesignerGeometry::scaled(int value) const { return static_cast<int>(std::lround(value * scale)); }

DesignerGeometry ComputeDesignerGeometry(double dotsPerInch, int screenWidth, int boxWidth, int speedButtonWidth) {
  DesignerGeometry g;
  g.scale = dotsPerInch / 120.0;
  g.itemHeight = static_cast<int>(std::lround(14 * g.scale));
  g.labelHeight = g.itemHeight;
  g.scrollBoxHeight = static_cast<int>(std::lround(g.itemHeight * 7.3));
  int x = 2 * speedButtonWidth + 14;
  while (x < screenWidth - boxWidth - 9) {
    ++g.visibleColumnCount;
    x += boxWidth + 2;
  }
  g.windowWidth = x;
  if (g.visibleColumnCount == 7) g.calcPanelLeft = boxWidth / 3;
  else if (g.visibleColumnCount >= 8 && g.visibleColumnCount <= 20) g.calcPanelLeft = boxWidth * 2 / 3;
  g.panelBottomHeight = static_cast<int>(std::lround(155 * g.scale)) + 30;
  return g;
}

int DesignerClientHeight(int scrollBoxTop, int scrollBoxHeight, int pageControlHeight, int desktopHeight) {
  return std::min(scrollBoxTop + scrollBoxHeight + pageControlHeight + 45, desktopHeight - 10);
}

}  // namespace vexo::designer
