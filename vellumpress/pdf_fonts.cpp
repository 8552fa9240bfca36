// The standard fonts and TrueType embedding.
#include "vellumpress/pdf_fonts.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/text/cp1252.h"
#include "vellumpress/pdf_doc.h"
#include "vellumpress/pdf_format.h"
#include "vellumpress/truetype_subset.h"

namespace vellum {

using platform::fonts::Style;
using platform::text::cp1252ToUnicode;

namespace {

struct StandardFont {
  const char* baseName;
  const char* widthFace;
  Style style;
};

// /F0 to /F11 in this order. Each variant is measured from its own face, so
// bold and italic text is measured as wide as it is shown.
constexpr StandardFont kStandardFonts[] = {
    {"Courier", "Courier New", Style::Regular},
    {"Helvetica", "Arial", Style::Regular},
    {"Times-Roman", "Times New Roman", Style::Regular},
    {"Courier-Bold", "Courier New", Style::Bold},
    {"Helvetica-Bold", "Arial", Style::Bold},
    {"Times-Bold", "Times New Roman", Style::Bold},
    {"Courier-Oblique", "Courier New", Style::Italic},
    {"Helvetica-Oblique", "Arial", Style::Italic},
    {"Times-Italic", "Times New Roman", Style::Italic},
    {"Courier-BoldOblique", "Courier New", Style::BoldItalic},
    {"Helvetica-BoldOblique", "Arial", Style::BoldItalic},
    {"Times-BoldItalic", "Times New Roman", Style::BoldItalic},
};

constexpr const char* kFileNotFound = "Error - file not found";
constexpr const char* kFaceNameVoid = "Error - Font Name Void, please use a valid Font Name!";

// False for an empty path, for a path stat cannot reach, and for anything that is not a regular
// file, such as a directory; embedTrueType then tries the name as a bare font file name instead.
bool isRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads in binary mode so the font bytes come through unchanged; an open failure reports the
// system's errno text, and a failure during the read throws without it.
std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw PdfError("The font file \"" + path + "\" cannot be read: " + std::strerror(errno) + ".");
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) throw PdfError("The font file \"" + path + "\" cannot be read.");
  return std::move(buffer).str();
}

// An indirect reference "n 0 R"; every object this writer makes has generation 0.
void appendRef(std::string& out, int32_t number) {
  appendInt(out, number);
  out += " 0 R";
}

}  // namespace

// The lock is held through the measuring, so two threads asking for the same face and style
// measure it once; the returned reference stays valid because std::map never moves its nodes. A
// failure throws before anything is cached, so the next call tries again.
const std::array<int, 256>& MeasureFaceWidths(const std::string& face, Style style) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, Style>, std::array<int, 256>> cache;
  std::lock_guard lock(mutex);
  const auto key = std::make_pair(face, style);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // findFaceOrSubstitute may give another installed face in place of the one named.
  const auto path = platform::fonts::findFaceOrSubstitute(face, style);
  if (!path) throw PdfError("No installed font can measure the face \"" + face + "\".");
  std::array<int, 256> widths{};
  try {
    widths = measureFileWidths(*platform::fonts::FontFile::open(*path));
  } catch (const platform::fonts::FontError& e) {
    throw PdfError(e.what());
  }
  return cache.emplace(key, widths).first->second;
}

// Only codes 30-255 (226 entries) are measured; codes 0-29 keep the zero of the value-initialised
// array. Each code is first turned into its Unicode character, and the file's advance for that
// character is stored.
std::array<int, 256> measureFileWidths(const platform::fonts::FontFile& file) {
  std::array<int, 256> widths{};
  for (int code = 30; code < 256; ++code) {
    widths.at(code) = file.advance(cp1252ToUnicode(static_cast<unsigned char>(code)));
  }
  return widths;
}

