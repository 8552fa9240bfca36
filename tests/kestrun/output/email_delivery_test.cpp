#include "kestrun/output/email_delivery.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/constants.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/output/mail_stand_ins.h"
#include "tests/kestrun/output/thunderbird_reader.h"
#include "tests/platform/temp_folder.h"

namespace kestrun::output {
namespace {

using testing_support::RecordingProgram;
using testing_support::TempFolder;
using testing_support::attachedFiles;
using testing_support::thunderbirdFields;
using Args = std::vector<std::string>;
using Order = std::array<int, 3>;

// How long a check waits for a program that should not have started to show that it ran anyway; a
// detached start can appear after the call returns.
constexpr auto kNotRun = std::chrono::milliseconds(150);

class EmailDeliveryTest : public ::testing::Test {
 protected:
  // The default order tries Thunderbird, then the default mail program, then the emailer. Every
  // test starts from a text run of the report file.
  EmailDeliveryTest() {
    state.Program.ProgramFolder = folder.path();
    state.Line.EmailOn = true;
    state.Line.EmailAddress = "client@firm.example";
    state.Email.EmailMethodOrder = {kThunderbirdMethod, kMapiMethod, kEmailerMethod};
    state.Email.EmailBodyMode = 2;
    state.Email.EmailBody = "Fees, as agreed";
    textRun(report);
  }

  // reportText is what send hands to the delivery as the report text. pdfRun and printerRun clear
  // it: a PDF run attaches OutputFileName instead, and a printer run has no file at all.
  void textRun(const std::string& file) {
    state.Line.DeviceOutput = false;
    state.Line.PdfOutput = false;
    state.Line.OutputFileName = file;
    reportText = file;
  }
  void pdfRun() {
    state.Line.DeviceOutput = true;
    state.Line.PdfOutput = true;
    state.Line.OutputFileName = pdf;
    reportText.clear();
  }
  void printerRun() {
    state.Line.DeviceOutput = true;
    state.Line.PdfOutput = false;
    state.Line.PrinterName = "Office Laser";
    state.Line.OutputFileName.clear();
    reportText.clear();
  }

  MailPrograms programs() const {
    MailPrograms p;
    p.Thunderbird = thunderbird.path();
    p.MailClient = xdgEmail.path();
    p.Emailer = evexo.path();
    return p;
  }

  // The callback stands in for reading the default mail client. It returns false when no name is
  // given; otherwise it fills the name and returns true. A new delivery is built on each call, so
  // a test can change state between sends.
  EmailResult send(const MailPrograms& p, const std::string& defaultClient = {}) {
    EmailDelivery delivery(state, reportText, p, [defaultClient](std::string& name) {
      if (defaultClient.empty()) return false;
      name = defaultClient;
      return true;
    });
    return delivery.EmailReport();
  }
  EmailResult send() { return send(programs()); }

  // The Thunderbird command line's fields, decoded as Thunderbird decodes them.
  std::map<std::string, std::string> composeFields() {
    auto args = thunderbird.arguments();
    // Exactly two arguments are expected: '-compose' and one encoded value list. Anything else
    // fails the test and yields no fields.
    if (!args || args->size() != 2 || (*args)[0] != "-compose") {
      ADD_FAILURE() << "Thunderbird was not started with -compose and one value list";
      return {};
    }
    return thunderbirdFields((*args)[1]);
  }

  // Whether any stand-in ran, giving a detached start a moment to show.
  bool anyRan() const {
    std::this_thread::sleep_for(kNotRun);
    // After the one shared wait, each program is checked with no further wait.
    const auto now = std::chrono::milliseconds(0);
    return thunderbird.ran(now) || xdgEmail.ran(now) || evexo.ran(now);
  }

