// What the emailer needs to reach the office's mail server: the server, its
// port and the sender from the workstation's Host values, how the connection
// is secured, and the user name and password from a file only its owner may
// read (never from the command line, never logged).
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace emailer {

// --- Host values -----------------------------------------------------------------------------
// VEXO_AutoEmailHost, VEXO_AutoEmailPort and VEXO_AutoEmailFrom are the e-mail
// settings dialog's; the others belong to the emailer alone.

// How the connection is secured: "" (STARTTLS when the server offers it),
// "required" (STARTTLS or nothing is sent), "implicit" (TLS from the first
// byte, the usual form on port 465, which an empty value also gets).
inline constexpr char kTlsValue[] = "VEXO_AutoEmailTls";
// A file of the certificate authorities to trust instead of the system's.
inline constexpr char kCaFileValue[] = "VEXO_AutoEmailCaFile";
// Seconds the server may take to connect or to answer one command (default 60).
inline constexpr char kTimeoutValue[] = "VEXO_AutoEmailTimeout";
// The credentials file; empty: kDefaultCredentialsFile in the configuration folder.
inline constexpr char kCredentialsValue[] = "VEXO_AutoEmailCredentials";

inline constexpr char kDefaultCredentialsFile[] = "vexo/emailer-credentials.ini";
// The credentials file: section "SMTP" with "User" and "Password".
inline constexpr char kCredentialsSection[] = "SMTP";

inline constexpr int kDefaultSmtpPort = 25;
inline constexpr int kImplicitTlsPort = 465;
inline constexpr std::chrono::seconds kDefaultTimeout{60};

enum class TlsMode {
  WhenOffered,  // STARTTLS when the server offers it, else plain
  Required,     // STARTTLS, or the message is not sent
  Implicit,     // TLS from the start (SMTPS)
};

struct Credentials {
  std::string User;  // empty: the server is used without logging in
  std::string Password;
  ~Credentials();  // clears the password's bytes
};

struct ServerSettings {
  std::string Host;
  int Port = kDefaultSmtpPort;
  std::string Sender;  // VEXO_AutoEmailFrom
  TlsMode Tls = TlsMode::WhenOffered;
  std::string CaFile;  // "" trusts the system's certificate authorities
  std::chrono::seconds Timeout = kDefaultTimeout;
  Credentials Login;
};

// Reads a Host value by name ("" when it is not set).
using HostValueReader = std::function<std::string(const std::string& name)>;

// The settings from the Host values and the credentials file. False, with
// `error` saying which setting is wrong and how to mend it, when the server,
// port, sender, security mode, certificate file or time-out cannot be used,
// or the credentials file is refused (see ReadCredentials). A password is
// only ever sent over TLS: with credentials, "when offered" becomes "required".
bool LoadServerSettings(const HostValueReader& readHostValue, ServerSettings& settings, std::string& error);

// The user name and password of the file at `path`. The file must be a
// regular file of the user running the emailer that nobody else may read or
// change (mode 0600 or stricter), checked on the open file itself. A missing
// file is no login when `mustExist` is false (the default file), else an
// error. False, with `error`, when the file is refused or cannot be read, or
// it gives a password without a user name. `error` never holds the password.
bool ReadCredentials(const std::string& path, bool mustExist, Credentials& credentials, std::string& error);

// The credentials file named by the Host value, else the default one.
std::string CredentialsFilePath(const HostValueReader& readHostValue);

// A setting or argument without the blanks, tabs and line ends around it.
std::string Trimmed(std::string text);

}  // namespace emailer
