/*
 * Tests the field descriptors that translate between a record's raw bytes and typed values. There
 * is a base descriptor whose getters return neutral values and whose setters abort, plus a text
 * field, a packed decimal field and a file-date field. Each test builds a descriptor, sets its
 * size and either raw bytes or a typed value, then checks the getter results, the stored bytes, or
 * the text of the SilentAbort that a refused operation raises. Packed fields come from a helper
 * that names them, so the refusal message can be compared in full. Date fields take
 * FormatSettings, whose short date format sets the digit order and year width.
 */
#include "common/field_info.h"

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "platform/ui/ui.h"

namespace vexo::common {
namespace {

using platform::ui::SilentAbort;

// The integer-setter test compares each width's largest unit count against this. Widths that
// already reach it skip the overflow probes, because largest + 1 would overflow a signed 64-bit
// integer.
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// Lets packed values be written as hex digit pairs such as 0x4F. Each int is narrowed to char, so
// values above 0x7F keep their bit pattern even where char is signed.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// The size is set after construction. NewFieldHoldsZero shows that sizing alone leaves an encoded
// zero in the field. The name "Amount" is what the invalid-value message quotes.
std::unique_ptr<TPacDecFieldInfo> packed(int size, int decimals) {
  auto field = std::make_unique<TPacDecFieldInfo>(decimals);
  field->Name = "Amount";
  field->SetSize(size);
  return field;
}

// Runs `action` and returns the text of the silent abort it raised ("" if none).
template <typename Action>
std::string abortText(Action action) {
  // Only SilentAbort is caught, so any other exception still fails the test. Returning "" marks an
  // action that finished without aborting.
  try {
    action();
  } catch (const SilentAbort& abort) {
    return abort.what();
  }
  return "";
}

// Only the short date format is set; every other setting keeps its default, which is why the
// dashed display test sets its separator separately.
FormatSettings withFormat(const std::string& format) {
  FormatSettings s;
  s.shortDateFormat = format;
  return s;
}

// ---- The base descriptor

TEST(TFieldInfo, NeutralGettersAndRefusingSetters) {
  // Sizing the base descriptor to 4 pads its raw value with four blanks. Every getter returns
  // zero, empty, or today's date, and each setter aborts with one word naming the type it was
  // given.
  TFieldInfo field;
  field.SetSize(4);
  EXPECT_EQ(field.GetRawValue(), "    ");
  EXPECT_EQ(field.GetAsInt64(), 0);
  EXPECT_EQ(field.GetAsFloat(), 0.0);
  EXPECT_EQ(field.GetAsString(), "");
  EXPECT_EQ(field.GetAsVariant(), FieldVariant(std::string()));
  EXPECT_EQ(field.GetAsDate(), Date::today());
  EXPECT_EQ(abortText([&] { field.SetAsVariant(1.0); }), "variant");
  EXPECT_EQ(abortText([&] { field.SetAsFloat(1.0); }), "float");
  EXPECT_EQ(abortText([&] { field.SetAsString("x"); }), "string");
  EXPECT_EQ(abortText([&] { field.SetAsDate(Date{2005, 3, 15}); }), "date");
}

// Shrinking the size cuts the stored value to the new length. A negative size clamps to zero and
// empties the value. The tag is kept apart from the size and the value.
TEST(TFieldInfo, SizeTagAndRawValue) {
  TStringFieldInfo field;
  field.SetSize(6);
  EXPECT_EQ(field.GetSize(), 6);
  field.SetRawValue("ABCDEF");
  field.SetSize(3);
  EXPECT_EQ(field.GetRawValue(), "ABC");
  field.SetSize(-1);
  EXPECT_EQ(field.GetSize(), 0);
  EXPECT_EQ(field.GetRawValue(), "");
  field.SetTag(214);
  EXPECT_EQ(field.GetTag(), 214);
}

// ---- Text

TEST(TStringFieldInfo, StoresTextAsItIs) {
  // The size limits only SetSize's cutting. The text setter stores whatever it gets, and
  // GetAsInt64 gives 0 for text rather than parsing it.
  TStringFieldInfo field;
  field.SetSize(5);
  field.SetAsString("Longer than five");  // neither cut ...
  EXPECT_EQ(field.GetAsString(), "Longer than five");
  field.SetAsString("ab");  // ... nor padded
  EXPECT_EQ(field.GetRawValue(), "ab");
  EXPECT_EQ(field.GetAsVariant(), FieldVariant(std::string("ab")));
  EXPECT_EQ(field.GetAsInt64(), 0);
  EXPECT_EQ(abortText([&] { field.SetAsFloat(1.0); }), "float");
  EXPECT_EQ(abortText([&] { field.SetAsDate(Date{2005, 3, 15}); }), "date");
}

// Each variant alternative has its own text form: a string as given, a double in its shortest
// form, an int64 in decimal, and monostate as empty. A Date is refused with "variant".
TEST(TStringFieldInfo, VariantsBecomeText) {
  TStringFieldInfo field;
  field.SetAsVariant(std::string("Smith"));
  EXPECT_EQ(field.GetAsString(), "Smith");
  field.SetAsVariant(1234.5);
  EXPECT_EQ(field.GetAsString(), "1234.5");
  field.SetAsVariant(std::int64_t{-42});
  EXPECT_EQ(field.GetAsString(), "-42");
  field.SetAsVariant(std::monostate{});
  EXPECT_EQ(field.GetAsString(), "");
  EXPECT_EQ(abortText([&] { field.SetAsVariant(Date{2005, 3, 15}); }), "variant");
}

// ---- Packed decimals: reading

struct DecodeCase {
  const char* name;
  std::string raw;
  int decimals;
  // The value read with no decimal point, e.g. 123450 for 1234.5 at two decimals.
  std::int64_t units;
  // Equal to units divided by 10 to the power of decimals.
  double value;
};

class PackedDecode : public testing::TestWithParam<DecodeCase> {};

// The field size is taken from the raw length so that every byte is decoded. Comparing the raw
// value last shows that reading leaves the bytes untouched.
TEST_P(PackedDecode, ReadsDigitsAndSign) {
  const auto& c = GetParam();
  auto field = packed(static_cast<int>(c.raw.size()), c.decimals);
  field->SetRawValue(c.raw);
  EXPECT_EQ(field->GetAsInt64(), c.units);
  EXPECT_DOUBLE_EQ(field->GetAsFloat(), c.value);
  EXPECT_EQ(field->GetAsVariant(), FieldVariant(c.value));
  EXPECT_EQ(field->GetRawValue(), c.raw);
}

// Each byte holds two digits, high half first, and the last byte's low half is the sign. F reads
// as positive, while C, D and 0 all read as negative. For example, in Cents the bytes 00 00 01 23
// 45 0F give the digits 00000123450, so units is 123450, and at two decimals the value is 1234.5.
// A negative zero reads as plain zero, and 17 digits still fit the integer getter.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackedDecode,
    testing::Values(
        DecodeCase{"Positive", bytes({0x01, 0x23, 0x4F}), 0, 1234, 1234},
        DecodeCase{"SignC", bytes({0x01, 0x23, 0x4C}), 0, -1234, -1234},
        DecodeCase{"SignD", bytes({0x01, 0x23, 0x4D}), 0, -1234, -1234},
        DecodeCase{"AnySignButFIsNegative", bytes({0x01, 0x23, 0x40}), 0, -1234, -1234},
        DecodeCase{"Cents", bytes({0x00, 0x00, 0x01, 0x23, 0x45, 0x0F}), 2, 123450, 1234.5},
        DecodeCase{"OneNegativeCent", bytes({0x00, 0x00, 0x00, 0x1D}), 2, -1, -0.01},
        DecodeCase{"Largest", bytes({0x99, 0x99, 0x99, 0x99, 0x99, 0x9F}), 2, 99999999999,
                   999999999.99},
        DecodeCase{"NegativeZeroIsZero", bytes({0x00, 0x00, 0x0D}), 2, 0, 0},
        DecodeCase{"ZeroBytes", bytes({0x00, 0x00, 0x00, 0x00}), 0, 0, 0},
        DecodeCase{"OneByte", bytes({0x7F}), 0, 7, 7},
        DecodeCase{"FourDecimals", bytes({0x00, 0x33, 0x33, 0x3F}), 4, 33333, 3.3333},
        DecodeCase{"SeventeenDigits", bytes({0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56, 0x7F}),
                   2, 12345678901234567, 123456789012345.67}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// A new field of 4 bytes holds seven zero digits and the positive sign half.
TEST(TPacDecFieldInfo, NewFieldHoldsZero) {
  auto field = packed(4, 2);
  EXPECT_EQ(field->GetRawValue(), bytes({0x00, 0x00, 0x00, 0x0F}));
  EXPECT_EQ(field->GetAsInt64(), 0);
}

// A field with no bytes reads as zero instead of aborting.
TEST(TPacDecFieldInfo, EmptyValueIsZero) {
  auto field = packed(0, 2);
  EXPECT_EQ(field->GetAsInt64(), 0);
  EXPECT_EQ(field->GetAsFloat(), 0.0);
}

// Decoding follows the stored value's length, not the declared size, so two bytes in a 6-byte
// field give 123.
TEST(TPacDecFieldInfo, ValueShorterThanTheFieldReadsOnlyItsBytes) {
  auto field = packed(6, 0);
  field->SetRawValue(bytes({0x12, 0x3F}));
  EXPECT_EQ(field->GetAsInt64(), 123);
}

// Any half byte above 9 in a digit place aborts, whether it is the high or the low half. The
// integer and float getters both check, and the message names the field.
TEST(TPacDecFieldInfo, HalfByteAboveNineIsRefusedByName) {
  auto field = packed(3, 0);
  field->SetRawValue(bytes({0x01, 0xA3, 0x4F}));
  const std::string expected = "Invalid packed decimal value in field Amount.";
  EXPECT_EQ(abortText([&] { field->GetAsInt64(); }), expected);
  EXPECT_EQ(abortText([&] { field->GetAsFloat(); }), expected);
  field->SetRawValue(bytes({0xF1, 0x23, 0x4F}));
  EXPECT_EQ(abortText([&] { field->GetAsInt64(); }), expected);
  field->SetRawValue(bytes({0x01, 0x2B, 0x4F}));  // the low half of a digit pair
  EXPECT_EQ(abortText([&] { field->GetAsInt64(); }), expected);
}

// Twelve bytes carry 23 nines, far above the int64 range, so the integer getter refuses. The float
// getter still gives about 1e21, which is the digits divided by 100.
TEST(TPacDecFieldInfo, WideFieldBeyondInt64) {
  auto field = packed(12, 2);
  field->SetRawValue(std::string(11, static_cast<char>(0x99)) + bytes({0x9F}));
  EXPECT_EQ(abortText([&] { field->GetAsInt64(); }), "Value exceeds allowable range.");
  EXPECT_DOUBLE_EQ(field->GetAsFloat(), 1e21);
}

// ---- Packed decimals: writing

TEST(TPacDecFieldInfo, MaskFollowsSizeAndDecimals) {
  // A field holds 2*size-1 digits. The digits left after the decimals become integer places, all
  // '#' except a final '0'. For example, size 6 with 2 decimals gives 11 digits, so 9 integer
  // places. Size 2 with 4 decimals has fewer digits than decimals and still shows one '0'.
  EXPECT_EQ(packed(6, 2)->GetMask(), "########0.00");
  EXPECT_EQ(packed(3, 0)->GetMask(), "####0");
  EXPECT_EQ(packed(4, 4)->GetMask(), "##0.0000");
  EXPECT_EQ(packed(2, 4)->GetMask(), "0.0000");
  // Only packed fields have a mask.
  EXPECT_EQ(TStringFieldInfo().GetMask(), "");
}

struct EncodeCase {
  const char* name;
  int size;
  int decimals;
  double value;
  std::string raw;
};

class PackedEncode : public testing::TestWithParam<EncodeCase> {};

// The field is sized first, so the encoder pads with leading zero digits to the full width.
TEST_P(PackedEncode, WritesDigitsAndSign) {
  const auto& c = GetParam();
  auto field = packed(c.size, c.decimals);
  field->SetAsFloat(c.value);
  EXPECT_EQ(field->GetRawValue(), c.raw);
}

// Halves round away from zero, so 0.005 becomes one cent and -0.005 minus one cent. 1.005, which
// is stored in binary just below 1.005, still becomes 1.01. Negatives are written with sign D and
// positives with F, and a negative that rounds to zero is written with F. 999999999.993 is
// accepted as the largest value. WideField builds nine bytes and drops the first, giving the
// expected 8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackedEncode,
    testing::Values(
        EncodeCase{"Cents", 6, 2, 1234.5, bytes({0x00, 0x00, 0x01, 0x23, 0x45, 0x0F})},
        EncodeCase{"NegativeCent", 4, 2, -0.01, bytes({0x00, 0x00, 0x00, 0x1D})},
        EncodeCase{"ToleratedAboveLargest", 6, 2, 999999999.993,
                   bytes({0x99, 0x99, 0x99, 0x99, 0x99, 0x9F})},
        EncodeCase{"Whole", 3, 0, 1234, bytes({0x01, 0x23, 0x4F})},
        EncodeCase{"WholeNegative", 3, 0, -1234, bytes({0x01, 0x23, 0x4D})},
        EncodeCase{"HalfCentRoundsAway", 4, 2, 0.005, bytes({0x00, 0x00, 0x00, 0x1F})},
        EncodeCase{"NegativeHalfCentRoundsAway", 4, 2, -0.005, bytes({0x00, 0x00, 0x00, 0x1D})},
        EncodeCase{"BinaryInexactCents", 6, 2, 1.005, bytes({0x00, 0x00, 0x00, 0x00, 0x10, 0x1F})},
        EncodeCase{"NegativeRoundingToZeroIsPlainZero", 4, 2, -0.001,
                   bytes({0x00, 0x00, 0x00, 0x0F})},
        EncodeCase{"Percent", 4, 4, 33.3333, bytes({0x03, 0x33, 0x33, 0x3F})},
        EncodeCase{"PercentLargest", 4, 4, 999.9999, bytes({0x99, 0x99, 0x99, 0x9F})},
        EncodeCase{"WideField", 8, 2, 1234.5,
                   bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x23, 0x45, 0x0F}).substr(1)}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

// The integer getter returns hundredths, not whole units.
TEST(TPacDecFieldInfo, SetAsFloatThenGetAsInt64GivesHundredths) {
  auto field = packed(6, 2);
  field->SetAsFloat(1234.5);
  EXPECT_EQ(field->GetAsInt64(), 123450);
}

TEST(TPacDecFieldInfo, OutOfRangeIsRefusedAndLeavesTheValue) {
  struct Row {
    int size;
    int decimals;
    double value;
  };
  // Each row is refused: it is too large after rounding (999999999.995 becomes 1000000000.00),
  // lies above the accepted edge, does not fit the width, is in a zero-width field, or is not
  // finite.
  const Row rows[] = {
      {6, 2, 1000000000},      {6, 2, -1000000000},    {6, 2, 999999999.9941},
      {6, 2, 999999999.995},   {3, 0, 100000},         {3, 0, 99999.005},
      {4, 4, 1000},            {1, 0, 10},             {0, 0, 0},
      {6, 2, std::nan("")},    {6, 2, HUGE_VAL},       {6, 2, -HUGE_VAL},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    auto field = packed(row.size, row.decimals);
    // Filling the field with 'k' bytes, which are not packed digits, shows that a refused value
    // leaves every byte as it was.
    const std::string before = std::string(static_cast<std::size_t>(row.size), 'k');
    field->SetRawValue(before);
    EXPECT_EQ(abortText([&] { field->SetAsFloat(row.value); }), "Value exceeds allowable range.");
    EXPECT_EQ(field->GetRawValue(), before);
  }
}

// MaxUnits is the largest unit count the width can hold; size 1 holds one digit, so its MaxUnits
// is 9. Each width from 1 to 10 must store exactly size bytes and read back its extremes.
TEST(TPacDecFieldInfo, ExactIntegerSetterCoversEveryWidth) {
  for (int size = 1; size <= 10; ++size) {
    SCOPED_TRACE(size);
    auto field = packed(size, 2);
    const std::int64_t largest = field->MaxUnits();
    for (std::int64_t units : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-7}, largest,
                               -largest}) {
      field->SetAsInt64(units);
      ASSERT_EQ(field->GetRawValue().size(), static_cast<std::size_t>(size));
      EXPECT_EQ(field->GetAsInt64(), units);
    }
    if (largest < kInt64Max) {
      EXPECT_EQ(abortText([&] { field->SetAsInt64(largest + 1); }),
                "Value exceeds allowable range.");
      EXPECT_EQ(abortText([&] { field->SetAsInt64(-largest - 1); }),
                "Value exceeds allowable range.");
    }
  }
  auto wide = packed(10, 0);
  // Size 10 holds 19 nines, which is above the int64 maximum, so MaxUnits is capped there. The
  // int64 minimum is refused because its magnitude is larger still.
  EXPECT_EQ(wide->MaxUnits(), kInt64Max);
  EXPECT_EQ(abortText([&] { wide->SetAsInt64(std::numeric_limits<std::int64_t>::min()); }),
            "Value exceeds allowable range.");
}

