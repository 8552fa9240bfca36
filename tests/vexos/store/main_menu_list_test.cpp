// The main-menu report list: enabling and disabling reports, the limit of
// ten, and the editor's remove, move, save and cancel.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui/ui.h"
#include "store_test_support.h"
#include "vexos/store/main_menu_list.h"

namespace vexo::store {
namespace {

using platform::ui::Answer;

// Each test gets a fresh data folder and its own scripted UI, which records every message instead
// of showing it. Members are built in declaration order, so m_data exists before m_list takes its
// path. The ScopedUi comes after m_ui, so the UI is installed for the whole test.
class MainMenuListTest : public ::testing::Test {
 protected:
  // Reads the stored list byte for byte, so the tests see the CR LF line ends and the order
  // exactly as written.
  std::string file() const { return testing::TempFolder::read(m_data.file("VexoX.05")); }
  // Tells a deleted file from an empty one; removing the last entry is expected to delete the
  // file.
  bool fileExists() const { return std::filesystem::exists(m_data.file("VexoX.05")); }

  testing::TempFolder m_data;
  platform::ui::ScriptedUi m_ui;
  platform::ui::ScopedUi m_scope{m_ui};
  MainMenuList m_list{m_data.path(), "05"};
};

TEST_F(MainMenuListTest, EnableAndDisableChangeTheFileTheCopyAndTheCaption) {
  m_list.Load();
  EXPECT_TRUE(m_list.Lines().empty());
  EXPECT_EQ(m_list.MenuCaption(ReportFamily::Transactions, "Fee Journal   "),
            "&Enable execution of Fee Journal from main menu");
  // Trailing blanks of the name are dropped before storing: "Fee Journal   " becomes the line
  // "3Fee Journal", whose leading digit is the family (3 for transactions, 2 for the docket
  // calendar).
  EXPECT_EQ(m_list.Enable(ReportFamily::Transactions, "Fee Journal   "), MainMenuOutcome::Done);
  EXPECT_EQ(m_list.Enable(ReportFamily::DocketCalendar, "Court Dates"), MainMenuOutcome::Done);
  // Entries are appended in the order they were enabled, each ended by CR LF.
  EXPECT_EQ(file(), "3Fee Journal\r\n2Court Dates\r\n");
  EXPECT_EQ(m_list.Lines(), (std::vector<std::string>{"3Fee Journal", "2Court Dates"}));
  EXPECT_TRUE(m_list.Lists(ReportFamily::Transactions, "Fee Journal"));
  EXPECT_FALSE(m_list.Lists(ReportFamily::Cases, "Fee Journal"));  // the digit belongs to the line
  // The caption flips from Enable to Disable once the list holds the report under that family.
  EXPECT_EQ(m_list.MenuCaption(ReportFamily::Transactions, "Fee Journal"),
            "&Disable execution of Fee Journal from main menu");
  // Enabling shows nothing; only a successful disable reports back.
  EXPECT_TRUE(m_ui.shown().empty());

  EXPECT_EQ(m_list.Disable(ReportFamily::Transactions, "Fee Journal"), MainMenuOutcome::Done);
  EXPECT_EQ(m_ui.lastText(),
            "The report you selected was successfully removed from the list of reports executable from the "
            "Quillcastor main menu.");
  EXPECT_EQ(file(), "2Court Dates\r\n");
  // Disabling a report the list no longer holds is Unchanged, not an error, and shows no further
  // message.
  EXPECT_EQ(m_list.Disable(ReportFamily::Transactions, "Fee Journal"), MainMenuOutcome::Unchanged);
  EXPECT_EQ(m_list.Disable(ReportFamily::DocketCalendar, "Court Dates"), MainMenuOutcome::Done);
  // Removing the last entry deletes the file rather than leaving it empty.
  EXPECT_FALSE(fileExists());
  // The case manager's reports are never listed.
  EXPECT_EQ(m_list.Enable(ReportFamily::CaseManager, "Intake"), MainMenuOutcome::Unchanged);
  EXPECT_FALSE(fileExists());
}

// The limit is ten lines; a refused eleventh leaves the file untouched and names the refused
// report in its message.
TEST_F(MainMenuListTest, TheEleventhIsRefusedUntilTheEditorRemovesOne) {
  for (int n = 1; n <= 10; ++n) ASSERT_EQ(m_list.Enable(ReportFamily::Cases, "Report " + std::to_string(n)), MainMenuOutcome::Done);
  const std::string ten = file();
  EXPECT_EQ(m_list.Enable(ReportFamily::Cases, "Eleventh"), MainMenuOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(),
            "Ten VEXO reports have already been chosen for this feature and this is the maximum allowed. However, "
            "you can remove one of more of the reports currently in the list by selecting 'Options/View or Modify "
            "list of report executable from main menu.' This will allow you to then add Eleventh.");
  EXPECT_EQ(file(), ten);
  EXPECT_FALSE(m_list.Lists(ReportFamily::Cases, "Eleventh"));

  // Select is zero-based, so index 2 is the third line, "Report 3". After Save, the caller's copy
  // already reflects the removal without a Load, so nine entries leave room for the eleventh.
  ViewModifyMainMenuList(m_list, [](MainMenuListEditor& editor) {
    editor.Select(2);
    editor.Remove();
    EXPECT_TRUE(editor.Save());
  });
  EXPECT_FALSE(m_list.Lists(ReportFamily::Cases, "Report 3"));
  EXPECT_EQ(m_list.Enable(ReportFamily::Cases, "Eleventh"), MainMenuOutcome::Done);
  EXPECT_EQ(m_list.Lines().size(), 10u);
}

// Family digits 1 to 4 show as Cases, Docket Calendar, Transactions and Revenue Allocation. Trace:
// two MoveDowns carry Clients from 0 to 2, giving Court Dates, Fee Journal, Clients, Fee Revenue.
// Removing the selected last item then moves the selection back to the new last one, index 2.
TEST_F(MainMenuListTest, TheEditorShowsFamiliesMovesAndSavesInItsOrder) {
  m_data.write("VexoX.05", "1Clients\r\n2Court Dates\r\n3Fee Journal\r\n4Fee Revenue\r\n");
  MainMenuListEditor editor(m_list.Path());
  ASSERT_TRUE(editor.Load());
  EXPECT_EQ(editor.Items(), (std::vector<std::string>{"Clients  (VEXO Cases)", "Court Dates  (VEXO Docket Calendar)",
                                                      "Fee Journal  (VEXO Transactions)",
                                                      "Fee Revenue  (VEXO Revenue Allocation)"}));
  EXPECT_EQ(editor.Selected(), 0);
  editor.MoveUp();  // not beyond the top
  // A move that cannot go further does not count as a change.
  EXPECT_FALSE(editor.Changed());
  editor.MoveDown();
  editor.MoveDown();
  EXPECT_EQ(editor.Selected(), 2);
  editor.Select(3);
  editor.MoveDown();  // not beyond the bottom
  editor.Remove();
  EXPECT_EQ(editor.Selected(), 2);
  // Removed keeps the stored line with its digit, not the display text.
  EXPECT_EQ(editor.Removed(), (std::vector<std::string>{"4Fee Revenue"}));
  EXPECT_EQ(file(), "1Clients\r\n2Court Dates\r\n3Fee Journal\r\n4Fee Revenue\r\n");  // nothing stored yet
  EXPECT_TRUE(editor.Save());
  EXPECT_EQ(file(), "2Court Dates\r\n3Fee Journal\r\n1Clients\r\n");
}

// Cancel returns whether the dialog may close. It asks only once something has changed; No keeps
// the dialog open and Yes discards the edits.
TEST_F(MainMenuListTest, CancelAsksOnlyAfterChangesAndKeepsTheFile) {
  m_data.write("VexoX.05", "1Clients\r\n2Court Dates\r\n");
  m_list.Load();
  ViewModifyMainMenuList(m_list, [this](MainMenuListEditor& editor) {
    EXPECT_TRUE(editor.Cancel());  // nothing changed: no question
    EXPECT_TRUE(m_ui.shown().empty());
    editor.Remove();
    m_ui.queueAnswer(Answer::No);
    EXPECT_FALSE(editor.Cancel());  // the dialog stays open
    EXPECT_EQ(m_ui.lastText(), "Cancel the changes you have made?");
    m_ui.queueAnswer(Answer::Yes);
    EXPECT_TRUE(editor.Cancel());
  });
  // The copy still lists what the file still holds.
  EXPECT_EQ(m_list.Lines(), (std::vector<std::string>{"1Clients", "2Court Dates"}));
  EXPECT_EQ(file(), "1Clients\r\n2Court Dates\r\n");
}

// A second Remove on an empty editor does nothing and leaves the selection at -1. Saving an empty
// list deletes the file, and afterwards the editor is not opened at all; a message says there is
// nothing to do.
TEST_F(MainMenuListTest, RemovingEveryEntryDeletesTheFileAndLeavesNothingToDo) {
  m_data.write("VexoX.05", "1Clients\r\n");
  m_list.Load();
  ViewModifyMainMenuList(m_list, [](MainMenuListEditor& editor) {
    editor.Remove();
    editor.Remove();  // nothing left to remove
    EXPECT_EQ(editor.Selected(), -1);
    EXPECT_TRUE(editor.Save());
  });
  EXPECT_FALSE(fileExists());
  EXPECT_TRUE(m_list.Lines().empty());
  bool shown = false;
  ViewModifyMainMenuList(m_list, [&](MainMenuListEditor&) { shown = true; });
  EXPECT_FALSE(shown);
  EXPECT_EQ(m_ui.lastText(), "No reports currently selected for main menu execution. Nothing to do!");
}

}  // namespace
}  // namespace vexo::store
