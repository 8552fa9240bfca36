// Two windows on one report set (in one process here; the processes test
// does the same across processes): a save or an annotation over a report
// the other window changed, deleted or renamed since this one loaded it is
// never written unasked, and the user's answer keeps their work.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <utility>

#include "platform/ui/ui.h"
#include "store_test_support.h"
#include "vexos/store/catalogue.h"

namespace vexo::store {
namespace {

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::ScopedUi;
using platform::ui::ScriptedUi;

ReportDefinition fields(std::initializer_list<const char*> codes) {
  ReportDefinition def;
  int column = 0;
  for (const char* code : codes) {
    TFld& f = def.ReportFields[++column];
    f.Code = code;
    f.Kind = "C";
    f.Column = column;
    f.Line = 1;
    f.EffectiveWidth = 12;
  }
  return def;
}

// What the report held, what each window makes of it.
const ReportDefinition kOriginal = fields({"A01", "A02", "A03", "A04", "A05"});
// kMine and kTheirs differ only in column 6, so comparing a stored definition against them shows
// whose save was written.
const ReportDefinition kMine = fields({"A01", "A02", "A03", "A04", "A05", "A07"});    // column 6: last name
const ReportDefinition kTheirs = fields({"A01", "A02", "A03", "A04", "A05", "A11"});  // column 6: city

class SaveConflictTest : public ::testing::Test {
 protected:
  // Every test starts from fresh(): both windows are open on a new folder that holds two reports.
  void SetUp() override { fresh(); }

  // A set of its own: Client List, and Cases by Atty as it was loaded.
  void fresh() {
    // The windows are destroyed before m_data is replaced, so no set is still open on the old
    // folder when it is deleted.
    m_mine.reset();
    m_theirs.reset();
    m_data = std::make_unique<testing::TempFolder>();
    m_mine = window();
    m_theirs = window();
    // Both reports are added through this window. The other window opened before they existed, so
    // it must rebuild its list to see them.
    add(*m_mine, "Client List", fields({"A02"}));
    add(*m_mine, "Cases by Atty", kOriginal);
    m_theirs->BuildLists();
  }

  // Each call opens an independent set on the same data folder. This is how the tests get a second
  // window and a fresh reader. EXPECT is used because ASSERT cannot return a value.
  std::unique_ptr<ReportSet> window() {
    auto set = std::make_unique<ReportSet>(ReportFamily::Cases, m_data->path(), testing::ProgramFolder(), "07");
    EXPECT_EQ(set->Open(), OpenResult::Opened);
    return set;
  }

  // The dialogs are scripted from the fixture's queues. askReportName records each caption and
  // answers nothing once m_names is empty. showDesigner replaces the definition with a copy of
  // `design`. editAnnotation records the text it was offered.
  CatalogueDialogs dialogs(const ReportDefinition& design = {}) {
    CatalogueDialogs d;
    d.askReportName = [this](const std::string& caption, bool) -> std::optional<NameAnswer> {
      m_asked.push_back(caption);
      if (m_names.empty()) return std::nullopt;
      NameAnswer answer{m_names.front()};
      m_names.pop_front();
      return answer;
    };
    d.showDesigner = [design](ReportDefinition& def, ReportSet&) {
      def = design;
      return true;
    };
    d.editAnnotation = [this](const std::string&, const std::string& text) -> std::optional<std::string> {
      // std::exchange empties the hook before running it, so it runs only on the first showing
      // even when the dialog is reopened after a question.
      if (m_whileEditing) std::exchange(m_whileEditing, nullptr)();
      m_annotationShown.push_back(text);
      if (m_annotations.empty()) return std::nullopt;
      std::string answer = m_annotations.front();
      m_annotations.pop_front();
      return answer;
    };
    return d;
  }

  void add(ReportSet& set, const std::string& name, const ReportDefinition& design) {
    m_names.push_back(name);
    ReportDefinition def;
    // An ASSERT failure here ends only this helper, not the calling test. The UI's last text is
    // printed to explain it.
    ASSERT_EQ(AddReport(set, def, dialogs(design)), CatalogueOutcome::Done) << m_ui.lastText();
  }

