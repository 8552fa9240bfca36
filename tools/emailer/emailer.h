// The emailer the report processor starts for e-mail method "E": it sends
// one report file, as an attachment with the given body, to one address
// through the office's mail server, and says by its exit status whether the
// server accepted the message.
//
//   vexo-emailer FILE SUBJECT ADDRESS [BODY]
//
// A blank SUBJECT is "VEXO Report". The server, port and sender come from
// the workstation's Host values, the login from the credentials file (see
// emailer_settings.h).
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/emailer/emailer_settings.h"
#include "tools/emailer/smtp_sender.h"

namespace emailer {

// Exit statuses: 0 only when the server accepted the message.
inline constexpr int kEmailerSent = 0;
inline constexpr int kEmailerUsage = 1;           // the command line cannot be used (file, address)
inline constexpr int kEmailerSettings = 2;        // a setting is missing or wrong, the credentials refused
inline constexpr int kEmailerUnreadableFile = 3;  // the report file cannot be read
inline constexpr int kEmailerUnreachable = 4;     // no connection to the mail server
inline constexpr int kEmailerRefused = 5;         // the server refused the sender, recipient or message
inline constexpr int kEmailerLoginRefused = 6;    // the server refused the user name or password
inline constexpr int kEmailerTimedOut = 7;        // the server stopped answering
inline constexpr int kEmailerInsecure = 8;        // the connection could not be secured as asked
inline constexpr int kEmailerFailed = 9;          // anything else (the words say whether the server may have it)

inline constexpr char kDefaultSubject[] = "VEXO Report";

inline constexpr char kUsage[] =
    "Usage: vexo-emailer FILE SUBJECT ADDRESS [BODY]\n"
    "Sends the report FILE as an attachment, with BODY as the text, to ADDRESS through the office's\n"
    "mail server (the Host values VEXO_AutoEmailHost, VEXO_AutoEmailPort and VEXO_AutoEmailFrom in\n"
    "the registry file that VEXO_REGISTRY names; a login in the credentials file). A blank SUBJECT\n"
    "is \"VEXO Report\". Exit status: 0 the server accepted the message; 1 command line, 2 settings,\n"
    "3 report file, 4 server not reached, 5 refused, 6 login refused, 7 time-out, 8 TLS, 9 other.";

// The exit status for a command line that cannot be used (too few or too
// many words, no single recipient), its reason told on `errors`; nothing for
// one to send. It needs no settings: the program answers it before it reads
// them.
std::optional<int> RefuseCommandLine(const std::vector<std::string>& arguments, std::ostream& errors);

// Sends the report as `arguments` (the command line after the program name)
// ask (refused first as RefuseCommandLine refuses); every failure is told on `errors` in one paragraph naming the server
// and its reply. Returns the exit status. `send` stands in for the mail
// server in tests.
using Sender = std::function<SendResult(const ServerSettings& server, const std::string& from, const std::string& to,
                                         const std::string& message)>;
int RunEmailer(const std::vector<std::string>& arguments, const HostValueReader& readHostValue, std::ostream& errors,
               const Sender& send = SendMessage);

}  // namespace emailer