TEST(TPacDecFieldInfo, EveryCentSurvivesTheFloatSetter) {
  // Amounts typed as decimal numbers come back as the same cents.
  auto field = packed(6, 2);
  // A step of 7 covers every last digit across ±3000.00. Dividing by 100 gives inexact doubles, so
  // a setter that truncated instead of rounding would lose a cent here.
  for (std::int64_t cents = -300000; cents <= 300000; cents += 7) {
    field->SetAsFloat(static_cast<double>(cents) / 100.0);
    ASSERT_EQ(field->GetAsInt64(), cents);
  }
  // Values near the 11-digit limit check that large magnitudes also round to the right cent, in
  // both signs.
  for (std::int64_t cents : {99999999999LL, 99999999998LL, 12345678901LL, 1000000001LL}) {
    field->SetAsFloat(static_cast<double>(cents) / 100.0);
    EXPECT_EQ(field->GetAsInt64(), cents);
    field->SetAsFloat(-static_cast<double>(cents) / 100.0);
    EXPECT_EQ(field->GetAsInt64(), -cents);
  }
}

// An int64 variant is taken as whole units and scaled, so 5 becomes 500. A string is trimmed and
// read with a period as the decimal point, then rounded half away, so " 12.345 " becomes 1235. A
// comma, monostate or Date is refused. Ranges are checked after scaling without overflow. A
// refused variant keeps -1, and the text getter gives nothing for packed fields.
TEST(TPacDecFieldInfo, VariantsAreStoredExactlyWherePossible) {
  auto field = packed(6, 2);
  field->SetAsVariant(1234.5);
  EXPECT_EQ(field->GetAsInt64(), 123450);
  field->SetAsVariant(std::int64_t{5});
  EXPECT_EQ(field->GetAsInt64(), 500);
  field->SetAsVariant(std::string(" 12.345 "));
  EXPECT_EQ(field->GetAsInt64(), 1235);
  field->SetAsVariant(std::string("-0.01"));
  EXPECT_EQ(field->GetAsInt64(), -1);
  EXPECT_EQ(abortText([&] { field->SetAsVariant(std::string("12,50")); }), "variant");
  EXPECT_EQ(abortText([&] { field->SetAsVariant(std::monostate{}); }), "variant");
  EXPECT_EQ(abortText([&] { field->SetAsVariant(Date{2005, 3, 15}); }), "variant");
  EXPECT_EQ(abortText([&] { field->SetAsVariant(std::int64_t{1000000000}); }),
            "Value exceeds allowable range.");
  EXPECT_EQ(abortText([&] { field->SetAsVariant(kInt64Max); }), "Value exceeds allowable range.");
  EXPECT_EQ(field->GetAsInt64(), -1);
  EXPECT_EQ(abortText([&] { field->SetAsString("1"); }), "string");
  EXPECT_EQ(abortText([&] { field->SetAsDate(Date{2005, 3, 15}); }), "date");
  EXPECT_EQ(field->GetAsString(), "");
}

