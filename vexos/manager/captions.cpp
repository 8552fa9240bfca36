/*
 * Builds caption strings from plain values: the manager's caption, the captions of the commands
 * for the selected report, and the designer's caption. The designer's caption starts from the
 * manager's caption and has category and transaction-type text spliced in.
 */
#include "vexos/manager/captions.h"

#include <array>

namespace vexo::manager {

std::string ManagerCaption(store::ReportFamily family, bool stackerCall, const std::string& stackFileName) {
  std::string caption = store::FamilyCaption(family);
  if (stackerCall)
    caption += "  - Report Stacker Mode -     Stack Name: " + stackFileName.substr(0, stackFileName.find('.'));
  return caption;
}

SelectionCaptions CaptionsForSelection(const std::string& trimmedName) {
  SelectionCaptions captions;
  // With no name, every command keeps its default caption from SelectionCaptions.
  if (trimmedName.empty()) return captions;
  const std::string quoted = " '" + trimmedName + "'";
  captions.modify = "&Modify" + quoted;
  captions.copy = "&Copy" + quoted;
  captions.print = "&Print" + quoted;
  captions.rename = "Chan&ge name of " + quoted;
  captions.remove = "De&lete" + quoted;
  captions.annotate = "A&nnotate" + quoted;
  captions.mailLabels = "Mailing La&bels for" + quoted;
  return captions;
}

std::string TransactionTypeText(int type) {
  static const std::array<const char*, 8> texts = {
      "  (fees and costs)", "  (fees)",     "  (costs)",       "  (trust activity)",
      "  (billings)",       "  (payments)", "  (adustments)",  "  (retainer transfers)"};
  // Any type outside 0-7, negatives included, adds nothing.
  if (type < 0 || type >= static_cast<int>(texts.size())) return {};
  return texts[static_cast<std::size_t>(type)];
}

std::string DesignerCaption(const std::string& managerCaption, store::ReportFamily family,
                            const std::string& category, int transactionType, bool stackerCall,
                            const std::string& reportName) {
  std::string caption = managerCaption;
  if (family == store::ReportFamily::CaseManager && !category.empty()) {
    std::string trimmed = category;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    caption += "  ( " + trimmed + " )";
  }
  const std::string typeText = TransactionTypeText(transactionType);
  if (stackerCall && !typeText.empty()) {
    const std::size_t at = caption.find("- Report Stacker Mode");
    // The type text lands after the two blanks that ManagerCaption puts before the marker, e.g. "X
    // (payments)- Report Stacker Mode -". Without the marker, the caption is left as it is.
    if (at != std::string::npos) caption = caption.substr(0, at) + typeText + caption.substr(at);
  }
  return caption + (stackerCall ? "    ReportName:  " : std::string(12, ' ')) + reportName;
}

}  // namespace vexo::manager
