/*
 * Checks the number and string formatting used when PDF text is written. FormatPDFFloat reads a
 * pattern in which each 0 forces a digit and each # allows one that is dropped when zero. It
 * rounds halves away from zero, writes no minus sign on a zero result, turns NaN and infinity into
 * zero and never uses an exponent. appendNumber clamps to ±32767, and neither function follows the
 * global locale. escapeLiteral and the zlib deflate helpers are tested as round trips.
 */
#include "vellumpress/pdf_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>

namespace vellum {
namespace {

struct FormatCase {
  const char* pattern;
  double value;
  const char* expected;
};

TEST(FormatPDFFloat, PatternsOfTheWriter) {
  const FormatCase cases[] = {
      {"0", 594.99993, "595"},  {"0", 2.5, "3"},           {"0", -2.5, "-3"},
      {"0.00", 28.333333, "28.33"}, {"0.00", 785.33326, "785.33"}, {"0.00", 0.125, "0.13"},
      {"0.00", -0.001, "0.00"}, {"0.000", 12, "12.000"},    {"0.0", 1.25, "1.3"},
      {"0.##", 141.6666, "141.67"}, {"0.##", 85, "85"},     {"0.##", 0.5, "0.5"},
      {"0.####", 0.8660254, "0.866"}, {"0.####", -0.5, "-0.5"}, {"0.####", 5.6666665, "5.6667"},
      {"0.####", 1e-9, "0"},    {"000000000#", 17, "0000000017"}, {"000000000#", 1234567890, "1234567890"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatPDFFloat(c.pattern, c.value), c.expected) << c.pattern << " " << c.value;
  }
}

TEST(FormatPDFFloat, ValuesThatAreNoNumbersBecomeZero) {
  EXPECT_EQ(FormatPDFFloat("0.00", std::numeric_limits<double>::quiet_NaN()), "0.00");
  EXPECT_EQ(FormatPDFFloat("0.##", std::numeric_limits<double>::infinity()), "0");
}

TEST(FormatPDFFloat, HugeValuesStayPlainNumbers) {
  const std::string s = FormatPDFFloat("0.##", 1e20);
  EXPECT_EQ(s, "100000000000000000000");
}

// Called with 0 and 2 as the last two arguments, as here, values keep up to two decimals.
// 32767.004 already exceeds the limit, and 12345.678 rounds to 12345.68.
TEST(AppendNumber, ContentNumbersStayWithinWhatReadersTake) {
  const std::pair<double, const char*> cases[] = {
      {1e16, "32767"}, {-1e16, "-32767"}, {32767.004, "32767"}, {1e300, "32767"},
      {-std::numeric_limits<double>::infinity(), "-32767"}, {12345.678, "12345.68"},
      {std::numeric_limits<double>::quiet_NaN(), "0"}};
  for (const auto& [value, expected] : cases) {
    std::string out;
    appendNumber(out, value, 0, 2);
    EXPECT_EQ(out, expected) << value;
  }
}

// A locale that writes "1.234,5": nothing of the writer may follow it.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(FormatPDFFloat, IgnoresTheLocale) {
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  EXPECT_EQ(FormatPDFFloat("0.00", 1234.5), "1234.50");
  std::string out;
  appendNumber(out, 0.75, 0, 4);
  EXPECT_EQ(out, "0.75");
  // The previous global locale is put back so that later tests run under it.
  std::locale::global(previous);
}

TEST(Escapes, LiteralStringCharacters) {
  EXPECT_EQ(escapeLiteral("a(b)\\c"), "a\\(b\\)\\\\c");
  EXPECT_EQ(escapeLiteral("plain"), "plain");
  EXPECT_EQ(escapeLiteral(""), "");
}

TEST(Deflate, RoundTripAndReuse) {
  const std::string text = "0 0 0 rg\r\n0 0 0 RG\r\nBT\r\n/F0 12.000 Tf\r\nET\r\n";
  const std::string once = DeflateString(text);
  EXPECT_EQ(static_cast<unsigned char>(once[0]), 0x78);  // a zlib stream
  EXPECT_EQ(inflateString(once), text);
  Deflater deflater;
  // One Deflater reused three times yields the same bytes as DeflateString each time, so no state
  // carries from one call to the next. A stream cut short by three bytes throws.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(deflater.deflate(text), once);
  EXPECT_EQ(inflateString(deflater.deflate("")), "");
  EXPECT_THROW(inflateString(once.substr(0, once.size() - 3)), std::runtime_error);
}

}  // namespace
}  // namespace vellum
