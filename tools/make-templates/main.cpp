// Writes the template report set files (family stem + "01.clo") into a
// program folder: an empty set with its directory record per family, from
// which the report manager creates a workstation's missing set; and the
// template of a workstation's printing defaults (Print.clo).
//
//   vexo-make-templates <program folder>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "common/usage.h"
#include "platform/paths/paths.h"
#include "vexos/printing/print_table.h"
#include "vexos/store/report_set.h"

namespace {

constexpr char kUsage[] =
    "usage: vexo-make-templates PROGRAM-FOLDER\n"
    "Writes the template report sets (vcsdat01.clo ...) and the printing defaults' template\n"
    "(Print.clo) into the program folder, as the build does.\n";

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = vexo::common::AnswerUsage(argc, argv, "vexo-make-templates", kUsage, 2)) return *status;
  if (argc != 2) {
    std::fprintf(stderr, "vexo-make-templates: one program folder is needed\n%s", kUsage);
    return 2;
  }
  const std::string folder = argv[1];
  // Each is built beside its final name and renamed, so a failed run leaves no half-made template.
  auto write = [&](const std::string& path, auto&& make) {
    const std::string partial = path + ".part";
    try {
      make(partial);
      std::filesystem::rename(partial, path);
      return true;
    } catch (const std::exception& e) {
      std::filesystem::remove(partial);
      std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
      return false;
    }
  };
  for (vexo::store::ReportFamily family : vexo::store::kAllFamilies) {
    const std::string path = platform::paths::join(folder, vexo::store::TemplateFileName(family));
    if (!write(path, [&](const std::string& partial) { vexo::store::CreateReportSetFile(partial, family, folder); }))
      return 1;
  }
  if (!write(platform::paths::join(folder, vexo::printing::kPrintTemplateName),
             [&](const std::string& partial) { vexo::printing::WritePrintTemplate(partial, folder); }))
    return 1;
  return 0;
}
