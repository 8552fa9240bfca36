// A data folder of small product files written through the record engine,
// with a run state whose report fields the tests lay out in memory, for the
// data-source, work-file and field-loader tests.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/product_structures.h"
#include "kestrun/setup/field_catalogue.h"
#include "kestrun/setup/run_state.h"
#include "platform/recordengine/record_engine.h"
#include "tools/demo-office/product_files.h"
#include "tools/demo-office/record_builder.h"

namespace kestrun::setup::testing {

using Fill = std::function<void(demo_office::RecordBuilder&)>;

// Test fixture that makes a private temporary data folder, points a fresh RunState at it, and lets
// tests write product files and lay out report fields as report set-up would. A test builds one
// for a report family, writes the files it needs (Write, WriteEmpty or WriteSmallOffice), then
// calls AddField, which hands out run-field entries in order. It passes the returned index to
// Range, MultipleRange, NumericRange or Sort. All of these change state->Setup and state->Comm in
// place. The small office is built once per program in a static folder and copied in, and
// destruction releases the state before deleting the folder.
class SourceOffice {
 public:
  explicit SourceOffice(ReportFamily family = ReportFamily::Cases) {
    // mkdtemp needs the pattern to end in XXXXXX and rewrites those characters in place, so after
    // the call `pattern` holds the real folder name; a failure throws instead.
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-sources-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_folder = pattern;
    state = std::make_unique<RunState>();
    state->Program.DataFolder = m_folder;
    state->Line.FamilyLetter = family;
    state->Line.SetNumber = "01";
    // Columns 139-144 of the run line name the work files.
    state->Line.RunLine = std::string(138, ' ') + "VCAB12.txt";
    // The stem is the six run-line characters at columns 139-144 ("VCAB12") followed by the set
    // number "01", placed in the fixture folder.
    state->Line.WorkFileStem = m_folder + "/VCAB1201";
    state->Layouts = vexo::common::ProductLayouts(state->Format);
    // Files keeps the address of state->Layouts, so the layouts are assigned first and live inside
    // the same RunState.
    state->Files.SetFileKindLayouts(&state->Layouts);
    // Only transaction and revenue-allocation runs get subtype 1; other families keep the RunState
    // default.
    if (family == ReportFamily::Transactions || family == ReportFamily::RevenueAllocation)
      state->Comm.ReportSubtype = 1;
  }
  ~SourceOffice() {
    // The run state goes first and the folder last; remove_all takes an error_code so a failed
    // cleanup cannot throw out of the destructor.
    state.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  // Copies are deleted because two fixtures would own, and remove, the same folder.
  SourceOffice(const SourceOffice&) = delete;
  SourceOffice& operator=(const SourceOffice&) = delete;

  const std::string& Folder() const { return m_folder; }
  std::string Path(const std::string& name) const { return m_folder + "/" + name; }

  // Writes product file `name` with one record per fill.
  void Write(const char* name, std::initializer_list<Fill> records) { WriteFile(m_folder, name, records); }
  // Empty files of every product file the tests may open.
  void WriteEmpty(std::initializer_list<const char*> names) {
    // Each name gets a file with zero records.
    for (const char* name : names) Write(name, {});
  }

  // A small office: two clients with cases, two employees, code table
  // entries (among them narrative codes), description lines, captions, a fee
  // split, case addresses, calendar entries, rates, and empty transaction
  // files (tests write the transactions they need). Written once per test
  // program, copied into each test's folder.
  void WriteSmallOffice() {
    // A function-local static, so the office is written on the first call only and its destructor
    // removes its folder when the program ends.
    static const SmallOffice office;
    // Files already in the test folder with the same name are overwritten, so tests that need
    // their own version of a file write it after this call.
    for (const auto& file : std::filesystem::directory_iterator(office.folder)) {
      std::filesystem::copy_file(file.path(), Path(file.path().filename().string()),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  // Adds a report field as report set-up leaves it: the next run-field
  // entry, its catalogue width (or `width`) and print place.
  int AddField(const std::string& code, int column = 1, int line = 1, int width = 0) {
    // Indices are handed out 0, 1, 2… per fixture; at() throws once RunFields runs out.
    const int index = m_next++;
    TVEXODat& field = state->Setup.RunFields.at(static_cast<std::size_t>(index));
    field.Code = code;
    // The two characters after the letter give the number: "B25" gives 25; stoi throws if they are
    // not digits.
    field.FieldNumber = std::stoi(code.substr(1, 2));
    field.PrintColumn = column;
    field.PrintLine = line;
    const int place = PlaceOf(code);
    // A place of 0 means the code was not found, and the field falls back to width 20.
    const int catalogueWidth = place > 0 ? FieldCatalogue(place).Width : 20;
    field.Width = width > 0 ? width : catalogueWidth;
    // The range width is the catalogue width capped at 20: width 35 gives 20, width 8 gives 8.
    field.RangeWidth = std::min(catalogueWidth, 20);
    field.ValueKind = static_cast<std::uint8_t>(ValueKindOf(code));
    // A column below 1 leaves ColumnWidths untouched; column 3 updates ColumnWidths[2].
    if (column >= 1) {
      // Dates print in eight characters.
      const bool date = code == "B25" || code == "B26" || code == "B27" || code == "B28" || code == "B29" ||
                        code == "B40";
      auto& w = state->Setup.ColumnWidths.at(static_cast<std::size_t>(column - 1));
      // The column keeps the widest field printed in it: a 30-wide field and a date give 30, a
      // date alone gives 8 whatever its catalogue width.
      w = std::max(w, date ? 8 : field.Width);
    }
    // Set-up totals only grow: MaxColumn and LinesPerRecord keep the largest column and line seen
    // so far.
    state->Setup.LastFieldIndex = index;
    state->Setup.MaxColumn = std::max(state->Setup.MaxColumn, column);
    state->Setup.LinesPerRecord = std::max(state->Setup.LinesPerRecord, line);
    state->UsedCodes.push_back(code);
    return index;
  }
  TVEXODat& Field(int index) { return state->Setup.RunFields.at(static_cast<std::size_t>(index)); }

  // A text range (and its range slot, as report set-up fills it).
  void Range(int index, char kind, const std::string& from, const std::string& to) {
    // Both bounds are cut or padded to RangeWidth, so with width 4, "AB" becomes "AB  " and
    // "ABCDEF" becomes "ABCD".
    TVEXODat& field = Field(index);
    field.RangeKind = kind;
    field.RangeFrom = Fit(from, field.RangeWidth);
    field.RangeTo = Fit(to, field.RangeWidth);
    // Only the first empty slot is filled; if every slot already has a code, the range is kept on
    // the field alone.
    for (RangeSlot& slot : state->Comm.RangeSlots) {
      if (!slot.Code.empty()) continue;
      slot.Code = field.Code;
      slot.Kind = kind;
      slot.FromText = field.RangeFrom;
      slot.ToText = field.RangeTo;
      slot.FieldIndexText = std::to_string(index);
      break;
    }
  }
  // A multiple-value range: the slot shows "mult".
  void MultipleRange(int index, char kind, std::vector<std::pair<std::string, std::string>> pairs) {
    // The empty range claims a slot first; the loop below then finds that slot by its decimal
    // index text and replaces its bounds with "mult".
    Range(index, kind, "", "");
    state->Setup.MultiValueEntry = index;
    state->Setup.MultiValuePairs = std::move(pairs);
    for (RangeSlot& slot : state->Comm.RangeSlots) {
      if (slot.FieldIndexText == std::to_string(index)) {
        slot.FromText = "mult";
        slot.ToText.clear();
      }
    }
  }
  // A numeric range in hundredths.
  void NumericRange(int index, char kind, std::int64_t from, std::int64_t to) {
    // Unlike Range, a numeric range fills no range slot.
    Field(index).RangeKind = kind;
    Field(index).RangeFromCents = from;
    Field(index).RangeToCents = to;
  }
  // `order` is 1-based: order 1 fills SortSlots[0]; the caption is copied as it is now, and each
  // call adds one to SortFieldCount.
  void Sort(int index, int order, char letter = ' ') {
    TVEXODat& field = Field(index);
    field.SortOrder = order;
    field.SortLetter = letter;
    ReportSetup& setup = state->Setup;
    setup.SortSlots.at(static_cast<std::size_t>(order - 1)) = SortSlot{field.Caption, index, field.FieldNumber, letter};
    ++setup.SortFieldCount;
    if (letter != ' ') setup.AnySortOption = true;
    // In docket-calendar runs, sorting on F01, F03, F04 or F20 also counts as a calendar key
    // field.
    if (state->Line.FamilyLetter == ReportFamily::DocketCalendar &&
        (field.Code == "F01" || field.Code == "F03" || field.Code == "F04" || field.Code == "F20"))
      ++setup.CalendarKeyFieldCount;
  }

  // The field's catalogue entry in this family, roughly as report set-up
  // places it (docket and transaction fields carry their family letter).
  int PlaceOf(const std::string& code) const {
    const ReportFamily family = state->Line.FamilyLetter;
    if (family == ReportFamily::DocketCalendar && code == "F03") return FindCatalogueIndex("A01");
    if (family == ReportFamily::DocketCalendar && code == "F04") return FindCatalogueIndex("B01");
    if (family == ReportFamily::DocketCalendar && code[0] == 'F') return FindCatalogueIndex("d" + code);
    if ((family == ReportFamily::Transactions || family == ReportFamily::RevenueAllocation) &&
        (code[0] == 'F' || code[0] == 'X')) {
      // A nonzero index counts as found; otherwise the transaction-prefixed name is tried, so F25
      // falls back to "tF25".
      if (const int own = FindCatalogueIndex(code)) return own;
      return FindCatalogueIndex("t" + code);
    }
    return FindCatalogueIndex(code);
  }

  // Amounts as report set-up marks them, roughly: the financial columns and
  // the budgets; dates, codes, employees and descriptions are text.
  int ValueKindOf(const std::string& code) const {
    const ReportFamily family = state->Line.FamilyLetter;
    const int n = std::stoi(code.substr(1, 2));
    if (code == "B22" || code == "B23") return kValueAmount;
    if (family == ReportFamily::DocketCalendar || (code[0] != 'F' && code[0] != 'X')) return kValueText;
    if (code[0] == 'X' && family == ReportFamily::RevenueAllocation) return kValueAmount;
    if (n < 10) return kValueText;
    if (code[0] == 'F' && n >= 20 && n <= 31 &&
        (family == ReportFamily::Transactions || family == ReportFamily::RevenueAllocation))
      return kValueText;
    return kValueAmount;
  }

  // Cuts or pads with spaces to exactly `width`: "abc" at 5 gives "abc  ", "abcdef" at 4 gives
  // "abcd".
  static std::string Fit(const std::string& text, int width) {
    std::string out = text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(width)));
    out.resize(static_cast<std::size_t>(width), ' ');
    return out;
  }

  // Public so tests can read and change the run state directly; the destructor resets it before
  // removing the folder.
  std::unique_ptr<RunState> state;

 private:
  static void WriteFile(const std::string& folder, const char* name, std::initializer_list<Fill> records) {
    const auto& def = demo_office::DemoProductFile(name);
    const platform::recordengine::WritesSyncedScope scratch(false);  // test data: no need to wait for the disk
    demo_office::ProductFileWriter writer(folder, def);
    demo_office::RecordBuilder builder(*def.Format);
    // The builder is cleared before each fill so values from one record never carry into the next;
    // an empty list still leaves a closed file with no records.
    for (const auto& fill : records) {
      builder.Clear();
      fill(builder);
      writer.Insert(builder.Bytes());
    }
    writer.Close();
  }

  // The small office's files in a folder of their own, removed when the
  // test program ends.
  struct SmallOffice {
    // Made the same way as the fixture folder, but shared by every fixture that calls
    // WriteSmallOffice.
    SmallOffice() {
      std::string pattern = (std::filesystem::temp_directory_path() / "vexo-small-office-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      folder = pattern;
      using R = demo_office::RecordBuilder;
      // Three clients; only 1001 has a threshold, and 1003 has just a code and name.
      Write("YClient.qf", {[](R& r) {
                             r.Text("Code", "1001").Text("FirstName", "Ann").Text("LastName", "Baker");
                             r.Text("OfficeCode", "01").Text("CCACode", "JRS").Text("SalesTax", "0").Text("Active", "0");
                             r.Packed("Threshhold", 250);
                           },
                           [](R& r) {
                             r.Text("Code", "1002").Text("FirstName", "Carl").Text("LastName", "Mills");
                             r.Text("OfficeCode", "02").Text("CCACode", "ZZZ").Text("SalesTax", "1").Text("Active", "9");
                           },
                           [](R& r) { r.Text("Code", "1003").Text("FirstName", "Dora").Text("LastName", "Nash"); }});
      // Client 1001 has cases 7 and 8 and client 1002 has case 1; calendar entries below refer to
      // these same client and case pairs.
      Write("YCase.qf", {[](R& r) {
                           r.Text("ClientCode", "1001").RightText("CaseSuffix", "7").Text("AltFmt", "LIT");
                           r.Text("DescLine1", "Contract +TCW").Text("RespAtty1", "AB").Text("RespAtty3", "JJ");
                           r.Text("DeptCode", "LI").Text("SalesTax", "0").Text("FinanceCharge", "7").Text("Status2", "R");
                           r.Packed("FeeBudget", 123456).FileDate("DateOpened", {2024, 3, 1});
                         },
                         [](R& r) {
                           r.Text("ClientCode", "1001").RightText("CaseSuffix", "8").Text("RespAtty1", "JRS");
                           r.Text("DeptCode", "XX").Text("SalesTax", "1").Text("FinanceCharge", "Y");
                         },
                         [](R& r) { r.Text("ClientCode", "1002").RightText("CaseSuffix", "1").Text("RespAtty1", "AMK"); }});
      Write("YEmpl.qf", {[](R& r) { r.Text("Code", "JRS").Text("FullName", "John           Smith"); },
                         [](R& r) { r.Text("Code", "AMK").Text("FullName", "Alice          Kent"); }});
      Write("YTable.qf", {
                             [](R& r) { r.Text("TableType", "O").Text("Code", "01").Text("Description", "Main Office"); },
                             [](R& r) { r.Text("TableType", "D").Text("Code", "LI").Text("Description", "Litigation"); },
                             [](R& r) { r.Text("TableType", "N").Text("Code", "TCW").Text("Description", "time charged"); },
                             [](R& r) { r.Text("TableType", "N").Text("Code", "ABC").Text("Description", "a b c"); },
                             [](R& r) { r.Text("TableType", "P").Text("Code", "CH").Text("Description", "Courthouse"); },
                         });
      Write("Cdesc.qf", {});
      Write("TSC.qc", {[](R& r) { r.Text("FmtCode", "LIT").Text("PageNumber", "1").Text("DescCap1", "Court"); }});
      Write("FSplit.qf", {});
      Write("CaseAddr.qf", {});
      // Calendar dates are out of order by record (May, January, July) while the join prefixes run
      // 1 to 3.
      Write("Cal.qf", {[](R& r) {
                         r.Text("Client", "1001").RightText("Case", "7").Text("Atty", "AMK").FileDate("Date", {2024, 5, 6});
                         r.Text("JoinPrefix", "00000001");
                       },
                       [](R& r) {
                         r.Text("Client", "1002").RightText("Case", "1").Text("Atty", "JRS").FileDate("Date", {2024, 1, 9});
                         r.Text("JoinPrefix", "00000002");
                       },
                       [](R& r) {
                         r.Text("Client", "1001").RightText("Case", "8").Text("Atty", "JRS").FileDate("Date", {2024, 7, 1});
                         r.Text("JoinPrefix", "00000003");
                       }});
      // Fee, bill, description and rate files start empty; tests write the records they need.
      for (const char* name : {"Fee.qf", "HFee.qf", "Bill.qf", "HBill.qf", "TrDesc.qf", "Yemrt.qf", "YGrate.qf"})
        Write(name, {});
    }
    ~SmallOffice() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
    // A nested type may call the private static WriteFile, which writes into this office's own
    // folder.
    void Write(const char* name, std::initializer_list<Fill> records) const { WriteFile(folder, name, records); }
    std::string folder;
  };

  std::string m_folder;
  // The next run-field entry AddField hands out.
  int m_next = 0;
};

}  // namespace kestrun::setup::testing
