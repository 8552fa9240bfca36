// The delivery of a finished case manager report: a screen file shown in
// the workstation's report viewer, a PDF file handed to the product's
// emailer. Both programs start from argument vectors; a program that cannot
// be started (or an emailer that could not send) is told to the user and
// leaves the file in place.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace vexo::casemanager {

// Reads a Host value of the workstation.
using HostValueReader = std::function<std::string(const std::string& name)>;

// ShowInViewer: the viewer named by VEXO_VIEWER_PROGRAM, else by the Host
// value, else the desktop's default program; "none" shows nothing. True
// when the viewer was started (or none is wanted).
bool ShowInViewer(const std::string& file, const HostValueReader& readHostValue);

// ShowPdf: the finished PDF in the reader named by VEXO_PDF_READER_PROGRAM,
// else the desktop's default program, as the report processor shows its
// PDF files; "none" shows nothing. True when started (or none is wanted).
bool ShowPdf(const std::string& file);

// What the user is told once a report was made: the count and where it
// went (for a printer: its name), and to whom it was e-mailed ("" when it
// was not).
std::string ReportMadeText(int records, const std::string& place, bool printer, const std::string& emailedTo);

// EmailReportFile: the emailer (the Host value, else vexo-emailer in the
// program folder) sends `file` with `subject` to `address`. It is waited for
// (keeping the window alive through `pump`) at most `wait`; true only when
// it says the message was sent.
bool EmailReportFile(const std::string& file, const std::string& subject, const std::string& address,
                     const std::string& programFolder, const HostValueReader& readHostValue,
                     const std::function<void()>& pump,
                     std::chrono::milliseconds wait = std::chrono::minutes(5));

}  // namespace vexo::casemanager
