/*
 * Tests a table of numbered file slots over a record engine: opening and closing by number, reads
 * in key order, file creation rules, file-kind tags that choose a slot's record structure, and
 * retries on locked records and files. Each test builds on the fixture, which creates a 20-byte
 * client-like file with three keys; `fill` opens it as slot 1 and inserts records. Failures are
 * checked through `abortText`, which the tests compare with the exact message each failing call
 * raises. The scripted UI answers each question in queue order and records what it showed, so
 * tests can check the wording and count of prompts. Lock tests hold records or files from a second
 * engine connection or from a child process, with a fake clock that `fastSettings` shares with the
 * table.
 */
#include "common/btr_file_table.h"

#include <map>

#include "common/qc_file_structure.h"
#include "platform/recordengine/btrieve_call.h"
#include "tests/common/btr_test_support.h"
#include "tests/platform/recordengine/child_process.h"

namespace vexo::common {
namespace {

using namespace testing;
namespace re = platform::recordengine;
using platform::ui::Answer;
using platform::ui::ScopedUi;
using platform::ui::ScriptedUi;
using vexo::testsupport::Child;

// Fixture shared by every test in this file: one scratch folder, one table with fast retry
// settings, and a scripted UI installed for the test's lifetime.
class BtrTable : public ::testing::Test {
 protected:
  // In `segment(key, position, length, duplicates, autoincrement)`, positions are 1-based, as the
  // comment below reads them.
  void SetUp() override {
    // Client-like file: 20-byte records, key 0 autoincrement over bytes 1-4,
    // key 1 over bytes 5-10 (no duplicates), key 2 over bytes 11-12 (duplicates).
    path = dir.file("YClient.qf");
    std::string error;
    ASSERT_TRUE(files.BtrCreateFile(path, 20,
                                    {segment(0, 1, 4, false, true), segment(1, 5, 6), segment(2, 11, 2, true)},
                                    false, error))
        << error;
    // A successful create leaves the error text empty.
    EXPECT_EQ(error, "");
  }
  // Leaves slot 1 open on the file so tests can read it straight away.
  void fill(const std::vector<std::string>& tails) {
    files.BtrOpenFile(1, path, 0);
    for (const std::string& tail : tails) {
      // Key 0's four bytes are zero. Key 1 starts at index 4, so `buffer[4]` is the first letter
      // of the tail. Example: "CCCCCCxx.." is 10 bytes, 14 with the prefix, and is padded with six
      // dots to 20.
      std::string record = std::string(4, '\0') + tail;
      record.resize(20, '.');
      files.BtrInsertText(1, record);
    }
  }

