/*
 * Tests the pieces beneath Registry: escaping values and names into printable ASCII text and back,
 * and converting a Tree to and from the file text. It also covers parsing hand-written and damaged
 * text, Key's case-insensitive ordered list of values, and splitting key paths. Tree::parse
 * returns an empty optional and fills error on failure, and that error must begin with "line N".
 */
#include "platform/registry/registry_tree.h"

#include <gtest/gtest.h>

namespace platform::registry::detail {
namespace {

// Every byte, including zero, DEL, line breaks and bytes above 0x7F, must escape to characters
// 0x20 to 0x7E and unescape to exactly the original.
TEST(RegistryText, ValuesRoundTripByteForByte) {
  struct Case {
    const char* label;
    std::string value;
  };
  // The escape look-alike holds literal backslashes, which must be escaped themselves or they
  // would be read back as an escape.
  const Case cases[] = {
      {"empty", ""},
      {"backslashes", "C:\\QC\\DATA\\"},
      {"line breaks", "first\r\nsecond\rthird\n"},
      {"tab and zero byte", std::string("a\tb\0c", 5)},
      {"Windows-1252 letters", "Caf\xE9 \x80 \xFF"},
      {"edge blanks", "  padded  "},
      {"equals and brackets", "=[x];#@"},
      {"escape look-alike", "\\x41\\n"},
      {"delete byte", "\x7F"},
  };
  for (const Case& c : cases) {
    std::string escaped = escapeValue(c.value);
    for (char ch : escaped) {
      EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << c.label << ": " << escaped;
    }
    std::string error;
    std::optional<std::string> back = unescape(escaped, error);
    ASSERT_TRUE(back.has_value()) << c.label << ": " << error;
    EXPECT_EQ(*back, c.value) << c.label;
  }
}

// Characters the syntax gives meaning to become \x plus their hex code, as '=' becomes \x3D; only
// a leading '[' is escaped while ']' stays, and blanks are escaped only at the edges.
TEST(RegistryText, NamesThatLookLikeSyntaxAreEscaped) {
  EXPECT_EQ(escapeName("a=b"), "a\\x3Db");
  EXPECT_EQ(escapeName("@"), "\\x40");
  EXPECT_EQ(escapeName("[x]"), "\\x5Bx]");
  EXPECT_EQ(escapeName(";c"), "\\x3Bc");
  EXPECT_EQ(escapeName(" n "), "\\x20n\\x20");
  EXPECT_EQ(escapeName("VEXO_Email"), "VEXO_Email");
}

// toText writes a "[path]" header and name=value lines, with @ for the default value.
TEST(RegistryText, WholeTreeSurvivesItsTextForm) {
  Tree tree;
  Key* host = tree.create(splitKeyPath("HKEY_LOCAL_MACHINE\\Software\\WFD\\Quillcastor\\Host"));
  host->setValue("VEXOFont", "Courier");
  host->setValue("", "default");
  host->setValue("a=b", " odd value ");
  tree.create(splitKeyPath("HKEY_LOCAL_MACHINE\\Software\\WFD\\Quillcastor\\Host\\H_Data"));
  std::string text = tree.toText();
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\WFD\\Quillcastor\\Host]\n"), std::string::npos);
  EXPECT_NE(text.find("\nVEXOFont=Courier\n"), std::string::npos);
  EXPECT_NE(text.find("\n@=default\n"), std::string::npos);

