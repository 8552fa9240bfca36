// A file-backed key/value tree that stands in for the Windows registry: the
// same key paths ("HKEY_LOCAL_MACHINE\Software\WFD\Quillcastor\Host") and
// value names, kept in one text file. Key paths and value names compare
// without regard to case, as the registry's do. Reading never needs write
// access to the file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::registry {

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
  bool available() const;

  bool keyExists(const std::string& key) const;
  // The value, or nothing when the key or the value is missing.
  std::optional<std::string> readString(const std::string& key, const std::string& name) const;
  std::vector<std::string> valueNames(const std::string& key) const;
  std::vector<std::string> subKeyNames(const std::string& key) const;

  // Writes go to the file at once (whole file replaced atomically).
  // writeString fails (false) when the key does not exist and `createKey` is false.
  bool writeString(const std::string& key, const std::string& name, const std::string& value,
                   bool createKey = false);
  bool createKey(const std::string& key);
  bool deleteValue(const std::string& key, const std::string& name);
  // Deletes the key with its values and sub-keys.
  bool deleteKey(const std::string& key);

 private:
  std::string m_path;
};

}  // namespace platform::registry
