/*
 * Checks the message-building helpers one at a time: base64 split into CRLF-ended lines, header
 * text that is kept, encoded or folded, file-name parameters, content types chosen by extension,
 * the composed message and the per-message stamp. Two local helpers, base64Decoded and crlfLines,
 * turn the output back into bytes and lines, so the tests compare content rather than exact
 * encoded text. ComposeMessage gets a fixed MessageStamp so that its head can be compared
 * literally. StampNow is checked only for shape and for being different on each call.
 */
#include "tools/emailer/mail_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace emailer {
namespace {

// Decodes base64 by adding six bits for each alphabet character and emitting a byte whenever eight
// or more bits are pending. Any other character is skipped, so line breaks and "=" padding need no
// special case. For "Zg==", Z (25) and g (32) give the 12 bits 011001100000. The first eight,
// 0x66, become 'f', and the four bits left over are never emitted.
std::string base64Decoded(const std::string& text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    const std::size_t digit = kAlphabet.find(c);
    if (digit == std::string::npos) continue;  // line ends, padding
    value = value << 6 | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>(value >> bits & 0xFF);
    }
  }
  return out;
}

// Splits on CRLF and fails the test if anything follows the last CRLF, so the text must end with a
// line break. A bare CR or LF stays inside a line, where callers can look for it.
std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t end;
  while ((end = text.find("\r\n", start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, text.size()) << "the text does not end with CRLF";
  return lines;
}

TEST(Base64LinesTest, KnownValuesAndLineLength) {
  struct Case {
    std::string bytes;
    std::string encoded;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg==\r\n"},
      {"fo", "Zm8=\r\n"},
      {"foo", "Zm9v\r\n"},
      {"foobar", "Zm9vYmFy\r\n"},
      {std::string("\0\xFF\x80", 3), "AP+A\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Base64Lines(c.bytes), c.encoded) << c.bytes;

  // 57 bytes fill one 76-character line exactly; one more starts the next.
  std::string bytes(57, 'x');
  EXPECT_EQ(crlfLines(Base64Lines(bytes)).size(), 1u);
  bytes += 'y';
  const auto lines = crlfLines(Base64Lines(bytes));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 76u);
  // The round trip across the line break checks that the decoder skips the CRLF and that no byte
  // is lost at the split.
  EXPECT_EQ(base64Decoded(Base64Lines(bytes)), bytes);
}

TEST(HeaderTextTest, PlainTextStaysAndEverythingElseIsEncoded) {
  EXPECT_EQ(HeaderText("VEXO Report"), "VEXO Report");
  // A line break cannot start a header of its own.
  EXPECT_EQ(HeaderText("Fees\r\nBcc: thief@evil.example"), "Fees  Bcc: thief@evil.example");
  // Non-ASCII text becomes a single UTF-8 base64 encoded word.
  EXPECT_EQ(HeaderText("M\xC3\xBCller"), "=?UTF-8?B?TcO8bGxlcg==?=");
  // Text that would read as an encoded word is encoded itself.
  EXPECT_EQ(HeaderText("=?x?="), "=?UTF-8?B?PT94Pz0=?=");
}

// Forty repeats are too long for one header line, so HeaderText must fold the text into several
// encoded words joined by CRLF and a space.
TEST(HeaderTextTest, LongTextIsFoldedIntoWordsThatKeepEachCharacterWhole) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "M\xC3\xBCller \xE2\x82\xAC ";  // 2- and 3-byte characters
  const std::string header = HeaderText(text);
  std::string decoded;
  std::size_t start = 0;
  while (start < header.size()) {
    std::size_t end = header.find("\r\n ", start);
    const std::string word = header.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Each word plus "Subject: " must fit the 78-character line limit.
    EXPECT_LE(word.size() + std::string("Subject: ").size(), 78u) << word;
    ASSERT_EQ(word.rfind("=?UTF-8?B?", 0), 0u) << word;
    // Drops the 10-character "=?UTF-8?B?" prefix and the 2-character "?=" suffix before decoding.
    const std::string piece = base64Decoded(word.substr(10, word.size() - 12));
    // No word starts inside a character.
    EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80u) << word;
    decoded += piece;
    // Steps over the three characters of CRLF and space, or to the end after the last word.
    start = end == std::string::npos ? header.size() : end + 3;
  }
  // Joining the pieces must give back the input, so folding neither drops nor adds characters,
  // spaces included.
  EXPECT_EQ(decoded, text);
}

TEST(FileNameParameterTest, PlainNamesQuotedOthersPercentEncoded) {
  // A plain name is quoted as it is. Once quotes or non-ASCII bytes call for the encoded
  // "*=UTF-8''" form, every special character is percent-encoded, the comma and the space
  // included.
  EXPECT_EQ(FileNameParameter("filename", "Fees Q1.pdf"), "filename=\"Fees Q1.pdf\"");
  EXPECT_EQ(FileNameParameter("filename", "Smith, \"Q1\".txt"), "filename*=UTF-8''Smith%2C%20%22Q1%22.txt");
  EXPECT_EQ(FileNameParameter("name", "M\xC3\xBCller.txt"), "name*=UTF-8''M%C3%BCller.txt");
}

