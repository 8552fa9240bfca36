// A report set on the office's database server while the server goes away
// and comes back: the list and the catalogue come back with it, while it is
// gone every operation says that the server cannot be reached instead of
// showing an empty list or failing without a cause, and a save reported
// stored outlives an immediate stop. The test's own server, durable (the
// normal settings), is stopped and started, so these tests have a program of
// their own.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <deque>
#include <string>

#include "platform/recordengine/btrieve_call.h"
#include "platform/ui/ui.h"
#include "store_test_support.h"
#include "tests/platform/recordengine/child_process.h"
#include "tests/platform/recordengine/engine_fixture.h"
#include "vexos/store/catalogue.h"

namespace vexo::store {
namespace {

using platform::ui::Answer;
using platform::ui::ScopedUi;
using platform::ui::ScriptedUi;
using testing_support::PrivateServer;
namespace re = platform::recordengine;

const char kUnreachable[] = "The database server cannot be reached";

// Scripted answers, and something to do when a given question comes.
class UiWithHook : public ScriptedUi {
 public:
  std::string question;
  std::function<void()> onQuestion;
  Answer show(platform::ui::Kind kind, const std::string& text, platform::ui::Buttons buttons) override {
    if (onQuestion && text == question) onQuestion();
    return ScriptedUi::show(kind, text, buttons);
  }
};

class ServerOutage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!m_data.skipReason().empty()) GTEST_SKIP() << m_data.skipReason();
    ASSERT_TRUE(m_data.failure().empty()) << m_data.failure();
    m_set = std::make_unique<ReportSet>(ReportFamily::Cases, m_data.path(), testing::ProgramFolder(), "01");
    ASSERT_EQ(m_set->Open(), OpenResult::Opened) << m_ui.lastText();
    ASSERT_TRUE(add("One"));
  }
  void TearDown() override {
    PrivateServer& server = PrivateServer::durable();
    if (!server.programsMissing()) server.startServer();
    // Messages name the server by its host and database: never the user or
    // the options of its location.
    for (const ScriptedUi::Shown& shown : m_ui.shown()) {
      EXPECT_EQ(shown.text.find("user="), std::string::npos) << shown.text;
      EXPECT_EQ(shown.text.find("search_path"), std::string::npos) << shown.text;
    }
  }
  bool add(const std::string& name) {
    std::deque<std::string> names{name};
    CatalogueDialogs d;
    d.askReportName = [&names](const std::string&, bool) -> std::optional<NameAnswer> {
      if (names.empty()) return std::nullopt;
      NameAnswer answer{names.front()};
      names.pop_front();
      return answer;
    };
    d.showDesigner = [](ReportDefinition& def, ReportSet&) {
      def.ReportFields[1].Code = "A02";
      def.ReportFields[1].Kind = "C";
      def.ReportFields[1].Column = 1;
      def.ReportFields[1].Line = 1;
      def.ReportFields[1].EffectiveWidth = 20;
      return true;
    };
    m_dialogs = d;
    ReportDefinition def;
    return AddReport(*m_set, def, d) == CatalogueOutcome::Done;
  }
  CatalogueOutcome rename(const std::string& from, const std::string& to) {
    const auto index = m_set->FindReport(from);
    m_set->Select(index ? static_cast<int>(*index) : -1);
    CatalogueDialogs d;
    d.askReportName = [to](const std::string&, bool) -> std::optional<NameAnswer> { return NameAnswer{to}; };
    return RenameReport(*m_set, d, m_files);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const ReportEntry& e : m_set->Reports()) out.push_back(e.name);
    return out;
  }

  re::testing::Place m_data{re::testing::Engine::Server, re::testing::Place::Durability::Durable};
  UiWithHook m_ui;
  ScopedUi m_scope{m_ui};
  ManagerFileTable m_files;
  CatalogueDialogs m_dialogs;
  std::unique_ptr<ReportSet> m_set;
};

TEST_F(ServerOutage, AfterARestartTheListAndTheCatalogueGoOn) {
  PrivateServer& server = PrivateServer::durable();
  ASSERT_TRUE(server.stopServer());
  ASSERT_TRUE(server.startServer()) << server.problem();
  m_set->BuildLists();
  EXPECT_TRUE(m_set->ListsComplete()) << m_set->ListsProblemText();
  EXPECT_EQ(names(), std::vector<std::string>{"One"});
  EXPECT_TRUE(add("Two")) << m_ui.lastText();
  EXPECT_EQ(rename("Two", "Three"), CatalogueOutcome::Done) << m_ui.lastText();
  EXPECT_EQ(names(), (std::vector<std::string>{"One", "Three"}));
}

