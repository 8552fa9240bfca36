/*
 * Reads and writes a tree of keys holding named string values, kept as text in one file. Every
 * read goes through load, which stats the file and reuses the parsed tree of the last snapshot
 * while the file's stamp is unchanged, and otherwise reads and parses it again; a missing file
 * reads as an empty tree. Every write goes through change, which holds the file's write lock while
 * it reads and parses the file afresh, lets one edit change the tree, and writes the whole text
 * back atomically. Failures leave their message in m_lastError, cleared at the start of each load
 * or change.
 */
#include "platform/registry/registry.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry_tree.h"

namespace platform::registry {

using detail::Key;
using detail::Tree;

// The tree last read, with the version of the file it came from: a write by
// anyone replaces the file (new inode), so a changed file is always read again.
struct Registry::Snapshot {
  paths::FileStamp stamp;
  std::shared_ptr<const Tree> tree;
};

namespace {

// One empty tree, made once and shared by every load of a missing file.
std::shared_ptr<const Tree> emptyTree() {
  static const std::shared_ptr<const Tree> empty = std::make_shared<const Tree>();
  return empty;
}

std::string damaged(const std::string& path, const std::string& why) {
  return "The registry file " + path + " cannot be understood (" + why +
         "); it is left as it is.";
}

}  // namespace

// VEXO_REGISTRY names the file when it is set and not empty; otherwise the file is
// vexo/registry.ini under the configuration home.
std::string Registry::defaultPath() {
  std::string named = paths::environment("VEXO_REGISTRY");
  if (!named.empty()) return named;
  return paths::join(paths::configHome(), "vexo", "registry.ini");
}

Registry::Registry(std::string filePath) : m_path(std::move(filePath)) {}

std::shared_ptr<const Tree> Registry::load() const {
  m_lastError.clear();
  struct stat st;
  if (::stat(m_path.c_str(), &st) != 0) {
    // A file not yet written is no error: it reads as empty.
    if (errno == ENOENT) return emptyTree();
    m_lastError = "Cannot open the registry file " + m_path + ": " + paths::errnoText(errno) + ".";
    return nullptr;
  }
  // The cached stamp is the one readWholeFile gave for the bytes parsed, so a file replaced since
  // then is read again.
  if (m_cache && m_cache->stamp == paths::FileStamp::of(st)) return m_cache->tree;
  paths::FileRead read = paths::readWholeFile(m_path);
  // The file can vanish between the stat and the read.
  if (read.status == paths::FileRead::Status::Missing) return emptyTree();
  if (!read.ok()) {
    m_lastError = read.error;
    return nullptr;
  }
  std::string why;
  std::optional<Tree> tree = Tree::parse(read.bytes, why);
  if (!tree) {
    // A damaged file is not cached, so every load parses it again and reports it again.
    m_lastError = damaged(m_path, why);
    return nullptr;
  }
  auto snapshot = std::make_shared<Snapshot>();
  snapshot->stamp = read.stamp;
  snapshot->tree = std::make_shared<const Tree>(std::move(*tree));
  // Callers keep the tree they were given through shared ownership, even after a later load
  // replaces the cache.
  m_cache = snapshot;
  return snapshot->tree;
}

template <typename Change>
bool Registry::change(const std::string& what, Change&& apply) {
  m_lastError.clear();
  std::string error;
  if (!paths::makeFolders(paths::parentFolder(m_path), error)) {
    m_lastError = error;
    return false;
  }
  paths::WriteLock lock(m_path, paths::WriteLock::Wait::UntilFree, paths::WriteLock::kSettingsWaitLimit);
  if (!lock.locked()) {
    m_lastError = lock.error();
    return false;
  }
  // Read afresh under the lock, so a value another program wrote meanwhile stays.
  paths::FileRead read = paths::readWholeFile(m_path);
  // Only a failed read stops here; a missing file starts the edit from an empty tree.
  if (read.status == paths::FileRead::Status::Failed) {
    m_lastError = read.error;
    return false;
  }
  Tree tree;
  if (read.ok()) {
    std::string why;
    std::optional<Tree> parsed = Tree::parse(read.bytes, why);
    if (!parsed) {
      m_lastError = damaged(m_path, why);
      return false;
    }
    tree = std::move(*parsed);
  }
  // An edit that refuses leaves the file and the cache untouched; its message, if any, is already
  // in m_lastError.
  if (!apply(tree)) return false;
  // The cache is dropped whatever the write's outcome, so the next load reads the file back.
  m_cache.reset();
  if (!paths::writeFileAtomically(m_path, tree.toText(), error, true)) {
    m_lastError = "Cannot write " + what + ": " + error;
    return false;
  }
  return true;
}

// True also for a missing file; false only when the file cannot be reached, read or parsed.
bool Registry::available() const { return load() != nullptr; }

bool Registry::keyExists(const std::string& key) const {
  std::shared_ptr<const Tree> tree = load();
  return tree && tree->find(detail::splitKeyPath(key)) != nullptr;
}

// Returns nullopt alike for an unreadable file, a missing key and a missing value; only
// m_lastError tells the first case apart.
std::optional<std::string> Registry::readString(const std::string& key,
                                                const std::string& name) const {
  std::shared_ptr<const Tree> tree = load();
  if (!tree) return std::nullopt;
  const Key* found = tree->find(detail::splitKeyPath(key));
  if (!found) return std::nullopt;
  const std::string* value = found->value(name);
  if (!value) return std::nullopt;
  return *value;
}

std::vector<std::string> Registry::valueNames(const std::string& key) const {
  std::vector<std::string> names;
  std::shared_ptr<const Tree> tree = load();
  if (!tree) return names;
  if (const Key* found = tree->find(detail::splitKeyPath(key)))
    for (const auto& entry : found->values()) names.push_back(entry.first);
  return names;
}

std::vector<std::string> Registry::subKeyNames(const std::string& key) const {
  std::vector<std::string> names;
  std::shared_ptr<const Tree> tree = load();
  if (!tree) return names;
  if (const Key* found = tree->find(detail::splitKeyPath(key)))
    for (const auto& sub : found->subKeys) names.push_back(sub->name);
  return names;
}

bool Registry::writeString(const std::string& key, const std::string& name,
                           const std::string& value, bool createKey) {
  return writeStrings(key, {{name, value}}, createKey);
}

bool Registry::writeStrings(const std::string& key,
                            const std::vector<std::pair<std::string, std::string>>& values, bool createKey) {
  const std::vector<std::string> path = detail::splitKeyPath(key);
  const std::string what =
      values.size() == 1 ? "the value '" + values.front().first + "' of " + key : "the values of " + key;
  // With createKey, every part of the path is checked before any key is made, so a bad name
  // creates nothing.
  return change(what, [&](Tree& tree) {
    Key* found = tree.find(path);
    if (!found && createKey) {
      for (const std::string& part : path) {
        if (std::string why = detail::keyNameFault(part); !why.empty()) {
          m_lastError = "Cannot create the key " + key + ": " + why + ".";
          return false;
        }
      }
      found = tree.create(path);
    }
    if (!found) {
      m_lastError = "The key " + key + " does not exist.";
      return false;
    }
    for (const auto& [name, value] : values) found->setValue(name, value);
    return true;
  });
}

// A compare-and-set: the values are written only when every expected value is still as given, with
// an absent value comparing equal to an empty one.
bool Registry::writeStringsIfStill(const std::string& key,
                                   const std::vector<std::pair<std::string, std::string>>& expected,
                                   const std::vector<std::pair<std::string, std::string>>& values, bool& written) {
  written = false;
  const std::vector<std::string> path = detail::splitKeyPath(key);
  bool stillHeld = true;
  const bool ok = change("the values of " + key, [&](Tree& tree) {
    Key* found = tree.find(path);
    for (const auto& [name, value] : expected) {
      const std::string* now = found ? found->value(name) : nullptr;
      if ((now ? *now : std::string()) != value) stillHeld = false;
    }
    if (!stillHeld) return false;  // another program changed them: nothing to write
    if (!found) {
      m_lastError = "The key " + key + " does not exist.";
      return false;
    }
    for (const auto& [name, value] : values) found->setValue(name, value);
    return true;
  });
  // A mismatch is no failure. For expected Owner=A while the file holds Owner=B, nothing is
  // written, written stays false, and the answer is true with m_lastError empty.
  if (!stillHeld) return true;
  written = ok;
  return ok;
}

bool Registry::createKey(const std::string& key) {
  const std::vector<std::string> path = detail::splitKeyPath(key);
  return change("the key " + key, [&](Tree& tree) {
    if (path.empty()) {
      m_lastError = "No key was named.";
      return false;
    }
    for (const std::string& part : path) {
      if (std::string why = detail::keyNameFault(part); !why.empty()) {
        m_lastError = "Cannot create the key " + key + ": " + why + ".";
        return false;
      }
    }
    tree.create(path);
    return true;
  });
}

bool Registry::deleteValue(const std::string& key, const std::string& name) {
  const std::vector<std::string> path = detail::splitKeyPath(key);
  return change("the value '" + name + "' of " + key, [&](Tree& tree) {
    Key* found = tree.find(path);
    if (!found || !found->eraseValue(name)) {
      m_lastError = "The value '" + name + "' of " + key + " does not exist.";
      return false;
    }
    return true;
  });
}

bool Registry::deleteKey(const std::string& key) {
  const std::vector<std::string> path = detail::splitKeyPath(key);
  return change("the key " + key, [&](Tree& tree) {
    // A missing key fails with a message, and the file is not rewritten.
    if (!tree.remove(path)) {
      m_lastError = "The key " + key + " does not exist.";
      return false;
    }
    return true;
  });
}

}  // namespace platform::registry
