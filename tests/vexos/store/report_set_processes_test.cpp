// Two real processes on one workstation's report set, as when another
// workstation exports into it while its manager is open, or a second VEXOS
// runs on the same workstation id: nothing one of them stores is lost or
// mixed into the other's reports, and a change that relied on what the other
// changed is refused with the list shown again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <string>

#include "platform/ui/ui.h"
#include "store_test_support.h"
#include "tests/platform/recordengine/child_process.h"
#include "tests/platform/recordengine/engine_fixture.h"
#include "vexos/store/catalogue.h"
#include "vexos/store/workstation_transfer.h"

namespace vexo::store {
namespace {

using platform::ui::Answer;
using platform::ui::ScopedUi;
using platform::ui::ScriptedUi;
using testsupport::Child;

// A report whose fields tell which report it is: `key` picks the field codes
// and their columns and widths.
ReportDefinition signed_(int key) {
  static const char* codes[] = {"A02", "A03", "A05", "A07", "B01", "B08"};
  ReportDefinition def;
  for (int slot = 1; slot <= 3; ++slot) {
    TFld& f = def.ReportFields[slot];
    f.Code = codes[(key + slot) % 6];
    f.Kind = "C";
    f.Column = slot;
    f.Line = 1;
    f.EffectiveWidth = 5 + (key * 7 + slot) % 30;
  }
  return def;
}

// The fields of a definition as "code column width", for a readable failure.
std::vector<std::string> fieldsOf(const ReportDefinition& def) {
  std::vector<std::string> fields;
  for (const TFld& f : def.ReportFields)
    if (!f.Code.empty()) fields.push_back(f.Code + " " + std::to_string(f.Column) + " " + std::to_string(f.EffectiveWidth));
  return fields;
}

UserRightFlags allRights() {
  UserRightFlags rights;
  for (int n = 1; n <= kUserRightCount; ++n) rights.set(n, true);
  return rights;
}

// The set in a data folder (SQLite engine) and on a database server.
class TwoProcessesTest : public ::testing::TestWithParam<platform::recordengine::testing::Engine> {
 protected:
  TwoProcessesTest() : m_data(GetParam()) {}
  void SetUp() override {
    if (!m_data.skipReason().empty()) GTEST_SKIP() << m_data.skipReason();
    if (!m_data.failure().empty()) FAIL() << m_data.failure();
  }
  // A window on workstation `wsid`'s cases set; its list read now.
  std::unique_ptr<ReportSet> window(const std::string& wsid = "01") {
    auto set = std::make_unique<ReportSet>(ReportFamily::Cases, m_data.path(), testing::ProgramFolder(), wsid);
    EXPECT_EQ(set->Open(), OpenResult::Opened);
    return set;
  }
  // The catalogue's dialogs: names from `names`, the designer keeps `design`.
  static CatalogueDialogs dialogs(std::deque<std::string>& names, const ReportDefinition& design) {
    CatalogueDialogs d;
    d.askReportName = [&names](const std::string&, bool) -> std::optional<NameAnswer> {
      if (names.empty()) return std::nullopt;
      NameAnswer answer{names.front()};
      names.pop_front();
      return answer;
    };
    d.showDesigner = [design](ReportDefinition& def, ReportSet&) {
      def = design;
      return true;
    };
    return d;
  }
  static bool add(ReportSet& set, const std::string& name, const ReportDefinition& design) {
    std::deque<std::string> names{name};
    ReportDefinition def;
    return AddReport(set, def, dialogs(names, design)) == CatalogueOutcome::Done;
  }
  static void select(ReportSet& set, const std::string& name) {
    const auto index = set.FindReport(name);
    set.Select(index ? static_cast<int>(*index) : -1);
  }
  static std::vector<std::string> names(const ReportSet& set) {
    std::vector<std::string> result;
    for (const ReportEntry& e : set.Reports()) result.push_back(e.name);
    return result;
  }
  static ReportDefinition load(ReportSet& set, const std::string& name) {
    ReportDefinition def;
    const auto index = set.FindReport(name);
    EXPECT_TRUE(index.has_value()) << name;
    if (index) {
      EXPECT_EQ(set.FileToFields(def, static_cast<int>(*index), {}), LoadOutcome::Loaded) << name;
    }
    return def;
  }

