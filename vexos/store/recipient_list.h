// The e-mail recipients a workstation has chosen for stacked reports: a text
// file in the data folder, one recipient per line, kept sorted without
// duplicates, and the choice of a recipient from it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexo::store {

// data folder + "/VEmlTo" + WSID + ".LST" (found whatever its case).
std::string RecipientListPath(const std::string& dataFolder, const std::string& wsid);

// The recipients of the file, sorted without regard to case, each once;
// empty when the file is missing or unreadable.
std::vector<std::string> ReadRecipientList(const std::string& path);
// Adds `recipient` in its sorted place unless it is there already (compared
// without regard to case).
void AddRecipient(std::vector<std::string>& list, const std::string& recipient);

// `TEMailF` ("Please select an email recipient for this report"): shows the
// list with entry `selected` chosen, and answers the entry chosen or the text
// typed, or nothing for Cancel.
using RecipientDialog = std::function<std::optional<std::string>(const std::vector<std::string>& list,
                                                                 std::optional<std::size_t> selected)>;

// `ChooseEmailRecipient`: offers the list (or, without a list file, the given
// recipient alone) and takes the answer. True when a recipient that is not
// blank was chosen: `recipient` holds it, and the list file holds it too (a
// list that cannot be saved is reported, the choice stands). Cancel, a blank
// answer or one that holds a line break (refused with a message) leave
// `recipient` unchanged and give false.
bool ChooseEmailRecipient(const std::string& dataFolder, const std::string& wsid, std::string& recipient,
                          const RecipientDialog& dialog);

}  // namespace vexo::store
