// Thunderbird's reading of its -compose value list, as its compose window
// does it, so tests can show what each field becomes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testing_support {

// How Thunderbird's compose window reads the list: commas outside quotes
// split the fields; a quote right after "=" opens a quoted value, which
// ends at the same quote followed by a comma or the end; a quoted value is
// taken as it is, any other is decoded as a URI component. The attachment
// value is then split at commas into file URLs.

inline std::string decodeUriComponent(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

inline std::map<std::string, std::string> thunderbirdFields(const std::string& list) {
  const char separator = '\x01';
  std::string data;
  char quote = 0;
  char previous = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    const char next = i + 1 < list.size() ? list[i + 1] : 0;
    if (quote != 0 && c == quote && (next == ',' || next == 0)) {
      quote = 0;
      data += c;
    } else if ((c == '\'' || c == '"') && previous == '=') {
      if (quote == 0) quote = c;
      data += c;
    } else if (c == ',') {
      data += quote == 0 ? separator : c;
    } else {
      data += c;
    }
    previous = c;
  }
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  while (start <= data.size()) {
    std::size_t end = data.find(separator, start);
    if (end == std::string::npos) end = data.size();
    std::string pair = data.substr(start, end - start);
    std::size_t eq = pair.find('=');
    if (eq != std::string::npos) {
      std::string name = pair.substr(0, eq);
      std::string value = pair.substr(eq + 1);
      const bool quoted = value.size() >= 2 && value.front() == '\'' && value.back() == '\'';
      fields[name] = quoted ? value.substr(1, value.size() - 2) : decodeUriComponent(value);
    }
    start = end + 1;
  }
  return fields;
}

inline std::vector<std::string> attachedFiles(const std::string& attachmentValue) {
  std::vector<std::string> files;
  std::size_t start = 0;
  while (start <= attachmentValue.size()) {
    std::size_t end = attachmentValue.find(',', start);
    if (end == std::string::npos) end = attachmentValue.size();
    std::string url = attachmentValue.substr(start, end - start);
    const std::string scheme = "file://";
    files.push_back(url.rfind(scheme, 0) == 0 ? decodeUriComponent(url.substr(scheme.size())) : "?" + url);
    start = end + 1;
  }
  return files;
}

}  // namespace testing_support
