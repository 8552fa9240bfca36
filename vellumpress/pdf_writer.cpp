// Writing a document: the header, every object in its fixed order of kinds
// (pages, contents, preformatted objects, outline items, images,
// annotations, fonts, then the fixed objects) with its offset recorded, the
// cross-reference table and the trailer. Each page's compressed content is
// freed once written, so saving needs no more memory than the document held.
// A document that continues a file writes the file's bytes first and then
// an update: its own objects, the file's page tree with its pages added, and
// a cross-reference section of what it wrote that points back to the file's.
#include <ctime>

#include "vellumpress/pdf_doc.h"
#include "vellumpress/pdf_fonts.h"
#include "vellumpress/pdf_format.h"
#include "vellumpress/pdf_output.h"
#include "vellumpress/truetype_subset.h"

namespace vellum {

namespace {

constexpr char kHeader[] = "%PDF-1.3\r\n%\xE4\xE3\xCF\xD2\r\n";

std::string creationDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string out;
  auto two = [&out](int v) {
    out.push_back(static_cast<char>('0' + v / 10 % 10));
    out.push_back(static_cast<char>('0' + v % 10));
  };
  appendInt(out, local.tm_year + 1900);
  two(local.tm_mon + 1);
  two(local.tm_mday);
  two(local.tm_hour);
  two(local.tm_min);
  two(local.tm_sec);
  return out;
}

// One character map for every font: Windows-1252 codes to Unicode, so text
// taken from the file gives back each character as it was set (the encoding
// alone names the no-break space "space" and the soft hyphen "hyphen").
std::string toUnicodeCMap() {
  std::string body =
      "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\r\n"
      "/CMapName /Adobe-Identity-UCS def\r\n/CMapType 2 def\r\n"
      "1 begincodespacerange\r\n<00> <FF>\r\nendcodespacerange\r\n"
      "2 beginbfrange\r\n<20> <7E> <0020>\r\n<A0> <FF> <00A0>\r\nendbfrange\r\n";
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
  static constexpr char kHex[] = "0123456789ABCDEF";
  int count = 0;
  std::string chars;
  for (int i = 0; i < 32; ++i) {
    const char16_t u = kHigh[i];
    if (!u) continue;  // the five codes Windows-1252 leaves undefined
    ++count;
    const int code = 0x80 + i;
    chars += '<';
    chars += kHex[code >> 4];
    chars += kHex[code & 15];
    chars += "> <";
    for (int shift = 12; shift >= 0; shift -= 4) chars += kHex[(u >> shift) & 15];
    chars += ">\r\n";
  }
  appendInt(body, count);
  body += " beginbfchar\r\n";
  body += chars;
  body += "endbfchar\r\nendcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend\r\nend\r\n";
  return body;
}

class Writer {
 public:
  // Outline items take the numbers after every number handed out so far,
  // and the character map the one after them.
  Writer(TPDFDoc& doc, PdfOutput& out)
      : m_doc(doc),
        m_out(out),
        m_offsets(static_cast<std::size_t>(doc.ObjectCount) + doc.Outlines.Items.size() + 2, 0),
        m_toUnicode(doc.ObjectCount + doc.Outlines.count() + 1) {
    doc.Outlines.numberItems(doc.ObjectCount + 1);
  }

  void run();

 private:
  void begin(int32_t number) {
    if (number < 1 || number >= static_cast<int32_t>(m_offsets.size())) {
      throw PdfError("Object " + std::to_string(number) + " has no number of this document.");
    }
    m_offsets[static_cast<std::size_t>(number)] = m_out.position();
  }
  void put(std::string_view s) { m_out.write(s); }
  void object(int32_t number, std::string_view text) {
    begin(number);
    put(text);
  }

  void writePage(const TPage& page);
  void writeContent(TPage& page);
  void writeFontFile(const TPDFObject& object);
  void writeImage(const TPDFImage& image, std::size_t position);
  void writeSmallObjects();
  void writeXrefAndTrailer();

