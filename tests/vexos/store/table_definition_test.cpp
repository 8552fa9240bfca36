// Table definitions: the shipped layouts and the refusals of the reader.
#include <gtest/gtest.h>

#include "store_test_support.h"
#include "vexos/store/table_definition.h"

namespace vexo::store {
namespace {

TEST(TableDefinition, ShippedLayoutsMatchTheReportSetRecords) {
  struct Row { const char* name; int record; int rptdata; };
  for (const Row& row : {Row{"VEXOCASE", 71, 64}, Row{"VEXOREV", 85, 78}}) {
    const TableDefinition def = LoadTableDefinition(testing::ProgramFolder(), row.name);
    EXPECT_EQ(def.recordLength, row.record);
    ASSERT_NE(def.field("rptdata"), nullptr);
    // Offsets are 1-based: 8 + 64 - 1 = 71 and 8 + 78 - 1 = 85, so rptdata ends at the last byte
    // of each record, after the 4-byte AutoInc and the 3-byte key of index 1.
    EXPECT_EQ(def.field("rptdata")->offset, 8);
    EXPECT_EQ(def.field("rptdata")->length, row.rptdata);
    EXPECT_EQ(def.field("AutoInc")->type, TableField::Type::AutoIncrement);
    EXPECT_EQ(def.keyNumber("0"), 0);
    EXPECT_EQ(def.keyNumber("1"), 1);
    EXPECT_TRUE(def.index("1")->duplicates);
    EXPECT_EQ(def.keyLength(*def.index("1")), 3);
  }
  const TableDefinition names = LoadTableDefinition(testing::ProgramFolder(), "WSNAME");
  EXPECT_EQ(names.recordLength, 56);
  EXPECT_EQ(names.field("Wsid")->offset, 5);
  EXPECT_EQ(names.field("WsidName")->length, 50);
}

TEST(TableDefinition, MissingDefinitionNamesItsFile) {
  try {
    // The error names the definition file it looked for under the program folder's
    // resources/tables.
    LoadTableDefinition(testing::ProgramFolder(), "NOSUCH");
    FAIL();
  } catch (const TableDefinitionError& e) {
    EXPECT_NE(std::string(e.what()).find("resources/tables/NOSUCH.def"), std::string::npos) << e.what();
  }
}

// name becomes the test's suffix through the lambda ending INSTANTIATE_TEST_SUITE_P; fragment is
// any part of what() the refusal must contain.
struct BadCase {
  const char* name;
  std::string text;
  const char* fragment;
};

class BadDefinition : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDefinition, IsRefusedWithItsLine) {
  try {
    ParseTableDefinition(GetParam().text, "T.def");
    FAIL() << "accepted";
  } catch (const TableDefinitionError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().fragment), std::string::npos) << e.what();
  }
}

// Valid as far as it goes but without an index line, so on its own it is the NoIndex case, and
// other cases add their one fault to it.
const std::string kHead = "table T\nrecord 10\nfield A 1 4 autoinc\n";

// A field A 8 4 in a record of 10 covers bytes 8-11, one past the end; with no record line yet,
// any field lies outside.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadDefinition,
    ::testing::Values(
        BadCase{"FieldOutsideRecord", "table T\nrecord 10\nfield A 8 4 string\nindex 0 A\n", "line 3: field A lies outside"},
        BadCase{"FieldBeforeRecordLength", "table T\nfield A 1 4 string\n", "lies outside"},
        BadCase{"UnknownType", "table T\nrecord 10\nfield A 1 4 money\n", "unknown field type"},
        BadCase{"IndexOnUnknownField", kHead + "index 0 B\n", "unknown field B"},
        BadCase{"AutoIncNotFirst",
                "table T\nrecord 10\nfield A 1 4 autoinc\nfield B 5 2 string\nindex 0 B\nindex 1 A\n",
                "only the first index"},
        BadCase{"AutoIncOfTwoBytes", "table T\nrecord 10\nfield A 1 2 autoinc\n", "4 bytes"},
        BadCase{"NoIndex", kHead, "needs its name"},
        BadCase{"Garbage", "table T\nrecord ten\n", "not a positive number"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexo::store
