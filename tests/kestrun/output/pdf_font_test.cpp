// A report font the PDF writer cannot find: the run reports it and goes on in
// the writer's standard Courier. Runs with a font configuration that holds
// only a regular monospaced face, so no bold Consolas or stand-in exists.
#include <gtest/gtest.h>

#include "kestrun/output/device_sinks.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/text/cp1252.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/output/fake_printer_device.h"
#include "tests/kestrun/output/report_fixture.h"
#include "tests/vellumpress/pdf_test_support.h"

namespace kestrun::output::testing {
namespace {

TEST(PdfFont, AMissingReportFontIsReportedAndTheReportIsWrittenInCourier) {
  ASSERT_EQ(platform::com::registerServer(VELLUMPRESS_LIBRARY), platform::com::S_OK);
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scope(ui);
  FakePrinterDevice device;
  ReportFixture r;
  r.field(Text("A01", "Client code", 1, 7));
  r.field(Amount("F12", "Fees", 2, 15));
  r.run.Control.ReportFont = setup::ReportFontKind::Consolas;
  r.run.Line.DeviceOutput = true;
  r.run.Line.PdfOutput = true;
  r.run.Line.OutputFileName = r.folder / "report.pdf";
  r.ctx->Device = &device;
  r.start();
  r.row({{1, "ADAMS"}, {2, "123456"}});

  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Warning);
  EXPECT_NE(ui.shown()[0].text.find("Error - file not found"), std::string::npos) << ui.shown()[0].text;
  platform::com::Bstr font;
  CheckPdf(r.ctx->PdfDocument->get_FontName(font.out()));
  EXPECT_EQ(platform::text::utf16ToCp1252(font.view()), "/F0");

  r.finish();
  platform::com::Bstr path(platform::com::utf8ToUtf16(r.run.Line.OutputFileName));
  CheckPdf(r.ctx->PdfDocument->SavePDF(path.in()));
  EXPECT_EQ(vellum::testing::qpdfProblems(r.run.Line.OutputFileName), "");
  const std::string text = vellum::testing::pdfText(r.run.Line.OutputFileName);
  EXPECT_NE(text.find("1,234.56"), std::string::npos) << text;
  const auto fonts = vellum::testing::pdfFontRows(r.run.Line.OutputFileName);
  // Only the writer's standard fonts: nothing was embedded.
  ASSERT_FALSE(fonts.empty());
  for (const std::string& row : fonts) EXPECT_EQ(row.find("TrueType"), std::string::npos) << row;
}

}  // namespace
}  // namespace kestrun::output::testing
