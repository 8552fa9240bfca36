// The catalogue operations on a report set: add, copy, delete, rename and
// annotate, each with its refusals, and the stack-file question.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>

#include "platform/recordengine/record_engine.h"
#include "platform/ui/ui.h"
#include "store_test_support.h"
#include "vexos/store/catalogue.h"
#include "vexos/store/record_text.h"

namespace vexo::store {
namespace {

using platform::ui::Answer;
using platform::ui::ScriptedUi;
using platform::ui::ScopedUi;
namespace re = platform::recordengine;

// Suffix that several failure messages end with; the two carriage returns put a blank line between
// the failure and the request for help, as the expected texts for the lock, closed-set and
// add-name faults show.
const std::string kContact = "\r\rPlease contact WFD, Inc. for assistance.";

ReportDefinition oneField(const std::string& code) {
  ReportDefinition def;
  TFld& f = def.ReportFields[1];
  f.Code = code;
  f.Kind = "C";
  f.Column = 1;
  f.Line = 1;
  f.EffectiveWidth = 20;
  return def;
}

// Each test starts from a freshly opened Cases set in its own temporary folder; every dialog is a
// lambda that records what it was shown and answers from fixture fields read at call time, so a
// test steers an operation by setting m_names, m_type, m_keep, m_design or m_annotation before
// calling it.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { openSet(ReportFamily::Cases); }

  // Replaces any earlier m_set, so a test may switch family, as the transaction test does; a fatal
  // failure of Open returns from this helper before the dialogs are wired.
  void openSet(ReportFamily family) {
    m_set = std::make_unique<ReportSet>(family, m_data.path(), testing::ProgramFolder(), "07");
    ASSERT_EQ(m_set->Open(), OpenResult::Opened);
    // Shared by Add, Copy and Rename; an empty m_names queue answers nullopt, which the operations
    // report as Cancelled (see the second AddReport in the duplicate test).
    m_dialogs.askReportName = [this](const std::string& caption, bool offer) -> std::optional<NameAnswer> {
      m_captions.push_back(caption);
      m_offeredCopyAnnotation = offer;
      if (m_names.empty()) return std::nullopt;
      NameAnswer answer = m_names.front();
      m_names.pop_front();
      return answer;
    };
    // Pairs the next queued name with m_type; the transaction test sets m_type to 5 and expects
    // that digit in the listed and stored texts.
    m_dialogs.askNewReport = [this](ReportFamily) -> std::optional<NewReportAnswer> {
      if (m_names.empty()) return std::nullopt;
      NewReportAnswer answer{m_names.front().name, m_type};
      m_names.pop_front();
      return answer;
    };
    // Counts designer showings, snapshots the definition as handed in and the set's
    // CurrentReportName at that moment, lets m_design edit it, and returns m_keep; false is what
    // makes Add and Copy end NotKept.
    m_dialogs.showDesigner = [this](ReportDefinition& def, ReportSet& set) {
      ++m_designerShown;
      m_designerSaw = def;
      m_designerName = set.CurrentReportName;
      if (m_design) m_design(def);
      return m_keep;
    };
    // Returns m_annotation as the confirmed text; nullopt stands for the user's cancel, which
    // AnnotateStoresTheConfirmedText expects to give Cancelled.
    m_dialogs.editAnnotation = [this](const std::string& caption,
                                      const std::string& text) -> std::optional<std::string> {
      m_captions.push_back(caption);
      m_annotationShown = text;
      return m_annotation;
    };
  }

  // Adds a report through the catalogue with one field.
  void add(const std::string& name, const std::string& code = "A02") {
    // Queue the name, then have the designer replace the definition with oneField(code); the
    // designer hook is cleared afterwards so a later operation's designer does not silently reuse
    // it. The streamed lastText puts the shown message into any failure.
    m_names.push_back({name});
    m_design = [code](ReportDefinition& def) { def = oneField(code); };
    ASSERT_EQ(AddReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Done) << m_ui.lastText();
    m_design = nullptr;
  }

