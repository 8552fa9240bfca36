// E-mailed cases reports through the real processor, started without a
// display on a generated office. The mail programs are recording stand-ins
// named by the workstation's Host values, or the real emailer sending to a
// small SMTP server on 127.0.0.1; what each was handed or the server
// received, the run's status and what it wrote to standard error are checked.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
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
#include "tests/tools/emailer/smtp_test_server.h"
#include "tools/emailer/emailer_settings.h"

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
  vexo::runfront::RunRequest request(vexo::runfront::OutputKind output, const std::string& file,
                                    const std::string& address = kRecipient) {
    vexo::runfront::RunRequest r = DemoOffice::Get().Request('C', 1);
    r.Output = output;
    r.OutputPath = DemoOffice::Get().ReportPath(file);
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

  std::int32_t run(const vexo::runfront::RunRequest& r) {
    const auto prepared = vexo::runfront::PrepareRun(r);
    CapturedStandardError capture(folder / "stderr.txt");
    const std::int32_t status =
        vexo::runfront::StartProcessor(kKestrun, prepared, {{"VEXO_REGISTRY", registryFile},
                                                           {"QT_QPA_PLATFORM", "offscreen"},
                                                           {"VEXO_VIEWER_PROGRAM", "none"},
                                                           {"VEXO_PDF_READER_PROGRAM", "none"},
                                                           {"KESTRUN_WINDOW_STATE", stateFile}});
    standardError = capture.Text();
    return status;
  }
  // A line "name=value" of what the processor's window said at its end.
  std::string windowSaid(const std::string& name) const {
    std::istringstream lines(TempFolder::read(stateFile));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
    return "<no " + name + " line>";
  }

  TempFolder folder;
  std::string registryFile = folder / "registry.ini";
  std::string stateFile = folder / "window-state.txt";
  std::string missing = folder / "not-installed";
  RecordingProgram thunderbird{folder, "thunderbird"};
  RecordingProgram xdgEmail{folder, "xdg-email"};
  RecordingProgram evexo{folder, "EVexo"};
  std::string standardError;
};

TEST_F(EmailProcess, ThunderbirdComposesTheReportWithTheHeaderCommentAsBody) {
  // A file name with quotes (the printing choices let no comma or double
  // quote through): still one attachment. Someone is at the screen to send
  // what Thunderbird composes.
  auto r = request(vexo::runfront::OutputKind::Text, "Clients-'Q1'-final.txt");
  r.Unattended = false;
  ASSERT_EQ(run(r), kExitOk) << standardError;
  ASSERT_GT(std::filesystem::file_size(r.OutputPath), 0u);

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
  auto r = request(vexo::runfront::OutputKind::Pdf, "clients-mailed.pdf", "@");  // the sender's own address
  r.Unattended = false;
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
  // No recipient was chosen: the window says whose address took the report.
  EXPECT_EQ(windowSaid("progress"), "Processing complete.");
  EXPECT_NE(windowSaid("destination").find("E-mailed to billing@demo-law.example (this workstation's sender address)."),
            std::string::npos)
      << windowSaid("destination");
}

