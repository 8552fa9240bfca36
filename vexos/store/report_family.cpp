#include "vexos/store/report_family.h"

#include <stdexcept>

namespace vexo::store {
namespace {

struct FamilyFacts {
  char letter;
  const char* stem;
  const char* layout;
  int slotWidth;
  int numberPosition;
  const char* caption;
  const char* stackCode;
};

const FamilyFacts& facts(ReportFamily family) {
  static const FamilyFacts kFacts[] = {
      {'c', "vcsdat", "VEXOCASE", 17, 15, "VEXO for Cases", "VC"},
      {'d', "vdcdat", "VEXOCASE", 17, 15, "VEXO for Docket Calendar", "VD"},
      {'t', "vtrdat", "VEXOCASE", 18, 16, "VEXO for Transactions", "VT"},
      {'r', "vradat", "VEXOREV", 18, 16, "VEXO for Revenue Allocation", "VW"},
      {'m', "vcmdat", "VEXOREV", 20, 18, "VEXO for Case Manager", "VM"},
  };
  const auto index = static_cast<std::size_t>(family);
  if (index >= std::size(kFacts)) throw std::out_of_range("unknown report family");
  return kFacts[index];
}

}  // namespace

char FamilyLetter(ReportFamily family) { return facts(family).letter; }

std::optional<ReportFamily> FamilyFromLetter(char letter) {
  for (ReportFamily family : kAllFamilies)
    if (facts(family).letter == letter) return family;
  return std::nullopt;
}

std::string FamilyStem(ReportFamily family) { return facts(family).stem; }

std::string ReportSetFileName(ReportFamily family, const std::string& wsid) {
  return FamilyStem(family) + wsid + ".qf";
}

std::string TemplateFileName(ReportFamily family) { return FamilyStem(family) + "01.clo"; }

std::string FamilyLayoutName(ReportFamily family) { return facts(family).layout; }

int RptDataWidth(ReportFamily family) {
  return FamilyLayoutName(family) == "VEXOREV" ? 78 : 64;
}

int CompanionTextWidth(ReportFamily family) { return RptDataWidth(family) - 7; }

int DirectorySlotWidth(ReportFamily family) { return facts(family).slotWidth; }

int DirectoryNumberPosition(ReportFamily family) { return facts(family).numberPosition; }

int DirectoryExtraWidth(ReportFamily family) {
  return DirectoryNumberPosition(family) - 1 - 14;
}

int DirectoryRecordWidth(ReportFamily family) { return 3 * DirectorySlotWidth(family); }

std::string FamilyCaption(ReportFamily family) { return facts(family).caption; }

std::string StackReportCode(ReportFamily family) { return facts(family).stackCode; }

bool FamilyHasTypeDigit(ReportFamily family) {
  return family == ReportFamily::Transactions || family == ReportFamily::RevenueAllocation;
}

bool FamilyHasRowLayout(ReportFamily family) {
  return family != ReportFamily::DocketCalendar && family != ReportFamily::Transactions;
}

}  // namespace vexo::store
