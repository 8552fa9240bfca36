// Stack files of the report stacker: the stacker's request, the three
// records of an entry written and read back, updates, refusals of values
// too long for their fields, and writes that fail midway.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui/ui.h"
#include "store_test_support.h"
#include "tests/vexos/store/stack_entry_reader.h"
#include "vexos/store/catalogue.h"
#include "vexos/store/record_text.h"
#include "vexos/store/stack_file.h"

namespace vexo::store {
namespace {

using platform::ui::Answer;
using testing_support::ReadStackEntry;
using platform::ui::Kind;
using platform::ui::ScopedUi;
using platform::ui::ScriptedUi;

// Closing lines of the open and read failure messages; the expected texts below put it after the
// stack path, a period and four spaces.
const std::string kContact = "\r\rPlease contact WFD, Inc. for assistance.";

// A run line as the designer prepares it for the stacker: work date, kind
// code, time name, set, format, destination code, "10", printer name ...
std::string runLine() {
  // Fixed-width pieces: the first 20 characters end with the "10", so destination "255" sits at
  // run-line columns 16-18 and the printer names start at index 20, which is where the first
  // record's check takes its copy with substr(20, 118).
  return "441231" "VC" "ab12" "02" "N" "255" "10" + FitText("Office Laser", 30) + FitText("Office Laser", 42) +
         FitText("", 42) + "R" + " 60" + "VCab12.txt  ";
}

// Each test gets a scratch folder, a scripted UI that records messages and plays queued answers, a
// file table, and a request for entry "07" of WEEKLY.X99 in that folder.
class StackFileTest : public ::testing::Test {
 protected:
  StackFileTest() {
    // The folder keeps its trailing slash, the same form ParseStackerArgument is expected to give
    // back, so StackPath() can be compared with the paths the tests build.
    m_request.stackFolder = m_data.path() + "/";
    m_request.stackFileName = "WEEKLY.X99";
    m_request.stackEntry = "07";
    m_run.runLine = runLine();
    m_run.reportName = "Client List";
  }

  // The stacker's side: an empty stack file with its two keys.
  void createStack(const std::string& name = "WEEKLY.X99") {
    std::string error;
    // An ASSERT inside a void helper only returns from the helper, so a failed create is reported
    // here and the test then fails at its first write or read.
    ASSERT_TRUE(m_files.BtrCreateFile(m_data.file(name), kStackRecordLength,
                                      {{0, 1, 4, false, false, true}, {1, 11, 2, false, false, false},
                                       {1, 511, 2, false, false, false}},
                                      false, error))
        << error;
  }
  // Inserts one record (data characters) as the stacker would.
  void insert(const std::string& data, const std::string& name = "WEEKLY.X99") {
    // Return values are not checked, so a failed insert only shows in later record counts; opening
    // and closing within the call leaves slot 200 closed between steps.
    m_files.BtrOpenFile(200, m_data.file(name), 0);
    m_files.BtrInsert(200, FitText(data, kStackDataLength));
    m_files.BtrCloseFile(200);
  }
  std::vector<std::string> records(const std::string& name = "WEEKLY.X99") {
    // All record data of the stack, used for counts and for before/after equality checks.
    return ReadStackFile(m_files, m_data.file(name), 200);
  }
  bool write() {
    // The callback gets the recipient the writer proposes (empty for a new entry, the stored one
    // on modify, as the offered lists show); with m_recipient empty it answers false, as a
    // cancelled prompt, and leaves the text alone.
    return WriteModifyStackRecord(m_files, m_request, m_run, [this](std::string& recipient) {
      m_recipientOffered.push_back(recipient);
      if (!m_recipient) return false;
      recipient = *m_recipient;
      return true;
    });
  }