TEST(AttachmentContentTypeTest, ByExtension) {
  // Extensions match regardless of case. The text types carry windows-1252, and a name without an
  // extension falls back to octet-stream.
  EXPECT_EQ(AttachmentContentType("Fees.PDF"), "application/pdf");
  EXPECT_EQ(AttachmentContentType("VCAB12.txt"), "text/plain; charset=windows-1252");
  EXPECT_EQ(AttachmentContentType("clients.csv"), "text/csv; charset=windows-1252");
  EXPECT_EQ(AttachmentContentType("report"), "application/octet-stream");
}

TEST(ComposeMessageTest, HeadersPartsAndCanonicalLines) {
  MailMessage message;
  message.From = "billing@demo-law.example";
  message.To = "client@firm.example";
  message.Subject = "VEXO Report";
  // The body mixes LF, CRLF and a lone CR, so the test can see that each of them becomes CRLF.
  message.Body = "Fees as agreed.\nSecond line\r\n.\rlast";
  message.AttachmentName = "Fees.pdf";
  // The 16 bytes are 9 of "%PDF-1.3\n", a zero and a 0xFF byte, and 5 of "\r\n.\r\n". They must
  // come back unchanged.
  message.AttachmentBytes = std::string("%PDF-1.3\n\0\xFF\r\n.\r\n", 16);
  // A fixed stamp makes the date, the Message-ID and the boundary known, so the head can be
  // compared literally.
  MessageStamp stamp{"Tue, 31 Dec 2024 17:05:00 +0100", "<1.2.abc@demo-law.example>", "=_vexo_test"};
  const std::string text = ComposeMessage(message, stamp);

  const std::vector<std::string> lines = crlfLines(text);
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 78u) << line;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a bare CR or LF in " << line;
  }
  // The head runs up to the blank line, and the +2 keeps its last CRLF.
  const std::string head = text.substr(0, text.find("\r\n\r\n") + 2);
  EXPECT_EQ(head,
            "Date: Tue, 31 Dec 2024 17:05:00 +0100\r\n"
            "From: billing@demo-law.example\r\n"
            "To: client@firm.example\r\n"
            "Subject: VEXO Report\r\n"
            "Message-ID: <1.2.abc@demo-law.example>\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=\"=_vexo_test\"\r\n");

  // Two parts between the boundaries: the body in canonical form, then the
  // file byte for byte.
  std::vector<std::string> parts;
  std::size_t at = text.find("--=_vexo_test\r\n");
  while (at != std::string::npos) {
    // 15 is the length of "--=_vexo_test\r\n".
    const std::size_t start = at + 15;
    const std::size_t next = text.find("--=_vexo_test", start);
    ASSERT_NE(next, std::string::npos);
    parts.push_back(text.substr(start, next - start));
    // 17 is the length of the closing "--=_vexo_test--\r\n". Reaching it ends the loop.
    at = text.compare(next, 17, "--=_vexo_test--\r\n") == 0 ? std::string::npos : next;
  }
  EXPECT_EQ(text.substr(text.size() - 17), "--=_vexo_test--\r\n");
  ASSERT_EQ(parts.size(), 2u);
  // The content of a part starts after its own blank line.
  const auto content = [](const std::string& part) { return part.substr(part.find("\r\n\r\n") + 4); };
  EXPECT_EQ(parts[0].rfind("Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n", 0), 0u);
  // After decoding, the LF, CRLF and lone CR of the input all read as CRLF.
  EXPECT_EQ(base64Decoded(content(parts[0])), "Fees as agreed.\r\nSecond line\r\n.\r\nlast");
  EXPECT_EQ(parts[1].rfind("Content-Type: application/pdf; name=\"Fees.pdf\"\r\n"
                           "Content-Disposition: attachment; filename=\"Fees.pdf\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n",
                           0),
            0u)
      << parts[1];
  EXPECT_EQ(base64Decoded(content(parts[1])), message.AttachmentBytes);
}

TEST(StampNowTest, DateIdAndBoundaryOfThisMessage) {
  // Two stamps made in a row must differ in boundary and Message-ID, and the ID carries the
  // sender's domain.
  const MessageStamp a = StampNow("billing@demo-law.example");
  const MessageStamp b = StampNow("billing@demo-law.example");
  EXPECT_NE(a.Boundary, b.Boundary);
  EXPECT_NE(a.MessageId, b.MessageId);
  EXPECT_EQ(a.Boundary.rfind("=_", 0), 0u);
  EXPECT_EQ(a.MessageId.front(), '<');
  EXPECT_NE(a.MessageId.find("@demo-law.example>"), std::string::npos);
  // "Tue, 31 Dec 2024 17:05:00 +0100"
  ASSERT_EQ(a.Date.size(), 31u) << a.Date;
  // The positions follow the example date: the comma after the weekday at index 3, and the sign of
  // the zone offset at 26.
  EXPECT_EQ(a.Date.substr(3, 2), ", ");
  EXPECT_TRUE(a.Date[26] == '+' || a.Date[26] == '-') << a.Date;
}

}  // namespace
}  // namespace emailer
