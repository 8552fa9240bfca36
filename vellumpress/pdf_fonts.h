// Fonts of a document: the width tables of the standard fonts, measured from
// their metric-compatible installed faces, and the TrueType font programs
// embedded from font files.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "platform/fonts/fonts.h"

namespace vellum {

// An embedded TrueType font program: the file's bytes, its metrics and the
// character codes the document shows in it.
struct FontProgram {
  std::string bytes;
  platform::fonts::FontMetrics metrics;
  std::array<std::uint16_t, 256> glyphs{};  // glyph index of each Windows-1252 code
  std::bitset<256> usedCodes;
};

// Advance widths of the Windows-1252 codes 30-255 in thousandths of an em of
// the installed face (or its stand-in) in the style; codes 0-29 are 0.
// Measured once per process and face. PdfError when no font can measure it.
const std::array<int, 256>& MeasureFaceWidths(const std::string& face,
                                              platform::fonts::Style style);
// The widths of codes 30-255 as text: each a whole number followed by a blank.
std::string widthsText(const std::array<int, 256>& widths);
// The Windows-1252 widths of a font file.
std::array<int, 256> measureFileWidths(const platform::fonts::FontFile& file);
// `Widths`[30 + i] := the i-th number of `text`, as far as it has numbers.
void ParseGlyphWidths(std::array<int, 256>& widths, const std::string& text);

// A PostScript name as a PDF name body (characters a name cannot hold dropped).
std::string pdfNameBody(const std::string& name);
// The descriptor flags of a font shown through WinAnsiEncoding.
int descriptorFlags(const platform::fonts::FontMetrics& metrics, bool fixedPitch);

}  // namespace vellum
