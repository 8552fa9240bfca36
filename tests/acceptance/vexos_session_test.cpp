// A user's session with VEXOS on a fresh copy of the demo office, under a
// real X server: the program's own start-up window, its real message boxes
// and dialogs, driven by mouse and keyboard as an office user would. Every
// check reads the report set afresh; a PNG of every window passed through is
// saved under build/screenshots/InAFolder/VexosSession/ (OnAServer/ for the
// server office). The same session runs on an office in a folder and on one
// whose records and report sets lie on a database server (the test's own;
// without the server programs that half skips and says why).
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paths/files.h"
#include "platform/ui/qt_ui.h"
#include "tests/kestrun/end_to_end.h"
#include "tests/platform/private_server.h"
#include "tests/support/qt_eventually.h"
#include "tests/acceptance/user_actions.h"
#include "tests/vexos/manager/manager_test_support.h"
#include "vexos/designer/windows/design_dialog_windows.h"
#include "vexos/designer/windows/print_choices_dialog.h"
#include "vexos/manager/windows/choice_dialogs.h"
#include "vexos/manager/windows/run_link.h"
#include "vexos/manager/windows/family_menu_window.h"
#include "vexos/manager/windows/report_manager_window.h"
#include "vexos/store/record_text.h"
#include "vexos/store/report_set.h"

namespace vexo::acceptance {
namespace {

using designer::windows::TEditVEXOF;
using designer::windows::TFieldEditF;
using manager::Command;
using manager::windows::ReportManagerWindow;
using store::ReportFamily;

// Where the office's records and report sets lie.
enum class DataLocation { Folder, Server };

class VexosSession : public ::testing::TestWithParam<DataLocation> {
 protected:
  VexosSession() : m_officeMade(makeOffice()) {}
  std::unique_ptr<manager::testing::DemoOfficeCopy> makeOffice() {
    if (GetParam() == DataLocation::Folder) return std::make_unique<manager::testing::DemoOfficeCopy>();
    testing_support::PrivateServer& server = testing_support::PrivateServer::shared();
    std::string location = server.available() ? server.freshLocation() : std::string();
    if (server.programsMissing()) {
      m_skip = "no PostgreSQL server for the server office: " + server.problem();
    } else if (location.empty()) {
      m_failure = "the test's PostgreSQL server did not start or refused a schema: " + server.problem();
    }
    // An office to stand in while the test skips or fails.
    if (location.empty()) return std::make_unique<manager::testing::DemoOfficeCopy>();
    return std::make_unique<manager::testing::DemoOfficeCopy>(location);
  }
  // The office's records as SQLite reads them: a server office's are the
  // demo office's of the same seed, as in the folder office.
  std::string recordsFolder() const {
    return GetParam() == DataLocation::Folder ? m_office.folder() : vexo::testing::DemoOfficeOnce();
  }

  void SetUp() override {
    if (!m_skip.empty()) GTEST_SKIP() << m_skip;
    ASSERT_TRUE(m_failure.empty()) << m_failure;
    manager::windows::testing::App();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "the acceptance test runs under a real X server";
    platform::ui::install(&m_ui);
    // The office as the workstation is set up for it: its settings, print
    // files in its reports folder, no viewer or PDF reader to close. The
    // processor VEXOS starts runs off screen (this application keeps its X
    // server): its window would otherwise wait for someone to close it.
    std::filesystem::create_directories(reports());
    m_office.setHostValue(common::kDefPrintToFilePathValue, reports());
    for (const auto& [name, value] : kestrun::testing::RunEnvironment(m_office.registryPath()))
      qputenv(name.c_str(), QByteArray::fromStdString(value));
  }
  std::string reports() const { return m_office.folder() + "/reports"; }
  void TearDown() override { platform::ui::install(nullptr); }

