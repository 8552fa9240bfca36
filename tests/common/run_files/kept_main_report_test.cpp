// The main report a print's first run keeps for the second: in the user's
// private run folder under the print's own name, taken by the second run
// only as the very file the first run wrote, whatever stands there instead.
#include "common/run_files/kept_main_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "common/run_files/run_folder.h"
#include "tests/platform/temp_folder.h"

namespace vexo::common {
namespace {

using testing_support::TempFolder;

class KeptMainReportTest : public ::testing::Test {
 protected:
  // The place of a print of the office in `m_data` whose Communication file is VCAB12.txt.
  KeptMainReportPlace place() const { return KeptMainReportFor(m_data.path(), m_data / "VCAB12.txt"); }
  void TearDown() override { DropKeptMainReport(m_data.path(), m_data / "VCAB12.txt"); }
  TempFolder m_data;
};

TEST_F(KeptMainReportTest, TheSecondRunTakesExactlyWhatTheFirstKept) {
  const KeptMainReportPlace kept = place();
  const std::string folder = PrivateRunFolder(m_data.path());
  EXPECT_EQ(kept.report, folder + "/VCAB12.main");
  EXPECT_EQ(kept.seal, folder + "/VCAB12.seal");
  struct stat st;
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "only the user may enter";

  // A leftover of a print killed before its end goes first.
  std::ofstream(kept.report) << "a killed print's";
  KeepMainReport(kept, std::string("%PDF-1.3\n\0 the main report", 26));
  std::optional<KeptMainReport> taken = KeptMainReport::Take(kept);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->Bytes(), std::string("%PDF-1.3\n\0 the main report", 26));
  EXPECT_FALSE(std::filesystem::exists(kept.report)) << "taken: nothing can take its name";
  EXPECT_FALSE(std::filesystem::exists(kept.seal));
  // Its open name gives the very file, whatever stands under its name now.
  std::ofstream(kept.report) << "another";
  EXPECT_EQ(TempFolder::read(taken->OpenName()), std::string("%PDF-1.3\n\0 the main report", 26));
  // Nothing kept at all: nothing to take.
  std::filesystem::remove(kept.report);
  EXPECT_FALSE(KeptMainReport::Take(kept));
}

// Whatever stands at the kept report's name instead of the file the first
// run wrote is refused, saying what it is, and its names go.
TEST_F(KeptMainReportTest, AnythingElseAtItsNameIsRefused) {
  const KeptMainReportPlace kept = place();
  const std::string other = PrivateRunFolder(m_data.path()) + "/another-report";
  struct Case {
    const char* name;
    std::function<void()> plant;
    const char* says;
  };
  const Case cases[] = {
      {"a second name of another file",
       [&] {
         std::ofstream(other) << "Client List";
         std::filesystem::create_hard_link(other, kept.report);
       },
       "has another name"},
      {"a copy", [&] { std::ofstream(kept.report) << "the main report"; }, "is not the file its first run wrote"},
      {"a link", [&] { std::filesystem::create_symlink(other, kept.report); }, "is a link"},
      {"a named pipe", [&] { ::mkfifo(kept.report.c_str(), 0600); }, "is not a file of the run's own"},
      {"nothing", [] {}, "is not there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeepMainReport(kept, "the main report");
    std::filesystem::remove(kept.report);
    c.plant();
    try {
      KeptMainReport::Take(kept);
      ADD_FAILURE() << "taken";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("keeps for the addendum (" + kept.report + "), " + c.says),
                std::string::npos)
          << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(kept.report)));
    EXPECT_FALSE(std::filesystem::exists(kept.seal));
    std::filesystem::remove(other);
  }
  // Written to after the seal: the same file, another size, or its bytes
  // changed in place.
  for (const auto mode : {std::ios::app, std::ios::in | std::ios::out}) {
    KeepMainReport(kept, "the main report");
    std::ofstream(kept.report, mode | std::ios::binary) << "THE";
    EXPECT_THROW(KeptMainReport::Take(kept), std::runtime_error);
  }
  // No seal: the first run did not finish keeping it.
  KeepMainReport(kept, "the main report");
  std::filesystem::remove(kept.seal);
  EXPECT_THROW(KeptMainReport::Take(kept), std::runtime_error);
}

}  // namespace
}  // namespace vexo::common
