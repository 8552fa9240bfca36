// The demo office: writes a complete, realistic data folder of a small law
// office (clients, cases, employees, codes, transactions with history,
// billings, docket calendar, notes, rates) through the record engine with the
// product's record layouts, sample reports of every family for the demo
// workstation, and the registry and ini files that point the programs at it.
// The same seed and size give the same record contents.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexos/store/manager_file_table.h"

namespace demo_office {

enum class OfficeSize { Small, Medium, Large };

// "small", "medium" or "large".
std::optional<OfficeSize> ParseOfficeSize(std::string_view text);

struct Options {
  std::string OutDir;        // created when missing; product files in it are replaced
  std::uint64_t Seed = 1;
  OfficeSize Size = OfficeSize::Small;
  // Where the table layouts of the report set files are found (its
  // "resources" folder); empty: the running program's folder.
  std::string ProgramFolder;
  // Commits wait for the disk, as for any product file. A test's office,
  // written again whenever it is lost, is written without (much faster).
  bool SyncWrites = true;
  // A server location (record_engine's server_location.h): the office's
  // record files go there, replaced; OutDir keeps the settings, the case
  // manager's files and the reports folder. Empty: all in OutDir.
  std::string Server = {};
  // A second workstation ("02") with its own report sets, named with the
  // demo workstation in the program folder's wsname.qc (written only when
  // the program folder has none), so Import and Export have a peer.
  bool SecondWorkstation = false;
};

struct Summary {
  std::map<std::string, long> Records;  // records written per file name
  std::string RegistryFile;             // OutDir/registry.ini
  std::string IniFile;                  // OutDir/Qcwfd.ini
  bool SampleReportsWritten = false;
  bool PdfWriterRegistered = false;  // the program folder holds the PDF writer
};

// The workstation id the demo office's ini file names.
inline constexpr char kDemoWorkstationId[] = "01";
inline constexpr char kSecondWorkstationId[] = "02";
// The office's folder for print files, inside its data folder (the data
// folder itself takes no print files).
inline constexpr char kReportsFolder[] = "reports";

// E-mail: the emailer only (method "E"), the header comment as the body,
// and a test mail server on this machine.
inline constexpr char kDemoVexoEmail[] = "|Eoi00";
inline constexpr char kDemoMailHost[] = "127.0.0.1";
inline constexpr char kDemoMailPort[] = "2525";

// Creates the record file `folder`/`name` (replacing it) with key 0 the
// record number and `keys` after it, and inserts `records` in order (each
// exactly `recordLength` bytes; its first four bytes are numbered by the
// engine). Failures raise naming the file.
void WriteRecordFile(const std::string& folder, const std::string& name, int recordLength,
                     const std::vector<vexo::store::BtrKeySegment>& keys, const std::vector<std::string>& records);

// Writes the description files of the demo office's case manager templates
// (Intake 001 with its secondary file of opposing parties, Litigation 002)
// into folder/cmdata, without their data: what the designer needs of them.
void WriteCaseManagerDescriptions(const std::string& folder);

// Writes the office. Failures raise std::runtime_error naming the file and
// the reason.
Summary GenerateDemoOffice(const Options& options);

}  // namespace demo_office
