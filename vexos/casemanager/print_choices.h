// Where a case manager report goes, as plain data: what the printing choices
// say for this family (the printer with its page, a PDF file, a text file,
// the screen, or a delimited data file), taken by the report engine.
#pragma once

#include <string>

namespace vexo::casemanager {

enum class Destination {
  Printer,   // DestinationCode 255 without PdfRequested
  Pdf,       // DestinationCode 255 with PdfRequested
  TextFile,  // DestinationCode 100, OutputFormat "Y"
  Screen,    // DestinationCode 100, ScreenOutput
  DataFile,  // OutputFormat "D": one delimited line per record
};

struct CaseManagerPrintChoices {
  Destination destination = Destination::Printer;
  // The printer to print on (PrinterName); for PDF output the printer whose
  // page the document takes. Empty or unknown: the default printer.
  std::string printerName;
  // PrintFile: the full path of the text, data or PDF file. Screen output
  // names its own file in `printFileFolder`.
  std::string printFile;
  std::string printFileFolder;  // PrintFileFolder: where a screen file is made
  std::string timeName;         // TimeName: names the screen file (4 characters)
  bool portrait = true;         // PrintSize "R"; "C" and "D" are landscape
  std::string pageLength = "66";  // PageLen: lines per page
  bool emailRequested = false;  // EmailRequested: a PDF file is handed to the emailer
  std::string emailAddress;     // its recipient
  bool append = false;          // a text or data file is appended to, never replaced
};

}  // namespace vexo::casemanager
