// The state of one report run: everything set-up reads and decides, grouped
// by the step that fills it, so that the record loops, the print engine and
// the tests all work on one object passed in (several may exist side by side).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/btr_file_table.h"
#include "common/date.h"
#include "common/format_settings.h"
#include "common/run_files/kept_main_report.h"
#include "common/product_structures.h"
#include "common/report_family.h"
#include "kestrun/setup/period_slot_state.h"
#include "kestrun/setup/run_fields.h"
#include "kestrun/setup/source_state.h"
#include "kestrun/setup/transaction_key_state.h"
#include "kestrun/setup/work_file_layout.h"
#include "platform/paths/file_in_use.h"
#include "platform/paths/staged_file.h"

namespace kestrun {
using vexo::common::ReportFamily;
}  // namespace kestrun

namespace kestrun::setup {

// --- The program's surroundings (read once at start) -------------------------------------

struct ProgramSettings {
  std::string DataFolder;         // the product's data folder, no trailing slash
  std::string ProgramFolder;      // folder of the running program
  std::string CaseManagerFolder;  // DataFolder + "/cmdata" when it exists, else ""
  std::string PdfReaderPath;      // the PDF reader's program (registry value "Adobe")
  std::string TextFileEncoding;   // Host value VEXO_TextFileEncoding (text and data files)
  // The developer test file (a bare file name in the data folder, such as
  // "vcdel297.txt"); empty keeps the developer shortcuts off. Set only from
  // the environment variable KESTRUN_DEVELOPER_TEST_FILE.
  std::string DeveloperTestFile;
  // Why no run can be made when the registry file is missing
  // (common/registry_file.h); empty when it is there.
  std::string MissingRegistry;
};

enum class ReportFontKind : std::uint8_t { CourierNew = 0, Consolas = 1, UbuntuMono = 2 };

// --- Processor command line and run line --------------------------------------------------

// The processor's parameters after the program path.
struct ProcessorArguments {
  std::string Parameter1;  // the run line (blanks as 0x84 or as blanks)
  std::string Parameter2;  // PDF path, output path or e-mail address
  std::string Parameter3;  // e-mail address
};

struct EmailSettings {
  // The three methods in the order they are tried: 1 Thunderbird, 2 the
  // default mail program, 3 the product's emailer, 0 none.
  std::array<int, 3> EmailMethodOrder{};
  int EmailBodyMode = 0;  // 0 header comment, 1 no body, 2 own text
  std::string EmailBody;
  std::string DefaultEmailAddress;
};

enum class OutputMode { Printer, Pdf, Delimited, Screen, TextFile };

struct RunLineResults {
  std::string RunLine;  // decoded, end marker removed, "DELAYD" replaced
  bool PageCountPass = false;
  bool ExcludedValuesPass = false;
  bool PdfOutput = false;
  bool EmailOn = false;
  std::string EmailAddress;
  std::string WorkDateText;   // YYMMDD file date of the run
  std::string WorkDateLimit;  // WorkDateText, or "999999" for transactions
  vexo::common::Date RunDate;
  bool DelayedRun = false;
  ReportFamily FamilyLetter = ReportFamily::Cases;  // column 8, read into its family
  std::string SetNumber;     // columns 13-14
  std::string CommFileName;  // the Communication file, checked inside the data folder
  bool DelimitedExport = false;
  bool DeviceOutput = false;
  bool UnattendedRun = false;
  std::string PrinterName;
  std::string OutputFileName;  // PDF path, text or data file path, or the screen file
  // What the run line's check saw at OutputFileName, which the run holds its
  // output to; nothing for a printer.
  std::optional<platform::paths::PlaceSeen> OutputSeen;
  // What stood at OutputFileName when the print began, as the launcher
  // handed it on with the prepared definition (common/run_files/prepared_definition.h)
  // for a print that starts at once (for a print in two runs, the first of
  // which does not open the file, too); held to as well. It tells the empty
  // file the printing choices made, the one file a run that ends without its
  // report removes.
  std::optional<platform::paths::PlaceSeen> PrintOutputSeen;
  // A text or data file run whose report takes the file's place (column 9);
  // otherwise the report follows the file's content.
  bool ReplaceOutput = false;
  char OrientationCode = ' ';
  int ScreenOutput = 0;
  int ExportDelimiter = 1;  // 0 pipe, 1 quoted comma, 2 tab
  std::string DestinationText;  // the window's destination line
  // Data folder + columns 139-144 + SetNumber: the stem of the run's work
  // files (".SRT", ".SR2", ".IDX"), checked inside the data folder.
  std::string WorkFileStem;

  OutputMode Mode() const;
};

// The first fields of the page state the print engine keeps (seeded here).
struct TPageState {
  int PageNumber = 0;    // the excluded-values pass starts at its given page
  int LinesPerPage = 0;  // columns 136-138
  int PageLength = 0;    // in lines, for all but device output
};

// --- Communication file ---------------------------------------------------------------------

struct RangeSlot {
  std::string Code;     // three characters
  std::string Caption;
  char DataLetter = ' ';  // the code line's fourth character
  // Filled by report set-up (shown in the Ranges block).
  char Kind = ' ';
  std::string FromText;
  std::string ToText;
  std::string FieldIndexText;  // the RunFields index as text
  bool InUse() const { return !Code.empty(); }
};

struct PrintedField {
  std::string Code;
  std::string Caption;
};

inline constexpr int kRangeSlotCount = 5;
inline constexpr int kPrintedFieldCount = 21;

struct CommFileResults {
  std::string ReportTitle;
  std::string HeaderComment;
  int ReportNumber = 0;
  int ReportSubtype = 0;
  std::array<RangeSlot, kRangeSlotCount> RangeSlots;             // slots 1-5 at 0-4
  std::array<PrintedField, kPrintedFieldCount> PrintedFieldCodes;  // columns 1-21 at 0-20
  bool BillingEmployeeAllocation = false;
  bool G01InRanges = false;
  bool H01InRanges = false;
  bool UniqueCaseSuffix = false;
  bool MonthFirstDates = false;
  bool ExcludeZero = false;
  std::array<int, 3> LabelTabs{};
  bool ExportHeaders = true;

