// The start-up before any window: workstation id, start-up settings, system
// options, formats, working date and rights, on the demo office and on
// damaged settings.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/constants.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tests/platform/temp_folder.h"
#include "tests/vexos/session/demo_office_once.h"
#include "tools/demo-office/demo_office.h"
#include "vexos/session/startup_settings.h"
#include "vexos/session/system_options.h"

namespace vexo::session {
namespace {

using platform::ui::ScriptedUi;
using platform::ui::ScopedUi;
namespace c = vexo::common;

// Runs the start-up steps with a ScriptedUi installed through ScopedUi, so every message is
// recorded and checked through lastText and shown instead of being displayed. Workstation ids come
// from ini text written into a scratch folder. Whole sessions start on the shared demo office, and
// the runs that damage settings work on a copy of its registry or on a registry that does not
// exist. kContact is the closing paragraph that the refusal messages end with.
const std::string kContact = "\r\rPlease contact WFD, Inc. for assistance.";

// m_ui is declared before m_scope, so the scope installs a fully built ui and is destroyed before
// it.
class StartupTest : public ::testing::Test {
 protected:
  ScriptedUi m_ui;
  ScopedUi m_scope{m_ui};
  testing_support::TempFolder m_temp;
};

// An id of std::nullopt means a refusal, and an empty message means nothing was shown.
struct IdCase {
  const char* name;
  const char* ini;
  std::optional<std::string> id;
  const char* message;
};

class WorkstationIds : public StartupTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(WorkstationIds, ReadsTheIdOrRefuses) {
  const IdCase& c = GetParam();
  const std::string path = m_temp.write("Qcwfd.ini", c.ini);
  EXPECT_EQ(ReadWorkstationId(platform::inifile::IniFile(path)), c.id);
  EXPECT_EQ(m_ui.lastText(), c.message);
}

// Every malformed id gives this one message. Only a missing key has its own text.
const char kFormatError[] =
    "Initialization file could not be read or is not in the proper format.\r\rThis program will be "
    "terminated.\r\rPlease contact WFD, Inc. for assistance.";

// An id must be exactly two plain ASCII letters or digits, and the section and key names match in
// any case. Two bytes that together make one UTF-8 letter are refused just like two bytes above
// ASCII, as are a slash, dots and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Ids, WorkstationIds,
    ::testing::Values(
        IdCase{"TwoCharacters", "[Setup]\nWSID=07\n", "07", ""},
        IdCase{"AnyCaseOfSection", "[setup]\nwsid=A1\n", "A1", ""},
        IdCase{"NoSection", "[Other]\nWSID=07\n", std::nullopt, kFormatError},
        IdCase{"NoKey", "[Setup]\nName=x\n", std::nullopt,
               "WSID variable is missing from the Initialization file.\r\rThis program will be "
               "terminated.\r\rPlease contact WFD, Inc. for assistance."},
        IdCase{"OneCharacter", "[Setup]\nWSID=7\n", std::nullopt, kFormatError},
        IdCase{"ThreeCharacters", "[Setup]\nWSID=007\n", std::nullopt, kFormatError},
        IdCase{"Slash", "[Setup]\nWSID=0/\n", std::nullopt, kFormatError},
        IdCase{"Dots", "[Setup]\nWSID=..\n", std::nullopt, kFormatError},
        IdCase{"BytesBeyondAscii", "[Setup]\nWSID=\xff\xfe\n", std::nullopt, kFormatError},
        IdCase{"OneLetterInUtf8", "[Setup]\nWSID=\xc3\xa9\n", std::nullopt, kFormatError},
        IdCase{"Punctuation", "[Setup]\nWSID=0-\n", std::nullopt, kFormatError}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing ini file gives the same format message as a malformed one.
TEST_F(StartupTest, MissingIniFileEndsTheStart) {
  EXPECT_EQ(ReadWorkstationId(platform::inifile::IniFile(m_temp / "Qcwfd.ini")), std::nullopt);
  EXPECT_EQ(m_ui.lastText(), kFormatError);
}

TEST_F(StartupTest, StartsOnTheDemoOffice) {
  const std::string& office = vexo::testing::DemoOfficeOnce();
  store::WorkstationConfig config(platform::registry::Registry(office + "/registry.ini"));
  const platform::inifile::IniFile ini(office + "/Qcwfd.ini");
  // The date "441231" with family digit "1" is the well-formed OpenFamily line from the
  // command-line tests.
  const auto session = StartSession({"441231", "1"}, config, ini, VEXO_BIN_DIR, c::FormatSettings{});
  ASSERT_TRUE(session.has_value()) << m_ui.lastText();
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  // Both sides are normalised absolute paths, so a relative or unnormalised office path still
  // compares equal.
  EXPECT_EQ(std::filesystem::path(session->startup.dataFolder), std::filesystem::absolute(office).lexically_normal());
  EXPECT_EQ(session->startup.workstationId, demo_office::kDemoWorkstationId);
  EXPECT_EQ(session->startup.caseManagerFolder, session->startup.dataFolder + "/cmdata");
  EXPECT_FALSE(session->startup.suppressHeaderPrompt);
  // The demo office's system options.
  EXPECT_EQ(session->systemOptions.dateFmt, "M");
  EXPECT_TRUE(session->systemOptions.monthFirst);
  EXPECT_TRUE(session->systemOptions.uniqueCaseSuffix);
  EXPECT_EQ(session->systemOptions.maxChar, "132");
  EXPECT_EQ(session->systemOptions.labelTab2, "041");
  EXPECT_EQ(session->systemOptions.excludeZero, "N");
  EXPECT_EQ(session->format.shortDateFormat, "MM/dd/yy");
  // The working date "441231" becomes 2024-12-31 and is shown in the MM/dd/yy format as 12/31/24.
  EXPECT_EQ(session->workingDate.display, "12/31/24");
  EXPECT_EQ(session->workingDate.value, (c::Date{2024, 12, 31}));
  EXPECT_TRUE(session->rights.granted(store::UserRight::DesignCases));
  EXPECT_EQ(session->commandLine.form, StartForm::OpenFamily);
}

// Each block builds its own WorkstationConfig and clears the recorded messages first, so shown and
// lastText cover only that attempt.
TEST_F(StartupTest, RefusalsEndTheStart) {
  const std::string& office = vexo::testing::DemoOfficeOnce();
  const platform::inifile::IniFile ini(office + "/Qcwfd.ini");
  {
    store::WorkstationConfig config(platform::registry::Registry(office + "/registry.ini"));
    // Empty arguments are the NoArguments form, which is refused with the main-menu message.
    EXPECT_FALSE(StartSession({}, config, ini, VEXO_BIN_DIR, {}).has_value());
    EXPECT_EQ(m_ui.lastText(),
              "The VEXO report setup program must be run from the Quillcastor Main Menu.\r\rIf it is run "
              "independently, the system will not function properly." + kContact);
  }
  {
    // A working date that is no file date ends the start after its warnings.
    m_ui.clear();
    store::WorkstationConfig config(platform::registry::Registry(office + "/registry.ini"));
    // "441332" has month 13, so it is no date.
    EXPECT_FALSE(StartSession({"441332", "1"}, config, ini, VEXO_BIN_DIR, {}).has_value());
    EXPECT_FALSE(m_ui.shown().empty());
  }
  {
    // No registry file at all: said as missing, once, before anything is
    // read from it (its values would read as empty, the rights as damaged).
    m_ui.clear();
    store::WorkstationConfig config(platform::registry::Registry(m_temp / "none/registry.ini"));
    EXPECT_FALSE(StartSession({"441231", "1"}, config, ini, VEXO_BIN_DIR, {}).has_value());
    ASSERT_EQ(m_ui.shown().size(), 1u) << m_ui.lastText();
    // rfind with position 0 returns 0 only when the message begins with the missing file's path.
    EXPECT_EQ(m_ui.lastText().rfind("The registry file " + (m_temp / "none/registry.ini") + " is missing", 0), 0u)
        << m_ui.lastText();
    EXPECT_NE(m_ui.lastText().find("VEXO_REGISTRY"), std::string::npos);
    EXPECT_EQ(m_ui.lastText().find("damaged"), std::string::npos);
  }
  {
    // Damaged rights: the security message with code 14 (the registry).
    m_ui.clear();
    // The registry is copied so that the shared demo office stays untouched for the other tests.
    // The extra host value written into the copy is what makes its rights read as damaged.
    std::filesystem::copy_file(office + "/registry.ini", m_temp / "registry.ini");
    platform::registry::Registry registry(m_temp / "registry.ini");
    ASSERT_TRUE(registry.writeString(c::kHostKey, "ArgRepX", "1"));
    store::WorkstationConfig config(registry);
    EXPECT_FALSE(StartSession({"441231", "1"}, config, ini, VEXO_BIN_DIR, {}).has_value());
    ASSERT_FALSE(m_ui.shown().empty());
    EXPECT_NE(m_ui.lastText().find("(14)"), std::string::npos) << m_ui.lastText();
  }
}

TEST_F(StartupTest, SystemOptionsThatCannotBeOpenedLeaveThemEmpty) {
  // The empty scratch folder has no Sysop.qc, so reading reports that and leaves every option at
  // its empty default.
  const SystemOptions options = ReadSystemOptions(m_temp.path(), VEXO_BIN_DIR);
  EXPECT_EQ(m_ui.lastText(), "Unable to open Sysop.qc");
  EXPECT_EQ(options.dateFmt, "");
  EXPECT_FALSE(options.uniqueCaseSuffix);
}

struct FormatCase {
  const char* name;
  const char* dateFmt;
  const char* workstation;
  char separator;
  const char* expected;
};

class Formats : public ::testing::TestWithParam<FormatCase> {};

// Whatever the workstation uses, the result always has '.' decimals and ',' thousands. FixFormats
// also sets monthFirst on the options it is given: true exactly when dateFmt starts with M or m.
TEST_P(Formats, PutsTheDateInTheProductsOrder) {
  const FormatCase& f = GetParam();
  SystemOptions options;
  options.dateFmt = f.dateFmt;
  c::FormatSettings workstation;
  workstation.shortDateFormat = f.workstation;
  workstation.dateSeparator = f.separator;
  workstation.decimalSeparator = ',';
  const c::FormatSettings format = FixFormats(options, workstation);
  EXPECT_EQ(format.shortDateFormat, f.expected);
  EXPECT_EQ(format.decimalSeparator, '.');
  EXPECT_EQ(format.thousandSeparator, ',');
  EXPECT_EQ(options.monthFirst, std::string(f.dateFmt).starts_with("M") || std::string(f.dateFmt).starts_with("m"));
}

// Traces: "M" on the day-first "d.M.yyyy" becomes "MM.dd.yy", month first with two-digit fields
// and the workstation's separator. "M" on an already month-first "M/d/yyyy" keeps its fields and
// only shortens the year to "yy". A year-first format keeps its order, and an empty dateFmt counts
// as day first.
INSTANTIATE_TEST_SUITE_P(
    DateOrders, Formats,
    ::testing::Values(FormatCase{"MonthFirstOnDayFormat", "M", "d.M.yyyy", '.', "MM.dd.yy"},
                      FormatCase{"DayFirstOnMonthFormat", "D", "M/d/yyyy", '/', "dd/MM/yy"},
                      FormatCase{"MonthFirstOnMonthFormat", "M", "M/d/yyyy", '/', "M/d/yy"},
                      FormatCase{"LowerCaseM", "m", "dd-MM-yyyy", '-', "MM-dd-yy"},
                      FormatCase{"YearFirstStays", "D", "yyyy-MM-dd", '-', "yy-MM-dd"},
                      FormatCase{"NoDateFmtIsDayFirst", "", "M/d/yyyy", '/', "dd/MM/yy"}),
    [](const auto& info) { return std::string(info.param.name); });

// "440229" is a leap day in 2024 and passes silently, while "430229" is no date in 2023 and is
// refused with a message.
TEST_F(StartupTest, WorkingDate) {
  c::FormatSettings format;
  format.shortDateFormat = "dd.MM.yy";
  format.dateSeparator = '.';
  const auto date = MakeWorkingDate("440229", format);
  ASSERT_TRUE(date.has_value());
  EXPECT_EQ(date->display, "29.02.24");
  EXPECT_EQ(date->value, (c::Date{2024, 2, 29}));
  EXPECT_TRUE(m_ui.shown().empty());
  EXPECT_FALSE(MakeWorkingDate("430229", format).has_value());
  EXPECT_FALSE(m_ui.shown().empty());
}

}  // namespace
}  // namespace vexo::session
