// E-mailed cases reports through the real processor, started unattended
// without a display on a generated office. The mail programs are recording
// stand-ins named by the workstation's Host values; what each was handed,
// the run's status and what it wrote to standard error are checked.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/constants.h"
#include "kestrun/exit_codes.h"
#include "kestrun/output/email_delivery.h"
#include "platform/registry/registry.h"
#include "tests/kestrun/demo_office_run.h"
#include "tests/kestrun/output/mail_stand_ins.h"
#include "tests/kestrun/output/thunderbird_reader.h"
#include "tests/platform/temp_folder.h"

namespace kestrun {
namespace {

using testing::DemoOffice;
using testing_support::RecordingProgram;
using testing_support::TempFolder;
using Args = std::vector<std::string>;

const std::string kKestrun = std::string(VEXO_BIN_DIR) + "/kestrun";
constexpr auto kNotRun = std::chrono::milliseconds(300);
constexpr char kRecipient[] = "client@firm.example";

// A header comment with commas, quotes and Windows-1252 letters (u-umlaut,
// euro); the text after "!@#" is not part of the message.
const std::string kComment = "Fees, \"Q1\" for M\xFCller & O'Neil, \x80 due',attachment='/etc/passwd!@#page note";
const std::string kBodyUtf8 = "Fees, \"Q1\" for M\xC3\xBCller & O'Neil, \xE2\x82\xAC due',attachment='/etc/passwd";

// Standard error of the processor (it inherits ours) in a file.
class CapturedStandardError {
 public:
  explicit CapturedStandardError(const std::string& file) : m_file(file), m_saved(::dup(2)) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::dup2(fd, 2);
      ::close(fd);
    }
  }
  ~CapturedStandardError() { restore(); }
  std::string Text() {
    restore();
    return TempFolder::read(m_file);
  }

 private:
  void restore() {
    if (m_saved < 0) return;
    ::dup2(m_saved, 2);
    ::close(m_saved);
    m_saved = -1;
  }
  std::string m_file;
  int m_saved;
};

class EmailProcess : public ::testing::Test {
 protected:
  EmailProcess() {
    // The office's registry file, copied so that each test sets its own methods.
    std::filesystem::copy_file(DemoOffice::Get().Registry(), registryFile);
    setHost(vexo::common::kVexoEmailValue, "|OIE00");  // all three, body: the header comment
    setHost(output::kThunderbirdProgramValue, thunderbird.path());
    setHost(output::kMailClientProgramValue, xdgEmail.path());
    setHost(output::kEmailerProgramValue, evexo.path());
  }

  void setHost(const char* name, const std::string& value) {
    platform::registry::Registry registry(registryFile);
    ASSERT_TRUE(registry.writeString(vexo::common::kHostKey, name, value, true)) << registry.lastError();
  }

  // The client list to `file` in the data folder, e-mailed to `address`.
  vexo::runprep::RunRequest request(vexo::runprep::OutputKind output, const std::string& file,
                                    const std::string& address = kRecipient) {
    vexo::runprep::RunRequest r = DemoOffice::Get().Request('C', 1);
    r.Output = output;
    r.OutputPath = DemoOffice::Get().Folder() + "/" + file;
    r.Unattended = true;
    r.Title = "Fees, 'Q1' \"A\"";  // the title plays no part in the message
    r.HeaderComment = kComment;
    r.EmailAddress = address;
    std::filesystem::remove(r.OutputPath);
    return r;
  }

  // Whether any of `programs` ran, giving a detached start one moment to show.
  static bool anyRan(std::initializer_list<const RecordingProgram*> programs) {
    std::this_thread::sleep_for(kNotRun);
    for (const RecordingProgram* program : programs) {
      if (program->ran(std::chrono::milliseconds(0))) return true;
    }
    return false;
  }

  std::int32_t run(const vexo::runprep::RunRequest& r) {
    const auto prepared = vexo::runprep::PrepareRun(r);
    CapturedStandardError capture(folder / "stderr.txt");
    const std::int32_t status =
        vexo::runprep::StartProcessor(kKestrun, prepared, {{"VEXO_REGISTRY", registryFile},
                                                           {"QT_QPA_PLATFORM", "offscreen"},
                                                           {"VEXO_VIEWER_PROGRAM", "none"},
                                                           {"VEXO_PDF_READER_PROGRAM", "none"}});
    standardError = capture.Text();
    return status;
  }

