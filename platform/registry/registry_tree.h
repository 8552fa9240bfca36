// The registry file's tree in memory and its text form: one section per key
// ("[HKEY_LOCAL_MACHINE\Software\...]"), one "name=value" line per value.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::registry::detail {

// One key: its values and sub-keys in the order they were made (names keep
// the case they were first written with, and compare without regard to case).
// Values are found through an index by name, as one key may hold many
// thousands of them.
class Key {
 public:
  std::string name;
  std::vector<std::unique_ptr<Key>> subKeys;

  Key* subKey(std::string_view name) const;
  const std::string* value(std::string_view name) const;
  void setValue(const std::string& name, const std::string& value);
  bool eraseValue(std::string_view name);
  // Name and value of each value, in their order.
  const std::vector<std::pair<std::string, std::string>>& values() const { return m_values; }

 private:
  std::vector<std::pair<std::string, std::string>> m_values;
  std::unordered_map<std::string, std::size_t> m_positions;  // folded name -> index in m_values
};

class Tree {
 public:
  Tree() = default;
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  Tree(Tree&&) = default;
  Tree& operator=(Tree&&) = default;

  // The key at `path` (components from splitKeyPath), or nullptr.
  Key* find(const std::vector<std::string>& path) const;
  // The key at `path`, made with its missing parents when needed.
  Key* create(const std::vector<std::string>& path);
  // Removes the key with everything below it; false when it does not exist.
  bool remove(const std::vector<std::string>& path);

  std::string toText() const;
  // Reads the text form. On a fault, nothing and `error` says where and why.
  static std::optional<Tree> parse(std::string_view text, std::string& error);

 private:
  Key m_root;  // holds the hives (HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, ...)
};

// "HKEY_LOCAL_MACHINE\Software\\WFD\" -> {"HKEY_LOCAL_MACHINE", "Software", "WFD"};
// empty components are dropped, so leading and doubled backslashes do no harm.
std::vector<std::string> splitKeyPath(std::string_view path);
// Why a key component cannot be kept in the file, or "" when it can.
std::string keyNameFault(std::string_view component);

// The escapes of names and values: \\ \r \n \t and \xHH for any other byte
// outside printable ASCII; names also escape "=" and a leading "[", ";", "#"
// or "@"; leading and trailing blanks are escaped so that reading may trim.
std::string escapeName(std::string_view name);
std::string escapeValue(std::string_view value);
std::optional<std::string> unescape(std::string_view text, std::string& error);

bool sameName(std::string_view a, std::string_view b);

}  // namespace platform::registry::detail
