// Writes the same 1,000-page report with VELLUMPRESS and with libharu, side by
// side: 60 lines of 132 Courier characters a page, once in the standard
// Courier font and once in an embedded TrueType font, and prints the time and
// file size of each. The two writers take turns, the order swapped each
// round, and the medians of the rounds are compared, so that a loaded machine
// weighs on both alike. Targets: at most 0.9 x libharu's time and 1.05 x its
// size.
//
//   bench_pdf [pages] [output folder] [rounds]
#include <hpdf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/fonts/fonts.h"
#include "tools/bench/bench_common.h"
#include "tools/bench/vellum_instance.h"

namespace {

// Both writers and reportLines index the lines as page times 60 plus row, so the vector holds
// exactly pages times 60 lines, read in the same order by each writer.
constexpr int kLinesPerPage = 60;
// ReportText::line pads or cuts every line to exactly 132 characters, so both writers draw the
// same text width.
constexpr int kLineWidth = 132;
// Page sizes stay in millimetres for VELLUMPRESS; writeHaru converts them to points through
// kPtPerMm.
constexpr double kPageWidthMm = 279.4;   // US letter, landscape
constexpr double kPageHeightMm = 215.9;
constexpr double kFontSize = 8;
// 72 points to the inch over 25.4 mm to the inch; 279.4 mm times this gives 792 pt and 215.9 mm
// gives 612 pt.
constexpr double kPtPerMm = 72.0 / 25.4;

// A report line: account, name, date, type, hours and amounts, like the
// fee reports print them. Deterministic, so every run writes the same text.
class ReportText {
 public:
  // Each line takes four successive generator values, so its text depends only on how many lines
  // were made before it; page and row only appear as printed numbers.
  std::string line(int page, int row) {
    static const char* names[] = {"Anders & Bloom LLP", "Carver, Diane M.", "Estate of H. Fulton",
                                  "Grant Holdings Inc.", "Ibarra Family Trust", "Jensen, Kurt",
                                  "Lowell & Sons", "Marquez, Nina", "Oakridge Partners",
                                  "Pruitt, Quentin R."};
    static const char* kinds[] = {"Fee", "Cost", "Trust", "Billing", "Payment"};
    char buf[512];
    // The indices stay in range: a % 10 and (b + c) % 10 for the ten names, c % 5 for the five
    // kinds.
    const unsigned a = next(), b = next(), c = next(), d = next();
    std::snprintf(buf, sizeof buf,
                  "%06u-%03u  %-22s %02u/%02u/20%02u  %-8s %7u.%02u %11u.%02u %11u.%02u  "
                  "Page %4d line %2d  %-18s",
                  a % 999999, b % 1000, names[a % 10], b % 12 + 1, c % 28 + 1, d % 30,
                  kinds[c % 5], b % 1000, c % 100, d % 100000, a % 100, (a ^ d) % 100000, b % 100,
                  page, row, names[(b + c) % 10]);
    // snprintf has already cut anything past the 512-byte buffer; resize then pads a short line
    // with spaces or cuts a long one to 132.
    std::string s(buf);
    s.resize(kLineWidth, ' ');
    return s;
  }

