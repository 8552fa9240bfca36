/*
 * Converts the registry tree between memory and its text form. Each Key keeps its values in a
 * vector, in the order they were made, plus a map from folded name to vector index, and the two
 * must be changed together. Sub-keys are found by a linear search with sameName. Tree::parse reads
 * the text line by line: it makes keys through create and stores values through setValue, so a
 * repeated section or value merges into the earlier one. toText walks the hives depth first
 * through writeKey, and unescape reverses escapeName and escapeValue.
 */
#include "platform/registry/registry_tree.h"

#include <algorithm>

#include "platform/paths/paths.h"

namespace platform::registry::detail {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Folds ASCII letters only, so bytes above 0x7F must match exactly in sameName.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool printableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// Example: byte 0xE9 gives high nibble 0xE and low nibble 9, written "\xE9".
void appendHex(std::string& out, unsigned char c) {
  out += "\\x";
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0x0F]);
}

// Escapes `text`; `forceHex(i)` asks for \xHH on a printable byte at index i.
template <typename ForceHex>
std::string escape(std::string_view text, ForceHex forceHex) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The four named escapes are tried first, so a tab is written "\t" and never "\x09"; forceHex
    // only matters for printable bytes.
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (!printableAscii(c) || forceHex(i)) {
      appendHex(out, c);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Blanks at either end would be trimmed by the reader.
bool edgeBlank(std::string_view text, size_t i) {
  // Only a space needs this, because a tab is already written "\t". Example: " a " becomes
  // "\x20a\x20", and a lone " " becomes "\x20".
  return text[i] == ' ' && (i == 0 || i + 1 == text.size());
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Strips spaces and tabs; parse applies it to the whole line and again to each side of "=".
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

void writeKey(const Key& key, const std::string& path, std::string& out) {
  // A key needs its own section when it holds values, or when nothing below
  // it would otherwise bring it back.
  if (!key.values().empty() || key.subKeys.empty()) {
    // The leading newline leaves a blank line between sections. A key with no values and no
    // sub-keys still gets an empty section, so parsing makes it again. A key holding only sub-keys
    // is skipped, since create remakes it as a parent.
    out += "\n[" + path + "]\n";
    // Only the empty name is written "@"; a real name "@" gets "\x40" from escapeName, so the two
    // cannot collide.
    for (const auto& [name, value] : key.values())
      out += (name.empty() ? std::string("@") : escapeName(name)) + "=" + escapeValue(value) + "\n";
  }
  for (const auto& sub : key.subKeys) writeKey(*sub, path + "\\" + sub->name, out);
}

}  // namespace

// Example: "Software" and "SOFTWARE" match; strings of different lengths never do.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

Key* Key::subKey(std::string_view wanted) const {
  for (const auto& sub : subKeys)
    if (sameName(sub->name, wanted)) return sub.get();
  return nullptr;
}

const std::string* Key::value(std::string_view wanted) const {
  const auto at = m_positions.find(paths::foldCase(wanted));
  return at == m_positions.end() ? nullptr : &m_values[at->second].second;
}

void Key::setValue(const std::string& name, const std::string& value) {
  // try_emplace stores the index m_values.size() only for a new folded name, which is where
  // emplace_back then puts it. A name that differs only in case replaces the value and keeps the
  // first spelling: "Path" then "PATH" leaves one value named "Path".
  const auto [at, added] = m_positions.try_emplace(paths::foldCase(name), m_values.size());
  if (!added) {
    m_values[at->second].second = value;
    return;
  }
  m_values.emplace_back(name, value);
}

bool Key::eraseValue(std::string_view wanted) {
  const auto at = m_positions.find(paths::foldCase(wanted));
  if (at == m_positions.end()) return false;
  const std::size_t erased = at->second;
  m_positions.erase(at);
  // Erasing from the middle shifts later values down one, so every stored index above the erased
  // one is lowered. Example: a, b, c at 0, 1, 2; erasing b moves c's index from 2 to 1.
  m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(erased));
  for (auto& [folded, position] : m_positions)
    if (position > erased) --position;
  return true;
}

Key* Tree::find(const std::vector<std::string>& path) const {
  // An empty path yields nullptr, so the root holding the hives is never handed out.
  if (path.empty()) return nullptr;
  const Key* key = &m_root;
  for (const std::string& part : path) {
    key = key->subKey(part);
    if (!key) return nullptr;
  }
  return const_cast<Key*>(key);
}

Key* Tree::create(const std::vector<std::string>& path) {
  if (path.empty()) return nullptr;
  Key* key = &m_root;
  for (const std::string& part : path) {
    Key* sub = key->subKey(part);
    if (!sub) {
      // Each missing component is appended with the caller's spelling; an existing key keeps its
      // own.
      key->subKeys.push_back(std::make_unique<Key>());
      sub = key->subKeys.back().get();
      sub->name = part;
    }
    key = sub;
  }
  return key;
}

