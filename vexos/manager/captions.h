// The texts of the report manager that follow its state: the window caption,
// the captions of the commands for the selected report, the designer's
// caption and the popup menu's captions.
#pragma once

#include <string>

#include "vexos/store/report_family.h"

namespace vexo::manager {

// The manager's caption ("VEXO for Cases" ...); in a stacker call followed by
// "  - Report Stacker Mode -     Stack Name: " and the stack file's name up to
// its first ".".
std::string ManagerCaption(store::ReportFamily family, bool stackerCall, const std::string& stackFileName);

// Captions of the commands for the selected report (trimmed name); with no
// report selected the plain captions.
struct SelectionCaptions {
  std::string modify = "&Modify";
  std::string copy = "&Copy";
  std::string print = "&Print";
  std::string rename = "Chan&ge Report Name";
  std::string remove = "De&lete";
  std::string annotate = "A&nnotate Report";
  std::string mailLabels = "Mail La&bels";
};
SelectionCaptions CaptionsForSelection(const std::string& trimmedName);

// The text a transaction type adds to the designer's caption (0-7), "" for another.
std::string TransactionTypeText(int type);

// `SetCaption`: the designer's caption. `managerCaption` is the manager's
// own; family m adds "  ( category )"; a stacker call puts the type text
// before "- Report Stacker Mode" and ends with "    ReportName:  " + name,
// any other call with 12 blanks + name.
std::string DesignerCaption(const std::string& managerCaption, store::ReportFamily family,
                            const std::string& category, int transactionType, bool stackerCall,
                            const std::string& reportName);

// The popup menu's captions for the selected report.
struct PopupCaptions {
  std::string modify;          // "&Modify " + name
  std::string delayed;         // "&Print " + name + " at a later time..."
  std::string turnOffDelayed;  // "&Turn off delayed printing of " + name
  std::string mainMenu;        // enable or disable execution from the main menu
};

// The Import and Export menu's items and the strip's two labels. Without a
// workstation the items have their plain captions.
struct TransferCaptions {
  std::string clear = "&Clear";
  std::string importItem = "&Import";
  std::string view = "&View";
  std::string print = "&Print";
  std::string exportItem = "&Export";
  std::string stripTitle;   // the window caption + " reports for"
  std::string workstation;  // id + "  " + name
};

}  // namespace vexo::manager
