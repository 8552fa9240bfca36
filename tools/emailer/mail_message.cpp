/*
 * Builds the text of one MIME message with a UTF-8 text part and one base64 attachment, ready to
 * hand to the mail server. StampNow supplies what must differ per message: the local date, a
 * message ID and a random part boundary. ComposeMessage writes the header fields, the body and the
 * attachment around that boundary. The helpers blank control characters in header values, encode a
 * long or non-ASCII subject as UTF-8 encoded words, and write every line end as CRLF.
 */
#include "tools/emailer/mail_message.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "kestrun/output/mail_text.h"
#include "platform/paths/paths.h"

namespace emailer {
namespace {

constexpr std::size_t kBase64LineLength = 76;
// Bytes of text per encoded word: 39 bytes make 52 base64 characters, and
// with "=?UTF-8?B?", "?=" and the header's name the line stays within 78.
constexpr std::size_t kEncodedWordBytes = 39;
// A subject of printable ASCII up to this length goes out as it is; a longer one is encoded and
// folded.
constexpr std::size_t kPlainHeaderLength = 70;

bool isPrintableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// The text with every control character (CR, LF, TAB ...) as one blank:
// nothing in a value can start a new header line.
std::string withoutControls(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return out;
}

// The length of the UTF-8 sequence that starts with `lead` (1 for a byte
// that starts none, so a broken text is still cut somewhere).
std::size_t sequenceLength(unsigned char lead) {
  // Lead bytes 0xC0-0xDF give 2, 0xE0-0xEF give 3 and 0xF0-0xF7 give 4; continuation bytes and
  // 0xF8-0xFF give 1.
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Line ends of any kind as CRLF: text parts are sent in canonical form.
std::string canonicalLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 40);
  // A CR LF pair counts once: "a\rb\r\nc\n" becomes "a\r\nb\r\nc\r\n".
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string randomHex(std::size_t digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device device;
  std::string out;
  // Each digit takes the low four bits of one random_device draw.
  for (std::size_t i = 0; i < digits; ++i) out += kHex[device() & 0xF];
  return out;
}

}  // namespace

std::string Base64Lines(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(bytes.size() * 4 / 3 + bytes.size() / 38 + 8);
  std::size_t column = 0;
  const auto put = [&](char c) {
    out += c;
    // A CRLF follows every 76th character, so 57 input bytes fill exactly one line.
    if (++column == kBase64LineLength) {
      out += "\r\n";
      column = 0;
    }
  };
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    put(kAlphabet[v >> 18 & 63]);
    put(kAlphabet[v >> 12 & 63]);
    put(kAlphabet[v >> 6 & 63]);
    put(kAlphabet[v & 63]);
  }
  // For one or two leftover bytes: two give three characters and one '=', and one gives two
  // characters and "==".
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
    put(kAlphabet[v >> 18 & 63]);
    put(kAlphabet[v >> 12 & 63]);
    put(two ? kAlphabet[v >> 6 & 63] : '=');
    put('=');
  }
  // A partial last line is ended too, so output that is not empty always ends in CRLF; empty input
  // gives an empty string.
  if (column != 0) out += "\r\n";
  return out;
}

std::string HeaderText(std::string_view utf8) {
  const std::string text = withoutControls(utf8);
  // Empty text counts as plain and is returned as it is.
  bool plain = text.size() <= kPlainHeaderLength && text.find("=?") == std::string::npos;
  for (unsigned char c : text) plain = plain && isPrintableAscii(c);
  if (plain) return text;
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    // Whole UTF-8 sequences are added until the next would go past 39 bytes. The first sequence is
    // always taken, so each pass moves forward, and a sequence cut off at the end is clamped to
    // the text.
    while (end < text.size()) {
      const std::size_t next = end + sequenceLength(static_cast<unsigned char>(text[end]));
      if (next - start > kEncodedWordBytes && end > start) break;
      end = std::min(next, text.size());
    }
    std::string word = Base64Lines(std::string_view(text).substr(start, end - start));
    // At most 39 bytes give at most 52 characters, fewer than 76, so Base64Lines made exactly one
    // line.
    word.resize(word.size() - 2);  // one line: drop its CRLF
    // Every encoded word after the first goes on a continuation line that starts with a blank.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + word + "?=";
    start = end;
  }
  return out;
}

