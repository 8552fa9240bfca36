#include "vexos/store/demo_reports.h"

#include <stdexcept>

#include "common/file_date.h"
#include "vexos/store/definition_writer.h"
#include "vexos/store/per_cent_ties.h"
#include "platform/paths/paths.h"
#include "vexos/store/report_set.h"

namespace vexo::store {
namespace {

using F = ReportFamily;

// Builds one sample report field by field, with the values a load gives back
// (so a sample can be compared with what the file returns).
class Sample {
 public:
  Sample(F family, std::string name, int type = -1) {
    m_report.family = family;
    m_report.name = std::move(name);
    m_report.type = type;
  }

  // A printed field: c, r and m place it by column and line (slots follow
  // that order); d and t by column with its width.
  TFld& field(int slot, const std::string& code, const std::string& kind, int column, int lineOrWidth,
              int effectiveWidth = 0) {
    TFld& f = m_report.definition.ReportFields[slot];
    f.Code = code;
    f.Kind = kind;
    f.Column = column;
    if (FamilyHasRowLayout(m_report.family)) {
      f.Line = lineOrWidth;
      // The case manager keeps every column's width; the others none for numbers.
      f.EffectiveWidth = kind == "N" && m_report.family != F::CaseManager ? 0 : effectiveWidth;
    } else {
      f.Line = 1;
      f.Width = lineOrWidth;
    }
    // A cases fee or cost field comes back with its invoice status (all).
    if (m_report.family == F::Cases && code[0] == 'F' && code[2] != '9') f.InvoiceStatus = 2;
    return f;
  }
  // A field of a case manager template: its description file and field code.
  TFld& templateField(int slot, const std::string& code, const std::string& file, const std::string& fieldCode,
                      const std::string& kind, int column, int line, int effectiveWidth) {
    TFld& f = field(slot, code, kind, column, line, effectiveWidth);
    f.CmFileCode = file;
    f.CmFieldCode = fieldCode;
    return f;
  }
  TFld& rangeOnly(int slot, const std::string& code, const std::string& kind, const std::string& type,
                  const std::string& from, const std::string& to) {
    TFld& f = field(slot, code, kind, 0, 0);
    range(f, type, from, to);
    return f;
  }
  static void range(TFld& f, const std::string& type, const std::string& from, const std::string& to) {
    f.RangeType = type;
    f.RangeFrom = from;
    f.RangeTo = to;
  }
  static void sort(TFld& f, int order, const std::string& type) {
    f.SortOrder = order;
    f.SortType = type;
    f.DateGrouped = std::string("MmonQquaYyer").find(type) != std::string::npos && type != " ";
  }
  static void dates(TFld& f, DateValue from, DateValue to) {
    f.TransFrom = from;
    f.TransTo = to;
    f.EffectiveWidth = 15;
  }
  void multipleRanges(TFld& f, int width, std::vector<RangePair> pairs) {
    f.MultiRange = true;
    f.DisplayWidth = width;
    for (std::size_t i = 0; i < pairs.size(); ++i)
      m_report.definition.MultipleRanges[static_cast<int>(i) + 1] = pairs[i];
    f.RangeFrom = pairs.front().From;
    f.RangeTo = pairs.front().To;
  }
  // Revenue allocation: the invoices (by billing date) whose lines fill the column.
  static void billed(TFld& f, DateValue from, DateValue to) {
    f.BillFrom = from;
    f.BillTo = to;
  }
  // A revenue allocation amount of the transactions (fee items, or payments,
  // adjustments and transfers) dated `from`-`to` on the invoices of those dates.
  static TFld& allocated(TFld& f, DateValue from, DateValue to) {
    dates(f, from, to);
    billed(f, from, to);
    return f;
  }
  // A revenue allocation payment column: `from`-`to` dates the work whose
  // share of each payment the column shows.
  void paymentRange(TFld& f, char letter, DateValue from, DateValue to) {
    f.WorkFrom = from;
    f.WorkTo = to;
    f.DateRangeLetter = std::string(1, letter);
    m_report.definition.DateRangeLetters.markUsed(letter);
  }
  // A calculated column: `components` are 2-digit columns with "Y" (shown)
  // or "N" (hidden).
  void calculated(int slot, int column, const std::string& name, const std::string& components,
                  int action, int resultFormat, int width) {
    AddCalculatedColumn(m_report.definition, slot, column, name, components, action, width).ResultFormat =
        resultFormat;
  }
  // `perCent` shows each record's share of `base`: the base names its place,
  // and the save ties the two (ApplyPerCentTies).
  static void perCent(TFld& base, TFld& perCent) {
    perCent.PerCent = true;
    base.MatchColumn = perCent.Column;
    base.MatchLine = perCent.Line;
  }
  void annotate(std::string text) { m_report.annotation = std::move(text); }
  void category(std::string code) { m_report.category = std::move(code); }
  DemoReport done() { return std::move(m_report); }

