// The start-up's dispatch and the family openings: refusals of stacker calls,
// the rights test, and going from family to family until the main menu.
#include <gtest/gtest.h>

#include <fstream>

#include "manager_test_support.h"
#include "platform/ui/ui.h"
#include "vexos/manager/family_menu.h"

namespace vexo::manager {
namespace {

using platform::ui::ScopedUi;
using platform::ui::ScriptedUi;
using store::ReportFamily;

// Each test starts its session on a fresh copy of the demo office, with messages routed to m_ui so
// lastText gives the last one shown.
class FamilyMenuTest : public ::testing::Test {
 protected:
  // started fails the test if the start fails and then returns an empty session.
  session::Session start(const std::vector<std::string>& arguments) { return m_office.started(m_config, arguments); }

  ScriptedUi m_ui;
  ScopedUi m_scope{m_ui};
  testing::DemoOfficeCopy m_office;
  // Declared after m_office, whose registry it reads, so the copy exists before the config is
  // made.
  store::WorkstationConfig m_config{m_office.registry()};
};

// One command line, the start Dispatch must choose and the last message expected, empty where none
// is expected.
struct DispatchCase {
  const char* name;
  std::vector<std::string> arguments;
  FamilyMenu::Start start;
  const char* message;
};

class Dispatches : public FamilyMenuTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(Dispatches, DoesWhatTheLineAsks) {
  const DispatchCase& c = GetParam();
  session::Session session = start(c.arguments);
  FamilyMenu menu(session);
  EXPECT_EQ(menu.Dispatch(), c.start);
  EXPECT_EQ(m_ui.lastText(), c.message);
}

// The case name is appended to each generated test's name.
INSTANTIATE_TEST_SUITE_P(
    Lines, Dispatches,
    ::testing::Values(
        DispatchCase{"DateOnly", {"441231"}, FamilyMenu::Start::WaitInMenu, ""},
        DispatchCase{"Family", {"441231", "4"}, FamilyMenu::Start::OpenFamily, ""},
        DispatchCase{"MainMenu", {"441231Fee Journal", "3", "X"}, FamilyMenu::Start::OpenFamily, ""},
        // A stack file named without a folder lies in the data folder.
        DispatchCase{"StackerAdd", {"441231", "1AS.X9901Client List"}, FamilyMenu::Start::OpenFamily, ""},
        DispatchCase{"BadStacker", {"441231", "1Z/x/S.X9901Name"}, FamilyMenu::Start::EndProgram,
                     "Unable to Add/Modify a stacked VEXO report at this time.\rPassed value is: 1Z/x/S.X9901Name"
                     "\r\rPlease contact WFD, Inc. for assistance."},
        DispatchCase{"CaseManagerStacker", {"441231", "5AS.X9901Intake"}, FamilyMenu::Start::EndProgram,
                     "Case Manager VEXO reports do not function in the report stacker."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FamilyMenuTest, ModifyOfAMissingStackFileEndsTheProgram) {
  // The stack file is named with its whole path in the data folder but does not exist yet.
  session::Session session = start({"441231", "1M" + m_office.file("NIGHT.X99") + "01Client List"});
  FamilyMenu menu(session);
  EXPECT_EQ(menu.Dispatch(), FamilyMenu::Start::EndProgram);
  EXPECT_EQ(m_ui.lastText(), "Unable to locate " + session.startup.dataFolder +
                                 "/NIGHT.X99.\r\rPlease contact WFD, Inc. for assistance.");
  // A refused start leaves no stacker in the session.
  EXPECT_FALSE(session.stacker.has_value());
  std::ofstream(m_office.file("NIGHT.X99")) << "stack";
  // Started again so the new session sees the file just written; the same line now opens the
  // family.
  session = start({"441231", "1M" + m_office.file("NIGHT.X99") + "01Client List"});
  FamilyMenu found(session);
  EXPECT_EQ(found.Dispatch(), FamilyMenu::Start::OpenFamily);
  EXPECT_TRUE(found.stackerCall());
  ASSERT_TRUE(session.stacker.has_value());
  EXPECT_EQ(session.stacker->StackPath(), session.startup.dataFolder + "/NIGHT.X99");
  EXPECT_EQ(session.stacker->stackEntry, "01");
  // The argument splits into the path, entry 01 and the report name after it.
  EXPECT_EQ(session.stacker->stackReportName, "Client List");
}

// The start-up takes the stacker's argument apart with the one parser: a
// stack in another folder is the stacker's, a folder that cannot be read
// ends the program.
TEST_F(FamilyMenuTest, AStackFileInAFolderThatCannotBeReadEndsTheProgram) {
  // A readable folder other than the data folder: the stack path is kept in that folder as given.
  testing_support::TempFolder stacks;
  session::Session session = start({"441231", "1A" + stacks.path() + "/NIGHT.X9901Client List"});
  FamilyMenu other(session);
  EXPECT_EQ(other.Dispatch(), FamilyMenu::Start::OpenFamily);
  ASSERT_TRUE(session.stacker.has_value());
  EXPECT_EQ(session.stacker->StackPath(), stacks.path() + "/NIGHT.X99");

  // /nowhere cannot be read, so Dispatch ends the program and stackerCall stays false.
  session = start({"441231", "1A/nowhere/NIGHT.X9901Client List"});
  FamilyMenu menu(session);
  EXPECT_EQ(menu.Dispatch(), FamilyMenu::Start::EndProgram);
  EXPECT_FALSE(menu.stackerCall());
  EXPECT_TRUE(m_ui.lastText().starts_with("Unable to Add/Modify a stacked VEXO report at this time.\rPassed value "
                                          "is: 1A/nowhere/NIGHT.X9901Client List\r\rThe folder of the stack file"))
      << m_ui.lastText();
}

TEST_F(FamilyMenuTest, GoToOpensTheNextFamilyUntilTheMainMenu) {
  session::Session session = start({"441231", "3"});
  FamilyMenu menu(session);
  ASSERT_EQ(menu.Dispatch(), FamilyMenu::Start::OpenFamily);
  std::vector<ReportFamily> opened;
  // Each closing answer names the next family: from family 3 the window answers 4, then 5, then 0,
  // which ends the chain at the main menu.
  std::vector<int> answers = {4, 5, 0};
  std::vector<std::string> categories;
  // argument3 reaches only the case manager opening, as the collected categories show.
  session.commandLine.argument3 = "Intake";
  // With 0 the family comes from the start line: the first family opened is family 3's.
  const auto outcome = menu.OpenFamily(0, [&](ReportFamily family, const OpeningMode& mode) {
    opened.push_back(family);
    categories.push_back(mode.caseManagerCategory);
    FamilyMenu::Closed closed;
    // Indexed by how many families have opened, so the first call answers 4, the second 5 and the
    // third 0.
    closed.goToFamily = answers[opened.size() - 1];
    return closed;
  });
  EXPECT_EQ(outcome, FamilyMenu::Outcome::EndProgram);
  // Families 3, 4 and 5 in turn: revenue allocation, docket calendar, case manager.
  EXPECT_EQ(opened, (std::vector<ReportFamily>{ReportFamily::RevenueAllocation, ReportFamily::DocketCalendar,
                                               ReportFamily::CaseManager}));
  EXPECT_EQ(categories, (std::vector<std::string>{"", "", "Intake"}));
  // After the first opening the menu no longer counts as the first family call.
  EXPECT_FALSE(menu.firstFamilyCall());
}

// Without both docket calendar rights the family is refused with a message and the window callback
// never runs.
TEST_F(FamilyMenuTest, FamilyWithoutRightsIsRefusedAndTheMenuStays) {
  session::Session session = start({"441231", "4"});
  session.rights.set(static_cast<int>(store::UserRight::DesignDocketCalendar), false);
  session.rights.set(static_cast<int>(store::UserRight::PrintDocketCalendar), false);
  FamilyMenu menu(session);
  menu.Dispatch();
  int shown = 0;
  const auto show = [&](ReportFamily, const OpeningMode&) {
    ++shown;
    return FamilyMenu::Closed{};
  };
  EXPECT_EQ(menu.OpenFamily(0, show), FamilyMenu::Outcome::StayInMenu);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(m_ui.lastText(), "Sorry, you do not have access to this report.");
  // The print right alone opens the family.
  session.rights.set(static_cast<int>(store::UserRight::PrintDocketCalendar), true);
  // Family 4 asked for by number, now with only the print right, opens once; the default Closed
  // answer ends the program.
  EXPECT_EQ(menu.OpenFamily(4, show), FamilyMenu::Outcome::EndProgram);
  EXPECT_EQ(shown, 1);
  // A window that could not be shown leaves the family menu waiting.
  EXPECT_EQ(menu.OpenFamily(1, [](ReportFamily, const OpeningMode&) { return FamilyMenu::Closed{false, 0, true}; }),
            FamilyMenu::Outcome::StayInMenu);
}

}  // namespace
}  // namespace vexo::manager
