// Test helpers: tool runner and a small reader of the writer's own files.
#include "tests/vellumpress/pdf_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "tests/platform/temp_folder.h"
#include "vellumpress/pdf_format.h"

extern char** environ;

namespace vellum::testing {

// Binary mode keeps every byte, carriage returns included.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Standard output and error go to two files in a temporary folder, opened in the child as
// descriptors 1 and 2. Both are read back only after the child has ended.
ToolResult runTool(const std::vector<std::string>& argv) {
  testing_support::TempFolder folder;
  const std::string outPath = folder / "out";
  const std::string errPath = folder / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  // posix_spawnp takes non-const pointers. The strings stay alive in argv for the call, and the
  // list ends with the null pointer it needs.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  ToolResult result;
  // The p variant looks the program up in PATH, and the child gets this process's environment.
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // When the program cannot be started, exitCode stays -1, out stays empty and err names the
  // program.
  if (rc != 0) {
    result.err = "cannot start " + argv.front();
    return result;
  }
  int status = 0;
  // Repeated until waitpid reports the child, since a call cut short by a signal returns -1.
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A child ended by a signal gets -1, the same as one that never started.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

// Counts without overlap, resuming after each match: "aa" in "aaaa" counts 2, not 3.
int occurrences(const std::string& text, const std::string& word) {
  int n = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

std::string qpdfProblems(const std::string& path) {
  const ToolResult r = runTool({"qpdf", "--check", path});
  const std::string all = r.out + r.err;
  // All three must hold: exit code 0, no WARNING in either stream, and qpdf's sentence for a file
  // without errors. Otherwise the report carries the exit code and both streams.
  if (r.exitCode == 0 && all.find("WARNING") == std::string::npos &&
      all.find("No syntax or stream encoding errors found") != std::string::npos)
    return {};
  return "exit " + std::to_string(r.exitCode) + ": " + all;
}

std::string pdfText(const std::string& path) {
  // The final "-" sends the text to standard output.
  return runTool({"pdftotext", "-enc", "UTF-8", path, "-"}).out;
}

std::vector<std::string> pdfFontRows(const std::string& path) {
  std::istringstream in(runTool({"pdffonts", path}).out);
  std::vector<std::string> rows;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (++n > 2) rows.push_back(line);
  }
  return rows;
}

namespace {

// The text of an XHTML element with its five entities decoded.
std::string unescapeXml(const std::string& text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
  std::string out;
  // At each position the entities are tried in turn, and a decoded character is never read again,
  // so "&amp;lt;" gives "&lt;", not "<". An ampersand that starts none of the five is copied as it
  // is.
  for (std::size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const auto& [entity, character] : kEntities) {
      if (text.compare(at, std::char_traits<char>::length(entity), entity) == 0) {
        out += character;
        at += std::char_traits<char>::length(entity);
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[at++];
  }
  return out;
}

}  // namespace

std::vector<WordBox> wordBoxes(const std::string& path) {
  const std::string html = runTool({"pdftotext", "-bbox", "-enc", "UTF-8", path, "-"}).out;
  static const std::regex kWord(
      R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
  static const std::regex kPage(R"re(<page width="([-\d.]+)" height="([-\d.]+)">)re");
  std::vector<WordBox> words;
  int page = 0;
  double pageWidth = 0, pageHeight = 0;
  std::size_t at = 0;
  // Walks the output by position and handles whichever of the next page or word element comes
  // first. Each word therefore takes the number and size of the last page element before it, and
  // page elements after the last word are never read.
  while (true) {
    const std::size_t nextPage = html.find("<page ", at);
    const std::size_t nextWord = html.find("<word ", at);
    if (nextWord == std::string::npos) break;
    if (nextPage != std::string::npos && nextPage < nextWord) {
      ++page;
      std::smatch m;
      // The page element runs to its first '>'. When it does not match, the size of the page
      // before is kept.
      const std::string element = html.substr(nextPage, html.find('>', nextPage) + 1 - nextPage);
      if (std::regex_match(element, m, kPage)) {
        pageWidth = std::stod(m[1]);
        pageHeight = std::stod(m[2]);
      }
      at = nextPage + 1;
      continue;
    }
    const std::size_t end = html.find("</word>", nextWord);
    if (end == std::string::npos) break;
    std::smatch m;
    // 7 is the length of "</word>", so the element includes its close. A word element that does
    // not match the pattern is dropped.
    const std::string element = html.substr(nextWord, end + 7 - nextWord);
    if (std::regex_match(element, m, kWord)) {
      words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), unescapeXml(m[5]),
                       pageWidth, pageHeight});
    }
    at = end;
  }
  return words;
}

std::vector<std::string> wordsPastThePageEdge(const std::vector<WordBox>& words) {
  std::vector<std::string> past;
  for (const WordBox& w : words) {
    // A width of 0 means no page element matched, so such words are reported too. Only the left
    // and right edges are checked.
    if (w.pageWidth > 0 && w.xMin >= 0 && w.xMax <= w.pageWidth) continue;
    std::ostringstream out;
    out << "page " << w.page << ": '" << w.text << "' from " << w.xMin << " to " << w.xMax << " pt, the page "
        << w.pageWidth << " pt wide";
    past.push_back(out.str());
  }
  return past;
}

std::vector<std::string> overlappingWords(const std::vector<WordBox>& words) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The inner loop stops at the first word of another page, so only words of the same page are
    // paired. This relies on wordBoxes giving the words in page order.
    for (std::size_t j = i + 1; j < words.size() && words[j].page == words[i].page; ++j) {
      const WordBox& a = words[i];
      const WordBox& b = words[j];
      const double across = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
      const double down = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
      // Two boxes must cross by more than half a point across and, downward, by more than 40 % of
      // the shorter box's height: for heights 10 and 12, the vertical overlap must exceed 4.
      if (across > 0.5 && down > 0.4 * std::min(a.yMax - a.yMin, b.yMax - b.yMin)) {
        found.push_back("page " + std::to_string(a.page) + ": '" + a.text + "' and '" + b.text + "'");
      }
    }
  }
  return found;
}

