/*
 * Fills a fixed-length record string from a RecordFormat, field by field. The constructor builds a
 * blank template once: spaces everywhere, zeroed packed fields and four zero bytes at the start.
 * Clear copies that template back into the working record. Each setter finds its field by name and
 * class, writes the field's width at its 1-based Position and returns the builder so calls can be
 * chained, and Bytes hands out the result. Each packed field keeps one encoder, made in the
 * constructor and reused by every Packed call.
 */
#include "tools/demo-office/record_builder.h"

#include <cstdio>
#include <stdexcept>

#include "common/file_date.h"

namespace demo_office {

using vexo::common::FieldClass;
using vexo::common::LayoutField;

// The range check comes before any formatting, and the year is written as its offset from 1980:
// 2024-03-05 gives "440305".
std::string FileDateText(const vexo::common::Date& date) {
  if (!date.isValid() || date.year < vexo::common::kFirstFileDateYear || date.year > vexo::common::kLastFileDateYear)
    throw std::logic_error("A date outside the file dates.");
  char text[8];
  std::snprintf(text, sizeof text, "%02d%02d%02d", date.year - 1980, date.month, date.day);
  return text;
}

RecordBuilder::RecordBuilder(const vexo::common::RecordFormat& format) : m_format(format) {
  m_blank.assign(static_cast<std::size_t>(format.RecordLength), ' ');
  for (const LayoutField& f : format.Fields) {
    m_fields.emplace(f.Name, &f);
    if (f.Class == FieldClass::Packed) {
      // The encoder set to zero gives the bytes that a fresh record's packed field holds.
      auto packed = std::make_unique<vexo::common::TPacDecFieldInfo>(f.Decimals);
      packed->Name = f.Name;
      packed->SetSize(f.Width);
      packed->SetAsInt64(0);
      m_blank.replace(static_cast<std::size_t>(f.Position - 1), static_cast<std::size_t>(f.Width),
                      packed->GetRawValue());
      m_packed.emplace(f.Name, std::move(packed));
    }
  }
  // This is done after the fields, so these four bytes are zero even where a field's template
  // overlaps them.
  m_blank.replace(0, 4, std::string(4, '\0'));  // the autoincrement number
  m_record = m_blank;
}

RecordBuilder& RecordBuilder::Clear() {
  m_record = m_blank;
  return *this;
}

// The map's std::less<> lets a string_view be looked up without first building a std::string.
const LayoutField& RecordBuilder::field(std::string_view name, FieldClass cls) const {
  auto it = m_fields.find(name);
  if (it == m_fields.end())
    throw std::logic_error(std::string(m_format.FileName) + " has no field " + std::string(name) + ".");
  if (it->second->Class != cls)
    throw std::logic_error(std::string(m_format.FileName) + " field " + std::string(name) + " is of another class.");
  return *it->second;
}

RecordBuilder& RecordBuilder::Text(std::string_view name, std::string_view value) {
  const LayoutField& f = field(name, FieldClass::Text);
  // The text is cut to the width and then padded: with width 5, "AB" becomes "AB   " and "ABCDEFG"
  // becomes "ABCDE".
  std::string text(value.substr(0, std::min(value.size(), static_cast<std::size_t>(f.Width))));
  text.resize(static_cast<std::size_t>(f.Width), ' ');
  m_record.replace(static_cast<std::size_t>(f.Position - 1), text.size(), text);
  return *this;
}

RecordBuilder& RecordBuilder::RightText(std::string_view name, std::string_view value) {
  const LayoutField& f = field(name, FieldClass::Text);
  const auto width = static_cast<std::size_t>(f.Width);
  // A text that is too long keeps its last width characters: with width 5, "ABCDEFG" becomes
  // "CDEFG" and "AB" becomes "   AB".
  std::string text = value.size() >= width ? std::string(value.substr(value.size() - width))
                                           : std::string(width - value.size(), ' ') + std::string(value);
  m_record.replace(static_cast<std::size_t>(f.Position - 1), width, text);
  return *this;
}

RecordBuilder& RecordBuilder::FileDate(std::string_view name, const vexo::common::Date& date) {
  const LayoutField& f = field(name, FieldClass::Date);
  // This always writes six bytes from the field's position, whatever the field's width.
  m_record.replace(static_cast<std::size_t>(f.Position - 1), 6, FileDateText(date));
  return *this;
}

RecordBuilder& RecordBuilder::Packed(std::string_view name, std::int64_t units) {
  const LayoutField& f = field(name, FieldClass::Packed);
  // No end check is made here: field() has already confirmed the Packed class, and the constructor
  // made an encoder under each packed field's name.
  auto& packed = *m_packed.find(name)->second;
  packed.SetAsInt64(units);
  m_record.replace(static_cast<std::size_t>(f.Position - 1), static_cast<std::size_t>(f.Width),
                   packed.GetRawValue());
  return *this;
}

RecordBuilder& RecordBuilder::At(int position, std::string_view bytes) {
  // With RecordLength 10, position 7 takes at most 4 bytes, since 7 - 1 + 4 = 10.
  if (position < 1 || position - 1 + static_cast<int>(bytes.size()) > m_format.RecordLength)
    throw std::logic_error("Bytes outside the record.");
  m_record.replace(static_cast<std::size_t>(position - 1), bytes.size(), bytes);
  return *this;
}

}  // namespace demo_office
