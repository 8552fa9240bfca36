/*
 * Tests the Delphi-style number formatting helpers: padding, hex, FormatFloat for doubles,
 * FormatDecimal for scaled integers, FloatToStr, and the rounding and parsing that turn doubles or
 * text into scaled integer units. A scaled integer holds the value times ten to the scale, so
 * units 123450 at scale 2 mean 1234.50. The masks write ',' and '.' as placeholders, and the
 * separators actually printed come from the settings.
 */
#include "common/delphi_format.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vexo::common {
namespace {

const FormatSettings kUs{};  // "." decimal point, "," thousands

// Swaps the roles, so 1234567.5 under "#,##0.00" prints as 1.234.567,50.
FormatSettings european() {
  FormatSettings s;
  s.decimalSeparator = ',';
  s.thousandSeparator = '.';
  return s;
}

// The helpers widen to the asked width but return longer text unchanged; formatInt counts the
// minus sign in the width.
TEST(Padding, PadsButNeverCuts) {
  EXPECT_EQ(padRight("Fees", 8), "Fees    ");
  EXPECT_EQ(padRight("Accounts Receivable", 14), "Accounts Receivable");  // "%-14s"
  EXPECT_EQ(padLeft("7", 3), "  7");                                         // "%3s"
  EXPECT_EQ(padLeft("1234", 3), "1234");
  EXPECT_EQ(padLeft("", 2), "  ");
  EXPECT_EQ(formatInt(42, 5), "   42");  // "%5d"
  EXPECT_EQ(formatInt(-42, 2), "-42");
  EXPECT_EQ(formatInt(0, 0), "0");
}

TEST(IntToHex, UpperCaseWithAtLeastTheDigitsAsked) {
  EXPECT_EQ(IntToHex(7, 2), "07");
  EXPECT_EQ(IntToHex(250, 2), "FA");
  EXPECT_EQ(IntToHex(4096, 2), "1000");  // never cut
  EXPECT_EQ(IntToHex(0, 0), "0");
  // Negative values print in two's complement at the argument's width: 8 digits for an int, 16 for
  // an int64.
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(std::int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(std::int64_t{0xABCDEF0123}, 12), "00ABCDEF0123");
}

struct FloatCase {
  const char* name;
  const char* mask;
  double value;
  const char* expected;
};

class FormatFloatCases : public testing::TestWithParam<FloatCase> {};

TEST_P(FormatFloatCases, FormatsLikeDelphi) {
  EXPECT_EQ(FormatFloat(GetParam().mask, GetParam().value, kUs), GetParam().expected);
}

// A mask has up to three ';'-separated sections for positive, negative and zero values. An empty
// or missing negative section falls back to the first section with a leading minus, and zero uses
// the first unless a zero section exists. '0' always prints a digit, '#' only a significant one,
// which is why 0 under "#.##" is empty; a ',' in the integer part groups digits by threes.
INSTANTIATE_TEST_SUITE_P(
    Documented, FormatFloatCases,
    testing::Values(
        // The reference table of FormatFloat's documentation.
        FloatCase{"EmptyPositive", "", 1234, "1234"},
        FloatCase{"EmptyNegative", "", -1234, "-1234"},
        FloatCase{"EmptyHalf", "", 0.5, "0.5"},
        FloatCase{"EmptyZero", "", 0, "0"},
        FloatCase{"ZeroPositive", "0", 1234, "1234"},
        FloatCase{"ZeroNegative", "0", -1234, "-1234"},
        FloatCase{"ZeroHalfRoundsUp", "0", 0.5, "1"},
        FloatCase{"ZeroZero", "0", 0, "0"},
        FloatCase{"TwoDecimals", "0.00", 1234, "1234.00"},
        FloatCase{"TwoDecimalsNegative", "0.00", -1234, "-1234.00"},
        FloatCase{"TwoDecimalsHalf", "0.00", 0.5, "0.50"},
        FloatCase{"TwoDecimalsZero", "0.00", 0, "0.00"},
        FloatCase{"HashesPositive", "#.##", 1234, "1234"},
        FloatCase{"HashesNegative", "#.##", -1234, "-1234"},
        FloatCase{"HashesHalf", "#.##", 0.5, ".5"},
        FloatCase{"HashesZeroIsEmpty", "#.##", 0, ""},
        FloatCase{"Thousands", "#,##0.00", 1234, "1,234.00"},
        FloatCase{"ThousandsNegative", "#,##0.00", -1234, "-1,234.00"},
        FloatCase{"ThousandsHalf", "#,##0.00", 0.5, "0.50"},
        FloatCase{"Parentheses", "#,##0.00;(#,##0.00)", -1234, "(1,234.00)"},
        FloatCase{"ParenthesesZeroUsesFirst", "#,##0.00;(#,##0.00)", 0, "0.00"},
        FloatCase{"ZeroSection", "#,##0.00;;Zero", 0, "Zero"},
        FloatCase{"EmptyNegativeSectionUsesFirst", "#,##0.00;;Zero", -1234, "-1,234.00"}));

// The sign lives in each section as a trailing space or minus, so negatives get no leading minus.
// Digits beyond the placeholders still print, and -0.004 rounds to zero and takes the positive
// section.
INSTANTIATE_TEST_SUITE_P(
    ReportMasks, FormatFloatCases,
    testing::Values(
        FloatCase{"AmountPositive", "#,###,##0.00 ;#,###,##0.00-", 1234.5, "1,234.50 "},
        FloatCase{"AmountNegative", "#,###,##0.00 ;#,###,##0.00-", -1234.5, "1,234.50-"},
        FloatCase{"AmountZero", "#,###,##0.00 ;#,###,##0.00-", 0, "0.00 "},
        FloatCase{"AmountMillions", "#,###,##0.00 ;#,###,##0.00-", 1234567.891, "1,234,567.89 "},
        FloatCase{"AmountBeyondMaskKeepsDigits", "#,###,##0.00 ;#,###,##0.00-",
                  12345678901.23, "12,345,678,901.23 "},
        FloatCase{"NegativeRoundingToZeroHasNoSign", "#,###,##0.00 ;#,###,##0.00-", -0.004,
                  "0.00 "},
        FloatCase{"PlainAmount", "########0.00 ;########0.00-", -5, "5.00-"},
        FloatCase{"WideAmount", "###,###,##0.00 ;###,###,##0.00-", 987654321.5,
                  "987,654,321.50 "},
        FloatCase{"PercentNoLeadingZero", "###.0000", 0.25, ".2500"},
        FloatCase{"Percent", "###.0000", 12.5, "12.5000"},
        FloatCase{"PercentWithUnits", "##0.0000", 0.25, "0.2500"},
        FloatCase{"TwoMinimumDigits", "###00", 5, "05"},
        FloatCase{"TwoMinimumDigitsWide", "###00", 123456, "123456"},
        FloatCase{"WholeRoundsHalfAway", "#####0", 2.5, "3"},
        FloatCase{"WholeNegativeRoundsHalfAway", "#####0", -2.5, "-3"},
        FloatCase{"FractionOnlyMask", ".0000 ;.0000-", 0.5, ".5000 "},
        FloatCase{"FractionOnlyMaskNegative", ".0000 ;.0000-", -0.25, ".2500-"},
        FloatCase{"FractionOnlyMaskWithIntegerPart", ".0000 ;.0000-", 1.5, "1.5000 "},
        FloatCase{"SevenDecimals", "###########0.0000000", 1.0 / 3.0, "0.3333333"},
        FloatCase{"PercentSection", "##0.00 ;##0.00-", 12.345, "12.35 "}));

// Rounding is half away from zero on the decimal value as written, so 1.005 and 2.675 round up
// although their binary forms lie just below the half. A value too large for the mask, such as
// 1e20, prints in general form.
INSTANTIATE_TEST_SUITE_P(
    Rounding, FormatFloatCases,
    testing::Values(
        FloatCase{"HalfCentUp", "0.00", 0.005, "0.01"},
        FloatCase{"HalfCentUpNegative", "0.00", -0.005, "-0.01"},
        FloatCase{"BinaryBelowHalfStillAsWritten", "0.00", 1.005, "1.01"},
        FloatCase{"AsWritten2675", "0.00", 2.675, "2.68"},
        FloatCase{"JustBelowHalf", "0.00", 0.004999, "0.00"},
        FloatCase{"CarryIntoNewDigit", "#,##0.00", 999.995, "1,000.00"},
        FloatCase{"SumOfTenths", "0.00", 0.1 + 0.2, "0.30"},
        FloatCase{"OneDecimalHalfAway", "0.0", -0.05, "-0.1"},
        FloatCase{"HugeFallsBackToGeneral", "0.00", 1e20, "1E20"}));

// Quoted text is copied literally, including ';' and digit symbols, as is unquoted plain text. The
// minus goes before everything, literals included, and a second '.' is dropped, so "0.0.0" shows
// two decimals.
INSTANTIATE_TEST_SUITE_P(
    Literals, FormatFloatCases,
    testing::Values(
        FloatCase{"DoubleQuoted", "\"$\"#,##0.00", 1234, "$1,234.00"},
        FloatCase{"SingleQuoted", "0 'pcs'", 5, "5 pcs"},
        FloatCase{"QuotedSemicolonIsNoSection", "0' ;x'", 5, "5 ;x"},
        FloatCase{"QuotedDigitsAreLiteral", "0\"0#.,\"", 7, "70#.,"},
        FloatCase{"MinusGoesInFrontOfLiterals", "$#0", -5, "-$5"},
        FloatCase{"PlainLiteral", "0 hrs", 3, "3 hrs"},
        FloatCase{"SecondPointIgnored", "0.0.0", 1.25, "1.25"},
        FloatCase{"ZeroSectionWithoutDigits", "0;-0;-", 0, "-"}));

TEST(FormatFloat, UsesTheSeparatorsOfTheSettings) {
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.5, european()), "1.234.567,50");
  EXPECT_EQ(FormatDecimal("#,##0.00", -123456, 2, european()), "-1.234,56");
}

