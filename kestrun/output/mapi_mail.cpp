/*
 * Sends one message by starting a hand-over program with an argument vector and maps its outcome
 * onto Simple MAPI result codes and texts. Send first checks every recipient line and every
 * attachment, then starts the vector from Command. It polls the child until it ends or Wait runs
 * out, calling Pump between polls, and turns the exit status into LastError through resultOfExit.
 * LastFailure keeps the reason for a log, and MapiErrorText gives the user's text for LastError.
 */
#include "kestrun/output/mapi_mail.h"

#include <array>
#include <filesystem>
#include <thread>

#include "kestrun/output/mail_text.h"
#include "platform/process/process.h"

namespace kestrun::output {
namespace {

// Indexed by result code from 0 to 26; the null entries at 0 and 7 make MapiErrorText fall back to
// its "Unknown Error Code" text.
constexpr std::array<const char*, 27> kMapiTexts = {
    nullptr,
    "User cancelled request",
    "General MAPI failure",
    "Logon failure",
    "Disk full",
    "Insufficient memory",
    "Access denied",
    nullptr,
    "Too many sessions",
    "Too many files open",
    "Too many recipients",
    "Attachment not found",
    "Failed to open attachment",
    "Failed to write attachment",
    "Unknown recipient",
    "Invalid recipient type",
    "No messages",
    "Invalid message",
    "Text too large.",
    "Invalid session",
    "Type not supported",
    "Ambiguous recipient",
    "Message in use",
    "Network failure",
    "Invalid edit fields",
    "Invalid recipients",
    "Not supported",
};

enum class RecipientClass { To, Cc, Bcc };

struct Recipient {
  RecipientClass Class = RecipientClass::To;
  std::string Address;
};

// Only the text is upper-cased, and only its ASCII letters, so the prefix must be given in upper
// case: "cc:" matches "CC:".
bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

Recipient recipientOf(std::string_view line) {
  Recipient r;
  if (startsWithIgnoreCase(line, "BCC:")) {
    r.Class = RecipientClass::Bcc;
    line.remove_prefix(4);
  } else if (startsWithIgnoreCase(line, "CC:")) {
    r.Class = RecipientClass::Cc;
    line.remove_prefix(3);
  }
  r.Address = trimmed(line);
  return r;
}

// xdg-email's exit codes (0 done, 1 bad command line, 2 a file does not
// exist, 3 no mail program found, 4 the hand-over failed, 5 a file cannot be
// read) as the result codes the callers know.
std::int32_t resultOfExit(const platform::process::ExitStatus& status) {
  // A child ended by a signal fails whatever its code; exit codes 1, 3, 4 and any other unlisted
  // code also give 2.
  if (status.signal != 0) return kMapiFailure;
  switch (status.code) {
    case 0: return kMapiSuccess;
    case 2: return kMapiAttachmentNotFound;
    case 5: return kMapiAttachmentOpenFailure;
    default: return kMapiFailure;
  }
}

}  // namespace

std::string MapiErrorText(std::int32_t code) {
  if (code > 0 && code < static_cast<std::int32_t>(kMapiTexts.size())) {
    if (const char* text = kMapiTexts.at(static_cast<std::size_t>(code))) return text;
  }
  return "Unknown Error Code: " + std::to_string(code);
}

std::vector<std::string> TMAPIMail::Command() const {
  std::vector<std::string> argv{Program, "--utf8"};
  std::vector<std::string> to;
  for (const std::string& line : Recipients) {
    Recipient r = recipientOf(line);
    if (r.Address.empty()) continue;
    if (r.Class == RecipientClass::To) {
      to.push_back(MailArgument(r.Address));
    } else {
      argv.push_back(r.Class == RecipientClass::Cc ? "--cc" : "--bcc");
      argv.push_back(MailArgument(r.Address));
    }
  }
  if (!Subject.empty()) argv.insert(argv.end(), {"--subject", MailArgument(Subject)});
  if (!Body.empty()) argv.insert(argv.end(), {"--body", MailArgument(Body)});
  // Attachment paths are passed as they are, without the UTF-8 conversion the texts above get.
  for (const std::string& file : Attachments) argv.insert(argv.end(), {"--attach", file});
  argv.insert(argv.end(), to.begin(), to.end());
  return argv;
}

bool TMAPIMail::Send() {
  // Cleared first, so that a success leaves LastFailure empty.
  m_lastFailure.clear();
  // Every address becomes an argument of its own; one that is not a single
  // plain address could still read as an option or as several recipients.
  for (const std::string& line : Recipients) {
    Recipient r = recipientOf(line);
    // Blank recipient lines are skipped here, as Command skips them.
    if (!r.Address.empty() && !IsSingleMailAddress(r.Address)) {
      m_lastFailure = "The recipient \"" + r.Address + "\" is not one plain e-mail address.";
      LastError = kMapiInvalidRecips;
      return false;
    }
  }
  for (const std::string& file : Attachments) {
    std::error_code error;
    // An empty path, a folder or a missing file stops the send with 11 before anything starts; the
    // error_code overload keeps a file system error from throwing.
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
      m_lastFailure = "The attachment " + file + " does not exist.";
      LastError = kMapiAttachmentNotFound;
      return false;
    }
  }

  platform::process::Command command;
  command.arguments = Command();
  platform::process::Child child = platform::process::start(command);
  if (!child.started()) {
    m_lastFailure = child.error();
    LastError = kMapiFailure;
    return false;
  }
  // The steady clock keeps the deadline clear of wall-clock changes; the child is checked about
  // every 10 ms.
  const auto deadline = std::chrono::steady_clock::now() + Wait;
  while (!child.finished()) {
    // The failure text rounds Wait up to whole seconds, so a Wait of 1500 ms is reported as 2
    // seconds.
    if (std::chrono::steady_clock::now() >= deadline) {
      // Still running: nothing says the message was handed over, so this is
      // no success. The child is left to run (it may hold the mail
      // program's window) and reaped when it ends.
      m_lastFailure = Program + " was still running after " +
                      std::to_string(std::chrono::ceil<std::chrono::seconds>(Wait).count()) +
                      " seconds: the hand-over was not confirmed.";
      LastError = kMapiFailure;
      return false;
    }
    if (Pump) Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto& status = child.status();
  // A child that finished without a status counts as failure 2, and its failure text then shows
  // exit code -1.
  LastError = status ? resultOfExit(*status) : kMapiFailure;
  if (LastError != kMapiSuccess) {
    m_lastFailure = Program + " ended with " +
                    (status && status->signal != 0 ? "signal " + std::to_string(status->signal)
                                                   : "exit code " + std::to_string(status ? status->code : -1)) +
                    ".";
  }
  return LastError == kMapiSuccess;
}

}  // namespace kestrun::output
