/*
 * Answers fixed facts of each report family from one table indexed by the ReportFamily value, so
 * its rows must stay in the enum's order; widths that follow from others are computed rather than
 * stored.
 */
#include "vexos/store/report_family.h"

#include <stdexcept>

namespace vexo::store {
namespace {

struct FamilyFacts {
  const char* layout;
  int slotWidth;
  int numberPosition;
  const char* stackCode;
};

const FamilyFacts& facts(ReportFamily family) {
  static const FamilyFacts kFacts[] = {
      {"VEXOCASE", 17, 15, "VC"},
      {"VEXOCASE", 17, 15, "VD"},
      {"VEXOCASE", 18, 16, "VT"},
      {"VEXOREV", 18, 16, "VW"},
      {"VEXOREV", 20, 18, "VM"},
  };
  const auto index = static_cast<std::size_t>(family);
  // A value past the table raises std::out_of_range instead of reading beyond it.
  if (index >= std::size(kFacts)) throw std::out_of_range("unknown report family");
  return kFacts[index];
}

}  // namespace

std::string ReportSetFileName(ReportFamily family, const std::string& wsid) {
  return FamilyStem(family) + wsid + ".qf";
}

std::string TemplateFileName(ReportFamily family) { return FamilyStem(family) + "01.clo"; }

std::string FamilyLayoutName(ReportFamily family) { return facts(family).layout; }

int RptDataWidth(ReportFamily family) {
  // Decided by layout name: r and m give 78, the VEXOCASE families 64.
  return FamilyLayoutName(family) == "VEXOREV" ? 78 : 64;
}

int CompanionTextWidth(ReportFamily family) { return RptDataWidth(family) - 7; }

int DirectorySlotWidth(ReportFamily family) { return facts(family).slotWidth; }

int DirectoryNumberPosition(ReportFamily family) { return facts(family).numberPosition; }

int DirectoryExtraWidth(ReportFamily family) {
  // Characters between the 14-character name and the number: 15 - 1 - 14 = 0, 16 gives 1, 18 gives
  // 3.
  return DirectoryNumberPosition(family) - 1 - 14;
}

// A directory record holds three slots: 17 gives 51.
int DirectoryRecordWidth(ReportFamily family) { return 3 * DirectorySlotWidth(family); }

std::string StackReportCode(ReportFamily family) { return facts(family).stackCode; }

bool FamilyHasTypeDigit(ReportFamily family) {
  return family == ReportFamily::Transactions || family == ReportFamily::RevenueAllocation;
}

bool FamilyHasRowLayout(ReportFamily family) {
  return family != ReportFamily::DocketCalendar && family != ReportFamily::Transactions;
}

}  // namespace vexo::store
