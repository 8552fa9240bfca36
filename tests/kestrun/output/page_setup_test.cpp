// Printer page set-up: line height and page length from the device, the
// report font's size and fit to the line, the left margin, the label columns
// and the font file made available to the printer.
#include "kestrun/output/page_setup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kestrun/output/device_sinks.h"
#include "kestrun/output/line_format.h"
#include "kestrun/output/report_start.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/output/fake_printer_device.h"
#include "tests/kestrun/output/report_fixture.h"

namespace kestrun::output::testing {
namespace {

struct PrinterSetup : ReportFixture {
  explicit PrinterSetup(int lineWidth = 41) {
    field(Text("A01", "Client", 1, 7));
    start();
    BuildLineFormat(*ctx);
    ctx->Layout.LineWidth = lineWidth;
    run.Line.DeviceOutput = true;
    ctx->Device = &device;
    ctx->Sink = std::make_unique<PrinterSink>(device, ctx->Metrics);
    device.BeginDoc("test");
  }
  void setUp(bool portrait = true) { SetupPageMetrics(*ctx, portrait, false, cursor); }
  FakePrinterDevice device;
};

// ---- The printer of the run line and the printer sink -------------------------------------

struct PrinterChoiceCase {
  const char* name;
  const char* runLinePrinter;
  bool refuses;  // the printer system fails while the printer is chosen
  const char* chosen;
};

class PrinterChoice : public ::testing::TestWithParam<PrinterChoiceCase> {};

TEST_P(PrinterChoice, TheNamedPrinterOrElseTheDefault) {
  const PrinterChoiceCase& c = GetParam();
  PrinterSetup p;
  p.device.installed = {"Default", "Front Desk", "Front Desk 2"};
  p.device.failSelect = c.refuses;
  p.run.Line.PrinterName = c.runLinePrinter;
  SelectPrinterByName(*p.ctx);
  EXPECT_EQ(p.device.current, c.chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PrinterChoice,
    ::testing::Values(PrinterChoiceCase{"ExactName", "Front Desk", false, "Front Desk"},
                      PrinterChoiceCase{"CaseMatters", "front desk", false, "Default"},
                      PrinterChoiceCase{"NotInstalled", "Back Office", false, "Default"},
                      PrinterChoiceCase{"NoName", "", false, "Default"},
                      PrinterChoiceCase{"RefusedWhileChosen", "Front Desk", true, "Default"}),
    [](const auto& info) { return std::string(info.param.name); });

// The printer sink draws at the rounded position and moves Y a line height
// per line written; a negative count leaves Y where it is.
TEST(PrinterSink, MovesYByTheLinesWrittenAtItsLineHeight) {
  const std::vector<std::pair<int, double>> cases = {{0, 1}, {2, 3}, {-1, 0}};
  for (const auto& [blankLines, lines] : cases) {
    PrinterSetup p;
    p.ctx->Metrics.LineHeight = 95.5;
    PageCursor cursor;
    cursor.MoveTo(100.5);
    cursor.SetX(30.4);
    EmitLine(*p.ctx, cursor, "ADAMS", blankLines);
    EXPECT_DOUBLE_EQ(cursor.Y(), 100.5 + 95.5 * lines) << blankLines;
    ASSERT_EQ(p.device.drawn.size(), 1u);
    EXPECT_EQ(p.device.drawn[0].X, 30);
    EXPECT_EQ(p.device.drawn[0].Y, 100);  // halves to the even neighbour
    EXPECT_EQ(p.device.drawn[0].Text, "ADAMS");
  }
}

TEST(ReportFont, EachChoiceNamesItsFontAndFile) {
  EXPECT_EQ(ReportFontOfChoice(setup::ReportFontKind::CourierNew).FontName, "Courier New");
  EXPECT_EQ(ReportFontOfChoice(setup::ReportFontKind::CourierNew).PdfFile, "Cour.ttf");
  EXPECT_EQ(ReportFontOfChoice(setup::ReportFontKind::Consolas).FontName, "Consolas");
  EXPECT_EQ(ReportFontOfChoice(setup::ReportFontKind::Consolas).PdfFile, "ConsolaB.ttf");
  EXPECT_EQ(ReportFontOfChoice(setup::ReportFontKind::UbuntuMono).FontName, "Ubuntu Mono");
  EXPECT_EQ(ReportFontOfChoice(setup::ReportFontKind::UbuntuMono).PdfFile, "UbuntuMono-B.ttf");
}

TEST(PrinterPage, APortraitPageOfSixtySixLines) {
  PrinterSetup p;
  p.setUp();
  // 6300 dots high: a 66th is the line; 12 points at 600 dots per inch is 100 dots.
  EXPECT_EQ(p.device.FontHeight(), 100);
  EXPECT_EQ(p.device.fontName, "Courier New");
  EXPECT_TRUE(p.device.fixedPitch);
  // The font's own line (89 dots) would fit 67 lines: the page keeps its 66.
  EXPECT_NEAR(p.ctx->Metrics.LineHeight, 6300.0 / 66, 1e-9);
  EXPECT_NEAR(p.ctx->Metrics.TopMargin, 6300.0 / 66, 1e-9);  // the printer measures no top margin
  EXPECT_EQ(p.run.Page.PageLength, 6300);
  // Centred, but never more than five characters in: 5 x 60 dots.
  EXPECT_EQ(p.cursor.X(), 300);
}

TEST(PrinterPage, MoreLinesPerPageKeepTheFontsLineHeight) {
  PrinterSetup p;
  p.run.Page.LinesPerPage = 80;
  p.setUp();
  EXPECT_EQ(p.ctx->Metrics.LineHeight, 89);  // round(100 / 1.125)
  EXPECT_EQ(p.run.Page.PageLength, 6300);   // 80 lines of the base height, cut to the page
}

TEST(PrinterPage, ALandscapePageStartsAtTenPoints) {
  PrinterSetup p;
  p.device.SetOrientation(false);
  p.setUp(false);
  // 4800 dots high in landscape: 72.7 dots a line; 10 points (83 dots) is more
  // than 1.125 lines, so the font is the line's 82.
  EXPECT_EQ(p.device.FontHeight(), 82);
}

TEST(PrinterPage, AWideLineShrinksTheFontAPixelAtATime) {
  PrinterSetup p(200);
  p.setUp();
  EXPECT_EQ(p.device.FontHeight(), 39);  // 23 dots a character: 4600 of the 4700
  EXPECT_EQ(p.cursor.X(), 0);
}

TEST(PrinterPage, ALineThatCannotFitStopsAtTheSmallestFontAndIsReported) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scope(ui);
  PrinterSetup p(2000);
  p.setUp();
  EXPECT_EQ(p.device.FontHeight(), 33);  // 4 points at 600 dots per inch
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Warning);
  EXPECT_NE(ui.shown()[0].text.find("2000 characters"), std::string::npos);
  EXPECT_NE(ui.shown()[0].text.find("Its right end will be cut off."), std::string::npos) << ui.shown()[0].text;
}

TEST(PrinterPage, LabelColumnsBecomeDevicePositions) {
  PrinterSetup p;
  p.run.Comm.MailLabels = true;
  p.ctx->LabelTabs = {1, 36, 71};
  p.setUp();
  EXPECT_EQ(p.ctx->LabelTabs[1], 36 * 60);
  EXPECT_EQ(p.cursor.X(), 0);
  ASSERT_EQ(p.device.drawn.size(), 1u);  // one empty line
  EXPECT_EQ(p.device.drawn[0].Text, "");
}

class FontFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    p.run.Program.ProgramFolder = folder.path();
    p.run.Control.ReportFont = setup::ReportFontKind::Consolas;
  }
  testing_support::TempFolder folder;
  PrinterSetup p;
};

