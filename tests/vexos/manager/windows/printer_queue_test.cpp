// A report printed on a print queue as on an office desktop: a print
// scheduler of the test's own (CUPS) with a PDF printer queue, which the
// printing choices offer (the printer list comes from CUPS through Qt);
// Print pressed in the manager window, the real Kestrun printing through Qt
// to the queue, and the pages that come out of the queue read back: how
// many, the heading on every page and the count line.
#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/kestrun/end_to_end.h"
#include "tests/platform/private_print_server.h"
#include "tests/vellumpress/pdf_test_support.h"
#include "vexos/designer/windows/run_preparation_windows.h"
#include "manager_window_fixture.h"
#include "run_dialogs.h"

namespace vexo::manager::windows {
namespace {

using testing_support::PrivatePrintServer;
using windows::testing::SaveScreenshot;

constexpr auto kJobLimit = vexo::testsupport::kEventualLimit;

// The text of page `page` of a PDF as pdftotext lays it out.
std::string pageText(const std::string& pdf, int page) {
  const std::string n = std::to_string(page);
  return vellum::testing::runTool({"pdftotext", "-layout", "-f", n, "-l", n, pdf, "-"}).out;
}

int pageCount(const std::string& pdf) {
  const std::string info = vellum::testing::runTool({"pdfinfo", pdf}).out;
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

// The count line of a report's lines ("<n> records printed.").
std::string countLine(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.find("records printed.") != std::string::npos) return line.substr(line.find_first_not_of(' '));
  return {};
}

class PrinterQueueTest : public windows::testing::ManagerWindowTest {
 protected:
  void SetUp() override {
    if (PrivatePrintServer::Cupsd().empty())
      GTEST_SKIP() << "cupsd is not installed (Debian package \"cups\"): there is no print queue to print to.";
    m_server = std::make_unique<PrivatePrintServer>();
    ASSERT_EQ(m_server->error(), "");
    // Qt, this program's and the processor's, reaches CUPS through the
    // private scheduler only; CUPS takes the server once, at its first use.
    ::setenv("CUPS_SERVER", m_server->socket().c_str(), 1);
    ManagerWindowTest::SetUp();
  }
  void TearDown() override { ::unsetenv("CUPS_SERVER"); }

  int reportNumber(const std::string& name) {
    const auto set = storedSet(store::ReportFamily::DocketCalendar);
    const auto index = set->FindReport(name);
    return index ? set->Reports()[*index].number : -1;
  }

  std::unique_ptr<PrivatePrintServer> m_server;
  windows::testing::LaunchedRun m_launched;
};

TEST_F(PrinterQueueTest, PrintGoesThroughTheQueueAndEveryPageComesOut) {
  designer::windows::QtPrinterSource printers;
  const auto names = printers.printerNames();
  ASSERT_NE(std::find(names.begin(), names.end(), PrivatePrintServer::kQueue), names.end())
      << "the printer list does not offer the queue";

  WindowRunDispatch runs(nullptr, m_session, m_config, &printers);
  windows::testing::AnswerRunDialogs(runs, "", m_office.registryPath(), m_launched);
  bool offered = false;
  runs.preparation().printChoicesDialog().setDriver([&offered](designer::windows::TPrntDefF& dialog) {
    dialog.destinations->button(int(printing::Destination::Printer))->click();
    const int queue = dialog.AvailPrintersCB->findText(PrivatePrintServer::kQueue);
    offered = queue >= 0 && dialog.AvailPrintersCB->isEnabled();
    dialog.AvailPrintersCB->setCurrentIndex(queue);
    SaveScreenshot(dialog, "printing-choices-print-queue");
    dialog.OKBB->click();
  });
  ReportManagerWindow& window =
      open(store::ReportFamily::DocketCalendar, {}, [&](ReportManager& m) { runs.Join(m); });
  clickRow(rowOf(window.reportList(), "Atty Calendar"));
  QTest::mouseClick(window.button(Command::Print), Qt::LeftButton);

  EXPECT_TRUE(offered);
  ASSERT_EQ(m_launched.outcome, LaunchOutcome::Started) << m_ui.lastText();
  ASSERT_EQ(m_launched.finished(), 0);
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  const auto pdf = m_server->WaitForJob(kJobLimit);
  ASSERT_TRUE(pdf.has_value()) << "no job came out of the queue\n" << m_server->Log();
  EXPECT_EQ(vellum::testing::qpdfProblems(*pdf), "");

  // The same report to a text file: its count line is the printed one's.
  const auto text = kestrun::testing::RunWithTool(m_office.folder(), "d", reportNumber("Atty Calendar"), "text",
                                                  m_office.folder() + "/reports/calendar.txt");
  ASSERT_EQ(text.Status, 0);
  const std::string count = countLine(text.Lines);
  ASSERT_FALSE(count.empty());

  const int pages = pageCount(*pdf);
  ASSERT_GE(pages, 2) << "the report should fill more than one page";
  for (int page = 1; page <= pages; ++page) {
    const std::string shown = pageText(*pdf, page);
    EXPECT_NE(shown.find("Atty Calendar"), std::string::npos) << "page " << page << ":\n" << shown;
    EXPECT_NE(shown.find("Pg " + std::to_string(page)), std::string::npos) << "page " << page << ":\n" << shown;
    EXPECT_EQ(shown.find("records printed.") != std::string::npos, page == pages) << "page " << page;
  }
  EXPECT_NE(pageText(*pdf, pages).find(count), std::string::npos) << count;
  // One job, nothing more.
  EXPECT_FALSE(m_server->WaitForJob(std::chrono::milliseconds(0)).has_value());
}

}  // namespace
}  // namespace vexo::manager::windows
