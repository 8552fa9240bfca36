// The in-memory PDF 1.3 document: numbered objects, pages with their content
// streams and annotations, fonts, images, outlines, the catalog and the
// information dictionary, and the settings (unit, page size, font, paragraph,
// dash) that drawing uses. Pages are compressed
// as soon as they stop being the page drawn on, so a long document holds its
// pages compressed; writing streams the objects out once.
//
// States: a document is empty after construction or Clear(); NewDocument()
// makes it open (one page, twelve standard fonts); pages, fonts, images,
// outlines, annotations and content are only ever added; writing (writePdf) consumes it and leaves it cleared.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vellumpress/pdf_annotations.h"
#include "vellumpress/pdf_continuation.h"
#include "vellumpress/pdf_images.h"
#include "vellumpress/pdf_outlines.h"

namespace vellum {

class TPDFDoc;
class PdfOutput;
class Deflater;
struct FontProgram;

inline constexpr int32_t kCatalogNumber = 1;
inline constexpr int32_t kResourcesNumber = 2;
inline constexpr int32_t kOutlinesNumber = 3;
inline constexpr int32_t kInfoNumber = 4;
inline constexpr int32_t kViewerPreferencesNumber = 5;
inline constexpr int32_t kPagesNumber = 6;

// A failure of a document operation; its text goes to the caller unchanged.
class PdfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One page. Its content is either open (plain operator text that drawing
// appends to) or finished (compressed); only the page being drawn on is open.
class TPage {
 public:
  TPage(TPDFDoc& document, int32_t objectNumber, int32_t contentsNumber, double width,
        double height);

  int32_t ObjectNumber;
  int32_t ParentNumber = kPagesNumber;
  int32_t ContentsNumber;
  int32_t ResourcesNumber = kResourcesNumber;
  double Width;
  double Height;
  TPDFDoc* Document;
  std::vector<TAnnot> Annots;  // in the order added

  // The open content text; opens a finished page first (and finishes the
  // page that was open before).
  std::string& PageValue();
  // Compresses the content; the page can still be reopened.
  void finish();
  bool isOpen() const { return m_open; }
  // The compressed content, made now when the page is still open.
  const std::string& deflatedContent();
  // Frees the content once it is written.
  void releaseContent();

  // ---- Text (pdf_text.cpp) ----
  // Width of `text` in font `fontName` (base or resource name, exact case) at
  // the document's font height, in the current unit; 0 for an unknown font.
  double TextWidth(std::string_view text, std::string_view fontName) const;
  double GetTextBoxWidth(std::string_view text) const;
  int32_t GetTextBoxLines(std::string_view text) const;
  // Sets `text` (Windows-1252, may hold line breaks) at x, y in user units,
  // y being the first baseline from the top, wrapped and aligned.
  void TextOutEx(std::string_view text, double x, double y);
  // Sets one line with the current alignment.
  void TextOut(std::string_view line, double x, double y);

  // ---- Graphics (pdf_graphics.cpp) ----
  // Positions are user units from the top left of this page; widths are
  // points. A paint flag counts as set when it is not 0.
  void SetLineWidth(int32_t width);
  // 0, 1 or 2; any other value appends nothing.
  void SetLineCapStyle(int32_t style);
  void SetLineJoinStyle(int32_t style);
  void DrawLine(double width, double left, double right, double top, double bottom);
  void DrawRect(int32_t width, int32_t fill, int32_t outline, double left, double rectWidth,
                double top, double rectHeight);
  void DrawEllipse(int32_t width, int32_t fill, int32_t outline, double left, double rectWidth,
                   double top, double rectHeight);
  void DrawCircle(int32_t width, int32_t fill, int32_t outline, double centerX, double centerY,
                  double radius);
  // A pie from `initialDegree` to `finalDegree` (whole degrees, 0 straight up,
  // clockwise), one corner a degree. PdfError for angles that are no numbers
  // of degrees.
  void DrawArc(double centerX, double centerY, int32_t radius, double initialDegree,
               double finalDegree, int32_t outline, int32_t fill);

  // ---- Images (pdf_images.cpp) ----
  // Draws image `number` with its top left corner at x, y and the size
  // given; nothing when no image has that number.
  void DrawImage(int32_t number, double x, double y, double width, double height);

  // ---- Annotations (pdf_annotations.cpp) ----
  // Corners in user units from the top left. Links have a border of
  // `borderWidth` points in the colour r, g, b (0..255).
  // To page `destinationPage` (1-based): nothing when the document has no
  // such page yet, PdfError when it is below 1.
  void CreateLink_Internal(double x1, double y1, double x2, double y2, int32_t borderWidth,
                           int32_t r, int32_t g, int32_t b, int32_t destinationPage);
  void CreateLink_External(double x1, double y1, double x2, double y2, int32_t borderWidth,
                           int32_t r, int32_t g, int32_t b, const std::string& fileName);
  void CreateLink_Internet(double x1, double y1, double x2, double y2, int32_t borderWidth,
                           int32_t r, int32_t g, int32_t b, const std::string& uri);
  // A note between (x, y) and the fixed corner (100, 80).
  void AddTextAnnotation(double x, double y, const std::string& text);

 private:
  friend class TPDFDoc;
  void appendTextBlock(std::string_view matrix, double pageX, double pageY, std::string_view text);
  void setLineFull(std::string_view line, double x, double pageY);
  // A point in user units from the top left as page points.
  double toPageX(double x) const;
  double toPageY(double y) const;
  void appendDash(std::string& v) const;
  int32_t pageNumber() const;
  TAnnot& addLink(const char* kind, double x1, double y1, double x2, double y2,
                  int32_t borderWidth, int32_t r, int32_t g, int32_t b);

  static thread_local std::vector<std::string_view> m_boxes;  // scratch of TextOutEx
  bool m_open = true;
  std::string m_value;
  std::string m_deflated;
};

struct TPageContent {
  int32_t ObjectNumber;
};

// A preformatted object, written as it is; or, when `program` is set, an
// embedded font file written from the font program at save time.
struct TPDFObject {
  int32_t ObjectNumber;
  std::string ObjectText;
  std::shared_ptr<FontProgram> program;
};

struct TPDFFont {
  std::string FontValue;  // the font dictionary's object text
  std::array<int, 256> Widths{};
  int32_t ObjectNumber = 0;
  std::string BaseName;
  std::string ResourceName;
  std::shared_ptr<FontProgram> program;  // embedded fonts only
  bool negativeWidths = false;           // some width below 0 (a monospaced spacing)
};

struct TRoot {
  int32_t ObjectNumber = kCatalogNumber;
  int32_t PagesNumber = kPagesNumber;
  int32_t OutlinesNumber = kOutlinesNumber;
  int32_t ViewerPreferencesNumber = kViewerPreferencesNumber;
  bool UseOutlines = false;
  bool SinglePage = true;
};

// Texts in Windows-1252.
struct TInfo {
  int32_t ObjectNumber = kInfoNumber;
  std::string Title, Author, Keywords, Subject, Creator, Producer;
};

class TPDFDoc {
 public:
  TPDFDoc();
  ~TPDFDoc();
  TPDFDoc(const TPDFDoc&) = delete;
  TPDFDoc& operator=(const TPDFDoc&) = delete;

  // ---- Settings (points unless named otherwise) ----
  std::string CurrentFont = "/F0";
  int32_t ObjectCount = 0;
  std::string Alignment = "LEFT";
  std::array<int, 3> FillColor{};
  std::array<int, 3> LineColor{};
  std::string UnitName = "mm";
  double UnitFactor = 2.833333;
  double ParagraphWidthPt = 0;
  double ParagraphLeadingPt = 0;
  int32_t FontCount = -1;
  int32_t CurrentPage = 0;
  double PageWidthPt = 595;
  double PageHeightPt = 842;
  int32_t TextRendering = 0;
  double FontHeight = 12;
  int32_t TextInclination = 0;
  double NewPageAfterY = 0;
  double DashOn = 0;
  double DashOff = 0;

  // ---- Contents ----
  std::vector<std::unique_ptr<TPage>> Pages;
  std::vector<TPageContent> PageContents;
  std::vector<TPDFObject> Objects;
  std::vector<TPDFFont> Fonts;
  std::vector<TPDFImage> Images;
  TOutlinesObj Outlines;
  TRoot Root;
  TInfo Info;
  int32_t ResourcesNumber = kResourcesNumber;  // the resources every page of the document shares

  // ---- Document ----
  // Empties the document and sets up a new one: objects 1-6, the twelve
  // standard fonts 7-18, the first page 19 (content) and 20, font /F0.
  // Continuing a file (pdf_continuation.h), the document takes the file's
  // catalog, information and page tree, and its own objects (resources,
  // fonts, pages) are numbered on from the file's: writing it writes the
  // file with this document's pages after its own.
  void NewDocument(std::shared_ptr<const PdfContinuation> continues = nullptr);
  // Frees every page, font and object (settings stay).
  void Clear();
  // The file the document continues; nullptr when it is a document of its own.
  const PdfContinuation* continues() const { return m_continues.get(); }
  // Appends a page of the current page size and makes it current.
  void AddPage();
  // The page by 1-based number; PdfError when there is none.
  TPage& page(int32_t number);
  TPage& currentPage() { return page(CurrentPage); }
  // Makes page `number` (1-based, checked) the one drawn on.
  void setCurrentPage(int32_t number);
  int32_t pageCount() const { return static_cast<int32_t>(Pages.size()); }

  int32_t NextObjectNumber() { return ++ObjectCount; }
  int32_t NextFontNumber() { return ++FontCount; }

  // ---- Units and sizes ----
  // Width and height in user units; truncated to whole points; the current
  // page takes the size at once.
  void SetPageSize(double width, double height);
  // "mm", "cm", "pdfu" or "inch" in any case; false (nothing changed) otherwise.
  bool SetUnitOfMeasure(const std::string& name);
  void setParagraphWidth(double userUnits);
  double paragraphWidth() const { return ParagraphWidthPt / UnitFactor; }
  void setParagraphLeading(double userUnits);
  double paragraphLeading() const { return ParagraphLeadingPt / UnitFactor; }
  // By the first letter (l, c, r, f, any case); anything else changes nothing.
  void SetAlignment(std::string_view text);

  // ---- Fonts (pdf_fonts.cpp) ----
  void WriteStandardFonts();
  // Embeds a TrueType font file; the result is the new resource name or one
  // of the texts "Error - file not found" and "Error - Font Name Void, please
  // use a valid Font Name!". PdfError when the file exists but cannot be used.
  std::string AddTrueTypeFont(const std::string& faceName, const std::string& filePath);
  std::string AddTrueTypeFontScaled(const std::string& faceName, const std::string& filePath,
                                    double factor);
  std::string AddMonospacedFont(const std::string& faceName, const std::string& filePath,
                                int32_t spacing);
  // The resource name of the first font whose base or resource name equals
  // `name` (any case); "/F0" when none does.
  std::string FindFontResource(std::string_view name) const;
  void SelectFont(std::string_view name) { CurrentFont = FindFontResource(name); }
  // The first font whose base or resource name equals `name` exactly.
  const TPDFFont* findFontExact(std::string_view name) const;
  TPDFFont* findFontByResource(std::string_view resourceName);

  // ---- Colours (pdf_graphics.cpp) ----
  // Fill and stroke colour (components 0..255) on the current page.
  void SetFillColor(int32_t r, int32_t g, int32_t b);
  void SetLineColor(int32_t r, int32_t g, int32_t b);

  // ---- Images (pdf_images.cpp) ----
  // Loads an image file under the process-wide import lock and adds it to
  // the list; its id, or none when the file's extension is not one of the
  // known image kinds (nothing is read then). PdfError naming the file when
  // it cannot be read or decoded; nothing is added then.
  std::optional<int32_t> ImportImage(const std::string& fileName, int32_t quality);
  // The image with id `id`, or none.
  const TPDFImage* findImage(int32_t id) const;

  // ---- Writing (pdf_writer.cpp) ----
  // Writes the whole file to `out`, then clears the document (also on failure).
  void writePdf(PdfOutput& out);
  // Writes to the file `fileName` (replaced only when the whole file is
  // written), then clears. PdfError with the file's fault.
  void SaveToFile(const std::string& fileName);

  // ---- Internal ----
  // Called by a page that opens: finishes the page that was open before.
  void pageOpening(TPage* page);
  Deflater& deflater();

 private:
  enum class Embedding { Measured, Scaled, Monospaced };
  std::string embedTrueType(const std::string& faceName, const std::string& filePath,
                            Embedding how, double factor, int32_t spacing);
  TPage* m_openPage = nullptr;
  std::unique_ptr<Deflater> m_deflater;
  std::shared_ptr<const PdfContinuation> m_continues;
};

}  // namespace vellum
