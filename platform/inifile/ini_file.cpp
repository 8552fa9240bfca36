/*
 * Reads and edits Windows-style ini files, keeping every line verbatim. Reads go through a
 * Snapshot: the whole file split into lines and indexed once by case-folded section and value
 * names, cached by resolved path and file stamp, and reused while the file is unchanged. Writes go
 * through change(): it takes a write lock, reloads the file, edits the lines with findSection and
 * findValue, rejoins them with the file's own line ending and replaces the file atomically.
 * Snapshot::index, findSection and findValue all let the first of equal names count, so reads and
 * writes always agree on which line a name means. The snapshot reads and the writes clear
 * m_lastError first and set it when the file cannot be read or written.
 */
#include "platform/inifile/ini_file.h"

#include <optional>
#include <unordered_map>

#include "platform/paths/files.h"
#include "platform/paths/paths.h"

namespace platform::inifile {

// The file's lines without their endings, and the ending to write them with.
struct IniFile::Content {
  // Holds the lines without their endings. A final line ending adds no empty last line.
  std::vector<std::string> lines;
  // "\r\n" when the file's first line break follows a CR, else "\n".
  std::string lineEnd = "\n";
  // Whether the last line had an ending. An empty file counts as ending with one.
  bool endsWithLineEnd = true;
};

namespace {

using paths::equalsIgnoreCase;

// Trims only spaces and tabs.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// What one line of an ini file is.
struct Line {
  // Other covers blank lines, ';' comments and '[' lines without a ']'.
  enum class Kind { Other, Section, Value } kind = Kind::Other;
  std::string_view name;   // section or value name
  std::string_view value;  // raw value text (trimmed, quotes still on)
};

// For example, "  Key = \"a b\" " is a Value named "Key" with value "\"a b\"". "[ Main ]x" is the
// section "Main", with text after ']' ignored. A line without '=' is a Value named by the whole
// line, with an empty value.
Line classify(std::string_view text) {
  Line line;
  text = trim(text);
  if (text.empty() || text.front() == ';') return line;
  if (text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos) return line;
    line.kind = Line::Kind::Section;
    // "[]" gives a section with an empty name.
    line.name = trim(text.substr(1, close - 1));
    return line;
  }
  line.kind = Line::Kind::Value;
  size_t equals = text.find('=');
  line.name = trim(text.substr(0, equals));
  if (equals != std::string_view::npos) line.value = trim(text.substr(equals + 1));
  return line;
}

// Strips only a matching pair of the same quote: "'x\"" stays as it is, and so does a lone quote
// character.
std::string unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\''))
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// A value that reading would change (trimmed blanks, stripped quotes) is
// written in double quotes, so it reads back as it was written.
std::string encode(std::string_view value) {
  bool edgeBlank = !value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                      value.back() == ' ' || value.back() == '\t');
  bool looksQuoted = value.size() >= 2 && value.front() == value.back() &&
                     (value.front() == '"' || value.front() == '\'');
  // " x" is written "\" x\"", and "'a'" is written "\"'a'\"". Reading strips exactly one pair,
  // giving back " x" and "'a'".
  if (edgeBlank || looksQuoted) return "\"" + std::string(value) + "\"";
  return std::string(value);
}

bool hasLineBreak(std::string_view text) {
  // The explicit length of 3 puts the NUL into the set.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The lines [first, last) of the first section named `section`; nothing when
// there is no such section. `first` is the section's own line.
struct Range {
  size_t first;
  size_t last;
};

// Finds the first section of that name, in any case. Its range ends at the next section line, so a
// later section of the same name falls outside it.
std::optional<Range> findSection(const std::vector<std::string>& lines, std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    Line line = classify(lines[i]);
    if (line.kind != Line::Kind::Section || !equalsIgnoreCase(line.name, section)) continue;
    size_t end = i + 1;
    while (end < lines.size() && classify(lines[end]).kind != Line::Kind::Section) ++end;
    return Range{i, end};
  }
  return std::nullopt;
}

// Searches only inside the range, after the section's own line.
std::optional<size_t> findValue(const std::vector<std::string>& lines, Range range,
                                std::string_view name) {
  for (size_t i = range.first + 1; i < range.last; ++i) {
    Line line = classify(lines[i]);
    if (line.kind == Line::Kind::Value && equalsIgnoreCase(line.name, name)) return i;
  }
  return std::nullopt;
}

