/*
 * Tests WorkstationConfig against a registry kept in an ini file of a scratch folder: which key
 * and value each setting name reads or writes, the messages shown when a key, a value or the file
 * itself can't be used, loading and checking of the access-rights values, parsing of rights
 * numbers, the security-data error text, and the cached printer list. The fixture keeps its own
 * Registry to prepare data, while config() builds a fresh WorkstationConfig over a new Registry of
 * the same file, so each config sees what was written before it was made. Messages go to a
 * ScriptedUi installed for the fixture's lifetime.
 */
#include "vexos/store/workstation_config.h"

#include <gtest/gtest.h>

#include "common/constants.h"
#include "platform/paths/files.h"
#include "platform/ui/ui.h"
#include "tests/platform/temp_folder.h"

namespace vexo::store {
namespace {

using platform::registry::Registry;
using platform::ui::Kind;
using platform::ui::ScriptedUi;
using testing_support::TempFolder;

// Key paths come from the shared constants, so the tests follow any change to them.
const std::string kHost = common::kHostKey;
const std::string kHData = common::kHDataKey;
const std::string kQcwin = common::kDataAliasKey;
const std::string kQcmngr = common::kCaseManagerAliasKey;

class WorkstationConfigTest : public testing::Test {
 protected:
  // Members are initialised in declaration order: dir must come before file, which names a file
  // inside it, and file before registry.
  TempFolder dir;
  std::string file = dir / "registry.ini";
  Registry registry{file};
  ScriptedUi ui;
  platform::ui::ScopedUi guard{ui};

