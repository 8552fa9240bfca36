// Import and export between two workstations' report sets of the demo
// office: every report of every family copied both ways, duplicate names,
// refusals, and failures midway that must leave both sets as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>

#include "demo_office_sets.h"
#include "platform/recordengine/record_engine.h"
#include "platform/ui/ui.h"
#include "store_test_support.h"
#include "vexos/store/catalogue.h"
#include "vexos/store/demo_reports.h"
#include "vexos/store/record_text.h"
#include "vexos/store/table_definition.h"
#include "vexos/store/workstation_transfer.h"

namespace vexo::store {
namespace {

using platform::ui::ScopedUi;
using platform::ui::ScriptedUi;
namespace re = platform::recordengine;

const std::string kContact = "\r\rPlease contact WFD, Inc. for assistance.";
// Workstation 01 as its import menu caption gives it: the id, two spaces, then the name. openStrip
// clicks it, and the caption checks expect it back verbatim.
const std::string kFrontDesk = "01  Front desk";

// Every flag from 1 to kUserRightCount is switched on, so no right check refuses a transfer; the
// refusal cases pass an empty UserRightFlags{} instead.
UserRightFlags allRights() {
  UserRightFlags rights;
  for (int n = 1; n <= kUserRightCount; ++n) rights.set(n, true);
  return rights;
}

// The case manager categories of the demo reports ("" for the other families,
// whose lists are not split by category).
std::set<std::string> categoriesOf(ReportFamily family) {
  // The set removes duplicates. For a family other than CaseManager, each matching report adds the
  // same "", so callers make exactly one pass, with an empty category.
  std::set<std::string> categories;
  for (const DemoReport& report : DemoReports(common::Date{2024, 12, 31}))
    if (report.family == family) categories.insert(family == ReportFamily::CaseManager ? report.category : "");
  return categories;
}

// Every record of a report set file, read through a handle of its own.
std::vector<std::string> fileRecords(const std::string& path, ReportFamily family) {
  // A separate handle opened straight on the file, so the result is what is on disk and not what
  // any ReportSet holds in its lists.
  TitanTable table(LoadTableDefinition(testing::ProgramFolder(), FamilyLayoutName(family)));
  table.open(path);
  std::vector<std::string> records;
  // first() and next() return false when no record remains, so an empty file gives an empty
  // vector.
  for (bool found = table.first(); found; found = table.next()) records.push_back(table.record());
  return records;
}

// Runs every test once for each family in kAllFamilies, each on a fresh temporary copy of the demo
// office sets.
class TransferTest : public ::testing::TestWithParam<ReportFamily> {
 protected:
  void SetUp() override {
    // The demo sets must be in place before anything opens one, since openOwn opens workstation
    // 02's set inside this folder.
    testing::DemoOfficeSets::CopyInto(m_data.path());
    openOwn("");
  }

  // Workstation 02's set, made from the template at its first opening.
  void openOwn(const std::string& category) {
    // Replaces any earlier set, so the set opened under the new category is the one later
    // transfers write into.
    m_own = std::make_unique<ReportSet>(family(), m_data.path(), testing::ProgramFolder(), "02");
    m_own->CaseManagerTemplateId = category;
    // An ASSERT in a void helper ends only the helper. The calling test goes on, with the fatal
    // failure recorded.
    ASSERT_EQ(m_own->Open(), OpenResult::Opened) << m_ui.lastText();
  }

  void openStrip(const std::string& category) {
    openOwn(category);
    // Loads workstation 01's set for this category into the strip. On refusal, the last message
    // shown explains why.
    ASSERT_TRUE(m_strip.ImportMenuClick(kFrontDesk, category)) << m_ui.lastText();
    ASSERT_NE(m_strip.OtherSet(), nullptr);
  }

  ReportFamily family() const { return GetParam(); }
  // Dereferenced without a check: valid only after openStrip has asserted OtherSet() is non-null,
  // and before Clear().
  ReportSet& other() { return *m_strip.OtherSet(); }

