/*
 * Runs one send of a report by e-mail and turns every way it can end into an exit status and one
 * line on the error stream. The command line is checked first, then the server settings are
 * loaded, then the report file is read whole. Only after that is the message composed and handed
 * to the Sender, and the first step that fails ends the run with its own status. The send result's
 * Outcome picks the status, and MessageHandedOver decides whether the words say the report was not
 * sent or may have been sent.
 */
#include "tools/emailer/emailer.h"

#include "kestrun/output/mail_text.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "tools/emailer/mail_message.h"

namespace emailer {
namespace {

bool isBlank(const std::string& text) { return Trimmed(text).empty(); }

// Gives host:port as it appears in the error messages, e.g. "mail:25".
std::string serverName(const ServerSettings& server) { return server.Host + ":" + std::to_string(server.Port); }

// The server's reply and the library's words, as far as there are any.
std::string because(const SendResult& result) {
  // Each piece starts with a blank so it can follow a sentence's full stop directly; with neither
  // piece the result is empty.
  std::string text;
  if (!result.ServerReply.empty()) text += " The server replied: " + result.ServerReply;
  if (!result.Detail.empty()) text += " (" + result.Detail + ")";
  return text;
}

// Returns the status it was given, so a caller can report and return in one statement.
int failure(std::ostream& errors, int status, const std::string& text) {
  errors << text << "\n";
  return status;
}

}  // namespace

std::optional<int> RefuseCommandLine(const std::vector<std::string>& arguments, std::ostream& errors) {
  // Three words (FILE, SUBJECT, ADDRESS) are needed, or four with BODY; the message uses the
  // singular only for a count of one.
  if (arguments.size() < 3 || arguments.size() > 4) {
    return failure(errors, kEmailerUsage,
                   "vexo-emailer: FILE, SUBJECT and ADDRESS are needed, and BODY at most besides (" +
                       std::to_string(arguments.size()) + (arguments.size() == 1 ? " word was" : " words were") +
                       " given).\n" + kUsage);
  }
  // The address is trimmed here and again in RunEmailer, so the address that is checked and the
  // address that is used are the same text.
  const std::string address = Trimmed(arguments[2]);
  // Nobody is there to pick a recipient from a list or type one in.
  if (address.empty() || address == "@" || address == "list") {
    return failure(errors, kEmailerUsage,
                   "No recipient was given (\"" + address + "\"): the emailer sends to one address and cannot ask "
                   "for one. The report was not sent.");
  }
  if (!kestrun::output::IsSingleMailAddress(address)) {
    return failure(errors, kEmailerUsage,
                   "The address \"" + address + "\" is not one address of the form name@domain. The report was not "
                   "sent.");
  }
  return std::nullopt;
}

int RunEmailer(const std::vector<std::string>& arguments, const HostValueReader& readHostValue, std::ostream& errors,
               const Sender& send) {
  // The command line is refused before any setting is read, so a bad call fails with status 1 even
  // where no mail settings exist.
  if (const auto refused = RefuseCommandLine(arguments, errors)) return *refused;
  const std::string& file = arguments[0];
  // A subject of only blanks, tabs or line ends counts as none.
  const std::string subject = isBlank(arguments[1]) ? std::string(kDefaultSubject) : arguments[1];
  const std::string address = Trimmed(arguments[2]);
  // Without BODY the text part is empty, but the attachment is still sent.
  const std::string body = arguments.size() > 3 ? arguments[3] : std::string();

  ServerSettings server;
  std::string error;
  if (!LoadServerSettings(readHostValue, server, error)) {
    return failure(errors, kEmailerSettings, error + " The report was not sent.");
  }

  // The file is read into memory before the Sender is called, so an unreadable file ends the run
  // before any send is tried.
  const platform::paths::FileRead report = platform::paths::readWholeFile(file);
  if (!report.ok()) {
    return failure(errors, kEmailerUnreadableFile,
                   (report.status == platform::paths::FileRead::Status::Missing ? "The report file " + file +
                                                                                      " does not exist."
                                                                                : report.error) +
                       " The report was not sent.");
  }

  MailMessage message;
  message.From = server.Sender;
  message.To = address;
  message.Subject = subject;
  message.Body = body;
  message.AttachmentName = platform::paths::fileName(file);
  message.AttachmentBytes = report.bytes;
  // The envelope sender and recipient are passed apart from the composed text, and the stamp takes
  // its message-ID domain from the sender address.
  const SendResult result = send(server, server.Sender, address, ComposeMessage(message, StampNow(server.Sender)));

  const std::string where = "the mail server " + serverName(server);
  switch (result.Outcome) {
    case SendOutcome::Accepted: return kEmailerSent;
    case SendOutcome::Unreachable:
      return failure(errors, kEmailerUnreachable, "The report was not sent: " + where + " could not be reached." +
                                                      because(result));
    case SendOutcome::Refused:
      return failure(errors, kEmailerRefused, "The report was not sent: " + where + " refused the message to " +
                                                  address + "." + because(result));
    case SendOutcome::AuthenticationRefused:
      return failure(errors, kEmailerLoginRefused, "The report was not sent: " + where +
                                                       " refused the user name or password of the credentials file." +
                                                       because(result));
    case SendOutcome::TimedOut:
      // Here the whole message reached the server, so the words only say that it may not have been
      // sent.
      if (result.MessageHandedOver) {
        return failure(errors, kEmailerTimedOut, "The report may not have been sent: " + where +
                                                     " did not answer within " +
                                                     std::to_string(server.Timeout.count()) +
                                                     " seconds of taking the message." + because(result));
      }
      return failure(errors, kEmailerTimedOut, "The report was not sent: " + where + " did not answer within " +
                                                   std::to_string(server.Timeout.count()) + " seconds." +
                                                   because(result));
    case SendOutcome::TlsFailed:
      return failure(errors, kEmailerInsecure, "The report was not sent: the connection to " + where +
                                                   " could not be secured (TLS)." + because(result));
    // Failed leaves the switch and is told below, depending on whether the message was handed
    // over.
    case SendOutcome::Failed: break;
  }
  // Before the whole message went out the server cannot have it.
  if (!result.MessageHandedOver) {
    return failure(errors, kEmailerFailed,
                   "The report was not sent: the session with " + where + " ended before the message." +
                       because(result));
  }
  // The message went out but no confirmation came, so the run still ends with status 9 while
  // saying that the report may have arrived.
  return failure(errors, kEmailerFailed,
                 "The report may not have been sent: " + where + " did not confirm the message." + because(result));
}

}  // namespace emailer
