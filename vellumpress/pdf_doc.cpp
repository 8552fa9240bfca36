// The document model: numbering, pages, units and page content state.
#include "vellumpress/pdf_doc.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "vellumpress/pdf_format.h"

namespace vellum {

namespace {

// Each new page's content starts by setting the fill and stroke colours to black.
constexpr std::string_view kPageStart = "0 0 0 rg\r\n0 0 0 RG\r\n";

// Folds one byte at a time through the C locale's tolower; bytes outside A to Z are left as they
// are.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Whole points, truncated toward zero; a size that is not a finite number
// of points cannot be a page.
double wholePoints(double points) {
  // Rejects infinities, NaN and anything beyond a billion points. For example, 210 mm at 2.8333333
  // gives 594.99999, which truncates to 594.
  if (!std::isfinite(points) || std::fabs(points) > 1e9) {
    throw PdfError("The page size is not a valid number.");
  }
  return std::trunc(points);
}

}  // namespace

// ---- TPage -------------------------------------------------------------------

thread_local std::vector<std::string_view> TPage::m_boxes;

// A new page starts open, its text holding only the colour preamble, and has no compressed copy.
TPage::TPage(TPDFDoc& document, int32_t objectNumber, int32_t contentsNumber, double width,
             double height)
    : ObjectNumber(objectNumber),
      ContentsNumber(contentsNumber),
      Width(width),
      Height(height),
      Document(&document),
      m_value(kPageStart) {
  m_value.reserve(16384);  // a full page of report lines, without regrowing
}

// The document is told first, so the page that was open before is compressed before this one is
// inflated, and at most one page is open at a time. A reopened page gets back its text and drops
// the compressed copy.
std::string& TPage::PageValue() {
  Document->pageOpening(this);
  if (!m_open) {
    m_value = inflateString(m_deflated);
    m_value.reserve(m_value.size() + 16384);
    m_deflated.clear();
    m_deflated.shrink_to_fit();
    m_open = true;
  }
  return m_value;
}

// Does nothing on a page that is already finished, so repeated calls do not compress it twice. It
// uses the document's one shared deflater.
void TPage::finish() {
  if (!m_open) return;
  m_deflated = Document->deflater().deflate(m_value);
  m_value.clear();
  m_value.shrink_to_fit();
  m_open = false;
}

// Finishes the page first, so the compressed copy always reflects the latest text.
const std::string& TPage::deflatedContent() {
  finish();
  return m_deflated;
}

// Drops both the open and the compressed content and marks the page finished.
void TPage::releaseContent() {
  m_value.clear();
  m_value.shrink_to_fit();
  m_deflated.clear();
  m_deflated.shrink_to_fit();
  m_open = false;
}

// ---- TPDFDoc -----------------------------------------------------------------

TPDFDoc::TPDFDoc() = default;
TPDFDoc::~TPDFDoc() = default;

// Created on first use and then kept for the document's lifetime.
Deflater& TPDFDoc::deflater() {
  if (!m_deflater) m_deflater = std::make_unique<Deflater>();
  return *m_deflater;
}

// Asking again for the page that is already open changes nothing; otherwise that page is
// compressed before the new one becomes the open page.
void TPDFDoc::pageOpening(TPage* page) {
  if (m_openPage == page) return;
  if (m_openPage) m_openPage->finish();
  m_openPage = page;
}

void TPDFDoc::Clear() {
  // Cleared before the pages are freed, so no pointer to a freed page remains.
  m_openPage = nullptr;
  Pages.clear();
  Pages.shrink_to_fit();
  PageContents.clear();
  PageContents.shrink_to_fit();
  Objects.clear();
  Fonts.clear();
  Images.clear();
  Images.shrink_to_fit();
  Outlines.clear();
  Root = TRoot();
  Info = TInfo();
  ResourcesNumber = kResourcesNumber;
  m_continues.reset();
}

// Settings are reset before Clear(). The paragraph width and leading are converted with the
// current UnitFactor, which is kept, so the leading of 10 is in whatever unit is set.
void TPDFDoc::NewDocument(std::shared_ptr<const PdfContinuation> continues) {
  ObjectCount = 0;
  Alignment = "LEFT";
  setParagraphWidth(0);
  setParagraphLeading(10);
  FontHeight = 12;
  Clear();
  FontCount = -1;
  if (continues) {
    // The file's catalog, information and page tree stand; the outline root
    // and viewer preferences are the file's too (none of this document).
    m_continues = std::move(continues);
    // Lets the next number be the file's /Size. For example, with /Size 40 the resources become 40
    // and the standard fonts follow from 41.
    ObjectCount = m_continues->Size - 1;
    Root.ObjectNumber = m_continues->RootNumber;
    Root.PagesNumber = m_continues->PagesNumber;
    Root.OutlinesNumber = 0;
    Root.ViewerPreferencesNumber = 0;
    Info.ObjectNumber = m_continues->InfoNumber;
    ResourcesNumber = NextObjectNumber();
  } else {
    // A fresh document numbers these 1 to 6 in this order, which is the order of the
    // kCatalogNumber to kPagesNumber constants.
    Root.ObjectNumber = NextObjectNumber();
    ResourcesNumber = NextObjectNumber();
    Root.OutlinesNumber = NextObjectNumber();
    Info.ObjectNumber = NextObjectNumber();
    Root.ViewerPreferencesNumber = NextObjectNumber();
    Root.PagesNumber = NextObjectNumber();
  }
  // The fonts are numbered before the first page, which then takes the next two numbers.
  WriteStandardFonts();
  AddPage();
  CurrentPage = 1;
  SelectFont("/F0");
  Root.SinglePage = true;
  Root.UseOutlines = false;
}

void TPDFDoc::AddPage() {
  // The content stream is numbered before its page, so a page's content number is always one below
  // its own.
  const int32_t contents = NextObjectNumber();
  PageContents.push_back({contents});
  const int32_t number = NextObjectNumber();
  Pages.push_back(std::make_unique<TPage>(*this, number, contents, PageWidthPt, PageHeightPt));
  Pages.back()->ParentNumber = Root.PagesNumber;
  Pages.back()->ResourcesNumber = ResourcesNumber;
  // The new page is the one drawn on now; the one before is done until reopened.
  pageOpening(Pages.back().get());
  CurrentPage = pageCount();
}

// Numbers are 1-based. Page 0, or page 4 of a three-page document, throws an error that names the
// page count.
TPage& TPDFDoc::page(int32_t number) {
  if (number < 1 || number > pageCount()) {
    throw PdfError("Page " + std::to_string(number) + " does not exist (the document has " +
                   std::to_string(pageCount()) + " pages).");
  }
  return *Pages[static_cast<std::size_t>(number - 1)];
}

void TPDFDoc::setCurrentPage(int32_t number) {
  page(number);  // checked
  CurrentPage = number;
}

// Both sizes are checked before either is stored, so a bad height changes nothing. Only the
// current page is resized; earlier pages keep their size.
void TPDFDoc::SetPageSize(double width, double height) {
  const double w = wholePoints(width * UnitFactor);
  const double h = wholePoints(height * UnitFactor);
  PageWidthPt = w;
  PageHeightPt = h;
  if (CurrentPage >= 1 && CurrentPage <= pageCount()) {
    TPage& p = page(CurrentPage);
    p.Width = w;
    p.Height = h;
  }
}

// Matching ignores case, but UnitName keeps the text as it was given.
bool TPDFDoc::SetUnitOfMeasure(const std::string& name) {
  const std::string l = lower(name);
  double factor = 0;
  if (l == "mm") {
    factor = 2.8333333;
  } else if (l == "cm") {
    factor = 28.3333333;
  } else if (l == "pdfu") {
    factor = 1.0;
  } else if (l == "inch") {
    factor = 71.96582;
  } else {
    return false;
  }
  UnitName = name;
  UnitFactor = factor;
  return true;
}

void TPDFDoc::setParagraphWidth(double userUnits) {
  ParagraphWidthPt = userUnits > 0 ? userUnits * UnitFactor : 0;
}

void TPDFDoc::setParagraphLeading(double userUnits) {
  // Stored like the width: a leading of 0 or less sets lines on one baseline.
  ParagraphLeadingPt = userUnits > 0 ? userUnits * UnitFactor : 0;
}

// Only the first character counts: "Center" and "c" both centre the text, and empty text or
// "justify" leaves the alignment unchanged.
void TPDFDoc::SetAlignment(std::string_view text) {
  if (text.empty()) return;
  switch (std::tolower(static_cast<unsigned char>(text.front()))) {
    case 'l': Alignment = "LEFT"; break;
    case 'c': Alignment = "CENTER"; break;
    case 'r': Alignment = "RIGHT"; break;
    case 'f': Alignment = "FULL"; break;
    default: break;
  }
}

}  // namespace vellum
