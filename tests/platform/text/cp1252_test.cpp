/*
 * Tests the Windows-1252 conversions against expected values: single bytes to code points and
 * back, whole strings to and from UTF-8, UTF-16 and wide strings, and the '?' that stands for
 * anything without a Windows-1252 byte. The 0x80-0x9F table is checked in both directions, and the
 * round trips cover all 256 byte values.
 */
#include "platform/text/cp1252.h"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

struct HighByte {
  unsigned char byte;
  char32_t codePoint;
};

// The whole 0x80-0x9F block, where Windows-1252 differs from Latin-1.
constexpr HighByte kHighBytes[] = {
    {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E},
    {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030},
    {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D},
    {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C},
    {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC},
    {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0x009D},
    {0x9E, 0x017E}, {0x9F, 0x0178},
};

TEST(Cp1252, HighBlockMapsBothWays) {
  for (const auto& row : kHighBytes) {
    // Prints the byte as a number, so a failing row names itself.
    SCOPED_TRACE(static_cast<int>(row.byte));
    EXPECT_EQ(cp1252ToUnicode(row.byte), row.codePoint);
    // ASSERT rather than EXPECT, because dereferencing an empty optional on the next line would be
    // undefined.
    ASSERT_TRUE(unicodeToCp1252(row.codePoint).has_value());
    EXPECT_EQ(*unicodeToCp1252(row.codePoint), row.byte);
  }
}

// Each code point the bytes map to is below 0x10000, so copying UTF-16 units one by one into
// wchar_t gives whole characters.
TEST(Cp1252, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all)), all);
  EXPECT_EQ(utf16ToCp1252(cp1252ToUtf16(all)), all);
  const std::u16string utf16 = cp1252ToUtf16(all);
  EXPECT_EQ(wideToCp1252(std::wstring(utf16.begin(), utf16.end())), all);
}

TEST(Cp1252, DecodesToUtf8) {
  // The literal is split after "\x80" so that the '5' is not read as another hex digit of that
  // escape.
  EXPECT_EQ(cp1252ToUtf8("Caf\xE9 \x80" "5 \x93q\x94"), "Café €5 “q”");
  // The length argument keeps the embedded NUL, which a plain literal would end the string at.
  EXPECT_EQ(cp1252ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(cp1252ToUtf16("\xA7\x99"), u"§™");
}

struct EncodeCase {
  const char* name;
  std::string utf8;
  std::string expected;
};

class Utf8Encode : public testing::TestWithParam<EncodeCase> {};

TEST_P(Utf8Encode, GivesWindows1252) {
  EXPECT_EQ(utf8ToCp1252(GetParam().utf8), GetParam().expected);
}

// Invalid UTF-8 gives one '?' per byte that cannot start a sequence: "\xC0\xAF" gives two,
// "\xED\xA0\x80" three. A valid but cut-short prefix gives one, as "\xE2\x82" does before 'b'.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Encode,
    testing::Values(
        EncodeCase{"Ascii", "Smith & Jones, P.C.", "Smith & Jones, P.C."},
        EncodeCase{"Latin1", "Müller Straße", "M\xFCller Stra\xDF" "e"},
        EncodeCase{"HighBlock", "€ – … ™", "\x80 \x96 \x85 \x99"},
        EncodeCase{"UnmappableBecomesQuestionMark", "Ωmega ≠ ☃", "?mega ? ?"},
        EncodeCase{"OutsideBmpIsOneQuestionMark", "a😀b", "a?b"},
        EncodeCase{"C1ControlWithoutByteIsUnmappable", "\xC2\x80", "?"},
        EncodeCase{"TruncatedSequenceIsOneQuestionMark", "a\xE2\x82" "b", "a?b"},
        EncodeCase{"StrayContinuationByte", "a\x80" "b", "a?b"},
        EncodeCase{"OverlongSlash", "\xC0\xAF", "??"},
        EncodeCase{"EncodedSurrogate", "\xED\xA0\x80", "???"},
        EncodeCase{"AboveUnicodeRange", "\xF4\x90\x80\x80", "????"},
        EncodeCase{"SequenceCutAtEnd", "ab\xF0\x9F", "ab?"}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

TEST(Cp1252, Utf16AndWideEncode) {
  EXPECT_EQ(utf16ToCp1252(u"Zoë “quoted” Ω"), "Zo\xEB \x93quoted\x94 ?");
  EXPECT_EQ(utf16ToCp1252(u"x\U0001F600y"), "x?y");  // a surrogate pair is one character
  std::u16string lone = u"a";
  // A lone high surrogate followed by 'b' must give one '?' and still keep the 'b'.
  lone += static_cast<char16_t>(0xD800);
  lone += u"b";
  EXPECT_EQ(utf16ToCp1252(lone), "a?b");
  EXPECT_EQ(wideToCp1252(L"Ç€\U0001F600"), "\xC7\x80?");
  std::wstring bad = L"a";
  // Both values lie above the Unicode range (-1 wraps to a large value) and must each give one
  // '?'.
  bad += static_cast<wchar_t>(0x110000);
  bad += static_cast<wchar_t>(-1);
  EXPECT_EQ(wideToCp1252(bad), "a??");
}

}  // namespace
}  // namespace platform::text