  // Members are initialised in declaration order. report, pdf, missing and the three
  // RecordingPrograms all use folder, so folder must stay first.
  TempFolder folder;
  platform::ui::ScriptedUi ui;
  // Binds ui for the fixture's lifetime; the tests read every message shown from ui.shown() and
  // ui.lastText().
  platform::ui::ScopedUi scope{ui};
  setup::RunState state;
  std::string report = folder.write("VCAB12.txt", "report\n");
  std::string pdf = folder.write("Fees.PDF", "%PDF-1.3\n");
  std::string reportText;
  // A path in the folder that is never written, used to make a program fail to start.
  std::string missing = folder / "not-installed";
  RecordingProgram thunderbird{folder, "thunderbird"};
  RecordingProgram xdgEmail{folder, "xdg-email"};
  RecordingProgram evexo{folder, "EVexo"};
};

// --- Each method ------------------------------------------------------------------------------

TEST_F(EmailDeliveryTest, ThunderbirdComposesTheMessageWithTheReport) {
  EmailResult result = send();
  EXPECT_TRUE(result.Sent);
  EXPECT_EQ(result.Method, kThunderbirdMethod);
  auto fields = composeFields();
  EXPECT_EQ(fields["to"], "client@firm.example");
  EXPECT_EQ(fields["subject"], "VEXO Report");
  EXPECT_EQ(fields["body"], "Fees, as agreed");
  EXPECT_EQ(attachedFiles(fields["attachment"]), Args{report});
  EXPECT_FALSE(xdgEmail.ran(kNotRun));
  EXPECT_FALSE(evexo.ran(kNotRun));
  EXPECT_TRUE(ui.shown().empty());
}

// The default mail program gets subject and body as options, the report after --attach, and the
// recipient last.
TEST_F(EmailDeliveryTest, DefaultMailProgramGetsSubjectBodyReportAndRecipient) {
  state.Email.EmailMethodOrder = {kMapiMethod, 0, 0};
  EmailResult result = send();
  EXPECT_TRUE(result.Sent);
  EXPECT_EQ(result.Method, kMapiMethod);
  EXPECT_EQ(xdgEmail.arguments(), (Args{"--utf8", "--subject", "VEXO Report", "--body", "Fees, as agreed", "--attach",
                                        report, "client@firm.example"}));
}

// The emailer takes positional arguments: the report, a one-space subject, the address and the
// body.
TEST_F(EmailDeliveryTest, EmailerGetsReportBlankSubjectAddressAndBody) {
  state.Email.EmailMethodOrder = {kEmailerMethod, 0, 0};
  EmailResult result = send();
  EXPECT_TRUE(result.Sent);
  EXPECT_EQ(result.Method, kEmailerMethod);
  EXPECT_EQ(evexo.arguments(), (Args{report, " ", "client@firm.example", "Fees, as agreed"}));
}

// Two sends on one fixture. For the default mail program, the attachment is the second-to-last
// argument, just before the recipient.
TEST_F(EmailDeliveryTest, PdfRunAttachesThePdfFile) {
  pdfRun();
  state.Email.EmailMethodOrder = {kEmailerMethod, 0, 0};
  EXPECT_TRUE(send().Sent);
  EXPECT_EQ(evexo.arguments(), (Args{pdf, " ", "client@firm.example", "Fees, as agreed"}));
  state.Email.EmailMethodOrder = {kMapiMethod, 0, 0};
  EXPECT_TRUE(send().Sent);
  auto args = xdgEmail.arguments();
  ASSERT_TRUE(args);
  EXPECT_EQ(args->at(args->size() - 2), pdf);
}

TEST_F(EmailDeliveryTest, EmptyBodyStaysEmpty) {
  state.Email.EmailBodyMode = 1;
  state.Email.EmailBody.clear();
  state.Email.EmailMethodOrder = {kMapiMethod, kEmailerMethod, 0};
  xdgEmail = RecordingProgram(folder, "xdg-email-failing", 4);
  EXPECT_TRUE(send().Sent);
  EXPECT_EQ(xdgEmail.arguments(), (Args{"--utf8", "--subject", "VEXO Report", "--attach", report,
                                        "client@firm.example"}));
  EXPECT_EQ(evexo.arguments(), (Args{report, " ", "client@firm.example", ""}));
}

// --- The emailer's answer ----------------------------------------------------------------------

TEST_F(EmailDeliveryTest, AnEmailerThatWasRefusedShowsWhyAndTheNextMethodIsTried) {
  state.Email.EmailMethodOrder = {kEmailerMethod, kThunderbirdMethod, 0};
  evexo = RecordingProgram(folder, "EVexo-refused", 5, 0,
                           "The report was not sent: the mail server 127.0.0.1:2525 refused the message.");
  EmailResult result = send();
  EXPECT_TRUE(result.Sent);
  EXPECT_EQ(result.Method, kThunderbirdMethod);
  EXPECT_EQ(result.Tried, (std::vector<int>{kEmailerMethod, kThunderbirdMethod}));
  EXPECT_TRUE(evexo.ran());
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Error);
  EXPECT_EQ(ui.shown()[0].text,
            "The emailer could not send this report.\r\rThe report was not sent: the mail server 127.0.0.1:2525 "
            "refused the message.");
}

// An emailer that fails and prints nothing is described in Failure by its path and its exit code,
// 7.
TEST_F(EmailDeliveryTest, AnEmailerThatSaysNothingIsNamedWithItsExitCode) {
  state.Email.EmailMethodOrder = {kEmailerMethod, 0, 0};
  evexo = RecordingProgram(folder, "EVexo-silent", 7);
  EmailResult result = send();
  EXPECT_FALSE(result.Sent);
  EXPECT_NE(result.Failure.find("EVexo: The emailer " + evexo.path() + " ended with exit code 7"), std::string::npos)
      << result.Failure;
}

// The emailer answers by its exit status; one still running when the wait
// ends has confirmed nothing: it is stopped, and the report is not sent.
TEST_F(EmailDeliveryTest, AnEmailerStillRunningWhenTheWaitEndsIsStoppedAndNoSuccess) {
  state.Email.EmailMethodOrder = {kEmailerMethod, 0, 0};
  evexo = RecordingProgram(folder, "EVexo-hung", 0, 30);
  MailPrograms p = programs();
  p.EmailerWait = std::chrono::milliseconds(300);
  int pumps = 0;
  // The empty callback means no default mail client is known. The last argument is called
  // repeatedly while the delivery waits, and pumps counts those calls.
  EmailDelivery delivery(state, reportText, p, {}, [&] { ++pumps; });
  const auto start = std::chrono::steady_clock::now();
  EmailResult result = delivery.EmailReport();
  // Well before the program's own thirty seconds, however busy the machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_FALSE(result.Sent);
  EXPECT_TRUE(evexo.ran());
  EXPECT_GT(pumps, 0);  // the window stayed alive while it waited
  EXPECT_NE(result.Failure.find("seconds and was stopped: the report may not have been sent."), std::string::npos)
      << result.Failure;
}

// Nobody is at the screen of an unattended or delayed run to send what
// Thunderbird or the default mail program would only compose: only the
// emailer, which sends by itself and says whether it did, is used.
struct UnattendedCase {
  const char* name;
  bool unattended;
  bool delayed;
};

// Gives googletest the case name to print for a parameter.
void PrintTo(const UnattendedCase& c, std::ostream* os) { *os << c.name; }

class UnattendedEmailTest : public EmailDeliveryTest, public ::testing::WithParamInterface<UnattendedCase> {
 protected:
  // SetUp runs after the fixture constructor, so these two flags are laid over the default state.
  void SetUp() override {
    state.Line.UnattendedRun = GetParam().unattended;
    state.Line.DelayedRun = GetParam().delayed;
  }
};

TEST_P(UnattendedEmailTest, OnlyTheEmailerIsUsed) {
  // All three methods appear in Tried, yet neither Thunderbird nor the default mail program is
  // started. The emailer sends with the usual arguments, and nothing is shown.
  EmailResult result = send();
  EXPECT_TRUE(result.Sent);
  EXPECT_EQ(result.Method, kEmailerMethod);
  EXPECT_EQ(result.Tried, (std::vector<int>{kThunderbirdMethod, kMapiMethod, kEmailerMethod}));
  EXPECT_EQ(evexo.arguments(), (Args{report, " ", "client@firm.example", "Fees, as agreed"}));
  EXPECT_FALSE(thunderbird.ran(kNotRun));
  EXPECT_FALSE(xdgEmail.ran(std::chrono::milliseconds(0)));
  EXPECT_TRUE(ui.shown().empty());
}

TEST_P(UnattendedEmailTest, WithoutTheEmailerNothingIsSentAndTheRunSaysWhy) {
  // Without the emailer in the order no program runs. Failure names why each method was passed
  // over, and it is also the last message shown.
  state.Email.EmailMethodOrder = {kMapiMethod, kThunderbirdMethod, 0};
  EmailResult result = send();
  EXPECT_FALSE(result.Sent);
  EXPECT_FALSE(anyRan());
  EXPECT_EQ(ui.lastText(), result.Failure);
  for (const char* method : {"Thunderbird: not used in an unattended run", "Default mail program: not used"}) {
    EXPECT_NE(result.Failure.find(method), std::string::npos) << result.Failure;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, UnattendedEmailTest,
                         ::testing::Values(UnattendedCase{"Unattended", true, false},
                                           UnattendedCase{"Delayed", false, true}),
                         [](const ::testing::TestParamInfo<UnattendedCase>& info) {
                           return std::string(info.param.name);
                         });

// --- The order and the fall-through ---------------------------------------------------------------

TEST_F(EmailDeliveryTest, AMethodThatCannotStartFallsThroughToTheNext) {
  // A Thunderbird path that cannot start shows no message; the delivery goes straight on to the
  // default mail program, which succeeds.
  MailPrograms p = programs();
  p.Thunderbird = missing;
  EmailResult result = send(p);
  EXPECT_TRUE(result.Sent);
  EXPECT_EQ(result.Method, kMapiMethod);
  EXPECT_EQ(result.Tried, (std::vector<int>{kThunderbirdMethod, kMapiMethod}));
  EXPECT_TRUE(xdgEmail.ran());
  EXPECT_FALSE(evexo.ran(kNotRun));
  EXPECT_TRUE(ui.shown().empty());
}

TEST_F(EmailDeliveryTest, AFailedHandOverShowsItsTextAndFallsThrough) {
  // Here the default mail program starts but exits with 4. One error is shown, carrying the fixed
  // 'General MAPI failure' text, and the emailer is used next.
  xdgEmail = RecordingProgram(folder, "xdg-email-failing", 4);
  MailPrograms p = programs();
  p.Thunderbird = missing;
  EmailResult result = send(p);
  EXPECT_TRUE(result.Sent);
  EXPECT_EQ(result.Method, kEmailerMethod);
  EXPECT_EQ(result.Tried, (std::vector<int>{kThunderbirdMethod, kMapiMethod, kEmailerMethod}));
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].text, "Unable to launch email program successfully.\r\rGeneral MAPI failure");
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Error);
  EXPECT_TRUE(evexo.ran());
}

