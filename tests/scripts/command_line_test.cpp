// Every program and every script of scripts/ answers --help and -h with its
// usage at once (status 0), and a word it does not take with its usage on
// standard error and a status that says so, doing nothing else either way:
// each runs in an empty folder with a home of its own and no display, the
// tools a script would go on to (cmake, ctest, apt-get, ...) replaced by
// stand-ins that note each call, and afterwards no stand-in was called and
// no file was made. Scripts run from a copy of scripts/ whose own build
// folders lie in the sandbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/pdf_test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

struct Command {
  std::string Name;
  std::string Path;
  std::string Says = Name;  // the name its usage gives
};

void PrintTo(const Command& c, std::ostream* os) { *os << c.Name; }

std::vector<Command> Programs() {
  const std::string bin = VEXO_BIN_DIR;
  std::vector<Command> programs;
  for (const char* name :
       {"kestrun", "vexos", "vexo-run-report", "vexo-delayed-run", "vexo-emailer", "vexo-demo-office"}) {
    programs.push_back({name, bin + "/" + name});
  }
  programs.push_back({"kestrun-window", bin + "/kestrun-window"});
  programs.push_back({"vexo-make-templates", std::string(VEXO_BINARY_DIR) + "/tools/vexo-make-templates"});
#if VEXO_BENCHMARKS_BUILT
  for (const char* name : {"bench_pdf", "bench_record_scan", "bench_record_insert", "bench_cases_report",
                           "bench_transactions_report", "bench_reports", "bench_server_engine"}) {
    programs.push_back({name, bin + "/" + name});
  }
#endif
  return programs;
}

// Every script of scripts/, as the sandbox will hold it.
std::vector<Command> Scripts() {
  std::vector<Command> scripts;
  for (const auto& entry : fs::directory_iterator(std::string(VEXO_SOURCE_DIR) + "/scripts")) {
    if (entry.path().extension() == ".sh") scripts.push_back({entry.path().filename().string(), ""});
  }
  std::sort(scripts.begin(), scripts.end(), [](const Command& a, const Command& b) { return a.Name < b.Name; });
  return scripts;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Every file below `folder`, by its path from there.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    files.push_back(fs::relative(it->path(), folder).string());
  }
  return files;
}

// A sandbox: the scripts copied into root/scripts, stand-ins for the tools
// they start in a folder first on the PATH, and an empty run folder, home
// and temporary folder. A machine without clang has on its PATH, besides the
// other stand-ins, only the few programs the build script needs to look.
class Sandbox {
 public:
  enum class Machine { WithClang, WithoutClang };
  explicit Sandbox(Machine machine = Machine::WithClang) {
    fs::create_directories(m_folder / "root");
    fs::copy(std::string(VEXO_SOURCE_DIR) + "/scripts", m_folder / "root/scripts", fs::copy_options::recursive);
    for (const char* tool : {"cmake", "ctest", "ninja", "apt-get", "sudo", "dpkg-query", "xvfb-run", "openbox",
                             "xdotool", "qpdf", "pdftotext", "clang", "clang++"}) {
      if (machine == Machine::WithoutClang && std::string(tool).rfind("clang", 0) == 0) continue;
      m_folder.write(std::string("stand-ins/") + tool, "#!/bin/sh\necho \"$0 $*\" >> \"" + log() + "\"\nexit 1\n");
      fs::permissions(m_folder / (std::string("stand-ins/") + tool), fs::perms::owner_all);
    }
    if (machine == Machine::WithoutClang) {
      m_system = m_folder / "system";
      fs::create_directories(m_system);
      for (const char* tool : {"bash", "dirname", "basename", "sed", "cat"}) {
        for (const char* dir : {"/usr/bin/", "/bin/"}) {
          if (fs::exists(std::string(dir) + tool)) {
            fs::create_symlink(std::string(dir) + tool, m_system + "/" + tool);
            break;
          }
        }
      }
    }
    for (const char* folder : {"run", "home", "tmp"}) fs::create_directories(m_folder / folder);
  }

  std::string log() const { return m_folder / "called.log"; }
  std::string script(const std::string& name) const { return m_folder / ("root/scripts/" + name); }

