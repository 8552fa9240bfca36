// A Print from the designer as its window tests drive it: a copy of the demo
// office of their own, whose print-to-file folder is its reports folder, the
// windows that prepare the run over fixed printers, and a scripted Ui that
// keeps the messages they show.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/ui.h"
#include "tests/vexos/designer/windows/window_test_support.h"
#include "tests/vexos/printing/printing_test_support.h"
#include "vexos/designer/windows/open_designer.h"
#include "vexos/designer/windows/run_preparation_windows.h"

namespace vexo::designer::testing {

class DesignerPrint : public ::testing::Test {
 protected:
  // The office is the demo office's folder with `suffix`, copied afresh.
  explicit DesignerPrint(const std::string& suffix)
      : office(DemoOffice::Get().Folder() + suffix),
        registry(office + "/registry.ini"),
        config(platform::registry::Registry(office + "/registry.ini")) {
    std::filesystem::remove_all(office);
    std::filesystem::copy(DemoOffice::Get().Folder(), office, std::filesystem::copy_options::recursive);
    registry.writeString(common::kHostKey, common::kDefPrintToFilePathValue, office + "/reports", true);
    registry.writeString(common::kHDataKey, "H_1", office, true);
    session = DemoSession(office);
    preparation = std::make_unique<windows::WindowRunPreparation>(nullptr, session, config, printers);
  }
  ~DesignerPrint() override { std::filesystem::remove_all(office); }

  // A print of the cases report `report`, `driver` working the printing
  // choices when they show.
  windows::DesignOutcome print(const std::string& report, std::function<void(windows::TPrntDefF&)> driver) {
    preparation->printChoicesDialog().setDriver(std::move(driver));
    auto set = OpenDemoSet(store::ReportFamily::Cases, report, office);
    windows::DesignerHooks hooks;
    hooks.prepareRun = preparation->hook();
    return windows::OpenSelectedReport(nullptr, session, *set, definition, DesignUse::Print, hooks, &flags);
  }

  std::string office;
  platform::registry::Registry registry;
  store::WorkstationConfig config;
  printing::testing::FixedPrinters printers{{"Front Desk Laser", "Accounting Inkjet"}};
  session::Session session;
  std::unique_ptr<windows::WindowRunPreparation> preparation;
  store::ReportDefinition definition;
  DesignFlags flags;
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};
};

}  // namespace vexo::designer::testing
