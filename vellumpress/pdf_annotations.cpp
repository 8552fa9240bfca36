// Annotations: adding links and notes to a page, and their object texts.
#include "vellumpress/pdf_annotations.h"

#include <cctype>

#include "vellumpress/pdf_doc.h"
#include "vellumpress/pdf_format.h"

namespace vellum {

namespace {

// The fixed second corner of a note, in user units from the top left.
constexpr double kNoteCornerX = 100;
constexpr double kNoteCornerY = 80;

// Kinds are compared after lowering, so a stored "LinkInt" is matched as "linkint" and "Annot" as
// "annot" in PDF_Binary.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Writes "/Rect [x1 y1 x2 y2]" with the four numbers separated by single spaces, then CRLF.
void appendRect(std::string& t, const std::array<double, 4>& rect) {
  t += "/Rect [";
  for (std::size_t i = 0; i < rect.size(); ++i) {
    if (i) t.push_back(' ');
    appendNumber(t, rect[i], 1, 1);
  }
  t += "]\r\n";
}

}  // namespace

// ---- Adding --------------------------------------------------------------------------

int32_t TPage::pageNumber() const {
  // Finds the page by pointer identity in the document's list and numbers it from 1, so the third
  // entry gives 3. A page missing from the list throws. The search is linear, once per added
  // annotation.
  const auto& pages = Document->Pages;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].get() == this) return static_cast<int32_t>(i + 1);
  }
  throw PdfError("The page is not part of the document.");
}

// Coordinates are converted to page space through toPageX/toPageY. Each colour component is
// divided by 255, so 255 gives 1.0 and 51 gives 0.2. The caller sets the kind's own field on the
// returned stored annotation.
TAnnot& TPage::addLink(const char* kind, double x1, double y1, double x2, double y2,
                       int32_t borderWidth, int32_t r, int32_t g, int32_t b) {
  TAnnot a;
  a.AnnotPageNo = pageNumber();
  a.Kind = kind;
  a.Rect = {toPageX(x1), toPageY(y1), toPageX(x2), toPageY(y2)};
  a.Color = {r / 255.0, g / 255.0, b / 255.0};
  a.BorderWidth = borderWidth;
  Annots.push_back(std::move(a));
  // The number is taken only once the annotation is in place.
  Annots.back().ObjectNumber = Document->NextObjectNumber();
  return Annots.back();
}

void TPage::CreateLink_Internal(double x1, double y1, double x2, double y2, int32_t borderWidth,
                                int32_t r, int32_t g, int32_t b, int32_t destinationPage) {
  // Zero or a negative page is an error, but a page beyond the current count is dropped silently:
  // no annotation is stored and no object number is taken.
  if (destinationPage < 1) {
    throw PdfError("The link's destination page " + std::to_string(destinationPage) +
                   " does not exist: pages are numbered from 1.");
  }
  if (destinationPage > Document->pageCount()) return;
  // The link refers to the page's object number, not its index; PDF_Binary writes it as "/Dest [n
  // 0 R ...]".
  const int32_t target = Document->page(destinationPage).ObjectNumber;
  addLink(kAnnotLinkInternal, x1, y1, x2, y2, borderWidth, r, g, b).DestObject = target;
}

void TPage::CreateLink_External(double x1, double y1, double x2, double y2, int32_t borderWidth,
                                int32_t r, int32_t g, int32_t b, const std::string& fileName) {
  std::string name = fileName;
  addLink(kAnnotLinkExternal, x1, y1, x2, y2, borderWidth, r, g, b).FileName = std::move(name);
}

void TPage::CreateLink_Internet(double x1, double y1, double x2, double y2, int32_t borderWidth,
                                int32_t r, int32_t g, int32_t b, const std::string& uri) {
  std::string address = uri;
  addLink(kAnnotUri, x1, y1, x2, y2, borderWidth, r, g, b).URI = std::move(address);
}

void TPage::AddTextAnnotation(double x, double y, const std::string& text) {
  TAnnot a;
  a.AnnotPageNo = pageNumber();
  a.Kind = kAnnotNote;
  // Only the first corner follows the caller; the second is always the fixed (100, 80). A note at
  // (30, 20) therefore spans from (30, 20) to (100, 80) before conversion.
  a.Rect = {toPageX(x), toPageY(y), toPageX(kNoteCornerX), toPageY(kNoteCornerY)};
  a.Contents = text;
  // Kept like a link's, though a note writes neither.
  a.Color = {0, 0, 1};
  a.BorderWidth = 1;
  Annots.push_back(std::move(a));
  Annots.back().ObjectNumber = Document->NextObjectNumber();
}

// ---- Object text ---------------------------------------------------------------------

std::string TAnnot::PDF_Binary() const {
  std::string t;
  appendInt(t, ObjectNumber);
  t += " 0 obj\r\n<<\r\n";
  // A note writes only its rectangle and contents; every other kind is written as a link.
  const std::string kind = lower(Kind);
  if (kind == "annot") {
    t += "/Type /Annot /Subtype /Text\r\n";
    appendRect(t, Rect);
    t += "/Contents ";
    appendTextString(t, Contents);
    t += "\r\n>>\r\nendobj\r\n";
    return t;
  }
  t += "/Type /Annot /Subtype /Link\r\n";
  appendRect(t, Rect);
  t += "/C [";
  for (std::size_t i = 0; i < Color.size(); ++i) {
    if (i) t.push_back(' ');
    appendNumber(t, Color[i], 2, 2);
  }
  // The border array is two zero corner radii followed by the width.
  t += "]\r\n/Border [0 0 ";
  appendInt(t, BorderWidth);
  t += "]\r\n";
  // XYZ with three nulls keeps the viewer's current position and zoom.
  if (kind == "linkint") {
    t += "/Dest [";
    appendInt(t, DestObject);
    t += " 0 R /XYZ null null null]\r\n";
  } else if (kind == "linkext") {
    // A remote go-to opens the named file at its first page (index 0), fitted to its bounding box.
    t += "/A << /Type /Action /S /GoToR /D [0 /FitB] /F (";
    appendEscaped(t, FileName);
    t += ") >>\r\n";
  } else if (kind == "uri") {
    t += "/A << /Type /Action /S /URI\r\n/URI (";
    appendEscaped(t, URI);
    t += ")\r\n>>\r\n";
  }
  // A kind matching none of the three branches still closes as a link with no destination or
  // action.
  t += ">>\r\nendobj\r\n";
  return t;
}

}  // namespace vellum
