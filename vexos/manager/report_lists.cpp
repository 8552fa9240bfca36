/*
 * Builds the manager window's lists from a report set. Each report the set lists gives a list
 * text, a key made of the list text and its directory AutoInc, a three-character number, a padded
 * name followed by that number, and a cleaned name that is added only once. The key, name-number
 * and name lists are sorted case-blind by ListOrder, while the numbers sort as plain bytes.
 * EntryName and EntryTypeDigit read a list text back, skipping the leading type digit for families
 * that carry one.
 */
#include "vexos/manager/report_lists.h"

#include <algorithm>
#include <cctype>

#include "common/delphi_format.h"
#include "vexos/store/record_text.h"

namespace vexo::manager {
namespace {

std::string folded(const std::string& text) {
  std::string result = text;
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return result;
}

// ListOrder treats two strings as equal only when their bytes match, so the stable sort gives the
// same result an unstable one would.
void sortList(std::vector<std::string>& list) { std::stable_sort(list.begin(), list.end(), ListOrder); }

}  // namespace

bool ListOrder(const std::string& a, const std::string& b) {
  const std::string fa = folded(a), fb = folded(b);
  // For example, "abc" and "ABC" fold to the same text, so byte order decides the tie: "ABC"
  // (0x41) sorts before "abc" (0x61).
  return fa != fb ? fa < fb : a < b;
}

ReportLists BuildReportLists(const store::ReportSet& set) {
  ReportLists lists;
  for (const store::ReportEntry& entry : set.Reports()) {
    const std::string listText = set.ListText(entry);
    const std::string number = common::padLeft(std::to_string(entry.number), 3);
    lists.listTexts.push_back(listText);
    lists.keyList.push_back(listText + std::to_string(entry.directoryAutoInc));
    lists.numberList.push_back(number);
    lists.nameNumberList.push_back(entry.paddedName() + number);
    const std::string clean = store::ComparableReportName(entry.name);
    // The linear search keeps the first report of each cleaned name and drops later ones, so two
    // reports whose names differ only in trailing blanks share one entry.
    if (std::find(lists.nameList.begin(), lists.nameList.end(), clean) == lists.nameList.end())
      lists.nameList.push_back(clean);
  }
  // The set lists its reports in this same order, so entry i of the list is
  // report i of the set; the list texts need no sort of their own.
  sortList(lists.keyList);
  // The numbers are sorted by plain byte order rather than ListOrder, because they have no letters
  // to fold.
  std::sort(lists.numberList.begin(), lists.numberList.end());
  sortList(lists.nameNumberList);
  sortList(lists.nameList);
  return lists;
}

std::string EntryName(const std::string& listText, store::ReportFamily family) {
  // The name is 14 characters long and starts one character later for families with a type digit,
  // since that digit fills the first place.
  return store::TextAt(listText, store::FamilyHasTypeDigit(family) ? 2 : 1, 14);
}

int EntryTypeDigit(const std::string& listText, store::ReportFamily family) {
  // Families without a type digit, and an empty list text, give -1.
  if (!store::FamilyHasTypeDigit(family) || listText.empty()) return -1;
  const char digit = listText[0];
  // Only the digits '0' to '7' count as a type; for example '8' or a letter gives -1.
  return digit >= '0' && digit <= '7' ? digit - '0' : -1;
}

}  // namespace vexo::manager
