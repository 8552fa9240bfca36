/*
 * Checks recipient addresses and builds the values a mail hand-over takes on its command line.
 * IsSingleMailAddress accepts an address only with exactly one "@", then checks the local part and
 * the domain separately. MailArgument turns Windows-1252 text into UTF-8 without NUL bytes.
 * FileUrl makes a path absolute and percent-encodes it as a file URL, which
 * ThunderbirdComposeArgument encodes once more as the attachment value beside the percent-encoded
 * to, subject and body.
 */
#include "kestrun/output/mail_text.h"

#include <filesystem>

#include "platform/text/cp1252.h"

namespace kestrun::output {
namespace {

constexpr std::size_t kMaxLocalPart = 64;
constexpr std::size_t kMaxAddress = 254;

bool isAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// RFC 5322 "atext" without the backquote. The apostrophe is kept (O'Neil):
// every command line gets the address percent-encoded or as its own argument.
bool isLocalCharacter(char c) {
  if (isAsciiLetterOrDigit(c)) return true;
  for (char allowed : std::string_view("!#$%&'*+-/=?^_{|}~")) {
    if (c == allowed) return true;
  }
  return false;
}

// The first character may be neither "-" nor ".", the last may not be ".", and no dot may follow a
// dot; `previous` starts as NUL, so the first character never counts as a second dot: "a..b" fails
// at its second dot.
bool validLocalPart(std::string_view local) {
  if (local.empty() || local.size() > kMaxLocalPart) return false;
  if (local.front() == '-' || local.front() == '.' || local.back() == '.') return false;
  char previous = 0;
  for (char c : local) {
    if (c == '.') {
      if (previous == '.') return false;
    } else if (!isLocalCharacter(c)) {
      return false;
    }
    previous = c;
  }
  return true;
}

bool validDomain(std::string_view domain) {
  if (domain.empty()) return false;
  std::size_t start = 0;
  while (true) {
    // Each pass takes the label up to the next dot, or the rest when no dot is left:
    // "mail.example.org" gives three labels, while "example." or "a..b" yields an empty label and
    // fails.
    std::size_t dot = domain.find('.', start);
    std::string_view label = domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!isAsciiLetterOrDigit(c) && c != '-') return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

bool IsSingleMailAddress(std::string_view address) {
  if (address.empty() || address.size() > kMaxAddress) return false;
  const std::size_t at = address.find('@');
  if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos) return false;
  return validLocalPart(address.substr(0, at)) && validDomain(address.substr(at + 1));
}

std::string MailArgument(std::string_view cp1252) {
  std::string out = platform::text::cp1252ToUtf8(cp1252);
  std::erase(out, '\0');
  return out;
}

std::string FileUrl(std::string_view path) {
  std::string full(path);
  if (full.empty() || full.front() != '/') {
    std::error_code ignored;
    full = std::filesystem::absolute(std::filesystem::path(full), ignored).string();
  }
  return "file://" + PercentEncoded(full, true);
}

std::string ThunderbirdComposeArgument(std::string_view to, std::string_view subject, std::string_view body,
                                       std::string_view attachmentPath) {
  std::string out = "to=" + PercentEncoded(to);
  out += ",subject=" + PercentEncoded(subject);
  out += ",body=" + PercentEncoded(body);
  // The URL is encoded again, so its "%" signs become "%25": a comma in a file name reaches the
  // list as "%252C" and decodes back to "%2C" inside the URL.
  if (!attachmentPath.empty()) out += ",attachment=" + PercentEncoded(FileUrl(attachmentPath));
  return out;
}

}  // namespace kestrun::output
