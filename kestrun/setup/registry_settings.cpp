/*
 * Reads the product's registry settings, showing the user an information box and writing the
 * registry layer's reason to stderr. Also turns packed-decimal bytes into text and tests field
 * codes and blank text. ReadRegistrySetting first chooses the key and value name, then checks that
 * the registry is available, then that the key exists, and only then reads. The remaining
 * functions are independent helpers with no shared state.
 */
#include "kestrun/setup/registry_settings.h"

#include <cstdio>

#include "common/constants.h"
#include "common/delphi_format.h"
#include "kestrun/setup/text_columns.h"
#include "platform/paths/paths.h"
#include "platform/recordengine/server_location.h"
#include "platform/ui/ui.h"

namespace kestrun::setup {

using vexo::common::kContactWfdLine;
using vexo::common::ReportFamily;

namespace {

constexpr char kClassesRoot[] = "HKEY_CLASSES_ROOT";

// Keeps the registry layer's reason where an administrator finds it; the user
// sees the product's own message.
void logDetail(const platform::registry::Registry& registry) {
  // Nothing is written when the registry layer gives no reason.
  if (!registry.lastError().empty()) std::fprintf(stderr, "registry: %s\n", registry.lastError().c_str());
}

}  // namespace

std::string DataFolderOf(const std::string& physicalName) {
  const std::string setting = Trimmed(physicalName);
  // A server location is kept as it stands. Trailing slashes are then dropped, but a lone "/"
  // stays.
  std::string data =
      platform::recordengine::isServerLocation(setting) ? setting : platform::paths::fromWindows(setting);
  while (data.size() > 1 && data.back() == '/') data.pop_back();
  return data;
}

std::string ReadRegistrySetting(const platform::registry::Registry& registry, const std::string& name,
                                bool fromAlias) {
  std::string key = vexo::common::kHostKey;
  std::string valueName = name;
  if (fromAlias) {
    // rfind with position 0 only tests whether the name begins with "CMDATA".
    if (name.rfind("CMDATA", 0) == 0) {
      key = vexo::common::kCaseManagerAliasKey;
      valueName = vexo::common::kPhysicalNameValue;
    } else {
      key = vexo::common::kDataAliasKey;
    }
  }
  if (!registry.available()) {
    logDetail(registry);
    platform::ui::showInformation(std::string("Unable to open the registry at this time.") + kContactWfdLine);
    return {};
  }
  // The "Adobe" lookup only applies outside the alias reads.
  if (!fromAlias && name == kAdobeValueName) {
    // No PDF reader configured means the desktop's default program opens
    // the PDF file: nothing to tell the user at every run.
    if (!registry.keyExists(kClassesRoot) || !registry.keyExists(kAcrobatExeKey)) return {};
    key = kAcrobatExeKey;
    valueName.clear();  // the key's default value
  }
  if (!registry.keyExists(key)) {
    platform::ui::showInformation("Unable to read the '" + name + "' value from the registry at this time." +
                                  kContactWfdLine);
    return {};
  }
  auto value = registry.readString(key, valueName);
  // An empty result with no registry error is a value that does not exist, which value_or turns
  // into "" with no message.
  if (!value && !registry.lastError().empty()) {
    logDetail(registry);
    platform::ui::showInformation("Unable to read the '" + name + "' value from the registry at this time." +
                                  kContactWfdLine);
    return {};
  }
  return value.value_or(std::string());
}

std::string PackedDecimalToText(std::string_view packed, int decimals) {
  std::string digits;
  bool negative = false;
  for (std::size_t i = 0; i < packed.size(); ++i) {
    const auto byte = static_cast<unsigned char>(packed[i]);
    // The high half-byte of every byte is a digit. In the last byte the low half is the sign: 15
    // is positive, anything else negative. Bytes 0x12 0x3D with decimals 2 give "-123" and then
    // "-1.23".
    const int high = byte >> 4;
    const int low = byte & 0x0F;
    const bool last = i + 1 == packed.size();
    if (high > 9 || (!last && low > 9)) throw platform::ui::SilentAbort("Invalid packed decimal value.");
    digits += static_cast<char>('0' + high);
    if (!last) digits += static_cast<char>('0' + low);
    else negative = low != 15;
  }
  if (negative) digits.insert(0, 1, '-');
  if (decimals > 0) {
    // With fewer digits than decimals, the point goes first: "5" with decimals 2 gives ".5".
    const std::size_t at = digits.size() >= static_cast<std::size_t>(decimals)
                               ? digits.size() - static_cast<std::size_t>(decimals)
                               : 0;
    digits.insert(at, 1, '.');
  }
  // "0050" with decimals 2 becomes "00.50" and then ".50"; "000" becomes "" and then "0".
  const std::size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? std::string() : digits.substr(first);
  if (digits.empty()) digits = "0";
  return vexo::common::padLeft(digits, 12);
}

bool IsAllocationPaymentField(ReportFamily family, std::string_view code) {
  if (family != ReportFamily::RevenueAllocation) return false;
  return code == "X01" || code == "X02" || code == "X03" || code == "X30";
}

bool IsBlank(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

}  // namespace kestrun::setup
