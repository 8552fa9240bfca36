#include "platform/recordengine/server_messages.h"

#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "platform/recordengine/server_location.h"

namespace platform::recordengine {
namespace {

// libpq's message without the path of the password file it names: the
// file runs to the last quote of its line (a path may hold quotes).
std::string withoutPasswordFile(std::string message) {
  const std::string opening = "password retrieved from file \"";
  const std::string shown = "The password came from the password file";
  for (std::size_t at = 0; (at = message.find(opening, at)) != std::string::npos;) {
    const std::size_t from = at + opening.size();
    const std::size_t lineEnd = std::min(message.find('\n', from), message.size());
    const std::size_t close = message.rfind('"', lineEnd - 1);
    const std::size_t end = close != std::string::npos && close >= from ? close + 1 : lineEnd;
    message.replace(at, end - at, shown);
    at += shown.size();
  }
  return message;
}

// `text` without the user's name that the server's and libpq's refusals
// give, quoted, after "user " or "role ": `user` (the one libpq used) where
// it stands there whole, quotes in it and all; else up to the next quote.
std::string withoutUser(std::string text, const std::string& user) {
  const std::pair<const char*, const char*> named[] = {
      {"for user \"", "for the location's user"},
      {"user \"", "the location's user"},
      {"role \"", "the location's user"},
  };
  for (const auto& [opening, shown] : named) {
    for (std::size_t at = 0; (at = text.find(opening, at)) != std::string::npos;) {
      const std::size_t from = at + std::strlen(opening);
      std::size_t end;
      if (!user.empty() && text.compare(from, user.size(), user) == 0 && text.compare(from + user.size(), 1, "\"") == 0) {
        end = from + user.size() + 1;
      } else {
        const std::size_t close = text.find('"', from);
        end = close == std::string::npos ? text.size() : close + 1;
      }
      text.replace(at, end - at, shown);
      at += std::strlen(shown);
    }
  }
  return text;
}

}  // namespace

std::string messageInOneLine(const std::string& message) {
  std::string out;
  for (std::size_t at = 0; at < message.size();) {
    std::size_t end = message.find('\n', at);
    if (end == std::string::npos) end = message.size();
    std::string line = message.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) line.erase(0, 1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    if (!out.empty()) out += std::strchr(".?!:", out.back()) != nullptr ? " " : ". ";
    out += line;
  }
  for (const char* severity : {"FATAL:  ", "ERROR:  "}) {
    for (std::size_t at; (at = out.find(severity)) != std::string::npos;) out.erase(at, std::strlen(severity));
  }
  return out;
}

std::string connectFailureText(const std::string& message, const std::string& user, std::string* bare) {
  std::string text = messageInOneLine(withoutPasswordFile(message));
  // "connection to server on socket \"...\" failed: <why>": the why.
  const std::size_t failed = text.find(" failed: ");
  const bool answered = message.find("FATAL:") != std::string::npos;
  if (failed != std::string::npos) text.erase(0, failed + 9);
  text = withoutUser(std::move(text), user);
  if (bare != nullptr) *bare = text;
  return answered ? text : "the database server cannot be reached: " + text;
}

void reportServerNotice(const std::string& message) {
  const std::string line = hideServerLocations(withoutPasswordFile(messageInOneLine(message)));
  if (line.empty()) return;
  // A watch that asks a silent server once a second would repeat itself.
  static std::mutex mutex;
  static auto* const told = new std::set<std::string>();
  std::lock_guard<std::mutex> lock(mutex);
  if (!told->insert(line).second) return;
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
  std::fflush(stderr);
}

void serverNoticeProcessor(void*, const char* message) {
  if (message != nullptr) reportServerNotice(message);
}

}  // namespace platform::recordengine