TEST_F(EmailDeliveryTest, TheConfiguredOrderIsKept) {
  // The emailer is first and succeeds, so Tried holds only it and the other two never start.
  state.Email.EmailMethodOrder = {kEmailerMethod, kThunderbirdMethod, kMapiMethod};
  EmailResult result = send();
  EXPECT_EQ(result.Method, kEmailerMethod);
  EXPECT_EQ(result.Tried, std::vector<int>{kEmailerMethod});
  EXPECT_FALSE(thunderbird.ran(kNotRun));
}

TEST_F(EmailDeliveryTest, NoMethodSucceedsTellsTheUserAndSaysSo) {
  // All three paths are missing. Thunderbird adds no message; the default mail program and the
  // emailer each add one; a final message repeats Failure. Failure begins with a fixed sentence
  // and names each method and the missing path.
  MailPrograms p = programs();
  p.Thunderbird = missing;
  p.MailClient = missing;
  p.Emailer = missing;
  EmailResult result = send(p);
  EXPECT_FALSE(result.Sent);
  EXPECT_EQ(result.Method, kNoEmailMethod);
  EXPECT_EQ(result.Tried, (std::vector<int>{kThunderbirdMethod, kMapiMethod, kEmailerMethod}));
  ASSERT_EQ(ui.shown().size(), 3u);
  EXPECT_EQ(ui.shown()[0].text, "Unable to launch email program successfully.\r\rGeneral MAPI failure");
  EXPECT_EQ(ui.shown()[1].text,
            "Quillcastor is unable to email this report at this time.  Make sure the program 'EVexo.exe' is in your "
            "Quillcastor program directory.");
  EXPECT_EQ(ui.shown()[2].text, result.Failure);
  EXPECT_EQ(result.Failure.rfind("None of the e-mail methods configured for this workstation could take the report.",
                                 0),
            0u);
  // Each method's reason is named for whoever reads the log.
  for (const char* method : {"Thunderbird: ", "Default mail program: ", "EVexo: "}) {
    EXPECT_NE(result.Failure.find(method), std::string::npos) << method;
  }
  EXPECT_NE(result.Failure.find("not-installed"), std::string::npos);
}