// NaN and infinities bypass the mask and print as upper-case words, with the sign kept for
// infinity.
TEST(FormatFloat, NotANumber) {
  EXPECT_EQ(FormatFloat("0.00", std::nan(""), kUs), "NAN");
  EXPECT_EQ(FormatFloat("0.00", -std::numeric_limits<double>::infinity(), kUs), "-INF");
}

struct DecimalCase {
  const char* name;
  const char* mask;
  std::int64_t units;
  int scale;
  const char* expected;
};

class FormatDecimalCases : public testing::TestWithParam<DecimalCase> {};

TEST_P(FormatDecimalCases, FormatsExactly) {
  const auto& c = GetParam();
  EXPECT_EQ(FormatDecimal(c.mask, c.units, c.scale, kUs), c.expected);
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Integer arithmetic keeps every digit up to the int64 limits. Dropping decimals rounds half away
// from zero on the units: 12350 at scale 4 gives 1.24, and -5 at scale 2 gives -0.1. -4 at scale 2
// rounds to 0.0 and so takes the zero section; a fourth section is ignored and a quoted ';' splits
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatDecimalCases,
    testing::Values(
        DecimalCase{"Cents", "#,###,##0.00 ;#,###,##0.00-", 123450, 2, "1,234.50 "},
        DecimalCase{"NegativeCents", "#,###,##0.00 ;#,###,##0.00-", -1, 2, "0.01-"},
        DecimalCase{"ZeroCents", "#,###,##0.00 ;#,###,##0.00-", 0, 2, "0.00 "},
        // Beyond the 15 digits a double carries: every cent stays.
        DecimalCase{"SeventeenDigitCents", "#,##0.00", 12345678901234567, 2,
                    "123,456,789,012,345.67"},
        DecimalCase{"Int64Max", "#,##0", kMax, 0, "9,223,372,036,854,775,807"},
        DecimalCase{"Int64Min", "#,##0", kMin, 0, "-9,223,372,036,854,775,808"},
        DecimalCase{"TenThousandthsToCentsDown", "0.00", 12345, 4, "1.23"},
        DecimalCase{"TenThousandthsToCentsHalfAway", "0.00", 12350, 4, "1.24"},
        DecimalCase{"NegativeHalfAway", "0.0", -5, 2, "-0.1"},
        DecimalCase{"RoundsToZeroTakesZeroSection", "0.0;(0.0);nil", -4, 2, "nil"},
        DecimalCase{"MoreDecimalsThanScale", "##0.0000", 1234, 2, "12.3400"},
        DecimalCase{"HoursTimesTenThousand", "##0.0000", 1234567, 4, "123.4567"},
        DecimalCase{"EmptyMaskIsGeneral", "", 150, 2, "1.5"},
        DecimalCase{"FourthSectionIgnored", "0;(0);zero;x", 0, 0, "zero"},
        DecimalCase{"QuotedSemicolonInASection", "0' ;'x;(0)", -5, 0, "(5)"}));

