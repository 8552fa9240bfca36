// The map of Windows font files and stand-in faces: its text form and the
// copy built into the library from resources/fonts.map.
#include <algorithm>
#include <cctype>
#include <sstream>

#include "platform/fonts/fonts.h"
#include "platform/fonts/fonts_map_data.h"

namespace platform::fonts {

namespace {

// Trims spaces, tabs and carriage returns. An all-blank string gives an empty one.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool sameName(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

// Splits on every '|' and trims each field. Empty fields are kept: "file|a||Bold" gives four
// fields with an empty third, and a line without '|' gives one field.
std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (;;) {
    const auto bar = line.find('|', start);
    // When no '|' is left, the length npos makes the substring run to the end.
    fields.push_back(trim(line.substr(start, bar == std::string::npos ? bar : bar - start)));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return fields;
}

}  // namespace

// Trims and ignores case, so " BOLD " gives Bold.
std::optional<Style> parseStyle(const std::string& name) {
  const std::string l = lower(trim(name));
  if (l == "regular") return Style::Regular;
  if (l == "bold") return Style::Bold;
  if (l == "italic") return Style::Italic;
  if (l == "bolditalic") return Style::BoldItalic;
  return std::nullopt;
}

// A linear search in map order, so the first of duplicate names wins.
const FileEntry* FontMap::file(const std::string& fileName) const {
  for (const auto& f : files) {
    if (sameName(f.fileName, fileName)) return &f;
  }
  return nullptr;
}

const FaceEntry* FontMap::face(const std::string& faceName) const {
  for (const auto& f : faces) {
    if (sameName(f.face, faceName)) return &f;
  }
  return nullptr;
}

FontMap parseFontMap(const std::string& text) {
  FontMap map;
  std::istringstream in(text);
  std::string line;
  // Every line is counted, blank and comment lines too, so an error names the line as it stands in
  // the text.
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string t = trim(line);
    // The check is made after trimming, so indented comments and whitespace-only lines are skipped
    // too.
    if (t.empty() || t.front() == '#') continue;
    const auto fields = splitFields(t);
    auto fault = [&](const std::string& why) {
      return std::runtime_error("fonts map, line " + std::to_string(number) + ": " + why + ": \"" +
                                t + "\"");
    };
    const std::string kind = lower(fields.front());
    if (kind == "file") {
      // A file line is kind|file|face|style. It is checked in this order: field count, style,
      // empty names, folder.
      if (fields.size() != 4) throw fault("a file line has four fields");
      auto style = parseStyle(fields[3]);
      if (!style) throw fault("unknown style \"" + fields[3] + "\"");
      if (fields[1].empty() || fields[2].empty()) throw fault("empty file or face name");
      // Only '/' is rejected here; findFontFile also refuses '\' in the names it looks up.
      if (fields[1].find('/') != std::string::npos) throw fault("a file name has no folder");
      map.files.push_back({fields[1], fields[2], *style});
    } else if (kind == "face") {
      if (fields.size() != 3) throw fault("a face line has three fields");
      if (fields[1].empty() || fields[2].empty()) throw fault("empty face name");
      map.faces.push_back({fields[1], fields[2]});
    } else {
      throw fault("unknown kind \"" + fields.front() + "\"");
    }
  }
  return map;
}

const FontMap& builtInFontMap() {
  // Parsed once on first use. A malformed built-in map makes that first call throw.
  static const FontMap map = parseFontMap(kFontsMapText);
  return map;
}

}  // namespace platform::fonts
