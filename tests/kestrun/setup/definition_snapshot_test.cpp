// A report read while another process saves it again and again, alternately
// as two designs with two annotations (as the manager's write-back does on
// every Print of some reports): the processor's read of its records and
// companions, and the manager's own load and annotation, each give one of
// the two whole, never half of one and half of the other, and never fail
// because of the save. Real
// processes, on a folder and on a database server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "common/btr_file_table.h"
#include "common/product_structures.h"
#include "kestrun/setup/definition_records.h"
#include "platform/ui/ui.h"
#include "tests/platform/recordengine/child_process.h"
#include "tests/platform/recordengine/engine_fixture.h"
#include "tests/vexos/store/report_builder.h"
#include "tests/vexos/store/store_test_support.h"
#include "vexos/store/report_set.h"

namespace kestrun::setup {
namespace {

namespace re = platform::recordengine;
namespace store = vexo::store;
using vexo::common::ReportFamily;
using vexo::testsupport::Child;

constexpr char kName[] = "Watched";

// Two annotations of several records each (64 characters a record).
std::string note(bool second) {
  std::string text;
  for (int piece = 0; piece < 4; ++piece) text += std::string(60, second ? 'b' : 'a') + " " + std::to_string(piece) + ". ";
  return text.substr(0, text.size() - 1);
}

// Two designs of one cases report that share no record: other fields,
// widths and multiple ranges (a companion record of their own).
store::ReportDefinition design(bool second) {
  store::ReportDefinition d;
  store::testing::GridField(d, 1, second ? "B08" : "A11", "C", 1, 1, second ? 4 : 2);
  d.ReportFields[1].RangeType = "I";
  d.ReportFields[1].MultiRange = true;
  d.ReportFields[1].DisplayWidth = second ? 4 : 2;
  d.MultipleRanges[1] = second ? store::RangePair{"AA", "BB"} : store::RangePair{"01", "03"};
  d.MultipleRanges[5] = second ? store::RangePair{"CC", "DD"} : store::RangePair{"07", "07"};
  store::testing::GridField(d, 2, second ? "A03" : "A02", "C", 2, 1, second ? 25 : 30);
  store::testing::GridField(d, 3, second ? "A05" : "A07", "C", 3, 1, second ? 12 : 18);
  return d;
}

class DefinitionSnapshot : public ::testing::TestWithParam<re::testing::Engine> {
 protected:
  DefinitionSnapshot() : m_place(GetParam()) {}
  void SetUp() override {
    if (!m_place.skipReason().empty()) GTEST_SKIP() << m_place.skipReason();
    ASSERT_TRUE(m_place.failure().empty()) << m_place.failure();
    m_number = store::testing::SaveNewReport(ReportFamily::Cases, where(), kName, design(false));
  }
  store::testing::SetPlace where() const { return {m_place.path(), store::testing::ProgramFolder(), "01"}; }
  std::unique_ptr<store::ReportSet> set() const {
    auto s = std::make_unique<store::ReportSet>(ReportFamily::Cases, m_place.path(), store::testing::ProgramFolder(),
                                                "01");
    EXPECT_EQ(s->Open(), store::OpenResult::Opened);
    s->CurrentReportName = kName;
    return s;
  }
  // The report as a run reads it: its records, then its companions (each
  // without its autoincrement number, which a save gives anew).
  std::string runRead() const {
    vexo::common::BtrFileTable files;
    vexo::common::ProductLayouts layouts;
    files.SetFileKindLayouts(&layouts);
    ReportSetFile source(files, m_place.path(), ReportFamily::Cases, "01");
    std::string read;
    for (const std::string& record : source.ReportRecords(ReportKey(m_number))) read += record.substr(4) + "\n";
    for (char letter : {'W', 'X'}) read += source.Companion(CompanionKey(m_number, letter)).value_or("    -").substr(4) + "\n";
    return read;
  }
  store::ReportDefinition managerLoad(store::ReportSet& s) const {
    store::ReportDefinition loaded;
    EXPECT_EQ(s.FileToFields(loaded, 0, {}), store::LoadOutcome::Loaded);
    return loaded;
  }