// ---- File dates

TEST(TDateFieldInfo, OrderAndYearWidthComeFromTheFormat) {
  // The order comes from the format's first letter in either case. D, M and Y map to themselves,
  // and anything else, including an empty format, means D. A four-digit year needs four y letters.
  const struct {
    const char* format;
    char order;
    bool four;
  } rows[] = {
      {"dd/MM/yyyy", 'D', true}, {"MM/dd/yy", 'M', false}, {"yyyy/MM/dd", 'Y', true},
      {"m/d/YYYY", 'M', true},   {"xx/MM/yy", 'D', false}, {"", 'D', false},
  };
  for (const auto& row : rows) {
    TDateFieldInfo field(withFormat(row.format));
    EXPECT_EQ(field.DateOrder, row.order) << row.format;
    EXPECT_EQ(field.FourDigitYear, row.four) << row.format;
  }
}

TEST(TDateFieldInfo, DisplayTexts) {
  TDateFieldInfo dayFirst(withFormat("dd/MM/yyyy"));
  TDateFieldInfo monthFirst(withFormat("MM/dd/yy"));
  FormatSettings dashes = withFormat("yyyy-MM-dd");
  dashes.dateSeparator = '-';
  TDateFieldInfo yearFirst(dashes);
  // Each field gets the same file digits; the year digits 25 mean 1980 + 25, which is 2005.
  for (TDateFieldInfo* field : {&dayFirst, &monthFirst, &yearFirst}) {
    field->SetSize(6);
    field->SetRawValue("250315");
  }
  EXPECT_EQ(dayFirst.GetDisplayText(), "15/03/2005");
  EXPECT_EQ(dayFirst.DisplayText(), "15/03/2005");
  EXPECT_EQ(monthFirst.GetDisplayText(), "03/15/05");
  EXPECT_EQ(yearFirst.GetDisplayText(), "2005-03-15");
  monthFirst.SetRawValue("000101");
  // The two-digit display year is the last two digits of the calendar year, so file year 00 shows
  // 80 and 20 shows 00.
  EXPECT_EQ(monthFirst.GetDisplayText(), "01/01/80");
  monthFirst.SetRawValue("200101");
  EXPECT_EQ(monthFirst.GetDisplayText(), "01/01/00");
  // Month and day are shown as they are stored.
  dayFirst.SetRawValue("251399");
  EXPECT_EQ(dayFirst.GetDisplayText(), "99/13/2005");
}