  platform::recordengine::testing::Place m_data;
  ScriptedUi m_ui;
  ScopedUi m_scope{m_ui};
};

// The other process's side: its own UI service, and an exit status that
// says which step failed.
int otherProcess(const std::function<bool()>& steps) {
  ScriptedUi ui;
  ScopedUi scope(ui);
  ui.queueAnswer(Answer::Ok);  // a delete's confirmation
  if (steps()) return 0;
  for (const ScriptedUi::Shown& shown : ui.shown()) std::fprintf(stderr, "the other process was told: %s\n", shown.text.c_str());
  return 1;
}

TEST_P(TwoProcessesTest, SaveOfAReportTheOtherDeletedAndWhoseNumberItReusedIsRefused) {
  {
    auto set = window();
    ASSERT_TRUE(add(*set, "Client List", signed_(1)));
    ASSERT_TRUE(add(*set, "Cases by Atty", signed_(2)));
  }
  // Forked while no file is open here.
  Child other([this](Child& me) {
    if (me.receive() != 'g') return 2;
    return otherProcess([&] {
      auto set = window();
      select(*set, "Cases by Atty");
      ManagerFileTable files;
      return DeleteReport(*set, files) == CatalogueOutcome::Done && add(*set, "Newer", signed_(3)) &&
             set->Selected()->number == 2;
    });
  });

  // This window modifies Cases by Atty (number 2) and keeps its designer open.
  auto set = window();
  select(*set, "Cases by Atty");
  ReportDefinition edited = load(*set, "Cases by Atty");
  edited.ReportFields[4] = signed_(9).ReportFields[1];
  set->CurrentReportName = "Cases by Atty";
  other.send('g');
  ASSERT_EQ(other.reap(), 0);

  EXPECT_EQ(set->FieldsToFile(edited), SaveOutcome::Changed);
  EXPECT_EQ(m_ui.lastText(), "The report Cases by Atty was changed by another workstation; the list is shown again.");
  set->BuildLists();
  EXPECT_EQ(names(*set), (std::vector<std::string>{"Client List", "Newer"}));
  EXPECT_EQ(load(*set, "Newer"), signed_(3));
}

TEST_P(TwoProcessesTest, ReportsExportedIntoAnOpenManagerAreSeenByItsAdd) {
  {
    ASSERT_TRUE(add(*window("02"), "Client List", signed_(4)));
    ASSERT_TRUE(add(*window("01"), "Client List", signed_(1)));
  }
  // Workstation 02 exports its Client List into 01, under the name each
  // request gives ('1' "Exported", '2' "Exported 2").
  Child other([this](Child& me) {
    for (char request = me.receive(); request == '1' || request == '2'; request = me.receive()) {
      const std::string as = request == '1' ? "Exported" : "Exported 2";
      const int status = otherProcess([&] {
        auto own = window("02");
        select(*own, "Client List");
        WorkstationTransfer strip(ReportFamily::Cases, m_data.path(), testing::ProgramFolder(), "02");
        return strip.ImportMenuClick("01  Front desk") &&
               strip.Export(*own, allRights(), [&](const DuplicateNamePrompt&) { return std::optional(as); }) ==
                   TransferOutcome::Done;
      });
      me.send(status == 0 ? 'd' : 'f');
    }
    return 0;
  });

  auto set = window("01");
  other.send('1');
  ASSERT_EQ(other.receive(), 'd');
  std::deque<std::string> asked{"Exported"};
  ReportDefinition def;
  EXPECT_EQ(AddReport(*set, def, dialogs(asked, signed_(5))), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), AddedElsewhereText("Exported"));
  EXPECT_EQ(names(*set), (std::vector<std::string>{"Client List", "Exported"}));

  // The export lands while the designer is open on a report of that name.
  asked = {"Exported 2"};
  CatalogueDialogs whileDesigning = dialogs(asked, signed_(5));
  whileDesigning.showDesigner = [&](ReportDefinition& designed, ReportSet&) {
    other.send('2');
    EXPECT_EQ(other.receive(), 'd');
    designed = signed_(5);
    return true;
  };
  EXPECT_EQ(AddReport(*set, def, whileDesigning), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), "A report named Exported 2 was added by another workstation; the list is shown again.");
  EXPECT_EQ(names(*set), (std::vector<std::string>{"Client List", "Exported", "Exported 2"}));
  EXPECT_EQ(load(*set, "Exported"), signed_(4));
  EXPECT_EQ(load(*set, "Exported 2"), signed_(4));
  EXPECT_EQ(load(*set, "Client List"), signed_(1));
  other.send('q');
  EXPECT_EQ(other.reap(), 0);
}