  void select(const std::string& name) {
    // FindReport yields an optional list index; Select takes an int because -1 is used elsewhere
    // to clear the selection.
    const auto index = m_set->FindReport(name);
    ASSERT_TRUE(index.has_value()) << name;
    m_set->Select(static_cast<int>(*index));
  }

  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const ReportEntry& e : m_set->Reports()) result.push_back(e.name);
    return result;
  }

  // Index "1" with the range "  0".."  0" reaches the directory records, whose rptdata holds name
  // entries, several to a record: after deleting Bravo the single record reads Alpha followed by
  // 1, then Charlie followed by 3.
  std::vector<std::string> directoryTexts() {
    TitanTable& table = m_set->Table();
    table.setIndex("1");
    table.setRange("  0", "  0");
    std::vector<std::string> texts;
    for (bool found = table.first(); found; found = table.next())
      texts.push_back(TrimRight(table.field("rptdata")));
    return texts;
  }

  // Counts every record belonging to report `number`: first the record keyed by
  // ReportNumberKey(number), then the companions whose HexKey falls between 'A' and 't' for that
  // number; both ranges are summed, so a report with a multi-range field and an annotation gives
  // 3.
  int recordsOf(int number) {
    TitanTable& table = m_set->Table();
    table.setIndex("1");
    int count = 0;
    for (const auto& [from, to] : {std::pair{ReportNumberKey(number), ReportNumberKey(number)},
                                   std::pair{HexKey(number, 'A'), HexKey(number, 't')}}) {
      table.setRange(from, to);
      for (bool found = table.first(); found; found = table.next()) ++count;
    }
    return count;
  }

  // Another workstation's window on the same set, its list read now.
  ReportSet& other() {
    // Opened once and kept, but its lists are rebuilt on each call, so the other window always
    // sees the file as it is now; EXPECT rather than ASSERT because the function must still return
    // a reference.
    if (!m_other) {
      m_other = std::make_unique<ReportSet>(m_set->family(), m_data.path(), testing::ProgramFolder(), "07");
      EXPECT_EQ(m_other->Open(), OpenResult::Opened);
    }
    m_other->BuildLists();
    return *m_other;
  }
  // There, a report `name` with one field `code` is added.
  void addedElsewhere(const std::string& name, const std::string& code) {
    ReportSet& set = other();
    ReportDefinition def = oneField(code);
    // Saving with AddingReport set registers `name` as a new report, taking the set's next free
    // number; the flag is cleared again so a later save through this window is not taken for
    // another add.
    set.AddingReport = true;
    set.CurrentReportName = name;
    ASSERT_EQ(set.FieldsToFile(def), SaveOutcome::Saved) << m_ui.lastText();
    set.AddingReport = false;
  }
  // There, `name` is deleted and `replacement` added, which takes its number.
  void replacedElsewhere(const std::string& name, const std::string& replacement, const std::string& code) {
    ReportSet& set = other();
    // value() on the optional index throws if `name` is not on the other window's fresh list.
    set.Select(static_cast<int>(set.FindReport(name).value()));
    const int number = set.Selected()->number;
    // Answers the delete confirmation.
    m_ui.queueAnswer(Answer::Ok);
    ASSERT_EQ(DeleteReport(set, m_files), CatalogueOutcome::Done) << m_ui.lastText();
    addedElsewhere(replacement, code);
    // The replacement reuses the freed number, so m_set's stale list still shows the old name
    // under a number that now belongs to a different report, which is the situation the refusal
    // tests need.
    ASSERT_EQ(set.NewReportNumber, number);
  }
  ReportDefinition loaded(const std::string& name) {
    // The list is rebuilt first so reports added elsewhere can be found; a missing name records a
    // failure and returns an empty definition.
    m_set->BuildLists();
    ReportDefinition def;
    const auto index = m_set->FindReport(name);
    EXPECT_TRUE(index.has_value()) << name;
    if (index) {
      EXPECT_EQ(m_set->FileToFields(def, static_cast<int>(*index), {}), LoadOutcome::Loaded) << name;
    }
    return def;
  }

  // A stack file whose first entry names `report` for `code`.
  void writeStack(const std::string& file, const std::string& code, const std::string& report) {
    // A record-engine file with 512-byte records and one 4-byte auto-increment key starting at
    // position 1, the form of file CheckStacksForReportName scans.
    re::FileSpec spec;
    spec.recordLength = 512;
    spec.segments.push_back({1, 4, re::kKeyFlagExtendedType, re::kKeyTypeAutoIncrement});
    std::string bytes = re::encodeSpec(spec);
    std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    std::string path = m_data.file(file);
    re::PositionBlock block;
    // Status 0 from the create call means the file was created at `path`.
    ASSERT_EQ(re::btrv(re::kOpCreate, block, bytes.data(), length, path.data(),
                       static_cast<std::uint32_t>(path.size()), 0),
              0);
    re::BtrieveCall call;
    ASSERT_EQ(call.open(path), 0);
    // The record is the 4-byte key left zero for the auto-increment, then the family code plus "P"
    // fitted to 156 characters, then the report name fitted to 15, blank-filled to the full 512;
    // per the comment at the monthly stack, "VT" is another family's code and does not match the
    // Cases set, while "VC" does.
    std::string record = std::string(4, '\0') + FitText(code + "P", 156) + FitText(report, 15);
    record.resize(512, ' ');
    length = 512;
    ASSERT_EQ(call.execute(re::kOpInsert, record.data(), length), 0);
  }

  testing::TempFolder m_data;
  ScriptedUi m_ui;
  // Declared after m_ui, so the scope is built after the scripted UI and torn down before it;
  // while it lives, shown messages land in m_ui and queued answers are read from it.
  ScopedUi m_scope{m_ui};
  std::unique_ptr<ReportSet> m_set;
  std::unique_ptr<ReportSet> m_other;
  // The manager's record-file layer; a lock question comes at once.
  ManagerFileTable m_files{[] {
    BtrLayerSettings settings;
    settings.LockRetryInterval = 0;
    return settings;
  }()};
  // The definition Add and Copy are given; AddAfterALoadStartsFromNothing loads a report into it
  // to show that Add still hands the designer an empty one.
  ReportDefinition m_def;
  CatalogueDialogs m_dialogs;
  // One queue serves both name dialogs; NameAnswer's second member is the copy-annotation choice,
  // used by Copy.
  std::deque<NameAnswer> m_names;
  // Only read by askNewReport; stays -1 unless a test sets a type digit.
  int m_type = -1;
  std::vector<std::string> m_captions;
  bool m_offeredCopyAnnotation = false;
  int m_designerShown = 0;
  ReportDefinition m_designerSaw;
  std::string m_designerName;
  std::function<void(ReportDefinition&)> m_design;
  // What the designer returns; false abandons the design.
  bool m_keep = true;
  // nullopt until a test sets it, which the annotation dialog reports as a cancel.
  std::optional<std::string> m_annotation;
  std::string m_annotationShown;
};

// ---- Add ------------------------------------------------------------------------------------

