// The emailer against a real SMTP server on 127.0.0.1: how the connection is
// secured, the login, and the message as the server decodes it.
#include "tools/emailer/smtp_sender.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>

#include "common/constants.h"
#include "tests/platform/temp_folder.h"
#include "tests/tools/emailer/smtp_test_server.h"
#include "tools/emailer/emailer.h"

namespace emailer {
namespace {

using testing_support::SmtpServerOptions;
using testing_support::SmtpTestServer;
using testing_support::TempFolder;
using testing_support::TestCertificate;
namespace c = vexo::common;

// Every byte value, and lines an SMTP server would take for the end of the data.
std::string awkwardBytes() {
  std::string bytes = "%PDF-1.3\r\n.\r\n..\n.\r\n";
  // All 256 byte values, zero included, are appended one by one.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes + "\r\n.\r\n";
}

// RunEmailer is called without a sender function, so the message goes over a real connection to
// the test server started by each test.
class SmtpSenderTest : public ::testing::Test {
 protected:
  SmtpSenderTest() {
    values[c::kAutoEmailHostValue] = "127.0.0.1";
    values[c::kAutoEmailFromValue] = "billing@demo-law.example";
    // Ten seconds by default; ServersBreakingOff lowers it to two.
    values[kTimeoutValue] = "10";
  }

  // The port is known only once the server runs, so it is set from the server on every send.
  int send(const SmtpTestServer& server) {
    values[c::kAutoEmailPortValue] = server.PortText();
    errors.str("");
    return RunEmailer({report, " ", "client@firm.example", body},
                      [this](const std::string& name) {
                        auto it = values.find(name);
                        return it == values.end() ? std::string() : it->second;
                      },
                      errors);
  }

  void login(const std::string& password) {
    // Writes an INI file with the user and password, limits it to owner read and write (0600),
    // then points the credentials setting at it.
    const std::string path = folder.write("login.ini", "[SMTP]\nUser=billing\nPassword=" + password + "\n");
    ::chmod(path.c_str(), 0600);
    values[kCredentialsValue] = path;
  }
  // The test certificate's own file is the CA file, so that self-signed certificate is the one
  // authority the client accepts.
  void trustTheTestCertificate() { values[kCaFileValue] = TestCertificate::Get().Certificate(); }

  TempFolder folder;
  std::string report = folder.write("Fees 2024.pdf", awkwardBytes());
  // LF line ends, multibyte UTF-8, an ampersand, an apostrophe and a line holding only "." must
  // all come back exactly after the server decodes the message.
  std::string body = "Fees as agreed,\nM\xC3\xBCller & O'Neil \xE2\x82\xAC\n.\nend";
  std::map<std::string, std::string> values;
  std::ostringstream errors;
};

TEST_F(SmtpSenderTest, ThePlainServerReceivesTheMessageWhole) {
  SmtpTestServer server;
  ASSERT_EQ(send(server), kEmailerSent) << errors.str() << server.Log();
  const auto mail = server.Received();
  ASSERT_TRUE(mail) << server.Log();
  EXPECT_EQ(mail->EnvelopeFrom, "billing@demo-law.example");
  EXPECT_EQ(mail->EnvelopeTo, "client@firm.example");
  EXPECT_EQ(mail->From, "billing@demo-law.example");
  EXPECT_EQ(mail->To, "client@firm.example");
  EXPECT_EQ(mail->Subject, "VEXO Report");
  // The body and the attachment must equal what was sent, as the server decoded them.
  EXPECT_EQ(mail->Body, body);
  EXPECT_EQ(mail->AttachmentCount, 1);
  EXPECT_EQ(mail->AttachmentName, "Fees 2024.pdf");
  EXPECT_EQ(mail->AttachmentType, "application/pdf");
  EXPECT_EQ(mail->Attachment, awkwardBytes());
  EXPECT_EQ(mail->Tls, "no");  // the server offers no STARTTLS
  EXPECT_EQ(errors.str(), "");
}

TEST_F(SmtpSenderTest, StartTlsIsUsedWhenTheServerOffersIt) {
  // No TLS setting is given, and the client upgrades only because the server offers STARTTLS.
  trustTheTestCertificate();
  SmtpTestServer server(SmtpServerOptions().OfferingStartTls());
  ASSERT_EQ(send(server), kEmailerSent) << errors.str() << server.Log();
  const auto mail = server.Received();
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->Tls, "yes");
  EXPECT_EQ(mail->Attachment, awkwardBytes());
}

TEST_F(SmtpSenderTest, TlsFromTheFirstByte) {
  trustTheTestCertificate();
  // "implicit" makes the client start TLS on connecting, which matches a server that speaks only
  // TLS.
  values[kTlsValue] = "implicit";
  SmtpTestServer server(SmtpServerOptions().SpeakingTlsOnly());
  ASSERT_EQ(send(server), kEmailerSent) << errors.str() << server.Log();
  const auto mail = server.Received();
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->Tls, "yes");
}