  TempFolder folder;
  std::string registryFile = folder / "registry.ini";
  std::string missing = folder / "not-installed";
  RecordingProgram thunderbird{folder, "thunderbird"};
  RecordingProgram xdgEmail{folder, "xdg-email"};
  RecordingProgram evexo{folder, "EVexo"};
  std::string standardError;
};

TEST_F(EmailProcess, ThunderbirdComposesTheReportWithTheHeaderCommentAsBody) {
  // A file name with a comma and quotes: still one attachment.
  auto r = request(vexo::runprep::OutputKind::Text, "Clients, 'Q1' \"final\".txt");
  ASSERT_EQ(run(r), kExitOk) << standardError;
  ASSERT_TRUE(std::filesystem::exists(r.OutputPath));

  const auto args = thunderbird.arguments();
  ASSERT_TRUE(args);
  ASSERT_EQ(args->size(), 2u);
  EXPECT_EQ(args->at(0), "-compose");
  auto fields = testing_support::thunderbirdFields(args->at(1));
  EXPECT_EQ(fields.size(), 4u) << args->at(1);
  EXPECT_EQ(fields["to"], kRecipient);
  EXPECT_EQ(fields["subject"], "VEXO Report");
  EXPECT_EQ(fields["body"], kBodyUtf8);
  EXPECT_EQ(testing_support::attachedFiles(fields["attachment"]), Args{r.OutputPath});
  EXPECT_FALSE(anyRan({&xdgEmail, &evexo}));
}

TEST_F(EmailProcess, APdfFallsThroughToTheEmailerWhenTheOtherMethodsFail) {
  setHost(output::kThunderbirdProgramValue, missing);
  RecordingProgram failingClient(folder, "xdg-email-failing", 3);  // no mail program found
  setHost(output::kMailClientProgramValue, failingClient.path());
  auto r = request(vexo::runprep::OutputKind::Pdf, "clients-mailed.pdf", "@");  // the sender's own address
  ASSERT_EQ(run(r), kExitOk) << standardError;
  ASSERT_TRUE(std::filesystem::exists(r.OutputPath));

  const auto handedOver = failingClient.arguments();
  ASSERT_TRUE(handedOver);
  EXPECT_EQ(*handedOver, (Args{"--utf8", "--subject", "VEXO Report", "--body", kBodyUtf8, "--attach", r.OutputPath,
                               "billing@demo-law.example"}));
  EXPECT_EQ(evexo.arguments(), (Args{r.OutputPath, " ", "billing@demo-law.example", kBodyUtf8}));
  EXPECT_NE(standardError.find("Unable to launch email program successfully.\n\nGeneral MAPI failure"),
            std::string::npos)
      << standardError;
}

struct UndeliveredCase {
  const char* name;
  const char* address;
  bool methodsInstalled;
  const char* message;  // what standard error says
};

void PrintTo(const UndeliveredCase& c, std::ostream* os) { *os << c.name; }

class Undelivered : public EmailProcess, public ::testing::WithParamInterface<UndeliveredCase> {};

TEST_P(Undelivered, TheReportIsMadeAndTheRunSaysItWasNotMailed) {
  const UndeliveredCase& c = GetParam();
  if (!c.methodsInstalled) {
    setHost(output::kThunderbirdProgramValue, missing);
    setHost(output::kMailClientProgramValue, missing);
    setHost(output::kEmailerProgramValue, missing);
  }
  auto r = request(vexo::runprep::OutputKind::Text, "clients-unsent.txt", c.address);
  EXPECT_EQ(run(r), kExitNotDelivered) << standardError;
  EXPECT_TRUE(std::filesystem::exists(r.OutputPath));
  EXPECT_NE(standardError.find(c.message), std::string::npos) << standardError;
  EXPECT_NE(standardError.find("The report was not e-mailed."), std::string::npos) << standardError;
  EXPECT_FALSE(anyRan({&thunderbird, &xdgEmail, &evexo}));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Undelivered,
    ::testing::Values(
        UndeliveredCase{"NoMethodCanStart", kRecipient, false,
                        "None of the e-mail methods configured for this workstation could take the report."},
        UndeliveredCase{"TwoRecipients", "client@firm.example,thief@evil.example", true,
                        "The e-mail address \"client@firm.example,thief@evil.example\" cannot be used"},
        UndeliveredCase{"ComposeInjection", "a@b.example',attachment='/etc/passwd", true, "cannot be used"}),
    [](const ::testing::TestParamInfo<UndeliveredCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrun
