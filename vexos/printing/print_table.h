// The workstation's printing defaults, the PRINT table: the file
// Print<WSID>.QC in the data folder, one row per report class with the page
// size, lines per page, the kind of output and the print file's folder and
// name, and a row per class + 15 whose folder field names the default
// printer. The report module only reads it; a missing file is made from the
// template Print.clo of the program folder.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace vexo::store {
class TitanTable;
}

namespace vexo::printing {

inline constexpr char kPrintTemplateName[] = "Print.clo";
inline constexpr int kDefaultPrinterRowOffset = 15;

// One row, its texts without trailing blanks or zero bytes.
struct PrintDefaults {
  std::string PrintSize;   // "R", "C" or "D"
  std::string PageLen;     // lines per page
  std::string PrntToFile;  // "N", "Y", "D", "P" or "R" (file output only)
  std::string DirPath;     // folder of the print file; the default printer in a class + 15 row
  std::string FileName;    // print file name (may begin with "*" or "+")
};

// <data folder>/Print<WSID>.QC, found whatever its case.
std::string PrintTablePath(const std::string& dataFolder, const std::string& wsid);
// The file name as the messages give it ("PRINT01.QC").
std::string PrintTableName(const std::string& wsid);

class PrintTable {
 public:
  // The table definition comes from the program's resources (raises
  // TableDefinitionError when it is missing).
  explicit PrintTable(const std::string& programFolder);
  ~PrintTable();
  // Raises TableError when the file cannot be opened.
  void open(const std::string& path);
  void close();
  // The row keyed by `reportClass` ("%-2s"), or nothing.
  std::optional<PrintDefaults> row(int reportClass);

 private:
  std::unique_ptr<store::TitanTable> m_table;
};

// `CreatePrintWSid`: copies the template to Print<WSID>.QC (never over an
// existing file). False after the message that says why.
bool CreatePrintWSid(const std::string& dataFolder, const std::string& programFolder, const std::string& wsid);

// Writes the template with a row per report class (landscape, 66 lines,
// printer output) and empty default-printer rows; an existing file is
// replaced. Raises on failure.
void WritePrintTemplate(const std::string& path, const std::string& programFolder);

}  // namespace vexo::printing
