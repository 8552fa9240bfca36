// Vector graphics and colours: the operator text each drawing member
// appends, and what a reader draws from it - upright on pages of any height.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/image_fixtures.h"
#include "tests/vellumpress/pdf_test_support.h"
#include "vellumpress/pdf_doc.h"
#include "vellumpress/pdf_output.h"

namespace vellum {
namespace {

using testing::qpdfProblems;
using testing::Rgb;

// Each test starts from a new document. appended() notes the length of the current page's text,
// runs the drawing and returns only what was added. lines() splits that text at CR LF and fails
// the test if anything follows the last one.
class Graphics : public ::testing::Test {
 protected:
  void SetUp() override { m_doc.NewDocument(); }

  // What `draw` appends to the current page.
  std::string appended(const std::function<void(TPage&)>& draw) {
    const std::size_t before = m_doc.currentPage().PageValue().size();
    draw(m_doc.currentPage());
    return m_doc.currentPage().PageValue().substr(before);
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      out.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return out;
  }
  std::string save(const std::string& name) {
    const std::string path = m_folder / name;
    m_doc.SaveToFile(path);
    return path;
  }

  TPDFDoc m_doc;
  testing_support::TempFolder m_folder;
};

// draw gets the document as well as the page because dash lengths, the unit and colours are set on
// the document. name becomes the test's suffix.
struct OperatorCase {
  const char* name;
  std::function<void(TPDFDoc&, TPage&)> draw;
  const char* expected;
};

class Operators : public Graphics, public ::testing::WithParamInterface<OperatorCase> {};

TEST_P(Operators, AppendTheirLines) {
  const OperatorCase& c = GetParam();
  EXPECT_EQ(appended([&](TPage& p) { c.draw(m_doc, p); }), c.expected);
}

// Initial unit (2.833333 points a millimetre) on an 842-point page.
INSTANTIATE_TEST_SUITE_P(
    Cases, Operators,
    ::testing::Values(
        OperatorCase{"Line", [](TPDFDoc&, TPage& p) { p.DrawLine(0.5, 10, 100, 20, 20); },
                     "[] 0 d\r\n0.5 w\r\n28.3333 785.3333 m\r\n283.3333 785.3333 l\r\nS\r\n"},
        OperatorCase{"DashedLine",
                     [](TPDFDoc& d, TPage& p) {
                       // In millimetres, a dash of 2 on and 1 off becomes 5.6667 and 2.8333 points
                       // in the dash array.
                       d.SetUnitOfMeasure("mm");
                       d.DashOn = 2;
                       d.DashOff = 1;
                       // The arguments are width, then x1, x2, y1, y2. Here x runs from 0 to 10 mm
                       // (0 to 28.3333 points) at y 0, which is the page top at 842.
                       p.DrawLine(1, 0, 10, 0, 0);
                     },
                     "[5.6667 2.8333] 0 d\r\n1 w\r\n0 842 m\r\n28.3333 842 l\r\nS\r\n"},
        OperatorCase{"NegativeDashIsSolid",
                     [](TPDFDoc& d, TPage& p) {
                       // A negative dash length writes the empty dash array, the same as no dash
                       // at all.
                       d.DashOn = -2;
                       d.DashOff = 1;
                       p.DrawLine(1, 0, 10, 0, 0);
                     },
                     "[] 0 d\r\n1 w\r\n0 842 m\r\n28.3333 842 l\r\nS\r\n"},
        OperatorCase{"RectangleFilled",
                     [](TPDFDoc&, TPage& p) { p.DrawRect(1, 1, 0, 10, 20, 10, 5); },
                     "[] 0 d\r\n1 w\r\n28.3333 799.5 m\r\n28.3333 813.6667 l\r\n85 813.6667 l\r\n"
                     "85 799.5 l\r\n28.3333 799.5 l\r\nf*\r\n"},
        OperatorCase{"RectangleOutlined",
                     [](TPDFDoc&, TPage& p) { p.DrawRect(2, 0, 1, 10, 20, 10, 5); },
                     "[] 0 d\r\n2 w\r\n28.3333 799.5 m\r\n28.3333 813.6667 l\r\n85 813.6667 l\r\n"
                     "85 799.5 l\r\n28.3333 799.5 l\r\ns\r\n"},
        OperatorCase{"RectangleBoth",
                     [](TPDFDoc&, TPage& p) { p.DrawRect(1, 1, 1, 10, 20, 10, 5); },
                     "[] 0 d\r\n1 w\r\n28.3333 799.5 m\r\n28.3333 813.6667 l\r\n85 813.6667 l\r\n"
                     "85 799.5 l\r\n28.3333 799.5 l\r\nb*\r\n"},
        // Flags other than 1 still paint: a path is never left open.
        OperatorCase{"RectangleOddFlags",
                     [](TPDFDoc&, TPage& p) { p.DrawRect(1, 2, -1, 10, 20, 10, 5); },
                     "[] 0 d\r\n1 w\r\n28.3333 799.5 m\r\n28.3333 813.6667 l\r\n85 813.6667 l\r\n"
                     "85 799.5 l\r\n28.3333 799.5 l\r\nb*\r\n"},
        OperatorCase{"RectangleNeitherFlag",
                     [](TPDFDoc&, TPage& p) { p.DrawRect(1, 0, 0, 10, 20, 10, 5); }, ""},
        OperatorCase{"EllipseNeitherFlag",
                     [](TPDFDoc&, TPage& p) { p.DrawEllipse(1, 0, 0, 10, 20, 10, 5); }, ""},
        OperatorCase{"ArcNeitherFlag",
                     [](TPDFDoc&, TPage& p) { p.DrawArc(50, 50, 10, 0, 90, 0, 0); }, ""},
        OperatorCase{"LineWidth", [](TPDFDoc&, TPage& p) { p.SetLineWidth(3); }, "3 w\r\n"},
        OperatorCase{"CapStyle", [](TPDFDoc&, TPage& p) { p.SetLineCapStyle(1); }, "1 J\r\n"},
        OperatorCase{"CapStyleOutOfRange", [](TPDFDoc&, TPage& p) { p.SetLineCapStyle(3); }, ""},
        OperatorCase{"JoinStyle", [](TPDFDoc&, TPage& p) { p.SetLineJoinStyle(2); }, "2 j\r\n"},
        OperatorCase{"JoinStyleOutOfRange", [](TPDFDoc&, TPage& p) { p.SetLineJoinStyle(-1); }, ""},
        OperatorCase{"FillColour", [](TPDFDoc& d, TPage&) { d.SetFillColor(255, 128, 0); },
                     "1.00 0.50 0.00 rg\r\n"},
        OperatorCase{"LineColour", [](TPDFDoc& d, TPage&) { d.SetLineColor(0, 0, 255); },
                     "0.00 0.00 1.00 RG\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// SetFillColor writes whatever it is given, each component divided by 255 to two decimals: 300
// gives 1.18, -1 gives 0.00 and 10 gives 0.04. It stores a component only when that component is
// in range, so FillColor keeps 255 and 128 and takes only the 10.
TEST_F(Graphics, ColoursAreStoredOnlyWithinRange) {
  m_doc.SetFillColor(255, 128, 0);
  EXPECT_EQ(m_doc.FillColor, (std::array<int, 3>{255, 128, 0}));
  EXPECT_EQ(appended([&](TPage&) { m_doc.SetFillColor(300, -1, 10); }), "1.18 0.00 0.04 rg\r\n");
  EXPECT_EQ(m_doc.FillColor, (std::array<int, 3>{255, 128, 10}));
  m_doc.SetLineColor(1, 2, 3);
  EXPECT_EQ(m_doc.LineColor, (std::array<int, 3>{1, 2, 3}));
}

// DrawCircle takes the width, the fill and stroke flags, the centre and the radius, and stroke
// alone ends with s. The path starts at the left point, 40 mm across (113.33 points) and 842 −
// 141.67 = 700.33 up, then draws four Bézier curves.
TEST_F(Graphics, CircleIsFourCurvesFromItsLeftPoint) {
  const auto l = lines(appended([](TPage& p) { p.DrawCircle(1, 0, 1, 50, 50, 10); }));
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[0], "[] 0 d");
  EXPECT_EQ(l[1], "1 w");
  // 10 mm left of the centre, at the centre's height (842 - 50 mm).
  std::istringstream start(l[2]);
  double x = 0, y = 0;
  std::string op;
  start >> x >> y >> op;
  EXPECT_NEAR(x, 40 * 2.833333, 1e-3);
  EXPECT_NEAR(y, 842 - 50 * 2.833333, 1e-3);
  EXPECT_EQ(op, "m");
  for (int i = 3; i < 7; ++i) EXPECT_EQ(l[i].substr(l[i].size() - 2), " c") << l[i];
  // The last curve ends where the path began.
  std::istringstream last(l[6]);
  double n[6] = {};
  for (double& v : n) last >> v;
  // The comparison is exact: the last curve's end is written identically to the opening move, not
  // merely close to it.
  EXPECT_EQ(n[4], x);
  EXPECT_EQ(n[5], y);
  EXPECT_EQ(l[7], "s");
}

// DrawArc takes the centre, radius, start and end angles in degrees, then the stroke and fill
// flags. Angle 0 is the top, and corners run clockwise at one per degree. So l[1] is the top at
// (100, 80) mm, which is 283.3, 615.3 points, and l[91], the 90th corner, is the right-most point
// at 120 mm across.
TEST_F(Graphics, QuarterPieFromTheTopClockwise) {
  const auto l = lines(appended([](TPage& p) { p.DrawArc(100, 100, 20, 0, 90, 1, 0); }));
  // n, the move, 90 corners, the centre, back to the start, the paint.
  ASSERT_EQ(l.size(), 1u + 93u + 1u);
  EXPECT_EQ(l.front(), "n");
  const double f = 2.833333;
  auto point = [&](const std::string& line) {
    std::istringstream in(line);
    double x = 0, y = 0;
    in >> x >> y;
    return std::pair<double, double>(x, y);
  };
  // The top of the circle, then the right-most point, then the centre.
  EXPECT_NEAR(point(l[1]).first, 100 * f, 0.06);
  EXPECT_NEAR(point(l[1]).second, 842 - 80 * f, 0.06);
  EXPECT_NEAR(point(l[91]).first, 120 * f, 0.06);
  EXPECT_NEAR(point(l[91]).second, 842 - 100 * f, 0.06);
  EXPECT_EQ(l[92], "283.3 558.7 l");
  // The closing line repeats the start point with l in place of m.
  EXPECT_EQ(l[93], l[1].substr(0, l[1].size() - 1) + "l");
  EXPECT_EQ(l.back(), "s");
  // Arc corners are written with one decimal.
  EXPECT_EQ(l[1], "283.3 615.3 m");
}

// An end angle below the start gives no sweep, leaving only n, the move, the centre, the return
// and the paint. Fill alone ends with f*.
TEST_F(Graphics, ArcWithoutSweepIsMoveCentreAndBack) {
  const auto l = lines(appended([](TPage& p) { p.DrawArc(100, 100, 20, 45.9, 45.2, 0, 1); }));
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], "n");
  EXPECT_EQ(l[4], "f*");
}

TEST_F(Graphics, ArcNeverGoesRoundMoreThanOnce) {
  // A sweep from −1000 to 100000 degrees is capped at one turn: n, the move, 360 corners, the
  // centre and return, and b* for both flags.
  const auto l = lines(appended([](TPage& p) { p.DrawArc(100, 100, 20, -1000, 100000, 1, 1); }));
  EXPECT_EQ(l.size(), 1u + 1u + 360u + 2u + 1u);
  EXPECT_EQ(l.back(), "b*");
  // Start angles that are NaN, huge or infinite throw PdfError and draw nothing.
  for (double bad : {std::nan(""), 1e300, -HUGE_VAL}) {
    EXPECT_THROW(m_doc.currentPage().DrawArc(0, 0, 1, bad, 10, 1, 0), PdfError);
  }
}

// Every drawing goes upright on the page it is drawn on, whatever the size
// pages added later get.
TEST_F(Graphics, ShapesStandNearTheTopOfPagesOfAnyHeight) {
  // Page 2 is resized after page 1 exists, and each page is drawn in its own colour. The render
  // checks then look for each shape at the same distance from the top on both pages.
  m_doc.SetUnitOfMeasure("mm");
  m_doc.AddPage();
  m_doc.SetPageSize(150, 100);  // page 2 becomes 425 x 283 points
  const Rgb colours[2] = {testing::kRed, testing::kBlue};
  for (int page : {1, 2}) {
    m_doc.setCurrentPage(page);
    const Rgb c = colours[page - 1];
    // Rgb packs red, green and blue as 0xRRGGBB, and the shifts pull out each byte.
    m_doc.SetFillColor(static_cast<int>(c >> 16), static_cast<int>(c >> 8 & 255), static_cast<int>(c & 255));
    m_doc.SetLineColor(0, 0, 0);
    TPage& p = m_doc.currentPage();
    p.DrawRect(0, 1, 0, 10, 20, 5, 10);     // 28-85 x 14-42 points from the top
    p.DrawCircle(0, 1, 0, 60, 10, 5);       // centre 170, 28
    p.DrawEllipse(0, 1, 0, 80, 20, 5, 10);  // centre 255, 28
    p.DrawArc(120, 15, 8, 0, 360, 0, 1);    // centre 340, 42
    p.DrawLine(6, 130, 140, 10, 10);        // 368-397 at 28
  }
  const std::string path = save("heights.pdf");
  EXPECT_EQ(qpdfProblems(path), "");
  for (int page : {1, 2}) {
    SCOPED_TRACE(page);
    const testing::Raster r = testing::renderPage(path, page);
    ASSERT_EQ(r.height, page == 1 ? 842 : 283);
    const Rgb c = colours[page - 1];
    // Raster coordinates count down from the top, so 56, 28 is the middle of the rectangle
    // spanning 28–85 by 14–42 points.
    EXPECT_TRUE(testing::near(r.at(56, 28), c)) << std::hex << r.at(56, 28);
    EXPECT_TRUE(testing::near(r.at(170, 28), c)) << std::hex << r.at(170, 28);
    EXPECT_TRUE(testing::near(r.at(255, 28), c)) << std::hex << r.at(255, 28);
    EXPECT_TRUE(testing::near(r.at(340, 42), c)) << std::hex << r.at(340, 42);
    EXPECT_TRUE(testing::near(r.at(382, 28), testing::kBlack)) << std::hex << r.at(382, 28);
    // Nothing lands where the height of the other page would put it.
    EXPECT_TRUE(testing::near(r.at(56, r.height - 28), testing::kWhite));
    // 283 − 28 = 255 is where page 2's height would mirror the shapes. On page 1, white there
    // shows that page 2's size was not applied to it.
    EXPECT_TRUE(testing::near(r.at(56, 283 - 28), testing::kWhite));
  }
}

// One page uses every drawing member, with document-level style set. The file must pass qpdf, and
// text drawn after the shapes must still extract.
TEST_F(Graphics, EveryDrawingMakesAValidFile) {
  TPage& p = m_doc.currentPage();
  m_doc.SetFillColor(10, 200, 30);
  m_doc.SetLineColor(200, 10, 30);
  p.SetLineWidth(2);
  p.SetLineCapStyle(1);
  p.SetLineJoinStyle(2);
  m_doc.DashOn = 3;
  m_doc.DashOff = 1.5;
  p.DrawLine(0.25, 10, 190, 10, 280);
  p.DrawRect(1, 1, 1, 20, 50, 20, 30);
  p.DrawEllipse(1, 0, 1, 80, 60, 20, 30);
  p.DrawCircle(2, 1, 0, 150, 40, 15);
  p.DrawArc(100, 150, 40, 30, 300, 1, 1);
  p.TextOut("After the shapes", 20, 250);
  const std::string path = save("shapes.pdf");
  EXPECT_EQ(qpdfProblems(path), "");
  EXPECT_NE(testing::pdfText(path).find("After the shapes"), std::string::npos);
}

}  // namespace
}  // namespace vellum
