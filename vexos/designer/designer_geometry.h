// The designer window's measures that follow from the screen: how many
// column boxes fit across it, the window's width, the column area's height
// and the lower panel's, all scaled from the form's 120 dots per inch.
#pragma once

namespace vexo::designer {

struct DesignerGeometry {
  double scale = 1.0;          // dots per inch / 120
  int itemHeight = 14;         // a row of a column box
  int scrollBoxHeight = 102;   // the column area: 7.3 rows
  int visibleColumnCount = 0;  // VisibleColumnCount
  int windowWidth = 0;
  int calcPanelLeft = 0;       // the calculated-field panels' left edge
  int panelBottomHeight = 0;   // the catalogue's panel
  int labelHeight = 14;        // a catalogue label
  // The catalogue stays readable on any screen: its labels' font is
  // kCatalogueFontPoints on this screen, and its places grow from the form's
  // (laid out for Arial 7 at 120 dots per inch) as that font is larger.
  int catalogueFontPixels = 12;
  double catalogueScale = 1.0;

  // A place of the form (120 dots per inch) on this screen.
  int scaled(int value) const;
  // A place of the catalogue's labels on this screen.
  int catalogueScaled(int value) const;
};

inline constexpr double kCatalogueFontPoints = 9.0;

// `speedButtonWidth` is the width of the column scroll buttons beside the
// boxes; `boxWidth` the template column box's.
DesignerGeometry ComputeDesignerGeometry(double dotsPerInch, int screenWidth, int boxWidth, int speedButtonWidth);

// How many column boxes a column area `viewportWidth` pixels wide shows
// whole (each box `boxWidth` wide and 1 pixel apart), at least one: the
// boxes the view scrolls by and the column numbers shown above them.
int ColumnBoxesInView(int viewportWidth, int boxWidth);

// The window's client height: the column area and the page control with
// their margins, at most the desktop's height less 10.
int DesignerClientHeight(int scrollBoxTop, int scrollBoxHeight, int pageControlHeight, int desktopHeight);

}  // namespace vexo::designer
