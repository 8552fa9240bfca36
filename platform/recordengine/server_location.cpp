#include "platform/recordengine/server_location.h"

#include <libpq-fe.h>

#include <memory>

namespace platform::recordengine {
namespace {

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

constexpr std::size_t kMaxIdentifier = 63;  // PostgreSQL's NAMEDATALEN - 1

}  // namespace

bool isServerLocation(const std::string& folder) {
  return startsWith(folder, "postgresql://") || startsWith(folder, "postgres://") || startsWith(folder, "service=");
}

bool splitServerPath(const std::string& path, ServerPath& out) {
  if (!isServerLocation(path)) return false;
  const std::size_t slash = path.rfind('/');
  // A URI's own slashes ("postgresql://") are no folder: the name must follow them.
  const std::size_t schemeEnd = path.find("://");
  if (slash == std::string::npos || (schemeEnd != std::string::npos && slash <= schemeEnd + 2)) return false;
  out.conninfo = path.substr(0, slash);
  out.fileName = path.substr(slash + 1);
  return true;
}

bool tableNameFor(const std::string& fileName, std::string& out) {
  if (fileName.empty() || fileName.size() > kMaxIdentifier) return false;
  std::string name;
  name.reserve(fileName.size());
  for (const char c : fileName) {
    if (c >= 'A' && c <= 'Z') {
      name += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-') {
      name += c;
    } else {
      return false;
    }
  }
  if (name == "." || name == "..") return false;
  out = std::move(name);
  return true;
}

std::string quotedTable(const std::string& table) { return "\"" + table + "\""; }

std::string describeServer(const std::string& conninfo) {
  char* error = nullptr;
  std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options(PQconninfoParse(conninfo.c_str(), &error),
                                                                           PQconninfoFree);
  if (error != nullptr) PQfreemem(error);
  if (!options) return "the database server (its setting cannot be read)";
  std::string text;
  for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
    const std::string keyword = o->keyword;
    if (o->val == nullptr || *o->val == '\0') continue;
    if (keyword != "service" && keyword != "host" && keyword != "port" && keyword != "dbname") continue;
    if (!text.empty()) text += ' ';
    text += keyword + "=" + o->val;
  }
  return text.empty() ? "the default database server" : text;
}

}  // namespace platform::recordengine