TEST_P(TwoProcessesTest, AddingCopyingAndImportingAtOnceNeverShareANumber) {
  constexpr int kEach = 12;
  {
    auto own = window("01");
    ASSERT_TRUE(add(*own, "Seed", signed_(0)));
    ASSERT_TRUE(add(*own, "Import me", signed_(0)));
    ASSERT_TRUE(add(*window("02"), "Import me", signed_(50)));
  }
  // Each process adds, copies and imports in turn: report P<p>-<i>.
  auto work = [this](int p) {
    return [this, p](Child& me) {
      if (me.receive() != 'g') return 2;
      return otherProcess([&] {
        auto set = window("01");
        WorkstationTransfer strip(ReportFamily::Cases, m_data.path(), testing::ProgramFolder(), "01");
        if (!strip.ImportMenuClick("02  Back office")) return false;
        for (int i = 0; i < kEach; ++i) {
          const std::string name = "P" + std::to_string(p) + "-" + std::to_string(i);
          std::deque<std::string> asked{name};
          ReportDefinition def;
          bool done = false;
          switch (i % 3) {
            case 0: done = AddReport(*set, def, dialogs(asked, signed_(p * 100 + i))) == CatalogueOutcome::Done; break;
            case 1:
              select(*set, "Seed");
              done = CopyReport(*set, def, dialogs(asked, signed_(p * 100 + i))) == CatalogueOutcome::Done;
              break;
            default:
              done = strip.Import(*set, allRights(), [&](const DuplicateNamePrompt&) { return std::optional(name); }) ==
                     TransferOutcome::Done;
          }
          if (!done) return false;
        }
        return true;
      });
    };
  };
  Child first(work(1));
  Child second(work(2));
  first.send('g');
  second.send('g');
  EXPECT_EQ(first.reap(), 0);
  EXPECT_EQ(second.reap(), 0);

  auto set = window("01");
  std::set<int> numbers;
  for (const ReportEntry& e : set->Reports()) numbers.insert(e.number);
  EXPECT_EQ(numbers.size(), set->Reports().size());
  ASSERT_EQ(set->Reports().size(), static_cast<std::size_t>(2 + 2 * kEach));
  for (int p = 1; p <= 2; ++p)
    for (int i = 0; i < kEach; ++i)
      EXPECT_EQ(fieldsOf(load(*set, "P" + std::to_string(p) + "-" + std::to_string(i))),
                fieldsOf(i % 3 == 2 ? signed_(50) : signed_(p * 100 + i)));
  EXPECT_EQ(load(*set, "Seed"), signed_(0));
  EXPECT_EQ(load(*set, "Import me"), signed_(0));
}

// The report (fields in slots 1-3) with a field of `code` in column 6, in
// the next slot as a load fills them.
ReportDefinition withColumn6(ReportDefinition def, const std::string& code) {
  TFld& f = def.ReportFields[4];
  f.Code = code;
  f.Kind = "C";
  f.Column = 6;
  f.Line = 1;
  f.EffectiveWidth = 15;
  return def;
}