  std::string error;
  std::optional<Tree> back = Tree::parse(text, error);
  ASSERT_TRUE(back.has_value()) << error;
  // Parsing and writing again gives identical text, so the format is stable.
  EXPECT_EQ(back->toText(), text);
  const Key* key = back->find(splitKeyPath("hkey_local_machine\\SOFTWARE\\wfd\\quillcastor\\host"));
  ASSERT_NE(key, nullptr);
  // The escaped name a=b is found again, in any case.
  ASSERT_NE(key->value("A=B"), nullptr);
  EXPECT_EQ(*key->value("A=B"), " odd value ");
  EXPECT_NE(back->find(splitKeyPath("HKEY_LOCAL_MACHINE\\Software\\WFD\\Quillcastor\\Host\\H_Data")),
            nullptr);
}

TEST(RegistryText, HandWrittenFilesAreRead) {
  // Leading bytes, ";" and "#" comments, CRLF endings, blank lines and blanks around headers,
  // names and values are all accepted; values are trimmed, and an empty value stays empty.
  const std::string text =
      "\xEF\xBB\xBF; written by hand\r\n"
      "# another comment\r\n"
      "\r\n"
      "  [HKEY_LOCAL_MACHINE\\Software\\Titan\\Btrieve\\Aliases\\QCWIN]  \r\n"
      "  PhysicalName = /srv/qc/data  \r\n"
      "Empty=\r\n";
  std::string error;
  std::optional<Tree> tree = Tree::parse(text, error);
  ASSERT_TRUE(tree.has_value()) << error;
  const Key* key = tree->find(splitKeyPath("HKEY_LOCAL_MACHINE\\Software\\Titan\\Btrieve\\Aliases\\QCWIN"));
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(*key->value("physicalname"), "/srv/qc/data");
  EXPECT_EQ(*key->value("Empty"), "");
}

TEST(RegistryText, DamagedFilesSayWhereAndWhy) {
  struct Case {
    const char* label;
    const char* text;
    const char* where;
  };
  const Case cases[] = {
      {"value before any key", "a=b\n", "line 1"},
      {"line without equals", "[K]\nnonsense\n", "line 2"},
      {"unclosed key", "[K\n", "line 1"},
      {"empty key", "[\\\\]\n", "line 1"},
      {"bad escape", "[K]\n; c\na=\\q\n", "line 3"},
      {"short hex escape", "[K]\na=\\x4\n", "line 2"},
      {"trailing backslash", "[K]\na=b\\\n", "line 2"},
      {"nameless value", "[K]\n=b\n", "line 2"},
      {"key name not ASCII", "[K\\Caf\xE9]\n", "line 1"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Tree::parse(c.text, error).has_value()) << c.label;
    // rfind with position 0 equals 0 only when the error starts with the expected line.
    EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.label << ": " << error;
  }
}

// Setting Beta again in another case replaces the value but keeps the first spelling and place;
// alpha, erased and added again, goes last with its new spelling.
TEST(RegistryKey, ValuesAreFoundInAnyCaseThroughChangesAndKeepTheirOrder) {
  Key key;
  for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"}) key.setValue(name, name);
  key.setValue("BETA", "b2");  // the same value: its first spelling and place stay
  EXPECT_TRUE(key.eraseValue("alpha"));
  EXPECT_FALSE(key.eraseValue("ALPHA"));
  EXPECT_TRUE(key.eraseValue("gamma"));
  key.setValue("alpha", "back");  // a new value again, so the last one
  const std::vector<std::pair<std::string, std::string>> order = {
      {"Beta", "b2"}, {"Delta", "Delta"}, {"alpha", "back"}};
  EXPECT_EQ(key.values(), order);
  struct Case {
    const char* name;
    const char* expected;  // nullptr: not there
  };
  // An empty name finds nothing because no default value was set.
  const Case cases[] = {{"beta", "b2"}, {"DELTA", "Delta"}, {"Alpha", "back"}, {"Gamma", nullptr}, {"", nullptr}};
  for (const Case& c : cases) {
    const std::string* value = key.value(c.name);
    if (!c.expected) {
      EXPECT_EQ(value, nullptr) << c.name;
    } else {
      ASSERT_NE(value, nullptr) << c.name;
      EXPECT_EQ(*value, c.expected) << c.name;
    }
  }
}

// Leading, trailing and doubled backslashes yield no empty segments, and an empty path splits into
// nothing.
TEST(RegistryText, KeyPathsIgnoreStrayBackslashes) {
  EXPECT_EQ(splitKeyPath("\\Software\\\\WFD\\"), (std::vector<std::string>{"Software", "WFD"}));
  EXPECT_TRUE(splitKeyPath("").empty());
}

}  // namespace
}  // namespace platform::registry::detail
