/*
 * Sends each event delivered through notify into a try block, so an exception escaping a handler
 * becomes an error box from ShowUncaught instead of ending the program.
 */
#include "vexos/app/guarded_application.h"

#include <exception>
#include <string>

#include "common/constants.h"
#include "platform/ui/ui.h"

namespace vexo::app {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowUncaught(e.what());
  } catch (...) {
    ShowUncaught(nullptr);
  }
  // Reached only after an exception: the event counts as unhandled.
  return false;
}

void ShowUncaught(const char* text) {
  std::string message = "Quillcastor was unable to complete this operation.";
  if (text != nullptr && *text != '\0') message += std::string("\r\r") + text;
  platform::ui::showError(message + common::kContactWfdLine);
}

}  // namespace vexo::app
