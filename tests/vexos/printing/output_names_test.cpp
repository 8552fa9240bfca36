// Output file names and their checks: time names, star-plus names, the
// checks of a typed print-file name, the extension swap, the print file's
// form on the run line, and the files claimed under time names.
#include "vexos/printing/output_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/run_files/run_folder.h"
#include "platform/ui/ui.h"
#include "tests/vexos/printing/printing_test_support.h"
#include "vexos/printing/output_files.h"

namespace vexo::printing {
namespace {

using testing::SteppingClock;

// ---- Time names ----------------------------------------------------------------------------------------------

struct TimeNameCase {
  const char* name;
  std::int64_t tick;
  const char* expected;  // "8" where a place takes the random digit
};

// Gives gtest the case's name when it prints a failing parameter.
void PrintTo(const TimeNameCase& c, std::ostream* os) { *os << c.name; }

class TimeNames : public ::testing::TestWithParam<TimeNameCase> {};

TEST_P(TimeNames, AreMadeOfTheTick) {
  // SteppingClock supplies the digits for the places the tick leaves without a value.
  SteppingClock clock;
  EXPECT_EQ(GetTimeName(GetParam().tick, clock), GetParam().expected);
}

// The case names become the test names through the generator at the end; a negative tick, like
// zero, leaves every place to the clock.
INSTANTIATE_TEST_SUITE_P(
    Ticks, TimeNames,
    ::testing::Values(TimeNameCase{"NoPlaceHasAValue", 0, "8888"},
                      // Exactly 46656 is not above the first place value: a random digit, then "Z".
                      TimeNameCase{"ExactlyThePlaceValue", 46656, "8Z88"},
                      TimeNameCase{"ExactlyThirtySix", 36, "888Z"},
                      TimeNameCase{"TheLargest", 1679615, "YYYY"},
                      // One above the largest has seven digits: the first is dropped (679616).
                      TimeNameCase{"OneAboveTheLargest", 1679616, "DJD7"},
                      // More than seven digits keep the last seven, then lose the first (345678).
                      TimeNameCase{"EightDigits", 12345678, "6DP5"},
                      TimeNameCase{"ATickCountPast2To31", -5, "8888"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Star-plus names -------------------------------------------------------------------------------------------

struct StarPlusCase {
  const char* name;
  const char* pattern;
  const char* dateFormat;
  common::Date date;
  TimeOfDay time;
  const char* expected;
};

void PrintTo(const StarPlusCase& c, std::ostream* os) { *os << c.name; }

class StarPlusNames : public ::testing::TestWithParam<StarPlusCase> {};

// Only shortDateFormat is set, and it alone decides the order of day and month in the date part,
// as the last case shows.
TEST_P(StarPlusNames, FollowThePattern) {
  const StarPlusCase& c = GetParam();
  common::FormatSettings format;
  format.shortDateFormat = c.dateFormat;
  EXPECT_EQ(StarPlus(c.pattern, "VC", c.date, format, c.time), c.expected);
}

// VC is the prefix of every expected name. For *+ the name is VC, the month and day 0315, T, and
// the hour and minute 1430, eleven characters with a point put after the eighth: VC0315T1.430. A
// lone * gives VC with month, day and two-digit year; an extension written after the star follows
// a point, while .TXT is dropped; + with AB gives VC, the time 090507, then .AB.
INSTANTIATE_TEST_SUITE_P(
    Patterns, StarPlusNames,
    ::testing::Values(
        StarPlusCase{"StarPlus", "*+", "MM/dd/yy", {2024, 3, 15}, {14, 30, 5}, "VC0315T1.430"},
        StarPlusCase{"PlusStar", "+*", "MM/dd/yy", {2024, 3, 15}, {14, 30, 5}, "VC0315T1.430"},
        StarPlusCase{"ALoneStar", "*", "MM/dd/yy", {2024, 3, 15}, {14, 30, 5}, "VC031524"},
        StarPlusCase{"StarPointText", "*.TXT", "MM/dd/yy", {2024, 3, 15}, {14, 30, 5}, "VC031524"},
        StarPlusCase{"StarWithAnExtension", "*XYZ", "MM/dd/yy", {2024, 3, 15}, {14, 30, 5}, "VC031524.XYZ"},
        StarPlusCase{"APlusIsTheTime", "+AB", "MM/dd/yy", {2024, 3, 15}, {9, 5, 7}, "VC090507.AB"},
        // One-digit parts get their zero, a four-digit year loses its century.
        StarPlusCase{"DayFirstShortParts", "*", "d/M/yyyy", {2024, 3, 5}, {14, 30, 5}, "VC050324"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The name check ----------------------------------------------------------------------------------------------

struct NameCheckCase {
  const char* name;
  const char* typed;
  FileFormat format;
  std::vector<platform::ui::Answer> answers;
  bool passes;
  const char* becomes;  // the name after the check
  std::string said;     // the message shown, "" for none
};

void PrintTo(const NameCheckCase& c, std::ostream* os) { *os << c.name; }

class NameChecks : public ::testing::TestWithParam<NameCheckCase> {};

TEST_P(NameChecks, PassOrSayWhy) {
  const NameCheckCase& c = GetParam();
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  // Each answer is taken by the next question the check asks, so TextMadePdf's Yes accepts the
  // renaming and TextKept's No refuses it.
  for (auto answer : c.answers) ui.queueAnswer(answer);
  // A copy, since the check may rewrite the name: a blank one is emptied, or the PDF extension is
  // added or swapped in.
  std::string name = c.typed;
  EXPECT_EQ(IsPrintFileNameOK(name, c.format), c.passes);
  EXPECT_EQ(name, c.becomes);
  // lastText is empty when the check showed nothing, which the cases with an empty said expect.
  EXPECT_EQ(ui.lastText(), c.said);
}

// Ends the messages for a forbidden character, both for a whole name and for the suffix after a
// star.
const std::string kCharacterList = "File names must not contain the characters  / \\ : * ? \" < > |";

// The cases cover a blank name emptied and refused, a blank inside refused, PDF refused as the
// extension of a data or text file, a name for PDF output getting .PDF added or, after a Yes, its
// extension replaced at the last point, and star names passing with only the part after the star
// checked, while a byte outside ASCII is refused with the whole name in the message.
INSTANTIATE_TEST_SUITE_P(
    Names, NameChecks,
    ::testing::Values(
        NameCheckCase{"Blank", "  ", FileFormat::Text, {}, false, "", "The print-to-file name must not be blank.\r"},
        NameCheckCase{"ABlankInside", "A B.TXT", FileFormat::Text, {}, false, "A B.TXT",
                      "There must be no blanks in the print-file name.\r"},
        NameCheckCase{"PdfExtensionOnText", "A.PDF", FileFormat::Data, {}, false, "A.PDF",
                      "You may not use the file extension PDF when writing a report to a data or text file."},
        NameCheckCase{"AnEqualsSign", "A=B.TXT", FileFormat::Text, {}, false, "A=B.TXT",
                      "The print-to-file name,  A=B.TXT,  is not valid.\r" + kCharacterList},
        NameCheckCase{"PdfWithoutAPoint", "REPORT", FileFormat::Pdf, {}, true, "REPORT.PDF", ""},
        NameCheckCase{"PdfInAnyCase", "cases.pdf", FileFormat::Pdf, {}, true, "cases.pdf", ""},
        NameCheckCase{"TextMadePdf", "REPORT.TXT", FileFormat::Pdf, {platform::ui::Answer::Yes}, true, "REPORT.PDF",
                      "You are creating a report in PDF format.\r\rChange REPORT.TXT to REPORT.PDF?"},
        NameCheckCase{"ThePointBeforeTheExtension", "Q1.2024.TXT", FileFormat::Pdf, {platform::ui::Answer::Yes}, true,
                      "Q1.2024.PDF", "You are creating a report in PDF format.\r\rChange Q1.2024.TXT to Q1.2024.PDF?"},
        NameCheckCase{"TextKept", "REPORT.TXT", FileFormat::Pdf, {platform::ui::Answer::No}, false, "REPORT.TXT",
                      "The print-to-file name must have a '.PDF' suffix.  Change the filename accordingly or select "
                      "a different print to file format."},
        NameCheckCase{"ALoneStar", "*", FileFormat::Text, {}, true, "*", ""},
        NameCheckCase{"StarPlus", "*+", FileFormat::Text, {}, true, "*+", ""},
        NameCheckCase{"ASuffixWithABracket", "*A[", FileFormat::Text, {}, false, "*A[",
                      "The print-to-file name suffix,  A[,  is not valid.\r" + kCharacterList},
        NameCheckCase{"ALetterOutsideAscii", "*.\xC4", FileFormat::Text, {}, false, "*.\xC4",
                      "The print-to-file name,  *.\xC4,  is not valid.\rUse only the letters A to Z (without "
                      "accents), the digits 0 to 9 and plain signs such as . - _ in the print file name."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NameEdit, TypedCharactersAndLengths) {
  // TypedCharRefusal judges one typed character, answering a message for a refused one and nothing
  // otherwise; * and + pass while typing and are judged later by their placement.
  EXPECT_EQ(TypedCharRefusal('='), "Do not use characters  / \\ : ? \" < > | , = [ ] in the print file name");
  EXPECT_FALSE(TypedCharRefusal('*'));
  EXPECT_FALSE(TypedCharRefusal('+'));
  EXPECT_FALSE(TypedCharRefusal('Q'));
  EXPECT_EQ(TypedCharRefusal(U'\u00DC'), "Use only the letters A to Z (without accents), the digits 0 to 9 and plain "
                                          "signs such as . - _ in the print file name.");

  // At most eight characters before the point and three after. ABCDEFGH.TXT1, thirteen characters,
  // is called too long as a whole name, while ABC.TEXT, eight characters in all, fails on its
  // four-character extension.
  EXPECT_FALSE(EditFileNameRefusal("REPORT.TXT"));
  EXPECT_FALSE(EditFileNameRefusal("ABCDEFGH"));
  const std::string rule =
      "\r\rA print file name has at most 8 characters, then a point and an extension of at most 3 characters (such "
      "as CLIENTS.TXT).";
  EXPECT_EQ(EditFileNameRefusal("ABCDEFGHI"), "File name is too long!" + rule);
  EXPECT_EQ(EditFileNameRefusal("ABCDEFGHI.TX"), "File name is too long!" + rule);
  EXPECT_EQ(EditFileNameRefusal("ABCDEFGH.TXT1"), "File name is too long!" + rule);
  EXPECT_EQ(EditFileNameRefusal("ABC.TEXT"), "File extension is too long!" + rule);
  EXPECT_EQ(EditFileNameRefusal("A B"), "There must be no blanks in the print-file name.");

  // * and + may stand only in the first two places, and a name using them must start with one: A*
  // fails the first rule, *A+ the second.
  EXPECT_FALSE(StarPlusPlacementRefusal("+*"));
  EXPECT_FALSE(StarPlusPlacementRefusal("*.TXT"));
  EXPECT_EQ(StarPlusPlacementRefusal("A*"),
            "To use the *+ feature, the first character of the file name must be a * or a +.");
  EXPECT_EQ(StarPlusPlacementRefusal("*A+"), "Use * and/or + only in first two positions of file name.");
}

TEST(NameEdit, TheExtensionFollowsTheFormatAtTheLastPoint) {
  // Only the extension after the last point changes: Text swaps a PDF extension for TXT but leaves
  // any other, such as CSV, Data leaves PDF as it is, and an empty name stays empty.
  EXPECT_EQ(MatchExtensionToFormat("REPORT.TXT", FileFormat::Pdf), "REPORT.PDF");
  EXPECT_EQ(MatchExtensionToFormat("REPORT", FileFormat::Pdf), "REPORT.PDF");
  EXPECT_EQ(MatchExtensionToFormat("Q1.2024.TXT", FileFormat::Pdf), "Q1.2024.PDF");
  EXPECT_EQ(MatchExtensionToFormat("REPORT.PDF", FileFormat::Text), "REPORT.TXT");
  EXPECT_EQ(MatchExtensionToFormat("A.PDF.CSV", FileFormat::Text), "A.PDF.CSV");
  EXPECT_EQ(MatchExtensionToFormat("REPORT.PDF", FileFormat::Data), "REPORT.PDF");
  EXPECT_EQ(MatchExtensionToFormat("", FileFormat::Pdf), "");
}

// ---- The print file on the run line ---------------------------------------------------------------------------------

TEST(RunLinePath, InsideTheDataFolderRelativeElseWhole) {
  // Inside the data folder the form is relative, with or without a trailing slash, else whole;
  // either form holds at most 42 characters, so the 44-character relative form and a 43-character
  // whole path are refused.
  const std::string data = "/srv/office";
  EXPECT_EQ(RunLinePrintFile("/srv/office/reports/out.txt", data), "reports/out.txt");
  EXPECT_EQ(RunLinePrintFile("/srv/office/reports/out.txt", data + "/"), "reports/out.txt");
  const std::string longInside = "/srv/office/" + std::string(38, 'r') + "/x.txt";  // 44 characters inside
  EXPECT_FALSE(RunLinePrintFile(longInside, data));
  const std::string fits = "/tmp/" + std::string(33, 'a') + ".txt";  // 42 characters
  ASSERT_EQ(fits.size(), 42u);
  EXPECT_EQ(RunLinePrintFile(fits, data), fits);
  EXPECT_FALSE(RunLinePrintFile("/tmp/" + std::string(34, 'a') + ".txt", data));
  // A folder that only begins like the data folder is another folder.
  EXPECT_EQ(RunLinePrintFile("/srv/office2/out.txt", data), "/srv/office2/out.txt");
  // DoPrintPathFileName joins folder and name with one slash whether or not the folder ends with
  // one.
  EXPECT_EQ(DoPrintPathFileName("/srv/office/reports/", "OUT.TXT"), "/srv/office/reports/OUT.TXT");
  EXPECT_EQ(DoPrintPathFileName("/srv/office/reports", "OUT.TXT"), "/srv/office/reports/OUT.TXT");
}

// ---- Files claimed under time names ------------------------------------------------------------------------------------

TEST(ClaimedFiles, ANameThatIsTakenIsNeverShared) {
  testing_support::TempFolder folder;
  SteppingClock clock(46656 * 11);  // "A888", then "A880", "A881", ...
  const FileNamer name = [](const std::string& timeName) { return "VC" + timeName + ".txt"; };
  // Each claim takes a time name from the clock and creates the file with the given text; a name
  // whose file already exists is passed over for the next one.
  const ClaimedFile first = ClaimTimeNamedFile(folder.path(), name, "one\r\n", clock);
  ASSERT_TRUE(first.claimed) << first.error;
  EXPECT_EQ(first.timeName, "A888");
  // Another workstation claims the next name first.
  folder.write("VCA880.txt", "theirs");
  // VCA880.txt exists, so this claim skips A880, takes A881 and leaves the other workstation's
  // file as it was.
  const ClaimedFile second = ClaimTimeNamedFile(folder.path(), name, "two\r\n", clock);
  ASSERT_TRUE(second.claimed) << second.error;
  EXPECT_EQ(second.timeName, "A881");
  EXPECT_EQ(testing_support::TempFolder::read(folder / "VCA880.txt"), "theirs");
  EXPECT_EQ(testing_support::TempFolder::read(second.path), "two\r\n");

  // A folder that does not exist gives no claim, and the error names that folder.
  const ClaimedFile failed = ClaimTimeNamedFile(folder / "missing", name, "", clock);
  EXPECT_FALSE(failed.claimed);
  EXPECT_NE(failed.error.find("missing"), std::string::npos) << failed.error;
}

TEST(ClaimedFiles, TheScreenFileIsClaimedUnlessForAStackEntry) {
  testing_support::TempFolder folder;
  SteppingClock clock(46656 * 12);
  PrintChoices choices;
  // Not for a stack entry, DoViewer claims a screen file named by prefix, time name and
  // workstation ID, here VT, B888 and 07, and sets the choices to screen output into the screen
  // print file.
  ASSERT_TRUE(DoViewer(choices, {folder.path(), "VT", "07", false}, clock));
  EXPECT_EQ(choices.TimeName, "B888");
  EXPECT_TRUE(std::filesystem::exists(folder / "VTB88807"));
  EXPECT_TRUE(choices.ScreenOutput);
  EXPECT_EQ(choices.DestinationCode, kFileOrScreen);
  EXPECT_EQ(choices.PrintFile, kScreenPrintFile);

  PrintChoices stacked;
  // For a stack entry no file is made, so even a missing folder succeeds, with no time name and
  // only the screen print file set.
  ASSERT_TRUE(DoViewer(stacked, {folder / "missing", "VT", "07", true}, clock));
  EXPECT_TRUE(stacked.TimeName.empty());
  EXPECT_EQ(stacked.PrintFile, kScreenPrintFile);

  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  PrintChoices failed;
  failed.DestinationCode = kFileOrScreen;
  // Failing to create the file answers false, drops the destination to kNoOutput, leaves no time
  // name and shows a message naming the file's path.
  EXPECT_FALSE(DoViewer(failed, {folder / "missing", "VT", "07", false}, clock));
  EXPECT_EQ(failed.DestinationCode, kNoOutput);
  EXPECT_TRUE(failed.TimeName.empty());
  EXPECT_EQ(ui.lastText().rfind("Unable to create the file " + folder / "missing/VT", 0), 0u) << ui.lastText();
}

// A server office's screen file is made in the run's local folder; no
// message ever names the server's connection text.
TEST(ClaimedFiles, AServerOfficesScreenFileIsMadeInItsLocalRunFolder) {
  testing_support::TempFolder runtime;
  // XDG_RUNTIME_DIR is pointed at a temporary folder and put back, or unset if it was unset,
  // before any assertion can end the test.
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = before ? before : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped(ui);
  SteppingClock clock(46656 * 12);
  PrintChoices choices;
  // The connection text is passed as the data folder; the screen file is made in the run folder
  // for it, inside the vexo-run folder of XDG_RUNTIME_DIR, with no message shown.
  const bool made = DoViewer(choices, {"postgresql://db.example-law.com/office", "VT", "07", false}, clock);
  const std::string runFolder = common::RunFolder("postgresql://db.example-law.com/office");
  before ? ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
  ASSERT_TRUE(made) << ui.lastText();
  EXPECT_TRUE(ui.shown().empty()) << ui.lastText();
  EXPECT_EQ(runFolder.rfind(runtime.path() + "/vexo-run/", 0), 0u) << runFolder;
  EXPECT_TRUE(std::filesystem::exists(runFolder + "/VT" + choices.TimeName + "07"));
  EXPECT_TRUE(choices.ScreenOutput);
}

}  // namespace
}  // namespace vexo::printing