  // `settings`: more variables of the environment ("NAME=value").
  vellum::testing::ToolResult run(const std::string& program, const std::vector<std::string>& words,
                                  const std::vector<std::string>& settings = {}) const {
    std::vector<std::string> argv{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                                  "-u", "VEXO_COMPILER", "-u", "VEXO_SANITIZE", "-C", m_folder / "run"};
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"PATH", "stand-ins"},
                                      {"HOME", "home"},
                                      {"XDG_CONFIG_HOME", "home/.config"},
                                      {"TMPDIR", "tmp"},
                                      {"VEXO_REGISTRY", "home/registry.ini"},
                                      {"VEXO_WINDOWS_DIR", "home"},
                                      {"VEXO_BUILD_DIR", "root/build"},
                                      {"VEXO_ASAN_BUILD_DIR", "root/build-asan"}}) {
      const std::string system = m_system.empty() ? ":/usr/bin:/bin" : ":" + m_system;
      argv.push_back(name + "=" + (m_folder / value) + (name == "PATH" ? system : ""));
    }
    argv.insert(argv.end(), settings.begin(), settings.end());
    argv.push_back(program);
    argv.insert(argv.end(), words.begin(), words.end());
    return vellum::testing::runTool(argv);
  }

  // What the run did besides answering: the stand-ins it called and the files it made.
  std::string doneBesides() const {
    std::string done = TempFolder::read(log());
    for (const char* folder : {"run", "home", "tmp"}) {
      for (const std::string& file : FilesBelow(m_folder / folder))
        done += "made " + std::string(folder) + "/" + file + "\n";
    }
    for (const char* folder : {"root/build", "root/build-asan"}) {
      if (fs::exists(m_folder / folder)) done += std::string("made ") + folder + "\n";
    }
    return done;
  }

 private:
  TempFolder m_folder;
  std::string m_system;  // the system's programs for a machine without clang, or "": /usr/bin and /bin
};

// Each command three times: --help and -h answer with the usage, an unknown
// word is refused with it.
void ExpectUsageAndNothingElse(const Sandbox& sandbox, const std::string& program, const std::string& name) {
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    const auto run = sandbox.run(program, {help});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(Lower(run.out).find("usage:"), 0u) << run.out << run.err;
    EXPECT_NE(run.out.find(name), std::string::npos) << run.out;
  }
  const auto refused = sandbox.run(program, {"--no-such-word"});
  EXPECT_NE(refused.exitCode, 0) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("--no-such-word"), std::string::npos) << refused.err;
  EXPECT_NE(Lower(refused.err).find("usage:"), std::string::npos) << refused.err;
  EXPECT_EQ(sandbox.doneBesides(), "");
}

class ProgramCommandLine : public ::testing::TestWithParam<Command> {};

