// The report manager on the demo office without a window: the lists per
// family, selection and captions, the catalogue commands with their rights,
// option toggles, the stacker and main-menu starts, and the commands of a
// later version.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

#include "manager_test_support.h"
#include "platform/process/file_opener.h"
#include "platform/ui/ui.h"
#include "vexos/manager/report_manager.h"
#include "platform/paths/files.h"
#include "vexos/store/record_text.h"
#include "tests/support/eventually.h"

namespace vexo::manager {
namespace {

using platform::ui::Answer;
using platform::ui::ScopedUi;
using platform::ui::ScriptedUi;
using store::ReportFamily;
namespace c = vexo::common;

// Drives the report manager against a copied demo office, with scripted dialogs in place of a
// window. SetUp starts a session, and open() builds a manager for one family. It fills the
// manager's dialog callbacks from a queue of names and fixed answers, replaces the designer,
// Modify hook and run dispatch with recorders, then calls Show and checks its outcome. Each test
// then runs commands on the manager and checks its lists, captions and status text, the host
// values in the office registry, and the files beside the data sets. Every manager made through
// open() writes into the same recorder fields, so a test that opens several sees all their calls
// together.
class ReportManagerTest : public ::testing::Test {
 protected:
  // The session comes from the demo office and the workstation config. When it fails to start, the
  // test stops here and reports the last message the scripted UI showed. Every later open() needs
  // m_session.
  void SetUp() override {
    auto session = m_office.start(m_config);
    ASSERT_TRUE(session.has_value()) << m_ui.lastText();
    m_session = std::move(*session);
  }

  // Builds a manager over the shared session, config and file table. By default it opens the
  // family in ordinary mode and expects it to be shown. Show's outcome is checked with EXPECT, not
  // ASSERT, so a wrong outcome still hands back the manager for the checks that follow.
  std::unique_ptr<ReportManager> open(ReportFamily family, OpeningMode mode = {},
                                      ReportManager::ShowOutcome expected = ReportManager::ShowOutcome::Shown) {
    auto manager = std::make_unique<ReportManager>(m_session, m_config, m_files, family, mode);
    ManagerDialogs dialogs;
    // Each name dialog records its caption and whether copying the annotation was offered, then
    // takes the front of m_names. An empty queue answers as Cancel with nullopt.
    dialogs.askReportName = [this](const std::string& caption, bool offer) -> std::optional<store::NameAnswer> {
      m_captions.push_back(caption);
      m_offered = offer;
      if (m_names.empty()) return std::nullopt;
      // The copy-annotation choice comes from the test's flag, so Copy brings the annotation along
      // only when a test sets m_copyAnnotation.
      store::NameAnswer answer{m_names.front(), m_copyAnnotation};
      m_names.pop_front();
      return answer;
    };
    // The new-report dialog ignores the family and answers with the next queued name and m_type,
    // which starts at 1. An empty queue cancels the Add.
    dialogs.askNewReport = [this](ReportFamily) -> std::optional<store::NewReportAnswer> {
      if (m_names.empty()) return std::nullopt;
      store::NewReportAnswer answer{m_names.front(), m_type};
      m_names.pop_front();
      return answer;
    };
    // The annotation editor records its caption and returns m_annotation whatever text it was
    // given. Left empty, it answers as Cancel.
    dialogs.editAnnotation = [this](const std::string& caption, const std::string&) -> std::optional<std::string> {
      m_captions.push_back(caption);
      return m_annotation;
    };
    // The prompter is a member, so a test sets m_prompter.time before a delayed run to choose the
    // time, or leaves it empty to cancel.
    dialogs.runTimePrompter = &m_prompter;
    // The e-mail settings dialog only counts how often it is shown and leaves the config
    // untouched.
    dialogs.editEmailSettings = [this](store::WorkstationConfig&) { ++m_emailSettingsShown; };
    manager->setDialogs(std::move(dialogs));
    // The designer keeps every report it is given; Modify and the runs are
    // recorded (tests that look closer join their own).
    manager->setDesigner([this](store::ReportDefinition&, store::ReportSet& set) {
      // What gets recorded is the set's current report name at design time. For Add this is the
      // name the new-report dialog returned.
      m_designed.push_back(set.CurrentReportName);
      return true;
    });
    manager->setModifyHook([this](ReportManager& m) {
      // The selected name is recorded first. The hook then answers Unchanged, which, as the save
      // test shows, brings no notice about a scheduled run.
      m_modified.push_back(m.selectedName());
      return DesignResult::Unchanged;
    });
    // Only the kind of each run is kept. Tests that need the whole request, or the manager inside
    // the dispatch, install their own.
    manager->setRunDispatch([this](ReportManager&, const RunRequest& request) { m_runs.push_back(request.kind); });
    EXPECT_EQ(manager->Show(), expected) << m_ui.lastText();
    return manager;
  }

  // Turns each shown list text back into a bare report name. EntryName takes the name part for the
  // manager's family, and TrimRight drops the trailing padding, so the results compare with plain
  // names such as "Client List".
  std::vector<std::string> names(const ReportManager& manager) const {
    std::vector<std::string> result;
    for (const std::string& text : manager.lists().listTexts)
      result.push_back(store::TrimRight(EntryName(text, manager.family())));
    return result;
  }

  // Sets the design and print rights bits on the session, indexed by their UserRight values. Tests
  // call it before open() so the manager starts with those rights.
  void withRights(bool design, bool print) {
    m_session.rights.set(static_cast<int>(store::UserRight::DesignCases), design);
    m_session.rights.set(static_cast<int>(store::UserRight::PrintCases), print);
  }