// For example, "a\r\nb" gives the lines "a" and "b", lineEnd "\r\n" and endsWithLineEnd false.
// Only the first break picks the ending, but a trailing CR is dropped from every line.
void splitLines(std::string_view bytes, std::vector<std::string>& lines, std::string& lineEnd,
                bool& endsWithLineEnd) {
  size_t firstBreak = bytes.find('\n');
  lineEnd = (firstBreak != std::string_view::npos && firstBreak > 0 && bytes[firstBreak - 1] == '\r')
                ? "\r\n"
                : "\n";
  endsWithLineEnd = bytes.empty() || bytes.back() == '\n';
  while (!bytes.empty()) {
    size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // When no '\n' is left, the rest is the last line and has no ending.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  }
}

// The uncached lookup. It picks the same line as Snapshot::valueLine would.
std::string valueIn(const std::vector<std::string>& lines, std::string_view section, std::string_view name,
                    std::string_view defaultValue) {
  std::optional<Range> range = findSection(lines, section);
  if (!range) return std::string(defaultValue);
  std::optional<size_t> at = findValue(lines, *range, name);
  if (!at) return std::string(defaultValue);
  return unquote(classify(lines[*at]).value);
}

}  // namespace

// The file as read once, with the names its reads look up: each section that
// counts (the first of equal names) and in it each value that counts.
struct IniFile::Snapshot {
  struct Section {
    std::string name;                     // as the file spells it
    std::vector<std::string> valueNames;  // as spelt, in file order, without the empty name
    std::unordered_map<std::string, size_t> valueLines;  // folded name -> its line
  };

  std::string path;  // the file read (its case resolved)
  paths::FileStamp stamp;
  Content content;
  std::vector<Section> sections;                         // in file order
  std::unordered_map<std::string, size_t> sectionIndex;  // folded name -> index in `sections`

  // Folds the name the same way index() folded the keys.
  const Section* section(std::string_view name) const {
    const auto at = sectionIndex.find(paths::foldCase(name));
    return at == sectionIndex.end() ? nullptr : &sections[at->second];
  }
  // Indexes the lines as findSection and findValue search them: a section's
  // values are the lines up to the next section line, and of equal section
  // or value names the first counts.
  void index();
  std::optional<size_t> valueLine(std::string_view sectionName, std::string_view name) const {
    const Section* found = section(sectionName);
    if (!found) return std::nullopt;
    const auto at = found->valueLines.find(paths::foldCase(name));
    if (at == found->valueLines.end()) return std::nullopt;
    return at->second;
  }
};

// Reads from the given text rather than a file, with no caching.
std::string readIniValue(std::string_view text, std::string_view section, std::string_view name,
                         std::string_view defaultValue) {
  std::vector<std::string> lines;
  std::string lineEnd;
  bool endsWithLineEnd = true;
  splitLines(text, lines, lineEnd, endsWithLineEnd);
  return valueIn(lines, section, name, defaultValue);
}

std::string windowsFolder() {
  // VEXO_WINDOWS_DIR, when set and non-empty, replaces the default folder "vexo" under the config
  // home.
  std::string named = paths::environment("VEXO_WINDOWS_DIR");
  if (!named.empty()) return named;
  return paths::join(paths::configHome(), "vexo");
}

IniFile IniFile::inWindowsFolder(std::string_view fileName) {
  return IniFile(paths::join(windowsFolder(), fileName));
}

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}

// Resolved on every call, so a file whose name's case changes on disk is still found.
std::string IniFile::resolvedPath() const { return paths::resolveCase(m_path); }

bool IniFile::exists() const { return paths::exists(resolvedPath()); }

// Appends to `content`, so callers pass a fresh one. Only a Failed read sets m_lastError and
// returns false. Any other read is split, and a missing file gives no lines.
bool IniFile::load(Content& content) const {
  m_lastError.clear();
  paths::FileRead read = paths::readWholeFile(resolvedPath());
  if (read.status == paths::FileRead::Status::Failed) {
    m_lastError = read.error;
    return false;
  }
  splitLines(read.bytes, content.lines, content.lineEnd, content.endsWithLineEnd);
  return true;
}

