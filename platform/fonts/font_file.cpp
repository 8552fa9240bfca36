// Font metrics through FreeType, in thousandths of an em: what a PDF font
// descriptor and its width table need, read from the font's own tables.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/fonts/fonts.h"

namespace platform::fonts {

// Owns the FreeType library and face of one FontFile. The face is released before the library that
// made it. Either may still be null when open throws part way.
struct FontFile::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // For example, units_per_EM 2048 gives 1000/2048 ≈ 0.488, so 1229 font units become 600.
  double scale = 1;  // thousandths of an em per font unit
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

namespace {

// Rounds to the nearest integer, halves away from zero. For example, 1024 units at scale 1000/2048
// give 500.
int scaled(double units, double scale) { return static_cast<int>(std::lround(units * scale)); }

// The top of a glyph's outline in font units, or nothing when it has none.
std::optional<long> glyphTop(FT_Face face, char32_t cp) {
  const FT_UInt g = FT_Get_Char_Index(face, cp);
  // Loads unscaled and unhinted so the metrics stay in font units. A character the font lacks
  // (index 0), or a glyph that fails to load, gives nothing.
  if (!g || FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) return std::nullopt;
  // A glyph of zero height, such as a blank, has no outline top to report.
  if (face->glyph->metrics.height == 0) return std::nullopt;
  return face->glyph->metrics.horiBearingY;
}

// Reads only the first four bytes. A file that is shorter or unreadable leaves the stream failed,
// and the answer is false.
bool startsWithCollectionTag(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char tag[4] = {};
  in.read(tag, 4);
  return in && std::memcmp(tag, "ttcf", 4) == 0;
}

}  // namespace

FontFile::FontFile(std::string path) : m_path(std::move(path)), m_impl(std::make_unique<Impl>()) {}

FontFile::~FontFile() = default;

std::unique_ptr<FontFile> FontFile::open(const std::string& path) {
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<FontFile> file(new FontFile(path));
  Impl& im = *file->m_impl;
  // If anything below throws, `file` is destroyed and Impl's destructor frees whatever was already
  // set up.
  if (FT_Init_FreeType(&im.library)) throw FontError("The font library cannot be started.");
  if (FT_New_Face(im.library, path.c_str(), 0, &im.face)) {
    throw FontError("The file \"" + path + "\" cannot be read as a font.");
  }
  FT_Face face = im.face;
  // A units_per_EM of 0 would divide by zero in the scale below.
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    throw FontError("The font \"" + path + "\" is not a scalable font.");
  }
  im.scale = 1000.0 / face->units_per_EM;
  const double s = im.scale;
  FontMetrics& m = file->m_metrics;
  const char* ps = FT_Get_Postscript_Name(face);
  m.familyName = face->family_name ? face->family_name : "";
  // Without a PostScript name, the family name with its spaces dropped stands in: "Courier New"
  // becomes "CourierNew".
  if (ps && *ps) {
    m.postScriptName = ps;
  } else {
    for (char c : m.familyName) {
      if (c != ' ') m.postScriptName.push_back(c);
    }
  }
  const auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  // Throughout, an OS/2 table whose version is 0xFFFF is treated as absent. The Win metrics are
  // unsigned, with the descent positive below the baseline, so it is negated here. FreeType's
  // descender is already negative.
  if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
    m.ascent = scaled(os2->usWinAscent, s);
    m.descent = -scaled(os2->usWinDescent, s);
  } else {
    m.ascent = scaled(face->ascender, s);
    m.descent = scaled(face->descender, s);
  }
  // The leading is the line height beyond ascender minus descender, clamped at 0. For example,
  // height 2355, ascender 1854 and descender -434 give 67 units.
  m.leading = std::max(0, scaled(face->height - (face->ascender - face->descender), s));
  m.bbox = {scaled(face->bbox.xMin, s), scaled(face->bbox.yMin, s), scaled(face->bbox.xMax, s),
            scaled(face->bbox.yMax, s)};
  // sCapHeight and sxHeight are only read from OS/2 version 2 on. Otherwise the top of 'H' (or
  // 'x') is measured, and failing that a fraction is used.
  if (os2 && os2->version != 0xFFFF && os2->version >= 2 && os2->sCapHeight > 0) {
    m.capHeight = scaled(os2->sCapHeight, s);
  } else if (auto top = glyphTop(face, U'H')) {
    m.capHeight = scaled(static_cast<double>(*top), s);
  } else {
    // This is integer arithmetic: an ascent of 905 gives 6335 / 10 = 633.
    m.capHeight = m.ascent * 7 / 10;
  }
  if (os2 && os2->version != 0xFFFF && os2->version >= 2 && os2->sxHeight > 0) {
    m.xHeight = scaled(os2->sxHeight, s);
  } else if (auto top = glyphTop(face, U'x')) {
    m.xHeight = scaled(static_cast<double>(*top), s);
  } else {
    // Half the cap height, truncated: 633 gives 316.
    m.xHeight = m.capHeight / 2;
  }
  // The post table keeps the angle as 16.16 fixed point, so -786432 becomes -12.0 degrees.
  m.italicAngle = post ? post->italicAngle / 65536.0 : 0.0;
  const int weight = os2 && os2->version != 0xFFFF ? os2->usWeightClass : 400;
  // The usual estimate of the dominant vertical stem from the weight class.
  m.stemV = static_cast<int>(std::lround(50 + std::pow(weight / 65.0, 2)));
  m.avgWidth = os2 && os2->version != 0xFFFF ? scaled(os2->xAvgCharWidth, s) : 0;
  m.maxWidth = scaled(face->max_advance_width, s);
  m.fixedPitch = FT_IS_FIXED_WIDTH(face) || (post && post->isFixedPitch);
  if (os2 && os2->version != 0xFFFF) {
    // The high byte of sFamilyClass is the class. Classes 1 to 5 and 7 count as serif. Class 0
    // falls back to PANOSE: family kind 2 with a serif style byte of 2 to 10. Without a usable
    // OS/2 table, serif stays false.
    const int familyClass = os2->sFamilyClass >> 8;
    if (familyClass != 0) {
      m.serif = familyClass == 1 || familyClass == 2 || familyClass == 3 || familyClass == 4 ||
                familyClass == 5 || familyClass == 7;
    } else {
      m.serif = os2->panose[0] == 2 && os2->panose[1] >= 2 && os2->panose[1] <= 10;
    }
  }
  // A non-zero post italic angle also marks the font italic, even without FreeType's style flag.
  m.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) || m.italicAngle != 0;
  m.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  FT_ULong glyfLength = 0;
  // A null buffer only asks for the table's length. A result of 0 means the glyf table exists.
  const bool hasGlyf = FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &glyfLength) == 0;
  // num_faces above 1 means a collection. The tag check also rejects a collection file that holds
  // a single face.
  m.embeddableTrueType = FT_IS_SFNT(face) && hasGlyf && face->num_faces == 1 &&
                         !startsWithCollectionTag(path);
  return file;
}

unsigned FontFile::glyphIndex(char32_t codePoint) const {
  return FT_Get_Char_Index(m_impl->face, codePoint);
}

int FontFile::advance(char32_t codePoint) const {
  // A character the font lacks has index 0, so it measures as glyph 0. If the advance cannot be
  // read, the result is 0.
  const FT_UInt g = FT_Get_Char_Index(m_impl->face, codePoint);
  FT_Fixed adv = 0;
  if (FT_Get_Advance(m_impl->face, g, FT_LOAD_NO_SCALE, &adv)) return 0;
  return scaled(static_cast<double>(adv), m_impl->scale);
}

}  // namespace platform::fonts
