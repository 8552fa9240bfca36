// The encoding of a report's text files, end to end through the real
// processor on the demo office, whose active clients include a "René": the
// screen file handed to the viewer is UTF-8, a text or data file keeps the
// product's Windows-1252 unless the Host value VEXO_TextFileEncoding names
// another, and a name the processor cannot write refuses the run before it
// reads a record, with a message that says why, the earlier file kept.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/constants.h"
#include "common/report_file_encoding.h"
#include "kestrun/exit_codes.h"
#include "platform/registry/registry.h"
#include "platform/text/cp1252.h"
#include "tests/kestrun/demo_office_run.h"
#include "tests/kestrun/output/mail_stand_ins.h"

namespace kestrun {
namespace {

using testing::DemoOffice;
using testing_support::RecordingProgram;
using testing_support::TempFolder;
using vexo::runfront::OutputKind;

const std::string kKestrun = std::string(VEXO_BIN_DIR) + "/kestrun";
constexpr char kReneCp1252[] = "Ren\xE9";
constexpr char kReneUtf8[] = "Ren\xC3\xA9";

// Valid UTF-8 whose every character the core's Windows-1252 has.
bool wholeUtf8(const std::string& bytes) {
  return platform::text::cp1252ToUtf8(platform::text::utf8ToCp1252(bytes)) == bytes;
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct EncodingCase {
  const char* name;
  OutputKind output;
  const char* setting;  // the Host value; nullptr: not set
  bool utf8;            // else Windows-1252
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class ReportTextEncoding : public ::testing::TestWithParam<EncodingCase> {
 protected:
  ReportTextEncoding() { std::filesystem::copy_file(DemoOffice::Get().Registry(), m_registry); }

  void setEncoding(const char* value) {
    if (value == nullptr) return;
    platform::registry::Registry registry(m_registry);
    ASSERT_TRUE(registry.writeString(vexo::common::kHostKey, vexo::common::kTextFileEncodingValue, value, true))
        << registry.lastError();
  }

  // The client list (its clients' names) to `output`; a screen file goes to
  // the stand-in viewer.
  std::int32_t run(OutputKind output, const std::string& path) {
    auto request = DemoOffice::Get().Request('C', 1);
    request.RegistryFile = m_registry;
    request.Output = output;
    request.OutputPath = output == OutputKind::Screen ? "" : path;
    const auto prepared = vexo::runfront::PrepareRun(request);
    const int saved = ::dup(2);
    const int err = ::open(m_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(err, 2);
    ::close(err);
    const std::int32_t code = vexo::runfront::StartProcessor(
        kKestrun, prepared, {{"VEXO_REGISTRY", m_registry}, {"QT_QPA_PLATFORM", "offscreen"},
                             {"VEXO_VIEWER_PROGRAM", m_viewer.path()}, {"VEXO_PDF_READER_PROGRAM", "none"}});
    ::dup2(saved, 2);
    ::close(saved);
    return code;
  }

  TempFolder m_folder;
  std::string m_registry = m_folder / "registry.ini";
  std::string m_errors = m_folder / "stderr.txt";
  RecordingProgram m_viewer{m_folder, "viewer"};
};

TEST_P(ReportTextEncoding, NamesReadRightWhereTheFileGoes) {
  const EncodingCase& c = GetParam();
  setEncoding(c.setting);
  const std::string path = DemoOffice::Get().ReportPath(std::string("encoding-") + c.name + ".txt");
  std::filesystem::remove(path);
  ASSERT_EQ(run(c.output, path), kExitOk) << TempFolder::read(m_errors);
  std::string file = path;
  if (c.output == OutputKind::Screen) {
    const auto shown = m_viewer.arguments();
    ASSERT_TRUE(shown.has_value()) << "the viewer was not started";
    ASSERT_EQ(shown->size(), 1u);
    file = shown->front();
  }
  const std::string bytes = TempFolder::read(file);
  ASSERT_TRUE(holds(bytes, "records printed.") || c.output == OutputKind::Delimited) << file;
  EXPECT_EQ(holds(bytes, kReneUtf8), c.utf8);
  EXPECT_EQ(holds(bytes, kReneCp1252), !c.utf8);
  if (c.utf8) {
    EXPECT_TRUE(wholeUtf8(bytes));
  }
  if (c.output == OutputKind::Screen) std::filesystem::remove(file);
  std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ReportTextEncoding,
    ::testing::Values(EncodingCase{"Screen", OutputKind::Screen, nullptr, true},
                      EncodingCase{"ScreenWhateverTheSetting", OutputKind::Screen, "Windows-1252", true},
                      EncodingCase{"Text", OutputKind::Text, nullptr, false},
                      EncodingCase{"TextInUtf8", OutputKind::Text, "UTF-8", true},
                      EncodingCase{"DataInUtf8", OutputKind::Delimited, "utf8", true},
                      EncodingCase{"DataAsTheProduct", OutputKind::Delimited, "Windows-1252", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportTextEncoding, AnEncodingThatCannotBeWrittenStopsTheRunAndKeepsTheFile) {
  setEncoding("EBCDIC");
  const std::string path = DemoOffice::Get().ReportPath("encoding-unknown.txt");
  std::ofstream(path, std::ios::binary) << "the earlier report\r\n";
  EXPECT_EQ(run(OutputKind::Text, path), kExitSetupFailed);
  EXPECT_EQ(TempFolder::read(path), "the earlier report\r\n");
  const std::string errors = TempFolder::read(m_errors);
  EXPECT_TRUE(holds(errors, "The report cannot be written in the encoding \"EBCDIC\" that the setting " +
                                std::string(vexo::common::kTextFileEncodingValue) + " names."))
      << errors;
  EXPECT_FALSE(holds(errors, "Failure reading")) << "refused before a record is read: " << errors;
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace kestrun