  // The list is rebuilt first, so reports that the other window added, renamed or deleted are
  // found by their current names.
  static void select(ReportSet& set, const std::string& name) {
    set.BuildLists();
    const auto index = set.FindReport(name);
    ASSERT_TRUE(index.has_value()) << name;
    set.Select(static_cast<int>(*index));
  }

  // Modify's load: the selected report into a definition.
  static ReportDefinition load(ReportSet& set, const std::string& name) {
    select(set, name);
    ReportDefinition def;
    // The definition is returned even when the load fails; the EXPECT records the failure.
    EXPECT_EQ(set.FileToFields(def, set.SelectedIndex(), {}), LoadOutcome::Loaded) << name;
    return def;
  }

  // The other window modifies `name` (its annotation as it was) and saves.
  void theyModify(const std::string& name, const ReportDefinition& design) {
    // Loading first gives the other window its own baseline. Passing its current annotation back
    // means only the design changes.
    load(*m_theirs, name);
    ReportDefinition def = design;
    ASSERT_EQ(SaveModifiedReport(*m_theirs, def, *m_theirs->Selected(), m_theirs->ReportAnnotation, dialogs()),
              CatalogueOutcome::Done);
  }

  // What the file holds now, as a fresh window reads it.
  ReportDefinition stored(const std::string& name) {
    // A fresh window reads the files themselves, not a state that either window has cached.
    auto set = window();
    return load(*set, name);
  }
  std::string storedAnnotation(const std::string& name) {
    auto set = window();
    select(*set, name);
    return set->ReportAnnotation;
  }
  std::vector<std::string> names() {
    auto set = window();
    std::vector<std::string> result;
    for (const ReportEntry& e : set->Reports()) result.push_back(e.name);
    return result;
  }