  // VEXOS started by the main menu with the working date and a family
  // digit; `drive` works each report manager window shown.
  void runVexos(const std::vector<std::string>& arguments, std::function<void(ReportManagerWindow&)> drive) {
    session::Session session = m_office.started(m_config, arguments);
    manager::windows::FamilyMenuWindow menu(session, m_config, m_files);
    m_ui.setParent(&menu);
    menu.designerHooks.shown = [this](TEditVEXOF& window) {
      ASSERT_TRUE(m_design) << "a designer opened that the test did not expect";
      auto design = std::move(m_design);
      m_design = nullptr;
      design(window);
    };
    menu.prepareRuns = [this](manager::windows::WindowRunDispatch& runs) {
      runs.dispatcher().services().launched = [this](manager::LaunchResult& result) {
        m_lastRun = std::move(result.lastRun);
      };
    };
    menu.managerShown = [drive](ReportManagerWindow& window) {
      QTimer::singleShot(0, &window, [&window, drive] { drive(window); });
    };
    UnexpectedMessages unexpected;
    menu.show();
    menu.start();
    EXPECT_TRUE(menu.ended());
  }

  // Clicks the report `name` in the manager's list.
  static void selectReport(ReportManagerWindow& window, const QString& name) {
    QListWidget* list = window.reportList();
    for (int row = 0; row < list->count(); ++row) {
      if (list->item(row)->text().trimmed() != name) continue;
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
      return;
    }
    ADD_FAILURE() << "no report " << name.toStdString() << " in the list";
  }

  std::unique_ptr<store::ReportSet> storedSet(ReportFamily family) {
    auto set = std::make_unique<store::ReportSet>(family, m_office.dataLocation(), VEXO_BIN_DIR, "01");
    EXPECT_EQ(set->OpenExisting(), store::OpenResult::Opened);
    return set;
  }
  std::vector<std::string> storedNames(ReportFamily family) {
    std::vector<std::string> names;
    const auto set = storedSet(family);
    for (const auto& entry : set->Reports()) names.push_back(entry.name);
    return names;
  }
  // The stored report's fields as "code@column.line", slot by slot.
  std::vector<std::string> storedFields(ReportFamily family, const std::string& name) {
    auto set = storedSet(family);
    store::ReportDefinition definition;
    const auto index = set->FindReport(name);
    EXPECT_TRUE(index.has_value()) << name;
    if (!index) return {};
    EXPECT_EQ(set->FileToFields(definition, static_cast<int>(*index), {}), store::LoadOutcome::Loaded);
    std::vector<std::string> fields;
    for (int slot = 1; slot <= 26; ++slot) {
      const auto& field = definition.ReportFields[slot];
      if (!store::Trim(field.Code).empty())
        fields.push_back(store::Trim(field.Code) + "@" + std::to_string(field.Column) + "." +
                         std::to_string(field.Line));
    }
    return fields;
  }

  // Prints the selected report to `file` of the reports folder as `format`,
  // answering the header comment and the printing choices; waits for the
  // processor and answers its exit status.
  std::optional<std::int32_t> printSelected(ReportManagerWindow& window, printing::FileFormat format,
                                            const QString& file, const std::string& shot) {
    return runSelected(format, file, shot, [&window] { QTest::mouseClick(window.button(Command::Print), Qt::LeftButton); });
  }
  // The same for a run that `press` starts (Print, or scheduling it for later).
  std::optional<std::int32_t> runSelected(printing::FileFormat format, const QString& file, const std::string& shot,
                                          const std::function<void()>& press) {
    AnswerNextDialog<designer::windows::THdrCommF>([shot](designer::windows::THdrCommF& dialog) {
      QTest::keyClicks(dialog.Edit1, "Year end");
      SaveScreenshot(dialog, shot + "-header-comment");
      dialog.BitBtn1->click();
    });
    AnswerNextDialog<designer::windows::TPrntDefF>([format, file, shot](designer::windows::TPrntDefF& dialog) {
      dialog.destinations->button(int(printing::Destination::File))->click();
      dialog.formats->button(int(format))->click();
      dialog.PrintFileNameEB->selectAll();
      QTest::keyClicks(dialog.PrintFileNameEB, file);
      SaveScreenshot(dialog, shot + "-printing-choices");
      dialog.OKBB->click();
    });
    m_lastRun = {};
    press();
    if (!m_lastRun.started()) return std::nullopt;
    const auto status = m_lastRun.wait();
    return status ? std::optional<std::int32_t>(status->code) : std::nullopt;
  }
  std::string reportText(const std::string& file) const {
    std::string text = platform::paths::readWholeFile(reports() + "/" + file).bytes;
    std::erase(text, '\r');
    return text;
  }

