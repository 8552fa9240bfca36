// Fonts of the workstation: Windows font file names and face names resolved to
// installed TrueType files (fontconfig, with a fixed map of stand-ins), and the
// metrics of a font file (FreeType): our stand-in for the GDI font calls.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::fonts {

enum class Style { Regular, Bold, Italic, BoldItalic };

// Reading a style name of the map ("Regular", "Bold", "Italic", "BoldItalic", any case).
std::optional<Style> parseStyle(const std::string& name);

// ---- The map of Windows fonts and stand-ins ---------------------------------
struct FileEntry {
  std::string fileName;  // "cour.ttf"
  std::string face;      // "Courier New"
  Style style;
};
struct FaceEntry {
  std::string face;     // "Courier New"
  std::string standIn;  // "Liberation Mono"
};
struct FontMap {
  std::vector<FileEntry> files;
  std::vector<FaceEntry> faces;
  const FileEntry* file(const std::string& fileName) const;  // any case
  const FaceEntry* face(const std::string& faceName) const;  // any case
};

// Reads the text form of the map (resources/fonts.map). A malformed line
// throws std::runtime_error naming the line.
FontMap parseFontMap(const std::string& text);
// The map built into the library.
const FontMap& builtInFontMap();

// ---- Finding installed fonts ------------------------------------------------
// The installed TrueType file for a Windows font file name ("Cour.ttf"): the
// file of that name if installed, else the file's face, else its stand-in, in
// the file's style. Nothing when none of them is installed or the name is not
// a bare file name known to the map.
std::optional<std::string> findFontFile(const std::string& windowsFileName);
// An installed TrueType file of the face in the style: the face itself, else
// its stand-in. Nothing when neither is installed.
std::optional<std::string> findFace(const std::string& face, Style style);
// Like findFace, falling back to the face fontconfig substitutes (any
// scalable font), as the platform measures a face that is not installed.
std::optional<std::string> findFaceOrSubstitute(const std::string& face, Style style);

// ---- Metrics ----------------------------------------------------------------
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a PDF font descriptor needs, in thousandths of an em.
struct FontMetrics {
  std::string postScriptName;
  std::string familyName;
  int ascent = 0;
  int descent = 0;  // negative below the baseline
  int capHeight = 0;
  int xHeight = 0;
  int leading = 0;  // line gap
  std::array<int, 4> bbox{};  // xMin yMin xMax yMax
  double italicAngle = 0;
  int stemV = 0;
  int avgWidth = 0;
  int maxWidth = 0;
  bool fixedPitch = false;
  bool serif = false;
  bool italic = false;
  bool bold = false;
  // A TrueType (glyf) font in a single-font file, fit for embedding as FontFile2.
  bool embeddableTrueType = false;
};

// One font file opened for measuring.
class FontFile {
 public:
  // Reads the font at `path` (the first face of a collection). FontError
  // when the file is missing or not a font FreeType can read.
  static std::unique_ptr<FontFile> open(const std::string& path);
  ~FontFile();
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;

  const std::string& path() const { return m_path; }
  const FontMetrics& metrics() const { return m_metrics; }
  // Advance width of a Unicode character in thousandths of an em, rounded;
  // a character the font lacks measures as the font's missing glyph.
  int advance(char32_t codePoint) const;
  // The glyph index of a character, 0 when the font lacks it.
  unsigned glyphIndex(char32_t codePoint) const;

 private:
  struct Impl;
  explicit FontFile(std::string path);
  std::string m_path;
  FontMetrics m_metrics;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::fonts
