// The e-mail settings: the stored forms, the edits of the window, and what
// the report processor reads back from what the window saved.
#include "vexos/manager/email_settings.h"

#include <gtest/gtest.h>

#include "common/constants.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/run_line.h"
#include "platform/ui/ui.h"
#include "tests/platform/temp_folder.h"

namespace vexo::manager {
namespace {

namespace c = common;

class EmailSettingsTest : public testing::Test {
 protected:
  // The host key must exist before any value under it is read or written.
  void SetUp() override { ASSERT_TRUE(config.registry().createKey(c::kHostKey)); }
  std::string host(const char* name) {
    // "<missing>" tells an absent value from an empty one in the expectations.
    return config.registry().readString(c::kHostKey, name).value_or("<missing>");
  }
  // What the report processor makes of the stored values.
  kestrun::setup::EmailSettings processorView(bool& anyMethod) {
    kestrun::setup::EmailSettings email;
    // anyMethod takes ReadEmailSettings's result, false when no method is checked; each setting is
    // read from the same registry the window wrote.
    anyMethod = kestrun::setup::ReadEmailSettings(email, [&](const std::string& name, bool alias) {
      return kestrun::setup::ReadRegistrySetting(config.registry(), name, alias);
    });
    return email;
  }

  testing_support::TempFolder dir;
  // Declared after dir, so the temporary folder exists before the registry inside it is opened.
  store::WorkstationConfig config{platform::registry::Registry(dir / "registry.ini")};
  platform::ui::ScriptedUi ui;
  // Routes the code's messages to the scripted UI, so ui.shown() lists them and an empty list
  // means nothing was shown.
  platform::ui::ScopedUi scoped{ui};
};

TEST_F(EmailSettingsTest, EmptyValuesShowTheDefaultsAndSaveThemUnchanged) {
  EmailSettings settings;
  settings.load(config);
  EXPECT_EQ(settings.methods, (std::array<EmailMethodRow, 3>{{{'E', true}, {'O', false}, {'I', false}}}));
  EXPECT_EQ(settings.bodyMode, 2);
  EXPECT_EQ(settings.bodyText, "");
  EXPECT_TRUE(settings.senderChoiceEnabled());
  EXPECT_FALSE(settings.senderFrom);
  EXPECT_EQ(settings.statementSubject, "Quillcastor statement");
  EXPECT_EQ(settings.logLimit, 150);
  // Loading alone writes the log limit when the stored value is empty.
  EXPECT_EQ(host("StatementEmailLogLimit"), "150");  // an empty limit is written at once

  ASSERT_TRUE(settings.save(config));
  EXPECT_EQ(host("VEXO_Email"), "|Eoi20");
  EXPECT_EQ(host("VEXO_AutoEmailFrom"), "");
  EXPECT_EQ(host("Statement_Email"), "Quillcastor statement|0|");
  EXPECT_TRUE(ui.shown().empty());
}

TEST_F(EmailSettingsTest, MovingThunderbirdToTheTopAndCheckingItIsTriedFirst) {
  EmailSettings settings;
  settings.load(config);
  // moveUp returns the row the item lands in.
  int row = settings.moveUp(1);  // Thunderbird is row 1
  EXPECT_EQ(row, 0);
  EXPECT_EQ(settings.moveUp(row), 0);  // stays at the top
  settings.toggle(0);
  settings.bodyMode = 0;
  ASSERT_TRUE(settings.save(config));
  // Row 0 is now O and toggling checks it; mode 0 was set, giving |OEi00.
  EXPECT_EQ(host("VEXO_Email"), "|OEi00");

  bool anyMethod = false;
  const auto email = processorView(anyMethod);
  EXPECT_TRUE(anyMethod);
  // Checked methods come in row order and unchecked ones as 0: O reads as 1 and E as 3, the
  // unchecked i as 0.
  EXPECT_EQ(email.EmailMethodOrder, (std::array<int, 3>{1, 3, 0}));  // Thunderbird, emailer, none
  EXPECT_EQ(email.EmailBody, "HeaderComment");
}

TEST_F(EmailSettingsTest, WhatTheWindowSavesTheProcessorReads) {
  EmailSettings settings;
  settings.setVexoEmail("|iOE2");
  // |iOE2 leaves i unchecked and O, E checked, so toggling row 0 checks all three.
  settings.toggle(0);  // the default mail program on
  settings.bodyMode = 2;
  settings.bodyText = "Please find the report attached.\r\nThe Office";
  settings.senderFrom = true;
  settings.senderAddress = "  billing@office.example ";
  ASSERT_TRUE(settings.save(config));

  bool anyMethod = false;
  const auto email = processorView(anyMethod);
  EXPECT_TRUE(anyMethod);
  // All three checked in the order i, O, E read as 2, 1, 3.
  EXPECT_EQ(email.EmailMethodOrder, (std::array<int, 3>{2, 1, 3}));
  EXPECT_EQ(email.EmailBodyMode, 2);
  EXPECT_EQ(email.EmailBody, "Please find the report attached.\r\nThe Office");
  // The address is stored trimmed of its surrounding spaces.
  EXPECT_EQ(email.DefaultEmailAddress, "billing@office.example");

  // And the window reads back what it saved.
  EmailSettings again;
  again.load(config);
  EXPECT_EQ(again.methods, settings.methods);
  EXPECT_EQ(again.bodyText, settings.bodyText);
  EXPECT_EQ(again.senderAddress, "billing@office.example");
  EXPECT_TRUE(again.senderFrom);
}

TEST_F(EmailSettingsTest, AllMethodsOffMeansNoMethodForTheProcessor) {
  EmailSettings settings;
  settings.load(config);
  settings.toggle(0);
  ASSERT_TRUE(settings.save(config));
  // Unchecking E, the one default method, leaves every letter lower case.
  EXPECT_EQ(host("VEXO_Email"), "|eoi20");
  // Starts true so the false must come from the read.
  bool anyMethod = true;
  processorView(anyMethod);
  EXPECT_FALSE(anyMethod);
}

TEST(EmailSettingsValue, StoredFormsAsTheyAreRead) {
  const struct {
    const char* value;
    const char* rows;  // letters in order, upper case checked
    int mode;
    const char* text;
  } cases[] = {
      {"|OiE100", "OiE", 1, ""},
      {"x|iOE2%Custom body", "iOE", 2, "Custom body"},
      {"|oie200", "oie", 2, "0"},  // the processor reads the body "0" from it too
      {"|Eoi0", "Eoi", 0, ""},
      {"|rgo581", "oei", 0, ""},  // unknown letters and mode: the methods all there, unchecked
      {"|EEE2", "Eoi", 2, ""},    // a method named twice counts once
      {"Eio2xBody", "Eio", 2, "Body"},
  };
  for (const auto& c : cases) {
    EmailSettings settings;
    settings.setVexoEmail(c.value);
    std::string rows;
    // Unchecked rows are shown lower case by adding 32 to the upper-case ASCII letter.
    for (const EmailMethodRow& row : settings.methods) rows += row.enabled ? row.letter : char(row.letter + 32);
    EXPECT_EQ(rows, c.rows) << c.value;
    EXPECT_EQ(settings.bodyMode, c.mode) << c.value;
    EXPECT_EQ(settings.bodyText, c.text) << c.value;
  }
}

TEST(EmailSettingsValue, StatementEmail) {
  EmailSettings settings;
  settings.setStatementEmail("Your statement|1|Dear client,");
  EXPECT_EQ(settings.statementSubject, "Your statement");
  EXPECT_EQ(settings.statementMode, 1);
  EXPECT_EQ(settings.statementText, "Dear client,");
  EXPECT_EQ(settings.statementEmail(), "Your statement|1|Dear client,");
  settings.setStatementEmail("Only a subject");
  EXPECT_EQ(settings.statementSubject, "Only a subject");
  EXPECT_EQ(settings.statementMode, 0);
  // A non-numeric mode reads as 0, and writing back rebuilds subject|mode|text, so this text is
  // lost.
  settings.setStatementEmail("Subject|x|text");
  EXPECT_EQ(settings.statementMode, 0);
  EXPECT_EQ(settings.statementEmail(), "Subject|0|");
}

// Unchecking E in row 0 disables the sender choice and clears both sender fields; checking it
// again enables the choice.
TEST(EmailSettingsEdits, UncheckingTheEmailerClearsItsSender) {
  EmailSettings settings;
  settings.senderFrom = true;
  settings.senderAddress = "a@b.example";
  EXPECT_TRUE(settings.senderAddressEnabled());
  settings.toggle(0);  // the emailer off
  EXPECT_FALSE(settings.senderChoiceEnabled());
  EXPECT_FALSE(settings.senderFrom);
  EXPECT_EQ(settings.senderAddress, "");
  settings.toggle(0);
  EXPECT_TRUE(settings.senderChoiceEnabled());
  // moveDown at the last row stays at 2; from row 0 it moves E to row 1.
  EXPECT_EQ(settings.moveDown(2), 2);
  EXPECT_EQ(settings.moveDown(0), 1);
  EXPECT_EQ(settings.methods[1].letter, 'E');
}

TEST(EmailSettingsEdits, PortMustBeAWholeNumberThatIsNotNegative) {
  // Blank input and a leading plus pass and surrounding spaces are ignored; letters, a minus, an
  // inner space and a decimal point fail.
  for (const char* good : {"0", "25", "587", " 465 ", "", "+25"}) EXPECT_TRUE(IsValidEmailPort(good)) << good;
  for (const char* bad : {"abc", "-1", "2 5", "25a", "1.5"}) EXPECT_FALSE(IsValidEmailPort(bad)) << bad;
}

}  // namespace
}  // namespace vexo::manager