TEST_F(CatalogueTest, AddShowsAnEmptyDefinitionAndSavesWhatTheDesignerKeeps) {
  // Add asks only for the name, one caption, and no annotation dialog; the designer runs while
  // CurrentReportName already holds the new name, the first report gets number 1, and AddingReport
  // is cleared once the save is done.
  add("Clients");
  EXPECT_EQ(m_captions, (std::vector<std::string>{"enter report name"}));
  EXPECT_EQ(m_designerName, "Clients");
  EXPECT_EQ(m_designerSaw, ReportDefinition{});
  EXPECT_EQ(names(), (std::vector<std::string>{"Clients"}));
  ASSERT_NE(m_set->Selected(), nullptr);
  EXPECT_EQ(m_set->Selected()->number, 1);
  EXPECT_FALSE(m_set->AddingReport);
  ReportDefinition loaded;
  ASSERT_EQ(m_set->FileToFields(loaded, 0, {}), LoadOutcome::Loaded);
  EXPECT_EQ(loaded, oneField("A02"));
}

TEST_F(CatalogueTest, AddAfterALoadStartsFromNothing) {
  // m_def now holds First's fields, yet the designer still receives an empty definition; since the
  // design is not kept, no name is registered and number 2, which the next add would take, has no
  // records.
  add("First", "A05");
  ASSERT_EQ(m_set->FileToFields(m_def, 0, {}), LoadOutcome::Loaded);
  m_names.push_back({"Second"});
  m_keep = false;
  EXPECT_EQ(AddReport(*m_set, m_def, m_dialogs), CatalogueOutcome::NotKept);
  EXPECT_EQ(m_designerSaw, ReportDefinition{});
  EXPECT_EQ(names(), (std::vector<std::string>{"First"}));
  EXPECT_EQ(recordsOf(2), 0);
}

TEST_F(CatalogueTest, AddRefusesADuplicateNameAndACancel) {
  add("Clients");
  m_names.push_back({"Clients"});
  // Refused with the duplicate message; the next call finds the queue empty and is Cancelled, and
  // an all-blank name is likewise Cancelled, all without a designer beyond the first add's.
  EXPECT_EQ(AddReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), "Clients already used");
  EXPECT_EQ(AddReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Cancelled);
  m_names.push_back({"   "});
  EXPECT_EQ(AddReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Cancelled);
  EXPECT_EQ(m_designerShown, 1);
}

TEST_F(CatalogueTest, AddRefusesTheTwoHundredAndFiftyFirstReport) {
  // Fills the set to kMaxReports by writing names straight to the file; both Add and Copy then
  // refuse before any name dialog opens, so no caption is recorded.
  for (int n = 1; n <= kMaxReports; ++n) m_set->WriteReportNameToFile(n, "R" + std::to_string(n), "");
  m_set->BuildLists();
  EXPECT_EQ(AddReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), "Maximum of 250 reports exceeded.");
  EXPECT_TRUE(m_captions.empty());
  m_set->Select(0);
  EXPECT_EQ(CopyReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), "Maximum of 250 reports exceeded.");
}

TEST_F(CatalogueTest, TransactionReportKeepsItsTypeDigit) {
  openSet(ReportFamily::Transactions);
  m_type = 5;
  m_names.push_back({"Payments"});
  m_design = [](ReportDefinition& def) {
    def = oneField("F01");
    // Width is set besides the designer's field so the saved transaction definition carries a
    // field width of its own.
    def.ReportFields[1].Width = 8;
  };
  ASSERT_EQ(AddReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Done);
  ASSERT_EQ(m_set->Reports().size(), 1u);
  // The list text leads with the type digit and pads the name, and the directory entry keeps the
  // digit after the name, before the number 1.
  EXPECT_EQ(m_set->ListText(m_set->Reports()[0]), "5Payments      ");
  EXPECT_EQ(directoryTexts(), (std::vector<std::string>{"Payments      5  1"}));
}

// ---- Copy -------------------------------------------------------------------------------------

TEST_F(CatalogueTest, CopyTakesTheDefinitionAndOptionallyTheAnnotation) {
  add("Original", "A07");
  select("Original");
  m_annotation = "Cities of clients";
  // Gives the source an annotation so Copy has one to offer.
  ASSERT_EQ(AnnotateReport(*m_set, m_dialogs), CatalogueOutcome::Done);

  // The true member asks for the source's annotation to go with the copy.
  m_names.push_back({"With note", true});
  ASSERT_EQ(CopyReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Done);
  EXPECT_TRUE(m_offeredCopyAnnotation);
  // The designer starts from the source's fields, not an empty definition as Add would.
  EXPECT_EQ(m_designerSaw, oneField("A07"));
  EXPECT_EQ(m_set->Selected()->name, "With note");
  EXPECT_EQ(m_set->ReportAnnotation, "Cities of clients");

  select("Original");
  m_names.push_back({"No note", false});
  ASSERT_EQ(CopyReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Done);
  EXPECT_EQ(m_set->Selected()->name, "No note");
  EXPECT_EQ(m_set->ReportAnnotation, "");
  ReportDefinition loaded;
  ASSERT_EQ(m_set->FileToFields(loaded, m_set->SelectedIndex(), {}), LoadOutcome::Loaded);
  EXPECT_EQ(loaded, oneField("A07"));
  // Created as Original, With note, No note, yet listed alphabetically, so the list is sorted by
  // name rather than by number.
  EXPECT_EQ(names(), (std::vector<std::string>{"No note", "Original", "With note"}));
}

TEST_F(CatalogueTest, CopyRefusals) {
  add("Original");
  // Clearing the selection makes Copy refuse before asking for a name.
  m_set->Select(-1);
  EXPECT_EQ(CopyReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), "No report name selected");
  select("Original");
  m_names.push_back({"Original"});
  EXPECT_EQ(CopyReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), "Original already used");
  EXPECT_FALSE(m_offeredCopyAnnotation);  // no annotation to copy
  m_names.push_back({"Copy"});
  m_keep = false;
  // A copy the designer abandons adds nothing to the list.
  EXPECT_EQ(CopyReport(*m_set, m_def, m_dialogs), CatalogueOutcome::NotKept);
  EXPECT_EQ(names().size(), 1u);
}

