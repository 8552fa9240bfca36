/*
 * Builds and cleans up the two hidden names of a print with an addendum, both placed beside the
 * output: the kept main report ".<name>.main" and the print's lock name ".<name>.addendum". The
 * folder sweep maps each kept name back to its output name. It then tries that output's print lock
 * without waiting, and removes the kept file only while that lock is held.
 */
#include "common/addendum_pdf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "platform/paths/files.h"
#include "platform/paths/paths.h"

namespace vexo::common {
namespace {

constexpr std::string_view kKeptSuffix = ".main";

// The output a kept main report's name belongs to ("share.pdf" of
// ".share.pdf.main"); "" for any other name.
std::string outputOfKeptName(std::string_view name) {
  // Needs at least one character between the leading dot and the suffix: ".a.main" (7 characters,
  // the suffix's 5 plus 2) gives "a", while "..main" (6) is rejected.
  if (name.size() < kKeptSuffix.size() + 2 || name.front() != '.' ||
      name.substr(name.size() - kKeptSuffix.size()) != kKeptSuffix) {
    return {};
  }
  return std::string(name.substr(1, name.size() - kKeptSuffix.size() - 1));
}

}  // namespace

std::string AddendumMainReportPath(const std::string& pdfPath) {
  return platform::paths::join(platform::paths::parentFolder(pdfPath),
                               "." + platform::paths::fileName(pdfPath) + std::string(kKeptSuffix));
}

void RemoveAddendumMainReport(const std::string& pdfPath) {
  // An empty path would otherwise name a kept report in the parent of an empty path.
  if (pdfPath.empty()) return;
  ::unlink(AddendumMainReportPath(pdfPath).c_str());
}

std::string AddendumPrintLockName(const std::string& output) {
  return platform::paths::join(platform::paths::parentFolder(output),
                               "." + platform::paths::fileName(output) + ".addendum");
}

int RemoveAbandonedAddendumMainReports(const std::string& folder) {
  int removed = 0;
  for (const std::string& name : platform::paths::entryNames(folder)) {
    const std::string output = outputOfKeptName(name);
    if (output.empty()) continue;
    const std::string kept = platform::paths::join(folder, name);
    struct stat st;
    // lstat, not stat: a link carrying a kept report's name is examined as a link, so it fails the
    // plain-file test and is skipped.
    if (::lstat(kept.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Taken for the moment of the removal, so that no print starts meanwhile.
    platform::paths::WriteLock print(AddendumPrintLockName(platform::paths::join(folder, output)),
                                     platform::paths::WriteLock::Wait::No);
    // A lock that cannot be taken means the print is still running, and its kept report stays.
    if (print.locked() && ::unlink(kept.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace vexo::common