std::string FileNameParameter(std::string_view parameter, std::string_view name) {
  bool plain = !name.empty();
  // The plain form needs a non-empty name of printable ASCII without '"' or '\'; an empty name
  // also takes the percent-encoded form.
  for (unsigned char c : name) plain = plain && isPrintableAscii(c) && c != '"' && c != '\\';
  if (plain) return std::string(parameter) + "=\"" + std::string(name) + "\"";
  return std::string(parameter) + "*=UTF-8''" + kestrun::output::PercentEncoded(name);
}

std::string AttachmentContentType(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  // The extension is what follows the last dot: "a.b.PDF" gives "PDF", which matches "pdf", and a
  // name with no dot gets the octet-stream type.
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
  using platform::paths::equalsIgnoreCase;
  if (equalsIgnoreCase(extension, "pdf")) return "application/pdf";
  // Report text files hold the office's Windows-1252 text.
  if (equalsIgnoreCase(extension, "txt")) return "text/plain; charset=windows-1252";
  if (equalsIgnoreCase(extension, "csv")) return "text/csv; charset=windows-1252";
  return "application/octet-stream";
}

MessageStamp StampNow(std::string_view senderAddress) {
  MessageStamp stamp;
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  char date[64];
  // The names of days and months are English whatever the locale.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // tm_gmtoff counts seconds east of UTC; in minutes, 3600 gives "+0100" and -16200 gives "-0430".
  const long offset = local.tm_gmtoff / 60;
  // The % 7 and % 12 keep the indexes inside the name tables.
  std::snprintf(date, sizeof date, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday % 7],
                local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec, offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
  stamp.Date = date;
  const std::size_t at = senderAddress.find('@');
  // The message ID takes the sender's domain, or "localhost" when the sender has no '@'.
  const std::string domain = at == std::string_view::npos ? "localhost" : std::string(senderAddress.substr(at + 1));
  stamp.MessageId = "<" + std::to_string(now) + "." + std::to_string(::getpid()) + "." + randomHex(16) + "@" +
                    domain + ">";
  // Base64 text never contains "=_", so this boundary cannot turn up inside either part.
  stamp.Boundary = "=_vexo_" + randomHex(24);
  return stamp;
}

std::string ComposeMessage(const MailMessage& message, const MessageStamp& stamp) {
  // Control characters are blanked before the name goes into the type and disposition headers.
  const std::string name = withoutControls(message.AttachmentName);
  std::string out;
  out += "Date: " + stamp.Date + "\r\n";
  out += "From: " + message.From + "\r\n";
  out += "To: " + message.To + "\r\n";
  out += "Subject: " + HeaderText(message.Subject) + "\r\n";
  out += "Message-ID: " + stamp.MessageId + "\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: multipart/mixed; boundary=\"" + stamp.Boundary + "\"\r\n";
  out += "\r\n";
  // This preamble is shown by readers that do not understand MIME.
  out += "This is a message in MIME format.\r\n";
  out += "--" + stamp.Boundary + "\r\n";
  out += "Content-Type: text/plain; charset=utf-8\r\n";
  out += "Content-Transfer-Encoding: base64\r\n";
  out += "\r\n";
  // Each part's base64 ends in CRLF unless it is empty, so the next boundary line starts on a line
  // of its own.
  out += Base64Lines(canonicalLines(message.Body));
  out += "--" + stamp.Boundary + "\r\n";
  out += "Content-Type: " + AttachmentContentType(name) + "; " + FileNameParameter("name", name) + "\r\n";
  out += "Content-Disposition: attachment; " + FileNameParameter("filename", name) + "\r\n";
  out += "Content-Transfer-Encoding: base64\r\n";
  out += "\r\n";
  out += Base64Lines(message.AttachmentBytes);
  out += "--" + stamp.Boundary + "--\r\n";
  return out;
}

}  // namespace emailer
