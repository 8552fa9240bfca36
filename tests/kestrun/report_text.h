// Reading a printed report back: its lines, the amounts of a line, the total
// line, and hundredths written and read as the reports print them. Worked out
// here on their own, not through the processor's formatting.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace kestrun::testing {

inline std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "#,###,##0.00" of hundredths, with a trailing minus.
inline std::string Money(std::int64_t cents) {
  const bool negative = cents < 0;
  const std::int64_t value = negative ? -cents : cents;
  std::string whole = std::to_string(value / 100);
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<std::size_t>(at), ",");
  const std::int64_t hundredths = value % 100;
  return whole + "." + (hundredths < 10 ? "0" : "") + std::to_string(hundredths) + (negative ? "-" : "");
}

// The hundredths of a printed amount ("1,234.56", "7.00-").
inline std::int64_t Cents(const std::string& money) {
  std::int64_t value = 0;
  for (char c : money) {
    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
  }
  return !money.empty() && money.back() == '-' ? -value : value;
}

// The lines of a text, without carriage returns and without the form feed a
// new page starts with.
inline std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '\f') line.erase(0, 1);
    lines.push_back(line);
  }
  return lines;
}

// A file's bytes ("" when it cannot be read); shown on standard output when
// SHOW_REPORT_TEXT is set, to look at a report a test reads.
inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  if (std::getenv("SHOW_REPORT_TEXT")) std::cout << buffer.str() << "\n";
  return buffer.str();
}

// The lines of a file, as TextLines gives them.
inline std::vector<std::string> FileLines(const std::string& path) { return TextLines(FileText(path)); }

// The words of a line that are amounts ("1,234.56", "0.50-"), in order.
inline std::vector<std::string> Amounts(const std::string& line) {
  std::vector<std::string> amounts;
  std::stringstream in(line);
  for (std::string word; in >> word;) {
    if (word.find('.') != std::string::npos && word.find_first_not_of("0123456789.,-") == std::string::npos) {
      amounts.push_back(word);
    }
  }
  return amounts;
}

// A rule of `mark`s (and blanks) under a column of amounts.
inline bool IsRule(const std::string& line, char mark) {
  return line.find(std::string(3, mark)) != std::string::npos &&
         line.find_first_not_of(std::string(" ") + mark) == std::string::npos;
}

// The amounts of the report's total line: the line the last "=" rule follows.
inline std::vector<std::string> TotalAmounts(const std::vector<std::string>& lines) {
  for (std::size_t i = lines.size(); i-- > 1;) {
    if (IsRule(lines[i], '=')) return Amounts(lines[i - 1]);
  }
  return {};
}

}  // namespace kestrun::testing
