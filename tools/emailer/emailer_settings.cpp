/*
 * Turns the workstation's Host values and a credentials file into the ServerSettings the sender
 * uses, or else into one error sentence that names the bad value and how to set it.
 * LoadServerSettings checks the values in a fixed order: host, security mode, port, sender,
 * certificate file, time-out and then credentials. It stops at the first bad one. The port's
 * default depends on the security mode, and the mode in turn can be raised by the port and by a
 * login. ReadCredentials opens the file once, makes every check on that open descriptor before
 * reading, and wipes its copy of the file's bytes.
 */
#include "tools/emailer/emailer_settings.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>

#include "common/constants.h"
#include "kestrun/output/mail_text.h"
#include "platform/inifile/ini_file.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"

namespace emailer {
namespace {

constexpr int kLongestTimeout = 3600;

// The whole text must be one base-10 number that fits in an int: "25" passes, while "", "25x",
// "+25" and "99999999999" fail.
bool parseWhole(const std::string& text, int& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool isHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// A host name, an IPv4 address or an IPv6 address (bare or in brackets),
// as it goes into the server's URL; "" when the text is none of these (it
// could otherwise add a path, a user or another server to the URL).
std::string hostForUrl(std::string host) {
  // A colon means an IPv6 address: brackets are stripped, only hex digits, colons and dots may
  // remain, and the result is bracketed, so "::1" and "[::1]" both give "[::1]".
  if (host.find(':') != std::string::npos) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    for (char c : host) {
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex && c != ':' && c != '.') return {};
    }
    return "[" + host + "]";
  }
  // A host name may have at most 253 characters of letters, digits, '-' and '_' in dot-separated
  // labels. Starting previous at '.' refuses a leading dot, the loop refuses "..", and the return
  // refuses a trailing dot.
  if (host.empty() || host.size() > 253) return {};
  char previous = '.';
  for (char c : host) {
    if (c == '.' ? previous == '.' : !isHostCharacter(c)) return {};
    previous = c;
  }
  return previous == '.' ? std::string() : host;
}

// Case is ignored, so "Required" and "IMPLICIT" are accepted; any other text leaves mode untouched
// and returns false.
bool tlsModeOf(const std::string& text, TlsMode& mode) {
  if (text.empty()) {
    mode = TlsMode::WhenOffered;
  } else if (platform::paths::equalsIgnoreCase(text, "required")) {
    mode = TlsMode::Required;
  } else if (platform::paths::equalsIgnoreCase(text, "implicit")) {
    mode = TlsMode::Implicit;
  } else {
    return false;
  }
  return true;
}

// Only the permission bits are shown, as four octal digits: a file with mode 0100640 shows as
// "0640".
std::string modeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

// Only space, tab, CR and LF count as blanks; all other bytes are kept.
std::string Trimmed(std::string text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t first = 0;
  while (first < text.size() && blank(text[first])) ++first;
  return text.substr(first);
}

Credentials::~Credentials() {
  // Kept off the heap's free lists as far as the library lets us.
  if (!Password.empty()) ::explicit_bzero(Password.data(), Password.size());
}

// An empty or all-blank value falls back to kDefaultCredentialsFile under the configuration home.
std::string CredentialsFilePath(const HostValueReader& readHostValue) {
  std::string named = Trimmed(readHostValue(kCredentialsValue));
  return named.empty() ? platform::paths::join(platform::paths::configHome(), kDefaultCredentialsFile) : named;
}

bool ReadCredentials(const std::string& path, bool mustExist, Credentials& credentials, std::string& error) {
  // The login is reset first, so every return leaves either the file's login or an empty one.
  credentials = Credentials();
  // The checks are made on the open file, so the file read is the file checked.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  // A missing default file is no error: true with no user means the server is used without logging
  // in. Any other open failure, or a missing named file, is reported.
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT && !mustExist) return true;
    error = "The credentials file " + path + " cannot be opened: " + platform::paths::errnoText(err) + ".";
    return false;
  }
  struct stat info {};
  std::string bytes;
  // With O_NONBLOCK the open above does not wait on a FIFO at the path; the plain-file check below
  // then refuses it.
  bool ok = ::fstat(fd, &info) == 0;
  if (!ok) {
    error = "The credentials file " + path + " cannot be checked: " + platform::paths::errnoText(errno) + ".";
  } else if (!S_ISREG(info.st_mode)) {
    ok = false;
    error = "The credentials file " + path + " is not a plain file.";
  } else if (info.st_uid != ::geteuid()) {
    ok = false;
    error = "The credentials file " + path + " belongs to another user: it is not used. Keep the file in your own " +
            "name, readable by you alone (chmod 600).";
  } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    ok = false;
    error = "The credentials file " + path + " may be read or changed by others (mode " + modeText(info.st_mode) +
            "): it is not used. Make it readable by its owner alone: chmod 600 " + path;
  } else {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    if (n < 0) {
      ok = false;
      error = "The credentials file " + path + " cannot be read: " + platform::paths::errnoText(errno) + ".";
    }
  }
  ::close(fd);
  if (ok) {
    // The user name is trimmed, but the password is kept exactly as the INI reader returns it.
    credentials.User = Trimmed(platform::inifile::readIniValue(bytes, kCredentialsSection, "User"));
    credentials.Password = platform::inifile::readIniValue(bytes, kCredentialsSection, "Password");
    if (credentials.User.empty() && !credentials.Password.empty()) {
      ok = false;
      error = "The credentials file " + path + " gives a password but no user name (\"User=\" in section [" +
              kCredentialsSection + "]).";
    }
  }
  // The file's bytes hold the password too, so they are overwritten whatever the outcome.
  if (!bytes.empty()) ::explicit_bzero(bytes.data(), bytes.size());
  // A failure found after parsing, such as a password without a user, also clears what was read.
  if (!ok) credentials = Credentials();
  return ok;
}

