// Helpers of the PDF writer's tests: running the PDF tools (from argument
// vectors, never a shell), reading a written file's cross-reference table and
// objects, and the page content of a document.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vellum::testing {

struct ToolResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs `argv[0]` (looked up in PATH) with the arguments and collects its output.
ToolResult runTool(const std::vector<std::string>& argv);
// How often `word` stands in `text` (what a tool said).
int occurrences(const std::string& text, const std::string& word);

// "qpdf --check": empty when the file passes with no warning, else the report.
std::string qpdfProblems(const std::string& path);
// The text of the file as pdftotext gives it (UTF-8).
std::string pdfText(const std::string& path);
// pdffonts' table rows (after the two heading lines).
std::vector<std::string> pdfFontRows(const std::string& path);

// A word of a page as pdftotext -bbox finds it: its box in points from the
// page's top left, its text in UTF-8, and the size of its page.
struct WordBox {
  int page = 0;  // from 1
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::string text;
  double pageWidth = 0, pageHeight = 0;
};
std::vector<WordBox> wordBoxes(const std::string& path);
// The words drawn over one another: boxes that cross on the same line (a
// box's ascent and descent may reach into the lines beside it, so a
// vertical overlap counts from 40 % of the lower box's height). One entry
// per pair ("page 1: 'witness' and '====...'"); empty when none overlap.
std::vector<std::string> overlappingWords(const std::vector<WordBox>& words);
// The words that lie past their page's left or right edge, or on a page of
// no known width, each as "page 1: 'word' from x to x pt, the page w pt
// wide"; empty when every word is inside its page.
std::vector<std::string> wordsPastThePageEdge(const std::vector<WordBox>& words);

// The objects of a written file by number, each from its number to
// "endobj" (checked against the cross-reference table: every entry must
// point at the first digit of its object's number).
struct ParsedPdf {
  std::map<int, std::string> objects;
  std::map<int, long long> offsets;
  std::vector<int> fileOrder;  // object numbers in the order they stand in the file
  int size = 0;                // the trailer's /Size
  std::string problem;         // empty when the structure is sound
};
ParsedPdf parsePdf(const std::string& bytes);

// The decompressed stream of an object text ("... stream\r\n<data>endstream").
std::string streamData(const std::string& objectText);

std::string readFile(const std::string& path);

}  // namespace vellum::testing