TEST(TDateFieldInfo, BlankOrUnreadableDisplaysAsBlanks) {
  TDateFieldInfo two(withFormat("MM/dd/yy"));
  TDateFieldInfo four(withFormat("MM/dd/yyyy"));
  // Blank, NUL, empty, non-digit or one-character raw values show as blanks as wide as the
  // display: 8 characters with a two-digit year and 10 with a four-digit year.
  for (const std::string& raw : {std::string("      "), std::string(6, '\0'), std::string(),
                                 std::string("A50315"), std::string("2")}) {
    two.SetRawValue(raw);
    four.SetRawValue(raw);
    EXPECT_EQ(two.GetDisplayText(), "        ");
    EXPECT_EQ(four.GetDisplayText(), "          ");
  }
  two.SetRawValue("2503");  // short: the missing day shows as blanks
  EXPECT_EQ(two.GetDisplayText(), "03/  /05");
}

TEST(TDateFieldInfo, GetAsDateDecodesOrGivesToday) {
  // File year 99 reads as 2079. An impossible month or day, a non-leap February 29, blanks,
  // letters or a short value all give today's date.
  TDateFieldInfo field(withFormat("MM/dd/yyyy"));
  field.SetRawValue("250315");
  EXPECT_EQ(field.GetAsDate(), (Date{2005, 3, 15}));
  EXPECT_EQ(field.GetAsVariant(), FieldVariant(Date{2005, 3, 15}));
  field.SetRawValue("991231");
  EXPECT_EQ(field.GetAsDate(), (Date{2079, 12, 31}));
  for (const char* bad : {"251399", "      ", "25A315", "2503", "", "210229"}) {
    field.SetRawValue(bad);
    EXPECT_EQ(field.GetAsDate(), Date::today()) << bad;
  }
}

