/*
 * Exercises ReadRegistrySetting against a Registry backed by an ini file in a temporary folder,
 * with a ScriptedUi recording each message box instead of showing it. The setting name chooses
 * both the key and the value. A plain name reads the host key, or the data alias key when the
 * alias flag is set; a CMDATA prefix reads the case manager alias key; the PDF reader's name reads
 * that key's unnamed value. A missing host or alias key raises one information box and gives an
 * empty text, while a missing reader key stays silent. The remaining tests check packed decimal to
 * text, the allocation payment codes and blank detection.
 */
#include "kestrun/setup/registry_settings.h"

#include <gtest/gtest.h>

#include "common/constants.h"
#include "platform/ui/ui.h"
#include "tests/platform/temp_folder.h"

namespace kestrun::setup {
namespace {

using platform::registry::Registry;
using platform::ui::Kind;
using platform::ui::ScriptedUi;
using testing_support::TempFolder;
using vexo::common::ReportFamily;

const std::string kContact = "\r\rPlease contact WFD, Inc. for assistance.";

class ReadRegistrySettingTest : public testing::Test {
 protected:
  // Members initialise in declaration order: dir exists before file names a path in it, and file
  // exists before registry opens it. guard installs ui for the whole test.
  TempFolder dir;
  std::string file = dir / "registry.ini";
  Registry registry{file};
  ScriptedUi ui;
  platform::ui::ScopedUi guard{ui};