// Two people modify one report: the later save never replaces the earlier
// one unasked, whether the other changed it, deleted it and added one of the
// same name in its place, or annotated it; each answer keeps their work.
TEST_P(TwoProcessesTest, TwoPeopleChangingOneReportAreAskedBeforeEitherIsWrittenOver) {
  {
    auto set = window();
    ASSERT_TRUE(add(*set, "Client List", signed_(1)));
    ASSERT_TRUE(add(*set, "Cases by Atty", signed_(2)));
  }
  // The other person: 'm' adds City in column 6 of Cases by Atty and saves,
  // 'r' deletes Cases by Atty and adds a new one (which takes its number),
  // 'n' annotates Client List.
  Child other([this](Child& me) {
    for (char request = me.receive(); request == 'm' || request == 'r' || request == 'n'; request = me.receive()) {
      const int status = otherProcess([&] {
        auto set = window();
        if (request == 'm') {
          ReportDefinition def = withColumn6(load(*set, "Cases by Atty"), "A11");
          select(*set, "Cases by Atty");
          return SaveModifiedReport(*set, def, *set->Selected(), set->ReportAnnotation, {}) == CatalogueOutcome::Done;
        }
        select(*set, request == 'r' ? "Cases by Atty" : "Client List");
        if (request == 'n') {
          CatalogueDialogs d;
          d.editAnnotation = [](const std::string&, const std::string&) { return std::optional<std::string>("Theirs"); };
          return AnnotateReport(*set, d) == CatalogueOutcome::Done;
        }
        ManagerFileTable files;
        return DeleteReport(*set, files) == CatalogueOutcome::Done && add(*set, "Cases by Atty", signed_(7));
      });
      me.send(status == 0 ? 'd' : 'f');
    }
    return 0;
  });
  auto ask = [&](char request) {
    other.send(request);
    ASSERT_EQ(other.receive(), 'd') << request;
  };

  // This person adds Client last name in column 6; the other saves first.
  auto set = window();
  ReportDefinition mine = withColumn6(load(*set, "Cases by Atty"), "A07");
  select(*set, "Cases by Atty");
  const ReportEntry report = *set->Selected();
  ask('m');
  const ReportDefinition theirs = withColumn6(signed_(2), "A11");
  ASSERT_EQ(load(*window(), "Cases by Atty"), theirs);
  SaveConflict conflict = SaveConflict::None;
  set->CurrentReportName = "Cases by Atty";
  EXPECT_EQ(set->FieldsToFile(mine, conflict), SaveOutcome::Changed);
  EXPECT_EQ(conflict, SaveConflict::Changed);
  // Going back writes nothing; replacing knowingly writes this design.
  m_ui.clear();
  m_ui.queueAnswer(Answer::Cancel);
  EXPECT_EQ(SaveModifiedReport(*set, mine, report, "", {}), CatalogueOutcome::Cancelled);
  EXPECT_EQ(m_ui.lastText(), SaveConflictQuestion("Cases by Atty", SaveConflict::Changed, true));
  EXPECT_EQ(load(*window(), "Cases by Atty"), theirs);
  m_ui.queueAnswer(Answer::No);
  EXPECT_EQ(SaveModifiedReport(*set, mine, report, "", {}), CatalogueOutcome::Done);
  EXPECT_EQ(load(*window(), "Cases by Atty"), withColumn6(signed_(2), "A07"));

  // Loaded again; the other deletes it and adds a new Cases by Atty under its number.
  mine = withColumn6(load(*set, "Cases by Atty"), "A03");
  select(*set, "Cases by Atty");
  ask('r');
  set->BuildLists();
  ASSERT_EQ(set->Reports()[static_cast<std::size_t>(set->FindReport("Cases by Atty").value())].number, report.number);
  m_ui.clear();
  m_ui.queueAnswer(Answer::Yes);
  std::deque<std::string> asked{"Mine"};
  EXPECT_EQ(SaveModifiedReport(*set, mine, report, "", dialogs(asked, {})), CatalogueOutcome::Done);
  EXPECT_EQ(m_ui.shown().front().text, SaveConflictQuestion("Cases by Atty", SaveConflict::Changed, true));
  EXPECT_EQ(load(*window(), "Cases by Atty"), signed_(7));
  EXPECT_EQ(fieldsOf(load(*window(), "Mine")), fieldsOf(withColumn6(signed_(2), "A03")));

  // Annotate against annotate: the other annotates while this one types.
  select(*set, "Client List");
  m_ui.clear();
  m_ui.queueAnswer(Answer::No);  // replace theirs
  CatalogueDialogs d;
  d.editAnnotation = [&](const std::string&, const std::string&) {
    ask('n');
    return std::optional<std::string>("Mine");
  };
  EXPECT_EQ(AnnotateReport(*set, d), CatalogueOutcome::Done);
  EXPECT_EQ(m_ui.lastText(), AnnotationConflictQuestion("Client List", "Theirs"));
  auto fresh = window();
  select(*fresh, "Client List");
  EXPECT_EQ(fresh->ReportAnnotation, "Mine");
  other.send('q');
  EXPECT_EQ(other.reap(), 0);
}

