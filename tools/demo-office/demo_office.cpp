// The demo office generator: the parts in order, each from its own stream
// of random numbers, so a change in one part leaves the others as they were.
#include "tools/demo-office/demo_office.h"

#include <filesystem>
#include <stdexcept>

#include "platform/paths/paths.h"
#include "platform/recordengine/record_engine.h"
#include "platform/registry/registry.h"
#include "tools/demo-office/demo_model.h"
#include "vexos/printing/print_table.h"
#include "vexos/store/demo_reports.h"
#include "vexos/store/workstation_names.h"
#include "vexos/store/pdf_registration.h"

namespace demo_office {

std::optional<OfficeSize> ParseOfficeSize(std::string_view text) {
  if (text == "small") return OfficeSize::Small;
  if (text == "medium") return OfficeSize::Medium;
  if (text == "large") return OfficeSize::Large;
  return std::nullopt;
}

Summary GenerateDemoOffice(const Options& options) {
  if (options.OutDir.empty()) throw std::runtime_error("No output folder was given.");
  std::error_code error;
  std::filesystem::create_directories(options.OutDir, error);
  if (!std::filesystem::is_directory(options.OutDir))
    throw std::runtime_error("The folder " + options.OutDir + " could not be created: " + error.message());

  const platform::recordengine::WritesSyncedScope syncing(options.SyncWrites);
  // Where the record files go: the folder, or the office's database server.
  const std::string data = options.Server.empty() ? options.OutDir : options.Server;
  const SizePlan plan = PlanFor(options.Size);
  const OfficeDates dates = DemoDates();
  Prng root(options.Seed);
  Prng people = root.Fork(1);
  Prng clients = root.Fork(2);
  Prng caseFiles = root.Fork(3);
  Prng transactions = root.Fork(4);
  Prng docket = root.Fork(5);
  Prng caseManager = root.Fork(6);

  Office office;
  Summary summary;
  BuildPeople(office, people, plan);
  BuildClientsAndCases(office, clients, plan, dates);
  WriteMasterFiles(data, office, summary);
  WriteCaseFiles(data, office, caseFiles, dates, summary);
  WriteTransactions(data, office, transactions, plan, dates, summary);
  WriteDocket(data, office, docket, plan, dates, summary);
  // Last, as the transactions set the cases' posting and payment dates.
  WriteClientAndCaseFiles(data, office, dates, summary);
  WriteSettings(options.OutDir, data, summary);
  WriteCaseManagerFiles(options.OutDir, office, caseManager, dates, summary);
  // Sample reports of every family for the demo workstation, dated in the
  // office's last year.
  const std::string programFolder =
      options.ProgramFolder.empty() ? platform::paths::programFolder() : options.ProgramFolder;
  vexo::store::WriteDemoReportSets(data, programFolder, kDemoWorkstationId, DateOf(dates.AsOf));
  if (options.SecondWorkstation) {
    vexo::store::WriteDemoReportSets(data, programFolder, kSecondWorkstationId, DateOf(dates.AsOf));
    vexo::store::WriteWorkstationNamesIfMissing(
        vexo::store::WorkstationNamesPath(programFolder), programFolder,
        {{kDemoWorkstationId, "Front desk"}, {kSecondWorkstationId, "Billing office"}});
  }
  // The workstation's printing defaults, and the folder its print files go
  // to by default (print files stay out of the data folder itself).
  vexo::printing::WritePrintTemplate(platform::paths::join(data, "Print" + std::string(kDemoWorkstationId) + ".QC"),
                                     programFolder);
  std::filesystem::create_directories(platform::paths::join(options.OutDir, kReportsFolder), error);
  summary.SampleReportsWritten = true;
  // The PDF writer beside the programs, registered as the report manager
  // registers it at its start, so that the processor can write PDF reports.
  const std::string writer = platform::paths::join(programFolder, vexo::store::kPdfWriterFile);
  std::error_code missing;
  if (std::filesystem::is_regular_file(writer, missing)) {
    platform::registry::Registry registry(summary.RegistryFile);
    std::string folder = std::filesystem::absolute(programFolder).lexically_normal().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    if (!vexo::store::RegisterPdfWriter(registry, folder))
      throw std::runtime_error("The PDF writer could not be registered in " + summary.RegistryFile + ".");
    summary.PdfWriterRegistered = true;
  }
  return summary;
}

}  // namespace demo_office
