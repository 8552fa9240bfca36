/*
 * Decides from the parsed command line what the start-up window does, and opens report families in
 * a loop with the user's rights checked. Dispatch records whether the start came from main menu
 * execution or a stacker call. OpenFamily copies those flags into the FamilyChoice and OpeningMode
 * it passes on, and calls the caller's ShowManager again while each closed manager names another
 * family. m_firstFamilyCall is cleared after the first attempt, whether it was refused or shown.
 */
#include "vexos/manager/family_menu.h"

#include "platform/ui/ui.h"
#include "vexos/store/stack_file.h"
#include "vexos/store/user_rights.h"

namespace vexo::manager {

namespace ui = platform::ui;
using session::StartForm;

namespace {

// The action letter of the stacker's argument: 'A', 'M' or 'X'.
char actionLetter(store::StackAction action) {
  switch (action) {
    case store::StackAction::Add: return 'A';
    case store::StackAction::Modify: return 'M';
    case store::StackAction::Execute: return 'X';
  }
  // Reached only for a value outside the enum's listed values.
  return '\0';
}

}  // namespace

FamilyMenu::FamilyMenu(session::Session& session) : m_session(session) {}

FamilyMenu::Start FamilyMenu::Dispatch() {
  const session::CommandLine& line = m_session.commandLine;
  switch (line.form) {
    case StartForm::MainMenuExecution:
      m_mainMenuExecution = true;
      return Start::OpenFamily;
    case StartForm::OpenFamily: return Start::OpenFamily;
    case StartForm::Stacker: {
      // One parser of the stacker's argument, the one that also keeps the
      // stack file inside the data folder; its refusals end the program.
      auto request = store::ParseStackerArgument(line.argument2, m_session.startup.dataFolder);
      // A refused argument ends the program without setting the stacker state.
      if (!request) return Start::EndProgram;
      m_session.stacker = std::move(*request);
      m_stackerCall = true;
      return Start::OpenFamily;
    }
    case StartForm::NoArguments:
    // A start with no arguments or the plain family menu waits for the user's choice.
    case StartForm::FamilyMenu: break;
  }
  return Start::WaitInMenu;
}

bool FamilyMenu::FamilyAllowed(store::ReportFamily family) const {
  // Either the design right or the print right is enough to open the family.
  return m_session.rights.granted(store::DesignRightOf(family)) ||
         m_session.rights.granted(store::PrintRightOf(family));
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
    // '\0' when this is not a stacker call or no stacker request is stored.
    mode.stackAction = m_stackerCall && m_session.stacker ? actionLetter(m_session.stacker->action) : '\0';
    mode.mainMenuExecution = m_mainMenuExecution;
    // Only the case manager family receives the command line's third argument.
    if (*family == store::ReportFamily::CaseManager) mode.caseManagerCategory = m_session.commandLine.argument3;
    const Closed closed = show(*family, mode);
    m_firstFamilyCall = false;
    if (closed.notShown) return Outcome::StayInMenu;
    // A Go to value outside 1-5, including 0, ends the program. Example: goToFamily 3 loops round
    // to open menu tag 3.
    if (closed.endProgram || closed.goToFamily < 1 || closed.goToFamily > 5) return Outcome::EndProgram;
    menuTag = closed.goToFamily;
  }
}

}  // namespace vexo::manager
