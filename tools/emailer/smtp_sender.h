// Hands one message to the office's mail server over SMTP (libcurl): STARTTLS
// when offered or required, TLS from the start on request, a login when the
// settings give one; the outcome with the server's last reply.
#pragma once

#include <string>

#include "tools/emailer/emailer_settings.h"

namespace emailer {

enum class SendOutcome {
  Accepted,               // the server took the message (250 after the data)
  Unreachable,            // no connection: no server there, or the name is unknown
  Refused,                // the server refused the sender, a recipient or the message
  AuthenticationRefused,  // the server refused the user name or password
  TimedOut,               // the server stopped answering
  TlsFailed,              // the connection could not be secured as the settings ask
  Failed,                 // anything else (the connection broke, ...)
};

struct SendResult {
  SendOutcome Outcome = SendOutcome::Failed;
  // The server's last refusal ("550 5.1.1 <x@y>: Recipient address
  // rejected"), else its last reply; printable ASCII only, its lines joined
  // by " / "; "" when none came.
  std::string ServerReply;
  // What the mail library said, for the log ("" after a success).
  std::string Detail;
  // The whole message went out, so the server may have it although it did
  // not confirm it; before that, a failure means it has nothing.
  bool MessageHandedOver = false;
};

// Sends `message` (CRLF lines, see ComposeMessage) from `from` to `to`.
// Nothing is retried; the user name and password go to the server only, and
// only over TLS (see LoadServerSettings). The server's time-out counts from
// its last sign of life and bounds every wait, the goodbye included.
SendResult SendMessage(const ServerSettings& server, const std::string& from, const std::string& to,
                       const std::string& message);

}  // namespace emailer
