#include "platform/recordengine/record_engine.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <random>

#include "platform/paths/file_in_use.h"
#include "platform/recordengine/currency.h"
#include "platform/recordengine/network_folder.h"
#include "platform/recordengine/server_location.h"
#include "platform/recordengine/whole_files.h"
#include "tests/platform/recordengine/engine_fixture.h"

namespace platform::recordengine {
namespace {

using namespace testing;

// ---- file layouts ---------------------------------------------------------------

struct SpecCase {
  const char* name;
  FileSpec spec;
  int expected;
  bool binary = true;  // the binary form can say it too
};

class SpecValidation : public ::testing::TestWithParam<SpecCase> {};

TEST_P(SpecValidation, GivesTheStatusOfTheFirstFault) {
  const SpecCase& c = GetParam();
  EXPECT_EQ(validateSpec(c.spec), c.expected);
  if (!c.binary) return;
  // The binary form says the same after a round trip.
  FileSpec back;
  const std::string bytes = encodeSpec(c.spec);
  EXPECT_EQ(decodeSpec(bytes.data(), bytes.size(), back), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpecValidation,
    ::testing::Values(
        SpecCase{"OneStringKey", makeSpec(20, {seg(1, 10)}), status::kOk},
        SpecCase{"NoKeysAtAll", makeSpec(20, {}), status::kOk},
        SpecCase{"AutoIncrementAndSegmentedKey",
                 makeSpec(40, {seg(1, 4, 0, kKeyTypeAutoIncrement), seg(5, 3, kKeyFlagDuplicates | kKeyFlagSegmented),
                               seg(20, 5, kKeyFlagDuplicates)}),
                 status::kOk},
        SpecCase{"ZeroRecordLength", makeSpec(0, {seg(1, 1)}), status::kInvalidRecordLength},
        SpecCase{"ZeroKeyLength", makeSpec(20, {seg(1, 0)}), status::kInvalidKeyLength},
        SpecCase{"KeyAtPositionZero", makeSpec(20, {seg(0, 4)}), status::kInvalidKeyPosition},
        SpecCase{"KeyPastTheRecord", makeSpec(20, {seg(18, 4)}), status::kInvalidKeyPosition},
        SpecCase{"KeyEndingOnTheLastByte", makeSpec(20, {seg(17, 4)}), status::kOk},
        SpecCase{"AutoIncrementOfThreeBytes", makeSpec(20, {seg(1, 3, 0, kKeyTypeAutoIncrement)}),
                 status::kInvalidKeyLength},
        SpecCase{"AutoIncrementWithDuplicates",
                 makeSpec(20, {seg(1, 4, kKeyFlagDuplicates, kKeyTypeAutoIncrement)}), status::kInvalidKeyType},
        SpecCase{"AutoIncrementWithSegments",
                 makeSpec(20, {seg(1, 4, kKeyFlagSegmented, kKeyTypeAutoIncrement), seg(5, 2)}),
                 status::kInvalidKeyType},
        SpecCase{"DescendingKey", makeSpec(20, {seg(1, 4, 64)}), status::kInvalidKeyType},
        SpecCase{"UnknownExtendedType", makeSpec(20, {seg(1, 4, 0, 7)}), status::kInvalidKeyType},
        SpecCase{"SegmentsDisagreeOnDuplicates",
                 makeSpec(20, {seg(1, 4, kKeyFlagSegmented), seg(5, 4, kKeyFlagDuplicates)}),
                 status::kInvalidKeyType},
        SpecCase{"LastSegmentPromisesMore", makeSpec(20, {seg(1, 4, kKeyFlagSegmented)}),
                 status::kInvalidKeyPosition, false},
        SpecCase{"KeyLongerThan255",
                 makeSpec(400, {seg(1, 200, kKeyFlagSegmented), seg(201, 56)}), status::kInvalidKeyLength},
        SpecCase{"KeyOnlyWithTwoKeys", makeSpec(8, {seg(1, 4), seg(5, 4)}, kFileFlagKeyOnly),
                 status::kInvalidKeyCount},
        SpecCase{"OddPageSize", [] {
                   FileSpec s = makeSpec(20, {seg(1, 4)});
                   s.pageSize = 1000;
                   return s;
                 }(),
                 status::kPageSizeError},
        SpecCase{"VariableLengthRecords", makeSpec(20, {seg(1, 4)}, 1), status::kOperationNotAllowed}),
    [](const ::testing::TestParamInfo<SpecCase>& info) { return std::string(info.param.name); });

TEST(SpecBytes, ShortBufferAndCountsRoundTrip) {
  const FileSpec spec = makeSpec(30, {seg(1, 4, kKeyFlagSegmented), seg(9, 2), seg(20, 5, kKeyFlagDuplicates)});
  const std::string bytes = encodeSpec(spec, 77);
  ASSERT_EQ(bytes.size(), kFileSpecSize + 3 * kKeySpecSize);
  EXPECT_EQ(bytes[4], 2);  // two keys
  EXPECT_EQ(fromLe32(bytes, 6), 77u);
  FileSpec back;
  EXPECT_EQ(decodeSpec(bytes.data(), bytes.size() - 1, back), status::kDataBufferTooShort);
  EXPECT_EQ(decodeSpec(bytes.data(), 10, back), status::kDataBufferTooShort);
  ASSERT_EQ(decodeSpec(bytes.data(), bytes.size(), back), status::kOk);
  EXPECT_EQ(back.recordLength, 30);
  ASSERT_EQ(back.segments.size(), 3u);
  EXPECT_EQ(back.segments[1].position, 9);
  EXPECT_EQ(back.segments[2].flags, kKeyFlagDuplicates);
}

TEST(StatusTexts, PublishedDescriptions) {
  EXPECT_EQ(statusDescription(0), "");
  EXPECT_EQ(statusDescription(3), "The file is not open");
  EXPECT_EQ(statusDescription(4), "The application cannot find the key value");
  EXPECT_EQ(statusDescription(9), "The operation encountered the end-of-file");
  EXPECT_EQ(statusDescription(84), "The record or page is locked");
  EXPECT_EQ(statusDescription(85), "The file is locked");
  EXPECT_EQ(statusDescription(88), "The application encountered an incompatible mode error");
  for (int s : {1, 2, 5, 6, 12, 22, 30, 46, 59, 80, 94, 1016, 4242}) {
    const std::string text = statusDescription(s);
    EXPECT_FALSE(text.empty()) << s;
    EXPECT_NE(text.back(), '.') << s;  // callers add their own full stop
  }
}

// ---- server locations ----------------------------------------------------------------

TEST(ServerLocation, PathsSplitAndNamesMapStrictly) {
  ServerPath where;
  ASSERT_TRUE(splitServerPath("postgresql://db.example-law.com/office?sslmode=require/YClient.qf", where));
  EXPECT_EQ(where.conninfo, "postgresql://db.example-law.com/office?sslmode=require");
  EXPECT_EQ(where.fileName, "YClient.qf");
  ASSERT_TRUE(splitServerPath("service=office/Fee.QF", where));
  EXPECT_EQ(where.conninfo, "service=office");
  EXPECT_FALSE(splitServerPath("/home/office/data/Fee.qf", where));
  EXPECT_FALSE(splitServerPath("postgresql://", where));
  EXPECT_FALSE(isServerLocation("host=db dbname=office"));  // only URIs and service names

  struct NameCase {
    const char* file;
    const char* table;  // nullptr: refused
  };
  const NameCase names[] = {
      {"YClient.qf", "yclient.qf"}, {"VCSDAT01.QF", "vcsdat01.qf"}, {"Print01.QC", "print01.qc"},
      {"a-b_c.1", "a-b_c.1"},       {"", nullptr},                  {"..", nullptr},
      {"a\"; DROP", nullptr},       {"x y", nullptr},               {"caf\xE9.qf", nullptr},
      {"a/b", nullptr},             {"n\0", nullptr},
  };
  for (const NameCase& c : names) {
    std::string table = "unchanged";
    const bool mapped = tableNameFor(std::string(c.file, c.file == std::string("n\0") ? 2 : std::strlen(c.file)), table);
    EXPECT_EQ(mapped, c.table != nullptr) << c.file;
    EXPECT_EQ(table, c.table ? c.table : "unchanged") << c.file;
  }
  EXPECT_EQ(tableNameFor(std::string(64, 'a'), where.fileName), false);
}

TEST(ServerLocation, DescriptionsNeverShowAPassword) {
  for (const char* conninfo : {"postgresql://clerk:s3cret@db.example-law.com:5433/office?sslpassword=s3cret",
                               "service=office password=s3cret", "postgresql://%2Ftmp%2Fpg/office?password=s3cret"}) {
    const std::string text = describeServer(conninfo);
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    EXPECT_EQ(text.find("clerk"), std::string::npos) << text;
  }
  // Such a location is refused before anything is sent.
  Handle h;
  EXPECT_EQ(h.open("postgresql://clerk:s3cret@localhost:1/office/Fee.qf"), status::kPermissionError);
  EXPECT_EQ(h.open("postgresql://localhost:1/office?password=s3cret/Fee.qf"), status::kPermissionError);
  EXPECT_EQ(createFile("service=office password=s3cret/Fee.qf", makeSpec(10, {seg(1, 4)})), status::kPermissionError);
  // Nor in a database name that is a location of its own: the server would
  // log it as the name of a database.
  for (const char* path : {"postgresql://localhost:1/office?dbname=host%3Ddb%20password%3Ds3cret/Fee.qf",
                           "postgresql://localhost:1/?dbname=postgresql://clerk:s3cret@db/office/Fee.qf"}) {
    EXPECT_EQ(h.open(path), status::kPermissionError) << path;
    EXPECT_NE(lastFailureReason().find("a password stands in the database name"), std::string::npos)
        << lastFailureReason();
  }
  EXPECT_EQ(describeServer("postgresql://clerk:s3cret@db.example-law.com:5433/office"),
            "postgresql://db.example-law.com:5433/office");
}

// A password file that others may read is passed over, as libpq passes it
// over, but said without its path: libpq's own warning, which names the
// file, never reaches standard error.
TEST(ServerLocation, APasswordFilePassedOverIsToldWithoutItsPath) {
  ScratchDir home;
  const std::string passwords = home.file(".pgpass");
  std::ofstream(passwords) << "*:*:*:*:s3cret\n";
  ASSERT_EQ(::chmod(passwords.c_str(), 0644), 0);
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome != nullptr ? oldHome : "";
  ::setenv("HOME", home.path().c_str(), 1);
  ::unsetenv("PGPASSFILE");
  ::testing::internal::CaptureStderr();
  Handle h;
  const int st = h.open("postgresql://127.0.0.1:1/office/Fee.qf");
  const std::string told = ::testing::internal::GetCapturedStderr();
  ::setenv("HOME", savedHome.c_str(), 1);
  EXPECT_EQ(st, status::kFileNotFound);
  EXPECT_EQ(told.find(home.path()), std::string::npos) << told;
  EXPECT_EQ(told.find("WARNING"), std::string::npos) << told;
  EXPECT_NE(told.find("the password file is not used: it has group or world access"), std::string::npos) << told;
}

// Messages name a server by its host, port, database or service alone: the
// user, the options and a password of its location never show, and the
// file names after it stay as they were.
TEST(ServerLocation, MessagesShowALocationByHostPortDatabaseAndServiceAlone) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"File:  postgresql://%2Ftmp%2Fvexo-pg-x1/postgres?user=vexo&options=-csearch_path%3Dt1_2/vcsdatL1.qf"
       "\r\rA file lock was encountered.  Retry?",
       "File:  postgresql://%2Ftmp%2Fvexo-pg-x1/postgres/vcsdatL1.qf\r\rA file lock was encountered.  Retry?"},
      {"Unable to open postgresql://clerk@db.example-law.com:5433/office?sslmode=require/VCSDAT01.QF;VC.",
       "Unable to open postgresql://db.example-law.com:5433/office/VCSDAT01.QF;VC."},
      {"The file service=office password=s3cret/Fee.qf could not be opened.",
       "The file service=office/Fee.qf could not be opened."},
      {"The data folder postgres://clerk:s3cret@db/office?options=-csearch_path%3Dsmith, and "
       "\"postgresql://db/other?user=x/Print01.QC\" twice: postgresql://db/other?user=x/Print01.QC",
       "The data folder postgresql://db/office, and \"postgresql://db/other/Print01.QC\" twice: "
       "postgresql://db/other/Print01.QC"},
      {"No location here: a reservice=x and /home/office/data/Fee.qf.",
       "No location here: a reservice=x and /home/office/data/Fee.qf."},
      // A scheme libpq does not take, in other letters: hidden all the same.
      {"The data folder POSTGRESQL://clerk:pw@127.0.0.1:5432/office does not exist.",
       "The data folder POSTGRESQL://127.0.0.1:5432/office does not exist."},
      {"Unable to open Postgres://clerk@db/office?user=x/Fee.qf.", "Unable to open Postgres://db/office/Fee.qf."},
      // Several hosts, each with its port, as a URI lists them.
      {"File:  postgresql://clerk@127.0.0.1:56512,127.0.0.1:56510/office?connect_timeout=2/Fee.qf",
       "File:  postgresql://127.0.0.1:56512,127.0.0.1:56510/office/Fee.qf"},
      {"The data folder postgresql://db1,db2:5433/office?user=clerk is gone.",
       "The data folder postgresql://db1,db2:5433/office is gone."},
      {"Server host=db1,db2 port=5432,5433 user=clerk: gone", "Server host=db1,db2 port=5432,5433: gone"},
      // Words that are no location: one keyword alone, or a path's part.
      {"Cannot write /home/u/print/user=me.txt: permission denied.",
       "Cannot write /home/u/print/user=me.txt: permission denied."},
      {"The printer options=duplex is not ready.", "The printer options=duplex is not ready."},
      {"The server answered: 550 user=bob unknown", "The server answered: 550 user=bob unknown"},
      {"Cannot write user=me.txt: permission denied.", "Cannot write user=me.txt: permission denied."},
  };
  for (const Case& c : cases) EXPECT_EQ(hideServerLocations(c.text), c.shown) << c.text;
}