  ReportDefinition load(ReportSet& set, const std::string& name) {
    // A missing name records a failure and returns an empty definition. Two empty definitions
    // would compare equal, so this EXPECT is what catches a report that is absent.
    const auto index = set.FindReport(name);
    EXPECT_TRUE(index.has_value()) << name;
    ReportDefinition definition;
    if (index) {
      EXPECT_EQ(set.FileToFields(definition, static_cast<int>(*index), {}), LoadOutcome::Loaded) << name;
    }
    return definition;
  }
  std::string annotation(ReportSet& set, const std::string& name) {
    // value() throws std::bad_optional_access when the name is absent, which gtest reports as a
    // failure. Selecting also changes the set's current report, which Export acts on.
    set.Select(static_cast<int>(set.FindReport(name).value()));
    return set.ReportAnnotation;
  }
  const ReportEntry& entry(ReportSet& set, const std::string& name) {
    // The reference points into the set's list, so it is good only until that list is rebuilt.
    return set.Reports().at(set.FindReport(name).value());
  }

  // Both files as they stand.
  std::pair<std::vector<std::string>, std::vector<std::string>> bothFiles() {
    // Both files are read fresh from disk. Comparing a snapshot taken before an operation with one
    // taken after proves that neither file changed.
    return {fileRecords(m_own->FilePath(), family()),
            fileRecords(m_data.file(ReportSetFileName(family(), "01")), family())};
  }

  // The name prompt: answers from the queue, Cancel when it is empty.
  AskImportExportName prompt() {
    // Every prompt is recorded, including the one answered with Cancel, which is signalled by
    // returning nullopt. With answers {taken, "Copy of 02"}, two prompts are recorded and a third
    // is never asked.
    return [this](const DuplicateNamePrompt& p) -> std::optional<std::string> {
      m_prompts.push_back(p);
      if (m_answers.empty()) return std::nullopt;
      std::string answer = m_answers.front();
      m_answers.pop_front();
      return answer;
    };
  }

