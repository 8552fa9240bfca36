// Constants both programs share: the support lines that end messages, the
// characters a file name may not hold, the product's ini file and the
// registry keys and values of the product and of the report module.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vexo::common {

// --- Support lines (QCWCon) ------------------------------------------------------

// Ends the messages of the user rights, the Host and H_Data settings and the file dates.
inline constexpr char kCallWfdLine[] = "\r\rPlease call WFD, Inc. for assistance.";
// Ends most messages of both programs.
inline constexpr char kContactWfdLine[] = "\r\rPlease contact WFD, Inc. for assistance.";
// The configuration reader and writer append it without a blank line.
inline constexpr char kContactWfdText[] = "Please contact WFD, Inc. for assistance.";

// --- Messages both programs show ----------------------------------------------------

// A report run that printed no record.
inline constexpr char kNoDataText[] = "This report did not produce any data.\r\rYour ranges are too restrictive.";

// --- File names -------------------------------------------------------------------

// The 14 characters the manager refuses in a file name, in this order (entry 3,
// counted from 0, is the asterisk; entry 9 the plus sign).
inline constexpr std::array<char, 14> InvalidFileNameChars = {
    '/', '\\', ':', '*', '?', '"', '<', '>', '|', '+', '=', ',', '[', ']'};

// The first character of `name` that a file name may not hold, or nothing.
std::optional<char> FirstInvalidFileNameChar(std::string_view name);

// --- The run line --------------------------------------------------------------------

// Columns 9-12 of the run line name the screen file for output to the screen
// and are blank otherwise; for a text or data file, column 9 holds this mark
// when the run's report is to take the place of the existing file rather
// than follow its content (the printing choices' "Delete the existing file").
inline constexpr int kReplaceMarkColumn = 9;
inline constexpr char kReplaceMark = 'R';

// --- The product's ini file (Globvaru) -------------------------------------------------

// In the Windows folder; its section "Setup" holds the workstation id "WSID".
inline constexpr char kIniFileName[] = "Qcwfd.ini";
inline constexpr char kIniSetupSection[] = "Setup";
inline constexpr char kIniWorkstationIdName[] = "WSID";

// --- Registry keys (all under HKEY_LOCAL_MACHINE) -----------------------------------------

// Named settings of the report module and the user rights.
inline constexpr char kHostKey[] = "HKEY_LOCAL_MACHINE\\Software\\WFD\\Quillcastor\\Host";
// Data paths, one value per name.
inline constexpr char kHDataKey[] = "HKEY_LOCAL_MACHINE\\Software\\WFD\\Quillcastor\\Host\\H_Data";
// The Titan alias of the product's data folder and of the case manager data folder;
// each gives its folder in the value "PhysicalName".
inline constexpr char kDataAliasKey[] = "HKEY_LOCAL_MACHINE\\Software\\Titan\\Btrieve\\Aliases\\QCWIN";
inline constexpr char kCaseManagerAliasKey[] =
    "HKEY_LOCAL_MACHINE\\Software\\Titan\\Btrieve\\Aliases\\QCMNGR";
inline constexpr char kPhysicalNameValue[] = "PhysicalName";

// --- Host values of the report module -----------------------------------------------------

inline constexpr char kDelayedReportValue[] = "DelayedReport";
inline constexpr char kDelayedReportTimeValue[] = "DelayedReportTime";
inline constexpr char kDelayedReportNameValue[] = "DelayedReportName";
inline constexpr char kSupressHeaderPromptValue[] = "SupressHeaderPrompt";
inline constexpr char kUseBEmpForRevDistrValue[] = "UseBEmpForRevDistr";
inline constexpr char kOmitDblSlashTextValue[] = "OmitDblSlashText";
inline constexpr char kVexoEmailValue[] = "VEXO_Email";
inline constexpr char kVexoEmailDefault[] = "|oie200";  // when the value is empty
inline constexpr char kAutoEmailFromValue[] = "VEXO_AutoEmailFrom";
inline constexpr char kAutoEmailHostValue[] = "VEXO_AutoEmailHost";
inline constexpr char kAutoEmailPortValue[] = "VEXO_AutoEmailPort";
inline constexpr char kStatementEmailValue[] = "Statement_Email";
inline constexpr char kStatementEmailLogLimitValue[] = "StatementEmailLogLimit";
inline constexpr char kStatementEmailLogLimitDefault[] = "150";
inline constexpr char kVexoFontValue[] = "VEXOFont";
inline constexpr char kVexoFontDefault[] = "Courier";  // when the value is empty
inline constexpr char kDefPrintToFilePathValue[] = "DefPrintToFilePath";

// --- The workstation's programs that show and send reports ------------------------------

// Host value naming the report viewer (empty: the desktop's default program).
inline constexpr char kViewerProgramValue[] = "VEXO_ViewerProgram";
// Environment variable that overrides the viewer (tests, unattended
// machines); the value "none" starts nothing.
inline constexpr char kViewerProgramVariable[] = "VEXO_VIEWER_PROGRAM";
inline constexpr char kNoProgram[] = "none";
// Environment variable naming the PDF reader a finished PDF is shown in
// (empty: the desktop's default program; "none": none).
inline constexpr char kPdfReaderProgramVariable[] = "VEXO_PDF_READER_PROGRAM";
// What a PDF reader that did not open the saved PDF `file` leaves said:
// "Could not launch Acrobat Reader at this time ...", where it was expected
// (`location`), why not, and where the PDF is, when `why` does not say so.
std::string PdfReaderFailureText(const std::string& location, const std::string& why, const std::string& file);
// Host value naming the product's emailer; empty or missing: "vexo-emailer"
// in the program folder.
inline constexpr char kEmailerProgramValue[] = "VEXO_EmailerProgram";
inline constexpr char kEmailerProgramName[] = "vexo-emailer";

}  // namespace vexo::common