// Money masks whose digits form one run between plain literals are put
// straight from the number (also right-aligned into a cell's text, after what
// it holds); each must read as the general walk of the mask gives it (an
// empty quoted text in every section takes that walk).
TEST(FormatDecimal, PlainMasksReadAsTheGeneralWalk) {
  const char* masks[] = {"#,##0.00", "#,###,##0.00 ;#,###,##0.00-", "0.00;(0.00);zero", "$#,##0.00 DR",
                         "0.0000",   "#.##",                         "000,000",          "0.0.0",
                         "#,##0.00;;", "##0.00%;-##0.00%;--",
                         "#,##0.00 ____________________________________________________________ DR"};
  const std::int64_t values[] = {0, 1, -1, 5, -50, 99, 100, 123456, -123456, 1000000, 1000, kMax, kMin};
  // Appends an empty quoted text to each non-empty section and leaves empty ones empty:
  // "0.00;(0.00);zero" becomes "0.00'';(0.00)'';zero''". It splits on every ';' regardless of
  // quotes, which suits these masks because none contains a quote.
  auto general = [](const std::string& mask) {
    std::string out, section;
    auto close = [&] { out += section.empty() ? section : section + "''"; };
    for (char c : mask) {
      if (c != ';') {
        section += c;
        continue;
      }
      close();
      out += ';';
      section.clear();
    }
    close();
    return out;
  };
  for (const char* mask : masks) {
    for (std::int64_t value : values) {
      for (int scale : {0, 2, 4}) {
        for (const auto& settings : {kUs, european()}) {
          const std::string expected = FormatDecimal(general(mask), value, scale, settings);
          EXPECT_EQ(FormatDecimal(mask, value, scale, settings), expected) << mask << " " << value << " scale " << scale;
          // The cell's leading space must survive, and the result is left-padded to width; width
          // 0, or a width narrower than the text, adds nothing, since padLeft never cuts.
          for (std::size_t width : {0, 5, 15, 40}) {
            std::string cell = " ";
            AppendDecimalRight(cell, mask, value, scale, settings, width);
            EXPECT_EQ(cell, " " + padLeft(expected, width)) << mask << " " << value << " scale " << scale;
          }
        }
      }
    }
  }
}

