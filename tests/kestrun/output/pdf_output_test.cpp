// A report written as PDF through the PDF writer's automation interface
// (created by class activation from the test's registry file): the page set-up
// on the printer's page, the lines at their places, page breaks as pages, and
// the saved file checked with qpdf and read back with pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "common/run_files/kept_main_report.h"
#include "kestrun/output/addendum_main_report.h"
#include "kestrun/output/device_sinks.h"
#include "kestrun/output/page_setup.h"
#include "kestrun/output/report_delivery.h"
#include "kestrun/output/report_finisher.h"
#include "kestrun/output/transaction_rows.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/output/fake_printer_device.h"
#include "tests/kestrun/output/report_fixture.h"
#include "tests/vellumpress/pdf_test_support.h"

namespace kestrun::output::testing {
namespace {

class PdfReport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(platform::com::registerServer(VELLUMPRESS_LIBRARY), platform::com::S_OK);
  }

  // A client report with fees, written to report.pdf on the fake printer's page.
  std::unique_ptr<ReportFixture> report(char orientation = 'R') {
    auto r = std::make_unique<ReportFixture>();
    const int client = r->field(Text("A01", "Client code", 1, 7));
    r->field(Text("A03", "Last name", 2, 15));
    r->field(Amount("F12", "Fees", 3, 15));
    r->sortOn(client, 'S');
    r->run.Line.DeviceOutput = true;
    r->run.Line.PdfOutput = true;
    r->run.Line.OrientationCode = orientation;
    r->run.Line.OutputFileName = r->folder / "report.pdf";
    r->ctx->Device = &device;
    r->ctx->Hooks.SetDestination = [this](const std::string& text) { destination = text; };
    r->start();
    return r;
  }

  std::string save(ReportFixture& r) {
    SavePdfDocument(*r.ctx, r.run.Line.OutputFileName);
    return r.run.Line.OutputFileName;
  }

  static std::string layoutText(const std::string& path) {
    return vellum::testing::runTool({"pdftotext", "-layout", "-enc", "UTF-8", path, "-"}).out;
  }

  FakePrinterDevice device;
  std::string destination;
};

