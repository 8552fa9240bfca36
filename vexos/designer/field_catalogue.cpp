/*
 * Builds the designer's field catalogue for one report family and transaction type. The built-in
 * table is copied entry by entry, each entry getting its layout text and then the family rules
 * that rename, recode, disable or hide it. The page list follows, one page per page name with
 * visibility from the family. For case manager reports, beginSection, appendCaseManagerField and
 * addSecondaryPage then extend entries and pages after construction. Entries are found by code or
 * by a fixed slice of the caption.
 */
#include "vexos/designer/field_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "vexos/designer/catalogue_entries.h"
#include "vexos/designer/text_edits.h"

namespace vexo::designer {
namespace {

using store::ReportFamily;

bool in(int index, int first, int last) { return index >= first && index <= last; }

// The pages of the page control, in page order, with their captions.
struct PageName {
  CataloguePage page;
  const char* caption;
};
constexpr PageName kPageNames[] = {
    {CataloguePage::Client, "Clien&t"},
    {CataloguePage::Case, "&Case"},
    {CataloguePage::CaseDescription, "Case &Description"},
    {CataloguePage::Split, "S&plit"},
    {CataloguePage::Fee, "&Fee, Cost && Trust"},
    {CataloguePage::Receivables, "&A/R - Ret. Bal."},
    {CataloguePage::Realization, "&Realization"},
    {CataloguePage::EmployeeDateDescription, "Em&ployee, date, description"},
    {CataloguePage::Financial, "&Financial"},
    {CataloguePage::Allocation, "&Allocation"},
    {CataloguePage::Calendar, "C&alendar"},
    {CataloguePage::CaseManager, "C&ase Manager"},
    {CataloguePage::Ranges, "Ra&nges"},
    {CataloguePage::Calculated, "Calc&ulated Fields"},
};

// Rule D of the transactions catalogue: the types whose entries it takes
// off the page (disabled on the Employee, date, description page, hidden
// elsewhere).
bool transactionRuleD(int index, int type) {
  // The tests are independent and any match removes the entry; type 3 at index 245, for instance,
  // matches both the first test and the last.
  if (type >= 0 && type <= 3 && (in(index, 219, 242) || index == 245)) return true;
  if (type >= 4 && type <= 7 && (in(index, 188, 218) || in(index, 243, 244))) return true;
  if (type == 4 && (in(index, 238, 240) || index == 245)) return true;
  if (type >= 5 && type <= 7 && index == 242) return true;
  if (type == 3 && (in(index, 189, 195) || index == 197 || (index >= 203 && index <= 245) || index == 301))
    return true;
  return false;
}

// Non-case families: client and case entries that have no data behind them.
bool disabledOutsideCases(int index) {
  // These are the client and case entries with no data outside the case family.
  return in(index, 3, 9) || in(index, 18, 23) || in(index, 81, 84) || in(index, 90, 94) ||
         in(index, 96, 100) || index == 187;
}

}  // namespace

std::string LayoutNumber(int value) {
  char text[16];
  // Clamping makes "%3d" always three characters, so layout fields stay at fixed places: 1200
  // prints "999" and -5 prints "  0".
  std::snprintf(text, sizeof text, "%3d", std::clamp(value, 0, 999));
  return text;
}

std::string LayoutText(int left, int top, int width, char kind) {
  // LayoutText(132, 16, 30, ' ') gives "132 16 30 ", the ten-character form also written literally
  // by the family rules.
  return LayoutNumber(left) + LayoutNumber(top) + LayoutNumber(width) + kind;
}

FieldCatalogue::FieldCatalogue(const CatalogueOptions& options) : m_options(options) {
  addBuiltInEntries();
  buildPages();
}

const CatalogueEntry& FieldCatalogue::entry(int index) const {
  if (index < 0 || index > last())
    throw std::out_of_range("catalogue entry " + std::to_string(index) + " does not exist");
  return m_entries[static_cast<std::size_t>(index)];
}

int FieldCatalogue::layoutWidth(int index) const {
  const std::string& text = layout(index);
  int width = 0;
  // Reads characters 6-8, the width, skipping spaces: "132 16 30 " gives 30. Any other non-digit
  // there makes the width 0.
  for (std::size_t i = 6; i < 9 && i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    if (text[i] < '0' || text[i] > '9') return 0;
    width = width * 10 + (text[i] - '0');
  }
  return width;
}

char FieldCatalogue::layoutKind(int index) const {
  const std::string& text = layout(index);
  // A layout of nine or fewer characters has no kind and reads as ' '.
  return text.size() > 9 ? text[9] : ' ';
}

std::optional<int> FieldCatalogue::find(std::string_view key) const {
  // A linear scan, so a code held by several entries resolves to the lowest index. Under revenue
  // allocation, entries 3 and 7 both get "cA04", and the search returns 3.
  for (int i = 0; i <= last(); ++i)
    if (m_entries[static_cast<std::size_t>(i)].code == key) return i;
  return std::nullopt;
}

std::optional<int> FieldCatalogue::findCaseManagerField(std::string_view fileAndField) const {
  for (int i = 0; i <= last(); ++i) {
    const std::string& caption = m_entries[static_cast<std::size_t>(i)].caption;
    // Captions shorter than 31 characters are skipped; the zero-based slice 26..30 is characters
    // 27-31.
    if (caption.size() >= 31 && std::string_view(caption).substr(26, 5) == fileAndField) return i;
  }
  return std::nullopt;
}

// ---- Built-in entries and the family rules ------------------------------------------

void FieldCatalogue::addBuiltInEntries() {
  m_entries.reserve(kBuiltInEntries.size());
  for (int i = 0; i < kBuiltInCount; ++i) {
    const BuiltInEntry& b = kBuiltInEntries[static_cast<std::size_t>(i)];
    CatalogueEntry e;
    e.code = b.code;
    e.caption = b.caption;
    char kind = b.kind;
    // Entry 25's kind comes from the AltIDCap option: 'C' when set, otherwise ' '.
    if (i == 25) kind = m_options.altIdCap ? 'C' : ' ';
    e.layout = LayoutText(b.left, b.top, b.width, kind);
    e.labelText = e.caption;
    e.page = BuiltInPage(i);
    e.labelLeft = b.left;
    e.labelTop = b.top;
    e.labelWidth = BuiltInLabelWidth(i);
    e.alignRight = in(i, 27, 66);
    // The rules run before the entry is stored, so they can overwrite its code, caption, layout
    // and state and can test the page just assigned.
    applyFamilyRules(i, e);
    m_entries.push_back(std::move(e));
  }
}

void FieldCatalogue::applyFamilyRules(int i, CatalogueEntry& e) const {
  const ReportFamily family = m_options.family;
  const int type = m_options.transactionType;
  std::string& text = e.labelText;

  // Label texts.
  if (family == ReportFamily::CaseManager) {
    // Case manager labels are cut to 26 characters, the label part of the composite caption.
    text = text.substr(0, 26);
    if (i == 1) text.clear();
    if (i == 2) {
      text = "Client Full Name";
      e.layout = "  2 30 72 ";
    }
  }
  if (family == ReportFamily::RevenueAllocation) {
    // One State/Zip field stands for the client's state and zip: entry 7
    // is the usable one, entry 3 keeps its place greyed.
    if (i == 3 || i == 7) {
      // Caption and label both change, and both entries take one code; which of the two stays
      // usable is decided under States.
      e.caption = text = "State/Zip";
      e.layout = "132 16 30 ";
      e.code = "cA04";
    }
    if (i == 12 || i == 13) ReplaceFirstNoCase(text, "Coordinating atty", "Client attorney");
    // Type 1 prefixes "Fee ", any other type "Cost ".
    if (i == 252 || i == 253) text = (type == 1 ? "Fee " : "Cost ") + text;
    if (type == 2 && in(i, 254, 269)) {
      // For type 2, odd entries 254-269 swap "fee" for "cost" and even ones lose their label; even
      // ones up to 268 are also disabled below.
      if (i % 2 == 1) ReplaceFirstNoCase(text, "fee", "cost");
      else text.clear();
    }
    if (type == 2 && in(i, 270, 272)) ReplaceFirst(text, "Fee", "Cost");
  }
  if (in(i, 192, 195)) {
    if (type == 0) ReplaceFirstNoCase(text, "hours", "hours/units");
    if (type == 2) ReplaceFirstNoCase(text, "hours", "units");
  }
  if (i == 199) {
    if (type == 0 || type == 1) text = "Fee/Direct Cost/Indirect Cost";
    if (type == 3) text = "Debit/Credit";
  }
  if (family == ReportFamily::Transactions && type >= 4 && type <= 7) {
    // Both tables are indexed by type - 4; type 5 prefixes entry 235 with "Payment" and adds "
    // payment $" to entries 219-226.
    static const char* const kDatePrefix[] = {"Billing", "Payment", "Adjustment", "Transfer"};
    static const char* const kAmountSuffix[] = {" billing $", " payment $", " adjustment $", " transfer $"};
    if (i == 235) text = kDatePrefix[type - 4] + text;
    if (in(i, 219, 226)) text += kAmountSuffix[type - 4];
  }
  if (type == 4 && i == 236) text = "Pmt date (range only)";
  if (type == 4 && i == 237) text = "CutOff date";

  // States.
  auto disable = [&e] { e.state = EntryState::Disabled; };
  auto hide = [&e] { e.state = EntryState::Hidden; };
  if (family != ReportFamily::Cases) {
    if (i == 300 || i == 302) hide();
    // The exemption keeps entry 7, the usable State/Zip, enabled while entry 3 stays greyed.
    if (disabledOutsideCases(i) && !(family == ReportFamily::RevenueAllocation && i == 7)) disable();
    if (family == ReportFamily::CaseManager && i == 1) disable();
  } else if (i == 167 || i == 168) {
    hide();
  }
  if (family == ReportFamily::RevenueAllocation) {
    if (i == 85 && type == 2) disable();
    if (i == 86 && type == 1) disable();
    if (i == 86 && type == 2) e.code = "cB15";
    if (type == 2 && in(i, 254, 268) && i % 2 == 0) disable();
    if (i == 280 && type == 1) disable();
  }
  if (family == ReportFamily::Transactions) {
    // Entries removed by rule D are hidden except on the Employee, date, description page, where
    // they stay in place disabled; the other transaction rules reach only entries rule D kept.
    if (transactionRuleD(i, type)) {
      if (e.page == CataloguePage::EmployeeDateDescription) disable();
      else hide();
    } else {
      if (in(i, 227, 234) && type != 4) disable();
      if (i == 199 && type == 1) disable();
      if (i == 301 && type != 1) hide();
    }
  }
}

// ---- Pages ----------------------------------------------------------------------------

void FieldCatalogue::buildPages() {
  const ReportFamily family = m_options.family;
  const int type = m_options.transactionType;
  // One page per name, in table order, so Ranges and Calculated end the list; a page left unset by
  // the switch stays invisible.
  for (const PageName& name : kPageNames) {
    PageInfo info;
    info.page = name.page;
    info.caption = name.caption;
    switch (name.page) {
      case CataloguePage::Client:
      case CataloguePage::Case:
      case CataloguePage::CaseDescription:
      case CataloguePage::Ranges:
        info.visible = true;
        break;
      case CataloguePage::Split:
      case CataloguePage::Fee:
      case CataloguePage::Receivables:
      case CataloguePage::Realization:
        info.visible = family == ReportFamily::Cases;
        break;
      case CataloguePage::EmployeeDateDescription:
        info.visible = family == ReportFamily::Transactions && type < 4;
        // Type 3 renames the page; it stays invisible unless the family is transactions.
        if (type == 3) info.caption = "D&ate, Description";
        break;
      case CataloguePage::Financial:
        info.visible = family == ReportFamily::Transactions;
        break;
      case CataloguePage::Allocation:
        info.visible = family == ReportFamily::RevenueAllocation;
        break;
      case CataloguePage::Calendar:
        info.visible = family == ReportFamily::DocketCalendar;
        break;
      case CataloguePage::CaseManager:
        info.visible = family == ReportFamily::CaseManager;
        break;
      case CataloguePage::Calculated:
        info.visible = family == ReportFamily::Cases || family == ReportFamily::RevenueAllocation;
        break;
      case CataloguePage::SecondaryCaseManager:
        break;
    }
    m_pages.push_back(std::move(info));
  }
}

PageInfo& FieldCatalogue::page(CataloguePage page, int section) {
  for (PageInfo& info : m_pages)
    if (info.page == page && (page != CataloguePage::SecondaryCaseManager || info.section == section)) return info;
  // Raised, for example, for a secondary page whose section was never added.
  throw std::out_of_range("the catalogue has no such page");
}

const PageInfo& FieldCatalogue::page(CataloguePage page, int section) const {
  // The const lookup reuses the non-const search and hands back a const reference.
  return const_cast<FieldCatalogue*>(this)->page(page, section);
}

// ---- Case manager fields ---------------------------------------------------------------

std::optional<int> FieldCatalogue::appendCaseManagerField(int section, const std::string& caption,
                                                           const std::string& layout, LabelPlace place) {
  // Once the list reaches kLastPossible, nothing is appended and the running number does not
  // advance.
  if (last() >= kLastPossible) return std::nullopt;
  ++m_caseManagerCount;
  char code[8];
  // The running number starts at 1 and the mask keeps three hex digits: the 26th field gets
  // "m01a".
  std::snprintf(code, sizeof code, "m%03x", static_cast<unsigned>(m_caseManagerCount) & 0xfffu);
  CatalogueEntry e;
  e.code = code;
  e.caption = caption;
  e.layout = layout;
  e.labelText = caption.substr(0, 26);
  // Section 0 belongs to the main case manager page, every other section to its secondary page.
  e.page = section == 0 ? CataloguePage::CaseManager : CataloguePage::SecondaryCaseManager;
  e.section = section;
  e.labelLeft = place.left;
  e.labelTop = place.top;
  e.labelWidth = kCaseManagerLabelWidth;
  m_entries.push_back(std::move(e));
  return last();
}

void FieldCatalogue::addSecondaryPage(int section, const std::string& caption) {
  PageInfo info;
  info.page = CataloguePage::SecondaryCaseManager;
  info.caption = caption;
  info.visible = true;
  info.enabled = false;
  info.section = section;
  // Secondary pages follow the case manager page; Ranges and Calculated stay last.
  m_pages.insert(m_pages.end() - 2, std::move(info));
}

void FieldCatalogue::beginSection(int section) {
  // A negative section is ignored.
  if (section < 0) return;
  // New slots are filled with the next index, so skipped sections start and end at once: with
  // last() at 302, beginSection(2) on an empty list gives {303, 303, 303}.
  if (static_cast<int>(m_sectionStarts.size()) <= section)
    m_sectionStarts.resize(static_cast<std::size_t>(section) + 1, last() + 1);
  m_sectionStarts[static_cast<std::size_t>(section)] = last() + 1;
}

std::vector<int> FieldCatalogue::sectionStarts() const {
  std::vector<int> starts = m_sectionStarts;
  // The closing kLastPossible bounds the last section.
  starts.push_back(kLastPossible);
  return starts;
}

}  // namespace vexo::designer
