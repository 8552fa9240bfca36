/*
 * Tests CodeLookups against an office fixture whose product files are opened in SetUp: code
 * descriptions, person lookups, case description lines, description captions and fee splits.
 * FakeRun implements CaseFieldRun from a plain list of FakeField entries. It answers code, width,
 * range and printed questions by list position and records each Store under that position in
 * Stored, so a test reads back exactly what a loader wrote. The lookups read whatever client and
 * case records are current, so tests call ReadCase before a lookup to switch to case 8.
 */
#include "kestrun/setup/code_lookups.h"

#include <map>

#include <gtest/gtest.h>

#include "common/delphi_format.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/setup/office_fixture.h"

namespace kestrun::setup {
namespace {

using vexo::common::padRight;
namespace pf = vexo::common;

// Report fields of a test run: code, width, range and whether printed.
struct FakeField {
  // The defaults give a field with no range kind (' '), empty bounds, and printed.
  FakeField(std::string code, int width, char kind = ' ', std::string from = {}, std::string to = {},
            bool printed = true)
      : Code(std::move(code)), Width(width), Kind(kind), From(std::move(from)), To(std::move(to)), Printed(printed) {}
  std::string Code;
  int Width;
  char Kind;
  std::string From, To;
  bool Printed;
};

// Every query takes e as the field's position in Fields, which is also the key Store files the
// value under in Stored.
class FakeRun : public CaseFieldRun {
 public:
  std::vector<FakeField> Fields;
  std::map<int, std::string> Stored;
  std::map<int, bool> LineFilters;  // line -> passes

  // Returns the positions of every field whose code starts with the group letter, in list order.
  // For example, {"C02","C05","C03"} with group 'C' gives 0, 1, 2.
  std::vector<int> GroupFields(char group) const override {
    std::vector<int> out;
    for (std::size_t i = 0; i < Fields.size(); ++i)
      if (Fields[i].Code[0] == group) out.push_back(static_cast<int>(i));
    return out;
  }
  std::string Code(int e) const override { return Fields[static_cast<std::size_t>(e)].Code; }
  int Width(int e) const override { return Fields[static_cast<std::size_t>(e)].Width; }
  // Only 'I' and 'E' count as a simple range; a field with kind ' ' has none.
  bool HasSimpleRange(int e) const override { return RangeKind(e) == 'I' || RangeKind(e) == 'E'; }
  // The value is cut to the length of the longer bound and compared as a string. An 'I' range
  // passes values inside the bounds and any other kind passes values outside them. For example,
  // "Second lin..." cut to "S" lies outside "A".."M", so an 'I' range fails.
  bool TextRangePasses(int e, const std::string& value) const override {
    const auto& f = Fields[static_cast<std::size_t>(e)];
    const std::string v = value.substr(0, std::max(f.From.size(), f.To.size()));
    const bool inside = f.From <= v && v <= f.To;
    return f.Kind == 'I' ? inside : !inside;
  }
  char RangeKind(int e) const override { return Fields[static_cast<std::size_t>(e)].Kind; }
  std::string RangeFrom(int e) const override { return Fields[static_cast<std::size_t>(e)].From; }
  std::string RangeTo(int e) const override { return Fields[static_cast<std::size_t>(e)].To; }
  bool FieldNotPrinted(int e) const override { return !Fields[static_cast<std::size_t>(e)].Printed; }
  // A line with no entry yields nullopt, so only lines given a filter decide anything.
  std::optional<bool> LineTermsPass(int line, const std::string&) const override {
    auto it = LineFilters.find(line);
    if (it == LineFilters.end()) return std::nullopt;
    return it->second;
  }
  void Store(int e, const std::string& value) override { Stored[e] = value; }
};

class CodeLookupsTest : public ::testing::Test {
 protected:
  // Each product file must open. The client key is padded to seven characters, the case is suffix
  // 7, and slot 14 is left on its first record.
  void SetUp() override {
    for (int code : {pf::kProductClient, pf::kProductCase, pf::kProductEmployee, pf::kProductCodeTable,
                     pf::kProductCaseDescription, pf::kProductStatementCharacteristics, pf::kProductFeeSplit,
                     pf::kProductCalendar})
      ASSERT_TRUE(office.Open(code)) << code;
    ASSERT_TRUE(office.files.Structure(1)->FindRecord(office.files, "1001   ", 0));
    ReadCase("      7");
    office.files.Structure(14)->GetFirst(office.files);
  }
  // The case key is the client padded to seven characters followed by the suffix right-aligned in
  // seven.
  void ReadCase(const std::string& suffix) {
    ASSERT_TRUE(office.files.Structure(2)->FindRecord(office.files, "1001   " + suffix, 0));
  }