  // Members are built in declaration order. m_data exists before m_strip uses its path, and m_ui
  // before m_scope installs it, so every message the code under test shows lands in m_ui.
  testing::TempFolder m_data;
  ScriptedUi m_ui;
  ScopedUi m_scope{m_ui};
  std::unique_ptr<ReportSet> m_own;
  // The strip belongs to workstation 02, so 01 is the other workstation it imports from and
  // exports to.
  WorkstationTransfer m_strip{GetParam(), m_data.path(), testing::ProgramFolder(), "02"};
  UserRightFlags m_rights = allRights();
  ManagerFileTable m_files;
  std::vector<DuplicateNamePrompt> m_prompts;
  std::deque<std::string> m_answers;
};

// ---- Copies both ways ------------------------------------------------------------------------

TEST_P(TransferTest, EveryReportImportsWithItsDefinitionAnnotationAndType) {
  // Counted across all categories, so the check at the end fails if no category listed any report.
  int imported = 0;
  for (const std::string& category : categoriesOf(family())) {
    openStrip(category);
    for (int i = 0; i < static_cast<int>(other().Reports().size()); ++i) {
      m_strip.SelectOther(i);
      // Copied by value, so the comparisons below do not depend on the strip's selection staying
      // valid after Import.
      const ReportEntry source = *m_strip.SelectedOther();
      ASSERT_EQ(m_strip.Import(*m_own, m_rights, prompt()), TransferOutcome::Done) << source.name << ": " << m_ui.lastText();
      ASSERT_NE(m_own->Selected(), nullptr);
      EXPECT_EQ(m_own->Selected()->name, source.name);
      EXPECT_EQ(load(*m_own, source.name), load(other(), source.name)) << source.name;
      EXPECT_EQ(annotation(*m_own, source.name), annotation(other(), source.name)) << source.name;
      // The type digit (t, r) and the case manager category go with the report.
      EXPECT_EQ(entry(*m_own, source.name).extra, source.extra) << source.name;
      ++imported;
    }
  }
  EXPECT_GE(imported, 1);
  EXPECT_TRUE(m_prompts.empty());
  // No message box may appear at any step of any import.
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
}

TEST_P(TransferTest, ExportBackAsksForANewNameUntilItIsFree) {
  // The first category in set order: "" for families without categories, otherwise the one that
  // sorts first.
  const std::string category = *categoriesOf(family()).begin();
  openStrip(category);
  m_strip.SelectOther(0);
  const std::string name = m_strip.SelectedOtherName();
  // Importing first gives 02 a report of the same name, which is what makes the export back a
  // duplicate.
  ASSERT_EQ(m_strip.Import(*m_own, m_rights, prompt()), TransferOutcome::Done) << m_ui.lastText();

  // Exported back to 01, the name is taken; the first answer is taken too
  // (another report of 01, when it has one), the second is free.
  m_own->Select(static_cast<int>(m_own->FindReport(name).value()));
  // For example, if 01 lists [A, B], name is A and taken is B. B collides again, so a second
  // prompt asks for a new name for B, and "Copy of 02" is free. With one report, the first answer
  // repeats A itself.
  const std::string taken = other().Reports().size() > 1 ? other().Reports()[1].name : name;
  m_answers = {taken, "Copy of 02"};
  ASSERT_EQ(m_strip.Export(*m_own, m_rights, prompt()), TransferOutcome::Done) << m_ui.lastText();
  // Exactly two prompts: the second answer was accepted, so the empty queue never produced a
  // Cancel.
  ASSERT_EQ(m_prompts.size(), 2u);
  EXPECT_EQ(m_prompts[0].caption, "VEXO Import & Export");
  EXPECT_EQ(m_prompts[0].firstLabel,
            "'" + name + "' already exists in the destination VEXO set.  Please rename it to complete the operation.");
  EXPECT_EQ(m_prompts[0].secondLabel, "New Name for '" + name + "' :");
  // The second prompt names the last rejected answer, not the report's own name.
  EXPECT_EQ(m_prompts[1].secondLabel, "New Name for '" + taken + "' :");

  // The strip's list is rebuilt: it shows the copy, which loads like the original.
  ASSERT_TRUE(other().FindReport("Copy of 02").has_value());
  EXPECT_EQ(load(other(), "Copy of 02"), load(other(), name));
  EXPECT_EQ(annotation(other(), "Copy of 02"), annotation(other(), name));
  EXPECT_EQ(entry(other(), "Copy of 02").extra, entry(other(), name).extra);
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
}

TEST_P(TransferTest, NameTakenInTheDestinationSinceItsListWasReadIsAskedFor) {
  const std::string category = *categoriesOf(family()).begin();
  openStrip(category);
  m_strip.SelectOther(0);
  const std::string name = m_strip.SelectedOtherName();
  // Another window on a destination adds a report of that name after the
  // destination's list was read.
  auto addElsewhere = [&](const std::string& wsid, const std::string& added) {
    // A second ReportSet on the same file writes an empty definition, so the list read earlier by
    // the strip or by m_own lacks the name. The transfer must therefore find the clash on the
    // file, not in its list.
    ReportSet window(family(), m_data.path(), testing::ProgramFolder(), wsid);
    window.CaseManagerTemplateId = category;
    ASSERT_EQ(window.Open(), OpenResult::Opened);
    ReportDefinition empty;
    window.AddingReport = true;
    window.CurrentReportName = added;
    // The report added elsewhere takes the type of the strip's selected report.
    window.TransactionType = m_strip.SelectedOtherType();
    ASSERT_EQ(window.FieldsToFile(empty), SaveOutcome::Saved) << m_ui.lastText();
  };
  auto count = [](const ReportSet& set, const std::string& wanted) {
    // Counts the list after the transfer. A count of 1 for each name means the transfer neither
    // overwrote the report added elsewhere nor added a second report of that name.
    return std::count_if(set.Reports().begin(), set.Reports().end(),
                         [&](const ReportEntry& e) { return ComparableReportName(e.name) == wanted; });
  };

  // Workstation 02 is the own workstation, so this adds the name to m_own's file after m_own's
  // list was read.
  addElsewhere("02", name);
  m_answers = {"Imported"};
  ASSERT_EQ(m_strip.Import(*m_own, m_rights, prompt()), TransferOutcome::Done) << m_ui.lastText();
  EXPECT_EQ(m_prompts.size(), 1u);
  EXPECT_EQ(count(*m_own, name), 1);
  EXPECT_EQ(count(*m_own, "Imported"), 1);

  // The same for an export into the other workstation's set.
  m_own->Select(static_cast<int>(m_own->FindReport("Imported").value()));
  addElsewhere("01", "Imported");
  m_answers = {"Exported"};
  ASSERT_EQ(m_strip.Export(*m_own, m_rights, prompt()), TransferOutcome::Done) << m_ui.lastText();
  // m_prompts is not cleared between the two transfers, so a total of two means the export asked
  // exactly once.
  EXPECT_EQ(m_prompts.size(), 2u);
  EXPECT_EQ(count(other(), "Imported"), 1);
  EXPECT_EQ(count(other(), "Exported"), 1);
}

// ---- Refusals ---------------------------------------------------------------------------------

TEST_P(TransferTest, RefusalsAndCancelChangeNeitherSet) {
  const std::string category = *categoriesOf(family()).begin();
  openStrip(category);
  m_strip.SelectOther(0);
  const std::string name = m_strip.SelectedOtherName();
  ASSERT_EQ(m_strip.Import(*m_own, m_rights, prompt()), TransferOutcome::Done);
  // The snapshot is taken after the first import, so 02 now holds `name`. That makes the first
  // case a duplicate.
  const auto before = bothFiles();
  const std::string caption = FamilyCaption(family());

  struct Case {
    const char* name;
    std::function<TransferOutcome()> run;
    TransferOutcome outcome;
    std::string message;  // "" when none is shown
  };
  const Case cases[] = {
      {"import of a name in use, prompt cancelled", [&] { return m_strip.Import(*m_own, m_rights, prompt()); },
       TransferOutcome::Cancelled, ""},
      {"export of a name in use, prompt cancelled",
       [&] {
         // The case expects the name of own report 0 to be taken in 01, so the empty answer queue
         // cancels the prompt.
         m_own->Select(0);
         return m_strip.Export(*m_own, m_rights, prompt());
       },
       TransferOutcome::Cancelled, ""},
      {"import without the design right",
       [&] { return m_strip.Import(*m_own, UserRightFlags{}, prompt()); }, TransferOutcome::Refused,
       "Your security rights do not allow you to perform this function."},
      {"export without the design right",
       [&] { return m_strip.Export(*m_own, UserRightFlags{}, prompt()); }, TransferOutcome::Refused,
       "Your security rights do not allow you to perform this function."},
  };
  for (const Case& c : cases) {
    // Cleared so that lastText() reflects only this case, and is "" when the case shows nothing.
    m_ui.clear();
    m_prompts.clear();
    EXPECT_EQ(c.run(), c.outcome) << c.name;
    EXPECT_EQ(m_ui.lastText(), c.message) << c.name;
    EXPECT_EQ(bothFiles(), before) << c.name;
  }
  // Neither the cancels nor the refusals removed the report imported at the start.
  EXPECT_TRUE(m_own->FindReport(name).has_value());

  // A full destination is refused before anything else is asked.
  {
    TableTransaction transaction(m_own->Table());
    // Adds kMaxReports names numbered from 501 in one transaction. Together with the reports
    // already there, the count is over the limit that the expected message states as 250.
    for (int n = 1; n <= kMaxReports; ++n) m_own->WriteReportNameToFile(500 + n, "Full " + std::to_string(n), "");
    transaction.commit();
  }
  // Rebuilt from the file so that the list the import checks includes the new names.
  m_own->BuildLists();
  const auto full = bothFiles();
  m_ui.clear();
  // Called with no rights at all, yet the message is the capacity one: a full destination is
  // refused before rights are looked at.
  EXPECT_EQ(m_strip.Import(*m_own, UserRightFlags{}, prompt()), TransferOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), caption + " for workstation 02 already meets or exceeds the maximum of 250 reports "
                                       "allowed.\r\rPlease delete reports you are no longer using to enable importing.");
  EXPECT_EQ(bothFiles(), full);
}

TEST_P(TransferTest, ASourceGoneOrUnreadableIsRefusedBeforeAnythingIsWritten) {
  const std::string category = *categoriesOf(family()).begin();
  openStrip(category);
  m_strip.SelectOther(0);
  const ReportEntry source = *m_strip.SelectedOther();

  // Another handle adds a record to the source that no load can read.
  {
    TitanTable table(LoadTableDefinition(testing::ProgramFolder(), FamilyLayoutName(family())));
    table.open(other().FilePath());
    // Inserted under the selected report's number, with data no load can read. The strip's lists
    // are not touched, so it still offers the report.
    table.insert({{"rptnum", ReportNumberKey(source.number)}, {"rptdata", "z  not a calculated field"}});
  }
  const auto before = bothFiles();
  EXPECT_EQ(m_strip.Import(*m_own, m_rights, prompt()), TransferOutcome::Failed);
  // rfind(prefix, 0) == 0 checks that the message starts with the prefix, since the rest of the
  // text varies.
  EXPECT_EQ(m_ui.lastText().rfind("Quillcastor was unable to read the report you are attempting to import.\r\r", 0), 0u)
      << m_ui.lastText();
  // Failed rather than Refused, yet neither file changed: the unreadable record stops the import
  // before any write.
  EXPECT_EQ(bothFiles(), before);

  // Another workstation deletes the report while the strip still lists it.
  {
    ReportSet front(family(), m_data.path(), testing::ProgramFolder(), "01");
    front.CaseManagerTemplateId = category;
    ASSERT_EQ(front.Open(), OpenResult::Opened);
    front.Select(static_cast<int>(front.FindReport(source.name).value()));
    ManagerFileTable files;
    // Queued first, because DeleteReport asks for confirmation and the scripted UI answers Ok.
    m_ui.queueAnswer(platform::ui::Answer::Ok);
    ASSERT_EQ(DeleteReport(front, files), CatalogueOutcome::Done) << m_ui.lastText();
  }
  const auto afterDelete = bothFiles();
  // The strip still lists the deleted report, because its list was read before the deletion.
  ASSERT_EQ(m_strip.SelectedOther()->name, source.name);
  EXPECT_EQ(m_strip.Import(*m_own, m_rights, prompt()), TransferOutcome::Failed);
  EXPECT_EQ(m_ui.lastText(), "Quillcastor was unable to find the report you are attempting to import." + kContact);
  EXPECT_EQ(bothFiles(), afterDelete);
}

// ---- Failures midway ------------------------------------------------------------------------

TEST_P(TransferTest, AWriteFailingAtAnyPointLeavesBothSetsAsTheyWere) {
  const std::string category = *categoriesOf(family()).begin();
  openStrip(category);
  // The report with the most records, so the failure can strike among its companions.
  const std::vector<std::string> records = fileRecords(other().FilePath(), family());
  int richest = 0;
  std::size_t most = 0;
  for (int i = 0; i < static_cast<int>(other().Reports().size()); ++i) {
    const int number = other().Reports()[static_cast<std::size_t>(i)].number;
    const std::size_t count = std::count_if(records.begin(), records.end(), [&](const std::string& record) {
      // Characters 4 to 6 of a record are taken as its key. A record counts for a report when that
      // key equals ReportNumberKey(number), or, for numbers below 256, when its first two
      // characters match those of HexKey(number, 'A').
      const std::string key = record.substr(4, 3);
      return key == ReportNumberKey(number) || (number < 256 && key.substr(0, 2) == HexKey(number, 'A').substr(0, 2));
    });
    // The comma operator updates both values. A strict > keeps the first index on ties, and
    // richest stays 0 if no report has any matching record.
    if (count > most) most = count, richest = i;
  }

  for (const bool importing : {true, false}) {
    m_strip.SelectOther(richest);
    if (!importing) {
      // Exported under a new name, so the export needs no prompt.
      m_own->Select(static_cast<int>(m_own->FindReport(m_strip.SelectedOtherName()).value()));
      CatalogueDialogs dialogs;
      dialogs.askReportName = [](const std::string&, bool) { return NameAnswer{"Sent back"}; };
      ASSERT_EQ(RenameReport(*m_own, dialogs, m_files), CatalogueOutcome::Done);
    }
    // Faults are struck only on the destination: the own set when importing, 01's set when
    // exporting.
    TitanTable& destination = importing ? m_own->Table() : other().Table();
    int failures = 0;
    // Each run fails the nth write, until a run gets through every write and returns Done. For
    // example, a transfer of three writes fails at nth 1, 2 and 3, succeeds at 4, and counts three
    // failures.
    for (int nth = 1;; ++nth) {
      const auto before = bothFiles();
      // A new lambda is made for each run, so its captured count starts again at 0.
      destination.setFaultHook([nth, count = 0](int) mutable { return ++count == nth ? re::status::kDiskFull : 0; });
      m_ui.clear();
      const TransferOutcome outcome =
          importing ? m_strip.Import(*m_own, m_rights, prompt()) : m_strip.Export(*m_own, m_rights, prompt());
      // Removed before any check, so the snapshot reads and later runs are not struck.
      destination.setFaultHook(nullptr);
      if (outcome == TransferOutcome::Done) break;
      ++failures;
      ASSERT_EQ(outcome, TransferOutcome::Failed) << nth;
      EXPECT_EQ(m_ui.lastText().rfind(std::string("Unable to ") + (importing ? "import" : "export") +
                                          " this report at this time.\r\r",
                                      0),
                0u)
          << m_ui.lastText();
      EXPECT_EQ(bothFiles(), before) << "write " << nth;
      // Stops the loop should no run ever return Done.
      ASSERT_LT(nth, 100);
    }
    // The directory slot and at least one definition record were each struck once.
    EXPECT_GE(failures, 2) << (importing ? "import" : "export");
  }
  EXPECT_TRUE(other().FindReport("Sent back").has_value());
}

// ---- The strip, view and print -----------------------------------------------------------------

TEST_P(TransferTest, ViewAndPrintLoadTheOtherWorkstationsReportWithTheirFlags) {
  const std::string category = *categoriesOf(family()).begin();
  openStrip(category);
  EXPECT_EQ(m_strip.OtherWsid(), "01");
  EXPECT_EQ(m_strip.OtherWsidName(), "Front desk");
  m_strip.SelectOther(0);
  const std::string name = m_strip.SelectedOtherName();
  EXPECT_EQ(WorkstationTransfer::StripCaption(FamilyCaption(family())), FamilyCaption(family()) + " reports for");
  EXPECT_EQ(m_strip.ImportCaption(), "&Import '" + name + "' from 01  Front desk");
  EXPECT_EQ(m_strip.ViewCaption(), "&View '" + name + "'");
  EXPECT_EQ(m_strip.PrintCaption(), "&Print '" + name + "'");
  // The trailing spaces of the name passed in do not appear in the caption.
  EXPECT_EQ(m_strip.ExportCaption("Mine          "), "&Export 'Mine' to 01  Front desk");
  EXPECT_EQ(m_strip.ViewTitle(), name + "  (01  Front desk)");
  EXPECT_EQ(m_strip.SelectedOtherType(),
            FamilyHasTypeDigit(family()) ? std::stoi(m_strip.SelectedOther()->extra) : -1);

  OtherWorkstationFlags flags;
  ReportDefinition viewed;
  ASSERT_EQ(m_strip.ViewOtherReport(viewed, flags), LoadOutcome::Loaded);
  // Viewing marks the definition as view-only and not as a run. Printing reverses both flags.
  EXPECT_TRUE(flags.DesignViewOnly);
  EXPECT_FALSE(flags.OtherWorkstationRun);
  EXPECT_EQ(viewed, load(other(), name));

  ReportDefinition printed;
  ASSERT_EQ(m_strip.PrintOtherReport(printed, flags, m_rights), LoadOutcome::Loaded);
  EXPECT_FALSE(flags.DesignViewOnly);
  EXPECT_TRUE(flags.OtherWorkstationRun);
  EXPECT_EQ(flags.OtherWorkstationId, "01");
  EXPECT_EQ(printed.LoadedReportNumber, ReportNumberKey(m_strip.SelectedOther()->number));
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();

  // Without rights, printing gives NotFound and clears the run flag that the successful print had
  // set.
  EXPECT_EQ(m_strip.PrintOtherReport(printed, flags, UserRightFlags{}), LoadOutcome::NotFound);
  EXPECT_EQ(m_ui.lastText(), "Your security rights do not allow you to perform this function.");
  EXPECT_FALSE(flags.OtherWorkstationRun);

  m_strip.Clear();
  EXPECT_FALSE(m_strip.HasWorkstation());
  EXPECT_EQ(m_strip.OtherSet(), nullptr);
}

TEST_P(TransferTest, AWorkstationWithoutASetIsReportedAndGetsNone) {
  // The demo office has no set of this family for workstation 07, so the message names the missing
  // file and the layout.
  EXPECT_FALSE(m_strip.ImportMenuClick("07  Annex"));
  const std::string file = ReportSetFileName(family(), "07");
  EXPECT_EQ(m_ui.lastText(), m_data.file(file) + ";RES:" + FamilyLayoutName(family()) + " not found.\r" +
                                 "You will not be able to Import VEXO Reports for Workstation 07\rat this time.");
  EXPECT_EQ(m_strip.OtherSet(), nullptr);
  // Another workstation's set is never made from the template.
  EXPECT_FALSE(std::filesystem::exists(m_data.file(file)));
  // The own workstation is no other workstation.
  EXPECT_FALSE(m_strip.ImportMenuClick("02  Mine"));
}

INSTANTIATE_TEST_SUITE_P(Families, TransferTest, ::testing::ValuesIn(kAllFamilies),
                         [](const ::testing::TestParamInfo<ReportFamily>& info) {
                           // Each instance is named by the family's one-letter code.
                           return std::string(1, FamilyLetter(info.param));
                         });

}  // namespace
}  // namespace vexo::store

