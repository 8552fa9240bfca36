// The box that says the viewer could not be started, as the processor's
// window shows it under a real X server: it says where the report is and
// what the person can do instead, and OK by its letter, pressed through the
// window system (xdotool), closes it.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "kestrun/output/report_delivery.h"
#include "platform/ui/qt_ui.h"
#include "tests/kestrun/output/report_fixture.h"
#include "tests/support/qt_eventually.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/x_keys.h"

namespace kestrun::output::testing {
namespace {

TEST(ViewerMessageKeys, SaysWhatToDoInsteadAndClosesByItsLetter) {
  vexo::testsupport::TestApp();
  if (!vexo::testsupport::XdotoolInstalled())
    GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it) or reaches no X server: no "
                    "key can be pressed through the window system.";
  platform::ui::QtUi boxes;
  platform::ui::ScopedUi shown(boxes);
  ReportFixture r;
  r.ctx->ReportTextPath = r.folder / "reports/VCABCD01";
  Delivery delivery;
  delivery.Programs.Viewer = "/nonexistent/viewer";

  QString said;
  auto* poll = new QTimer(QApplication::instance());
  QObject::connect(poll, &QTimer::timeout, [poll, &said] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || QApplication::activeWindow() != box) return;
    poll->stop();
    poll->deleteLater();
    said = box->text();
    vexo::testsupport::SaveScreenPicture("kestrun_output_viewer_message_keys_test", "viewer-not-started");
    EXPECT_TRUE(vexo::testsupport::PressKeys("alt+o"));
    QTimer::singleShot(vexo::testsupport::kEventualLimitMs, box, [box] {
      ADD_FAILURE() << "the key left the box open";
      box->reject();
    });
  });
  poll->start(5);
  OpenReportViewer(*r.ctx, delivery, r.cursor);

  ASSERT_FALSE(said.isEmpty());
  EXPECT_TRUE(said.startsWith("The Quillcastor Report Viewer cannot be accessed at this time.")) << said.toStdString();
  EXPECT_FALSE(said.contains("email this image")) << said.toStdString();
  EXPECT_TRUE(said.endsWith(QString::fromStdString(
      "The report was made and is kept in the file " + r.ctx->ReportTextPath +
      ".\n\nYou can open that file with any text editor, or print the report to a text or PDF file instead. To "
      "have Screen open the report by itself, ask whoever looks after this computer to install a viewer or to "
      "name one in the setting VEXO_ViewerProgram.")))
      << said.toStdString();
}

}  // namespace
}  // namespace kestrun::output::testing