  // Set by CollectUsedFieldCodes.
  bool ClientCodeOnly = false;
  // Set by SetMailLabelsTitleAndParseFFields.
  bool MailLabels = false;
  int LabelColumns = 0;
  std::string LabelFormat;          // "%-4s%-35s%-35s"
  std::vector<int> LabelFieldWidths;  // the same widths, margin first
  std::uint8_t AllocationKind = 4;
  std::string TitleLine;  // the window's report title line
};

// The sorted list of the report's field codes (duplicates kept, first
// occurrence found first). RunFields entry k belongs to the k-th code.
using UsedCodeList = std::vector<std::string>;

// --- Work files ------------------------------------------------------------------------------------

// Slots of the run's work files.
inline constexpr int kSortWorkSlot = 101;
inline constexpr int kSecondSortSlot = 102;
inline constexpr int kDocketIndexSlot = 103;

struct WorkFileState {
  // Accepted records go to the sort work file (decided when the work files
  // are created); the end of the run then closes and deletes them.
  bool SortToWorkFile = false;
  // The docket index file (slot 103) was created: the end of the run closes
  // and deletes it, also when the run printed directly.
  bool CreateDocketIndex = false;
  // The print pass writes the second sort file and prints from it.
  bool SecondPass = false;
  // The sort work record (work_file_layout.h); its TotalSortWidth is the
  // width of the group-total placeholder (0 when none).
  WorkFileLayout Layout;
  std::vector<int> AllocationKeyFields;  // revenue allocation
  char AllocationGroupBy = 'N';
  CoordAttyColumns CoordAtty;
  // The files' checked paths ("" when not created).
  std::string SortFileName, SecondSortFileName, DocketIndexFileName;
  // Held on each work file from its creation to the end of the process, so
  // the manager's clean-up of old work files never deletes one in use.
  std::vector<std::shared_ptr<platform::paths::InUseLock>> InUse;
};

// --- Run control ----------------------------------------------------------------------------------

// States of a run, in order; RunController moves between them.
enum class RunPhase {
  Created,     // window made, nothing read
  SettingUp,   // FormShow's steps
  Pending,     // set-up succeeded; the run starts at the first idle moment
  Running,     // inside RunReport
  Finished,    // the loop returned; the window waits for Exit
  NoRun,       // set-up failed or was refused; nothing will run
  Closing,     // the application is terminating
};

struct RunControl {
  RunPhase Phase = RunPhase::Created;
  bool RunPending = false;
  std::string SubtitleText;
  int MonthPosition = 1;
  char SavedDecimalSeparator = '.';
  char SavedThousandSeparator = ',';
  bool SeparatorsSaved = false;
  ReportFontKind ReportFont = ReportFontKind::CourierNew;
  // What the end of the run tells the user: the count of the report's count
  // line (-1 while none was printed) and, for an e-mailed report, to whom it
  // went ("" when the mail program asks for the recipient) and whether a
  // mail program only composed the message (the user sends it from there).
  int RecordsCounted = -1;
  // The excluded-values pass: the count of the main report it follows, from
  // that report's count line in the text file both write (-1 when unknown).
  int MainReportRecords = -1;
  bool Emailed = false;
  bool EmailComposed = false;
  std::string EmailedTo;
  // The excluded-values pass of a file or the screen: the main report its
  // first run kept (common/run_files/kept_main_report.h), taken at set-up and held open
  // to the end of the run; nothing when that run kept none.
  std::optional<vexo::common::KeptMainReport> KeptMainReport;
  // The run's own files, held while it runs (platform/paths/file_in_use.h):
  // its Communication file, the prepared definition beside it and its screen
  // file. A run removes them through these holds, so only the very files it
  // was given.
  platform::paths::InUseLock CommFileHold, DefinitionHold, ScreenFileHold;
};

// --- The whole run ---------------------------------------------------------------------------------

struct RunState {
  RunState() = default;
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  ProgramSettings Program;
  vexo::common::FormatSettings Format;  // the run's locale settings
  vexo::common::BtrFileTable Files;     // the run's open files by slot
  vexo::common::ProductLayouts Layouts;  // record layouts of the product's file kinds
  RunControl Control;
  ProcessorArguments Arguments;
  RunLineResults Line;
  EmailSettings Email;
  TPageState Page;
  CommFileResults Comm;
  UsedCodeList UsedCodes;
  ReportSetup Setup;
  PeriodTables Periods;
  PeriodSlotTables Slots;  // period and amount slots of the financial columns
  CalcFieldTable Calc;
  FinancialColumnIndex Financial;
  TermFilters Terms;
  WorkFileState Work;
  DataSourceState Sources;
  TransactionKeyState Transactions;  // the key walk of a transactions report
};

}  // namespace kestrun::setup
