// Mailing labels written as PDF: the label columns, held in characters,
// become millimetres by the width of a character of the report font, so the
// labels of a row stand side by side as on the printer; the font is made
// small enough that every label column lands on the page, the report's
// annotation reads as text and the labels marker is never printed.
#include <gtest/gtest.h>

#include <array>

#include "kestrun/output/device_sinks.h"
#include "kestrun/output/mailing_labels.h"
#include "kestrun/setup/comm_file.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "tests/kestrun/output/fake_printer_device.h"
#include "tests/kestrun/output/report_fixture.h"
#include "tests/vellumpress/pdf_test_support.h"

namespace kestrun::output::testing {
namespace {

// A labels run to PDF with `columns` label columns at `tabs`, its heading printed.
void StartPdfLabels(ReportFixture& r, FakePrinterDevice& device, std::array<int, 3> tabs, int columns) {
  ASSERT_EQ(platform::com::registerServer(VELLUMPRESS_LIBRARY), platform::com::S_OK);
  r.run.Comm.MailLabels = true;
  r.run.Comm.LabelTabs = tabs;
  r.run.Comm.LabelColumns = columns;
  r.run.Line.DeviceOutput = true;
  r.run.Line.PdfOutput = true;
  r.run.Line.OutputFileName = r.folder / "labels.pdf";
  r.ctx->Device = &device;
  r.start();
  PrintReportHeading(*r.ctx, r.cursor);
}

TEST(PdfLabels, LabelColumnsAreMeasuredInCharactersOfTheReportFont) {
  FakePrinterDevice device;
  ReportFixture r;
  StartPdfLabels(r, device, {2, 40, 0}, 2);
  double a = 0;
  platform::com::Bstr letter(u"A");
  CheckPdf(r.ctx->PdfDocument->GetTextBoxWidth(letter.in(), &a));

  LabelPrintState state;
  for (int row = 0; row < 2; ++row) {
    r.ctx->LabelBuffer.assign(3, LabelLines{});
    r.ctx->LabelBuffer.at(1).at(1) = row == 0 ? "Adams" : "Clark";
    r.ctx->LabelBuffer.at(1).at(2) = "5 Main St";
    r.ctx->LabelBuffer.at(2).at(1) = row == 0 ? "Baker" : "Davis";
    r.ctx->LabelBuffer.at(2).at(2) = "PO Box 2";
    r.ctx->NextLabel = 3;
    PrintPendingLabels(*r.ctx, state, r.cursor);
  }
  EXPECT_NEAR(r.ctx->LabelTabs.at(0), 2 * a, 1e-9);  // measured once, not at every row
  EXPECT_NEAR(r.ctx->LabelTabs.at(1), 40 * a, 1e-9);

  SavePdfDocument(*r.ctx, r.run.Line.OutputFileName);
  EXPECT_EQ(vellum::testing::qpdfProblems(r.run.Line.OutputFileName), "");
  const std::string text =
      vellum::testing::runTool({"pdftotext", "-layout", "-enc", "UTF-8", r.run.Line.OutputFileName, "-"}).out;
  auto lineWith = [&](const std::string& word) {
    const auto at = text.find(word);
    if (at == std::string::npos) return std::string();
    const auto start = text.rfind('\n', at);
    return text.substr(start == std::string::npos ? 0 : start + 1, text.find('\n', at) - (start + 1));
  };
  const std::string first = lineWith("Adams");
  ASSERT_FALSE(first.empty()) << text;
  EXPECT_NE(first.find("Baker"), std::string::npos) << text;  // side by side, not one over the other
  EXPECT_GT(first.find("Baker"), first.find("Adams") + 20) << text;
  EXPECT_NE(lineWith("Clark").find("Davis"), std::string::npos) << text;
}

// The PDF text as pdftotext lays it out, after qpdf finds no fault in it.
std::string SavedText(ReportFixture& r) {
  SavePdfDocument(*r.ctx, r.run.Line.OutputFileName);
  EXPECT_EQ(vellum::testing::qpdfProblems(r.run.Line.OutputFileName), "");
  return vellum::testing::runTool({"pdftotext", "-layout", "-enc", "UTF-8", r.run.Line.OutputFileName, "-"}).out;
}

TEST(PdfLabels, ThreeLabelsAcrossAllLandOnThePageUnderTheAnnotation) {
  FakePrinterDevice device;
  ReportFixture r;
  r.run.Comm.HeaderComment = std::string(setup::kMailLabelsMarker) +
                             "!@#Labels of the active clients, by last name.`Printed for the spring mailing.";
  StartPdfLabels(r, device, {1, 41, 81}, 3);  // the system options' usual three columns
  LabelPrintState state;
  r.ctx->LabelBuffer.assign(4, LabelLines{});
  const char* const names[] = {"", "Adams Holding Company", "Baker and Sons Limited", "Clarkson Partners LLP"};
  for (int label = 1; label <= 3; ++label) {
    r.ctx->LabelBuffer.at(static_cast<std::size_t>(label)).at(1) = names[label];
    r.ctx->LabelBuffer.at(static_cast<std::size_t>(label)).at(2) = "4500 Commonwealth Avenue, Suite 12";
  }
  r.ctx->NextLabel = 4;
  PrintPendingLabels(*r.ctx, state, r.cursor);

  // The third label column starts, and its widest label ends, on the page.
  double pageWidth = 0, a = 0;
  CheckPdf(r.ctx->PdfDocument->get_ParagraphWidth(&pageWidth));
  platform::com::Bstr letter(u"A");
  CheckPdf(r.ctx->PdfDocument->GetTextBoxWidth(letter.in(), &a));
  EXPECT_LE(r.ctx->LabelTabs.at(2) + 40 * a, pageWidth + 1e-6);

  const std::string text = SavedText(r);
  const std::string row = [&] {
    const auto at = text.find("Adams");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  }();
  EXPECT_NE(row.find("Baker and Sons Limited"), std::string::npos) << text;
  EXPECT_NE(row.find("Clarkson Partners LLP"), std::string::npos) << text;
  EXPECT_NE(text.find("Labels of the active clients, by last name."), std::string::npos) << text;
  EXPECT_NE(text.find("Printed for the spring mailing."), std::string::npos) << text;
  EXPECT_EQ(text.find("\xC3\xBE"), std::string::npos) << text;  // no thorn of the marker bytes
  EXPECT_EQ(text.find("!@#"), std::string::npos) << text;
}

}  // namespace
}  // namespace kestrun::output::testing
