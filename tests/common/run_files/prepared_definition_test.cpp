// The definition a run was prepared from, handed on beside its Communication
// file: read back as written, tied to that file's content, never through a
// link or a pipe, and said plainly when it is damaged.
#include "common/run_files/prepared_definition.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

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
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"cut short", whole.substr(0, whole.size() / 2), "is not whole"},
      {"no end", whole.substr(0, whole.rfind("end")), "is not whole"},
      {"a record that is no hex", notHex, "damaged record"},
      {"another kind of file", "Dear Sir,\n", "is not a file of that kind"},
      {"too many records said", whole.substr(0, whole.find("records ")) + "records 9999" +
                                    whole.substr(whole.find('\n', whole.find("records "))),
       "is not whole"},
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