  std::unique_ptr<testing::TempFolder> m_data;
  ScriptedUi m_ui;
  // m_scope is declared after m_ui, so the scripted UI is built before the scope and destroyed
  // after it.
  ScopedUi m_scope{m_ui};
  // Both windows are declared after m_data, so they are destroyed before the folder.
  std::unique_ptr<ReportSet> m_mine;
  std::unique_ptr<ReportSet> m_theirs;
  std::deque<std::string> m_names;
  std::vector<std::string> m_asked;
  std::deque<std::string> m_annotations;
  std::vector<std::string> m_annotationShown;
  std::function<void()> m_whileEditing;  // done once, as the annotation dialog is next shown
};

// ---- What a save finds -----------------------------------------------------------------------------

TEST_F(SaveConflictTest, ASaveOverAReportChangedSinceItWasLoadedWritesNothingUnasked) {
  // `change` is what the other window does after this one has loaded. `found` is the conflict the
  // save should report, and `namesAfter` is the list that should remain.
  struct Case {
    const char* name;
    std::function<void()> change;
    SaveConflict found;
    std::vector<std::string> namesAfter;
  };
  const Case cases[] = {
      {"modified and saved", [&] { theyModify("Cases by Atty", kTheirs); }, SaveConflict::Changed,
       {"Cases by Atty", "Client List"}},
      {"deleted, and a new report of the name took its number",
       [&] {
         // The report is deleted and re-added under the same name. The name still exists, so the
         // save finds Changed rather than Gone.
         select(*m_theirs, "Cases by Atty");
         // Ok answers the delete confirmation.
         m_ui.queueAnswer(Answer::Ok);
         ManagerFileTable files;
         ASSERT_EQ(DeleteReport(*m_theirs, files), CatalogueOutcome::Done);
         add(*m_theirs, "Cases by Atty", kTheirs);
       },
       SaveConflict::Changed, {"Cases by Atty", "Client List"}},
      {"renamed",
       [&] {
         select(*m_theirs, "Cases by Atty");
         // "Renamed" answers the rename's name question.
         m_names.push_back("Renamed");
         ManagerFileTable files;
         ASSERT_EQ(RenameReport(*m_theirs, dialogs(), files), CatalogueOutcome::Done);
       },
       SaveConflict::Gone, {"Client List", "Renamed"}},
  };
  for (const Case& c : cases) {
    fresh();
    // The load sets this window's baseline before the other window acts. The edit then replaces
    // the whole definition.
    ReportDefinition edited = load(*m_mine, "Cases by Atty");
    edited = kMine;
    c.change();
    // This snapshot of what the other window left is compared at the end to prove nothing was
    // written over it. In the renamed case it is read under "Renamed".
    const ReportDefinition theirs = stored(c.found == SaveConflict::Gone ? "Renamed" : "Cases by Atty");
    // Clearing the UI means only the messages shown by the saves below are checked.
    m_ui.clear();
    // The save is aimed at the name as this window knew it, even when that report has since been
    // renamed.
    m_mine->CurrentReportName = "Cases by Atty";
    SaveConflict conflict = SaveConflict::None;
    // When given a conflict out-parameter, the save only reports the conflict and shows nothing,
    // leaving the question to its caller.
    EXPECT_EQ(m_mine->FieldsToFile(edited, conflict), SaveOutcome::Changed) << c.name;
    EXPECT_EQ(conflict, c.found) << c.name;
    EXPECT_TRUE(m_ui.shown().empty()) << c.name << ": " << m_ui.lastText();
    EXPECT_EQ(edited, kMine) << c.name;
    // Without a caller to ask, the save says so.
    EXPECT_EQ(m_mine->FieldsToFile(edited), SaveOutcome::Changed) << c.name;
    // Both Changed and Gone give this same message when there is no caller to ask.
    EXPECT_EQ(m_ui.lastText(), "The report Cases by Atty was changed by another workstation; the list is shown again.")
        << c.name;
    // Neither save wrote anything: the list and the definition are just as the other window left
    // them.
    EXPECT_EQ(names(), c.namesAfter) << c.name;
    EXPECT_EQ(stored(c.found == SaveConflict::Gone ? "Renamed" : "Cases by Atty"), theirs) << c.name;
  }
}

TEST_F(SaveConflictTest, AnotherAnnotationCountsOnlyWhenTheSaveWritesOne) {
  // This window shows the report's (empty) annotation; theirs is written
  // before Modify loads the definition.
  select(*m_mine, "Cases by Atty");
  // The entry is copied before the other window writes its annotation, so it holds what this
  // window loaded.
  const ReportEntry report = *m_mine->Selected();
  select(*m_theirs, "Cases by Atty");
  m_annotations.push_back("Theirs");
  ASSERT_EQ(AnnotateReport(*m_theirs, dialogs()), CatalogueOutcome::Done);
  ReportDefinition edited;
  // This definition is loaded after their annotation was written, so only the annotation differs
  // from this window's view.
  ASSERT_EQ(m_mine->FileToFields(edited, m_mine->SelectedIndex(), {}), LoadOutcome::Loaded);

  // The design leaves the annotation as it was: theirs stays, the design is stored.
  edited = kMine;
  // "" matches the empty annotation this window showed, so no annotation is written and their
  // newer text is no conflict.
  EXPECT_EQ(SaveModifiedReport(*m_mine, edited, report, "", dialogs()), CatalogueOutcome::Done);
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  EXPECT_EQ(stored("Cases by Atty"), kMine);
  EXPECT_EQ(storedAnnotation("Cases by Atty"), "Theirs");

  // A design that changed it too is asked about (going back here).
  edited = kMine;
  // Cancel answers the conflict question, so nothing is saved.
  m_ui.queueAnswer(Answer::Cancel);
  EXPECT_EQ(SaveModifiedReport(*m_mine, edited, report, "Mine", dialogs()), CatalogueOutcome::Cancelled);
  EXPECT_EQ(m_ui.lastText(), SaveConflictQuestion("Cases by Atty", SaveConflict::Changed, true));
  EXPECT_EQ(storedAnnotation("Cases by Atty"), "Theirs");
}

// ---- What the user chooses ------------------------------------------------------------------------------

TEST_F(SaveConflictTest, TheAnswerDecidesWhereTheDesignGoesAndNothingIsLost) {
  struct Case {
    const char* name;
    std::vector<Answer> answers;
    std::vector<std::string> newNames;
    CatalogueOutcome outcome;
    ReportDefinition storedAfter;  // "Cases by Atty"
    std::vector<std::string> namesAfter;
    int questions;
  };
  // Each case gives the answers and names in order. For "a used name, then going back", Yes asks
  // for a name, "Client List" is taken, the question comes again, and Cancel leaves theirs. For
  // "no name given", "" also brings the question back, and then "Mine" is saved.
  const Case cases[] = {
      {"going back", {Answer::Cancel}, {}, CatalogueOutcome::Cancelled, kTheirs, {"Cases by Atty", "Client List"}, 1},
      {"replacing theirs knowingly", {Answer::No}, {}, CatalogueOutcome::Done, kMine,
       {"Cases by Atty", "Client List"}, 1},
      {"under another name", {Answer::Yes}, {"Mine"}, CatalogueOutcome::Done, kTheirs,
       {"Cases by Atty", "Client List", "Mine"}, 1},
      {"a used name, then going back", {Answer::Yes, Answer::Cancel}, {"Client List"}, CatalogueOutcome::Cancelled,
       kTheirs, {"Cases by Atty", "Client List"}, 2},
      {"no name given, then another name", {Answer::Yes, Answer::Yes}, {"", "Mine"}, CatalogueOutcome::Done, kTheirs,
       {"Cases by Atty", "Client List", "Mine"}, 2},
  };
  for (const Case& c : cases) {
    fresh();
    ReportDefinition edited = load(*m_mine, "Cases by Atty");
    const ReportEntry report = *m_mine->Selected();
    edited = kMine;
    // The other window saves after this one loaded, so every case meets a Changed conflict.
    theyModify("Cases by Atty", kTheirs);
    m_ui.clear();
    for (Answer answer : c.answers) m_ui.queueAnswer(answer);
    // assign drops any names left over from an earlier case.
    m_names.assign(c.newNames.begin(), c.newNames.end());
    EXPECT_EQ(SaveModifiedReport(*m_mine, edited, report, "", dialogs()), c.outcome) << c.name;
    int questions = 0;
    for (const auto& shown : m_ui.shown()) {
      // Only the three-button conflict questions are counted; other messages shown along the way
      // are not.
      if (shown.buttons != Buttons::YesNoCancel) continue;
      EXPECT_EQ(shown.text, SaveConflictQuestion("Cases by Atty", SaveConflict::Changed, true)) << c.name;
      ++questions;
    }
    EXPECT_EQ(questions, c.questions) << c.name;
    EXPECT_EQ(stored("Cases by Atty"), c.storedAfter) << c.name;
    EXPECT_EQ(names(), c.namesAfter) << c.name;
    if (c.outcome == CatalogueOutcome::Cancelled) {
      EXPECT_EQ(edited, kMine) << c.name;  // the design is kept
    }
    // Three names means a new report was created, and it must hold this window's design.
    if (c.namesAfter.size() == 3) {
      EXPECT_EQ(stored("Mine"), kMine) << c.name;
    }
  }
  // The question's exact wording, with its paragraphs separated by "\r\r".
  EXPECT_EQ(SaveConflictQuestion("Cases by Atty", SaveConflict::Changed, true),
            "The report Cases by Atty was changed by another workstation since you opened it.\r\rYes saves your "
            "design as a new report under another name, No replaces the other workstation's changes with your "
            "design, Cancel goes back to your design.");
}

TEST_F(SaveConflictTest, AReportDeletedOrRenamedMeanwhileIsSavedAsANewReport) {
  struct Case {
    const char* name;
    bool nameTakenAgain;  // another report has the name now
    std::vector<Answer> answers;
    std::vector<std::string> newNames;
    const char* savedAs;
    std::vector<std::string> namesAfter;
  };
  // If the name is still free, Yes recreates "Cases by Atty" and No asks for a name. If the name
  // was taken again, Yes asks for another name and No goes back. Either way "Renamed" stays.
  const Case cases[] = {
      {"under its own name", false, {Answer::Yes}, {}, "Cases by Atty", {"Cases by Atty", "Client List", "Renamed"}},
      {"under another name", false, {Answer::No}, {"Mine"}, "Mine", {"Client List", "Mine", "Renamed"}},
      {"its name taken: another name", true, {Answer::Yes}, {"Mine"}, "Mine",
       {"Cases by Atty", "Client List", "Mine", "Renamed"}},
      {"its name taken: going back", true, {Answer::No}, {}, nullptr, {"Cases by Atty", "Client List", "Renamed"}},
  };
  for (const Case& c : cases) {
    fresh();
    ReportDefinition edited = load(*m_mine, "Cases by Atty");
    const ReportEntry report = *m_mine->Selected();
    edited = kMine;
    select(*m_theirs, "Cases by Atty");
    m_names.push_back("Renamed");
    ManagerFileTable files;
    ASSERT_EQ(RenameReport(*m_theirs, dialogs(), files), CatalogueOutcome::Done);
    // Adding a report under the old name makes the question's last argument false in the check
    // below.
    if (c.nameTakenAgain) add(*m_theirs, "Cases by Atty", kTheirs);
    m_ui.clear();
    for (Answer answer : c.answers) m_ui.queueAnswer(answer);
    m_names.assign(c.newNames.begin(), c.newNames.end());
    // "Mine too" is the annotation passed in, and it must be stored with whichever report is
    // created.
    const CatalogueOutcome outcome = SaveModifiedReport(*m_mine, edited, report, "Mine too", dialogs());
    ASSERT_FALSE(m_ui.shown().empty()) << c.name;
    EXPECT_EQ(m_ui.shown().front().text, SaveConflictQuestion("Cases by Atty", SaveConflict::Gone, !c.nameTakenAgain))
        << c.name;
    EXPECT_EQ(outcome, c.savedAs ? CatalogueOutcome::Done : CatalogueOutcome::Cancelled) << c.name;
    EXPECT_EQ(names(), c.namesAfter) << c.name;
    // In every case the renamed report still holds the original definition.
    EXPECT_EQ(stored("Renamed"), kOriginal) << c.name;
    if (c.savedAs) {
      EXPECT_EQ(stored(c.savedAs), kMine) << c.name;
      EXPECT_EQ(storedAnnotation(c.savedAs), "Mine too") << c.name;
      // This window's selection moves to the report that was just saved.
      EXPECT_EQ(m_mine->Selected()->name, c.savedAs) << c.name;
    }
    if (c.nameTakenAgain) {
      EXPECT_EQ(stored("Cases by Atty"), kTheirs) << c.name;
    }
  }
}

// A further change while the question is open is found again: the user
// replaces only what they were told about.
TEST_F(SaveConflictTest, ReplacingKnowinglyReplacesOnlyTheChangeThatWasShown) {
  // This UI answers No (replace) to every question. On the first question it also runs
  // `meanwhile`, so another save lands while that question is open.
  class ChangingUi : public platform::ui::Ui {
   public:
    std::function<void()> meanwhile;
    std::vector<std::string> asked;
    Answer show(platform::ui::Kind, const std::string& text, Buttons) override {
      asked.push_back(text);
      // exchange clears the hook before calling it, so the second question runs nothing.
      if (meanwhile) std::exchange(meanwhile, nullptr)();
      return Answer::No;  // replace
    }
    void showProgress(const std::string&) override {}
  } ui;
  ReportDefinition edited = load(*m_mine, "Cases by Atty");
  const ReportEntry report = *m_mine->Selected();
  edited = kMine;
  theyModify("Cases by Atty", kTheirs);
  ScopedUi scope(ui);
  // The second change, a single A09 field, is written while the first question is open.
  ui.meanwhile = [&] { theyModify("Cases by Atty", fields({"A09"})); };
  EXPECT_EQ(SaveModifiedReport(*m_mine, edited, report, "", dialogs()), CatalogueOutcome::Done);
  // The second change is found and asked about too, so there are two questions. The second No also
  // replaces it.
  EXPECT_EQ(ui.asked.size(), 2u);
  EXPECT_EQ(stored("Cases by Atty"), kMine);
}

// ---- Annotate against annotate --------------------------------------------------------------------------

// The other window annotates the report while this one's annotation dialog
// is open.
TEST_F(SaveConflictTest, AnAnnotationWrittenMeanwhileIsReplacedOnlyOnceSeen) {
  struct Case {
    const char* name;
    Answer answer;
    std::vector<std::string> edits;  // the dialog's answers after the first
    CatalogueOutcome outcome;
    const char* storedAfter;
  };
  // Yes, the answer Enter gives, keeps the other text.
  const Case cases[] = {
      {"replaced", Answer::No, {}, CatalogueOutcome::Done, "Mine"},
      {"edited again", Answer::Yes, {"Mine, after theirs"}, CatalogueOutcome::Done, "Mine, after theirs"},
      {"given up", Answer::Yes, {}, CatalogueOutcome::Cancelled, "Theirs"},
  };
  // In "replaced", No writes "Mine". In "edited again", Yes reopens the dialog with "Mine", and it
  // returns the new text without a second question. In "given up", the reopened dialog has no
  // answer left, so the result is Cancelled and "Theirs" stays.
  for (const Case& c : cases) {
    fresh();
    select(*m_mine, "Cases by Atty");
    select(*m_theirs, "Cases by Atty");
    // The hook fires when this window's dialog first opens. It writes "Theirs" through separate
    // dialogs, so m_annotations is not consumed.
    m_whileEditing = [this] {
      CatalogueDialogs theirs;
      theirs.editAnnotation = [](const std::string&, const std::string&) { return std::optional<std::string>("Theirs"); };
      ASSERT_EQ(AnnotateReport(*m_theirs, theirs), CatalogueOutcome::Done);
    };
    m_ui.clear();
    m_ui.queueAnswer(c.answer);
    // "Mine" is the first dialog answer, and the case's edits follow it.
    m_annotations = {"Mine"};
    m_annotations.insert(m_annotations.end(), c.edits.begin(), c.edits.end());
    m_annotationShown.clear();
    EXPECT_EQ(AnnotateReport(*m_mine, dialogs()), c.outcome) << c.name;
    // Exactly one question is shown, even when the dialog is reopened and saved again.
    ASSERT_EQ(m_ui.shown().size(), 1u) << c.name;
    EXPECT_EQ(m_ui.shown()[0].text,
              "The annotation of the report Cases by Atty was changed by another workstation since you opened it. "
              "It reads now:\r\rTheirs\r\rKeep it? Yes keeps it and goes back to yours, No replaces it with yours.")
        << c.name;
    // Going back shows the user's own text again.
    if (c.answer == Answer::Yes) {
      EXPECT_EQ(m_annotationShown.back(), "Mine") << c.name;
    }
    EXPECT_EQ(storedAnnotation("Cases by Atty"), c.storedAfter) << c.name;
    // This window's cached annotation matches what was stored.
    EXPECT_EQ(m_mine->ReportAnnotation, c.storedAfter) << c.name;
  }
}

// Annotate starts from the annotation as stored when it is chosen, not as
// it was read when the report was selected: the other window's newer text
// is offered for editing, and saving asks nothing.
TEST_F(SaveConflictTest, AnnotateStartsFromTheAnnotationStoredWhenItIsChosen) {
  select(*m_mine, "Cases by Atty");
  select(*m_theirs, "Cases by Atty");
  // The other window writes "Theirs" after this window selected the report and read the old, empty
  // annotation.
  m_annotations = {"Theirs"};
  ASSERT_EQ(AnnotateReport(*m_theirs, dialogs()), CatalogueOutcome::Done);
  m_ui.clear();
  m_annotations = {"Theirs, and mine"};
  m_annotationShown.clear();
  EXPECT_EQ(AnnotateReport(*m_mine, dialogs()), CatalogueOutcome::Done);
  // The dialog was offered "Theirs", the text stored when Annotate was chosen, not the empty text
  // read at selection.
  EXPECT_EQ(m_annotationShown, std::vector<std::string>{"Theirs"});
  // No question is shown, because the edit began from the current stored text.
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  EXPECT_EQ(storedAnnotation("Cases by Atty"), "Theirs, and mine");
}

}  // namespace
}  // namespace vexo::store