 private:
  DemoReport m_report;
};

}  // namespace

std::vector<DemoReport> DemoReports(const common::Date& workingDate) {
  const int year = workingDate.year;
  const DateValue jan1 = ToDateValue({year, 1, 1}), jun30 = ToDateValue({year, 6, 30}),
                  jul1 = ToDateValue({year, 7, 1}), dec31 = ToDateValue({year, 12, 31});
  const DateValue longAgo = ToDateValue({1990, 1, 1});  // before any transaction of the office
  const common::FormatSettings settings;
  const std::string fileJan1 = common::DateToFileDate(true, {year, 1, 1}, settings);
  const std::string fileDec31 = common::DateToFileDate(true, {year, 12, 31}, settings);
  std::vector<DemoReport> reports;

  // ---- Cases ----------------------------------------------------------------------------
  {
    Sample s(F::Cases, "Client List");
    s.field(1, "A01", "C", 1, 1, 7);
    Sample::sort(s.field(2, "A03", "C", 2, 1, 40), 1, " ");
    s.field(3, "A02", "C", 2, 2, 30);
    s.field(4, "A07", "C", 3, 1, 30);
    s.field(5, "A08", "C", 3, 2, 30);
    s.field(6, "A09", "C", 4, 1, 20);
    s.rangeOnly(22, "A00", "C", "I", "Y", "Y");  // the designer's "Active"
    s.annotate("All active clients with their addresses and telephone numbers, sorted by last name.");
    reports.push_back(s.done());
  }
  {
    Sample s(F::Cases, "Cases by Atty");
    Sample::sort(s.field(1, "B05", "C", 1, 1, 4), 1, "S");
    s.field(2, "B30", "C", 2, 1, 36);
    s.field(3, "A01", "C", 3, 1, 7);
    s.field(4, "B01", "C", 3, 2, 7);
    s.field(5, "B04", "C", 4, 1, 50);
    s.field(6, "B25", "D", 5, 1, 8);
    s.rangeOnly(22, "B17", "C", "I", "A", "A");
    TFld& departments = s.rangeOnly(23, "B08", "C", "I", "", "");
    s.multipleRanges(departments, 2, {{"ES", "ES"}, {"LI", "LI"}});
    s.annotate("Open cases of each responsible attorney, subtotalled by attorney, for the "
               "litigation and probate departments.");
    reports.push_back(s.done());
  }
  {
    Sample s(F::Cases, "Fees by Atty");
    Sample::sort(s.field(1, "B05", "C", 1, 1, 4), 1, "S");
    s.field(2, "A01", "C", 2, 1, 7);
    s.field(3, "B01", "C", 2, 2, 7);
    TFld& hours = s.field(4, "F11", "N", 3, 1);
    hours.TransFrom = hours.TransTo = kDayCountMarker;
    hours.TransFromDays = 365;
    hours.TransToDays = 0;
    hours.EffectiveWidth = 15;
    Sample::dates(s.field(5, "F12", "N", 4, 1), jan1, dec31);
    TFld& billable = s.field(6, "F14", "N", 5, 1);
    Sample::dates(billable, jan1, dec31);
    Sample::range(billable, "I", "1", "999999");
    billable.InvoiceStatus = 0;
    s.calculated(7, 6, "Write Up/Down", "05Y04Y", 2, 0, 15);  // billable less actual
    s.annotate("Actual and billable fees of the year per attorney and case, with the write-up or "
               "write-down; hours of the last 365 days.");
    reports.push_back(s.done());
  }
  {
    // What the clients of two offices owe at the year's end: every billing,
    // payment, adjustment and transfer up to that day.
    Sample s(F::Cases, "Receivables");
    Sample::sort(s.field(1, "A01", "C", 1, 1, 7), 1, " ");
    s.field(2, "A03", "C", 2, 1, 40);
    Sample::dates(s.field(3, "X51", "N", 3, 1), longAgo, dec31);
    TFld& owed = s.field(4, "X58", "N", 4, 1);
    Sample::dates(owed, longAgo, dec31);
    Sample::range(owed, "E", "0", "0");
    TFld& offices = s.rangeOnly(22, "A11", "C", "I", "", "");
    s.multipleRanges(offices, 2, {{"01", "02"}});
    s.annotate("Fee and total receivables at the year's end of the clients of the main and downtown offices "
               "who owe anything.");
    reports.push_back(s.done());
  }

  {
    Sample s(F::Cases, "Mail Labels");
    s.field(1, "A02", "C", 1, 1, 30);
    s.field(2, "A05", "C", 1, 2, 60);
    s.field(3, "A06", "C", 1, 3, 60);
    Sample::sort(s.field(4, "A03", "C", 2, 1, 40), 1, " ");
    s.field(5, "A07", "C", 2, 2, 30);
    s.field(6, "A08", "C", 2, 3, 30);
    s.rangeOnly(22, "T01", "C", "I", "C", "C");
    s.rangeOnly(23, "A00", "C", "I", "Y", "Y");
    s.annotate("Mailing labels of the active clients at their own addresses, by last name.");
    reports.push_back(s.done());
  }
  {
    // A report with a per-cent column and a financial range, run twice when
    // its addendum is asked for: the clients who owe little, left out by the
    // range, follow the main report with its pages numbered on.
    Sample s(F::Cases, "Share of Owed");
    Sample::sort(s.field(1, "A01", "C", 1, 1, 7), 1, " ");
    s.field(2, "A03", "C", 2, 1, 40);
    TFld& owed = s.field(3, "X58", "N", 3, 1);
    Sample::dates(owed, longAgo, dec31);
    Sample::range(owed, "E", "0", "5000");
    TFld& share = s.field(4, "X58", "N", 4, 1);
    Sample::dates(share, longAgo, dec31);
    s.perCent(owed, share);
    s.annotate("The clients who owe more than $5,000 at the year's end and their share of all that is owed; the "
               "others follow in an addendum.");
    reports.push_back(s.done());
  }

  // ---- Docket calendar ----------------------------------------------------------------------
  {
    Sample s(F::DocketCalendar, "Week Calendar");
    Sample::sort(s.field(1, "F01", "D", 1, 8), 1, "S");
    Sample::sort(s.field(2, "F02", "T", 2, 8), 2, " ");
    s.field(3, "F20", "C", 3, 4);
    s.field(4, "A01", "C", 4, 7);
    s.field(5, "F31", "C", 5, 40).Lines = 3;
    s.rangeOnly(22, "F10", "C", "I", "HR", "HR");  // hearings
    s.annotate("Court dates of the week with the client and the item description.");
    reports.push_back(s.done());
  }
  {
    Sample s(F::DocketCalendar, "Atty Calendar");
    Sample::sort(s.field(1, "F20", "C", 1, 4), 1, "P");
    s.field(2, "F21", "C", 2, 30);
    Sample::sort(s.field(3, "F01", "D", 3, 8), 2, " ");
    s.field(4, "F02", "T", 4, 8);
    s.field(5, "F32", "C", 5, 30);
    s.field(6, "B01", "C", 6, 7);
    reports.push_back(s.done());
  }

  // ---- Transactions --------------------------------------------------------------------------
  {
    Sample s(F::Transactions, "Fee Journal", 1);
    TFld& date = s.field(1, "F01", "D", 1, 8);
    Sample::sort(date, 2, "M");
    Sample::range(date, "I", fileJan1, fileDec31);
    s.field(2, "A01", "C", 2, 7);
    s.field(3, "B01", "C", 3, 7);
    Sample::sort(s.field(4, "F20", "C", 4, 4), 1, "S");
    s.field(5, "F11", "N", 5, 13);
    s.field(6, "F12", "N", 6, 15);
    s.field(7, "F06", "C", 7, 40).Lines = 2;
    s.annotate("Fee transactions of the year by employee, with monthly subtotals.");
    reports.push_back(s.done());
  }
  {
    Sample s(F::Transactions, "Cost Detail", 2);
    s.field(1, "F01", "D", 1, 8);
    Sample::sort(s.field(2, "F04", "C", 2, 2), 1, "S");
    s.field(3, "F05", "C", 3, 30);
    s.field(4, "A01", "C", 4, 7);
    s.field(5, "F12", "N", 5, 15);
    s.rangeOnly(22, "F09", "C", "I", "D", "D");
    reports.push_back(s.done());
  }
  {
    Sample s(F::Transactions, "Trust Activity", 3);
    Sample::sort(s.field(1, "F01", "D", 1, 8), 1, " ");
    s.field(2, "A01", "C", 2, 7);
    s.field(3, "A03", "C", 3, 30);
    s.field(4, "F09", "C", 4, 1);  // deposit or disbursement
    s.field(5, "F06", "C", 5, 34);
    s.field(6, "F12", "N", 6, 15);
    s.annotate("Deposits to and disbursements from the clients' trust accounts, by date.");
    reports.push_back(s.done());
  }
  {
    Sample s(F::Transactions, "Billing List", 4);
    Sample::range(s.field(1, "X01", "D", 1, 8), "I", fileJan1, fileDec31);
    Sample::sort(s.field(2, "X07", "C", 2, 8), 1, " ");
    s.field(3, "A01", "C", 3, 7);
    s.field(4, "X21", "N", 4, 15);
    s.field(5, "X27", "N", 5, 15);
    s.field(6, "X28", "N", 6, 15);
    s.annotate("Every invoice of the year with its fee, cost and total billed.");
    reports.push_back(s.done());
  }
  {
    // The payments' own amounts (X21-X28), not their invoices' totals.
    Sample s(F::Transactions, "Payments", 5);
    Sample::sort(s.field(1, "X01", "D", 1, 8), 1, "m");
    s.field(2, "X07", "C", 2, 8);
    s.field(3, "A01", "C", 3, 7);
    s.field(4, "X21", "N", 4, 15);
    s.field(5, "X27", "N", 5, 15);
    s.field(6, "X28", "N", 6, 15);
    s.annotate("Fee, cost and total payments received, subtotalled by month.");
    reports.push_back(s.done());
  }

  // ---- Revenue allocation ---------------------------------------------------------------------
  {
    Sample s(F::RevenueAllocation, "Fee Revenue", 1);
    Sample::sort(s.field(1, "F20", "C", 1, 1, 4), 1, "S");
    s.field(2, "F21", "C", 2, 1, 36);
    // The year's work on the year's invoices: its actual value, what was paid
    // of it during the year and the billing rate.
    Sample::allocated(s.field(3, "F12", "N", 3, 1), jan1, dec31);
    s.paymentRange(Sample::allocated(s.field(4, "X01", "N", 4, 1), jan1, dec31), 'a', jan1, dec31);
    Sample::billed(s.field(5, "X11", "N", 5, 1), jan1, dec31);
    s.calculated(6, 6, "Collected %", "04Y03Y", 5, 1, 10);
    s.annotate("Fees of the year's work billed this year, by working attorney: actual value, paid during "
               "the year, billing rate and the share collected.");
    reports.push_back(s.done());
  }
  {
    // The year's costs on the year's invoices by cost group: what was billed,
    // what was paid of the first and of the second half-year's costs, and
    // what is still owed.
    Sample s(F::RevenueAllocation, "Cost Revenue", 2);
    Sample::sort(s.field(1, "F04", "C", 1, 1, 2), 1, "O");
    Sample::allocated(s.field(2, "F14", "N", 2, 1), jan1, dec31);
    s.paymentRange(Sample::allocated(s.field(3, "X01", "N", 3, 1), jan1, dec31), 'a', jan1, jun30);
    s.paymentRange(Sample::allocated(s.field(4, "X01", "N", 4, 1), jan1, dec31), 'b', jul1, dec31);
    s.paymentRange(Sample::allocated(s.field(5, "X30", "N", 5, 1), jan1, dec31), 'c', jan1, dec31);
    s.annotate("Costs of the year by cost group: billed, paid of the first and of the second half-year's "
               "costs, and still owed.");
    reports.push_back(s.done());
  }

  // ---- Case manager ----------------------------------------------------------------------------
  // Template fields are known by their description file and field code
  // (Intake "001", its opposing parties "OPP", Litigation "002"); their codes
  // are the running numbers the designer gives the template's fields.
  {
    // Open intakes (stages A-M) by stage and intake date: the order of the
    // template's second key path, so the data file is read in key order.
    Sample s(F::CaseManager, "Intake Summary");
    s.category("001");
    s.field(1, "A01", "C", 1, 1, 7);
    s.field(2, "B01", "C", 1, 2, 7);
    s.templateField(3, "003", "001", "03", "C", 2, 1, 30);
    TFld& stage = s.templateField(4, "004", "001", "04", "C", 3, 1, 20);
    Sample::range(stage, "I", "A", "M");
    Sample::sort(stage, 1, " ");
    Sample::sort(s.templateField(5, "006", "001", "06", "D", 4, 1, 8), 2, " ");
    s.templateField(6, "007", "001", "07", "N", 5, 1, 12);
    s.field(7, "A03", "C", 6, 1, 30);
    s.annotate("Matters taken in and still open, by stage and intake date, with their estimated value.");
    reports.push_back(s.done());
  }
  {
    // Intakes by referral source, a page each, by estimated value within a
    // source: sorted through the sort file. The opposing party links the
    // secondary file of parties; the notes wrap within their column.
    Sample s(F::CaseManager, "Intake Sources");
    s.category("001");
    Sample::sort(s.templateField(1, "005", "001", "05", "C", 1, 1, 20), 1, "P");
    Sample::sort(s.templateField(2, "007", "001", "07", "N", 2, 1, 12), 2, " ");
    s.field(3, "A01", "C", 3, 1, 7);
    s.templateField(4, "003", "001", "03", "C", 4, 1, 25);
    s.templateField(5, "009", "001", "09", "C", 5, 1, 20);
    s.templateField(6, "00c", "OPP", "02", "C", 6, 1, 25);
    s.templateField(7, "008", "001", "08", "C", 7, 1, 36);
    s.annotate("Every intake by referral source, a page per source, with the opposing party's counsel.");
    reports.push_back(s.done());
  }
  {
    // Litigated matters not yet closed, a page per court, in docket order.
    Sample s(F::CaseManager, "Trial Docket");
    s.category("002");
    Sample::sort(s.templateField(1, "003", "002", "03", "C", 1, 1, 26), 1, "P");
    Sample::sort(s.templateField(2, "004", "002", "04", "C", 2, 1, 14), 2, " ");
    s.field(3, "A01", "C", 3, 1, 7);
    s.field(4, "B01", "C", 3, 2, 7);
    s.templateField(5, "005", "002", "05", "C", 4, 1, 20);
    s.templateField(6, "006", "002", "06", "D", 5, 1, 8);
    s.templateField(7, "007", "002", "07", "D", 6, 1, 8);
    s.templateField(8, "008", "002", "08", "N", 7, 1, 14);
    Sample::range(s.templateField(9, "009", "002", "09", "C", 8, 1, 12), "E", "Closed", "Closed");
    s.annotate("Litigated matters not yet closed by court and docket number, with filing and trial dates.");
    reports.push_back(s.done());
  }
  return reports;
}

void WriteDemoReportSets(const std::string& dataFolder, const std::string& programFolder,
                         const std::string& wsid, const common::Date& workingDate) {
  const std::vector<DemoReport> reports = DemoReports(workingDate);
  for (ReportFamily family : kAllFamilies) {
    const std::string path = platform::paths::join(dataFolder, ReportSetFileName(family, wsid));
    CreateReportSetFile(path, family, programFolder);
    ReportSet set(family, dataFolder, programFolder, wsid);
    if (set.Open() != OpenResult::Opened)
      throw std::runtime_error("The report set " + path + " could not be opened.");
    for (const DemoReport& report : reports) {
      if (report.family != family) continue;
      if (report.name.size() > 14)
        throw std::runtime_error("The sample report name " + report.name + " is longer than 14 characters.");
      ReportDefinition definition = report.definition;
      ApplyPerCentTies(definition);  // as the designer's Save does
      set.AddingReport = true;
      set.CurrentReportName = report.name;
      set.TransactionType = report.type;
      set.CaseManagerTemplateId = report.category;
      set.DesignAnnotation = report.annotation;
      if (set.FieldsToFile(definition) != SaveOutcome::Saved)
        throw std::runtime_error("The sample report " + report.name + " could not be written to " + path + ".");
    }
    set.AddingReport = false;
    set.Close();
  }
}

}  // namespace vexo::store
