// The emailer's command line, its refusals and its exit statuses, with a
// stand-in for the mail server that answers as each case asks.
#include "tools/emailer/emailer.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/constants.h"
#include "tests/platform/temp_folder.h"

namespace emailer {
namespace {

using testing_support::TempFolder;
namespace c = vexo::common;
using Args = std::vector<std::string>;

// Runs RunEmailer with settings read from `values` and a sender lambda that records what it was
// given and replies with `answer`. Each test may change `values` or `answer` before calling run.
class EmailerTest : public ::testing::Test {
 protected:
  // Every case starts from these settings. Refusal cases override single entries, such as an empty
  // host, to reach one check.
  EmailerTest() {
    values[c::kAutoEmailHostValue] = "mail.demo-law.example";
    values[c::kAutoEmailPortValue] = "2525";
    values[c::kAutoEmailFromValue] = "billing@demo-law.example";
  }

  // Clears the error stream and the call count first, so one test can run the emailer several
  // times and check each run on its own.
  int run(const Args& arguments) {
    errors.str("");
    calls = 0;
    return RunEmailer(
        arguments,
        [this](const std::string& name) {
          // A name missing from `values` reads as an empty string, so a missing setting and one
          // set to "" look the same to the emailer.
          auto it = values.find(name);
          return it == values.end() ? std::string() : it->second;
        },
        errors,
        [this](const ServerSettings& server, const std::string& from, const std::string& to,
               const std::string& message) {
          ++calls;
          sentFrom = from;
          sentTo = to;
          sentMessage = message;
          // The port setting "2525" must arrive parsed into ServerSettings as a number.
          EXPECT_EQ(server.Port, 2525);
          return answer;
        });
  }

  TempFolder folder;
  // Members are initialised in declaration order, so `folder` exists before the report is written
  // into it. The length of 11 (9 characters of "%PDF-1.3\n", then a zero byte and 0xFF) keeps the
  // embedded zero in the file.
  std::string report = folder.write("Fees, Q1.pdf", std::string("%PDF-1.3\n\0\xFF", 11));
  std::map<std::string, std::string> values;
  std::ostringstream errors;
  // The default reply is an accepted send, so tests that leave `answer` alone expect kEmailerSent.
  SendResult answer{SendOutcome::Accepted, "250 2.0.0 Ok: queued", ""};
  int calls = 0;
  std::string sentFrom, sentTo, sentMessage;
};

TEST_F(EmailerTest, SendsTheReportFromTheSenderToTheAddress) {
  // The address padded with spaces must reach the sender trimmed, as sentTo shows.
  EXPECT_EQ(run({report, " ", " client@firm.example ", "Fees as agreed."}), kEmailerSent) << errors.str();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sentFrom, "billing@demo-law.example");
  EXPECT_EQ(sentTo, "client@firm.example");
  // A blank subject is the processor's own.
  EXPECT_NE(sentMessage.find("\r\nSubject: VEXO Report\r\n"), std::string::npos);
  EXPECT_NE(sentMessage.find("\r\nTo: client@firm.example\r\n"), std::string::npos);
  // A comma and a space alone still allow the quoted form of the file name.
  EXPECT_NE(sentMessage.find("filename=\"Fees, Q1.pdf\""), std::string::npos);
  EXPECT_EQ(errors.str(), "");