namespace vexo::store {
namespace {

// ---- The workstation menu ------------------------------------------------------------------------

class ImportMenuTest : public ::testing::Test {
 protected:
  void writeNames(const std::vector<std::pair<std::string, std::string>>& rows) {
    // Rows are inserted in the given order, unsorted, so the id order of the menu is the menu
    // code's own doing.
    const TableDefinition definition = LoadTableDefinition(testing::ProgramFolder(), "WSNAME");
    TitanTable::create(definition, m_names, true);
    TitanTable table(definition);
    table.open(m_names);
    for (const auto& [id, name] : rows) table.insert({{"Wsid", id}, {"WsidName", name}});
  }
  std::vector<WorkstationItem> menu(ReportFamily family) {
    // Built for workstation 01, so 01 is left out of every menu.
    return BuildImportMenu(m_names, testing::ProgramFolder(), m_data.path(), family, "01");
  }

  testing::TempFolder m_data;
  testing::TempFolder m_program;
  std::string m_names = m_program.file("wsname.qc");
};

TEST_F(ImportMenuTest, OtherWorkstationsWithASetOfTheFamilyInTheirIdOrder) {
  // For Cases, 01 is the own workstation, 03 has no file, and "./" is left out despite having one.
  // That leaves 02 and 04; the upper-case VCSDAT04.QF still counts for 04.
  writeNames({{"04", "Billing office"}, {"01", "Front desk"}, {"02", "Partner"}, {"03", "No sets"}, {"./", "Odd"}});
  for (const char* file : {"vcsdat01.qf", "vcsdat02.qf", "VCSDAT04.QF", "vtrdat02.qf", "vcsdat./.qf"})
    m_data.write(file, "");
  EXPECT_EQ(menu(ReportFamily::Cases),
            (std::vector<WorkstationItem>{{"02", "Partner"}, {"04", "Billing office"}}));
  EXPECT_EQ(menu(ReportFamily::Transactions), (std::vector<WorkstationItem>{{"02", "Partner"}}));
  EXPECT_TRUE(menu(ReportFamily::DocketCalendar).empty());
  EXPECT_EQ(WorkstationOfCaption(WorkstationItem{"04", "Billing office"}.Caption()),
            (WorkstationItem{"04", "Billing office"}));
  EXPECT_EQ(WorkstationNamesPath(m_program.path()), m_names);
}

TEST_F(ImportMenuTest, ThirtyOneWorkstationsFillThreeColumns) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int n = 2; n <= 32; ++n) {
    // Ids are padded to two digits: 02 to 32, thirty-one in all.
    const std::string id = (n < 10 ? "0" : "") + std::to_string(n);
    rows.push_back({id, "Desk " + id});
    m_data.write("vcsdat" + id + ".qf", "");
  }
  writeNames(rows);
  const auto items = menu(ReportFamily::Cases);
  ASSERT_EQ(items.size(), 31u);
  int columns = 1;
  // Starts at 1 for the first column and adds one for each index that begins a new column. Indices
  // 15 and 30 each begin one, which gives three.
  for (std::size_t i = 0; i < items.size(); ++i) columns += StartsImportMenuColumn(i) ? 1 : 0;
  EXPECT_EQ(columns, 3);
  EXPECT_TRUE(StartsImportMenuColumn(15));
  EXPECT_FALSE(StartsImportMenuColumn(14));
}