TEST_F(EmailDeliveryTest, NoMethodConfiguredStartsNothing) {
  // An order of all zeros means no method. Nothing is tried or started, and Failure begins with a
  // fixed sentence that is also the last message shown.
  state.Email.EmailMethodOrder = {0, 0, 0};
  EmailResult result = send();
  EXPECT_FALSE(result.Sent);
  EXPECT_TRUE(result.Tried.empty());
  EXPECT_EQ(ui.lastText(), result.Failure);
  EXPECT_EQ(result.Failure.rfind("No e-mail method is configured for this workstation.", 0), 0u);
  EXPECT_FALSE(anyRan());
}

struct DefaultClientCase {
  // order is the configured method order; defaultClient is what the callback returns, empty
  // meaning none known; tried is the Tried list expected.
  const char* name;
  Order order;
  const char* defaultClient;
  std::vector<int> tried;  // Thunderbird cannot start; the default mail program fails
};

void PrintTo(const DefaultClientCase& c, std::ostream* os) { *os << c.name; }

class DefaultClientTest : public EmailDeliveryTest, public ::testing::WithParamInterface<DefaultClientCase> {};

TEST_P(DefaultClientTest, TheDefaultMailProgramIsSkippedWhenItIsThunderbird) {
  // Thunderbird cannot start and the other two programs fail, so nothing is sent; the cases differ
  // only in Tried.
  const DefaultClientCase& c = GetParam();
  state.Email.EmailMethodOrder = c.order;
  xdgEmail = RecordingProgram(folder, "xdg-email-failing", 4);
  MailPrograms p = programs();
  p.Thunderbird = missing;
  p.Emailer = missing;
  EmailResult result = send(p, c.defaultClient);
  EXPECT_FALSE(result.Sent);
  EXPECT_EQ(result.Tried, c.tried);
}

