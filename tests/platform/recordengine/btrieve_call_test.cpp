/*
 * Tests BtrieveCall, a handle that keeps its own key buffer and key number. The tests cover
 * reporting of library loading, and opening a file made by createFile. They also cover inserting
 * and then reading through a key that allows duplicates, and refusing an oversized key. Finally
 * they check cloning the layout with createLike and refusing calls after close.
 */
#include "platform/recordengine/btrieve_call.h"

#include "tests/platform/recordengine/engine_fixture.h"

namespace platform::recordengine {
namespace {

using namespace testing;

TEST(BtrieveCall, LibraryLoadsOnceThenReportsAlreadyLoaded) {
  // Unloading first makes the first load report kOk whatever earlier tests did.
  BtrieveCall::unloadLibrary();
  EXPECT_FALSE(BtrieveCall::libraryLoaded());
  EXPECT_EQ(BtrieveCall::loadLibrary(), status::kOk);
  EXPECT_EQ(BtrieveCall::loadLibrary(), status::kAlreadyInitialized);
  EXPECT_TRUE(BtrieveCall::libraryLoaded());
}

TEST(BtrieveCall, RunsOperationsWithItsKeyBufferAndKeyNumber) {
  ScratchDir dir;
  const std::string path = dir.file("YTable.qf");
  // Records are 12 bytes, key 0 covers bytes 1-4 and key 1 covers bytes 5-6 with duplicates
  // allowed.
  ASSERT_EQ(createFile(path, makeSpec(12, {seg(1, 4), seg(5, 2, kKeyFlagDuplicates)})), 0);
  BtrieveCall call(fastSettings());
  EXPECT_FALSE(call.isOpen());
  EXPECT_EQ(call.recordLength(), 0);
  ASSERT_EQ(call.open(path, "", kModeNormal), 0);
  EXPECT_TRUE(call.isOpen());
  EXPECT_EQ(call.recordLength(), 12);
  EXPECT_EQ(call.numberOfKeys(), 2);

  for (const char* r : {"AAAAxx111111", "BBBByy222222", "CCCCxx333333"}) {
    std::string record = r;
    uint32_t n = 12;
    ASSERT_EQ(call.execute(kOpInsert, record.data(), n), 0);
  }
  call.setKeyNumber(1);
  // Two records carry "xx" under key 1, so get equal returns the first inserted, AAAA.
  ASSERT_TRUE(call.setKey("xx"));
  char buffer[12];
  uint32_t n = sizeof buffer;
  ASSERT_EQ(call.execute(kOpGetEqual, buffer, n), 0);
  EXPECT_EQ(std::string(buffer, 12), "AAAAxx111111");
  n = sizeof buffer;
  ASSERT_EQ(call.execute(kOpGetNext, buffer, n), 0);
  EXPECT_EQ(std::string(buffer, 4), "CCCC");
  // Each read through key 1 leaves that record's key in the key buffer.
  EXPECT_EQ(std::string(call.keyBuffer().data(), 2), "xx");
  n = sizeof buffer;
  // Third record by key 1 is BBBB, whose key "yy" sorts after "xx".
  EXPECT_EQ(call.execute(kOpGetNext, buffer, n), 0);
  n = sizeof buffer;
  EXPECT_EQ(call.execute(kOpGetNext, buffer, n), status::kEndOfFile);
  EXPECT_EQ(call.status(), status::kEndOfFile);
  // A key that does not fit the 256-byte buffer is refused, the buffer kept.
  EXPECT_FALSE(call.setKey(std::string(257, 'k')));
  EXPECT_EQ(std::string(call.keyBuffer().data(), 2), "yy");

  // A clone has the same layout and no records.
  ASSERT_EQ(call.createLike(dir.file("Copy.qf")), 0);
  EXPECT_EQ(call.createLike(dir.file("Copy.qf"), /*failIfExists=*/true), status::kFileExists);
  BtrieveCall copy(fastSettings());
  // The name differs from Copy.qf only in case, and the test expects it to open the clone.
  ASSERT_EQ(copy.open(dir.file("copy.QF")), 0);
  EXPECT_EQ(copy.recordLength(), 12);
  EXPECT_EQ(copy.numberOfKeys(), 2);
  n = sizeof buffer;
  EXPECT_EQ(copy.execute(kOpGetFirst, buffer, n), status::kEndOfFile);

  EXPECT_EQ(call.close(), 0);
  EXPECT_FALSE(call.isOpen());
  n = sizeof buffer;
  // After close, both execute and createLike return kNotOpen.
  EXPECT_EQ(call.execute(kOpGetFirst, buffer, n), status::kNotOpen);
  EXPECT_EQ(call.createLike(dir.file("Other.qf")), status::kNotOpen);
}

}  // namespace
}  // namespace platform::recordengine