bool LoadServerSettings(const HostValueReader& readHostValue, ServerSettings& settings, std::string& error) {
  namespace c = vexo::common;
  const std::string host = Trimmed(readHostValue(c::kAutoEmailHostValue));
  // An unusable host comes back empty, just as an unset one does; the error text tells the two
  // cases apart.
  settings.Host = hostForUrl(host);
  if (settings.Host.empty()) {
    error = host.empty() ? std::string("No outgoing mail server is set: give its name in the e-mail options "
                                       "(Host value ") + c::kAutoEmailHostValue + ")."
                         : "The outgoing mail server \"" + host + "\" (" + c::kAutoEmailHostValue +
                               ") is not a host name or address.";
    return false;
  }

  const std::string tls = Trimmed(readHostValue(kTlsValue));
  if (!tlsModeOf(tls, settings.Tls)) {
    error = "The mail security \"" + tls + "\" (" + kTlsValue +
            ") is not known: leave it empty (STARTTLS when offered), or give \"required\" or \"implicit\".";
    return false;
  }
  // The port is read after the security mode because its default depends on it: "implicit" gives
  // 465, and otherwise the default is 25.
  const std::string port = Trimmed(readHostValue(c::kAutoEmailPortValue));
  if (port.empty()) {
    settings.Port = settings.Tls == TlsMode::Implicit ? kImplicitTlsPort : kDefaultSmtpPort;
  } else if (!parseWhole(port, settings.Port) || settings.Port < 1 || settings.Port > 65535) {
    error = "The outgoing mail port \"" + port + "\" (" + c::kAutoEmailPortValue + ") must be a number from 1 to 65535.";
    return false;
  }
  // Port 465 speaks TLS from its first byte; STARTTLS there would only wait.
  if (tls.empty() && settings.Port == kImplicitTlsPort) settings.Tls = TlsMode::Implicit;

  settings.Sender = Trimmed(readHostValue(c::kAutoEmailFromValue));
  if (!kestrun::output::IsSingleMailAddress(settings.Sender)) {
    error = settings.Sender.empty()
                ? std::string("No sender address is set: the emailer cannot ask for one. Give it in the e-mail "
                              "options (\"From:\", Host value ") + c::kAutoEmailFromValue + ")."
                : "The sender address \"" + settings.Sender + "\" (" + c::kAutoEmailFromValue +
                      ") is not one address of the form name@domain.";
    return false;
  }

  // A given certificate file must exist and must not be a folder; it is not opened here.
  settings.CaFile = Trimmed(readHostValue(kCaFileValue));
  if (!settings.CaFile.empty() && (!platform::paths::exists(settings.CaFile) ||
                                   platform::paths::isFolder(settings.CaFile))) {
    error = "The certificate file " + settings.CaFile + " (" + kCaFileValue + ") does not exist.";
    return false;
  }

  const std::string timeout = Trimmed(readHostValue(kTimeoutValue));
  // The default is 60 seconds; a set value must be a whole number from 1 to 3600.
  int seconds = static_cast<int>(kDefaultTimeout.count());
  if (!timeout.empty() && (!parseWhole(timeout, seconds) || seconds < 1 || seconds > kLongestTimeout)) {
    error = "The mail time-out \"" + timeout + "\" (" + kTimeoutValue + ") must be a number of seconds from 1 to " +
            std::to_string(kLongestTimeout) + ".";
    return false;
  }
  settings.Timeout = std::chrono::seconds(seconds);

  const std::string named = Trimmed(readHostValue(kCredentialsValue));
  // The file must exist only when the Host value names it; a missing default file means no login.
  if (!ReadCredentials(CredentialsFilePath(readHostValue), !named.empty(), settings.Login, error)) return false;
  // With no security value and a user in the file, the mode becomes Required, so the connection
  // must be secured; "implicit" and "required" are kept as they are.
  if (!settings.Login.User.empty() && settings.Tls == TlsMode::WhenOffered) settings.Tls = TlsMode::Required;
  return true;
}

}  // namespace emailer
