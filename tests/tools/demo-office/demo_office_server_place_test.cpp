// vexo-demo-office --server LOCATION writes the office's record files only
// where no record file is yet, or over a demo office it wrote there before
// (its mark among the location's record files); the location of another
// office is refused with a message that names it, and neither its tables nor
// the settings folder are touched. Each case on a schema of its own of the
// test's private server.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/platform/private_server.h"
#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/pdf_test_support.h"
#include "tools/demo-office/demo_office.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PrivateServer;
using testing_support::TempFolder;

constexpr char kMarkTable[] = ".vexo-demo-office";

vellum::testing::ToolResult WriteOffice(const std::string& folder, const std::string& location) {
  return vellum::testing::runTool({std::string(VEXO_BIN_DIR) + "/vexo-demo-office", "--out", folder, "--server",
                                   location, "--size", "small", "--seed", "3"});
}

// One SQL statement's rows, each row's fields joined by " ".
std::vector<std::string> Rows(const std::string& location, const std::string& sql) {
  PGconn* conn = PQconnectdb(location.c_str());
  PGresult* r = PQexec(conn, sql.c_str());
  std::vector<std::string> rows;
  if (PQresultStatus(r) == PGRES_TUPLES_OK) {
    for (int row = 0; row < PQntuples(r); ++row) {
      std::string line;
      for (int field = 0; field < PQnfields(r); ++field) {
        line += (field ? " " : "") + std::string(PQgetvalue(r, row, field));
      }
      rows.push_back(line);
    }
  } else {
    ADD_FAILURE() << sql << ": " << PQerrorMessage(conn);
  }
  PQclear(r);
  PQfinish(conn);
  return rows;
}

void Exec(const std::string& location, const std::string& sql) {
  PGconn* conn = PQconnectdb(location.c_str());
  PGresult* r = PQexec(conn, sql.c_str());
  EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << sql << ": " << PQerrorMessage(conn);
  PQclear(r);
  PQfinish(conn);
}

// What the location holds: each record file with its row count, and a
// digest of the records of the clients and the fee transactions.
std::string State(const std::string& location) {
  std::string state;
  const auto catalog = Rows(location, "SELECT to_regclass('vexo_record_files') IS NOT NULL");
  if (catalog.empty() || catalog[0] != "t") return "no record files";
  for (const std::string& name : Rows(location, "SELECT name FROM vexo_record_files ORDER BY name")) {
    state += name + " " + Rows(location, "SELECT count(*) FROM \"" + name + "\"").at(0) + "\n";
  }
  for (const char* table : {"yclient.qf", "fee.qf"}) {
    state += table + std::string(" digest ") +
             Rows(location, std::string("SELECT md5(string_agg(encode(data, 'hex'), ',' ORDER BY pos)) FROM \"") +
                                table + "\"")
                 .at(0) +
             "\n";
  }
  return state;
}

long RowCount(const std::string& location, const std::string& table) {
  return std::stol(Rows(location, "SELECT count(*) FROM \"" + table + "\"").at(0));
}

// The records the program says it wrote into `file` ("YClient.qf      14 records").
long CountSaid(const std::string& out, const std::string& file) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex(file + R"(\s+(\d+) records)"))) return -1;
  return std::stol(m[1]);
}

// What the location holds before the program runs.
enum class Before { Nothing, DemoOffice, AnotherOffice };

struct Case {
  const char* Name;
  Before Made;
  bool Written;  // else refused, with nothing changed
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class DemoOfficeServerPlace : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    PrivateServer& server = PrivateServer::shared();
    if (server.programsMissing()) GTEST_SKIP() << server.problem();
    ASSERT_TRUE(server.available()) << server.problem();
    m_location = server.freshLocation();
    ASSERT_FALSE(m_location.empty());
  }

  // Makes what the case asks for at the location.
  void Make(Before before) {
    switch (before) {
      case Before::Nothing:
        break;
      case Before::DemoOffice: {
        const auto first = WriteOffice(m_folder / "earlier", m_location);
        ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
        // Changed since, as a person trying the demo changes it.
        Exec(m_location, "DELETE FROM \"yclient.qf\" WHERE pos > 3");
        break;
      }
      case Before::AnotherOffice: {
        // An office of the user's: written by the generator's library (which
        // leaves no mark), then worked on.
        demo_office::Options options;
        options.OutDir = m_folder / "users-settings";
        options.Seed = 11;
        options.ProgramFolder = VEXO_BIN_DIR;
        options.SyncWrites = false;
        options.Server = m_location;
        demo_office::GenerateDemoOffice(options);
        Exec(m_location, "DELETE FROM \"yclient.qf\" WHERE pos > 11");
        Exec(m_location, "DELETE FROM \"fee.qf\" WHERE pos % 60 = 0");
        break;
      }
    }
  }

  TempFolder m_folder;
  std::string m_location;
};

TEST_P(DemoOfficeServerPlace, IsWrittenOnlyWhereNoOtherOfficesRecordsAre) {
  const Case& c = GetParam();
  Make(c.Made);
  if (HasFatalFailure()) return;
  const std::string before = State(m_location);
  const std::string office = m_folder / "office";

  const auto run = WriteOffice(office, m_location);
  if (!c.Written) {
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("holds the record files of an office that no demo office put there"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Nothing was changed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("service=vexo-demo"), std::string::npos) << run.err;
    EXPECT_EQ(State(m_location), before);
    EXPECT_FALSE(fs::exists(office)) << "the settings folder was made";
    return;
  }
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Rows(m_location, std::string("SELECT count(*) FROM vexo_record_files WHERE name = '") + kMarkTable + "'"),
            std::vector<std::string>{"1"});
  for (const auto& [file, table] : {std::pair<const char*, const char*>{"YClient.qf", "yclient.qf"},
                                    {"Fee.qf", "fee.qf"}}) {
    const long said = CountSaid(run.out, file);
    EXPECT_GT(said, 0) << run.out;
    EXPECT_EQ(RowCount(m_location, table), said) << table;
  }
}

INSTANTIATE_TEST_SUITE_P(Locations, DemoOfficeServerPlace,
                         ::testing::Values(Case{"AnEmptyLocation", Before::Nothing, true},
                                           Case{"ADemoOfficesLocation", Before::DemoOffice, true},
                                           Case{"AnotherOfficesLocation", Before::AnotherOffice, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A location that cannot be reached is said so, and nothing is written.
TEST(DemoOfficeServerPlace, ALocationThatCannotBeReachedIsSaidSo) {
  TempFolder folder;
  const auto run = WriteOffice(folder / "office", "postgresql://%2Fnonexistent-vexo-socket-folder/postgres");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("could not be looked at"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Nothing was changed"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(folder / "office"));
}

}  // namespace