  testing::TempFolder m_data;
  ScriptedUi m_ui;
  // Declared after m_ui, so it is built after it and torn down first; while it lives, messages and
  // questions go to m_ui.
  ScopedUi m_scope{m_ui};
  ManagerFileTable m_files;
  StackerRequest m_request;
  StackedRun m_run;
  // Empty means the recipient prompt is cancelled.
  std::optional<std::string> m_recipient;
  // Every recipient the writer offered, in order; it stays empty when no prompt was made.
  std::vector<std::string> m_recipientOffered;
};

// ---- Records written and read back -----------------------------------------------------------

TEST_F(StackFileTest, AddWritesExactlyTheThreeRecordsOfTheEntry) {
  createStack();
  // One record of entry 01 stays, so the 4 counted afterwards are that record plus the three of
  // entry 07.
  insert(CreateRDRecAsString(m_run, "01"));  // another entry stays as it is
  ASSERT_TRUE(write()) << m_ui.lastText();
  // The writer leaves the stack slot closed after a success too.
  EXPECT_FALSE(m_files.BtrIsOpen(kStackSlot));
  EXPECT_TRUE(m_recipientOffered.empty());  // not e-mailed: no recipient asked
  ASSERT_EQ(records().size(), 4u);

  // nullopt unless records of entry 07 carrying the marks _1, _2 and _3 are found.
  const auto entry = ReadStackEntry(m_files, m_request.StackPath(), "07");
  ASSERT_TRUE(entry.has_value());
  const std::string& first = entry->first;
  // TextAt columns are 1-based: column 7 is index 6, where ReadStackEntry reads the entry. The
  // first record's 508 columns are 1-2 code, 3 output kind, 4-6 destination, 7-8 entry, 9-126
  // run-line text, 127-156 blank, 157-171 name, 172-506 blank and 507-508 mark.
  ASSERT_EQ(first.size(), 508u);
  EXPECT_EQ(TextAt(first, 1, 2), "VC");
  EXPECT_EQ(TextAt(first, 3, 1), "N");
  EXPECT_EQ(TextAt(first, 4, 3), "255");  // run-line columns 16-18
  EXPECT_EQ(TextAt(first, 7, 2), "07");
  EXPECT_EQ(TextAt(first, 9, 118), runLine().substr(20, 118));
  EXPECT_TRUE(IsBlank(TextAt(first, 127, 30)));
  // The name field is 15 wide while a 15-character name is refused, so this 11-character name is
  // followed by four spaces.
  EXPECT_EQ(TextAt(first, 157, 15), "Client List    ");
  EXPECT_TRUE(IsBlank(TextAt(first, 172, 335)));
  EXPECT_EQ(StackRecordMark(first), "_1");
  EXPECT_EQ(StackReportNameOf(first), "Client List");

  // The second and third records share one layout: only column 1 and the mark tell them apart, and
  // with no path or recipient everything but the entry and those two places is blank.
  for (const std::string* record : {&entry->second, &entry->third}) {
    ASSERT_EQ(record->size(), 508u);
    EXPECT_EQ(StackRecordEntry(*record), "07");
    EXPECT_TRUE(IsBlank(TextAt(*record, 9, 498)));
    EXPECT_TRUE(IsBlank(TextAt(*record, 2, 5)));
  }
  EXPECT_EQ(TextAt(entry->second, 1, 1), " ");
  EXPECT_EQ(TextAt(entry->third, 1, 1), "1");
  EXPECT_EQ(StackRecordMark(entry->second), "_2");
  EXPECT_EQ(StackRecordMark(entry->third), "_3");
}

TEST_F(StackFileTest, EachFamilyIsStackedWithItsCode) {
  // Each family's code lands in columns 1-2 of the first record and is read back by
  // StackReportCodeOf.
  const std::pair<ReportFamily, const char*> cases[] = {
      {ReportFamily::Cases, "VC"},        {ReportFamily::DocketCalendar, "VD"},
      {ReportFamily::Transactions, "VT"}, {ReportFamily::RevenueAllocation, "VW"},
      {ReportFamily::CaseManager, "VM"}};
  for (const auto& [family, code] : cases) {
    m_run.family = family;
    EXPECT_EQ(StackReportCodeOf(CreateRDRecAsString(m_run, "01")), code);
  }
}

TEST_F(StackFileTest, PdfPathAndRecipientAreStoredOnlyForTheirOutputs) {
  createStack();
  m_run.outputKind = 'P';
  m_run.pdfOutput = true;
  m_run.pdfPath = "/srv/reports/clients.pdf";  // ".PDF" compared in upper case
  m_run.emailed = true;
  m_recipient = "partner@example.com";
  ASSERT_TRUE(write()) << m_ui.lastText();
  // One prompt was made, and it offered an empty recipient because a new entry has none stored.
  EXPECT_EQ(m_recipientOffered, (std::vector<std::string>{""}));
  auto entry = ReadStackEntry(m_files, m_request.StackPath(), "07");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(TextAt(entry->first, 3, 1), "P");
  EXPECT_EQ(StackPathOf(entry->second), "/srv/reports/clients.pdf");
  EXPECT_EQ(StackRecipientOf(entry->third), "partner@example.com");

  // A PDF run to a name without ".PDF" stores no path.
  m_run.pdfPath = "/srv/reports/clients.txt";
  // FormStackPathRecord is checked on its own: the path is stored only when pdfOutput is set and
  // the name ends in .PDF; otherwise columns 9-506 stay blank.
  EXPECT_TRUE(IsBlank(TextAt(FormStackPathRecord(m_run, "07"), 9, 498)));
  m_run.pdfOutput = false;
  m_run.pdfPath = "/srv/reports/clients.pdf";
  EXPECT_TRUE(IsBlank(TextAt(FormStackPathRecord(m_run, "07"), 9, 498)));
}

TEST_F(StackFileTest, ModifyUpdatesTheEntryStartingFromTheStoredRecipient) {
  createStack();
  m_run.emailed = true;
  m_recipient = "first@example.com";
  ASSERT_TRUE(write());
  // Modify now, so the second prompt is offered the recipient that the first write stored.
  m_request.action = StackAction::Modify;
  m_run.reportName = "Client Roster";
  m_run.outputKind = 'Y';
  m_recipient = "second@example.com";
  ASSERT_TRUE(write()) << m_ui.lastText();
  EXPECT_EQ(m_recipientOffered, (std::vector<std::string>{"", "first@example.com"}));
  // Still three records: a modify replaces the entry rather than adding a second one.
  EXPECT_EQ(records().size(), 3u);
  auto entry = ReadStackEntry(m_files, m_request.StackPath(), "07");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(StackReportNameOf(entry->first), "Client Roster");
  EXPECT_EQ(TextAt(entry->first, 3, 1), "Y");
  EXPECT_EQ(StackRecipientOf(entry->third), "second@example.com");

  // A cancelled recipient keeps the stored one; a report no longer e-mailed has none.
  m_recipient.reset();
  ASSERT_TRUE(write());
  EXPECT_EQ(StackRecipientOf(ReadStackEntry(m_files, m_request.StackPath(), "07")->third), "second@example.com");
  m_run.emailed = false;
  ASSERT_TRUE(write());
  EXPECT_EQ(StackRecipientOf(ReadStackEntry(m_files, m_request.StackPath(), "07")->third), "");
}

// ---- Refusals and failures ------------------------------------------------------------------

TEST_F(StackFileTest, ModifyOfAMissingEntryCreatesNothing) {
  createStack();
  insert(FormStackRecipientRecord("", "07"));  // only the third record of the entry
  // Modify needs the whole entry; with only its third record present it fails as a read failure
  // and inserts nothing, leaving the one record.
  m_request.action = StackAction::Modify;
  EXPECT_FALSE(write());
  EXPECT_EQ(m_ui.lastText(), "Unable to read the file " + m_request.StackPath() + ".    " + kContact);
  EXPECT_EQ(records().size(), 1u);
  EXPECT_FALSE(m_files.BtrIsOpen(kStackSlot));
}

TEST_F(StackFileTest, AStackFileThatCannotBeOpenedIsReported) {
  // There is no createStack here, so the file does not exist.
  EXPECT_FALSE(write());
  EXPECT_EQ(m_ui.lastText(), "Unable to open the file " + m_request.StackPath() + ".    " + kContact);
  EXPECT_FALSE(m_files.BtrIsOpen(kStackSlot));
}

// The check made before Add to Stack asks anything: a missing file, and in
// modify mode a missing entry, are said in the words of the write; a stack
// that can take the entry passes unchanged. The file is closed every time.
TEST_F(StackFileTest, TheStackFileIsCheckedBeforeAnythingIsAsked) {
  // The check uses the same texts as the write, so the wording is the same whether the failure is
  // found early or late.
  const std::string cannotOpen = "Unable to open the file " + m_request.StackPath() + ".    " + kContact;
  const std::string cannotRead = "Unable to read the file " + m_request.StackPath() + ".    " + kContact;
  EXPECT_FALSE(CheckStackFile(m_files, m_request));
  EXPECT_EQ(m_ui.lastText(), cannotOpen);
  EXPECT_FALSE(m_files.BtrIsOpen(kStackSlot));

  createStack();
  // Cleared so the message checks below see only the calls that follow.
  m_ui.clear();
  EXPECT_TRUE(CheckStackFile(m_files, m_request));
  m_request.action = StackAction::Modify;
  EXPECT_FALSE(CheckStackFile(m_files, m_request));
  EXPECT_EQ(m_ui.lastText(), cannotRead);
  EXPECT_FALSE(m_files.BtrIsOpen(kStackSlot));

  m_request.action = StackAction::Add;
  // Writing the entry with Add is what lets the Modify check pass.
  ASSERT_TRUE(write());
  m_request.action = StackAction::Modify;
  m_ui.clear();
  EXPECT_TRUE(CheckStackFile(m_files, m_request));
  EXPECT_TRUE(m_ui.shown().empty());
  EXPECT_EQ(records().size(), 3u);
  EXPECT_FALSE(m_files.BtrIsOpen(kStackSlot));
}

TEST_F(StackFileTest, ValuesTooLongForTheirFieldsAreRefusedNotCut) {
  createStack();
  struct Case {
    const char* name;
    std::function<void(StackedRun&, StackerRequest&, std::optional<std::string>&)> change;
    std::string named;  // how the message names the value
  };
  // Each value is one past its field: 15 against 14 name characters; "/" plus 494 plus ".PDF", and
  // 487 plus the 12-character domain part, both give 499 against the 498 columns 9-506; and an
  // entry of three characters against two.
  const Case cases[] = {
      {"report name of 15 characters",
       [](StackedRun& run, StackerRequest&, auto&) { run.reportName = "Fifteen letters"; },
       "The report name 'Fifteen letters' is longer than the 14 characters"},
      {"PDF path of 499 characters",
       [](StackedRun& run, StackerRequest&, auto&) {
         run.pdfOutput = true;
         run.pdfPath = "/" + std::string(494, 'p') + ".PDF";
       },
       "The PDF file name '/ppp"},
      {"recipient of 499 characters",
       [](StackedRun& run, StackerRequest&, std::optional<std::string>& recipient) {
         run.emailed = true;
         recipient = std::string(487, 'r') + "@example.com";
       },
       "The e-mail recipient 'rrr"},
      {"entry number of three characters",
       [](StackedRun&, StackerRequest& request, auto&) { request.stackEntry = "107"; },
       "The stack entry number '107' is not two characters."},
  };
  for (const Case& c : cases) {
    // Copies per case, so one case's change never carries into the next.
    StackedRun run = m_run;
    StackerRequest request = m_request;
    std::optional<std::string> recipient;
    c.change(run, request, recipient);
    m_ui.clear();
    // value_or keeps the offered recipient when the case sets none.
    const bool written = WriteModifyStackRecord(m_files, request, run, [&](std::string& r) {
      r = recipient.value_or(r);
      return true;
    });
    EXPECT_FALSE(written) << c.name;
    ASSERT_EQ(m_ui.shown().size(), 1u) << c.name;
    EXPECT_EQ(m_ui.shown()[0].kind, Kind::Error);
    // rfind(text, 0) == 0 is a starts-with test: only the opening of the message must match, since
    // the long value is repeated after it.
    EXPECT_EQ(m_ui.lastText().rfind("Unable to store this report in the stack.\r\r" + c.named, 0), 0u)
        << c.name << ": " << m_ui.lastText();
    // The value is refused before anything is inserted, so the stack stays empty.
    EXPECT_TRUE(records().empty()) << c.name;
    EXPECT_FALSE(m_files.BtrIsOpen(kStackSlot));
  }
  // Fourteen characters fit.
  m_run.reportName = "Fourteen chars";
  EXPECT_TRUE(write()) << m_ui.lastText();
}

TEST_F(StackFileTest, AnAddFailingAtItsLastRecordLeavesTheStackAsItWas) {
  createStack();
  // Entry 07 already has a third-record key, so the first two inserts of the add succeed and the
  // third collides; the stack must still equal its earlier state, so those two are taken back.
  insert(FormStackRecipientRecord("old@example.com", "07"));  // the third record's key is taken
  const auto before = records();
  EXPECT_FALSE(write());
  EXPECT_EQ(m_ui.lastText().rfind("Unable to write the file " + m_request.StackPath() + ".\r\r", 0), 0u)
      << m_ui.lastText();
  EXPECT_EQ(records(), before);
  EXPECT_FALSE(m_files.BtrIsOpen(kStackSlot));
}

TEST_F(StackFileTest, TheStackCheckReadsEveryEntry) {
  // Entry 01 has its three records, named Case List; entry 02 has only a first record, named
  // Client List, and that alone is enough to be found.
  createStack("MONTHLY.X99");
  StackedRun other = m_run;
  other.reportName = "Case List";
  insert(CreateRDRecAsString(other, "01"), "MONTHLY.X99");
  insert(FormStackPathRecord(other, "01"), "MONTHLY.X99");
  insert(FormStackRecipientRecord("", "01"), "MONTHLY.X99");
  insert(CreateRDRecAsString(m_run, "02"), "MONTHLY.X99");
  // A match needs both the name and the family: the same name under Transactions finds nothing,
  // because the stored code is that of Cases.
  EXPECT_EQ(CheckStacksForReportName(m_files, m_data.path(), ReportFamily::Cases, "Client List"),
            m_data.file("MONTHLY.X99"));
  EXPECT_EQ(CheckStacksForReportName(m_files, m_data.path(), ReportFamily::Transactions, "Client List"),
            std::nullopt);
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
}

// ---- The stacker's request --------------------------------------------------------------------

TEST_F(StackFileTest, TheStackerArgumentNamesAStackInAnyReadableFolder) {
  createStack();
  const std::string data = m_data.path();
  // Argument layout: family digit, action letter (M modify, A add), stack path, two-character
  // entry, then the name with \xA0 where spaces are; a lower-case file name comes back upper-case.
  auto request = ParseStackerArgument("3M" + data + "/weekly.x99" + "07" + "Fee\xA0Journal", data);
  ASSERT_TRUE(request.has_value()) << m_ui.lastText();
  EXPECT_EQ(request->familyDigit, '3');
  EXPECT_EQ(request->action, StackAction::Modify);
  EXPECT_EQ(request->stackFolder, data + "/");
  EXPECT_EQ(request->stackFileName, "WEEKLY.X99");  // as the file is named
  EXPECT_EQ(request->stackEntry, "07");
  EXPECT_EQ(request->stackReportName, "Fee Journal");
  // A bare name lies in the data folder; an add needs no existing file.
  request = ParseStackerArgument("1ADAILY.X9912Client List", data);
  ASSERT_TRUE(request.has_value()) << m_ui.lastText();
  EXPECT_EQ(request->StackPath(), data + "/DAILY.X99");
  EXPECT_EQ(request->action, StackAction::Add);
  EXPECT_EQ(request->stackEntry, "12");
  // The stacker's own folders: any folder the user can read, and a
  // relative one from the data folder.
  testing::TempFolder stacks;
  std::filesystem::create_directory(data + "/Stacks");
  for (const std::string& folder : {stacks.path(), data + "/Stacks"}) {
    std::filesystem::copy_file(m_data.file("WEEKLY.X99"), folder + "/NIGHT.X99");
    // The absolute folder is passed as it is; the other is named "stacks" and resolves to the data
    // folder's Stacks despite the difference in case.
    const std::string named = folder == stacks.path() ? folder : "stacks";
    request = ParseStackerArgument("1M" + named + "/night.x99" + "03" + "Client\xA0List", data);
    ASSERT_TRUE(request.has_value()) << m_ui.lastText();
    EXPECT_EQ(request->StackPath(), folder + "/NIGHT.X99");
    EXPECT_EQ(request->stackReportName, "Client List");
  }
  EXPECT_TRUE(m_ui.shown().empty());

  const std::string refused = "Unable to Add/Modify a stacked VEXO report at this time.\rPassed value is: ";
  struct Case {
    std::string argument;
    std::string message;  // how it begins
  };
  // Refused in order: family 6, action B, a .TXT name, a one-character entry, a missing folder, a
  // path climbing out through .., an empty base name, a tab in the name, Modify of a file that is
  // not there, and family 5.
  const std::vector<Case> cases = {
      {"6A" + data + "/WEEKLY.X9907Name", refused + "6A"},
      {"1B" + data + "/WEEKLY.X9907Name", refused + "1B"},
      {"1A" + data + "/WEEKLY.TXT07Name", refused + "1A"},
      {"1A" + data + "/WEEKLY.X997", refused + "1A"},
      {"1A" + data + "/no such folder/WEEKLY.X9907Name",
       refused + "1A" + data + "/no such folder/WEEKLY.X9907Name\r\rThe folder of the stack file"},
      {"1A" + data + "/sub/../../WEEKLY.X9907Name", refused},
      {"1A" + data + "/.X9907Name", refused},
      {"1A" + data + "/WEE\tKLY.X9907Name", refused},
      {"1M" + data + "/GONE.X9907Name", "Unable to locate " + data + "/GONE.X99." + kContact},
      {"5A" + data + "/WEEKLY.X9907Name", "Case Manager VEXO reports do not function in the report stacker."},
  };
  for (const Case& c : cases) {
    m_ui.clear();
    EXPECT_FALSE(ParseStackerArgument(c.argument, data).has_value()) << c.argument;
    EXPECT_EQ(m_ui.lastText().rfind(c.message, 0), 0u) << c.argument << ": " << m_ui.lastText();
  }
}

TEST_F(StackFileTest, AddToStackAsksInTheWordsOfItsAction) {
  // Add and Modify ask with their own verbs and name the stack without its extension; queueAnswer
  // supplies the scripted reply, and Cancel gives false.
  m_ui.queueAnswer(Answer::Ok);
  EXPECT_TRUE(ConfirmStackAdd(m_request, "Client List"));
  EXPECT_EQ(m_ui.lastText(), "Add the report   'Client List'\r\rto the stack named   WEEKLY?");
  m_request.action = StackAction::Modify;
  m_ui.queueAnswer(Answer::Cancel);
  EXPECT_FALSE(ConfirmStackAdd(m_request, "Client List"));
  EXPECT_EQ(m_ui.lastText(), "Update changes to the report   'Client List'\r\rin the stack named   WEEKLY?");
  m_request.action = StackAction::Execute;
  m_ui.clear();
  // Execute is neither, so false comes back without any question.
  EXPECT_FALSE(ConfirmStackAdd(m_request, "Client List"));
  EXPECT_TRUE(m_ui.shown().empty());
}

}  // namespace
}  // namespace vexo::store