TEST_F(PdfReport, TheReportIsAValidPdfWithItsLinesInOrder) {
  auto r = report();
  r->row({{1, "ADAMS"}, {2, "Adams"}, {3, "123456"}});
  r->row({{1, "ADAMS"}, {2, "Adams"}, {3, "-5000"}});
  r->row({{1, "BAKER"}, {2, "Baker"}, {3, "100"}});
  r->finish();
  const std::string path = save(*r);
  EXPECT_EQ(vellum::testing::qpdfProblems(path), "");
  const std::string text = layoutText(path);
  for (const char* expected : {"Fee Summary", "QUILLCASTOR VEXO for Cases", "Pg 1", "Sorts:", "(Subtotal)", "Cl code",
                               "ADAMS", "1,234.56", "50.00-", "1,184.56", "BAKER", "1,185.56", "3 records printed."}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  EXPECT_LT(text.find("ADAMS"), text.find("BAKER"));
  if (std::getenv("SHOW_PDF_TEXT")) std::cout << text;
  EXPECT_EQ(destination, "Printing to " + r->run.Line.OutputFileName + "  (Portrait)");
}

TEST_F(PdfReport, PageMetricsComeFromThePrintersPage) {
  auto r = report();
  r->row({{1, "ADAMS"}, {2, "Adams"}, {3, "100"}});
  // 6300 dots at 600 per inch: 266.7 mm high; the top offset of 150 dots is 6 mm.
  EXPECT_NEAR(r->ctx->Metrics.LineHeight, 266.7 / 66, 1e-9);
  EXPECT_EQ(r->ctx->Metrics.TopMargin, 6.0);
  EXPECT_EQ(r->run.Page.PageLength, 267 + 6);  // round(66 x line height) + top margin
  double width = 0;
  CheckPdf(r->ctx->PdfDocument->get_ParagraphWidth(&width));
  EXPECT_NEAR(width, 203.2, 1e-9);
  double height = 0;
  CheckPdf(r->ctx->PdfDocument->get_FontHeight(&height));
  EXPECT_EQ(height, 12);  // portrait; a 41-character line fits at once
  // Centred, but never more than five characters in.
  double a = 0;
  platform::com::Bstr letter(u"A");
  CheckPdf(r->ctx->PdfDocument->GetTextBoxWidth(letter.in(), &a));
  EXPECT_EQ(r->cursor.X(), std::nearbyint(std::min((203.2 - 41 * a) / 2, 5 * a)));
  r->finish();
}

TEST_F(PdfReport, ALandscapeReportStartsAtTenPoints) {
  // A3: 297 mm high in landscape, room for 10 points on a line.
  device.caps.HorzRes = 7016;
  device.caps.VertRes = 9921;
  auto r = report('C');
  r->row({{1, "ADAMS"}, {2, "Adams"}, {3, "100"}});
  double height = 0;
  CheckPdf(r->ctx->PdfDocument->get_FontHeight(&height));
  EXPECT_EQ(height, 10);
  EXPECT_FALSE(device.portrait);
  r->finish();
}

TEST_F(PdfReport, AFontTallerThanItsLineIsLoweredByOnePointOnce) {
  // US Letter landscape: a line is 203.2 / 66 mm high; 10 points exceed 1.125 lines.
  auto r = report('C');
  r->row({{1, "ADAMS"}, {2, "Adams"}, {3, "100"}});
  double height = 0;
  CheckPdf(r->ctx->PdfDocument->get_FontHeight(&height));
  EXPECT_EQ(height, 9);
  r->finish();
}

TEST_F(PdfReport, ALineWiderThanThePageShrinksTheFontInHalfPoints) {
  auto r = report();
  r->ctx->Layout.LineWidth = 0;
  auto& s = r->run.Setup;
  for (int column = 4; column <= 12; ++column) {
    s.ColumnWidths.at(static_cast<std::size_t>(column - 1)) = 15;
    s.MaxColumn = column;
  }
  r->row({{1, "ADAMS"}, {2, "Adams"}, {3, "100"}});
  double height = 0;
  CheckPdf(r->ctx->PdfDocument->get_FontHeight(&height));
  EXPECT_LT(height, 12);
  EXPECT_EQ(std::fmod(height, 0.5), 0.0);
  double a = 0;
  platform::com::Bstr letter(u"A");
  CheckPdf(r->ctx->PdfDocument->GetTextBoxWidth(letter.in(), &a));
  EXPECT_LE(a * r->ctx->Layout.LineWidth, 203.2);
  EXPECT_EQ(r->cursor.X(), 0);
  r->finish();
}

TEST_F(PdfReport, ALineThatCannotFitStopsAtTheSmallestFontAndIsReported) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scope(ui);
  auto r = report();
  auto& s = r->run.Setup;
  for (int column = 4; column <= 26; ++column) {
    s.ColumnWidths.at(static_cast<std::size_t>(column - 1)) = 60;
    s.MaxColumn = column;
  }
  r->row({{1, "ADAMS"}, {2, "Adams"}, {3, "100"}});
  double height = 0;
  CheckPdf(r->ctx->PdfDocument->get_FontHeight(&height));
  EXPECT_EQ(height, kSmallestFontPoints);
  EXPECT_EQ(r->cursor.X(), 0);
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Warning);
  EXPECT_NE(ui.shown()[0].text.find(std::to_string(r->ctx->Layout.LineWidth) + " characters"), std::string::npos)
      << ui.shown()[0].text;
  // Nothing of it is cut off: the grid is set in smaller type, and the
  // message says so.
  EXPECT_EQ(ui.shown()[0].text.find("cut off"), std::string::npos) << ui.shown()[0].text;
  EXPECT_NE(ui.shown()[0].text.find("It is set in smaller type to fit."), std::string::npos) << ui.shown()[0].text;
  // The report goes on: its lines are written and the file is sound.
  r->finish();
  const std::string path = save(*r);
  EXPECT_EQ(vellum::testing::qpdfProblems(path), "");
  EXPECT_NE(layoutText(path).find("ADAMS"), std::string::npos);
  EXPECT_NE(layoutText(path).find("(26)"), std::string::npos) << layoutText(path);
}

// A line wider than the page beside the margin keeps its own line: none of
// it is wrapped onto the lines below it, over their words. A rule at its end
// (a docket day separator) is cut at the page's edge and the day keeps the
// report's font; a long Ranges line keeps all its words in a smaller one.
TEST_F(PdfReport, ALineWiderThanThePageStaysOnItsLineOverNoOtherWords) {
  struct WideLine {
    std::string line;
    std::string firstWord;  // of the wide line
    std::string lastWord;   // printed whole
    bool reportFont;        // its words as high as the report's other words
  };
  const WideLine cases[] = {
      {"========== Monday, March 18, 2024        " + std::string(72, '='), "Monday,", "2024", true},
      {"      Include \"Invoiced Billable fee $\" (column 5)  (01/01/24 -12/31/24) from 1.00 to 999999.00 and "
       "more words to the end",
       "Include", "end", false},
  };
  for (const WideLine& c : cases) {
    SCOPED_TRACE(c.line);
    auto r = report();
    r->row({{1, "ADAMS"}, {2, "Adams"}, {3, "100"}});
    EmitLine(*r->ctx, r->cursor, c.line, 0);
    EmitLine(*r->ctx, r->cursor, "03/18/24 12:00PM LVL 1008 Telephone conference with expert", 0);
    EmitLine(*r->ctx, r->cursor, "                          witness of the defence", 0);
    r->finish();
    const std::string path = save(*r);
    EXPECT_EQ(vellum::testing::qpdfProblems(path), "");
    const std::vector<vellum::testing::WordBox> words = vellum::testing::wordBoxes(path);
    EXPECT_EQ(vellum::testing::overlappingWords(words), std::vector<std::string>{});
    auto box = [&words](const std::string& text) {
      const auto it = std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.text == text; });
      return it == words.end() ? vellum::testing::WordBox{} : *it;
    };
    const auto first = box(c.firstWord), last = box(c.lastWord), expert = box("expert"), witness = box("witness");
    ASSERT_FALSE(first.text.empty() || last.text.empty() || expert.text.empty() || witness.text.empty());
    EXPECT_LT(last.yMax, expert.yMin + 0.4 * (expert.yMax - expert.yMin));  // the wide line stays above
    EXPECT_LT(expert.yMax, witness.yMax);
    const double height = first.yMax - first.yMin, reportHeight = expert.yMax - expert.yMin;
    if (c.reportFont) {
      EXPECT_NEAR(height, reportHeight, 0.01 * reportHeight);
    } else {
      EXPECT_LT(height, reportHeight);
    }
  }
}

