// The number and text formatting the reports are built with, after the
// Delphi routines the product's texts follow (Format padding, IntToHex,
// FormatFloat, FloatToStr), plus exact forms for money.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/format_settings.h"

namespace vexo::common {

// ---- Padding ("%-14s", "%3s", "%5d"): pads with blanks, never cuts.
std::string padRight(std::string_view text, std::size_t width);  // "%-Ns"
std::string padLeft(std::string_view text, std::size_t width);   // "%Ns"
std::string formatInt(std::int64_t value, std::size_t width);    // "%Nd"

// ---- Hexadecimal: upper-case digits, at least `digits` of them (IntToHex(7,
// 2) = "07", IntToHex(250, 2) = "FA"). Negative values show their two's
// complement in 8 (32-bit) or 16 (64-bit) digits.
std::string IntToHex(std::int32_t value, int digits);
std::string IntToHex(std::int64_t value, int digits);

// ---- Masks (FormatFloat). A mask has up to three sections separated by ";"
// for positive, negative and zero values. A missing or empty negative section
// means the positive one with "-" in front of the result; a missing or empty
// zero section means the positive one. A value that rounds to zero takes the
// zero section and never shows a minus sign. Within a section:
//   "0"  a digit always shown; the leftmost "0" before the point and the
//        rightmost after it fix how many digits always appear;
//   "#"  a digit shown only when significant;
//   "."  the first one places the decimal separator (written only when digits
//        follow it); later ones are ignored;
//   ","  anywhere: group the integer digits by three with the thousands
//        separator;
//   '..' or ".." quoted literal text; any other character stands as it is.
// Integer digits beyond the placeholders appear before the first one. The
// value is rounded half away from zero to the section's decimal places.
// Scientific notation ("E+") is not supported: its characters are literals.
// An empty positive section formats like FloatToStr.

// `value` is taken as the decimal number of its 15 significant digits, so
// 0.005 and 1.005 round up to 0.01 and 1.01 as written.
std::string FormatFloat(std::string_view mask, double value, const FormatSettings& settings);

// Exact: formats units x 10^-scale (scale 0-18) with no floating point.
// Use it for money: FormatDecimal("#,##0.00", 123456, 2, s) = "1,234.56".
std::string FormatDecimal(std::string_view mask, std::int64_t units, int scale,
                          const FormatSettings& settings);
inline std::string FormatCents(std::string_view mask, std::int64_t cents,
                               const FormatSettings& settings) {
  return FormatDecimal(mask, cents, 2, settings);
}
// Appends FormatDecimal(mask, units, scale, settings) to `out`, right-aligned
// in `width` characters (blanks in front, never cut): a report's amount cell
// written straight into its reused text.
void AppendDecimalRight(std::string& out, std::string_view mask, std::int64_t units, int scale,
                        const FormatSettings& settings, std::size_t width);

// A mask taken apart once for the many amounts a report formats with it: its
// sections split, and for each section whose digits form one run of "#0,."
// between plain literals (the money masks), where that run lies. Such a
// section is written straight from the number; any other goes the general
// way. FormatDecimal keeps the last few masks it was given in this form.
class DecimalMask {
 public:
  explicit DecimalMask(std::string_view mask);
  const std::string& text() const { return m_text; }
  // FormatDecimal(text(), ...).
  std::string format(std::int64_t units, int scale, const FormatSettings& settings) const;
  // AppendDecimalRight(out, text(), ...).
  void appendRight(std::string& out, std::int64_t units, int scale, const FormatSettings& settings,
                   std::size_t width) const;

 private:
  struct Section {
    std::size_t begin = 0, size = 0;  // within m_text
    bool plain = false;               // one digit run between plain literals
    std::size_t runBegin = 0, runEnd = 0;  // the run, within the section
    int intCount = 0, fracCount = 0, minInt = 0, minFrac = 0;
    bool thousands = false;
  };
  const Section& sectionFor(std::int64_t units, bool& minus) const;
  bool plainFits(const Section& section, int scale) const;
  void appendPlain(std::string& out, const Section& section, bool minus, std::uint64_t magnitude, int scale,
                   const FormatSettings& settings, std::size_t width) const;

  std::string m_text;
  std::array<Section, 3> m_sections{};
  std::size_t m_count = 0;
};

// The shortest general form (Delphi FloatToStr): up to 15 significant
// digits, fixed notation from 0.00001 up to 15 integer digits, otherwise
// scientific ("1.5E-7", "1E20").
std::string FloatToStr(double value, const FormatSettings& settings);

// ---- Exact scaling.
// value x 10^scale rounded half away from zero, taking `value` as its 15
// significant digits (so 999999999.993 x 100 = 99999999999 and 0.005 x 100 =
// 1). Nothing when the value is not finite or the result exceeds int64.
std::optional<std::int64_t> RoundScaled(double value, int scale);
// A decimal text ("-1234.567", surrounding blanks allowed, the given decimal
// separator, no thousands separators) as units of 10^-scale, rounded half away
// from zero, without floating point. Nothing when it is not such a number or
// does not fit in int64.
std::optional<std::int64_t> ParseScaled(std::string_view text, int scale, char decimalSeparator);
// A whole number with blanks around it, as amount cells hold them: blanks
// alone are 0; nothing for a decimal point or anything else ParseScaled
// refuses.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text);
// 10^exponent for 0-18.
std::int64_t PowerOfTen(int exponent);

}  // namespace vexo::common
