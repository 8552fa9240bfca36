// Field descriptors: where one field of a fixed-length record lies, and its
// current raw value with typed accessors for text, file dates and packed
// decimals (the product's money, hours and counters).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "common/date.h"
#include "common/format_settings.h"

namespace vexo::common {

// A value of any kind a descriptor can give or take. std::int64_t is a whole
// number (not scaled); money goes exactly through the packed descriptor's
// GetAsInt64/SetAsInt64 (units of 10^-Decimals).
using FieldVariant = std::variant<std::monostate, std::string, double, std::int64_t, Date>;

// Descriptor kinds as the record layouts classify them. The conversions are
// chosen by the class, not by the kind.
inline constexpr std::uint8_t kKindDate = 0;
inline constexpr std::uint8_t kKindText = 1;
inline constexpr std::uint8_t kKindPacked = 4;
inline constexpr std::uint8_t kKindRaw = 5;

// The base descriptor. Typed getters it does not support give their neutral
// value (0, empty text, today); typed setters it does not support raise
// platform::ui::SilentAbort with the type's word ("variant", "float",
// "string", "date"). No accessor reads or writes outside Value, whatever its
// length.
class TFieldInfo {
 public:
  TFieldInfo() = default;
  virtual ~TFieldInfo() = default;
  TFieldInfo(const TFieldInfo&) = delete;
  TFieldInfo& operator=(const TFieldInfo&) = delete;

  virtual std::int64_t GetAsInt64() const;
  // Sets the width and makes Value that long (blank-padded or cut).
  virtual void SetSize(int size);
  virtual FieldVariant GetAsVariant() const;
  virtual void SetAsVariant(const FieldVariant& value);
  virtual double GetAsFloat() const;
  virtual void SetAsFloat(double value);
  virtual std::string GetAsString() const;
  virtual void SetAsString(const std::string& value);
  virtual Date GetAsDate() const;
  virtual void SetAsDate(const Date& value);

  int GetTag() const { return Tag; }
  void SetTag(int tag) { Tag = tag; }
  int GetSize() const { return m_size; }
  // The raw characters as they stand in the record (a date's six-character
  // file date, a packed field's bytes).
  const std::string& GetRawValue() const { return Value; }
  // Takes the raw characters of the field from a record, as they stand.
  void SetRawValue(std::string raw) { Value = std::move(raw); }
  // The same, into the storage the value already has (a record walk
  // unpacks every field of every record it reads).
  void AssignRawValue(std::string_view raw) {
    if (raw.size() == Value.size()) {
      raw.copy(Value.data(), raw.size());
    } else {
      Value.assign(raw.data(), raw.size());
    }
  }
  const std::string& GetMask() const { return Mask; }

  std::string Name;
  std::uint8_t Kind = kKindText;
  int Offset = 1;  // position of the first byte in the record, from 1
  int Tag = 0;     // free for the descriptor's user

 protected:
  std::string Value;
  std::string Mask;

 private:
  int m_size = 0;
};

// Text: the raw characters are the value.
class TStringFieldInfo : public TFieldInfo {
 public:
  FieldVariant GetAsVariant() const override;
  // Text as SetAsString; a number in its shortest general form ("." as the
  // decimal point); nothing as empty text; a date raises "variant".
  void SetAsVariant(const FieldVariant& value) override;
  std::string GetAsString() const override;
  // Stores the text as it is, neither padded nor cut.
  void SetAsString(const std::string& value) override;
};

// A six-character file date (YYMMDD, YY = year - 1980).
class TDateFieldInfo : public TFieldInfo {
 public:
  // The display order, four-digit year and date separator are taken from
  // the settings in force when the descriptor is made.
  explicit TDateFieldInfo(const FormatSettings& settings);

  // The date of the value; today when it is not a valid file date (no
  // message).
  Date GetAsDate() const override;
  // Stores the file date of `value`; a date that does not exist or lies
  // outside 1980-2079 leaves the value unchanged, without a message.
  void SetAsDate(const Date& value) override;
  FieldVariant GetAsVariant() const override;
  // A date as SetAsDate; a text read with the short date format of the
  // settings; anything else (or an unreadable text) raises "variant".
  void SetAsVariant(const FieldVariant& value) override;
  // Stores the text as it is, neither padded nor cut.
  void SetAsString(const std::string& value) override;

  // Day, month and year of the value in the display order. A blank value
  // displays as blanks (8, or 10 with a four-digit year); so does a value
  // whose year digits are not two digits. Month and day stand as stored.
  const std::string& GetDisplayText() const;

  // The last text GetDisplayText made.
  const std::string& DisplayText() const { return m_displayText; }
  char DateOrder = 'D';
  bool FourDigitYear = false;

 private:
  FormatSettings m_settings;
  mutable std::string m_displayText;
};

// A packed decimal: Size bytes hold 2 x Size - 1 digits, high half-byte
// first, and the sign in the low half of the last byte (15 positive, 13
// written for negative, anything but 15 read as negative). The digits are the
// value times 10^Decimals. Any width works; a value whose digits exceed int64
// raises "Value exceeds allowable range." from the integer getter. A digit
// half-byte above 9 raises a silent abort that names the field.
class TPacDecFieldInfo : public TFieldInfo {
 public:
  explicit TPacDecFieldInfo(int decimals = 0) : Decimals(decimals) {}

  // The stored digits as a signed integer: the value in units of
  // 10^-Decimals (hundredths for two decimals), exact.
  std::int64_t GetAsInt64() const override;
  // Stores `units` (10^-Decimals each) exactly; raises "Value exceeds
  // allowable range." when the digits do not fit, leaving Value unchanged.
  void SetAsInt64(std::int64_t units);
  // Sets the width (a new width holds zero), then the display mask
  // ("########0.00" for six bytes and two decimals).
  void SetSize(int size) override;
  FieldVariant GetAsVariant() const override;
  // A number as SetAsFloat; a whole number or a decimal text ("." as the
  // point) exactly; anything else raises "variant".
  void SetAsVariant(const FieldVariant& value) override;
  double GetAsFloat() const override;
  // Rounds half away from zero to Decimals places (taking the value as its
  // 15 significant digits) and stores it; out of range (or not finite):
  // raises "Value exceeds allowable range." and leaves Value unchanged.
  void SetAsFloat(double value) override;

  // The largest magnitude the field holds, in units (10^digits - 1, capped
  // at the int64 maximum).
  std::int64_t MaxUnits() const;

  int Decimals = 0;
};

// The whole number that packed bytes hold, in units of their last digit, for
// at most kMaxPackedUnitsBytes bytes (17 digits always fit); nothing when a
// half-byte that must be a digit is above 9. Reads the bytes in place: the
// hot path of every amount read from a record.
inline constexpr std::size_t kMaxPackedUnitsBytes = 9;
std::optional<std::int64_t> PackedUnits(std::string_view bytes);

// The silent-abort text of a value that does not fit its packed field.
inline constexpr const char* kValueOutOfRange = "Value exceeds allowable range.";

}  // namespace vexo::common