// Up to 15 significant digits with trailing zeros dropped, which is why 0.1 + 0.2 shows 0.3;
// exponent form with E is used below 1E-5 and past 15 integer digits.
TEST(FloatToStr, ShortestGeneralForm) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {0, "0"},
      {1234.5, "1234.5"},
      {-0.1, "-0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {100, "100"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {1.5e-7, "1.5E-7"},
      {123456789012345, "123456789012345"},
      {1234567890123456, "1.23456789012346E15"},
      {1e20, "1E20"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value, kUs), c.expected) << c.value;
  EXPECT_EQ(FloatToStr(-2.5, european()), "-2,5");
}

// Converts to integer units half away from zero on the value as written; NaN or any result outside
// int64 gives nullopt, so 9.2e18 fits but 1e19 does not.
TEST(RoundScaled, RoundsHalfAwayFromZeroAsWritten) {
  EXPECT_EQ(RoundScaled(1234.5, 2), 123450);
  EXPECT_EQ(RoundScaled(-0.01, 2), -1);
  EXPECT_EQ(RoundScaled(999999999.993, 2), 99999999999);
  EXPECT_EQ(RoundScaled(0.005, 2), 1);
  EXPECT_EQ(RoundScaled(-0.005, 2), -1);
  EXPECT_EQ(RoundScaled(2.675, 2), 268);
  EXPECT_EQ(RoundScaled(-2.5, 0), -3);
  EXPECT_EQ(RoundScaled(0.0, 2), 0);
  EXPECT_EQ(RoundScaled(9.2e18, 0), 9200000000000000000);
  EXPECT_EQ(RoundScaled(1e19, 0), std::nullopt);
  EXPECT_EQ(RoundScaled(1e300, 2), std::nullopt);
  EXPECT_EQ(RoundScaled(std::nan(""), 2), std::nullopt);
}