// A repeated section sets `current` to null, so its values are ignored, as findSection never
// reaches them. Value lines before the first section are ignored too. The empty value name is
// indexed, but it is not listed in valueNames.
void IniFile::Snapshot::index() {
  Section* current = nullptr;
  const std::vector<std::string>& lines = content.lines;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line line = classify(lines[i]);
    if (line.kind == Line::Kind::Section) {
      current = nullptr;
      // The section's slot is its index in `sections`. try_emplace fails for a repeat, and the
      // earlier one keeps its slot.
      if (!sectionIndex.try_emplace(paths::foldCase(line.name), sections.size()).second) continue;
      current = &sections.emplace_back();
      current->name = line.name;
    } else if (line.kind == Line::Kind::Value && current) {
      if (current->valueLines.try_emplace(paths::foldCase(line.name), i).second && !line.name.empty())
        current->valueNames.emplace_back(line.name);
    }
  }
}

std::shared_ptr<const IniFile::Snapshot> IniFile::snapshot() const {
  m_lastError.clear();
  const std::string path = resolvedPath();
  // The cache is reused only for the same resolved path with an unchanged stamp. Otherwise it is
  // dropped before the re-read, so a failed read leaves no stale copy.
  if (m_cache && m_cache->path == path && paths::unchangedSince(path, m_cache->stamp)) return m_cache;
  m_cache.reset();
  paths::FileRead read = paths::readWholeFile(path);
  if (read.status == paths::FileRead::Status::Failed) {
    m_lastError = read.error;
    return nullptr;
  }
  auto snapshot = std::make_shared<Snapshot>();
  snapshot->path = path;
  snapshot->stamp = read.stamp;
  splitLines(read.bytes, snapshot->content.lines, snapshot->content.lineEnd, snapshot->content.endsWithLineEnd);
  snapshot->index();
  // A missing file is read as empty each time: there is no version to keep.
  if (read.ok()) m_cache = snapshot;
  // Callers hold their own shared_ptr, so a snapshot stays valid after the cache moves on to a
  // newer one.
  return snapshot;
}

bool IniFile::available() const { return snapshot() != nullptr; }

bool IniFile::sectionExists(std::string_view section) const {
  const auto file = snapshot();
  return file && file->section(section);
}

bool IniFile::valueExists(std::string_view section, std::string_view name) const {
  const auto file = snapshot();
  return file && file->valueLine(section, name);
}

std::string IniFile::readString(std::string_view section, std::string_view name,
                                std::string_view defaultValue) const {
  const auto file = snapshot();
  // Gives the default when the file cannot be read, or when the section or value is absent.
  const std::optional<size_t> at = file ? file->valueLine(section, name) : std::nullopt;
  if (!at) return std::string(defaultValue);
  return unquote(classify(file->content.lines[*at]).value);
}

std::vector<std::string> IniFile::sectionNames() const {
  std::vector<std::string> names;
  if (const auto file = snapshot())
    for (const Snapshot::Section& section : file->sections) names.push_back(section.name);
  return names;
}

std::vector<std::string> IniFile::valueNames(std::string_view section) const {
  const auto file = snapshot();
  const Snapshot::Section* found = file ? file->section(section) : nullptr;
  return found ? found->valueNames : std::vector<std::string>{};
}

template <typename Change>
bool IniFile::change(Change&& apply) {
  const std::string path = resolvedPath();
  std::string error;
  // The parent folder is created before the lock is taken.
  if (!paths::makeFolders(paths::parentFolder(path), error)) {
    m_lastError = error;
    return false;
  }
  // The lock is held across load, apply and write, so two calls to change() cannot each write over
  // the other's edit.
  paths::WriteLock lock(path, paths::WriteLock::Wait::UntilFree, paths::WriteLock::kSettingsWaitLimit);
  if (!lock.locked()) {
    m_lastError = lock.error();
    return false;
  }
  Content content;
  // Reloads under the lock instead of trusting the cache.
  if (!load(content)) return false;
  if (!apply(content)) return false;
  std::string bytes;
  // Every line but the last gets lineEnd, and the last only when endsWithLineEnd is set. With CRLF
  // endings, "a" and "b" without a final ending give "a\r\nb".
  for (size_t i = 0; i < content.lines.size(); ++i) {
    bytes += content.lines[i];
    if (i + 1 < content.lines.size() || content.endsWithLineEnd) bytes += content.lineEnd;
  }
  // The cache is dropped before the write, so even a failed write forces the next read to go to
  // the file.
  m_cache.reset();
  if (!paths::writeFileAtomically(path, bytes, error, true)) {
    m_lastError = error;
    return false;
  }
  return true;
}

