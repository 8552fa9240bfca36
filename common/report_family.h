// The five report families and the names each goes by in both programs: the
// letter the report manager keeps it under, the letter of the run line that
// hands a report to the processor, the stem of its report set file and its
// window caption.
#pragma once

#include <optional>
#include <string>

namespace vexo::common {

enum class ReportFamily { Cases, DocketCalendar, Transactions, RevenueAllocation, CaseManager };

inline constexpr ReportFamily kAllFamilies[] = {
    ReportFamily::Cases, ReportFamily::DocketCalendar, ReportFamily::Transactions,
    ReportFamily::RevenueAllocation, ReportFamily::CaseManager};

// The family letter c, d, t, r or m, and back (nothing for another letter).
char FamilyLetter(ReportFamily family);
std::optional<ReportFamily> FamilyFromLetter(char letter);

// The run line's family letter (column 8, the end of the report-kind code):
// C, D, T or W, and back (nothing for another letter). The case manager
// family has none: the report manager runs those reports itself.
std::optional<char> RunLineLetter(ReportFamily family);
std::optional<ReportFamily> FamilyFromRunLineLetter(char letter);

// The stem of the report set file name ("vcsdat", "vdcdat", "vtrdat",
// "vradat", "vcmdat").
std::string FamilyStem(ReportFamily family);

// The family's window caption ("VEXO for Cases" ...).
std::string FamilyCaption(ReportFamily family);

}  // namespace vexo::common
