/*
 * Subsets real system fonts with subsetTrueType and loads the result back into FreeType to check
 * it. Used glyphs, including the parts of a composite, keep their outlines under their original
 * numbers, while unused glyphs lose their outlines but keep their advance, and the result must be
 * under a third of the full size. Damaged or empty input gives no subset. subsetTag gives six
 * capital letters that stay the same for one name and differ for another.
 */
#include "vellumpress/truetype_subset.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <sstream>

#include "platform/fonts/fonts.h"

namespace vellum {
namespace {

std::string fontBytes(const char* windowsName) {
  // The font must be found, since the lookup's result is dereferenced without a check.
  std::ifstream in(*platform::fonts::findFontFile(windowsName), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Loads a font from memory and tells whether a glyph has an outline.
class LoadedFont {
 public:
  // FreeType reads the face from this memory for as long as the face lives, so the bytes are kept
  // in m_bytes, and the destructor releases the face before the library.
  explicit LoadedFont(const std::string& bytes) : m_bytes(bytes) {
    FT_Init_FreeType(&m_library);
    m_ok = FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte*>(m_bytes.data()),
                              static_cast<FT_Long>(m_bytes.size()), 0, &m_face) == 0;
  }
  ~LoadedFont() {
    if (m_ok) FT_Done_Face(m_face);
    FT_Done_FreeType(m_library);
  }
  bool ok() const { return m_ok; }
  unsigned glyph(char32_t c) const { return FT_Get_Char_Index(m_face, c); }
  bool hasOutline(char32_t c) const {
    // FT_LOAD_NO_SCALE keeps font units. A glyph that fails to load counts as having no outline.
    if (FT_Load_Glyph(m_face, glyph(c), FT_LOAD_NO_SCALE)) return false;
    return m_face->glyph->outline.n_points > 0;
  }
  long advance(char32_t c) const {
    FT_Load_Glyph(m_face, glyph(c), FT_LOAD_NO_SCALE);
    return m_face->glyph->advance.x;
  }

 private:
  std::string m_bytes;
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
  bool m_ok = false;
};

TEST(TrueTypeSubset, KeepsTheUsedGlyphsAndTheirNumbers) {
  const std::string full = fontBytes("Arial.ttf");
  const LoadedFont original(full);
  ASSERT_TRUE(original.ok());
  // "Å" is a composite of "A" and the ring: its parts must come along.
  const std::vector<std::uint16_t> used = {static_cast<std::uint16_t>(original.glyph(U'H')),
                                           static_cast<std::uint16_t>(original.glyph(U'\u00C5'))};
  const auto subset = subsetTrueType(full, used);
  ASSERT_TRUE(subset);
  EXPECT_LT(subset->size(), full.size() / 3);
  const LoadedFont cut(*subset);
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ(cut.glyph(U'H'), original.glyph(U'H'));
  EXPECT_TRUE(cut.hasOutline(U'H'));
  EXPECT_TRUE(cut.hasOutline(U'\u00C5'));
  EXPECT_FALSE(cut.hasOutline(U'Q'));               // not used: emptied
  EXPECT_EQ(cut.advance(U'Q'), original.advance(U'Q'));  // metrics stay
}

TEST(TrueTypeSubset, DamagedFontsAreLeftWhole) {
  const std::string full = fontBytes("Cour.ttf");
  EXPECT_FALSE(subsetTrueType(full.substr(0, 200), {36}));
  EXPECT_FALSE(subsetTrueType("", {}));
  EXPECT_FALSE(subsetTrueType(std::string(64, '\xFF'), {}));
  std::string badDirectory = full;
  // The 12-byte header is followed by 16-byte table records whose offset field starts at byte 8,
  // so this sets the high byte of the first record's offset.
  badDirectory[12 + 8] = '\x7F';  // first table's offset far past the end
  EXPECT_FALSE(subsetTrueType(badDirectory, {36}));
}

TEST(TrueTypeSubset, TagsAreSixLettersAndStable) {
  const std::string tag = subsetTag("LiberationMono/F12");
  ASSERT_EQ(tag.size(), 6u);
  for (char c : tag) EXPECT_TRUE(c >= 'A' && c <= 'Z');
  EXPECT_EQ(subsetTag("LiberationMono/F12"), tag);
  EXPECT_NE(subsetTag("LiberationMono/F13"), tag);
}

}  // namespace
}  // namespace vellum