 private:
  // Unsigned arithmetic wraps without overflow; the result drops the state's lowest 8 bits.
  unsigned next() {
    m_state = m_state * 1103515245u + 12345u;
    return m_state >> 8;
  }
  // A fixed starting state, so each new ReportText produces the same sequence and every run writes
  // the same text.
  unsigned m_state = 20260314;
};

// All lines are built before any timing, so neither writer's time includes making the text; page
// numbers start at 1.
std::vector<std::string> reportLines(int pages) {
  ReportText text;
  std::vector<std::string> lines;
  // The cast to size_t comes before the multiplication, so the product is not computed in int.
  lines.reserve(static_cast<std::size_t>(pages) * kLinesPerPage);
  for (int p = 0; p < pages; ++p)
    for (int r = 0; r < kLinesPerPage; ++r) lines.push_back(text.line(p + 1, r + 1));
  return lines;
}

double lineY(int row) { return 12.0 + row * 3.2; }  // millimetres from the top

void check(platform::com::HRESULT hr) { platform::com::checkResult(hr); }

// An empty fontFile keeps the font NewPDF starts with; otherwise the TrueType file is added and
// selected before the font height is set.
void writeVellum(const std::vector<std::string>& lines, int pages, const std::string& fontFile,
                 const std::string& path) {
  using platform::com::Bstr;
  auto doc = bench::createVellum();
  check(doc->NewPDF(Bstr(u"Fee transactions").in()));
  check(doc->SetPageDimensions(kPageWidthMm, kPageHeightMm));
  check(doc->put_ParagraphWidth(kPageWidthMm));
  if (!fontFile.empty()) {
    Bstr resource;
    // AddFont returns a resource name, and that name, not the family name passed in, is what
    // put_FontName selects.
    check(doc->AddFont(Bstr(u"Courier New").in(), Bstr(platform::com::utf8ToUtf16(fontFile)).in(),
                       resource.out()));
    check(doc->put_FontName(resource.in()));
  }
  check(doc->put_FontHeight(kFontSize));
  std::size_t i = 0;
  for (int p = 0; p < pages; ++p) {
    // The first page is drawn without AddPage, on the page NewPDF leaves current; each later page
    // adds one.
    if (p) check(doc->AddPage());
    for (int r = 0; r < kLinesPerPage; ++r, ++i) {
      const std::string& s = lines[i];
      // Each byte widens to one UTF-16 unit, which keeps the text unchanged because every report
      // character is ASCII.
      Bstr text(std::u16string(s.begin(), s.end()));
      // x is 10 mm from the left edge; y is lineY's distance from the top, in millimetres.
      check(doc->TextOut(text.in(), 10, lineY(r)));
    }
  }
  check(doc->SavePDF(Bstr(platform::com::utf8ToUtf16(path)).in()));
}

// Installed as libharu's error handler: it prints the codes and ends the process with status 1, so
// writeHaru checks no return values.
void haruError(HPDF_STATUS error, HPDF_STATUS detail, void*) {
  std::fprintf(stderr, "libharu error %04X (%u)\n", static_cast<unsigned>(error),
               static_cast<unsigned>(detail));
  std::exit(1);
}

void writeHaru(const std::vector<std::string>& lines, int pages, const std::string& fontFile,
               const std::string& path) {
  HPDF_Doc pdf = HPDF_New(haruError, nullptr);
  // All streams are compressed, so the size comparison is against compressed libharu output.
  HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
  HPDF_Font font;
  if (fontFile.empty()) {
    font = HPDF_GetFont(pdf, "Courier", "WinAnsiEncoding");
  } else {
    // HPDF_TRUE embeds the font; the name returned is the one HPDF_GetFont needs.
    const char* name = HPDF_LoadTTFontFromFile(pdf, fontFile.c_str(), HPDF_TRUE);
    font = HPDF_GetFont(pdf, name, "WinAnsiEncoding");
  }
  // libharu measures y upwards from the bottom in points, so lines are placed at height minus
  // lineY; row 0 goes to 612 - 34.02 = 577.98 pt.
  const float height = static_cast<float>(kPageHeightMm * kPtPerMm);
  std::size_t i = 0;
  for (int p = 0; p < pages; ++p) {
    // Width and height are set on each page as it is added, since libharu sizes pages one by one.
    HPDF_Page page = HPDF_AddPage(pdf);
    HPDF_Page_SetWidth(page, static_cast<float>(kPageWidthMm * kPtPerMm));
    HPDF_Page_SetHeight(page, height);
    // One text object per page holds all 60 lines, with the font set inside it.
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, font, static_cast<float>(kFontSize));
    for (int r = 0; r < kLinesPerPage; ++r, ++i) {
      HPDF_Page_TextOut(page, static_cast<float>(10 * kPtPerMm),
                        height - static_cast<float>(lineY(r) * kPtPerMm), lines[i].c_str());
    }
    HPDF_Page_EndText(page);
  }
  HPDF_SaveToFile(pdf, path.c_str());
  HPDF_Free(pdf);
}

// Wall-clock time of one call, on the steady clock.
double seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// Sorts a copy; an odd count gives the middle value, an even count the mean of the two middle
// ones, e.g. {3, 1, 2, 4} gives (2 + 3) / 2 = 2.5. rounds is at least 1, so the vector is never
// empty here.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of the per-round time ratios must be at most this.
constexpr double kTimeTarget = 0.9;
// VELLUMPRESS's file may be at most this multiple of libharu's size.
constexpr double kSizeTarget = 1.05;

}  // namespace

