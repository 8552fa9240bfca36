// Text placement: measuring, wrapping into boxes, alignment and the text
// blocks appended to a page's content. Widths add up as whole thousandths,
// so a box is measured by keeping its running sum.
#include <cctype>
#include <cmath>
#include <vector>

#include "vellumpress/pdf_doc.h"
#include "vellumpress/pdf_fonts.h"
#include "vellumpress/pdf_format.h"

namespace vellum {

namespace {

constexpr double kPi = 3.1415926535897932385;

// Calls `f` with each line of a text: split at CR LF, CR or LF; a final
// line break adds no line.
template <typename F>
void forEachLine(std::string_view text, F&& f) {
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      f(text.substr(start, i - start));
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) f(text.substr(start));
}

// Words of a line: each ends after a blank and keeps it; a run of blanks
// gives one-blank words.
std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      words.push_back(line.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  if (start < line.size()) words.push_back(line.substr(start));
  return words;
}

// Without trailing blanks and control characters.
std::string_view trimRight(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

std::string_view trimBoth(std::string_view s) {
  s = trimRight(s);
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  return s;
}

bool sameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

long long widthSum(const TPDFFont* font, std::string_view text) {
  if (!font) return 0;
  long long sum = 0;
  for (unsigned char c : text) sum += font->Widths[c];
  return sum;
}

// A sum of thousandths at the document's font size, in its current unit.
double sumToUserUnits(const TPDFDoc& doc, long long sum) {
  const double mm = doc.FontHeight * (static_cast<double>(sum) / 1000.0) / 72.0 * 2.54 * 10.0;
  const std::string& unit = doc.UnitName;
  if (sameNoCase(unit, "cm")) return mm / 10.0;
  if (sameNoCase(unit, "pdfu")) return mm * 2.83333;
  if (sameNoCase(unit, "inch")) return mm / 25.4;
  return mm;
}

// Cuts one line into boxes no wider than the paragraph width (a word wider
// than the width stands alone; a first such word leaves the first box empty).
void wrapLine(const TPDFDoc& doc, const TPDFFont* font, std::string_view line, double widthUser,
              std::vector<std::string_view>& boxes) {
  boxes.clear();
  // A line whose whole width fits is one box: with no width below 0 no part
  // of it can be wider than the whole.
  if (doc.FontHeight >= 0 && !(font && font->negativeWidths) &&
      sumToUserUnits(doc, widthSum(font, line)) <= widthUser) {
    boxes.push_back(trimRight(line));
    return;
  }
  std::size_t boxStart = 0;
  std::size_t boxEnd = 0;
  long long boxSum = 0;
  bool any = false;
  for (std::string_view word : splitWords(line)) {
    const std::size_t wordStart = static_cast<std::size_t>(word.data() - line.data());
    const long long w = widthSum(font, word);
    if (sumToUserUnits(doc, boxSum + w) > widthUser) {
      boxes.push_back(line.substr(boxStart, boxEnd - boxStart));
      boxStart = wordStart;
      boxSum = 0;
    }
    boxSum += w;
    boxEnd = wordStart + word.size();
    any = true;
  }
  boxes.push_back(any ? line.substr(boxStart, boxEnd - boxStart) : std::string_view());
  for (auto& b : boxes) b = trimRight(b);
}

}  // namespace

double TPage::TextWidth(std::string_view text, std::string_view fontName) const {
  return sumToUserUnits(*Document, widthSum(Document->findFontExact(fontName), text));
}

double TPage::GetTextBoxWidth(std::string_view text) const {
  return TextWidth(text, Document->CurrentFont);
}

int32_t TPage::GetTextBoxLines(std::string_view text) const {
  const TPDFDoc& doc = *Document;
  int32_t total = 0;
  if (doc.ParagraphWidthPt == 0) {
    forEachLine(text, [&](std::string_view) { ++total; });
    return total;
  }
  const TPDFFont* font = doc.findFontExact(doc.CurrentFont);
  const double widthUser = doc.paragraphWidth();
  forEachLine(text, [&](std::string_view line) {
    int32_t count = 0;
    long long sum = 0;
    for (auto word : splitWords(line)) {
      const long long w = widthSum(font, word);
      sum += w;
      if (sumToUserUnits(doc, sum) > widthUser) {
        ++count;
        sum = w;
      }
    }
    total += count + 1;
  });
  return total;
}

void TPage::TextOutEx(std::string_view text, double x, double y) {
  TPDFDoc& doc = *Document;
  const double leading = doc.ParagraphLeadingPt / doc.UnitFactor;
  int n = 0;
  if (doc.ParagraphWidthPt == 0) {
    forEachLine(text, [&](std::string_view line) { TextOut(line, x, y + leading * n++); });
    return;
  }
  const TPDFFont* font = doc.findFontExact(doc.CurrentFont);
  const double widthUser = doc.paragraphWidth();
  std::vector<std::string_view>& boxes = m_boxes;
  forEachLine(text, [&](std::string_view line) {
    wrapLine(doc, font, line, widthUser, boxes);
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      const double boxY = y + leading * n;
      if (doc.Alignment == "FULL" && b + 1 == boxes.size()) {
        // The last line of a justified paragraph is set flush left.
        const std::string previous = doc.Alignment;
        doc.Alignment = "LEFT";
        TextOut(boxes[b], x, boxY);
        doc.Alignment = previous;
      } else {
        TextOut(boxes[b], x, boxY);
      }
      ++n;
    }
  });
}

