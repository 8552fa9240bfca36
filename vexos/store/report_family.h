// What each report family fixes about its report set file in the report
// manager: file name, table layout, record widths and the shape of its
// directory slots. The family itself and its letters are common to both
// programs.
#pragma once

#include <string>

#include "common/report_family.h"

namespace vexo::store {

using vexo::common::FamilyCaption;
using vexo::common::FamilyFromLetter;
using vexo::common::FamilyLetter;
using vexo::common::FamilyStem;
using vexo::common::kAllFamilies;
using vexo::common::ReportFamily;

// The report set file is the family's stem + workstation id + ".qf", its
// template stem + "01.clo".
std::string ReportSetFileName(ReportFamily family, const std::string& wsid);
std::string TemplateFileName(ReportFamily family);

// The table layout of the set: "VEXOCASE" (c, d, t) or "VEXOREV" (r, m).
std::string FamilyLayoutName(ReportFamily family);
// Characters of `rptdata`: 64 (VEXOCASE) or 78 (VEXOREV).
int RptDataWidth(ReportFamily family);
// Characters an annotation record or a multiple-range record holds: the
// `rptdata` width minus 7 (57 or 71).
int CompanionTextWidth(ReportFamily family);

// Directory slots: width of one slot (17, 18 or 20), position of the report
// number within a slot counted from 1 (15, 16 or 18), characters of the
// family's extra field between name and number (0, 1 type digit, 3 category)
// and the record text of three slots (51, 54 or 60).
int DirectorySlotWidth(ReportFamily family);
int DirectoryNumberPosition(ReportFamily family);
int DirectoryExtraWidth(ReportFamily family);
int DirectoryRecordWidth(ReportFamily family);

// The stack report code of the family ("VC", "VD", "VT", "VW", "VM").
std::string StackReportCode(ReportFamily family);

// Families whose directory entries carry a type digit in front of the name
// in the report list (transactions, revenue allocation).
bool FamilyHasTypeDigit(ReportFamily family);
// Families whose fields are placed by column and stacked line (c, r, m)
// rather than by column, width and lines (d, t).
bool FamilyHasRowLayout(ReportFamily family);

}  // namespace vexo::store