TEST_F(SmtpSenderTest, TheLoginOfTheCredentialsFileGoesOverTls) {
  trustTheTestCertificate();
  // A password with a comma, quotes and equals signs checks that the INI value is read whole and
  // reaches the login unchanged.
  login("s3cret, with \"quotes\" and = signs");
  SmtpTestServer server(
      SmtpServerOptions().OfferingStartTls().WithLogin("billing", "s3cret, with \"quotes\" and = signs"));
  ASSERT_EQ(send(server), kEmailerSent) << errors.str() << server.Log();
  const auto mail = server.Received();
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->User, "billing");
  EXPECT_EQ(mail->Tls, "yes");
}

// Where the connection cannot be secured as asked, nothing is sent: no
// fall-back to plain text, no password in the clear, no unchecked certificate.
struct InsecureCase {
  const char* name;
  SmtpServerOptions server;
  // Sets the TLS setting to "required".
  bool requireTls;
  // Writes a credentials file, so the client will try to log in.
  bool login;
  // Installs the test certificate as the trusted CA.
  bool trust;
};

void PrintTo(const InsecureCase& c, std::ostream* os) { *os << c.name; }

class InsecureServers : public SmtpSenderTest, public ::testing::WithParamInterface<InsecureCase> {};

TEST_P(InsecureServers, GetNothing) {
  const InsecureCase& c = GetParam();
  if (c.requireTls) values[kTlsValue] = "required";
  if (c.login) login("s3cret");
  if (c.trust) trustTheTestCertificate();
  SmtpTestServer server(c.server);
  EXPECT_EQ(send(server), kEmailerInsecure) << errors.str();
  EXPECT_NE(errors.str().find("could not be secured (TLS)"), std::string::npos) << errors.str();
  // The password must not appear in the error output.
  EXPECT_EQ(errors.str().find("s3cret"), std::string::npos);
  EXPECT_EQ(server.ReceivedCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InsecureServers,
    ::testing::Values(InsecureCase{"TlsRequiredButNotOffered", {}, true, false, true},
                      InsecureCase{"LoginButNoTlsOffered", {}, false, true, true},
                      InsecureCase{"CertificateNotTrusted", SmtpServerOptions().OfferingStartTls(), false, false, false}),
    [](const ::testing::TestParamInfo<InsecureCase>& info) { return std::string(info.param.name); });

// A server that breaks off: the time-out bounds the whole send, the goodbye
// included, and the words say whether the server may have the report.
struct BreakOffCase {
  const char* name;
  SmtpServerOptions server;
  int status;
  const char* opening;  // how the message starts
  const char* reason;
};

void PrintTo(const BreakOffCase& c, std::ostream* os) { *os << c.name; }

class ServersBreakingOff : public SmtpSenderTest, public ::testing::WithParamInterface<BreakOffCase> {};

TEST_P(ServersBreakingOff, AreToldAsFarAsTheSessionGot) {
  const BreakOffCase& c = GetParam();
  constexpr std::chrono::seconds kTimeout{2};
  values[kTimeoutValue] = std::to_string(kTimeout.count());
  SmtpTestServer server(c.server);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(send(server), c.status) << errors.str();
  // The set time-out, not the default ten seconds, however busy the machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, kTimeout + std::chrono::milliseconds(6000));
  // rfind(opening, 0) == 0 means the error text starts with the expected opening.
  EXPECT_EQ(errors.str().rfind(c.opening, 0), 0u) << errors.str();
  EXPECT_NE(errors.str().find(c.reason), std::string::npos) << errors.str();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServersBreakingOff,
    ::testing::Values(BreakOffCase{"ClosedAtTheGreeting", SmtpServerOptions().ClosingAtTheGreeting(), kEmailerFailed,
                                   "The report was not sent: the session with the mail server 127.0.0.1:",
                                   "ended before the message"},
                      BreakOffCase{"SilentAtData", SmtpServerOptions().FallingSilentAt("data"), kEmailerTimedOut,
                                   "The report was not sent: the mail server 127.0.0.1:",
                                   "did not answer within 2 seconds."},
                      BreakOffCase{"SilentAfterTheMessage", SmtpServerOptions().FallingSilentAt("message"),
                                   kEmailerTimedOut, "The report may not have been sent: the mail server 127.0.0.1:",
                                   "did not answer within 2 seconds of taking the message."}),
    [](const ::testing::TestParamInfo<BreakOffCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace emailer