// A name of letters outside plain ASCII would be printed and logged with
// blanks in their place: Add, Copy and Rename refuse it with the rule.
TEST_F(CatalogueTest, ANameOfLettersOutsideAsciiIsRefusedWithTheRule) {
  const std::string buero = "B\xFCro Budgets";  // "Büro Budgets" in Windows-1252
  const std::string refusal = "The report name " + buero + " is not valid.\r\r" + kReportNameRule;
  EXPECT_EQ(ReportNameRefusal(buero), refusal);
  // Punctuation such as & and - passes, while a tab is refused, so the rule rejects control
  // characters as well as letters outside ASCII.
  EXPECT_EQ(ReportNameRefusal("Fees & Costs-2"), std::nullopt);
  EXPECT_NE(ReportNameRefusal("Tab\there"), std::nullopt);

  m_names.push_back({buero});
  EXPECT_EQ(AddReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), refusal);
  // Refused before the designer opens.
  EXPECT_EQ(m_designerShown, 0);
  add("Budgets");
  select("Budgets");
  m_names.push_back({"\xFC" "bersicht"});
  // A name whose first letter is outside ASCII is refused for Copy too.
  EXPECT_EQ(CopyReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Refused);
  m_names.push_back({buero});
  EXPECT_EQ(RenameReport(*m_set, m_dialogs, m_files), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), refusal);
  EXPECT_EQ(names(), (std::vector<std::string>{"Budgets"}));
}

// ---- Delete ------------------------------------------------------------------------------------

TEST_F(CatalogueTest, DeletingTheMiddleReportMovesTheThirdIntoItsSlot) {
  // The three reports take numbers 1, 2 and 3 in one directory record.
  add("Alpha");
  add("Bravo");
  add("Charlie");
  select("Bravo");
  m_set->ReportAnnotation.clear();
  m_ui.queueAnswer(Answer::Ok);
  // The confirmation names the report; afterwards Charlie's entry occupies Bravo's slot while
  // keeping its number 3, number 2 has no records left, and the selection falls to the first
  // report.
  ASSERT_EQ(DeleteReport(*m_set, m_files), CatalogueOutcome::Done);
  EXPECT_EQ(m_ui.shown().back().text, "Delete Bravo?");
  EXPECT_EQ(directoryTexts(), (std::vector<std::string>{"Alpha           1Charlie         3"}));
  EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Charlie"}));
  EXPECT_EQ(recordsOf(2), 0);
  EXPECT_EQ(m_set->SelectedIndex(), 0);
}

TEST_F(CatalogueTest, DeletingTheOnlyReportOfARecordDeletesTheRecordAndEveryCompanion) {
  m_names.push_back({"Ranged"});
  // A multi-range field with two ranges stores a companion record besides the definition, so the
  // report owns several records to delete.
  m_design = [](ReportDefinition& def) {
    def = oneField("B08");
    def.ReportFields[1].RangeType = "I";
    def.ReportFields[1].MultiRange = true;
    def.ReportFields[1].DisplayWidth = 2;
    def.MultipleRanges[1] = {"01", "02"};
  };
  ASSERT_EQ(AddReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Done);
  m_annotation = "note";
  ASSERT_EQ(AnnotateReport(*m_set, m_dialogs), CatalogueOutcome::Done);
  EXPECT_EQ(recordsOf(1), 3);  // definition, multiple ranges, annotation
  m_ui.queueAnswer(Answer::Ok);
  ASSERT_EQ(DeleteReport(*m_set, m_files), CatalogueOutcome::Done);
  // The directory entry, the definition and both companions are gone, and nothing remains
  // selected.
  EXPECT_TRUE(directoryTexts().empty());
  EXPECT_EQ(recordsOf(1), 0);
  EXPECT_EQ(m_set->Selected(), nullptr);
}

TEST_F(CatalogueTest, DeleteRefusalsAndCancel) {
  // With no selection, Delete refuses with a message ending in a full stop, unlike Copy's.
  EXPECT_EQ(DeleteReport(*m_set, m_files), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), "No report name selected.");
  add("Kept");
  m_ui.queueAnswer(Answer::Cancel);
  // Cancel at the confirmation keeps both the list entry and the report's single record.
  EXPECT_EQ(DeleteReport(*m_set, m_files), CatalogueOutcome::Cancelled);
  EXPECT_EQ(names(), (std::vector<std::string>{"Kept"}));
  EXPECT_EQ(recordsOf(1), 1);
}

TEST_F(CatalogueTest, StackedReportAsksTheStackQuestionOnDelete) {
  add("Stacked");
  add("Other");
  // Lower-case and upper-case file names are both scanned; only WEEKLY.X99 names the report for
  // this family.
  writeStack("monthly.x99", "VT", "Stacked");  // another family's code: no match
  writeStack("WEEKLY.X99", "VC", "Stacked");
  select("Stacked");
  m_ui.queueAnswer(Answer::No);
  // No to the stack question cancels the delete; the question quotes the full path of the matching
  // stack file.
  EXPECT_EQ(DeleteReport(*m_set, m_files), CatalogueOutcome::Cancelled);
  EXPECT_EQ(m_ui.lastText(),
            "The VEXO report Stacked appears in the stack " + m_data.file("WEEKLY.X99") +
                ".\r\rIf you continue with deleting this report, you should also remove this report "
                "from the stack.\r\rContinue with deleting this report?");
  EXPECT_EQ(names().size(), 2u);

  m_ui.queueAnswer(Answer::Yes);  // no second confirmation after Yes
  EXPECT_EQ(DeleteReport(*m_set, m_files), CatalogueOutcome::Done);
  EXPECT_EQ(names(), (std::vector<std::string>{"Other"}));
}