TEST_F(PdfReport, PageBreaksBecomePdfPages) {
  auto r = report();
  for (int n = 1; n <= 120; ++n) r->row({{1, "ADAMS"}, {2, "Name" + std::to_string(n)}, {3, "100"}});
  r->finish();
  const std::string path = save(*r);
  EXPECT_EQ(vellum::testing::qpdfProblems(path), "");
  const std::string text = layoutText(path);
  const auto pages = std::count(text.begin(), text.end(), '\f');
  EXPECT_GE(pages, 2);
  EXPECT_EQ(r->run.Page.PageNumber, pages);
  EXPECT_NE(text.find("Pg 2"), std::string::npos);
  EXPECT_NE(text.find("Name120"), std::string::npos);
}

// A PDF printed directly is saved by the finisher; the cases loops open it
// in the PDF reader, the transactions and docket calendar loops leave it
// closed (a reader that cannot be started says so, so a start shows).
TEST_F(PdfReport, ADirectRunOpensThePdfInTheReaderOnlyWhenItsLoopAsks) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scope(ui);
  for (const bool leftClosed : {false, true}) {
    SCOPED_TRACE(leftClosed ? "left closed" : "opened");
    auto r = report();
    r->row({{1, "ADAMS"}, {2, "Adams"}, {3, "100"}});
    Delivery delivery;
    delivery.Programs.PdfReader = "/nonexistent/reader";
    families::LoopState loop;
    loop.RecordsCounted = 1;
    loop.DirectPdfLeftClosed = leftClosed;
    ui.clear();
    if (leftClosed) {
      FinishTransactionReport(*r->ctx, delivery, loop, r->cursor);
    } else {
      FinishClientCaseReport(*r->ctx, delivery, loop, r->cursor);
    }
    const std::string& path = r->run.Line.OutputFileName;
    EXPECT_EQ(vellum::testing::qpdfProblems(path), "");
    EXPECT_NE(layoutText(path).find("1 records printed."), std::string::npos);
    ASSERT_EQ(ui.shown().size(), leftClosed ? 0u : 1u);
    if (!leftClosed) {
      EXPECT_EQ(ui.shown()[0].text.rfind("Could not launch Acrobat Reader at this time", 0), 0u);
    }
  }
}

// The first run of a PDF report with an addendum keeps its document beside
// the output and delivers nothing; when the addendum's run then selects no
// record at all, the main report alone is the whole report: it takes the
// output's place and is opened as any finished PDF.
TEST_F(PdfReport, AnAddendumThatSelectsNothingPutsTheKeptMainReportInPlace) {
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scope(ui);
  Delivery delivery;
  delivery.Programs.PdfReader = "/nonexistent/reader";
  auto first = report();
  first->run.Line.PageCountPass = true;
  first->row({{1, "ADAMS"}, {2, "Adams"}, {3, "100"}});
  families::LoopState loop;
  loop.RecordsCounted = 1;
  FinishClientCaseReport(*first->ctx, delivery, loop, first->cursor);
  const std::string output = first->run.Line.OutputFileName;
  const std::string kept = MainReportPlace(first->run).report;
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_EQ(vellum::testing::qpdfProblems(kept), "");
  EXPECT_TRUE(ui.shown().empty());  // no reader on a report not yet there
  const std::string main = vellum::testing::readFile(kept);

  auto second = report();
  second->run.Line.OutputFileName = output;
  second->run.Line.ExcludedValuesPass = true;
  second->run.Line.CommFileName = first->run.Line.CommFileName;
  second->run.Page.PageNumber = first->run.Page.PageNumber;
  second->run.Control.KeptMainReport = vexo::common::KeptMainReport::Take(MainReportPlace(second->run));
  loop.RecordsCounted = 0;
  FinishClientCaseReport(*second->ctx, delivery, loop, second->cursor);
  EXPECT_EQ(vellum::testing::readFile(output), main);
  EXPECT_FALSE(std::filesystem::exists(kept));
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].text.rfind("Could not launch Acrobat Reader at this time", 0), 0u) << ui.shown()[0].text;
}

}  // namespace
}  // namespace kestrun::output::testing
