// VEXOS, the report manager: started by the product's main menu or report
// stacker with a working date and a report family. The start-up and the
// windows live in the session and manager libraries; this is their entry.
// No exception ends the program unseen: it is shown, and a handler's failure
// leaves the windows open.
#include <QApplication>
#include <QLocale>
#include <QTimer>

#include <string>
#include <vector>

#include "common/constants.h"
#include "common/usage.h"
#include "platform/inifile/ini_file.h"
#include "platform/paths/paths.h"
#include "platform/process/process.h"
#include "platform/recordengine/server_waits.h"
#include "platform/registry/registry.h"
#include "platform/ui/qt_ui.h"
#include "vexos/app/guarded_application.h"
#include "vexos/manager/windows/family_menu_window.h"
#include "vexos/session/startup_settings.h"
#include "vexos/store/manager_file_table.h"
#include "vexos/store/workstation_config.h"

namespace {

constexpr char kUsage[] =
    "usage: vexos YYMMDD [FAMILY [CATEGORY] [OUTPUT | ADDRESS]]\n"
    "       vexos YYMMDD\"REPORT NAME\" DIGIT X [OUTPUT | ADDRESS]\n"
    "VEXOS, the report manager and designer, as the product's main menu starts it:\n"
    "  YYMMDD    the working date as a file date, YY = year - 1980 (441231: 31 December 2024)\n"
    "  FAMILY    1 cases, 2 transactions, 3 revenue allocation, 4 docket calendar, 5 case manager\n"
    "            (CATEGORY: its category); without it the family menu waits for a choice\n"
    "  REPORT NAME, DIGIT and X: run that report at once and end (DIGIT: 1 cases, 2 docket\n"
    "            calendar, 3 transactions, 4 revenue allocation)\n"
    "  OUTPUT | ADDRESS: handed on to the processor: an output path (\".PDF\": a PDF file) or an\n"
    "            e-mail address\n"
    "The report stacker starts it with the family digit, its action (A, M or X), the stack file\n"
    "(.X99), the entry number and the report name in one argument, and for X the run line.\n"
    "The office's settings: the registry file that VEXO_REGISTRY names and the Qcwfd.ini in\n"
    "VEXO_WINDOWS_DIR (default: both in ~/.config/vexo/).\n";

// The desktop's short date format where it is all numbers (day, month and
// year joined by one separator), else the product's usual M/d/yyyy.
vexo::common::FormatSettings workstationFormat() {
  vexo::common::FormatSettings format;
  const std::string text = QLocale::system().dateFormat(QLocale::ShortFormat).toStdString();
  char separator = 0;
  for (char ch : text) {
    if (ch == 'd' || ch == 'M' || ch == 'y') continue;
    if (separator && ch != separator) return format;
    if (ch != '/' && ch != '.' && ch != '-') return format;
    separator = ch;
  }
  if (!separator || text.empty()) return format;
  format.shortDateFormat = text;
  format.dateSeparator = separator;
  return format;
}

// The start-up and the windows; what a handler lets escape is shown by the
// application object, what escapes before the event loop by main.
int run(const std::vector<std::string>& arguments, QApplication& app, platform::ui::QtUi& ui) {
  vexo::store::WorkstationConfig config(platform::registry::Registry::openDefault());
  const auto ini = platform::inifile::IniFile::inWindowsFolder(vexo::common::kIniFileName);
  auto session = vexo::session::StartSession(arguments, config, ini, platform::paths::programFolder(),
                                             workstationFormat());
  if (!session) return 1;

  vexo::store::ManagerFileTable files;
  vexo::manager::windows::FamilyMenuWindow window(*session, config, files);
  ui.setParent(&window);
  window.show();
  QTimer::singleShot(0, &window, [&window] { window.start(); });
  const int code = app.exec();
  ui.setParent(nullptr);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the window toolkit, which needs a display.
  if (const auto status = vexo::common::AnswerUsage(argc, argv, "vexos", kUsage, 2)) return *status;
  // The start-up's arguments as the main menu gave them, before Qt reads its own.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  vexo::app::GuardedApplication app(argc, argv);
  QApplication::setApplicationName("VEXOS");
  platform::ui::QtUi ui;
  platform::ui::install(&ui);
  platform::ui::RepaintWhileServersWait();
  // The programs of one print tell each other of a server that fell silent:
  // the print waits for it once.
  platform::process::setProcessNotes(platform::recordengine::silentServersNote,
                                     platform::recordengine::takeSilentServers);
  int code = 1;
  try {
    code = run(arguments, app, ui);
  } catch (const std::exception& e) {
    ui.setParent(nullptr);  // the window it named is gone
    vexo::app::ShowUncaught(e.what());
  }
  platform::ui::install(nullptr);
  return code;
}
