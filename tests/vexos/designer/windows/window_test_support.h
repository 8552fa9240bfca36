// What the designer's window tests share: one demo office per test program,
// its report sets opened as the manager opens them, pictures of the windows
// they drive, and a way to answer a modal dialog that a click opens.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "tests/kestrun/demo_office_run.h"
#include "tests/vexos/designer/designer_test_support.h"
#include "vexos/designer/windows/design_dialog_windows.h"
#include "tools/demo-office/demo_office.h"

namespace vexo::designer::testing {

// The demo office of this test program, made at the first call.
using kestrun::testing::DemoOffice;

// The report set of a family of the demo office, open, with `report` selected.
inline std::unique_ptr<store::ReportSet> OpenDemoSet(store::ReportFamily family, const std::string& report,
                                                     const std::string& folder = DemoOffice::Get().Folder()) {
  auto set = std::make_unique<store::ReportSet>(family, folder, VEXO_BIN_DIR, demo_office::kDemoWorkstationId);
  if (family == store::ReportFamily::CaseManager) set->CaseManagerTemplateId = "001";
  if (set->Open() != store::OpenResult::Opened) throw std::runtime_error("the demo set does not open");
  const auto index = set->FindReport(report);
  if (!index) throw std::runtime_error("no sample report " + report);
  set->Select(static_cast<int>(*index));
  return set;
}

// Saves a picture of `widget` as build/screenshots/<test>/<name>.png.
inline std::string SaveShot(QWidget& widget, const std::string& test, const std::string& name) {
  const std::string folder = std::string(VEXO_BINARY_DIR) + "/screenshots/" + test;
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/" + name + ".png";
  QApplication::processEvents();  // pending layouts first
  widget.grab().save(QString::fromStdString(path));
  return path;
}

// The texts of View All's shown cells that the cell cuts: wider, with the
// grid's margins, than their column, as "row,column: text".
inline std::vector<std::string> ViewAllTextsCut(const windows::TFullViewF& view) {
  const QTableWidget& grid = *view.StringGrid1;
  const QFontMetrics metrics(grid.font());
  std::vector<std::string> cut;
  for (int r = 1; r < grid.rowCount(); ++r) {
    if (grid.isRowHidden(r) || grid.rowHeight(r) <= 1) continue;
    for (int c = 0; c < grid.columnCount(); ++c) {
      const QTableWidgetItem* item = grid.item(r, c);
      if (!item) continue;
      const QString text = item->text().trimmed();
      if (metrics.horizontalAdvance(text) + 2 * kFullViewTextMargin > grid.columnWidth(c))
        cut.push_back(std::to_string(r) + "," + std::to_string(c) + ": " + text.toStdString());
    }
  }
  return cut;
}

// Runs `answer` on the modal dialog other than `owner` that the event loop
// shows next (a click that opens one returns only when the dialog closes).
// Gives up after a few seconds, leaving the dialog to the test's failure.
inline void WhenDialogShows(const QWidget* owner, std::function<void(QWidget&)> answer) {
  // A timer of the application's own, gone once it answered or gave up.
  // The first look as soon as the event loop runs, then every 10 ms.
  auto* poll = new QTimer(QApplication::instance());
  poll->setInterval(0);
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, owner, answer, tries] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog && dialog != owner) {
      poll->stop();
      poll->deleteLater();
      answer(*dialog);
      return;
    }
    poll->setInterval(10);
    if (++*tries >= 500) {
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start();
}

}  // namespace vexo::designer::testing