  // Declaration order matters: `files` is built from `clock`, so `clock` must be declared above
  // it.
  ScratchDir dir;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  BtrFileTable files{fastSettings(clock)};
  std::string path;
  ScriptedUi ui;
  // Installs `ui` as the active UI until the fixture is destroyed, so questions raised by the
  // table reach the script.
  ScopedUi uiGuard{ui};
};

// The checks run in a fixed order: the DLL is loaded, then the file number is valid and open, then
// the data buffer is non-empty. Each failure aborts with its own text.
TEST_F(BtrTable, ChecksBeforeEveryOperation) {
  BtrFileTable fresh(fastSettings(clock));
  TDynCharArr buffer(20, '\0');
  bool eof = false;
  EXPECT_EQ(abortText([&] { fresh.BtrGetFirst(1, buffer, eof, false); }), "WBTRV32.DLL is not loaded!");
  std::string error;
  ASSERT_TRUE(fresh.BtrLoadDll(error));
  // Once the DLL is loaded, a slot that was never opened is reported the same way as a number
  // outside the table.
  EXPECT_EQ(abortText([&] { fresh.BtrGetFirst(1, buffer, eof, false); }), "Filenumber is not valid!");
  EXPECT_EQ(abortText([&] { fresh.BtrGetFirst(256, buffer, eof, false); }), "Filenumber is not valid!");
  EXPECT_EQ(abortText([&] { fresh.BtrGetEqual(-1, "x", buffer, false); }), "Filenumber is not valid!");
  fresh.BtrOpenFile(1, path, 0);
  TDynCharArr none;
  EXPECT_EQ(abortText([&] { fresh.BtrGetFirst(1, none, eof, false); }), "Databuffer is invalid!");
  EXPECT_EQ(abortText([&] { fresh.BtrInsertText(1, ""); }), "Databuffer is invalid!");
  // `BtrIsOpen` answers false for a number outside the table instead of aborting.
  EXPECT_FALSE(fresh.BtrIsOpen(2));
  EXPECT_FALSE(fresh.BtrIsOpen(300));
}

// A slot holds at most one file. Opening a held slot aborts and names the file already in it.
TEST_F(BtrTable, OpenCloseAndSlots) {
  files.BtrOpenFile(5, path, 0);
  EXPECT_TRUE(files.BtrIsOpen(5));
  EXPECT_EQ(files.Slot(5).Name, path);
  EXPECT_EQ(abortText([&] { files.BtrOpenFile(5, dir.file("Other.qf"), 0); }),
            "File already opened as number 5:\r" + path);
  const std::string missing = dir.file("Missing.qf");
  EXPECT_EQ(abortText([&] { files.BtrOpenFile(6, missing, 0); }),
            "The file " + missing +
                " could not be opened.\r\rBtrieve status 12.\rThe engine cannot find the specified file.");
  EXPECT_FALSE(files.BtrIsOpen(6));
  EXPECT_EQ(files.Slot(6).Engine, nullptr);  // a failed open leaves the slot free
  files.BtrCloseFile(5);
  EXPECT_FALSE(files.BtrIsOpen(5));
  EXPECT_EQ(files.Slot(5).Name, "");
  files.BtrCloseFile(5);    // an empty slot is ignored
  files.BtrCloseFile(999);  // and so is a number outside the table
  // Slots 5 and 7 hold the same path at once, and `FreeAllFiles` closes both.
  files.BtrOpenFile(5, path, 0);
  files.BtrOpenFile(7, path, 0);
  files.FreeAllFiles();
  EXPECT_FALSE(files.BtrIsOpen(5));
  EXPECT_FALSE(files.BtrIsOpen(7));
}

// Records are inserted as C, A, B and read back on key 1 as A, B, C. End of file is reported
// through the `eof` flag, never as an abort.
TEST_F(BtrTable, ReadsInKeyOrderWithEndOfFileAsAFlag) {
  fill({"CCCCCCxx..", "AAAAAAyy..", "BBBBBBxx.."});
  files.BtrSetIndex(1, 1);
  EXPECT_EQ(files.BtrGetIndex(1), 1);
  TDynCharArr buffer(20, '\0');
  bool eof = true;
  std::string order;
  for (files.BtrGetFirst(1, buffer, eof, false); !eof; files.BtrGetNext(1, buffer, eof, false)) order += buffer[4];
  EXPECT_EQ(order, "ABC");
  // Past the end: the flag again, nothing raised.
  files.BtrGetNext(1, buffer, eof, false);
  EXPECT_TRUE(eof);

  EXPECT_TRUE(files.BtrGetEqual(1, "BBBBBB", buffer, false));
  EXPECT_EQ(buffer[4], 'B');
  // A lookup that finds nothing returns false and leaves the buffer holding the record read
  // before.
  EXPECT_FALSE(files.BtrGetEqual(1, "ZZZZZZ", buffer, false));  // status 4: no raise
  EXPECT_EQ(buffer[4], 'B');
  // A short key is zero-filled: "A" comes before "AAAAAA".
  EXPECT_FALSE(files.BtrGetEqual(1, "A", buffer, false));
}

// Modes 0 to 4 are equal, greater, less, greater-or-equal and less-or-equal, checked against the
// keys A, C and E. Running past either end sets `eof`. An unknown mode returns false without
// setting it.
TEST_F(BtrTable, GetByKeyModes) {
  fill({"AAAAAAxx..", "CCCCCCxx..", "EEEEEExx.."});
  files.BtrSetIndex(1, 1);
  struct Case {
    const char* name;
    int mode;
    const char* key;
    bool found;
    bool eof;
    char record;
  };
  const Case cases[] = {
      {"Equal", 0, "CCCCCC", true, false, 'C'},        {"EqualMissing", 0, "DDDDDD", false, false, 0},
      {"Greater", 1, "CCCCCC", true, false, 'E'},      {"GreaterPastEnd", 1, "EEEEEE", false, true, 0},
      {"Less", 2, "CCCCCC", true, false, 'A'},         {"LessBeforeStart", 2, "AAAAAA", false, true, 0},
      {"GreaterOrEqual", 3, "BBBBBB", true, false, 'C'}, {"LessOrEqual", 4, "DDDDDD", true, false, 'C'},
      {"UnknownMode", 5, "CCCCCC", false, false, 0},   {"NegativeMode", -1, "CCCCCC", false, false, 0},
  };
  for (const Case& c : cases) {
    TDynCharArr buffer(20, '\0');
    bool eof = false;
    EXPECT_EQ(files.BtrGetByKey(1, c.key, buffer, eof, c.mode), c.found) << c.name;
    EXPECT_EQ(eof, c.eof) << c.name;
    if (c.found) {
      // The record is compared only when the lookup found one, since buffers of missed lookups are
      // not checked.
      EXPECT_EQ(buffer[4], c.record) << c.name;
    }
  }
}

// The file has keys 0, 1 and 2, so valid index numbers run from 0 to 2.
TEST_F(BtrTable, SetIndexRefusesKeysOutsideTheFile) {
  fill({"AAAAAAxx.."});
  files.BtrSetIndex(1, 2);  // keys 0, 1 and 2
  const std::string refused =
      "Unable to set an index for file #1.\r\rBtrieve status 6.\rThe key number parameter is invalid";
  EXPECT_EQ(abortText([&] { files.BtrSetIndex(1, 4); }), refused);
  EXPECT_EQ(abortText([&] { files.BtrSetIndex(1, 3); }), refused);  // equal to the number of keys
  EXPECT_EQ(abortText([&] { files.BtrSetIndex(1, -1); }), refused);
  // A refused index change leaves the earlier index in force.
  EXPECT_EQ(files.BtrGetIndex(1), 2);
}

TEST_F(BtrTable, KeyedFailuresAreReported) {
  fill({"AAAAAAxx.."});
  TDynCharArr buffer(20, '\0');
  // Setting the engine's key number directly skips `BtrSetIndex`'s range check, so the engine's
  // own status 6 surfaces inside the locate message.
  files.Slot(1).Engine->setKeyNumber(9);  // behind the layer's back
  EXPECT_EQ(abortText([&] { files.BtrGetEqual(1, "AAAAAA", buffer, false); }),
            "A record could not be located in the file.\r\rBtrieve status 6.\rThe key number parameter is invalid");
  files.BtrSetIndex(1, 1);
  // A 257-byte key is refused by the engine with status 21.
  EXPECT_EQ(abortText([&] { files.BtrGetEqual(1, std::string(257, 'K'), buffer, false); }),
            "A record could not be located in the file.\r\rBtrieve status 21.\rThe key buffer parameter is too short");
  // A 10-byte buffer is shorter than the 20-byte record, so the read fails with status 22.
  TDynCharArr shortBuffer(10, '\0');
  bool eof = false;
  EXPECT_EQ(abortText([&] { files.BtrGetFirst(1, shortBuffer, eof, false); }),
            "A record could not be read from the file.\r\rBtrieve status 22.\rThe data buffer parameter is too short");
  // This record is 4 + 10 + 6 = 20 bytes, and its key 1 repeats "AAAAAA" on a key that allows no
  // duplicates, so the write fails with status 5.
  EXPECT_EQ(abortText([&] { files.BtrInsertText(1, std::string(4, '\0') + "AAAAAAzz.." + "......"); }),
            "This record could not be written.\rBtrieve status 5.\rThe record has a key field containing a "
            "duplicate key value");
  EXPECT_EQ(abortText([&] { files.BtrInsertText(1, "short"); }),
            "This record could not be written.\rBtrieve status 22.\rThe data buffer parameter is too short");
}

// `BtrGetPosition` records a 4-byte bookmark in the slot. `BtrGetDirect` returns to it and makes
// it the current record for later `BtrGetNext` calls.
TEST_F(BtrTable, PositionAndDirect) {
  fill({"AAAAAAxx..", "BBBBBBxx..", "CCCCCCxx.."});
  files.BtrSetIndex(1, 1);
  TDynCharArr buffer(20, '\0');
  // No position has been taken yet, so there is no bookmark to return to.
  EXPECT_EQ(abortText([&] { files.BtrGetDirect(1, buffer); }), "No bookmark was set for this file.");
  ASSERT_TRUE(files.BtrGetEqual(1, "BBBBBB", buffer, false));
  const TDynCharArr before = buffer;
  const auto position = files.BtrGetPosition(1, buffer);
  EXPECT_EQ(buffer, before);  // the record is left as it was
  EXPECT_NE(position, (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(files.Slot(1).Position, position);
  bool eof = false;
  files.BtrGetFirst(1, buffer, eof, false);
  files.BtrGetDirect(1, buffer);
  EXPECT_EQ(buffer, before);
  files.BtrGetNext(1, buffer, eof, false);  // on from the bookmark
  EXPECT_EQ(buffer[4], 'C');
  // A bookmark whose record has gone.
  re::BtrieveCall other;
  ASSERT_EQ(other.open(path), 0);
  other.setKeyNumber(1);
  other.setKey("BBBBBB");
  char record[20];
  std::uint32_t n = 20;
  ASSERT_EQ(other.execute(re::kOpGetEqual, record, n), 0);
  ASSERT_EQ(other.execute(re::kOpDelete, record, n), 0);
  EXPECT_EQ(abortText([&] { files.BtrGetDirect(1, buffer); }),
            "Unable to return to bookmark.\rBtrieve status 43.\rThe specified record address is invalid");
}

// Each refused create is reported in the error text and leaves no file behind.
TEST_F(BtrTable, CreateFileRulesAndTexts) {
  struct Case {
    const char* name;
    int recordLength;
    std::vector<BtrKeySegment> segments;
    std::string text;
  };
  // 51 segments is one more than the limit of 50.
  std::vector<BtrKeySegment> many(51, segment(0, 1, 1));
  // Examples: "DoesNotFit" spans bytes 18 to 21 of a 20-byte record. In "PositionZero" the second
  // key is named key 2 in the message.
  const std::vector<Case> cases = {
      {"FiftyOneSegments", 20, many, "Number of key segments exceeds 50.  This is not allowed."},
      {"RecordTooLong", 3001, {segment(255, 1, 4)}, "Record length exceeds maximum of 3000"},
      {"ZeroLength", 20, {segment(255, 1, 0)}, "Zero key length is invalid!"},
      {"FirstNotAutoIncrement", 20, {segment(0, 1, 4)}, "First key (key 0) must be autoincrement"},
      {"AutoIncrementWithSegments", 20, {segment(0, 1, 4, false, true), segment(0, 5, 2)},
       "AutoIncrement key may not have segments."},
      {"PositionZero", 20, {segment(255, 1, 4), segment(1, 0, 2)},
       "Invalid specification for keys. One or more segments undefined.\r(Key position for key 2 is less than or "
       "equal to zero.)\r\rThe file will not be created."},
      {"NoSegments", 20, {}, "Unspecified error interpreting key specifications"},
      {"DoesNotFit", 20, {segment(255, 1, 4), segment(1, 18, 4)}, "Key segment 2 does not fit within record length"},
      {"SecondAutoIncrement", 20, {segment(0, 1, 4, false, true), segment(1, 5, 4, false, true)},
       "Only the first key (key 0) may be autoincrement."},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(files.BtrCreateFile(dir.file("New.qf"), c.recordLength, c.segments, false, error)) << c.name;
    EXPECT_EQ(error, c.text) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir.file("New.qf"))) << c.name;
  }
  // The error text is cut to the length the caller gives.
  std::string error;
  // The last argument caps the error text: "Unspecified error..." cut to 11 characters is
  // "Unspecified".
  EXPECT_FALSE(files.BtrCreateFile(dir.file("New.qf"), 20, {}, false, error, 11));
  EXPECT_EQ(error, "Unspecified");
  // An existing file with fail-if-exists.
  EXPECT_FALSE(files.BtrCreateFile(path, 20, {segment(0, 1, 4, false, true)}, true, error));
  EXPECT_EQ(error, "The specified file already exists");
  // A segment may end on the record's last byte.
  EXPECT_TRUE(files.BtrCreateFile(dir.file("Edge.qf"), 20, {segment(255, 17, 4)}, false, error)) << error;
}

TEST_F(BtrTable, CreateFileSegmentsAndKeyOnly) {
  // Key 0 as 255 (no autoincrement) with two segments; key 1 with duplicates.
  std::string error;
  const std::string work = dir.file("RUN0101.SRT");
  // As the lookup below shows, key 0 is bytes 5-6 followed by bytes 1-2. Key 1, bytes 9-12, allows
  // duplicates.
  ASSERT_TRUE(files.BtrCreateFile(work, 12, {segment(255, 5, 2), segment(0, 1, 2), segment(1, 9, 4, true)}, false,
                                  error, 255, /*workFile=*/true))
      << error;
  files.BtrOpenFile(101, work, 0);
  // Key 0 here is "BBaa", and the next record's is "AAbb". Both share "key1" on key 1, which is
  // allowed.
  files.BtrInsertText(101, "aaxxBB..key1");
  files.BtrInsertText(101, "bbxxAA..key1");
  // "aayyBB..key2" gives key 0 "BBaa" again, so the write is refused with status 5.
  EXPECT_EQ(abortText([&] { files.BtrInsertText(101, "aayyBB..key2"); }),
            "This record could not be written.\rBtrieve status 5.\rThe record has a key field containing a "
            "duplicate key value");
  TDynCharArr buffer(12, '\0');
  ASSERT_TRUE(files.BtrGetEqual(101, "AAbb", buffer, false));
  EXPECT_EQ(buffer, "bbxxAA..key1");

  // "KeyOnly" on entry: the docket index file keeps just its 8-byte key.
  const std::string index = dir.file("RUN0101.IDX");
  // The text "KeyOnly" in `error` on entry asks for a key-only file. A successful create clears
  // it.
  error = "KeyOnly";
  ASSERT_TRUE(files.BtrCreateFile(index, 8, {segment(255, 1, 8)}, false, error, 255, true)) << error;
  EXPECT_EQ(error, "");
  files.BtrOpenFile(103, index, 0);
  files.BtrInsertText(103, "ITEM0007");
  EXPECT_TRUE(files.BtrKeyExists(103, "ITEM0007"));
  EXPECT_FALSE(files.BtrKeyExists(103, "ITEM0008"));
  re::BtrieveCall probe;
  ASSERT_EQ(probe.open(index), 0);
  std::string stat(64, '\0');
  std::uint32_t n = 64;
  // A stat call through a separate connection reads the file's flags at byte 10 of the returned
  // buffer.
  ASSERT_EQ(probe.execute(re::kOpStat, stat.data(), n), 0);
  EXPECT_EQ(static_cast<unsigned char>(stat[10]) & re::kFileFlagKeyOnly, re::kFileFlagKeyOnly);
}

// The clone has no records but keeps the source's keys, which is why index 2 can be set on it.
TEST_F(BtrTable, CloneFileMakesAnEmptyCopy) {
  fill({"AAAAAAxx.."});
  const std::string second = dir.file("RUN0101.SR2");
  files.BtrCloneFile(1, second);
  files.BtrOpenFile(102, second, 0);
  TDynCharArr buffer(20, '\0');
  bool eof = false;
  files.BtrGetFirst(102, buffer, eof, false);
  EXPECT_TRUE(eof);
  files.BtrSetIndex(102, 2);
  const std::string bad = dir.file("no/such/folder/X.SR2");
  EXPECT_EQ(abortText([&] { files.BtrCloneFile(1, bad); }),
            "The file " + bad +
                " could not be created as a clone.\r\rBtrieve status 25.\rThe application cannot create the "
                "specified file");
}

// ---- file-kind tags --------------------------------------------------------------

class FakeLayouts : public FileKindLayouts {
 public:
  // Maps each two-letter tag to a kind number. Unknown tags give no kind.
  std::optional<int> findKind(const std::string& tag) const override {
    static const std::map<std::string, int> kinds = {{"CL", 0}, {"VC", 2}, {"VT", 3}, {"VO", 14}};
    auto it = kinds.find(tag);
    return it == kinds.end() ? std::nullopt : std::optional<int>(it->second);
  }
  // Builds a single 20-byte raw field layout and remembers it under its kind, so `builtLayout` can
  // return it later.
  std::shared_ptr<TQCFileStructure> createFileStructure(int kind) override {
    auto s = std::make_shared<TQCFileStructure>();
    AddStringField(*s, "Whole", 0, 20, 1, kKindRaw);
    s->AllocateBuffer();
    built[kind] = s;
    return s;
  }
  // Kind 0 has a fixed length of 393, kind 2 reuses an earlier built layout, kind 14 has length 0,
  // and every other kind has no fixed length.
  int fixedRecordLength(int kind) const override {
    switch (kind) {
      case 0: return 393;
      case 2: return kReuseBuiltLayout;
      case 14: return 0;
      default: return kNoFixedLength;
    }
  }
  std::shared_ptr<TQCFileStructure> builtLayout(int kind) const override {
    auto it = built.find(kind);
    return it == built.end() ? nullptr : it->second;
  }
  std::map<int, std::shared_ptr<TQCFileStructure>> built;
};

// The text after ';' in a name is a kind tag. It is stripped from the slot's name and may replace
// the slot's structure.
TEST_F(BtrTable, TagsChooseTheSlotsStructure) {
  FakeLayouts layouts;
  // Without layouts installed no tag is known: the slot keeps its structure.
  auto mine = std::make_shared<TQCFileStructure>();
  files.SetStructure(3, mine);
  files.BtrOpenFile(3, path + ";CL", 0);
  EXPECT_EQ(files.Slot(3).Name, path);
  EXPECT_EQ(files.Structure(3), mine);
  files.BtrCloseFile(3);
  EXPECT_EQ(files.Structure(3), mine);  // the structure stays after a close

  files.SetFileKindLayouts(&layouts);
  struct Case {
    const char* name;
    const char* tag;
    bool build;
    std::size_t buffer;  // expected buffer length; SIZE_MAX: the slot's own structure kept
  };
  // With `BuildLayoutOnOpen` set, ";CL" takes the 20-byte layout from `createFileStructure`
  // instead of a 393-byte buffer. A kind with no fixed length keeps the structure that was set on
  // the slot.
  const Case cases[] = {
      {"FixedLength", ";CL", false, 393},     {"FullLayout", ";CL", true, 20},
      {"ZeroLength", ";VO", false, 0},        {"NoFixedLengthKeeps", ";VT", false, SIZE_MAX},
      {"UnknownTagKeeps", ";ZZ", false, SIZE_MAX},
  };
  for (const Case& c : cases) {
    auto own = std::make_shared<TQCFileStructure>();
    files.SetStructure(4, own);
    files.BuildLayoutOnOpen = c.build;
    files.BtrOpenFile(4, path + c.tag, 0);
    // Cleared after each open so the flag does not carry into the next case.
    files.BuildLayoutOnOpen = false;
    auto s = files.Structure(4);
    ASSERT_NE(s, nullptr) << c.name;
    if (c.buffer == SIZE_MAX) {
      EXPECT_EQ(s, own) << c.name;
    } else {
      EXPECT_NE(s, own) << c.name;
      EXPECT_EQ(s->GetBuffer().size(), c.buffer) << c.name;
      // A structure the table builds is tied to the slot it was opened in.
      EXPECT_EQ(s->FileNo, 4) << c.name;
    }
    files.BtrCloseFile(4);
  }
  // The case report set reuses the layout built before, if any.
  auto own = std::make_shared<TQCFileStructure>();
  files.SetStructure(4, own);
  files.BtrOpenFile(4, path + ";VC", 0);
  EXPECT_EQ(files.Structure(4), own);
  files.BtrCloseFile(4);
  // Once kind 2 has a built layout, a ";VC" open uses that same object, not a copy.
  auto built = layouts.createFileStructure(2);
  files.BtrOpenFile(4, path + ";VC", 0);
  EXPECT_EQ(files.Structure(4), built);
  EXPECT_EQ(built->FileNo, 4);
  files.BtrCloseFile(4);
  // A name without a tag opens with no structure.
  files.BtrOpenFile(4, path, 0);
  EXPECT_EQ(files.Structure(4), nullptr);
}

// ---- locks -----------------------------------------------------------------------------

TEST_F(BtrTable, LockedRecordIsRetriedWithTheUsersConsent) {
  fill({"AAAAAAxx..", "BBBBBBxx.."});
  files.BtrSetIndex(1, 1);
  re::BtrieveCall holder;
  ASSERT_EQ(holder.open(path), 0);
  holder.setKeyNumber(1);
  holder.setKey("AAAAAA");
  char record[20];
  std::uint32_t n = 20;
  // `holder` locks record A from its own connection, so the table's lock-flagged read runs into
  // the lock.
  ASSERT_EQ(holder.execute(re::kOpGetEqual + re::kBiasLockNoWait, record, n), 0);

  TDynCharArr buffer(20, '\0');
  // Yes retries and meets the lock again. No then gives up, so two questions are shown before the
  // abort.
  ui.queueAnswer(Answer::Yes);
  ui.queueAnswer(Answer::No);
  EXPECT_EQ(abortText([&] { files.BtrGetEqual(1, "AAAAAA", buffer, true); }), "A record lock was encountered.");
  ASSERT_EQ(ui.shown().size(), 2u);
  EXPECT_EQ(ui.shown()[0].text, "A record lock was encountered.  Retry?");
  EXPECT_EQ(ui.shown()[0].buttons, platform::ui::Buttons::YesNo);
  EXPECT_EQ(buffer, TDynCharArr(20, '\0'));  // nothing was read

  // Released while the question is up: the retry then reads the record.
  struct ReleasingUi : platform::ui::Ui {
    re::BtrieveCall* holder;
    int asked = 0;
    Answer show(platform::ui::Kind, const std::string&, platform::ui::Buttons) override {
      ++asked;
      uint32_t none = 0;
      holder->execute(re::kOpUnlock, nullptr, none);
      return Answer::Yes;
    }
    void showProgress(const std::string&) override {}
  } releasing;
  releasing.holder = &holder;
  ScopedUi guard(releasing);
  // `n` is reset because `execute` writes the record length back into it.
  n = 20;
  holder.setKey("AAAAAA");
  ASSERT_EQ(holder.execute(re::kOpGetEqual + re::kBiasLockNoWait, record, n), 0);
  EXPECT_TRUE(files.BtrGetEqual(1, "AAAAAA", buffer, true));
  EXPECT_EQ(releasing.asked, 1);
  EXPECT_EQ(buffer[4], 'A');
  // The reader now holds the lock itself.
  n = 20;
  // After the lock-flagged read succeeds, the table's connection holds the record, so the holder's
  // locking read now fails.
  EXPECT_EQ(holder.execute(re::kOpGetEqual + re::kBiasLockNoWait, record, n), re::status::kRecordLocked);
}

TEST_F(BtrTable, LockQuestionIsDueAfterTheIntervalAcrossTheClocksWrap) {
  fill({"AAAAAAxx.."});
  files.BtrSetIndex(1, 1);
  re::BtrieveCall holder;
  ASSERT_EQ(holder.open(path), 0);
  holder.setKeyNumber(1);
  holder.setKey("AAAAAA");
  char record[20];
  std::uint32_t n = 20;
  ASSERT_EQ(holder.execute(re::kOpGetEqual + re::kBiasLockNoWait, record, n), 0);

  // The deadline lies beyond 2^32: the question still waits for the interval.
  auto wrapping = std::make_shared<FakeClock>();
  // The clock starts close to the 32-bit limit and moves 1000 per reading.
  wrapping->now = 0xFFFFF000u;
  wrapping->step = 1000;
  int pauses = 0;
  BtrLayerSettings settings = fastSettings(wrapping);
  // Counts silent retries instead of sleeping.
  settings.RetryPause = [&pauses] { ++pauses; };
  BtrFileTable other(settings);
  // The expected deadline is the starting reading plus one 1000 step plus a 3000 interval, cut to
  // 32 bits.
  EXPECT_EQ(other.LockRetryDeadline(), static_cast<std::uint32_t>(0xFFFFF000ull + 1000 + 3000));
  other.BtrOpenFile(1, path, 0);
  other.BtrSetIndex(1, 1);
  TDynCharArr buffer(20, '\0');
  ui.queueAnswer(Answer::No);
  EXPECT_EQ(abortText([&] { other.BtrGetEqual(1, "AAAAAA", buffer, true); }), "A record lock was encountered.");
  EXPECT_EQ(pauses, 3);  // three silent retries, then the question
  EXPECT_EQ(ui.shown().size(), 1u);
}

// A file held by another process is retried silently, then with the question.
TEST_F(BtrTable, LockedFileIsRetriedThenRefusedWithStatus85) {
  fill({"AAAAAAxx..", "BBBBBBxx.."});
  // Slot 1 is closed first so the child can open the file exclusively.
  files.BtrCloseFile(1);
  const std::string p = path;
  Child child([p](Child& self) {
    re::BtrieveCall exclusive;
    if (exclusive.open(p, "", re::kModeExclusive) != 0) return 1;
    self.send('X');
    self.receive();
    return 0;
  });
  // The child sends 'X' only after its exclusive open succeeds, so the parent's open is sure to
  // meet the lock.
  ASSERT_EQ(child.receive(), 'X');
  clock->step = 1600;  // two silent attempts per question
  ui.queueAnswer(Answer::Yes);
  ui.queueAnswer(Answer::No);
  // The open waits for the file, asks, and gives up on No with status 85.
  EXPECT_EQ(abortText([&] { files.BtrOpenFile(1, path, 0); }),
            "The file " + path + " could not be opened.\r\rBtrieve status 85.\rThe file is locked.");
  ASSERT_EQ(ui.shown().size(), 2u);
  EXPECT_EQ(ui.shown()[0].text, "File:  " + path + "\r\rA file lock was encountered.  Retry?");
  // Releases the child, which then exits with 0 and frees the file.
  child.send('x');
  EXPECT_EQ(child.reap(), 0);
}

// Reads without the lock flag that meet a locked file wait for it and never
// take it for the end of the file, a missing key or the record read before.
TEST_F(BtrTable, PlainReadsOfAFileHeldByAnotherProcessAreReported) {
  clock->step = 1600;
  // A work file: its journal is not a WAL, so a process holding it
  // exclusively keeps readers out.
  const std::string work = dir.file("RUN0101.SRT");
  std::string error;
  ASSERT_TRUE(files.BtrCreateFile(work, 10, {segment(255, 1, 2, true)}, false, error, 255, true)) << error;
  files.BtrOpenFile(101, work, 0);
  files.BtrInsertText(101, "AA........");
  files.BtrInsertText(101, "BB........");
  files.BtrCloseFile(101);  // no connection may be open across the fork
  // The child waits for 'g' before locking, so the parent can first open the file and read record
  // AA.
  Child child([work](Child& self) {
    self.receive();
    re::BtrieveCall exclusive;
    if (exclusive.open(work, "", re::kModeExclusive) != 0) return 1;
    self.send('X');
    self.receive();
    return 0;
  });
  files.BtrOpenFile(101, work, 0);
  TDynCharArr buffer(10, '\0');
  bool eof = false;
  ASSERT_TRUE(files.BtrGetEqual(101, "AA", buffer, false));
  child.send('g');
  ASSERT_EQ(child.receive(), 'X');
  ui.queueAnswer(Answer::No);
  // The blocked read aborts with the lock message, and the `eof` flag and buffer stay as they
  // were.
  EXPECT_EQ(abortText([&] { files.BtrGetNext(101, buffer, eof, false); }), "A record lock was encountered.");
  EXPECT_FALSE(eof);
  EXPECT_EQ(buffer.substr(0, 2), "AA");
  ui.queueAnswer(Answer::No);
  EXPECT_EQ(abortText([&] { files.BtrGetEqual(101, "BB", buffer, false); }), "A record lock was encountered.");
  ui.queueAnswer(Answer::No);
  EXPECT_EQ(abortText([&] {
              bool end = false;
              // Mode 3, greater-or-equal, goes through the same lock handling as the other reads.
              files.BtrGetByKey(101, "BB", buffer, end, 3);
            }),
            "A record lock was encountered.");
  child.send('x');
  EXPECT_EQ(child.reap(), 0);
  // Free again: the scan goes on where it was.
  files.BtrGetNext(101, buffer, eof, false);
  EXPECT_FALSE(eof);
  EXPECT_EQ(buffer.substr(0, 2), "BB");
}

}  // namespace
}  // namespace vexo::common