// Writes exactly 226 numbers for codes 30-255, each followed by a blank, to match /FirstChar 30
// and /LastChar 255; a width of 600 gives "600 ". The reserve assumes about four characters per
// entry.
std::string widthsText(const std::array<int, 256>& widths) {
  std::string out;
  out.reserve(226 * 4);
  for (int code = 30; code < 256; ++code) {
    appendInt(out, widths.at(code));
    out.push_back(' ');
  }
  return out;
}

// Skips blanks, CR and LF, then reads up to 226 integers into codes 30 onward, stopping at the
// first text that is not a number and leaving the remaining entries unchanged; "250 333 x" sets
// codes 30 and 31 only. A tab also stops it, and from_chars takes a leading "-" but not "+".
void ParseGlyphWidths(std::array<int, 256>& widths, const std::string& text) {
  const char* p = text.data();
  const char* end = p + text.size();
  for (int i = 0; i < 226; ++i) {
    while (p < end && (*p == ' ' || *p == '\r' || *p == '\n')) ++p;
    int value = 0;
    const auto [next, ec] = std::from_chars(p, end, value);
    if (ec != std::errc()) break;
    widths.at(30 + i) = value;
    p = next;
  }
}

// Keeps only printable ASCII from 0x21 to 0x7E and drops the PDF delimiters and "#", so "Foo
// Bar(1)" becomes "FooBar1"; when nothing is left, "Font" is used so the name is never empty.
std::string pdfNameBody(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (c > 0x20 && c < 0x7F && !std::strchr("()<>[]{}/%#", c)) out.push_back(static_cast<char>(c));
  }
  return out.empty() ? std::string("Font") : out;
}

// Bits of the PDF descriptor flags: 1 fixed pitch, 2 serif, 32 nonsymbolic, 64 italic; a serif
// italic face gives 32 | 2 | 64 = 98.
int descriptorFlags(const platform::fonts::FontMetrics& m, bool fixedPitch) {
  int flags = 32;  // nonsymbolic: the glyphs are named by WinAnsiEncoding
  if (fixedPitch) flags |= 1;
  if (m.serif) flags |= 2;
  if (m.italic) flags |= 64;
  return flags;
}

// ---- TPDFDoc font operations ---------------------------------------------------

void TPDFDoc::WriteStandardFonts() {
  // Each entry takes the next object number and the next /F number, in table order, so a font's
  // resource name depends on this order.
  for (const auto& sf : kStandardFonts) {
    TPDFFont font;
    font.ObjectNumber = NextObjectNumber();
    const auto& widths = MeasureFaceWidths(sf.widthFace, sf.style);
    font.BaseName = sf.baseName;
    font.ResourceName = "/F" + std::to_string(NextFontNumber());
    std::string& v = font.FontValue;
    appendInt(v, font.ObjectNumber);
    // A standard Type1 font is not embedded: the object names the font and holds the 226 widths
    // inline.
    v += " 0 obj\r\n<</Type/Font\r\n/Subtype/Type1\r\n/Encoding /WinAnsiEncoding\r\n/BaseFont/";
    v += sf.baseName;
    v += "\r\n/FirstChar 30/LastChar 255\r\n/Widths [ ";
    v += widthsText(widths);
    v += "]\r\n>>\r\nendobj\r\n";
    font.Widths = widths;
    Fonts.push_back(std::move(font));
  }
}

std::string TPDFDoc::AddTrueTypeFont(const std::string& faceName, const std::string& filePath) {
  // The three public entry points differ only in the Embedding mode, the scale factor (1.0 when
  // unused) and the fixed spacing (0 when unused).
  return embedTrueType(faceName, filePath, Embedding::Measured, 1.0, 0);
}

std::string TPDFDoc::AddTrueTypeFontScaled(const std::string& faceName,
                                           const std::string& filePath, double factor) {
  return embedTrueType(faceName, filePath, Embedding::Scaled, factor, 0);
}

std::string TPDFDoc::AddMonospacedFont(const std::string& faceName, const std::string& filePath,
                                       int32_t spacing) {
  return embedTrueType(faceName, filePath, Embedding::Monospaced, 1.0, spacing);
}

