/*
 * Tests the mail hand-over: MapiErrorText turns result codes into texts, Command builds the mail
 * program's argument list from the message fields, and Send checks recipients and attachments,
 * starts the program, waits for it and turns its exit into LastError and LastFailure. The send
 * tests write a RecordingProgram into a temporary folder. It records its arguments and exits with
 * a chosen code, so no real mail program runs.
 */
#include "kestrun/output/mapi_mail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kestrun/output/mail_stand_ins.h"
#include "tests/platform/temp_folder.h"

namespace kestrun::output {
namespace {

using testing_support::RecordingProgram;
using testing_support::TempFolder;
using Args = std::vector<std::string>;

// Each listed code has its own text. Any other code, zero and negatives included, gives "Unknown
// Error Code: " and the number, and every text must match to the last character.
TEST(MapiErrorTextTest, TextsOfTheResultCodes) {
  struct Row {
    std::int32_t code;
    const char* text;
  };
  const Row rows[] = {
      {1, "User cancelled request"},     {2, "General MAPI failure"},   {3, "Logon failure"},
      {6, "Access denied"},              {8, "Too many sessions"},      {11, "Attachment not found"},
      {12, "Failed to open attachment"}, {18, "Text too large."},       {25, "Invalid recipients"},
      {26, "Not supported"},             {0, "Unknown Error Code: 0"},  {7, "Unknown Error Code: 7"},
      {27, "Unknown Error Code: 27"},    {-3, "Unknown Error Code: -3"},
  };
  for (const Row& row : rows) EXPECT_EQ(MapiErrorText(row.code), row.text) << row.code;
}

TEST(TMAPIMailTest, DefaultsOfTheComponent) {
  TMAPIMail mail;
  EXPECT_TRUE(mail.EditDialog);
  EXPECT_FALSE(mail.ResolveNames);
  EXPECT_FALSE(mail.RequestReceipt);
  EXPECT_TRUE(mail.Recipients.empty());
  EXPECT_EQ(mail.Program, "xdg-email");
}

// Command puts the program first, then --utf8, then the cc and bcc recipients by their prefix,
// matched in any case with the blanks after the colon dropped, then subject, body and attachments,
// and the plain recipients last. A recipient of only blanks gives no argument, and the body's one
// high byte comes out as its two-byte UTF-8 form.
TEST(TMAPIMailTest, CommandNamesCopyRecipientsByTheirPrefixInAnyCase) {
  TMAPIMail mail;
  mail.Program = "/bin/mailer";
  mail.Subject = "VEXO Report";
  mail.Body = "Fees for M\xFCller, Q1";
  mail.Recipients = {"a@firm.example", "cc:b@firm.example", "BCC: c@firm.example", "  "};
  mail.Attachments = {"/data/out.txt"};
  EXPECT_EQ(mail.Command(), (Args{"/bin/mailer", "--utf8", "--cc", "b@firm.example", "--bcc", "c@firm.example",
                                  "--subject", "VEXO Report", "--body", "Fees for M\xC3\xBCller, Q1", "--attach",
                                  "/data/out.txt", "a@firm.example"}));
}

// An empty subject or body gives neither its option nor an empty value.
TEST(TMAPIMailTest, CommandLeavesOutEmptySubjectAndBody) {
  TMAPIMail mail;
  mail.Attachments = {"/data/out.txt"};
  EXPECT_EQ(mail.Command(), (Args{"xdg-email", "--utf8", "--attach", "/data/out.txt"}));
}

class TMAPIMailSendTest : public ::testing::Test {
 protected:
  TMAPIMail mailWith(const RecordingProgram& program) {
    TMAPIMail mail;
    mail.Program = program.path();
    mail.Subject = "VEXO Report";
    mail.Recipients = {"a@firm.example"};
    mail.Attachments = {m_report};
    return mail;
  }

