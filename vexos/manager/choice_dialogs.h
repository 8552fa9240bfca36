// The logic of three small manager dialogs, without widgets: the e-mail
// recipient of a report, the run time of a timed (delayed) run, and a new
// name for a report that collides on import or export. The windows in
// vexos/manager/windows show these and send the user's choices here.
#pragma once

#include <string>
#include <vector>

#include "vexos/manager/delayed_time.h"
#include "vexos/store/workstation_transfer.h"

namespace vexo::manager {

// `TEMailF`: "Please select an email recipient for this report".
class EmailRecipientChoice {
 public:
  // The recipients the caller offers and the text it proposes.
  EmailRecipientChoice(std::vector<std::string> recipients, std::string text = {});

  // On show: cancelled until OK; an empty text takes the first recipient.
  void show();
  // OK: the text becomes the choice.
  void accept() { m_cancelled = false; }

  const std::vector<std::string>& recipients() const { return m_recipients; }
  std::string text;
  // `EmailRecipientCancelled`.
  bool cancelled() const { return m_cancelled; }

 private:
  std::vector<std::string> m_recipients;
  bool m_cancelled = true;
};

// `TNiteStkF`: "Quillcastor Timed Stack Execution".
struct TimedRunChoice {
  std::string reportName;  // `TimedRunReportName`, shown
  TimeOfDay time;          // the picker's time
  bool accepted = false;   // `TimedRunAccepted`: OK set it, Cancel cleared it
};

// The width a dialog needs for the window manager to show its whole title:
// the title's text (`titleWidth`, measured in the dialog's font in bold),
// a fifth more for a title bar's often larger font, and the room of the
// bar's icon and three buttons with their margins, each about as wide as
// the bar is high (`barHeight`).
int WindowWidthForTitle(int titleWidth, int barHeight);

// `TImpExDupNameF`: "VEXO Import & Export".
class DuplicateNameChoice {
 public:
  // The texts come from the import or export that asks.
  explicit DuplicateNameChoice(store::DuplicateNamePrompt prompt);

  // The two label texts: the quoted old name in front of the first,
  // "New Name for " + the quoted old name + " :" as the second.
  const std::string& explanation() const { return m_prompt.firstLabel; }
  const std::string& prompt() const { return m_prompt.secondLabel; }

  // OK with `newName`: refused (information box "You must supply a new name
  // for the report\ror click on Cancel to end this operation.", false) when it
  // is blank; otherwise taken as typed.
  bool accept(const std::string& newName);
  // `DuplicateNameGiven`.
  bool given() const { return m_given; }
  const std::string& newName() const { return m_newName; }

 private:
  store::DuplicateNamePrompt m_prompt;
  std::string m_newName;
  bool m_given = false;
};

// The longest report name the name edits take.
inline constexpr int kReportNameLength = 14;

// A report name edit after a key press or a paste: `typed` is its text with
// the cursor after the new characters at `cursor`. Beyond 14 characters the
// characters just put in before the cursor are left out, as far as needed,
// and the note beside the field says which; within 14 the note is empty.
struct TypedReportName {
  std::string kept;
  std::size_t cursor = 0;  // where the cursor stands in `kept`
  std::string note;
};
TypedReportName LimitTypedReportName(const std::string& typed, std::size_t cursor);

}  // namespace vexo::manager