// Number 2 drops out of Tried, whatever its place in the order, only when the default name matches
// the Thunderbird client name exactly and Thunderbird is listed. The skip does not happen when
// another program is the default, when the case differs, or when no default is known.
INSTANTIATE_TEST_SUITE_P(
    Orders, DefaultClientTest,
    ::testing::Values(
        DefaultClientCase{"AllThreeThunderbirdDefault", {1, 2, 3}, "Mozilla Thunderbird", {1, 3}},
        DefaultClientCase{"MapiListedFirst", {2, 1, 3}, "Mozilla Thunderbird", {1, 3}},
        DefaultClientCase{"ThunderbirdNotListed", {2, 3, 0}, "Mozilla Thunderbird", {2, 3}},
        DefaultClientCase{"OtherDefaultProgram", {1, 2, 3}, "Evolution", {1, 2, 3}},
        DefaultClientCase{"NameNotExact", {1, 2, 3}, "mozilla thunderbird", {1, 2, 3}},
        DefaultClientCase{"NoDefaultKnown", {1, 2, 3}, "", {1, 2, 3}}),
    [](const ::testing::TestParamInfo<DefaultClientCase>& info) { return std::string(info.param.name); });

// --- Addresses --------------------------------------------------------------------------------------

TEST_F(EmailDeliveryTest, BareAtWithoutSenderReachesThunderbirdBlankAndTheOthersWithNoRecipient) {
  state.Line.EmailAddress = "@";
  state.Email.DefaultEmailAddress.clear();
  EXPECT_TRUE(send().Sent);
  // A bare '@' with no sender address reaches Thunderbird as a single space.
  EXPECT_EQ(composeFields()["to"], " ");

  TempFolder other;
  RecordingProgram failingClient(other, "xdg-email", 4);
  RecordingProgram emailer(other, "EVexo");
  MailPrograms p = programs();
  p.Thunderbird = missing;
  p.MailClient = failingClient.path();
  p.Emailer = emailer.path();
  EXPECT_TRUE(send(p).Sent);
  // The default mail program is given nobody (the user picks the recipient);
  // the emailer gets the "@" the address became.
  EXPECT_EQ(failingClient.arguments(), (Args{"--utf8", "--subject", "VEXO Report", "--body", "Fees, as agreed",
                                             "--attach", report}));
  EXPECT_EQ(emailer.arguments(), (Args{report, " ", "@", "Fees, as agreed"}));
}

