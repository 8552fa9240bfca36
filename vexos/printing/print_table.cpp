/*
 * Reads and creates the workstation's PRINT table, whose rows hold print defaults keyed by report
 * class. PrintTable opens the table on index 1 and returns a class's print size, page length,
 * print-to-file flag, folder and file name with their padding trimmed. CreatePrintWSid copies the
 * template from the program folder into the data folder. WritePrintTemplate builds such a template
 * with one row per report class, plus a second row per class, at a key shifted by
 * kDefaultPrinterRowOffset, that carries only the name.
 */
#include "vexos/printing/print_table.h"

#include <filesystem>

#include "common/constants.h"
#include "common/delphi_format.h"
#include "platform/paths/paths.h"
#include "platform/recordengine/whole_files.h"
#include "platform/recordengine/server_location.h"
#include "platform/ui/ui.h"
#include "vexos/printing/report_kind.h"
#include "vexos/store/titan_table.h"

namespace vexo::printing {
namespace {

constexpr char kPrintLayout[] = "PRINT";

// Fields come back at full width: trailing spaces and NULs are dropped, so an all-blank field
// gives an empty string.
std::string textOf(std::string field) {
  while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) field.pop_back();
  return field;
}

// Keys are two characters wide: class 12 gives "12", and class 5 is padded on the right to two
// characters.
std::string keyOf(int reportClass) { return common::padRight(std::to_string(reportClass), 2); }

}  // namespace

std::string PrintTableName(const std::string& wsid) { return "PRINT" + wsid + ".QC"; }

// The file is named with "Print" here but "PRINT" in PrintTableName; the joined path is passed
// through resolveCase.
std::string PrintTablePath(const std::string& dataFolder, const std::string& wsid) {
  return platform::paths::resolveCase(platform::paths::join(dataFolder, "Print" + wsid + ".QC"));
}

PrintTable::PrintTable(const std::string& programFolder)
    : m_table(std::make_unique<store::TitanTable>(store::LoadTableDefinition(programFolder, kPrintLayout))) {}

PrintTable::~PrintTable() = default;

// row() looks keys up on index 1, so open must be called before row.
void PrintTable::open(const std::string& path) {
  m_table->open(path);
  m_table->setIndex("1");
}

void PrintTable::close() { m_table->close(); }

std::optional<PrintDefaults> PrintTable::row(int reportClass) {
  if (!m_table->findKey(keyOf(reportClass))) return std::nullopt;
  return PrintDefaults{textOf(m_table->field("PrintSize")), textOf(m_table->field("PageLen")),
                       textOf(m_table->field("PrntToFile")), textOf(m_table->field("DirPath")),
                       textOf(m_table->field("FileName"))};
}

bool CreatePrintWSid(const std::string& dataFolder, const std::string& programFolder, const std::string& wsid) {
  const std::string target = platform::paths::join(dataFolder, "Print" + wsid + ".QC");
  const std::string cannot = "The " + dataFolder + "/Print" + wsid + ".qc file cannot be created at this time.";
  // The template must already exist in the program folder; without it no copy is tried and false
  // is returned after the message.
  const auto source = platform::paths::findExisting(platform::paths::join(programFolder, kPrintTemplateName));
  if (!source) {
    platform::ui::showPlain("The file " + programFolder + "/" + kPrintTemplateName + " is missing!" + cannot +
                            common::kCallWfdLine);
    return false;
  }
  // The error-code overload of copy_file reports failure through copied instead of throwing, and
  // under copy_options::none an existing target counts as a failure.
  std::error_code error;
  // On the office's database server the template is copied in as a record file.
  const bool copied = platform::recordengine::isServerLocation(target)
                          ? platform::recordengine::copyRecordFile(*source, target) == 0
                          : std::filesystem::copy_file(*source, target, std::filesystem::copy_options::none, error);
  if (!copied) {
    platform::ui::showPlain(cannot + common::kCallWfdLine);
    return false;
  }
  return true;
}

void WritePrintTemplate(const std::string& path, const std::string& programFolder) {
  const store::TableDefinition definition = store::LoadTableDefinition(programFolder, kPrintLayout);
  store::TitanTable::create(definition, path, true);
  store::TitanTable table(definition);
  table.open(path);
  struct Row {
    int reportClass;
    const char* name;
  };
  const Row rows[] = {{kCasesClass, "VEXO for Cases"},
                      {kTransactionsClass, "VEXO for Transactions"},
                      {kDocketCalendarClass, "VEXO for Docket"},
                      {kRevenueAllocationClass, "VEXO Revenue Alloc."}};
  // Each class row gets print size C, page length 66 and print-to-file N.
  for (const Row& row : rows)
    table.insert({{"ReportNum", keyOf(row.reportClass)}, {"RptName", row.name}, {"PrintSize", "C"},
                  {"PageLen", "66"}, {"PrntToFile", "N"}});
  // The shifted rows are written only after all the class rows, and they set nothing but the key
  // and the name.
  for (const Row& row : rows)
    table.insert({{"ReportNum", keyOf(row.reportClass + kDefaultPrinterRowOffset)}, {"RptName", row.name}});
  table.close();
}

}  // namespace vexo::printing
