// What a report mail puts on a mail program's command line: the recipient
// check, UTF-8 arguments, file URLs and Thunderbird's -compose value list.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/percent_encoding.h"

namespace kestrun::output {

// --- Recipients -------------------------------------------------------------------------

// True when `address` is exactly one plain address "local@domain" and safe on
// any command line: printable ASCII only; no blank, comma, semicolon, quote
// (' " `), angle bracket, parenthesis, bracket, colon or backslash; no
// leading "-"; the local part made of letters, digits and ! # $ % & * + - / =
// ? ^ _ { | } ~ with dots only between them; the domain made of labels of
// letters, digits and inner hyphens, separated by single dots. At most 64
// characters before the "@" and 254 in all.
bool IsSingleMailAddress(std::string_view address);

// --- Command-line values ------------------------------------------------------------------

// A Windows-1252 text of the core as a UTF-8 argument. NUL bytes are dropped:
// an argument ends at its first NUL, so one would silently cut the text.
std::string MailArgument(std::string_view cp1252);

// Every byte except the unreserved characters of URIs as "%XX"
// (platform/text/percent_encoding.h).
inline std::string PercentEncoded(std::string_view bytes, bool keepSlash = false) {
  return platform::text::percentEncoded(bytes, keepSlash);
}

// The file URL of a path ("file:///..."), the path's bytes percent-encoded
// as they are (file names on Linux are bytes, not text). A relative path is
// taken from the current folder.
std::string FileUrl(std::string_view path);

// The value list Thunderbird's -compose option takes, built so that no value
// can add a field, a recipient or an attachment:
//
//   to=<v>,subject=<v>,body=<v>[,attachment=<v>]
//
// Thunderbird splits the list at commas outside quotes and takes a quoted
// value literally, so a quote inside a quoted value followed by a comma
// would end it early. Values are therefore never quoted: each is
// percent-encoded whole (Thunderbird decodes an unquoted value as a URI
// component, UTF-8), which leaves no comma, quote or "=" in the list. The
// attachment is a file URL, encoded once more: Thunderbird splits the
// decoded attachment value at commas into several files, and the URL keeps
// a comma of the file name as "%2C".
//
// `to`, `subject` and `body` are UTF-8; `attachmentPath` is a path (bytes),
// left out when empty.
std::string ThunderbirdComposeArgument(std::string_view to, std::string_view subject, std::string_view body,
                                       std::string_view attachmentPath);

}  // namespace kestrun::output
