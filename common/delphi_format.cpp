#include "common/delphi_format.h"

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <array>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <vector>

namespace vexo::common {
namespace {

// A decimal number: (negative ? -1 : 1) x digits x 10^exponent. `digits` has
// no leading zeros; zero has no digits.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

std::string withoutLeadingZeros(std::string digits) {
  std::size_t first = 0;
  while (first < digits.size() && digits[first] == '0') ++first;
  return digits.substr(first);
}

// Adds one to a string of decimal digits ("" counts as zero).
void increment(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The decimal of a finite double, from its 15 significant digits.
Decimal fromDouble(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.14e", value);  // "-d.dddddddddddddde+XX"
  Decimal n;
  const char* p = buffer;
  if (*p == '-') {
    n.negative = true;
    ++p;
  }
  for (; *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') n.digits += *p;
  n.exponent = std::atoi(p + 1) - 14;
  n.digits = withoutLeadingZeros(n.digits);
  if (n.digits.empty()) n.negative = false;
  return n;
}

Decimal fromUnits(std::int64_t units, int scale) {
  Decimal n;
  n.negative = units < 0;
  const std::uint64_t magnitude =
      n.negative ? ~static_cast<std::uint64_t>(units) + 1 : static_cast<std::uint64_t>(units);
  n.digits = magnitude == 0 ? std::string() : std::to_string(magnitude);
  n.exponent = -scale;
  return n;
}

bool isZero(const Decimal& n) { return n.digits.empty(); }

// |n| x 10^decimals rounded half away from zero, as digits without leading
// zeros ("" for zero).
std::string scaledDigits(const Decimal& n, int decimals) {
  std::string m = n.digits;
  if (m.empty()) return m;
  const long shift = static_cast<long>(n.exponent) + decimals;
  if (shift >= 0) {
    m.append(static_cast<std::size_t>(shift), '0');
    return m;
  }
  const auto drop = static_cast<std::size_t>(-shift);
  if (drop > m.size()) return "";
  const bool up = m[m.size() - drop] >= '5';
  m.resize(m.size() - drop);
  if (up) increment(m);
  return withoutLeadingZeros(m);
}

// The general form (FloatToStr) of a decimal: 15 significant digits.
std::string generalText(Decimal n, const FormatSettings& settings) {
  if (n.digits.size() > 15) {
    const int excess = static_cast<int>(n.digits.size()) - 15;
    n.digits = scaledDigits(n, -n.exponent - excess);
    n.exponent += excess;
  }
  while (!n.digits.empty() && n.digits.back() == '0') {
    n.digits.pop_back();
    ++n.exponent;
  }
  if (n.digits.empty()) return "0";
  const int size = static_cast<int>(n.digits.size());
  const int e = size - 1 + n.exponent;  // exponent of the first digit
  std::string out = n.negative ? "-" : "";
  if (e >= 15 || e < -5) {
    out += n.digits[0];
    if (size > 1) out += settings.decimalSeparator + n.digits.substr(1);
    out += 'E' + std::to_string(e);
  } else if (e < 0) {
    out += '0';
    out += settings.decimalSeparator;
    out += std::string(static_cast<std::size_t>(-e - 1), '0') + n.digits;
  } else if (size <= e + 1) {
    out += n.digits + std::string(static_cast<std::size_t>(e + 1 - size), '0');
  } else {
    out += n.digits.substr(0, static_cast<std::size_t>(e + 1)) + settings.decimalSeparator +
           n.digits.substr(static_cast<std::size_t>(e + 1));
  }
  return out;
}

// What one mask section asks for.
struct Layout {
  int intCount = 0;    // digit placeholders before the point
  int fracCount = 0;   // digit placeholders after it
  int minInt = 0;      // integer digits always shown
  int minFrac = 0;     // decimals always shown
  bool thousands = false;
};

// Calls `visit(index, char)` for every character of the section outside
// quotes and `literal(text)` for every quoted text.
template <typename Visit, typename Literal>
void walkSection(std::string_view section, Visit visit, Literal literal) {
  std::size_t i = 0;
  while (i < section.size()) {
    const char c = section[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = section.find(c, i + 1);
      const std::size_t end = close == std::string_view::npos ? section.size() : close;
      literal(section.substr(i + 1, end - i - 1));
      i = end == section.size() ? end : end + 1;
    } else {
      visit(c);
      ++i;
    }
  }
}

// Builds a section's layout one character (outside quotes) at a time.
class LayoutScanner {
 public:
  // Counts `c` when it is one of "#0,."; false for any other character.
  bool take(char c) {
    switch (c) {
      case '0':
      case '#':
        if (!m_point) {
          if (c == '0' && m_firstZero < 0) m_firstZero = m_layout.intCount;
          ++m_layout.intCount;
        } else {
          ++m_layout.fracCount;
          if (c == '0') m_layout.minFrac = m_layout.fracCount;
        }
        return true;
      case '.': m_point = true; return true;
      case ',': m_layout.thousands = true; return true;
      default: return false;
    }
  }
  Layout finish() {
    m_layout.minInt = m_firstZero < 0 ? 0 : m_layout.intCount - m_firstZero;
    return m_layout;
  }

 private:
  Layout m_layout;
  bool m_point = false;
  int m_firstZero = -1;
};

Layout scan(std::string_view section) {
  LayoutScanner scanner;
  walkSection(section, [&](char c) { scanner.take(c); }, [](std::string_view) {});
  return scanner.finish();
}

// The sections of a mask (at most three: positive, negative, zero).
struct Sections {
  std::array<std::string_view, 3> parts;
  std::size_t count = 0;
  std::size_t size() const { return count; }
  std::string_view front() const { return parts.at(0); }
  std::string_view operator[](std::size_t i) const { return parts.at(i); }
};

Sections splitSections(std::string_view mask) {
  Sections sections;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.parts.at(sections.count++) = mask.substr(start, i - start);
      start = i + 1;
      if (sections.count == sections.parts.size()) return sections;  // a fourth one is ignored
    }
  }
  sections.parts.at(sections.count++) = mask.substr(start);
  return sections;
}

// Lays the digits of |value| x 10^fracCount (`scaled`) into the section.
std::string render(std::string_view section, const Layout& layout, const std::string& scaled,
                   const FormatSettings& settings) {
  const auto frac = static_cast<std::size_t>(layout.fracCount);
  std::string intPart, fracPart;
  if (scaled.size() > frac) {
    intPart = scaled.substr(0, scaled.size() - frac);
    fracPart = scaled.substr(scaled.size() - frac);
  } else {
    fracPart = std::string(frac - scaled.size(), '0') + scaled;
  }
  if (intPart.size() < static_cast<std::size_t>(layout.minInt))
    intPart.insert(0, static_cast<std::size_t>(layout.minInt) - intPart.size(), '0');
  while (fracPart.size() > static_cast<std::size_t>(layout.minFrac) && fracPart.back() == '0')
    fracPart.pop_back();

  std::string out;
  const int intSize = static_cast<int>(intPart.size());
  // Digit q counted from the units digit (0), with its group separator.
  auto emitIntDigit = [&](int q) {
    out += intPart[static_cast<std::size_t>(intSize - 1 - q)];
    if (layout.thousands && q > 0 && q % 3 == 0) out += settings.thousandSeparator;
  };
  auto emitAllInt = [&] {
    for (int q = intSize - 1; q >= 0; --q) emitIntDigit(q);
  };
  int intIndex = 0;
  std::size_t fracIndex = 0;
  bool point = false;
  walkSection(
      section,
      [&](char c) {
        if (c == '0' || c == '#') {
          if (!point) {
            const int q = layout.intCount - 1 - intIndex;
            if (intIndex == 0) {
              for (int k = intSize - 1; k >= q; --k) emitIntDigit(k);  // with any excess
            } else if (q < intSize) {
              emitIntDigit(q);
            }
            ++intIndex;
          } else {
            if (fracIndex < fracPart.size()) out += fracPart[fracIndex];
            ++fracIndex;
          }
        } else if (c == '.') {
          if (!point) {
            point = true;
            if (layout.intCount == 0) emitAllInt();
            if (!fracPart.empty()) out += settings.decimalSeparator;
          }
        } else if (c != ',') {
          out += c;
        }
      },
      [&](std::string_view text) { out.append(text); });
  if (layout.intCount == 0 && !point) emitAllInt();
  return out;
}

std::string formatMasked(std::string_view mask, const Decimal& n, const FormatSettings& settings,
                         bool generalWhenHuge) {
  const auto sections = splitSections(mask);
  if (sections.front().empty()) return generalText(n, settings);

  // The section of a sign: its own when present and not empty, else the
  // positive one (with "-" in front for negative values).
  auto pick = [&](int index, std::string_view& section, bool& minus) {
    const auto at = static_cast<std::size_t>(index);
    if (index > 0 && sections.size() > at && !sections[at].empty()) {
      section = sections[at];
      minus = false;
    } else {
      section = sections.front();
      minus = index == 1;
    }
  };
  int index = isZero(n) ? 2 : (n.negative ? 1 : 0);
  std::string_view section;
  bool minus = false;
  pick(index, section, minus);
  Layout layout = scan(section);
  std::string scaled = scaledDigits(n, layout.fracCount);
  if (scaled.empty() && index != 2) {  // rounds to zero: no "-0.00"
    pick(2, section, minus);
    layout = scan(section);
    scaled.clear();
  }
  if (generalWhenHuge && static_cast<int>(scaled.size()) - layout.fracCount > 18)
    return generalText(n, settings);
  return (minus ? "-" : "") + render(section, layout, scaled, settings);
}

std::string hexDigits(std::uint64_t value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kHex[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(out.size()) < digits)
    out.insert(0, static_cast<std::size_t>(digits) - out.size(), '0');
  return out;
}

std::optional<std::int64_t> toInt64(const std::string& digits, bool negative) {
  // digits has no leading zeros; 19 digits may still overflow.
  if (digits.size() > 19) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (char c : digits) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    magnitude = magnitude * 10 + d;
  }
  const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (magnitude > limit + (negative ? 1 : 0)) return std::nullopt;
  if (negative) return static_cast<std::int64_t>(~magnitude + 1);
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace

std::string padRight(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string padLeft(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.insert(0, width - out.size(), ' ');
  return out;
}

std::string formatInt(std::int64_t value, std::size_t width) {
  return padLeft(std::to_string(value), width);
}

std::string IntToHex(std::int32_t value, int digits) {
  return hexDigits(static_cast<std::uint32_t>(value), digits);
}

std::string IntToHex(std::int64_t value, int digits) {
  return hexDigits(static_cast<std::uint64_t>(value), digits);
}

std::string FormatFloat(std::string_view mask, double value, const FormatSettings& settings) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  return formatMasked(mask, fromDouble(value), settings, true);
}

namespace {

// The last few masks FormatDecimal was given, taken apart (a report formats
// all its amounts with a handful of masks).
const DecimalMask& preparedMask(std::string_view mask) {
  constexpr std::size_t kKept = 8;
  thread_local std::array<std::optional<DecimalMask>, kKept> kept;
  thread_local std::size_t next = 0;
  for (const auto& m : kept) {
    if (m && m->text() == mask) return *m;
  }
  auto& slot = kept.at(next);
  next = (next + 1) % kKept;
  return slot.emplace(mask);
}

}  // namespace

std::string FormatDecimal(std::string_view mask, std::int64_t units, int scale,
                          const FormatSettings& settings) {
  return preparedMask(mask).format(units, scale, settings);
}

void AppendDecimalRight(std::string& out, std::string_view mask, std::int64_t units, int scale,
                        const FormatSettings& settings, std::size_t width) {
  preparedMask(mask).appendRight(out, units, scale, settings, width);
}

DecimalMask::DecimalMask(std::string_view mask) : m_text(mask) {
  const Sections sections = splitSections(m_text);
  m_count = sections.size();
  for (std::size_t k = 0; k < m_count; ++k) {
    const std::string_view part = sections[k];
    Section& section = m_sections.at(k);
    section.begin = static_cast<std::size_t>(part.data() - m_text.data());
    section.size = part.size();
    // Where the digit run starts and ends, and what scan would say; a quote
    // anywhere, or a literal amid the digits, leaves the section general.
    std::size_t first = std::string_view::npos, last = 0;
    bool literalInside = false, general = false;
    LayoutScanner scanner;
    for (std::size_t i = 0; i < part.size() && !general; ++i) {
      const char c = part[i];
      if (c == '"' || c == '\'') {
        general = true;
      } else if (!scanner.take(c)) {
        // A literal after the run has started: inside it unless only
        // literals follow.
        if (first != std::string_view::npos) literalInside = true;
      } else {
        if (first == std::string_view::npos) first = i;
        general = literalInside;
        last = i;
      }
    }
    const Layout layout = scanner.finish();
    section.plain = !general && first != std::string_view::npos && layout.intCount > 0;
    section.runBegin = first == std::string_view::npos ? 0 : first;
    section.runEnd = last + 1;
    section.intCount = layout.intCount;
    section.fracCount = layout.fracCount;
    section.minInt = layout.minInt;
    section.minFrac = layout.minFrac;
    section.thousands = layout.thousands;
  }
}

// The section of a value's sign, as formatMasked picks it: its own when
// present and not empty, else the positive one (with "-" in front for a
// negative value). No rounding here, so only zero takes the zero section.
const DecimalMask::Section& DecimalMask::sectionFor(std::int64_t units, bool& minus) const {
  const std::size_t index = units == 0 ? 2 : (units < 0 ? 1 : 0);
  const bool own = index > 0 && m_count > index && m_sections.at(index).size > 0;
  minus = !own && index == 1;
  return m_sections.at(own ? index : 0);
}

bool DecimalMask::plainFits(const Section& section, int scale) const {
  return section.plain && scale >= 0 && scale <= 18 && section.fracCount >= scale &&
         section.fracCount - scale <= 18;
}

std::string DecimalMask::format(std::int64_t units, int scale, const FormatSettings& settings) const {
  std::string out;
  appendRight(out, units, scale, settings, 0);
  return out;
}

void DecimalMask::appendRight(std::string& out, std::int64_t units, int scale, const FormatSettings& settings,
                              std::size_t width) const {
  if (m_sections.at(0).size > 0 && scale >= 0 && scale <= 18) {
    bool minus = false;
    const Section& section = sectionFor(units, minus);
    if (plainFits(section, scale)) {
      const std::uint64_t magnitude =
          units < 0 ? ~static_cast<std::uint64_t>(units) + 1 : static_cast<std::uint64_t>(units);
      appendPlain(out, section, minus, magnitude, scale, settings, width);
      return;
    }
  }
  const std::string text = formatMasked(m_text, fromUnits(units, scale), settings, false);
  if (text.size() < width) out.append(width - text.size(), ' ');
  out += text;
}

// A plain section straight from the number's digits: what the general walk
// gives for it, without the digit strings.
void DecimalMask::appendPlain(std::string& out, const Section& section, bool minus, std::uint64_t magnitude,
                              int scale, const FormatSettings& settings, std::size_t width) const {
  // The digits of |value| (at most 20, the last ones of the array), then
  // fracCount - scale zeros.
  std::array<char, 20> digits{};
  std::size_t start = digits.size();
  for (std::uint64_t m = magnitude; m != 0; m /= 10) digits.at(--start) = static_cast<char>('0' + m % 10);
  const int count = static_cast<int>(digits.size() - start);
  const int frac = section.fracCount;
  const int size = count > 0 ? count + frac - scale : 0;
  auto digit = [&](int at) {
    return at >= 0 && at < count ? digits.at(start + static_cast<std::size_t>(at)) : '0';
  };
  auto fracDigit = [&](int i) { return digit(size - frac + i); };  // decimal i (0 first) of the value
  const int intSize = std::max(size - frac, section.minInt);
  // Decimals shown: down to the last non-zero one, at least minFrac.
  int fracShown = frac;
  while (fracShown > section.minFrac && fracDigit(fracShown - 1) == '0') --fracShown;

  const std::string_view text(m_text);
  const std::string_view before = text.substr(section.begin, section.runBegin);
  const std::string_view after = text.substr(section.begin + section.runEnd, section.size - section.runEnd);
  const std::size_t separators = section.thousands && intSize > 0 ? static_cast<std::size_t>((intSize - 1) / 3) : 0;
  const std::size_t length = (minus ? 1 : 0) + before.size() + static_cast<std::size_t>(intSize) + separators +
                             (fracShown > 0 ? static_cast<std::size_t>(fracShown) + 1 : 0) + after.size();
  // The room is made once (blanks, with the padding in front), then filled
  // through a pointer: exactly `length` characters follow `at`.
  const std::size_t at = out.size() + (length < width ? width - length : 0);
  out.resize(at + length, ' ');
  char* p = out.data() + at;
  char* const end = p + length;
  // Sign, literals, digits with a separator for every three, point and
  // decimals, literals.
  if (minus) *p++ = '-';
  p = std::copy(before.begin(), before.end(), p);
  for (int q = intSize - 1; q >= 0; --q) {
    *p++ = digit(size - frac - 1 - q);
    if (section.thousands && q > 0 && q % 3 == 0) *p++ = settings.thousandSeparator;
  }
  if (fracShown > 0) {
    *p++ = settings.decimalSeparator;
    for (int i = 0; i < fracShown; ++i) *p++ = fracDigit(i);
  }
  p = std::copy(after.begin(), after.end(), p);
  if (p != end) throw std::logic_error("a plain decimal mask filled " + std::to_string(p - (end - length)) + " of " +
                                       std::to_string(length) + " characters");
}

std::string FloatToStr(double value, const FormatSettings& settings) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  return generalText(fromDouble(value), settings);
}

std::optional<std::int64_t> RoundScaled(double value, int scale) {
  if (!std::isfinite(value)) return std::nullopt;
  const Decimal n = fromDouble(value);
  if (static_cast<long>(n.digits.size()) + n.exponent + scale > 19) return std::nullopt;
  return toInt64(scaledDigits(n, scale), n.negative);
}

std::optional<std::int64_t> ParseWholeNumber(std::string_view text) {
  if (text.find_first_not_of(' ') == std::string_view::npos) return 0;
  if (text.find('.') != std::string_view::npos) return std::nullopt;
  return ParseScaled(text, 0, '.');
}

std::optional<std::int64_t> ParseScaled(std::string_view text, int scale, char decimalSeparator) {
  std::size_t i = 0, end = text.size();
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  Decimal n;
  if (i < end && (text[i] == '-' || text[i] == '+')) n.negative = text[i++] == '-';
  // A whole number of up to 18 digits (the amounts of the row cells) needs
  // no digit string.
  if (scale == 0) {
    std::uint64_t magnitude = 0;
    int significant = 0;
    std::size_t j = i;
    while (j < end && text[j] >= '0' && text[j] <= '9') {
      if (significant > 0 || text[j] != '0') {
        ++significant;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[j] - '0');
      }
      ++j;
    }
    if (j == end && j > i && significant <= 18) {
      const auto value = static_cast<std::int64_t>(magnitude);
      return n.negative ? -value : value;
    }
  }
  std::size_t digitCount = 0;
  bool point = false;
  for (; i < end; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      n.digits += c;
      ++digitCount;
      if (point) --n.exponent;
    } else if (c == decimalSeparator && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digitCount == 0) return std::nullopt;
  n.digits = withoutLeadingZeros(n.digits);
  if (static_cast<long>(n.digits.size()) + n.exponent + scale > 19) return std::nullopt;
  return toInt64(scaledDigits(n, scale), n.negative && !n.digits.empty());
}

std::int64_t PowerOfTen(int exponent) {
  static constexpr std::int64_t kPowers[] = {1LL,
                                             10LL,
                                             100LL,
                                             1000LL,
                                             10000LL,
                                             100000LL,
                                             1000000LL,
                                             10000000LL,
                                             100000000LL,
                                             1000000000LL,
                                             10000000000LL,
                                             100000000000LL,
                                             1000000000000LL,
                                             10000000000000LL,
                                             100000000000000LL,
                                             1000000000000000LL,
                                             10000000000000000LL,
                                             100000000000000000LL,
                                             1000000000000000000LL};
  if (exponent < 0 || exponent > 18)
    throw std::out_of_range("PowerOfTen: exponent " + std::to_string(exponent) + " not in 0-18");
  return kPowers[exponent];
}

}  // namespace vexo::common
