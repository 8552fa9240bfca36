#include "platform/fonts/fonts.h"

#include <gtest/gtest.h>

#include "tests/platform/temp_folder.h"

namespace platform::fonts {
namespace {

// Returns the text after the last slash. With no slash, rfind gives npos, npos + 1 wraps to 0, and
// the whole path comes back.
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

TEST(FontMap, BuiltInMapReadsAndNamesTheStandIns) {
  const FontMap& map = builtInFontMap();
  const FileEntry* cour = map.file("COUR.TTF");
  ASSERT_NE(cour, nullptr);
  EXPECT_EQ(cour->face, "Courier New");
  EXPECT_EQ(cour->style, Style::Regular);
  ASSERT_NE(map.file("ConsolaB.ttf"), nullptr);
  EXPECT_EQ(map.file("ConsolaB.ttf")->style, Style::Bold);
  // Face look-up ignores case: both spellings find the entry.
  ASSERT_NE(map.face("courier new"), nullptr);
  EXPECT_EQ(map.face("Courier New")->standIn, "Liberation Mono");
  EXPECT_EQ(map.face("Arial")->standIn, "Liberation Sans");
  EXPECT_EQ(map.face("Times New Roman")->standIn, "Liberation Serif");
}

// A font map line that must fail, with a phrase its error message must contain.
struct BadLine {
  const char* name;
  const char* text;
  const char* fault;
};

TEST(FontMap, MalformedLinesAreNamed) {
  // A line has a kind, file or face, and fields separated by bars. A file line needs four fields,
  // a known style and a bare file name; a face line needs three fields and a non-empty face.
  const BadLine cases[] = {
      {"unknown kind", "font | a.ttf | A | Regular", "unknown kind"},
      {"file line short", "file | a.ttf | A", "four fields"},
      {"unknown style", "file | a.ttf | A | Heavy", "unknown style"},
      {"folder in file name", "file | x/a.ttf | A | Bold", "no folder"},
      {"face line long", "face | A | B | C", "three fields"},
      {"empty face", "face |  | B", "empty face"},
  };
  for (const auto& c : cases) {
    try {
      parseFontMap(std::string("# comment\n\n") + c.text + "\n");
      // Reaching here means the bad line was accepted.
      ADD_FAILURE() << c.name;
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("line 3"), std::string::npos) << c.name << ": " << what;
      EXPECT_NE(what.find(c.fault), std::string::npos) << c.name << ": " << what;
    }
  }
}

struct FileCase {
  const char* windowsName;
  const char* expectedFile;  // the installed stand-in (fonts-liberation2)
};

TEST(FindFontFile, WindowsNamesFindTheirStandIns) {
  const FileCase cases[] = {
      {"Cour.ttf", "LiberationMono-Regular.ttf"},
      {"CourBd.ttf", "LiberationMono-Bold.ttf"},
      {"Arial.ttf", "LiberationSans-Regular.ttf"},
      {"Times.ttf", "LiberationSerif-Regular.ttf"},
      {"timesbi.ttf", "LiberationSerif-BoldItalic.ttf"},
      {"ConsolaB.ttf", "LiberationMono-Bold.ttf"},
      {"UbuntuMono-B.ttf", "LiberationMono-Bold.ttf"},
  };
  for (const auto& c : cases) {
    const auto file = findFontFile(c.windowsName);
    ASSERT_TRUE(file) << c.windowsName;
    EXPECT_EQ(baseName(*file), c.expectedFile) << c.windowsName;
  }
}

TEST(FindFontFile, InstalledFileIsFoundByItsOwnName) {
  // The name of an installed file finds that file directly, regardless of case.
  const auto file = findFontFile("liberationserif-italic.ttf");
  ASSERT_TRUE(file);
  EXPECT_EQ(baseName(*file), "LiberationSerif-Italic.ttf");
}

TEST(FindFontFile, UnknownNamesAndPathsFindNothing) {
  EXPECT_FALSE(findFontFile("NoSuchFont.ttf"));
  // An empty name finds nothing, and so does any name with a folder part, whether it uses a slash
  // or a backslash.
  EXPECT_FALSE(findFontFile(""));
  EXPECT_FALSE(findFontFile("../Cour.ttf"));
  EXPECT_FALSE(findFontFile("fonts\\Cour.ttf"));
}

TEST(FindFace, FaceOrStandInOrSubstitute) {
  // findFace accepts an installed face or a mapped Windows face. findFaceOrSubstitute gives some
  // face even when the name is unknown.
  EXPECT_TRUE(findFace("Liberation Sans", Style::Bold));
  EXPECT_TRUE(findFace("Arial", Style::Italic));
  EXPECT_FALSE(findFace("No Such Face At All", Style::Regular));
  EXPECT_TRUE(findFaceOrSubstitute("No Such Face At All", Style::Regular));
}

TEST(FontFile, MetricsOfAMonospacedFace) {
  auto file = FontFile::open(*findFontFile("Cour.ttf"));
  const FontMetrics& m = file->metrics();
  EXPECT_EQ(m.postScriptName, "LiberationMono");
  EXPECT_TRUE(m.fixedPitch);
  EXPECT_TRUE(m.embeddableTrueType);
  EXPECT_FALSE(m.italic);
  // Descent is negative because it lies below the baseline; the left edge of the bounding box is
  // negative too.
  EXPECT_GT(m.ascent, 700);
  EXPECT_LT(m.descent, -100);
  EXPECT_GT(m.capHeight, 500);
  EXPECT_LT(m.bbox[0], 0);
  for (char32_t c : {U'A', U'i', U'\u20AC', U' '}) EXPECT_EQ(file->advance(c), 600);
  EXPECT_NE(file->glyphIndex(U'A'), 0u);
  // Glyph index 0 means the font lacks the character.
  EXPECT_EQ(file->glyphIndex(U'\u4E00'), 0u);  // not in the font
}

TEST(FontFile, MetricsOfProportionalAndItalicFaces) {
  auto sans = FontFile::open(*findFontFile("Arial.ttf"));
  EXPECT_EQ(sans->advance(U'A'), 667);  // Arial's own width
  EXPECT_EQ(sans->advance(U'i'), 222);
  EXPECT_FALSE(sans->metrics().fixedPitch);
  EXPECT_FALSE(sans->metrics().serif);
  auto serif = FontFile::open(*findFontFile("timesi.ttf"));
  EXPECT_TRUE(serif->metrics().italic);
  // An italic face reports a negative italic angle.
  EXPECT_LT(serif->metrics().italicAngle, 0);
  EXPECT_TRUE(serif->metrics().serif);
}

TEST(FontFile, FilesThatAreNoFontsFail) {
  testing_support::TempFolder folder;
  const std::string notFont = folder.write("notes.ttf", "this is text, not a font");
  // A file that is not a font and a missing file both throw FontError.
  EXPECT_THROW(FontFile::open(notFont), FontError);
  EXPECT_THROW(FontFile::open(folder / "missing.ttf"), FontError);
}

}  // namespace
}  // namespace platform::fonts
