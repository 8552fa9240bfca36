// The range texts of a field record: every form the designer writes reads
// back as it was meant (search terms, payment letter, per-cent tie,
// right-aligned numbers), and the forms stay in their 20 characters.
#include "vexos/store/range_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vexo::store {
namespace {

using F = ReportFamily;

// One row of the search table: the two terms and the and/or choice go in, then the stored
// range-from text and the read-back both flag come out. The rows show that `both` is true only for
// and with two terms and a non-blank first term.
struct SearchCase {
  const char* name;
  const char* term1;
  const char* term2;
  bool and_;
  const char* rangeFrom;  // as stored
  bool both;              // as read back
};

// The first term is padded or cut to 18 characters. Characters 19 and 20 then hold "+ " for a
// search joined by and, or two blanks otherwise, so the stored text is always the full range
// width.
TEST(RangeText, SearchTermsRoundTrip) {
  const SearchCase cases[] = {
      {"and with two terms carries the plus", "smith", "jones", true, "smith             + ", true},
      {"or with two terms has none", "smith", "jones", false, "smith               ", false},
      {"and without a second term has none", "smith", "", true, "smith               ", false},
      {"a term of 18 characters keeps them all", "abcdefghijklmnopqr", "x", true, "abcdefghijklmnopqr+ ", true},
      {"a longer term is cut to 18", "abcdefghijklmnopqrstu", "x", false, "abcdefghijklmnopqr  ", false},
      {"a blank first term never carries the plus", "", "jones", true, "                    ", false},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The and flag goes in only when a second term exists. So the third row stores no plus even
    // though it asks for and. The last row shows that a blank first term drops the plus inside
    // SearchRangeFrom itself.
    const std::string from = SearchRangeFrom(c.term1, c.and_ && std::string(c.term2) != "");
    EXPECT_EQ(from, c.rangeFrom);
    EXPECT_EQ(from.size(), kRangeTextWidth);
    const SearchTerms read = SearchTermsOf(from, c.term2);
    // The range text keeps only 18 characters of the first term: the 21-character
    // "abcdefghijklmnopqrstu" reads back as "abcdefghijklmnopqr".
    EXPECT_EQ(read.term1, std::string(c.term1).substr(0, 18));
    // The second term is not held in the range-from text; it is passed in separately and handed
    // back unchanged.
    EXPECT_EQ(read.term2, c.term2);
    EXPECT_EQ(read.both, c.both);
  }
}

// An empty range reads as and. Any other text without a plus at character 19 reads as or,
// including one too short to reach it.
TEST(RangeText, TheAndOrChoiceOfAStoredSearch) {
  EXPECT_TRUE(SearchJoinedByAnd(""));
  EXPECT_TRUE(SearchJoinedByAnd("smith             + "));
  EXPECT_FALSE(SearchJoinedByAnd("smith               "));
  EXPECT_FALSE(SearchJoinedByAnd("smith"));
}

// The payment letter sits at character 19. WithoutWorkLetter blanks it and trims trailing blanks,
// so "500               c " gives back "500". A non-blank character 20 is kept, and it stops the
// trim: the result is "123456789012345678 Z".
TEST(RangeText, PaymentLetterRoundTrip) {
  struct Case {
    const char* name;
    const char* rangeTo;
    char letter;
    const char* stored;
    const char* without;
  };
  const Case cases[] = {
      {"no range", "", 'a', "                  a ", ""},
      {"a short range value", "500", 'c', "500               c ", "500"},
      {"character 20 is kept", "123456789012345678xZ", 't', "123456789012345678tZ", "123456789012345678 Z"},
      {"a letter replaces the letter", "700               b ", 'd', "700               d ", "700"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A short value is padded to 18 characters, then the letter and a blank follow. An existing
    // letter at 19 is overwritten.
    const std::string stored = WithWorkLetter(c.rangeTo, c.letter);
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(WorkLetterOf(stored), c.letter);
    EXPECT_EQ(WithoutWorkLetter(stored), c.without);
  }
  // Text shorter than 19 characters holds no letter.
  EXPECT_EQ(WorkLetterOf("700"), std::nullopt);
  EXPECT_EQ(WorkLetterOf("700               u "), std::nullopt);  // not a pool letter
}

// The tie fills characters 16 to 20: the range type at 16, the column right-aligned in 17 and 18,
// 19 left blank, and the line at 20. "250" plus 12 blanks fills the first 15.
TEST(RangeText, PerCentTieRoundTrip) {
  // An exclusive range on the per-cent column 5, line 1: the base keeps the value.
  const std::string tied = WithPerCentTie("250", PerCentTie{'E', 5, 1});
  EXPECT_EQ(tied, "250            E 5 1");
  EXPECT_EQ(PerCentTieOf(tied, F::Cases), (PerCentTie{'E', 5, 1}));
  EXPECT_EQ(TiedRangeValue(tied), "250");
  // A value longer than 15 characters gives way to the tie.
  const std::string cut = WithPerCentTie("1234567890123456789", PerCentTie{'I', 12, 3});
  EXPECT_EQ(cut, "123456789012345I12 3");
  EXPECT_EQ(PerCentTieOf(cut, F::Cases), (PerCentTie{'I', 12, 3}));
  // Revenue allocation: position 19 holds the payment letter, the line is at 20.
  const std::string withLetter = WithWorkLetter(WithPerCentTie("90", PerCentTie{'I', 4, 1}), 'b');
  EXPECT_EQ(withLetter, "90             I 4b1");
  EXPECT_EQ(PerCentTieOf(withLetter, F::RevenueAllocation), (PerCentTie{'I', 4, 1}));
  EXPECT_EQ(WorkLetterOf(withLetter), 'b');
  // No tie: blank characters 16-20.
  EXPECT_EQ(PerCentTieOf("250", F::Cases), std::nullopt);
  EXPECT_EQ(PerCentTieOf("                  b ", F::RevenueAllocation), std::nullopt);
  // A column that is not a number makes the read throw rather than return no tie.
  EXPECT_THROW(PerCentTieOf("250            EXX 1", F::Cases), std::invalid_argument);
}

// Only the case suffix (B01), the invoice codes (F07, X07) and the case manager R field get a
// right-aligned width. A given display width wins; otherwise the fallback is 7 for B01 and 8 for
// the rest. Other codes get none, even with a width.
TEST(RangeText, NumericCodesAreRightAligned) {
  struct Case {
    const char* name;
    const char* code;
    int displayWidth;
    bool caseManagerR;
    std::optional<std::size_t> width;
  };
  const Case cases[] = {
      {"case suffix by default", "B01", 0, false, 7},
      {"invoice number by default", "F07", 0, false, 8},
      {"payment invoice number", "X07", 0, false, 8},
      {"display width given", "X07", 6, false, 6},
      {"case manager R field", "001", 5, true, 5},
      {"case manager R field without a width", "001", 0, true, 8},
      {"any other field", "A01", 7, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RightAlignedRangeWidth(c.code, c.displayWidth, c.caseManagerR), c.width);
  }
  // Aligned, "5" sorts before "120" as a text.
  EXPECT_EQ(AlignRangeNumber(" 5 ", 7), "      5");
  // "      5" sorts before "    120" because a blank sorts before any digit.
  EXPECT_LT(AlignRangeNumber("5", 7), AlignRangeNumber("120", 7));
  EXPECT_EQ(AlignRangeNumber("123456789", 7), "123456789");
}

}  // namespace
}  // namespace vexo::store
