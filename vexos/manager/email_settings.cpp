/*
 * Converts the e-mail settings between the window's fields and the Host values in which they are
 * stored, and carries out the window's edits to the method rows. setVexoEmail and vexoEmail
 * translate the method letters, body mode and body text. setStatementEmail and statementEmail do
 * the same for the statement subject, mode and text. load reads each value through
 * WorkstationConfig and parses it with these setters, and save writes the same forms back. toggle,
 * moveUp and moveDown change the fixed array of three rows in place.
 */
#include "vexos/manager/email_settings.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "common/constants.h"

namespace vexo::manager {

namespace {

namespace c = common;

// The cast to unsigned char keeps toupper defined for characters with the high bit set.
char upper(char letter) { return static_cast<char>(std::toupper(static_cast<unsigned char>(letter))); }

bool isMethod(char letter) { return letter == 'E' || letter == 'I' || letter == 'O'; }

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<int> wholeNumber(const std::string& text) {
  const std::string digits = trimmed(text);
  // Nine digits at most keeps the value within int range (999,999,999 at most).
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  int value = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  return value;
}

}  // namespace

// Case is ignored, so 'e' gives the same caption as 'E'; any other letter gives "".
std::string EmailMethodCaption(char letter) {
  switch (upper(letter)) {
    case 'E': return "Quillcastor Emailer";
    case 'I': return "Microsoft compliant Email Program (Outlook, Eureka, others)";
    case 'O': return "Mozilla Thunderbird (open source download)";
    default: return "";
  }
}

void EmailSettings::setVexoEmail(const std::string& stored) {
  const std::string value = stored.empty() ? std::string(kEmptyVexoEmail) : stored;
  const std::size_t bar = value.find('|');
  // Only the text after the first '|' counts; with no bar, the whole value is read.
  const std::string text = bar == std::string::npos ? value : value.substr(bar + 1);

  std::size_t rows = 0;
  for (std::size_t i = 0; i < 3 && i < text.size(); ++i) {
    const char letter = upper(text[i]);
    if (!isMethod(letter)) continue;
    bool named = false;
    for (std::size_t r = 0; r < rows; ++r) named = named || methods[r].letter == letter;
    if (!named) methods[rows++] = {letter, text[i] == letter};
  }
  // Methods not yet named are added in the order E, O, I. Each letter is added at most once, so
  // the rows never number more than three.
  for (char letter : {'E', 'O', 'I'}) {
    bool named = false;
    for (std::size_t r = 0; r < rows; ++r) named = named || methods[r].letter == letter;
    if (!named) methods[rows++] = {letter, false};
  }

  // The fourth character is the mode and the fifth is skipped. Example: "|EOi20Hi" reads as mode 2
  // with body "Hi". A missing or non-digit mode reads as 0.
  const char mode = text.size() > 3 ? text[3] : '0';
  bodyMode = mode >= '0' && mode <= '2' ? mode - '0' : 0;
  bodyText = bodyMode == 2 && text.size() > 5 ? text.substr(5) : std::string();
}

std::string EmailSettings::vexoEmail() const {
  std::string letters;
  for (const EmailMethodRow& row : methods)
    letters += row.enabled ? row.letter : static_cast<char>(std::tolower(static_cast<unsigned char>(row.letter)));
  return "|" + letters + static_cast<char>('0' + bodyMode) + "0" + (bodyMode == 2 ? bodyText : std::string());
}

void EmailSettings::setStatementEmail(const std::string& value) {
  statementMode = 0;
  statementText.clear();
  if (value.empty()) {
    // An empty stored value gives the default subject, mode 0 and no text.
    statementSubject = kDefaultStatementSubject;
    return;
  }
  const std::size_t bar = value.find('|');
  statementSubject = value.substr(0, bar);
  if (bar == std::string::npos) return;
  const char digit = bar + 1 < value.size() ? value[bar + 1] : ' ';
  statementMode = digit == '1' ? 1 : 0;
  // The body starts two places after the bar, past the digit and the second separator. Example:
  // "Stmt|1|Dear" gives subject "Stmt", mode 1 and text "Dear". Any digit other than '1' gives
  // mode 0.
  if (statementMode == 1 && bar + 3 <= value.size()) statementText = value.substr(bar + 3);
}

std::string EmailSettings::statementEmail() const {
  return statementSubject + "|" + static_cast<char>('0' + statementMode) + "|" +
         (statementMode == 1 ? statementText : std::string());
}

bool EmailSettings::senderChoiceEnabled() const {
  return std::any_of(methods.begin(), methods.end(),
                     [](const EmailMethodRow& row) { return row.letter == 'E' && row.enabled; });
}

void EmailSettings::toggle(int row) {
  // Rows outside 0-2 are ignored.
  if (row < 0 || row > 2) return;
  EmailMethodRow& method = methods.at(static_cast<std::size_t>(row));
  method.enabled = !method.enabled;
  // The sender fields belong to the emailer, so they are cleared only when the emailer row itself
  // is unchecked.
  if (method.letter == 'E' && !method.enabled) {
    senderFrom = false;
    senderAddress.clear();
  }
}

int EmailSettings::moveUp(int row) {
  // Row 0 cannot move up, so the index comes back unchanged; moveDown does the same for row 2.
  if (row < 1 || row > 2) return row;
  std::swap(methods.at(static_cast<std::size_t>(row)), methods.at(static_cast<std::size_t>(row - 1)));
  return row - 1;
}

int EmailSettings::moveDown(int row) {
  if (row < 0 || row > 1) return row;
  std::swap(methods.at(static_cast<std::size_t>(row)), methods.at(static_cast<std::size_t>(row + 1)));
  return row + 1;
}

void EmailSettings::load(store::WorkstationConfig& config) {
  const std::string limit = config.ReadConfigValue(c::kStatementEmailLogLimitValue);
  // The local copy stays empty after the write, so the limit falls back to the default below. Text
  // that is not a number also gives the default, and numbers outside 1-9999, such as 0 or 20000,
  // are clamped to 1 or 9999.
  if (limit.empty()) config.WriteConfigValue(c::kStatementEmailLogLimitValue, c::kStatementEmailLogLimitDefault);
  const std::optional<int> number = wholeNumber(limit);
  logLimit = number ? std::clamp(*number, 1, 9999) : kDefaultStatementLogLimit;

  setVexoEmail(config.ReadConfigValue(c::kVexoEmailValue));
  senderAddress = config.ReadConfigValue(c::kAutoEmailFromValue);
  // A stored address is what selects "From:" on the next load.
  senderFrom = !senderAddress.empty();
  host = config.ReadConfigValue(c::kAutoEmailHostValue);
  port = config.ReadConfigValue(c::kAutoEmailPortValue);
  setStatementEmail(config.ReadConfigValue(c::kStatementEmailValue));
}

bool EmailSettings::save(store::WorkstationConfig& config) const {
  // With "Prompt me" chosen an empty sender is stored, so the next load selects "Prompt me" again.
  const std::string sender = senderFrom ? trimmed(senderAddress) : std::string();
  bool written = config.WriteConfigValue(c::kVexoEmailValue, vexoEmail());
  // Each write is made before the `&&`, so every value is still written after an earlier failure,
  // and `written` records whether any write failed.
  written = config.WriteConfigValue(c::kStatementEmailValue, statementEmail()) && written;
  written = config.WriteConfigValue(c::kAutoEmailFromValue, sender) && written;
  written = config.WriteConfigValue(c::kAutoEmailHostValue, host) && written;
  written = config.WriteConfigValue(c::kAutoEmailPortValue, port) && written;
  written = config.WriteConfigValue(c::kStatementEmailLogLimitValue, std::to_string(logLimit)) && written;
  return written;
}

bool IsValidEmailPort(const std::string& text) {
  const std::string value = trimmed(text);
  // One leading '+' is allowed: "+25" passes, while "-25" and "25a" are refused.
  return value.empty() || wholeNumber(value[0] == '+' ? value.substr(1) : value).has_value();
}

std::string EmailSetupHelpText() {
  return "VEXO reports can be e-mailed by three programs:\r\r"
         "  - the Quillcastor Emailer, which sends through the outgoing mail server (Host ISP name and Port) "
         "from the sender address given here;\r"
         "  - Mozilla Thunderbird, a free mail program that can be downloaded from www.thunderbird.net;\r"
         "  - a Microsoft compliant e-mail program, such as Outlook Express (the workstation's default mail "
         "program).\r\r"
         "Checked programs are tried from the top of the list down until one of them takes the report. "
         "Click the check box of a program to check or uncheck it; select a program and use the up and down "
         "arrows to change its place in the list.";
}

}  // namespace vexo::manager
