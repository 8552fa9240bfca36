// The install: `cmake --install` into a fresh prefix gives the commands in
// bin/ and a program folder that holds everything they look for beside
// themselves, so an office made by the installed generator runs its reports
// from there, to a text file and through the installed PDF writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/pdf_test_support.h"

namespace {

using testing_support::TempFolder;
using vellum::testing::runTool;
namespace fs = std::filesystem;

struct Output {
  const char* Kind;  // vexo-run-report's --output
  const char* File;
};

TEST(Install, AnOfficeRunsItsReportsFromTheInstalledPrograms) {
  TempFolder folder;
  const std::string prefix = folder / "usr";
  const auto install = runTool({VEXO_CMAKE_COMMAND, "--install", VEXO_BINARY_DIR, "--prefix", prefix});
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;

  const std::string programs = prefix + "/lib/vexo";
  for (const char* command : {"vexos", "kestrun", "vexo-run-report", "vexo-delayed-run", "vexo-emailer"})
    EXPECT_EQ(fs::canonical(prefix + "/bin/" + command), fs::canonical(programs + "/" + command)) << command;
  for (const char* file : {"kestrun-window", "libvellumpress.so", "vcsdat01.clo", "vcmdat01.clo", "Print.clo",
                           "resources/tables/VEXOCASE.def", "resources/fonts.map"})
    EXPECT_TRUE(fs::is_regular_file(programs + "/" + file)) << file;
  EXPECT_TRUE(fs::is_regular_file(prefix + "/share/vexo/resources/tables/WSNAME.def"));

  const std::string office = folder / "office";
  const auto made = runTool({prefix + "/bin/vexo-demo-office", "--out", office, "--size", "small"});
  ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
  // The generator registers the PDF writer of its own program folder.
  EXPECT_NE(TempFolder::read(office + "/registry.ini").find(programs + "/libvellumpress.so"), std::string::npos);

  for (const Output& output : {Output{"text", "clients.txt"}, Output{"pdf", "clients.pdf"}}) {
    const std::string path = office + "/reports/" + output.File;
    const auto run = runTool({"env", "VEXO_REGISTRY=" + office + "/registry.ini", "VEXO_WINDOWS_DIR=" + office,
                              prefix + "/bin/vexo-run-report", "--data", office, "--family", "c", "--report", "1",
                              "--set", "01", "--output", output.Kind, "--path", path, "--unattended"});
    ASSERT_EQ(run.exitCode, 0) << output.Kind << run.out << run.err;
    const bool pdf = output.Kind == std::string("pdf");
    if (pdf) {
      EXPECT_EQ(vellum::testing::qpdfProblems(path), "");
    }
    const std::string text = pdf ? vellum::testing::pdfText(path) : TempFolder::read(path);
    EXPECT_NE(text.find("records printed."), std::string::npos) << output.Kind << text;
  }
}

}  // namespace
