#include "vexos/manager/choice_dialogs.h"

#include <algorithm>

#include "platform/ui/ui.h"

namespace vexo::manager {

namespace {

bool blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

EmailRecipientChoice::EmailRecipientChoice(std::vector<std::string> recipients, std::string proposed)
    : text(std::move(proposed)), m_recipients(std::move(recipients)) {}

void EmailRecipientChoice::show() {
  m_cancelled = true;
  if (blank(text) && !m_recipients.empty()) text = m_recipients.front();
}

DuplicateNameChoice::DuplicateNameChoice(store::DuplicateNamePrompt prompt) : m_prompt(std::move(prompt)) {}

bool DuplicateNameChoice::accept(const std::string& newName) {
  if (blank(newName)) {
    platform::ui::showInformation("You must supply a new name for the report\ror click on Cancel to end this operation.");
    return false;
  }
  if (const auto refusal = store::ReportNameRefusal(newName)) {
    platform::ui::showError(*refusal);
    return false;
  }
  m_newName = newName;
  m_given = true;
  return true;
}

int WindowWidthForTitle(int titleWidth, int barHeight) { return titleWidth + titleWidth / 5 + 5 * barHeight; }

TypedReportName LimitTypedReportName(const std::string& typed, std::size_t cursor) {
  const std::size_t limit = kReportNameLength;
  cursor = std::min(cursor, typed.size());
  if (typed.size() <= limit) return {typed, cursor, ""};
  // The newest characters stand just before the cursor; those beyond the
  // limit go, and so do any the cursor does not reach back to (a text set
  // whole, cursor at its start), from the end.
  const std::size_t excess = typed.size() - limit;
  const std::size_t from = cursor >= excess ? cursor - excess : limit;
  TypedReportName result;
  result.kept = typed.substr(0, from) + typed.substr(from + excess);
  result.cursor = cursor >= excess ? from : std::min(cursor, limit);
  result.note = "A report name has at most " + std::to_string(limit) + " characters: \"" +
                typed.substr(from, excess) + "\" was left out.";
  return result;
}

}  // namespace vexo::manager
