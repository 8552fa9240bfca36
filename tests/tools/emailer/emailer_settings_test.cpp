/*
 * Tests how the emailer turns host values into server settings and how it reads and refuses a
 * credentials file. The fixture serves host values from a map through a HostValueReader, with only
 * a server and a sender filled in; each test or parameter case overrides entries before loading.
 * The parameter tables check the parsing of host, port, TLS mode, timeout and certificate file,
 * and the permission rules for credentials files, each refusal expected to name the setting or
 * problem. Credentials files are written into a temporary folder and given an exact mode with
 * chmod.
 */
#include "tools/emailer/emailer_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "common/constants.h"
#include "tests/platform/temp_folder.h"

namespace emailer {
namespace {

using testing_support::TempFolder;
namespace c = vexo::common;

// Searched for in every error text, so a message that echoes the password fails the test.
constexpr char kPassword[] = "s3cret-Pa55";

class EmailerSettingsTest : public ::testing::Test {
 protected:
  // Only the server and sender are set, so every other setting shows its default.
  EmailerSettingsTest() {
    values[c::kAutoEmailHostValue] = "mail.demo-law.example";
    values[c::kAutoEmailFromValue] = "billing@demo-law.example";
  }
  HostValueReader reader() const {
    // A name missing from the map reads as an empty string, so for the loader an unset value and
    // an empty one look alike.
    return [this](const std::string& name) {
      auto it = values.find(name);
      return it == values.end() ? std::string() : it->second;
    };
  }
  // A credentials file with `mode`.
  std::string credentials(const std::string& text, mode_t mode, const std::string& name = "credentials.ini") {
    // The mode is set after the file is written, so the file ends with exactly `mode` whatever the
    // umask gave it.
    const std::string path = folder.write(name, text);
    ::chmod(path.c_str(), mode);
    return path;
  }