TEST_F(ImportMenuTest, ANamesFileWrittenForTheDemoIsReadByTheMenuAndNeverReplaced) {
  m_data.write("vcsdat02.qf", "");
  ASSERT_TRUE(WriteWorkstationNamesIfMissing(m_names, testing::ProgramFolder(),
                                             {{"01", "Front desk"}, {"02", "Billing office"}}));
  EXPECT_EQ(menu(ReportFamily::Cases), (std::vector<WorkstationItem>{{"02", "Billing office"}}));
  EXPECT_FALSE(std::filesystem::exists(m_names + ".new"));
  // A names file the office keeps is left as it is.
  EXPECT_FALSE(WriteWorkstationNamesIfMissing(m_names, testing::ProgramFolder(), {{"02", "Someone else"}}));
  EXPECT_EQ(menu(ReportFamily::Cases), (std::vector<WorkstationItem>{{"02", "Billing office"}}));
}

TEST(ImportMenuKeys, ArrowsMoveWithinAndAcrossTheColumns) {
  struct Case {
    std::size_t from, count;
    int down, across;
    std::optional<std::size_t> to;
  };
  // Columns hold 15 items. Index 3 moves across to 18, which is 3 + 15. From 20, the same row of
  // the third column would be 35, past the end, so the move lands on 30, the last item. Moving
  // left from the first column, or right from the last, gives nullopt.
  const Case cases[] = {
      {0, 3, 1, 0, 1u},           // down a column
      {2, 3, 1, 0, std::nullopt},  // past the last item
      {0, 3, -1, 0, std::nullopt},  // above the first: back to the menu's own items
      {14, 31, 1, 0, std::nullopt},  // the foot of a full column
      {3, 31, 0, 1, 18u},          // across to the same row
      {18, 31, 0, -1, 3u},
      {20, 31, 0, 1, 30u},         // into the short last column: its last item
      {30, 31, 0, 1, std::nullopt},
      {5, 31, 0, -1, std::nullopt},
      {7, 3, 1, 0, std::nullopt},  // an index that is no item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " of " << c.count << " by " << c.down << "," << c.across);
    EXPECT_EQ(ImportMenuItemAfterKey(c.from, c.count, c.down, c.across), c.to);
  }
}

TEST_F(ImportMenuTest, ANamesFileThatCannotBeReadGivesNoItemsAndADamagedOneIsNamed) {
  ScriptedUi ui;
  ScopedUi scoped(ui);
  // No names file: an office of one workstation, nothing to say.
  EXPECT_TRUE(menu(ReportFamily::Cases).empty());
  EXPECT_TRUE(ui.shown().empty());
  m_program.write("wsname.qc", "not a record file");
  m_data.write("vcsdat02.qf", "");
  EXPECT_TRUE(menu(ReportFamily::Cases).empty());
  // With a file that is not a record file, the menu is empty and exactly one error is shown,
  // starting with the file's path.
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Error);
  EXPECT_EQ(ui.shown()[0].text.rfind("The workstation names file " + m_names + " cannot be read", 0), 0u)
      << ui.shown()[0].text;
}

}  // namespace
}  // namespace vexo::store
