// The fixture of the manager window tests: a fresh copy of the demo office
// with the session VEXOS starts on it, the scripted UI service, the report
// manager of a family shown in its window with the designer joined as the
// family menu joins it, clicks on its lists, and the report sets as a fresh
// read of their files sees them.
#pragma once

#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../manager_test_support.h"
#include "platform/ui/ui.h"
#include "tests/support/qt_eventually.h"
#include "vexos/designer/windows/designer_window.h"
#include "vexos/manager/windows/designer_link.h"
#include "vexos/manager/windows/report_manager_window.h"
#include "vexos/store/report_set.h"
#include "vexos/store/table_definition.h"
#include "vexos/store/titan_table.h"
#include "window_test_support.h"

namespace vexo::manager::windows::testing {

class ManagerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    auto session = m_office.start(m_config);
    ASSERT_TRUE(session.has_value()) << m_ui.lastText();
    m_session = std::move(*session);
  }

  // The designer as the manager opens it, laid out for 1280 x 800; `m_drive`
  // works the shown window.
  designer::windows::DesignerHooks designerHooks() {
    designer::windows::DesignerHooks hooks;
    hooks.screenWidth = 1280;
    hooks.desktopHeight = 800;
    hooks.shown = [this](designer::windows::TEditVEXOF& window) {
      ++m_designerShown;
      if (m_drive) m_drive(window);
    };
    return hooks;
  }

  // The manager of `family` shown in its window, the designer joined;
  // `prepare` sees the manager before it is shown (to join the run dispatch).
  ReportManagerWindow& open(store::ReportFamily family, OpeningMode mode = {},
                            const std::function<void(ReportManager&)>& prepare = {}) {
    m_window.reset();
    m_manager = std::make_unique<ReportManager>(m_session, m_config, m_files, family, mode);
    JoinDesigner(*m_manager, [this] { return static_cast<QWidget*>(m_window.get()); }, designerHooks());
    if (prepare) prepare(*m_manager);
    EXPECT_EQ(m_manager->Show(), ReportManager::ShowOutcome::Shown) << m_ui.lastText();
    m_window = std::make_unique<ReportManagerWindow>(*m_manager);
    m_window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get(), vexo::testsupport::kEventualLimitMs));
    return *m_window;
  }

  // Clicks entry `row` of `list` (the report list when none is named) as a user would.
  void clickRow(int row, QListWidget* list = nullptr) {
    if (!list) list = m_window->reportList();
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  }
  static int rowOf(QListWidget* list, const QString& name) {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().trimmed() == name) return i;
    return -1;
  }

  // A workstation's report set of a family, opened afresh from its file.
  std::unique_ptr<store::ReportSet> storedSet(store::ReportFamily family, const std::string& wsid = "01") {
    auto set = std::make_unique<store::ReportSet>(family, m_office.folder(), m_session.startup.programFolder, wsid);
    EXPECT_EQ(set->OpenExisting(), store::OpenResult::Opened) << wsid;
    return set;
  }
  std::vector<std::string> storedNames(store::ReportFamily family, const std::string& wsid = "01") {
    std::vector<std::string> names;
    const auto set = storedSet(family, wsid);
    for (const auto& entry : set->Reports()) names.push_back(entry.name);
    return names;
  }
  std::string storedAnnotation(store::ReportFamily family, const std::string& name, const std::string& wsid = "01") {
    const auto set = storedSet(family, wsid);
    const auto index = set->FindReport(name);
    return index ? set->ReadAnnotation(set->Reports()[*index].number) : "<missing>";
  }

  platform::ui::ScriptedUi m_ui;
  platform::ui::ScopedUi m_scope{m_ui};
  manager::testing::DemoOfficeCopy m_office;
  store::WorkstationConfig m_config{m_office.registry()};
  store::ManagerFileTable m_files;
  session::Session m_session;
  std::unique_ptr<ReportManager> m_manager;
  std::unique_ptr<ReportManagerWindow> m_window;
  std::function<void(designer::windows::TEditVEXOF&)> m_drive;
  int m_designerShown = 0;
};

// The manager with a second workstation: a program folder of the test's
// own (the program's resources and templates) whose workstation names file
// names 02, with an empty cases set made from the template, and 03, without.
class SecondWorkstationTest : public ManagerWindowTest {
 protected:
  void SetUp() override {
    ManagerWindowTest::SetUp();
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(VEXO_BIN_DIR)) {
      const std::string name = entry.path().filename().string();
      if (name == "resources" || entry.path().extension() == ".clo")
        fs::create_symlink(entry.path(), m_program / name);
    }
    const store::TableDefinition names = store::LoadTableDefinition(m_program.path(), "WSNAME");
    store::TitanTable::create(names, m_program / "wsname.qc", true);
    store::TitanTable table(names);
    table.open(m_program / "wsname.qc");
    table.insert({{"Wsid", "01"}, {"WsidName", "Front desk"}});
    table.insert({{"Wsid", "02"}, {"WsidName", "Partner desk"}});
    table.insert({{"Wsid", "03"}, {"WsidName", "No reports here"}});
    table.close();
    m_session.startup.programFolder = m_program.path();
    store::ReportSet second(store::ReportFamily::Cases, m_office.folder(), m_program.path(), "02");
    ASSERT_EQ(second.Open(), store::OpenResult::Opened);
  }

  testing_support::TempFolder m_program;
};

}  // namespace vexo::manager::windows::testing
