// Another workstation saving a report as fast as it goes, for the tests of
// runs during saves: it saves Cases by Atty of the office's set "01" as the
// design it finds first and as another design in turn, as the designer saves
// them, until the file STOP exists, and then writes to STATS one line:
// "<saves> <failed> <longest save in ms>". A save that finds the report saved
// by another since it loaded it is made again over that one, as a user who
// chose to overwrite it does. A save that would have to ask about a lock is
// answered as an unattended program answers (No) and counts as failed; what
// it said goes to standard error.
//
//   vexo-report-saver DATA PROGRAM-FOLDER STOP STATS [FIRST [MOST]]
//
// FIRST (0 or 1) is the design saved first; with MOST it stops after that
// many saves too.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/vexos/store/report_builder.h"
#include "vexos/store/report_set.h"

namespace {

constexpr char kReport[] = "Cases by Atty";

bool save(const std::string& data, const std::string& programFolder, const vexo::store::ReportDefinition& design) {
  using namespace vexo::store;
  ReportSet set(ReportFamily::Cases, data, programFolder, "01");
  if (set.Open() != OpenResult::Opened) return false;
  const auto index = set.FindReport(kReport);
  if (!index) return false;
  set.Select(static_cast<int>(*index));
  ReportDefinition loaded;
  if (set.FileToFields(loaded, *index, {}) != LoadOutcome::Loaded) return false;
  set.CurrentReportName = kReport;
  set.DesignAnnotation = set.ReportAnnotation;
  for (;;) {
    ReportDefinition saved = design;
    SaveConflict conflict = SaveConflict::None;
    const SaveOutcome outcome = set.FieldsToFile(saved, conflict);
    if (outcome == SaveOutcome::Saved) return true;
    if (conflict != SaveConflict::Changed) return false;
    set.TakeStoredAsLoaded();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: vexo-report-saver DATA PROGRAM-FOLDER STOP STATS [FIRST [MOST]]\n";
    return 2;
  }
  const std::string data = argv[1], programFolder = argv[2], stop = argv[3], stats = argv[4];
  const int first = argc > 5 ? std::stoi(argv[5]) : 0;
  const long most = argc > 6 ? std::stol(argv[6]) : -1;
  vexo::store::ReportDefinition designs[2];
  {
    using namespace vexo::store;
    ReportSet set(ReportFamily::Cases, data, programFolder, "01");
    const auto index = set.Open() == OpenResult::Opened ? set.FindReport(kReport) : std::nullopt;
    if (!index || set.FileToFields(designs[0], *index, {}) != LoadOutcome::Loaded) {
      std::cerr << "vexo-report-saver: " << kReport << " cannot be read\n";
      return 2;
    }
  }
  designs[1] = vexo::store::testing::OtherCasesByAttyDesign();
  long saves = 0, failed = 0;
  long long longest = 0;
  for (int n = first; !std::filesystem::exists(stop) && saves + failed != most; ++n) {
    const auto began = std::chrono::steady_clock::now();
    if (save(data, programFolder, designs[n % 2])) {
      ++saves;
    } else {
      ++failed;
    }
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    if (took > longest) longest = took;
  }
  std::ofstream(stats) << saves << " " << failed << " " << longest << "\n";
  return 0;
}
