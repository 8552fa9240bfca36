/*
 * Implements the typed record fields, each keeping its raw bytes in Value and converting them on
 * get and set. Text fields store strings as given. Date fields store six digits, a two-digit year
 * offset from kFirstFileDateYear then month and day, and render them in the order and separator of
 * the FormatSettings they were built with. Packed decimal fields store two digits per byte with
 * the sign in the last byte's low nibble, and convert through int64 units of 10^-Decimals.
 * Unconvertible variants and out-of-range amounts throw SilentAbort, while date getters fall back
 * to today's date.
 */
#include "common/field_info.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/delphi_format.h"
#include "common/file_date.h"
#include "platform/ui/ui.h"

namespace vexo::common {
namespace {

using platform::ui::SilentAbort;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// Any byte at or below the space character counts as blank, so an empty or NUL-filled value is
// blank; bytes above 127 count as not blank through the unsigned cast.
bool isBlank(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Keeps only the last two decimal digits of n, so 105 gives "05".
std::string twoDigits(int n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// The digits and sign of a packed value, as they stand in its bytes.
struct PackedDigits {
  std::string digits;  // without leading zeros
  bool negative = false;
};

// Reads nibbles high then low; the last byte's low nibble is the sign, any value but 0x0F meaning
// negative. Leading zero digits are skipped, so bytes 0x00 0x12 0x3D give digits "123", negative.
// A nibble above 9 in a digit position throws SilentAbort naming the field.
PackedDigits unpack(const std::string& value, const std::string& fieldName) {
  PackedDigits out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    const int high = byte >> 4, low = byte & 0x0F;
    const bool last = i + 1 == value.size();
    if (high > 9 || (!last && low > 9))
      throw SilentAbort("Invalid packed decimal value in field " + fieldName + ".");
    if (!out.digits.empty() || high != 0) out.digits += static_cast<char>('0' + high);
    if (last)
      out.negative = low != 0x0F;
    else if (!out.digits.empty() || low != 0)
      out.digits += static_cast<char>('0' + low);
  }
  if (out.digits.empty()) out.negative = false;  // -0 is 0
  return out;
}

}  // namespace

// ---- TFieldInfo

std::int64_t TFieldInfo::GetAsInt64() const { return 0; }

// Negative sizes become 0; growing pads Value with blanks and shrinking cuts it.
void TFieldInfo::SetSize(int size) {
  m_size = size < 0 ? 0 : size;
  Value.resize(static_cast<std::size_t>(m_size), ' ');
}

// The base field converts nothing: its getters return an empty or zero value or today's date, and
// its setters throw SilentAbort naming the kind of conversion.
FieldVariant TFieldInfo::GetAsVariant() const { return std::string(); }
void TFieldInfo::SetAsVariant(const FieldVariant&) { throw SilentAbort("variant"); }
double TFieldInfo::GetAsFloat() const { return 0.0; }
void TFieldInfo::SetAsFloat(double) { throw SilentAbort("float"); }
std::string TFieldInfo::GetAsString() const { return std::string(); }
void TFieldInfo::SetAsString(const std::string&) { throw SilentAbort("string"); }
Date TFieldInfo::GetAsDate() const { return Date::today(); }
void TFieldInfo::SetAsDate(const Date&) { throw SilentAbort("date"); }

// ---- TStringFieldInfo

FieldVariant TStringFieldInfo::GetAsVariant() const { return Value; }

// An empty variant clears the text; doubles are written by FloatToStr with a '.' separator
// whatever the user's settings, so 2.5 becomes "2.5"; any other alternative, such as a Date,
// throws.
void TStringFieldInfo::SetAsVariant(const FieldVariant& value) {
  if (std::holds_alternative<std::monostate>(value)) {
    SetAsString(std::string());
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    SetAsString(*text);
  } else if (const auto* number = std::get_if<double>(&value)) {
    FormatSettings pointSettings;
    pointSettings.decimalSeparator = '.';
    SetAsString(FloatToStr(*number, pointSettings));
  } else if (const auto* whole = std::get_if<std::int64_t>(&value)) {
    SetAsString(std::to_string(*whole));
  } else {
    throw SilentAbort("variant");
  }
}

std::string TStringFieldInfo::GetAsString() const { return Value; }

void TStringFieldInfo::SetAsString(const std::string& value) {
  if (value != Value) Value = value;
}

// ---- TDateFieldInfo

TDateFieldInfo::TDateFieldInfo(const FormatSettings& settings) : m_settings(settings) {
  // Any order other than month-first or year-first, including none, falls back to day-first.
  const auto order = DateOrderOf(settings);
  DateOrder = order == 'M' || order == 'Y' ? *order : 'D';
  std::string upper = settings.shortDateFormat;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The display shows a four-digit year only when the short date format contains YYYY, compared
  // case-insensitively.
  FourDigitYear = upper.find("YYYY") != std::string::npos;
}

// Reads the first six characters as YYMMDD, the year through FileDateYear; a shorter value, a
// non-digit among them or an invalid calendar date yields today's date instead of failing.
Date TDateFieldInfo::GetAsDate() const {
  if (Value.size() < 6) return Date::today();
  for (std::size_t i = 0; i < 6; ++i)
    if (!isDigit(Value[i])) return Date::today();
  auto number = [&](std::size_t at) { return (Value[at] - '0') * 10 + (Value[at + 1] - '0'); };
  const Date date{FileDateYear(number(0)), number(2), number(4)};
  return date.isValid() ? date : Date::today();
}

void TDateFieldInfo::SetAsDate(const Date& value) {
  // A date that is invalid or outside the years the two-digit offset can hold is ignored and Value
  // stays as it was.
  if (!value.isValid() || value.year < kFirstFileDateYear || value.year > kLastFileDateYear)
    return;
  // The year kFirstFileDateYear + 25 on 7 March gives "250307".
  Value = twoDigits(value.year - kFirstFileDateYear) + twoDigits(value.month) +
          twoDigits(value.day);
}

FieldVariant TDateFieldInfo::GetAsVariant() const { return GetAsDate(); }

void TDateFieldInfo::SetAsVariant(const FieldVariant& value) {
  if (const auto* date = std::get_if<Date>(&value)) {
    SetAsDate(*date);
    return;
  }
  if (const auto* text = std::get_if<std::string>(&value)) {
    // Text is read with this field's own settings; text StrToDate rejects falls through to the
    // throw, while a parsed date out of range is dropped by SetAsDate without error.
    if (const auto parsed = StrToDate(*text, m_settings)) {
      SetAsDate(*parsed);
      return;
    }
  }
  throw SilentAbort("variant");
}

void TDateFieldInfo::SetAsString(const std::string& value) {
  if (value != Value) Value = value;
}

// Builds the text into the mutable m_displayText and returns a reference to it, valid until the
// next call on this field.
const std::string& TDateFieldInfo::GetDisplayText() const {
  const std::size_t blankWidth = FourDigitYear ? 10 : 8;
  // A blank value has no year to show; neither has a value whose year
  // characters are not digits. Both display as blanks of the display's width.
  if (isBlank(Value) || Value.size() < 2 || !isDigit(Value[0]) || !isDigit(Value[1])) {
    m_displayText.assign(blankWidth, ' ');
    return m_displayText;
  }
  std::string raw = Value.substr(0, 6);
  // Short values are padded so the month and day substrings exist; missing positions show as
  // blanks.
  raw.resize(6, ' ');
  const int yy = (raw[0] - '0') * 10 + (raw[1] - '0');
  // The two-digit year is yy + 80 cut to its last two digits by twoDigits, so yy 25 shows as "05";
  // the four-digit form comes from FileDateYear.
  const std::string year = FourDigitYear ? std::to_string(FileDateYear(yy)) : twoDigits(yy + 80);
  const std::string month = raw.substr(2, 2), day = raw.substr(4, 2);
  const char sep = m_settings.dateSeparator;
  switch (DateOrder) {
    case 'M': m_displayText = month + sep + day + sep + year; break;
    case 'Y': m_displayText = year + sep + month + sep + day; break;
    default: m_displayText = day + sep + month + sep + year; break;
  }
  return m_displayText;
}

// ---- TPacDecFieldInfo

void TPacDecFieldInfo::SetSize(int size) {
  // Compared before the base call, because TFieldInfo::SetSize changes GetSize.
  const bool resized = size != GetSize();
  TFieldInfo::SetSize(size);
  // A field of a new width holds zero, not blanks (which would read as a
  // negative number).
  if (resized && GetSize() > 0) SetAsInt64(0);
  // The mask covers every digit the width holds, 2 x size - 1: size 5 with 2 decimals gives 6
  // hashes and "######0.00", seven integer places and two decimals.
  const int hashes = 2 * GetSize() - Decimals - 2;
  Mask = std::string(static_cast<std::size_t>(hashes > 0 ? hashes : 0), '#') + "0";
  if (Decimals > 0) Mask += "." + std::string(static_cast<std::size_t>(Decimals), '0');
}

// The largest magnitude in units: size 3 holds 5 digits, so 99999; widths past 18 digits are
// capped at the int64 maximum.
std::int64_t TPacDecFieldInfo::MaxUnits() const {
  const int digits = 2 * GetSize() - 1;
  if (digits < 1) return 0;
  if (digits > 18) return kInt64Max;
  return PowerOfTen(digits) - 1;
}

namespace {

constexpr std::uint8_t kNoDigitPair = 0xFF;

// The value (0-99) of a byte holding two decimal digits, kNoDigitPair for a
// byte that does not: every amount of every record read is decoded here.
constexpr std::array<std::uint8_t, 256> kDigitPairs = [] {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    const std::size_t high = byte >> 4, low = byte & 0x0F;
    // Byte 0x47 maps to 47; a byte with either nibble above 9 maps to kNoDigitPair.
    table.at(byte) = high > 9 || low > 9 ? kNoDigitPair : static_cast<std::uint8_t>(high * 10 + low);
  }
  return table;
}();

}  // namespace

// Each byte but the last adds two digits as units x 100 + pair; the last adds its high nibble and
// sets the sign, so 0x01 0x23 0x4D gives -1234. A bad nibble or a length outside 1 to
// kMaxPackedUnitsBytes returns nothing rather than throwing.
std::optional<std::int64_t> PackedUnits(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kMaxPackedUnitsBytes) return std::nullopt;
  std::int64_t units = 0;
  const std::size_t last = bytes.size() - 1;
  for (std::size_t i = 0; i < last; ++i) {
    const std::uint8_t pair = kDigitPairs.at(static_cast<unsigned char>(bytes[i]));
    if (pair == kNoDigitPair) return std::nullopt;
    units = units * 100 + pair;
  }
  const auto byte = static_cast<unsigned char>(bytes[last]);
  if ((byte >> 4) > 9) return std::nullopt;
  units = units * 10 + (byte >> 4);
  return (byte & 0x0F) != 0x0F ? -units : units;
}

