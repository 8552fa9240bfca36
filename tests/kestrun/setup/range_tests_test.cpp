// Range tests and description-term filters of the record loops.
#include "kestrun/setup/range_tests.h"

#include <gtest/gtest.h>

namespace kestrun::setup {
namespace {

// Builds a set-up where only entry 0 is in use, as A03 with the given range kind, bounds and
// compare width.
ReportSetup TextRange(char kind, const std::string& from, const std::string& to, int width) {
  ReportSetup setup;
  TVEXODat& f = setup.RunFields[0];
  f.Code = "A03";
  f.RangeKind = kind;
  f.RangeWidth = width;
  f.RangeFrom = from;
  f.RangeTo = to;
  return setup;
}

// name becomes the gtest case name through the lambda in the instantiation.
struct TextCase {
  const char* name;
  char kind;
  std::string value;
  bool passes;
};

class TextRange3 : public ::testing::TestWithParam<TextCase> {};

// The bounds "A  " and "C  " are inclusive and compared over 3 characters. "C  XYZ" cut to "C  "
// passes, "CA" sorts after the upper bound, and "b" fails because lower-case letters sort after
// upper-case ones in byte order. Exclude passes only values outside the bounds, so the bound A
// fails too, and a blank kind passes nothing.
TEST_P(TextRange3, AToC) {
  const ReportSetup setup = TextRange(GetParam().kind, "A  ", "C  ", 3);
  EXPECT_EQ(TextRangePasses(setup, 0, GetParam().value), GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(Values, TextRange3,
                         ::testing::Values(TextCase{"IncludeB", 'I', "B", true},
                                           TextCase{"IncludeC", 'I', "C", true},
                                           TextCase{"IncludeCAfterC", 'I', "CA", false},
                                           TextCase{"IncludeLowerCase", 'I', "b", false},
                                           TextCase{"IncludeLongCutToWidth", 'I', "C  XYZ", true},
                                           TextCase{"ExcludeB", 'E', "B", false},
                                           TextCase{"ExcludeBound", 'E', "A", false},
                                           TextCase{"ExcludeAfter", 'E', "CA", true},
                                           TextCase{"ExcludeBefore", 'E', "0", true},
                                           TextCase{"NoKindFails", ' ', "B", false}),
                         [](const auto& info) { return info.param.name; });

// A field has a simple range only when it has a kind and no financial range, and entry 1 was never
// set up. Indices 26 and -1 throw out_of_range instead of reading outside the table.
// FieldNotPrinted holds until a print column is set.
TEST(RangeTests, SimpleRangeNeedsAKindAndNoFinancialRange) {
  ReportSetup setup = TextRange('I', "A", "C", 1);
  EXPECT_TRUE(HasSimpleRange(setup, 0));
  setup.RunFields[0].HasFinancialRange = true;
  EXPECT_FALSE(HasSimpleRange(setup, 0));
  EXPECT_FALSE(HasSimpleRange(setup, 1));
  EXPECT_THROW(HasSimpleRange(setup, 26), std::out_of_range);
  EXPECT_THROW(TextRangePasses(setup, -1, "A"), std::out_of_range);
  EXPECT_TRUE(FieldNotPrinted(setup, 0));
  setup.RunFields[0].PrintColumn = 3;
  EXPECT_FALSE(FieldNotPrinted(setup, 0));
}

// With MultiValueEntry pointing at entry 0, membership in MultiValuePairs replaces the empty
// bounds, and 'E' turns the answer round. On an empty list nothing is a member, so 'E' passes
// every value and 'I' passes none.
TEST(RangeTests, MultiValueList) {
  ReportSetup setup = TextRange('I', "", "", 3);
  setup.MultiValueEntry = 0;
  setup.MultiValuePairs = {{"ABC", "ABC"}, {"XYZ", "XYZ"}};
  EXPECT_TRUE(TextRangePasses(setup, 0, "XYZ"));
  EXPECT_FALSE(TextRangePasses(setup, 0, "ABD"));
  setup.RunFields[0].RangeKind = 'E';
  EXPECT_FALSE(TextRangePasses(setup, 0, "XYZ"));
  EXPECT_TRUE(TextRangePasses(setup, 0, "ABD"));
  setup.MultiValuePairs.clear();
  EXPECT_TRUE(MultiValuePasses(setup, 0, "ABD"));
  setup.RunFields[0].RangeKind = 'I';
  EXPECT_FALSE(MultiValuePasses(setup, 0, "ABD"));
}

TEST(RangeTests, NumericRanges) {
  ReportSetup setup;
  TVEXODat& f = setup.RunFields[2];
  f.RangeFromCents = 1250;
  f.RangeToCents = 10000;
  f.RangeKind = 'I';
  EXPECT_TRUE(NumericRangePasses(setup, 2, 1250, false));
  EXPECT_TRUE(NumericRangePasses(setup, 2, 10000, false));
  EXPECT_FALSE(NumericRangePasses(setup, 2, 10001, true));
  f.RangeKind = 'E';
  EXPECT_TRUE(NumericRangePasses(setup, 2, -5, false));
  EXPECT_FALSE(NumericRangePasses(setup, 2, 5000, true));
  f.RangeKind = ' ';
  EXPECT_TRUE(NumericRangePasses(setup, 2, 5000, true));
  EXPECT_FALSE(NumericRangePasses(setup, 2, 5000, false));
}

// The upper-case copies get the same texts, so callers pass terms already in capitals. The
// description side is matched regardless of case, since "Lease" matches LEASE.
TermFilter Terms(const std::string& a, const std::string& b, int mode) {
  TermFilter f;
  f.Term1 = a;
  f.Term1Upper = a;
  f.Term2 = b;
  f.Term2Upper = b;
  f.Mode = mode;
  return f;
}

// kModeBoth needs both terms in the description and kModeEither needs one of them. An empty first
// term makes a both-filter fail even when the second term is present.
TEST(DescriptionTerms, BothAndEither) {
  TermFilters filters;
  filters.Global = Terms("LEASE", "RENEWAL", kModeBoth);
  EXPECT_TRUE(MatchesDescriptionTerms(filters, "Lease renewal for the office"));
  EXPECT_FALSE(MatchesDescriptionTerms(filters, "New lease"));
  filters.Global.Mode = kModeEither;
  EXPECT_TRUE(MatchesDescriptionTerms(filters, "New lease"));
  EXPECT_TRUE(MatchesDescriptionTerms(filters, "Renewal"));
  EXPECT_FALSE(MatchesDescriptionTerms(filters, "Sale"));
  filters.Global = Terms("", "SALE", kModeBoth);
  EXPECT_FALSE(MatchesDescriptionTerms(filters, "Sale"));
}

// The filter is picked by Key: key 1 finds TRIAL, key 3 finds ESTATE, and a key that no filter
// holds fails. MaxOf64 is checked with a value below the 32-bit range.
TEST(DescriptionTerms, PerFieldFilterByKey) {
  TermFilters filters;
  filters.FieldFilters[0] = Terms("TRIAL", "", kModeEither);
  filters.FieldFilters[0].Key = 1;
  filters.FieldFilters[1] = Terms("ESTATE", "", kModeEither);
  filters.FieldFilters[1].Key = 3;
  EXPECT_TRUE(MatchesFieldTerms(filters, "trial set", 1));
  EXPECT_FALSE(MatchesFieldTerms(filters, "trial set", 3));
  EXPECT_TRUE(MatchesFieldTerms(filters, "Estate plan", 3));
  EXPECT_FALSE(MatchesFieldTerms(filters, "Estate plan", 4));
  EXPECT_EQ(MinOf(3, -2), -2);
  EXPECT_EQ(MaxOf(3, -2), 3);
  EXPECT_EQ(MaxOf64(-9000000000LL, 1), 1);
}

}  // namespace
}  // namespace kestrun::setup