TEST_P(ProgramCommandLine, AnswersHelpAndRefusesAnUnknownWordDoingNothingElse) {
  Sandbox sandbox;
  ExpectUsageAndNothingElse(sandbox, GetParam().Path, GetParam().Says);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramCommandLine, ::testing::ValuesIn(Programs()), [](const auto& info) {
  std::string name = info.param.Name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

class ScriptCommandLine : public ::testing::TestWithParam<Command> {};

TEST_P(ScriptCommandLine, AnswersHelpAndRefusesAnUnknownWordDoingNothingElse) {
  Sandbox sandbox;
  ExpectUsageAndNothingElse(sandbox, sandbox.script(GetParam().Name), GetParam().Name);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptCommandLine, ::testing::ValuesIn(Scripts()), [](const auto& info) {
  std::string name = info.param.Name.substr(0, info.param.Name.size() - 3);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

// The scripts' usage lists what they take: the benchmark's rounds, the fuzz
// job's targets, where --fresh goes.
TEST(CommandLine, TheUsageNamesWhatIsTaken) {
  Sandbox sandbox;
  struct Case {
    std::string program;
    const char* says;
  };
  std::vector<Case> cases = {{sandbox.script("fuzz.sh"), "[SECONDS] [TARGET...]"},
                             {sandbox.script("vexos-demo.sh"), "[--fresh] [FAMILY_DIGIT"},
                             {sandbox.script("demo.sh"), "[FOLDER]"}};
#if VEXO_BENCHMARKS_BUILT
  cases.push_back({std::string(VEXO_BIN_DIR) + "/bench_server_engine", "[--rounds N]"});
#endif
  for (const Case& c : cases) {
    const auto run = sandbox.run(c.program, {"--help"});
    EXPECT_NE(run.out.find(c.says), std::string::npos) << c.program << ": " << run.out;
  }
}

// The build's compiler: clang where the machine has it, gcc when asked (or
// where it has no clang); a compiler it does not know, or gcc for the
// sanitizer build, is refused before anything is configured, and clang asked
// for where it is missing is said to be missing, with how to install it.
TEST(CommandLine, TheBuildTakesClangOrGccAndRefusesAnyOther) {
  using Machine = Sandbox::Machine;
  struct Case {
    const char* name;
    Machine machine;
    std::vector<std::string> settings;
    int status;            // the configure stand-in fails with 1
    const char* compiler;  // what cmake was given, or nullptr: cmake never called
    const char* says;
  } const cases[] = {
      {"NoSetting", Machine::WithClang, {}, 1, "-DCMAKE_CXX_COMPILER=clang++", ""},
      {"Gcc", Machine::WithClang, {"VEXO_COMPILER=gcc"}, 1, "-DCMAKE_CXX_COMPILER=g++", ""},
      {"Icc", Machine::WithClang, {"VEXO_COMPILER=icc"}, 2, nullptr, "VEXO_COMPILER is clang or gcc, not \"icc\""},
      {"GccSanitized", Machine::WithClang, {"VEXO_COMPILER=gcc", "VEXO_SANITIZE=1"}, 2, nullptr,
       "the sanitizer build needs clang"},
      {"NoSettingWithoutClang", Machine::WithoutClang, {}, 1, "-DCMAKE_CXX_COMPILER=g++", ""},
      {"ClangWithoutClang", Machine::WithoutClang, {"VEXO_COMPILER=clang"}, 1, nullptr,
       "clang is not installed, and VEXO_COMPILER=clang asks for it. scripts/install-deps.sh installs it"},
      {"SanitizedWithoutClang", Machine::WithoutClang, {"VEXO_SANITIZE=1"}, 1, nullptr,
       "clang is not installed, and the sanitizer build (VEXO_SANITIZE=1) needs it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox(c.machine);
    const auto run = sandbox.run(sandbox.script("build.sh"), {}, c.settings);
    EXPECT_EQ(run.exitCode, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    const std::string called = TempFolder::read(sandbox.log());
    if (c.compiler == nullptr) {
      EXPECT_EQ(called, "");
    } else {
      EXPECT_NE(called.find(c.compiler), std::string::npos) << called;
    }
  }
}

// The desk (scripts/vexos-demo.sh) refuses a family it does not know, as
// VEXOS would open its family menu for it without a word, and says that
// VEXOS needs a display where there is none: before it installs, builds or
// writes anything.
TEST(CommandLine, TheDeskRefusesAnUnknownFamilyAndSaysItNeedsADisplay) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    int status;
    const char* says;
  } const cases[] = {
      {"ALetter", {"x"}, 2, "unknown family \"x\": FAMILY_DIGIT is 1, 2, 3, 4 or 5"},
      {"ADigitOfNoFamily", {"9"}, 2, "unknown family \"9\""},
      {"FreshWithNoFamily", {"--fresh", "0"}, 2, "unknown family \"0\""},
      {"TwoDigits", {"12"}, 2, "unknown family \"12\""},
      {"NoDisplay", {}, 1, "needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"AFamilyWithoutADisplay", {"5", "Intake"}, 1, "scripts/under-xvfb.sh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    const auto run = sandbox.run(sandbox.script("vexos-demo.sh"), c.words);
    EXPECT_EQ(run.exitCode, c.status) << run.out << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(sandbox.doneBesides(), "");
  }
}

}  // namespace
