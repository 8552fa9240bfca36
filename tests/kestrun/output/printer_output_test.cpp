// A report printed through Qt Print Support: the printer device prints into a
// PDF file with QPrinter's own PDF output (offscreen), which qpdf checks and
// pdftotext reads back.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "platform/printer/qt_printer_device.h"
#include "tests/kestrun/output/report_fixture.h"
#include "tests/vellumpress/pdf_test_support.h"

namespace kestrun::output::testing {
namespace {

// Builds the one QGuiApplication the process needs on the first call; the statics keep argc and
// argv alive as long as the application, which Qt requires.
QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "printer_output_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}

// The app member is declared first so the Qt application exists before the fixture and the printer
// device are built.
struct PrintedReport {
  explicit PrintedReport(const std::string& pdf) : app(application()), device(pdf) {
    const int client = r.field(Text("A01", "Client code", 1, 7));
    r.field(Text("A03", "Last name", 2, 15));
    r.field(Amount("F12", "Fees", 3, 15));
    r.sortOn(client, 'S');
    r.run.Line.DeviceOutput = true;
    r.run.Line.PrinterName = "Front Desk";
    r.run.Line.DestinationText = "Printing on Front Desk";
    r.ctx->Device = &device;
    // Captures the destination text the run reports, so the test can compare it with what was set
    // on the run line.
    r.ctx->Hooks.SetDestination = [this](const std::string& text) { destination = text; };
    // Runs last, once the printer device and the destination hook are both on the context.
    r.start();
  }
  QGuiApplication& app;
  ReportFixture r;
  QtPrinterDevice device;
  std::string destination;
};

TEST(PrinterOutput, TheReportPrintsThroughQPrinter) {
  testing_support::TempFolder folder;
  const std::string pdf = folder / "printed.pdf";
  {
    PrintedReport p(pdf);
    // Amounts are whole cents: 123456 prints as 1,234.56 and -5000 as 50.00-, so the ADAMS
    // subtotal is 1,184.56 and, with BAKER's 1.00, the total is 1,185.56.
    p.r.row({{1, "ADAMS"}, {2, "Adams"}, {3, "123456"}});
    p.r.row({{1, "ADAMS"}, {2, "Adams"}, {3, "-5000"}});
    p.r.row({{1, "BAKER"}, {2, "Baker"}, {3, "100"}});
    p.r.finish();
    EXPECT_TRUE(p.device.Printing());
    p.device.EndDoc();
    EXPECT_EQ(p.destination, "Printing on Front Desk  (Portrait)");
    // The printer's own line height: a 66th of the page, the font no taller than 1.125 lines.
    const DeviceCaps caps = p.device.Caps();
    EXPECT_GT(caps.LogPixelsY, 0);
    EXPECT_GT(p.r.ctx->Metrics.LineHeight, 0);
    // The + 1 allows for the truncation of the scaled line height to an int.
    EXPECT_LE(p.device.FontHeight(), static_cast<int>(p.r.ctx->Metrics.LineHeight * 1.125 + 1));
  }
  EXPECT_EQ(vellum::testing::qpdfProblems(pdf), "");
  const std::string text = vellum::testing::runTool({"pdftotext", "-layout", "-enc", "UTF-8", pdf, "-"}).out;
  // Setting SHOW_PDF_TEXT prints the extracted text to inspect the layout by eye.
  if (std::getenv("SHOW_PDF_TEXT")) std::cout << text;
  for (const char* expected : {"Fee Summary", "Pg 1", "Cl code", "ADAMS", "1,234.56", "50.00-", "1,184.56", "BAKER",
                               "1,185.56", "3 records printed."}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

TEST(PrinterOutput, PageBreaksStartNewPrinterPages) {
  testing_support::TempFolder folder;
  const std::string pdf = folder / "pages.pdf";
  {
    PrintedReport p(pdf);
    // 120 one-line records cannot fit on one 66-line page, so the report must reach a second page.
    for (int n = 1; n <= 120; ++n) p.r.row({{1, "ADAMS"}, {2, "Name" + std::to_string(n)}, {3, "100"}});
    p.r.finish();
    p.device.EndDoc();
  }
  EXPECT_EQ(vellum::testing::qpdfProblems(pdf), "");
  const std::string text = vellum::testing::runTool({"pdftotext", "-layout", "-enc", "UTF-8", pdf, "-"}).out;
  // pdftotext ends each page with a form feed, so two pages give at least two.
  EXPECT_GE(std::count(text.begin(), text.end(), '\f'), 2);
  EXPECT_NE(text.find("Pg 2"), std::string::npos);
  EXPECT_NE(text.find("Name120"), std::string::npos);
}

}  // namespace
}  // namespace kestrun::output::testing
