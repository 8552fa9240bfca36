// Builds the bytes of one product record field by field, by the names of its
// record format: texts padded or cut to their width, file dates, and packed
// decimals set exactly from whole units.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "common/date.h"
#include "common/field_info.h"
#include "common/product_layouts.h"

namespace demo_office {

class RecordBuilder {
 public:
  explicit RecordBuilder(const vexo::common::RecordFormat& format);

  // Starts a new record: blanks, with zero bytes in the autoincrement number
  // and zero in every packed field.
  RecordBuilder& Clear();

  // Sets the field `name`; a name the format does not have, or a value of the
  // wrong class, raises std::logic_error. Texts are left-aligned and padded
  // with blanks, or cut to the width.
  RecordBuilder& Text(std::string_view name, std::string_view value);
  // Right-aligned in the field's width.
  RecordBuilder& RightText(std::string_view name, std::string_view value);
  // A file date (YYMMDD, YY = year - 1980); an invalid date raises.
  RecordBuilder& FileDate(std::string_view name, const vexo::common::Date& date);
  // Units of 10^-Decimals (hundredths for money); a value that does not fit
  // raises the field's range error.
  RecordBuilder& Packed(std::string_view name, std::int64_t units);
  // Raw bytes at a position (from 1), for fields that the format names by
  // position only.
  RecordBuilder& At(int position, std::string_view bytes);

  const std::string& Bytes() const { return m_record; }

 private:
  const vexo::common::LayoutField& field(std::string_view name, vexo::common::FieldClass cls) const;

  const vexo::common::RecordFormat& m_format;
  std::string m_blank;
  std::string m_record;
  std::map<std::string, const vexo::common::LayoutField*, std::less<>> m_fields;
  std::map<std::string, std::unique_ptr<vexo::common::TPacDecFieldInfo>, std::less<>> m_packed;
};

// The file date of `date` (YYMMDD, YY = year - 1980); raises for a date the
// files cannot hold.
std::string FileDateText(const vexo::common::Date& date);

}  // namespace demo_office