  // The body argument is optional, and run resets `calls`, so this second run is checked on its
  // own.
  EXPECT_EQ(run({report, "Quarter fees", "client@firm.example"}), kEmailerSent);  // no body
  EXPECT_NE(sentMessage.find("\r\nSubject: Quarter fees\r\n"), std::string::npos);
}

// One refusal: the arguments, setting overrides, the expected exit status and words that must
// appear in the error output.
struct RefusalCase {
  const char* name;
  Args arguments;  // "REPORT" stands for the report file
  std::map<std::string, std::string> values;
  int status;
  const char* words;
};

// Makes gtest print the case name rather than the struct's bytes when a case fails.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusals : public EmailerTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, SendNothingAndSayWhy) {
  Args arguments = GetParam().arguments;
  for (std::string& argument : arguments) {
    if (argument == "REPORT") argument = report;
  }
  // Overrides replace the defaults key by key, and the other keys keep the constructor's values.
  for (const auto& [name, value] : GetParam().values) values[name] = value;
  EXPECT_EQ(run(arguments), GetParam().status);
  EXPECT_EQ(calls, 0);
  // The sender must never be called, and the error output must contain the expected words.
  EXPECT_NE(errors.str().find(GetParam().words), std::string::npos) << errors.str();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        RefusalCase{"NoArguments", {}, {}, kEmailerUsage, "Usage: vexo-emailer FILE SUBJECT ADDRESS [BODY]"},
        RefusalCase{"TooMany", {"REPORT", " ", "a@b.example", "body", "more"}, {}, kEmailerUsage, "Usage"},
        RefusalCase{"BlankAddress", {"REPORT", " ", " "}, {}, kEmailerUsage, "No recipient was given"},
        RefusalCase{"BareAt", {"REPORT", " ", "@"}, {}, kEmailerUsage, "No recipient was given (\"@\")"},
        RefusalCase{"List", {"REPORT", " ", "list"}, {}, kEmailerUsage, "cannot ask for one"},
        RefusalCase{"TwoAddresses", {"REPORT", " ", "a@b.example,thief@evil.example"}, {}, kEmailerUsage,
                    "is not one address of the form name@domain. The report was not sent."},
        RefusalCase{"NoServer", {"REPORT", " ", "a@b.example"}, {{c::kAutoEmailHostValue, ""}}, kEmailerSettings,
                    "No outgoing mail server is set"},
        RefusalCase{"NoSender", {"REPORT", " ", "a@b.example"}, {{c::kAutoEmailFromValue, ""}}, kEmailerSettings,
                    "the emailer cannot ask for one"},
        RefusalCase{"NoReport", {"/nonexistent/report.txt", " ", "a@b.example"}, {}, kEmailerUnreadableFile,
                    "The report file /nonexistent/report.txt does not exist. The report was not sent."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// For each SendOutcome, checks the exit status and that the error output names the server as
// host:port and quotes its reply with the library's text in brackets.
TEST_F(EmailerTest, EachOutcomeHasItsStatusAndNamesTheServerAndItsReply) {
  struct Case {
    SendOutcome outcome;
    bool handedOver;  // the whole message went out
    int status;
    const char* words;
  };
  const Case cases[] = {
      {SendOutcome::Unreachable, false, kEmailerUnreachable,
       "the mail server mail.demo-law.example:2525 could not be reached"},
      {SendOutcome::Refused, true, kEmailerRefused, "refused the message to client@firm.example"},
      {SendOutcome::AuthenticationRefused, false, kEmailerLoginRefused, "refused the user name or password"},
      {SendOutcome::TimedOut, false, kEmailerTimedOut, "The report was not sent: the mail server "
                                                       "mail.demo-law.example:2525 did not answer within 60 seconds."},
      {SendOutcome::TimedOut, true, kEmailerTimedOut, "The report may not have been sent: the mail server "
                                                      "mail.demo-law.example:2525 did not answer within 60 seconds of "
                                                      "taking the message."},
      {SendOutcome::TlsFailed, false, kEmailerInsecure, "could not be secured (TLS)"},
      {SendOutcome::Failed, false, kEmailerFailed, "The report was not sent: the session with the mail server "
                                                   "mail.demo-law.example:2525 ended before the message."},
      {SendOutcome::Failed, true, kEmailerFailed, "The report may not have been sent"},
  };
  for (const Case& c : cases) {
    // The fourth field is handedOver. The same outcome then reads "was not sent" or "may not have
    // been sent", depending on whether the whole message went out.
    answer = {c.outcome, "550 5.7.1 No thanks", "the library's words", c.handedOver};
    EXPECT_EQ(run({report, " ", "client@firm.example"}), c.status);
    const std::string text = errors.str();
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
    EXPECT_NE(text.find("The server replied: 550 5.7.1 No thanks (the library's words)"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace emailer