// Every form of a location libpq takes (PQconninfoParse reads each of them
// with the user, options or password below): blanks around "=", values in
// quotes with escapes, tabs and runs of blanks between pairs, a URI whose
// user holds a quote, blanks and double quotes in a URI. None of them shows
// in a message.
TEST(ServerLocation, MessagesHideEveryFormOfLocationThatLibpqTakes) {
  struct Case {
    const char* name;
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"blanks around =", "File:  user = clerk host=db dbname=office/Fee.qf\r\rA file lock was encountered.",
       "File:  host=db dbname=office/Fee.qf\r\rA file lock was encountered."},
      {"quoted user", "Unable to open host=db user='clerk' dbname=office.", "Unable to open host=db dbname=office."},
      {"quoted options", "The data folder host=db options='-c search_path=smith' dbname=office is gone.",
       "The data folder host=db dbname=office is gone."},
      {"quote in a URI's user", "The data folder postgresql://o'brien@db/office does not exist.",
       "The data folder postgresql://db/office does not exist."},
      {"tab between pairs", "Server host=db\tuser=clerk port=5433: gone", "Server host=db port=5433: gone"},
      {"two blanks between pairs", "Server host=db  user=clerk", "Server host=db"},
      {"escaped quotes and a blank in values", "host=db user='o\\'brien' password='s3 cret' dbname=office",
       "host=db dbname=office"},
      {"a URI in single quotes", "'postgresql://clerk@db/office' was refused", "'postgresql://db/office' was refused"},
      {"password first", "password=s3cret host=db", "host=db"},
      {"the run tool's data folder", "The data folder host=db user=clerk password=s3cret does not exist.",
       "The data folder host=db does not exist."},
      {"a service with a user, then a file", "File:  service=office user = clerk/Fee.qf;VC",
       "File:  service=office/Fee.qf;VC"},
      {"blanks in a URI's options", "The data folder postgresql://db/office?options=-ca%3Db -csearch_path%3Dsmith"
       " -cb%3Dc&user=clerk does not exist.", "The data folder postgresql://db/office does not exist."},
      {"a blank in a URI's user", "Unable to open postgresql://o brien@db/office/Fee.qf.",
       "Unable to open postgresql://db/office/Fee.qf."},
      {"a double quote in a URI's user", "File \"postgresql://db/office?user=cl\"erk/Fee.qf\" is locked.",
       "File \"postgresql://db/office/Fee.qf\" is locked."},
      {"a blank in a URI's last value, the location connected with",
       "The data folder postgresql://db/office?user=john smith does not exist.",
       "The data folder postgresql://db/office does not exist."},
      // libpq reads a database name holding "=" or a URI as a whole location
      // where its caller asks it to (psql does): its own parts are shown.
      {"a location as the database name",
       "The data folder dbname='host=db user=clerk password=s3cret options=-csearch_path=smith' does not exist.",
       "The data folder host=db does not exist."},
      {"a URI as the database name", "The data folder dbname=postgresql://clerk:s3cret@db/office does not exist.",
       "The data folder host=db dbname=office does not exist."},
      {"a location as a URI's database name", "Unable to open postgresql://db/user%3Dclerk%20password%3Ds3cret/Fee.qf.",
       "Unable to open postgresql://db/Fee.qf."},
  };
  // A location the process connected with, which no sentence's words tell apart.
  noteServerLocation("postgresql://db/office?user=john smith");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // libpq takes the location as it stands in the text.
    const std::string shown = hideServerLocations(c.text);
    EXPECT_EQ(shown, c.shown) << c.text;
    for (const char* secret : {"clerk", "brien", "s3", "smith", "search_path"})
      EXPECT_EQ(shown.find(secret), std::string::npos) << secret;
  }
}

// ---- create and open ----------------------------------------------------------------

// Tests of the SQLite engine's own storage (database files in a folder).
class SqliteFiles : public ::testing::Test {
 protected:
  ScratchDir dir;
};