  testing::OfficeFixture office;
  FieldRegistry registry{office.files};
  CodeLookups lookups{registry};
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi guard{ui};
};

// Each kind fills the text with its description padded to 60, 30 or 120, or with blanks of that
// width when nothing is found. Kinds 19, 24 and 38 leave the given text unchanged.
TEST_F(CodeLookupsTest, CodeDescriptions) {
  struct Row {
    int kind;
    std::string given;
    std::string expected;
  };
  for (const Row& r : {Row{20, "", padRight("Main Office", 60)}, Row{21, "", padRight("Individual", 60)},
                       Row{22, "", std::string(30, ' ')}, Row{23, "PA", padRight("Partner", 30)},
                       Row{29, "XX", std::string(30, ' ')}, Row{25, "LI", padRight("Litigation", 30)},
                       Row{26, "", padRight("Hearing", 30)}, Row{27, "", std::string(30, ' ')},
                       Row{28, "", padRight("Courthouse", 30)}, Row{33, "", padRight("Litigation", 60)},
                       Row{34, "", padRight("Lawsuit", 60)}, Row{35, "", std::string(30, ' ')},
                       Row{37, "", padRight(std::string(110, '.') + "Thank you", 120)},
                       Row{24, "keep", "keep"}, Row{19, "keep", "keep"}, Row{38, "keep", "keep"}}) {
    std::string text = r.given;
    lookups.LookupCodeDescription(r.kind, text);
    EXPECT_EQ(text, r.expected) << r.kind;
  }
  ReadCase("      8");  // a statement message the table does not hold
  std::string text;
  lookups.LookupCodeDescription(37, text);
  EXPECT_EQ(text, std::string(60, ' '));
  // No lookup shows a message, not even one that finds nothing.
  EXPECT_TRUE(ui.shown().empty());
}

TEST_F(CodeLookupsTest, RegisteredDescriptionFieldReceivesTheLookup) {
  // Registering A20 binds a20.SourceField, so the lookup's result also lands in that field's raw
  // value.
  FieldBinding a20;
  registry.RegisterReportField(a20, FindCatalogueIndex("A20"));
  // Fields are registered before records are read; read the client again.
  ASSERT_TRUE(office.files.Structure(1)->FindRecord(office.files, "1001   ", 0));
  std::string text;
  lookups.LookupCodeDescription(20, text);
  EXPECT_EQ(text, padRight("Main Office", 60));
  EXPECT_EQ(a20.SourceField->GetRawValue(), padRight("Main Office", 60));
  // The table keeps the key the product files are opened with.
  EXPECT_EQ(office.files.BtrGetIndex(6), 3);
}

// LookupPerson returns whether the person was found and rewrites the text either way. Names come
// as 35 characters, padded to 36 for most kinds, but kind 24 returns them unpadded. Codes such as
// "PA" come back two wide. Empty or unknown initials give blanks and false, while kind 5 only pads
// what it was given.
TEST_F(CodeLookupsTest, Persons) {
  const std::string john = padRight("John           Smith", 35);
  struct Row {
    int kind;
    std::string given;
    std::string expected;
    bool found;
  };
  for (const Row& r : {Row{1, "JRS", padRight(john, 36), true}, Row{2, "JRS", "PA", true}, Row{3, "AMK", "TR", true},
                       Row{1, "", std::string(36, ' '), false}, Row{2, "", "  ", false},
                       Row{1, "ZZZ", std::string(36, ' '), false},
                       Row{21, "", padRight("Alice          Kent", 36), true}, Row{22, "", "AS", true},
                       Row{28, "JRS", padRight("PA", 36), true}, Row{23, "", padRight(john, 36), true},
                       Row{24, "", john, true}, Row{24, "JRS", "LI", true}, Row{30, "AMK", padRight("TR", 36), true},
                       Row{31, "", padRight("Alice          Kent", 36), true},
                       Row{32, "", std::string(36, ' '), false}, Row{5, "x", padRight("x", 36), false}}) {
    std::string text = r.given;
    EXPECT_EQ(lookups.LookupPerson(r.kind, text), r.found) << r.kind << " " << r.given;
    EXPECT_EQ(text, r.expected) << r.kind << " " << r.given;
  }
}

TEST_F(CodeLookupsTest, CaseDescriptionLines) {
  // Each narrative entry is a three-character code followed by 120 characters of text. The
  // expected C02 text begins with this entry's text, capitalised.
  lookups.NarrativeCodes = {padRight("TCW", 3) + padRight("telephone conference with", 120)};
  FakeRun run;
  // The fourth field repeats C02 but is not printed, so nothing is stored at position 3. C03,
  // being ten wide, keeps only "Second lin".
  run.Fields = {{"C02", 50}, {"C05", 50}, {"C03", 10}, {"C02", 50, ' ', "", "", false}};
  ASSERT_TRUE(lookups.LoadCaseDescriptionLines("1001         7", run));
  EXPECT_EQ(run.Stored[0], "Telephone conference with opposing counsel" + std::string(8, ' '));
  EXPECT_EQ(run.Stored[1], std::string(50, ' '));
  EXPECT_EQ(run.Stored[2], "Second lin");
  EXPECT_EQ(run.Stored.count(3), 0u);
}

TEST_F(CodeLookupsTest, CaseDescriptionRangeAndFilterExclude) {
  FakeRun run;
  run.Fields = {{"C03", 50, 'I', "A", "M"}};
  EXPECT_FALSE(lookups.LoadCaseDescriptionLines("1001         7", run));
  run.Fields = {{"C03", 50, 'I', "R", "T"}};
  EXPECT_TRUE(lookups.LoadCaseDescriptionLines("1001         7", run));
  run.LineFilters[3] = false;
  EXPECT_FALSE(lookups.LoadCaseDescriptionLines("1001         7", run));
}

// Case 7 gives D01 "Court" and a blank D02. Case 8 has no billing format and reads the default
// captions. D02's value then starts with "D", which lies inside the excluded range "D".."E", so
// the load returns false.
TEST_F(CodeLookupsTest, DescriptionCaptions) {
  FakeRun run;
  run.Fields = {{"D01", 25}, {"D02", 25}};
  ASSERT_TRUE(lookups.LoadDescriptionCaptions(run));
  EXPECT_EQ(run.Stored[0], padRight("Court", 25));
  EXPECT_EQ(run.Stored[1], std::string(25, ' '));
  // A case without a billing format reads the default captions.
  ReadCase("      8");
  run.Stored.clear();
  ASSERT_TRUE(lookups.LoadDescriptionCaptions(run));
  EXPECT_EQ(run.Stored[1], padRight("Default two", 25));
  run.Fields = {{"D02", 25, 'E', "D", "E"}};
  EXPECT_FALSE(lookups.LoadDescriptionCaptions(run));
}

// The split values are right-aligned in nine characters with four decimals. 33.3333 lies inside
// the excluded range 30..40, so the second load fails.
TEST_F(CodeLookupsTest, FeeSplitOfAReceptorCase) {
  FieldBinding e01, e05, e06;
  registry.RegisterReportField(e01, FindCatalogueIndex("E01"));
  registry.RegisterReportField(e05, FindCatalogueIndex("E05"));
  registry.RegisterReportField(e06, FindCatalogueIndex("E06"));
  FakeRun run;
  run.Fields = {{"E01", 14}, {"E05", 9}, {"E06", 9}};
  ASSERT_TRUE(lookups.LoadFeeSplitFields("1001         7", run));
  EXPECT_EQ(run.Stored[0], padRight("DUMMY JRS", 14));
  EXPECT_EQ(run.Stored[1], "  33.3333");
  EXPECT_EQ(run.Stored[2], "  10.0000");
  run.Fields = {{"E05", 9, 'E', "30", "40"}};
  EXPECT_FALSE(lookups.LoadFeeSplitFields("1001         7", run));
}

// With no split, E01 gets "< unassigned >" (exactly 14 wide) and E05 gets a zero right-aligned in
// nine. "<" sorts before "A", so the value lies outside the 'I' range "A".."Z" and the load fails.
TEST_F(CodeLookupsTest, CaseWithoutSplitIsUnassigned) {
  ReadCase("      8");
  FakeRun run;
  run.Fields = {{"E01", 14}, {"E05", 9}};
  ASSERT_TRUE(lookups.LoadFeeSplitFields("1001         8", run));
  EXPECT_EQ(run.Stored[0], "< unassigned >");
  EXPECT_EQ(run.Stored[1], "        0");
  run.Fields = {{"E01", 14, 'I', "A", "Z"}};
  EXPECT_FALSE(lookups.LoadFeeSplitFields("1001         8", run));
}

// The values are compared as numbers, so "10.0000" equals "10". An 'E' range excludes both bounds
// and passes 9.9999 and 20.0001. An 'I' range includes both bounds, and text that is not a number
// fails it.
TEST(FeeSplitRangePasses, HalfStepMargins) {
  EXPECT_FALSE(FeeSplitRangePasses("10.0000", 'E', "10", "20"));
  EXPECT_FALSE(FeeSplitRangePasses("20", 'E', "10", "20"));
  EXPECT_TRUE(FeeSplitRangePasses("9.9999", 'E', "10", "20"));
  EXPECT_TRUE(FeeSplitRangePasses("20.0001", 'E', "10", "20"));
  EXPECT_TRUE(FeeSplitRangePasses("10", 'I', "10.0000", "20.0000"));
  EXPECT_TRUE(FeeSplitRangePasses("20", 'I', "10", "20"));
  EXPECT_FALSE(FeeSplitRangePasses("20.0001", 'I', "10", "20"));
  EXPECT_FALSE(FeeSplitRangePasses("abc", 'I', "10", "20"));
}

}  // namespace
}  // namespace kestrun::setup
