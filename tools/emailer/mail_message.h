// The message the emailer sends: a MIME message (RFC 5322, 2045-2047, 2231)
// with the body text and the report file attached byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace emailer {

struct MailMessage {
  std::string From;     // one plain address
  std::string To;       // one plain address
  std::string Subject;  // UTF-8
  std::string Body;     // UTF-8; any line ends
  std::string AttachmentName;   // the file's name (bytes, shown as UTF-8)
  std::string AttachmentBytes;  // the file's content as it is
};

// What differs from one message to the next, given so tests can fix it.
struct MessageStamp {
  std::string Date;       // RFC 5322 date-time ("Tue, 31 Dec 2024 17:05:00 +0100")
  std::string MessageId;  // "<...@...>"
  std::string Boundary;   // never found in base64 text (holds "=_")
};

// A stamp for now: the local time, a message id under the sender's domain,
// a random boundary.
MessageStamp StampNow(std::string_view senderAddress);

// The whole message with CRLF line ends, ready for the SMTP DATA phase
// (the sender dot-stuffs it): headers, a text part and the attachment, each
// base64-encoded, so no line of content can end the message or add a header.
std::string ComposeMessage(const MailMessage& message, const MessageStamp& stamp);

// The Content-Type of an attachment by its name's extension.
std::string AttachmentContentType(std::string_view fileName);

// --- Pieces (exposed for their tests) ----------------------------------------------------

// Base64 (RFC 4648) in lines of 76 characters, each ended by CRLF.
std::string Base64Lines(std::string_view bytes);
// A header value as it goes after "Name: ": printable ASCII as it is (control
// characters become blanks), anything else as RFC 2047 encoded words (UTF-8,
// base64), folded so that no line is longer than 78 characters.
std::string HeaderText(std::string_view utf8);
// The filename parameter: `filename="name"` for plain ASCII names, else the
// RFC 2231 form `filename*=UTF-8''percent-encoded`.
std::string FileNameParameter(std::string_view parameter, std::string_view name);

}  // namespace emailer