  platform::ui::QtUi m_ui;
  std::string m_skip, m_failure;
  std::unique_ptr<manager::testing::DemoOfficeCopy> m_officeMade;
  manager::testing::DemoOfficeCopy& m_office = *m_officeMade;
  platform::process::Child m_lastRun;  // the processor the last Print started
  store::WorkstationConfig m_config{m_office.registry()};
  store::ManagerFileTable m_files;
  std::function<void(TEditVEXOF&)> m_design;  // the designer window expected next
};

TEST_P(VexosSession, ACasesReportIsDesignedModifiedCopiedRenamedAndDeleted) {
  runVexos({"441231", "1"}, [this](ReportManagerWindow& window) {
    EXPECT_EQ(window.windowTitle(), "VEXO for Cases");
    SaveScreenshot(window, "manager-cases");

    // Add: the name, then the designer on the empty report. The client code
    // dropped on the first column, the last name and the city placed from
    // the keyboard (the city sorted on), the telephone stacked at the top of
    // column 1, above the client code.
    TypeReportName("Open Matters", "add-name");
    m_design = [](TEditVEXOF& designer) {
      EXPECT_EQ(designer.model().boxesInUse(), 0);
      DragFieldToColumn(designer, "cA01", 1);
      PlaceFieldByKeyboard(designer, "cA03", [](TFieldEditF& editor) { editor.SaveBitBtn->click(); });
      PlaceFieldByKeyboard(designer, "cA07", [](TFieldEditF& editor) {
        QTest::keyClick(editor.ComboBox1, Qt::Key_1);
        SaveScreenshot(editor, "field-editor-sort");
        editor.SaveBitBtn->click();
      });
      // Leaving the column box for Save asks whether to widen the narrower
      // column 1 (yes: the number is not cut); Save asks where in it to go.
      std::string widenAsked, placeAsked;
      PlaceFieldByKeyboard(designer, "cA09", [&widenAsked, &placeAsked](TFieldEditF& editor) {
        editor.SpinEdit1->setValue(1);
        AnswerNextMessage("Yes", &widenAsked);
        editor.SaveBitBtn->setFocus();
        AnswerNextMessage("No", &placeAsked);  // not left of column 1: at its top
        editor.SaveBitBtn->click();
      });
      EXPECT_EQ(widenAsked.rfind("The width of the column this field is being moved from is greater", 0), 0u)
          << widenAsked;
      EXPECT_EQ(placeAsked.rfind("Place this field to the left of column 1?", 0), 0u) << placeAsked;
      SaveScreenshot(designer, "designer-new-report");
      designer.SaveBitBtnClick();
    };
    QTest::mouseClick(window.button(Command::Add), Qt::LeftButton);
    EXPECT_EQ(window.reportList()->currentItem()->text().trimmed(), "Open Matters");
    SaveScreenshot(window, "manager-after-add");

    // Modify: the annotation changed in the designer, saved.
    selectReport(window, "Open Matters");
    m_design = [](TEditVEXOF& designer) {
      AnswerNextDialog<designer::windows::TAnnoF>([](designer::windows::TAnnoF& dialog) {
        dialog.Memo1->setPlainText("Clients by city with their telephone numbers.");
        SaveScreenshot(dialog, "designer-annotation");
        dialog.OKBitBtn->click();
      });
      designer.ModifyAnnotation1Click();
      designer.SaveBitBtnClick();
    };
    QTest::mouseClick(window.button(Command::Modify), Qt::LeftButton);
    EXPECT_EQ(window.memo()->toPlainText(), "Clients by city with their telephone numbers.");

    // Copy it, rename the copy, delete it.
    TypeReportName("Matters Copy", "copy-name");
    m_design = [](TEditVEXOF& designer) { designer.SaveBitBtnClick(); };
    QTest::mouseClick(window.button(Command::Copy), Qt::LeftButton);
    EXPECT_EQ(window.reportList()->currentItem()->text().trimmed(), "Matters Copy");
    TypeReportName("Matters Two", "rename");
    window.action(Command::Rename)->trigger();
    EXPECT_EQ(window.reportList()->currentItem()->text().trimmed(), "Matters Two");
    SaveScreenshot(window, "manager-after-copy-and-rename");
    std::string asked;
    AnswerNextMessage("OK", &asked);
    QTest::mouseClick(window.button(Command::Delete), Qt::LeftButton);
    EXPECT_EQ(asked, "Delete Matters Two?");

    // Print the new report to a text file and to PDF. This machine has no
    // printer: that is said only when the printer is chosen, never as a
    // gate to a print to a file.
    selectReport(window, "Open Matters");
    EXPECT_EQ(printSelected(window, printing::FileFormat::Text, "matters.txt", "text"), 0);
    EXPECT_EQ(printSelected(window, printing::FileFormat::Pdf, "matters.pdf", "pdf"), 0);
    SaveScreenshot(window, "manager-after-printing");

    // A report with a per-cent column and a financial range: the addendum
    // is offered and the report runs twice, the addendum's pages numbered on.
    selectReport(window, "Share of Owed");
    AnswerNextMessage("Yes");
    EXPECT_EQ(printSelected(window, printing::FileFormat::Text, "share.txt", "addendum"), 0);
    // To PDF: the two runs write one file, the main report and then the addendum.
    selectReport(window, "Share of Owed");
    AnswerNextMessage("Yes");
    EXPECT_EQ(printSelected(window, printing::FileFormat::Pdf, "share.pdf", "addendum-pdf"), 0);

    // Scheduled a few seconds ahead: the delayed-run program runs it then.
    selectReport(window, "Client List");
    window.updatePopup();
    // Far enough ahead for the dialogs and the start on a loaded machine (a time
    // already past would wait for the next day).
    const QTime at = QTime::currentTime().addSecs(10);
    AnswerNextDialog<manager::windows::TimedRunDialog>([at](manager::windows::TimedRunDialog& dialog) {
      dialog.timeEdit()->setTime(at);
      SaveScreenshot(dialog, "delayed-time");
      for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (ShownText(*button) == "OK") button->click();
    });
    runSelected(printing::FileFormat::Text, "later.txt", "delayed",
                [&window] { window.popupAction(Command::DelayedExecution)->trigger(); });
    EXPECT_EQ(window.statusPanel(0)->text().toStdString().rfind("Client List is scheduled to execute at", 0), 0u);
    SaveScreenshot(window, "manager-scheduled");
    EXPECT_EVENTUALLY_WITH_EVENTS(reportText("LATER.TXT").find("records printed.") != std::string::npos);
    window.goToAction(0)->trigger();
  });

  const auto names = storedNames(ReportFamily::Cases);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Open Matters"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Matters Copy"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Matters Two"), 0);
  // Column 1 holds the telephone with the code under it (stored by column and
  // line), then the name and the city.
  EXPECT_EQ(storedFields(ReportFamily::Cases, "Open Matters"),
            (std::vector<std::string>{"A09@1.1", "A01@1.2", "A03@2.1", "A07@3.1"}));

  // Both outputs list every client of the office, sorted by city, under the header comment.
  const std::string clients =
      kestrun::testing::QueryFile(recordsFolder() + "/YClient.qf", "SELECT count(DISTINCT substr(data,5,7)) FROM records")
          .at(0)
          .at(0);
  const std::string count = clients + " records printed.";
  const std::string text = reportText("MATTERS.TXT");
  EXPECT_NE(text.find("Year end"), std::string::npos) << text;
  EXPECT_NE(text.find(count), std::string::npos) << text;
  const std::string pdf = kestrun::testing::PdfText(reports() + "/MATTERS.PDF");
  EXPECT_NE(pdf.find(count), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("Open Matters"), std::string::npos) << pdf;

  // The addendum report: its records, the excluded ones, and pages on from the first run's.
  const std::string share = reportText("SHARE.TXT");
  EXPECT_NE(share.find("records printed."), std::string::npos) << share;
  EXPECT_NE(share.find("records excluded."), std::string::npos) << share;
  EXPECT_NE(share.find("Pg 2"), std::string::npos) << share;
  const std::string sharePdf = kestrun::testing::PdfText(reports() + "/SHARE.PDF");
  const std::size_t mainCount = sharePdf.find("records printed.");
  ASSERT_NE(mainCount, std::string::npos) << sharePdf;
  EXPECT_LT(sharePdf.find("Pg 1"), mainCount) << sharePdf;
  EXPECT_GT(sharePdf.find("EXCLUDED VALUES"), mainCount) << sharePdf;
  EXPECT_NE(sharePdf.find("Pg 2"), std::string::npos) << sharePdf;
  EXPECT_NE(sharePdf.find("records printed.", mainCount + 1), std::string::npos) << sharePdf;
  // The delayed run printed the client list at its time.
  EXPECT_NE(reportText("LATER.TXT").find(count), std::string::npos);
}

TEST_P(VexosSession, AFeesReportWithARangeSubtotalsAndACalculatedColumnPrintsTheOfficesSums) {
  runVexos({"441231", "1"}, [this](ReportManagerWindow& window) {
    TypeReportName("Fees Designed", "fees-name");
    m_design = [](TEditVEXOF& designer) {
      // The client code, sorted first with subtotals, over every client.
      DragFieldToColumn(designer, "cA01", 1);
      AnswerNextFieldEditor([](TFieldEditF& editor) {
        QTest::keyClick(editor.ComboBox1, Qt::Key_1);
        editor.SortTypes->button(1)->click();
        editor.RangeTypes->button(1)->click();  // include
        for (auto [edit, text] : {std::pair{editor.FromEdit, "1000"}, std::pair{editor.ToEdit, "9999"}}) {
          edit->selectAll();
          QTest::keyClicks(edit, text);
        }
        SaveScreenshot(editor, "fees-sort-with-subtotals");
        editor.SaveBitBtn->click();
      });
      QTest::mouseDClick(designer.columnBox(1), Qt::LeftButton);
      // The year's actual and billable fees.
      for (const char* code : {"cF12", "cF14"}) {
        PlaceFieldByKeyboard(designer, code, [](TFieldEditF& editor) {
          editor.PanelTDates.from->setDate(QDate(2024, 1, 1));
          editor.PanelTDates.to->setDate(QDate(2024, 12, 31));
          editor.SaveBitBtn->click();
        });
      }
      // Narrowed to the clients 1002 to 1008 on the Ranges tab.
      designer.Ranges1Click();
      SaveScreenshot(designer, "fees-ranges-tab");
      TypeInRangeCell(designer, 1, 2, "1002");
      TypeInRangeCell(designer, 1, 3, "1008Z");
      designer.KeepBitBtn->click();
      // A calculated column adding both fees.
      ShowDesignerPage(designer, "TabSheetCalculated");
      AnswerNextDialog<designer::windows::TGetCalcF>([](designer::windows::TGetCalcF& naming) {
        naming.Edit1->setText("Fees together");
        naming.BitBtn1->click();
      });
      designer.BitBtnAddCalc->click();
      designer.StringGridSelectedClick(0, 1);
      designer.StringGridSelectedClick(1, 1);
      designer.CBActionCloseUp(1);  // add
      SaveScreenshot(designer, "fees-calculated-field");
      designer.BitBtnCalcSave->click();
      designer.PageControl1->setCurrentIndex(0);
      SaveScreenshot(designer, "fees-designed");
      designer.SaveBitBtnClick();
    };
    QTest::mouseClick(window.button(Command::Add), Qt::LeftButton);
    selectReport(window, "Fees Designed");
    EXPECT_EQ(printSelected(window, printing::FileFormat::Text, "fees.txt", "fees"), 0);
    window.goToAction(0)->trigger();
  });

  // Client by client and in all, the sums of the office's fee files.
  std::vector<std::string> lines;
  std::stringstream text(reportText("FEES.TXT"));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  kestrun::testing::ExpectClientFeeSubtotals(recordsFolder(), lines, "1002", "1008Z");
}

// One instantiation each: the pictures of each office go to a folder of their own.
INSTANTIATE_TEST_SUITE_P(InAFolder, VexosSession, ::testing::Values(DataLocation::Folder));
INSTANTIATE_TEST_SUITE_P(OnAServer, VexosSession, ::testing::Values(DataLocation::Server));

}  // namespace
}  // namespace vexo::acceptance