// ---- Rename -------------------------------------------------------------------------------------

TEST_F(CatalogueTest, RenameChangesOnlyTheRenamedReportsEntry) {
  // AB is the tail of XAB; renaming AB must leave XAB's entry alone, so entries are matched whole,
  // not by searching the text.
  add("XAB");
  add("AB");
  select("AB");
  m_names.push_back({"A new name that is too long"});
  // The new name is cut to 14 characters in the directory and the list, and the definition under
  // number 2 is untouched.
  ASSERT_EQ(RenameReport(*m_set, m_dialogs, m_files), CatalogueOutcome::Done);
  EXPECT_EQ(m_captions.back(), "Enter new name for 'AB'");
  EXPECT_EQ(directoryTexts(), (std::vector<std::string>{"XAB             1A new name tha  2"}));
  EXPECT_EQ(m_set->Selected()->name, "A new name tha");
  ReportDefinition loaded;
  ASSERT_EQ(m_set->FileToFields(loaded, m_set->SelectedIndex(), {}), LoadOutcome::Loaded);
  EXPECT_EQ(loaded, oneField("A02"));
}

TEST_F(CatalogueTest, RenameRefusesANameInUse) {
  add("One");
  add("Two");
  select("Two");
  m_names.push_back({"One"});
  // Renaming to another listed name is refused and nothing changes; without a selection Rename
  // asks for one.
  EXPECT_EQ(RenameReport(*m_set, m_dialogs, m_files), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), "One already used");
  EXPECT_EQ(names(), (std::vector<std::string>{"One", "Two"}));
  m_set->Select(-1);
  EXPECT_EQ(RenameReport(*m_set, m_dialogs, m_files), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), "Please select the report whose name you wish to change.");
}

TEST_F(CatalogueTest, RenameOfAStackedReportAnsweredNoChangesNothing) {
  add("Stacked");
  writeStack("daily.x99", "VC", "Stacked");
  select("Stacked");
  // The UI answer and the queued name come from separate queues, so their order here does not
  // matter; No at the stack question cancels the rename.
  m_ui.queueAnswer(Answer::No);
  m_names.push_back({"Renamed"});
  EXPECT_EQ(RenameReport(*m_set, m_dialogs, m_files), CatalogueOutcome::Cancelled);
  EXPECT_NE(m_ui.lastText().find("If you continue with changing the report name, the stack will not run "
                                 "properly until you make the desired corrections to the report stack."
                                 "\r\rContinue with this operation?"),
            std::string::npos);
  EXPECT_EQ(names(), (std::vector<std::string>{"Stacked"}));
}

TEST_F(CatalogueTest, RenameThatCannotUpdateLeavesTheSetUnchanged) {
  add("Before");
  select("Before");
  m_names.push_back({"After"});
  // Another station holds the directory record.
  re::BtrieveCall other;
  ASSERT_EQ(other.open(m_set->FilePath()), 0);
  std::string record(71, '\0');
  std::uint32_t length = 71;
  ASSERT_EQ(other.execute(re::kOpGetFirst + re::kBiasLockNoWait, record.data(), length), 0);
  m_ui.queueAnswer(Answer::No);  // to "A record lock was encountered.  Retry?"
  // The lock raises the retry question; No ends the rename as Failed with the contact text, and
  // once the lock is released the list still shows the old name and the rename slot has been
  // closed.
  EXPECT_EQ(RenameReport(*m_set, m_dialogs, m_files), CatalogueOutcome::Failed);
  ASSERT_GE(m_ui.shown().size(), 2u);
  EXPECT_EQ(m_ui.shown()[m_ui.shown().size() - 2].text, "A record lock was encountered.  Retry?");
  EXPECT_EQ(m_ui.lastText(), "Unable to change the report name at this time." + kContact);
  other.close();
  EXPECT_EQ(names(), (std::vector<std::string>{"Before"}));
  EXPECT_FALSE(m_files.BtrIsOpen(kRenameSlot));
}

TEST_F(CatalogueTest, UnreadableStackFileIsReportedAndTheSearchGoesOn) {
  add("Stacked");
  // A plain text file with the stack extension cannot be opened as a record file.
  std::ofstream(m_data.file("broken.x99")) << "not a record file";
  writeStack("good.x99", "VC", "Stacked");
  // The unreadable file is reported, yet the scan continues and returns the path of the stack that
  // names the report; the stack-check slot is closed afterwards, and for a family whose code no
  // stack carries the result is nullopt.
  EXPECT_EQ(CheckStacksForReportName(m_files, m_data.path(), ReportFamily::Cases, "Stacked"),
            m_data.file("good.x99"));
  EXPECT_EQ(m_ui.shown().front().text, "Unable to open the stack file " + m_data.file("broken.x99"));
  EXPECT_FALSE(m_files.BtrIsOpen(kStackCheckSlot));
  EXPECT_EQ(CheckStacksForReportName(m_files, m_data.path(), ReportFamily::DocketCalendar, "Stacked"),
            std::nullopt);
}