// Returns the new resource name, or one of the two error strings for a missing file or an empty
// face name; a file that is unreadable, unparsable or not embeddable throws PdfError instead.
std::string TPDFDoc::embedTrueType(const std::string& faceName, const std::string& filePath,
                                   Embedding how, double factor, int32_t spacing) {
  // A bare Windows font file name ("Cour.ttf") means the installed font of
  // that name, or its stand-in.
  std::string path = filePath;
  if (!isRegularFile(path)) {
    // A path that contains a separator and is not a regular file fails at once; only a bare name
    // is looked up among the installed fonts.
    const bool bare = path.find('/') == std::string::npos && path.find('\\') == std::string::npos;
    const auto found = bare ? platform::fonts::findFontFile(path) : std::nullopt;
    if (!found) return kFileNotFound;
    path = *found;
  }
  // The file is checked before the face name, so a call where both are wrong reports the missing
  // file.
  if (faceName.empty()) return kFaceNameVoid;

  // Everything is read and checked before the document changes.
  auto program = std::make_shared<FontProgram>();
  program->bytes = readWholeFile(path);
  std::array<int, 256> measured{};
  try {
    const auto file = platform::fonts::FontFile::open(path);
    program->metrics = file->metrics();
    measured = measureFileWidths(*file);
    // Glyph indices are kept for all 256 codes, 0-29 included, even though widths start at 30; the
    // cast keeps 16 bits, the size of a TrueType glyph index.
    for (int code = 0; code < 256; ++code) {
      program->glyphs.at(code) = static_cast<std::uint16_t>(
          file->glyphIndex(cp1252ToUnicode(static_cast<unsigned char>(code))));
    }
  } catch (const platform::fonts::FontError& e) {
    throw PdfError(e.what());
  }
  const auto& m = program->metrics;
  if (!m.embeddableTrueType) {
    throw PdfError("The font file \"" + path + "\" is not a single TrueType font and cannot be embedded.");
  }

  std::array<int, 256> widths{};
  std::string widthsArray;
  if (how == Embedding::Monospaced) {
    // Every width is the given spacing. The text breaks the line after each 19 numbers: 11 breaks,
    // then 17 numbers on the last line.
    for (int code = 30; code < 256; ++code) widths.at(code) = spacing;
    for (int i = 0; i < 226; ++i) {
      appendInt(widthsArray, spacing);
      widthsArray.push_back(' ');
      if (i % 19 == 18) widthsArray += kCRLF;
    }
  } else {
    widths = measured;
    // Scaling changes only the written /Widths array; `widths`, which the font keeps, stays
    // unscaled. A width of 500 with factor 1.1 is written as 550, and a result that is not finite
    // or is 1e9 or more becomes 0.
    if (how == Embedding::Scaled) {
      std::array<int, 256> scaledWidths{};
      for (int code = 30; code < 256; ++code) {
        const double w = std::round(measured.at(code) * factor);
        scaledWidths.at(code) = std::isfinite(w) && std::fabs(w) < 1e9 ? static_cast<int>(w) : 0;
      }
      widthsArray = widthsText(scaledWidths);
    } else {
      widthsArray = widthsText(measured);
    }
  }

  TPDFFont font;
  // The font refers to n+1, n+2 and n+3 before those objects exist, so the three NextObjectNumber
  // calls below must return exactly those numbers, in that order.
  font.ObjectNumber = NextObjectNumber();
  const int32_t n = font.ObjectNumber;
  font.BaseName = faceName;
  font.Widths = widths;
  // Set only for monospaced embedding with a negative spacing.
  font.negativeWidths = how == Embedding::Monospaced && spacing < 0;
  const int32_t fontNumber = NextFontNumber();
  font.ResourceName = "/F" + std::to_string(fontNumber);
  font.program = program;
  // The file is embedded as a subset of the glyphs shown (made when the
  // document is written), so its name carries a subset tag.
  const std::string psName =
      subsetTag(m.postScriptName + font.ResourceName) + "+" + pdfNameBody(m.postScriptName);

  std::string& v = font.FontValue;
  appendInt(v, n);
  v += " 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /TrueType\r\n/Name ";
  v += font.ResourceName;
  v += "\r\n/BaseFont /";
  v += psName;
  v += "\r\n/FirstChar 30\r\n/LastChar 255\r\n/Widths ";
  appendRef(v, n + 1);
  v += "\r\n/Encoding /WinAnsiEncoding\r\n/FontDescriptor ";
  appendRef(v, n + 2);
  v += "\r\n>>\r\nendobj\r\n";

  TPDFObject widthsObject{NextObjectNumber(), {}, nullptr};
  std::string& w = widthsObject.ObjectText;
  appendInt(w, widthsObject.ObjectNumber);
  w += " 0 obj\r\n[";
  w += widthsArray;
  w += "]\r\nendobj\r\n";

  TPDFObject descriptor{NextObjectNumber(), {}, nullptr};
  std::string& d = descriptor.ObjectText;
  appendInt(d, descriptor.ObjectNumber);
  d += " 0 obj\r\n<<\r\n/Type /FontDescriptor\r\n/FontName /";
  d += psName;
  d += "\r\n/Ascent ";
  appendInt(d, m.ascent);
  d += "\r\n/CapHeight ";
  appendInt(d, m.capHeight);
  d += "\r\n/Descent ";
  appendInt(d, m.descent);
  d += "\r\n/Flags ";
  // Marked fixed pitch when the font itself is, or when monospaced embedding gives every code the
  // same width.
  appendInt(d, descriptorFlags(m, m.fixedPitch || how == Embedding::Monospaced));
  d += "\r\n/FontBBox [";
  for (int i = 0; i < 4; ++i) {
    if (i) d.push_back(' ');
    appendInt(d, m.bbox.at(i));
  }
  d += "]\r\n/ItalicAngle ";
  // The italic angle is the only real number here, written with up to two decimals.
  appendNumber(d, m.italicAngle, 0, 2);
  d += "\r\n/StemV ";
  appendInt(d, m.stemV);
  d += "\r\n/AvgWidth ";
  appendInt(d, m.avgWidth);
  d += "\r\n/Leading ";
  appendInt(d, m.leading);
  d += "\r\n/MaxWidth ";
  appendInt(d, m.maxWidth);
  d += "\r\n/XHeight ";
  appendInt(d, m.xHeight);
  d += "\r\n/FontFile2 ";
  appendRef(d, n + 3);
  d += "\r\n>>\r\nendobj\r\n";

  // Holds no text; it shares the same FontProgram as the font, whose used codes decide the subset.
  TPDFObject fileObject{NextObjectNumber(), {}, program};

  Fonts.push_back(std::move(font));
  Objects.push_back(std::move(widthsObject));
  Objects.push_back(std::move(descriptor));
  Objects.push_back(std::move(fileObject));
  // `font` has been moved into Fonts, so the name is read back from the stored entry.
  return Fonts.back().ResourceName;
}

// Compares each font's base and resource names, ignoring ASCII case, and returns the first match
// in Fonts order; an unknown name falls back to "/F0", so a caller never gets an empty result.
std::string TPDFDoc::FindFontResource(std::string_view name) const {
  auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      // The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values.
      if (std::tolower(static_cast<unsigned char>(a[i])) !=
          std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    }
    return true;
  };
  for (const auto& f : Fonts) {
    if (same(f.BaseName, name) || same(f.ResourceName, name)) return f.ResourceName;
  }
  return "/F0";
}

// The same lookup with case-sensitive comparison, returning nullptr when no font matches.
const TPDFFont* TPDFDoc::findFontExact(std::string_view name) const {
  for (const auto& f : Fonts) {
    if (f.BaseName == name || f.ResourceName == name) return &f;
  }
  return nullptr;
}

// Matches the resource name only and returns a mutable entry.
TPDFFont* TPDFDoc::findFontByResource(std::string_view resourceName) {
  for (auto& f : Fonts) {
    if (f.ResourceName == resourceName) return &f;
  }
  return nullptr;
}

}  // namespace vellum
