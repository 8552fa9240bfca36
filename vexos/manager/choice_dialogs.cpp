#include "vexos/manager/choice_dialogs.h"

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
  m_newName = newName;
  m_given = true;
  return true;
}

int WindowWidthForTitle(int titleWidth, int barHeight) { return titleWidth + titleWidth / 5 + 5 * barHeight; }

}  // namespace vexo::manager
