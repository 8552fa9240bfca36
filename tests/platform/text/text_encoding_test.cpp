/*
 * Tests how configured encoding names are parsed and checks that core text survives being written
 * out in either supported encoding and read back.
 */
#include "platform/text/text_encoding.h"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

struct EncodingName {
  const char* name;
  std::optional<TextEncoding> encoding;
};

TEST(TextEncoding, ConfiguredNames) {
  // An empty name falls back to Windows1252. Case, separators and surrounding spaces are
  // tolerated, but any other name or trailing text gives no encoding.
  const EncodingName cases[] = {
      {"", TextEncoding::Windows1252},          {"Windows-1252", TextEncoding::Windows1252},
      {"CP1252", TextEncoding::Windows1252},    {"windows_1252", TextEncoding::Windows1252},
      {"UTF-8", TextEncoding::Utf8},            {" utf8 ", TextEncoding::Utf8},
      {"Latin-1", std::nullopt},                {"UTF-16", std::nullopt},
      {"utf-8; rm -rf", std::nullopt},
  };
  for (const EncodingName& c : cases) EXPECT_EQ(textEncodingNamed(c.name), c.encoding) << '"' << c.name << '"';
}

TEST(TextEncoding, CoreTextGoesToTheFileAndBackWhole) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (TextEncoding encoding : {TextEncoding::Windows1252, TextEncoding::Utf8}) {
    EXPECT_EQ(decodeToCoreText(encodeCoreText(all, encoding), encoding), all) << textEncodingName(encoding);
  }
  // Core text holds one byte per character, here 0xFC, which UTF-8 writes as two bytes and
  // Windows-1252 leaves as it is.
  EXPECT_EQ(encodeCoreText("M\xFCller", TextEncoding::Utf8), "M\xC3\xBCller");
  EXPECT_EQ(encodeCoreText("M\xFCller", TextEncoding::Windows1252), "M\xFCller");
}

}  // namespace
}  // namespace platform::text