  // Records every message shown and hands out queued answers. m_scope below installs it and is
  // declared after it, because it must be built from an already constructed m_ui.
  ScriptedUi m_ui;
  ScopedUi m_scope{m_ui};
  // m_config is built from this office's registry, so m_office has to be declared, and therefore
  // constructed, before m_config.
  testing::DemoOfficeCopy m_office;
  store::WorkstationConfig m_config{m_office.registry()};
  store::ManagerFileTable m_files;
  session::Session m_session;
  // Names handed out in order by the name and new-report dialogs. Each answer uses up one.
  std::deque<std::string> m_names;
  std::vector<std::string> m_captions;
  bool m_offered = false;
  bool m_copyAnnotation = false;
  int m_type = 1;
  // Text the annotation editor returns. Left empty, it cancels Annotate.
  std::optional<std::string> m_annotation;
  int m_emailSettingsShown = 0;
  std::vector<std::string> m_designed;
  std::vector<std::string> m_modified;
  // Run kinds in dispatch order, from every manager opened through open().
  std::vector<RunKind> m_runs;
  // The time dialog of a delayed run: the time given, or Cancel.
  struct FixedTime : RunTimePrompter {
    // Left empty, the prompter cancels the delayed run.
    std::optional<TimeOfDay> time;
    // Ignores the report name and the default time offered, and answers with the preset time.
    std::optional<TimeOfDay> askRunTime(const std::string&, const TimeOfDay&) override { return time; }
  } m_prompter;
};

// ---- Lists per family --------------------------------------------------------------------------

struct ListCase {
  const char* name;
  ReportFamily family;
  // The expected list entries, right-trimmed, in the order the list shows them.
  std::vector<std::string> listTexts;
};

class ListsPerFamily : public ReportManagerTest, public ::testing::WithParamInterface<ListCase> {};

// Every family gets the same mode with the Intake category. For the case manager this picks which
// category's reports are listed.
TEST_P(ListsPerFamily, BuildsTheFourSortedLists) {
  const ListCase& c = GetParam();
  OpeningMode mode;
  mode.caseManagerCategory = "Intake";
  const auto manager = open(c.family, mode);
  const ReportLists& lists = manager->lists();
  std::vector<std::string> shown;
  for (const std::string& text : lists.listTexts) shown.push_back(store::TrimRight(text));
  EXPECT_EQ(shown, c.listTexts);
  ASSERT_EQ(lists.keyList.size(), shown.size());
  ASSERT_EQ(lists.numberList.size(), shown.size());
  ASSERT_EQ(lists.nameNumberList.size(), shown.size());
  EXPECT_TRUE(std::is_sorted(lists.numberList.begin(), lists.numberList.end()));
  EXPECT_TRUE(std::is_sorted(lists.nameList.begin(), lists.nameList.end(), ListOrder));
  EXPECT_TRUE(std::is_sorted(lists.nameNumberList.begin(), lists.nameNumberList.end(), ListOrder));
  for (std::size_t i = 0; i < lists.keyList.size(); ++i) {
    // Each sort key starts with the text shown at the same index, so the key list and the shown
    // list stay in step entry by entry.
    EXPECT_EQ(lists.keyList[i].substr(0, lists.listTexts[i].size()), lists.listTexts[i]);
    // Every name-number entry is 17 characters long, whatever the length of the report name.
    EXPECT_EQ(lists.nameNumberList[i].size(), 17u);
  }
  // The case manager's list has four columns; every other family has five.
  EXPECT_EQ(manager->listColumns(), c.family == ReportFamily::CaseManager ? 4 : 5);
  // A list with entries opens with its first report selected.
  EXPECT_EQ(manager->selectedIndex(), 0);
}

// The name field of each case gives its instantiation a readable name, such as
// Families/ListsPerFamily.BuildsTheFourSortedLists/Cases.
INSTANTIATE_TEST_SUITE_P(
    Families, ListsPerFamily,
    ::testing::Values(
        ListCase{"Cases", ReportFamily::Cases,
                 {"Cases by Atty", "Client List", "Fees by Atty", "Mail Labels", "Receivables", "Share of Owed"}},
        ListCase{"DocketCalendar", ReportFamily::DocketCalendar, {"Atty Calendar", "Week Calendar"}},
        // The type digit sorts first: fees before costs whatever the names.
        ListCase{"Transactions", ReportFamily::Transactions,
                 {"1Fee Journal", "2Cost Detail", "3Trust Activity", "4Billing List", "5Payments"}},
        ListCase{"RevenueAllocation", ReportFamily::RevenueAllocation, {"1Fee Revenue", "2Cost Revenue"}},
        ListCase{"CaseManager", ReportFamily::CaseManager, {"Intake Sources", "Intake Summary"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Estate Planning exists as a category but has no reports. The category list is shown while the
// report list stays empty and nothing is selected, so the index is -1.
TEST_F(ReportManagerTest, CaseManagerListsOnlyTheSelectedCategory) {
  OpeningMode mode;
  mode.caseManagerCategory = "Estate Planning";
  const auto manager = open(ReportFamily::CaseManager, mode);
  ASSERT_TRUE(manager->categoryListShown());
  const auto& categories = manager->categories();
  ASSERT_EQ(categories.names.size(), 5u);
  EXPECT_EQ(store::Trim(categories.names[categories.selected]), "Estate Planning");
  // The e-mail codes are read along with the category list, even though the selected category
  // lists nothing.
  EXPECT_EQ(categories.clientEmailCode, "010");
  EXPECT_EQ(categories.matterEmailCode, "011");
  EXPECT_TRUE(manager->lists().listTexts.empty());
  EXPECT_EQ(manager->selectedIndex(), -1);
  // Choosing a category rebuilds the report list and selects its first report again. This happens
  // both for Intake's two reports and for Litigation's single one.
  manager->SelectCategory(0);  // Intake
  EXPECT_EQ(names(*manager), (std::vector<std::string>{"Intake Sources", "Intake Summary"}));
  EXPECT_EQ(manager->selectedIndex(), 0);
  manager->SelectCategory(1);  // Litigation
  EXPECT_EQ(names(*manager), std::vector<std::string>{"Trial Docket"});
}

TEST_F(ReportManagerTest, MissingSetIsCopiedFromItsTemplateAndAnExistingOneKept) {
  // With the docket set's data file gone, opening has to make it again from its template.
  std::filesystem::remove(m_office.file("vdcdat01.qf"));
  const auto manager = open(ReportFamily::DocketCalendar);
  EXPECT_TRUE(std::filesystem::exists(m_office.file("vdcdat01.qf")));
  // A set copied from the template holds no reports, so the list is empty and nothing is selected.
  EXPECT_TRUE(manager->lists().listTexts.empty());
  EXPECT_EQ(manager->selectedIndex(), -1);
  // The cases set was there: its reports stay.
  EXPECT_EQ(open(ReportFamily::Cases)->lists().listTexts.size(), 6u);
}

TEST_F(ReportManagerTest, MissingTemplateLeavesTheWindowUnshown) {
  // The program folder becomes a temporary copy of the resources alone. The set's template, looked
  // for in that folder itself, is therefore absent.
  testing_support::TempFolder program;
  std::filesystem::copy(std::string(VEXO_BIN_DIR) + "/resources", program / "resources",
                        std::filesystem::copy_options::recursive);
  m_session.startup.programFolder = program.path();
  std::filesystem::remove(m_office.file("vcsdat01.qf"));
  // With both the set and its template missing, Show answers NotShown. The message gives the
  // template's full path in the program folder, with \r as its line breaks.
  open(ReportFamily::Cases, {}, ReportManager::ShowOutcome::NotShown);
  EXPECT_EQ(m_ui.lastText(), "Quillcastor was unable to open the VEXO for Cases\r data file for Workstation 01.\r\r"
                             "The most likely cause is that the file " + program.path() +
                                 "/vcsdat01.clo is missing.\r\r\rPlease contact WFD, Inc. for assistance.");
}

// ---- Selection, captions, annotation ----------------------------------------------------------------

TEST_F(ReportManagerTest, SelectionSetsCaptionsAnnotationAndStatus) {
  const auto manager = open(ReportFamily::Transactions);
  // Index 1 in the Transactions list is Cost Detail, second after the sort by type digit.
  manager->Select(1);
  EXPECT_EQ(manager->selectedName(), "Cost Detail");
  const SelectionCaptions captions = manager->selectionCaptions();
  EXPECT_EQ(captions.modify, "&Modify 'Cost Detail'");
  EXPECT_EQ(captions.rename, "Chan&ge name of  'Cost Detail'");
  EXPECT_EQ(captions.mailLabels, "Mailing La&bels for 'Cost Detail'");
  EXPECT_EQ(manager->statusText(), "Cost Detail");
  // The workstation and working-date texts come from the demo office's session, shown in short
  // form.
  EXPECT_EQ(manager->workstationText(), "WSID: 01");
  EXPECT_EQ(manager->workingDateText(), "12/31/24");
  manager->Select(0);
  EXPECT_EQ(manager->annotation(), "Fee transactions of the year by employee, with monthly subtotals.");
  EXPECT_EQ(manager->popupCaptions().mainMenu, "&Enable execution of Fee Journal from main menu");
  // The designer's caption carries the type of the selected report.
  EXPECT_EQ(manager->SetCaption(), "VEXO for Transactions" + std::string(12, ' ') + "Fee Journal");
  // Selecting Fee Journal set the set's transaction type to 1, the digit its list text "1Fee
  // Journal" starts with.
  EXPECT_EQ(manager->reportSet().TransactionType, 1);
}

TEST_F(ReportManagerTest, MainMenuListedReportOffersToDisable) {
  // The main-menu list file holds one line per enabled report, a digit and then the name, each
  // ending in CRLF. It is written before open() so the manager reads it as it starts.
  std::ofstream(m_office.file("VexoX.01")) << "3Fee Journal\r\n1Client List\r\n";
  const auto manager = open(ReportFamily::Transactions);
  // Fee Journal has a line in the file, so its popup offers Disable. Cost Detail has none and
  // offers Enable.
  EXPECT_EQ(manager->popupCaptions().mainMenu, "&Disable execution of Fee Journal from main menu");
  manager->Select(1);
  EXPECT_EQ(manager->popupCaptions().mainMenu, "&Enable execution of Cost Detail from main menu");
}

TEST_F(ReportManagerTest, DelayedReportIsMarkedOnlyInItsFamily) {
  // The stored delayed name is a letter followed by the report's name. Only an entry of the
  // matching family and name is flagged.
  m_office.setHostValue(c::kDelayedReportNameValue, "cClient List");
  m_office.setHostValue(c::kDelayedReportTimeValue, "11:30 PM");
  const auto cases = open(ReportFamily::Cases);
  EXPECT_FALSE(cases->isDelayedEntry(0));
  // Client List is the second Cases entry; the flag falls on it alone.
  EXPECT_TRUE(cases->isDelayedEntry(1));
  cases->Select(1);
  EXPECT_EQ(cases->statusText(), "Client List is scheduled to execute at 11:30 PM");
  const auto docket = open(ReportFamily::DocketCalendar);
  // The docket family flags neither of its two entries, although the host values name a delayed
  // report.
  EXPECT_FALSE(docket->isDelayedEntry(0));
  EXPECT_FALSE(docket->isDelayedEntry(1));
}

TEST_F(ReportManagerTest, AFinishedDelayedRunIsReapedAndTheStoredScheduleShown) {
  m_office.setHostValue(c::kDelayedReportValue, "kestrun DELAYD-run-line");
  m_office.setHostValue(c::kDelayedReportTimeValue, "11:30:00 PM");
  m_office.setHostValue(c::kDelayedReportNameValue, "cClient List");
  // The delayed-run program stands in as one that ends at once.
  m_office.setHostValue(kDelayedRunProgramValue, "true");
  // The manager starts the delayed-run program on opening, because a schedule is stored.
  const auto manager = open(ReportFamily::Cases);
  manager->Select(1);
  ASSERT_EQ(manager->statusText(), "Client List is scheduled to execute at 11:30:00 PM");
  // start() gives an empty text here, and exactly one program then counts as running.
  ASSERT_EQ(manager->delayedProgram().start(), "");
  EXPECT_EQ(manager->delayedProgram().running(), 1u);
  // The report ran: the program has emptied the schedule.
  for (const char* name : {c::kDelayedReportValue, c::kDelayedReportTimeValue, c::kDelayedReportNameValue})
    m_office.setHostValue(name, "");
  // ASSERT_EVENTUALLY retries until the manager sees the program has ended. The child process
  // finishes on its own time, not at the call.
  ASSERT_EVENTUALLY(manager->DelayedRunEnded());
  // Reaped, and the window is told what the settings now hold.
  EXPECT_EQ(manager->delayedProgram().running(), 0u);
  // With the host values now empty, the status falls back to the bare report name.
  EXPECT_EQ(manager->statusText(), "Client List");
  EXPECT_FALSE(manager->isDelayedEntry(1));
  EXPECT_FALSE(manager->DelayedRunEnded());  // said once
}

// ---- Catalogue commands ------------------------------------------------------------------------------

TEST_F(ReportManagerTest, AddCopyRenameAnnotateDeleteThroughTheManager) {
  const auto manager = open(ReportFamily::Cases);
  // Add: the designer keeps the new report.
  m_names = {"Aged Cases"};
  // Add gets its name from askNewReport, passes the new report to the designer, and selects it
  // once the designer accepts.
  manager->Add();
  EXPECT_EQ(manager->selectedName(), "Aged Cases") << m_ui.lastText();
  EXPECT_EQ(m_designed, std::vector<std::string>{"Aged Cases"});

  // Copy takes the annotation along when asked.
  manager->Select(*manager->reportSet().FindReport("Client List"));
  m_names = {"Client Copy"};
  m_copyAnnotation = true;
  // Copy asks through askReportName with the annotation offer switched on, which m_offered
  // records.
  manager->Copy();
  EXPECT_TRUE(m_offered);
  EXPECT_EQ(manager->selectedName(), "Client Copy");
  EXPECT_EQ(manager->annotation(), "All active clients with their addresses and telephone numbers, sorted by last name.");

  m_names = {"Client Copy 2"};
  // Rename's caption quotes the name the report has before renaming. The last recorded caption
  // shows it.
  manager->Rename();
  EXPECT_EQ(manager->selectedName(), "Client Copy 2");
  EXPECT_EQ(m_captions.back(), "Enter new name for 'Client Copy'");

  m_annotation = "Copied to try a new order.";
  manager->Annotate();
  EXPECT_EQ(manager->annotation(), "Copied to try a new order.");

  // Delete asks for confirmation first; the queued Ok lets it go on.
  m_ui.queueAnswer(Answer::Ok);
  manager->Delete();
  // Seven names remain: the six demo reports plus Aged Cases, with Client Copy 2 deleted. The list
  // stays sorted by name.
  EXPECT_EQ(names(*manager),
            (std::vector<std::string>{"Aged Cases", "Cases by Atty", "Client List", "Fees by Atty", "Mail Labels",
                                      "Receivables", "Share of Owed"}));
  // The list starts again from its first report.
  EXPECT_EQ(manager->selectedIndex(), 0);
  EXPECT_EQ(manager->selectedName(), "Aged Cases");
  // A fresh read of the file sees the same.
  EXPECT_EQ(names(*open(ReportFamily::Cases)), names(*manager));
}

// ---- What follows a report's delete, rename and arrival ------------------------------------------

TEST_F(ReportManagerTest, RenameCarriesTheScheduleAndTheMainMenuEntryAndDeleteTakesThem) {
  const std::string list = m_office.file("VexoX.01");
  std::ofstream(list) << "1Client List\r\n3Fee Journal\r\n1Receivables\r\n";
  m_office.setHostValue(c::kDelayedReportValue, "kestrun DELAYD-run-line");
  m_office.setHostValue(c::kDelayedReportTimeValue, "11:30:00 PM");
  m_office.setHostValue(c::kDelayedReportNameValue, "cClient List");
  // Reads a value under the Host key, taking a missing value as empty.
  auto host = [this](const char* name) {
    return m_office.registry().readString(c::kHostKey, name).value_or("");
  };
  const auto manager = open(ReportFamily::Cases);

  // The optional index from FindReport is cast to the int Select takes.
  manager->Select(static_cast<int>(*manager->reportSet().FindReport("Client List")));
  m_names = {"Clients"};
  // Renaming Client List rewrites only its own line in the main-menu file, keeping the digit and
  // the order of the other lines. The stored delayed name keeps its letter with the new name, and
  // the time and command are left as they were.
  manager->Rename();
  ASSERT_EQ(manager->selectedName(), "Clients") << m_ui.lastText();
  EXPECT_EQ(platform::paths::readWholeFile(list).bytes, "1Clients\r\n3Fee Journal\r\n1Receivables\r\n");
  EXPECT_EQ(manager->popupCaptions().mainMenu, "&Disable execution of Clients from main menu");
  EXPECT_EQ(host(c::kDelayedReportNameValue), "cClients");
  EXPECT_EQ(host(c::kDelayedReportTimeValue), "11:30:00 PM");
  EXPECT_EQ(host(c::kDelayedReportValue), "kestrun DELAYD-run-line");
  EXPECT_TRUE(manager->isDelayedEntry(manager->selectedIndex()));

  // A report without a schedule or entry of its own takes nobody else's along.
  manager->Select(static_cast<int>(*manager->reportSet().FindReport("Cases by Atty")));
  // Cases by Atty has no main-menu line and is not the scheduled report. Deleting it leaves the
  // file and the schedule exactly as before.
  m_ui.queueAnswer(Answer::Ok);
  manager->Delete();
  EXPECT_EQ(platform::paths::readWholeFile(list).bytes, "1Clients\r\n3Fee Journal\r\n1Receivables\r\n");
  EXPECT_EQ(host(c::kDelayedReportNameValue), "cClients");

  manager->Select(static_cast<int>(*manager->reportSet().FindReport("Clients")));
  m_ui.queueAnswer(Answer::Ok);
  // Deleting the renamed report removes its main-menu line and empties all three delayed-run
  // values.
  manager->Delete();
  EXPECT_FALSE(manager->reportSet().FindReport("Clients").has_value());
  EXPECT_EQ(platform::paths::readWholeFile(list).bytes, "3Fee Journal\r\n1Receivables\r\n");
  for (const char* name : {c::kDelayedReportValue, c::kDelayedReportTimeValue, c::kDelayedReportNameValue})
    EXPECT_EQ(host(name), "") << name;
}

// The scheduled report saved in the designer: its delayed run prints the
// report as it was scheduled, and the person is told at once, while the
// run can still be scheduled again. A report without the schedule, a design
// closed unchanged, and a design saved as another report say nothing.
TEST_F(ReportManagerTest, SavingTheScheduledReportSaysThatItsRunPrintsItAsScheduled) {
  m_office.setHostValue(c::kDelayedReportValue, "kestrun DELAYD-run-line");
  m_office.setHostValue(c::kDelayedReportTimeValue, "11:30:00 PM");
  m_office.setHostValue(c::kDelayedReportNameValue, "cClient List");
  const std::string note =
      "The delayed run of Client List at 11:30:00 PM prints the report as it was when the run was scheduled, "
      "without the changes just saved. Schedule it again to print them.";
  // One Modify of a report. The hook returns the given result after moving the set's selection to
  // savedAs.
  struct Case {
    const char* name;
    const char* report;
    DesignResult result;
    const char* savedAs;  // the report the set selects after the save
    bool told;
  };
  // Only the first case both saves and ends with the scheduled report still selected. The fourth
  // saves, but the set then selects Receivables, so no note is shown.
  const Case cases[] = {
      {"the scheduled report saved", "Client List", DesignResult::Saved, "Client List", true},
      {"another report saved", "Cases by Atty", DesignResult::Saved, "Cases by Atty", false},
      {"the scheduled report closed unchanged", "Client List", DesignResult::Unchanged, "Client List", false},
      {"the scheduled report saved as another", "Client List", DesignResult::Saved, "Receivables", false},
  };
  const auto manager = open(ReportFamily::Cases);
  for (const Case& c : cases) {
    manager->Select(static_cast<int>(*manager->reportSet().FindReport(c.report)));
    // Setting a new hook for each case replaces the recording hook from open(), so m_modified is
    // not touched in this test.
    manager->setModifyHook([&c](ReportManager& m) {
      m.reportSet().Select(static_cast<int>(*m.reportSet().FindReport(c.savedAs)));
      return c.result;
    });
    // Clearing the UI first makes an empty last text mean that this Modify showed nothing.
    m_ui.clear();
    manager->Modify();
    EXPECT_EQ(m_ui.lastText(), c.told ? note : "") << c.name;
    // The note is an Information message, not a question, so no answer has to be queued.
    if (c.told) EXPECT_EQ(m_ui.shown().back().kind, platform::ui::Kind::Information) << c.name;
  }
}

// A schedule left behind under Gone Report, a name no report in the set has, is cleared when Add
// makes a report of that name. It is not attached to the new report.
TEST_F(ReportManagerTest, ANewReportTakesNoScheduleLeftByAGoneReportOfItsName) {
  m_office.setHostValue(c::kDelayedReportValue, "kestrun DELAYD-run-line");
  m_office.setHostValue(c::kDelayedReportTimeValue, "11:30:00 PM");
  m_office.setHostValue(c::kDelayedReportNameValue, "cGone Report");
  const auto manager = open(ReportFamily::Cases);
  m_names = {"Gone Report"};
  manager->Add();
  ASSERT_EQ(manager->selectedName(), "Gone Report") << m_ui.lastText();
  EXPECT_FALSE(manager->isDelayedEntry(manager->selectedIndex()));
  EXPECT_EQ(m_office.registry().readString(c::kHostKey, c::kDelayedReportNameValue).value_or(""), "");
}

TEST_F(ReportManagerTest, DamagedSetShowsItsErrorAndTheReportsItCanRead) {
  std::vector<std::string> readable;
  {
    const auto manager = open(ReportFamily::Cases);
    // first ends up as the smallest directoryAutoInc in the set. Starting from zero lets the first
    // entry seen always take it.
    std::int32_t first = 0;
    for (const store::ReportEntry& e : manager->reportSet().Reports())
      if (first == 0 || e.directoryAutoInc < first) first = e.directoryAutoInc;
    // Every report except the one holding that smallest number should still be readable once its
    // record is damaged.
    for (const store::ReportEntry& e : manager->reportSet().Reports())
      if (e.directoryAutoInc != first) readable.push_back(e.name);
  }
  // The first directory record cut short behind the engine's back.
  sqlite3* db = nullptr;
  // The set file is an SQLite database with a records table. The change goes straight into it, not
  // through the store.
  ASSERT_EQ(sqlite3_open(m_office.file("vcsdat01.qf").c_str(), &db), SQLITE_OK);
  // Picks the row with the lowest pos whose bytes 5 to 7 are the text "  0", and cuts its data
  // down to the first 9 bytes.
  ASSERT_EQ(sqlite3_exec(db,
                         "UPDATE records SET data = substr(data, 1, 9) WHERE pos = "
                         "(SELECT min(pos) FROM records WHERE substr(data, 5, 3) = CAST('  0' AS BLOB))",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  m_ui.clear();
  // Opening now says the file exists but cannot be opened. It still lists every report it could
  // read, in sorted order.
  const auto manager = open(ReportFamily::Cases);
  EXPECT_EQ(m_ui.lastText(), "The VEXO for Cases data file for Workstation 01\rexists, but Quillcastor was unable "
                             "to open it at this time.\r\r\rPlease contact WFD, Inc. for assistance.");
  EXPECT_EQ(names(*manager), readable);
  // Each rebuild that cannot read the whole set says so again.
  m_ui.clear();
  manager->Rebuild();
  EXPECT_EQ(names(*manager), readable);
  EXPECT_EQ(m_ui.lastText(), "The VEXO for Cases data file for Workstation 01\rexists, but Quillcastor was unable "
                             "to open it at this time.\r\r\rPlease contact WFD, Inc. for assistance.");
}

// Whichever entry went, the last or one in the middle, the list starts again
// from its first report, with that report's annotation.
TEST_F(ReportManagerTest, DeletingAReportSelectsTheFirstOfTheList) {
  const auto manager = open(ReportFamily::Cases);
  // Index 5 is the last of the six Cases reports, Share of Owed.
  manager->Select(5);
  m_ui.queueAnswer(Answer::Ok);
  manager->Delete();
  ASSERT_EQ(manager->lists().listTexts.size(), 5u);
  EXPECT_EQ(manager->selectedIndex(), 0);
  EXPECT_EQ(manager->selectedName(), "Cases by Atty");
  // The first report's annotation is kept to check against after the second delete.
  const std::string firstAnnotation = manager->annotation();
  // Index 2 falls in the middle of the five that remain.
  manager->Select(2);
  m_ui.queueAnswer(Answer::Ok);
  manager->Delete();
  ASSERT_EQ(manager->lists().listTexts.size(), 4u);
  EXPECT_EQ(manager->selectedIndex(), 0);
  EXPECT_EQ(manager->selectedName(), "Cases by Atty");
  EXPECT_EQ(manager->annotation(), firstAnnotation);
}

TEST_F(ReportManagerTest, RightsAreCheckedInsideEachCommand) {
  // With the print right only, every design command is shown disabled.
  withRights(false, true);
  const auto manager = open(ReportFamily::Cases);
  for (Command command : {Command::Add, Command::Modify, Command::Copy, Command::Delete})
    EXPECT_FALSE(manager->state(command).enabled);
  EXPECT_TRUE(manager->state(Command::Print).enabled);
  const std::string refused = "Sorry, you do not have the right to ";
  // Each command goes through Run even though it is disabled, and each is refused with its own
  // verb. Rename and Annotate are refused the same way.
  const std::vector<std::pair<Command, std::string>> commands = {
      {Command::Add, "add reports"},       {Command::Copy, "copy reports"},
      {Command::Delete, "delete reports"}, {Command::Rename, "rename reports"},
      {Command::Annotate, "annotate reports"}, {Command::Modify, "modify reports"}};
  for (const auto& [command, what] : commands) {
    // A name is queued so any dialog that is reached has an answer. Counting six reports on a
    // fresh open shows that nothing was added.
    m_names = {"Sneaked In"};
    m_ui.clear();
    manager->Run(command);
    EXPECT_EQ(m_ui.lastText(), refused + what + " in VEXO for Cases.");
  }
  EXPECT_EQ(names(*open(ReportFamily::Cases)).size(), 6u);

  // With the design right only, the three print commands are disabled, and calling Print directly
  // is refused too.
  withRights(true, false);
  const auto designer = open(ReportFamily::Cases);
  EXPECT_FALSE(designer->state(Command::Print).enabled);
  EXPECT_FALSE(designer->state(Command::MailLabels).enabled);
  EXPECT_FALSE(designer->state(Command::LegacyPrint).enabled);
  designer->Print();
  EXPECT_EQ(m_ui.lastText(), refused + "print reports in VEXO for Cases.");
}

// The option toggles, the font and the e-mail settings ask for no right:
// the family opened for a user with either right.
TEST_F(ReportManagerTest, OptionsFontAndEmailSettingsAskForNoRight) {
  for (const auto& [design, print] : {std::pair{false, true}, std::pair{true, false}}) {
    SCOPED_TRACE(design ? "design right only" : "print right only");
    // Both values are reset on each pass, because the first pass's toggle and font change write
    // them.
    m_office.setHostValue(c::kOmitDblSlashTextValue, "N");
    m_office.setHostValue(c::kVexoFontValue, "Courier");
    withRights(design, print);
    const auto manager = open(ReportFamily::Cases);
    m_ui.clear();
    manager->Run(Command::OmitDoubleSlashText);
    EXPECT_TRUE(manager->settings().omitDoubleSlashText);
    EXPECT_EQ(m_office.registry().readString(c::kHostKey, c::kOmitDblSlashTextValue), "Y");
    manager->SetFont(ReportFont::Ubuntu);
    EXPECT_EQ(m_office.registry().readString(c::kHostKey, c::kVexoFontValue), "Ubuntu");
    // Neither the toggle nor the font change showed any message, whether a refusal or anything
    // else.
    EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
    m_emailSettingsShown = 0;
    // The dialog is reached whichever right the user holds; the count proves it was shown once.
    manager->ModifyEmailOptions();  // reaches its dialog
    EXPECT_EQ(m_emailSettingsShown, 1);
  }
}

// ---- Options ------------------------------------------------------------------------------------------------

TEST_F(ReportManagerTest, ToggleWritesTheSettingOrKeepsItsCheck) {
  const auto manager = open(ReportFamily::Cases);
  EXPECT_FALSE(manager->settings().omitDoubleSlashText);
  manager->ToggleOption(OptionToggle::OmitDoubleSlashText);
  EXPECT_TRUE(manager->settings().omitDoubleSlashText);
  EXPECT_EQ(m_office.registry().readString(c::kHostKey, c::kOmitDblSlashTextValue), "Y");
  // The toggle reaches the set's own options as well as the manager's settings.
  EXPECT_TRUE(manager->reportSet().Options.OmitDblSlashText);

  // The Host key gone: the write fails, the check stays and the user is told.
  ASSERT_TRUE(m_office.registry().deleteKey(c::kHostKey));
  m_ui.clear();
  manager->ToggleOption(OptionToggle::UseBillingEmployee);
  EXPECT_FALSE(manager->settings().useBillingEmployee);
  // The message names the host value whose write failed, here the billing-employee toggle's value,
  // and the toggle stays off.
  EXPECT_EQ(m_ui.lastText(), "Unable to reset the 'UseBEmpForRevDistr' value at this time.Please contact WFD, Inc. "
                             "for assistance.");
  // Turning the option back off fails the same way, so it stays checked.
  manager->ToggleOption(OptionToggle::OmitDoubleSlashText);
  EXPECT_TRUE(manager->settings().omitDoubleSlashText);
  // The font is kept the same way, and said the same way.
  m_ui.clear();
  manager->SetFont(ReportFont::Consolata);
  EXPECT_NE(manager->settings().reportFont, ReportFont::Consolata);
  EXPECT_EQ(m_ui.lastText(), "Unable to reset the 'VEXOFont' value at this time.Please contact WFD, Inc. for assistance.");
}

TEST_F(ReportManagerTest, FontIsCheckedByItsName) {
  // The stored font name picks the font when the manager opens.
  m_office.setHostValue(c::kVexoFontValue, "Consolata");
  auto manager = open(ReportFamily::Cases);
  EXPECT_EQ(manager->settings().reportFont, ReportFont::Consolata);
  manager->SetFont(ReportFont::Ubuntu);
  EXPECT_EQ(manager->settings().reportFont, ReportFont::Ubuntu);
  EXPECT_EQ(m_office.registry().readString(c::kHostKey, c::kVexoFontValue), "Ubuntu");
  // A value too short to name a font becomes Courier, written back; so does an empty e-mail setting.
  m_office.setHostValue(c::kVexoFontValue, "Cou");
  m_office.setHostValue(c::kVexoEmailValue, "");
  // Opening again re-reads the values. The three-letter font value becomes Courier and is written
  // back, and the empty e-mail value is given its default, which the settings also hold.
  manager = open(ReportFamily::Cases);
  EXPECT_EQ(manager->settings().reportFont, ReportFont::Courier);
  EXPECT_EQ(m_office.registry().readString(c::kHostKey, c::kVexoFontValue), "Courier");
  EXPECT_EQ(m_office.registry().readString(c::kHostKey, c::kVexoEmailValue), "|oie200");
  EXPECT_EQ(manager->settings().email.vexoEmail, "|oie200");
}

// ---- Stacker and main-menu starts -------------------------------------------------------------------------

TEST_F(ReportManagerTest, StackerCallSelectsTheStackReport) {
  // The letter after the leading 1 matches the mode letter given to OpeningMode. Byte 0xA0 stands
  // where the report name has a blank, and the manager reads it back as "Client List".
  testing::DemoOfficeCopy::UseStackerCall(m_session, "1A" + m_office.file("NIGHT.X99") + "01Client\xA0List");
  OpeningMode mode{true, 'A', false, {}};
  const auto manager = open(ReportFamily::Cases, mode);
  EXPECT_EQ(manager->selectedName(), "Client List");
  // The caption takes the stack name from the stack file's name without its extension: NIGHT.X99
  // gives NIGHT.
  EXPECT_EQ(manager->caption(), "VEXO for Cases  - Report Stacker Mode -     Stack Name: NIGHT");
  // In stacker mode Copy is hidden, Delete and Import/Export are disabled, Add to Stack is shown,
  // and the import menu is empty.
  EXPECT_FALSE(manager->state(Command::Copy).visible);
  EXPECT_FALSE(manager->state(Command::Delete).enabled);
  EXPECT_TRUE(manager->state(Command::AddToStack).visible);
  EXPECT_FALSE(manager->state(Command::ImportExport).enabled);
  EXPECT_TRUE(manager->importMenu().empty());
  // Storing the entry is the run dispatch's.
  manager->Run(Command::AddToStack);
  EXPECT_EQ(m_runs, std::vector<RunKind>{RunKind::AddToStack});
}

TEST_F(ReportManagerTest, StackerAndMainMenuReportsNotFoundEndTheProgram) {
  testing::DemoOfficeCopy::UseStackerCall(m_session, "1X" + m_office.file("NIGHT.X99") + "01No\xA0Such");
  // A stack report missing from the set ends the program instead of showing the window, after
  // saying which report.
  auto manager = open(ReportFamily::Cases, {true, 'X', false, {}}, ReportManager::ShowOutcome::EndProgram);
  EXPECT_EQ(m_ui.lastText(), "Unable to find the stack report No Such.");

  // Found, a stack entry to execute goes to the run dispatch and the program ends.
  testing::DemoOfficeCopy::UseStackerCall(m_session, "1X" + m_office.file("NIGHT.X99") + "01Receivables");
  std::vector<RunKind> runs;
  // This manager is built by hand, without open(), so its only hook is the dispatch installed
  // here. Show must select the named report before dispatching, as the check inside the dispatch
  // requires.
  manager = std::make_unique<ReportManager>(m_session, m_config, m_files, ReportFamily::Cases,
                                            OpeningMode{true, 'X', false, {}});
  manager->setRunDispatch([&](ReportManager& m, const RunRequest& request) {
    EXPECT_EQ(m.selectedName(), "Receivables");
    runs.push_back(request.kind);
  });
  EXPECT_EQ(manager->Show(), ReportManager::ShowOutcome::EndProgram);
  EXPECT_EQ(runs, std::vector<RunKind>{RunKind::StackerExecute});

  // With the stacker call cleared, the command-line main-menu start applies instead.
  m_session.stacker.reset();
  // The first argument ends with the name of the report to run from the main menu.
  m_session.commandLine = session::ParseCommandLine({"441231Nothing", "1", "X"});
  manager = open(ReportFamily::Cases, {false, 0, true, {}}, ReportManager::ShowOutcome::EndProgram);
  EXPECT_EQ(m_ui.lastText(), "Unable to find the report Nothing.");

  // Found, the main-menu report is run and the program ends after it.
  m_session.commandLine = session::ParseCommandLine({"441231Receivables", "1", "X"});
  m_runs.clear();
  // Found, the report is selected and run once as a main-menu execution, and Show then asks to end
  // the program.
  manager = open(ReportFamily::Cases, {false, 0, true, {}}, ReportManager::ShowOutcome::EndProgram);
  EXPECT_EQ(manager->selectedName(), "Receivables");
  EXPECT_EQ(m_runs, std::vector<RunKind>{RunKind::MainMenuExecution});
}

// ---- The Modify dispatch ---------------------------------------------------------------------------------

TEST_F(ReportManagerTest, ModifyRunsItsHookOnTheSelectedReportWithFreshFlags) {
  const auto manager = open(ReportFamily::Cases);
  std::string modified;
  // This hook replaces the one from open() for this manager, so m_modified stays empty here.
  manager->setModifyHook([&](ReportManager& m) {
    modified = m.selectedName();
    // Nothing an earlier dispatch left reaches this one.
    EXPECT_FALSE(m.dispatchFlags().DesignViewOnly);
    EXPECT_FALSE(m.dispatchFlags().OtherWorkstationRun);
    return DesignResult::Unchanged;
  });
  // Both flags are set before the call, so the checks inside the hook prove that Modify clears
  // them first.
  manager->dispatchFlags().DesignViewOnly = true;
  manager->dispatchFlags().OtherWorkstationRun = true;
  // Index 2 is Fees by Atty.
  manager->Select(2);
  manager->Modify();
  EXPECT_EQ(modified, "Fees by Atty");
  // An Unchanged result outside stacker mode does not ask to end the program.
  EXPECT_FALSE(manager->endProgramRequested());
}

TEST_F(ReportManagerTest, StackModifyWaitsForTheIdleWindowAndAsksForNoRight) {
  // The stack file is created before the call that names it.
  std::ofstream(m_office.file("NIGHT.X99")) << "stack";
  testing::DemoOfficeCopy::UseStackerCall(m_session, "1M" + m_office.file("NIGHT.X99") + "01Receivables");
  auto manager = open(ReportFamily::Cases, {true, 'M', false, {}});
  // Show leaves the stack Modify pending instead of running it. The window's idle handler then
  // calls RunPendingStackModify.
  EXPECT_TRUE(manager->pendingStackModify());
  EXPECT_EQ(manager->selectedName(), "Receivables");
  // Running the pending Modify clears the flag and calls the Modify hook once, on Receivables.
  manager->RunPendingStackModify();
  EXPECT_FALSE(manager->pendingStackModify());
  EXPECT_EQ(m_modified, std::vector<std::string>{"Receivables"});

  // The stacker's modify call and the Add to Stack after it ask for no
  // right: a user with the print right alone changes the stack entry.
  withRights(false, true);
  manager = open(ReportFamily::Cases, {true, 'M', false, {}});
  bool opened = false;
  std::vector<RunKind> runs;
  manager->setModifyHook([&](ReportManager&) {
    opened = true;
    return DesignResult::Saved;
  });
  manager->setRunDispatch([&](ReportManager&, const RunRequest& request) { runs.push_back(request.kind); });
  m_ui.clear();
  manager->RunPendingStackModify();
  EXPECT_TRUE(opened);
  // A Saved design is followed by one Add to Stack, without any design right being asked for.
  EXPECT_EQ(runs, std::vector<RunKind>{RunKind::AddToStack});
  // So does the Add to Stack button of an add call.
  manager = open(ReportFamily::Cases, {true, 'A', false, {}});
  manager->setRunDispatch([&](ReportManager&, const RunRequest& request) { runs.push_back(request.kind); });
  EXPECT_TRUE(manager->state(Command::AddToStack).enabled);
  manager->Run(Command::AddToStack);
  EXPECT_EQ(runs, (std::vector<RunKind>{RunKind::AddToStack, RunKind::AddToStack}));
  // Neither run showed a message, so no refusal came.
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
}

TEST_F(ReportManagerTest, StackModifyAfterTheDesignerUpdatesTheEntryOrEnds) {
  std::ofstream(m_office.file("NIGHT.X99")) << "stack";
  testing::DemoOfficeCopy::UseStackerCall(m_session, "1M" + m_office.file("NIGHT.X99") + "01Receivables");
  struct Case {
    DesignResult result;
    std::optional<Answer> answer;  // to "Change the report header or the printing information?"
    std::vector<RunRequest> runs;
    bool ends;
  };
  // Saved adds the entry as changed. Unchanged asks a question: Yes adds it with
  // stackEntryUnchanged set, and No ends the program. SaveFailed neither adds the entry nor ends
  // the program.
  const Case cases[] = {
      {DesignResult::Saved, std::nullopt, {{RunKind::AddToStack, nullptr, false}}, false},
      {DesignResult::Unchanged, Answer::Yes, {{RunKind::AddToStack, nullptr, true}}, false},
      {DesignResult::Unchanged, Answer::No, {}, true},
      {DesignResult::SaveFailed, std::nullopt, {}, false},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh manager, so nothing pending or requested carries over from the case
    // before.
    const auto manager = open(ReportFamily::Cases, {true, 'M', false, {}});
    std::vector<RunRequest> runs;
    manager->setModifyHook([&](ReportManager&) { return c.result; });
    manager->setRunDispatch([&](ReportManager&, const RunRequest& request) { runs.push_back(request); });
    m_ui.clear();
    if (c.answer) m_ui.queueAnswer(*c.answer);
    manager->RunPendingStackModify();
    ASSERT_EQ(runs.size(), c.runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].kind, c.runs[i].kind);
      EXPECT_EQ(runs[i].stackEntryUnchanged, c.runs[i].stackEntryUnchanged);
    }
    EXPECT_EQ(manager->endProgramRequested(), c.ends);
    // Only the Unchanged cases show a message: the question their queued answer replies to.
    EXPECT_EQ(m_ui.shown().size(), c.answer ? 1u : 0u);
  }
}

// ---- The delayed run, the main-menu list, the e-mail options --------------------------------------------------

TEST_F(ReportManagerTest, DelayedRunIsScheduledOnlyWhenTheLaunchStoresIt) {
  const auto manager = open(ReportFamily::Cases);
  manager->Select(1);  // Client List
  // A print that does not launch (its printing choices cancelled) leaves no schedule.
  m_prompter.time = TimeOfDay{23, 30, 0};
  int dispatched = 0;
  manager->setRunDispatch([&](ReportManager&, const RunRequest& request) {
    ++dispatched;
    EXPECT_EQ(request.kind, RunKind::Print);
    // An ASSERT inside the lambda returns only from the lambda, not from the test.
    ASSERT_NE(request.delayed, nullptr);
    // The pending entry already names the report with its letter before anything is stored.
    EXPECT_EQ(request.delayed->pending().name, "cClient List");
  });
  manager->ScheduleDelayedRun();
  // The dispatch ran once but never called launch. The name value stays empty and the entry is not
  // flagged.
  EXPECT_EQ(dispatched, 1);
  EXPECT_FALSE(manager->isDelayedEntry(1));
  EXPECT_EQ(m_office.registry().readString(c::kHostKey, c::kDelayedReportNameValue).value_or(""), "");

  // The launch stores the command with the time and starts the delayed-run program.
  m_office.setHostValue(kDelayedRunProgramValue, "/bin/true");
  manager->setRunDispatch([](ReportManager&, const RunRequest& request) {
    // Calling launch with the command is what stores the schedule and starts the program.
    if (request.delayed) request.delayed->launch("kestrun DELAYD-run-line");
  });
  manager->ScheduleDelayedRun();
  EXPECT_TRUE(manager->isDelayedEntry(1));
  EXPECT_TRUE(manager->state(Command::TurnOffDelayedPrinting).enabled);
  // The status shows the time as the manager stored it, read back through delayed().values().
  EXPECT_EQ(manager->statusText(), "Client List is scheduled to execute at " + manager->delayed().values().time);
  EXPECT_EQ(m_office.registry().readString(c::kHostKey, c::kDelayedReportValue), "kestrun DELAYD-run-line");

  // Turned off from another report: refused; from the scheduled one: cleared.
  manager->Select(0);
  EXPECT_FALSE(manager->state(Command::TurnOffDelayedPrinting).enabled);
  // Turning off from another report refuses by that report's name and leaves the schedule as it
  // was.
  manager->TurnOffDelayedPrinting();
  EXPECT_EQ(m_ui.lastText(), "Cases by Atty is not scheduled for delayed printing.");
  EXPECT_TRUE(manager->isDelayedEntry(1));
  manager->Select(1);
  // From the scheduled report, turning off empties the stored command and unflags the entry.
  manager->Run(Command::TurnOffDelayedPrinting);
  EXPECT_FALSE(manager->isDelayedEntry(1));
  EXPECT_EQ(m_office.registry().readString(c::kHostKey, c::kDelayedReportValue).value_or(""), "");
}

// A stored delayed run's command: kestrun, the run line (blanks sent as
// 0x84) with the destination "100", `printFile` in columns 93-134 and the
// Communication file's name in columns 139-144.
std::string DelayedCommand(const std::string& printFile, const std::string& commStem) {
  // Starts as 144 blanks, so every column not written below stays a blank.
  std::string line(144, ' ');
  line.replace(0, 6, "DELAYD");
  // Offsets are zero-based: index 15 is column 16, so "100" fills columns 16 to 18.
  line.replace(15, 3, "100");
  // For "reports/late.txt", 16 characters long, the print file fills columns 93 to 108, and blanks
  // pad the rest.
  line.replace(92, printFile.size(), printFile);
  // Index 138 is column 139, so a six-letter stem such as VCLATE ends exactly at column 144.
  line.replace(138, commStem.size(), commStem);
  // Every blank left over, padding included, becomes byte 0x84. After this the only space is the
  // one joining the program path.
  for (char& c : line) {
    if (c == ' ') c = '\x84';
  }
  return "/opt/vexo/kestrun " + line;
}

// A run turned off, or gone with its report, before it ran leaves no
// Communication file. Scheduling left no file at its print file's name, so
// what stands there is the user's and stays as it is: an earlier report, or
// an empty file the user made there meanwhile.
TEST_F(ReportManagerTest, ATurnedOffDelayedRunLeavesNoFilesOfItsOwn) {
  std::filesystem::create_directories(m_office.file("reports"));
  m_office.setHostValue(kDelayedRunProgramValue, "/bin/true");
  m_prompter.time = TimeOfDay{23, 30, 0};
  struct Case {
    const char* printFile;
    const char* earlier;  // the print file's content
    bool byDelete;        // turned off by deleting the report
  };
  // Two runs are turned off directly, one over an empty print file and one over earlier output.
  // The third is turned off by deleting its report.
  for (const Case& c : {Case{"reports/late.txt", "", false}, Case{"reports/kept.txt", "earlier\r\n", false},
                        Case{"reports/gone.txt", "", true}}) {
    const auto manager = open(ReportFamily::Cases);
    manager->Select(1);  // Client List
    // The print file is written before scheduling, in binary mode so its CRLF stays byte for byte,
    // and truncated so earlier cases leave nothing in it.
    std::ofstream(m_office.file(c.printFile), std::ios::binary | std::ios::trunc) << c.earlier;
    // The Communication file named by the command's stem is written here, so its removal can be
    // checked.
    std::ofstream(m_office.file("VCLATE.txt")) << "Client List\r\n";
    const std::string command = DelayedCommand(c.printFile, "VCLATE");
    manager->setRunDispatch([&](ReportManager&, const RunRequest& request) {
      if (request.delayed) request.delayed->launch(command);
    });
    manager->ScheduleDelayedRun();
    ASSERT_TRUE(manager->isDelayedEntry(1)) << c.printFile;
    if (c.byDelete) {
      m_ui.queueAnswer(Answer::Ok);  // delete the report
      manager->Run(Command::Delete);
    } else {
      manager->Run(Command::TurnOffDelayedPrinting);
    }
    EXPECT_EQ(m_office.registry().readString(c::kHostKey, c::kDelayedReportValue).value_or(""), "");
    // Either way of turning off removes the Communication file.
    EXPECT_FALSE(std::filesystem::exists(m_office.file("VCLATE.txt"))) << c.printFile;
    ASSERT_TRUE(std::filesystem::exists(m_office.file(c.printFile))) << c.printFile;
    // The print file stays exactly as written, including when it was empty.
    EXPECT_EQ(platform::paths::readWholeFile(m_office.file(c.printFile)).bytes, c.earlier) << c.printFile;
  }
}

TEST_F(ReportManagerTest, MainMenuExecutionIsEnabledAndDisabledFromThePopup) {
  const auto manager = open(ReportFamily::Transactions);
  manager->Select(0);
  EXPECT_EQ(manager->popupCaptions().mainMenu, "&Enable execution of Fee Journal from main menu");
  // Enabling writes the list file with a single line for Fee Journal, since the file did not exist
  // before.
  manager->Run(Command::MainMenuExecutionToggle);
  EXPECT_EQ(manager->popupCaptions().mainMenu, "&Disable execution of Fee Journal from main menu");
  EXPECT_EQ(platform::paths::readWholeFile(m_office.file("VexoX.01")).bytes, "3Fee Journal\r\n");
  // Disabling the only entry removes the file rather than leaving it empty, and reports the
  // removal.
  manager->Run(Command::MainMenuExecutionToggle);
  EXPECT_EQ(manager->popupCaptions().mainMenu, "&Enable execution of Fee Journal from main menu");
  EXPECT_EQ(m_ui.lastText(), "The report you selected was successfully removed from the list of reports executable "
                             "from the Quillcastor main menu.");
  EXPECT_FALSE(std::filesystem::exists(m_office.file("VexoX.01")));
  // The case manager's reports are never run from the main menu.
  EXPECT_FALSE(open(ReportFamily::CaseManager)->state(Command::MainMenuExecutionToggle).enabled);
}

// ---- Commands, Go to, help, layout ----------------------------------------------------------

TEST_F(ReportManagerTest, CommandsReachTheirLinksAndGoToCloses) {
  const auto manager = open(ReportFamily::Transactions);
  manager->Run(Command::Print);
  manager->Run(Command::LegacyPrint);
  EXPECT_EQ(m_runs, (std::vector<RunKind>{RunKind::Print, RunKind::LegacyPrint}));
  manager->Run(Command::Modify);
  EXPECT_EQ(m_modified.size(), 1u);
  // The Print, LegacyPrint and Modify commands showed no message on their way to the dispatch and
  // the hook.
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  EXPECT_FALSE(manager->goToEnabled(2));
  EXPECT_TRUE(manager->goToEnabled(1));
  EXPECT_FALSE(manager->closeRequested());
  // Go to does not switch families itself. It asks the window to close and leaves the chosen
  // family number in exitChoice for the caller.
  manager->GoTo(4);
  EXPECT_TRUE(manager->closeRequested());
  EXPECT_EQ(manager->exitChoice().goToFamily, 4);
}

TEST_F(ReportManagerTest, HelpOpensTheUserGuideBesideTheProgram) {
  const auto manager = open(ReportFamily::Cases);
  platform::process::RecordingOpener opener;
  // While in scope, ScopedOpener sends file opens to the recorder, so no browser is started.
  platform::process::ScopedOpener scoped(opener);
  // The guide's path is built from the program's folder, under resources/guide.
  manager->Help();
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened[0].file, std::string(VEXO_BIN_DIR) + "/resources/guide/index.html");
  EXPECT_EQ(opener.opened[0].program, "");  // the desktop's browser
}

TEST(ReportManagerLayout, ButtonWidthsAndDrops) {
  // For a width of 1000 the seven buttons add up to 988.
  EXPECT_EQ(ReportManager::ButtonWidths(1000), (std::vector<int>{134, 122, 137, 141, 189, 149, 116}));
  // Delete takes a drop only when the second argument is true. Add does not take one even then,
  // while Print and Copy take one with it false.
  EXPECT_TRUE(ReportManager::AcceptsDrop(Command::Delete, true));
  EXPECT_FALSE(ReportManager::AcceptsDrop(Command::Delete, false));
  EXPECT_FALSE(ReportManager::AcceptsDrop(Command::MailLabels, false));
  EXPECT_TRUE(ReportManager::AcceptsDrop(Command::Print, false));
  EXPECT_TRUE(ReportManager::AcceptsDrop(Command::Copy, false));
  EXPECT_FALSE(ReportManager::AcceptsDrop(Command::Add, true));
}

}  // namespace
}  // namespace vexo::manager