// An annotation typed while another workstation renames its report keeps
// its text: saved for the report under its new name once the user has seen
// that name, or offered again for editing; typed while another deletes the
// report, the refusal shows it.
TEST_P(TwoProcessesTest, AnAnnotationWhoseReportWasRenamedMeanwhileKeepsItsText) {
  {
    auto set = window();
    ASSERT_TRUE(add(*set, "Client List", signed_(1)));
    ASSERT_TRUE(add(*set, "Cases by Atty", signed_(2)));
  }
  // The other workstation: '1' renames Cases by Atty to Atty Cases, '2'
  // Atty Cases to Lawyer Cases, '3' deletes Client List, '4' renames Lawyer
  // Cases to Attorney Cases.
  Child other([this](Child& me) {
    static const char* const kRenames[][2] = {
        {"Cases by Atty", "Atty Cases"}, {"Atty Cases", "Lawyer Cases"}, {}, {"Lawyer Cases", "Attorney Cases"}};
    for (char request = me.receive(); request >= '1' && request <= '4'; request = me.receive()) {
      const int status = otherProcess([&] {
        auto set = window();
        ManagerFileTable files;
        if (request == '3') {
          select(*set, "Client List");
          return DeleteReport(*set, files) == CatalogueOutcome::Done;
        }
        const auto& rename = kRenames[request - '1'];
        select(*set, rename[0]);
        CatalogueDialogs d;
        d.askReportName = [&rename](const std::string&, bool) -> std::optional<NameAnswer> {
          return NameAnswer{rename[1]};
        };
        return RenameReport(*set, d, files) == CatalogueOutcome::Done;
      });
      me.send(status == 0 ? 'd' : 'f');
    }
    return 0;
  });
  auto meanwhile = [&](char request) {
    other.send(request);
    EXPECT_EQ(other.receive(), 'd') << request;
  };
  auto storedAnnotation = [this](const std::string& name) {
    auto fresh = window();
    select(*fresh, name);
    return fresh->Selected() ? fresh->ReportAnnotation : std::string("<no report ") + name + ">";
  };

  auto set = window();
  select(*set, "Cases by Atty");
  CatalogueDialogs d;
  d.editAnnotation = [&](const std::string&, const std::string&) {
    meanwhile('1');
    return std::optional<std::string>("Typed while it was renamed");
  };
  m_ui.queueAnswer(Answer::Yes);
  EXPECT_EQ(AnnotateReport(*set, d), CatalogueOutcome::Done);
  EXPECT_EQ(m_ui.lastText(), AnnotationRenamedQuestion("Cases by Atty", "Atty Cases"));
  EXPECT_EQ(storedAnnotation("Atty Cases"), "Typed while it was renamed");
  ASSERT_NE(set->Selected(), nullptr);
  EXPECT_EQ(set->Selected()->name, "Atty Cases");

  // No: the text is offered again, under the report's new name.
  std::vector<std::string> offered;
  d.editAnnotation = [&](const std::string& caption, const std::string& text) {
    offered.push_back(caption + "|" + text);
    if (offered.size() == 1) meanwhile('2');
    return std::optional<std::string>(offered.size() == 1 ? "Second text" : text + ", kept");
  };
  m_ui.clear();
  m_ui.queueAnswer(Answer::No);
  EXPECT_EQ(AnnotateReport(*set, d), CatalogueOutcome::Done);
  EXPECT_EQ(offered, (std::vector<std::string>{"Full description of Atty Cases    |Typed while it was renamed",
                                               "Full description of Lawyer Cases  |Second text"}));
  EXPECT_EQ(storedAnnotation("Lawyer Cases"), "Second text, kept");

  // Renamed after the list was read, before the annotation began: the text
  // goes with the report under its new name as well.
  select(*set, "Lawyer Cases");
  meanwhile('4');
  d.editAnnotation = [&](const std::string&, const std::string&) {
    return std::optional<std::string>("Typed over an old list");
  };
  m_ui.clear();
  m_ui.queueAnswer(Answer::Yes);
  EXPECT_EQ(AnnotateReport(*set, d), CatalogueOutcome::Done);
  EXPECT_EQ(m_ui.lastText(), AnnotationRenamedQuestion("Lawyer Cases", "Attorney Cases"));
  EXPECT_EQ(storedAnnotation("Attorney Cases"), "Typed over an old list");

  // Deleted meanwhile: nothing to keep the text with, so the refusal shows it.
  select(*set, "Client List");
  d.editAnnotation = [&](const std::string&, const std::string&) {
    meanwhile('3');
    return std::optional<std::string>("Typed for nothing");
  };
  m_ui.clear();
  EXPECT_EQ(AnnotateReport(*set, d), CatalogueOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), AnnotationGoneText("Client List", "Typed for nothing"));
  EXPECT_EQ(names(*set), std::vector<std::string>{"Attorney Cases"});
  other.send('q');
  EXPECT_EQ(other.reap(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, TwoProcessesTest,
                         ::testing::Values(platform::recordengine::testing::Engine::Sqlite,
                                           platform::recordengine::testing::Engine::Server),
                         platform::recordengine::testing::engineName);

}  // namespace
}  // namespace vexo::store
