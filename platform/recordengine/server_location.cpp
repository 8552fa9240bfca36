#include "platform/recordengine/server_location.h"

#include <libpq-fe.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/text/percent_encoding.h"

namespace platform::recordengine {
namespace {

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

constexpr std::size_t kMaxIdentifier = 63;  // PostgreSQL's NAMEDATALEN - 1

}  // namespace

bool namesALocation(const std::string& dbname) {
  return dbname.find('=') != std::string::npos || dbname.rfind("postgresql://", 0) == 0 ||
         dbname.rfind("postgres://", 0) == 0;
}

std::vector<std::string> listItems(const std::string& list) {
  std::vector<std::string> items;
  for (std::size_t at = 0; !list.empty();) {
    const std::size_t comma = list.find(',', at);
    items.push_back(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return items;
}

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

bool parsedParts(const std::string& conninfo, ShownParts& parts) {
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

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// libpq's connection keywords (its own and those of later versions), by
// which a key/value location is told in a text.
constexpr std::string_view kKeywords[] = {
    "host", "hostaddr", "port", "dbname", "user", "password", "passfile", "require_auth", "channel_binding",
    "connect_timeout", "client_encoding", "options", "application_name", "fallback_application_name",
    "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count", "tcp_user_timeout", "replication",
    "sslmode", "sslnegotiation", "sslcompression", "sslcert", "sslkey", "sslkeylogfile", "sslpassword",
    "sslcertmode", "sslrootcert", "sslcrl", "sslcrldir", "sslsni", "requirepeer", "ssl_min_protocol_version",
    "ssl_max_protocol_version", "min_protocol_version", "max_protocol_version", "gssencmode", "krbsrvname",
    "gsslib", "gssdelegation", "scram_client_key", "scram_server_key", "service", "target_session_attrs",
    "load_balance_hosts", "oauth_issuer", "oauth_client_id", "oauth_client_secret", "oauth_scope"};

// The end of "keyword =" (blanks allowed around "=") at `at` for one of
// libpq's keywords, just after the "="; npos when there is none.
std::size_t keywordEnd(const std::string& text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && isWordCharacter(text[end])) ++end;
  const std::string_view word(text.data() + at, end - at);
  if (std::find(std::begin(kKeywords), std::end(kKeywords), word) == std::end(kKeywords)) return std::string::npos;
  while (end < text.size() && isBlank(text[end])) ++end;
  return end < text.size() && text[end] == '=' ? end + 1 : std::string::npos;
}

// The length of a URI's scheme ("postgresql://", "postgres://") at `at`,
// in any letter case (a mistyped one libpq does not take carries a
// location's parts all the same); 0 when there is none.
std::size_t schemeLength(const std::string& text, std::size_t at) {
  for (const std::string_view scheme : {std::string_view("postgresql://"), std::string_view("postgres://")}) {
    if (text.size() - std::min(at, text.size()) < scheme.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < scheme.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(text[at + i])) == scheme[i];
    if (same) return scheme.size();
  }
  return 0;
}

bool startsURI(const std::string& text, std::size_t at) { return schemeLength(text, at) != 0; }

// The parts to show. A database name that is itself a location is shown by
// its own host, port, database or service, where the outer one gives none;
// never whole.
bool shownParts(const std::string& conninfo, ShownParts& parts) {
  if (!parsedParts(conninfo, parts)) return false;
  for (int depth = 0; depth < 4 && namesALocation(parts.dbname); ++depth) {
    ShownParts inner;
    const bool read = parsedParts(parts.dbname, inner);
    parts.dbname.clear();
    if (!read) break;
    for (const auto& [outer, nested] : {std::pair<std::string*, std::string*>{&parts.host, &inner.host},
                                        {&parts.port, &inner.port},
                                        {&parts.service, &inner.service}}) {
      if (outer->empty()) *outer = *nested;
    }
    parts.dbname = inner.dbname;
  }
  if (namesALocation(parts.dbname)) parts.dbname.clear();
  return true;
}

// Whether a key/value location may begin after `before`: at a word of its
// own, not inside a path or another word ("/print/user=me.txt").
bool opensKeyValue(char before) {
  return isSpace(before) || std::string_view("\"'(<[,;:").find(before) != std::string_view::npos;
}

// Where a location may begin in `text` from `from` on: a URI, or a libpq
// keyword with its "=" starting a word; npos when none.
std::size_t nextLocation(const std::string& text, std::size_t from) {
  for (std::size_t at = from; at < text.size(); ++at) {
    if (!isWordCharacter(text[at]) || (at > 0 && isWordCharacter(text[at - 1]))) continue;
    if (startsURI(text, at)) return at;
    if ((at == 0 || opensKeyValue(text[at - 1])) && keywordEnd(text, at) != std::string::npos) return at;
  }
  return std::string::npos;
}

// The end of the key/value location at `at`, read as libpq reads one: each
// "keyword = value", the value in single quotes (a backslash escaping the
// next character) or up to a white space (the same escapes); it goes on
// while the next word on the line is another keyword with its "=".
std::size_t keyValueEnd(const std::string& text, std::size_t at, int& pairs) {
  std::size_t end = at;
  for (pairs = 1;; ++pairs) {
    std::size_t pos = keywordEnd(text, end);
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    if (pos < text.size() && text[pos] == '\'') {
      for (++pos; pos < text.size(); ++pos) {
        if (text[pos] == '\\') {
          ++pos;
        } else if (text[pos] == '\'') {
          ++pos;
          break;
        }
      }
    } else {
      for (; pos < text.size() && !isSpace(text[pos]); ++pos)
        if (text[pos] == '\\') ++pos;
    }
    end = std::min(pos, text.size());
    std::size_t next = end;
    while (next < text.size() && isBlank(text[next])) ++next;
    if (next == end || next >= text.size() || keywordEnd(text, next) == std::string::npos) return end;
    end = next;
  }
}

// Locations this process connected with that hold a white space or a
// double quote: libpq takes them in a URI, and a message cannot tell where
// such a one ends, except by knowing it. Never destroyed: a probe's thread
// may still note one at exit.
struct KnownLocations {
  std::mutex mutex;
  std::vector<std::string> locations;
};
KnownLocations& knownLocations() {
  static auto* const known = new KnownLocations();
  return *known;
}

// The end of a location this process knows that begins at `at`; npos when none.
std::size_t knownLocationEnd(const std::string& text, std::size_t at) {
  KnownLocations& known = knownLocations();
  std::lock_guard<std::mutex> lock(known.mutex);
  std::size_t end = std::string::npos;
  for (const std::string& location : known.locations) {
    if (text.compare(at, location.size(), location) == 0 && (end == std::string::npos || at + location.size() > end)) {
      end = at + location.size();
    }
  }
  return end;
}

bool endsURIWord(char c) { return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == 0x7F; }

// Whether `word`, after a blank in a URI, is plainly more of it: a
// sentence's next word holds none of a URI's separators and does not begin
// as a server option does ("-c...").
bool continuesURI(std::string_view word) {
  if (word.size() >= 2 && word[0] == '-' && isWordCharacter(word[1])) return true;
  return word.find_first_of("@?&=%") != std::string_view::npos;
}

// The end of the URI at `at`. libpq takes any character in one, blanks and
// double quotes too, so it goes on over a blank while the next word is
// plainly more of it, and over a double quote inside a word; it ends at a
// line's end, a control character, or a double quote that closes a quoted
// location. A single quote that opened it closes it. A location this
// process connected with is known whole.
std::size_t uriEnd(const std::string& text, std::size_t at) {
  const bool quoted = at > 0 && text[at - 1] == '\'';
  std::size_t end = at;
  for (;;) {
    while (end < text.size() && !endsURIWord(text[end])) ++end;
    if (end >= text.size()) break;
    if (text[end] == '"') {
      const bool inWord = end + 1 < text.size() && !endsURIWord(text[end + 1]) &&
                          std::string_view(".,;:!?)'").find(text[end + 1]) == std::string_view::npos;
      if (!inWord) break;
      ++end;
      continue;
    }
    if (!isBlank(text[end])) break;
    std::size_t word = end;
    while (word < text.size() && isBlank(text[word])) ++word;
    std::size_t wordEnd = word;
    while (wordEnd < text.size() && !isSpace(text[wordEnd])) ++wordEnd;
    if (startsURI(text, word) || !continuesURI(std::string_view(text).substr(word, wordEnd - word))) break;
    end = word;
  }
  if (quoted) {
    const std::size_t close = text.rfind('\'', end - 1);
    if (close != std::string::npos && close > at) end = close;
  }
  const std::size_t known = knownLocationEnd(text, at);
  return known != std::string::npos && known > end ? known : end;
}

// Whether the key/value pairs at `at` (`pairs` of them) are a location: two
// or more of libpq's keywords, or one that names a place alone: a service,
// or a database name that is a location itself. One pair of another
// keyword is a sentence's own word ("user=bob", "options=duplex").
bool isKeyValueLocation(const std::string& text, std::size_t at, std::size_t end, int pairs) {
  if (pairs >= 2) return true;
  const std::size_t equals = text.find('=', at);
  std::string keyword = text.substr(at, equals - at);
  while (!keyword.empty() && isBlank(keyword.back())) keyword.pop_back();
  if (keyword == "service") return true;
  if (keyword != "dbname") return false;
  std::size_t value = equals + 1;
  while (value < end && (isBlank(text[value]) || text[value] == '\'')) ++value;
  return namesALocation(text.substr(value, end - value));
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

void noteServerLocation(const std::string& conninfo) {
  if (conninfo.find_first_of(" \t\n\r\f\v\"") == std::string::npos || !startsURI(conninfo, 0)) return;
  KnownLocations& known = knownLocations();
  std::lock_guard<std::mutex> lock(known.mutex);
  if (std::find(known.locations.begin(), known.locations.end(), conninfo) == known.locations.end()) {
    known.locations.push_back(conninfo);
  }
}

namespace {

// A value as a key/value location holds it: quoted where it must be.
std::string keyValueText(const std::string& value) {
  if (!value.empty() && value.find_first_of(" \t\n\r\f\v'\\") == std::string::npos) return value;
  std::string quoted = "'";
  for (const char c : value) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

}  // namespace

std::string describeServer(const std::string& conninfo) {
  ShownParts parts;
  if (!shownParts(conninfo, parts)) return "postgresql://(a location that cannot be read)";
  if (!parts.service.empty()) return "service=" + parts.service;
  if (!startsURI(conninfo, 0)) {
    // Told as it was given: "host=db port=5433 dbname=office".
    std::string shown;
    for (const auto& [keyword, value] : {std::pair<const char*, const std::string*>{"host", &parts.host},
                                         {"port", &parts.port},
                                         {"dbname", &parts.dbname}}) {
      if (value->empty()) continue;
      if (!shown.empty()) shown += ' ';
      shown += std::string(keyword) + "=" + keyValueText(*value);
    }
    return shown.empty() ? "host=localhost" : shown;
  }
  // Several hosts as a URI lists them: each with its port ("a:5432,b:5433"),
  // one port given for all standing by each.
  const std::vector<std::string> hosts = listItems(parts.host);
  const std::vector<std::string> ports = listItems(parts.port);
  std::string shown = "postgresql://";
  for (std::size_t i = 0; i < std::max<std::size_t>(1, hosts.size()); ++i) {
    if (i > 0) shown += ',';
    if (i < hosts.size()) shown += platform::text::percentEncoded(hosts[i]);
    const std::string* port = ports.size() == 1 ? &ports[0] : i < ports.size() ? &ports[i] : nullptr;
    if (port != nullptr && !port->empty()) shown += ":" + platform::text::percentEncoded(*port);
  }
  if (!parts.dbname.empty()) shown += "/" + platform::text::percentEncoded(parts.dbname);
  return shown;
}

std::string hideServerLocations(const std::string& text) {
  std::size_t at = nextLocation(text, 0);
  if (at == std::string::npos) return text;
  std::string out = text.substr(0, at);
  while (at != std::string::npos) {
    const bool uri = startsURI(text, at);
    int pairs = 0;
    const std::size_t end = uri ? uriEnd(text, at) : keyValueEnd(text, at, pairs);
    if (!uri && !isKeyValueLocation(text, at, end, pairs)) {
      // Words of the sentence: kept, and looked past.
      const std::size_t wordEnd = keywordEnd(text, at);
      const std::size_t next = nextLocation(text, wordEnd);
      out += text.substr(at, next == std::string::npos ? std::string::npos : next - at);
      at = next;
      continue;
    }
    std::string location = text.substr(at, end - at);
    // A scheme in other letters than libpq's is read as libpq's, and shown
    // as it was given.
    std::string typedScheme;
    if (uri) {
      typedScheme = location.substr(0, schemeLength(location, 0));
      std::string canonical = typedScheme;
      std::transform(canonical.begin(), canonical.end(), canonical.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      location.replace(0, typedScheme.size(), canonical);
      if (typedScheme == canonical) typedScheme.clear();
    }
    // The sentence's own punctuation after it stays the sentence's.
    std::size_t kept = location.size();
    while (kept > 0 && std::string_view(".,;:!?)").find(location[kept - 1]) != std::string_view::npos) --kept;
    const std::string after = location.substr(kept);
    location.resize(kept);
    // A path: the location, then "/" and the file's name.
    std::string file;
    const std::size_t slash = location.rfind('/');
    const std::size_t scheme = location.find("://");
    const std::size_t lastValue = uri ? 0 : location.find_last_of(" \t'");
    if (slash != std::string::npos && (scheme == std::string::npos || slash > scheme + 2) &&
        (lastValue == std::string::npos || slash > lastValue) && isShownFileName(location.substr(slash + 1))) {
      file = location.substr(slash);
      location.resize(slash);
    }
    std::string shown = describeServer(location);
    if (!typedScheme.empty() && shown.rfind("postgresql://", 0) == 0) shown.replace(0, 13, typedScheme);
    out += shown + file + after;
    const std::size_t next = nextLocation(text, end);
    out += text.substr(end, next == std::string::npos ? std::string::npos : next - end);
    at = next;
  }
  return out;
}

}  // namespace platform::recordengine
