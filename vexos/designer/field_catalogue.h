// The designer's field catalogue: every field a report of one family may use,
// each with the label it shows on the catalogue's pages (text, place, state).
// Built anew for every showing of the designer from the built-in entries and
// the family's rules; a case manager report's description files append their
// fields afterwards.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexos/store/report_family.h"

namespace vexo::designer {

// ---- Pages ------------------------------------------------------------------------
// The pages of the catalogue's page control in page order. The pages of a
// case manager report's secondary description files follow CaseManager;
// Ranges and Calculated always come last.
enum class CataloguePage {
  Client, Case, CaseDescription, Split, Fee, Receivables, Realization, EmployeeDateDescription,
  Financial, Allocation, Calendar, CaseManager, SecondaryCaseManager, Ranges, Calculated
};

struct PageInfo {
  CataloguePage page;
  std::string caption;  // with its "&" accelerator ("&&" for a literal "&")
  bool visible = false; // tab-visible
  bool enabled = true;
  int section = 0;      // SecondaryCaseManager: the description file's number (1..)
  std::string hint;     // case manager: the linking field ("%-26s%4s")
};

// ---- Entries ------------------------------------------------------------------------
enum class EntryState { Enabled, Disabled, Hidden };

struct CatalogueEntry {
  std::string code;     // family letter + field code ("cA01"); case manager: "m" + 3 hex digits
  std::string caption;  // case manager: the 36-character composite text
  std::string layout;   // left, top, width (3 characters each), kind; 12 characters for
                        // a secondary description file's field (+ its field code)
  std::string labelText;
  EntryState state = EntryState::Enabled;
  CataloguePage page = CataloguePage::Client;
  int section = 0;      // case manager: 0 the main description file, k secondary file k
  int labelLeft = 0;    // where the label was made (120 dots per inch)
  int labelTop = 0;
  int labelWidth = 0;
  bool alignRight = false;
};

// Where a label is made on its page (120 dots per inch).
struct LabelPlace {
  int left = 0;
  int top = 0;
};

struct CatalogueOptions {
  store::ReportFamily family = store::ReportFamily::Cases;
  int transactionType = -1;  // TransactionType
  bool altIdCap = false;     // the system option AltIDCap is "Y"
};

class FieldCatalogue {
 public:
  static constexpr int kBuiltInLast = 302;      // the last built-in entry
  static constexpr int kLastPossible = 3000;    // no entry beyond (and the section list's end)
  static constexpr int kCaseManagerLabelWidth = 185;

  explicit FieldCatalogue(const CatalogueOptions& options);

  const CatalogueOptions& options() const { return m_options; }
  // CatalogueLast: the index of the last entry.
  int last() const { return static_cast<int>(m_entries.size()) - 1; }
  // Entry 0..last(); raises std::out_of_range outside.
  const CatalogueEntry& entry(int index) const;

  // The three parallel lists by catalogue index.
  const std::string& code(int index) const { return entry(index).code; }
  const std::string& caption(int index) const { return entry(index).caption; }
  const std::string& layout(int index) const { return entry(index).layout; }
  const std::string& labelText(int index) const { return entry(index).labelText; }
  EntryState state(int index) const { return entry(index).state; }

  // Pieces of an entry's layout text: the field width in characters (0 when
  // not a number) and the data kind character (' ' = alphanumeric text).
  int layoutWidth(int index) const;
  char layoutKind(int index) const;

  // The first entry (from index 0) whose code text is `key`.
  std::optional<int> find(std::string_view key) const;
  // The first entry whose caption holds `fileAndField` (file id 3 + field
  // code 2) at characters 27-31: how a case manager field is found.
  std::optional<int> findCaseManagerField(std::string_view fileAndField) const;

  // ---- Case manager description files (family m) -----------------------------------
  // Marks the next entry as the first of section `section` (0 the main
  // description file, k secondary file k).
  void beginSection(int section);
  // Appends one field of section `section`: its code is
  // "m" + the running number in three lower-case hex digits; its label is
  // made at `place` (the layout text's three-character place cannot hold a
  // left beyond 999). Nothing is appended past kLastPossible; the index, or
  // nothing.
  std::optional<int> appendCaseManagerField(int section, const std::string& caption, const std::string& layout,
                                            LabelPlace place);
  // Adds the page of secondary description file `section` (1, 2, ...),
  // disabled until the report holds its linking field.
  void addSecondaryPage(int section, const std::string& caption);
  // CatalogueSectionStarts: the first index of each section, then kLastPossible.
  std::vector<int> sectionStarts() const;

  // ---- Pages ---------------------------------------------------------------------------
  const std::vector<PageInfo>& pages() const { return m_pages; }
  PageInfo& page(CataloguePage page, int section = 0);
  const PageInfo& page(CataloguePage page, int section = 0) const;
  // The page in front when the designer opens (the Client page unless the
  // case manager reader chose its own).
  CataloguePage activePage() const { return m_activePage; }
  void setActivePage(CataloguePage page) { m_activePage = page; }

 private:
  void addBuiltInEntries();
  void applyFamilyRules(int index, CatalogueEntry& entry) const;
  void buildPages();

  CatalogueOptions m_options;
  std::vector<CatalogueEntry> m_entries;
  std::vector<PageInfo> m_pages;
  std::vector<int> m_sectionStarts;
  int m_caseManagerCount = 0;
  CataloguePage m_activePage = CataloguePage::Client;
};

// The layout text "%3d%3d%3d" + kind of a label place, width and kind; a
// number beyond 999 is written as 999.
std::string LayoutText(int left, int top, int width, char kind);
// One three-character number of a layout text ("%3d", at most 999).
std::string LayoutNumber(int value);

}  // namespace vexo::designer