  WorkstationConfig config() { return WorkstationConfig(Registry(file)); }
  void damageRegistry() { dir.write("registry.ini", "not a registry file\n"); }
  // The one message shown since the last check, or "" when none or several.
  std::string shownOnce() {
    // When exactly one message was shown, it must also be of Information kind; the UI is cleared
    // either way, so the next check starts empty.
    std::string text = ui.shown().size() == 1 ? ui.shown()[0].text : std::string();
    if (ui.shown().size() == 1) {
      EXPECT_EQ(ui.shown()[0].kind, Kind::Information);
    }
    ui.clear();
    return text;
  }
};

TEST_F(WorkstationConfigTest, ReadsHostSettingsAndAliases) {
  ASSERT_TRUE(registry.writeString(kHost, "VEXOFont", "Ubuntu", true));
  ASSERT_TRUE(registry.writeString(kQcwin, "PhysicalName", "/srv/qc/data", true));
  ASSERT_TRUE(registry.writeString(kQcmngr, "PhysicalName", "/srv/qc/cmdata", true));
  WorkstationConfig cfg = config();
  EXPECT_EQ(cfg.ReadConfigValue("VEXOFont"), "Ubuntu");
  // Names are matched without regard to case.
  EXPECT_EQ(cfg.ReadConfigValue("vexofont"), "Ubuntu");
  EXPECT_EQ(cfg.ReadConfigValue("PhysicalName", true), "/srv/qc/data");
  // In alias mode a CMDATA prefix reads PhysicalName under the case-manager alias key instead of
  // the data alias key.
  EXPECT_EQ(cfg.ReadConfigValue("CMDATAPhysicalName", true), "/srv/qc/cmdata");
  EXPECT_EQ(cfg.ReadHostValue("VEXOFont"), "Ubuntu");
  // A value missing in an existing key is simply empty.
  EXPECT_EQ(cfg.ReadConfigValue("OmitDblSlashText"), "");
  EXPECT_EQ(cfg.ReadHostValue("SupressHeaderPrompt"), "");
  EXPECT_TRUE(ui.shown().empty());
}

// Each setting name reads and writes its own key and value: the remote
// master's alias, the Remote key's printers, the data alias and the Host key.
TEST_F(WorkstationConfigTest, NamesAreRoutedToTheirKeys) {
  const std::string remoteAlias = kRemoteAliasKey, remote = kRemoteKey;
  // Each key is created first, so every read below finds its key and reaches the value.
  for (const std::string& key : {kHost, kQcwin, kQcmngr, remoteAlias, remote}) ASSERT_TRUE(registry.createKey(key));
  struct Case {
    const char* name;
    bool aliasMode;
    std::string key;
    const char* value;  // the value name under that key
  };
  const Case reads[] = {
      {"REMOTEPhysicalName", true, remoteAlias, "PhysicalName"},
      {"CMDATAPhysicalName", true, kQcmngr, "PhysicalName"},
      {"PhysicalName", true, kQcwin, "PhysicalName"},
      {"APRINTER", false, remote, "AuditPrinter"},
      {"BPRINTER", false, remote, "BatchPrinter"},
      {"PRINTEROPTS", false, remote, "BatchPrintOptions"},
      {"REMOTEAuditPrinter", false, remote, "AuditPrinter"},
      {"SupressHeaderPrompt", false, kHost, "SupressHeaderPrompt"},
      {"PRINTER", false, kHost, "PRINTER"},
  };
  for (const Case& c : reads) {
    SCOPED_TRACE(c.name);
    // Each value is written, read back through a fresh config and then blanked, so a later case
    // sharing a key and value name can't pass on an earlier case's text.
    ASSERT_TRUE(registry.writeString(c.key, c.value, std::string("read from ") + c.name, false));
    EXPECT_EQ(config().ReadConfigValue(c.name, c.aliasMode), std::string("read from ") + c.name);
    ASSERT_TRUE(registry.writeString(c.key, c.value, "", false));
  }
  // Writes route differently from reads: REMOTEPhysicalName goes to the data alias key, and
  // PRINTEROPTS goes to the Host key rather than Remote.
  const Case writes[] = {
      {"REMOTEPhysicalName", false, kQcwin, "PhysicalName"},
      {"APRINTER", false, remote, "AuditPrinter"},
      {"BPRINTER", false, remote, "BatchPrinter"},
      {"PRINTEROPTS", false, kHost, "PRINTEROPTS"},
      {"VEXOFont", false, kHost, "VEXOFont"},
  };
  WorkstationConfig cfg = config();
  for (const Case& c : writes) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(cfg.WriteConfigValue(c.name, std::string("written as ") + c.name));
    EXPECT_EQ(registry.readString(c.key, c.value), std::string("written as ") + c.name);
  }
  EXPECT_TRUE(ui.shown().empty());
}

TEST_F(WorkstationConfigTest, MissingKeysShowTheirMessages) {
  WorkstationConfig cfg = config();
  struct Case {
    const char* label;
    std::function<std::string()> read;
    const char* message;
  };
  // The wording differs by method: config and alias reads say "Not able" with the contact line run
  // on; host and data-path reads say "Unable" with two line breaks; a rights read gives only a
  // short line. The case-manager read names PhysicalName without its prefix.
  const Case cases[] = {
      {"config value", [&] { return cfg.ReadConfigValue("VEXOFont"); },
       "Not able to read the 'VEXOFont' value from the registry at this time.Please contact WFD, Inc. for "
       "assistance."},
      {"data alias", [&] { return cfg.ReadConfigValue("PhysicalName", true); },
       "Not able to read the 'PhysicalName' value from the registry at this time.Please contact WFD, Inc. for "
       "assistance."},
      {"case manager alias names the value read",
       [&] { return cfg.ReadConfigValue("CMDATAPhysicalName", true); },
       "Not able to read the 'PhysicalName' value from the registry at this time.Please contact WFD, Inc. for "
       "assistance."},
      {"host value", [&] { return cfg.ReadHostValue("VEXO_Email"); },
       "Unable to read the 'VEXO_Email' value from the registry at this time.\r\rPlease call WFD, Inc. for "
       "assistance."},
      {"data path", [&] { return cfg.ReadHDataValue("Data1"); },
       "Unable to read the 'Data1' value from the registry at this time.\r\rPlease call WFD, Inc. for "
       "assistance."},
      {"rights value", [&] { return cfg.ReadRightsValue("ArgRep1"); }, "Unable to read 'ArgRep1'  at this time."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.read(), "") << c.label;
    EXPECT_EQ(shownOnce(), c.message) << c.label;
  }
}

TEST_F(WorkstationConfigTest, AnUnusableRegistryShowsItsMessages) {
  damageRegistry();
  WorkstationConfig cfg = config();
  // Stderr is captured to check that the log names the registry file.
  testing::internal::CaptureStderr();
  EXPECT_EQ(cfg.ReadConfigValue("VEXOFont"), "");
  EXPECT_EQ(shownOnce(), "Unable to open the registry at this time.Please contact WFD, Inc. for assistance.");
  EXPECT_FALSE(cfg.WriteConfigValue("VEXOFont", "Courier"));
  EXPECT_EQ(shownOnce(), "Unable to open the registry at this time.Please contact WFD, Inc. for assistance.");
  EXPECT_EQ(cfg.ReadHostValue("VEXOFont"), "");
  EXPECT_EQ(shownOnce(), "Unable to open the registry at this time.\r\rPlease call WFD, Inc. for assistance.");
  EXPECT_FALSE(cfg.WriteHostValue("VEXOFont", "Courier"));
  EXPECT_EQ(shownOnce(), "Unable to open the registry at this time.\r\rPlease call WFD, Inc. for assistance.");
  // ListHDataNames returns no list at all, not an empty one.
  EXPECT_FALSE(cfg.ListHDataNames().has_value());
  EXPECT_EQ(shownOnce(), "Unable to open the registry at this time.\r\rPlease call WFD, Inc. for assistance.");
  EXPECT_EQ(cfg.ReadRightsValue("ArgRepX"), "");
  EXPECT_EQ(shownOnce(), "Unable to open the registry at this time.");
  // The reason goes to the log for whoever looks after the workstation.
  EXPECT_NE(testing::internal::GetCapturedStderr().find(file), std::string::npos);
  // The failed writes leave the damaged file untouched.
  EXPECT_EQ(TempFolder::read(file), "not a registry file\n");
}

TEST_F(WorkstationConfigTest, WritesNeedTheHostKey) {
  WorkstationConfig cfg = config();
  EXPECT_FALSE(cfg.WriteConfigValue("DelayedReport", "cmd"));
  EXPECT_EQ(shownOnce(), "Unable to reset the 'DelayedReport' value at this time.Please contact WFD, Inc. for assistance.");
  EXPECT_FALSE(cfg.WriteHostValue("DefPrintToFilePath", "/srv/out"));
  EXPECT_EQ(shownOnce(), "Unable to reset the 'DefPrintToFilePath' value at this time.\r\rPlease call WFD, Inc. for assistance.");
  EXPECT_FALSE(registry.keyExists(kHost));  // never created here

  ASSERT_TRUE(registry.createKey(kHost));
  // With the key present, an empty value is a successful write and reads back empty.
  EXPECT_TRUE(cfg.WriteConfigValue("DelayedReport", ""));
  EXPECT_TRUE(cfg.WriteHostValue("DefPrintToFilePath", "/srv/out"));
  EXPECT_TRUE(ui.shown().empty());
  EXPECT_EQ(registry.readString(kHost, "DelayedReport"), "");
  EXPECT_EQ(registry.readString(kHost, "DefPrintToFilePath"), "/srv/out");
}

// Another program holds the registry file's lock (a write of a program
// stopped halfway): a write waits its limit, then says which file and why,
// between the product's message and its contact line; the file is as it was.
TEST_F(WorkstationConfigTest, AWriteThatFindsTheRegistryHeldGivesUpSayingWhy) {
  ASSERT_TRUE(registry.createKey(kHost));
  const std::string before = TempFolder::read(file);
  // The lock is taken by this same process, so the message names this test program and its own
  // process id; program_invocation_short_name is glibc's short name of the running program.
  platform::paths::WriteLock held(file);
  ASSERT_TRUE(held.locked());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(config().WriteHostValue("DefPrintToFilePath", "/srv/out"));
  // Captured and dropped, keeping the log lines out of the test output.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(shownOnce(), "Unable to reset the 'DefPrintToFilePath' value at this time.\r\rThe file " + file +
                             " is being written by another program of yours (" + program_invocation_short_name +
                             ", process " + std::to_string(::getpid()) +
                             "), which holds its lock: it was waited for 10 seconds.  Please try again when that "
                             "program has ended.\r\rPlease call WFD, Inc. for assistance.");
  // The failed write leaves the file byte for byte as it was.
  EXPECT_EQ(TempFolder::read(file), before);
}