void TPage::TextOut(std::string_view line, double x, double y) {
  TPDFDoc& doc = *Document;
  const std::string font = doc.CurrentFont.empty() ? std::string("/F0") : doc.CurrentFont;
  const double f = doc.UnitFactor;
  const double pageY = f * (Height / f - y);
  if (doc.Alignment == "FULL") {
    setLineFull(line, x, pageY);
    return;
  }
  double userX = x;
  if (doc.Alignment == "CENTER") {
    userX = x - TextWidth(line, font) * 0.5;
  } else if (doc.Alignment == "RIGHT") {
    userX = x - TextWidth(line, font);
  }
  std::string matrix;
  const int32_t degrees = doc.TextInclination;
  if (degrees >= 1 && degrees <= 359) {
    const double h = degrees * kPi / 180.0;
    const double c = std::cos(h);
    const double s = std::sin(h);
    appendNumber(matrix, c, 0, 4);
    matrix.push_back(' ');
    appendNumber(matrix, s, 0, 4);
    matrix.push_back(' ');
    if (s == 0) {
      matrix.push_back('0');
    } else {
      appendNumber(matrix, -s, 0, 4);
    }
    matrix.push_back(' ');
    appendNumber(matrix, c, 0, 4);
  } else {
    matrix = "1 0 0 1 ";
  }
  appendTextBlock(matrix, f * userX, pageY, line);
}

void TPage::setLineFull(std::string_view line, double x, double pageY) {
  TPDFDoc& doc = *Document;
  const std::string font = doc.CurrentFont.empty() ? std::string("/F0") : doc.CurrentFont;
  auto words = splitWords(line);
  if (words.empty()) return;
  words.back() = trimBoth(words.back());
  std::vector<double> widths;
  widths.reserve(words.size());
  double total = 0;
  for (auto w : words) {
    widths.push_back(TextWidth(w, font));
    total += widths.back();
  }
  const double gap =
      words.size() >= 2 ? (doc.paragraphWidth() - total) / static_cast<double>(words.size() - 1) : 0;
  double wordX = x;
  for (std::size_t i = 0; i < words.size(); ++i) {
    appendTextBlock("1 0 0 1 ", doc.UnitFactor * wordX, pageY, words[i]);
    wordX += widths[i] + gap;
  }
}

void TPage::appendTextBlock(std::string_view matrix, double pageX, double pageY,
                            std::string_view text) {
  TPDFDoc& doc = *Document;
  const std::string& font = doc.CurrentFont.empty() ? std::string("/F0") : doc.CurrentFont;
  if (TPDFFont* f = doc.findFontByResource(font); f && f->program) {
    for (unsigned char c : text) f->program->usedCodes.set(c);
  }
  std::string& v = PageValue();
  v += "BT\r\n";
  v += font;
  v.push_back(' ');
  appendNumber(v, doc.FontHeight, 3, 3);
  v += " Tf\r\n26 TL\r\n";
  v += matrix;
  v.push_back(' ');
  appendNumber(v, pageX, 2, 2);
  v.push_back(' ');
  appendNumber(v, pageY, 2, 2);
  v += " Tm\r\n0 Tw\r\n";
  appendInt(v, doc.TextRendering);
  v += " Tr\r\n(";
  appendEscaped(v, text);
  v += ") Tj\r\nET\r\n";
}

}  // namespace vellum