// A date outside 1980 to 2079, an impossible date or a default Date writes nothing, so the raw
// value from the last good date stays.
TEST(TDateFieldInfo, SetAsDateWritesTheFileDateOrNothing) {
  TDateFieldInfo field(withFormat("MM/dd/yyyy"));
  field.SetSize(6);
  field.SetAsDate(Date{2005, 3, 15});
  EXPECT_EQ(field.GetRawValue(), "250315");
  field.SetAsDate(Date{1980, 1, 1});
  EXPECT_EQ(field.GetRawValue(), "000101");
  for (const Date& bad : {Date{2005, 2, 30}, Date{1979, 12, 31}, Date{2080, 1, 1}, Date{}}) {
    field.SetAsDate(bad);
    EXPECT_EQ(field.GetRawValue(), "000101");
  }
}

// A string variant is parsed in the field's format, so "12/31/79" is read month first and its year
// 79 falls in the window as 2079. A day-first text or a double is refused and leaves the raw
// value. SetAsString stores text unchecked, and the text getter gives nothing for date fields.
TEST(TDateFieldInfo, VariantsAndText) {
  TDateFieldInfo field(withFormat("MM/dd/yy"));
  field.SetAsVariant(Date{2005, 3, 15});
  EXPECT_EQ(field.GetRawValue(), "250315");
  field.SetAsVariant(std::string("12/31/79"));
  EXPECT_EQ(field.GetRawValue(), "991231");
  EXPECT_EQ(abortText([&] { field.SetAsVariant(std::string("31/12/79")); }), "variant");
  EXPECT_EQ(abortText([&] { field.SetAsVariant(38426.0); }), "variant");
  EXPECT_EQ(field.GetRawValue(), "991231");
  field.SetAsString("ab");  // stored as it is
  EXPECT_EQ(field.GetRawValue(), "ab");
  EXPECT_EQ(field.GetAsString(), "");
  EXPECT_EQ(abortText([&] { field.SetAsFloat(1.0); }), "float");
  EXPECT_EQ(field.GetAsInt64(), 0);
}

}  // namespace
}  // namespace vexo::common
