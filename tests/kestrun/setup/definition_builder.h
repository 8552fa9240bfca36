// Builds definition records of the report set files for the tests: whole
// records (Auto, report number, the family's pieces) by field name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kestrun/setup/definition_records.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::setup::testing {

// Keeps one family's definition layout and a record string as wide as the layout's furthest field
// end. Set writes a field by its layout name and At writes raw text by position, so one record can
// mix named fields with hand-placed pieces.
class RecordBuilder {
 public:
  // The record length is the largest End() of any layout field. If the furthest field ends at 80,
  // the record holds 80 spaces before the first four characters become NUL and the key goes into
  // ReportNumber.
  RecordBuilder(ReportFamily family, const std::string& key) : m_layout(DefinitionLayout(family)) {
    int length = 0;
    for (const auto& field : m_layout) length = std::max(length, field.End());
    m_bytes.assign(static_cast<std::size_t>(length), ' ');
    m_bytes.replace(0, 4, std::string(4, '\0'));
    Set("ReportNumber", key);
  }
  // Positions count from 1, so a field at Position 12 is written from index 11. An unknown name
  // throws std::invalid_argument and leaves the record untouched.
  RecordBuilder& Set(const std::string& name, const std::string& value) {
    const auto* field = vexo::common::FindLayoutField(m_layout, name);
    if (!field) throw std::invalid_argument("no field " + name);
    m_bytes.replace(static_cast<std::size_t>(field->Position - 1), static_cast<std::size_t>(field->Width),
                    FitLeft(value, field->Width));
    return *this;
  }
  // Raw text at a record position (from 1).
  RecordBuilder& At(int position, const std::string& value) {
    // The record grows with spaces when the text runs past its end. Writing 5 characters at
    // position 70 needs 74 characters, so a 60-character record is first padded to 74.
    if (m_bytes.size() < position - 1 + value.size()) m_bytes.resize(position - 1 + value.size(), ' ');
    m_bytes.replace(static_cast<std::size_t>(position - 1), value.size(), value);
    return *this;
  }
  const std::string& Bytes() const { return m_bytes; }

 private:
  vexo::common::Layout m_layout;
  std::string m_bytes;
};

// A calculated field's record pair (cases positions; revenue allocation
// moves the sort and range pieces 12 places on).
inline std::vector<std::string> CalcPair(ReportFamily family, const std::string& key, int n, int column,
                                         const std::string& name, const std::string& components, int width,
                                         int decimals = 2, char action = '1', char option = '0', char sort = '0',
                                         char rangeKind = ' ', const std::string& from = "",
                                         const std::string& to = "") {
  // For RevenueAllocation every piece from the sort character on moves 12 places: sort 29→41,
  // range kind 31→43, from 32→44, to 52→64.
  const int shift = family == ReportFamily::RevenueAllocation ? 12 : 0;
  RecordBuilder first(family, key);
  // The two records carry consecutive numbers, 2n and 2n+1, each written with two digits after
  // "z". For n = 3 these are "z06" and "z07", and for n = 5 they are "z10" and "z11".
  first.At(8, "z" + std::string(n * 2 < 10 ? "0" : "") + std::to_string(n * 2)).At(11, "N");
  first.At(12, FitLeft(std::to_string(column), 2)).At(14, " 1");
  // Only the part of the name past 36 characters goes here, 12 characters at 16. The first 36 go
  // into the second record at 11, so a 40-character name puts its last 4 here.
  first.At(16, FitLeft(name.size() > 36 ? name.substr(36) : "", 12));
  // The tildes fill positions 28–39, which are free only because the shift has moved the sort and
  // range pieces past them.
  if (family == ReportFamily::RevenueAllocation) first.At(28, std::string(12, '~'));
  first.At(29 + shift, std::string(1, sort)).At(31 + shift, std::string(1, rangeKind));
  first.At(32 + shift, FitLeft(from, 20)).At(52 + shift, FitLeft(to, 20));
  RecordBuilder second(family, key);
  second.At(8, "z" + std::string(n * 2 + 1 < 10 ? "0" : "") + std::to_string(n * 2 + 1));
  second.At(11, FitLeft(name.substr(0, std::min<std::size_t>(36, name.size())), 36));
  second.At(47, std::to_string(decimals)).At(48, std::string(1, action)).At(49, std::string(1, option));
  // Components fill 50–67 and the width fills 68–69, right after the single characters at 47, 48
  // and 49.
  second.At(50, FitLeft(components, 18)).At(68, FitLeft(std::to_string(width), 2));
  return {first.Bytes(), second.Bytes()};
}

}  // namespace kestrun::setup::testing