TEST_F(CatalogueTest, ClosedSetIsReportedByEveryOperation) {
  add("Any");
  // After Close each operation fails; only the last shown message is checked, and a designer count
  // of 1 shows Add failed before opening the designer.
  m_set->Close();
  const std::string message = "Unable to open the file " + m_data.file("vcsdat07.qf") + kContact;
  m_names.push_back({"New"});
  EXPECT_EQ(AddReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Failed);
  EXPECT_EQ(CopyReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Failed);
  EXPECT_EQ(DeleteReport(*m_set, m_files), CatalogueOutcome::Failed);
  EXPECT_EQ(RenameReport(*m_set, m_dialogs, m_files), CatalogueOutcome::Failed);
  EXPECT_EQ(AnnotateReport(*m_set, m_dialogs), CatalogueOutcome::Failed);
  EXPECT_EQ(m_ui.lastText(), message);
  EXPECT_EQ(m_designerShown, 1);
}

// ---- Faults of the file ----------------------------------------------------------------------------

TEST_F(CatalogueTest, FileFaultsAreReportedAndChangeNothing) {
  add("Alpha");
  add("Bravo");
  const std::vector<std::string> directory = directoryTexts();
  // Installs a fault hook on the set's table that answers disk full for the nth call of
  // `operation` only; count lives in the mutable lambda, so each installation starts again from
  // zero.
  auto failNth = [this](int operation, int nth) {
    m_set->Table().setFaultHook([operation, nth, count = 0](int op) mutable {
      return op == operation && ++count == nth ? re::status::kDiskFull : 0;
    });
  };
  struct Case {
    const char* name;
    std::function<CatalogueOutcome()> run;
    std::string message;  // how the shown error begins
  };
  const Case cases[] = {
      {"delete failing after its directory slot was freed",
       [&] {
         // The confirmation is answered before the first delete call fails.
         failNth(re::kOpDelete, 1);
         m_ui.queueAnswer(Answer::Ok);
         return DeleteReport(*m_set, m_files);
       },
       "Unable to delete this report at this time.\r\rThis record could not be deleted"},
      {"add whose name cannot be registered",
       [&] {
         // The first update is the one that registers the new name, so the add fails before any
         // definition is stored.
         failNth(re::kOpUpdate, 1);
         m_names.push_back({"Charlie"});
         m_design = [](ReportDefinition& def) { def = oneField("A03"); };
         return AddReport(*m_set, m_def, m_dialogs);
       },
       "Unable to write new report name to file." + kContact},
      {"copy failing after its name was registered",
       [&] {
         // The name is registered, then the first insert, the definition's record, fails.
         failNth(re::kOpInsert, 1);
         m_names.push_back({"Charlie"});
         return CopyReport(*m_set, m_def, m_dialogs);
       },
       "Quillcastor was unable to save the changes you made.\r\rThis record could not be written"},
      {"rename of a set that cannot be opened",
       [&] {
         // Opening kRenameSlot beforehand means Rename cannot open the set's file in that slot.
         m_files.BtrOpenFile(kRenameSlot, m_set->FilePath(), 0);  // the slot is taken
         m_names.push_back({"Charlie"});
         return RenameReport(*m_set, m_dialogs, m_files);
       },
       "Unable to the open or read the file " + m_set->FilePath()},
  };
  for (const Case& c : cases) {
    select("Bravo");
    EXPECT_EQ(c.run(), CatalogueOutcome::Failed) << c.name;
    // rfind at position 0 checks that the shown text begins with the case's message.
    EXPECT_EQ(m_ui.lastText().rfind(c.message, 0), 0u) << c.name << ": " << m_ui.lastText();
    // Rename's read failure names the file and nothing more.
    if (std::string(c.name).rfind("rename", 0) == 0) {
      EXPECT_EQ(m_ui.lastText(), c.message);
    }
    // The hook and the designer edit are removed and the lists rebuilt, so each case is checked
    // against the file alone: both reports and the directory are as before, and number 3, which a
    // new report would take, has no record.
    m_set->Table().setFaultHook(nullptr);
    m_design = nullptr;
    m_set->BuildLists();
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Bravo"})) << c.name;
    EXPECT_EQ(directoryTexts(), directory) << c.name;
    EXPECT_EQ(recordsOf(1), 1) << c.name;
    EXPECT_EQ(recordsOf(2), 1) << c.name;
    EXPECT_EQ(recordsOf(3), 0) << c.name;
  }
  // The slot opened for the rename case is not left open.
  EXPECT_FALSE(m_files.BtrIsOpen(kRenameSlot));
}

TEST_F(CatalogueTest, DeleteOfAReportGoneFromItsDirectoryRecordIsRefused) {
  add("Gone");
  // Another station freed the slot behind this list.
  TitanTable& table = m_set->Table();
  // Positions the table on Gone's directory record and blanks its 51 characters of text, as
  // another workstation's delete would.
  ASSERT_TRUE(table.findAutoInc(m_set->Reports()[0].directoryAutoInc));
  table.post({{"rptdata", std::string(51, ' ')}});
  m_ui.queueAnswer(Answer::Ok);
  // The delete is refused with the reread list now empty, and Gone's definition record under
  // number 1 is left in place.
  EXPECT_EQ(DeleteReport(*m_set, m_files), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), "The report Gone was changed by another workstation; the list is shown again.");
  EXPECT_TRUE(names().empty());
  EXPECT_EQ(recordsOf(1), 1);
}

// ---- Another workstation changes the set meanwhile --------------------------------------------------