// When PackedUnits gives nothing, unpack throws on a bad nibble and ParseScaled refuses digit
// strings beyond int64, which raise kValueOutOfRange; an empty value reads as 0.
std::int64_t TPacDecFieldInfo::GetAsInt64() const {
  if (!Value.empty() && Value.size() <= kMaxPackedUnitsBytes) {
    if (const auto units = PackedUnits(Value)) return *units;
  }
  const PackedDigits packed = unpack(Value, Name);
  const auto units = ParseScaled(packed.digits.empty() ? "0" : packed.digits, 0, '.');
  if (!units) throw SilentAbort(kValueOutOfRange);
  return packed.negative ? -*units : *units;
}

void TPacDecFieldInfo::SetAsInt64(std::int64_t units) {
  const int size = GetSize();
  // The range check also keeps the negation below from overflowing, since MaxUnits is at most the
  // int64 maximum.
  if (size < 1 || units < -MaxUnits() || units > MaxUnits()) throw SilentAbort(kValueOutOfRange);
  const bool negative = units < 0;
  std::string digits = std::to_string(negative ? -units : units);
  const auto digitCount = static_cast<std::size_t>(2 * size - 1);
  // Left-pads to exactly 2 x size - 1 digits; the range check guarantees the digits fit.
  digits.insert(0, digitCount - digits.size(), '0');
  std::string packed(static_cast<std::size_t>(size), '\0');
  for (std::size_t i = 0; i + 1 < packed.size(); ++i)
    packed[i] = static_cast<char>(((digits[2 * i] - '0') << 4) | (digits[2 * i + 1] - '0'));
  packed.back() = static_cast<char>(((digits.back() - '0') << 4) | (negative ? 0x0D : 0x0F));
  Value = packed;
}

