// Exact arithmetic for printed values.
#include "kestrun/output/exact_math.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "common/delphi_format.h"

namespace kestrun::output {
namespace {

// Int128 products that would wrap raise ValueOverflow instead, so Parse and rescaled never hold a
// wrapped value.
Int128 checkedMul(Int128 a, Int128 b) {
  Int128 out;
  if (__builtin_mul_overflow(a, b, &out)) throw ValueOverflow("A calculated value is too large to be printed.");
  return out;
}

Int128 checkedAdd(Int128 a, Int128 b) {
  Int128 out;
  if (__builtin_add_overflow(a, b, &out)) throw ValueOverflow("A calculated value is too large to be printed.");
  return out;
}

}  // namespace

// Saves the caller's rounding mode and restores it afterwards, so the process-wide floating-point
// state is left as it was. Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double RoundHalfEven(double value) {
  // nearbyint follows the current rounding mode, which is to-nearest-even
  // unless someone changed it.
  const int mode = std::fegetround();
  if (mode != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  const double out = std::nearbyint(value);
  if (mode != FE_TONEAREST) std::fesetround(mode);
  return out;
}

std::int64_t RoundToInt(double value) {
  const double r = RoundHalfEven(value);
  // The negated test also rejects NaN, because every comparison with NaN is false. 9.2e18 stays
  // below INT64_MAX (about 9.22e18), so the cast that follows is always defined.
  if (!(r >= -9.2e18 && r <= 9.2e18)) throw ValueOverflow("A value is too large to be rounded.");
  return static_cast<std::int64_t>(r);
}

Int128 Power10(int exponent) {
  // 36 is the bound because 10^36 still fits Int128, whose largest value is about 1.7e38. Any
  // other exponent raises out_of_range rather than ValueOverflow.
  if (exponent < 0 || exponent > 36) throw std::out_of_range("10^" + std::to_string(exponent) + " is out of range");
  Int128 p = 1;
  for (int i = 0; i < exponent; ++i) p *= 10;
  return p;
}


std::int64_t NarrowToInt64(Int128 value) {
  if (value > INT64_MAX || value < INT64_MIN) throw ValueOverflow("A value is too large to be printed.");
  return static_cast<std::int64_t>(value);
}

std::string FormatRatio(std::string_view mask, Int128 num, Int128 den, const vexo::common::FormatSettings& settings) {
  // Both operands enter at scale 0. DividedBy keeps 12 decimals, halves to even, and Format then
  // rounds half away from zero to the mask. For example, 1 / 3 becomes 0.333333333333 before the
  // mask is applied.
  return ExactNumber::FromUnits(num, 0).DividedBy(ExactNumber::FromUnits(den, 0)).Format(mask, settings);
}

ExactNumber ExactNumber::FromUnits(Int128 units, int scale) {
  ExactNumber n;
  n.m_units = units;
  n.m_scale = scale;
  return n;
}

std::optional<ExactNumber> ExactNumber::Parse(std::string_view text, char decimalSeparator) {
  // Example: " -12.5 " trims to "-12.5", giving negative, units 125 and scale 1, so the result is
  // -125 at scale 1. A lone sign or a lone separator has no digits and gives nothing. A second
  // separator fails the digit test.
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  std::size_t end = text.size();
  while (end > at && text[end - 1] == ' ') --end;
  if (at == end) return std::nullopt;
  bool negative = false;
  if (text[at] == '-' || text[at] == '+') {
    negative = text[at] == '-';
    ++at;
  }
  Int128 units = 0;
  int scale = 0;
  bool digits = false;
  bool point = false;
  bool roundUp = false;
  for (; at < end; ++at) {
    const char c = text[at];
    if (c == decimalSeparator && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    digits = true;
    if (point && scale == kMaxScale) {
      // Digits beyond the kept scale only round the last one (once).
      if (!roundUp && c >= '5') roundUp = true;
      continue;
    }
    units = checkedAdd(checkedMul(units, 10), c - '0');
    if (point) ++scale;
  }
  if (!digits) return std::nullopt;
  // The round-up is applied to the magnitude before the sign, so it moves away from zero for
  // negative numbers too.
  if (roundUp) units = checkedAdd(units, 1);
  return FromUnits(negative ? -units : units, scale);
}

ExactNumber ExactNumber::rescaled(int scale) const {
  // Only raises the scale. A smaller target makes Power10 see a negative exponent and throw
  // out_of_range.
  if (scale == m_scale) return *this;
  return FromUnits(checkedMul(m_units, Power10(scale - m_scale)), scale);
}

ExactNumber ExactNumber::operator+(const ExactNumber& other) const {
  // Example: 1.5 (15, scale 1) + 0.25 (25, scale 2) aligns to scale 2, so 150 + 25 gives 175 at
  // scale 2.
  const int scale = std::max(m_scale, other.m_scale);
  return FromUnits(checkedAdd(rescaled(scale).m_units, other.rescaled(scale).m_units), scale);
}

ExactNumber ExactNumber::operator-(const ExactNumber& other) const {
  return *this + FromUnits(-other.m_units, other.m_scale);
}

ExactNumber ExactNumber::operator*(const ExactNumber& other) const {
  Int128 units = checkedMul(m_units, other.m_units);
  int scale = m_scale + other.m_scale;
  // Scales add in a product, so 7 and 8 decimals give 15. The units are divided by 10^3, halves to
  // even, to return to kMaxScale.
  if (scale > kMaxScale) {
    units = DivideHalfEven(units, Power10(scale - kMaxScale));
    scale = kMaxScale;
  }
  return FromUnits(units, scale);
}

ExactNumber ExactNumber::DividedBy(const ExactNumber& divisor) const {
  if (divisor.m_units == 0) throw std::domain_error("Division by zero.");
  // (a / 10^sa) / (b / 10^sb) = a * 10^(sb + kMaxScale - sa) / b  x 10^-kMaxScale
  const int shift = divisor.m_scale + kMaxScale - m_scale;
  Int128 num = m_units;
  Int128 den = divisor.m_units;
  if (shift >= 0) {
    num = checkedMul(num, Power10(shift));
  } else {
    den = checkedMul(den, Power10(-shift));
  }
  return FromUnits(DivideHalfEven(num, den), kMaxScale);
}

int ExactNumber::Compare(const ExactNumber& other) const {
  const int scale = std::max(m_scale, other.m_scale);
  const Int128 a = rescaled(scale).m_units;
  const Int128 b = other.rescaled(scale).m_units;
  return a < b ? -1 : a > b ? 1 : 0;
}

Int128 ExactNumber::Truncated(int scale) const {
  if (scale >= m_scale) return rescaled(scale).m_units;
  // C++ integer division truncates toward zero, so -1.25 at scale 1 gives -12.
  return m_units / Power10(m_scale - scale);
}

Int128 ExactNumber::RoundedHalfAway(int scale) const {
  if (scale >= m_scale) return rescaled(scale).m_units;
  // Halves go away from zero: -1.25 at scale 1 gives -13.
  return DivideHalfAway(m_units, Power10(m_scale - scale));
}

std::string ExactNumber::Format(std::string_view mask, const vexo::common::FormatSettings& settings) const {
  // The largest scale (at most 18) at which the value fits the exact formatter.
  for (int scale = std::min(m_scale, 18); scale >= 0; --scale) {
    const Int128 units = RoundedHalfAway(scale);
    if (units <= INT64_MAX && units >= INT64_MIN) {
      return vexo::common::FormatDecimal(mask, static_cast<std::int64_t>(units), scale, settings);
    }
  }
  throw ValueOverflow("A calculated value is too large to be printed.");
}

}  // namespace kestrun::output
