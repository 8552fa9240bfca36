// The registry and ini files of the demo office: the data folder alias, the
// report module's Host settings, user rights that grant everything, the data
// path list and the workstation id.
#include <filesystem>
#include <stdexcept>

#include "common/constants.h"
#include "platform/inifile/ini_file.h"
#include "platform/registry/registry.h"
#include "tools/demo-office/demo_model.h"

namespace demo_office {

namespace {

void Write(platform::registry::Registry& registry, const std::string& key, const std::string& name,
           const std::string& value) {
  if (!registry.writeString(key, name, value, true))
    throw std::runtime_error("The registry file " + registry.filePath() + " could not be written: " +
                             registry.lastError());
}

}  // namespace

void WriteSettings(const std::string& folder, const std::string& data, Summary& summary) {
  namespace c = vexo::common;
  const std::string localFolder = std::filesystem::absolute(folder).lexically_normal().string();
  const std::string dataFolder = data == folder ? localFolder : data;
  summary.RegistryFile = folder + "/registry.ini";
  std::filesystem::remove(summary.RegistryFile);
  platform::registry::Registry registry(summary.RegistryFile);
  Write(registry, c::kDataAliasKey, c::kPhysicalNameValue, dataFolder);
  Write(registry, c::kCaseManagerAliasKey, c::kPhysicalNameValue, localFolder);
  Write(registry, c::kHostKey, c::kVexoFontValue, "Courier");
  // E-mailed runs go through the emailer (method "E", the report's header
  // comment as the body) to a test mail server on this machine; the guide
  // (docs/using-vexo.md, "The office's mail server") says how to name the real one.
  Write(registry, c::kHostKey, c::kVexoEmailValue, kDemoVexoEmail);
  Write(registry, c::kHostKey, c::kAutoEmailFromValue, "billing@demo-law.example");
  Write(registry, c::kHostKey, c::kAutoEmailHostValue, kDemoMailHost);
  Write(registry, c::kHostKey, c::kAutoEmailPortValue, kDemoMailPort);
  Write(registry, c::kHostKey, c::kStatementEmailValue, "");
  Write(registry, c::kHostKey, c::kStatementEmailLogLimitValue, c::kStatementEmailLogLimitDefault);
  Write(registry, c::kHostKey, c::kSupressHeaderPromptValue, "N");
  Write(registry, c::kHostKey, c::kUseBEmpForRevDistrValue, "N");
  Write(registry, c::kHostKey, c::kOmitDblSlashTextValue, "N");
  Write(registry, c::kHostKey, c::kDefPrintToFilePathValue, localFolder + "/" + kReportsFolder);
  // User rights: all 18 bits of both words, with the check sum the product
  // keeps beside them.
  const long allRights = (1L << 18) - 1;
  const long init = 4711;
  Write(registry, c::kHostKey, "ArgInitN", std::to_string(init));
  Write(registry, c::kHostKey, "ArgRep1", std::to_string(allRights));
  Write(registry, c::kHostKey, "ArgRep2", std::to_string(allRights));
  Write(registry, c::kHostKey, "ArgRepX", std::to_string(allRights + allRights + init));
  // The data path list: "D" names with their folder under "H_" + the third character.
  Write(registry, c::kHDataKey, "DA1", "Demo law office");
  Write(registry, c::kHDataKey, "H_1", dataFolder);

  summary.IniFile = folder + "/" + c::kIniFileName;
  std::filesystem::remove(summary.IniFile);
  platform::inifile::IniFile ini(summary.IniFile);
  if (!ini.writeString(c::kIniSetupSection, c::kIniWorkstationIdName, kDemoWorkstationId))
    throw std::runtime_error("The ini file " + summary.IniFile + " could not be written: " + ini.lastError());
}

}  // namespace demo_office