// Nobody is at the screen of an unattended run to send a composed message:
// the emailer, which sends by itself, is the one method used.
TEST_F(EmailProcess, AnUnattendedRunUsesTheEmailerOnly) {
  auto r = request(vexo::runfront::OutputKind::Text, "clients-unattended.txt");
  ASSERT_EQ(run(r), kExitOk) << standardError;
  EXPECT_EQ(evexo.arguments(), (Args{r.OutputPath, " ", kRecipient, kBodyUtf8}));
  EXPECT_FALSE(anyRan({&thunderbird, &xdgEmail}));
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
  auto r = request(vexo::runfront::OutputKind::Text, "clients-unsent.txt", c.address);
  EXPECT_EQ(run(r), kExitNotDelivered) << standardError;
  EXPECT_GT(std::filesystem::file_size(r.OutputPath), 0u);  // the report itself was made
  EXPECT_NE(standardError.find(c.message), std::string::npos) << standardError;
  EXPECT_NE(standardError.find("The report was not e-mailed."), std::string::npos) << standardError;
  EXPECT_EQ(windowSaid("progress"), "The report was made but could not be e-mailed.");
  EXPECT_NE(windowSaid("destination").find(" written to " + r.OutputPath + "."), std::string::npos)
      << windowSaid("destination");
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

// --- Through the emailer to a mail server ---------------------------------------------------------

using testing_support::SmtpServerOptions;
using testing_support::SmtpTestServer;

constexpr char kSender[] = "billing@demo-law.example";  // the demo office's VEXO_AutoEmailFrom

// The demo office as it is (method "E", the emailer beside the processor),
// pointed at the test server.
class MailServerProcess : public EmailProcess {
 protected:
  MailServerProcess() {
    setHost(vexo::common::kVexoEmailValue, demo_office::kDemoVexoEmail);
    setHost(output::kEmailerProgramValue, "");
    setHost(emailer::kTimeoutValue, "10");
  }
  void pointAt(int port) { setHost(vexo::common::kAutoEmailPortValue, std::to_string(port)); }
};

struct DeliveredCase {
  const char* name;
  vexo::runfront::OutputKind output;
  const char* file;
  const char* type;
};

void PrintTo(const DeliveredCase& c, std::ostream* os) { *os << c.name; }

class Delivered : public MailServerProcess, public ::testing::WithParamInterface<DeliveredCase> {};

TEST_P(Delivered, TheServerReceivesTheReportByteForByte) {
  const DeliveredCase& c = GetParam();
  SmtpTestServer server;
  pointAt(server.Port());
  auto r = request(c.output, c.file);
  ASSERT_EQ(run(r), kExitOk) << standardError << server.Log();

  const auto mail = server.Received();
  ASSERT_TRUE(mail) << server.Log();
  EXPECT_EQ(mail->EnvelopeFrom, kSender);
  EXPECT_EQ(mail->EnvelopeTo, kRecipient);
  EXPECT_EQ(mail->From, kSender);
  EXPECT_EQ(mail->To, kRecipient);
  EXPECT_EQ(mail->Subject, "VEXO Report");
  EXPECT_EQ(mail->Body, kBodyUtf8);  // the header comment, up to "!@#"
  ASSERT_EQ(mail->AttachmentCount, 1);
  EXPECT_EQ(mail->AttachmentName, c.file);
  EXPECT_EQ(mail->AttachmentType, c.type);
  const std::string report = testing_support::TempFolder::read(r.OutputPath);
  ASSERT_FALSE(report.empty());
  EXPECT_TRUE(mail->Attachment == report) << "the attachment differs from " << r.OutputPath;
  EXPECT_EQ(server.ReceivedCount(), 1);
  EXPECT_FALSE(anyRan({&thunderbird, &xdgEmail, &evexo}));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, Delivered,
    ::testing::Values(DeliveredCase{"TextFile", vexo::runfront::OutputKind::Text, "Clients-Q1.txt", "text/plain"},
                      DeliveredCase{"Pdf", vexo::runfront::OutputKind::Pdf, "clients-mailed.pdf", "application/pdf"}),
    [](const ::testing::TestParamInfo<DeliveredCase>& info) { return std::string(info.param.name); });

struct ServerFailureCase {
  const char* name;
  bool listening;  // false: nothing listens on the port
  SmtpServerOptions server;
  const char* password;  // the credentials file's, when there is one
  const char* timeout;
  std::vector<std::string> words;  // what standard error says
};

void PrintTo(const ServerFailureCase& c, std::ostream* os) { *os << c.name; }

class ServerFailures : public MailServerProcess, public ::testing::WithParamInterface<ServerFailureCase> {};

TEST_P(ServerFailures, AreAClearFailureNeverASuccess) {
  const ServerFailureCase& c = GetParam();
  if (c.password) {
    const std::string path = folder.write("login.ini", std::string("[SMTP]\nUser=billing\nPassword=") + c.password);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    setHost(emailer::kCredentialsValue, path);
    setHost(emailer::kCaFileValue, testing_support::TestCertificate::Get().Certificate());
  }
  setHost(emailer::kTimeoutValue, c.timeout);
  std::optional<SmtpTestServer> server;
  if (c.listening) {
    server.emplace(c.server);
    pointAt(server->Port());
  } else {
    pointAt(testing_support::UnusedPort());
  }

  auto r = request(vexo::runfront::OutputKind::Text, "clients-not-mailed.txt");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run(r), kExitNotDelivered) << standardError;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_GT(std::filesystem::file_size(r.OutputPath), 0u);  // the report itself was made
  for (const std::string& words : c.words) EXPECT_NE(standardError.find(words), std::string::npos) << standardError;
  EXPECT_NE(standardError.find("The report was not e-mailed."), std::string::npos) << standardError;
  if (server) {
    EXPECT_EQ(server->ReceivedCount(), 0);
  }
  EXPECT_EQ(standardError.find("not-the-password"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ServerFailures,
    ::testing::Values(
        ServerFailureCase{"NoServerListening", false, {}, nullptr, "10", {"could not be reached", "127.0.0.1:"}},
        ServerFailureCase{"RecipientRefused",
                          true,
                          SmtpServerOptions().Refusing(kRecipient),
                          nullptr,
                          "10",
                          {"refused the message to client@firm.example",
                           "550 5.1.1 <client@firm.example>: Recipient address rejected"}},
        ServerFailureCase{"LoginRefused",
                          true,
                          SmtpServerOptions().OfferingStartTls().WithLogin("billing", "the-password"),
                          "not-the-password",
                          "10",
                          {"refused the user name or password", "535"}},
        ServerFailureCase{"HungServer", true, SmtpServerOptions().Hanging(), nullptr, "2",
                          {"did not answer within 2 seconds"}}),
    [](const ::testing::TestParamInfo<ServerFailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrun
