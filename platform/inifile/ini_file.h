// The workstation's ini files in the "Windows folder" (the product's
// "Qcwfd.ini", whose section "Setup" holds the workstation id), read and
// written with the Windows ini rules.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::inifile {

// The folder that stands for the Windows folder: VEXO_WINDOWS_DIR, else
// $XDG_CONFIG_HOME/vexo (~/.config/vexo when XDG_CONFIG_HOME is unset).
std::string windowsFolder();

// Windows ini rules: "[Section]" lines open sections, "name=value" lines give
// values; section and value names compare without regard to case; blanks
// around names and values are dropped, and a value in matching double or
// single quotes loses them; lines starting with ";" are comments; the first of
// several equal sections or names counts. Texts are bytes (Windows-1252).
//
// Every call sees the file as it is now: what was read is kept, with its
// names indexed, only while the file stays the same version (see
// paths::FileStamp). A write changes only the line of its value (or adds
// one), keeps every other line, comment and line ending, and replaces the
// file whole (temporary file and rename), under a lock against other writers.
// A value of ini text read already (a file the caller opened and checked
// itself), by the rules below; `defaultValue` when the section or name is missing.
std::string readIniValue(std::string_view text, std::string_view section, std::string_view name,
                         std::string_view defaultValue = {});

class IniFile {
 public:
  // The file `fileName` in the Windows folder; the name is matched without
  // regard to case ("qcwfd.ini" finds "QCWFD.INI").
  static IniFile inWindowsFolder(std::string_view fileName);

  // The ini file at `path`, whose last component (and folders) are matched
  // without regard to case when the file is used.
  explicit IniFile(std::string path);

  // The path as given, and the path of the existing file it means now.
  const std::string& filePath() const { return m_path; }
  std::string resolvedPath() const;

  bool exists() const;
  // False when the file exists but cannot be read; reads then give their
  // defaults and lastError() says why.
  bool available() const;

  bool sectionExists(std::string_view section) const;
  bool valueExists(std::string_view section, std::string_view name) const;
  // The value, or `defaultValue` when the file, the section or the name is missing.
  std::string readString(std::string_view section, std::string_view name,
                         std::string_view defaultValue = {}) const;
  std::vector<std::string> sectionNames() const;
  std::vector<std::string> valueNames(std::string_view section) const;

  // Sets the value, adding the section or the name when missing and creating
  // the file (and its folder) when needed. False, with lastError(), for a
  // name or value an ini file cannot hold (line breaks, "=" or "]" in names,
  // an empty name) or when the file cannot be read or written.
  bool writeString(std::string_view section, std::string_view name, std::string_view value);
  // Removes the value; false when it is not there.
  bool deleteValue(std::string_view section, std::string_view name);
  // Removes the section with its values; false when it is not there.
  bool eraseSection(std::string_view section);

  const std::string& lastError() const { return m_lastError; }

 private:
  struct Content;
  struct Snapshot;
  // Reads the file; false (with lastError) when it exists but cannot be read.
  bool load(Content& content) const;
  // The file as it is now, read again only when it changed; nullptr (with
  // lastError) when it exists but cannot be read.
  std::shared_ptr<const Snapshot> snapshot() const;
  template <typename Change>
  bool change(Change&& apply);

  std::string m_path;
  mutable std::string m_lastError;
  mutable std::shared_ptr<const Snapshot> m_cache;
};

}  // namespace platform::inifile
