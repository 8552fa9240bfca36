// Vector graphics: colours, line settings, lines, rectangles, ellipses
// (four Bézier curves) and pies (one corner a degree), appended to a page's
// content as path operators. Callers give positions from the top left of
// the page in user units; the page's own height turns them upright.
#include <cmath>

#include "vellumpress/pdf_doc.h"
#include "vellumpress/pdf_format.h"

namespace vellum {

namespace {

constexpr double kPi = 3.141592653589793;
// Control point offsets of a quarter ellipse, as fractions of the full
// width or height.
constexpr double kSideOffset = 0.276146;
constexpr double kNearCorner = 0.223855;
constexpr double kFarCorner = 0.776145;
// A pie never needs more than one full turn: more only retraces the circle
// (and, filled even-odd, would empty it again).
constexpr long long kMaxArcDegrees = 360;
// Angles beyond this are no drawing anyone meant.
constexpr double kMaxArcAngle = 1e6;

// "0.####": coordinates, widths and dash lengths.
void coord(std::string& v, double value) { appendNumber(v, value, 0, 4); }

void point(std::string& v, double x, double y, const char* op) {
  coord(v, x);
  v.push_back(' ');
  coord(v, y);
  v.push_back(' ');
  v += op;
  v += kCRLF;
}

// The paint operator of a closed path. Any non-zero flag counts as set, so
// a path is never left open (an unpainted path would spoil the text and
// drawing after it).
const char* paintOperator(bool outline, bool fill) {
  if (outline && fill) return "b*";
  if (fill) return "f*";
  return "s";
}

void colour(std::string& v, int32_t r, int32_t g, int32_t b, const char* op) {
  for (int32_t c : {r, g, b}) {
    appendNumber(v, c / 255.0, 2, 2);
    v.push_back(' ');
  }
  v.pop_back();
  v.push_back(' ');
  v += op;
  v += kCRLF;
}

void store(std::array<int, 3>& stored, int32_t r, int32_t g, int32_t b) {
  const int32_t given[3] = {r, g, b};
  for (std::size_t i = 0; i < 3; ++i) {
    if (given[i] >= 0 && given[i] <= 255) stored.at(i) = given[i];
  }
}

}  // namespace

// ---- Colours -----------------------------------------------------------------------

void TPDFDoc::SetFillColor(int32_t r, int32_t g, int32_t b) {
  colour(currentPage().PageValue(), r, g, b, "rg");
  store(FillColor, r, g, b);
}

void TPDFDoc::SetLineColor(int32_t r, int32_t g, int32_t b) {
  colour(currentPage().PageValue(), r, g, b, "RG");
  store(LineColor, r, g, b);
}

// ---- Page coordinates ----------------------------------------------------------------

double TPage::toPageX(double x) const { return Document->UnitFactor * x; }

double TPage::toPageY(double y) const {
  const double f = Document->UnitFactor;
  return (Height / f - y) * f;
}

void TPage::appendDash(std::string& v) const {
  const double on = Document->DashOn;
  const double off = Document->DashOff;
  // A negative length makes no dash pattern a reader accepts: solid instead.
  if (off > 0 && on >= 0 && std::isfinite(on) && std::isfinite(off)) {
    v.push_back('[');
    coord(v, Document->UnitFactor * on);
    v.push_back(' ');
    coord(v, Document->UnitFactor * off);
    v += "] 0 d";
  } else {
    v += "[] 0 d";
  }
  v += kCRLF;
}

// ---- Line settings -------------------------------------------------------------------

void TPage::SetLineWidth(int32_t width) {
  std::string& v = PageValue();
  appendInt(v, width);
  v += " w\r\n";
}

void TPage::SetLineCapStyle(int32_t style) {
  if (style < 0 || style > 2) return;
  std::string& v = PageValue();
  appendInt(v, style);
  v += " J\r\n";
}

void TPage::SetLineJoinStyle(int32_t style) {
  if (style < 0 || style > 2) return;
  std::string& v = PageValue();
  appendInt(v, style);
  v += " j\r\n";
}

// ---- Shapes --------------------------------------------------------------------------

void TPage::DrawLine(double width, double left, double right, double top, double bottom) {
  std::string& v = PageValue();
  appendDash(v);
  coord(v, width);
  v += " w\r\n";
  point(v, toPageX(left), toPageY(top), "m");
  point(v, toPageX(right), toPageY(bottom), "l");
  v += "S\r\n";
}

void TPage::DrawRect(int32_t width, int32_t fill, int32_t outline, double left, double rectWidth,
                     double top, double rectHeight) {
  if (fill == 0 && outline == 0) return;
  std::string& v = PageValue();
  appendDash(v);
  appendInt(v, width);
  v += " w\r\n";
  const double x1 = toPageX(left);
  const double x2 = toPageX(left + rectWidth);
  const double y1 = toPageY(top);
  const double y2 = toPageY(top + rectHeight);
  point(v, x1, y2, "m");
  point(v, x1, y1, "l");
  point(v, x2, y1, "l");
  point(v, x2, y2, "l");
  point(v, x1, y2, "l");
  v += paintOperator(outline != 0, fill != 0);
  v += kCRLF;
}

void TPage::DrawEllipse(int32_t width, int32_t fill, int32_t outline, double left,
                        double rectWidth, double top, double rectHeight) {
  if (fill == 0 && outline == 0) return;
  const double f = Document->UnitFactor;
  const double w = rectWidth;
  const double h = rectHeight;
  // The box centre's height above the bottom of this page, in user units.
  const double cy = Height / f - top - h / 2;
  std::string& v = PageValue();
  appendDash(v);
  appendInt(v, width);
  v += " w\r\n";
  point(v, f * left, f * cy, "m");
  auto curve = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
    for (double n : {x1, y1, x2, y2, x3, y3}) {
      coord(v, f * n);
      v.push_back(' ');
    }
    v += "c\r\n";
  };
  curve(left, cy + kSideOffset * h, left + kNearCorner * w, cy + h / 2, left + w / 2, cy + h / 2);
  curve(left + kFarCorner * w, cy + h / 2, left + w, cy + kSideOffset * h, left + w, cy);
  curve(left + w, cy - kSideOffset * h, left + kFarCorner * w, cy - h / 2, left + w / 2, cy - h / 2);
  curve(left + kNearCorner * w, cy - h / 2, left, cy - kSideOffset * h, left, cy);
  v += paintOperator(outline != 0, fill != 0);
  v += kCRLF;
}