// Accepts surrounding blanks, a sign, digits and one decimal separator, rounding extra decimals
// half away from zero; it rejects empty text, a lone sign or point, a comma when '.' is the
// separator, exponents, letters, and anything past int64.
TEST(ParseScaled, ReadsDecimalTextExactly) {
  EXPECT_EQ(ParseScaled("1234.56", 2, '.'), 123456);
  EXPECT_EQ(ParseScaled(" -0.005 ", 2, '.'), -1);
  EXPECT_EQ(ParseScaled("12", 2, '.'), 1200);
  EXPECT_EQ(ParseScaled("+.5", 2, '.'), 50);
  EXPECT_EQ(ParseScaled("7.", 0, '.'), 7);
  EXPECT_EQ(ParseScaled("0,25", 4, ','), 2500);
  EXPECT_EQ(ParseScaled("-0", 2, '.'), 0);
  EXPECT_EQ(ParseScaled("92233720368547758.07", 2, '.'), kMax);
  for (const char* bad : {"", " ", "-", ".", "1.2.3", "1,234", "12a", "1e5",
                          "99999999999999999999", "92233720368547758.08"})
    EXPECT_EQ(ParseScaled(bad, 2, '.'), std::nullopt) << '"' << bad << '"';
}

// Whole numbers (scale 0) take a shorter road: the same results.
TEST(ParseScaled, WholeNumbers) {
  EXPECT_EQ(ParseScaled("  123 ", 0, '.'), 123);
  EXPECT_EQ(ParseScaled("-000042", 0, '.'), -42);
  EXPECT_EQ(ParseScaled("+7", 0, '.'), 7);
  EXPECT_EQ(ParseScaled("-0", 0, '.'), 0);
  EXPECT_EQ(ParseScaled("999999999999999999", 0, '.'), 999999999999999999);      // 18 digits
  EXPECT_EQ(ParseScaled("0009223372036854775807", 0, '.'), kMax);                 // 19, with zeros
  EXPECT_EQ(ParseScaled("-9223372036854775808", 0, '.'), -kMax - 1);
  EXPECT_EQ(ParseScaled("12.", 0, '.'), 12);
  // At scale 0 a fraction is still accepted and rounded, so 12.5 gives 13.
  EXPECT_EQ(ParseScaled("12.5", 0, '.'), 13);
  for (const char* bad : {"", "-", "+", "1 2", "12a", "9223372036854775808", "-9223372036854775809",
                          "12345678901234567890"})
    EXPECT_EQ(ParseScaled(bad, 0, '.'), std::nullopt) << '"' << bad << '"';
}

// Exponents 0 through 18 fit in int64; any other throws std::out_of_range.
TEST(PowerOfTen, CoversTheInt64Range) {
  EXPECT_EQ(PowerOfTen(0), 1);
  EXPECT_EQ(PowerOfTen(18), 1000000000000000000);
  EXPECT_THROW(PowerOfTen(19), std::out_of_range);
  EXPECT_THROW(PowerOfTen(-1), std::out_of_range);
}

}  // namespace
}  // namespace vexo::common
