// vexo-demo-office --out DIR [--server LOCATION] [--seed N] [--size small|medium|large]
//                  [--second-workstation]
// Writes a demo law office's data folder; VEXO_REGISTRY=DIR/registry.ini and
// VEXO_WINDOWS_DIR=DIR then point the programs at it. With --server the
// office's record files go into the database server's location
// ("postgresql://..." or "service=..."; a password only ever in libpq's
// password or service file) and DIR keeps the settings and reports.
// --second-workstation adds workstation 02's report sets and, where the
// program folder has no wsname.qc yet, names both workstations there.
// DIR must be new, empty, or a demo office this program wrote before, and so
// must LOCATION: each carries its mark (office_place.h), and any other place
// is left as it is.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/recordengine/server_location.h"
#include "tools/demo-office/demo_office.h"
#include "tools/demo-office/office_place.h"

namespace {

constexpr char kUsage[] =
    "usage: vexo-demo-office --out DIR [--server LOCATION] [--seed N] [--size small|medium|large]\n"
    "                        [--second-workstation]\n"
    "Writes a demo law office into DIR: a new or empty folder, or a demo office written before.\n"
    "With --server its record files go to LOCATION: one that holds no record file yet, or a demo\n"
    "office written before.\n";

int Usage(const std::string& message) {
  std::fprintf(stderr, "vexo-demo-office: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  demo_office::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--second-workstation") {
      options.SecondWorkstation = true;
      continue;
    }
    if (arg != "--out" && arg != "--server" && arg != "--seed" && arg != "--size") {
      return Usage("unknown option " + arg);
    }
    if (i + 1 >= argc) return Usage("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--out") {
      options.OutDir = value;
    } else if (arg == "--server") {
      if (!platform::recordengine::isServerLocation(value)) {
        return Usage("--server takes a connection URI (postgresql://...) or a service name (service=...)");
      }
      options.Server = value;
    } else if (arg == "--seed") {
      char* end = nullptr;
      options.Seed = std::strtoull(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || value[0] == '-') return Usage("the seed is not a whole number");
    } else {
      auto size = demo_office::ParseOfficeSize(value);
      if (!size) return Usage("the size is small, medium or large");
      options.Size = *size;
    }
  }
  if (options.OutDir.empty()) return Usage("--out is required");
  // Both places are looked at before anything is written to either.
  if (const std::string why = demo_office::FolderInTheWay(options.OutDir); !why.empty()) {
    std::fprintf(stderr,
                 "vexo-demo-office: %s %s. Nothing was changed: a demo office is written only into a new or empty "
                 "folder, or over a demo office written before. Name another folder.\n",
                 options.OutDir.c_str(), why.c_str());
    return 1;
  }
  if (!options.Server.empty()) {
    if (const std::string why = demo_office::ServerInTheWay(options.Server); !why.empty()) {
      std::fprintf(stderr,
                   "vexo-demo-office: The server location %s %s. Nothing was changed: a demo office's record files "
                   "go only where no record file is yet, or over a demo office written before.\n",
                   platform::recordengine::describeServer(options.Server).c_str(),
                   platform::recordengine::hideServerLocations(why).c_str());
      return 1;
    }
  }
  try {
    const auto start = std::chrono::steady_clock::now();
    demo_office::MarkFolder(options.OutDir);
    if (!options.Server.empty()) demo_office::MarkServer(options.Server);
    const auto summary = demo_office::GenerateDemoOffice(options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto& [file, count] : summary.Records) std::printf("%-12s %9ld records\n", file.c_str(), count);
    std::printf("registry     %s\nini file     %s\nsample reports %s\n", summary.RegistryFile.c_str(),
                summary.IniFile.c_str(), summary.SampleReportsWritten ? "written" : "not written");
    std::printf("done in %.1f s\n", seconds);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vexo-demo-office: %s\n", platform::recordengine::hideServerLocations(e.what()).c_str());
    return 1;
  }
}
