/*
 * Exercises ManagerFileTable, which works on record files through small file numbers (slots). Each
 * test creates a 16-byte file: key 0 is an autoincrement number in bytes 1–4, and key 1 is an
 * 8-byte key with duplicates at byte 5, opened as file 1. Callers pass only the data after the
 * four key bytes: insert lets the engine number the record, and update keeps the number from the
 * buffer last read. Failures abort with a message that abortText captures. Record locks ask
 * through the scripted UI whether to retry, and a No aborts.
 */
#include "vexos/store/manager_file_table.h"

#include "platform/recordengine/btrieve_call.h"
#include "tests/common/btr_test_support.h"

namespace vexo::store {
namespace {

using namespace vexo::common::testing;
namespace re = platform::recordengine;
using platform::ui::Answer;
using platform::ui::ScopedUi;
using platform::ui::ScriptedUi;

// Reads the first four bytes as a little-endian unsigned number; for example, bytes 01 00 00 00
// give 1. at() throws if the string holds fewer than four bytes.
std::uint32_t le32(const std::string& s) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s.at(i))) << (8 * i);
  return v;
}

class ManagerTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // A stack file: autoincrement key 0, key 1 over bytes 5-12 with duplicates.
    path = dir.file("Stack01.stk");
    std::string error;
    // Positions are 1-based, so key 1 at position 5 with length 8 covers bytes 5–12, the first
    // eight data bytes (for example "REPORT01").
    ASSERT_TRUE(files.BtrCreateFile(path, 16, {segment(0, 1, 4, false, true), segment(1, 5, 8, true)}, false,
                                    error))
        << error;
    files.BtrOpenFile(1, path, 0);
  }
  ScratchDir dir;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  // Declared after clock, so the shared clock exists when the settings are built.
  ManagerFileTable files{fastSettings(clock)};
  std::string path;
  ScriptedUi ui;
  ScopedUi uiGuard{ui};
};

// Twelve data bytes plus the four zero key bytes make the full 16-byte record reported by
// BtrBufferLength. "TOO SHORT" gives 9 + 4 = 13 bytes, fewer than 16, so the engine refuses it
// with status 22.
TEST_F(ManagerTable, InsertLeadsWithTheAutoIncrementKey) {
  files.BtrInsert(1, "REPORT01....");
  files.BtrInsert(1, "REPORT02....");
  int length = 0;
  files.BtrBufferLength(1, length);
  EXPECT_EQ(length, 16);
  TDynCharArr buffer(length, '\0');
  bool eof = false;
  files.BtrStepFirst(1, buffer, eof);
  ASSERT_FALSE(eof);
  EXPECT_EQ(le32(buffer), 1u);  // the engine numbered the four zero bytes
  EXPECT_EQ(buffer.substr(4), "REPORT01....");
  files.BtrStepNext(1, buffer, eof);
  EXPECT_EQ(le32(buffer), 2u);
  files.BtrStepNext(1, buffer, eof);
  // A step past the last record sets eof instead of aborting.
  EXPECT_TRUE(eof);
  EXPECT_EQ(abortText([&] { files.BtrInsert(1, "TOO SHORT"); }),
            "This record could not be written.\rBtrieve status 22.\rThe data buffer parameter is too short");
}

// Three bytes plus the four key bytes exactly fill a 7-byte record, so an insert need not pad to
// the record length.
TEST_F(ManagerTable, InsertingThreeBytesMakesASevenByteRecord) {
  const std::string small = dir.file("Small.dat");
  std::string error;
  ASSERT_TRUE(files.BtrCreateFile(small, 7, {segment(0, 1, 4, false, true)}, false, error)) << error;
  files.BtrOpenFile(2, small, 0);
  files.BtrInsert(2, "ABC");
  TDynCharArr buffer(7, '\0');
  bool eof = false;
  files.BtrGetFirst(2, buffer, eof, false);
  EXPECT_EQ(buffer.substr(4), "ABC");
  EXPECT_EQ(le32(buffer), 1u);
}

TEST_F(ManagerTable, UpdateKeepsTheRecordsKey) {
  files.BtrInsert(1, "REPORT01aaaa");
  files.BtrInsert(1, "REPORT02bbbb");
  files.BtrSetIndex(1, 1);
  TDynCharArr buffer(16, '\0');
  ASSERT_TRUE(files.BtrGetEqual(1, "REPORT02", buffer, false));
  const std::string key = buffer.substr(0, 4);
  // The buffer from the get-equal carries the record's four key bytes, which the update keeps. The
  // short "x" reaches the engine and fails with status 22. A 2-byte buffer cannot hold the key
  // bytes, so the layer rejects it with its own text first.
  files.BtrUpdate(1, "REPORT02cccc", buffer);
  ASSERT_TRUE(files.BtrGetEqual(1, "REPORT02", buffer, false));
  EXPECT_EQ(buffer.substr(0, 4), key);
  EXPECT_EQ(buffer.substr(4), "REPORT02cccc");
  EXPECT_EQ(abortText([&] { files.BtrUpdate(1, "x", buffer); }),
            "This record could not be updated.\rBtrieve status 22.\rThe data buffer parameter is too short");
  EXPECT_EQ(abortText([&] { files.BtrUpdate(1, "REPORT02dddd", TDynCharArr("ab")); }), "Databuffer is invalid!");
}

