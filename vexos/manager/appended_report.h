// "Process appended report": a delimited transactions export that holds
// several sections one after another (billings, payments, adjustments,
// transfers, each with its header line) becomes one table with a leading
// "Transaction Type" column, payment and transfer amounts negated and the
// repeated header lines dropped. Without widgets: the window asks for the
// file and calls ProcessAppendedReport.
#pragma once

#include <string>

namespace vexo::manager {

// `TransactionSectionType`: the section of a header line, by the first of
// "Billings", "Payments", "Adjustments", "Transfer" found in it: "Billing",
// "Payment", "Adjustment" or "Transfer". None: the error box "The output file
// you have selected is not in the required format." and "".
std::string TransactionSectionType(const std::string& line);

// `NegateAmountFields`: the line with the sign of every amount flipped. An
// amount is digits (grouped by "," or not), ".", exactly two digits, then a
// field delimiter or the end of the line; the delimiters are the double quote
// in the quoted form, "|" and tab otherwise. A minus right before the digits
// is removed, any other amount gets one there; a zero amount never gets one.
// Every other character stays as it is.
std::string NegateAmountFields(const std::string& line, bool quoted);

// The backup of the chosen file: beside it, its file name up to its last "."
// followed by "bak" ("name.bak" when the file name has no "."); a chosen file
// that is itself such a backup gets ".bak" added instead, so the backup
// never replaces the file it keeps.
std::string AppendedReportBackupName(const std::string& path);

// `TVEXOF.Processappendedreport1Click` once a file is chosen: backs the file
// up, writes the table to a work file of a unique name in the same folder
// and puts it in the chosen file's place. Every message goes through the UI
// service. True on success; on false the chosen file is as it was.
bool ProcessAppendedReport(const std::string& path);

}  // namespace vexo::manager