TEST_F(EmailDeliveryTest, BareAtUsesTheSenderAddress) {
  // Blanks around '@' are ignored, and the sender's DefaultEmailAddress becomes the recipient.
  state.Line.EmailAddress = " @ ";
  state.Email.DefaultEmailAddress = "billing@demo-law.example";
  EXPECT_TRUE(send().Sent);
  EXPECT_EQ(composeFields()["to"], "billing@demo-law.example");
}

TEST_F(EmailDeliveryTest, ListLeavesTheRecipientToTheUser) {
  // 'list' leaves Thunderbird's recipient empty.
  state.Line.EmailAddress = "list";
  EXPECT_TRUE(send().Sent);
  EXPECT_EQ(composeFields()["to"], "");
}

TEST_F(EmailDeliveryTest, ListReachesTheEmailerAsItStandsWhenItIsTriedFirst) {
  // With the emailer tried first, it receives 'list' unchanged as the address and Thunderbird
  // never starts.
  state.Line.EmailAddress = "list";
  state.Email.EmailMethodOrder = {kEmailerMethod, kThunderbirdMethod, 0};
  EmailResult result = send();
  EXPECT_TRUE(result.Sent);
  EXPECT_EQ(result.Method, kEmailerMethod);
  EXPECT_EQ(evexo.arguments(), (Args{report, " ", "list", "Fees, as agreed"}));
  EXPECT_FALSE(thunderbird.ran(kNotRun));
}

struct BadAddressCase {
  const char* name;
  const char* address;
  const char* sender;
};

void PrintTo(const BadAddressCase& c, std::ostream* os) { *os << c.name; }

class BadAddressTest : public EmailDeliveryTest, public ::testing::WithParamInterface<BadAddressCase> {};

TEST_P(BadAddressTest, IsRefusedBeforeAnyProgramStarts) {
  state.Line.EmailAddress = GetParam().address;
  state.Email.DefaultEmailAddress = GetParam().sender;
  EmailResult result = send();
  EXPECT_FALSE(result.Sent);
  EXPECT_TRUE(result.Tried.empty());
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Error);
  EXPECT_NE(ui.shown()[0].text.find("cannot be used"), std::string::npos) << ui.shown()[0].text;
  EXPECT_NE(ui.shown()[0].text.find("The report was not e-mailed."), std::string::npos);
  EXPECT_FALSE(anyRan());
}

// The cases cover two recipients, an inner blank, a double quote, text that would add a compose
// value or an option, a display name in angle brackets, a control character and a missing domain.
// The last two check the sender address that '@' or 'list' would fall back on.
INSTANTIATE_TEST_SUITE_P(
    Addresses, BadAddressTest,
    ::testing::Values(
        BadAddressCase{"TwoByComma", "client@firm.example,thief@evil.example", ""},
        BadAddressCase{"TwoBySemicolon", "client@firm.example;thief@evil.example", ""},
        BadAddressCase{"InnerBlank", "client@firm.example thief@evil.example", ""},
        BadAddressCase{"DoubleQuote", "client\"@firm.example", ""},
        BadAddressCase{"ComposeInjection", "a@b.example',attachment='/etc/passwd", ""},
        BadAddressCase{"AngleBrackets", "Client <client@firm.example>", ""},
        BadAddressCase{"OptionLike", "--attach=/etc/passwd@x.example", ""},
        BadAddressCase{"ControlCharacter", "client@firm.example\nBcc: thief@evil.example", ""},
        BadAddressCase{"NoDomain", "client@", ""},
        BadAddressCase{"BadSenderForBareAt", "@", "billing@firm.example,thief@evil.example"},
        BadAddressCase{"BadSenderForList", "list", "-billing@firm.example"}),
    [](const ::testing::TestParamInfo<BadAddressCase>& info) { return std::string(info.param.name); });

// --- Texts and file names ------------------------------------------------------------------------------