int main(int argc, char** argv) {
  constexpr char kUsage[] =
      "usage: bench_pdf [PAGES [FOLDER [ROUNDS]]]   (default 1000 pages, the temporary folder, 7 rounds)\n"
      "Writes the same report with VELLUMPRESS and with libharu into FOLDER and compares time and size.\n";
  // No options; up to three plain words, read in order as pages, folder and rounds.
  const bench::CommandLine line = bench::ReadCommandLine(argc, argv, kUsage, {}, 3);
  const int pages = line.words.empty() ? 1000 : static_cast<int>(bench::PositiveNumber(line.words[0], "PAGES", kUsage));
  const std::filesystem::path folder =
      line.words.size() > 1 ? std::filesystem::path(line.words[1]) : std::filesystem::temp_directory_path();
  // The font is looked up before any writing, so a missing font ends the program with status 1
  // before any timing.
  const auto ttf = platform::fonts::findFontFile("Cour.ttf");
  if (!ttf) {
    std::fprintf(stderr, "No TrueType font for Cour.ttf is installed.\n");
    return 1;
  }
  const int rounds =
      line.words.size() > 2 ? static_cast<int>(bench::PositiveNumber(line.words[2], "ROUNDS", kUsage)) : 7;
  const auto lines = reportLines(pages);
  std::printf("%d pages, %d lines of %d characters a page; TrueType font %s\n", pages,
              kLinesPerPage, kLineWidth, ttf->c_str());
  std::printf("%-28s %10s %12s %10s %10s\n", "document", "seconds", "bytes", "time ratio",
              "size ratio");
  bool ok = true;
  // The empty string selects standard Courier, then the found TrueType path selects the embedded
  // font.
  for (const std::string& font : {std::string(), *ttf}) {
    const std::string kind = font.empty() ? "standard Courier" : "embedded TrueType";
    // font.size() is 0 for standard Courier and the path length otherwise, so the two fonts write
    // different files; each round overwrites the same one.
    const auto vPath = (folder / ("bench-vellum-" + std::to_string(font.size()) + ".pdf")).string();
    const auto hPath = (folder / ("bench-haru-" + std::to_string(font.size()) + ".pdf")).string();
    std::vector<double> vellum, haru, ratios;
    for (int round = 0; round < rounds; ++round) {
      double v = 0, h = 0;
      // Even rounds run VELLUMPRESS first, odd rounds libharu first; with 7 rounds VELLUMPRESS
      // leads 4 times.
      if (round % 2 == 0) {
        v = seconds([&] { writeVellum(lines, pages, font, vPath); });
        h = seconds([&] { writeHaru(lines, pages, font, hPath); });
      } else {
        h = seconds([&] { writeHaru(lines, pages, font, hPath); });
        v = seconds([&] { writeVellum(lines, pages, font, vPath); });
      }
      vellum.push_back(v);
      haru.push_back(h);
      // Ratios are taken per round, so the reported ratio is the median of these, not the ratio of
      // the two median times.
      ratios.push_back(v / h);
    }
    const double tv = median(vellum), th = median(haru), ratio = median(ratios);
    // The sizes are those of the files left by the last round.
    const auto sv = std::filesystem::file_size(vPath);
    const auto sh = std::filesystem::file_size(hPath);
    std::printf("%-28s %10.3f %12ju\n", ("libharu, " + kind).c_str(), th, static_cast<uintmax_t>(sh));
    std::printf("%-28s %10.3f %12ju %10.2f %10.3f   (ratios of the %d rounds: %.2f-%.2f)\n",
                ("VELLUMPRESS, " + kind).c_str(), tv, static_cast<uintmax_t>(sv), ratio,
                static_cast<double>(sv) / static_cast<double>(sh), rounds,
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    // Both fonts must meet both targets; the size test compares the byte counts directly.
    ok = ok && ratio <= kTimeTarget && static_cast<double>(sv) <= kSizeTarget * static_cast<double>(sh);
  }
  std::printf("%s (median time ratio <= %.2f, size <= %.2f x libharu)\n", ok ? "targets met" : "TARGETS MISSED",
              kTimeTarget, kSizeTarget);
  // Status 2 marks missed targets, apart from status 1 for a missing font or a libharu error.
  return ok ? 0 : 2;
}
