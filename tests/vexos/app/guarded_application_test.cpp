// The application object of VEXOS: what a handler lets escape is shown and
// the program goes on, sent directly or through the event loop.
#include "vexos/app/guarded_application.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <stdexcept>

#include "platform/ui/ui.h"

namespace vexo::app {
namespace {

class Thrower : public QObject {
 public:
  int handled = 0;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    ++handled;
    throw std::runtime_error("The file vcsdat01.qf could not be read.");
  }
};

TEST(GuardedApplication, ShowsWhatAHandlerLetsEscapeAndGoesOn) {
  int argc = 1;
  char name[] = "vexos";
  char* argv[] = {name, nullptr};
  GuardedApplication app(argc, argv);
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scope(ui);
  Thrower thrower;

  QEvent sent(QEvent::User);
  QCoreApplication::sendEvent(&thrower, &sent);
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
  QCoreApplication::processEvents();

  EXPECT_EQ(thrower.handled, 2);
  ASSERT_EQ(ui.shown().size(), 2u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Error);
  EXPECT_EQ(ui.lastText(), "Quillcastor was unable to complete this operation.\r\rThe file vcsdat01.qf could not "
                           "be read.\r\rPlease contact WFD, Inc. for assistance.");
}

}  // namespace
}  // namespace vexo::app