TEST_F(ServerOutage, WhileTheServerIsDownEachOperationSaysSoAndTheListComesBack) {
  PrivateServer& server = PrivateServer::durable();
  // Each operation from the list shown before the server went.
  ASSERT_TRUE(server.stopServer());
  ReportDefinition def;
  EXPECT_EQ(m_set->FileToFields(def, 0, {}), LoadOutcome::Failed);
  EXPECT_NE(m_ui.lastText().find(kUnreachable), std::string::npos) << m_ui.lastText();
  EXPECT_EQ(rename("One", "Renamed"), CatalogueOutcome::Failed);
  EXPECT_NE(m_ui.lastText().find(kUnreachable), std::string::npos) << m_ui.lastText();
  EXPECT_FALSE(m_files.BtrIsOpen(kRenameSlot));
  ASSERT_TRUE(server.startServer()) << server.problem();
  m_set->BuildLists();
  ASSERT_TRUE(server.stopServer());
  m_set->Select(0);
  m_ui.queueAnswer(Answer::Ok);  // to "Delete One?"
  EXPECT_EQ(DeleteReport(*m_set, m_files), CatalogueOutcome::Failed);
  EXPECT_NE(m_ui.lastText().find(kUnreachable), std::string::npos) << m_ui.lastText();

  m_set->BuildLists();
  EXPECT_FALSE(m_set->ListsComplete());
  EXPECT_NE(m_set->ListsProblemText().find(kUnreachable), std::string::npos) << m_set->ListsProblemText();

  // Another workstation's set opened meanwhile is not taken for a missing template.
  ReportSet other(ReportFamily::Cases, m_data.path(), testing::ProgramFolder(), "02");
  EXPECT_EQ(other.Open(), OpenResult::Unopenable);
  EXPECT_EQ(m_ui.lastText().find("most likely cause"), std::string::npos) << m_ui.lastText();
  EXPECT_NE(m_ui.lastText().find(kUnreachable), std::string::npos) << m_ui.lastText();

  ASSERT_TRUE(server.startServer()) << server.problem();
  m_set->BuildLists();
  EXPECT_TRUE(m_set->ListsComplete()) << m_set->ListsProblemText();
  EXPECT_EQ(names(), std::vector<std::string>{"One"});
}

// An annotation that cannot be read while the server is gone is said to
// be unread, never taken for an empty one: Annotate says so and offers
// nothing to edit, a load for the designer reads it with the definition,
// and nothing is saved over it. The list read while the server is gone
// keeps the report selected before, to select it again.
TEST_F(ServerOutage, AnAnnotationThatCannotBeReadIsNeitherEditedNorSavedOver) {
  ASSERT_TRUE(add("Two"));
  const int two = static_cast<int>(*m_set->FindReport("Two"));
  m_set->WriteAnnotationRecords("Kept as written", m_set->Reports()[static_cast<std::size_t>(two)].number);
  m_set->Select(two);
  ASSERT_EQ(m_set->ReportAnnotation, "Kept as written");

  PrivateServer& server = PrivateServer::durable();
  ASSERT_TRUE(server.stopServer());
  m_set->Select(two);
  EXPECT_TRUE(m_set->AnnotationUnread());
  EXPECT_NE(m_set->AnnotationReason().find("the database server cannot be reached"), std::string::npos)
      << m_set->AnnotationReason();
  int edits = 0;
  CatalogueDialogs d;
  d.editAnnotation = [&edits](const std::string&, const std::string& text) -> std::optional<std::string> {
    ++edits;
    return text + " and more";
  };
  EXPECT_EQ(AnnotateReport(*m_set, d), CatalogueOutcome::Failed);
  EXPECT_EQ(edits, 0);
  EXPECT_NE(m_ui.lastText().find(UnreadAnnotationText("Two")), std::string::npos) << m_ui.lastText();
  EXPECT_NE(m_ui.lastText().find(kUnreachable), std::string::npos) << m_ui.lastText();
  m_set->BuildLists();
  ASSERT_TRUE(m_set->ListsUnread());

  ASSERT_TRUE(server.startServer()) << server.problem();
  m_set->BuildLists();
  EXPECT_EQ(m_set->TakeSelectedBeforeUnread(), "Two");
  m_set->Select(two);
  ASSERT_TRUE(server.stopServer());
  m_set->Select(two);
  ASSERT_TRUE(m_set->AnnotationUnread());
  ASSERT_TRUE(server.startServer()) << server.problem();
  // The designer's load reads it with the definition; a save of the design
  // that leaves it alone keeps it.
  ReportDefinition def;
  ASSERT_EQ(m_set->FileToFields(def, two, {}), LoadOutcome::Loaded) << m_ui.lastText();
  EXPECT_FALSE(m_set->AnnotationUnread());
  EXPECT_EQ(m_set->ReportAnnotation, "Kept as written");
  EXPECT_EQ(SaveModifiedReport(*m_set, def, m_set->Reports()[static_cast<std::size_t>(two)], m_set->ReportAnnotation,
                               m_dialogs),
            CatalogueOutcome::Done)
      << m_ui.lastText();
  // Annotate, once it can be read, starts from the stored text.
  EXPECT_EQ(AnnotateReport(*m_set, d), CatalogueOutcome::Done) << m_ui.lastText();
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(m_set->ReadAnnotation(m_set->Reports()[static_cast<std::size_t>(two)].number),
            "Kept as written and more");
}

