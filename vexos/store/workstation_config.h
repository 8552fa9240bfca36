// The workstation's configuration in the registry: the report module's Host
// settings, the data paths, the Titan aliases of the data folders, the user
// rights stored there, and the printer-name list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/format_settings.h"
#include "platform/registry/registry.h"
#include "vexos/store/user_rights.h"

namespace vexo::store {

// The Titan alias of the remote master data folder ("PhysicalName").
inline constexpr char kRemoteAliasKey[] = "HKEY_LOCAL_MACHINE\\Software\\Titan\\Btrieve\\Aliases\\QCWMAS";
// The workstation's audit and batch printers and the batch printing options.
inline constexpr char kRemoteKey[] = "HKEY_LOCAL_MACHINE\\Software\\WFD\\Quillcastor\\Remote";
inline constexpr char kAuditPrinterValue[] = "AuditPrinter";
inline constexpr char kBatchPrinterValue[] = "BatchPrinter";
inline constexpr char kBatchPrintOptionsValue[] = "BatchPrintOptions";

// Where the printer names come from (the print system; a fixed list in tests).
class PrinterSource {
 public:
  virtual ~PrinterSource() = default;
  // The names of the installed printers, Windows-1252 text.
  virtual std::vector<std::string> printerNames() = 0;
};

// Printers named in advance (a workstation told its printers, tests).
class FixedPrinterSource : public PrinterSource {
 public:
  explicit FixedPrinterSource(std::vector<std::string> names = {}) : m_names(std::move(names)) {}
  std::vector<std::string> printerNames() override { return m_names; }

 private:
  std::vector<std::string> m_names;
};

// Reads and writes the values of the report module through one registry and
// keeps what was read once per program run: the user rights and the printer
// list. Messages go through the UI service, as information boxes with OK;
// nothing is raised, a failed read gives "" and a failed write false.
//
// A key that does not exist is a failure (keys are never created here); a
// value that does not exist in an existing key reads as "" without a message.
class WorkstationConfig {
 public:
  explicit WorkstationConfig(platform::registry::Registry registry,
                             common::FormatSettings format = {});

  platform::registry::Registry& registry() { return m_registry; }

  // --- Settings -----------------------------------------------------------------------

  // Normal mode: names beginning "REMOTE", "APRINTER", "BPRINTER" or
  // "PRINTEROPTS" read the Remote key (AuditPrinter, BatchPrinter,
  // BatchPrintOptions; "REMOTE" + a name reads that name), any other name its
  // value under the Host key. Alias mode: a name beginning "REMOTE" reads
  // "PhysicalName" of the alias QCWMAS (the remote master data folder), one
  // beginning "CMDATA" that of the alias QCMNGR (the case manager data
  // folder), any other name that value of the alias QCWIN ("PhysicalName":
  // the data folder).
  std::string ReadConfigValue(const std::string& name, bool aliasMode = false);
  // Writes `text` as the value `name`: "REMOTEPhysicalName" is the data
  // folder of the alias QCWIN, a name with "PRINTER" from its second
  // character goes to the Remote key (as read), any other name under the
  // Host key. True when written; a failure is said.
  bool WriteConfigValue(const std::string& name, const std::string& text);
  // The value `name` under the Host key, with the Host messages.
  std::string ReadHostValue(const std::string& name);
  bool WriteHostValue(const std::string& name, const std::string& text);
  // The value `name` under Host\H_Data.
  std::string ReadHDataValue(const std::string& name);
  // The value names under Host\H_Data in their stored order; nothing when the
  // key cannot be read.
  std::optional<std::vector<std::string>> ListHDataNames();

  // The registry file the settings are read from.
  const std::string& RegistryFile() const { return m_registry.filePath(); }

  // --- User rights ---------------------------------------------------------------------

  // One rights value under the Host key.
  std::string ReadRightsValue(const std::string& name);
  // Reads ArgInitN, ArgRep1, ArgRep2 and ArgRepX; when all four are numbers
  // and ArgRep1 + ArgRep2 + ArgInitN equals ArgRepX, decodes the rights into
  // UserRightFlags() and answers true. Otherwise false, and the flags stay as
  // they were. The caller shows ShowSecurityDataInvalid("14") on false.
  bool LoadAccessRights();
  const UserRightFlags& userRightFlags() const { return m_rights; }

  // --- Printers ---------------------------------------------------------------------------

  // Builds the printer-name list once per run: each name is cut before its
  // first " on " (a name with " on " at its very beginning stays whole). With
  // no printer the list stays empty. Later calls give the list already built.
  // It says nothing: file, PDF and screen output need no printer.
  const std::vector<std::string>& BuildPrinterList(PrinterSource& source);
  // Says that no printer is installed, once per run: when the printer is
  // chosen as the destination and the list is empty.
  void SayNoPrinters();
  // The list once built, or nothing.
  const std::optional<std::vector<std::string>>& printerList() const { return m_printers; }
  // Forgets the list (the next BuildPrinterList builds it again).
  void releasePrinterList() { m_printers.reset(); }

 private:
  struct Texts;
  // Reads `name` under `key`, showing the message of `texts` that fits a failure.
  std::string read(const std::string& key, const std::string& name, const Texts& texts);
  bool write(const std::string& key, const std::string& name, const std::string& text,
             const Texts& texts);

  platform::registry::Registry m_registry;
  common::FormatSettings m_format;
  UserRightFlags m_rights;
  std::optional<std::vector<std::string>> m_printers;
  bool m_noPrintersSaid = false;
};

// The number a rights value holds (leading and trailing blanks allowed, the
// decimal separator of `format`, an exponent allowed), or nothing.
std::optional<double> RightsNumber(const std::string& text, const common::FormatSettings& format);

// `ShowSecurityDataInvalid`: the error box that says the user's security data
// are damaged. The code names the place: 0 and below (also any text that is
// no number) "system", 1-9 "security file", 10 and above "registry".
void ShowSecurityDataInvalid(const std::string& code);

// The printer name as listed: the part before the first " on ".
std::string PrinterListName(const std::string& printerName);

}  // namespace vexo::store
