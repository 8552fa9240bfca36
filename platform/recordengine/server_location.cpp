#include "platform/recordengine/server_location.h"

#include <libpq-fe.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/text/percent_encoding.h"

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

namespace {

// The location's host, port, database and service as libpq reads them.
struct ShownParts {
  std::string host, port, dbname, service;
};

bool shownParts(const std::string& conninfo, ShownParts& parts) {
  char* error = nullptr;
  PQconninfoOption* parsed = nullptr;
  try {
    parsed = PQconninfoParse(conninfo.c_str(), &error);
  } catch (const std::exception&) {
    return false;  // no client library: nothing can be told of it
  }
  std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options(parsed, PQconninfoFree);
  if (error != nullptr) PQfreemem(error);
  if (!options) return false;
  for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
    if (o->val == nullptr) continue;
    const std::string keyword = o->keyword;
    if (keyword == "host") parts.host = o->val;
    if (keyword == "port") parts.port = o->val;
    if (keyword == "dbname") parts.dbname = o->val;
    if (keyword == "service") parts.service = o->val;
  }
  return true;
}

bool isWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Where a location may begin in `text` from `from` on: the first of the
// location's beginnings that starts a word; npos when none.
std::size_t nextLocation(const std::string& text, std::size_t from) {
  std::size_t best = std::string::npos;
  for (const char* start : {"postgresql://", "postgres://", "service="}) {
    for (std::size_t at = text.find(start, from); at != std::string::npos; at = text.find(start, at + 1)) {
      if (at == 0 || !isWordCharacter(text[at - 1])) {
        best = std::min(best, at);
        break;
      }
    }
  }
  return best;
}

// The end of the location that begins at `at`: a URI holds no blank, quote
// or control character; a key/value location goes on while a blank is
// followed by another "keyword=".
std::size_t locationEnd(const std::string& text, std::size_t at) {
  const auto stops = [](char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\'' || c == 0x7F;
  };
  const bool keyValue = text.compare(at, 8, "service=") == 0;
  std::size_t end = at;
  for (;;) {
    while (end < text.size() && !stops(text[end])) ++end;
    if (!keyValue || end >= text.size() || text[end] != ' ') return end;
    std::size_t word = end + 1;
    while (word < text.size() && ((text[word] >= 'a' && text[word] <= 'z') || text[word] == '_')) ++word;
    if (word == end + 1 || word >= text.size() || text[word] != '=') return end;
    end = word;
  }
}

// A record file's name as messages show it after its location: the name
// (letters, digits, "_", "-", with a ".") and maybe a file-kind tag (";VC").
bool isShownFileName(const std::string& text) {
  const std::size_t tag = text.find(';');
  const std::string name = text.substr(0, tag);
  std::string table;
  if (name.find('.') == std::string::npos || !tableNameFor(name, table)) return false;
  if (tag == std::string::npos) return true;
  for (std::size_t i = tag + 1; i < text.size(); ++i)
    if (!isWordCharacter(text[i])) return false;
  return true;
}

}  // namespace

std::string describeServer(const std::string& conninfo) {
  ShownParts parts;
  if (!shownParts(conninfo, parts)) return "postgresql://(a location that cannot be read)";
  if (!parts.service.empty()) return "service=" + parts.service;
  std::string shown = "postgresql://" + platform::text::percentEncoded(parts.host);
  if (!parts.port.empty()) shown += ":" + platform::text::percentEncoded(parts.port);
  if (!parts.dbname.empty()) shown += "/" + platform::text::percentEncoded(parts.dbname);
  return shown;
}

std::string hideServerLocations(const std::string& text) {
  std::size_t at = nextLocation(text, 0);
  if (at == std::string::npos) return text;
  std::string out = text.substr(0, at);
  while (at != std::string::npos) {
    const std::size_t end = locationEnd(text, at);
    std::string location = text.substr(at, end - at);
    // The sentence's own punctuation after it stays the sentence's.
    std::size_t kept = location.size();
    while (kept > 0 && std::string_view(".,;:!?)").find(location[kept - 1]) != std::string_view::npos) --kept;
    const std::string after = location.substr(kept);
    location.resize(kept);
    // A path: the location, then "/" and the file's name.
    std::string file;
    const std::size_t slash = location.rfind('/');
    const std::size_t scheme = location.find("://");
    if (slash != std::string::npos && (scheme == std::string::npos || slash > scheme + 2) &&
        isShownFileName(location.substr(slash + 1))) {
      file = location.substr(slash);
      location.resize(slash);
    }
    out += describeServer(location) + file + after;
    const std::size_t next = nextLocation(text, end);
    out += text.substr(end, next == std::string::npos ? std::string::npos : next - end);
    at = next;
  }
  return out;
}

}  // namespace platform::recordengine