  TempFolder m_folder;
  // Members are set up in declaration order, so m_folder exists before this write uses it.
  std::string m_report = m_folder.write("report.txt", "report\n");
};

TEST_F(TMAPIMailSendTest, HandsTheMessageOver) {
  RecordingProgram program(m_folder, "xdg-email");
  TMAPIMail mail = mailWith(program);
  int pumps = 0;
  mail.Pump = [&] { ++pumps; };
  EXPECT_TRUE(mail.Send());
  EXPECT_EQ(mail.LastError, 0);
  EXPECT_EQ(program.arguments(), (Args{"--utf8", "--subject", "VEXO Report", "--attach", m_report, "a@firm.example"}));
}

TEST_F(TMAPIMailSendTest, ExitCodesOfTheHandOverBecomeResultCodes) {
  struct Row {
    int exitCode;
    std::int32_t result;
  };
  // Exit code 2 becomes 11 (Attachment not found) and 5 becomes 12 (Failed to open attachment).
  // Each other code listed here, 99 included, becomes 2 (General MAPI failure).
  const Row rows[] = {{1, 2}, {2, 11}, {3, 2}, {4, 2}, {5, 12}, {99, 2}};
  for (const Row& row : rows) {
    // A fresh folder for each row, so each program records only its own run.
    TempFolder folder;
    RecordingProgram program(folder, "xdg-email", row.exitCode);
    TMAPIMail mail = mailWith(program);
    EXPECT_FALSE(mail.Send()) << row.exitCode;
    EXPECT_EQ(mail.LastError, row.result) << row.exitCode;
    EXPECT_NE(mail.LastFailure().find("exit code " + std::to_string(row.exitCode)), std::string::npos);
  }
}

TEST_F(TMAPIMailSendTest, AProgramThatCannotStartIsAFailure) {
  TMAPIMail mail;
  mail.Program = m_folder / "no-such-program";
  mail.Attachments = {m_report};
  EXPECT_FALSE(mail.Send());
  EXPECT_EQ(mail.LastError, kMapiFailure);
  EXPECT_NE(mail.LastFailure().find("no-such-program"), std::string::npos);
}

// A comma list, a value beginning with dashes, a cc prefix before a dash and a name with the
// address in angle brackets are each refused with kMapiInvalidRecips.
TEST_F(TMAPIMailSendTest, ARecipientThatIsNotOneAddressStartsNothing) {
  RecordingProgram program(m_folder, "xdg-email");
  for (const char* recipient : {"a@firm.example,b@evil.example", "--attach=/etc/passwd", "cc:-x@firm.example",
                                "Smith <a@firm.example>"}) {
    TMAPIMail mail = mailWith(program);
    mail.Recipients = {recipient};
    EXPECT_FALSE(mail.Send()) << recipient;
    EXPECT_EQ(mail.LastError, kMapiInvalidRecips) << recipient;
  }
  // After 100 ms of waiting, the recording program shows no run for any of the four.
  EXPECT_FALSE(program.ran(std::chrono::milliseconds(100)));
}

TEST_F(TMAPIMailSendTest, AMissingAttachmentStartsNothing) {
  RecordingProgram program(m_folder, "xdg-email");
  TMAPIMail mail = mailWith(program);
  mail.Attachments = {m_folder / "gone.txt"};
  EXPECT_FALSE(mail.Send());
  EXPECT_EQ(mail.LastError, kMapiAttachmentNotFound);
  EXPECT_FALSE(program.ran(std::chrono::milliseconds(100)));
}

// A hand-over that has not ended when the wait does has not confirmed
// anything: it is no success, even if it would later end well.
TEST_F(TMAPIMailSendTest, AHandOverStillRunningAfterTheWaitIsNotASuccess) {
  RecordingProgram program(m_folder, "xdg-email", 0, 10);
  TMAPIMail mail = mailWith(program);
  // Wait bounds how long Send waits for the program to end.
  mail.Wait = std::chrono::milliseconds(300);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(mail.Send());
  // Well before the program's own ten seconds, however busy the machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  EXPECT_EQ(mail.LastError, kMapiFailure);
  EXPECT_NE(mail.LastFailure().find("was still running"), std::string::npos) << mail.LastFailure();
  // The program did start, so the failure comes from the wait and not from starting.
  EXPECT_TRUE(program.ran());
}

}  // namespace
}  // namespace kestrun::output