bool IniFile::writeString(std::string_view section, std::string_view name, std::string_view value) {
  m_lastError.clear();
  const std::string where = "[" + std::string(section) + "] " + std::string(name);
  // A section name must be non-empty, have no blank edges, and hold no ']' or line break, or it
  // would not read back as the same section.
  if (section.empty() || trim(section) != section || section.find(']') != std::string_view::npos ||
      hasLineBreak(section)) {
    m_lastError = "The section name \"" + std::string(section) + "\" cannot be kept in " + m_path + ".";
    return false;
  }
  // A value name holds no '=', which would split it, and cannot start with '[' (a section) or ';'
  // (a comment).
  if (name.empty() || trim(name) != name || name.find('=') != std::string_view::npos ||
      name.front() == '[' || name.front() == ';' || hasLineBreak(name)) {
    m_lastError = "The value name \"" + std::string(name) + "\" cannot be kept in " + m_path + ".";
    return false;
  }
  if (hasLineBreak(value)) {
    m_lastError = "The value of " + where + " holds a line break, which " + m_path + " cannot keep.";
    return false;
  }
  return change([&](Content& content) {
    std::vector<std::string>& lines = content.lines;
    std::optional<Range> range = findSection(lines, section);
    // A new section goes at the end, after a blank line unless the last line is already blank. A
    // file ending in "k=v" gains "", "[S]" and "name=value".
    if (!range) {
      if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
      lines.push_back("[" + std::string(section) + "]");
      lines.push_back(std::string(name) + "=" + encode(value));
      // The new last line gets an ending.
      content.endsWithLineEnd = true;
      return true;
    }
    if (std::optional<size_t> at = findValue(lines, *range, name)) {
      // Keep the name as the file spells it.
      lines[*at] = std::string(classify(lines[*at]).name) + "=" + encode(value);
      return true;
    }
    // The value goes after the section's last non-blank line, so blank lines between sections stay
    // in place. In an empty section it goes right after the header.
    size_t insertAt = range->first + 1;
    for (size_t i = range->first + 1; i < range->last; ++i)
      if (!trim(lines[i]).empty()) insertAt = i + 1;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                 std::string(name) + "=" + encode(value));
    // If the value became the file's last line, it gets an ending. For example, with 10 lines and
    // insertAt 10, the size becomes 11 and the check is 10 == 10.
    if (insertAt == lines.size() - 1) content.endsWithLineEnd = true;
    return true;
  });
}

bool IniFile::deleteValue(std::string_view section, std::string_view name) {
  m_lastError.clear();
  // Checks through the snapshot first, so an absent value gives false without locking or writing.
  if (!valueExists(section, name)) return false;
  return change([&](Content& content) {
    std::optional<Range> range = findSection(content.lines, section);
    std::optional<size_t> at = range ? findValue(content.lines, *range, name) : std::nullopt;
    // The value may have vanished between the check and the lock; then nothing is written.
    if (!at) return false;
    content.lines.erase(content.lines.begin() + static_cast<std::ptrdiff_t>(*at));
    return true;
  });
}

bool IniFile::eraseSection(std::string_view section) {
  m_lastError.clear();
  if (!sectionExists(section)) return false;
  return change([&](Content& content) {
    std::optional<Range> range = findSection(content.lines, section);
    if (!range) return false;
    // Erases the header and every line up to the next section, comments and blank lines included.
    // Only the first section of that name goes.
    content.lines.erase(content.lines.begin() + static_cast<std::ptrdiff_t>(range->first),
                        content.lines.begin() + static_cast<std::ptrdiff_t>(range->last));
    return true;
  });
}

}  // namespace platform::inifile