// A name another workstation added after the list was read is said to be
// that, and the list is shown again with it; one the list shows is "...
// already used".
TEST_F(CatalogueTest, NamesAreCheckedAgainstTheFileNotOnlyTheList) {
  add("Client List");
  // Written through the other window, so m_set's list does not show it yet.
  addedElsewhere("Exported", "A05");  // after this list was read
  m_names.push_back({"Exported"});
  // The name is checked against the file: the refusal says it was added elsewhere, the designer
  // does not open, and the list is reread, so a second try gets the ordinary duplicate message.
  EXPECT_EQ(AddReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), AddedElsewhereText("Exported"));
  EXPECT_EQ(m_designerShown, 1);  // the first add's only
  EXPECT_EQ(names(), (std::vector<std::string>{"Client List", "Exported"}));
  m_names.push_back({"Exported"});
  EXPECT_EQ(AddReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), "Exported already used");

  // A copy named as a report added elsewhere since.
  addedElsewhere("Copy By V3", "A03");
  select("Client List");
  m_names.push_back({"Copy By V3"});
  EXPECT_EQ(CopyReport(*m_set, m_def, m_dialogs), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), AddedElsewhereText("Copy By V3"));
  EXPECT_EQ(names(), (std::vector<std::string>{"Client List", "Copy By V3", "Exported"}));
  // The refused copy leaves the other workstation's fields under that name.
  EXPECT_EQ(loaded("Copy By V3"), oneField("A03"));

  // A rename to a name taken while its dialog was open.
  select("Client List");
  // From here on the name dialog itself adds the name elsewhere before answering, so the check
  // must happen after the dialog closes.
  m_dialogs.askReportName = [this](const std::string&, bool) -> std::optional<NameAnswer> {
    addedElsewhere("Taken", "A07");
    return NameAnswer{"Taken"};
  };
  EXPECT_EQ(RenameReport(*m_set, m_dialogs, m_files), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), AddedElsewhereText("Taken"));
  EXPECT_EQ(names(), (std::vector<std::string>{"Client List", "Copy By V3", "Exported", "Taken"}));
}

TEST_F(CatalogueTest, NewReportWhoseNameIsTakenWhileTheDesignerIsOpenIsRefused) {
  add("Original", "A07");
  struct Case {
    const char* name;
    std::function<CatalogueOutcome()> run;
  };
  const Case cases[] = {
      {"Added", [this] { return AddReport(*m_set, m_def, m_dialogs); }},
      {"Copied", [this] { return CopyReport(*m_set, m_def, m_dialogs); }},
  };
  for (const Case& c : cases) {
    select("Original");
    m_names.push_back({c.name});
    // The designer adds the same name elsewhere in the middle of the design; captures c by
    // reference, which lives for the whole iteration.
    m_design = [&](ReportDefinition& def) {
      addedElsewhere(c.name, "A05");
      def = oneField("A03");
    };
    EXPECT_EQ(c.run(), CatalogueOutcome::Refused) << c.name;
    EXPECT_EQ(m_ui.lastText(), std::string("A report named ") + c.name +
                                   " was added by another workstation; the list is shown again.");
    const std::vector<std::string> listed = names();
    // The name is listed once and the file holds the other workstation's A05 fields, not this
    // design's A03.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), c.name), 1) << c.name;
    EXPECT_EQ(loaded(c.name), oneField("A05")) << c.name;
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"Added", "Copied", "Original"}));
}

// Every case changes a report whose number was meanwhile given to another report, and must be
// refused without touching the newcomer.
TEST_F(CatalogueTest, ChangesOfAReportReplacedByAnotherWorkstationAreRefused) {
  add("Alpha");
  struct Case {
    const char* name;
    std::function<bool()> refused;
  };
  const Case cases[] = {
      {"Delete",
       [this] {
         m_ui.queueAnswer(Answer::Ok);
         return DeleteReport(*m_set, m_files) == CatalogueOutcome::Refused;
       }},
      {"Rename",
       [this] {
         m_names.push_back({"Renamed"});
         return RenameReport(*m_set, m_dialogs, m_files) == CatalogueOutcome::Refused;
       }},
      {"Annotate",
       [this] {
         m_annotation = "Written over the other report";
         return AnnotateReport(*m_set, m_dialogs) == CatalogueOutcome::Refused;
       }},
      {"Modify",
       [this] {
         ReportDefinition edited = oneField("A09");
         m_set->CurrentReportName = "Cases by Atty";
         m_set->DesignAnnotation = "Written over the other report";
         // FieldsToFile answers Changed, not Saved, and leaves the caller's definition as edited.
         const bool refused = m_set->FieldsToFile(edited) == SaveOutcome::Changed;
         EXPECT_EQ(edited, oneField("A09"));  // the user's edits stay
         m_set->BuildLists();  // as the manager does when the designer closes
         return refused;
       }},
  };
  for (const Case& c : cases) {
    // Alpha is kept through every round so the list is never empty; the report added here is
    // replaced before the operation runs.
    add("Cases by Atty", "A07");
    select("Cases by Atty");
    const int number = m_set->Selected()->number;
    replacedElsewhere("Cases by Atty", "Newer", "A05");
    EXPECT_TRUE(c.refused()) << c.name << ": " << m_ui.lastText();
    // The annotation's text is not lost: the refusal shows it.
    EXPECT_EQ(m_ui.lastText(), c.name == std::string("Annotate")
                                   ? AnnotationGoneText("Cases by Atty", "Written over the other report")
                                   : "The report Cases by Atty was changed by another workstation; the list is shown again.")
        << c.name;
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Newer"})) << c.name;
    // The other workstation's report is whole.
    EXPECT_EQ(loaded("Newer"), oneField("A05")) << c.name;
    // No annotation was written under the reused number.
    EXPECT_EQ(m_set->ReadAnnotation(number), "") << c.name;
    select("Newer");
    // Deleting Newer frees the number so the next round's add can take it again.
    m_ui.queueAnswer(Answer::Ok);
    ASSERT_EQ(DeleteReport(*m_set, m_files), CatalogueOutcome::Done);
  }
}