TEST_F(FontFiles, AFontInTheProgramFolderIsCopiedToTheFontsFolder) {
  folder.write("ConsolaB.ttf", "font");
  ProvideReportFont(*p.ctx);
  EXPECT_EQ(p.ctx->ReportFontFile, folder / "ConsolaB.ttf");
  EXPECT_TRUE(std::filesystem::exists(folder / "QCFonts/ConsolaB.ttf"));
  EXPECT_EQ(p.device.addedFonts, std::vector<std::string>{folder / "ConsolaB.ttf"});
  EXPECT_EQ(p.device.fontName, "Consolas");
  // The next run finds it in the fonts folder.
  ProvideReportFont(*p.ctx);
  EXPECT_EQ(p.ctx->ReportFontFile, folder / "QCFonts/ConsolaB.ttf");
}

TEST_F(FontFiles, TheRegularConsolasServesWhenTheBoldIsMissing) {
  folder.write("Consola.ttf", "font");
  ProvideReportFont(*p.ctx);
  EXPECT_EQ(p.ctx->ReportFontFile, folder / "Consola.ttf");
}

TEST_F(FontFiles, WithoutAFileOrWithPlainCourierTheReportPrintsInCourierNew) {
  ProvideReportFont(*p.ctx);
  EXPECT_EQ(p.ctx->ReportFontFile, "");
  EXPECT_EQ(p.device.fontName, "Courier New");
  folder.write("ConsolaB.ttf", "font");
  p.run.Line.OrientationCode = 'D';
  ProvideReportFont(*p.ctx);
  EXPECT_EQ(p.ctx->ReportFontFile, "");
  EXPECT_EQ(p.device.fontName, "Courier New");
  EXPECT_TRUE(p.device.addedFonts.empty());
}

}  // namespace
}  // namespace kestrun::output::testing
