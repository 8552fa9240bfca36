// The start-up window's logic without widgets: what the command line asks
// the start-up to do, and opening a report family (again after a Go to
// choice) with the user's rights checked.
//
// States: start -> Dispatch() -> waiting in the family menu, or a family
// opened (OpenFamily) -> the manager closed with a Go to choice -> the next
// family opened ... -> ended.
#pragma once

#include <functional>
#include <optional>

#include "vexos/manager/report_manager.h"
#include "vexos/session/session.h"

namespace vexo::manager {

class FamilyMenu {
 public:
  explicit FamilyMenu(session::Session& session);

  // What the start-up does after its window is shown.
  enum class Start { OpenFamily, WaitInMenu, EndProgram };
  // Shows the refusals of a stacker call (malformed, missing stack file of a
  // modify call, case manager family) and sets the stacker state.
  Start Dispatch();

  // Shows the manager of a family modally; answers how it closed.
  struct Closed {
    bool endProgram = false;  // the window asked for the program to end
    int goToFamily = 0;       // 0 ends the program; 1-5 opens that family menu tag
    bool notShown = false;    // the window could not be shown; the family menu stays
  };
  using ShowManager = std::function<Closed(store::ReportFamily family, const OpeningMode& mode)>;

  enum class Outcome { EndProgram, StayInMenu };
  // Opens the family of the menu item `menuTag` (1-5; 0 when the start-up
  // opens it) and the families the user then goes to. Refused without the
  // family's design or print right ("Sorry, you do not have access to this
  // report."); the family menu stays.
  Outcome OpenFamily(int menuTag, const ShowManager& show);

  bool firstFamilyCall() const { return m_firstFamilyCall; }
  bool mainMenuExecution() const { return m_mainMenuExecution; }
  bool stackerCall() const { return m_stackerCall; }

  // True when the user may open the family at all.
  bool FamilyAllowed(store::ReportFamily family) const;

 private:
  session::Session& m_session;
  bool m_firstFamilyCall = true;
  bool m_mainMenuExecution = false;
  bool m_stackerCall = false;
};

}  // namespace vexo::manager
