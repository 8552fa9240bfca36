// The table dataset over the record engine: keys, ranges, writes,
// transactions and injected faults.
#include <gtest/gtest.h>

#include "platform/recordengine/record_engine.h"
#include "store_test_support.h"
#include "vexos/store/titan_table.h"

namespace vexo::store {
namespace {

namespace status = platform::recordengine::status;

class TitanTableTest : public ::testing::Test {
 protected:
  // create comes before open, and setIndex after open; every test starts with an empty VEXOCASE
  // file keyed on the 3-character rptnum.
  void SetUp() override {
    m_def = LoadTableDefinition(testing::ProgramFolder(), "VEXOCASE");
    m_path = m_folder.file("vcsdatT1.qf");
    TitanTable::create(m_def, m_path, false);
    m_table = std::make_unique<TitanTable>(m_def);
    m_table->open(m_path);
    m_table->setIndex("1");
  }

  void add(const std::string& key, const std::string& text) {
    // Fields not named, AutoInc among them, are filled by the table.
    m_table->insert({{"rptnum", key}, {"rptdata", text}});
  }

  std::vector<std::string> visit() {
    // Walks the current index within any range that is set; rptdata is padded to its 64 bytes,
    // hence the trim.
    std::vector<std::string> seen;
    for (bool found = m_table->first(); found; found = m_table->next())
      seen.push_back(m_table->field("rptnum") + ":" + TrimRight(m_table->field("rptdata")));
    return seen;
  }

  static std::string TrimRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  testing::TempFolder m_folder;
  TableDefinition m_def;
  std::string m_path;
  std::unique_ptr<TitanTable> m_table;
};

TEST_F(TitanTableTest, InsertNumbersRecordsAndRangesVisitKeysInOrder) {
  EXPECT_EQ(m_table->insert({{"rptnum", "  0"}, {"rptdata", "dir"}}), 1);
  add("  7", "b");
  add("  7", "a");  // duplicates come back in insertion order
  add("07A", "note");
  add(" 12", "x");
  // Keys sort by byte: a space comes before digits and digits before letters, so "  7" precedes "
  // 12" and "07A" comes last.
  EXPECT_EQ(visit(), (std::vector<std::string>{"  0:dir", "  7:b", "  7:a", " 12:x", "07A:note"}));
  // Both ends are inclusive: a range of one key returns both duplicates.
  m_table->setRange("  7", "  7");
  EXPECT_EQ(visit(), (std::vector<std::string>{"  7:b", "  7:a"}));
  m_table->setRange("07A", "07t");
  EXPECT_EQ(visit(), (std::vector<std::string>{"07A:note"}));
  m_table->cancelRange();
  EXPECT_EQ(visit().size(), 5u);
}

TEST_F(TitanTableTest, RecordsHaveTheDefinitionsBytes) {
  add("  3", "text");
  ASSERT_TRUE(m_table->findKey("  3"));
  const std::string& record = m_table->record();
  ASSERT_EQ(record.size(), 71u);
  // 71 bytes: AutoInc in 0-3, the key in 4-6, and the four data characters plus 60 spaces filling
  // the 64-byte rptdata.
  EXPECT_EQ(record.substr(0, 4), AutoIncBytes(1));
  EXPECT_EQ(record.substr(4, 3), "  3");
  EXPECT_EQ(record.substr(7), "text" + std::string(60, ' '));
}

TEST_F(TitanTableTest, PostKeepsTheAutoIncAndFindAutoIncFindsIt) {
  add("  0", "one");
  const std::int32_t second = m_table->insert({{"rptnum", "  0"}, {"rptdata", "two"}});
  ASSERT_TRUE(m_table->findAutoInc(second));
  // post changes only the named fields of the current record; the AutoInc value survives, so the
  // record is found again by it.
  m_table->post({{"rptdata", "TWO"}});
  ASSERT_TRUE(m_table->findAutoInc(second));
  EXPECT_EQ(m_table->field("rptdata").substr(0, 3), "TWO");
  EXPECT_EQ(m_table->autoIncOf("AutoInc"), second);
  EXPECT_FALSE(m_table->findAutoInc(99));
}

TEST_F(TitanTableTest, DeleteKeysRemovesExactlyTheRange) {
  for (const char* key : {"07A", "07B", "07W", "07a", "07t", "08A", "  7"}) add(key, key);
  // Inclusive range: 07A-07J takes 07A and 07B but not 07W, and 07a-07t takes both of its ends.
  EXPECT_EQ(m_table->deleteKeys("07A", "07J"), 2);
  EXPECT_EQ(m_table->deleteKeys("07a", "07t"), 2);
  EXPECT_EQ(visit(), (std::vector<std::string>{"  7:  7", "07W:07W", "08A:08A"}));
}

TEST_F(TitanTableTest, AbortedTransactionUndoesEveryChange) {
  add("  1", "kept");
  {
    // Leaving the scope without commit undoes both the insert and the delete made through the
    // table.
    TableTransaction transaction(*m_table);
    add("  2", "gone");
    m_table->deleteKeys("  1", "  1");
  }  // no commit
  EXPECT_EQ(visit(), (std::vector<std::string>{"  1:kept"}));
  {
    TableTransaction transaction(*m_table);
    add("  2", "stays");
    transaction.commit();
  }
  EXPECT_EQ(visit().size(), 2u);
}

TEST_F(TitanTableTest, InjectedFaultFailsTheOperationWithItsStatus) {
  // The hook sees each operation code and returns a status to fail it with, or 0 to let it run.
  m_table->setFaultHook([](int op) { return op == platform::recordengine::kOpInsert ? status::kDiskFull : 0; });
  try {
    add("  1", "x");
    FAIL();
  } catch (const TableError& e) {
    EXPECT_EQ(e.status(), status::kDiskFull);
    EXPECT_NE(std::string(e.what()).find("Btrieve status 18."), std::string::npos) << e.what();
  }
  m_table->setFaultHook(nullptr);
  // The failed insert left nothing behind.
  EXPECT_TRUE(visit().empty());
}

TEST_F(TitanTableTest, FileOfAnotherLayoutIsNotOpened) {
  const std::string other = m_folder.file("vradatT1.qf");
  TitanTable::create(LoadTableDefinition(testing::ProgramFolder(), "VEXOREV"), other, false);
  TitanTable table(m_def);
  try {
    // A file of the 85-byte VEXOREV layout is refused with the invalid-record-length status, and
    // the table stays closed.
    table.open(other);
    FAIL();
  } catch (const TableError& e) {
    EXPECT_EQ(e.status(), status::kInvalidRecordLength);
    EXPECT_NE(std::string(e.what()).find("could not be opened"), std::string::npos);
  }
  EXPECT_FALSE(table.isOpen());
}

TEST_F(TitanTableTest, MissingFileAndUnknownIndexRaise) {
  TitanTable table(m_def);
  EXPECT_THROW(table.open(m_folder.file("missing.qf")), TableError);
  EXPECT_THROW(m_table->setIndex("2"), TableError);
  EXPECT_THROW(TitanTable::create(m_def, m_path, false), TableError);  // never replaces unasked
}

}  // namespace
}  // namespace vexo::store