  re::testing::Place m_place;
  int m_number = 0;
  platform::ui::ScriptedUi m_ui;
  platform::ui::ScopedUi m_scope{m_ui};
};

TEST_P(DefinitionSnapshot, ARunAndTheManagerReadTheDesignBeforeOrAfterASaveNeverAMix) {
  // Each read of a run connects to a server anew: fewer there.
  const int kReads = GetParam() == re::testing::Engine::Server ? 40 : 500;
  // Both designs as a run and the manager read them when nothing moves.
  const std::string runFirst = runRead();
  store::ReportDefinition first;
  store::ReportDefinition second;
  {
    auto s = set();
    first = managerLoad(*s);
    store::ReportDefinition next = design(true);
    ASSERT_EQ(s->FieldsToFile(next), store::SaveOutcome::Saved) << m_ui.lastText();
    second = managerLoad(*s);
  }
  const std::string runSecond = runRead();
  ASSERT_NE(runFirst, runSecond);
  ASSERT_NE(first, second);

  // Forked with no file open here; it saves until told to stop, then
  // answers with the number of its saves (in tens) or 0 for a failed one.
  Child saver([this](Child& me) {
    platform::ui::ScriptedUi ui;
    platform::ui::ScopedUi scope(ui);
    auto s = set();
    me.send('r');
    int saves = 0;
    for (bool stop = false; !stop; ++saves) {
      store::ReportDefinition next = design(saves % 2 == 0);
      s->ReportAnnotation = note(saves % 2 != 0);
      s->DesignAnnotation = note(saves % 2 == 0);
      if (s->FieldsToFile(next) != store::SaveOutcome::Saved) {
        std::fprintf(stderr, "the saver was told: %s\n", ui.lastText().c_str());
        me.send('\x01');
        return 1;
      }
      stop = me.pending();
    }
    me.receive();
    me.send(static_cast<char>(std::min(saves / 10 + 1, 120)));
    return 0;
  });
  ASSERT_EQ(saver.receive(), 'r');

  int mixed = 0;
  int failed = 0;
  for (int i = 0; i < kReads; ++i) {
    try {
      const std::string read = runRead();
      if (read != runFirst && read != runSecond) ++mixed;
    } catch (const std::exception& e) {
      if (failed++ == 0) ADD_FAILURE() << "a run's read failed: " << e.what();
    }
  }
  auto s = set();
  int loadsMixed = 0;
  int notesMixed = 0;
  for (int i = 0; i < kReads; ++i) {
    const store::ReportDefinition loaded = managerLoad(*s);
    if (loaded != first && loaded != second) ++loadsMixed;
    s->Select(0);  // its annotation, as the manager shows it and a run carries it
    if (s->ReportAnnotation != note(false) && s->ReportAnnotation != note(true)) ++notesMixed;
  }
  saver.send('q');
  const char saves = saver.receive();
  EXPECT_EQ(saver.reap(), 0);
  EXPECT_GT(saves, 1) << "the other process hardly saved while the report was read";
  EXPECT_EQ(mixed, 0) << "of " << kReads << " reads of a run";
  EXPECT_EQ(failed, 0) << "of " << kReads << " reads of a run";
  EXPECT_EQ(loadsMixed, 0) << "of " << kReads << " loads of the manager";
  EXPECT_EQ(notesMixed, 0) << "of " << kReads << " annotations the manager read";
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
}

INSTANTIATE_TEST_SUITE_P(Engines, DefinitionSnapshot,
                         ::testing::Values(re::testing::Engine::Sqlite, re::testing::Engine::Server),
                         re::testing::engineName);

}  // namespace
}  // namespace kestrun::setup
