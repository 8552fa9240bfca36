// The in-memory PDF 1.3 document: numbered objects, pages with their content
// streams, fonts, the catalog and the information dictionary, and the settings
// (unit, page size, font, paragraph) that drawing uses. Pages are compressed
// as soon as they stop being the page drawn on, so a long document holds its
// pages compressed; writing streams the objects out once.
//
// States: a document is empty after construction or Clear(); NewDocument()
// makes it open (one page, twelve standard fonts); pages, fonts and content
// are only ever added; writing (writePdf) consumes it and leaves it cleared.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
  std::vector<int32_t> AnnotNumbers;  // object numbers of the page's annotations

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

 private:
  friend class TPDFDoc;
  void appendTextBlock(std::string_view matrix, double pageX, double pageY, std::string_view text);
  void setLineFull(std::string_view line, double x, double pageY);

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
  TRoot Root;
  TInfo Info;

  // ---- Document ----
  // Empties the document and sets up a new one: objects 1-6, the twelve
  // standard fonts 7-18, the first page 19 (content) and 20, font /F0.
  void NewDocument();
  // Frees every page, font and object (settings stay).
  void Clear();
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
};

}  // namespace vellum