TEST_F(WorkstationConfigTest, DataPathNames) {
  WorkstationConfig cfg = config();
  // With no H_Data key the listing fails, and the message names the key path.
  EXPECT_FALSE(cfg.ListHDataNames().has_value());
  EXPECT_EQ(shownOnce(),
            "Unable to open registry key  \\Software\\WFD\\Quillcastor\\Host\\H_Data   at this time.\r\rPlease call "
            "WFD, Inc. for assistance.");
  ASSERT_TRUE(registry.writeString(kHData, "Office B", "/srv/b", true));
  ASSERT_TRUE(registry.writeString(kHData, "Office A", "/srv/a"));
  // Names come back in the order they were written, not sorted, and a value is found by a name
  // written in another case.
  EXPECT_EQ(cfg.ListHDataNames(), (std::vector<std::string>{"Office B", "Office A"}));
  EXPECT_EQ(cfg.ReadHDataValue("office a"), "/srv/a");
}

class AccessRightsTest : public WorkstationConfigTest {
 protected:
  // Stores the four rights values under the Host key; in each set accepted below, ArgRepX equals
  // the sum of the other three: 5 + 3 + 0 = 8 and 100 + 0 + 255 = 355.
  void storeRights(const std::string& initN, const std::string& rep1, const std::string& rep2,
                   const std::string& repX) {
    ASSERT_TRUE(registry.writeString(kHost, "ArgInitN", initN, true));
    ASSERT_TRUE(registry.writeString(kHost, "ArgRep1", rep1));
    ASSERT_TRUE(registry.writeString(kHost, "ArgRep2", rep2));
    ASSERT_TRUE(registry.writeString(kHost, "ArgRepX", repX));
  }
};

