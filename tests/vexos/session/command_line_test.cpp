// The command lines of the main menu and the report stacker: which form each
// is, what it carries, and which family each opening shows.
#include <gtest/gtest.h>

#include "vexos/session/command_line.h"

namespace vexo::session {
namespace {

using store::ReportFamily;

// Each named row feeds ParseCommandLine an argument vector and checks the StartForm it picks, the
// working date it takes from the front of the first argument and the main-menu report name it
// takes from the rest. FamilyToOpen then combines a parsed line with a FamilyChoice to give the
// family a window opens on, or none. The rows show that the family digits have two orders, one for
// the menu and one for the main menu, and the closing test checks both against the digit lookups
// and the menu tags. Every row's name field becomes its test name through the instantiation's
// lambda.
struct FormCase {
  const char* name;
  std::vector<std::string> arguments;
  StartForm form;
  const char* workingDate;
  const char* mainMenuReport;
};

class CommandLineForms : public ::testing::TestWithParam<FormCase> {};

// An empty expected string means the line carries no working date or no report name.
TEST_P(CommandLineForms, TakesTheLineApart) {
  const FormCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.arguments);
  EXPECT_EQ(line.form, c.form);
  EXPECT_EQ(line.workingDate, c.workingDate);
  EXPECT_EQ(line.mainMenuReportName, c.mainMenuReport);
}

// Worked cut: "441231ABCDEFGHIJKLMNOPQ" is 23 characters and gives "441231" plus the 14 letters up
// to N, so the first argument is kept to 20 characters. Trailing spaces in a report name survive,
// as in "Fee Journal   ". An empty first argument gives NoArguments even when a digit follows. A
// second argument that is not one family digit ("7", "12") falls back to the family menu.
INSTANTIATE_TEST_SUITE_P(
    Forms, CommandLineForms,
    ::testing::Values(
        FormCase{"Nothing", {}, StartForm::NoArguments, "", ""},
        FormCase{"EmptyFirst", {"", "1"}, StartForm::NoArguments, "", ""},
        FormCase{"DateOnly", {"441231"}, StartForm::FamilyMenu, "441231", ""},
        FormCase{"FamilyDigit", {"441231", "3"}, StartForm::OpenFamily, "441231", ""},
        FormCase{"CaseManagerWithCategory", {"441231", "5", "Intake"}, StartForm::OpenFamily, "441231", ""},
        FormCase{"NotADigit", {"441231", "7"}, StartForm::FamilyMenu, "441231", ""},
        FormCase{"TwoDigits", {"441231", "12"}, StartForm::FamilyMenu, "441231", ""},
        // Six characters never name a report, even with "X"; the digit opens its family.
        FormCase{"SixCharactersWithX", {"441231", "3", "X"}, StartForm::OpenFamily, "441231", ""},
        FormCase{"MainMenuExecution",
                 {"441231Fee Journal   ", "3", "X", "/tmp/out.pdf"},
                 StartForm::MainMenuExecution, "441231", "Fee Journal   "},
        FormCase{"MainMenuNameCutAt20", {"441231ABCDEFGHIJKLMNOPQ", "1", "X"}, StartForm::MainMenuExecution,
                 "441231", "ABCDEFGHIJKLMN"},
        FormCase{"MainMenuNameKeepsA0", {"441231Fee\xA0Journal", "3", "X"}, StartForm::MainMenuExecution,
                 "441231", "Fee\xA0Journal"},
        // A long second argument without "X" is a stacker call, well formed or
        // not: the start-up's dispatch takes it apart and refuses it.
        FormCase{"StackerAdd", {"441231", "1AC:\\QC\\STACK1.X9903Client\xA0List"}, StartForm::Stacker, "441231", ""},
        FormCase{"StackerExecute", {"441231", "3XC:\\QC\\S.X9901Fees", "runline"}, StartForm::Stacker, "441231", ""},
        FormCase{"StackerBadFamily", {"441231", "6AC:\\QC\\S.X9901Fees"}, StartForm::Stacker, "441231", ""},
        FormCase{"LongSecondWithX", {"441231", "1AC:\\QC\\S.X9901Fees", "X"}, StartForm::FamilyMenu, "441231", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The fourth argument comes back unchanged from outputTarget even when the third argument is
// empty.
TEST(CommandLine, FourthArgumentIsHandedOn) {
  EXPECT_EQ(ParseCommandLine({"441231", "2MC:\\QC\\NIGHT.X9907Docket", "", "a@b.example"}).outputTarget(),
            "a@b.example");
}

struct FamilyCase {
  const char* name;
  std::vector<std::string> arguments;
  FamilyChoice choice;
  std::optional<ReportFamily> family;
};

class FamilyToOpenCases : public ::testing::TestWithParam<FamilyCase> {};

// FamilyToOpen returns an optional, so a row expecting std::nullopt checks that no family opens.
TEST_P(FamilyToOpenCases, ChoosesTheFamily) {
  const FamilyCase& c = GetParam();
  EXPECT_EQ(FamilyToOpen(ParseCommandLine(c.arguments), c.choice), c.family);
}

// As the rows use the four choice values, the first is set for main-menu lines, the second is
// cleared for a later opening, the third is a menu item and the fourth is set for a stacker line.
// A main-menu 5 opens nothing, while a plain 5 opens the case manager.
INSTANTIATE_TEST_SUITE_P(
    Openings, FamilyToOpenCases,
    ::testing::Values(
        // "ctrdm": 3 is revenue allocation; the main menu's 3 is transactions.
        FamilyCase{"DigitThree", {"441231", "3"}, {false, true, 0, false}, ReportFamily::RevenueAllocation},
        FamilyCase{"MainMenuThree", {"441231Fees", "3", "X"}, {true, true, 0, false}, ReportFamily::Transactions},
        FamilyCase{"MainMenuTwo", {"441231Fees", "2", "X"}, {true, true, 0, false}, ReportFamily::DocketCalendar},
        FamilyCase{"MainMenuFive", {"441231Fees", "5", "X"}, {true, true, 0, false}, std::nullopt},
        FamilyCase{"DigitFive", {"441231", "5"}, {false, true, 0, false}, ReportFamily::CaseManager},
        // The digit counts only for the first opening; then the menu item.
        FamilyCase{"LaterOpeningByMenu", {"441231", "3"}, {false, false, 4, false}, ReportFamily::DocketCalendar},
        FamilyCase{"MenuItemTwo", {"441231"}, {false, true, 2, false}, ReportFamily::Transactions},
        FamilyCase{"Stacker", {"441231", "4AC:\\S.X9901Name"}, {false, true, 0, true}, ReportFamily::DocketCalendar},
        FamilyCase{"Otherwise", {"441231"}, {false, false, 0, false}, ReportFamily::Cases}),
    [](const auto& info) { return std::string(info.param.name); });

// These values agree with the rows above: menu item 2 gives Transactions, and the later opening by
// item 4 lands on the family whose tag is 4.
TEST(CommandLine, FamilyDigitOrders) {
  EXPECT_EQ(FamilyOfMenuDigit('2'), ReportFamily::Transactions);
  EXPECT_EQ(FamilyOfMainMenuDigit('2'), ReportFamily::DocketCalendar);
  EXPECT_EQ(FamilyOfMenuDigit('0'), std::nullopt);
  EXPECT_EQ(MenuTagOf(ReportFamily::DocketCalendar), 4);
  EXPECT_EQ(MenuTagOf(ReportFamily::CaseManager), 5);
}

}  // namespace
}  // namespace vexo::session