FieldVariant TPacDecFieldInfo::GetAsVariant() const { return GetAsFloat(); }

void TPacDecFieldInfo::SetAsVariant(const FieldVariant& value) {
  if (const auto* number = std::get_if<double>(&value)) {
    SetAsFloat(*number);
  } else if (const auto* whole = std::get_if<std::int64_t>(&value)) {
    // Whole numbers count whole amounts, so they are scaled to units: with 2 decimals, 5 becomes
    // 500; a product past int64 throws before multiplying.
    if (Decimals < 0 || Decimals > 18) throw SilentAbort(kValueOutOfRange);
    const std::int64_t scale = PowerOfTen(Decimals);
    if (*whole > kInt64Max / scale || *whole < -(kInt64Max / scale))
      throw SilentAbort(kValueOutOfRange);
    SetAsInt64(*whole * scale);
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    // Text is parsed exactly, with a '.' separator, never going through double.
    const auto units = ParseScaled(*text, Decimals, '.');
    if (!units) throw SilentAbort("variant");
    SetAsInt64(*units);
  } else {
    throw SilentAbort("variant");
  }
}

double TPacDecFieldInfo::GetAsFloat() const {
  const PackedDigits packed = unpack(Value, Name);
  if (packed.digits.empty()) return 0.0;
  // The decimal text converts with one correct rounding, whatever the width.
  const std::string text = (packed.negative ? "-" : "") + packed.digits + "e" +
                           std::to_string(-Decimals);
  // Digits "12345" with 2 decimals become "12345e-2", that is 123.45.
  return std::strtod(text.c_str(), nullptr);
}

void TPacDecFieldInfo::SetAsFloat(double value) {
  if (!std::isfinite(value)) throw SilentAbort(kValueOutOfRange);
  // The tolerance of 0.004 above the largest value is the product's: such a
  // value is accepted and rounded down into range.
  const long double largest =
      static_cast<long double>(MaxUnits()) / std::pow(10.0L, static_cast<long double>(Decimals));
  // With size 3 and 2 decimals the largest value is 999.99, so 999.994 passes and rounds to 99999
  // units, while 999.995 is refused.
  if (std::fabs(static_cast<long double>(value)) - largest > 0.004L)
    throw SilentAbort(kValueOutOfRange);
  // The magnitude is rounded and the sign applied afterwards, so -0.005 with 2 decimals gives 1,
  // then -1 units; a result beyond MaxUnits after rounding still throws.
  const auto units = RoundScaled(std::fabs(value), Decimals);
  if (!units || *units > MaxUnits()) throw SilentAbort(kValueOutOfRange);
  // A negative value that rounds to zero is stored as a plain zero.
  SetAsInt64(value < 0 ? -*units : *units);
}

}  // namespace vexo::common