TEST_F(AccessRightsTest, SoundValuesDecode) {
  storeRights("5", "3", "0", "8");
  WorkstationConfig cfg = config();
  ASSERT_TRUE(cfg.LoadAccessRights());
  // A first word of 3 sets flags 1 and 2; a second word of 0 adds none.
  EXPECT_EQ(cfg.userRightFlags().text(), "YY" + std::string(34, 'N'));
  EXPECT_TRUE(ui.shown().empty());
}

TEST_F(AccessRightsTest, DamagedValuesAreRefusedAndTheFlagsStay) {
  storeRights("100", "0", "255", "355");
  WorkstationConfig cfg = config();
  ASSERT_TRUE(cfg.LoadAccessRights());
  const UserRightFlags before = cfg.userRightFlags();
  // 255 in the second word grants flags 19-26, PrintDocketCalendar among them.
  EXPECT_TRUE(before.granted(UserRight::PrintDocketCalendar));

  struct Case {
    const char* label;
    const char* initN;
    const char* rep1;
    const char* rep2;
    const char* repX;
  };
  // Each set is refused as a whole: a sum one off, text that is not a number, an empty value, a
  // thousands separator (even though 5 + 1000 + 0 = 1005 adds up), infinity and hex; the earlier
  // flags must stay as they were.
  const Case cases[] = {
      {"check sum one more", "5", "3", "0", "9"},
      {"not a number", "5", "3", "abc", "8"},
      {"empty", "5", "3", "", "8"},
      {"thousands separator", "5", "1,000", "0", "1005"},
      {"infinity", "5", "inf", "0", "inf"},
      {"hex", "5", "0x3", "0", "8"},
  };
  for (const Case& c : cases) {
    storeRights(c.initN, c.rep1, c.rep2, c.repX);
    EXPECT_FALSE(cfg.LoadAccessRights()) << c.label;
    EXPECT_EQ(cfg.userRightFlags(), before) << c.label;
  }
}

TEST_F(AccessRightsTest, AMissingRightsValueFails) {
  storeRights("5", "3", "0", "8");
  // Deleting one value fails the load even though the rest are sound.
  ASSERT_TRUE(registry.deleteValue(kHost, "ArgRep2"));
  WorkstationConfig cfg = config();
  EXPECT_FALSE(cfg.LoadAccessRights());
}

TEST_F(AccessRightsTest, WithoutTheHostKeyEachValueSaysSo) {
  WorkstationConfig cfg = config();
  // The loader reads all four values and shows a message for each, rather than stopping at the
  // first.
  EXPECT_FALSE(cfg.LoadAccessRights());
  ASSERT_EQ(ui.shown().size(), 4u);
  EXPECT_EQ(ui.shown()[0].text, "Unable to read 'ArgInitN'  at this time.");
  EXPECT_EQ(ui.shown()[3].text, "Unable to read 'ArgRepX'  at this time.");
}