  TempFolder folder;
  std::map<std::string, std::string> values;
};

TEST_F(EmailerSettingsTest, DefaultsForAServerAndASender) {
  ServerSettings settings;
  std::string error;
  ASSERT_TRUE(LoadServerSettings(reader(), settings, error)) << error;
  EXPECT_EQ(settings.Host, "mail.demo-law.example");
  // The defaults: port 25, TLS when offered, no certificate file and a 60-second timeout.
  EXPECT_EQ(settings.Port, 25);
  EXPECT_EQ(settings.Sender, "billing@demo-law.example");
  EXPECT_EQ(settings.Tls, TlsMode::WhenOffered);
  EXPECT_EQ(settings.CaFile, "");
  EXPECT_EQ(settings.Timeout, std::chrono::seconds(60));
  EXPECT_EQ(settings.Login.User, "");  // no credentials file in the test's configuration folder
}

struct SettingCase {
  const char* name;
  std::map<std::string, std::string> values;
  // Expected when the settings are usable; `refusal` is part of the error otherwise.
  const char* host;
  int port;
  TlsMode tls;
  const char* refusal;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class SettingCases : public EmailerSettingsTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(SettingCases, AreTakenOrRefusedWithTheSettingsName) {
  // The case's values are laid over the fixture's defaults, so each case changes only what it
  // names.
  for (const auto& [name, value] : GetParam().values) values[name] = value;
  ServerSettings settings;
  std::string error;
  const bool ok = LoadServerSettings(reader(), settings, error);
  // A null refusal means the case must load and give the expected host, port and TLS mode.
  if (GetParam().refusal == nullptr) {
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(settings.Host, GetParam().host);
    EXPECT_EQ(settings.Port, GetParam().port);
    EXPECT_EQ(settings.Tls, GetParam().tls);
  } else {
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find(GetParam().refusal), std::string::npos) << error;
  }
}

// Short names keep each row of the table on a line.
const TlsMode kOffered = TlsMode::WhenOffered;
const TlsMode kRequired = TlsMode::Required;
const TlsMode kImplicit = TlsMode::Implicit;

// An IPv6 host comes back in brackets, surrounding spaces in the port are ignored, implicit TLS
// moves the default port to 465, and port 465 alone selects implicit TLS.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingCases,
    ::testing::Values(
        SettingCase{"Submission", {{c::kAutoEmailPortValue, " 587 "}}, "mail.demo-law.example", 587, kOffered, nullptr},
        SettingCase{"Ipv4", {{c::kAutoEmailHostValue, "127.0.0.1"}}, "127.0.0.1", 25, kOffered, nullptr},
        SettingCase{"Ipv6", {{c::kAutoEmailHostValue, "::1"}}, "[::1]", 25, kOffered, nullptr},
        SettingCase{"Ipv6InBrackets", {{c::kAutoEmailHostValue, "[::1]"}}, "[::1]", 25, kOffered, nullptr},
        SettingCase{"TlsRequired", {{kTlsValue, "Required"}}, "mail.demo-law.example", 25, kRequired, nullptr},
        SettingCase{"ImplicitTakes465", {{kTlsValue, "implicit"}}, "mail.demo-law.example", 465, kImplicit, nullptr},
        SettingCase{"Port465IsImplicit", {{c::kAutoEmailPortValue, "465"}}, "mail.demo-law.example", 465, kImplicit,
                    nullptr},
        SettingCase{"NoHost", {{c::kAutoEmailHostValue, " "}}, "", 0, kOffered, "No outgoing mail server is set"},
        SettingCase{"HostWithPath", {{c::kAutoEmailHostValue, "mail.example/../x"}}, "", 0, kOffered,
                    "is not a host name or address"},
        SettingCase{"HostWithUser", {{c::kAutoEmailHostValue, "user@mail.example"}}, "", 0, kOffered,
                    "is not a host name or address"},
        SettingCase{"HostWithPort", {{c::kAutoEmailHostValue, "mail.example:25"}}, "", 0, kOffered,
                    "is not a host name or address"},
        SettingCase{"HostEmptyLabel", {{c::kAutoEmailHostValue, "mail..example"}}, "", 0, kOffered,
                    "is not a host name or address"},
        SettingCase{"PortZero", {{c::kAutoEmailPortValue, "0"}}, "", 0, kOffered, "from 1 to 65535"},
        SettingCase{"PortTooLarge", {{c::kAutoEmailPortValue, "65536"}}, "", 0, kOffered, "VEXO_AutoEmailPort"},
        SettingCase{"PortText", {{c::kAutoEmailPortValue, "abc"}}, "", 0, kOffered, "VEXO_AutoEmailPort"},
        SettingCase{"UnknownTls", {{kTlsValue, "ssl"}}, "", 0, kOffered, "VEXO_AutoEmailTls"},
        SettingCase{"NoSender", {{c::kAutoEmailFromValue, ""}}, "", 0, kOffered, "No sender address is set"},
        SettingCase{"TwoSenders", {{c::kAutoEmailFromValue, "a@b.example,c@d.example"}}, "", 0, kOffered,
                    "is not one address"},
        SettingCase{"TimeoutZero", {{kTimeoutValue, "0"}}, "", 0, kOffered, "VEXO_AutoEmailTimeout"},
        SettingCase{"TimeoutText", {{kTimeoutValue, "soon"}}, "", 0, kOffered, "VEXO_AutoEmailTimeout"},
        SettingCase{"MissingCaFile", {{kCaFileValue, "/nonexistent/ca.pem"}}, "", 0, kOffered,
                    "The certificate file /nonexistent/ca.pem"}),
    [](const ::testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

TEST_F(EmailerSettingsTest, ALoginIsSentOverTlsOnly) {
  // Naming a credentials file raises TLS to Required even though no TLS value is set.
  values[kCredentialsValue] = credentials("[SMTP]\nUser=billing\nPassword=" + std::string(kPassword) + "\n", 0600);
  ServerSettings settings;
  std::string error;
  ASSERT_TRUE(LoadServerSettings(reader(), settings, error)) << error;
  EXPECT_EQ(settings.Login.User, "billing");
  EXPECT_EQ(settings.Login.Password, kPassword);
  EXPECT_EQ(settings.Tls, TlsMode::Required);
}

struct CredentialsCase {
  const char* name;
  std::string text;
  mode_t mode;
  bool accepted;
  const char* words;  // part of the error when refused
};

void PrintTo(const CredentialsCase& c, std::ostream* os) { *os << c.name; }

class CredentialsFiles : public EmailerSettingsTest, public ::testing::WithParamInterface<CredentialsCase> {};

TEST_P(CredentialsFiles, OnlyAFileOfItsOwnerAloneIsRead) {
  const CredentialsCase& c = GetParam();
  const std::string path = credentials(c.text, c.mode);
  Credentials login;
  std::string error;
  // The file is read as named (second argument true); on refusal both user and password must stay
  // empty.
  EXPECT_EQ(ReadCredentials(path, true, login, error), c.accepted) << error;
  if (c.accepted) {
    EXPECT_EQ(login.User, "billing");
    EXPECT_EQ(login.Password, kPassword);
  } else {
    EXPECT_NE(error.find(c.words), std::string::npos) << error;
    EXPECT_TRUE(login.User.empty() && login.Password.empty());
  }
  // Whatever happens, the password is never part of a message.
  EXPECT_EQ(error.find(kPassword), std::string::npos);
}

// The good file carries a comment line, spaces around '=' and a quoted password, all of which must
// read back as the bare user and password.
const std::string kGood = "; the office's mail login\n[SMTP]\nUser = billing\nPassword=\"" + std::string(kPassword) + "\"\n";

// Owner-only modes 0600 and 0400 are accepted; any group or other read or write bit is refused.
INSTANTIATE_TEST_SUITE_P(
    Files, CredentialsFiles,
    ::testing::Values(CredentialsCase{"OwnerReadWrite", kGood, 0600, true, ""},
                      CredentialsCase{"OwnerReadOnly", kGood, 0400, true, ""},
                      CredentialsCase{"GroupMayRead", kGood, 0640, false, "may be read or changed by others (mode 0640)"},
                      CredentialsCase{"OthersMayRead", kGood, 0604, false, "chmod 600"},
                      CredentialsCase{"GroupMayWrite", kGood, 0620, false, "may be read or changed by others"},
                      CredentialsCase{"PasswordWithoutUser", "[SMTP]\nPassword=" + std::string(kPassword) + "\n", 0600,
                                      false, "gives a password but no user name"}),
    [](const ::testing::TestParamInfo<CredentialsCase>& info) { return std::string(info.param.name); });

TEST_F(EmailerSettingsTest, AMissingFileIsNoLoginOnlyWhereNoneWasNamed) {
  Credentials login;
  std::string error;
  // A missing file that was not named means no login, but the same file named is an error naming
  // it.
  EXPECT_TRUE(ReadCredentials(folder / "none.ini", false, login, error)) << error;
  EXPECT_TRUE(login.User.empty());
  EXPECT_FALSE(ReadCredentials(folder / "none.ini", true, login, error));
  EXPECT_NE(error.find("none.ini cannot be opened"), std::string::npos) << error;

  // Naming the missing file in the settings makes LoadServerSettings fail instead of going on
  // without a login.
  values[kCredentialsValue] = folder / "none.ini";
  ServerSettings settings;
  EXPECT_FALSE(LoadServerSettings(reader(), settings, error));
  EXPECT_EQ(CredentialsFilePath(reader()), folder / "none.ini");
  values.erase(kCredentialsValue);
  // With no file named, the path falls back to the default file name under XDG_CONFIG_HOME.
  EXPECT_EQ(CredentialsFilePath(reader()),
            (std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / kDefaultCredentialsFile).string());
}

TEST_F(EmailerSettingsTest, AFolderOrAnotherUsersFileIsRefused) {
  Credentials login;
  std::string error;
  // A folder given as the credentials file is refused before anything is read.
  EXPECT_FALSE(ReadCredentials(folder.path(), true, login, error));
  EXPECT_NE(error.find("is not a plain file"), std::string::npos) << error;

  // Giving a file away takes root; CI runs as root.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const std::string path = credentials(kGood, 0600);
  // 65534 is used only as an owner other than the one running the test.
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(ReadCredentials(path, true, login, error));
  EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
}

}  // namespace
}  // namespace emailer
