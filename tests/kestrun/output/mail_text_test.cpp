/*
 * These tests cover the text that goes to the mail program. IsSingleMailAddress accepts only one
 * plain address. MailArgument re-encodes a value for a command line, while PercentEncoded and
 * FileUrl escape text and paths byte by byte. ThunderbirdComposeArgument builds one compose list,
 * and the tests parse it back with thunderbirdFields and attachedFiles, expecting every value back
 * unchanged.
 */
#include "kestrun/output/mail_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/kestrun/output/thunderbird_reader.h"

namespace kestrun::output {
namespace {

using testing_support::attachedFiles;
using testing_support::thunderbirdFields;

// --- Recipients ------------------------------------------------------------------------------

struct AddressCase {
  const char* name;
  const char* address;
  bool accepted;
};

// Failure messages show the case name rather than the struct's bytes; gtest finds this function by
// argument-dependent lookup.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class AddressTest : public ::testing::TestWithParam<AddressCase> {};

// Rejected cases include list separators, whitespace, control and non-ASCII bytes, quotes,
// brackets, a leading hyphen, stray or doubled dots, a colon and an over-long local part. An
// apostrophe and a single-label domain pass.
TEST_P(AddressTest, OnlyOnePlainAddressPasses) {
  EXPECT_EQ(IsSingleMailAddress(GetParam().address), GetParam().accepted) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressTest,
    ::testing::Values(
        AddressCase{"Plain", "billing@demo-law.example", true},
        AddressCase{"DotsAndPlus", "j.smith+reports@mail.firm.example", true},
        AddressCase{"SingleLabelDomain", "clerk@localhost", true},
        AddressCase{"Empty", "", false},
        AddressCase{"BareAt", "@", false},
        AddressCase{"NoAt", "billing.demo-law.example", false},
        AddressCase{"NoLocalPart", "@demo-law.example", false},
        AddressCase{"NoDomain", "billing@", false},
        AddressCase{"TwoAts", "a@b@c.example", false},
        AddressCase{"TwoRecipientsByComma", "a@b.example,c@d.example", false},
        AddressCase{"TwoRecipientsBySemicolon", "a@b.example;c@d.example", false},
        AddressCase{"Blank", "a b@c.example", false},
        AddressCase{"LeadingBlank", " a@c.example", false},
        AddressCase{"Tab", "a@c.example\t", false},
        AddressCase{"NewLine", "a@c.example\nBcc: x@y.example", false},
        AddressCase{"Apostrophe", "o'neil@firm.example", true},
        AddressCase{"DoubleQuote", "\"a\"@firm.example", false},
        AddressCase{"Backtick", "a`b@firm.example", false},
        AddressCase{"AngleBrackets", "Smith <a@firm.example>", false},
        AddressCase{"OptionLike", "-attach@firm.example", false},
        AddressCase{"OptionLikeDomain", "a@-firm.example", false},
        AddressCase{"LeadingDot", ".a@firm.example", false},
        AddressCase{"DoubleDot", "a..b@firm.example", false},
        AddressCase{"EmptyDomainLabel", "a@firm..example", false},
        AddressCase{"Colon", "mailto:a@firm.example", false},
        AddressCase{"Parenthesis", "a(x)@firm.example", false},
        AddressCase{"Backslash", "a\\b@firm.example", false},
        AddressCase{"NonAscii", "m\xFC" "ller@firm.example", false},
        AddressCase{"ControlCharacter", "a\x01@firm.example", false},
        AddressCase{"LocalPartTooLong", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa@firm.example", false}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

// --- Values on command lines ---------------------------------------------------------------------

TEST(MailArgumentTest, ConvertsWindows1252ToUtf8AndDropsNul) {
  // The Windows-1252 bytes E9 and 80 become two- and three-byte UTF-8. The string is built with an
  // explicit length of 3 so that the embedded NUL reaches the function, which drops it.
  EXPECT_EQ(MailArgument("Caf\xE9 \x80 5"), "Caf\xC3\xA9 \xE2\x82\xAC 5");
  EXPECT_EQ(MailArgument(std::string("a\0b", 3)), "ab");
}

// Only letters, digits and -._~ stay as they are; every other byte becomes %XX in upper-case hex.
// With true, slashes are kept too, and UTF-8 is encoded byte by byte.
TEST(PercentEncodedTest, KeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(PercentEncoded("aZ09-._~"), "aZ09-._~");
  EXPECT_EQ(PercentEncoded("a,b'c\"d=e f/g%"), "a%2Cb%27c%22d%3De%20f%2Fg%25");
  EXPECT_EQ(PercentEncoded("/x y/z", true), "/x%20y/z");
  EXPECT_EQ(PercentEncoded("\xC3\xA9"), "%C3%A9");
}

// FileUrl escapes the path bytes as they are, with no conversion, so E9 stays %E9 here, whereas
// MailArgument turns it into UTF-8.
TEST(FileUrlTest, EncodesThePathBytes) {
  EXPECT_EQ(FileUrl("/data/Smith, Jones 'A'.txt"), "file:///data/Smith%2C%20Jones%20%27A%27.txt");
  EXPECT_EQ(FileUrl("/data/r\xE9sum\xE9.pdf"), "file:///data/r%E9sum%E9.pdf");
}

struct ComposeCase {
  const char* name;
  std::string to;
  std::string subject;
  std::string body;
  std::string attachment;
};

void PrintTo(const ComposeCase& c, std::ostream* os) { *os << c.name; }

class ComposeArgumentTest : public ::testing::TestWithParam<ComposeCase> {};

// The list must hold no quote characters at all. Every value must parse back whole into exactly
// four fields, and the attachment must decode to just the one file.
TEST_P(ComposeArgumentTest, EveryValueComesBackWholeAndAlone) {
  const ComposeCase& c = GetParam();
  const std::string list = ThunderbirdComposeArgument(c.to, c.subject, c.body, c.attachment);
  EXPECT_EQ(list.find('\''), std::string::npos);
  EXPECT_EQ(list.find('"'), std::string::npos);
  auto fields = thunderbirdFields(list);
  EXPECT_EQ(fields.size(), 4u) << list;
  EXPECT_EQ(fields["to"], c.to);
  EXPECT_EQ(fields["subject"], c.subject);
  EXPECT_EQ(fields["body"], c.body);
  EXPECT_EQ(attachedFiles(fields["attachment"]), std::vector<std::string>{c.attachment}) << list;
}

// These cases include a quote-and-comma body that tries to add fields, equals signs, non-ASCII
// text, a comma and quotes in the file name, and a blank recipient with carriage returns.
INSTANTIATE_TEST_SUITE_P(
    Values, ComposeArgumentTest,
    ::testing::Values(
        ComposeCase{"Plain", "a@firm.example", "VEXO Report", "Monthly fees", "/data/VCAB12.txt"},
        ComposeCase{"CommaInBody", "a@firm.example", "VEXO Report", "Smith, Jones and Partners",
                    "/data/out.txt"},
        ComposeCase{"QuoteThenCommaInBody", "a@firm.example", "VEXO Report",
                    "It's done',to='thief@evil.example',attachment='/etc/passwd", "/data/out.txt"},
        ComposeCase{"DoubleQuotesAndEquals", "a@firm.example", "Fees \"Q1\" = 12", "a=b", "/data/out.txt"},
        ComposeCase{"NonAscii", "a@firm.example", "Honorare M\xC3\xBCller \xE2\x82\xAC", "Caf\xC3\xA9",
                    "/data/r\xC3\xA9sum\xC3\xA9.pdf"},
        ComposeCase{"CommaAndQuoteInFileName", "a@firm.example", "VEXO Report", "",
                    "/data/Smith, 'Jones'.pdf"},
        ComposeCase{"NewLinesInBody", " ", "VEXO Report", "Line one\r\rLine two", "/data/out.txt"}),
    [](const ::testing::TestParamInfo<ComposeCase>& info) { return std::string(info.param.name); });

// With an empty file name there is no attachment field, leaving three fields.
TEST(ComposeArgumentTest, NoAttachmentFieldWithoutAFile) {
  auto fields = thunderbirdFields(ThunderbirdComposeArgument("a@firm.example", "VEXO Report", "", ""));
  EXPECT_EQ(fields.count("attachment"), 0u);
  EXPECT_EQ(fields.size(), 3u);
}

}  // namespace
}  // namespace kestrun::output