TEST(RightsNumber, NumbersAsTheLocaleWritesThem) {
  common::FormatSettings dot;
  common::FormatSettings comma;
  comma.decimalSeparator = ',';
  // Surrounding spaces, a sign and an exponent are accepted; the decimal separator is the one the
  // settings give, so "2.5" is refused under a comma, and nan and 1e999, which is beyond double
  // range, give no value.
  EXPECT_EQ(RightsNumber("  262143 ", dot), 262143.0);
  EXPECT_EQ(RightsNumber("+8", dot), 8.0);
  EXPECT_EQ(RightsNumber("-1", dot), -1.0);
  EXPECT_EQ(RightsNumber("2.5", dot), 2.5);
  EXPECT_EQ(RightsNumber("1E3", dot), 1000.0);
  EXPECT_EQ(RightsNumber("2,5", comma), 2.5);
  EXPECT_FALSE(RightsNumber("2.5", comma).has_value());
  EXPECT_FALSE(RightsNumber("", dot).has_value());
  EXPECT_FALSE(RightsNumber("1e", dot).has_value());
  EXPECT_FALSE(RightsNumber(".", dot).has_value());
  EXPECT_FALSE(RightsNumber("nan", dot).has_value());
  EXPECT_FALSE(RightsNumber("1e999", dot).has_value());
}

TEST(ShowSecurityDataInvalid, TheCodeNamesThePlace) {
  ScriptedUi ui;
  platform::ui::ScopedUi guard(ui);
  struct Case {
    const char* code;
    const char* place;
  };
  // The cases pin that 1, 5 and 9 name the security file, 10 and 14 the registry, and 0, -3, a
  // non-number and empty the system; the code is echoed in the parentheses as given.
  const Case cases[] = {
      {"14", "registry"}, {"abc", "system"},          {"5", "security file"}, {"0", "system"},
      {"1", "security file"}, {"9", "security file"}, {"10", "registry"},     {"-3", "system"},
      {"", "system"},
  };
  for (const Case& c : cases) {
    ShowSecurityDataInvalid(c.code);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].kind, Kind::Error);
    EXPECT_EQ(ui.shown()[0].text, "This user's security data are not valid.\r\rThe entries in the " +
                                      std::string(c.place) + " appear to be damaged. (" + c.code +
                                      ")\r\rPlease call WFD, Inc. for assistance.")
        << c.code;
    ui.clear();
  }
}

// A PrinterSource that returns a fixed list and counts how often it is asked.
class FixedPrinters : public PrinterSource {
 public:
  explicit FixedPrinters(std::vector<std::string> names) : m_names(std::move(names)) {}
  std::vector<std::string> printerNames() override {
    ++calls;
    return m_names;
  }
  int calls = 0;

 private:
  std::vector<std::string> m_names;
};

TEST_F(WorkstationConfigTest, PrinterListIsBuiltOnce) {
  // A name is cut before its first " on ": "A on B on C" becomes "A", while " on Office", where
  // the match is at the start, stays whole.
  FixedPrinters printers({"HP LaserJet 4 on LPT1:", " on Office", "Brother", "A on B on C"});
  WorkstationConfig cfg = config();
  EXPECT_FALSE(cfg.printerList().has_value());
  EXPECT_EQ(cfg.BuildPrinterList(printers),
            (std::vector<std::string>{"HP LaserJet 4", " on Office", "Brother", "A"}));
  // A second build uses the cached list: the source is asked once until releasePrinterList drops
  // the list.
  cfg.BuildPrinterList(printers);
  EXPECT_EQ(printers.calls, 1);
  cfg.releasePrinterList();
  cfg.BuildPrinterList(printers);
  EXPECT_EQ(printers.calls, 2);
  EXPECT_TRUE(ui.shown().empty());
}

TEST_F(WorkstationConfigTest, NoPrinterIsSaidOnceWhenAsked) {
  FixedPrinters none({});
  WorkstationConfig cfg = config();
  // An empty list shows nothing by itself; SayNoPrinters says it once, as a Plain message, even
  // when called twice.
  EXPECT_TRUE(cfg.BuildPrinterList(none).empty());
  EXPECT_TRUE(cfg.BuildPrinterList(none).empty());
  EXPECT_TRUE(ui.shown().empty());
  cfg.SayNoPrinters();
  cfg.SayNoPrinters();
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, Kind::Plain);
  EXPECT_EQ(ui.shown()[0].text,
            "You have no windows printers!\r\rYou must have at least one windows printer in order to print "
            "QUILLCASTOR reports.");
}

}  // namespace
}  // namespace vexo::store
