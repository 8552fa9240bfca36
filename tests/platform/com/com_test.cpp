/*
 * Tests the COM-style helpers: GUID text parsing and formatting, BSTR strings that carry their own
 * length, UTF-8 and UTF-16 conversion, Variant byte arrays and type changes, and error info that
 * checkResult turns into ComError. Each test builds values through the public helpers, then checks
 * both the results and who owns what, for example that copying a Bstr or a byte-array Variant
 * gives a separate buffer. The error-info tests depend on call order: info set on a thread can be
 * taken only once, and only by that same thread.
 */
#include "platform/com/com.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/com/variant.h"

namespace platform::com {
namespace {

TEST(Guid, ParsesAndFormatsTheRegistryForm) {
  // literal is constexpr, so the lowercase text is parsed at compile time. toString writes
  // uppercase hex in braces, and parsing that text again must give an equal GUID.
  constexpr GUID g = GUID::literal("{c08d629f-1c7a-45a7-87f6-5c483ba32121}");
  EXPECT_EQ(g.toString(), "{C08D629F-1C7A-45A7-87F6-5C483BA32121}");
  EXPECT_EQ(g.data1, 0xC08D629Fu);
  // data4[7] is the last byte, taken from the final two hex digits of the last group.
  EXPECT_EQ(g.data4[7], 0x21);
  const auto again = GUID::parse(g.toString());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, g);
  EXPECT_EQ(GUID::parse("C08D629F-1C7A-45A7-87F6-5C483BA32121"), g);  // braces optional
}

TEST(Guid, RejectsMalformedTexts) {
  const char* bad[] = {
      "",                                          // empty
      "{C08D629F-1C7A-45A7-87F6-5C483BA3212}",     // one digit short
      "{C08D629F-1C7A-45A7-87F6-5C483BA321211}",   // one digit long
      "{C08D629F+1C7A-45A7-87F6-5C483BA32121}",    // wrong separator
      "{G08D629F-1C7A-45A7-87F6-5C483BA32121}",    // not hex
      "(C08D629F-1C7A-45A7-87F6-5C483BA32121)",    // wrong brackets
  };
  // parse gives an empty optional for each of these texts; the streamed text names the case that
  // failed.
  for (const char* text : bad) EXPECT_FALSE(GUID::parse(text)) << text;
}

TEST(Bstr, KeepsLengthAndEmbeddedZeros) {
  // The length is passed explicitly, so the embedded zero does not end the string after one
  // character.
  const std::u16string text(u"a\0b\u00e9", 4);
  Bstr b(text);
  // sysStringLen gives the stored length, 4 here, not the count up to the first zero. A null BSTR
  // counts as length 0 and views as empty.
  EXPECT_EQ(sysStringLen(b.in()), 4u);
  EXPECT_EQ(b.view(), text);
  EXPECT_EQ(sysStringLen(nullptr), 0u);
  EXPECT_EQ(bstrView(nullptr), u"");
  Bstr copy = b;
  // Copying allocates a new buffer rather than sharing the pointer.
  EXPECT_NE(copy.in(), b.in());
  EXPECT_EQ(copy.view(), text);
}

TEST(Bstr, Utf8RoundTripAndMalformedInput) {
  EXPECT_EQ(utf16ToUtf8(utf8ToUtf16("R\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")),
            "R\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
  // An invalid byte becomes one replacement character, and decoding goes on at the next byte.
  EXPECT_EQ(utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  // A sequence cut short gives one replacement per leftover byte: two bytes, two replacements.
  EXPECT_EQ(utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");  // cut short
  // An unpaired high surrogate is replaced rather than passed through into the UTF-8 text.
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Variant, ByteArrayCopiesAndFrees) {
  Variant v;
  // vt and parray are set by hand; the copy below relies on vt to know that the array holds bytes.
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = safeArrayCreateBytes(3);
  ASSERT_NE(v.parray, nullptr);
  static_cast<std::uint8_t*>(v.parray->data)[1] = 7;
  // Copy construction makes a deep copy: a new array with the same three bytes and lower bound 0.
  Variant copy = v;
  ASSERT_TRUE(copy.isByteArray());
  EXPECT_NE(copy.parray, v.parray);
  ASSERT_EQ(copy.bytes().size(), 3u);
  EXPECT_EQ(copy.bytes()[1], 7);
  EXPECT_EQ(copy.parray->lowerBound, 0);
}

TEST(Variant, AdoptsAMallocBuffer) {
  void* data = std::malloc(4);
  std::memcpy(data, "%PDF", 4);
  // The array takes over the malloc'd buffer, which is why data is not freed here;
  // safeArrayDestroy releases the array.
  SAFEARRAY* a = safeArrayAdoptBytes(data, 4);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(safeArrayBytes(a).data()), 4), "%PDF");
  safeArrayDestroy(a);
}

// One row of the change-type table; number holds the expected value whether the target is a
// double, a 32-bit int or a bool.
struct Conversion {
  const char* name;
  Variant from;
  VARTYPE to;
  HRESULT result;
  double number;  // expected value for numbers and booleans
};

TEST(Variant, ChangeTypeTable) {
  // Text is trimmed and needs a point as its decimal separator. A double rounds half to even (2.5
  // gives 2) and otherwise to the nearest value (-3.7 gives -4). 1e12 is outside the int range,
  // and true converts to -1.
  const Conversion cases[] = {
      {"text to double with a point", Variant(u" 2.5 "), VT_R8, S_OK, 2.5},
      {"text with a comma is no number", Variant(u"2,5"), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {"double to int rounds to even", Variant(2.5), VT_I4, S_OK, 2},
      {"double to int rounds", Variant(-3.7), VT_I4, S_OK, -4},
      {"int overflow", Variant(1e12), VT_I4, DISP_E_OVERFLOW, 0},
      {"text to bool", Variant(u"True"), VT_BOOL, S_OK, -1},
      {"number to bool", Variant(std::int32_t{0}), VT_BOOL, S_OK, 0},
      {"empty to int", Variant(), VT_I4, S_OK, 0},
      {"word to int", Variant(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
  };
  for (const auto& c : cases) {
    Variant out;
    EXPECT_EQ(variantChangeType(&out, &c.from, c.to), c.result) << c.name;
    // On failure only the result code is checked, and out is not read.
    if (c.result != S_OK) continue;
    // The value is read from the member that matches the target type and widened to double, so one
    // comparison serves all rows; booleans compare as -1 or 0.
    const double got = c.to == VT_R8 ? out.dblVal : c.to == VT_I4 ? out.lVal : out.boolVal;
    EXPECT_EQ(got, c.number) << c.name;
  }
}

TEST(Variant, NumbersToTextUseAPoint) {
  // Number-to-text output uses a point, matching the rule that text-to-double needs a point.
  EXPECT_EQ(Variant(0.9).asText(), u"0.9");
  EXPECT_EQ(Variant(std::int32_t{-12}).asText(), u"-12");
}

TEST(ErrorInfo, IsPerThreadAndTakenOnce) {
  // Error info set here belongs to the calling thread.
  setErrorInfo({u"first", u"source", GUID_NULL});
  // A second thread finds nothing, which shows the info is kept per thread.
  std::thread other([] { EXPECT_FALSE(takeErrorInfo()); });
  other.join();
  auto info = takeErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->description, u"first");
  // Taking the info clears it, so a second take on the same thread finds nothing.
  EXPECT_FALSE(takeErrorInfo());
}

TEST(ErrorInfo, CheckResultRaisesTheDescription) {
  // S_FALSE is a success code, so checkResult does not throw.
  EXPECT_NO_THROW(checkResult(S_FALSE));
  setErrorInfo({u"The file is locked.", u"x", GUID_NULL});
  try {
    // A failing result throws a ComError that carries the result code, with the description from
    // setErrorInfo as its message.
    checkResult(E_UNEXPECTED);
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.result(), E_UNEXPECTED);
    EXPECT_STREQ(e.what(), "The file is locked.");
  }
  try {
    // No error info is pending here, so the message contains the result code in hex instead.
    checkResult(E_FAIL);
    FAIL();
  } catch (const ComError& e) {
    EXPECT_NE(std::string(e.what()).find("0x80004005"), std::string::npos);
  }
}

}  // namespace
}  // namespace platform::com
