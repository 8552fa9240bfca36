// Exact arithmetic for printed values: quotients of whole numbers rounded as
// the report rules say, and the decimal numbers of calculated fields, so that
// no printed total depends on binary floating point.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/format_settings.h"
#include "common/whole_division.h"

namespace kestrun::output {

using vexo::common::Int128;

// A value too large for the exact forms.
class ValueOverflow : public std::overflow_error {
 public:
  using std::overflow_error::overflow_error;
};

// Delphi's Round on a double: to the nearest whole number, halves to even.
double RoundHalfEven(double value);
// Round(value) as an integer.
std::int64_t RoundToInt(double value);

// num / den rounded to a whole number (den must not be 0).
using vexo::common::DivideHalfAway;
using vexo::common::DivideHalfEven;
using vexo::common::DivideTruncated;
// 10^exponent (0-36).
Int128 Power10(int exponent);
// The value as int64; raises ValueOverflow when it does not fit.
std::int64_t NarrowToInt64(Int128 value);

// num / den formatted with a FormatFloat mask, exactly (den not 0).
std::string FormatRatio(std::string_view mask, Int128 num, Int128 den, const vexo::common::FormatSettings& settings);

// A signed decimal number held exactly as units x 10^-scale.
class ExactNumber {
 public:
  static constexpr int kMaxScale = 12;

  ExactNumber() = default;
  static ExactNumber FromUnits(Int128 units, int scale);
  static ExactNumber FromInt(std::int64_t value) { return FromUnits(value, 0); }
  // A decimal text: blanks around it, a leading sign, digits with at most one
  // decimal separator. Nothing when the text is not such a number.
  static std::optional<ExactNumber> Parse(std::string_view text, char decimalSeparator);

  ExactNumber operator+(const ExactNumber& other) const;
  ExactNumber operator-(const ExactNumber& other) const;
  ExactNumber operator*(const ExactNumber& other) const;
  // this / divisor to kMaxScale decimals, halves to even; divisor not 0.
  ExactNumber DividedBy(const ExactNumber& divisor) const;

  int Compare(const ExactNumber& other) const;  // -1, 0, 1
  ExactNumber Abs() const { return m_units < 0 ? FromUnits(-m_units, m_scale) : *this; }
  // value x 10^scale as a whole number.
  Int128 Truncated(int scale) const;
  Int128 RoundedHalfAway(int scale) const;

  // FormatFloat of the exact value.
  std::string Format(std::string_view mask, const vexo::common::FormatSettings& settings) const;

 private:
  ExactNumber rescaled(int scale) const;  // scale >= m_scale
  Int128 m_units = 0;
  int m_scale = 0;
};

}  // namespace kestrun::output
