// The command line with which the product's main menu or its report stacker
// starts VEXOS, taken apart into a plain record before anything acts on it:
// which form it is, the working date, the family digit, the report to run at
// once and the stack entry to add, modify or execute.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vexos/store/report_family.h"

namespace vexo::session {

enum class StartForm {
  NoArguments,        // argument 1 missing: VEXOS was not started from the main menu
  FamilyMenu,         // only a working date: the family menu waits for the user
  OpenFamily,         // argument 2 is a family digit 1-5
  MainMenuExecution,  // working date + report name in argument 1, "X" as argument 3
  Stacker,            // argument 2 carries a stack entry (taken apart by the
                      // store's ParseStackerArgument, which knows the data folder)
};

struct CommandLine {
  // Arguments 1-4 as given (missing ones empty).
  std::string argument1, argument2, argument3, argument4;
  StartForm form = StartForm::NoArguments;
  // Characters 1-6 of argument 1.
  std::string workingDate;
  // Characters 7-20 of argument 1 when argument 3 is "X" (used unchanged).
  std::string mainMenuReportName;
  // Handed on to the processor: an output path or an e-mail address.
  std::string outputTarget() const { return argument4; }
};

// Reads arguments 1-4 (the program's own name not included). Never fails:
// the form says what the start-up has to do, including the refusals.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The family digit orders: "ctrdm" for family menu items, a family digit in
// argument 2 and a stacker call; a main-menu execution counts 1 cases,
// 2 docket calendar, 3 transactions, 4 revenue allocation.
std::optional<store::ReportFamily> FamilyOfMenuDigit(char digit);
std::optional<store::ReportFamily> FamilyOfMainMenuDigit(char digit);
// The menu tag (1-5, "ctrdm" order) of a family.
int MenuTagOf(store::ReportFamily family);

// The family a family opening shows (Part of the start-up): by the main-menu
// digit in a main-menu execution; by argument 2 on the first opening; by the
// menu item (tag 1-5) that was chosen; by the stacker's digit (the first
// character of argument 2); else cases.
// Nothing when a main-menu execution names no family (the opening is refused).
struct FamilyChoice {
  bool mainMenuExecution = false;
  bool firstFamilyCall = true;
  int menuTag = 0;  // 0: opened by the start-up itself, not by a menu item
  bool stackerCall = false;
};
std::optional<store::ReportFamily> FamilyToOpen(const CommandLine& line, const FamilyChoice& choice);

}  // namespace vexo::session