  TPDFDoc& m_doc;
  PdfOutput& m_out;
  std::vector<std::uint64_t> m_offsets;
  int32_t m_toUnicode;
  std::string m_text;  // reused for each object's text
};

void Writer::writePage(const TPage& page) {
  std::string& t = m_text;
  t.clear();
  appendInt(t, page.ObjectNumber);
  t += " 0 obj\r\n<<\r\n/Type /Page\r\n/Parent ";
  appendInt(t, page.ParentNumber);
  t += " 0 R\r\n/Resources ";
  appendInt(t, page.ResourcesNumber);
  t += " 0 R\r\n/MediaBox[0 0 ";
  appendNumber(t, page.Width, 0, 0);
  t.push_back(' ');
  appendNumber(t, page.Height, 0, 0);
  t += "]\r\n/Contents[";
  appendInt(t, page.ContentsNumber);
  t += " 0 R ]\r\n";
  if (!page.Annots.empty()) {
    t += "/Annots [";
    for (const TAnnot& a : page.Annots) {
      appendInt(t, a.ObjectNumber);
      t += " 0 R ";
    }
    t += "]\r\n";
  }
  t += ">>\r\nendobj\r\n";
  object(page.ObjectNumber, t);
}

void Writer::writeContent(TPage& page) {
  const std::string& data = page.deflatedContent();
  std::string& t = m_text;
  t.clear();
  appendInt(t, page.ContentsNumber);
  t += " 0 obj\r\n<</Length ";
  appendInt(t, static_cast<long long>(data.size()));
  t += "\r\n/Filter /FlateDecode\r\n>>\r\nstream\r\n";
  object(page.ContentsNumber, t);
  put(data);
  put("endstream\r\nendobj\r\n");
  page.releaseContent();
}

// The font program as a subset of the glyphs shown, compressed.
void Writer::writeFontFile(const TPDFObject& object) {
  const FontProgram& program = *object.program;
  std::vector<std::uint16_t> glyphs;
  for (int code = 0; code < 256; ++code) {
    if (program.usedCodes.test(static_cast<std::size_t>(code))) glyphs.push_back(program.glyphs.at(code));
  }
  const auto subset = subsetTrueType(program.bytes, glyphs);
  const std::string_view font = subset ? std::string_view(*subset) : std::string_view(program.bytes);
  const std::string data = m_doc.deflater().deflate(font);
  std::string& t = m_text;
  t.clear();
  appendInt(t, object.ObjectNumber);
  t += " 0 obj\r\n<<\r\n/Length1 ";
  appendInt(t, static_cast<long long>(font.size()));
  t += "\r\n/Length ";
  appendInt(t, static_cast<long long>(data.size()));
  t += "\r\n/Filter /FlateDecode\r\n>>\r\nstream\r\n";
  this->object(object.ObjectNumber, t);
  put(data);
  put("endstream\r\nendobj\r\n");
}

// The JPEG bytes go straight from the image to the output, uncopied.
void Writer::writeImage(const TPDFImage& image, std::size_t position) {
  try {
    m_text = image.objectHead();
  } catch (const std::bad_alloc&) {
    throw PdfError("errore in PDF_Binary di oggetto TIMAGE " + std::to_string(image.id) + " " +
                   std::to_string(position));
  }
  object(image.ObjectNumber, m_text);
  put(image.JpegData);
  put(TPDFImage::kObjectTail);
}

void Writer::writeSmallObjects() {
  const TRoot& root = m_doc.Root;
  std::string& t = m_text;

  {
    const std::string cmap = toUnicodeCMap();
    t.clear();
    appendInt(t, m_toUnicode);
    t += " 0 obj\r\n<</Length ";
    appendInt(t, static_cast<long long>(cmap.size()));
    t += ">>\r\nstream\r\n";
    t += cmap;
    t += "endstream\r\nendobj\r\n";
    object(m_toUnicode, t);
  }
  for (const auto& font : m_doc.Fonts) {
    // Each font dictionary names the character map before its end.
    const std::string& v = font.FontValue;
    const auto end = v.rfind(">>\r\nendobj");
    if (end == std::string::npos) throw PdfError("The font " + font.ResourceName + " is damaged.");
    t.assign(v, 0, end);
    t += "/ToUnicode ";
    appendInt(t, m_toUnicode);
    t += " 0 R\r\n";
    t.append(v, end, std::string::npos);
    object(font.ObjectNumber, t);
  }

  // A continued file keeps its catalog, information, outline root and
  // viewer preferences; its page tree is written anew with the new pages.
  const PdfContinuation* continued = m_doc.continues();
  if (!continued) {
    t.clear();
    appendInt(t, root.ViewerPreferencesNumber);
    t += " 0 obj\r\n<<\r\n/Type /ViewerPreferences\r\n/FitWindow true\r\n>>\r\nendobj\r\n";
    object(root.ViewerPreferencesNumber, t);
  }

  t.clear();
  appendInt(t, root.PagesNumber);
  t += " 0 obj\r\n<<\r\n/Type /Pages\r\n/Count ";
  appendInt(t, m_doc.pageCount() + (continued ? continued->pageCount() : 0));
  t += "\r\n/Kids [ ";
  if (continued) {
    for (const int32_t kid : continued->Kids) {
      appendInt(t, kid);
      t += " 0 R ";
    }
  }
  for (const auto& page : m_doc.Pages) {
    appendInt(t, page->ObjectNumber);
    t += " 0 R ";
  }
  t += "]\r\n>>\r\nendobj\r\n";
  object(root.PagesNumber, t);

  if (!continued) object(root.OutlinesNumber, m_doc.Outlines.rootText());

  t.clear();
  appendInt(t, m_doc.ResourcesNumber);
  t += " 0 obj\r\n<<\r\n/ProcSet[/PDF/Text]\r\n/Font\r\n<<\r\n";
  for (const auto& font : m_doc.Fonts) {
    t += font.ResourceName;
    t.push_back(' ');
    appendInt(t, font.ObjectNumber);
    t += " 0 R ";
  }
  t += "\r\n>>\r\n";
  if (!m_doc.Images.empty()) {
    t += "/XObject\r\n<<\r\n";
    for (const auto& image : m_doc.Images) {
      t += "/Im";
      appendInt(t, image.id);
      t.push_back(' ');
      appendInt(t, image.ObjectNumber);
      t += " 0 R ";
    }
    t += "\r\n>>\r\n";
  }
  t += ">>\r\nendobj\r\n";
  object(m_doc.ResourcesNumber, t);
  if (continued) return;

  t.clear();
  appendInt(t, root.ObjectNumber);
  t += " 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages ";
  appendInt(t, root.PagesNumber);
  t += " 0 R\r\n/Outlines ";
  appendInt(t, root.OutlinesNumber);
  t += " 0 R\r\n/ViewerPreferences ";
  appendInt(t, root.ViewerPreferencesNumber);
  t += " 0 R\r\n/PageLayout ";
  t += root.SinglePage ? "/SinglePage" : "/OneColumn";
  t += "\r\n/PageMode ";
  t += root.UseOutlines ? "/UseOutlines" : "/UseNone";
  t += "\r\n>>\r\nendobj\r\n";
  object(root.ObjectNumber, t);

  const TInfo& info = m_doc.Info;
  t.clear();
  appendInt(t, info.ObjectNumber);
  t += " 0 obj\r\n<<\r\n/Creator ";
  appendTextString(t, info.Creator.empty() ? std::string_view("VellumPress v1.116") : info.Creator);
  t += "\r\n/Producer ";
  appendTextString(t, info.Producer.empty() ? std::string_view("VELLUMPRESS PDF writer") : info.Producer);
  t += "\r\n/Author ";
  appendTextString(t, info.Author);
  t += "\r\n/Keywords ";
  appendTextString(t, info.Keywords);
  t += "\r\n/Subject ";
  appendTextString(t, info.Subject);
  t += "\r\n/CreationDate (D:";
  t += creationDate();
  t += ")\r\n/Title ";
  appendTextString(t, info.Title);
  t += "\r\n>>\r\nendobj\r\n";
  object(info.ObjectNumber, t);
}

void Writer::writeXrefAndTrailer() {
  const std::uint64_t xref = m_out.position();
  const auto size = static_cast<long long>(m_offsets.size());
  const PdfContinuation* continued = m_doc.continues();
  std::string t;
  t.reserve(static_cast<std::size_t>(size) * 20 + 200);
  auto entry = [&t](std::size_t n, std::uint64_t offset) {
    if (offset == 0) throw PdfError("Object " + std::to_string(n) + " was never written.");
    if (offset > 9999999999ULL) throw PdfError("The document is too large for a PDF file.");
    t += FormatPDFFloat("000000000#", static_cast<double>(offset));
    t += " 00000 n\r\n";
  };
  t += "xref\r\n";
  if (!continued) {
    t += "0 ";
    appendInt(t, size);
    t += "\r\n0000000000 65535 f\r\n";
    for (std::size_t n = 1; n < m_offsets.size(); ++n) entry(n, m_offsets[n]);
  } else {
    // The update's section lists only what it wrote: one subsection for
    // each run of numbers (the page tree, then the new objects).
    for (std::size_t first = 1; first < m_offsets.size();) {
      if (m_offsets[first] == 0) {
        ++first;
        continue;
      }
      std::size_t end = first;
      while (end < m_offsets.size() && m_offsets[end] != 0) ++end;
      appendInt(t, static_cast<long long>(first));
      t.push_back(' ');
      appendInt(t, static_cast<long long>(end - first));
      t += "\r\n";
      for (std::size_t n = first; n < end; ++n) entry(n, m_offsets[n]);
      first = end;
    }
  }
  t += "trailer\r\n<<\r\n/Size ";
  appendInt(t, size);
  t += "\r\n/Root ";
  appendInt(t, m_doc.Root.ObjectNumber);
  t += " 0 R\r\n";
  if (m_doc.Info.ObjectNumber > 0) {
    t += "/Info ";
    appendInt(t, m_doc.Info.ObjectNumber);
    t += " 0 R\r\n";
  }
  if (continued) {
    t += "/Prev ";
    appendInt(t, static_cast<long long>(continued->LastXref));
    t += "\r\n";
  }
  t += ">>\r\nstartxref\r\n";
  appendInt(t, static_cast<long long>(xref));
  t += "\r\n%%EOF";
  put(t);
}

void Writer::run() {
  if (m_doc.pageCount() == 0) throw PdfError("The document has no pages.");
  if (const PdfContinuation* continued = m_doc.continues()) {
    // The outline root is the file's, which this document does not rewrite.
    if (!m_doc.Outlines.Items.empty()) throw PdfError("A document that continues a file cannot add outline items.");
    CopyContinuedFile(*continued, m_out);
    put("\r\n");
  } else {
    put(std::string_view(kHeader, sizeof kHeader - 1));
  }
  for (const auto& page : m_doc.Pages) writePage(*page);
  for (auto& page : m_doc.Pages) writeContent(*page);
  for (const auto& obj : m_doc.Objects) {
    if (obj.program) {
      writeFontFile(obj);
    } else {
      object(obj.ObjectNumber, obj.ObjectText);
    }
  }
  for (std::size_t i = 0; i < m_doc.Outlines.Items.size(); ++i) {
    object(m_doc.Outlines.Items[i].ObjectNumber, m_doc.Outlines.PDF_Binary(i, m_doc));
  }
  for (std::size_t i = 0; i < m_doc.Images.size(); ++i) writeImage(m_doc.Images[i], i);
  for (const auto& page : m_doc.Pages) {
    for (const TAnnot& annot : page->Annots) object(annot.ObjectNumber, annot.PDF_Binary());
  }
  writeSmallObjects();
  writeXrefAndTrailer();
}

// Clears the document when the save is over, however it ended.
struct ClearOnExit {
  TPDFDoc& doc;
  ~ClearOnExit() { doc.Clear(); }
};

}  // namespace

void TPDFDoc::writePdf(PdfOutput& out) {
  ClearOnExit clear{*this};
  Writer(*this, out).run();
}

void TPDFDoc::SaveToFile(const std::string& fileName) {
  ClearOnExit clear{*this};
  FileOutput out(fileName);
  writePdf(out);
  out.commit();
}

}  // namespace vellum
