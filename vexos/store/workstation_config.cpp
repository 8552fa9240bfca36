/*
 * Maps setting names to registry keys and value names, reads and writes them through the held
 * Registry, and reports each failure as an information box rather than an exception. The public
 * Read and Write methods pick a place and a pair of messages, then share read and write, which
 * check availability first and the key second. LoadAccessRights reads four Host values, parses
 * them with RightsNumber under the configured decimal separator, checks their sum and decodes the
 * rights. The printer list and the no-printer notice are each produced once per run and kept in
 * members.
 */
#include "vexos/store/workstation_config.h"

#include <charconv>
#include <cstdio>

#include "common/constants.h"
#include "platform/ui/ui.h"

namespace vexo::store {

using common::kCallWfdLine;
using common::kContactWfdText;

// The messages of one kind of read or write.
struct WorkstationConfig::Texts {
  // write also shows this one for other write failures, with the registry's reason added when the
  // key does exist.
  std::string keyMissing;   // the key is missing or the value cannot be read or written
  std::string unavailable;  // the registry cannot be used at all
};

namespace {

const char kUnableToOpenRegistry[] = "Unable to open the registry at this time.";

std::string hostMessageUnreadable(const std::string& name) {
  return "Unable to read the '" + name + "' value from the registry at this time." + kCallWfdLine;
}

// Cuts spaces and tabs at both ends: "  12\t" gives "12", and an empty or all-blank text gives "".
std::string trimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Keeps the registry layer's reason for a failure where an administrator can
// find it; the user sees the product's own message.
void logDetail(const platform::registry::Registry& registry) {
  // Writes nothing when the registry layer recorded no reason.
  if (!registry.lastError().empty())
    std::fprintf(stderr, "registry: %s\n", registry.lastError().c_str());
}

// `text` with `reason` put before the contact line it ends with.
std::string withReason(const std::string& text, const std::string& reason) {
  // With no reason the text comes back unchanged. The "\r\r"-led contact form is tried before the
  // bare one, so an existing break is kept in front of the contact. The result is body, break,
  // reason, break, contact. A text that ends in none of the contact forms gets the reason as its
  // last paragraph.
  if (reason.empty()) return text;
  for (const std::string& contact : {std::string(kCallWfdLine), std::string("\r\r") + kContactWfdText,
                                     std::string(kContactWfdText)}) {
    if (text.size() >= contact.size() && text.compare(text.size() - contact.size(), contact.size(), contact) == 0) {
      const std::string lead = contact.rfind("\r\r", 0) == 0 ? "" : "\r\r";
      return text.substr(0, text.size() - contact.size()) + "\r\r" + reason + lead + contact;
    }
  }
  return text + "\r\r" + reason;
}

bool beginsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// Where a named setting lives: its key and the value name there.
struct ValuePlace {
  std::string key, name;
};

// The value names of the Remote key behind the setting names callers use.
std::string remoteValueName(const std::string& name) {
  // Printer prefixes map to fixed value names whatever follows them. "REMOTEPath" reads "Path",
  // while "REMOTE" alone stays "REMOTE" because nothing follows it.
  if (beginsWith(name, "APRINTER")) return kAuditPrinterValue;
  if (beginsWith(name, "BPRINTER")) return kBatchPrinterValue;
  if (beginsWith(name, "PRINTEROPTS")) return kBatchPrintOptionsValue;
  if (beginsWith(name, "REMOTE") && name.size() > 6) return name.substr(6);
  return name;
}

// Alias mode checks "REMOTE" before "CMDATA". Every other name is read from the data alias key
// with the name itself as the value name.
ValuePlace readPlace(const std::string& name, bool aliasMode) {
  if (aliasMode) {
    if (beginsWith(name, "REMOTE")) return {kRemoteAliasKey, common::kPhysicalNameValue};
    if (beginsWith(name, "CMDATA")) return {common::kCaseManagerAliasKey, common::kPhysicalNameValue};
    return {common::kDataAliasKey, name};
  }
  // Only these four prefixes go to the Remote key; everything else, an empty name included, is
  // read under Host.
  for (const char* start : {"REMOTE", "APRINTER", "BPRINTER", "PRINTEROPTS"})
    if (beginsWith(name, start)) return {kRemoteKey, remoteValueName(name)};
  return {common::kHostKey, name};
}

ValuePlace writePlace(const std::string& name) {
  // Only the exact name "REMOTE" followed by the physical-name value is redirected; longer REMOTE
  // names fall through to the checks below.
  if (name == std::string("REMOTE") + common::kPhysicalNameValue) return {common::kDataAliasKey, common::kPhysicalNameValue};
  // compare(1, 7, ...) tests characters 2-8, so "APRINTER" and "BPRINTER" match. The size check
  // makes sure all seven characters exist.
  if (name.size() >= 8 && name.compare(1, 7, "PRINTER") == 0) return {kRemoteKey, remoteValueName(name)};
  return {common::kHostKey, name};
}

}  // namespace

WorkstationConfig::WorkstationConfig(platform::registry::Registry registry,
                                     common::FormatSettings format)
    : m_registry(std::move(registry)), m_format(std::move(format)) {}

// Availability is tested before the key, so an unusable registry gets its own message and a logged
// reason. A value missing from an existing key, or any empty result from readString, comes back as
// "" with no message.
std::string WorkstationConfig::read(const std::string& key, const std::string& name,
                                    const Texts& texts) {
  if (!m_registry.available()) {
    logDetail(m_registry);
    platform::ui::showInformation(texts.unavailable);
    return {};
  }
  if (!m_registry.keyExists(key)) {
    platform::ui::showInformation(texts.keyMissing);
    return {};
  }
  return m_registry.readString(key, name).value_or(std::string());
}

bool WorkstationConfig::write(const std::string& key, const std::string& name,
                              const std::string& text, const Texts& texts) {
  if (!m_registry.available()) {
    logDetail(m_registry);
    platform::ui::showInformation(texts.unavailable);
    return false;
  }
  // The key is not checked before writing, so a missing key is only learned from the failed write.
  // The last error is captured first, ahead of the keyExists query.
  if (!m_registry.writeString(key, name, text, false)) {
    logDetail(m_registry);
    const std::string why = m_registry.lastError();
    // A missing key is the message's own case; any other cause (the file
    // held by another program's write past the wait, no room, no right to
    // write it) is named before the contact line.
    platform::ui::showInformation(m_registry.keyExists(key) ? withReason(texts.keyMissing, why) : texts.keyMissing);
    return false;
  }
  return true;
}

// The read message names the resolved value name, e.g. "AuditPrinter" for "APRINTER1", while
// WriteConfigValue's message names what the caller passed.
std::string WorkstationConfig::ReadConfigValue(const std::string& name, bool aliasMode) {
  const ValuePlace place = readPlace(name, aliasMode);
  return read(place.key, place.name,
              {"Not able to read the '" + place.name + "' value from the registry at this time." +
                   kContactWfdText,
               std::string(kUnableToOpenRegistry) + kContactWfdText});
}

bool WorkstationConfig::WriteConfigValue(const std::string& name, const std::string& text) {
  const ValuePlace place = writePlace(name);
  return write(place.key, place.name, text,
               {"Unable to reset the '" + name + "' value at this time." + kContactWfdText,
                std::string(kUnableToOpenRegistry) + kContactWfdText});
}

// Host and H_Data messages end with the call line rather than the contact text that
// ReadConfigValue uses.
std::string WorkstationConfig::ReadHostValue(const std::string& name) {
  return read(common::kHostKey, name,
              {hostMessageUnreadable(name), std::string(kUnableToOpenRegistry) + kCallWfdLine});
}

bool WorkstationConfig::WriteHostValue(const std::string& name, const std::string& text) {
  return write(common::kHostKey, name, text,
               {"Unable to reset the '" + name + "' value at this time." + kCallWfdLine,
                std::string(kUnableToOpenRegistry) + kCallWfdLine});
}

std::string WorkstationConfig::ReadHDataValue(const std::string& name) {
  return read(common::kHDataKey, name,
              {hostMessageUnreadable(name), std::string(kUnableToOpenRegistry) + kCallWfdLine});
}

// Repeats read's two checks itself because it lists names instead of reading one value. A failure
// gives nullopt, not an empty list.
std::optional<std::vector<std::string>> WorkstationConfig::ListHDataNames() {
  if (!m_registry.available()) {
    logDetail(m_registry);
    platform::ui::showInformation(std::string(kUnableToOpenRegistry) + kCallWfdLine);
    return std::nullopt;
  }
  if (!m_registry.keyExists(common::kHDataKey)) {
    platform::ui::showInformation(
        std::string("Unable to open registry key  \\Software\\WFD\\Quillcastor\\Host\\H_Data   at this time.") +
        kCallWfdLine);
    return std::nullopt;
  }
  return m_registry.valueNames(common::kHDataKey);
}

// These messages carry no contact line.
std::string WorkstationConfig::ReadRightsValue(const std::string& name) {
  return read(common::kHostKey, name, {"Unable to read '" + name + "'  at this time.", kUnableToOpenRegistry});
}

// Example: ArgRep1 5, ArgRep2 3 and ArgInitN 10 need ArgRepX 18, compared as doubles with exact
// equality. An unreadable value shows its own message, reads as "" and parses as nothing, so the
// load fails without touching m_rights.
bool WorkstationConfig::LoadAccessRights() {
  // All four are read before any is judged, as the product's security check does.
  const std::string initN = ReadRightsValue("ArgInitN");
  const std::string rep1 = ReadRightsValue("ArgRep1");
  const std::string rep2 = ReadRightsValue("ArgRep2");
  const std::string repX = ReadRightsValue("ArgRepX");
  std::optional<double> initNValue = RightsNumber(initN, m_format);
  std::optional<double> rep1Value = RightsNumber(rep1, m_format);
  std::optional<double> rep2Value = RightsNumber(rep2, m_format);
  std::optional<double> repXValue = RightsNumber(repX, m_format);
  if (!initNValue || !rep1Value || !rep2Value || !repXValue) return false;
  // The check sum: damaged values do not add up.
  if (*rep1Value + *rep2Value + *initNValue != *repXValue) return false;
  m_rights = DecodeAccessRights(*rep1Value, *rep2Value);
  return true;
}

// The list is emplaced before it is filled, so a source with no printers still counts as built and
// is not asked again. The returned reference lives until releasePrinterList.
const std::vector<std::string>& WorkstationConfig::BuildPrinterList(PrinterSource& source) {
  if (m_printers) return *m_printers;
  m_printers.emplace();
  for (const std::string& name : source.printerNames()) m_printers->push_back(PrinterListName(name));
  return *m_printers;
}

void WorkstationConfig::SayNoPrinters() {
  // The flag is set before the box is shown, so only the first call in a run shows it.
  if (m_noPrintersSaid) return;
  m_noPrintersSaid = true;
  platform::ui::showPlain(
      "You have no windows printers!\r\rYou must have at least one windows printer in order to print "
      "QUILLCASTOR reports.");
}

// With "," as the separator, "1,5" becomes "1.5" and parses to 1.5, while "1.5" is refused because
// a point is not this format's separator.
std::optional<double> RightsNumber(const std::string& text, const common::FormatSettings& format) {
  std::string number = trimBlanks(text);
  if (format.decimalSeparator != '.') {
    if (number.find('.') != std::string::npos) return std::nullopt;
    for (char& c : number)
      if (c == format.decimalSeparator) c = '.';
  }
  // Sign, digits with at most one decimal point, an optional exponent: nothing else
  // (no "inf", no "nan", no hex, no thousands separators).
  size_t i = 0;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
  size_t digits = 0;
  while (i < number.size() && isDigit(number[i])) ++i, ++digits;
  if (i < number.size() && number[i] == '.') {
    ++i;
    while (i < number.size() && isDigit(number[i])) ++i, ++digits;
  }
  // A lone sign, a lone "." or an empty text has no digit and is refused here. This also keeps
  // number[0] below from being read on an empty string.
  if (digits == 0) return std::nullopt;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < number.size() && isDigit(number[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return std::nullopt;
  }
  // Anything left over, such as "12abc" or "1e5x", refuses the whole text.
  if (i != number.size()) return std::nullopt;
  // from_chars takes no leading "+".
  const char* begin = number.data() + (number[0] == '+' ? 1 : 0);
  double value = 0;
  auto [end, ec] = std::from_chars(begin, number.data() + number.size(), value);
  // from_chars reports out-of-range results such as "1e999" as an error, which gives nothing.
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

// "14" names the registry and "5" the security file. "-3", "abc" or a number too large for long
// long name the system. The box shows the code as given, untrimmed.
void ShowSecurityDataInvalid(const std::string& code) {
  const std::string digits = trimBlanks(code);
  long long number = 0;
  const char* begin = digits.data() + (!digits.empty() && digits[0] == '+' ? 1 : 0);
  auto [end, ec] = std::from_chars(begin, digits.data() + digits.size(), number);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) number = 0;
  const char* place = number <= 0 ? "system" : number <= 9 ? "security file" : "registry";
  platform::ui::showError("This user's security data are not valid.\r\rThe entries in the " + std::string(place) +
                          " appear to be damaged. (" + code + ")" + kCallWfdLine);
}

std::string PrinterListName(const std::string& printerName) {
  size_t on = printerName.find(" on ");
  // A name starting with " on " is kept whole so the list never gets an empty entry; "Laser on
  // port" lists as "Laser".
  if (on == std::string::npos || on == 0) return printerName;
  return printerName.substr(0, on);
}

}  // namespace vexo::store
