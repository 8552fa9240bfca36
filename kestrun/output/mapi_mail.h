// TMAPIMail: one message with its files handed to the default mail program
// through the desktop's hand-over (xdg-email), with the result codes and
// texts of the Simple MAPI send it stands in for.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrun::output {

// The program that hands a message to the default mail program.
inline constexpr char kDefaultMailClientProgram[] = "xdg-email";

// Result codes of a send (the Simple MAPI codes the texts belong to).
inline constexpr std::int32_t kMapiSuccess = 0;
inline constexpr std::int32_t kMapiUserAbort = 1;
inline constexpr std::int32_t kMapiFailure = 2;
inline constexpr std::int32_t kMapiAttachmentNotFound = 11;
inline constexpr std::int32_t kMapiAttachmentOpenFailure = 12;
inline constexpr std::int32_t kMapiInvalidRecips = 25;

// The text of a result code: "User cancelled request" for 1 ... "Not
// supported" for 26; "Unknown Error Code: " + the code for 0, 7 and any other.
std::string MapiErrorText(std::int32_t code);

class TMAPIMail {
 public:
  // Texts are Windows-1252 (the core's); paths are file names as they are.
  std::string Subject;
  std::string Body;
  std::string SenderName;     // not set by this program; the hand-over has no sender
  std::string SenderAddress;  // not set by this program; the hand-over has no sender
  // One recipient per line; "CC:" or "BCC:" in front (any case) makes a copy
  // or blind-copy recipient, the prefix removed. Blank lines are skipped.
  std::vector<std::string> Recipients;
  std::vector<std::string> Attachments;      // full paths of the files to attach
  std::vector<std::string> AttachmentNames;  // kept; the hand-over shows the file's own name
  // The mail program always shows the message for editing before it goes
  // out: the hand-over has no way to send one unseen, so false changes nothing.
  bool EditDialog = true;
  bool ResolveNames = false;    // not used by this program
  bool RequestReceipt = false;  // not used by this program

  // The result of the last Send.
  std::int32_t LastError = kMapiSuccess;

  // --- The hand-over ---------------------------------------------------------------------
  // The program started (a path, or a name looked up in PATH).
  std::string Program = kDefaultMailClientProgram;
  // How long Send waits for the hand-over to end and report its result; a
  // hand-over still running then is not confirmed and counts as failed (2).
  std::chrono::milliseconds Wait{std::chrono::seconds(30)};
  // Called while Send waits, so that the caller's window stays alive.
  std::function<void()> Pump;

  // Hands the message over; true when LastError is 0. Nothing starts when a
  // recipient is not one plain address (LastError 25) or an attachment is
  // not there (11). A hand-over that cannot be started, or that fails,
  // gives 2; one that cannot read an attachment 12.
  bool Send();

  // The argument vector Send starts (without the checks of Send).
  std::vector<std::string> Command() const;
  // Why the hand-over could not be started or failed ("" after a success):
  // names the program and the reason, for a log; the user sees MapiErrorText.
  const std::string& LastFailure() const { return m_lastFailure; }

 private:
  std::string m_lastFailure;
};

}  // namespace kestrun::output