bool Tree::remove(const std::vector<std::string>& path) {
  if (path.empty()) return false;
  // A one-component path names a hive, whose parent is the root. Erasing the unique_ptr frees the
  // whole subtree.
  Key* parent = path.size() == 1 ? &m_root
                                  : find(std::vector<std::string>(path.begin(), path.end() - 1));
  if (!parent) return false;
  auto it = std::find_if(parent->subKeys.begin(), parent->subKeys.end(),
                         [&](const auto& sub) { return sameName(sub->name, path.back()); });
  if (it == parent->subKeys.end()) return false;
  parent->subKeys.erase(it);
  return true;
}

std::string Tree::toText() const {
  std::string out =
      "; VEXO settings tree. \"[key path]\" opens a key, \"name=value\" sets one of its values,\n"
      "; \"@\" names the key's default value. Escapes: \\\\ \\r \\n \\t \\xHH.\n";
  // The root's own values are never written; each hive's name starts its path.
  for (const auto& hive : m_root.subKeys) writeKey(*hive, hive->name, out);
  return out;
}

std::optional<Tree> Tree::parse(std::string_view text, std::string& error) {
  Tree tree;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark from an editor
  Key* current = nullptr;
  size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    // The last line may lack a "\n"; a CRLF line loses its "\r" before trimming.
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);
    // A comment is recognised only at the start of a trimmed line, which is why escapeName turns a
    // leading ";" or "#" into hex.
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    auto fault = [&](const std::string& why) {
      // lineNumber counts every line from 1, blank and comment lines included, so it matches an
      // editor's numbering.
      error = "line " + std::to_string(lineNumber) + ": " + why;
      return std::nullopt;
    };
    if (line.front() == '[') {
      if (line.back() != ']') return fault("a key line must end with \"]\"");
      // Example: "[HKEY_LOCAL_MACHINE\Software]" gives the two parts "HKEY_LOCAL_MACHINE" and
      // "Software"; "[]" and "[\]" give no parts.
      std::vector<std::string> path = splitKeyPath(line.substr(1, line.size() - 2));
      if (path.empty()) return fault("a key line names no key");
      for (const std::string& part : path)
        if (std::string why = keyNameFault(part); !why.empty()) return fault(why);
      current = tree.create(path);
      continue;
    }
    // The first "=" ends the name, so a name must carry "=" escaped while a value may hold it as
    // it is.
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fault("a value line needs \"name=value\"");
    if (!current) return fault("a value comes before the first key line");
    std::string_view rawName = trim(line.substr(0, equals));
    std::string_view rawValue = trim(line.substr(equals + 1));
    if (rawName.empty()) return fault("a value without a name (\"@\" names the default value)");
    std::string why;
    // Only a bare "@" means the default value; "\x40" unescapes to a value really named "@".
    std::optional<std::string> name = rawName == "@" ? std::string() : unescape(rawName, why);
    if (!name) return fault(why);
    std::optional<std::string> value = unescape(rawValue, why);
    if (!value) return fault(why);
    // A name repeated later in the file overwrites the earlier value.
    current->setValue(*name, *value);
  }
  return tree;
}

std::vector<std::string> splitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Using "<=" lets the part after the last backslash be taken. Example: "A\\B\" gives "A" and
  // "B"; an empty path gives nothing.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string keyNameFault(std::string_view component) {
  // A backslash is printable and passes here, but splitKeyPath has already split on it.
  if (component.empty()) return "a key name is empty";
  for (char c : component)
    if (!printableAscii(static_cast<unsigned char>(c)))
      return "the key name \"" + std::string(component) +
             "\" holds a character other than printable ASCII";
  return {};
}

std::string escapeName(std::string_view name) {
  return escape(name, [&](size_t i) {
    const char c = name[i];
    // Example: the name "#x=1" is written "\x23x\x3D1".
    return c == '=' || edgeBlank(name, i) ||
           (i == 0 && (c == '[' || c == ';' || c == '#' || c == '@'));
  });
}

std::string escapeValue(std::string_view value) {
  return escape(value, [&](size_t i) { return edgeBlank(value, i); });
}

std::optional<std::string> unescape(std::string_view text, std::string& error) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      // Bytes other than a backslash are copied as they are, including bytes above 0x7E that a
      // hand edit may leave.
      out.push_back(text[i]);
      continue;
    }
    if (i + 1 >= text.size()) {
      error = "a backslash ends the text (write \\\\ for a backslash)";
      return std::nullopt;
    }
    const char kind = text[++i];
    switch (kind) {
      case '\\': out.push_back('\\'); break;
      case 'r': out.push_back('\r'); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'x': {
        // Lower-case hex is accepted too, and both digits are bounds-checked. Example: "\xe9"
        // gives 14*16+9 = 233.
        int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
          error = "\\x must be followed by two hex digits";
          return std::nullopt;
        }
        out.push_back(static_cast<char>(high * 16 + low));
        // Together with the loop's ++i, this steps past both hex digits.
        i += 2;
        break;
      }
      default:
        error = std::string("unknown escape \\") + kind + " (write \\\\ for a backslash)";
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace platform::registry::detail