ParsedPdf parsePdf(const std::string& bytes) {
  ParsedPdf pdf;
  // The last startxref is taken, and 11 skips "startxref\r\n" to reach the offset.
  const auto startxref = bytes.rfind("startxref\r\n");
  if (startxref == std::string::npos) {
    pdf.problem = "no startxref";
    return pdf;
  }
  const long long xref = std::stoll(bytes.substr(startxref + 11));
  // The offset must land exactly on the table's keyword.
  if (bytes.compare(static_cast<std::size_t>(xref), 6, "xref\r\n") != 0) {
    pdf.problem = "startxref does not point at the table";
    return pdf;
  }
  std::istringstream table(bytes.substr(static_cast<std::size_t>(xref) + 6));
  int first = 0, count = 0;
  table >> first >> count;
  std::string line;
  // The first getline ends the line holding the two numbers and the second skips entry 0, so entry
  // n read below is taken as object n.
  std::getline(table, line);
  std::getline(table, line);  // the free entry
  for (int n = 1; n < count; ++n) {
    std::getline(table, line);
    // Each entry is 20 bytes ending in \r\n; getline drops the \n, which leaves 19.
    if (line.size() != 19) {
      pdf.problem = "entry " + std::to_string(n) + " is not 20 bytes";
      return pdf;
    }
    const long long offset = std::stoll(line.substr(0, 10));
    const std::string head = std::to_string(n) + " 0 obj";
    if (bytes.compare(static_cast<std::size_t>(offset), head.size(), head) != 0) {
      pdf.problem = "entry " + std::to_string(n) + " does not point at its object";
      return pdf;
    }
    const auto end = bytes.find("endobj\r\n", static_cast<std::size_t>(offset));
    // The object text includes "endobj\r\n", hence the 8.
    pdf.objects[n] = bytes.substr(static_cast<std::size_t>(offset), end + 8 - offset);
    pdf.offsets[n] = offset;
  }
  // Sorting (offset, number) pairs gives the numbers in the order their objects stand in the file.
  std::vector<std::pair<long long, int>> order;
  for (const auto& [n, off] : pdf.offsets) order.push_back({off, n});
  std::sort(order.begin(), order.end());
  for (const auto& [off, n] : order) pdf.fileOrder.push_back(n);
  std::smatch m;
  const std::string trailer = bytes.substr(static_cast<std::size_t>(xref));
  // /Size is searched from the table onward, so the trailer's value is the one found; without one,
  // size stays 0.
  if (std::regex_search(trailer, m, std::regex("/Size (\\d+)"))) pdf.size = std::stoi(m[1]);
  return pdf;
}

std::string streamData(const std::string& objectText) {
  // The data lies between "stream\r\n" and the last "endstream". Any /FlateDecode in the object
  // text has the data inflated, and without either marker the result is empty.
  const auto start = objectText.find("stream\r\n");
  const auto end = objectText.rfind("endstream");
  if (start == std::string::npos || end == std::string::npos) return {};
  const std::string data = objectText.substr(start + 8, end - start - 8);
  if (objectText.find("/FlateDecode") == std::string::npos) return data;
  return inflateString(data);
}

}  // namespace vellum::testing