// The connection dies in the middle of a rename (while it waits for a record
// another station holds): the rename fails with the reason, keeps the set as
// it was and leaves the slot free; nothing escapes it.
TEST_F(ServerOutage, ARenameWhoseConnectionDiesFailsWithTheReason) {
  re::BtrieveCall other;
  ASSERT_EQ(other.open(m_set->FilePath()), 0);
  std::string record(71, '\0');
  std::uint32_t length = 71;
  ASSERT_EQ(other.execute(re::kOpGetFirst + re::kBiasLockNoWait, record.data(), length), 0);
  m_ui.question = "A record lock was encountered.  Retry?";
  m_ui.onQuestion = [] {
    PGconn* admin = PQconnectdb(PrivateServer::durable().adminConninfo().c_str());
    PQclear(PQexec(admin, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                          " WHERE pid <> pg_backend_pid() AND backend_type = 'client backend'"));
    PQfinish(admin);
  };
  m_ui.queueAnswer(Answer::Yes);
  EXPECT_EQ(rename("One", "Renamed"), CatalogueOutcome::Failed);
  EXPECT_NE(m_ui.lastText().find("Unable to change the report name at this time."), std::string::npos)
      << m_ui.lastText();
  EXPECT_NE(m_ui.lastText().find("The connection to the database server was lost"), std::string::npos)
      << m_ui.lastText();
  EXPECT_FALSE(m_files.BtrIsOpen(kRenameSlot));
  other.close();
  m_set->BuildLists();
  EXPECT_TRUE(m_set->ListsComplete()) << m_set->ListsProblemText();
  EXPECT_EQ(names(), std::vector<std::string>{"One"});
}

// A save that was reported stored is on the server's disk: an immediate
// stop right after it (a power cut) leaves it in the set. Another process
// saves the report again and again, each time a little wider, and says so
// after each save; the server is stopped the moment a few were reported.
TEST_F(ServerOutage, ASaveReportedStoredOutlivesAnImmediateStop) {
  constexpr int kSavesBeforeTheStop = 4;
  const auto widthOf = [](ReportDefinition& def) { return def.ReportFields[1].EffectiveWidth; };
  testsupport::Child saver([this](testsupport::Child& me) {
    ScriptedUi ui;
    ScopedUi scope(ui);
    ReportSet set(ReportFamily::Cases, m_data.path(), testing::ProgramFolder(), "01");
    if (set.Open() != OpenResult::Opened) return 1;
    ReportDefinition def;
    if (set.FileToFields(def, 0, {}) != LoadOutcome::Loaded) return 2;
    set.CurrentReportName = "One";
    for (int save = 1; save < 100; ++save) {
      def.ReportFields[1].EffectiveWidth = 20 + save;
      if (set.FieldsToFile(def) != SaveOutcome::Saved) break;
      me.send(static_cast<char>(save));
    }
    me.send('\0');
    return 0;
  });
  int reported = 0;
  for (char said = saver.receive(); said != '\0'; said = saver.receive()) {
    reported = said;
    if (reported == kSavesBeforeTheStop) {
      ASSERT_TRUE(PrivateServer::durable().stopServerImmediately());
    }
  }
  EXPECT_EQ(saver.reap(), 0);
  ASSERT_GE(reported, kSavesBeforeTheStop);
  ASSERT_TRUE(PrivateServer::durable().startServer()) << PrivateServer::durable().problem();

  m_set->BuildLists();
  ASSERT_TRUE(m_set->ListsComplete()) << m_set->ListsProblemText();
  ReportDefinition stored;
  ASSERT_EQ(m_set->FileToFields(stored, 0, {}), LoadOutcome::Loaded) << m_ui.lastText();
  // The last save reported, or one that was stored as the server went and
  // could not be reported any more.
  EXPECT_GE(widthOf(stored), 20 + reported);
  EXPECT_LE(widthOf(stored), 20 + reported + 1);
}

}  // namespace
}  // namespace vexo::store