  // Asserts that exactly one information box was shown and returns its text, or records a failure
  // and returns empty. Clearing afterwards lets a test check for further boxes.
  std::string onlyMessage() {
    std::string text;
    if (ui.shown().size() == 1) {
      EXPECT_EQ(ui.shown()[0].kind, Kind::Information);
      text = ui.shown()[0].text;
    } else {
      EXPECT_EQ(ui.shown().size(), 1u);
    }
    ui.clear();
    return text;
  }
};

TEST_F(ReadRegistrySettingTest, ReadsTheHostKeyAndTheAliases) {
  registry.writeString(vexo::common::kHostKey, "VEXOFont", "Ubuntu", true);
  registry.writeString(vexo::common::kDataAliasKey, "PhysicalName", "/data/office", true);
  registry.writeString(vexo::common::kCaseManagerAliasKey, "PhysicalName", "/data/cm", true);
  registry.writeString(kAcrobatExeKey, "", "/usr/bin/reader", true);
  EXPECT_EQ(ReadRegistrySetting(registry, "VEXOFont", false), "Ubuntu");
  EXPECT_EQ(ReadRegistrySetting(registry, "PhysicalName", true), "/data/office");
  // The CMDATA prefix selects the case manager alias key and is dropped from the value name read
  // there.
  EXPECT_EQ(ReadRegistrySetting(registry, "CMDATAPhysicalName", true), "/data/cm");
  // The reader setting reads the unnamed default value of its own key.
  EXPECT_EQ(ReadRegistrySetting(registry, "Adobe", false), "/usr/bin/reader");
  // A value that does not exist in an existing key is empty, without a message.
  EXPECT_EQ(ReadRegistrySetting(registry, "VEXO_Email", false), "");
  EXPECT_TRUE(ui.shown().empty());
}

// The alias key exists but the host key does not, so the box names the value that was asked for.
TEST_F(ReadRegistrySettingTest, MissingHostKeyShowsOneBoxAndGivesEmpty) {
  registry.writeString(vexo::common::kDataAliasKey, "PhysicalName", "/data/office", true);
  EXPECT_EQ(ReadRegistrySetting(registry, "VEXOFont", false), "");
  EXPECT_EQ(onlyMessage(), "Unable to read the 'VEXOFont' value from the registry at this time." + kContact);
}

TEST_F(ReadRegistrySettingTest, MissingAliasKeyNamesTheValue) {
  registry.writeString(vexo::common::kHostKey, "VEXOFont", "Courier", true);
  EXPECT_EQ(ReadRegistrySetting(registry, "PhysicalName", true), "");
  EXPECT_EQ(onlyMessage(), "Unable to read the 'PhysicalName' value from the registry at this time." + kContact);
}

// Without a configured reader the default program opens PDF files: no box
// at every run.
TEST_F(ReadRegistrySettingTest, AcrobatNotConfiguredIsQuietlyEmpty) {
  registry.writeString(vexo::common::kHostKey, "VEXOFont", "Courier", true);
  EXPECT_EQ(ReadRegistrySetting(registry, "Adobe", false), "");
  // Another key under the same root does not count as the reader key.
  registry.writeString("HKEY_CLASSES_ROOT\\Other", "x", "y", true);
  EXPECT_EQ(ReadRegistrySetting(registry, "Adobe", false), "");
  EXPECT_TRUE(ui.shown().empty());
}

// The damaged file is written before a new Registry reads it, so the failure comes at opening,
// with its own message and no value name.
TEST_F(ReadRegistrySettingTest, DamagedRegistryCannotBeOpened) {
  dir.write("registry.ini", "this is not a registry file\n");
  EXPECT_EQ(ReadRegistrySetting(Registry(file), "VEXOFont", false), "");
  EXPECT_EQ(onlyMessage(), "Unable to open the registry at this time." + kContact);
}

// Each int is narrowed to char, so values up to 0xFF give the raw bytes the converter reads.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Every expected text is 12 characters, right-aligned. With 2 decimals, zero prints as ".00" with
// no leading digit, a negative keeps the leading zeros of its digits, and empty input reads as
// zero.
TEST(PackedDecimalToText, DigitsSignAndPoint) {
  struct Row {
    std::string packed;
    int decimals;
    const char* text;
  };
  for (const Row& r : {Row{bytes({0x00, 0x12, 0x5F}), 2, "        1.25"},
                       Row{bytes({0x00, 0x00, 0x0F}), 0, "           0"},
                       Row{bytes({0x00, 0x00, 0x0F}), 2, "         .00"},
                       Row{bytes({0x00, 0x12, 0x5D}), 2, "     -001.25"},
                       Row{bytes({0x00, 0x00, 0x12, 0x50, 0x0F}), 0, "       12500"},
                       Row{bytes({0x99, 0x99, 0x99, 0x99, 0x99, 0x9F}), 2, "999999999.99"},
                       Row{bytes({0x1C}), 0, "          -1"},
                       Row{"", 0, "           0"}}) {
    // The decimals count is streamed to tell failing rows apart.
    EXPECT_EQ(PackedDecimalToText(r.packed, r.decimals), r.text) << r.decimals;
  }
}

// Each input holds a half byte other than 0 to 9 before its final half byte, and conversion ends
// in SilentAbort instead of text.
TEST(PackedDecimalToText, HalfByteThatIsNoDigitIsAClearError) {
  EXPECT_THROW(PackedDecimalToText(bytes({0x0A, 0x1F}), 0), platform::ui::SilentAbort);
  EXPECT_THROW(PackedDecimalToText(bytes({0xF1, 0x1F}), 0), platform::ui::SilentAbort);
}

// Only X01, X02, X03 and X30 count, and only in revenue allocation runs. The same codes in a Cases
// run give false, as do near misses, short codes and empty codes.
TEST(IsAllocationPaymentField, OnlyPaymentCodesInAllocationRuns) {
  for (const char* code : {"X01", "X02", "X03", "X30"}) {
    EXPECT_TRUE(IsAllocationPaymentField(ReportFamily::RevenueAllocation, code)) << code;
    EXPECT_FALSE(IsAllocationPaymentField(ReportFamily::Cases, code)) << code;
  }
  for (const char* code : {"X04", "X31", "01X", "X", "", "X0"})
    EXPECT_FALSE(IsAllocationPaymentField(ReportFamily::RevenueAllocation, code));
}

// Blanks and NUL characters both count as blank. The explicit length keeps the embedded NUL, which
// building from the bare literal would cut off.
TEST(IsBlank, BlanksOnly) {
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank("    "));
  EXPECT_TRUE(IsBlank(std::string("  \0 ", 4)));
  EXPECT_FALSE(IsBlank("  x "));
}

}  // namespace
}  // namespace kestrun::setup