TEST_F(ManagerTable, UpdateOfALockedRecordAsksAndRetries) {
  files.BtrInsert(1, "REPORT01aaaa");
  files.BtrSetIndex(1, 1);
  TDynCharArr buffer(16, '\0');
  ASSERT_TRUE(files.BtrGetEqual(1, "REPORT01", buffer, false));
  // A second engine handle reads the record with a no-wait lock, so the table's update meets a
  // record lock. After No, the abort text drops the "Retry?" of the question; once unlocked, the
  // same update goes through.
  re::BtrieveCall holder;
  ASSERT_EQ(holder.open(path), 0);
  holder.setKeyNumber(1);
  holder.setKey("REPORT01");
  char record[16];
  std::uint32_t n = 16;
  ASSERT_EQ(holder.execute(re::kOpGetEqual + re::kBiasLockNoWait, record, n), 0);
  ui.queueAnswer(Answer::No);
  EXPECT_EQ(abortText([&] { files.BtrUpdate(1, "REPORT01bbbb", buffer); }), "A record lock was encountered.");
  EXPECT_EQ(ui.lastText(), "A record lock was encountered.  Retry?");
  std::uint32_t none = 0;
  holder.execute(re::kOpUnlock, nullptr, none);
  files.BtrUpdate(1, "REPORT01bbbb", buffer);
  ASSERT_TRUE(files.BtrGetEqual(1, "REPORT01", buffer, false));
  EXPECT_EQ(buffer.substr(4), "REPORT01bbbb");
}

TEST_F(ManagerTable, ItsOwnTexts) {
  TDynCharArr buffer(16, '\0');
  bool eof = false;
  EXPECT_EQ(abortText([&] { files.BtrStepFirst(7, buffer, eof); }), "Filenumber 7 is not valid!");
  // A keyed failure names the file number, the operation and the key.
  files.Slot(1).Engine->setKeyNumber(5);
  EXPECT_EQ(abortText([&] { files.BtrGetEqual(1, "REPORT09", buffer, false); }),
            "A record could not be located in the file. (filenum = 1)\r\rOperation code is 5. \r\rKeybuffer is "
            "REPORT09. \r\rBtrieve status 6.\rThe key number parameter is invalid");
  // Not found and the end of the file are flags, as in the shared layer.
  files.BtrSetIndex(1, 1);
  EXPECT_FALSE(files.BtrGetEqual(1, "REPORT09", buffer, false));
  // The file is still empty in this test, so reading the first record reports eof.
  files.BtrGetFirst(1, buffer, eof, false);
  EXPECT_TRUE(eof);
}

TEST_F(ManagerTable, CreateNeedsTheAutoIncrementKey) {
  std::string error = "KeyOnly";  // no key-only request here
  EXPECT_FALSE(files.BtrCreateFile(dir.file("x.dat"), 8, {segment(255, 1, 8)}, false, error));
  EXPECT_EQ(error, "First key (key 0) must be autoincrement");
  EXPECT_FALSE(files.BtrCreateFile(dir.file("x.dat"), 8, {segment(0, 1, 8)}, false, error));
  EXPECT_EQ(error, "First key (key 0) must be autoincrement");
  error = "KeyOnly";
  ASSERT_TRUE(files.BtrCreateFile(dir.file("y.dat"), 8, {segment(0, 1, 4, false, true)}, false, error)) << error;
  re::BtrieveCall probe;
  ASSERT_EQ(probe.open(dir.file("y.dat")), 0);
  std::string stat(64, '\0');
  std::uint32_t n = 64;
  ASSERT_EQ(probe.execute(re::kOpStat, stat.data(), n), 0);
  // Byte 10 of the stat result holds the file flags; a clear key-only bit means the records store
  // their data.
  EXPECT_EQ(static_cast<unsigned char>(stat[10]) & re::kFileFlagKeyOnly, 0);
}

// A semicolon in the path is kept as part of the name, and a file opened this way carries no
// structure.
TEST_F(ManagerTable, OpensThePathUnchanged) {
  const std::string withSemicolon = dir.file("odd;name.dat");
  std::string error;
  ASSERT_TRUE(files.BtrCreateFile(withSemicolon, 8, {segment(0, 1, 4, false, true)}, false, error)) << error;
  files.BtrOpenFile(3, withSemicolon, 0);
  EXPECT_TRUE(files.BtrIsOpen(3));
  EXPECT_EQ(files.Slot(3).Name, withSemicolon);
  EXPECT_EQ(files.Slot(3).Structure, nullptr);
}

}  // namespace
}  // namespace vexo::store
