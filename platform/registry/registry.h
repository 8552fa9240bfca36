// A file-backed key/value tree that stands in for the Windows registry: the
// same key paths ("HKEY_LOCAL_MACHINE\Software\WFD\Quillcastor\Host") and
// value names, kept in one text file. Key paths and value names compare
// without regard to case, as the registry's do. Reading never needs write
// access to the file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::registry {

namespace detail {
class Tree;
}

// The file: one section per key, "[HKEY_LOCAL_MACHINE\Software\WFD]", then one
// line "name=value" per value ("@" is the key's default value, the value with
// the empty name). Backslash, CR, LF, tab and every byte outside printable
// ASCII are escaped (\\ \r \n \t \xHH), so the file stays plain ASCII text and
// keeps Windows-1252 bytes exactly. Key names are printable ASCII.
//
// Every call reads the file as it is now (another program may have written
// it); a write locks the file against other writers, reads it afresh, changes
// it and replaces it whole. One Registry object serves one thread.
class Registry {
 public:
  // The tree in the file named by VEXO_REGISTRY, else
  // $XDG_CONFIG_HOME/vexo/registry.ini (~/.config when XDG_CONFIG_HOME is unset).
  static std::string defaultPath();
  static Registry openDefault() { return Registry(defaultPath()); }

  // The tree stored at `filePath`. A missing file is an empty tree; it is
  // created by the first write.
  explicit Registry(std::string filePath);

  const std::string& filePath() const { return m_path; }

  // False when the file exists but cannot be read (the registry "is not available").
  // A file that cannot be understood is not available either: nothing reads
  // from it and no write replaces it, so a damaged file loses nothing more.
  bool available() const;

  bool keyExists(const std::string& key) const;
  // The value, or nothing when the key or the value is missing. The name ""
  // reads the key's default value.
  std::optional<std::string> readString(const std::string& key, const std::string& name) const;
  std::vector<std::string> valueNames(const std::string& key) const;
  std::vector<std::string> subKeyNames(const std::string& key) const;

  // Writes go to the file at once (whole file replaced atomically).
  // writeString fails (false) when the key does not exist and `createKey` is false.
  bool writeString(const std::string& key, const std::string& name, const std::string& value,
                   bool createKey = false);
  // Writes several values of one key as one change: a reader sees all of them
  // or none, and a failure leaves every one as it was.
  bool writeStrings(const std::string& key, const std::vector<std::pair<std::string, std::string>>& values,
                    bool createKey = false);
  // The same, only while the values named in `expected` still hold what they
  // hold there (a missing value counts as ""), judged under the write lock:
  // `written` says whether they did and the change was made. False only on a
  // failure, as writeStrings.
  bool writeStringsIfStill(const std::string& key, const std::vector<std::pair<std::string, std::string>>& expected,
                           const std::vector<std::pair<std::string, std::string>>& values, bool& written);
  bool createKey(const std::string& key);
  bool deleteValue(const std::string& key, const std::string& name);
  // Deletes the key with its values and sub-keys.
  bool deleteKey(const std::string& key);

  // Why the last call failed or found the registry unavailable: names the
  // file, the key or value and the reason. Empty after a successful call and
  // after a read that only found a key or value missing.
  const std::string& lastError() const { return m_lastError; }

 private:
  struct Snapshot;
  // The tree as the file holds it now, or nullptr when the file is not available.
  std::shared_ptr<const detail::Tree> load() const;
  template <typename Change>
  bool change(const std::string& what, Change&& apply);

  std::string m_path;
  mutable std::string m_lastError;
  mutable std::shared_ptr<const Snapshot> m_cache;
};

}  // namespace platform::registry
