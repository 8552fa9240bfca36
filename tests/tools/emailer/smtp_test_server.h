// A small SMTP server on 127.0.0.1 for the e-mail tests (smtp_test_server.py,
// on Debian's aiosmtpd), what it received, and a certificate it can offer.
// The server stops when its object goes (or by itself after five minutes).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/process.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/eventually.h"

namespace testing_support {

// The Python that has Debian's packages (the one on PATH may be another).
inline constexpr char kSystemPython[] = "/usr/bin/python3";

// Waits for `file` to appear; false when it has not within `limit`.
inline bool WaitForFile(const std::string& file, std::chrono::milliseconds limit) {
  return vexo::testsupport::Eventually([&] { return std::filesystem::exists(file); }, limit);
}

// A self-signed certificate for 127.0.0.1 and localhost, made once per test
// program with the openssl tool. Its file also serves as the one authority
// the client trusts.
class TestCertificate {
 public:
  static const TestCertificate& Get() {
    static TestCertificate certificate;
    return certificate;
  }
  std::string Certificate() const { return m_folder / "server.crt"; }
  std::string Key() const { return m_folder / "server.key"; }

 private:
  TestCertificate() {
    platform::process::Command command;
    command.arguments = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                         "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                         "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", Key(), "-out", Certificate()};
    command.captureStandardError = true;
    platform::process::Child openssl = platform::process::start(command);
    const auto status = openssl.wait();
    if (!status || status->code != 0) {
      throw std::runtime_error("openssl could not make the test certificate: " + openssl.error() +
                               openssl.standardError());
    }
  }
  TempFolder m_folder;
};

struct SmtpServerOptions {
  bool StartTls = false;     // offers STARTTLS with the test certificate
  bool ImplicitTls = false;  // TLS from the first byte
  std::string User;          // a login is required when given (over TLS)
  std::string Password;
  std::string RefuseRecipient;
  bool Hang = false;  // takes connections and never answers
  bool CloseAtGreeting = false;  // closes each connection before its greeting
  std::string SilentAt;          // "data": no answer to DATA; "message": none after the message

  // For the tables of cases: SmtpServerOptions().OfferingStartTls() ...
  SmtpServerOptions& OfferingStartTls() { StartTls = true; return *this; }
  SmtpServerOptions& SpeakingTlsOnly() { ImplicitTls = true; return *this; }
  SmtpServerOptions& WithLogin(std::string user, std::string password) {
    User = std::move(user);
    Password = std::move(password);
    return *this;
  }
  SmtpServerOptions& Refusing(std::string recipient) { RefuseRecipient = std::move(recipient); return *this; }
  SmtpServerOptions& Hanging() { Hang = true; return *this; }
  SmtpServerOptions& ClosingAtTheGreeting() { CloseAtGreeting = true; return *this; }
  SmtpServerOptions& FallingSilentAt(std::string when) { SilentAt = std::move(when); return *this; }
};

// One message as the server received it, decoded.
struct ReceivedMail {
  std::string EnvelopeFrom, EnvelopeTo, Tls, User;
  std::string From, To, Subject, Body;
  int AttachmentCount = 0;
  std::string AttachmentName, AttachmentType, Attachment;
};

class SmtpTestServer {
 public:
  explicit SmtpTestServer(SmtpServerOptions options = {}) {
    std::vector<std::string> arguments = {kSystemPython, std::string(VEXO_SOURCE_DIR) +
                                                             "/tests/tools/emailer/smtp_test_server.py",
                                          "--port-file", m_folder / "port", "--out", m_folder / "mail"};
    if (options.StartTls || options.ImplicitTls) {
      const TestCertificate& certificate = TestCertificate::Get();
      arguments.insert(arguments.end(), {"--cert", certificate.Certificate(), "--key", certificate.Key()});
    }
    if (options.ImplicitTls) arguments.push_back("--implicit-tls");
    if (!options.User.empty()) arguments.insert(arguments.end(), {"--user", options.User, "--password", options.Password});
    if (!options.RefuseRecipient.empty()) arguments.insert(arguments.end(), {"--refuse-recipient", options.RefuseRecipient});
    if (options.Hang) arguments.push_back("--hang");
    if (options.CloseAtGreeting) arguments.push_back("--close-at-greeting");
    if (!options.SilentAt.empty()) arguments.insert(arguments.end(), {"--silent-at", options.SilentAt});
    platform::process::Command command;
    command.arguments = arguments;
    command.captureStandardError = true;
    m_server = platform::process::start(command);
    if (!m_server.started()) throw std::runtime_error(m_server.error());
    if (!WaitForFile(m_folder / "port", vexo::testsupport::kEventualLimit)) {
      m_server.terminate();
      throw std::runtime_error("The test mail server did not start: " + m_server.standardError());
    }
    m_port = std::stoi(TempFolder::read(m_folder / "port"));
  }
  ~SmtpTestServer() { m_server.terminate(); }
  SmtpTestServer(const SmtpTestServer&) = delete;
  SmtpTestServer& operator=(const SmtpTestServer&) = delete;

  int Port() const { return m_port; }
  std::string PortText() const { return std::to_string(m_port); }

  // The number of messages received so far.
  int ReceivedCount() const {
    int count = 0;
    while (std::filesystem::exists(mailFolder(count + 1))) ++count;
    return count;
  }

  // Message `number` (from 1), once it is there; nothing when it has not
  // come within `limit`.
  std::optional<ReceivedMail> Received(int number = 1,
                                       std::chrono::milliseconds limit = vexo::testsupport::kEventualLimit) const {
    const std::string folder = mailFolder(number);
    if (!WaitForFile(folder, limit)) return std::nullopt;
    const auto file = [&](const char* name) { return TempFolder::read(folder + "/" + name); };
    ReceivedMail mail;
    mail.EnvelopeFrom = file("envelope-from");
    mail.EnvelopeTo = file("envelope-to");
    mail.Tls = file("tls");
    mail.User = file("user");
    mail.From = file("from");
    mail.To = file("to");
    mail.Subject = file("subject");
    mail.Body = file("body");
    mail.AttachmentCount = std::stoi(file("attachment-count"));
    if (mail.AttachmentCount > 0) {
      mail.AttachmentName = file("attachment-name");
      mail.AttachmentType = file("attachment-type");
      mail.Attachment = file("attachment");
    }
    return mail;
  }

  // What the server wrote to standard error (for a failing test's message).
  std::string Log() const { return m_server.standardError(); }

 private:
  std::string mailFolder(int number) const { return m_folder / ("mail/" + std::to_string(number)); }

  TempFolder m_folder;
  platform::process::Child m_server;
  int m_port = 0;
};

// A port on 127.0.0.1 where nothing listens (taken and given back at once).
inline int UnusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (fd >= 0) ::close(fd);
  if (!ok) throw std::runtime_error("No free port on 127.0.0.1.");
  return ntohs(address.sin_port);
}

}  // namespace testing_support
