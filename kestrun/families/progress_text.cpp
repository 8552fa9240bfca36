/*
 * Builds the progress line for a loop's current record: a label for the key's kind followed by the
 * key with its blank padding removed. A client-and-case key is split at the seven-character client
 * code, and ", case " plus the suffix is added only when the suffix is not blank. For example,
 * "7186   28473  " gives "Client 7186, case 28473". ProgressTextInto overwrites a string the
 * caller keeps, and ProgressText wraps it to return a fresh string.
 */
#include "kestrun/families/progress_text.h"

#include <initializer_list>
#include <string_view>

namespace kestrun::families {
namespace {

constexpr std::size_t kClientCodeWidth = 7;

// Read in place: the progress line is made for every record a loop reads.
std::string_view trimmed(std::string_view text) {
  // An all-blank or empty key gives an empty view, not an out-of-range substring.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The parts one after the other over `text`, its storage grown at most once.
void join(std::string& text, std::initializer_list<std::string_view> parts) {
  // The total length is summed first so reserve grows the storage at most once; clear keeps the
  // existing capacity for reuse.
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  text.clear();
  text.reserve(size);
  for (std::string_view part : parts) text.append(part);
}

std::string_view labelOf(ProgressKey kind) {
  switch (kind) {
    case ProgressKey::Client:
    case ProgressKey::ClientAndCase: return "Client ";
    case ProgressKey::Case: return "Case ";
    case ProgressKey::AlternateId: return "Alternate id ";
    case ProgressKey::Employee: return "Employee ";
    case ProgressKey::Invoice: return "Invoice ";
    case ProgressKey::Attorney: return "Attorney ";
  }
  // Reached only for a value outside the enumerators, which then gets no label.
  return {};
}

}  // namespace

std::string ProgressText(ProgressKey kind, const std::string& key) {
  std::string text;
  ProgressTextInto(text, kind, key);
  return text;
}

void ProgressTextInto(std::string& text, ProgressKey kind, std::string_view key) {
  if (kind == ProgressKey::ClientAndCase) {
    // A key shorter than seven characters becomes the whole client part with no suffix.
    const std::string_view client = trimmed(key.substr(0, kClientCodeWidth));
    const std::string_view suffix = key.size() > kClientCodeWidth ? trimmed(key.substr(kClientCodeWidth)) : "";
    if (suffix.empty()) {
      join(text, {labelOf(kind), client});
    } else {
      join(text, {labelOf(kind), client, ", case ", suffix});
    }
    return;
  }
  join(text, {labelOf(kind), trimmed(key)});
}

}  // namespace kestrun::families