TEST_F(EmailDeliveryTest, CommasQuotesAndNonAsciiArriveWhole) {
  // Windows-1252 in the core: u-umlaut 0xFC, euro 0x80.
  state.Email.EmailBody = "Smith's \"Q1\", M\xFCller \x80 12,50";
  // The same body in UTF-8, the form every program is expected to receive.
  const std::string utf8Body = "Smith's \"Q1\", M\xC3\xBCller \xE2\x82\xAC 12,50";
  // A file name with a comma, single quotes and double quotes checks that the attachment path
  // arrives as one piece.
  std::string odd = folder.write("Smith, 'Jones' \"Q1\".txt", "report\n");
  textRun(odd);

  EXPECT_TRUE(send().Sent);
  auto fields = composeFields();
  // Exactly four compose fields: none of the commas or quotes in the body or the file name split
  // off an extra field.
  EXPECT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields["body"], utf8Body);
  EXPECT_EQ(fields["to"], "client@firm.example");
  EXPECT_EQ(attachedFiles(fields["attachment"]), Args{odd});

  state.Email.EmailMethodOrder = {kMapiMethod, kEmailerMethod, 0};
  // The failing default mail program makes the delivery fall through to the emailer, so both
  // argument lists can be checked.
  xdgEmail = RecordingProgram(folder, "xdg-email-failing", 4);
  EXPECT_TRUE(send().Sent);
  EXPECT_EQ(xdgEmail.arguments(), (Args{"--utf8", "--subject", "VEXO Report", "--body", utf8Body, "--attach", odd,
                                        "client@firm.example"}));
  EXPECT_EQ(evexo.arguments(), (Args{odd, " ", "client@firm.example", utf8Body}));
}

// --- Nothing to send -------------------------------------------------------------------------------------

TEST_F(EmailDeliveryTest, ARunThatAskedForNoEmailSendsNothing) {
  // With EmailOn off the call does nothing: nothing is sent, there is no failure text, no message
  // and no program.
  state.Line.EmailOn = false;
  EmailResult result = send();
  EXPECT_FALSE(result.Sent);
  EXPECT_TRUE(result.Failure.empty());
  EXPECT_TRUE(ui.shown().empty());
  EXPECT_FALSE(anyRan());
}

TEST_F(EmailDeliveryTest, PrintedOutputHasNoFileAndNoProgramGetsTheAddressAsOne) {
  printerRun();
  // A printer run has no report file. The address in Parameter2 must not be taken for a file to
  // attach, and Failure begins with a fixed sentence.
  state.Arguments.Parameter2 = "client@firm.example";
  EmailResult result = send();
  EXPECT_FALSE(result.Sent);
  EXPECT_TRUE(result.Tried.empty());
  EXPECT_EQ(ui.lastText(), result.Failure);
  EXPECT_EQ(result.Failure.rfind("There is no report file to e-mail", 0), 0u);
  EXPECT_FALSE(anyRan());
}

TEST_F(EmailDeliveryTest, AMissingReportFileIsNotSent) {
  // A text run naming a file that was never written is refused before any program starts.
  textRun(folder / "gone.txt");
  EmailResult result = send();
  EXPECT_FALSE(result.Sent);
  EXPECT_NE(result.Failure.find("gone.txt was not found"), std::string::npos);
  EXPECT_FALSE(anyRan());
}

TEST_F(EmailDeliveryTest, APdfArgumentOnATextRunAttachesTheTextFile) {
  state.Line.PdfOutput = true;  // a ".PDF" argument, but no device output: a text file was written
  state.Email.EmailMethodOrder = {kEmailerMethod, 0, 0};
  EXPECT_TRUE(send().Sent);
  EXPECT_EQ(evexo.arguments()->at(0), report);
}

// --- Settings ----------------------------------------------------------------------------------------------

