// How e-mailed reports leave the workstation, as the e-mail settings window
// edits it: the mail programs in the order they are tried, the body of the
// message, the sender of the product's emailer, the mail server, and the
// statement e-mail's subject, body and log size. Read from and written to the
// Host values the report processor reads (VEXO_Email, VEXO_AutoEmailFrom).
//
// VEXO_Email: "|" + three method letters + body-mode digit + "0" + body text.
// Letters in the order to try; upper case enabled, lower case disabled: "E"
// the product's emailer, "I" the default mail program, "O" Thunderbird. Body
// mode: 0 the report's header comment, 1 ask for each report, 2 the text that
// follows. Text before the first "|" is ignored when read.
#pragma once

#include <array>
#include <string>

#include "vexos/store/workstation_config.h"

namespace vexo::manager {

struct EmailMethodRow {
  char letter = 'E';  // 'E', 'I' or 'O'
  bool enabled = false;
  friend bool operator==(const EmailMethodRow&, const EmailMethodRow&) = default;
};

// The caption of a method row ("Quillcastor Emailer" ...).
std::string EmailMethodCaption(char letter);

inline constexpr char kEmptyVexoEmail[] = "|Eoi20";  // what an empty VEXO_Email stands for
inline constexpr char kDefaultStatementSubject[] = "Quillcastor statement";
inline constexpr int kDefaultStatementLogLimit = 150;

class EmailSettings {
 public:
  // --- What the window shows ---------------------------------------------------------
  std::array<EmailMethodRow, 3> methods{{{'E', true}, {'O', false}, {'I', false}}};
  int bodyMode = 2;       // 0 header comment, 1 prompt for each report, 2 custom text
  std::string bodyText;   // Windows-1252, CR LF line breaks
  bool senderFrom = false;  // "From:" chosen (else "Prompt me when needed")
  std::string senderAddress;
  std::string host, port;
  std::string statementSubject = kDefaultStatementSubject;
  int statementMode = 0;  // 0 prompt for each statement, 1 custom text
  std::string statementText;
  int logLimit = kDefaultStatementLogLimit;  // 1-9999

  // --- The stored forms ----------------------------------------------------------------

  // Takes a VEXO_Email value ("" stands for kEmptyVexoEmail). Each of the three
  // letters names its row (case ignored) and upper case checks it; a letter
  // that names no method or one named before is skipped, and the methods not
  // named follow unchecked, so the three rows always hold the three methods.
  // A body mode other than 0-2 reads as 0; the text counts in mode 2 only.
  void setVexoEmail(const std::string& value);
  std::string vexoEmail() const;
  // Statement_Email: subject + "|" + mode digit + "|" + body text.
  void setStatementEmail(const std::string& value);
  std::string statementEmail() const;

  // --- Edits ------------------------------------------------------------------------------

  // The sender choice can be used while the product's emailer is checked.
  bool senderChoiceEnabled() const;
  bool senderAddressEnabled() const { return senderChoiceEnabled() && senderFrom; }
  // Checks or unchecks row 0-2. Unchecking the emailer clears the sender
  // choice and its address (they belong to the emailer).
  void toggle(int row);
  // Moves row 0-2 one place up or down; the row's new index (unchanged at an end).
  int moveUp(int row);
  int moveDown(int row);

  // --- Registry --------------------------------------------------------------------------

  // Loads every value through `config` (the readers report failures, the rest
  // loads). An empty statement log limit is written as "150".
  void load(store::WorkstationConfig& config);
  // Writes every value; false when a write failed (reported by the writer).
  bool save(store::WorkstationConfig& config) const;
};

// A port the user may leave in the port edit: empty (not set) or a whole
// number that is not negative.
bool IsValidEmailPort(const std::string& text);

inline constexpr char kEmailPortRefused[] =
    "The outgoing email port setting must be a positive number.  Please consult with your ISP Host if you are "
    "unsure of the correct setting.";

// The help button's text.
std::string EmailSetupHelpText();

}  // namespace vexo::manager
