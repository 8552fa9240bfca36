// Annotations of a page: links to another page of the document, to another
// PDF file or to an address, and notes. Each takes its object number when it
// is added; the writer places them after the images.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vellum {

class TPDFDoc;

// The kinds as they are stored (compared without regard to case when written).
inline constexpr const char* kAnnotLinkInternal = "LinkInt";
inline constexpr const char* kAnnotLinkExternal = "LinkExt";
inline constexpr const char* kAnnotUri = "uri";
inline constexpr const char* kAnnotNote = "Annot";

// One annotation. Texts are Windows-1252.
struct TAnnot {
  int32_t AnnotPageNo = 0;           // 1-based page it is on
  std::array<double, 4> Rect{};      // x1, y1, x2, y2 in points from the bottom left
  std::array<double, 3> Color{};     // border colour, each component / 255
  int32_t ObjectNumber = 0;
  std::string Kind;
  int32_t DestObject = 0;            // LinkInt: the target page's object number
  std::string FileName;              // LinkExt
  std::string URI;                   // uri
  std::string Contents;              // Annot
  int32_t BorderWidth = 0;

  // The annotation's complete object text.
  std::string PDF_Binary() const;
};

}  // namespace vellum
