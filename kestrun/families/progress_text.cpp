#include "kestrun/families/progress_text.h"

namespace kestrun::families {
namespace {

constexpr std::size_t kClientCodeWidth = 7;

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string ProgressText(ProgressKey kind, const std::string& key) {
  switch (kind) {
    case ProgressKey::Client: return "Client " + trimmed(key);
    case ProgressKey::ClientAndCase: {
      const std::string client = "Client " + trimmed(key.substr(0, kClientCodeWidth));
      const std::string suffix = key.size() > kClientCodeWidth ? trimmed(key.substr(kClientCodeWidth)) : "";
      return suffix.empty() ? client : client + ", case " + suffix;
    }
    case ProgressKey::Case: return "Case " + trimmed(key);
    case ProgressKey::AlternateId: return "Alternate id " + trimmed(key);
    case ProgressKey::Employee: return "Employee " + trimmed(key);
    case ProgressKey::Invoice: return "Invoice " + trimmed(key);
    case ProgressKey::Attorney: return "Attorney " + trimmed(key);
  }
  return trimmed(key);
}

}  // namespace kestrun::families
