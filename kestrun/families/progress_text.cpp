#include "kestrun/families/progress_text.h"

#include <string_view>

namespace kestrun::families {
namespace {

constexpr std::size_t kClientCodeWidth = 7;

// Read in place: the progress line is made for every record a loop reads.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string joined(std::string_view label, std::string_view value) {
  std::string text;
  text.reserve(label.size() + value.size());
  text.append(label).append(value);
  return text;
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
  return {};
}

}  // namespace

std::string ProgressText(ProgressKey kind, const std::string& key) {
  const std::string_view whole(key);
  if (kind == ProgressKey::ClientAndCase) {
    const std::string_view client = trimmed(whole.substr(0, kClientCodeWidth));
    const std::string_view suffix = whole.size() > kClientCodeWidth ? trimmed(whole.substr(kClientCodeWidth)) : "";
    std::string text = joined(labelOf(kind), client);
    if (!suffix.empty()) text.append(", case ").append(suffix);
    return text;
  }
  return joined(labelOf(kind), trimmed(whole));
}

}  // namespace kestrun::families