// ---- Annotate ---------------------------------------------------------------------------------------

TEST_F(CatalogueTest, AnnotateStoresTheConfirmedText) {
  add("Noted");
  m_annotation = "First text";
  ASSERT_EQ(AnnotateReport(*m_set, m_dialogs), CatalogueOutcome::Done);
  // The caption pads the report name with blanks.
  EXPECT_EQ(m_captions.back(), "Full description of Noted         ");
  EXPECT_EQ(m_set->ReportAnnotation, "First text");
  m_annotation.reset();
  // Cancel leaves the stored text; the dialog was offered the saved annotation, which
  // ReadAnnotation still returns for number 1.
  EXPECT_EQ(AnnotateReport(*m_set, m_dialogs), CatalogueOutcome::Cancelled);
  EXPECT_EQ(m_annotationShown, "First text");
  EXPECT_EQ(m_set->ReadAnnotation(1), "First text");
}

// An annotation that cannot be saved (the file fails, the server is gone,
// a lock the user would not wait for) is offered again with the typed
// text: saved on the next OK, or dropped only by the user's Cancel. The
// dialog is told once that the command ended.
TEST_F(CatalogueTest, AnAnnotationThatCannotBeSavedIsOfferedAgainWithTheTypedText) {
  struct Case {
    const char* name;
    std::optional<std::string> secondAnswer;  // the dialog's answer when offered again
    CatalogueOutcome outcome;
    const char* storedAfter;
  };
  const Case cases[] = {
      {"saved on the next OK", std::string("Typed words"), CatalogueOutcome::Done, "Typed words"},
      {"cancelled by the user", std::nullopt, CatalogueOutcome::Cancelled, "Stored words"},
  };
  add("Noted");
  for (const Case& c : cases) {
    // Resets the stored text before each case, since the first case replaces it.
    m_set->WriteAnnotationRecords("Stored words", 1);
    select("Noted");
    std::vector<std::string> offered;
    int ended = 0;
    // The first answer installs a hook making every insert fail, so saving the typed text fails;
    // the second showing removes the hook and answers per case.
    m_dialogs.editAnnotation = [&](const std::string&, const std::string& text) -> std::optional<std::string> {
      offered.push_back(text);
      if (offered.size() == 1) {
        m_set->Table().setFaultHook([](int op) { return op == re::kOpInsert ? re::status::kDiskFull : 0; });
        return std::string("Typed words");
      }
      m_set->Table().setFaultHook(nullptr);
      return c.secondAnswer;
    };
    m_dialogs.endAnnotation = [&] { ++ended; };
    // Clears shown messages so the save failure is the first one.
    m_ui.clear();
    EXPECT_EQ(AnnotateReport(*m_set, m_dialogs), c.outcome) << c.name;
    EXPECT_EQ(offered, (std::vector<std::string>{"Stored words", "Typed words"})) << c.name;
    ASSERT_FALSE(m_ui.shown().empty()) << c.name;
    EXPECT_EQ(m_ui.shown().front().text.rfind("Unable to save the annotation at this time.\r\r", 0), 0u)
        << c.name << ": " << m_ui.shown().front().text;
    EXPECT_EQ(ended, 1) << c.name;
    EXPECT_EQ(m_set->ReadAnnotation(1), c.storedAfter) << c.name;
  }
}

TEST_F(CatalogueTest, AbandonedAddOrCopyLeavesTheSelectedReportsAnnotationToItsNextSave) {
  struct Abandoned {
    const char* name;
    std::function<CatalogueOutcome()> run;
  };
  const Abandoned cases[] = {
      {"add", [this] { return AddReport(*m_set, m_def, m_dialogs); }},
      {"copy without its note", [this] { return CopyReport(*m_set, m_def, m_dialogs); }},
  };
  add("Noted");
  select("Noted");
  m_annotation = "Kept across abandoned designs";
  ASSERT_EQ(AnnotateReport(*m_set, m_dialogs), CatalogueOutcome::Done);
  for (const Abandoned& c : cases) {
    select("Noted");
    // The false member means the copy would not take the note; m_keep false abandons both designs.
    m_names.push_back({"Draft", false});
    m_keep = false;
    ASSERT_EQ(c.run(), CatalogueOutcome::NotKept) << c.name;
    EXPECT_EQ(m_set->ReportAnnotation, "Kept across abandoned designs") << c.name;
    // The selected report is modified and saved; its note was not edited.
    ReportDefinition def;
    ASSERT_EQ(m_set->FileToFields(def, m_set->SelectedIndex(), {}), LoadOutcome::Loaded) << c.name;
    // A real edit so the save writes the definition again; the annotation saved with it must still
    // be the one stored before the abandoned designs.
    def.ReportFields[1].SortOrder = 1;
    m_set->CurrentReportName = "Noted";
    ASSERT_EQ(m_set->FieldsToFile(def), SaveOutcome::Saved) << c.name;
    EXPECT_EQ(m_set->ReadAnnotation(1), "Kept across abandoned designs") << c.name;
  }
}

TEST_F(CatalogueTest, EditedAnnotationIsSavedWithTheDefinition) {
  add("Designed");
  ReportDefinition def;
  ASSERT_EQ(m_set->FileToFields(def, 0, {}), LoadOutcome::Loaded);
  m_set->CurrentReportName = "Designed";
  // Text set in DesignAnnotation is written by the same FieldsToFile call that saves the fields.
  m_set->DesignAnnotation = "Written in the designer";
  ASSERT_EQ(m_set->FieldsToFile(def), SaveOutcome::Saved);
  EXPECT_EQ(m_set->ReadAnnotation(1), "Written in the designer");
}

}  // namespace
}  // namespace vexo::store
