#include "vexos/manager/family_menu.h"

#include "common/constants.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "vexos/store/user_rights.h"

namespace vexo::manager {

namespace ui = platform::ui;
using session::StartForm;

FamilyMenu::FamilyMenu(session::Session& session) : m_session(session) {}

FamilyMenu::Start FamilyMenu::Dispatch() {
  const session::CommandLine& line = m_session.commandLine;
  switch (line.form) {
    case StartForm::MainMenuExecution:
      m_mainMenuExecution = true;
      return Start::OpenFamily;
    case StartForm::OpenFamily: return Start::OpenFamily;
    case StartForm::BadStacker:
      ui::showError(session::BadStackerMessage(line.argument2));
      return Start::EndProgram;
    case StartForm::CaseManagerStacker:
    case StartForm::Stacker: {
      const session::StackerRequest& stacker = line.stacker;
      if (stacker.action == 'M' && !platform::paths::exists(platform::paths::resolveCase(stacker.stackPath))) {
        ui::showError("Unable to locate " + m_session.startup.dataFolder + "/" + stacker.stackFileName + "." +
                      common::kContactWfdLine);
        return Start::EndProgram;
      }
      if (line.form == StartForm::CaseManagerStacker) {
        ui::showInformation("Case Manager VEXO reports do not function in the report stacker.");
        return Start::EndProgram;
      }
      m_stackerCall = true;
      return Start::OpenFamily;
    }
    case StartForm::NoArguments:
    case StartForm::FamilyMenu: break;
  }
  return Start::WaitInMenu;
}

bool FamilyMenu::FamilyAllowed(store::ReportFamily family) const {
  const char letter = store::FamilyLetter(family);
  return m_session.rights.granted(*store::DesignRightOf(letter)) ||
         m_session.rights.granted(*store::PrintRightOf(letter));
}

FamilyMenu::Outcome FamilyMenu::OpenFamily(int menuTag, const ShowManager& show) {
  for (;;) {
    session::FamilyChoice choice;
    choice.mainMenuExecution = m_mainMenuExecution;
    choice.firstFamilyCall = m_firstFamilyCall;
    choice.menuTag = menuTag;
    choice.stackerCall = m_stackerCall;
    const auto family = session::FamilyToOpen(m_session.commandLine, choice);
    if (!family || !FamilyAllowed(*family)) {
      ui::showInformation("Sorry, you do not have access to this report.");
      m_firstFamilyCall = false;
      return Outcome::StayInMenu;
    }
    OpeningMode mode;
    mode.stackerCall = m_stackerCall;
    mode.stackAction = m_stackerCall ? m_session.commandLine.stacker.action : '\0';
    mode.mainMenuExecution = m_mainMenuExecution;
    if (*family == store::ReportFamily::CaseManager) mode.caseManagerCategory = m_session.commandLine.argument3;
    const Closed closed = show(*family, mode);
    m_firstFamilyCall = false;
    if (closed.notShown) return Outcome::StayInMenu;
    if (closed.endProgram || closed.goToFamily < 1 || closed.goToFamily > 5) return Outcome::EndProgram;
    menuTag = closed.goToFamily;
  }
}

}  // namespace vexo::manager
