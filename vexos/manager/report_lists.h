// The report list of the manager window and the four name lists it keeps
// beside it, built from the directory of the family's report set.
#pragma once

#include <string>
#include <vector>

#include "vexos/store/report_family.h"
#include "vexos/store/report_set.h"

namespace vexo::manager {

// The lists, each sorted the way the window's lists sort: case-blind, ties
// by their bytes.
struct ReportLists {
  // `ListBox1`: the 14-character names, the type digit in front for
  // transactions and revenue allocation.
  std::vector<std::string> listTexts;
  // `ReportKeyList`: list text + the AutoInc of the report's directory record.
  std::vector<std::string> keyList;
  // `ReportNumberList`: the three-character numbers, sorted as text.
  std::vector<std::string> numberList;
  // `ReportNameNumberList`: 14-character name + three-character number.
  std::vector<std::string> nameNumberList;
  // `ReportNameList`: the names right-trimmed, byte A0 hex read as a blank;
  // duplicates once.
  std::vector<std::string> nameList;
};

// Builds the lists from the reports the set lists (family m: the selected
// category only).
ReportLists BuildReportLists(const store::ReportSet& set);

// The 14 name characters of a list text (from character 2 for families with
// a type digit).
std::string EntryName(const std::string& listText, store::ReportFamily family);
// The type digit of a list text (families t and r), or -1.
int EntryTypeDigit(const std::string& listText, store::ReportFamily family);

// The case-blind order of the window's sorted lists.
bool ListOrder(const std::string& a, const std::string& b);

}  // namespace vexo::manager