void TPage::DrawCircle(int32_t width, int32_t fill, int32_t outline, double centerX,
                       double centerY, double radius) {
  DrawEllipse(width, fill, outline, centerX - radius, 2 * radius, centerY - radius, 2 * radius);
}

void TPage::DrawArc(double centerX, double centerY, int32_t radius, double initialDegree,
                    double finalDegree, int32_t outline, int32_t fill) {
  if (outline == 0 && fill == 0) return;
  for (double degrees : {initialDegree, finalDegree}) {
    if (!std::isfinite(degrees) || std::fabs(degrees) > kMaxArcAngle) {
      throw PdfError("The angles of an arc must be numbers of degrees between -1000000 and 1000000.");
    }
  }
  // 0 degrees is straight up and angles grow clockwise on the page.
  const long long s = static_cast<long long>(std::trunc(initialDegree)) - 90;
  long long e = static_cast<long long>(std::trunc(finalDegree)) - 90;
  if (e - s > kMaxArcDegrees) e = s + kMaxArcDegrees;
  auto corner = [&](std::string& v, long long a, const char* op) {
    const double rad = static_cast<double>(a) * kPi / 180.0;
    appendNumber(v, toPageX(centerX + radius * std::cos(rad)), 1, 1);
    v.push_back(' ');
    appendNumber(v, toPageY(centerY + radius * std::sin(rad)), 1, 1);
    v.push_back(' ');
    v += op;
    v += kCRLF;
  };
  std::string& v = PageValue();
  v += "n\r\n";
  corner(v, s, "m");
  for (long long a = s + 1; a <= e; ++a) corner(v, a, "l");
  appendNumber(v, toPageX(centerX), 1, 1);
  v.push_back(' ');
  appendNumber(v, toPageY(centerY), 1, 1);
  v += " l\r\n";
  corner(v, s, "l");
  v += paintOperator(outline != 0, fill != 0);
  v += kCRLF;
}

}  // namespace vellum