// Tests every engine passes.
// The check of a walk's calls answers every call as the check of all reads
// does: each operation of a walk against buffers, key numbers and currencies
// good and bad.
TEST(ReadChecks, AWalksCheckAnswersAsTheGeneralOne) {
  std::vector<KeyDef> keys(2);
  keys[0].length = 6;
  keys[1].length = 2;
  constexpr uint32_t kRecordLength = 20;
  char data[32] = {};
  char key[8] = {};
  int cases = 0;
  for (int op : {kOpGetNext, kOpGetPrevious, kOpStepNext, kOpStepPrevious}) {
    for (bool keysOnly : {false, true}) {
      for (int keyNumber : {-1, 0, 1, 2}) {
        for (uint32_t dataLength : {0u, 19u, 20u, 32u}) {
          for (uint32_t keyLength : {0u, 1u, 2u, 6u, 8u}) {
            for (bool positioned : {false, true}) {
              for (int currentKey : {0, 1, 5}) {
                Call c;
                c.op = op;
                c.keysOnly = keysOnly;
                c.keyNumber = keyNumber;
                uint32_t length = dataLength;
                c.data = dataLength == 0 ? nullptr : data;
                c.dataLength = &length;
                c.key = keyLength == 0 ? nullptr : key;
                c.keyLength = keyLength;
                Currency cur;
                cur.positioned = positioned;
                cur.keyNumber = currentKey;
                int general = -1;
                int walk = -1;
                const int expected = cur.checkRead(c, keys, kRecordLength, general);
                ASSERT_EQ(cur.checkSequentialRead(c, keys, kRecordLength, walk), expected)
                    << "op " << op << " keysOnly " << keysOnly << " key " << keyNumber << " data " << dataLength
                    << " key buffer " << keyLength << " positioned " << positioned << " current " << currentKey;
                if (expected == status::kOk) {
                  EXPECT_EQ(walk, general);
                }
                ++cases;
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(cases, 0);
}

class EngineTest : public EngineFixture {};

TEST_P(EngineTest, CreateAndOpenStatuses) {
  const FileSpec spec = makeSpec(20, {seg(1, 10)});
  const std::string path = dir.file("Data.qf");
  EXPECT_EQ(createFile(path, spec), status::kOk);
  EXPECT_EQ(createFile(path, spec, /*failIfExists=*/true), status::kFileExists);
  if (!onServer()) {
    EXPECT_EQ(createFile(dir.file("no/such/folder/x.qf"), spec), status::kCreateError);
  }
  EXPECT_EQ(createFile("", spec), status::kInvalidFileName);
  EXPECT_EQ(createFile(dir.file("bad.qf"), makeSpec(20, {seg(0, 4)})), status::kInvalidKeyPosition);

  Handle h;
  EXPECT_EQ(h.open(dir.file("missing.qf")), status::kFileNotFound);
  EXPECT_EQ(h.open(""), status::kInvalidFileName);
  // A folder is no record file; on a server, no name outside the tables' alphabet is one.
  EXPECT_EQ(h.open(dir.path()), onServer() ? status::kInvalidFileName : status::kFileNotFound);
  if (onServer()) {
    EXPECT_EQ(h.open(dir.file("a\"b.qf")), status::kInvalidFileName);
  }
  EXPECT_EQ(h.open(path, 7), status::kInvalidOperation);
  EXPECT_EQ(h.run(kOpGetFirst), status::kNotOpen);
  EXPECT_EQ(h.close(), status::kNotOpen);
  ASSERT_EQ(h.open(path), status::kOk);
  EXPECT_EQ(h.open(path), status::kOperationNotAllowed);  // the handle is in use
  EXPECT_EQ(h.close(), status::kOk);
  EXPECT_EQ(h.run(kOpGetFirst), status::kNotOpen);
}

TEST_P(EngineTest, ReplacingAFileEmptiesIt) {
  const FileSpec spec = makeSpec(10, {seg(1, 10)});
  const std::string path = dir.file("w.srt");
  ASSERT_EQ(createFile(path, spec), status::kOk);
  {
    Handle h;
    ASSERT_EQ(h.open(path), status::kOk);
    ASSERT_EQ(h.insert("ABCDEFGHIJ"), status::kOk);
  }
  ASSERT_EQ(createFile(path, makeSpec(12, {seg(3, 2, kKeyFlagDuplicates)})), status::kOk);
  Handle h;
  ASSERT_EQ(h.open(path), status::kOk);
  std::string r;
  EXPECT_EQ(h.read(kOpGetFirst, r), status::kEndOfFile);
  EXPECT_EQ(h.block().spec()->recordLength, 12);
  h.close();
  if (onServer()) return;
  // No file is left behind under a temporary name or beside it.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_P(EngineTest, FileNamesResolveIgnoringCase) {
  const FileSpec spec = makeSpec(10, {seg(1, 10)});
  ASSERT_EQ(createFile(dir.file("VCSDAT01.QF"), spec), status::kOk);
  Handle h;
  ASSERT_EQ(h.open(dir.file("vcsdat01.qf")), status::kOk);
  EXPECT_EQ(h.insert("0123456789"), status::kOk);
  h.close();
  // Creating under another spelling replaces the same file, not a second one.
  ASSERT_EQ(createFile(dir.file("VcsDat01.qf"), spec), status::kOk);
  ASSERT_EQ(h.open(dir.file("VCSDAT01.qf")), status::kOk);
  std::string r;
  EXPECT_EQ(h.read(kOpGetFirst, r), status::kEndOfFile);
  h.close();
  if (onServer()) return;
  EXPECT_TRUE(std::filesystem::exists(dir.file("VCSDAT01.QF")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("VcsDat01.qf")));
  // Folders of the name resolve the same way.
  std::filesystem::create_directory(dir.file("DATA"));
  ASSERT_EQ(createFile(dir.file("data/Fee.QF"), spec), status::kOk);
  EXPECT_TRUE(std::filesystem::exists(dir.file("DATA/Fee.QF")));
  EXPECT_EQ(h.open(dir.file("Data/fee.qf")), status::kOk);
}

// A folder on a network file system is refused before SQLite makes its WAL
// files there, for create and open alike, with the status that says why and
// names the server setting; a local folder beside it is not.
std::string g_networkFolder;
std::string networkProbe(const std::string& folder) { return folder == g_networkFolder ? "nfs" : ""; }

TEST_F(SqliteFiles, NetworkFolderIsRefused) {
  const std::string local = dir.file("Fee.qf");
  ASSERT_EQ(createFile(local, makeSpec(10, {seg(1, 4)})), status::kOk);
  std::filesystem::create_directory(dir.file("share"));
  const std::string shared = dir.file("share/Fee.qf");
  std::filesystem::copy_file(local, shared);
  g_networkFolder = dir.file("share");
  setFileSystemProbe(&networkProbe);
  Handle h;
  EXPECT_EQ(h.open(shared), status::kNetworkFolder);
  EXPECT_EQ(createFile(dir.file("share/New.qf"), makeSpec(10, {seg(1, 4)})), status::kNetworkFolder);
  EXPECT_EQ(h.open(local), status::kOk);
  h.close();
  setFileSystemProbe(nullptr);
  // Nothing of SQLite's was made beside the refused file.
  EXPECT_FALSE(std::filesystem::exists(shared + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(shared + "-shm"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("share/New.qf")));
  const std::string text = statusDescription(status::kNetworkFolder);
  EXPECT_NE(text.find("network file system"), std::string::npos);
  EXPECT_NE(text.find("PhysicalName"), std::string::npos);
  // The real probe knows a local folder as local.
  EXPECT_EQ(networkFileSystemOf(dir.path()), "");
}

// A work file is held from its making (also under the name it is made
// under, before it takes its own) until the last handle of the process that
// made it closes: a clean-up of another run never takes it meanwhile. A
// product file is no run's: nothing holds it.
TEST_F(SqliteFiles, AWorkFileIsHeldFromItsMakingUntilItsHandlesClose) {
  const std::string work = dir.file("VCAB1201.SRT");
  ASSERT_EQ(createFile(work, makeSpec(16, {seg(1, 4, kKeyFlagDuplicates)}, kFileFlagWorkFile)), status::kOk);
  EXPECT_TRUE(platform::paths::isInUse(work));
  {
    Handle first, second;
    ASSERT_EQ(first.open(work), status::kOk);
    ASSERT_EQ(second.open(work), status::kOk);
    first.close();
    EXPECT_TRUE(platform::paths::isInUse(work)) << "a handle still has it open";
  }
  EXPECT_FALSE(platform::paths::isInUse(work));
  const std::string product = dir.file("Fee.qf");
  ASSERT_EQ(createFile(product, makeSpec(16, {seg(1, 4)})), status::kOk);
  EXPECT_FALSE(platform::paths::isInUse(product));
  // Nothing of the making is left beside them.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u);
}

TEST_F(SqliteFiles, ForeignAndDamagedFilesAreNotRecordFiles) {
  const std::string text = dir.file("notes.txt");
  std::ofstream(text) << "This is not a record file at all, just some text.\n";
  Handle h;
  EXPECT_EQ(h.open(text), status::kNotARecordFile);

  // A SQLite database of somebody else.
  const std::string other = dir.file("other.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(h.open(other), status::kNotARecordFile);

  // One of ours whose spec row was tampered with.
  const std::string ours = dir.file("ours.qf");
  ASSERT_EQ(createFile(ours, makeSpec(10, {seg(1, 4)})), status::kOk);
  ASSERT_EQ(sqlite3_open(ours.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "UPDATE spec SET create_spec = X'0102'", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(h.open(ours), status::kNotARecordFile);

  // A record whose bytes were cut short behind the engine's back.
  const std::string cut = dir.file("cut.qf");
  ASSERT_EQ(createFile(cut, makeSpec(10, {seg(1, 4)})), status::kOk);
  {
    Handle w;
    ASSERT_EQ(w.open(cut), status::kOk);
    ASSERT_EQ(w.insert("AAAA123456"), status::kOk);
  }
  ASSERT_EQ(sqlite3_open(cut.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "UPDATE records SET data = X'41'", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ASSERT_EQ(h.open(cut), status::kOk);
  std::string r;
  EXPECT_EQ(h.read(kOpGetFirst, r), status::kNotARecordFile);
  h.close();

  // Garbage over the middle of the file.
  const std::string smashed = dir.file("smashed.qf");
  ASSERT_EQ(createFile(smashed, makeSpec(10, {seg(1, 4)})), status::kOk);
  {
    std::fstream f(smashed, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(0);
    f << std::string(200, 'X');
  }
  EXPECT_EQ(h.open(smashed), status::kNotARecordFile);
}

// A record cut short behind the engine's back spoils only itself: the reads
// before it are served, the read that reaches it says so, a key-only read
// passes over it, and the walk goes on after it.
struct DamageCase {
  const char* name;
  std::vector<int> damaged;  // positions 1-8 of records "R1" ... "R8"
  int key;                   // walked by key 0 (unique) or key 1 (duplicates)
};

class DamagedRecords : public SqliteFiles, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedRecords, SpoilOnlyThemselves) {
  const DamageCase& c = GetParam();
  const std::string path = dir.file("damaged.qf");
  ASSERT_EQ(createFile(path, makeSpec(10, {seg(1, 2), seg(3, 2, kKeyFlagDuplicates)})), status::kOk);
  {
    Handle w;
    ASSERT_EQ(w.open(path), status::kOk);
    for (int n = 1; n <= 8; ++n) ASSERT_EQ(w.insert(rec("R" + std::to_string(n) + "AA", 10)), status::kOk);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  for (int pos : c.damaged)
    sqlite3_exec(db, ("UPDATE records SET data = X'41' WHERE pos = " + std::to_string(pos)).c_str(), nullptr,
                 nullptr, nullptr);
  sqlite3_close(db);

  Handle h;
  ASSERT_EQ(h.open(path), status::kOk);
  std::vector<std::string> read;
  int refused = 0;
  std::string r;
  int st = h.read(kOpGetFirst, r, c.key);
  for (int guard = 0; guard < 20 && st != status::kEndOfFile; ++guard) {
    if (st == status::kOk) {
      read.push_back(r.substr(0, 2));
      st = h.read(kOpGetNext, r, c.key);
      continue;
    }
    ASSERT_EQ(st, status::kNotARecordFile);
    ++refused;
    // Onto the damaged record by its key alone; the next read goes on after it.
    ASSERT_EQ(h.read((read.empty() && refused == 1 ? kOpGetFirst : kOpGetNext) + kBiasKeyOnly, r, c.key),
              status::kOk);
    st = h.read(kOpGetNext, r, c.key);
  }
  std::vector<std::string> expected;
  for (int n = 1; n <= 8; ++n)
    if (std::find(c.damaged.begin(), c.damaged.end(), n) == c.damaged.end()) expected.push_back("R" + std::to_string(n));
  EXPECT_EQ(read, expected);
  EXPECT_EQ(refused, static_cast<int>(c.damaged.size()));
  // A lookup of a sound record is answered, whatever lies next to it.
  for (const std::string& name : expected) EXPECT_EQ(h.read(kOpGetEqual, r, 0, name), status::kOk) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRecords,
    ::testing::Values(DamageCase{"OneInTheMiddle", {3}, 0}, DamageCase{"OneInTheMiddleOfDuplicates", {3}, 1},
                      DamageCase{"TheFirst", {1}, 1}, DamageCase{"TwoInARow", {4, 5}, 1},
                      DamageCase{"TheLast", {8}, 0}, DamageCase{"SeveralApart", {2, 5, 7}, 1}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// ---- reading in key order ----------------------------------------------------------

// `n` put into a printf format (a key of a test record).
std::string formatted(const char* format, int n) {
  char text[16];
  std::snprintf(text, sizeof text, format, n);
  return std::string(text);
}

class KeyedFile : public EngineTest {
 protected:
  // A handle holding its reads, one without read-ahead to compare with, and
  // another that changes the file.
  struct HeldAndPlain {
    HeldAndPlain() : held(withHeldReads()), plain(withoutReadAhead()) {}
    static Settings withHeldReads() {
      Settings settings = fastSettings();
      settings.holdReads = true;
      return settings;
    }
    static Settings withoutReadAhead() {
      Settings settings = fastSettings();
      settings.readAhead = false;
      return settings;
    }
    Handle held, plain, other;
  };
  void open(HeldAndPlain& handles) {
    ASSERT_EQ(handles.held.open(path), 0);
    ASSERT_EQ(handles.plain.open(path), 0);
    ASSERT_EQ(handles.other.open(path), 0);
  }
  void SetUp() override {
    EngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    path = dir.file("keyed.qf");
    // 20-byte records: unique key 0 over bytes 1-6, duplicates key 1 over 7-8.
    ASSERT_EQ(createFile(path, makeSpec(20, {seg(1, 6), seg(7, 2, kKeyFlagDuplicates | kKeyFlagModifiable)})),
              status::kOk);
    ASSERT_EQ(h.open(path), status::kOk);
  }
  std::vector<std::string> scan(Handle& handle, int first, int next, int key) {
    std::vector<std::string> out;
    std::string r;
    for (int st = handle.read(first, r, key); st == status::kOk; st = handle.read(next, r, key)) out.push_back(r);
    return out;
  }
  // Another handle updates `updated` (bytes at `at`) and deletes `deleted`:
  // the next lookups of `h` see both.
  void expectChangesSeen(Handle& other, const std::string& updated, std::size_t at, const std::string& deleted) {
    std::string theirs, r;
    ASSERT_EQ(other.read(kOpGetEqual, theirs, 0, updated), 0);
    theirs.resize(20);
    theirs.replace(at, 3, "new");
    ASSERT_EQ(other.run(kOpUpdate, theirs), 0);
    ASSERT_EQ(h.read(kOpGetEqual, r, 0, updated), 0);
    EXPECT_EQ(r.substr(at, 3), "new");
    ASSERT_EQ(other.read(kOpGetEqual, theirs, 0, deleted), 0);
    ASSERT_EQ(other.run(kOpDelete, theirs), 0);
    EXPECT_EQ(h.read(kOpGetEqual, r, 0, deleted), status::kKeyNotFound);
  }
  std::string path;
  Handle h;
};

TEST_P(KeyedFile, KeysCompareAsUnsignedBytes) {
  for (const char* k : {"b", "\xE9t\xE9", "a", "Z", "\x7F", "\x80", "ab"}) ASSERT_EQ(h.insert(rec(k, 20)), 0);
  std::vector<std::string> keys;
  for (const std::string& r : scan(h, kOpGetFirst, kOpGetNext, 0)) keys.push_back(r.substr(0, 6));
  const std::vector<std::string> expected = {rec("Z", 6),    rec("a", 6),    rec("ab", 6),          rec("b", 6),
                                             rec("\x7F", 6), rec("\x80", 6), rec("\xE9t\xE9", 6)};
  EXPECT_EQ(keys, expected);
  std::vector<std::string> back;
  for (const std::string& r : scan(h, kOpGetLast, kOpGetPrevious, 0)) back.push_back(r.substr(0, 6));
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, expected);
}

TEST_P(KeyedFile, DuplicatesComeBackInInsertionOrder) {
  // key 1 is bytes 7-8; the text after it tells the records apart.
  for (const char* r : {"A00001XX-1", "A00002YY-1", "A00003XX-2", "A00004XX-3", "A00005YY-2", "A00006ZZ-1"}) {
    ASSERT_EQ(h.insert(rec(r, 20)), 0);
  }
  auto tags = [](const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& r : rows) out += r.substr(6, 4) + " ";
    return out;
  };
  EXPECT_EQ(tags(scan(h, kOpGetFirst, kOpGetNext, 1)), "XX-1 XX-2 XX-3 YY-1 YY-2 ZZ-1 ");
  EXPECT_EQ(tags(scan(h, kOpGetLast, kOpGetPrevious, 1)), "ZZ-1 YY-2 YY-1 XX-3 XX-2 XX-1 ");

  struct Case {
    const char* name;
    int op;
    const char* key;
    int status;
    const char* tag;
  };
  const Case cases[] = {
      {"EqualGivesFirstDuplicate", kOpGetEqual, "YY", 0, "YY-1"},
      {"EqualMissing", kOpGetEqual, "XY", status::kKeyNotFound, ""},
      {"GreaterOrEqualExact", kOpGetGreaterOrEqual, "YY", 0, "YY-1"},
      {"GreaterOrEqualBetween", kOpGetGreaterOrEqual, "XY", 0, "YY-1"},
      {"GreaterSkipsTheDuplicates", kOpGetGreater, "XX", 0, "YY-1"},
      {"GreaterPastTheEnd", kOpGetGreater, "ZZ", status::kEndOfFile, ""},
      {"LessGivesLastDuplicate", kOpGetLess, "YY", 0, "XX-3"},
      {"LessBeforeTheStart", kOpGetLess, "XX", status::kEndOfFile, ""},
      {"LessOrEqualGivesLastDuplicate", kOpGetLessOrEqual, "YY", 0, "YY-2"},
      {"LessOrEqualBetween", kOpGetLessOrEqual, "YZ", 0, "YY-2"},
  };
  for (const Case& c : cases) {
    std::string r;
    EXPECT_EQ(h.read(c.op, r, 1, c.key), c.status) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(r.substr(6, 4), c.tag) << c.name;
      EXPECT_EQ(h.key(2), std::string(c.tag).substr(0, 2)) << c.name;  // the key comes back too
    }
  }
  // Next after a keyed read walks on through the duplicates.
  std::string r;
  ASSERT_EQ(h.read(kOpGetEqual, r, 1, "XX"), 0);
  ASSERT_EQ(h.read(kOpGetNext, r, 1), 0);
  EXPECT_EQ(r.substr(6, 4), "XX-2");
}

TEST_P(KeyedFile, UniqueKeyRefusesDuplicates) {
  ASSERT_EQ(h.insert(rec("KEY001aa", 20)), 0);
  EXPECT_EQ(h.insert(rec("KEY001bb", 20)), status::kDuplicateKey);
  std::string r;
  ASSERT_EQ(h.read(kOpGetFirst, r, 0), 0);
  EXPECT_EQ(r.substr(6, 2), "aa");
  EXPECT_EQ(h.read(kOpGetNext, r, 0), status::kEndOfFile);
}

TEST_P(KeyedFile, EndsOfTheFile) {
  for (const char* k : {"A", "B", "C"}) ASSERT_EQ(h.insert(rec(k, 20)), 0);
  std::string r;
  ASSERT_EQ(h.read(kOpGetLast, r, 0), 0);
  EXPECT_EQ(h.read(kOpGetNext, r, 0), status::kEndOfFile);
  EXPECT_EQ(h.read(kOpGetNext, r, 0), status::kEndOfFile);
  // Previous after running off the end gives the last record again.
  ASSERT_EQ(h.read(kOpGetPrevious, r, 0), 0);
  EXPECT_EQ(r[0], 'C');
  ASSERT_EQ(h.read(kOpGetFirst, r, 0), 0);
  EXPECT_EQ(h.read(kOpGetPrevious, r, 0), status::kEndOfFile);
  ASSERT_EQ(h.read(kOpGetNext, r, 0), 0);
  EXPECT_EQ(r[0], 'A');
}

struct StatusCase {
  const char* name;
  int op;
  int keyNumber;
  std::size_t capacity;
  int expected;
};

TEST_P(KeyedFile, BadCallsGetClearStatuses) {
  ASSERT_EQ(h.insert(rec("A", 20)), 0);
  const StatusCase cases[] = {
      {"NextBeforeAnyRead", kOpGetNext, 0, 20, status::kInvalidPositioning},
      {"KeyNumberTooHigh", kOpGetFirst, 2, 20, status::kInvalidKeyNumber},
      {"NegativeKeyNumber", kOpGetFirst, -1, 20, status::kInvalidKeyNumber},
      {"ShortDataBuffer", kOpGetFirst, 0, 19, status::kDataBufferTooShort},
      {"UpdateBeforeAnyRead", kOpUpdate, 0, 20, status::kInvalidPositioning},
      {"DeleteBeforeAnyRead", kOpDelete, 0, 20, status::kInvalidPositioning},
      {"PositionBeforeAnyRead", kOpGetPosition, 0, 4, status::kInvalidPositioning},
      {"UnknownOperation", 99, 0, 20, status::kInvalidOperation},
      {"KeyOnlyWithLock", kOpGetKeyEqual + kBiasLockNoWait, 0, 20, status::kInvalidOperation},
      {"WaitLockBias", kOpGetFirst + 100, 0, 20, status::kInvalidOperation},
      {"EndWithoutBegin", kOpEndTransaction, 0, 0, status::kNoTransaction},
      {"AbortWithoutBegin", kOpAbortTransaction, 0, 0, status::kNoTransaction},
      {"InsertShortRecord", kOpInsert, 0, 19, status::kDataBufferTooShort},
      {"InsertLongRecord", kOpInsert, 0, 21, status::kDataBufferTooShort},
      {"StatShortBuffer", kOpStat, 0, 16, status::kDataBufferTooShort},
  };
  for (const StatusCase& c : cases) {
    Handle fresh;
    ASSERT_EQ(fresh.open(path), 0);
    std::string data(c.capacity, 'Q');
    EXPECT_EQ(fresh.run(c.op, data, c.keyNumber, "A"), c.expected) << c.name;
  }
  // A key buffer shorter than the key.
  std::string data(20, '\0');
  uint32_t length = 20;
  char key[3] = {'A', 0, 0};
  EXPECT_EQ(btrv(kOpGetEqual, h.block(), data.data(), length, key, 3, 0), status::kKeyBufferTooShort);
  // Next on another key than the one the handle is positioned on.
  std::string r;
  ASSERT_EQ(h.read(kOpGetFirst, r, 0), 0);
  EXPECT_EQ(h.read(kOpGetNext, r, 1), status::kDifferentKeyNumber);
}

TEST_P(KeyedFile, UpdateAndDeleteKeepTheScanGoing) {
  for (const char* k : {"A", "B", "C", "D"}) ASSERT_EQ(h.insert(rec(std::string(k) + "     XX", 20)), 0);
  std::string r;
  // Key 1 is modifiable: moving B behind the others on key 1 ...
  ASSERT_EQ(h.read(kOpGetEqual, r, 0, rec("B", 6)), 0);
  r.replace(6, 2, "YY");
  ASSERT_EQ(h.run(kOpUpdate, r, 0), 0);
  // ... key 0 is not modifiable.
  r.replace(0, 1, "Q");
  EXPECT_EQ(h.run(kOpUpdate, r, 0), status::kKeyNotModifiable);
  // On key 1 the handle now stands after the XX group.
  ASSERT_EQ(h.read(kOpGetEqual, r, 1, "YY"), 0);
  EXPECT_EQ(h.read(kOpGetNext, r, 1), status::kEndOfFile);
  // Deleting C: next goes on with D.
  ASSERT_EQ(h.read(kOpGetEqual, r, 0, rec("C", 6)), 0);
  ASSERT_EQ(h.run(kOpDelete, r, 0), 0);
  EXPECT_EQ(h.run(kOpDelete, r, 0), status::kInvalidPositioning);
  ASSERT_EQ(h.read(kOpGetNext, r, 0), 0);
  EXPECT_EQ(r[0], 'D');
  ASSERT_EQ(h.read(kOpGetPrevious, r, 0), 0);
  EXPECT_EQ(r[0], 'B');
}

TEST_P(KeyedFile, GetDirectSetsCurrencyOnTheCurrentKey) {
  for (const char* r : {"A00001XX", "A00002YY", "A00003XX", "A00004ZZ"}) ASSERT_EQ(h.insert(rec(r, 20)), 0);
  std::string r;
  ASSERT_EQ(h.read(kOpGetEqual, r, 0, rec("A00003", 6)), 0);
  std::string pos(4, '\0');
  ASSERT_EQ(h.run(kOpGetPosition, pos), 0);
  ASSERT_EQ(pos.size(), 4u);
  // Wander off, then come back by position on key 1.
  ASSERT_EQ(h.read(kOpGetLast, r, 0), 0);
  r.assign(20, '\0');
  r.replace(0, 4, pos);
  ASSERT_EQ(h.run(kOpGetDirect, r, 1), 0);
  EXPECT_EQ(r.substr(0, 6), "A00003");
  EXPECT_EQ(h.key(2), "XX");
  // Next on key 1 goes on from there: after the second XX comes YY.
  ASSERT_EQ(h.read(kOpGetNext, r, 1), 0);
  EXPECT_EQ(r.substr(0, 8), "A00002YY");
  // A position that names no record.
  r.assign(20, '\0');
  r.replace(0, 4, le32(999));
  EXPECT_EQ(h.run(kOpGetDirect, r, 0), status::kInvalidRecordAddress);
  r.assign(20, '\0');
  EXPECT_EQ(h.run(kOpGetDirect, r, 0), status::kInvalidRecordAddress);
  std::string tiny(3, '\0');
  EXPECT_EQ(h.run(kOpGetDirect, tiny, 0), status::kDataBufferTooShort);
}

TEST_P(KeyedFile, StepOperationsGoInPhysicalOrder) {
  for (const char* k : {"C", "A", "B"}) ASSERT_EQ(h.insert(rec(k, 20)), 0);
  std::string order;
  std::string r;
  for (int st = h.read(kOpStepFirst, r); st == 0; st = h.read(kOpStepNext, r)) order += r[0];
  EXPECT_EQ(order, "CAB");
  order.clear();
  for (int st = h.read(kOpStepLast, r); st == 0; st = h.read(kOpStepPrevious, r)) order += r[0];
  EXPECT_EQ(order, "BAC");
}

TEST_P(KeyedFile, StatGivesLayoutAndCount) {
  for (const char* k : {"A", "B", "C"}) ASSERT_EQ(h.insert(rec(k, 20)), 0);
  std::string data(200, '\0');
  ASSERT_EQ(h.run(kOpStat, data), 0);
  ASSERT_EQ(data.size(), kFileSpecSize + 2 * kKeySpecSize);
  FileSpec spec;
  ASSERT_EQ(decodeSpec(data.data(), data.size(), spec), 0);
  EXPECT_EQ(spec.recordLength, 20);
  EXPECT_EQ(fromLe32(data, 6), 3u);
  EXPECT_EQ(spec.segments[1].flags, kKeyFlagDuplicates | kKeyFlagModifiable);
}

TEST_P(KeyedFile, KeyOnlyReadsLeaveTheDataBuffer) {
  ASSERT_EQ(h.insert(rec("KEY123abcdef", 20)), 0);
  std::string data = "untouched";
  EXPECT_EQ(h.run(kOpGetKeyEqual, data, 0, "KEY123"), 0);
  EXPECT_EQ(data, "untouched");
  EXPECT_EQ(h.run(kOpGetKeyEqual, data, 0, "KEY124"), status::kKeyNotFound);
  // A key read gives no record to update.
  ASSERT_EQ(h.run(kOpGetKeyEqual, data, 0, "KEY123"), 0);
  std::string r = rec("KEY123zzzzzz", 20);
  EXPECT_EQ(h.run(kOpUpdate, r, 0), status::kInvalidPositioning);
}

TEST_P(KeyedFile, ReadOnlyHandleRefusesWrites) {
  ASSERT_EQ(h.insert(rec("A", 20)), 0);
  Handle ro;
  ASSERT_EQ(ro.open(path, kModeReadOnly), 0);
  std::string r;
  ASSERT_EQ(ro.read(kOpGetFirst, r), 0);
  EXPECT_EQ(ro.insert(rec("B", 20)), status::kAccessDenied);
  r.resize(20);
  EXPECT_EQ(ro.run(kOpUpdate, r), status::kAccessDenied);
  EXPECT_EQ(ro.run(kOpDelete, r), status::kAccessDenied);
}

// ---- several handles -------------------------------------------------------------

TEST_P(KeyedFile, HandlesKeepTheirOwnCurrency) {
  for (char c = 'A'; c <= 'J'; c += 2) ASSERT_EQ(h.insert(rec(std::string(1, c), 20)), 0);  // A C E G I
  Handle other;
  ASSERT_EQ(other.open(path), 0);
  std::string r;
  ASSERT_EQ(h.read(kOpGetFirst, r), 0);      // h on A
  ASSERT_EQ(h.read(kOpGetNext, r), 0);       // h on C (rows read ahead)
  ASSERT_EQ(other.read(kOpGetLast, r), 0);   // other on I
  // The other handle inserts D (just ahead of h) and deletes E.
  ASSERT_EQ(other.insert(rec("D", 20)), 0);
  ASSERT_EQ(other.read(kOpGetEqual, r, 0, rec("E", 6)), 0);
  ASSERT_EQ(other.run(kOpDelete, r), 0);
  std::string seen;
  for (int st = h.read(kOpGetNext, r); st == 0; st = h.read(kOpGetNext, r)) seen += r[0];
  EXPECT_EQ(seen, "DGI");
  ASSERT_EQ(other.read(kOpGetNext, r), 0);  // other stood on E (deleted): goes on with G
  EXPECT_EQ(r[0], 'G');
}

TEST_P(KeyedFile, UpdateByAnotherHandleIsAConflict) {
  ASSERT_EQ(h.insert(rec("A     XX one", 20)), 0);
  Handle other;
  ASSERT_EQ(other.open(path), 0);
  std::string mine, theirs;
  ASSERT_EQ(h.read(kOpGetFirst, mine), 0);
  ASSERT_EQ(other.read(kOpGetFirst, theirs), 0);
  theirs.replace(9, 3, "two");
  ASSERT_EQ(other.run(kOpUpdate, theirs), 0);
  mine.replace(9, 3, "six");
  EXPECT_EQ(h.run(kOpUpdate, mine), status::kConflict);
  EXPECT_EQ(h.run(kOpDelete, mine), status::kConflict);
  ASSERT_EQ(h.read(kOpGetFirst, mine), 0);  // read again: now it may
  EXPECT_EQ(mine.substr(9, 3), "two");
  mine.replace(9, 3, "six");
  EXPECT_EQ(h.run(kOpUpdate, mine), 0);
}

TEST_P(KeyedFile, ReadAheadNeverHidesAnotherHandlesChange) {
  for (int i = 0; i < 100; ++i) {
    char k[8];
    std::snprintf(k, sizeof k, "K%03d", i * 2);
    ASSERT_EQ(h.insert(rec(k, 20)), 0);
  }
  Handle other;
  ASSERT_EQ(other.open(path), 0);
  std::string r;
  ASSERT_EQ(h.read(kOpGetFirst, r), 0);
  std::vector<std::string> seen{r.substr(0, 4)};
  for (int st = h.read(kOpGetNext, r); st == 0; st = h.read(kOpGetNext, r)) {
    seen.push_back(r.substr(0, 4));
    if (seen.back() == "K050") {
      ASSERT_EQ(other.insert(rec("K051", 20)), 0);  // just ahead of the current row
      ASSERT_EQ(other.insert(rec("K001", 20)), 0);  // already passed
    }
  }
  EXPECT_EQ(seen.size(), 101u);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "K051"), seen.end());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), "K001"), seen.end());
}

// A walk's calls served from the rows read ahead answer as a handle without
// read-ahead does, call by call: in stored and in key order, with calls the
// engine refuses amid them, and across changes another handle makes between
// two calls.
TEST_P(KeyedFile, WalksFromReadAheadRowsAnswerAsAPlainHandle) {
  for (int i = 0; i < 40; ++i) ASSERT_EQ(h.insert(rec(formatted("K%05d", (i * 7) % 40 * 2) + formatted("%02d", i % 4), 20)), 0);
  HeldAndPlain handles;
  open(handles);
  Handle &held = handles.held, &plain = handles.plain, &other = handles.other;
  Handle ahead;  // reads ahead in batches, without a held read transaction
  ASSERT_EQ(ahead.open(path), 0);
  struct Call {
    int op;             // -1: the other handle changes the file
    int keyNumber;
    uint32_t capacity;  // of the data buffer
    uint32_t keyBuffer;
    int times;
    const char* key = nullptr;  // put into the key buffer first
  };
  // The other handle's changes, in turn: a record just ahead of the walk
  // rewritten, one deleted, one inserted (the stored order is the order of
  // insertion, record i has key 0 "K" and (7i mod 40) * 2).
  int changes = 0;
  auto change = [&] {
    std::string r;
    const int round = changes / 3;
    switch (changes++ % 3) {
      case 0:
        ASSERT_EQ(other.read(kOpGetEqual, r, 0, round == 0 ? "K00018" : "K00030"), 0);
        r.replace(8, 7, "changed");
        ASSERT_EQ(other.run(kOpUpdate, r), 0);
        break;
      case 1:
        ASSERT_EQ(other.read(kOpGetEqual, r, 0, round == 0 ? "K00074" : "K00034"), 0);
        ASSERT_EQ(other.run(kOpDelete, r), 0);
        break;
      default: ASSERT_EQ(other.insert(rec("K00027", 20)), 0); break;
    }
  };
  auto call = [](Handle& handle, const Call& step, std::string& out) {
    if (step.key != nullptr) handle.setKey(step.key);
    std::string key(step.keyBuffer, '\0');
    std::memcpy(key.data(), handle.key(256).data(), std::min<std::size_t>(key.size(), 256));
    out.assign(step.capacity, '\0');
    uint32_t length = step.capacity;
    const int st = btrv(step.op, handle.block(), step.capacity ? out.data() : nullptr, length,
                        step.keyBuffer ? key.data() : nullptr, step.keyBuffer, step.keyNumber);
    out.resize(std::min<std::size_t>(length, out.size()));
    return std::to_string(st) + " " + out + " " + key.substr(0, std::min<std::size_t>(key.size(), 6));
  };
  const std::vector<Call> script = {
      {kOpStepFirst, 0, 20, 256, 1},      {kOpStepNext, 0, 20, 256, 3},     {kOpStepNext, 0, 19, 256, 1},
      {kOpStepNext, 0, 20, 0, 2},         {-1, 0, 0, 0, 1},                 {kOpStepNext, 0, 20, 256, 6},
      {kOpStepPrevious, 0, 20, 256, 2},   {-1, 0, 0, 0, 1},                 {kOpStepNext, 0, 20, 256, 4},
      {kOpStepNext + kBiasKeyOnly, 0, 20, 256, 1},
      {kOpGetEqual, 0, 20, 256, 1, "K00010"},                               {kOpGetNext, 0, 20, 256, 3},
      {kOpGetNext, 1, 20, 256, 1},        {kOpGetNext, 0, 20, 3, 1},        {kOpGetNext, 0, 0, 256, 1},
      {kOpGetNext + kBiasKeyOnly, 0, 0, 256, 2},                            {kOpGetNext, 0, 20, 256, 2},
      {-1, 0, 0, 0, 1},                   {kOpGetNext, 0, 20, 256, 3},      {kOpGetPrevious, 0, 20, 256, 2},
      {kOpStepNext, 0, 20, 256, 3},       {kOpGetNext, 0, 20, 256, 2},      {kOpGetFirst, 1, 20, 256, 1},
      {kOpGetNext, 1, 20, 256, 12},       {-1, 0, 0, 0, 2},                 {kOpGetNext, 1, 20, 256, 40},
      {kOpStepLast, 0, 20, 256, 1},       {kOpStepPrevious, 0, 20, 256, 45},
  };
  int n = 0;
  for (const Call& step : script) {
    for (int i = 0; i < step.times; ++i, ++n) {
      if (step.op < 0) {
        change();
        continue;
      }
      std::string out;
      const std::string expected = call(plain, step, out);
      ASSERT_EQ(call(held, step, out), expected) << "held reads, call " << n << ", op " << step.op;
      ASSERT_EQ(call(ahead, step, out), expected) << "read ahead, call " << n << ", op " << step.op;
    }
  }
}

// Keyed reads forward of the current row are answered from the rows read
// ahead, and a walk's rows are taken up again when a direct read returns to
// it: both must give what a handle without read-ahead reads, and never hide
// a change made since.
TEST_P(KeyedFile, SeeksFromReadAheadRowsSeeTheFileAsItIs) {
  for (int i = 0; i < 200; i += 2) {
    char k[16];
    std::snprintf(k, sizeof k, "K%03d  %s", i, i % 4 ? "XX" : "YY");
    ASSERT_EQ(h.insert(rec(k, 20)), 0);
  }
  Settings plainSettings = fastSettings();
  plainSettings.readAhead = false;
  Handle plain(plainSettings), other;
  ASSERT_EQ(plain.open(path), 0);
  ASSERT_EQ(other.open(path), 0);
  struct Step {
    int op;
    const char* key;  // key 0, blank for next
  };
  const std::vector<Step> steps = {
      {kOpGetGreaterOrEqual, "K010"}, {kOpGetNext, ""},  {kOpGetNext, ""},           {kOpGetGreaterOrEqual, "K020"},
      {kOpGetGreater, "K020"},        {kOpGetEqual, "K026"}, {kOpGetEqual, "K027"},   {kOpGetNext, ""},
      {kOpGetGreaterOrEqual, "K031"}, {kOpGetGreaterOrEqual, "K090"}, {kOpGetGreater, "K150"},
      {kOpGetGreaterOrEqual, "K010"}, {kOpGetGreaterOrEqual, "K197"}, {kOpGetNext, ""}, {kOpGetGreater, "K198"},
  };
  for (const Step& step : steps) {
    std::string mine, theirs;
    const int st = h.read(step.op, mine, 0, rec(step.key, 6));
    EXPECT_EQ(st, plain.read(step.op, theirs, 0, rec(step.key, 6))) << step.op << " " << step.key;
    if (st == 0) {
      EXPECT_EQ(mine.substr(0, 8), theirs.substr(0, 8)) << step.op << " " << step.key;
    }
  }

  // A record put just ahead of the walk is found by the next seek.
  std::string r;
  ASSERT_EQ(h.read(kOpGetGreaterOrEqual, r, 0, rec("K040", 6)), 0);
  ASSERT_EQ(other.insert(rec("K041  ZZ", 20)), 0);
  ASSERT_EQ(h.read(kOpGetGreaterOrEqual, r, 0, rec("K041", 6)), 0);
  EXPECT_EQ(r.substr(0, 8), "K041  ZZ");

  // A walk that looks elsewhere and returns by position sees a change of a
  // record ahead of it made meanwhile.
  ASSERT_EQ(h.read(kOpGetGreaterOrEqual, r, 0, rec("K060", 6)), 0);
  ASSERT_EQ(h.read(kOpGetNext, r), 0);
  std::string pos(4, '\0');
  ASSERT_EQ(h.run(kOpGetPosition, pos), 0);
  ASSERT_EQ(h.read(kOpGetEqual, r, 1, "YY"), 0);
  r.assign(20, '\0');
  r.replace(0, 4, pos);
  ASSERT_EQ(h.run(kOpGetDirect, r, 0), 0);
  EXPECT_EQ(r.substr(0, 4), "K062");
  std::string theirs;
  ASSERT_EQ(other.read(kOpGetEqual, theirs, 0, rec("K064", 6)), 0);
  theirs.resize(20);
  theirs.replace(10, 3, "new");
  ASSERT_EQ(other.run(kOpUpdate, theirs), 0);
  ASSERT_EQ(h.read(kOpGetNext, r), 0);
  EXPECT_EQ(r.substr(0, 4), "K064");
  EXPECT_EQ(r.substr(10, 3), "new");
  // Unchanged, the return goes on where the walk was.
  ASSERT_EQ(h.run(kOpGetPosition, pos), 0);
  ASSERT_EQ(h.read(kOpGetLast, r, 1), 0);
  r.assign(20, '\0');
  r.replace(0, 4, pos);
  ASSERT_EQ(h.run(kOpGetDirect, r, 0), 0);
  ASSERT_EQ(h.read(kOpGetNext, r), 0);
  EXPECT_EQ(r.substr(0, 4), "K066");
}

// A lookup asked again is answered from the rows it read while the file is
// unchanged, and read again once anyone has changed it.
TEST_P(KeyedFile, LookupsAskedAgainSeeChanges) {
  for (const char* k : {"A00010  old", "A00020  old", "A00030  old", "A00040  old"}) ASSERT_EQ(h.insert(rec(k, 20)), 0);
  Handle other;
  ASSERT_EQ(other.open(path), 0);
  std::string r;
  for (const char* k : {"A00020", "A00010", "A00030", "A00020"}) {
    ASSERT_EQ(h.read(kOpGetEqual, r, 0, k), 0) << k;
    EXPECT_EQ(r.substr(0, 6), k);
  }
  ASSERT_EQ(h.read(kOpGetNext, r), 0);  // goes on from the lookup asked again
  EXPECT_EQ(r.substr(0, 6), "A00030");
  expectChangesSeen(other, "A00020", 8, "A00010");
}

// Lookups that read on (an invoice's items by a duplicates key: later ones
// get their rows in one read) and many keys asked again are served from rows
// read before only while nobody has changed the file.
TEST_P(KeyedFile, LookupsReadingOnAndManyAskedAgainSeeChanges) {
  for (int n = 0; n < 300; ++n) ASSERT_EQ(h.insert(rec(formatted("A%05d", n) + formatted("%02d", n / 5), 20)), 0);
  Handle other;
  ASSERT_EQ(other.open(path), 0);
  auto items = [&](const std::string& invoice) {
    std::vector<std::string> found;
    std::string r;
    for (int st = h.read(kOpGetGreaterOrEqual, r, 1, invoice); st == 0 && r.substr(6, 2) == invoice;
         st = h.read(kOpGetNext, r, 1)) {
      found.push_back(r.substr(0, 6));
    }
    return found;
  };
  for (int i = 59; i >= 0; --i) ASSERT_EQ(items(formatted("%02d", i)).size(), 5u) << i;
  ASSERT_EQ(other.insert(rec("B0000030", 20)), 0);
  EXPECT_EQ(items("30").size(), 6u);
  std::string theirs;
  ASSERT_EQ(other.read(kOpGetEqual, theirs, 0, "A00155"), 0);
  ASSERT_EQ(other.run(kOpDelete, theirs), 0);
  EXPECT_EQ(items("31"), (std::vector<std::string>{"A00156", "A00157", "A00158", "A00159"}));

  std::string r;
  for (int round = 0; round < 2; ++round) {
    for (int n = 0; n < 300; n += 2) ASSERT_EQ(h.read(kOpGetEqual, r, 0, formatted("A%05d", n)), 0) << n;
    ASSERT_EQ(h.read(kOpGetGreaterOrEqual, r, 0, "A0000:"), 0);
    EXPECT_EQ(r.substr(0, 6), "A00010");
  }
  expectChangesSeen(other, "A00150", 10, "A00002");
  ASSERT_EQ(other.insert(rec("A0000:", 20)), 0);
  ASSERT_EQ(h.read(kOpGetGreaterOrEqual, r, 0, "A0000:"), 0);
  EXPECT_EQ(r.substr(0, 6), "A0000:");
}

// Inside a held read transaction a lookup that reads on steps its statement
// only as far as the walk asks: the rows must be those a handle without
// read-ahead reads, also when the walk is cut short, broken off by another
// read, or goes past the rows the lookup asked for; and a change another
// handle commits while the walk is open is seen at the walk's next row.
TEST_P(KeyedFile, HeldLookupsStepOnlyAsFarAsTheWalkGoes) {
  // Invoices "00".."59" of 5 items, "60" of 70 (more than a lookup asks for).
  for (int n = 0; n < 370; ++n) {
    ASSERT_EQ(h.insert(rec(formatted("A%05d", n) + formatted("%02d", std::min(n / 5, 60)), 20)), 0);
  }
  HeldAndPlain handles;
  open(handles);
  Handle &held = handles.held, &plain = handles.plain, &other = handles.other;
  // The items of `invoice` by key 1, at most `most` rows read after the first.
  auto items = [&](Handle& handle, const std::string& invoice, int most) {
    std::vector<std::string> found;
    std::string r;
    int st = handle.read(kOpGetGreaterOrEqual, r, 1, invoice);
    for (int n = 0; st == 0 && r.substr(6, 2) == invoice && n <= most; ++n, st = handle.read(kOpGetNext, r, 1)) {
      found.push_back(r.substr(0, 6));
    }
    return found;
  };
  struct Walk {
    const char* invoice;
    int most;
  };
  const std::vector<Walk> walks = {{"10", 99}, {"11", 99}, {"12", 0}, {"13", 2}, {"14", 99}, {"60", 99},
                                   {"15", 99}, {"59", 99}, {"60", 10}, {"16", 4}, {"17", 99}};
  for (const Walk& walk : walks) {
    EXPECT_EQ(items(held, walk.invoice, walk.most), items(plain, walk.invoice, walk.most)) << walk.invoice;
  }
  // A walk broken off by a read elsewhere goes on where it was.
  std::string r, elsewhere;
  ASSERT_EQ(held.read(kOpGetGreaterOrEqual, r, 1, "20"), 0);
  ASSERT_EQ(held.read(kOpGetNext, r, 1), 0);
  ASSERT_EQ(held.read(kOpGetEqual, elsewhere, 0, "A00300"), 0);
  ASSERT_EQ(held.read(kOpGetGreaterOrEqual, r, 1, "21"), 0);
  ASSERT_EQ(held.read(kOpGetNext, r, 1), 0);
  EXPECT_EQ(r.substr(0, 6), "A00106");

  // Changes made while a walk is open: an item added at its end, one
  // updated and one deleted ahead of it.
  ASSERT_EQ(items(held, "30", 99).size(), 5u);
  ASSERT_EQ(held.read(kOpGetGreaterOrEqual, r, 1, "30"), 0);
  ASSERT_EQ(held.read(kOpGetNext, r, 1), 0);
  EXPECT_EQ(r.substr(0, 6), "A00151");
  ASSERT_EQ(other.insert(rec("B0000030", 20)), 0);
  std::string theirs;
  ASSERT_EQ(other.read(kOpGetEqual, theirs, 0, "A00152"), 0);
  theirs.resize(20);
  theirs.replace(10, 3, "new");
  ASSERT_EQ(other.run(kOpUpdate, theirs), 0);
  ASSERT_EQ(held.read(kOpGetNext, r, 1), 0);
  EXPECT_EQ(r.substr(0, 6), "A00152");
  EXPECT_EQ(r.substr(10, 3), "new");
  ASSERT_EQ(other.read(kOpGetEqual, theirs, 0, "A00153"), 0);
  ASSERT_EQ(other.run(kOpDelete, theirs), 0);
  std::vector<std::string> rest;
  for (int st = held.read(kOpGetNext, r, 1); st == 0 && r.substr(6, 2) == "30"; st = held.read(kOpGetNext, r, 1)) {
    rest.push_back(r.substr(0, 6));
  }
  EXPECT_EQ(rest, (std::vector<std::string>{"A00154", "B00000"}));
}

// A lookup for a key at or before the row a walk stopped on is answered with
// that row when no row lies between: every step of walks and lookups must
// give what a handle without read-ahead gives, and a row another handle puts
// in between must be found.
TEST_P(KeyedFile, HeldWalksAndLookupsBetweenRowsMatchAPlainHandle) {
  // Invoices "00".."59" of 5 items but for the odd ones from "31" on (absent),
  // "60" of 70 items.
  for (int n = 0; n < 370; ++n) {
    const int invoice = std::min(n / 5, 60);
    if (invoice > 30 && invoice < 60 && invoice % 2 == 1) continue;
    ASSERT_EQ(h.insert(rec(formatted("A%05d", n) + formatted("%02d", invoice), 20)), 0);
  }
  HeldAndPlain handles;
  open(handles);
  Handle &held = handles.held, &plain = handles.plain, &other = handles.other;
  struct Step {
    int op;
    const char* key;  // key 1; unused by next and first
    int times;
  };
  const std::vector<Step> steps = {
      {kOpGetGreaterOrEqual, "10", 1}, {kOpGetNext, "", 5},          // onto the first item of "11"
      {kOpGetGreaterOrEqual, "11", 1}, {kOpGetEqual, "11", 1},       // the row the walk stopped on
      {kOpGetNext, "", 1},             {kOpGetGreaterOrEqual, "11", 1},  // not the first of its key
      {kOpGetNext, "", 9},             {kOpGetEqual, "12", 1},       // past "12"'s first item
      {kOpGetGreaterOrEqual, "30", 1}, {kOpGetNext, "", 5},          // onto "32", "31" absent
      {kOpGetGreaterOrEqual, "31", 1}, {kOpGetEqual, "31", 1},       {kOpGetGreater, "31", 1},
      {kOpGetGreaterOrEqual, "32", 1}, {kOpGetGreater, "32", 1},     {kOpGetGreaterOrEqual, "40", 1},
      {kOpGetNext, "", 3},             {kOpGetGreaterOrEqual, "42", 1},  // a few rows ahead
      {kOpGetFirst, "", 1},            {kOpGetGreaterOrEqual, "00", 1}, {kOpGetGreaterOrEqual, "!!", 1},
      {kOpGetGreaterOrEqual, "60", 1}, {kOpGetNext, "", 80},         // past the end of the file
      {kOpGetGreaterOrEqual, "58", 1}, {kOpGetNext, "", 7},          {kOpGetGreaterOrEqual, "59", 1},
      {kOpGetGreaterOrEqual, "5:", 1}, {kOpGetNext, "", 2},
  };
  for (const Step& step : steps) {
    for (int n = 0; n < step.times; ++n) {
      std::string mine, theirs;
      const int st = held.read(step.op, mine, 1, step.key);
      ASSERT_EQ(st, plain.read(step.op, theirs, 1, step.key)) << step.op << " " << step.key << " #" << n;
      if (st == 0) {
        EXPECT_EQ(mine.substr(0, 8), theirs.substr(0, 8)) << step.op << " " << step.key << " #" << n;
      }
    }
  }

  // A row put between the last row read and the row the walk stopped on is
  // found by the next lookup.
  std::string r;
  ASSERT_EQ(held.read(kOpGetGreaterOrEqual, r, 1, "34"), 0);
  for (int n = 0; n < 5; ++n) ASSERT_EQ(held.read(kOpGetNext, r, 1), 0);
  EXPECT_EQ(r.substr(0, 8), "A0018036");
  ASSERT_EQ(other.insert(rec("B0000035", 20)), 0);
  ASSERT_EQ(held.read(kOpGetGreaterOrEqual, r, 1, "35"), 0);
  EXPECT_EQ(r.substr(0, 8), "B0000035");
}

// ---- transactions ----------------------------------------------------------------

TEST_P(KeyedFile, TransactionsCommitOrVanish) {
  ASSERT_EQ(h.run(kOpBeginTransaction), 0);
  EXPECT_EQ(h.run(kOpBeginTransaction), status::kTransactionActive);
  ASSERT_EQ(h.insert(rec("A", 20)), 0);
  ASSERT_EQ(h.insert(rec("B", 20)), 0);
  ASSERT_EQ(h.run(kOpAbortTransaction), 0);
  std::string r;
  EXPECT_EQ(h.read(kOpGetFirst, r), status::kEndOfFile);

  ASSERT_EQ(h.run(kOpBeginTransaction), 0);
  ASSERT_EQ(h.insert(rec("C", 20)), 0);
  ASSERT_EQ(h.run(kOpEndTransaction), 0);
  Handle other;
  ASSERT_EQ(other.open(path), 0);
  ASSERT_EQ(other.read(kOpGetFirst, r), 0);
  EXPECT_EQ(r[0], 'C');

  // Closing inside a transaction keeps none of it.
  ASSERT_EQ(h.run(kOpBeginTransaction), 0);
  ASSERT_EQ(h.insert(rec("D", 20)), 0);
  ASSERT_EQ(h.close(), 0);
  EXPECT_EQ(other.read(kOpGetEqual, r, 0, rec("D", 6)), status::kKeyNotFound);
}

// A read transaction reads the file as it stood when it began: a walk, a
// lookup and a key-only read all give what was there then, while another
// handle replaces the records and commits (as a save of a report does), and
// the reads after its end see the change. The other handle is not held up.
TEST_P(KeyedFile, AReadTransactionSeesTheFileAsItStoodWhenItBegan) {
  HeldAndPlain handles;
  open(handles);
  for (const char* key : {"a1    01", "a2    01", "a3    01"}) ASSERT_EQ(h.insert(rec(key, 20)), 0);
  Handle& reader = handles.held;
  std::string r;
  ASSERT_EQ(reader.read(kOpGetFirst, r), 0);  // rows read ahead before it began are not served inside
  ASSERT_EQ(reader.run(kOpBeginReadTransaction), 0);
  EXPECT_EQ(reader.run(kOpBeginReadTransaction), status::kTransactionActive);
  EXPECT_EQ(reader.run(kOpBeginTransaction), status::kTransactionActive);
  ASSERT_EQ(reader.read(kOpGetFirst, r), 0);
  EXPECT_EQ(r.substr(0, 2), "a1");

  // The other handle's save: every record replaced in one transaction.
  Handle& writer = handles.other;
  ASSERT_EQ(writer.run(kOpBeginTransaction), 0);
  for (std::string old; writer.read(kOpGetFirst, old) == status::kOk;) ASSERT_EQ(writer.run(kOpDelete, old), 0);
  for (const char* key : {"b1    02", "b2    02"}) ASSERT_EQ(writer.insert(rec(key, 20)), 0);
  ASSERT_EQ(writer.run(kOpEndTransaction), 0);

  EXPECT_EQ(scan(reader, kOpGetFirst, kOpGetNext, 0),
            (std::vector<std::string>{rec("a1    01", 20), rec("a2    01", 20), rec("a3    01", 20)}));
  EXPECT_EQ(reader.read(kOpGetEqual, r, 0, rec("a2", 6)), 0);
  EXPECT_EQ(reader.read(kOpGetEqual, r, 0, rec("b1", 6)), status::kKeyNotFound);
  EXPECT_EQ(scan(reader, kOpGetFirst, kOpGetNext, 1).size(), 3u);
  EXPECT_EQ(reader.insert(rec("c1    03", 20)), status::kOperationNotAllowed);
  EXPECT_EQ(reader.read(kOpGetFirst + kBiasLockNoWait, r), status::kOperationNotAllowed);
  ASSERT_EQ(reader.run(kOpEndTransaction), 0);
  EXPECT_EQ(scan(reader, kOpGetFirst, kOpGetNext, 0), (std::vector<std::string>{rec("b1    02", 20), rec("b2    02", 20)}));
  EXPECT_EQ(reader.run(kOpEndTransaction), status::kNoTransaction);

  // Abort ends one as well; closing inside one leaves the file as it is.
  ASSERT_EQ(reader.run(kOpBeginReadTransaction), 0);
  ASSERT_EQ(reader.run(kOpAbortTransaction), 0);
  ASSERT_EQ(reader.run(kOpBeginReadTransaction), 0);
  ASSERT_EQ(reader.close(), 0);
  EXPECT_EQ(scan(writer, kOpGetFirst, kOpGetNext, 0).size(), 2u);
}

// ---- autoincrement, segments, key-only files ----------------------------------------

// A set made from its template: the template (a local file) copied whole,
// autoincrement numbers and all, and never over a file that exists.
TEST_P(EngineTest, WholeFilesExistAndCopy) {
  ScratchDir local;
  const std::string source = local.file("Template.clo");
  ASSERT_EQ(createFile(source, makeSpec(10, {seg(1, 4, 0, kKeyTypeAutoIncrement), seg(5, 2, kKeyFlagDuplicates)})), 0);
  {
    Handle h;
    ASSERT_EQ(h.open(source), 0);
    for (const char* r : {"\x07\0\0\0AA0001", "\x03\0\0\0BB0002", "\x09\0\0\0AA0003"}) {
      ASSERT_EQ(h.insert(std::string(r, 10)), 0);
    }
  }
  const std::string target = dir.file("VCSDAT01.QF");
  EXPECT_FALSE(recordFileExists(target));
  ASSERT_EQ(copyRecordFile(source, target), 0);
  EXPECT_TRUE(recordFileExists(target));
  EXPECT_TRUE(recordFileExists(dir.file("vcsdat01.qf")));
  EXPECT_EQ(copyRecordFile(source, target), status::kFileExists);
  EXPECT_EQ(copyRecordFile(local.file("missing.clo"), dir.file("other.qf")), status::kFileNotFound);
  EXPECT_FALSE(recordFileExists(dir.file("other.qf")));
  Handle h;
  ASSERT_EQ(h.open(target), 0);
  std::string r;
  std::vector<std::string> byKey1;
  for (int st = h.read(kOpGetFirst, r, 1); st == 0; st = h.read(kOpGetNext, r, 1)) byKey1.push_back(r.substr(4));
  EXPECT_EQ(byKey1, (std::vector<std::string>{"AA0001", "AA0003", "BB0002"}));
  std::string next = std::string(4, '\0') + "CC0004";
  ASSERT_EQ(h.run(kOpInsert, next), 0);
  EXPECT_EQ(fromLe32(next), 10u);  // numbered on from the copied ones
}

TEST_P(EngineTest, AutoIncrementNumbersAndSortsNumerically) {
  const std::string path = dir.file("auto.qf");
  ASSERT_EQ(createFile(path, makeSpec(12, {seg(1, 4, 0, kKeyTypeAutoIncrement), seg(5, 8, kKeyFlagDuplicates)})),
            0);
  Handle h;
  ASSERT_EQ(h.open(path), 0);
  std::string r = le32(0) + "first   ";
  ASSERT_EQ(h.run(kOpInsert, r), 0);
  EXPECT_EQ(fromLe32(r), 1u);  // written back into the caller's record
  r = le32(255) + "given   ";
  ASSERT_EQ(h.run(kOpInsert, r), 0);
  r = le32(0) + "next    ";
  ASSERT_EQ(h.run(kOpInsert, r), 0);
  EXPECT_EQ(fromLe32(r), 256u);
  r = le32(255) + "again   ";
  EXPECT_EQ(h.run(kOpInsert, r), status::kDuplicateKey);
  std::vector<uint32_t> order;
  for (int st = h.read(kOpGetFirst, r); st == 0; st = h.read(kOpGetNext, r)) order.push_back(fromLe32(r));
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 255, 256}));
  ASSERT_EQ(h.read(kOpGetEqual, r, 0, le32(255)), 0);
  EXPECT_EQ(r.substr(4), "given   ");
  EXPECT_EQ(h.key(4), le32(255));
}

TEST_P(EngineTest, SegmentedKeyIsTheJoinOfItsSegments) {
  const std::string path = dir.file("seg.qf");
  // Key 0: bytes 5-6 then bytes 1-2.
  ASSERT_EQ(createFile(path, makeSpec(8, {seg(5, 2, kKeyFlagSegmented), seg(1, 2)})), 0);
  Handle h;
  ASSERT_EQ(h.open(path), 0);
  for (const char* r : {"aaxxBBzz", "bbxxAAzz", "ccxxAAzz"}) ASSERT_EQ(h.insert(r), 0);
  std::string order, r;
  for (int st = h.read(kOpGetFirst, r); st == 0; st = h.read(kOpGetNext, r)) order += r.substr(0, 2) + " ";
  EXPECT_EQ(order, "bb cc aa ");
  ASSERT_EQ(h.read(kOpGetEqual, r, 0, "AAcc"), 0);
  EXPECT_EQ(r, "ccxxAAzz");
  EXPECT_EQ(h.insert("ccyyAAyy"), status::kDuplicateKey);
}

// Walks longer than a batch of rows read ahead go on from the key of the
// batch's last row, on a segmented key with duplicates and on an
// autoincrement key alike; the key buffer holds each row's key.
TEST_P(EngineTest, LongWalksGoOnByEachRowsKey) {
  const std::string path = dir.file("walk.qf");
  // Key 0: autoincrement bytes 1-4; key 1: bytes 7-8 then bytes 5-6, duplicates.
  ASSERT_EQ(createFile(path, makeSpec(10, {seg(1, 4, 0, kKeyTypeAutoIncrement),
                                           seg(7, 2, kKeyFlagDuplicates | kKeyFlagSegmented), seg(5, 2, kKeyFlagDuplicates)})),
            0);
  Handle h;
  ASSERT_EQ(h.open(path), 0);
  constexpr int kRows = 100;  // past the first batches of 16 and 32 rows
  ASSERT_EQ(h.run(kOpBeginTransaction), 0);
  for (int n = 0; n < kRows; ++n) {
    std::string r = le32(0) + formatted("%02d", n % 7) + formatted("%02d", n % 5) + "zz";
    ASSERT_EQ(h.run(kOpInsert, r), 0);
  }
  ASSERT_EQ(h.run(kOpEndTransaction), 0);
  std::string r;
  uint32_t expected = 1;
  for (int st = h.read(kOpGetFirst, r); st == 0; st = h.read(kOpGetNext, r), ++expected) {
    ASSERT_EQ(fromLe32(r), expected);
    ASSERT_EQ(h.key(4), le32(expected));
  }
  EXPECT_EQ(expected, static_cast<uint32_t>(kRows + 1));
  std::vector<std::string> keys;
  std::string previous;
  for (int st = h.read(kOpGetFirst, r, 1); st == 0; st = h.read(kOpGetNext, r, 1)) {
    const std::string key = r.substr(6, 2) + r.substr(4, 2);
    ASSERT_EQ(h.key(4), key);
    ASSERT_LE(previous, key);
    previous = key;
    keys.push_back(key);
  }
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(kRows));
}

TEST_P(EngineTest, KeyOnlyFileKeepsJustTheKey) {
  const std::string path = dir.file("run01.idx");
  ASSERT_EQ(createFile(path, makeSpec(8, {seg(1, 8)}, kFileFlagKeyOnly | kFileFlagWorkFile)), 0);
  Handle h;
  ASSERT_EQ(h.open(path), 0);
  ASSERT_EQ(h.insert("ITEM0002"), 0);
  ASSERT_EQ(h.insert("ITEM0001"), 0);
  EXPECT_EQ(h.insert("ITEM0001"), status::kDuplicateKey);
  EXPECT_EQ(h.run(kOpGetKeyEqual, 0, "ITEM0001"), 0);
  EXPECT_EQ(h.run(kOpGetKeyEqual, 0, "ITEM0003"), status::kKeyNotFound);
  std::string r;
  ASSERT_EQ(h.read(kOpGetFirst, r), 0);
  EXPECT_EQ(r, "ITEM0001");
  h.close();
  if (onServer()) return;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sum(length(data)), count(*) FROM records", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 0);
  EXPECT_EQ(sqlite3_column_int(s, 1), 2);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST_F(SqliteFiles, WorkFileBatchesInsertsAndKeepsThemAll) {
  const std::string path = dir.file("RUN01.SRT");
  ASSERT_EQ(createFile(path, makeSpec(12, {seg(1, 4, kKeyFlagDuplicates)}, kFileFlagWorkFile)), 0);
  {
    Handle h;
    ASSERT_EQ(h.open(path), 0);
    for (int i = 0; i < 500; ++i) {
      char r[13];
      std::snprintf(r, sizeof r, "%04d%08d", 499 - i, i);
      ASSERT_EQ(h.insert(std::string(r, 12)), 0);
    }
    // Its own reads see every insert.
    std::string r;
    ASSERT_EQ(h.read(kOpGetFirst, r), 0);
    EXPECT_EQ(r, "000000000499");
    ASSERT_EQ(h.insert("9999zzzzzzzz"), 0);  // the last ones are committed by close
  }
  Handle again;
  ASSERT_EQ(again.open(path), 0);
  std::string data(64, '\0');
  ASSERT_EQ(again.run(kOpStat, data), 0);
  EXPECT_EQ(fromLe32(data, 6), 501u);
}

// A work file gathers its inserts and writes them in key order: whether
// written one by one, a few at a time (the gathering full) or all at the
// end, its reads give the same records in the same order, equal keys in the
// order they were inserted, and a second pass that updates each record in
// place sees its own updates.
TEST_F(SqliteFiles, WorkFileGatheredInsertsReadAsWrittenOneByOne) {
  struct Case {
    const char* name;
    std::size_t gatherBytes;
  };
  const Case cases[] = {{"WrittenAtOnce", 0}, {"TwoRecordsAGathering", 60}, {"AllGathered", 1 << 20}};
  // 200 records, keys in no order and many repeated; the tail numbers them.
  std::vector<std::string> inserted;
  for (int i = 0; i < 200; ++i) {
    char r[13];
    std::snprintf(r, sizeof r, "%04d%08d", (i * 7) % 13, i);
    inserted.emplace_back(r, 12);
  }
  std::vector<std::string> expected = inserted;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const std::string& a, const std::string& b) { return a.compare(0, 4, b, 0, 4) < 0; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(std::string(c.name) + ".SRT");
    ASSERT_EQ(createFile(path, makeSpec(12, {seg(1, 4, kKeyFlagDuplicates)}, kFileFlagWorkFile)), 0);
    Settings settings = fastSettings();
    settings.workInsertBytes = c.gatherBytes;
    Handle h(settings);
    ASSERT_EQ(h.open(path), 0);
    for (const std::string& r : inserted) ASSERT_EQ(h.insert(r), 0);
    // The last insert is the current record: its position, and next after it.
    std::string pos(4, '\0');
    ASSERT_EQ(h.run(kOpGetPosition, pos), 0);
    std::string r;
    ASSERT_EQ(h.read(kOpGetNext, r), 0);
    const auto last = std::find(expected.begin(), expected.end(), inserted.back());
    ASSERT_NE(last + 1, expected.end());
    EXPECT_EQ(r.substr(0, 12), *(last + 1));
    r.assign(12, '\0');
    r.replace(0, 4, pos);
    ASSERT_EQ(h.run(kOpGetDirect, r, 0), 0);
    EXPECT_EQ(r, inserted.back());

    std::vector<std::string> read;
    for (int st = h.read(kOpGetFirst, r); st == status::kOk; st = h.read(kOpGetNext, r)) {
      read.push_back(r.substr(0, 12));
      // The second pass: each record marked where it lies.
      std::string updated = read.back();
      updated[4] = 'U';
      ASSERT_EQ(h.run(kOpUpdate, updated), 0);
    }
    EXPECT_EQ(read, expected);
    std::vector<std::string> again;
    for (int st = h.read(kOpGetLast, r); st == status::kOk; st = h.read(kOpGetPrevious, r)) {
      again.push_back(r.substr(0, 12));
    }
    ASSERT_EQ(again.size(), expected.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
      std::string want = expected[expected.size() - 1 - i];
      want[4] = 'U';
      EXPECT_EQ(again[i], want);
    }
    ASSERT_EQ(h.close(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineTest, ::testing::Values(Engine::Sqlite, Engine::Server), engineName);
INSTANTIATE_TEST_SUITE_P(Engines, KeyedFile, ::testing::Values(Engine::Sqlite, Engine::Server), engineName);

}  // namespace
}  // namespace platform::recordengine
