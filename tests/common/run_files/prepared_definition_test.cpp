// The definition a run was prepared from, handed on beside its Communication
// file: read back as written, tied to that file's content, never through a
// link or a pipe, and said plainly when it is damaged.
#include "common/run_files/prepared_definition.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/digest.h"
#include "tests/platform/temp_folder.h"

namespace vexo::common {
namespace {

using testing_support::TempFolder;

// A record's bytes, NUL bytes included.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

const std::vector<std::string> kRecords = {Bytes("\0\0\0\x07  7A01C 1 1"), Bytes("\0\0\0\x08  7F14N 2 1\r\n\xff"),
                                           Bytes("\0\0\0\x09" "07Wrange values")};

TEST(PreparedDefinition, IsReadBackAsWrittenForItsOwnCommunicationFile) {
  TempFolder run;
  const std::string comm = run.write("VCAB12.txt", "Cases by Atty \r\nYear end\r\n  7\r\n");
  EXPECT_EQ(PreparedDefinitionPath(comm), run / "VCAB12.def");
  std::string error;
  ASSERT_TRUE(WritePreparedDefinition(comm, TempFolder::read(comm), kRecords, error)) << error;
  PreparedDefinition read = ReadPreparedDefinition(comm, TempFolder::read(comm));
  ASSERT_EQ(read.status, PreparedDefinition::Status::Read) << read.error;
  EXPECT_EQ(read.records, kRecords);
  EXPECT_EQ(read.outputAtStart, "");

  // A file of that name is never replaced.
  EXPECT_FALSE(WritePreparedDefinition(comm, "another", {}, error));
  EXPECT_NE(error.find("is there already"), std::string::npos) << error;
  // Another Communication file under the same name (a leftover beside a name
  // used again, or the file changed since) neither takes it nor removes it:
  // the run cannot show the report is the one it was prepared from.
  read = ReadPreparedDefinition(comm, "Client List   \r\n");
  EXPECT_EQ(read.status, PreparedDefinition::Status::Damaged);
  EXPECT_NE(read.error.find("was written for another run"), std::string::npos) << read.error;
  EXPECT_TRUE(read.records.empty());
  const std::string commBytes = TempFolder::read(comm);
  std::ofstream(comm, std::ios::binary | std::ios::trunc) << "Client List   \r\n";
  RemovePreparedDefinition(comm);
  EXPECT_TRUE(std::filesystem::exists(run / "VCAB12.def"));
  std::ofstream(comm, std::ios::binary | std::ios::trunc) << commBytes;
  RemovePreparedDefinition(comm);
  EXPECT_FALSE(std::filesystem::exists(run / "VCAB12.def"));
  // What stood at a print file's name, handed on as given (any bytes).
  const std::string seen = "0 1 2 3 4 5 14:/r/share\n1.pdf1:/";
  ASSERT_TRUE(WritePreparedDefinition(comm, TempFolder::read(comm), kRecords, error, seen)) << error;
  read = ReadPreparedDefinition(comm, TempFolder::read(comm));
  ASSERT_EQ(read.status, PreparedDefinition::Status::Read) << read.error;
  EXPECT_EQ(read.records, kRecords);
  EXPECT_EQ(read.outputAtStart, seen);
  RemovePreparedDefinition(comm);
  EXPECT_EQ(ReadPreparedDefinition(comm, TempFolder::read(comm)).status, PreparedDefinition::Status::None);
}

TEST(PreparedDefinition, ThatIsDamagedOrNoFileIsSaidSo) {
  TempFolder run;
  const std::string comm = run.write("VCAB12.txt", "Cases by Atty \r\n");
  std::string error;
  ASSERT_TRUE(WritePreparedDefinition(comm, TempFolder::read(comm), kRecords, error)) << error;
  const std::string whole = TempFolder::read(run / "VCAB12.def");
  // The first record's line: after the heading, the tie and the count.
  std::size_t firstRecord = 0;
  for (int line = 0; line < 3; ++line) firstRecord = whole.find('\n', firstRecord) + 1;
  std::string notHex = whole;
  notHex[firstRecord] = 'x';
  // One byte of a record changed to another valid one: another report.
  std::string recordByte = whole;
  recordByte[firstRecord + 9] = recordByte[firstRecord + 9] == '4' ? '5' : '4';
  // The same with the digest made anew over the changed bytes, but a record
  // line that is no hex: read as damaged all the same.
  const std::string body = notHex.substr(0, notHex.find("digest "));
  const std::string redigested = body + "digest " + DigestText(body) + "\nend\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"cut short", whole.substr(0, whole.size() / 2), "is not whole"},
      {"no end", whole.substr(0, whole.rfind("end")), "is not whole"},
      {"a record that is no hex", notHex, "was changed after it was written"},
      {"one record byte changed", recordByte, "was changed after it was written"},
      {"a record that is no hex, digest made anew", redigested, "damaged record"},
      {"another kind of file", "Dear Sir,\n", "is not a file of that kind"},
      {"too many records said", whole.substr(0, whole.find("records ")) + "records 9999" +
                                    whole.substr(whole.find('\n', whole.find("records "))),
       "was changed after it was written"},
      {"a claim never filled", "VEXO prepared definition 2\nclaimed\n", "is not whole"},
      {"an earlier version's file", "VEXO prepared definition 1\ncomm 0\nrecords 0\nend\n", "earlier version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(run / "VCAB12.def");
    std::ofstream(run / "VCAB12.def", std::ios::binary) << c.bytes;
    const PreparedDefinition read = ReadPreparedDefinition(comm, TempFolder::read(comm));
    EXPECT_EQ(read.status, PreparedDefinition::Status::Damaged);
    EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
    EXPECT_TRUE(read.records.empty());
  }
  // A file of that name that is none (a user's own) is never removed.
  std::filesystem::remove(run / "VCAB12.def");
  std::ofstream(run / "VCAB12.def", std::ios::binary) << "the user's own\n";
  RemovePreparedDefinition(comm);
  EXPECT_EQ(TempFolder::read(run / "VCAB12.def"), "the user's own\n");
  // A link or a named pipe in its place is neither followed nor waited on.
  const std::string elsewhere = run.write("elsewhere.def", whole);
  std::filesystem::remove(run / "VCAB12.def");
  std::filesystem::create_symlink(elsewhere, run / "VCAB12.def");
  EXPECT_EQ(ReadPreparedDefinition(comm, TempFolder::read(comm)).status, PreparedDefinition::Status::Damaged);
  std::filesystem::remove(run / "VCAB12.def");
  ASSERT_EQ(::mkfifo((run / "VCAB12.def").c_str(), 0600), 0);
  EXPECT_EQ(ReadPreparedDefinition(comm, TempFolder::read(comm)).status, PreparedDefinition::Status::Damaged);
}

// The launcher claims the name with the file before the Communication file
// and fills it in place; what keeps the run for later is read back.
TEST(PreparedDefinition, AClaimIsFilledInPlaceAndSaysWhoKeepsTheRun) {
  TempFolder run;
  const std::string comm = run / "VTQR34.txt";
  struct Case {
    const char* name;
    KeptFor kept;
  };
  for (const Case c : {Case{"started now", KeptFor::None}, Case{"for its caller", KeptFor::Caller},
                       Case{"for a schedule", KeptFor::Schedule}}) {
    SCOPED_TRACE(c.name);
    platform::paths::InUseLock claim;
    std::string error;
    ASSERT_EQ(ClaimPreparedDefinition(comm, claim, error), platform::paths::NewFile::Created) << error;
    platform::paths::InUseLock second;
    EXPECT_EQ(ClaimPreparedDefinition(comm, second, error), platform::paths::NewFile::Exists);
    ASSERT_TRUE(claim.held());
    EXPECT_TRUE(platform::paths::isInUse(run / "VTQR34.def"));
    EXPECT_TRUE(IsPreparedDefinitionText(TempFolder::read(run / "VTQR34.def")));
    const std::string bytes = "Fees          \r\n\r\n  2\r\n";
    std::ofstream(comm, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_TRUE(WritePreparedDefinition(comm, bytes, kRecords, error, {}, c.kept, &claim)) << error;
    EXPECT_TRUE(claim.namesHeldFile()) << "filled in place, still held";
    const PreparedDefinition read = ReadPreparedDefinition(comm, bytes);
    ASSERT_EQ(read.status, PreparedDefinition::Status::Read) << read.error;
    EXPECT_EQ(read.records, kRecords);
    EXPECT_EQ(read.kept, c.kept);
    EXPECT_EQ(KeptForOf(TempFolder::read(run / "VTQR34.def")), c.kept);
    RemoveRunFiles(comm);
    EXPECT_FALSE(std::filesystem::exists(comm));
    EXPECT_FALSE(std::filesystem::exists(run / "VTQR34.def"));
  }
}

// A schedule's run files go when the schedule ends or is replaced, but
// never from under a run that holds them (a delayed run under way reads its
// Communication file again): held, both stay; once let go, both go.
TEST(PreparedDefinition, ScheduledRunFilesGoOnlyOnceNothingHoldsThem) {
  TempFolder run;
  const std::string comm = run / "VTQR35.txt";
  platform::paths::InUseLock claim;
  std::string error;
  ASSERT_EQ(ClaimPreparedDefinition(comm, claim, error), platform::paths::NewFile::Created) << error;
  const std::string bytes = "Fees          \r\n\r\n  2\r\n";
  std::ofstream(comm, std::ios::binary | std::ios::trunc) << bytes;
  ASSERT_TRUE(WritePreparedDefinition(comm, bytes, kRecords, error, {}, KeptFor::Schedule, &claim)) << error;
  platform::paths::InUseLock running(comm);
  ASSERT_TRUE(running.held()) << running.error();
  RemoveUnheldRunFiles(comm);
  EXPECT_TRUE(std::filesystem::exists(comm));
  EXPECT_TRUE(std::filesystem::exists(run / "VTQR35.def"));
  running.release();
  claim.release();
  RemoveUnheldRunFiles(comm);
  EXPECT_FALSE(std::filesystem::exists(comm));
  EXPECT_FALSE(std::filesystem::exists(run / "VTQR35.def"));
}

TEST(DefinitionKeyRanges, TheReportsOwnKeyThenItsCompanionsBelow256) {
  const auto ranges = DefinitionKeyRanges(7);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].first, "  7");
  EXPECT_EQ(ranges[1].first, "07K");
  EXPECT_EQ(ranges[2].last, "07t");
  EXPECT_EQ(DefinitionKeyRanges(300).size(), 1u);
}

}  // namespace
}  // namespace vexo::common
