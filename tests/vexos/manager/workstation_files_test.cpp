// The small files the manager reads: case manager categories, workstation
// names and the main-menu report list, with their faults.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/ui/ui.h"
#include "tests/platform/temp_folder.h"
#include "vexos/manager/help.h"
#include "vexos/manager/workstation_files.h"
#include "vexos/store/record_text.h"

namespace vexo::manager {
namespace {

using platform::ui::ScopedUi;
using platform::ui::ScriptedUi;

// Each test has a scripted UI in scope, so the loaders' message boxes are recorded in m_ui instead
// of shown, and a fresh temporary folder holds the files they read.
class WorkstationFilesTest : public ::testing::Test {
 protected:
  // A record file whose key 1 is its characters 5-6: the category file (37
  // bytes, read in name order) or the names file (56 bytes).
  void writeFile(const std::string& path, int length, const std::vector<std::string>& texts) {
    std::string error;
    ASSERT_TRUE(m_files.BtrCreateFile(path, length, {{0, 1, 4, false, false, true}, {1, 5, 2, true, true, false}},
                                      false, error))
        << error;
    // The records go in through slot 5, and the file is closed again, so the loaders under test
    // open it themselves and the tests can check that they leave their own slots closed.
    m_files.BtrOpenFile(5, path, 0);
    for (const std::string& text : texts) m_files.BtrInsert(5, text);
    m_files.BtrCloseFile(5);
  }

  ScriptedUi m_ui;
  ScopedUi m_scope{m_ui};
  testing_support::TempFolder m_folder;
  store::ManagerFileTable m_files;
};

TEST_F(WorkstationFilesTest, CategoriesWithBlankCodesAndTheWantedOne) {
  // Each category record is a 30-character name followed by a 3-character code; Probate's code is
  // written with blanks around its digit.
  writeFile(m_folder / "MASTER.DSC", 37,
            {store::FitText("Intake", 30) + "001", store::FitText("Probate", 30) + " 2 ",
             store::FitText("Client e-mail", 30) + "010"});
  const CaseManagerCategories categories = LoadCaseManagerCategories(m_files, m_folder.path(), "Probate");
  ASSERT_EQ(categories.names.size(), 3u);
  // The blanks of Probate's " 2 " come back as zeros, giving 020.
  EXPECT_EQ(categories.codes, "010" "001" "020");  // key order: Client e-mail, Intake, Probate
  // selected is the index of the wanted name, Probate, in key order, and SelectedCategoryCode
  // answers an empty code for an index past the last entry, as 3 is here.
  EXPECT_EQ(categories.selected, 2);
  EXPECT_EQ(SelectedCategoryCode(categories, 2), "020");
  EXPECT_EQ(SelectedCategoryCode(categories, 3), "");
  EXPECT_EQ(categories.clientEmailCode, "010");
  EXPECT_TRUE(m_ui.shown().empty());
  EXPECT_FALSE(m_files.BtrIsOpen(kCategorySlot));
  // Nothing wanted: the first entry.
  EXPECT_EQ(LoadCaseManagerCategories(m_files, m_folder.path(), "").selected, 0);
}

TEST_F(WorkstationFilesTest, MissingCategoryFileIsQuietAndADamagedOneSaysSo) {
  EXPECT_TRUE(LoadCaseManagerCategories(m_files, m_folder.path(), "").names.empty());
  EXPECT_TRUE(m_ui.shown().empty());
  // Written in lower case, the file is still found under MASTER.DSC, and its failed opening gives
  // one message naming that upper-case name.
  m_folder.write("master.dsc", "not a record file");
  EXPECT_TRUE(LoadCaseManagerCategories(m_files, m_folder.path(), "").names.empty());
  ASSERT_EQ(m_ui.shown().size(), 1u);
  EXPECT_TRUE(m_ui.lastText().starts_with("Unable to open the file MASTER.DSC.\r\r")) << m_ui.lastText();
  EXPECT_TRUE(m_ui.lastText().ends_with("You will not be able to run a Case Manager VEXO until this situation is "
                                        "corrected.\r\rPlease contact WFD, Inc. for assistance."));
  EXPECT_EQ(m_files.LockRetryPrompt, "A file lock was encountered.  Retry?");
}

TEST_F(WorkstationFilesTest, WorkstationNames) {
  EXPECT_EQ(LookupWorkstationName(m_files, m_folder.path(), "01"), "");
  // The leading blank of Billing's padded name is dropped from the answer.
  writeFile(m_folder / "WSName.QC", 56, {"01" + store::FitText("Front desk", 50), "02" + store::FitText(" Billing", 50)});
  EXPECT_EQ(LookupWorkstationName(m_files, m_folder.path(), "02"), "Billing");
  // An ID with no record answers this text, while a missing names file answers an empty one.
  EXPECT_EQ(LookupWorkstationName(m_files, m_folder.path(), "07"), "No name associated with this workstation ID");
  EXPECT_FALSE(m_files.BtrIsOpen(kWorkstationNameSlot));
}

TEST_F(WorkstationFilesTest, HelpGuideIsOpenedOrItsAbsenceSaid) {
  // The browser command true exits at once, so only whether the guide is present decides if a
  // message is shown.
  OpenHelp(m_folder.path(), "true");
  EXPECT_EQ(m_ui.lastText(), "The user guide " + m_folder.path() +
                                 "/resources/guide/index.html could not be found, so help cannot be shown.");
  // The guide written with other letter cases is found under the lower-case path asked for, and
  // the later message names it as it lies on disk.
  m_folder.write("Resources/Guide/INDEX.HTML", "<html>");
  m_ui.clear();
  OpenHelp(m_folder.path(), "true");
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  // A browser path that does not exist makes the opening fail after the guide was found.
  OpenHelp(m_folder.path(), m_folder / "no-such-browser");
  EXPECT_TRUE(m_ui.lastText().starts_with("The user guide " + m_folder.path() +
                                          "/Resources/Guide/INDEX.HTML could not be opened."))
      << m_ui.lastText();
}

}  // namespace
}  // namespace vexo::manager
