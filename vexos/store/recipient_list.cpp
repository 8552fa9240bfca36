/*
 * Keeps a workstation's list of e-mail recipients in a line-list file, sorted without regard to
 * case and without duplicates, and runs one choice of a recipient through a dialog the caller
 * supplies. ReadRecipientList passes each trimmed line through AddRecipient, so an unsorted file
 * still comes back in order; ChooseEmailRecipient reads the list, preselects the current
 * recipient, asks the dialog, then adds the answer and writes the list back.
 */
#include "vexos/store/recipient_list.h"

#include <algorithm>
#include <cctype>

#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "vexos/store/line_list_file.h"
#include "vexos/store/record_text.h"

namespace vexo::store {
namespace {

// Addresses compare without regard to ASCII case, as mail systems read them.
int compareCaseBlind(const std::string& a, const std::string& b) {
  // Compares the common prefix; when that is equal the shorter text sorts first, so "ab" precedes
  // "ABC" and "Ab" equals "aB".
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

std::string RecipientListPath(const std::string& dataFolder, const std::string& wsid) {
  return platform::paths::resolveCase(platform::paths::join(dataFolder, "VEmlTo" + wsid + ".LST"));
}

void AddRecipient(std::vector<std::string>& list, const std::string& recipient) {
  // lower_bound needs the list already sorted in this case-blind order, which building it only
  // through AddRecipient keeps.
  const auto at = std::lower_bound(list.begin(), list.end(), recipient, [](const std::string& a, const std::string& b) {
    return compareCaseBlind(a, b) < 0;
  });
  // A match differing only in case keeps the stored spelling: adding "Bob" to a list holding "bob"
  // changes nothing.
  if (at != list.end() && compareCaseBlind(*at, recipient) == 0) return;
  list.insert(at, recipient);
}

std::vector<std::string> ReadRecipientList(const std::string& path) {
  std::vector<std::string> list;
  for (const std::string& line : ReadLineList(path).lines) AddRecipient(list, Trim(line));
  return list;
}

bool ChooseEmailRecipient(const std::string& dataFolder, const std::string& wsid, std::string& recipient,
                          const RecipientDialog& dialog) {
  const std::string path = RecipientListPath(dataFolder, wsid);
  std::vector<std::string> list = ReadRecipientList(path);
  // Without a list file only the current recipient is offered.
  if (!platform::paths::exists(path) && !IsBlank(recipient)) list = {Trim(recipient)};
  std::optional<std::size_t> selected;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (compareCaseBlind(list[i], Trim(recipient)) == 0) selected = i;

  const std::optional<std::string> answer = dialog(list, selected);
  if (!answer || IsBlank(*answer)) return false;
  const std::string chosen = Trim(*answer);
  // One recipient per line of the list file: a line break would make two.
  if (chosen.find_first_of("\r\n") != std::string::npos) {
    platform::ui::showError("An e-mail recipient cannot span more than one line.");
    return false;
  }
  recipient = chosen;
  // The answer joins the list before saving; a failed save only warns, and the answer still
  // stands.
  AddRecipient(list, chosen);
  std::string error;
  if (!WriteLineList(path, list, error))
    platform::ui::showWarning("The list of e-mail recipients could not be saved.\r\r" + error);
  return true;
}

}  // namespace vexo::store
