// A PDF file this writer wrote, read back so that a new document can go on
// from it: the file's pages stay as they are and the new document's pages
// follow them. The new document is written as an update at the file's end
// (the file's bytes unchanged, then the new objects, the page tree with the
// new pages added and a cross-reference section that points back to the
// file's own), so the result is one PDF 1.3 document. Only the writer's own
// layout is taken: cross-reference tables and one flat page tree under the
// catalog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

class PdfOutput;

struct PdfContinuation {
  std::string Path;
  std::uint64_t Length = 0;    // the file's size when it was read
  std::string Tail;            // its last bytes, to tell it unchanged when it is copied
  std::uint64_t LastXref = 0;  // the offset of its last cross-reference section
  int32_t Size = 0;            // its trailer's /Size: the new objects are numbered from here
  int32_t RootNumber = 0;
  int32_t InfoNumber = 0;
  int32_t PagesNumber = 0;
  std::vector<int32_t> Kids;  // its page objects, in order
  int32_t pageCount() const { return static_cast<int32_t>(Kids.size()); }
};

// Reads the structure of the file at `path`. PdfError naming the file when it
// cannot be read or is not a PDF file of this writer's layout.
PdfContinuation ReadContinuation(const std::string& path);

// Writes the file's bytes to `out`. PdfError when the file cannot be read or
// is no longer the file that was read (another length or end).
void CopyContinuedFile(const PdfContinuation& continuation, PdfOutput& out);

}  // namespace vellum