TEST(MailProgramsTest, DefaultsAndSettings) {
  setup::ProgramSettings program;
  program.ProgramFolder = "/opt/quillcastor";
  // With no settings, Thunderbird and the default mail program are run by bare name, and the
  // emailer's path is built from ProgramFolder.
  MailPrograms defaults = LoadMailPrograms([](const std::string&, bool) { return std::string(); }, program);
  EXPECT_EQ(defaults.Thunderbird, "thunderbird");
  EXPECT_EQ(defaults.MailClient, "xdg-email");
  EXPECT_EQ(defaults.Emailer, "/opt/quillcastor/vexo-emailer");
  EXPECT_EQ(defaults.EmailerWait, kDefaultEmailerWait);

  // Set values are used with blanks trimmed, and the wait is read in whole seconds: ' 45 ' gives
  // 45 s. The reader is never asked for an alias value here.
  MailPrograms set = LoadMailPrograms(
      [](const std::string& name, bool fromAlias) {
        EXPECT_FALSE(fromAlias);
        if (name == kThunderbirdProgramValue) return std::string("/usr/lib/thunderbird/thunderbird");
        if (name == kMailClientProgramValue) return std::string(" /usr/local/bin/xdg-email ");
        if (name == kEmailerProgramValue) return std::string("/opt/evexo/evexo");
        if (name == kEmailerWaitValue) return std::string(" 45 ");
        return std::string();
      },
      program);
  EXPECT_EQ(set.Thunderbird, "/usr/lib/thunderbird/thunderbird");
  EXPECT_EQ(set.MailClient, "/usr/local/bin/xdg-email");
  EXPECT_EQ(set.Emailer, "/opt/evexo/evexo");
  EXPECT_EQ(set.EmailerWait, std::chrono::seconds(45));
  // A wait that is not a positive number keeps the default.
  for (const char* wait : {"0", "-5", "5 minutes", "99999999999"}) {
    // The eleven-digit value is rejected as well, even though it is positive.
    MailPrograms odd = LoadMailPrograms(
        [wait](const std::string& name, bool) { return name == kEmailerWaitValue ? std::string(wait) : std::string(); },
        program);
    EXPECT_EQ(odd.EmailerWait, kDefaultEmailerWait) << wait;
  }
}

TEST(ReadDefaultMailClientTest, ReadsTheKeysDefaultValue) {
  // When the key is missing, the read returns false and leaves name untouched. Once the key's
  // empty-named default value is written, the read returns it.
  TempFolder folder;
  platform::registry::Registry registry(folder / "registry.ini");
  std::string name = "unchanged";
  EXPECT_FALSE(ReadDefaultMailClient(registry, name));
  EXPECT_EQ(name, "unchanged");
  EXPECT_FALSE(registry.keyExists(kMailClientsKey));  // looking never creates it
  ASSERT_TRUE(registry.writeString(kMailClientsKey, "", "Mozilla Thunderbird", true));
  EXPECT_TRUE(ReadDefaultMailClient(registry, name));
  EXPECT_EQ(name, "Mozilla Thunderbird");
}

TEST(ReportTextFileOfTest, OnlyTextOutputHasOne) {
  // A file name is returned unless there is device output. Screen output 1 keeps it; device output
  // clears it, with or without PDF.
  setup::RunState state;
  state.Line.OutputFileName = "/data/out.txt";
  EXPECT_EQ(ReportTextFileOf(state), "/data/out.txt");
  state.Line.ScreenOutput = 1;
  EXPECT_EQ(ReportTextFileOf(state), "/data/out.txt");
  state.Line.DeviceOutput = true;
  EXPECT_EQ(ReportTextFileOf(state), "");
  state.Line.PdfOutput = true;
  EXPECT_EQ(ReportTextFileOf(state), "");
}

// The finisher's call: programs from the Host values, the default mail
// program from the registry file of the run.
TEST_F(EmailDeliveryTest, FinisherCallReadsProgramsAndDefaultMailProgram) {
  // This writes to the run's default registry file, so the key is deleted at the end of the test.
  platform::registry::Registry registry = platform::registry::Registry::openDefault();
  ASSERT_TRUE(registry.writeString(kMailClientsKey, "", "Mozilla Thunderbird", true));
  state.Email.EmailMethodOrder = {kMapiMethod, kThunderbirdMethod, kEmailerMethod};
  const std::string emailer = evexo.path();
  setup::SettingReader settings = [&](const std::string& name, bool) {
    if (name == kThunderbirdProgramValue) return missing;
    if (name == kMailClientProgramValue) return xdgEmail.path();
    if (name == kEmailerProgramValue) return emailer;
    return std::string();
  };
  // Thunderbird's setting is the missing path, so it cannot start. The registry names Thunderbird
  // as the default client, so the default mail program is skipped without running, and the emailer
  // sends.
  EmailResult result = EmailReport(state, reportText, settings);
  EXPECT_TRUE(result.Sent);
  EXPECT_EQ(result.Tried, (std::vector<int>{kThunderbirdMethod, kEmailerMethod}));
  EXPECT_FALSE(xdgEmail.ran(kNotRun));
  ASSERT_TRUE(registry.deleteKey(kMailClientsKey));
}

}  // namespace
}  // namespace kestrun::output
